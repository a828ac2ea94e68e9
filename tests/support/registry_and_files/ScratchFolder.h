// A folder that belongs to one test, in the folder VantrelTests below the temporary
// folder: named after the test process and numbered within it, created empty and removed
// with its contents when the test ends. Folders that crashed test processes left there
// are removed at the start too.
#pragma once

#include <string>

namespace TestSupport {

class ScratchFolder {
public:
    explicit ScratchFolder(const std::wstring& name);
    ~ScratchFolder();

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Full path without a trailing backslash.
    const std::wstring& Path() const { return m_path; }

    // Path() + "\" + name.
    std::wstring File(const std::wstring& name) const { return m_path + L"\\" + name; }
    // Copies `source` into the folder under `name`; throws std::runtime_error on failure.
    void CopyIn(const std::wstring& source, const std::wstring& name) const;
    // Creates a file of the given content below the folder; returns its full path.
    std::wstring WriteFile(const std::wstring& name, const std::string& content) const;
    // Creates nested folders of 60 characters below the folder until the deepest one's
    // full path is longer than 260 characters; returns that path, without the "\\?\"
    // prefix that files in it need.
    std::wstring CreateFolderBeyondMaxPath() const;

private:
    std::wstring m_path;
};

}  // namespace TestSupport
