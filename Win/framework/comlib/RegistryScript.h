// The registry script language of the registrar, read into a tree of keys. A script
// is a list of roots, each a block of keys:
//
//   HKCR
//   {
//       NoRemove CLSID
//       {
//           ForceRemove %CLSID% = s 'Display name'
//           {
//               InprocServer32 = s '%Module%'
//               {
//                   val ThreadingModel = s 'Apartment'
//               }
//               'Implemented Categories' = s ''
//           }
//       }
//   }
//
// Tokens are separated by white space. Roots: HKCR, HKCU, HKLM, HKU or their
// HKEY_... names. A key is an optional flag, a name, an optional default value
// "= s 'text'" or "= d 'number'" (32-bit, decimal or 0x hexadecimal) and an
// optional block of subkeys and named values ("val Name = s '...'"). NoRemove keys
// are kept on removal (only what the script names inside them goes); ForceRemove
// keys are deleted with all their contents before they are written and on removal.
// Names and texts in single quotes may hold white space and braces; '' stands for
// one single quote; a quote elsewhere (inside a bare name, or right after a closing
// quote) is an error. Keywords ignore letter case. A key name may be a path ("a\b");
// a name the registry would refuse is an error of the script, found before anything is
// written: an empty key name, an empty part of a path (a leading, trailing or doubled
// backslash), a part longer than 255 characters, a value name longer than 16,383
// characters, or a NUL in a name.
//
// %Name% is replaced by the value of the replacement of that name (letter case
// ignored) before the script is read; %% stands for one %.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace ComLib {

struct ScriptReplacement {
    std::wstring name;
    std::wstring value;
};
using ScriptReplacements = std::vector<ScriptReplacement>;

struct RegistryScriptValue {
    std::wstring name;  // empty: the key's default value
    DWORD type;         // REG_SZ or REG_DWORD
    std::wstring text;
    DWORD number;
};

struct RegistryScriptKey {
    enum class Removal { Normal, NoRemove, ForceRemove };
    std::wstring name;
    Removal removal = Removal::Normal;
    std::vector<RegistryScriptValue> values;
    std::vector<RegistryScriptKey> subkeys;
};

struct RegistryScriptRoot {
    HKEY root;
    std::vector<RegistryScriptKey> keys;
};

// Throws Util::InvalidDataException naming the replacement that is missing or not
// closed.
std::wstring ApplyScriptReplacements(const std::wstring& script, const ScriptReplacements& replacements);

// Throws Util::InvalidDataException describing the first syntax error.
std::vector<RegistryScriptRoot> ParseRegistryScript(const std::wstring& script);

}  // namespace ComLib
