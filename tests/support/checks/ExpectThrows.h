// Checks that a call throws an exception of a given type carrying a given text (and, for
// the framework's exceptions, a given HRESULT). Use it as
//   EXPECT_TRUE(TestSupport::ThrowsWithText<Util::Win32Exception>([&] { ... }, L"text"));
// A failure says what was thrown instead, or that nothing was, and the actual text.
#pragma once

#include "base/Exceptions.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace TestSupport {

// The text a thrown exception must carry. A narrow text is compared with what(), a wide
// one with its wide form (Util::WhatText); the whole text, or only how it starts.
class ExpectedExceptionText {
public:
    enum class Extent { Whole, Start };

    ExpectedExceptionText(std::string text, Extent extent);
    ExpectedExceptionText(std::wstring text, Extent extent);
    // Also the HRESULT a framework exception (Util::Exception) carries.
    ExpectedExceptionText WithHResult(HRESULT code) const;

    // Whether `e`, of the expected type, carries what is expected.
    testing::AssertionResult Check(const std::exception& e) const;

private:
    bool MatchesText(const std::exception& e) const;

    std::optional<std::string> m_narrow;
    std::optional<std::wstring> m_wide;
    Extent m_extent;
    std::optional<HRESULT> m_code;
};

// The failure for a call that threw something other than `expected`; call it only while
// that exception is being handled.
testing::AssertionResult OtherExceptionThrown(const std::type_info& expected);
// The failure for a call that threw nothing.
testing::AssertionResult NothingThrown(const std::type_info& expected);

// Runs `call`; passes when it throws `Expected` (or a type derived from it) carrying
// `text`.
template <typename Expected, typename Call>
testing::AssertionResult Throws(Call&& call, const ExpectedExceptionText& text)
{
    static_assert(std::is_base_of_v<std::exception, Expected>, "the text is read through std::exception");
    try {
        std::forward<Call>(call)();
    } catch (const Expected& e) {
        return text.Check(e);
    } catch (...) {
        return OtherExceptionThrown(typeid(Expected));
    }
    return NothingThrown(typeid(Expected));
}

template <typename Expected, typename Call, typename Text>
testing::AssertionResult ThrowsWithText(Call&& call, const Text& text)
{
    return Throws<Expected>(std::forward<Call>(call), {text, ExpectedExceptionText::Extent::Whole});
}

template <typename Expected, typename Call, typename Text>
testing::AssertionResult ThrowsWithTextStart(Call&& call, const Text& prefix)
{
    return Throws<Expected>(std::forward<Call>(call), {prefix, ExpectedExceptionText::Extent::Start});
}

template <typename Expected, typename Call, typename Text>
testing::AssertionResult ThrowsWithText(Call&& call, const Text& text, HRESULT code)
{
    static_assert(std::is_base_of_v<Util::Exception, Expected>, "only framework exceptions carry an HRESULT");
    return Throws<Expected>(std::forward<Call>(call),
                            ExpectedExceptionText(text, ExpectedExceptionText::Extent::Whole).WithHResult(code));
}

template <typename Expected, typename Call, typename Text>
testing::AssertionResult ThrowsWithTextStart(Call&& call, const Text& prefix, HRESULT code)
{
    static_assert(std::is_base_of_v<Util::Exception, Expected>, "only framework exceptions carry an HRESULT");
    return Throws<Expected>(std::forward<Call>(call),
                            ExpectedExceptionText(prefix, ExpectedExceptionText::Extent::Start).WithHResult(code));
}

}  // namespace TestSupport
