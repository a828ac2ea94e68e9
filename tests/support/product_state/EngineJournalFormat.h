// The lines of the reference engine's journal: the engine writes them with these
// functions and the tests build their expectations and parse what they read with the
// same ones, so the format lives here only.
//   load <module path, UTF-8>
//   unload
//   DllGetClassObject
//   InitVantrel attach|detach browser=0x<pointer> cookie=<before>-><after>
//   InitVantrel2 apartment=none|sta|mainsta|mta|neutral   (the calling thread's COM apartment)
//   DllRegisterServer|DllUnregisterServer 0x<hresult>
#pragma once

#include <optional>
#include <string>

namespace EngineJournalFormat {

std::string LoadLine(const std::string& modulePath);
std::string LoadLine(const std::wstring& modulePath);
bool IsLoadLine(const std::string& line);
std::string UnloadLine();
std::string ClassObjectLine();
// `apartment` as the line names it: "none" without COM on the calling thread.
std::string InitVantrel2Line(const std::string& apartment);
std::string RegistrationLine(bool install, unsigned long result);

// One InitVantrel call as the engine saw it.
struct InitVantrelCall {
    bool attach;
    unsigned long long browser;
    long cookieBefore;
    long cookieAfter;
};

std::string InitVantrelLine(const InitVantrelCall& call);
// The call of an InitVantrel line; nothing for any other line.
std::optional<InitVantrelCall> ParseInitVantrelLine(const std::string& line);

}  // namespace EngineJournalFormat
