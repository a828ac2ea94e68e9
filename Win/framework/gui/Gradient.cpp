#include "Gradient.h"

#include <algorithm>
#include <cstdint>

namespace GUI {

namespace {

constexpr std::int64_t kFullWeight = 65536;

BYTE BlendChannel(BYTE a, BYTE b, int weight)
{
    const std::int64_t blended = (a * std::int64_t{weight} + b * (kFullWeight - weight)) / kFullWeight;
    return static_cast<BYTE>(std::clamp<std::int64_t>(blended, 0, 255));
}

// The weight of the top colour in row `y` of a gradient whose first row is `top`: 65536
// in the first row, falling by 65536 / height per row.
int GradientTopWeight(int top, int y, int height)
{
    return static_cast<int>((std::int64_t{top} - y) * kFullWeight / height + kFullWeight);
}

}  // namespace

COLORREF BlendColors(COLORREF a, COLORREF b, int weight)
{
    return RGB(BlendChannel(GetRValue(a), GetRValue(b), weight), BlendChannel(GetGValue(a), GetGValue(b), weight),
               BlendChannel(GetBValue(a), GetBValue(b), weight));
}

void FillVerticalGradient(CDC* dc, const RECT& rect, COLORREF top, COLORREF bottom)
{
    if (::IsRectEmpty(&rect))
        return;
    const int height = std::max(1, static_cast<int>(rect.bottom - rect.top));
    RECT painted = rect;
    RECT clipBox = {};
    dc->GetClipBox(&clipBox);
    if (!::IsRectEmpty(&clipBox))
        ::IntersectRect(&painted, &rect, &clipBox);
    for (int y = painted.top; y < painted.bottom; ++y) {
        const RECT row = {painted.left, y, painted.right, y + 1};
        dc->FillSolidRect(&row, BlendColors(top, bottom, GradientTopWeight(rect.top, y, height)));
    }
}

}  // namespace GUI
