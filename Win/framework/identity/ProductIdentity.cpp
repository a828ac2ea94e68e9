#include "ProductIdentity.h"

#include "ProductVersion.h"

#include "base/TextConversion.h"

#include <string>

namespace VtUI {

namespace {

constexpr char kMakerName[] = "Corvane Limited";
constexpr char kProductWord[] = "Vantrel";
constexpr char kEdition[] = "Professional";

#ifdef _WIN64
constexpr char kBuildType[] = "64 bit";
#else
constexpr char kBuildType[] = "32 bit";
#endif

// The white space of the classic locale. Trimmed by hand: a std::locale, even the classic
// one, builds all its facets the first time, and the add-on asks for the name at every load.
constexpr char kWhiteSpace[] = " \t\n\v\f\r";

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

}  // namespace

std::wstring GetProductName()
{
    return Util::AnsiToWide(Trimmed(std::string(kProductWord) + " " + kEdition));
}

std::wstring GetMakerName()
{
    return Util::AnsiToWide(kMakerName);
}

std::wstring GetProductWord()
{
    return Util::AnsiToWide(kProductWord);
}

std::wstring GetEdition()
{
    return Util::AnsiToWide(kEdition);
}

std::wstring GetVersionText()
{
    return Util::AnsiToWide(PRODUCT_VERSION_TEXT);
}

std::wstring GetBuildType()
{
    return Util::AnsiToWide(kBuildType);
}

}  // namespace VtUI
