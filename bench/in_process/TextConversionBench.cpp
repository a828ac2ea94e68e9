// Row text-conversion: the framework's text conversions against the system's on 1 MiB of input: plain
// ASCII, mixed text of the Basic Multilingual Plane, and input that is mostly invalid.
#include "TextConversionBench.h"

#include "base/TextConversion.h"
#include "harness/BenchHarness.h"

#include <windows.h>

#include <cstdint>
#include <random>
#include <string>

namespace Bench {

namespace {

constexpr size_t kInputBytes = 1 << 20;
constexpr size_t kSamples = 21;
constexpr size_t kCallsPerSample = 3;

// Characters from several scripts, each 1, 2 or 3 bytes in UTF-8.
const wchar_t kMixedCharacters[] = L"aZ9 \x00E9\x00FC\x03A9\x0416\x05D0\x0627\x0905\x20AC\x3042\x4E2D\xAC00\xFF21";

std::wstring MixedWideText(size_t units)
{
    std::mt19937 random(3);
    std::uniform_int_distribution<size_t> pick(0, std::size(kMixedCharacters) - 2);
    std::wstring text;
    text.reserve(units);
    while (text.size() < units)
        text += kMixedCharacters[pick(random)];
    return text;
}

// Bytes that are mostly not UTF-8: continuation bytes without a lead, leads without their
// continuation, and bytes that never occur; one in eight is ASCII.
std::string MostlyInvalidUtf8(size_t bytes)
{
    std::mt19937 random(5);
    std::uniform_int_distribution<int> byte(0x80, 0xFF);
    std::string text;
    text.reserve(bytes);
    while (text.size() < bytes)
        text += static_cast<char>(text.size() % 8 == 0 ? 'a' : byte(random));
    return text;
}

// Bytes of the ANSI code page: one in four a letter above 0x9F; mostly invalid, the five
// bytes 1252 leaves undefined.
std::string AnsiText(bool mostlyInvalid, size_t bytes)
{
    static const unsigned char kUndefined1252[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
    std::mt19937 random(7);
    std::uniform_int_distribution<int> high(0xA0, 0xFF);
    std::uniform_int_distribution<size_t> undefined(0, std::size(kUndefined1252) - 1);
    std::string text;
    text.reserve(bytes);
    while (text.size() < bytes) {
        if (mostlyInvalid)
            text += text.size() % 8 == 0 ? 'a' : static_cast<char>(kUndefined1252[undefined(random)]);
        else
            text += text.size() % 4 == 0 ? static_cast<char>(high(random)) : 'e';
    }
    return text;
}

// Wide text with lone surrogates, which no code page holds.
std::wstring MostlyInvalidWide(size_t units)
{
    std::wstring text;
    text.reserve(units);
    while (text.size() < units)
        text += text.size() % 8 == 0 ? L'a' : static_cast<wchar_t>(0xD800 + text.size() % 0x400);
    return text;
}

std::wstring SystemToWide(UINT codePage, const std::string& text)
{
    const int count = ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<size_t>(count), L'\0');
    ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &result[0], count);
    return result;
}

std::string SystemToNarrow(UINT codePage, const std::wstring& text)
{
    const int count =
        ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(count), '\0');
    ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), &result[0], count, nullptr,
                          nullptr);
    return result;
}

// Keeps the compiler from dropping a result nobody reads.
volatile size_t s_sink;

template <typename Subject, typename Baseline>
void Compare(const std::string& caseName, Subject subject, Baseline baseline)
{
    const Comparison comparison = CompareInterleaved([&] { s_sink = subject().size(); },
                                                     [&] { s_sink = baseline().size(); }, kSamples, kCallsPerSample);
    PrintComparison("text-conversion", caseName + "/" + ArchitectureName(), comparison, "ms", 1e3);
}

}  // namespace

void RunTextConversionBench()
{
    const std::string ascii(kInputBytes, 'e');
    const std::wstring wideAscii(kInputBytes / 2, L'e');
    const std::wstring mixedWide = MixedWideText(kInputBytes / 2);
    const std::string mixedUtf8 = Util::WideToUtf8(mixedWide).substr(0, kInputBytes);
    const std::string invalidUtf8 = MostlyInvalidUtf8(kInputBytes);
    const std::string ansiMixed = AnsiText(false, kInputBytes);
    const std::string ansiInvalid = AnsiText(true, kInputBytes);
    const std::wstring invalidWide = MostlyInvalidWide(kInputBytes / 2);

    struct NarrowCase {
        const char* name;
        const std::string* text;
    };
    for (const NarrowCase& c :
         {NarrowCase{"ascii", &ascii}, NarrowCase{"mixed", &mixedUtf8}, NarrowCase{"invalid", &invalidUtf8}}) {
        Compare(
            std::string("Utf8ToWide/") + c.name, [&] { return Util::Utf8ToWide(*c.text); },
            [&] { return SystemToWide(CP_UTF8, *c.text); });
    }
    for (const NarrowCase& c :
         {NarrowCase{"ascii", &ascii}, NarrowCase{"mixed", &ansiMixed}, NarrowCase{"invalid", &ansiInvalid}}) {
        Compare(
            std::string("AnsiToWide/") + c.name, [&] { return Util::AnsiToWide(*c.text); },
            [&] { return SystemToWide(CP_ACP, *c.text); });
    }

    struct WideCase {
        const char* name;
        const std::wstring* text;
    };
    for (const WideCase& c :
         {WideCase{"ascii", &wideAscii}, WideCase{"mixed", &mixedWide}, WideCase{"invalid", &invalidWide}}) {
        Compare(
            std::string("WideToUtf8/") + c.name, [&] { return Util::WideToUtf8(*c.text); },
            [&] { return SystemToNarrow(CP_UTF8, *c.text); });
    }
    // Text of the code page is what the ANSI direction takes as valid.
    const std::wstring codePageWide = SystemToWide(CP_ACP, ansiMixed);
    for (const WideCase& c :
         {WideCase{"ascii", &wideAscii}, WideCase{"mixed", &codePageWide}, WideCase{"invalid", &invalidWide}}) {
        Compare(
            std::string("WideToAnsi/") + c.name, [&] { return Util::WideToAnsi(*c.text); },
            [&] { return SystemToNarrow(CP_ACP, *c.text); });
    }
}

}  // namespace Bench
