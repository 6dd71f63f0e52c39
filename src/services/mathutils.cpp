#include "mathutils.h"

#include <cmath>

double cround(double x, int n)
{
    double s = 1.0;
    // Repeated multiplication rather than pow() keeps the results the report pages were laid out with.
    for (int i = 0; i < n; ++i)
        s *= 10.0;
    for (int i = 0; i < -n; ++i)
        s /= 10.0;
    return std::floor(x * s + 0.5) / s;
}

double findAngleBetweenVectors(QPointF* centre, QPointF* p1, QPointF* p2)
{
    if (*p1 == *centre || *p2 == *centre)
        return 0;
    // Angles are measured from the y axis towards the x axis, hence x first.
    const double a1 = std::atan2(p1->x() - centre->x(), p1->y() - centre->y());
    const double a2 = std::atan2(p2->x() - centre->x(), p2->y() - centre->y());
    int d = int(std::floor((a2 - a1) * 180.0 / M_PI + 0.5));
    if (d < 0)
        d += 360;
    return d;
}

double calcFitScale(int width, int height, int boxWidth, int boxHeight, int& offsetX, int& offsetY)
{
    const double sx = double(boxWidth) / double(width);
    const double sy = double(boxHeight) / double(height);
    const double scale = sx < sy ? sx : sy;
    const double ox = (boxWidth - width * scale) * 0.5;
    const double oy = (boxHeight - height * scale) * 0.5;
    // A zero-sized picture gives an infinite or undefined offset; converting that to int is
    // undefined behaviour, so such offsets become 0.
    offsetX = std::isfinite(ox) && std::fabs(ox) < 2147483647.0 ? int(ox) : 0;
    offsetY = std::isfinite(oy) && std::fabs(oy) < 2147483647.0 ? int(oy) : 0;
    return scale;
}
