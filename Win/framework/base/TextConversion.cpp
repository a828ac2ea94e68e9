#include "TextConversion.h"

#include "LastErrorPreserver.h"

#include <locale.h>

#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

namespace Util {

namespace {

// Puts the calling thread on a C-library locale of its own whose character type is the
// system ANSI code page, and back on the global locale when it goes out of scope, so
// that other threads never see the switch.
class ThreadAnsiLocale {
public:
    ThreadAnsiLocale()
    {
        _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
        std::setlocale(LC_CTYPE, ".ACP");
    }
    ~ThreadAnsiLocale() { _configthreadlocale(_DISABLE_PER_THREAD_LOCALE); }

    ThreadAnsiLocale(const ThreadAnsiLocale&) = delete;
    ThreadAnsiLocale& operator=(const ThreadAnsiLocale&) = delete;
};

constexpr wchar_t kReplacement = L'?';

// Lead byte of a UTF-8 sequence to the sequence's length; 0 for a byte that cannot lead.
std::size_t Utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

bool IsUtf8Continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Decodes the sequence of `length` bytes at `bytes`; false when a following byte is not a
// continuation byte or the value is overlong, a surrogate or above U+10FFFF.
bool DecodeUtf8Sequence(const unsigned char* bytes, std::size_t length, std::uint32_t& value)
{
    static const std::uint32_t kSmallestValue[] = {0, 0, 0x80, 0x800, 0x10000};
    value = length == 1 ? bytes[0] : bytes[0] & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if (!IsUtf8Continuation(bytes[k]))
            return false;
        value = (value << 6) | (bytes[k] & 0x3Fu);
    }
    if (value < kSmallestValue[length])
        return false;
    if (value >= 0xD800 && value <= 0xDFFF)
        return false;
    return value <= 0x10FFFF;
}

void AppendUtf16(std::wstring& out, std::uint32_t value)
{
    if (value >= 0x10000) {
        out += static_cast<wchar_t>((value >> 10) + 0xD7C0);
        out += static_cast<wchar_t>((value & 0x3FF) | 0xDC00);
    } else {
        out += static_cast<wchar_t>(value);
    }
}

// Copies the text unit for unit when every unit is seven-bit; false (nothing copied)
// otherwise. Seven-bit text reads the same in every ANSI code page, NUL included, so it
// needs neither the locale switch nor the C library: each switch builds a locale, which
// costs far more than the short option names and literals that make up most conversions.
// Two plain passes, without an early exit, let the compiler use vector instructions.
template <typename From, typename To>
bool CopyIfSevenBit(const From* from, std::size_t count, To* to)
{
    using Unit = std::make_unsigned_t<From>;
    Unit allBits = 0;
    for (std::size_t i = 0; i < count; ++i)
        allBits = static_cast<Unit>(allBits | static_cast<Unit>(from[i]));
    if (allBits >= 0x80)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        to[i] = static_cast<To>(from[i]);
    return true;
}

// The bytes WideToUtf8 writes for `unitCount` units: 1, 2 or 3 per unit.
std::size_t Utf8Length(const wchar_t* text, std::size_t unitCount)
{
    std::size_t length = 0;
    for (std::size_t i = 0; i < unitCount; ++i) {
        const unsigned int u = static_cast<unsigned short>(text[i]);
        length += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    }
    return length;
}

}  // namespace

std::wstring AnsiToWide(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    const std::size_t n = text.size();
    std::wstring result(n, L'\0');
    if (CopyIfSevenBit(text.data(), n, &result[0]))
        return result;

    // The C library's locale and conversion calls may change the thread's last error.
    LastErrorPreserver keepLastError;
    ThreadAnsiLocale locale;
    const std::size_t converted = std::mbstowcs(&result[0], text.c_str(), n);
    if (converted == n)
        return result;

    // An invalid byte, a double-byte character or an embedded NUL: keep one unit per byte.
    for (std::size_t i = 0; i < n; ++i) {
        wchar_t unit = L'\0';
        const int used = std::mbtowc(&unit, &text[i], 1);
        result[i] = used == 1 ? unit : used == 0 ? L'\0' : kReplacement;
    }
    return result;
}

std::wstring AnsiToWide(const char* text, std::size_t byteCount)
{
    if (byteCount == 0)
        return std::wstring();
    // A counted text need not be terminated; the copy is, which mbstowcs relies on.
    return AnsiToWide(std::string(text, byteCount));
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
    ThreadAnsiLocale locale;
    if (text.find(L'\0') == std::wstring::npos) {
        const std::size_t converted = std::wcstombs(&result[0], text.c_str(), n);
        if (converted == n)
            return result;
    }

    // An embedded NUL, a character the code page lacks, or a double-byte character:
    // keep one byte per unit.
    for (std::size_t i = 0; i < n; ++i) {
        char bytes[MB_LEN_MAX];
        result[i] = std::wctomb(bytes, text[i]) == 1 ? bytes[0] : '?';
    }
    return result;
}

std::string WideToUtf8(const wchar_t* text, std::size_t unitCount)
{
    // Sized before it is written, not appended to byte by byte, which was slower than the
    // system's conversion.
    std::string out(unitCount, '\0');
    if (unitCount == 0 || CopyIfSevenBit(text, unitCount, &out[0]))
        return out;
    out.resize(Utf8Length(text, unitCount));
    char* next = &out[0];
    for (std::size_t i = 0; i < unitCount; ++i) {
        const unsigned int u = static_cast<unsigned short>(text[i]);
        if (u < 0x80) {
            *next++ = static_cast<char>(u);
        } else if (u < 0x800) {
            *next++ = static_cast<char>(0xC0 | (u >> 6));
            *next++ = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            *next++ = static_cast<char>(0xE0 | (u >> 12));
            *next++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *next++ = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

std::string WideToUtf8(const std::wstring& text)
{
    return WideToUtf8(text.data(), text.size());
}

std::wstring Utf8ToWide(const char* text, std::size_t byteCount)
{
    // Valid sequences decode as they are; each invalid one becomes a single '?' and
    // decoding goes on after it.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::wstring out;
    out.reserve(byteCount);
    std::size_t i = 0;
    while (i < byteCount) {
        const std::size_t length = Utf8SequenceLength(bytes[i]);
        if (length == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        std::uint32_t value = 0;
        // A sequence longer than the rest of the text is cut off when only continuation
        // bytes follow its lead, and otherwise has a bad following byte: either way its
        // lead and the continuation bytes after it become one '?', so a lead byte near
        // the end (Latin-1 "caf\xE9!") does not swallow the text after it.
        if (length > byteCount - i || !DecodeUtf8Sequence(bytes + i, length, value)) {
            out += kReplacement;
            ++i;
            while (i < byteCount && IsUtf8Continuation(bytes[i]))
                ++i;
            continue;
        }
        AppendUtf16(out, value);
        i += length;
    }
    return out;
}

std::wstring Utf8ToWide(const std::string& text)
{
    return Utf8ToWide(text.data(), text.size());
}

}  // namespace Util
