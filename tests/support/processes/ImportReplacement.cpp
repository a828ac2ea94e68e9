#include "ImportReplacement.h"

#include "ImageImports.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace TestSupport {

namespace {

// The import address table entry of `functionName` from `dllName` in this program's
// image; null when there is none.
void** FindImportSlot(const char* dllName, const char* functionName)
{
    auto* base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
    for (const IMAGE_IMPORT_DESCRIPTOR* dll : ImportDescriptors(base)) {
        if (::lstrcmpiA(reinterpret_cast<const char*>(base + dll->Name), dllName) != 0)
            continue;
        // The name table stays as linked; the address table holds what the loader bound.
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + dll->OriginalFirstThunk);
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++addresses) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), functionName) == 0)
                return reinterpret_cast<void**>(&addresses->u1.Function);
        }
    }
    return nullptr;
}

void WriteSlot(void** slot, void* value)
{
    DWORD previousProtection = 0;
    ::VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &previousProtection);
    *slot = value;
    ::VirtualProtect(slot, sizeof *slot, previousProtection, &previousProtection);
}

}  // namespace

ImportReplacement::ImportReplacement(const char* dllName, const char* functionName, void* replacement)
    : m_slot(FindImportSlot(dllName, functionName)), m_original(nullptr)
{
    if (!m_slot)
        throw std::runtime_error(std::string("no import of ") + functionName + " from " + dllName);
    m_original = *m_slot;
    WriteSlot(m_slot, replacement);
}

ImportReplacement::~ImportReplacement()
{
    WriteSlot(m_slot, m_original);
}

}  // namespace TestSupport
