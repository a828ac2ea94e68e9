// Ids of the reporting dialogs' templates and controls, shared by the code and the
// resource script that every module carrying the dialogs includes.
#pragma once

#define IDD_ERROR_REPORT_UPLOAD 1806
#define IDC_UPLOAD_PROGRESS 1010
