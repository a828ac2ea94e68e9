#include "ErrorDialogOptions.h"

namespace TestSupport {

ErrorDialogOptions::ErrorDialogOptions() = default;

ErrorDialogOptions::~ErrorDialogOptions()
{
    RemovePlugInOption(L"ErrorEmailAddress");
    RemovePlugInOption(L"ErrorEmail");
}

}  // namespace TestSupport
