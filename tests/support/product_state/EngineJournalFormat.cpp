#include "EngineJournalFormat.h"

#include "base/TextConversion.h"
#include "support/processes/Journal.h"

#include <cstdio>

namespace EngineJournalFormat {

namespace {

const char kLoadPrefix[] = "load ";

}  // namespace

std::string LoadLine(const std::string& modulePath)
{
    return kLoadPrefix + modulePath;
}

std::string LoadLine(const std::wstring& modulePath)
{
    return LoadLine(Util::WideToUtf8(modulePath));
}

bool IsLoadLine(const std::string& line)
{
    return line.rfind(kLoadPrefix, 0) == 0;
}

std::string UnloadLine()
{
    return "unload";
}

std::string ClassObjectLine()
{
    return "DllGetClassObject";
}

std::string InitVantrel2Line(const std::string& apartment)
{
    return "InitVantrel2 apartment=" + apartment;
}

std::string RegistrationLine(bool install, unsigned long result)
{
    return std::string(install ? "DllRegisterServer " : "DllUnregisterServer ") + TestSupport::HexText(result);
}

std::string InitVantrelLine(const InitVantrelCall& call)
{
    return std::string("InitVantrel ") + (call.attach ? "attach" : "detach") +
           " browser=" + TestSupport::HexText(call.browser) + " cookie=" + std::to_string(call.cookieBefore) + "->" +
           std::to_string(call.cookieAfter);
}

std::optional<InitVantrelCall> ParseInitVantrelLine(const std::string& line)
{
    char kind[8] = {};
    InitVantrelCall call{};
    int end = 0;
    if (std::sscanf(line.c_str(), "InitVantrel %7s browser=0x%llx cookie=%ld->%ld%n", kind, &call.browser,
                    &call.cookieBefore, &call.cookieAfter, &end) != 4 ||
        static_cast<std::size_t>(end) != line.size())
        return std::nullopt;
    const std::string what = kind;
    if (what != "attach" && what != "detach")
        return std::nullopt;
    call.attach = what == "attach";
    // Only the engine's own spelling counts: the same call written back must give the line.
    if (InitVantrelLine(call) != line)
        return std::nullopt;
    return call;
}

}  // namespace EngineJournalFormat
