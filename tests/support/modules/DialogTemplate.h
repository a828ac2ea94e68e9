// A dialog template resource (the extended form that DIALOGEX scripts make) read back into
// its fields, so that tests can compare a built module's dialogs with their layout.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace TestSupport {

struct DialogItemTemplate {
    int id;
    // The class name; a predefined class given by number is named ("Button", "Static"...).
    std::wstring className;
    std::wstring text;
    DWORD style;
    DWORD exStyle;
    RECT rect;  // dialog units: left, top, right = left + width, bottom = top + height
};

struct DialogTemplate {
    DWORD style;
    DWORD exStyle;
    RECT rect;
    std::wstring caption;
    WORD pointSize;
    std::wstring fontName;
    std::vector<DialogItemTemplate> items;
};

// Throws std::runtime_error when `bytes` are no extended dialog template or end early.
DialogTemplate ParseDialogTemplate(const std::string& bytes);

}  // namespace TestSupport
