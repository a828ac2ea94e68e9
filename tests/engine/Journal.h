// The reference engine's journal: one line per call it receives, appended to the file
// named by the environment variable VANTREL_ENGINE_JOURNAL (no journal when unset), so
// that tests and the demo can read what the engine was asked to do.
#pragma once

#include <string>

namespace ReferenceEngine {

void WriteJournalLine(const std::string& line);

// "0x" and lower-case hexadecimal, the form every pointer and code takes in the journal.
std::string HexText(unsigned long long value);

}  // namespace ReferenceEngine
