// What the framework's reporting dialogs look like in every module that carries them, as
// checks on the template read from the module.
#pragma once

#include "ModuleResources.h"

namespace TestSupport {

// Checks template 1801 of `module`: the error dialog's frame, font and size, and its ten
// controls in tab order with their exact styles.
void ExpectExceptionDlgTemplate(const ModuleResources& module);

// Checks template 1806 of `module`: caption, font, size, styles and its three controls.
void ExpectUploadProgressTemplate(const ModuleResources& module);

}  // namespace TestSupport
