// Accelerator tables read as plain entries, and the rule that picks the entry a key
// message stands for. The rule is a function of the message and the modifier keys, so
// the dialog can test a message against its table before handing it to the system.
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

namespace GUI {

// The table's entries in order; empty for a null handle or an empty table.
std::vector<ACCEL> CopyAccelerators(HACCEL table);

// Which of Ctrl, Shift and Alt are held down.
struct ModifierKeys {
    bool control;
    bool shift;
    bool alt;
};

// The state of the modifier keys for the message being processed (GetKeyState).
ModifierKeys CurrentModifierKeys();

// The first entry that `msg` stands for with `modifiers` held, or none. Only key and
// character messages and WM_HOTKEY can match, and WM_SYSKEYDOWN of the Alt key itself
// never does. An entry's FCONTROL, FSHIFT and FALT must equal the modifier state; its
// key must equal wParam, except for WM_CHAR and WM_SYSCHAR, where the key's character
// (MapVirtualKeyW, MAPVK_VK_TO_CHAR) must be non-zero and equal wParam. FVIRTKEY is not
// looked at.
std::optional<ACCEL> FindAccelerator(const std::vector<ACCEL>& accelerators, const MSG& msg, ModifierKeys modifiers);
// The same with the modifier keys as they are now.
std::optional<ACCEL> FindAccelerator(const std::vector<ACCEL>& accelerators, const MSG& msg);

}  // namespace GUI
