// The class factory an object table row keeps once it has been asked for: the
// table's own reference does not keep the module loaded, every further reference
// does (the module is locked when the count goes from 1 to 2 and unlocked when it
// goes back to 1).
#pragma once

#include "ObjectTable.h"

#include <windows.h>
#include <unknwn.h>

namespace ComLib {

class CachedClassFactory final : public IClassFactory {
public:
    // A ClassFactoryCreator: a new factory asked for `iid`; E_OUTOFMEMORY when it
    // cannot be allocated, the QueryInterface failure (and no factory) otherwise.
    static HRESULT Create(InstanceCreator createInstance, REFIID iid, void** object);

    CachedClassFactory(const CachedClassFactory&) = delete;
    CachedClassFactory& operator=(const CachedClassFactory&) = delete;

    // IUnknown and IClassFactory only.
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // No aggregation: with an outer unknown CLASS_E_NOAGGREGATION and a null result.
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    // Locks or unlocks the module.
    STDMETHODIMP LockServer(BOOL lock) override;

private:
    explicit CachedClassFactory(InstanceCreator createInstance) : m_createInstance(createInstance) {}
    ~CachedClassFactory() = default;

    volatile LONG m_refCount = 0;
    InstanceCreator m_createInstance;
};

}  // namespace ComLib
