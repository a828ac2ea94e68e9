// A human-readable description of the Windows version the process runs on, for error
// reports: "Windows 7 x64 (Service Pack 1)", "Windows 10 x64 (Version 1703 - Creators Update)".
#pragma once

#include <windows.h>

#include <string>

namespace VtUI {

// Describes the system as it reports itself to this process (GetVersionExA, and the
// native system information: GetNativeSystemInfo, or GetSystemInfo in a 64-bit process).
std::wstring GetWindowsDescription();

// The description of the given version and native system records.
std::wstring DescribeWindows(const OSVERSIONINFOEXA& version, const SYSTEM_INFO& system);

// The feature-update name of a Windows 10 build: "Version 1507" ... "Version 1709 - Fall
// Creators Update", and "Build <n>" from build 16353 on.
std::wstring GetWindows10UpdateName(DWORD buildNumber);

}  // namespace VtUI
