// The reference engine's journal: one line per call it receives, appended to the file
// named by the environment variable VANTREL_ENGINE_JOURNAL (no journal when unset), so
// that tests and the demo can read what the engine was asked to do. The lines are those
// of support/product_state/EngineJournalFormat.h.
#pragma once

#include "support/product_state/EngineJournalFormat.h"

#include <string>

namespace ReferenceEngine {

void WriteJournalLine(const std::string& line);

}  // namespace ReferenceEngine
