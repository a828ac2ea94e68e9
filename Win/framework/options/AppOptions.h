// The option store every caller goes through: typed reads with a default and writes of
// values under the per-user option key. Initialize runs once, first thing at start-up;
// from then on any thread may read and write.
#pragma once

#include "IAppOptionImpl.h"

#include <string>

namespace Cmn {

class AppOptions {
public:
    AppOptions() = delete;

    // Installs the registry store on HKEY_CURRENT_USER\<appOptionsRegKey>. A path of 260
    // or more characters throws std::runtime_error "appOptionsRegKey.size() < 260" and
    // changes nothing. Calling it again replaces the key path.
    static void Initialize(const std::wstring& appOptionsRegKey);

    // Each throws std::runtime_error "s_pImpl" before Initialize.
    static DWORD GetDWORD(const std::string& name, DWORD defaultValue);
    static bool GetBool(const std::string& name, bool defaultValue);
    static void SetBool(const std::string& name, bool value);
    static std::wstring GetString(const std::string& name, const std::wstring& defaultValue);
    static void SetString(const std::string& name, const std::wstring& value);

private:
    static const IAppOptionImpl& Impl();

    static const IAppOptionImpl* s_pImpl;
};

}  // namespace Cmn
