#include "ReferenceEngine.h"

#include "engine/MonitoringEngine.h"

#include <windows.h>
#include <objbase.h>

#include <stdexcept>

namespace TestSupport {

namespace {

// How many folders below tests/ of the build tree a test program may live.
constexpr int kTestProgramDepthLimit = 2;

}  // namespace

std::wstring EngineClassKey()
{
    wchar_t clsid[40] = {};
    ::StringFromGUID2(Cmn::ENGINE_CLSID, clsid, 40);
    return std::wstring(L"CLSID\\") + clsid;
}

std::wstring ReferenceEngineFileName()
{
    return sizeof(void*) == 8 ? Cmn::kEngine64FileName : Cmn::kEngine32FileName;
}

std::wstring ReferenceEnginePath(const std::wstring& variant, const std::wstring& fileName)
{
    // The build tree's standins/engine folder, seen from the test program's folder
    // (tests/<x> or tests/<x>/<y>); a build that is missing gives its path as seen from
    // tests/<x>.
    const std::wstring relative = L"standins\\engine\\" + variant + L"\\" + fileName;
    std::wstring firstCandidate;
    std::wstring up = L"..\\..\\";
    for (int depth = 1; depth <= kTestProgramDepthLimit; ++depth, up += L"..\\") {
        wchar_t full[MAX_PATH] = {};
        const DWORD length = ::GetFullPathNameW(SiblingPath(up + relative).c_str(), MAX_PATH, full, nullptr);
        if (length == 0 || length >= MAX_PATH)
            throw std::runtime_error("GetFullPathNameW failed");
        if (::GetFileAttributesW(full) != INVALID_FILE_ATTRIBUTES)
            return full;
        if (firstCandidate.empty())
            firstCandidate = full;
    }
    return firstCandidate;
}

std::wstring ReferenceEnginePath(const std::wstring& variant)
{
    return ReferenceEnginePath(variant, ReferenceEngineFileName());
}

EngineJournal::EngineJournal(const std::wstring& name) : m_file(name)
{
    ::SetEnvironmentVariableW(L"VANTREL_ENGINE_JOURNAL", m_file.Path().c_str());
}

EngineJournal::~EngineJournal()
{
    ::SetEnvironmentVariableW(L"VANTREL_ENGINE_JOURNAL", nullptr);
}

FailingEngine::FailingEngine(const wchar_t* how)
{
    ::SetEnvironmentVariableW(L"VANTREL_ENGINE_THROW", how);
}

FailingEngine::~FailingEngine()
{
    ::SetEnvironmentVariableW(L"VANTREL_ENGINE_THROW", nullptr);
}

EngineRegistration::EngineRegistration()
{
    Remove();
}

EngineRegistration::~EngineRegistration()
{
    Remove();
}

unsigned long EngineRegistration::Register(const std::wstring& enginePath)
{
    return RunRegsvr32(enginePath, false);
}

std::wstring EngineRegistration::RegisteredPath()
{
    wchar_t path[MAX_PATH] = {};
    DWORD size = sizeof path;
    const std::wstring key = EngineClassKey() + L"\\InprocServer32";
    if (::RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, path, &size) != ERROR_SUCCESS)
        return {};
    return path;
}

void EngineRegistration::Remove()
{
    ::RegDeleteTreeW(HKEY_CLASSES_ROOT, EngineClassKey().c_str());
}

unsigned long RunRegsvr32(const std::wstring& enginePath, bool unregister)
{
    const std::wstring commandLine =
        std::wstring(L"regsvr32.exe /s ") + (unregister ? L"/u " : L"") + L"\"" + enginePath + L"\"";
    return RunProcess(commandLine).exitCode;
}

}  // namespace TestSupport
