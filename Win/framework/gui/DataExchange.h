// Dialog data exchange for the standard types: an edit control with a std::wstring and a
// check box with a bool, in the direction the exchange context names.
#pragma once

#include "classlib/CDataExchange.h"

#include <string>

namespace GUI {

// Saving reads the control's text (GetWindowTextString), loading sets it
// (SetWindowTextString); throws as those do, and as the control lookup does.
void DDX_TextString(CDataExchange* dx, int id, std::wstring& value);

// Saving gives true only for a checked box: an indeterminate one saves as false.
// Loading checks or clears the box. Throws only as the control lookup does.
void DDX_CheckBool(CDataExchange* dx, int id, bool& value);

}  // namespace GUI
