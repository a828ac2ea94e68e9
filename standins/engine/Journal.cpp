/*
 * Binds the shared journal appender to the engine's own environment variable.
 */
#include "Journal.h"

#include "support/processes/Journal.h"

namespace ReferenceEngine {

void WriteJournalLine(const std::string& line)
{
    TestSupport::AppendJournalLine(L"VANTREL_ENGINE_JOURNAL", line);
}

}  // namespace ReferenceEngine
