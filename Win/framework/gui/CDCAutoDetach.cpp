/*
 * Holds a lent HDC from construction to destruction, then detaches it.
 */
#include "CDCAutoDetach.h"

namespace GUI {

CDCAutoDetach::CDCAutoDetach(HDC dc)
{
    Attach(dc);
}

CDCAutoDetach::~CDCAutoDetach()
{
    Detach();
}

}  // namespace GUI
