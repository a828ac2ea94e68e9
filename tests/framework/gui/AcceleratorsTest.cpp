/*
 * Checks how GUI::FindAccelerator picks the table entry for a keyboard message and how
 * GUI::CopyAccelerators reads a table back from its handle. One shared entry list feeds both. A
 * table of messages drives the overload that is given the modifier keys, while a fixture changes
 * the thread's keyboard state to drive the overload that reads them itself.
 */
#include "gui/Accelerators.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Order matters here: commands 1 and 4 have the same key and modifiers, so a lookup that returned
// the last match would give 4. No entry uses command 0, which the match cases keep for "no match".
const std::vector<ACCEL> kTable = {
    {FVIRTKEY | FCONTROL, 'S', 1},
    {FVIRTKEY, VK_F5, 2},
    {FVIRTKEY | FALT, VK_MENU, 3},
    {FVIRTKEY | FCONTROL, 'S', 4},  // shadowed by the first entry
    {FVIRTKEY, VK_F1, 5},           // a key without a character
    {FVIRTKEY | FCONTROL | FSHIFT | FALT, VK_F5, 6},
};

// The three flags stand for Ctrl, Shift and Alt, in that order.
const GUI::ModifierKeys kNone = {false, false, false};
const GUI::ModifierKeys kCtrl = {true, false, false};
const GUI::ModifierKeys kCtrlShift = {true, true, false};
const GUI::ModifierKeys kAlt = {false, false, true};
const GUI::ModifierKeys kAll = {true, true, true};

struct MatchCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    GUI::ModifierKeys modifiers;
    WORD command;  // 0: no entry matches
};

// The row with F5 and three modifiers shows that the search goes on past a key match with the
// wrong modifiers: command 2 has the same key but wants none held, so command 6 is the result.
const MatchCase kMatchCases[] = {
    {"Ctrl+S finds the first of two equal entries", WM_KEYDOWN, 'S', kCtrl, 1},
    {"S without Ctrl matches nothing", WM_KEYDOWN, 'S', kNone, 0},
    {"an extra Shift matches nothing: every modifier must agree", WM_KEYDOWN, 'S', kCtrlShift, 0},
    {"F5 alone", WM_KEYDOWN, VK_F5, kNone, 2},
    {"F5 with all three modifiers", WM_SYSKEYDOWN, VK_F5, kAll, 6},
    {"Alt pressed alone never matches, not even an Alt entry", WM_SYSKEYDOWN, VK_MENU, kAlt, 0},
    {"the Alt key in a plain key-down message is an ordinary key", WM_KEYDOWN, VK_MENU, kAlt, 3},
    {"a character message compares the key's character", WM_CHAR, 'S', kCtrl, 1},
    {"a system character message does the same", WM_SYSCHAR, 'S', kCtrl, 1},
    {"a character message does not compare the key code", WM_CHAR, VK_F5, kNone, 0},
    {"a key without a character never matches a character message", WM_CHAR, 0, kNone, 0},
    {"a dead character compares the key code", WM_DEADCHAR, VK_F5, kNone, 2},
    {"a system dead character compares the key code", WM_SYSDEADCHAR, VK_F5, kNone, 2},
    {"a Unicode character compares the key code", WM_UNICHAR, VK_F5, kNone, 2},
    {"a hot key compares the key code", WM_HOTKEY, VK_F5, kNone, 2},
    {"a key release matches nothing", WM_KEYUP, VK_F5, kNone, 0},
    {"a system key release matches nothing", WM_SYSKEYUP, VK_F5, kNone, 0},
    {"a command matches nothing", WM_COMMAND, VK_F5, kNone, 0},
};

TEST(Accelerators, FindAcceleratorMatchesKeyAndModifiersInTableOrder)
{
    for (const MatchCase& row : kMatchCases) {
        SCOPED_TRACE(row.name);
        MSG msg = {};
        msg.message = row.message;
        msg.wParam = row.wParam;
        const auto found = GUI::FindAccelerator(kTable, msg, row.modifiers);
        EXPECT_EQ(row.command, found ? found->cmd : 0);
    }
}

// Sets the thread's key state (what GetKeyState reads) for one test and puts it back.
class HeldKeys : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(::GetKeyboardState(m_saved)); }
    void TearDown() override { ::SetKeyboardState(m_saved); }

    // Marks one more key as down. SetKeyboardState replaces the whole 256-byte state, so the
    // present state is read first and keys already held stay held. The high bit, 0x80, means the
    // key is down.
    void Hold(int virtualKey)
    {
        BYTE state[256];
        ASSERT_TRUE(::GetKeyboardState(state));
        state[virtualKey] = 0x80;
        ASSERT_TRUE(::SetKeyboardState(state));
    }

private:
    BYTE m_saved[256] = {};
};

TEST_F(HeldKeys, FindAcceleratorReadsTheModifierKeysOfTheThread)
{
    MSG msg = {};
    msg.message = WM_KEYDOWN;
    msg.wParam = 'S';
    EXPECT_FALSE(GUI::FindAccelerator(kTable, msg).has_value());
    Hold(VK_CONTROL);
    const auto found = GUI::FindAccelerator(kTable, msg);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(1, found->cmd);
}

TEST(Accelerators, CopyAcceleratorsOfANullHandleIsEmpty)
{
    EXPECT_TRUE(GUI::CopyAccelerators(nullptr).empty());
}

TEST(Accelerators, CopyAcceleratorsGivesTheEntriesInOrder)
{
    // CreateAcceleratorTableW takes a pointer to non-const entries, so it gets a copy of the
    // constant table.
    std::vector<ACCEL> entries = kTable;
    const HACCEL table = ::CreateAcceleratorTableW(entries.data(), static_cast<int>(entries.size()));
    ASSERT_NE(nullptr, table);
    const std::vector<ACCEL> copied = GUI::CopyAccelerators(table);
    ::DestroyAcceleratorTable(table);
    // Stops on a size mismatch, since the loop indexes both vectors with one counter.
    ASSERT_EQ(kTable.size(), copied.size());
    for (size_t i = 0; i < kTable.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kTable[i].fVirt, copied[i].fVirt);
        EXPECT_EQ(kTable[i].key, copied[i].key);
        EXPECT_EQ(kTable[i].cmd, copied[i].cmd);
    }
}

}  // namespace
