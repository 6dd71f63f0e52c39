#pragma once

#include <QRect>

// How item cards are cut into printed pages. A card is laid out 860 pixels wide, painted with a
// scale that fits it across the paper and cut into page-high slices that repeat 30 card pixels
// of their neighbours above and below.
namespace CardPages {

constexpr int cardWidth = 860;
constexpr int overlap = 30;

struct Geometry {
    double scale = 1;  // printer pixels per card pixel
    int step = 1;      // card pixels one page shows
    int x = 0;         // card-pixel offsets of the slice on the page
    int y = 0;
};

// The geometry for a paper rectangle in printer pixels (QPrinter::paperRect). A4 at 300 dpi gives
// the scale 2, a step of 1254 and offsets of 50.
Geometry geometry(const QRect& paper);
// Pages a card of this height takes: at least one per started step.
int pageCount(int contentHeight, int step);

} // namespace CardPages
