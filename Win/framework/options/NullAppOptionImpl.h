// An option store that stores nothing: every read returns its default, every write and
// delete does nothing. For a host that has no option key.
#pragma once

#include "IAppOptionImpl.h"

namespace Cmn {

class NullAppOptionImpl : public IAppOptionImpl {
public:
    DWORD GetDWORD(const std::string& name, DWORD defaultValue) const override;
    void SetDWORD(const std::string& name, DWORD value) const override;
    bool GetBool(const std::string& name, bool defaultValue) const override;
    void SetBool(const std::string& name, bool value) const override;
    std::wstring GetString(const std::string& name, const std::string& defaultValue) const override;
    std::wstring GetString(const std::string& name, const std::wstring& defaultValue) const override;
    void SetString(const std::string& name, const std::string& value) const override;
    void SetString(const std::string& name, const std::wstring& value) const override;
    void SetBinary(const std::string& name, const BYTE* data, std::size_t byteCount) const override;
    std::vector<BYTE> GetBinary(const std::string& name, const BYTE* defaultData,
                                std::size_t defaultByteCount) const override;
    void DeleteValue(const std::string& name) const override;
};

}  // namespace Cmn
