// What the registration helper reports when the engine's registration entry point cannot
// be bound. By then the engine has been loaded through COM, so the hook never loads
// anything itself; a missing entry point usually means an engine from another setup.
#pragma once

#include "platform/LazyProcBinding.h"

#include <string>

// Never returns. dliFailLoadLib: std::runtime_error "Module load failed". dliFailGetProc:
// std::runtime_error with BuildProcLookupFailedText for the loaded "vantrelpro.dll" (if
// any) and this program. Any other notification: std::runtime_error
// "Proc lookup failed dlN=<notification>".
HMODULE DelayLoadFailureHook(unsigned notification, const Util::BindingFailure& details);

// "Proc lookup failed dliFailGetProc"; when an engine is loaded (`engineVersionText` not
// empty) and its version text differs from `programVersionText`, followed by the advice
// to reinstall that names both files, both versions and kDownloadPageAddress.
std::wstring BuildProcLookupFailedText(const std::wstring& engineVersionText, const std::wstring& programFileName,
                                       const std::wstring& programVersionText);

// Where the product's setup program can be downloaded.
inline constexpr wchar_t kDownloadPageAddress[] = L"https://www.vantrel.com/download/";
