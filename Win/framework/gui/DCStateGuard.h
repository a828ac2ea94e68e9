// Saves a device context's state for one drawing step and restores it when the step
// ends, however it ends, so that a drawing helper leaves the DC as it found it.
#pragma once

#include "classlib/CDC.h"

#include <windows.h>

namespace GUI {

class DCStateGuard {
public:
    // Saves the state (SaveDC). On a printer DC it also notes the selected font: a
    // printer driver may not bring the font back with RestoreDC.
    explicit DCStateGuard(CDC* dc);
    // Restores the saved state when saving succeeded, and the printer's font; keeps the
    // last error.
    ~DCStateGuard();

    DCStateGuard(const DCStateGuard&) = delete;
    DCStateGuard& operator=(const DCStateGuard&) = delete;

private:
    CDC* dc;
    // SaveDC's result; 0 when nothing was saved.
    int savedState;
    bool printing;
    HGDIOBJ font = nullptr;
};

}  // namespace GUI
