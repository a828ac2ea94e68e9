// Owner of one COM reference: released exactly once, by the holder that has it last.
// Holders move, never copy; a second reference is taken on purpose (AddRefTo), never by a
// copy made in passing. Like the other holders, releasing never changes the thread's
// last-error code.
#pragma once

#include "LastErrorPreserver.h"

#include <windows.h>

#include <utility>

namespace Util {

template <typename Interface>
class ComReference {
public:
    ComReference() = default;
    // Takes over a reference the caller owns: one that QueryInterface, a class factory or
    // CoGetClassObject handed back.
    explicit ComReference(Interface* owned) : m_pointer(owned) {}
    ~ComReference() { Reset(); }

    // A reference of its own to `borrowed`, which stays the caller's (a COM method's
    // argument); an empty holder for null.
    static ComReference AddRefTo(Interface* borrowed)
    {
        if (borrowed)
            borrowed->AddRef();
        return ComReference(borrowed);
    }

    ComReference(const ComReference&) = delete;
    ComReference& operator=(const ComReference&) = delete;

    // Moving leaves `other` empty; an assignment releases the reference this holder had,
    // after the field has taken the new one. Moving a holder onto itself changes nothing.
    ComReference(ComReference&& other) noexcept : m_pointer(other.Detach()) {}
    ComReference& operator=(ComReference&& other) noexcept
    {
        ComReference taken(std::move(other));
        std::swap(m_pointer, taken.m_pointer);
        return *this;
    }

    Interface* Get() const { return m_pointer; }
    Interface* operator->() const { return m_pointer; }
    bool IsValid() const { return m_pointer != nullptr; }

    // The address of the held pointer, for a callee that is handed the field itself and
    // reads it there (the monitoring engine's entry point). Whatever the callee leaves in
    // it is what this holder releases.
    Interface** Address() { return &m_pointer; }

    // For a call that hands back a new reference through an out parameter: releases what
    // is held and returns the address of the now empty pointer.
    void** Receive()
    {
        Reset();
        return reinterpret_cast<void**>(&m_pointer);
    }

    // Holds the reference `owned` instead and releases the previous one, also when both
    // point to the same object: each is a reference of its own. The field is changed
    // before the release, so a Release that calls back finds the holder as it will stay.
    void Reset(Interface* owned = nullptr)
    {
        Interface* const previous = m_pointer;
        m_pointer = owned;
        if (previous) {
            LastErrorPreserver keepLastError;
            previous->Release();
        }
    }

    // Gives up ownership without releasing.
    Interface* Detach()
    {
        Interface* const pointer = m_pointer;
        m_pointer = nullptr;
        return pointer;
    }

private:
    Interface* m_pointer = nullptr;
};

}  // namespace Util
