/*
 * Measures how legible drawn colours are: channels are linearised, weighted into a relative
 * luminance and compared as a ratio, while pixel counts over an area give its dominant colour and
 * its strongest contrast.
 */
#include "legibility.h"

#include <QHash>

#include <cmath>
#include <utility>

namespace ZRTest {

namespace {

double channel(int value)
{
    const double v = value / 255.0;
    // Turns an 8-bit sRGB channel into linear light: dark values follow a straight line, the rest
    // a power curve.
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c)
{
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

QHash<QRgb, int> histogram(const QImage& picture, const QRect& area)
{
    QHash<QRgb, int> counts;
    // The area is clipped to the picture and alpha is forced opaque, so a colour counts once
    // whatever its transparency.
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[picture.pixel(x, y) | 0xff000000u];
    }
    return counts;
}

QRgb mostFrequent(const QHash<QRgb, int>& counts)
{
    QRgb best = 0;
    int bestCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // Ties go to the smaller colour value, so the result does not depend on hash order; an
        // empty histogram gives black.
        if (it.value() > bestCount || (it.value() == bestCount && it.key() < best)) {
            best = it.key();
            bestCount = it.value();
        }
    }
    return best;
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    double x = luminance(a);
    double y = luminance(b);
    if (x < y)
        std::swap(x, y);
    // White on black: (1 + 0.05) / (0 + 0.05) = 21.
    return (x + 0.05) / (y + 0.05);
}

QColor dominantColour(const QImage& picture, const QRect& area)
{
    return QColor(mostFrequent(histogram(picture, area)));
}

double inkContrast(const QImage& picture, const QRect& area)
{
    const QHash<QRgb, int> counts = histogram(picture, area);
    const QColor background(mostFrequent(counts));
    // Starts at 1, the background against itself, which is also the result for an empty area.
    double most = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        most = std::max(most, contrastRatio(QColor(it.key()), background));
    return most;
}

} // namespace ZRTest
