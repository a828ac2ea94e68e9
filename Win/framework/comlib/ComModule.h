// The COM state of one binary: the process-wide lock count that keeps an in-process
// server loaded while its objects, extra factory references or LockServer calls live,
// the module's instance handle and its object table, whose class factories are made
// on first request under the module's critical section. The exported entry points call
// GetClassObject, UpdateRegistry and UpdateRegistryFromResource, which let no exception
// out (ComBoundary.h).
#pragma once

#include "ObjectTable.h"
#include "RegistryScript.h"

#include <windows.h>

namespace ComLib {

class ComModule {
public:
    ComModule();
    ~ComModule();
    ComModule(const ComModule&) = delete;
    ComModule& operator=(const ComModule&) = delete;

    // Atomic; each returns the new count.
    LONG Lock() { return ::InterlockedIncrement(&m_lockCount); }
    LONG Unlock() { return ::InterlockedDecrement(&m_lockCount); }
    LONG GetLockCount() const { return m_lockCount; }

    // Attaches the object table (kept, not copied) and the module's instance handle,
    // then runs each row's start hook.
    void Init(ObjectTableEntry* objectTable, HINSTANCE instance);
    // For each row releases the cached factory and runs the stop hook; then forgets
    // the table and the instance handle.
    void Term();

    HINSTANCE GetModuleInstance() const { return m_instance; }

    // The class object of `clsid` asked for `iid`, from the row's cached factory (made
    // on first request). CLASS_E_CLASSNOTAVAILABLE when no row serves `clsid`;
    // E_POINTER for a null `object`; *object is null on every other failure.
    HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object);

    // Runs every row's registration routine (register TRUE or FALSE) in table order
    // and returns the first failure, else S_OK. A routine that throws ends the run with
    // the exception's HRESULT (ComBoundary.h).
    HRESULT UpdateRegistry(bool doRegister);

    // Runs this module's registry script resource (type "REGISTRY") with the given
    // replacements and "Module" / "Module_Raw" for this module's file; see Registrar.h.
    HRESULT UpdateRegistryFromResource(UINT resourceId, bool doRegister, const ScriptReplacements& replacements);

private:
    volatile LONG m_lockCount = 0;
    CRITICAL_SECTION m_factoryLock;
    HINSTANCE m_instance = nullptr;
    ObjectTableEntry* m_objectTable = nullptr;
};

// The one module object of this binary.
ComModule& GetModule();

}  // namespace ComLib
