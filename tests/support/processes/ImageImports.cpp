#include "ImageImports.h"

namespace TestSupport {

namespace {

const IMAGE_DATA_DIRECTORY& Directory(const BYTE* image, int entry)
{
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
    return nt->OptionalHeader.DataDirectory[entry];
}

}  // namespace

std::vector<const IMAGE_IMPORT_DESCRIPTOR*> ImportDescriptors(const BYTE* image)
{
    std::vector<const IMAGE_IMPORT_DESCRIPTOR*> descriptors;
    const IMAGE_DATA_DIRECTORY& imports = Directory(image, IMAGE_DIRECTORY_ENTRY_IMPORT);
    if (imports.VirtualAddress == 0)
        return descriptors;
    for (auto* dll = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(image + imports.VirtualAddress); dll->Name;
         ++dll)
        descriptors.push_back(dll);
    return descriptors;
}

std::vector<std::string> ImportedDllNames(const BYTE* image)
{
    std::vector<std::string> names;
    for (const IMAGE_IMPORT_DESCRIPTOR* dll : ImportDescriptors(image))
        names.emplace_back(reinterpret_cast<const char*>(image + dll->Name));
    const IMAGE_DATA_DIRECTORY& delayed = Directory(image, IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT);
    if (delayed.VirtualAddress == 0)
        return names;
    for (auto* dll = reinterpret_cast<const IMAGE_DELAYLOAD_DESCRIPTOR*>(image + delayed.VirtualAddress);
         dll->DllNameRVA; ++dll)
        names.emplace_back(reinterpret_cast<const char*>(image + dll->DllNameRVA));
    return names;
}

}  // namespace TestSupport
