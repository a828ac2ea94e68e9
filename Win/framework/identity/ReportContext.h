// The report context: named texts describing the running program (Windows version,
// product version, executable, command line), attached to every error report. One
// process-wide list is current at a time; it is replaced whole, never edited, and a
// reader keeps the list it took alive while another thread replaces it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace VtUI {

// (name: ASCII, value: UTF-16) pairs in report order.
using ReportContext = std::vector<std::pair<std::string, std::wstring>>;

// Makes `context` the current list; null clears it. The previous list is freed once no
// reader holds it.
void SetReportContext(std::shared_ptr<const ReportContext> context);

// The current list, null when there is none.
std::shared_ptr<const ReportContext> GetReportContext();

// Builds the list of this process ("OS", "Version", "Edition", "Build Type",
// "ExeLeafName", "CommandLine") and makes it current. Throws when the executable's path
// cannot be read.
void BuildReportContext();

}  // namespace VtUI
