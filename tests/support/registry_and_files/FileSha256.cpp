#include "FileSha256.h"

#include "base/AutoCloseHandle.h"
#include "base/TextConversion.h"

#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>
#include <vector>

namespace TestSupport {

std::string Sha256Hex(const std::wstring& file)
{
    const Util::AutoCloseFileHandle input(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!input.IsValid())
        throw std::runtime_error("cannot open " + Util::WideToUtf8(file) + ": error " +
                                 std::to_string(::GetLastError()));
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
        throw std::runtime_error("bcrypt has no SHA-256");
    BCRYPT_HASH_HANDLE hash = nullptr;
    NTSTATUS status = ::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0);
    std::vector<unsigned char> chunk(1 << 20);
    DWORD read = 0;
    bool readFailed = false;
    while (BCRYPT_SUCCESS(status)) {
        if (!::ReadFile(input.Get(), chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr)) {
            readFailed = true;
            break;
        }
        if (read == 0)
            break;
        status = ::BCryptHashData(hash, chunk.data(), read, 0);
    }
    unsigned char digest[32] = {};
    if (BCRYPT_SUCCESS(status) && !readFailed)
        status = ::BCryptFinishHash(hash, digest, sizeof(digest), 0);
    if (hash != nullptr)
        ::BCryptDestroyHash(hash);
    ::BCryptCloseAlgorithmProvider(algorithm, 0);
    if (readFailed || !BCRYPT_SUCCESS(status))
        throw std::runtime_error("cannot hash " + Util::WideToUtf8(file));
    static const char kHexDigits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : digest) {
        hex += kHexDigits[byte >> 4];
        hex += kHexDigits[byte & 0x0F];
    }
    return hex;
}

}  // namespace TestSupport
