// The application object of tablinx.dll: decides at load time whether the add-on may
// run in its host process, and attaches and ends the module's COM object table.
#pragma once

#include "appcore/AppCore.h"

class CTablinxApp : public VtUI::AppCore {
public:
    CTablinxApp();

protected:
    // Object table, top-level filter, report context, the class library's start-up,
    // then the load policy; true installs the engine binding's failure hook.
    bool DoInitInstance() override;
    // Ends the object table and the report context and runs the class library's
    // shut-down once (the DLL entry path does not run it again).
    int DoExitInstance() override;
    std::wstring GetAppOptionsRegKey() const override;
};
