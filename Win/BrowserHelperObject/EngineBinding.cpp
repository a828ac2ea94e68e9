#include "EngineBinding.h"

#include "platform/LazyProcBinding.h"

namespace {

Util::LazyProcBinding s_initVantrelBinding(Cmn::kEngine64FileName, Cmn::kInitVantrelName);

}  // namespace

Cmn::InitVantrelProc BindInitVantrel()
{
    return s_initVantrelBinding.ResolveAs<Cmn::InitVantrelProc>();
}

void InitVantrel(IWebBrowser2** browser, bool attach, LONG* cookie)
{
    BindInitVantrel()(browser, attach, cookie);
}
