/*
 * Judges a caught exception against an expected text and optional HRESULT, and words the gtest
 * failure. The Throws template in the header does the catching, then hands over to Check for the
 * expected type, to OtherExceptionThrown for a different one, or to NothingThrown when the call
 * returns. Each constructor sets just one of m_narrow and m_wide, and that choice decides how the
 * exception's text is read and printed.
 */
#include "ExpectThrows.h"

#include <cxxabi.h>

#include <cstdlib>
#include <iomanip>
#include <memory>
#include <sstream>

namespace TestSupport {

namespace {

// The type's name as written in the source; the compiler's mangled name when it cannot
// be demangled.
std::string TypeName(const std::type_info& type)
{
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter; on failure the
    // pointer is null.
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? name.get() : type.name();
}

std::string HResultText(HRESULT code)
{
    std::ostringstream text;
    // setw holds only for the next item written, so it has to follow "0x": code 5 gives
    // 0x00000005.
    text << "0x" << std::hex << std::setw(8) << std::setfill('0') << static_cast<unsigned long>(code);
    return text.str();
}

template <typename Text>
bool Matches(const Text& actual, const Text& expected, ExpectedExceptionText::Extent extent)
{
    if (extent == ExpectedExceptionText::Extent::Whole)
        return actual == expected;
    // compare clips the count to the length of `actual`, so a text shorter than the prefix is
    // simply unequal: "disk" does not start with "disk full".
    return actual.compare(0, expected.size(), expected) == 0;
}

}  // namespace

ExpectedExceptionText::ExpectedExceptionText(std::string text, Extent extent)
    : m_narrow(std::move(text)), m_extent(extent)
{
}

ExpectedExceptionText::ExpectedExceptionText(std::wstring text, Extent extent)
    : m_wide(std::move(text)), m_extent(extent)
{
}

ExpectedExceptionText ExpectedExceptionText::WithHResult(HRESULT code) const
{
    ExpectedExceptionText expected = *this;
    expected.m_code = code;
    return expected;
}

bool ExpectedExceptionText::MatchesText(const std::exception& e) const
{
    if (m_narrow)
        return Matches(std::string(e.what() ? e.what() : ""), *m_narrow, m_extent);
    return Matches(Util::WhatText(e), *m_wide, m_extent);
}

testing::AssertionResult ExpectedExceptionText::Check(const std::exception& e) const
{
    // Null for an exception outside the framework: an expected HRESULT then cannot match, and the
    // failure shows no actual one.
    const auto* framework = dynamic_cast<const Util::Exception*>(&e);
    const bool textMatches = MatchesText(e);
    const bool codeMatches = !m_code || (framework && framework->GetHResult() == *m_code);
    if (textMatches && codeMatches)
        return testing::AssertionSuccess();

    testing::AssertionResult failure = testing::AssertionFailure();
    // typeid on the reference gives the dynamic type, so a derived exception is named as itself.
    failure << "threw " << TypeName(typeid(e)) << " with text ";
    if (m_narrow)
        failure << testing::PrintToString(std::string(e.what() ? e.what() : ""));
    else
        failure << testing::PrintToString(Util::WhatText(e));
    if (framework)
        failure << " and HRESULT " << HResultText(framework->GetHResult());
    failure << "; expected " << (m_extent == Extent::Whole ? "the text " : "a text starting with ");
    if (m_narrow)
        failure << testing::PrintToString(*m_narrow);
    else
        failure << testing::PrintToString(*m_wide);
    if (m_code)
        failure << " and HRESULT " << HResultText(*m_code);
    return failure;
}

testing::AssertionResult OtherExceptionThrown(const std::type_info& expected)
{
    testing::AssertionResult failure = testing::AssertionFailure();
    const std::type_info* thrown = abi::__cxa_current_exception_type();
    failure << "threw " << (thrown ? TypeName(*thrown) : std::string("an exception of unknown type"));
    try {
        // Rethrows the exception that the caller's catch (...) is still handling, to get at its
        // what(); with none being handled this would end in std::terminate.
        throw;
    } catch (const std::exception& e) {
        failure << " with text " << testing::PrintToString(std::string(e.what() ? e.what() : ""));
    } catch (...) {
        // Not a std::exception: it carries no text to show.
    }
    return failure << " instead of " << TypeName(expected);
}

testing::AssertionResult NothingThrown(const std::type_info& expected)
{
    return testing::AssertionFailure() << "threw nothing; expected " << TypeName(expected);
}

}  // namespace TestSupport
