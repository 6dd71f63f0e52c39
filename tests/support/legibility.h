#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

namespace ZRTest {

// The contrast ratio of two colours as accessibility guidelines define it: 1 for equal colours,
// 21 for black on white; 4.5 is the least that body text needs.
double contrastRatio(const QColor& a, const QColor& b);

// The colour that covers most of an area of a picture: the background of a row, a box, a button.
QColor dominantColour(const QImage& picture, const QRect& area);

// How strongly the most contrasting pixel of an area stands out from the area's dominant colour.
// For an area that holds text this is the contrast of the text with its background; an area drawn
// in one colour gives 1.
double inkContrast(const QImage& picture, const QRect& area);

} // namespace ZRTest
