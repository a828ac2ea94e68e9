// Planted DLLs for tests of the DLL search: copies of planted_library.dll (built next to
// the test programs) under the name of a DLL a program loads. Each copy that gets loaded
// writes "loaded <its path>" to a journal of this object.
#pragma once

#include "ChildProcess.h"

#include <string>
#include <vector>

namespace TestSupport {

class PlantedLibrary {
public:
    // `name` must be unique among tests that may run at the same time. Points
    // VANTREL_PLANTED_JOURNAL (inherited by child processes) at the journal while it lives.
    explicit PlantedLibrary(const std::wstring& name);
    ~PlantedLibrary();

    PlantedLibrary(const PlantedLibrary&) = delete;
    PlantedLibrary& operator=(const PlantedLibrary&) = delete;

    // Copies the planted DLL to `path`; throws std::runtime_error on failure.
    void PlantAt(const std::wstring& path) const;

    // One "loaded <path>" line per load of any copy; empty when none was loaded.
    std::vector<std::string> Loads() const { return m_journal.ReadLines(); }

private:
    TempFile m_journal;
};

}  // namespace TestSupport
