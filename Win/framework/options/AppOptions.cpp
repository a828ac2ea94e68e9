#include "AppOptions.h"

#include "AppOptionImpl.h"

#include <stdexcept>

namespace Cmn {

namespace {

const AppOptionImpl s_registryImpl{};

}  // namespace

const IAppOptionImpl* AppOptions::s_pImpl = nullptr;

void AppOptions::Initialize(const std::wstring& appOptionsRegKey)
{
    if (appOptionsRegKey.size() >= MAX_PATH)
        throw std::runtime_error("appOptionsRegKey.size() < 260");
    AppOptionImpl::UseKeyPath(appOptionsRegKey);
    s_pImpl = &s_registryImpl;
}

DWORD AppOptions::GetDWORD(const std::string& name, DWORD defaultValue)
{
    return Impl().GetDWORD(name, defaultValue);
}

bool AppOptions::GetBool(const std::string& name, bool defaultValue)
{
    return Impl().GetBool(name, defaultValue);
}

void AppOptions::SetBool(const std::string& name, bool value)
{
    Impl().SetBool(name, value);
}

std::wstring AppOptions::GetString(const std::string& name, const std::wstring& defaultValue)
{
    return Impl().GetString(name, defaultValue);
}

void AppOptions::SetString(const std::string& name, const std::wstring& value)
{
    Impl().SetString(name, value);
}

const IAppOptionImpl& AppOptions::Impl()
{
    if (s_pImpl == nullptr)
        throw std::runtime_error("s_pImpl");
    return *s_pImpl;
}

}  // namespace Cmn
