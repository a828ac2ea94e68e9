// Reading the windows of another process as a user sees them: class names, texts and
// child windows. The texts are asked for with a time limit, so that a program that stops
// answering fails the reader instead of hanging it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace TestSupport {

std::wstring ClassNameOf(HWND window);

// The window's text; throws std::runtime_error when its thread does not answer within
// five seconds (or the window has gone).
std::wstring TextOf(HWND window);

// All descendants of `parent`, in the order Windows enumerates them.
std::vector<HWND> ChildrenOf(HWND parent);

}  // namespace TestSupport
