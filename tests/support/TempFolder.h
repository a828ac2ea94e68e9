// A folder of one test under the temporary folder, removed with its files when the test
// ends. A leftover of a crashed run with the same name is emptied first.
#pragma once

#include <string>

namespace TestSupport {

class TempFolder {
public:
    // `name` must be unique among tests that may run at the same time.
    explicit TempFolder(const std::wstring& name);
    ~TempFolder();

    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& Path() const { return m_path; }
    // Path() + "\" + fileName.
    std::wstring File(const std::wstring& fileName) const;
    // Copies `source` into the folder under `fileName`; throws std::runtime_error on failure.
    void CopyIn(const std::wstring& source, const std::wstring& fileName) const;

private:
    void RemoveFiles() const;

    std::wstring m_path;
};

}  // namespace TestSupport
