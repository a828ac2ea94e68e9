#include "LastErrorPreserver.h"
#include "TextConversion.h"
#include "TextConversionInternal.h"

#include <atomic>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <memory>

namespace Util {

namespace {

// A byte of the ANSI code page on its own: the character it is, NUL for NUL, and '?' for
// a byte that is no character by itself (a lead byte, or one the code page leaves out).
wchar_t ByteAlone(char byte)
{
    wchar_t unit = L'\0';
    return ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, &byte, 1, &unit, 1) == 1 ? unit : kReplacement;
}

// A UTF-16 unit on its own in the ANSI code page: its byte when it is one character of a
// single byte there, NUL for NUL, and '?' otherwise.
char UnitAlone(wchar_t unit)
{
    char bytes[4];
    BOOL usedDefault = FALSE;
    const int count = ::WideCharToMultiByte(CP_ACP, 0, &unit, 1, bytes, sizeof(bytes), nullptr, &usedDefault);
    return count == 1 && !usedDefault ? bytes[0] : '?';
}

// The ANSI code page's conversions of single units as tables, when it is a single-byte
// code page: every text then converts unit by unit to what ByteAlone and UnitAlone give,
// which the tables hold without a system call per unit. Made once, at the first text that
// is not seven-bit; a unit that none of the code page's bytes stands for is asked for the
// first time it comes, and its answer kept.
class SingleByteCodePage {
public:
    // Null when the ANSI code page has double-byte characters.
    static const SingleByteCodePage* Get()
    {
        static const std::unique_ptr<const SingleByteCodePage> table = MakeIfSingleByte();
        return table.get();
    }

    void ToWide(const char* text, std::size_t count, wchar_t* out) const
    {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = m_units[static_cast<unsigned char>(text[i])];
    }

    void ToAnsi(const wchar_t* text, std::size_t count, char* out) const
    {
        for (std::size_t i = 0; i < count; ++i) {
            std::atomic<unsigned short>& known = m_bytes[static_cast<unsigned short>(text[i])];
            unsigned short byte = known.load(std::memory_order_relaxed);
            if (byte == kUnknown) {
                // Threads that ask at the same time get and store the same answer.
                byte = static_cast<unsigned char>(UnitAlone(text[i]));
                known.store(byte, std::memory_order_relaxed);
            }
            out[i] = static_cast<char>(byte);
        }
    }

private:
    static constexpr unsigned short kUnknown = 0x100;

    static std::unique_ptr<const SingleByteCodePage> MakeIfSingleByte()
    {
        CPINFO info = {};
        if (!::GetCPInfo(CP_ACP, &info) || info.MaxCharSize != 1)
            return nullptr;
        auto table = std::make_unique<SingleByteCodePage>();
        for (std::atomic<unsigned short>& byte : table->m_bytes)
            byte.store(kUnknown, std::memory_order_relaxed);
        for (int b = 0; b < 256; ++b) {
            const wchar_t unit = ByteAlone(static_cast<char>(b));
            table->m_units[b] = unit;
            // The units the code page's bytes stand for; any other unit (one it lacks, or
            // one the system maps to a look-alike byte) is asked for when it first comes.
            table->m_bytes[static_cast<unsigned short>(unit)].store(static_cast<unsigned char>(UnitAlone(unit)),
                                                                    std::memory_order_relaxed);
        }
        return table;
    }

    wchar_t m_units[256] = {};
    // The byte of each unit whose answer is known, kUnknown for the others. The system's
    // answer for a unit never changes, so a relaxed load sees either kUnknown or the answer.
    mutable std::atomic<unsigned short> m_bytes[65536];
};

// The calling thread on a C-library locale of its own whose character type is the ANSI
// code page; on leaving, the thread is back on the global locale (a per-thread locale it
// had before is not restored). Setting it up costs hundreds of code-page calls, so only
// the double-byte code pages, which the tables above do not cover, take it.
class ThreadLocaleOfAnsiCodePage {
public:
    ThreadLocaleOfAnsiCodePage()
    {
        _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
        std::setlocale(LC_CTYPE, ".ACP");
    }
    ~ThreadLocaleOfAnsiCodePage() { _configthreadlocale(_DISABLE_PER_THREAD_LOCALE); }

    ThreadLocaleOfAnsiCodePage(const ThreadLocaleOfAnsiCodePage&) = delete;
    ThreadLocaleOfAnsiCodePage& operator=(const ThreadLocaleOfAnsiCodePage&) = delete;
};

// On a code page with double-byte characters: the C library's conversion of the whole
// text, kept only when it gives one unit per byte; otherwise each byte on its own, where
// a byte that is no character alone (a lead byte, an invalid one) becomes '?'. `text` ends
// in a NUL: mbstowcs reads a lead byte's partner even past the count.
void DoubleByteTextToWide(const std::string& text, wchar_t* out)
{
    const ThreadLocaleOfAnsiCodePage locale;
    if (std::mbstowcs(out, text.c_str(), text.size()) == text.size())
        return;
    for (std::size_t i = 0; i < text.size(); ++i) {
        wchar_t unit = L'\0';
        const int used = std::mbtowc(&unit, &text[i], 1);
        out[i] = used == 1 ? unit : used == 0 ? L'\0' : kReplacement;
    }
}

// On a code page with double-byte characters: the C library's conversion of the whole
// text into as many bytes as it has units, kept only when it fills them exactly (so a
// double-byte character takes the place of two units, and what no longer fits is left
// out); otherwise, and for a text with a NUL inside (where wcstombs stops), each unit on
// its own, '?' for one that is not a single byte.
void WideToDoubleByteText(const std::wstring& text, char* out)
{
    const ThreadLocaleOfAnsiCodePage locale;
    if (text.find(L'\0') == std::wstring::npos && std::wcstombs(out, text.c_str(), text.size()) == text.size())
        return;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char bytes[MB_LEN_MAX];
        out[i] = std::wctomb(bytes, text[i]) == 1 ? bytes[0] : '?';
    }
}

}  // namespace

std::wstring AnsiToWide(const std::string& text)
{
    return AnsiToWide(text.data(), text.size());
}

std::wstring AnsiToWide(const char* text, std::size_t byteCount)
{
    if (byteCount == 0)
        return std::wstring();
    std::wstring result(byteCount, L'\0');
    if (CopyIfSevenBit(text, byteCount, &result[0]))
        return result;
    // The conversion calls set the last error when they fail, which is expected here.
    LastErrorPreserver keepLastError;
    if (const SingleByteCodePage* codePage = SingleByteCodePage::Get()) {
        codePage->ToWide(text, byteCount, &result[0]);
        return result;
    }
    DoubleByteTextToWide(std::string(text, byteCount), &result[0]);
    return result;
}

std::string WideToAnsi(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const std::size_t n = text.size();
    std::string result(n, '\0');
    if (CopyIfSevenBit(text.data(), n, &result[0]))
        return result;
    LastErrorPreserver keepLastError;
    if (const SingleByteCodePage* codePage = SingleByteCodePage::Get()) {
        codePage->ToAnsi(text.data(), n, &result[0]);
        return result;
    }
    WideToDoubleByteText(text, &result[0]);
    return result;
}

}  // namespace Util
