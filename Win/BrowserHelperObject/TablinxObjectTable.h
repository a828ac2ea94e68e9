// The COM object table of tablinx.dll: one row, BrowserHelperObject, served through a
// cached class factory and registered by its own registry script.
#pragma once

#include "comlib/ObjectTable.h"

// The table with its end row; attached to the COM module at start-up.
ComLib::ObjectTableEntry* GetTablinxObjectTable();
