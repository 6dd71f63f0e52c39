#include "cardpages.h"

#include <QtGlobal>

namespace CardPages {

Geometry geometry(const QRect& paper)
{
    Geometry g;
    const int w = paper.width();
    // Whole scales keep the card's one-pixel lines sharp on high-resolution paper.
    g.scale = (w - 400) / cardWidth;
    // Paper under 1260 pixels across (a screen-resolution printer) would get the scale 0 and
    // divide by it: such paper gets the fractional scale instead.
    if (g.scale <= 0)
        g.scale = double(w - 400) / cardWidth;
    if (g.scale <= 0)
        g.scale = double(w) / cardWidth;
    if (g.scale <= 0)
        g.scale = 1;
    g.step = qMax(1, int((paper.height() - 1000) / g.scale));
    g.x = int((paper.left() + 100) / g.scale);
    g.y = int((paper.top() + 100) / g.scale);
    return g;
}

int pageCount(int contentHeight, int step)
{
    if (contentHeight <= 0 || step <= 0)
        return 0;
    return (step + contentHeight - 1) / step;
}

} // namespace CardPages
