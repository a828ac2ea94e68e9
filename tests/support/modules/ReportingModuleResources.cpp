#include "ReportingModuleResources.h"

#include "ErrorServerAddressInFile.h"
#include "ReportingDialogTemplates.h"

#include "support/processes/ChildProcess.h"

namespace TestSupport {

ReportingModuleResources::ReportingModuleResources() : m_path(SiblingPath(GetParam())) {}

// The error dialog's upload links the address in: stored shifted, never as plain text.
TEST_P(ReportingModuleResources, HoldsTheErrorServerAddressOnlyShifted)
{
    const ErrorServerAddressInFile found = FindErrorServerAddress(m_path);
    EXPECT_FALSE(found.plain) << "the address is in the module as plain text";
    EXPECT_TRUE(found.shifted);
}

TEST_P(ReportingModuleResources, CarriesTheExceptionDlg)
{
    ExpectExceptionDlgTemplate(m_resources);
}

TEST_P(ReportingModuleResources, CarriesTheUploadProgressDialog)
{
    ExpectUploadProgressTemplate(m_resources);
}

}  // namespace TestSupport
