#include "ProductIdentity.h"

#include "ProductVersion.h"

#include "base/TextConversion.h"

#include <boost/algorithm/string/trim.hpp>

#include <locale>

namespace VtUI {

namespace {

constexpr char kProductWord[] = "Vantrel";
constexpr char kEdition[] = "Professional";

#ifdef _WIN64
constexpr char kBuildType[] = "64 bit";
#else
constexpr char kBuildType[] = "32 bit";
#endif

}  // namespace

std::wstring GetProductName()
{
    std::string name = std::string(kProductWord) + " " + kEdition;
    boost::algorithm::trim(name, std::locale::classic());
    return Util::AnsiToWide(name);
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
