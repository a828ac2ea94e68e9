#include "EngineModule.h"

#include "engine/MonitoringEngine.h"
#include "platform/FileVersion.h"

HMODULE FindLoadedEngine()
{
    return ::GetModuleHandleW(Cmn::kEngine32ModuleName);
}

std::wstring GetModuleVersionText(HMODULE module)
{
    if (!module)
        return std::wstring();
    return Util::GetFileVersionText(Util::GetFixedFileInfo(Util::GetFileVersionBlock(module)));
}
