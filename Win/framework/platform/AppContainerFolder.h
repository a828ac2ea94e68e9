// Where a process that runs in an AppContainer may keep files. Such a process may not
// write the user's own folders; each container has a local application data folder of its
// own, which GetAppContainerFolderPath names from the container's SID and which the
// container's processes get as their FOLDERID_LocalAppData. For the container of Internet
// Explorer's Enhanced Protected Mode tabs it is
// <user's local application data>\Packages\windows_ie_ac_001\AC.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace Util {

// The name of the container Internet Explorer runs its Enhanced Protected Mode tabs in.
constexpr wchar_t kIEAppContainerName[] = L"windows_ie_ac_001";

// The SID of the AppContainer this process's token runs in; empty outside one, and on
// Windows versions without AppContainers.
std::vector<BYTE> CurrentAppContainerSid();

// The local application data folder of the AppContainer this process runs in, as
// GetAppContainerFolderPath gives it (userenv.dll is loaded only here); empty outside a
// container. Throws Win32Exception when the container's folder cannot be had.
std::wstring CurrentAppContainerFolder();

// The folder Windows gives the container named `name` below the user's local application
// data folder `localAppData`: <localAppData>\Packages\<name>\AC. Made from the names
// alone, so that a process outside the container finds it without a system call.
std::wstring NamedAppContainerFolder(const std::wstring& localAppData, const wchar_t* name);

}  // namespace Util
