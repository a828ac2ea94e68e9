/*
 * Drives a progress bar by sending it messages.
 */
#include "CProgressCtrl.h"

#include <commctrl.h>

void CProgressCtrl::SetRange(short lower, short upper)
{
    // Both limits travel in one value, the lower in the low word: 0 and 100 give 0x00640000.
    SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper));
}

int CProgressCtrl::SetPos(int position)
{
    return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(position), 0));
}

int CProgressCtrl::GetPos() const
{
    return static_cast<int>(SendMessage(PBM_GETPOS));
}
