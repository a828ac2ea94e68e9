// Owner of one GDI object (brush, bitmap, ...): the object is deleted with the owner
// unless it was detached first.
#pragma once

#include <windows.h>

class CGdiObject {
public:
    CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    virtual ~CGdiObject() { DeleteObject(); }

    HGDIOBJ m_hObject = nullptr;
    HGDIOBJ GetSafeHandle() const { return m_hObject; }

    // Takes ownership of `object`. FALSE (nothing changes) for a null handle or while
    // another object is held.
    BOOL Attach(HGDIOBJ object);
    // Gives up ownership without deleting.
    HGDIOBJ Detach();
    // Deletes the held object; FALSE when none is held or the deletion failed (the
    // handle is then still held).
    BOOL DeleteObject();

    // GetObjectW on the held object.
    int GetObject(int size, void* buffer) const { return ::GetObjectW(m_hObject, size, buffer); }
};
