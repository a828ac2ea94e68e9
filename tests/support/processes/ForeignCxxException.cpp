#include "ForeignCxxException.h"

#include <windows.h>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace TestSupport {

namespace {

constexpr DWORD kForeignCxxExceptionCode = 0xE06D7363;
constexpr ULONG_PTR kThrowMagic = 0x19930520;

// No catch block of the other compiler ever reads them here: zeroed stand-ins of the
// thrown object and its throw information.
int s_thrownObject = 0;
const unsigned char s_throwInformation[32] = {};

}  // namespace

void RaiseForeignCxxException()
{
    const ULONG_PTR parameters[] = {
        kThrowMagic,
        reinterpret_cast<ULONG_PTR>(&s_thrownObject),
        reinterpret_cast<ULONG_PTR>(s_throwInformation),
#if defined(__x86_64__)
        reinterpret_cast<ULONG_PTR>(&__ImageBase),
#endif
    };
    ::RaiseException(kForeignCxxExceptionCode, EXCEPTION_NONCONTINUABLE, ARRAYSIZE(parameters), parameters);
}

}  // namespace TestSupport
