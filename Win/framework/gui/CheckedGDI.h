// A GDI object (T = CBitmap or CBrush) that may either own its handle or only borrow it:
// a borrowed handle belongs to somebody else and survives the object, an owned one is
// deleted with it.
#pragma once

#include "base/LastErrorPreserver.h"

namespace GUI {

template <typename T>
class CheckedGDI : public T {
public:
    // Set by whoever attaches a handle that is not ours to delete.
    bool m_borrowed = false;

    // Keeps the last error: the object may be destroyed while a failure is reported.
    ~CheckedGDI() override
    {
        Util::LastErrorPreserver keepLastError;
        if (m_borrowed)
            this->Detach();
        else
            this->DeleteObject();
    }
};

}  // namespace GUI
