// The text conversions fed with generated text: valid UTF-8 against a reference decoder
// of this file, invalid UTF-8 against the repair rules, and random bytes and units
// against the one-unit-per-unit rule of the ANSI conversions.
#include "base/TextConversion.h"
#include "support/checks/RandomInput.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using TestSupport::DescribeRandomInput;
using TestSupport::HexUnits;
using TestSupport::RandomInput;
using Util::Utf8ToWide;

std::string AsText(const std::vector<unsigned char>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// ---- A reference decoder ---------------------------------------------------------------

// The well-formed UTF-8 byte sequences, one row per range of lead bytes with the range
// each following byte must fall in (the Unicode standard's table of them).
struct ByteRange {
    unsigned char low;
    unsigned char high;
};

struct WellFormedRow {
    ByteRange lead;
    std::vector<ByteRange> following;
};

const std::vector<WellFormedRow> kWellFormed = {
    {{0x00, 0x7F}, {}},
    {{0xC2, 0xDF}, {{0x80, 0xBF}}},
    {{0xE0, 0xE0}, {{0xA0, 0xBF}, {0x80, 0xBF}}},
    {{0xE1, 0xEC}, {{0x80, 0xBF}, {0x80, 0xBF}}},
    {{0xED, 0xED}, {{0x80, 0x9F}, {0x80, 0xBF}}},
    {{0xEE, 0xEF}, {{0x80, 0xBF}, {0x80, 0xBF}}},
    {{0xF0, 0xF0}, {{0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {{0xF1, 0xF3}, {{0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {{0xF4, 0xF4}, {{0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}}},
};

bool InRange(unsigned char b, ByteRange range)
{
    return b >= range.low && b <= range.high;
}

// UTF-16 of well-formed UTF-8; false at the first byte that is not well-formed.
bool ReferenceDecode(const std::vector<unsigned char>& bytes, std::wstring& units)
{
    units.clear();
    std::size_t i = 0;
    while (i < bytes.size()) {
        const WellFormedRow* row = nullptr;
        for (const WellFormedRow& candidate : kWellFormed) {
            if (InRange(bytes[i], candidate.lead))
                row = &candidate;
        }
        if (!row || bytes.size() - i < 1 + row->following.size())
            return false;
        // The payload bits: 7 for one byte, else the lead's bits below its length marker.
        std::uint32_t value = row->following.empty() ? bytes[i] : bytes[i] & (0xFF >> (row->following.size() + 2));
        for (std::size_t k = 0; k < row->following.size(); ++k) {
            const unsigned char b = bytes[i + 1 + k];
            if (!InRange(b, row->following[k]))
                return false;
            value = value * 64 + (b - 0x80);
        }
        if (value > 0xFFFF) {
            units += static_cast<wchar_t>(0xD800 + ((value - 0x10000) >> 10));
            units += static_cast<wchar_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
        } else {
            units += static_cast<wchar_t>(value);
        }
        i += 1 + row->following.size();
    }
    return true;
}

// Pairs intact, no lone surrogate.
bool IsWellFormedUtf16(const std::wstring& units)
{
    for (std::size_t i = 0; i < units.size(); ++i) {
        const unsigned u = static_cast<unsigned>(units[i]) & 0xFFFF;
        if (u >= 0xDC00 && u <= 0xDFFF)
            return false;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 == units.size() || (units[i + 1] & 0xFC00) != 0xDC00)
                return false;
            ++i;
        }
    }
    return true;
}

// ---- Generated valid text ------------------------------------------------------------------

void AppendUtf8(std::vector<unsigned char>& bytes, std::uint32_t c)
{
    if (c < 0x80) {
        bytes.push_back(static_cast<unsigned char>(c));
    } else if (c < 0x800) {
        bytes.push_back(static_cast<unsigned char>(0xC0 | (c >> 6)));
        bytes.push_back(static_cast<unsigned char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        bytes.push_back(static_cast<unsigned char>(0xE0 | (c >> 12)));
        bytes.push_back(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
        bytes.push_back(static_cast<unsigned char>(0x80 | (c & 0x3F)));
    } else {
        bytes.push_back(static_cast<unsigned char>(0xF0 | (c >> 18)));
        bytes.push_back(static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F)));
        bytes.push_back(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
        bytes.push_back(static_cast<unsigned char>(0x80 | (c & 0x3F)));
    }
}

// A character of any length, the edges of each length among them; never a surrogate.
std::uint32_t RandomCharacter(RandomInput& random)
{
    static const std::vector<std::uint32_t> kEdges = {0x00,   0x7F,   0x80,   0x7FF,   0x800,    0xD7FF,
                                                      0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x10FFFF, 0x1F600};
    switch (random.Below(5)) {
    case 0: return static_cast<std::uint32_t>(random.Below(0x80));
    case 1: return static_cast<std::uint32_t>(random.Between(0x80, 0x7FF));
    case 2: {
        const auto c = static_cast<std::uint32_t>(random.Between(0x800, 0xFFFF - 0x800));
        return c < 0xD800 ? c : c + 0x800;
    }
    case 3: return static_cast<std::uint32_t>(random.Between(0x10000, 0x10FFFF));
    default: return random.Pick(kEdges);
    }
}

TEST(TextConversionRandomInput, Utf8ToWideDecodesValidTextAsTheReferenceDecoder)
{
    RandomInput random;
    for (int round = 0; round < 20000; ++round) {
        std::vector<unsigned char> bytes;
        const std::size_t count = random.Between(1, 24);
        for (std::size_t k = 0; k < count; ++k)
            AppendUtf8(bytes, RandomCharacter(random));
        std::wstring expected;
        ASSERT_TRUE(ReferenceDecode(bytes, expected))
            << DescribeRandomInput("not well-formed by the reference", bytes.data(), bytes.size());
        ASSERT_EQ(HexUnits(expected), HexUnits(Utf8ToWide(AsText(bytes))))
            << DescribeRandomInput("valid UTF-8", bytes.data(), bytes.size());
    }
}

// ---- Generated invalid text -----------------------------------------------------------------

// One piece of a generated text and what it must decode to on its own. A piece whose
// repair skips the continuation bytes after it must not be followed by one.
struct Piece {
    std::vector<unsigned char> bytes;
    std::wstring decoded;
    bool invalid;
    bool skipsFollowingContinuations;
};

unsigned char Continuation(RandomInput& random)
{
    return static_cast<unsigned char>(random.Between(0x80, 0xBF));
}

Piece ValidPiece(RandomInput& random)
{
    Piece piece{{}, L"", false, false};
    AppendUtf8(piece.bytes, RandomCharacter(random));
    ReferenceDecode(piece.bytes, piece.decoded);
    return piece;
}

// Each kind of invalid sequence the repair rules name; every one becomes one '?'.
Piece InvalidPiece(RandomInput& random)
{
    std::vector<unsigned char> bytes;
    bool skips = true;
    switch (random.Below(8)) {
    case 0:  // a continuation byte with no lead
        bytes = {Continuation(random)};
        skips = false;
        break;
    case 1:  // a byte that leads nothing: 11111xxx
        bytes = {static_cast<unsigned char>(random.Between(0xF8, 0xFF))};
        skips = false;
        break;
    case 2:  // overlong two-byte
        bytes = {static_cast<unsigned char>(random.Between(0xC0, 0xC1)), Continuation(random)};
        break;
    case 3:  // overlong three- and four-byte
        if (random.Chance(50))
            bytes = {0xE0, static_cast<unsigned char>(random.Between(0x80, 0x9F)), Continuation(random)};
        else
            bytes = {0xF0, static_cast<unsigned char>(random.Between(0x80, 0x8F)), Continuation(random),
                     Continuation(random)};
        break;
    case 4:  // an encoded surrogate
        bytes = {0xED, static_cast<unsigned char>(random.Between(0xA0, 0xBF)), Continuation(random)};
        break;
    case 5:  // above U+10FFFF
        if (random.Chance(50))
            bytes = {0xF4, static_cast<unsigned char>(random.Between(0x90, 0xBF)), Continuation(random),
                     Continuation(random)};
        else
            bytes = {static_cast<unsigned char>(random.Between(0xF5, 0xF7)), Continuation(random),
                     Continuation(random), Continuation(random)};
        break;
    default: {  // a lead with too few continuation bytes: cut short by what follows or by the end
        const unsigned char lead = static_cast<unsigned char>(random.Between(0xC2, 0xF4));
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        bytes = {lead};
        const std::size_t present = random.Below(length - 1);
        for (std::size_t k = 0; k < present; ++k)
            bytes.push_back(Continuation(random));
        break;
    }
    }
    return Piece{bytes, L"?", true, skips};
}

bool StartsWithContinuation(const Piece& piece)
{
    return (piece.bytes[0] & 0xC0) == 0x80;
}

TEST(TextConversionRandomInput, Utf8ToWideRepairsEachInvalidSequenceAndGoesOn)
{
    RandomInput random;
    for (int round = 0; round < 100000; ++round) {
        std::vector<unsigned char> bytes;
        std::wstring expected;
        bool hasInvalid = false;
        bool mustNotContinue = false;
        const std::size_t pieces = random.Between(1, 8);
        for (std::size_t k = 0; k < pieces || !hasInvalid; ++k) {
            Piece piece = random.Chance(40) ? InvalidPiece(random) : ValidPiece(random);
            if (mustNotContinue && StartsWithContinuation(piece))
                continue;
            bytes.insert(bytes.end(), piece.bytes.begin(), piece.bytes.end());
            expected += piece.decoded;
            hasInvalid = hasInvalid || piece.invalid;
            mustNotContinue = piece.skipsFollowingContinuations;
        }

        const std::wstring actual = Utf8ToWide(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (actual != expected || !IsWellFormedUtf16(actual) || actual.size() > bytes.size()) {
            FAIL() << DescribeRandomInput("invalid UTF-8", bytes.data(), bytes.size())
                   << "\n  expected: " << HexUnits(expected) << "\n  actual:   " << HexUnits(actual);
        }
    }
}

TEST(TextConversionRandomInput, Utf8ToWideOfAnyBytesIsWellFormedAndNoLonger)
{
    // Bytes from the edges of the classes more often than plain chance would give them.
    const std::vector<unsigned char> kEdgeBytes = {0x00, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                                   0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xF8, 0xFE, 0xFF};
    RandomInput random;
    for (int round = 0; round < 20000; ++round) {
        std::vector<unsigned char> bytes = random.Bytes(random.Below(16));
        for (unsigned char& b : bytes) {
            if (random.Chance(50))
                b = random.Pick(kEdgeBytes);
        }
        const std::wstring actual = Utf8ToWide(AsText(bytes));
        std::wstring reference;
        const bool wellFormed = ReferenceDecode(bytes, reference);
        if (!IsWellFormedUtf16(actual) || actual.size() > bytes.size() || (wellFormed && actual != reference)) {
            FAIL() << DescribeRandomInput("bytes", bytes.data(), bytes.size()) << "\n  actual: " << HexUnits(actual);
        }
    }
}

// ---- The ANSI conversions ------------------------------------------------------------------

// ---- The ANSI conversions against the C library's ------------------------------------------

// 1 to 40 bytes, mostly letters of the code page, so that many texts convert as a whole;
// now and then a NUL, a byte the code page leaves out, or any other byte.
std::vector<unsigned char> RandomAnsiBytes(RandomInput& random)
{
    std::vector<unsigned char> bytes = random.Bytes(random.Between(1, 40));
    for (unsigned char& b : bytes) {
        if (random.Chance(60))
            b = static_cast<unsigned char>(random.Between(0x20, 0x7E));
        else if (random.Chance(50))
            b = static_cast<unsigned char>(random.Between(0xA0, 0xFF));
    }
    return bytes;
}

// The reference: the C library's conversions on a per-thread locale of the ANSI code page,
// the whole text at once (mbstowcs, wcstombs) and, when that does not give one unit per
// unit (or the wide text holds a NUL), one unit at a time (mbtowc, wctomb) with NUL kept
// and '?' for what is no character on its own. The framework's conversions go through the
// system's instead and must give exactly these results.
class CLibraryAnsiLocale {
public:
    CLibraryAnsiLocale()
    {
        _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
        std::setlocale(LC_CTYPE, ".ACP");
    }
    ~CLibraryAnsiLocale() { _configthreadlocale(_DISABLE_PER_THREAD_LOCALE); }
    CLibraryAnsiLocale(const CLibraryAnsiLocale&) = delete;
    CLibraryAnsiLocale& operator=(const CLibraryAnsiLocale&) = delete;
};

std::wstring CLibraryAnsiToWide(const std::string& text)
{
    const CLibraryAnsiLocale locale;
    std::wstring result(text.size(), L'\0');
    if (std::mbstowcs(&result[0], text.c_str(), text.size()) == text.size())
        return result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        wchar_t unit = L'\0';
        const int used = std::mbtowc(&unit, &text[i], 1);
        result[i] = used == 1 ? unit : used == 0 ? L'\0' : L'?';
    }
    return result;
}

std::string CLibraryWideToAnsi(const std::wstring& text)
{
    const CLibraryAnsiLocale locale;
    std::string result(text.size(), '\0');
    if (text.find(L'\0') == std::wstring::npos && std::wcstombs(&result[0], text.c_str(), text.size()) == text.size())
        return result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char bytes[MB_LEN_MAX];
        result[i] = std::wctomb(bytes, text[i]) == 1 ? bytes[0] : '?';
    }
    return result;
}

TEST(TextConversionRandomInput, AnsiToWideGivesTheCLibrarysResultForEveryByteAndRandomText)
{
    for (int b = 0; b < 256; ++b) {
        const std::string alone(1, static_cast<char>(b));
        ASSERT_EQ(HexUnits(CLibraryAnsiToWide(alone)), HexUnits(Util::AnsiToWide(alone))) << "byte " << b;
    }
    RandomInput random;
    for (int round = 0; round < 3000; ++round) {
        const std::vector<unsigned char> bytes = RandomAnsiBytes(random);
        const std::string text = AsText(bytes);
        ASSERT_EQ(HexUnits(CLibraryAnsiToWide(text)), HexUnits(Util::AnsiToWide(text)))
            << DescribeRandomInput("ANSI text", bytes.data(), bytes.size());
    }
}

TEST(TextConversionRandomInput, WideToAnsiGivesTheCLibrarysResultForEveryUnitAndRandomText)
{
    for (unsigned u = 0; u <= 0xFFFF; ++u) {
        const std::wstring alone(1, static_cast<wchar_t>(u));
        const std::string expected = CLibraryWideToAnsi(alone);
        const std::string actual = Util::WideToAnsi(alone);
        ASSERT_EQ(TestSupport::HexBytes(expected.data(), expected.size()),
                  TestSupport::HexBytes(actual.data(), actual.size()))
            << "unit " << HexUnits(alone);
    }
    // Characters of the code page, characters it lacks (some with a close match in it),
    // NUL and surrogates, alone and in pairs.
    const std::vector<wchar_t> kUnits = {L'a',   L'Z',   L' ',   L'\0',  0x00E9, 0x00FF, 0x20AC,
                                         0x2122, 0x0152, 0x0101, 0x0141, 0x4E2D, 0x0394, 0xFF21,
                                         0xFFFD, 0xD83D, 0xDE00, 0x0081, 0xFEFF, 0x00A0};
    RandomInput random;
    for (int round = 0; round < 3000; ++round) {
        std::wstring text;
        const std::size_t length = random.Between(1, 40);
        const bool ofTheCodePage = random.Chance(30);  // texts that convert as a whole
        for (std::size_t k = 0; k < length; ++k) {
            if (ofTheCodePage)
                text += random.Pick(std::vector<wchar_t>{L'a', L'Z', L' ', 0x00E9, 0x20AC});
            else if (random.Chance(80))
                text += random.Pick(kUnits);
            else
                text += static_cast<wchar_t>(random.Below(0x10000));
        }
        const std::string expected = CLibraryWideToAnsi(text);
        const std::string actual = Util::WideToAnsi(text);
        ASSERT_EQ(TestSupport::HexBytes(expected.data(), expected.size()),
                  TestSupport::HexBytes(actual.data(), actual.size()))
            << DescribeRandomInput("UTF-16 text", text.data(), text.size() * sizeof(wchar_t));
    }
}

// The tests run on code page 1252 (TextConversionTest checks it), a single-byte code page:
// every conversion gives one unit per unit, each the conversion of that unit alone.
TEST(TextConversionRandomInput, AnsiToWideGivesEachByteItsOwnUnit)
{
    std::wstring alone[256];
    for (int b = 0; b < 256; ++b) {
        alone[b] = Util::AnsiToWide(std::string(1, static_cast<char>(b)));
        ASSERT_EQ(1u, alone[b].size()) << "byte " << b;
    }
    EXPECT_EQ(L'\0', alone[0][0]);

    RandomInput random;
    for (int round = 0; round < 3000; ++round) {
        const std::vector<unsigned char> bytes = RandomAnsiBytes(random);
        const std::wstring wide = Util::AnsiToWide(AsText(bytes));
        std::wstring expected;
        for (unsigned char b : bytes)
            expected += alone[b];
        ASSERT_EQ(HexUnits(expected), HexUnits(wide)) << DescribeRandomInput("ANSI text", bytes.data(), bytes.size());
    }
}

TEST(TextConversionRandomInput, WideToAnsiGivesEachUnitItsOwnByte)
{
    // ASCII, NUL, Latin-1, the code page's own characters above 0x7F, characters it
    // lacks, and surrogates alone and in pairs.
    const std::vector<wchar_t> kUnits = {L'a',   L'Z',   L' ',   L'\0',  L'~',   0x00E9, 0x00FF,
                                         0x00A0, 0x20AC, 0x2122, 0x0152, 0x2026, 0x4E2D, 0x0394,
                                         0x0101, 0xFFFD, 0xD83D, 0xDE00, 0x0081, 0xFEFF};
    std::vector<char> alone;
    for (wchar_t unit : kUnits) {
        const std::string narrow = Util::WideToAnsi(std::wstring(1, unit));
        ASSERT_EQ(1u, narrow.size()) << "unit " << HexUnits(std::wstring(1, unit));
        alone.push_back(narrow[0]);
    }

    RandomInput random;
    for (int round = 0; round < 3000; ++round) {
        std::wstring wide;
        std::string expected;
        const std::size_t length = random.Between(1, 40);
        const bool plain = random.Chance(30);  // the whole-text path of the conversion
        for (std::size_t k = 0; k < length; ++k) {
            const std::size_t choice = plain ? random.Below(3) : random.Below(kUnits.size());
            wide += kUnits[choice];
            expected += alone[choice];
        }
        const std::string narrow = Util::WideToAnsi(wide);
        ASSERT_EQ(TestSupport::HexBytes(expected.data(), expected.size()),
                  TestSupport::HexBytes(narrow.data(), narrow.size()))
            << DescribeRandomInput("UTF-16 text", wide.data(), wide.size() * sizeof(wchar_t));
    }
}

}  // namespace
