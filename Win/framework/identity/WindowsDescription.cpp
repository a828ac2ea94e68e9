#include "WindowsDescription.h"

#include "base/TextConversion.h"

#include <cstring>

namespace VtUI {

namespace {

std::wstring Numbered(DWORD major, DWORD minor)
{
    return std::to_wstring(major) + L"." + std::to_wstring(minor);
}

std::wstring ReleaseName(DWORD major, DWORD minor, bool workstation)
{
    if (major == 5) {
        switch (minor) {
        case 0: return L"2000";
        case 1: return L"XP";
        case 2: return L"Server 2003";
        default: return Numbered(major, minor);
        }
    }
    if (major == 6) {
        switch (minor) {
        case 0: return workstation ? L"Vista" : L"Server 2008";
        case 1: return workstation ? L"7" : L"Server 2008 R2";
        case 2: return workstation ? L"8" : L"Server 2012";
        case 3: return workstation ? L"8.1" : L"Server 2012 R2";
        default: return Numbered(major, minor);
        }
    }
    if (major == 10 && minor == 0)
        return workstation ? L"10" : L"Server 10";
    return Numbered(major, minor);
}

const wchar_t* ArchitectureSuffix(WORD architecture)
{
    switch (architecture) {
    case PROCESSOR_ARCHITECTURE_INTEL: return L" x86";
    case PROCESSOR_ARCHITECTURE_AMD64: return L" x64";
    case PROCESSOR_ARCHITECTURE_IA64: return L" IA64";
    case PROCESSOR_ARCHITECTURE_ARM: return L" Arm";
    default: return L"";
    }
}

}  // namespace

std::wstring GetWindowsDescription()
{
    OSVERSIONINFOEXA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    // A failure leaves the record zeroed, which reads as "Windows 0.0".
    ::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&version));
    SYSTEM_INFO system = {};
#ifdef _WIN64
    // A 64-bit process sees the native system: GetSystemInfo gives the same record without
    // the query of the process's machine types that GetNativeSystemInfo makes, which the
    // add-on would pay at every load.
    ::GetSystemInfo(&system);
#else
    ::GetNativeSystemInfo(&system);
#endif
    return DescribeWindows(version, system);
}

std::wstring DescribeWindows(const OSVERSIONINFOEXA& version, const SYSTEM_INFO& system)
{
    std::wstring text = L"Windows ";
    text += ReleaseName(version.dwMajorVersion, version.dwMinorVersion, version.wProductType == VER_NT_WORKSTATION);
    text += ArchitectureSuffix(system.wProcessorArchitecture);
    const std::string servicePack(version.szCSDVersion,
                                  ::strnlen(version.szCSDVersion, sizeof(version.szCSDVersion)));
    if (!servicePack.empty())
        text += L" (" + Util::AnsiToWide(servicePack) + L")";
    else if (version.dwMajorVersion >= 10)
        text += L" (" + GetWindows10UpdateName(version.dwBuildNumber) + L")";
    return text;
}

std::wstring GetWindows10UpdateName(DWORD buildNumber)
{
    if (buildNumber < 10525)
        return L"Version 1507";
    if (buildNumber <= 11081)
        return L"Version 1511 - November Update";
    if (buildNumber <= 14900)
        return L"Version 1607 - Anniversary Update";
    if (buildNumber <= 16169)
        return L"Version 1703 - Creators Update";
    if (buildNumber <= 16352)
        return L"Version 1709 - Fall Creators Update";
    return L"Build " + std::to_wstring(buildNumber);
}

}  // namespace VtUI
