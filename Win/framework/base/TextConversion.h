// Conversions between the framework's UTF-16 texts and the narrow texts it meets:
// literals and option names in the system ANSI code page, and exception texts in UTF-8.
// None of them fails on bad input: what cannot be converted becomes '?'. They throw
// only std::bad_alloc.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace Util {

// One UTF-16 unit per input byte whenever the text is not plain single-byte text of
// the code page (invalid or double-byte bytes become '?', an embedded NUL stays NUL).
std::wstring AnsiToWide(const std::string& text);
std::wstring AnsiToWide(const char* text, std::size_t byteCount);

// One byte per input unit whenever the text is not plain text of the code page
// (characters the code page lacks become '?'; an embedded NUL stays NUL). On a code page
// with double-byte characters the C library's conversion of the text into that many bytes
// is kept when it fills them exactly, what no longer fits left out: L"\u4E2Da" gives the
// two bytes of U+4E2D on code page 932.
std::string WideToAnsi(const std::wstring& text);

// Encodes every UTF-16 unit on its own: a surrogate pair becomes two three-byte sequences.
std::string WideToUtf8(const std::wstring& text);
std::string WideToUtf8(const wchar_t* text, std::size_t unitCount);

// Decodes UTF-8; each invalid sequence becomes one '?' and decoding goes on after it. A
// sequence is cut off by the end of the text (one '?' that ends the result) only when
// nothing but continuation bytes follows its lead; otherwise it is an invalid sequence.
std::wstring Utf8ToWide(const std::string& text);
std::wstring Utf8ToWide(const char* text, std::size_t byteCount);

}  // namespace Util
