#include "DCStateGuard.h"

#include "base/LastErrorPreserver.h"

namespace GUI {

DCStateGuard::DCStateGuard(CDC* dc) : dc(dc), savedState(dc->SaveDC()), printing(dc->IsPrinting() != FALSE)
{
    if (printing) {
        // Selecting a stock font is the only way to read which font is selected.
        font = dc->SelectStockObject(SYSTEM_FONT);
        dc->SelectObject(font);
    }
}

DCStateGuard::~DCStateGuard()
{
    Util::LastErrorPreserver keepLastError;
    if (savedState != 0)
        dc->RestoreDC(savedState);
    if (printing)
        dc->SelectObject(font);
}

}  // namespace GUI
