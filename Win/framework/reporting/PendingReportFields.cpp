#include "PendingReportFields.h"

#include <cstdint>
#include <stdexcept>

namespace VtUI {

namespace {

[[noreturn]] void ThrowDamaged()
{
    throw std::runtime_error("Damaged report fields");
}

// The decimal digits of `text` from `position` to `end`, as a length no longer than what
// follows the line feed after them.
std::size_t ParseLength(const std::string& text, std::size_t position, std::size_t end)
{
    if (position == end || end - position > 10)
        ThrowDamaged();
    // Ten digits overflow a 32-bit size_t: counted in 64 bits, and compared before narrowing.
    std::uint64_t length = 0;
    for (std::size_t i = position; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9')
            ThrowDamaged();
        length = length * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    if (length > text.size() - end - 1)
        ThrowDamaged();
    return static_cast<std::size_t>(length);
}

}  // namespace

std::string SerialiseFields(const std::vector<FormField>& fields)
{
    std::string bytes;
    for (const FormField& field : fields)
        bytes += field.name + "\t" + std::to_string(field.value.size()) + "\n" + field.value + "\n";
    return bytes;
}

std::vector<FormField> ParseFields(const std::string& bytes)
{
    std::vector<FormField> fields;
    for (std::size_t position = 0; position < bytes.size();) {
        const std::size_t tab = bytes.find('\t', position);
        const std::size_t lineEnd = bytes.find('\n', position);
        if (tab == std::string::npos || lineEnd == std::string::npos || lineEnd < tab)
            ThrowDamaged();
        const std::size_t length = ParseLength(bytes, tab + 1, lineEnd);
        const std::size_t valueStart = lineEnd + 1;
        if (bytes.size() - valueStart < length + 1 || bytes[valueStart + length] != '\n')
            ThrowDamaged();
        fields.push_back({bytes.substr(position, tab - position), bytes.substr(valueStart, length)});
        position = valueStart + length + 1;
    }
    return fields;
}

}  // namespace VtUI
