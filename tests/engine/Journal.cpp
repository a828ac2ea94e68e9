#include "Journal.h"

#include "support/Journal.h"

#include <cstdio>

namespace ReferenceEngine {

void WriteJournalLine(const std::string& line)
{
    TestSupport::AppendJournalLine(L"VANTREL_ENGINE_JOURNAL", line);
}

std::string HexText(unsigned long long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", value);
    return text;
}

}  // namespace ReferenceEngine
