// Access to the reference engine of standins/engine/: where its builds are, its journal, and
// its machine-wide class registration.
#pragma once

#include "support/processes/ChildProcess.h"

#include <string>
#include <vector>

namespace TestSupport {

// The engine file name of this architecture: "VantrelProx64.dll" or "VantrelPro.dll".
std::wstring ReferenceEngineFileName();

// The full path of a reference engine build. `variant` is its folder: "current"
// (11.0.25.0), "v10", "v12", "other_edition" (file "vantrel.dll"), "without_entry_points"
// (11.0.25.0) or "older_without_entry_points" (11.0.24.0), found in standins/engine of
// the build tree from test programs one or two folders below tests/.
std::wstring ReferenceEnginePath(const std::wstring& variant, const std::wstring& fileName);
std::wstring ReferenceEnginePath(const std::wstring& variant);

// Points the engine's journal (VANTREL_ENGINE_JOURNAL, inherited by child processes) at
// a fresh file for the lifetime of the object; removes the file and the variable after.
class EngineJournal {
public:
    // `name` must be unique among tests that may run at the same time.
    explicit EngineJournal(const std::wstring& name);
    ~EngineJournal();

    EngineJournal(const EngineJournal&) = delete;
    EngineJournal& operator=(const EngineJournal&) = delete;

    const std::wstring& Path() const { return m_file.Path(); }
    // Every line written so far; empty when the engine wrote nothing.
    std::vector<std::string> Lines() const { return m_file.ReadLines(); }

private:
    TempFile m_file;
};

// Makes every InitVantrel call of the reference engine fail while it lives, in this
// process and in child processes (VANTREL_ENGINE_THROW): kOurs throws std::runtime_error,
// kForeign raises a C++ exception as an engine built by another compiler would, kFault
// writes through a null pointer.
class FailingEngine {
public:
    static constexpr wchar_t kOurs[] = L"ours";
    static constexpr wchar_t kForeign[] = L"foreign";
    static constexpr wchar_t kFault[] = L"fault";

    explicit FailingEngine(const wchar_t* how = kOurs);
    ~FailingEngine();

    FailingEngine(const FailingEngine&) = delete;
    FailingEngine& operator=(const FailingEngine&) = delete;
};

// The engine's class registration for one test: starts from no registration (also after
// a crashed run) and removes whatever was registered when it ends.
class EngineRegistration {
public:
    EngineRegistration();
    ~EngineRegistration();

    EngineRegistration(const EngineRegistration&) = delete;
    EngineRegistration& operator=(const EngineRegistration&) = delete;

    // Registers the engine at `enginePath` with "regsvr32 /s" (its own DllRegisterServer);
    // returns regsvr32's exit code.
    unsigned long Register(const std::wstring& enginePath);

    // The registration's "InprocServer32" path; empty when the class is not registered.
    static std::wstring RegisteredPath();

private:
    static void Remove();
};

// "CLSID\{2B4C4770-...}", the engine's class key under HKEY_CLASSES_ROOT.
std::wstring EngineClassKey();

// Runs "regsvr32 /s [/u] <path>" and returns its exit code.
unsigned long RunRegsvr32(const std::wstring& enginePath, bool unregister);

}  // namespace TestSupport
