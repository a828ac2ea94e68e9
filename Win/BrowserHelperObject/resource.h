// Resource identifiers of tablinx.dll.
#pragma once

#define IDS_APP_TITLE 100
#define IDR_BROWSER_HELPER_OBJECT 110
