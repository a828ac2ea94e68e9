/*
 * Locates the engine builds used by tests, registers them through regsvr32, and collects the
 * journal an engine run leaves. EngineRegistration clears the class key when it is made and again
 * when it goes, so a test starts and ends without a registration. EngineJournal publishes its file
 * path in an environment variable of this process, which child processes started afterwards
 * inherit by default; the object must therefore exist before them.
 */
#include "ReferenceEngine.h"

#include "ChildProcess.h"

#include "engine/MonitoringEngine.h"

#include <windows.h>
#include <objbase.h>

#include <fstream>
#include <stdexcept>

namespace TestSupport {

namespace {

std::wstring FolderOf(const std::wstring& path)
{
    return path.substr(0, path.find_last_of(L'\\'));
}

}  // namespace

std::wstring EngineClassKey()
{
    wchar_t clsid[40] = {};
    ::StringFromGUID2(Cmn::ENGINE_CLSID, clsid, 40);
    return std::wstring(L"CLSID\\") + clsid;
}

std::wstring ReferenceEngineFileName()
{
    // The pointer size tells the bitness of this test program: 8 bytes selects the 64-bit file
    // name, otherwise the 32-bit one.
    return sizeof(void*) == 8 ? Cmn::kEngine64FileName : Cmn::kEngine32FileName;
}

std::wstring ReferenceEnginePath(const std::wstring& variant, const std::wstring& fileName)
{
    const std::wstring relative = FolderOf(ThisProgramPath()) + L"\\..\\engine\\" + variant + L"\\" + fileName;
    wchar_t full[MAX_PATH] = {};
    const DWORD length = ::GetFullPathNameW(relative.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH)
        throw std::runtime_error("GetFullPathNameW failed");
    return full;
}

std::wstring ReferenceEnginePath(const std::wstring& variant)
{
    return ReferenceEnginePath(variant, ReferenceEngineFileName());
}

EngineJournal::EngineJournal(const std::wstring& name)
{
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    m_path = std::wstring(temp) + name + L"-" + std::to_wstring(::GetCurrentProcessId()) + L".journal";
    ::DeleteFileW(m_path.c_str());
    ::SetEnvironmentVariableW(L"VANTREL_ENGINE_JOURNAL", m_path.c_str());
}

EngineJournal::~EngineJournal()
{
    ::SetEnvironmentVariableW(L"VANTREL_ENGINE_JOURNAL", nullptr);
    ::DeleteFileW(m_path.c_str());
}

std::vector<std::string> EngineJournal::Lines() const
{
    // A file that does not exist reads as empty text, so a journal nobody wrote to is not an
    // error.
    std::ifstream file(m_path.c_str(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return SplitLines(text);
}

EngineRegistration::EngineRegistration()
{
    Remove();
}

EngineRegistration::~EngineRegistration()
{
    // The engine's own unregistration runs first, while its file path is known; the key deletion
    // after it covers whatever that leaves behind.
    if (!m_registeredPath.empty())
        RunRegsvr32(m_registeredPath, true);
    Remove();
}

unsigned long EngineRegistration::Register(const std::wstring& enginePath)
{
    // Stored before regsvr32 runs, so the destructor also unregisters after a registration that
    // failed halfway.
    m_registeredPath = enginePath;
    return RunRegsvr32(enginePath, false);
}

std::wstring EngineRegistration::RegisteredPath()
{
    wchar_t path[MAX_PATH] = {};
    DWORD size = sizeof path;
    const std::wstring key = EngineClassKey() + L"\\InprocServer32";
    // The null value name reads the key's default value, which holds the server path. An empty
    // result means that it could not be read.
    if (::RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, path, &size) !=
        ERROR_SUCCESS)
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
