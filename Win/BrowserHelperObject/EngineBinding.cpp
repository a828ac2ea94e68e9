#include "EngineBinding.h"

#include "errors/ForeignCode.h"
#include "platform/LazyProcBinding.h"

namespace {

Util::LazyProcBinding s_initVantrelBinding(Cmn::kEngine64FileName, Cmn::kInitVantrelName);

}  // namespace

Cmn::InitVantrelProc BindInitVantrel()
{
    return s_initVantrelBinding.ResolveAs<Cmn::InitVantrelProc>();
}

void CallEngineInitVantrel(IWebBrowser2** browser, bool attach, LONG* cookie)
{
    const Cmn::InitVantrelProc initVantrel = BindInitVantrel();
    // The engine is built by another compiler: its C++ exceptions become ours here.
    Util::CallForeignCode(L"InitVantrel", [&] { initVantrel(browser, attach, cookie); });
}
