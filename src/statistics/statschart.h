#pragma once

#include "cstats.h"

#include <QList>
#include <QString>
#include <QStringList>

// The arithmetic of the statistics pane's drawing, apart from the painting so that each rule can
// be checked on its own.
namespace StatsChart {

// How far the charts move up at the larger interface scales, in scaled units.
int heightOffset(double scale);

// The distance between two grid lines of a line or bar chart, in counts: a step above 1 is raised
// to one significant digit (1.5 gives 2, 23.4 gives 30, 150 gives 200).
double roundStep(double step);
double scaleStep(int maxCount);
// The eight labels of the scale, from 0 upwards.
QStringList scaleLabels(int maxCount);

// The width of one entry's slot in a plot `plotWidth` wide; at least 20 so labels stay readable.
int slotWidth(int plotWidth, int entries);
// How many entries fit into the plot; the rest are not drawn.
int barsThatFit(int plotWidth, int entries);
// The 3D depth of a bar or line of the given width.
int depthOf(int barWidth);

// The number of decade lines a single-number column of that length shows.
int decadeLines(double barLength);

struct PieSlice {
    int entry = 0;   // also the index of its colour
    int start = 0;   // sixteenths of a degree
    int span = 0;
    int legend = 0;  // the legend line's distance above the chart
};
// The slices of a pie, in entry order; entries below one count get neither slice nor legend line.
QList<PieSlice> pieSlices(const QList<itemSet>& entries, int total);

// The width of everything the pane draws for the set, before scaling.
int contentWidth(const QList<itemStats>& items);

} // namespace StatsChart
