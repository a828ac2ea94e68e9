// The version-information block of a file or module, and its fixed-size record.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace Util {

// Throws std::runtime_error "!fullFilename.empty()" for an empty name, and
// Win32Exception "GetFileVersionInfoSize failed" for a file without version resources, or
// "GetFileVersionInfo failed for <name>".
std::vector<BYTE> GetFileVersionBlock(const std::wstring& fullFilename);

// The block of the module's file (null: the process's executable); throws as above.
std::vector<BYTE> GetFileVersionBlock(HMODULE module);

// A copy of the block's root VS_FIXEDFILEINFO; throws Win32Exception "VerQueryValue failed"
// with the query's error, or with ERROR_INVALID_DATA for a block shorter than its own
// length field, a root record shorter than VS_FIXEDFILEINFO, or one without its signature.
VS_FIXEDFILEINFO GetFixedFileInfo(const std::vector<BYTE>& versionBlock);

// The file version as a short text (Util::VersionText): 11.0.25.0 reads "11.0.25".
std::wstring GetFileVersionText(const VS_FIXEDFILEINFO& info);

// GetFileVersionText of the module's file; empty for null (no module, unlike the blocks'
// null). Throws as GetFileVersionBlock and GetFixedFileInfo do.
std::wstring GetModuleVersionText(HMODULE module);

}  // namespace Util
