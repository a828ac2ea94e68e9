#include "OptionReadBench.h"

#include "harness/BenchHarness.h"
#include "harness/BenchmarkOptions.h"
#include "options/AppOptions.h"

#include <windows.h>

namespace Bench {

namespace {

// The benchmarks' option key, holding one option; removed again at the end.
const wchar_t* const kKeyPath = kBenchmarkOptionsKey;
const char kOptionName[] = "BenchmarkFlag";
const wchar_t kValueName[] = L"BenchmarkFlag";

volatile bool s_sink;

class BenchmarkOptionKey {
public:
    BenchmarkOptionKey()
    {
        const DWORD one = 1;
        if (::RegSetKeyValueW(HKEY_CURRENT_USER, kKeyPath, kValueName, REG_DWORD, &one, sizeof(one)) != ERROR_SUCCESS)
            Fail("cannot write the benchmark's option");
    }
    ~BenchmarkOptionKey() { ::RegDeleteTreeW(HKEY_CURRENT_USER, kKeyPath); }
    BenchmarkOptionKey(const BenchmarkOptionKey&) = delete;
    BenchmarkOptionKey& operator=(const BenchmarkOptionKey&) = delete;
};

bool RawRead()
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD value = 0;
    DWORD type = REG_NONE;
    DWORD bytes = sizeof(value);
    const LSTATUS status =
        ::RegQueryValueExW(key, kValueName, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes);
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_DWORD && value != 0;
}

}  // namespace

void RunOptionReadBench()
{
    const BenchmarkOptionKey key;
    if (!Cmn::AppOptions::GetBool(kOptionName, false) || !RawRead())
        Fail("the option does not read back as set");
    const Comparison comparison = CompareInterleaved([] { s_sink = Cmn::AppOptions::GetBool(kOptionName, false); },
                                                     [] { s_sink = RawRead(); }, 31, 200);
    PrintComparison("option-read", std::string("GetBool/") + ArchitectureName(), comparison, "us", 1e6);
}

}  // namespace Bench
