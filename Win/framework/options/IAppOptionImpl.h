// The option store's operations on named values of one per-user registry key. Names are
// narrow (ANSI code page) texts; every read carries the default that applies when the
// value is missing or unusable. Implementations are static objects that are never
// deleted, so the interface has no virtual destructor.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace Cmn {

class IAppOptionImpl {
public:
    virtual DWORD GetDWORD(const std::string& name, DWORD defaultValue) const = 0;
    virtual void SetDWORD(const std::string& name, DWORD value) const = 0;
    virtual bool GetBool(const std::string& name, bool defaultValue) const = 0;
    virtual void SetBool(const std::string& name, bool value) const = 0;
    virtual std::wstring GetString(const std::string& name, const std::string& defaultValue) const = 0;
    virtual std::wstring GetString(const std::string& name, const std::wstring& defaultValue) const = 0;
    virtual void SetString(const std::string& name, const std::string& value) const = 0;
    virtual void SetString(const std::string& name, const std::wstring& value) const = 0;
    virtual void SetBinary(const std::string& name, const BYTE* data, std::size_t byteCount) const = 0;
    virtual std::vector<BYTE> GetBinary(const std::string& name, const BYTE* defaultData,
                                        std::size_t defaultByteCount) const = 0;
    virtual void DeleteValue(const std::string& name) const = 0;

protected:
    ~IAppOptionImpl() = default;
};

// The bytes of a binary default: a copy, or nothing for a null pointer or a count of 0.
std::vector<BYTE> CopyDefaultBytes(const BYTE* data, std::size_t byteCount);

}  // namespace Cmn
