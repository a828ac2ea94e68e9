#include "ComApartment.h"

#include <objbase.h>

ComApartment::ComApartment() : m_initResult(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}

ComApartment::~ComApartment()
{
    // S_FALSE counts as a success too: it took a reference on the thread's COM as well.
    if (SUCCEEDED(m_initResult))
        ::CoUninitialize();
}
