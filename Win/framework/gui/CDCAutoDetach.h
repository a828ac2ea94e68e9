// A device context lent to us for one message (the HDC of WM_CTLCOLORSTATIC or
// WM_PRINTCLIENT): usable as a CDC, but never deleted, since its owner releases it.
#pragma once

#include "classlib/CDC.h"

#include <windows.h>

namespace GUI {

class CDCAutoDetach : public CDC {
public:
    explicit CDCAutoDetach(HDC dc);
    // Detaches instead of deleting; the DC stays valid for its owner.
    ~CDCAutoDetach() override;
};

}  // namespace GUI
