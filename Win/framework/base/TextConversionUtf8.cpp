#include "TextConversion.h"
#include "TextConversionInternal.h"

#include <cstdint>

namespace Util {

namespace {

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

std::string WideToUtf8(const wchar_t* text, std::size_t unitCount)
{
    // Sized before it is written: appending byte by byte costs more than the system's
    // conversion does.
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
    if (IsSevenBit(text, byteCount))
        return std::wstring(text, text + byteCount);
    std::wstring out;
    out.reserve(byteCount);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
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
