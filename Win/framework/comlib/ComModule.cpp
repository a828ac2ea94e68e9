#include "ComModule.h"

#include "ComBoundary.h"
#include "Registrar.h"

#include "base/ComReference.h"
#include "base/Lock.h"

namespace ComLib {

namespace {

// The cached factory is read outside the critical section, so reads and writes of
// the pointer are atomic.
IUnknown* ReadCachedFactory(ObjectTableEntry& row)
{
    // Comparing with null and storing null never changes the value: the exchange serves purely as
    // an atomic read.
    return static_cast<IUnknown*>(
        ::InterlockedCompareExchangePointer(reinterpret_cast<PVOID*>(&row.cachedFactory), nullptr, nullptr));
}

// The table's reference to the row's factory ends; a caller still holding one of its
// own keeps the factory alive.
void ReleaseCachedFactory(ObjectTableEntry& row)
{
    // Taking the pointer and emptying the row is one step, so the table's reference is given up
    // only once.
    const Util::ComReference<IUnknown> factory(
        static_cast<IUnknown*>(::InterlockedExchangePointer(reinterpret_cast<PVOID*>(&row.cachedFactory), nullptr)));
}

}  // namespace

ComModule::ComModule()
{
    // Cannot fail since Windows Vista.
    ::InitializeCriticalSection(&m_factoryLock);
}

ComModule::~ComModule()
{
    ::DeleteCriticalSection(&m_factoryLock);
}

void ComModule::Init(ObjectTableEntry* objectTable, HINSTANCE instance)
{
    m_objectTable = objectTable;
    m_instance = instance;
    // The table ends at the first row whose clsid is null.
    for (ObjectTableEntry* row = m_objectTable; row && row->clsid; ++row) {
        if (row->classHook)
            row->classHook(true);
    }
}

void ComModule::Term()
{
    for (ObjectTableEntry* row = m_objectTable; row && row->clsid; ++row) {
        // The cached factory is let go before the row's stop hook runs.
        ReleaseCachedFactory(*row);
        if (row->classHook)
            row->classHook(false);
    }
    m_objectTable = nullptr;
    m_instance = nullptr;
}

HRESULT ComModule::GetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return CallAtComBoundary([&] {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        for (ObjectTableEntry* row = m_objectTable; row && row->clsid; ++row) {
            if (!row->createClassFactory || !IsEqualCLSID(*row->clsid, clsid))
                continue;
            IUnknown* factory = ReadCachedFactory(*row);
            if (!factory) {
                const Util::CriticalSectionLock lock(m_factoryLock);
                factory = ReadCachedFactory(*row);
                if (!factory) {
                    void* created = nullptr;
                    const HRESULT hr = row->createClassFactory(row->createInstance, IID_IUnknown, &created);
                    if (FAILED(hr))
                        return hr;
                    factory = static_cast<IUnknown*>(created);
                    ::InterlockedExchangePointer(reinterpret_cast<PVOID*>(&row->cachedFactory), factory);
                }
            }
            return factory->QueryInterface(iid, object);
        }
        return CLASS_E_CLASSNOTAVAILABLE;
    });
}

HRESULT ComModule::UpdateRegistry(bool doRegister)
{
    return CallAtComBoundary([&] {
        for (ObjectTableEntry* row = m_objectTable; row && row->clsid; ++row) {
            if (!row->updateRegistry)
                continue;
            // A failure stops the walk without undoing earlier rows: if the third row fails, the
            // first two keep their changes.
            const HRESULT hr = row->updateRegistry(doRegister ? TRUE : FALSE);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    });
}

HRESULT ComModule::UpdateRegistryFromResource(UINT resourceId, bool doRegister,
                                              const ScriptReplacements& replacements)
{
    return CallAtComBoundary([&] {
        Registrar registrar;
        // The replacements must be in place before the script runs, as it is expanded with them.
        for (const ScriptReplacement& replacement : replacements)
            registrar.AddReplacement(replacement.name, replacement.value);
        return registrar.RunScriptResource(m_instance, resourceId, doRegister);
    });
}

ComModule& GetModule()
{
    // Built on the first call, so static objects in other source files can use it during their own
    // construction.
    static ComModule module;
    return module;
}

}  // namespace ComLib
