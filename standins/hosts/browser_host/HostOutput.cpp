#include "HostOutput.h"

#include "base/Lock.h"

#include <cstdio>

namespace BrowserHost {

namespace {

Util::Lock s_outputLock;

}  // namespace

void PrintLine(const std::string& line)
{
    const Util::AutoLock lock(s_outputLock);
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string HResultText(HRESULT result)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(result));
    return text;
}

std::string PointerText(const void* pointer)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(pointer)));
    return text;
}

}  // namespace BrowserHost
