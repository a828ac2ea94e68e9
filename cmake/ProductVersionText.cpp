// Compiled, never linked, when the build is configured (ProductVersion.cmake): the product
// version's short text, made by the rule the code applies to every file's version, lies in
// the object after a marker, where configuring reads it.
#include "base/VersionText.h"

#include <cstddef>

namespace {

constexpr char kMarker[] = "PRODUCT_VERSION_TEXT:";

}  // namespace

struct MarkedText {
    constexpr explicit MarkedText(const Util::VersionText& text)
    {
        std::size_t at = 0;
        for (std::size_t i = 0; i + 1 < sizeof(kMarker); ++i)
            chars[at++] = kMarker[i];
        for (std::size_t i = 0; i < text.Length(); ++i)
            chars[at++] = text.Chars()[i];
    }

    char chars[sizeof(kMarker) + sizeof(Util::VersionText)] = {};
};

// Of external linkage, so that the compiler keeps it; constexpr, so that it is computed
// here and not when a program starts.
extern const MarkedText productVersionText;
constexpr MarkedText productVersionText(Util::VersionText(PRODUCT_VERSION_PARTS));
