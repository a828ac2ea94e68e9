/*
 * Creates COM objects through a stored creator function and turns references to the factory into
 * module locks. Create makes the factory with a count of 0, and its QueryInterface call takes the
 * first reference, the one an object table row can keep. Later references move the count past 1,
 * where AddRef and Release lock and unlock the module.
 */
#include "CachedClassFactory.h"

#include "ComBoundary.h"
#include "ComModule.h"

#include <new>

namespace ComLib {

HRESULT CachedClassFactory::Create(InstanceCreator createInstance, REFIID iid, void** object)
{
    return CallAtComBoundary([&] {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        auto* factory = new (std::nothrow) CachedClassFactory(createInstance);
        if (!factory)
            return E_OUTOFMEMORY;
        const HRESULT hr = factory->QueryInterface(iid, object);
        // A failed QueryInterface added no reference, so the count is still 0 and no Release will
        // come to delete the factory.
        if (FAILED(hr))
            delete factory;
        return hr;
    });
}

STDMETHODIMP CachedClassFactory::QueryInterface(REFIID iid, void** object)
{
    return CallAtComBoundary([&] {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    });
}

STDMETHODIMP_(ULONG) CachedClassFactory::AddRef()
{
    const LONG count = ::InterlockedIncrement(&m_refCount);
    // With the table holding 1, a first client makes it 2 and locks; a second makes it 3 and
    // changes nothing.
    if (count == 2)
        GetModule().Lock();
    return static_cast<ULONG>(count);
}

STDMETHODIMP_(ULONG) CachedClassFactory::Release()
{
    const LONG count = ::InterlockedDecrement(&m_refCount);
    // Going from 3 to 2 does nothing, 2 to 1 unlocks, and 1 to 0 deletes the factory.
    if (count == 1)
        GetModule().Unlock();
    else if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

STDMETHODIMP CachedClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    return CallAtComBoundary([&] {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return m_createInstance(nullptr, iid, object);
    });
}

STDMETHODIMP CachedClassFactory::LockServer(BOOL lock)
{
    return CallAtComBoundary([&] {
        if (lock)
            GetModule().Lock();
        else
            GetModule().Unlock();
        return S_OK;
    });
}

}  // namespace ComLib
