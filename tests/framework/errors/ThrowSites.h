// Functions that throw, for the crash analysis of the guard child's dumps: two throw
// sites, and two callers of the first one.
#pragma once

namespace ThrowSites {

void ThrowFromFirstSite();
void ThrowFromSecondSite();
void FirstCallerOfFirstSite();
void SecondCallerOfFirstSite();

}  // namespace ThrowSites
