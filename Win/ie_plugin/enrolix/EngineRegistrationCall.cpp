#include "EngineRegistrationCall.h"

#include "DelayLoadFailureHook.h"

#include "engine/MonitoringEngine.h"
#include "errors/ForeignCode.h"
#include "platform/LazyProcBinding.h"

namespace {

Util::LazyProcBinding s_initVantrel2Binding(Cmn::kEngine32FileName, Cmn::kInitVantrel2Name);

}  // namespace

void RegisterPlugInForCurrentUser()
{
    Util::SetDelayLoadFailureHook(&DelayLoadFailureHook);
    const Cmn::InitVantrel2Proc initVantrel2 = s_initVantrel2Binding.ResolveAs<Cmn::InitVantrel2Proc>();
    // The engine is built by another compiler: its C++ exceptions become ours here.
    Util::CallForeignCode(L"InitVantrel2", [&] { initVantrel2(); });
}
