// COM on the calling thread as a single-threaded apartment, for the lifetime of the
// object: uninitialised again when the object goes, also when an exception passes.
#pragma once

#include <windows.h>

class ComApartment {
public:
    // CoInitializeEx(COINIT_APARTMENTTHREADED). A failure is kept, not thrown: the COM
    // calls that follow fail with their own error, which is the one worth reporting.
    ComApartment();
    ~ComApartment();

    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    // S_OK, S_FALSE (COM was already initialised on the thread) or the failure.
    HRESULT GetInitResult() const { return m_initResult; }

private:
    HRESULT m_initResult;
};
