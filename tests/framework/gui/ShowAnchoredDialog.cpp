// Shows the anchored test dialog with its window sized to the two numbers on the command
// line (none: its designed size), for pictures of the layout. It ends by itself after the
// dialog's watchdog time, or when the dialog is closed.
#include "AnchoredDialog.h"

#include "options/AppOptions.h"
#include "support/processes/ChildScenario.h"

#include <windows.h>

#include <cwchar>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    const std::vector<std::wstring> arguments = TestSupport::CommandLineArguments();
    const int width = arguments.size() >= 2 ? static_cast<int>(std::wcstol(arguments[0].c_str(), nullptr, 10)) : 0;
    const int height = arguments.size() >= 2 ? static_cast<int>(std::wcstol(arguments[1].c_str(), nullptr, 10)) : 0;

    // The dialog's messages run under the guarded call, which reads its options.
    Cmn::AppOptions::Initialize(L"Software\\VantrelTests\\AnchoredDialog");
    AnchoredDialog dialog;
    dialog.onInit = [width, height](AnchoredDialog& d) {
        ::SetDlgItemTextW(d.m_hWnd, IDC_DETAILS,
                          L"Access violation reading address 0x0000000000000010.\r\n\r\n"
                          L"Exception type: Structured exception");
        if (width > 0 && height > 0)
            d.ResizeWindow(width, height);
    };
    dialog.DoModal();
    return 0;
}
