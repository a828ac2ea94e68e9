// The engine journal's InitVantrel lines read back as the calls written.
#include "EngineJournalFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using EngineJournalFormat::InitVantrelCall;
using EngineJournalFormat::InitVantrelLine;
using EngineJournalFormat::ParseInitVantrelLine;

TEST(EngineJournalFormat, InitVantrelLinesReadBackAsTheCallsWritten)
{
    const InitVantrelCall calls[] = {
        {true, 0x1234, 0, 1},
        {false, 0x7ffe12345678, 42, 42},
        {true, 0, 0, 0},
        {false, 0xffffffffffffffffull, -1, 2147483647},
    };
    for (const InitVantrelCall& call : calls) {
        const std::string line = InitVantrelLine(call);
        const auto parsed = ParseInitVantrelLine(line);
        ASSERT_TRUE(parsed) << line;
        EXPECT_EQ(call.attach, parsed->attach) << line;
        EXPECT_EQ(call.browser, parsed->browser) << line;
        EXPECT_EQ(call.cookieBefore, parsed->cookieBefore) << line;
        EXPECT_EQ(call.cookieAfter, parsed->cookieAfter) << line;
    }
}

TEST(EngineJournalFormat, OtherLinesAreNoInitVantrelCall)
{
    const struct {
        const char* name;
        const char* line;
    } rows[] = {
        {"load line", "load C:\\engine.dll"},
        {"per-user registration", "InitVantrel2 apartment=mainsta"},
        {"unknown kind", "InitVantrel attached browser=0x1 cookie=0->1"},
        {"trailing text", "InitVantrel attach browser=0x1 cookie=0->1 more"},
        {"missing cookie", "InitVantrel attach browser=0x1"},
        {"upper-case pointer", "InitVantrel detach browser=0xAB cookie=1->1"},
        {"leading zeros", "InitVantrel detach browser=0x00ab cookie=1->1"},
    };
    for (const auto& row : rows)
        EXPECT_FALSE(ParseInitVantrelLine(row.line)) << row.name;
}

}  // namespace
