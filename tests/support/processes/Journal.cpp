#include "Journal.h"

#include "base/AutoCloseHandle.h"

#include <windows.h>

#include <cstdio>
#include <iterator>

namespace TestSupport {

namespace {

// The name of the mutex that every writer of the journal at `path` holds while it
// appends. An append through a handle opened for FILE_APPEND_DATA is not atomic
// everywhere (Wine finds the end of the file and writes there in two steps), so lines
// written at the same time by several threads or processes could overwrite each other.
// The name comes from the full path, upper-cased, so every spelling of one file meets
// the same mutex; two files sharing a hash only take turns more than they need to.
std::wstring JournalMutexName(const wchar_t* path)
{
    wchar_t full[MAX_PATH * 2] = {};
    DWORD length = ::GetFullPathNameW(path, static_cast<DWORD>(std::size(full)), full, nullptr);
    if (length == 0 || length >= std::size(full))
        length = static_cast<DWORD>(::lstrcpynW(full, path, static_cast<int>(std::size(full))) - full);
    ::CharUpperBuffW(full, length);
    unsigned long long hash = 14695981039346656037ull;  // 64-bit FNV-1a
    for (DWORD i = 0; i < length; ++i) {
        hash ^= full[i];
        hash *= 1099511628211ull;
    }
    return L"Local\\TestJournal-" + std::to_wstring(hash);
}

// Holds the journal's mutex for its lifetime. A writer that died holding it left no
// half-written state behind (each line is one WriteFile), so an abandoned mutex counts
// as taken.
class JournalTurn {
public:
    explicit JournalTurn(const wchar_t* path)
        : m_mutex(::CreateMutexW(nullptr, FALSE, JournalMutexName(path).c_str()))
    {
        m_held = m_mutex.Get() && ::WaitForSingleObject(m_mutex.Get(), INFINITE) != WAIT_FAILED;
    }
    ~JournalTurn()
    {
        if (m_held)
            ::ReleaseMutex(m_mutex.Get());
    }
    JournalTurn(const JournalTurn&) = delete;
    JournalTurn& operator=(const JournalTurn&) = delete;

private:
    Util::AutoCloseHandle m_mutex;
    bool m_held = false;
};

}  // namespace

void AppendJournalLine(const wchar_t* variable, const std::string& line)
{
    wchar_t path[MAX_PATH * 2] = {};
    const DWORD length = ::GetEnvironmentVariableW(variable, path, static_cast<DWORD>(std::size(path)));
    if (length == 0 || length >= std::size(path))
        return;
    const JournalTurn turn(path);
    const HANDLE opened = ::CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return;
    const Util::AutoCloseHandle file(opened);
    const std::string text = line + "\n";
    DWORD written = 0;
    ::WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string HexText(unsigned long long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", value);
    return text;
}

}  // namespace TestSupport
