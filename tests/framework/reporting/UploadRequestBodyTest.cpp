// The request body, boundary, progress and reply rules of the error report upload, as
// pure functions of their inputs.
#include "reporting/UploadRequestBody.h"
#include "support/checks/ExpectThrows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using VtUI::FormField;

// The expected boundaries ending in 625 and 626 in the test below are written out by hand, so they
// must change along with this one.
constexpr char kStandardBoundary[] = "---------------------------17410635927624";

// Keeps the order and any duplicates, so one comparison of vectors checks the count, the order and
// the spelling of the names together.
std::vector<std::string> Names(const std::vector<FormField>& fields)
{
    std::vector<std::string> names;
    for (const FormField& field : fields)
        names.push_back(field.name);
    return names;
}

TEST(UploadRequestBody, FieldsAreEmailErrorMessageThenTheContextInItsOrder)
{
    const VtUI::ReportContext context{{"OS", L"Windows 10"}, {"Version", L"11.0.25"}, {"CommandLine", L"x \u00e9"}};
    const std::vector<FormField> fields = VtUI::BuildFormFields(L"me@example.org", L"It failed \u20ac", &context);
    EXPECT_EQ((std::vector<std::string>{"Email", "ErrorMessage", "OS", "Version", "CommandLine"}), Names(fields));
    EXPECT_EQ("me@example.org", fields[0].value);
    EXPECT_EQ("It failed \xE2\x82\xAC", fields[1].value) << "values travel in UTF-8";
    // Index 4 is the third context entry, after the two fixed fields; U+00E9 takes two bytes in
    // UTF-8.
    EXPECT_EQ("x \xC3\xA9", fields[4].value);
}

TEST(UploadRequestBody, WithoutAContextOnlyEmailAndErrorMessage)
{
    const VtUI::ReportContext empty;
    // The cast is needed: a bare nullptr has a type of its own, and the element type of the braced
    // list could not be deduced from two different types. A null context and an empty one must
    // give the same two fields, and the empty e-mail address still gets its field.
    for (const VtUI::ReportContext* context : {static_cast<const VtUI::ReportContext*>(nullptr), &empty})
        EXPECT_EQ((std::vector<std::string>{"Email", "ErrorMessage"}),
                  Names(VtUI::BuildFormFields(L"", L"e", context)));
}

TEST(UploadRequestBody, HeadAndTailFrameEachPartWithTheBoundary)
{
    const std::vector<FormField> fields{{"Email", "a@b.c"}, {"ErrorMessage", "line 1\r\nline 2"}};
    const std::string b = "BOUNDARY";
    // The line break inside the second value passes through unchanged, as do the backslashes of
    // the file name. The head stops right after the blank line of the file part, where the dump's
    // bytes are to follow.
    EXPECT_EQ("--BOUNDARY\r\nContent-Disposition: form-data; name=\"Email\"\r\n\r\na@b.c\r\n"
              "--BOUNDARY\r\nContent-Disposition: form-data; name=\"ErrorMessage\"\r\n\r\nline 1\r\nline 2\r\n"
              "--BOUNDARY\r\nContent-Disposition: form-data; name=\"F1\"; filename=\"C:\\d\\x.dmp\"\r\n"
              "Content-Type: application/octet-stream\r\n\r\n",
              VtUI::BuildBodyHead(b, fields, "C:\\d\\x.dmp"));
    // The leading line break ends the dump's bytes, which the head leaves open; the two dashes
    // after the boundary close the whole body.
    EXPECT_EQ("\r\n--BOUNDARY--\r\n", VtUI::BuildBodyTail(b));
    // The header carries the bare boundary; the two dashes in front of it belong to the body's
    // delimiter lines only.
    EXPECT_EQ(L"Content-Type: multipart/form-data; boundary=BOUNDARY\r\n", VtUI::BuildContentTypeHeader(b));
}

TEST(UploadRequestBody, BoundaryOccursInNoFieldNorTheFileName)
{
    const std::string standard = kStandardBoundary;
    const std::string next = "---------------------------17410635927625";
    struct Case {
        const char* name;
        std::vector<FormField> fields;
        std::string fileName;
        std::string expected;
    };
    // A boundary found in a value or in the file name gives way to the next number. In the third
    // row the value holds the numbers ending in 624 and 625, so the result ends in 626.
    const Case cases[] = {
        {"plain values keep the usual boundary",
         {{"Email", "a@b.c"}, {"ErrorMessage", "boom"}},
         "C:\\x.dmp",
         standard},
        {"a value quoting a whole body line",
         {{"Email", ""}, {"ErrorMessage", "seen: \r\n--" + standard + "\r\nmore"}},
         "",
         next},
        {"a context value holding the boundary and its successor",
         {{"Email", ""}, {"CommandLine", standard + " " + next}},
         "",
         "---------------------------17410635927626"},
        {"the file name holding it", {{"Email", ""}}, "C:\\" + standard + ".dmp", next},
    };
    for (const Case& c : cases) {
        const std::string boundary = VtUI::ChooseBoundary(c.fields, c.fileName);
        EXPECT_EQ(c.expected, boundary) << c.name;
        // Checks the rule itself besides the expected text. It covers the field values; for the
        // file name the comparison above has to do.
        for (const FormField& field : c.fields)
            EXPECT_EQ(std::string::npos, field.value.find(boundary)) << c.name;
    }
}

// Sums made in a 32-bit size_t would wrap in the first three rows that throw (the last
// would even wrap in 64 bits): each must fail, naming the dump, instead of giving a short
// length.
TEST(UploadRequestBody, BodyLengthIsTheSumUpToTheLargestDwordAndAFailureNamingTheDumpBeyond)
{
    constexpr std::uint64_t kFourGiB = 0x100000000ull;
    struct Case {
        const char* name;
        std::size_t head;
        std::uint64_t dump;
        std::size_t tail;
        std::optional<DWORD> expected;  // none: too large
    };
    // Head and tail add 350 bytes in each row. MAXDWORD - 350 therefore gives exactly MAXDWORD,
    // while MAXDWORD - 349 gives 4294967296, which 32 bits would cut to 0. The next two rows would
    // be cut to 349 and 450, and the last would wrap to 249 in 64 bits.
    const Case cases[] = {
        {"no dump", 300, 0, 50, 350},
        {"a usual dump", 300, 100000000, 50, 100000350},
        {"the body exactly as long as a DWORD allows", 300, MAXDWORD - 350, 50, MAXDWORD},
        {"one byte more than that", 300, MAXDWORD - 349, 50, std::nullopt},
        {"a dump of 4 GiB less a byte", 300, MAXDWORD, 50, std::nullopt},
        {"a dump of 4 GiB and 100 bytes, 100 in its lower 32 bits", 300, kFourGiB + 100, 50, std::nullopt},
        {"a dump that would wrap a 64-bit sum", 300, ~std::uint64_t{0} - 100, 50, std::nullopt},
    };
    const std::wstring dump = L"C:\\d\\\u00e9.dmp";
    for (const Case& c : cases) {
        // Wrapped in a lambda so that the call runs inside the check that expects the exception;
        // the rows with a length call it directly.
        const auto length = [&] { return VtUI::RequestBodyLength(c.head, c.dump, c.tail, dump); };
        // The failure text gives the size of the dump alone, not the sum with head and tail.
        if (c.expected)
            EXPECT_EQ(*c.expected, length()) << c.name;
        else
            EXPECT_TRUE(TestSupport::ThrowsWithText<std::runtime_error>(
                length, L"File '" + dump + L"' is too large to send (" + std::to_wstring(c.dump) + L" bytes)"))
                << c.name;
    }
}

TEST(UploadRequestBody, DumpProgressRisesFrom20Towards90)
{
    struct Case {
        const char* name;
        std::uint64_t sent;
        std::uint64_t size;
        int expected;
    };
    // The rows fit 20 + 70 * sent / size in whole numbers: half gives 20 + 35 = 55, and one byte
    // short of the end gives 20 + 69 = 89. Near 4 GiB the product with 70 no longer fits in 32
    // bits, so it needs a wider type.
    const Case cases[] = {
        {"first chunk of a large dump", 4000, 100000000, 20},
        {"half", 50000000, 100000000, 55},
        {"truncated, not rounded", 99999999, 100000000, 89},
        {"all of it", 100000000, 100000000, 90},
        {"a dump near 4 GiB does not overflow", 0xFFFFFFF0ull, 0xFFFFFFFFull, 89},
        {"a one-chunk dump", 1200, 1200, 90},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, VtUI::ProgressAfterDumpBytes(c.sent, c.size)) << c.name;
}

// Only a 2xx of the server itself delivers a report; a redirect is not followed and fails.
TEST(UploadRequestBody, Statuses200To299AreTaken400To499RefusedAndTheRestFailures)
{
    using VtUI::ServerVerdict;
    struct Case {
        DWORD status;
        ServerVerdict verdict;
    };
    const Case cases[] = {
        {0, ServerVerdict::kFailed},    {199, ServerVerdict::kFailed},  {200, ServerVerdict::kTaken},
        {299, ServerVerdict::kTaken},   {300, ServerVerdict::kFailed},  {302, ServerVerdict::kFailed},
        {307, ServerVerdict::kFailed},  {399, ServerVerdict::kFailed},  {400, ServerVerdict::kRefused},
        {404, ServerVerdict::kRefused}, {499, ServerVerdict::kRefused}, {500, ServerVerdict::kFailed},
        {999, ServerVerdict::kFailed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.verdict, VtUI::VerdictOfStatus(c.status)) << "status " << c.status;
}

TEST(UploadRequestBody, PromptIsTheTextAfterTheMarkerOfAShortReply)
{
    const std::string marker = "VT_ERROR_PROMPT:";
    struct Case {
        const char* name;
        std::string reply;
        std::wstring prompt;
    };
    // The size limit applies to the whole reply, marker included: the marker has 16 bytes, so 1983
    // more make 1999 and are still a prompt, while 1984 make 2000 and give none. The marker must
    // stand at the very start, in either case of letters. An empty result can mean a bare marker
    // as well as no prompt at all.
    const Case cases[] = {
        {"marker and text", marker + "Thank you, we are on it", L"Thank you, we are on it"},
        {"marker in lower case", "vt_error_prompt:Danke", L"Danke"},
        {"exactly the marker", marker, L""},
        {"text in UTF-8", marker + "Merci \xC3\xA0 vous", L"Merci \u00e0 vous"},
        {"1999 bytes are still a prompt", marker + std::string(1999 - marker.size(), 'x'),
         std::wstring(1999 - marker.size(), L'x')},
        {"2000 bytes are a page", marker + std::string(2000 - marker.size(), 'x'), L""},
        {"no marker", "Thanks", L""},
        {"marker later in the reply", " " + marker + "x", L""},
        {"empty reply", "", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.prompt, VtUI::PromptFromReply(c.reply)) << c.name;
}

}  // namespace
