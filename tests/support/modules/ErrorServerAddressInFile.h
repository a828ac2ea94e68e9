// Where a built file carries the error server address this build was configured with:
// modules that upload reports must hold it shifted for storage, never as plain text.
#pragma once

#include <string>

namespace TestSupport {

// The build's setting. It reaches the tests as hexadecimal digits, so that the plain
// address appears in no file of the build unless a module under test carries it.
std::string ConfiguredErrorServerUrl();

struct ErrorServerAddressInFile {
    bool plain;
    bool shifted;
};

// Reads the whole file; throws std::runtime_error when it cannot be read.
ErrorServerAddressInFile FindErrorServerAddress(const std::wstring& path);

}  // namespace TestSupport
