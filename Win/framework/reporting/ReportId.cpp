#include "ReportId.h"

#include "base/TextConversion.h"

#include <objbase.h>

#include <cctype>
#include <cstdio>

namespace VtUI {

namespace {

constexpr char kIdShape[] = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
constexpr std::size_t kIdLength = sizeof(kIdShape) - 1;

}  // namespace

std::string NewReportId()
{
    GUID guid = {};
    if (FAILED(::CoCreateGuid(&guid)))
        return std::string();
    char text[kIdLength + 1];
    std::snprintf(text, sizeof(text), "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

bool IsReportId(const std::string& text)
{
    if (text.size() != kIdLength)
        return false;
    for (std::size_t i = 0; i < kIdLength; ++i) {
        const char c = text[i];
        const bool fits = kIdShape[i] == 'x' ? (std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'))
                                             : c == kIdShape[i];
        if (!fits)
            return false;
    }
    return true;
}

std::wstring BuildReportIdHeader(const std::string& reportId)
{
    return L"Idempotency-Key: " + Util::AnsiToWide(reportId) + L"\r\n";
}

}  // namespace VtUI
