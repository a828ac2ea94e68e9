// The user's local application data folder, for the programs a test starts: while the
// object lives, the LOCALAPPDATA of this process (which its children inherit) names a
// scratch folder of its own. Reports kept for later go below it.
#pragma once

#include "ScratchFolder.h"

#include <optional>
#include <string>

namespace TestSupport {

class ScratchLocalAppData {
public:
    ScratchLocalAppData();
    ~ScratchLocalAppData();
    ScratchLocalAppData(const ScratchLocalAppData&) = delete;
    ScratchLocalAppData& operator=(const ScratchLocalAppData&) = delete;

    const std::wstring& Path() const { return m_folder.Path(); }
    // Where the product keeps reports to be sent later, below the scratch folder.
    std::wstring PendingReportsFolder() const;

private:
    ScratchFolder m_folder{L"LocalAppData"};
    std::optional<std::wstring> m_previous;
};

}  // namespace TestSupport
