// The rows of an in-process server's object table: one per COM class the module
// serves, ended by a row whose class identifier is null.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace ComLib {

// Makes a new object and asks it for `iid`; with an outer unknown it refuses
// aggregation (CLASS_E_NOAGGREGATION). *object is null on failure.
using InstanceCreator = HRESULT (*)(IUnknown* outer, REFIID iid, void** object);
// Makes a class factory that creates objects with `createInstance`.
using ClassFactoryCreator = HRESULT (*)(InstanceCreator createInstance, REFIID iid, void** object);

struct ObjectTableEntry {
    // Null marks the end of the table.
    const CLSID* clsid;
    // Writes (TRUE) or removes (FALSE) the class's registry entries; null for none.
    HRESULT (*updateRegistry)(BOOL doRegister);
    // Null: the row serves no class object.
    ClassFactoryCreator createClassFactory;
    InstanceCreator createInstance;
    // The factory once requested (an owning reference); null until then.
    IUnknown* cachedFactory;
    // Run with true when the table is attached to the module and with false when the
    // module ends; null for none.
    void (*classHook)(bool starting);
};

}  // namespace ComLib
