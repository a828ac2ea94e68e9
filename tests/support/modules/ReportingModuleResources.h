// The tests every module that carries the framework's reporting dialogs must pass on its
// built file: the error server address held only shifted, both dialog templates, and its
// file version read as the build's version text. A
// module's test program links reporting_module_resources_tests and names its module, a
// copy next to the program, once:
//   using TestSupport::ReportingModuleResources;
//   INSTANTIATE_TEST_SUITE_P(Tablinx, ReportingModuleResources, testing::Values(L"tablinx.dll"));
#pragma once

#include "ModuleResources.h"

#include <gtest/gtest.h>

#include <string>

namespace TestSupport {

// The parameter is the module's file name.
class ReportingModuleResources : public testing::TestWithParam<const wchar_t*> {
protected:
    ReportingModuleResources();

    const std::wstring m_path;
    ModuleResources m_resources{m_path};
};

}  // namespace TestSupport
