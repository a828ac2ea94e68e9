#include "UploadRequestBody.h"

#include "base/TextComparison.h"
#include "base/TextConversion.h"

#include <boost/algorithm/string/predicate.hpp>

#include <algorithm>
#include <stdexcept>

namespace VtUI {

namespace {

constexpr char kBoundaryDashes[] = "---------------------------";
constexpr std::uint64_t kBoundaryNumber = 17410635927624;

constexpr char kPromptMarker[] = "VT_ERROR_PROMPT:";
constexpr std::size_t kPromptMarkerLength = sizeof(kPromptMarker) - 1;

bool AnyContains(const std::vector<FormField>& fields, const std::string& fileName, const std::string& text)
{
    const auto contains = [&text](const std::string& s) { return s.find(text) != std::string::npos; };
    return contains(fileName) || std::any_of(fields.begin(), fields.end(), [&](const FormField& field) {
               return contains(field.name) || contains(field.value);
           });
}

std::string PartHead(const std::string& boundary, const std::string& disposition)
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; " + disposition;
}

}  // namespace

std::vector<FormField> BuildFormFields(const std::wstring& email, const std::wstring& details,
                                       const ReportContext* context)
{
    std::vector<FormField> fields{{"Email", Util::WideToUtf8(email)}, {"ErrorMessage", Util::WideToUtf8(details)}};
    if (context) {
        for (const auto& [name, value] : *context)
            fields.push_back({name, Util::WideToUtf8(value)});
    }
    return fields;
}

std::string ChooseBoundary(const std::vector<FormField>& fields, const std::string& fileName)
{
    for (std::uint64_t number = kBoundaryNumber;; ++number) {
        std::string boundary = kBoundaryDashes + std::to_string(number);
        if (!AnyContains(fields, fileName, boundary))
            return boundary;
    }
}

std::string BuildBodyHead(const std::string& boundary, const std::vector<FormField>& fields,
                          const std::string& fileName)
{
    std::string head;
    for (const FormField& field : fields)
        head += PartHead(boundary, "name=\"" + field.name + "\"") + "\r\n\r\n" + field.value + "\r\n";
    head += PartHead(boundary, "name=\"F1\"; filename=\"" + fileName + "\"") +
            "\r\nContent-Type: application/octet-stream\r\n\r\n";
    return head;
}

std::string BuildBodyTail(const std::string& boundary)
{
    return "\r\n--" + boundary + "--\r\n";
}

std::wstring BuildContentTypeHeader(const std::string& boundary)
{
    return L"Content-Type: multipart/form-data; boundary=" + Util::AnsiToWide(boundary) + L"\r\n";
}

DWORD RequestBodyLength(std::size_t headLength, std::uint64_t dumpSize, std::size_t tailLength,
                        const std::wstring& dumpPath)
{
    const std::uint64_t head = headLength;
    const std::uint64_t tail = tailLength;
    // Each length is checked first, so that their sum cannot wrap even in 64 bits.
    if (head > MAXDWORD || dumpSize > MAXDWORD || tail > MAXDWORD || head + dumpSize + tail > MAXDWORD)
        throw std::runtime_error(Util::WideToUtf8(L"File '" + dumpPath + L"' is too large to send (" +
                                                  std::to_wstring(dumpSize) + L" bytes)"));
    return static_cast<DWORD>(head + dumpSize + tail);
}

int ProgressAfterDumpBytes(std::uint64_t sent, std::uint64_t size)
{
    return static_cast<int>(20 + sent * 70 / size);
}

ServerVerdict VerdictOfStatus(DWORD status)
{
    if (status >= 200 && status <= 299)
        return ServerVerdict::kTaken;
    if (status >= 400 && status <= 499)
        return ServerVerdict::kRefused;
    return ServerVerdict::kFailed;
}

std::wstring PromptFromReply(const std::string& reply)
{
    if (reply.empty() || reply.size() > kLongestPromptReply ||
        !boost::algorithm::starts_with(reply, kPromptMarker, Util::IsEqualUpperCased()))
        return {};
    return Util::Utf8ToWide(reply.substr(kPromptMarkerLength));
}

}  // namespace VtUI
