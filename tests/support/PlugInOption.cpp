/*
 * Sets a registry option in the constructor and deletes that value in the destructor.
 */
#include "PlugInOption.h"

#include <stdexcept>
#include <utility>

namespace TestSupport {

namespace {

constexpr wchar_t kOptionKeyPath[] = L"Software\\Corvane Limited\\Vantrel\\IE_Plugin";

}  // namespace

PlugInOption::PlugInOption(std::wstring name, DWORD value) : m_name(std::move(name))
{
    // If this throws, the object was never constructed, so its destructor does not run and deletes
    // nothing.
    if (::RegSetKeyValueW(HKEY_CURRENT_USER, kOptionKeyPath, m_name.c_str(), REG_DWORD, &value, sizeof value) !=
        ERROR_SUCCESS)
        throw std::runtime_error("cannot write a plug-in option");
}

PlugInOption::~PlugInOption()
{
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kOptionKeyPath, m_name.c_str());
}

}  // namespace TestSupport
