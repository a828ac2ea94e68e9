#include "NamedRow.h"

namespace TestSupport {

std::string TestInstanceName(const char* text)
{
    std::string name(text);
    for (char& c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!allowed)
            c = '_';
    }
    return name;
}

}  // namespace TestSupport
