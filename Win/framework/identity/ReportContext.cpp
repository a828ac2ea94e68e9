#include "ReportContext.h"

#include "ProductIdentity.h"
#include "WindowsDescription.h"

#include "platform/Paths.h"

#include <boost/thread/lock_guard.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include <windows.h>

namespace VtUI {

namespace {

boost::recursive_mutex& ContextMutex()
{
    static boost::recursive_mutex mutex;
    return mutex;
}

std::shared_ptr<const ReportContext> s_currentContext;

std::wstring CommandLineText()
{
    const wchar_t* commandLine = ::GetCommandLineW();
    return commandLine ? commandLine : L"";
}

}  // namespace

void SetReportContext(std::shared_ptr<const ReportContext> context)
{
    boost::lock_guard<boost::recursive_mutex> lock(ContextMutex());
    s_currentContext.swap(context);
    // `context` now holds the previous list; it is released here, still under the lock,
    // and freed unless a reader holds it.
    context.reset();
}

std::shared_ptr<const ReportContext> GetReportContext()
{
    boost::lock_guard<boost::recursive_mutex> lock(ContextMutex());
    return s_currentContext;
}

void BuildReportContext()
{
    auto context = std::make_shared<ReportContext>();
    context->emplace_back("OS", GetWindowsDescription());
    context->emplace_back("Version", GetVersionText());
    context->emplace_back("Edition", GetEdition());
    context->emplace_back("Build Type", GetBuildType());
    context->emplace_back("ExeLeafName", Util::GetExecutableFileName());
    context->emplace_back("CommandLine", CommandLineText());
    SetReportContext(std::move(context));
}

}  // namespace VtUI
