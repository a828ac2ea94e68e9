// The text fields of a kept report as the bytes of its "fields" file: per field its name,
// a tab, the value's length in bytes in decimal, a line feed, the value and a line feed.
// Values may hold any bytes, line breaks included; names hold neither tabs nor line feeds.
#pragma once

#include "UploadRequestBody.h"

#include <string>
#include <vector>

namespace VtUI {

std::string SerialiseFields(const std::vector<FormField>& fields);

// Throws std::runtime_error "Damaged report fields" for bytes SerialiseFields did not make.
std::vector<FormField> ParseFields(const std::string& bytes);

}  // namespace VtUI
