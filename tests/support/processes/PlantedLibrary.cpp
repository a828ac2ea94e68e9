#include "PlantedLibrary.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace TestSupport {

PlantedLibrary::PlantedLibrary(const std::wstring& name) : m_journal(name)
{
    ::SetEnvironmentVariableW(L"VANTREL_PLANTED_JOURNAL", m_journal.Path().c_str());
}

PlantedLibrary::~PlantedLibrary()
{
    ::SetEnvironmentVariableW(L"VANTREL_PLANTED_JOURNAL", nullptr);
}

void PlantedLibrary::PlantAt(const std::wstring& path) const
{
    if (!::CopyFileW(SiblingPath(L"planted_library.dll").c_str(), path.c_str(), FALSE))
        throw std::runtime_error("cannot plant a DLL: error " + std::to_string(::GetLastError()));
}

}  // namespace TestSupport
