// The usual InstanceCreator for a COM class T: a T made with `new` whose reference
// count starts at 0 and whose last Release deletes it.
#pragma once

#include "base/ComReference.h"

#include <windows.h>
#include <unknwn.h>

#include <new>

namespace ComLib {

template <class T>
HRESULT CreateComObject(IUnknown* outer, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    T* created = new (std::nothrow) T();
    if (!created)
        return E_OUTOFMEMORY;
    // The reference held across QueryInterface destroys the object when it refuses
    // `iid`; when it accepts, the caller's reference keeps it.
    const auto held = Util::ComReference<T>::AddRefTo(created);
    return held->QueryInterface(iid, object);
}

}  // namespace ComLib
