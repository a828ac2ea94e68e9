#include "MiniDumpFile.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace TestSupport {

namespace {

template <typename Value>
Value ReadAt(const std::vector<char>& bytes, std::size_t offset)
{
    Value value = 0;
    if (offset + sizeof value <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

std::uint32_t Read32(const std::vector<char>& bytes, std::size_t offset)
{
    return ReadAt<std::uint32_t>(bytes, offset);
}

}  // namespace

// Header: signature, version, stream count (+8), directory offset (+12), check sum, time
// stamp, dump type (+24, 64 bits). Each directory entry: stream type, size, offset. The
// exception stream (type 6) starts with the thread id and 4 bytes of padding, then the
// exception code.
MiniDumpSummary ReadMiniDump(const std::wstring& path)
{
    std::ifstream file(path.c_str(), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    MiniDumpSummary summary;
    summary.isMiniDump = bytes.size() >= 32 && std::memcmp(bytes.data(), "MDMP", 4) == 0;
    if (!summary.isMiniDump)
        return summary;
    summary.flags = ReadAt<std::uint64_t>(bytes, 24);
    const std::uint32_t streams = Read32(bytes, 8);
    const std::uint32_t directory = Read32(bytes, 12);
    for (std::uint32_t i = 0; i < streams; ++i) {
        const std::size_t entry = directory + i * 12u;
        if (Read32(bytes, entry) == 6) {
            summary.hasException = true;
            summary.exceptionCode = Read32(bytes, Read32(bytes, entry + 8) + 8);
        }
    }
    return summary;
}

std::vector<std::wstring> MiniDumpFilesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((folder + L"\\*.dmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        names.push_back(found.cFileName);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

}  // namespace TestSupport
