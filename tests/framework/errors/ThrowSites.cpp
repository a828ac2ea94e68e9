// Built with debug information: the crash analysis finds the throws' lines by their marker
// comments. noipa keeps each function a call of its own, and its calls out of tail
// position, so that every caller keeps its frame.
#include "ThrowSites.h"

#include <stdexcept>

namespace ThrowSites {

__attribute__((noipa)) void ThrowFromFirstSite()
{
    throw std::runtime_error("first site");  // the throw of ThrowFromFirstSite
}

__attribute__((noipa)) void ThrowFromSecondSite()
{
    throw std::runtime_error("second site");  // the throw of ThrowFromSecondSite
}

__attribute__((noipa)) void FirstCallerOfFirstSite()
{
    ThrowFromFirstSite();  // the call of FirstCallerOfFirstSite
}

__attribute__((noipa)) void SecondCallerOfFirstSite()
{
    ThrowFromFirstSite();  // the call of SecondCallerOfFirstSite
}

}  // namespace ThrowSites
