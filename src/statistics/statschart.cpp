/*
 * Plain arithmetic behind the statistics pane's charts: grid steps and scale labels, bar slot
 * widths and counts, 3D depth, decade lines, pie slices in sixteenths of a degree, and the total
 * width drawn.
 */
#include "statschart.h"

#include <cmath>

namespace StatsChart {

int heightOffset(double scale)
{
    if (scale == 1.5)
        return 60;
    if (scale == 2.0)
        return 120;
    return 0;
}

double roundStep(double step)
{
    // Steps of 1 or less, NaN and infinities come back unchanged.
    if (!(step > 1.0) || !std::isfinite(step))
        return step;
    const double whole = std::floor(step);
    double p = 1.0;
    // p becomes the largest power of ten not above the whole part: 23.4 gives 23, p 10 and leading
    // digit 2, and since 23.4 is not 20 the result is 30; 200 stays 200.
    while (p * 10.0 <= whole)
        p *= 10.0;
    const double leading = std::floor(whole / p);
    return step == leading * p ? step : (leading + 1.0) * p;
}

double scaleStep(int maxCount)
{
    // About seven and a half steps span the largest count: 75 gives 10, and the labels run 0 to
    // 70.
    return roundStep(maxCount / 7.5);
}

QStringList scaleLabels(int maxCount)
{
    const double step = scaleStep(maxCount);
    QStringList labels;
    for (int k = 0; k <= 7; ++k) {
        QString text = QString::number(k * step, 'g', 6);
        const int point = text.indexOf(QLatin1Char('.'));
        // Small scales keep one decimal: a maxCount of 7 gives step 0.9333, and label 1 is cut
        // from "0.933333" to "0.9".
        if (maxCount <= 20 && point >= 0)
            text.truncate(point + 2);
        labels << text;
    }
    return labels;
}

int slotWidth(int plotWidth, int entries)
{
    if (entries <= 0)
        return plotWidth;
    // Example: 600 wide with 50 entries gives 12, raised to 20.
    return qMax(20, plotWidth / entries);
}

int barsThatFit(int plotWidth, int entries)
{
    const int slot = slotWidth(plotWidth, entries);
    if (slot <= 0)
        return 0;
    // Continuing the example, 600 / 20 fits 30 bars, below the 50 entries.
    return qBound(0, plotWidth / slot, qMax(entries, 0));
}

int depthOf(int barWidth)
{
    // Example: a 30-wide bar gets depth 5; 6 gives the minimum 2, and 90 gives the maximum 10.
    return qBound(2, barWidth / 6, 10);
}

int decadeLines(double barLength)
{
    int lines = 0;
    // One line for each whole 15 units, at most ten: 50 gives 3.
    for (int k = 1; k <= 10 && barLength / 15.0 >= k; ++k)
        ++lines;
    return lines;
}

QList<PieSlice> pieSlices(const QList<itemSet>& entries, int total)
{
    QList<PieSlice> slices;
    if (total <= 0)
        return slices;
    double percent = 0.0;
    int legend = 35;
    for (int j = 0; j < entries.size(); ++j) {
        const int count = entries.at(j).count;
        if (count < 1)
            continue;
        const double span = count * 100.0 / total;
        PieSlice slice;
        slice.entry = j;
        // Percent × 3.6 is degrees and × 16 is sixteenths: a quarter share spans 90° or 1440. The
        // running percent stays a double, so truncation does not pile up; each drawn slice moves
        // the legend 15 higher, starting at 35.
        slice.start = int(percent * 3.6 * 16);
        slice.span = int(span * 3.6 * 16);
        slice.legend = legend;
        slices << slice;
        percent += span;
        legend += 15;
    }
    return slices;
}

int contentWidth(const QList<itemStats>& items)
{
    int widths = 0;
    for (const itemStats& item : items)
        widths += item.width;
    // 15, plus 75 for each item, plus twice the item widths.
    return 15 + 75 * items.size() + 2 * widths;
}

} // namespace StatsChart
