#include "PlugInOption.h"

#include <stdexcept>
#include <utility>

namespace TestSupport {

void WritePlugInOption(const std::wstring& name, DWORD type, const void* data, DWORD byteCount)
{
    if (::RegSetKeyValueW(HKEY_CURRENT_USER, kPlugInOptionKeyPath, name.c_str(), type, data, byteCount) !=
        ERROR_SUCCESS)
        throw std::runtime_error("cannot write a plug-in option");
}

void RemovePlugInOption(const std::wstring& name)
{
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kPlugInOptionKeyPath, name.c_str());
}

PlugInOption::PlugInOption(std::wstring name, DWORD value) : m_name(std::move(name))
{
    WritePlugInOption(m_name, REG_DWORD, &value, sizeof value);
}

PlugInOption::~PlugInOption()
{
    RemovePlugInOption(m_name);
}

}  // namespace TestSupport
