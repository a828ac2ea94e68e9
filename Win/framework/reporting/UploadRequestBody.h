// The error report as one multipart/form-data request: its form fields, the boundary, the
// text before and after the dump's bytes, and the reading of the server's reply. Pure
// functions of their inputs; the worker only feeds them and sends what they build.
#pragma once

#include "identity/ReportContext.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace VtUI {

// A text field of the request; the value in UTF-8.
struct FormField {
    std::string name;
    std::string value;
};

// "Email", "ErrorMessage", then one field per entry of `context` in its order (none for a
// null or empty context).
std::vector<FormField> BuildFormFields(const std::wstring& email, const std::wstring& details,
                                       const ReportContext* context);

// The boundary that separates the parts: "---------------------------17410635927624", or,
// when a field's name or value or the file name contains it, the first of the numbers
// counted up from 17410635927624 that none of them contains. A boundary inside a value
// would end that part early and corrupt the body.
std::string ChooseBoundary(const std::vector<FormField>& fields, const std::string& fileName);

// Every field as a part, then the head of the file part "F1" with `fileName` (UTF-8) as its
// file name and the type application/octet-stream; the dump's bytes follow it.
std::string BuildBodyHead(const std::string& boundary, const std::vector<FormField>& fields,
                          const std::string& fileName);
// What follows the dump's bytes: the closing boundary.
std::string BuildBodyTail(const std::string& boundary);
// The request header that names the body's type and boundary, ended by CR LF.
std::wstring BuildContentTypeHeader(const std::string& boundary);

// The length of the whole body, the dump's `dumpSize` bytes between the head and the tail,
// added in 64 bits. A request states its body's length in 32 bits: a longer body throws
// std::runtime_error "File '<dumpPath>' is too large to send (<dumpSize> bytes)", so that
// the report fails before anything is sent instead of going out cut short.
DWORD RequestBodyLength(std::size_t headLength, std::uint64_t dumpSize, std::size_t tailLength,
                        const std::wstring& dumpPath);

// The progress shown once `sent` of the dump's `size` bytes went out: 20 rising towards 90.
int ProgressAfterDumpBytes(std::uint64_t sent, std::uint64_t size);

// What the error server's answer means for the report.
enum class ServerVerdict {
    kTaken,    // 200 to 299: the server has it
    kRefused,  // 400 to 499: it will not take it, and sent again it would not either
    kFailed,   // anything else: a redirect (never followed: the body would go elsewhere, or
               // nowhere), a server error, or the 0 of an answer that never came; another
               // try may go through
};
ServerVerdict VerdictOfStatus(DWORD status);

// The longest reply that can carry a prompt; longer replies are pages of the server.
constexpr std::size_t kLongestPromptReply = 1999;

// The prompt a server's 200 reply carries: the text after the marker "VT_ERROR_PROMPT:"
// (any letter case) of a reply of at most kLongestPromptReply bytes, decoded from UTF-8.
// Empty for any other reply.
std::wstring PromptFromReply(const std::string& reply);

}  // namespace VtUI
