#include "ThisModule.h"

HINSTANCE GetThisModuleInstance()
{
    // The library is static, so the module holding this function's code is the
    // module that uses it.
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&GetThisModuleInstance), &module);
    return module;
}
