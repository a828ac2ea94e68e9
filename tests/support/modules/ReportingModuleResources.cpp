#include "ReportingModuleResources.h"

#include "ErrorServerAddressInFile.h"
#include "ReportingDialogTemplates.h"

#include "identity/ProductIdentity.h"
#include "platform/FileVersion.h"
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

// The version the build configured, which reports name and the scripts' product.sh records,
// is what the code reads from the module's own version resource.
TEST_P(ReportingModuleResources, FileVersionReadsAsTheBuildsVersionText)
{
    EXPECT_EQ(VtUI::GetVersionText(),
              Util::GetFileVersionText(Util::GetFixedFileInfo(Util::GetFileVersionBlock(m_path))));
}

}  // namespace TestSupport
