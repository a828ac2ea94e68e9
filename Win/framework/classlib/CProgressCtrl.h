// A progress bar control (class "msctls_progress32") of a dialog, bound with DDX_Control.
#pragma once

#include "CWnd.h"

#include <windows.h>

class CProgressCtrl : public CWnd {
public:
    // The range and the position are 16-bit values of the control.
    void SetRange(short lower, short upper);
    // Returns the previous position.
    int SetPos(int position);
    int GetPos() const;
};
