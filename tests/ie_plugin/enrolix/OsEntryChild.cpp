// enrolix_os_entry.exe: carries enrolix.exe's manifest and prints the "OS" entry of its
// report context as UTF-8, so a test can see how Windows describes itself to enrolix.exe.
#include "base/TextConversion.h"
#include "identity/ReportContext.h"

#include <cstdio>

int main()
{
    VtUI::BuildReportContext();
    for (const auto& [name, value] : *VtUI::GetReportContext()) {
        if (name == "OS")
            std::printf("%s\n", Util::WideToUtf8(value).c_str());
    }
    return 0;
}
