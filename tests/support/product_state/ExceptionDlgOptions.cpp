#include "ExceptionDlgOptions.h"

namespace TestSupport {

ExceptionDlgOptions::ExceptionDlgOptions() = default;

ExceptionDlgOptions::~ExceptionDlgOptions()
{
    RemovePlugInOption(L"ErrorEmailAddress");
    RemovePlugInOption(L"ErrorEmail");
}

}  // namespace TestSupport
