// The texts by which the product names itself. They are fixed at build time; the two
// deliverables differ only in the build type, which follows the architecture built.
#pragma once

#include <string>

namespace VtUI {

// "Vantrel Professional".
std::wstring GetProductName();
// "Corvane Limited", the maker: the folders of the product's files are named after it.
std::wstring GetMakerName();
// "Vantrel", the product's name without its edition.
std::wstring GetProductWord();
// "Professional".
std::wstring GetEdition();
// "11.0.25", the product version of the deliverables' version resources.
std::wstring GetVersionText();
// "64 bit" or "32 bit".
std::wstring GetBuildType();

}  // namespace VtUI
