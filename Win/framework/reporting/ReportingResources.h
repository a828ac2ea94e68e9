// Ids of the reporting dialogs' templates and controls, shared by the code and the
// resource script that every module carrying the dialogs includes.
#pragma once

#define IDD_EXCEPTION 1801
#define IDC_ERROR_DETAILS 1001
#define IDC_ERROR_ICON 1002
#define IDC_ERROR_PROMPT 1005
#define IDC_SEND_ERROR 1006
#define IDC_CONTACT_ME 1007
#define IDC_EMAIL_ADDRESS 1008
#define IDC_EMAIL_LABEL 1009

#define IDD_ERROR_REPORT_UPLOAD 1806
#define IDC_UPLOAD_PROGRESS 1010
