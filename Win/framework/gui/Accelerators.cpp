/*
 * Reads an accelerator table into a vector and searches it for the entry a message stands for.
 * FindAccelerator drops messages of other kinds, then tests modifiers and key entry by entry, so
 * table order decides between duplicates. The overload without modifiers samples the key state
 * when called.
 */
#include "Accelerators.h"

#include <algorithm>

namespace GUI {

namespace {

bool CanMatchAccelerator(const MSG& msg)
{
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_DEADCHAR:
    case WM_SYSCHAR:
    case WM_SYSDEADCHAR:
    case WM_UNICHAR:
    case WM_HOTKEY: return true;
    case WM_SYSKEYDOWN:
        // Alt pressed alone opens the menu; it is never a shortcut.
        return msg.wParam != VK_MENU;
    default: return false;
    }
}

bool ModifiersMatch(const ACCEL& entry, ModifierKeys modifiers)
{
    // Equality, not a subset: with Ctrl and Shift held, an entry with FCONTROL alone does not
    // match.
    return ((entry.fVirt & FCONTROL) != 0) == modifiers.control && ((entry.fVirt & FSHIFT) != 0) == modifiers.shift &&
           ((entry.fVirt & FALT) != 0) == modifiers.alt;
}

bool KeyMatches(const ACCEL& entry, const MSG& msg)
{
    if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
        // LOWORD drops the dead-key flag in the top bit. Key 0x41 gives 'A', so a wParam of 0x61
        // ('a') does not match.
        const WORD character = LOWORD(::MapVirtualKeyW(entry.key, MAPVK_VK_TO_CHAR));
        return character != 0 && character == msg.wParam;
    }
    return entry.key == msg.wParam;
}

}  // namespace

std::vector<ACCEL> CopyAccelerators(HACCEL table)
{
    const int count = ::CopyAcceleratorTableW(table, nullptr, 0);
    if (count <= 0)
        return {};
    std::vector<ACCEL> entries(static_cast<size_t>(count));
    const int copied = ::CopyAcceleratorTableW(table, entries.data(), count);
    // The second call may copy fewer than counted; the clamp keeps a negative result from becoming
    // a huge size.
    entries.resize(static_cast<size_t>(std::max(copied, 0)));
    return entries;
}

ModifierKeys CurrentModifierKeys()
{
    // A held key sets the high bit, which makes the SHORT negative.
    return {::GetKeyState(VK_CONTROL) < 0, ::GetKeyState(VK_SHIFT) < 0, ::GetKeyState(VK_MENU) < 0};
}

std::optional<ACCEL> FindAccelerator(const std::vector<ACCEL>& accelerators, const MSG& msg, ModifierKeys modifiers)
{
    if (!CanMatchAccelerator(msg))
        return std::nullopt;
    const auto match = std::find_if(accelerators.begin(), accelerators.end(), [&](const ACCEL& entry) {
        return ModifiersMatch(entry, modifiers) && KeyMatches(entry, msg);
    });
    if (match == accelerators.end())
        return std::nullopt;
    return *match;
}

std::optional<ACCEL> FindAccelerator(const std::vector<ACCEL>& accelerators, const MSG& msg)
{
    return FindAccelerator(accelerators, msg, CurrentModifierKeys());
}

}  // namespace GUI
