/*
 * Checks the layout arithmetic on plain rectangles, without creating windows. GUI::MeasureMargins
 * turns a control's registered place into margins, and GUI::PlaceControl turns those margins, the
 * current place and the new client area into a rectangle. The first table tests the measuring
 * alone; the others send a control through both steps and compare the final rectangle. Both steps
 * need the same flags, because these help decide whether a margin is a distance or a percentage.
 */
#include "gui/ControlLayout.h"
#include "support/gui/RectExpectations.h"

#include <gtest/gtest.h>

namespace {

using GUI::ControlMargins;
using GUI::NeighbourRects;

// The common scene: a control 100 x 30 registered at (100, 50) in a 400 x 300 client area;
// since then somebody moved it to (130, 60), and the client area grew to 600 x 500.
// Margins at registration: left 100, right 200, top 50, bottom 220.
const RECT kRegisteredControl = {100, 50, 200, 80};
const RECT kRegisteredClient = {0, 0, 400, 300};
// Differs from the registered place so that the tests can tell an edge left where it is now (130,
// 60) from one put back at its registered distance (100, 50). The size is still 100 x 30.
const RECT kCurrentControl = {130, 60, 230, 90};
const RECT kCurrentClient = {0, 0, 600, 500};

// Runs both halves of a layout. The neighbours are given for both moments, since a margin is
// measured from where they were and applied to where they are.
RECT Place(const RECT& registeredControl, const RECT& registeredClient, const NeighbourRects& neighboursThen,
           const RECT& currentControl, const RECT& currentClient, const NeighbourRects& neighboursNow, unsigned flags)
{
    const ControlMargins margins = GUI::MeasureMargins(registeredControl, registeredClient, neighboursThen, flags);
    return GUI::PlaceControl(currentControl, currentClient, neighboursNow, flags, margins);
}

// Labels the edge, because ControlMargins lists bottom before top and two bare numbers would not
// tell which one failed.
void ExpectMargins(const ControlMargins& expected, const ControlMargins& actual)
{
    EXPECT_EQ(expected.left, actual.left) << "left";
    EXPECT_EQ(expected.right, actual.right) << "right";
    EXPECT_EQ(expected.top, actual.top) << "top";
    EXPECT_EQ(expected.bottom, actual.bottom) << "bottom";
}

// One measurement with its expected margins. The initialisers follow two orders: neighbours run
// left, right, top, bottom, but margins run left, right, bottom, top. In the row with four
// neighbours the top gap is 50 - 30 = 20 and the bottom gap 120 - 80 = 40, so the margins end in
// 40, 20.
struct MarginCase {
    const char* name;
    RECT control;
    RECT client;
    // Percent flags replace a distance by a share of the client width. The left share counts from
    // the right edge: (400 - 100) * 100 / 400 = 75, and a left of 101 gives 74.75, cut to 74. The
    // right share counts from the left edge: 200 * 100 / 400 = 50. A left of 403 gives -0.75,
    // which is cut to 0 and not lowered to -1.
    unsigned flags;
    NeighbourRects neighbours;
    ControlMargins expected;  // left, right, bottom, top
};

// clang-format off
const MarginCase kMarginCases[] = {
    {"distances to the client edges", {100, 50, 200, 80}, {0, 0, 400, 300}, 0, {}, {100, 200, 220, 50}},
    {"distances to a client rectangle away from the origin", {100, 50, 200, 80}, {10, 20, 410, 320}, 0, {},
     {90, 210, 240, 30}},
    {"left percent: left 100 in 400 is 75", {100, 50, 200, 80}, {0, 0, 400, 300}, GUI::LEFT_PERCENT, {},
     {75, 200, 220, 50}},
    {"left percent truncates: left 101 in 400 is 74", {101, 50, 201, 80}, {0, 0, 400, 300}, GUI::LEFT_PERCENT, {},
     {74, 199, 220, 50}},
    {"left percent counts from the client's right edge", {200, 50, 300, 80}, {100, 0, 500, 300},
     GUI::LEFT_PERCENT, {}, {75, 200, 220, 50}},
    {"right percent: right 200 in 400 is 50", {100, 50, 200, 80}, {0, 0, 400, 300}, GUI::RIGHT_PERCENT, {},
     {100, 50, 220, 50}},
    {"right percent truncates: right 301 in 400 is 75", {201, 50, 301, 80}, {0, 0, 400, 300}, GUI::RIGHT_PERCENT,
     {}, {201, 75, 220, 50}},
    {"right percent counts from the client's left edge", {200, 50, 300, 80}, {100, 0, 500, 300},
     GUI::RIGHT_PERCENT, {}, {100, 50, 220, 50}},
    {"a percentage below zero truncates toward zero", {403, 50, 503, 80}, {0, 0, 400, 300},
     GUI::LEFT_PERCENT | GUI::RIGHT_PERCENT, {}, {0, 125, 220, 50}},
    {"percentages of a client without width are 0", {100, 50, 200, 80}, {0, 0, 0, 300},
     GUI::LEFT_PERCENT | GUI::RIGHT_PERCENT, {}, {0, 0, 220, 50}},
    {"neighbours replace the client edges",
     {100, 50, 200, 80},
     {0, 0, 400, 300},
     0,
     {RECT{20, 50, 60, 80}, RECT{250, 50, 300, 80}, RECT{100, 0, 200, 30}, RECT{100, 120, 200, 150}},
     {40, 50, 40, 20}},
    {"a neighbour wins over a percentage flag",
     {100, 50, 200, 80},
     {0, 0, 400, 300},
     GUI::LEFT_PERCENT | GUI::RIGHT_PERCENT,
     {RECT{20, 50, 60, 80}, RECT{250, 50, 300, 80}, std::nullopt, std::nullopt},
     {40, 50, 220, 50}},
};
// clang-format on

TEST(ControlLayout, MeasuresMarginsFromTheClientEdgesNeighboursOrPercentages)
{
    for (const MarginCase& row : kMarginCases) {
        SCOPED_TRACE(row.name);
        ExpectMargins(row.expected, GUI::MeasureMargins(row.control, row.client, row.neighbours, row.flags));
    }
}

struct AnchorCase {
    const char* name;
    unsigned flags;
    RECT expected;
};

// Right margin 200 puts the right edge at 600 - 200 = 400, and bottom margin 220 puts the bottom
// at 500 - 220 = 280. With one edge of an axis tied, the opposite edge follows at the control's
// size; with both tied, the control stretches; with neither, the current coordinates remain. A
// left share of 75 gives 600 - 450 = 150, a right share of 50 gives 300.
const AnchorCase kAnchorCases[] = {
    {"no flags leave the control where it is", 0, {130, 60, 230, 90}},
    {"left keeps the left distance and the width", GUI::ANCHOR_LEFT, {100, 60, 200, 90}},
    {"right moves with the right edge and keeps the width", GUI::ANCHOR_RIGHT, {300, 60, 400, 90}},
    {"top keeps the top distance and the height", GUI::ANCHOR_TOP, {130, 50, 230, 80}},
    {"bottom moves with the bottom edge and keeps the height", GUI::ANCHOR_BOTTOM, {130, 250, 230, 280}},
    {"left and right stretch with the width", GUI::ANCHOR_LEFT | GUI::ANCHOR_RIGHT, {100, 60, 400, 90}},
    {"top and bottom stretch with the height", GUI::ANCHOR_TOP | GUI::ANCHOR_BOTTOM, {130, 50, 230, 280}},
    {"left and top keep the top left corner", GUI::ANCHOR_LEFT | GUI::ANCHOR_TOP, {100, 50, 200, 80}},
    {"right and top follow the top right corner", GUI::ANCHOR_RIGHT | GUI::ANCHOR_TOP, {300, 50, 400, 80}},
    {"left and bottom follow the bottom left corner", GUI::ANCHOR_LEFT | GUI::ANCHOR_BOTTOM, {100, 250, 200, 280}},
    {"right and bottom follow the bottom right corner", GUI::ANCHOR_RIGHT | GUI::ANCHOR_BOTTOM, {300, 250, 400, 280}},
    {"all four anchors stretch both ways",
     GUI::ANCHOR_LEFT | GUI::ANCHOR_RIGHT | GUI::ANCHOR_TOP | GUI::ANCHOR_BOTTOM,
     {100, 50, 400, 280}},
    {"left percent keeps the left edge at its share and the width", GUI::LEFT_PERCENT, {150, 60, 250, 90}},
    {"right percent keeps the right edge at its share and the width", GUI::RIGHT_PERCENT, {200, 60, 300, 90}},
    {"both percentages stretch between their shares", GUI::LEFT_PERCENT | GUI::RIGHT_PERCENT, {150, 60, 300, 90}},
    {"left percent and right anchor stretch", GUI::LEFT_PERCENT | GUI::ANCHOR_RIGHT, {150, 60, 400, 90}},
    {"left anchor and right percent stretch", GUI::ANCHOR_LEFT | GUI::RIGHT_PERCENT, {100, 60, 300, 90}},
    {"left percent overrides the left anchor", GUI::LEFT_PERCENT | GUI::ANCHOR_LEFT, {150, 60, 250, 90}},
    {"right percent overrides the right anchor", GUI::RIGHT_PERCENT | GUI::ANCHOR_RIGHT, {200, 60, 300, 90}},
};

TEST(ControlLayout, PlacesAnchoredEdgesForTheNewClientArea)
{
    for (const AnchorCase& row : kAnchorCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.expected,
                  Place(kRegisteredControl, kRegisteredClient, {}, kCurrentControl, kCurrentClient, {}, row.flags));
    }
}

// One layout with neighbours. A side without a neighbour falls back to its anchor flag, or stays
// untied if it has none.
struct NeighbourCase {
    const char* name;
    unsigned flags;
    NeighbourRects then;  // at registration
    NeighbourRects now;   // at layout
    RECT expected;
};

const RECT kLeftNeighbourThen = {20, 50, 60, 80};  // 40 left of the control
// The edge facing the control is now at 110, so the gap of 40 puts the control's left edge at 150.
const RECT kLeftNeighbourNow = {70, 50, 110, 80};
const RECT kRightNeighbourThen = {250, 50, 300, 80};  // 50 right of the control
// 350 - 50 puts the control's right edge at 300.
const RECT kRightNeighbourNow = {350, 50, 400, 80};
const RECT kTopNeighbourThen = {100, 0, 200, 30};  // 20 above the control
// 130 + 20 puts the control's top edge at 150.
const RECT kTopNeighbourNow = {100, 100, 200, 130};
const RECT kBottomNeighbourThen = {100, 120, 200, 150};  // 40 below the control
// 300 - 40 puts the bottom edge at 260; with the top neighbour tied as well, the height becomes
// 260 - 150 = 110.
const RECT kBottomNeighbourNow = {100, 300, 200, 330};

// clang-format off
const NeighbourCase kNeighbourCases[] = {
    {"a left neighbour pulls the left edge and the width along", 0, {kLeftNeighbourThen, {}, {}, {}},
     {kLeftNeighbourNow, {}, {}, {}}, {150, 60, 250, 90}},
    {"a right neighbour pulls the right edge and the width along", 0, {{}, kRightNeighbourThen, {}, {}},
     {{}, kRightNeighbourNow, {}, {}}, {200, 60, 300, 90}},
    {"a top neighbour pulls the top edge and the height along", 0, {{}, {}, kTopNeighbourThen, {}},
     {{}, {}, kTopNeighbourNow, {}}, {130, 150, 230, 180}},
    {"a bottom neighbour pulls the bottom edge and the height along", 0, {{}, {}, {}, kBottomNeighbourThen},
     {{}, {}, {}, kBottomNeighbourNow}, {130, 230, 230, 260}},
    {"a left neighbour overrides the left anchor", GUI::ANCHOR_LEFT, {kLeftNeighbourThen, {}, {}, {}},
     {kLeftNeighbourNow, {}, {}, {}}, {150, 60, 250, 90}},
    {"a left neighbour and the right anchor stretch", GUI::ANCHOR_RIGHT, {kLeftNeighbourThen, {}, {}, {}},
     {kLeftNeighbourNow, {}, {}, {}}, {150, 60, 400, 90}},
    {"neighbours on all sides stretch between them", 0,
     {kLeftNeighbourThen, kRightNeighbourThen, kTopNeighbourThen, kBottomNeighbourThen},
     {kLeftNeighbourNow, kRightNeighbourNow, kTopNeighbourNow, kBottomNeighbourNow}, {150, 150, 300, 260}},
    {"a top neighbour with the bottom anchor stretch", GUI::ANCHOR_BOTTOM, {{}, {}, kTopNeighbourThen, {}},
     {{}, {}, kTopNeighbourNow, {}}, {130, 150, 230, 280}},
};
// clang-format on

TEST(ControlLayout, PlacesEdgesTiedToNeighboursWhereTheNeighboursAreNow)
{
    for (const NeighbourCase& row : kNeighbourCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.expected, Place(kRegisteredControl, kRegisteredClient, row.then, kCurrentControl,
                                      kCurrentClient, row.now, row.flags));
    }
}

// The same control rectangle serves as registered and current place, so a movement comes from the
// percentage itself. Shares are whole percents, so the first layout can shift a control even when
// the client keeps its size: left 101 is stored as 74, and 400 - 400 * 74 / 100 = 104.
struct PercentCase {
    const char* name;
    RECT control;  // registered, and still there
    RECT registeredClient;
    RECT currentClient;
    unsigned flags;
    RECT expected;
};

// clang-format off
const PercentCase kPercentCases[] = {
    {"left 100 in 400 sits at 200 in 800", {100, 50, 200, 80}, {0, 0, 400, 300}, {0, 0, 800, 300},
     GUI::LEFT_PERCENT, {200, 50, 300, 80}},
    {"left 101 in 400 moves to 104 at the first layout", {101, 50, 201, 80}, {0, 0, 400, 300}, {0, 0, 400, 300},
     GUI::LEFT_PERCENT, {104, 50, 204, 80}},
    {"right 301 in 400 moves to 300 at the first layout", {201, 50, 301, 80}, {0, 0, 400, 300}, {0, 0, 400, 300},
     GUI::RIGHT_PERCENT, {200, 50, 300, 80}},
    {"right 200 in 400 sits at 150 in 300", {100, 50, 200, 80}, {0, 0, 400, 300}, {0, 0, 300, 300},
     GUI::RIGHT_PERCENT, {50, 50, 150, 80}},
};
// clang-format on

TEST(ControlLayout, PercentagesFollowTheClientWidthWithTruncation)
{
    for (const PercentCase& row : kPercentCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.expected,
                  Place(row.control, row.registeredClient, {}, row.control, row.currentClient, {}, row.flags));
    }
}

}  // namespace
