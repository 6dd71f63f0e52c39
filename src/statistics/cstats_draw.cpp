/*
 * Paints the statistics pane. paintEvent walks the results in order and gives each one a strip
 * that starts further right by twice the widths of all earlier results. It clips to that strip and
 * passes it to drawSingle, drawPie or drawPlot, chosen by the result's distribution flag and kind.
 * All drawing uses unscaled units after the painter is scaled by scaleFactor, with cy as the
 * pane's centre line raised by the chart's height offset. Column fills come from colourPair and
 * pie slices from sliceColour, which caches one colour per slice index. After painting, the widget
 * resizes itself to the scaled content width of the current set.
 */
#include "cstats.h"

#include "appsettings.h"
#include "datafile.h"
#include "statschart.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygon>
#include <QRadialGradient>

namespace {

// Fixed colours for the plot frame, grid, scale, decade lines and the outline of a line chart's
// first point.
const QColor kAxis(76, 76, 76);
const QColor kGrid(218, 218, 218);
const QColor kPlotBack(242, 242, 242);
const QColor kPlotBorder(205, 205, 205);
const QColor kDecade(205, 205, 205);
const QColor kFirstPoint(40, 96, 178);

// The band of line and bar charts, relative to the pane's centre line.
constexpr int kBandTop = 95;
constexpr int kBandBottom = 55;

// Copies the application font with its size set in pixels, so text scales with the painter's scale
// like everything else drawn.
QFont pixelFont(int pixels)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

// Only a distribution of line or bar kind counts as a plot; a pie or a single value does not.
bool isPlot(const CStats::listValDiag& result)
{
    return result.isDistribution == 1 && (result.kind == CStats::KIND_LINE || result.kind == CStats::KIND_BAR);
}

// The place of a result's name (and value) under its column or pie: the result's strip and half
// of the gaps at either side, down to well above the pane's bottom.
QRect labelSlot(int x, int w, int cy)
{
    // For x = 15, w = 20 and cy = 200 the slot spans x from 10 to 125 and y from 260 to 324, so it
    // reaches 5 units past each side of the strip's clip.
    return QRect(x - 5, cy + 60, 2 * w + 75, 64);
}

// Draws a label inside its slot, centred: a long name wraps at its words, and a line that still
// does not fit (a long number) is written smaller, so that no edge cuts a letter off.
void drawLabel(QPainter& painter, const QRect& slot, const QString& text)
{
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    QFont font = painter.font();
    // Shrinks the font one pixel at a time from the painter's size until the wrapped text fits.
    // The loop stops after 9 pixels, so if nothing fits, 9 is used and the clip cuts the overflow.
    for (int pixels = font.pixelSize(); pixels > 8; --pixels) {
        font.setPixelSize(pixels);
        const QRect needed = QFontMetrics(font).boundingRect(slot, flags, text);
        if (needed.width() <= slot.width() && needed.height() <= slot.height())
            break;
    }
    // save and restore keep the smaller font and the clip from reaching the caller's later
    // drawing, while the caller's pen colour (red for a failure) is used.
    painter.save();
    painter.setFont(font);
    painter.setClipRect(slot);
    painter.drawText(slot, flags, text);
    painter.restore();
}

} // namespace

// Falls back to 1 when there is no collection or settings, or when the factor is zero or negative,
// so the painter scale and the division in paintEvent always get a positive factor.
double CStats::scaleFactor() const
{
    const double s = collection && collection->settings ? collection->settings->sizeFactor : 1.0;
    return s > 0 ? s : 1.0;
}

QPair<QColor, QColor> CStats::colourPair(int colour) const
{
    // Colours come from stored sets and the manager's combo; anything else takes the first pair.
    return palette.value(colour >= 0 && colour < palette.size() ? colour : 0);
}

// Grows the cached list with random colours until it covers the asked index, so slice index n
// keeps the same colour on every repaint.
QColor CStats::sliceColour(int index)
{
    while (sliceColours.size() <= index) {
        const int r = int(colourSource.bounded(255));
        const int g = int(colourSource.bounded(255));
        const int b = int(colourSource.bounded(255));
        sliceColours.append(qRgb(r, g, b));
    }
    return QColor::fromRgba(sliceColours.at(qMax(index, 0)));
}

void CStats::paintEvent(QPaintEvent*)
{
    // Nothing is painted while a calculation is pending.
    if (calcPending)
        return;
    const double s = scaleFactor();
    const int cy = height() / 2 - StatsChart::heightOffset(s);
    // The widget height converted to unscaled units, plus one to cover rounding, so every clip
    // reaches the bottom edge.
    const int fullHeight = int(height() / s) + 1;

    QPainter painter(viewport());
    painter.scale(s, s);
    painter.setFont(pixelFont(13));
    painter.setPen(Qt::black);

    int before = 0;
    for (int i = 0; i < results.size(); ++i) {
        const listValDiag& result = results.at(i);
        const int w = result.width;
        // Each result starts 75 units after the previous one, plus twice the widths of all earlier
        // results. With widths 20 and 30, results 0, 1 and 2 start at 15, 130 and 265.
        const int x = 15 + 75 * i + 2 * before;
        painter.save();
        // A plot's clip starts 7 units left of x, where its scale labels sit; the other kinds are
        // clipped to the strip from x.
        if (isPlot(result))
            painter.setClipRect(QRect(x - 7, 0, 2 * w + 67, fullHeight));
        else
            painter.setClipRect(QRect(x, 0, 2 * w + 65, fullHeight));
        // A distribution of any other kind gets its strip and clip but draws nothing.
        if (result.isDistribution == 0)
            drawSingle(painter, result, x, cy);
        else if (result.kind == KIND_PIE)
            drawPie(painter, result, x, cy);
        else if (isPlot(result))
            drawPlot(painter, result, x, cy);
        // Restoring drops this result's clip before the next strip is set.
        painter.restore();
        before += w;
    }
    painter.end();

    // A set without items has no last width to add: its content is the left margin alone.
    const QList<itemStats> none;
    const QList<itemStats>& items = currentSet >= 0 && currentSet < sets.size() ? sets.at(currentSet).items : none;
    // Recomputed on every paint; the comparison keeps an unchanged width from resizing the widget
    // again.
    contentWidth = StatsChart::contentWidth(items);
    const int wanted = int(contentWidth * s);
    if (width() != wanted)
        resize(wanted, height());
}

// Draws a single value as a column standing on the band's bottom line, bar length units tall, with
// its name and value below.
void CStats::drawSingle(QPainter& painter, const listValDiag& result, int x, int cy)
{
    const int w = result.width;
    const int X = x + w;
    const int length = int(result.barLength);
    const int base = cy + kBandBottom;
    const int column = int(columnWidth);
    // Styles 1 and 3 draw a 3D column, and any other style a flat one; styles 2 and 3 also add
    // decade lines.
    if (result.style == 1 || result.style == 3)
        draw3DColumn(&painter, X, base - length, result.colour, length, column);
    else
        draw2DColumn(&painter, X, base - length, result.colour, length, column);
    if (result.style == 2 || result.style == 3) {
        painter.setPen(kDecade);
        // decadeLines derives the count from the bar length; the lines are 15 units apart,
        // counting up from the base.
        for (int k = 1; k <= StatsChart::decadeLines(result.barLength); ++k)
            painter.drawLine(X + 2, base - 15 * k, X + 58, base - 15 * k);
    }
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // A failed script has no number: its label, with the error mark in the number's place, is red.
    if (result.failed)
        painter.setPen(Qt::red);
    drawLabel(painter, labelSlot(x, w, cy), result.name + QLatin1Char('\n') + result.valueText);
}

void CStats::drawPie(QPainter& painter, const listValDiag& result, int x, int cy)
{
    const int w = result.width;
    const int X = x + w;
    painter.setPen(Qt::black);
    drawLabel(painter, labelSlot(x, w, cy), result.name);

    // pieSlices supplies each slice's start angle, span, legend offset and entry index; the entry
    // index selects the slice's colour and legend text.
    const QList<StatsChart::PieSlice> slices = StatsChart::pieSlices(result.entries, result.total);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The 3D pie is stacked from the bottom layer up; the legend goes with the first layer.
    const int layers = result.style == 1 ? 7 : 1;
    for (int k = 0; k < layers; ++k) {
        for (const StatsChart::PieSlice& slice : slices) {
            const QColor colour = sliceColour(slice.entry);
            if (result.style == 1) {
                QRadialGradient gradient(QPointF(X + 30, cy + 15), 120);
                gradient.setColorAt(0, colour);
                gradient.setColorAt(1, Qt::white);
                painter.setBrush(gradient);
                painter.setPen(colour);
                // Each layer sits one unit higher than the one before, so seven overlapping pies
                // form the side of the 3D pie, and the top layer (k = 6) is drawn last.
                painter.drawPie(QRect(X - 20, cy - 25 - k, 100, 80), slice.start, slice.span);
            } else {
                QRadialGradient gradient(QPointF(X + 35, cy + 10), 60);
                // The flat pie shades each slice from its hue and saturation at full brightness in
                // the middle out to its own colour.
                gradient.setColorAt(0, QColor::fromHsv(colour.hsvHue(), colour.hsvSaturation(), 255));
                gradient.setColorAt(1, colour);
                painter.setBrush(gradient);
                painter.setPen(Qt::white);
                painter.drawPie(QRect(X - 15, cy - 37, 95, 95), slice.start, slice.span);
            }
            // The legend is drawn only on the first pass: a 10-unit swatch plus the entry's label
            // and count, placed at the slice's legend offset.
            if (k != 0)
                continue;
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(Qt::black);
            painter.setBrush(colour);
            painter.drawRect(x, cy - 20 - slice.legend, 10, 10);
            const itemSet& entry = result.entries.at(slice.entry);
            painter.drawText(QPoint(x + 15, cy - 10 - slice.legend),
                             entry.label + QStringLiteral(" (") + QString::number(entry.count) + QLatin1Char(')'));
            painter.restore();
        }
    }
    // Style 2 covers the middle of the flat pie with a white disc, which turns it into a ring.
    if (result.style == 2) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRect(X + 8, cy - 14, 49, 49));
    }
    // The antialiasing and brush are reset here because this method does not save the painter
    // state.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
}

void CStats::drawPlot(QPainter& painter, const listValDiag& result, int x, int cy)
{
    const int w = result.width;
    const int n = result.entries.size();
    const int left = x + 28;
    const int plotWidth = 2 * w + 32;
    const int top = cy - kBandTop;
    const int bottom = cy + kBandBottom;
    // slot is the horizontal pitch per entry, taken from slotWidth, and every bar is half a slot
    // wide.
    const int slot = StatsChart::slotWidth(plotWidth, n);
    const int barWidth = slot / 2;
    // Only style 1 has a depth d, which moves the background and grid up and to the right for a 3D
    // look.
    const int d = result.style == 1 ? StatsChart::depthOf(barWidth) : 0;
    const QPair<QColor, QColor> colours = colourPair(result.colour);

    painter.setPen(Qt::black);
    painter.drawText(QRect(left - 20, top - 35, 2 * w + 67, 30), Qt::AlignHCenter | Qt::AlignTop, result.name);

    painter.setPen(kPlotBorder);
    painter.setBrush(kPlotBack);
    // The background covers the whole 150-unit band and is slot * n wide.
    painter.drawRect(left + d, top - d, slot * n, 150);
    painter.setBrush(Qt::NoBrush);
    if (d > 0)
        painter.drawLine(left, top, left + d, top - d);

    painter.setPen(kAxis);
    painter.drawLine(left, top, left, bottom);

    // An empty distribution has no scale: its step of 0 would divide by zero.
    const bool scaled = result.maxCount > 0;
    if (scaled) {
        const QStringList labels = StatsChart::scaleLabels(result.maxCount);
        painter.setFont(pixelFont(10));
        // Eight scale lines, 20 units apart from the bottom up; scaleLabels is read at indices 0
        // to 7.
        for (int k = 0; k <= 7; ++k) {
            const int y = bottom - 20 * k;
            painter.setPen(kGrid);
            if (d > 0) {
                painter.drawLine(left, y, left + d, y - d);
                painter.drawLine(left + d, y - d, left + slot * n + d, y - d);
            } else {
                painter.drawLine(left, y, left + slot * n, y);
            }
            painter.setPen(kAxis);
            painter.drawLine(left - 5, y, left, y);
            // Minor ticks 5, 10 and 15 units above each major line, plus one on the line itself.
            for (int minor = 0; minor < 20; minor += 5)
                painter.drawLine(left - 2, y - minor, left, y - minor);
            painter.setPen(Qt::black);
            painter.drawText(QRect(left - 38, y - 6, 31, 16), Qt::AlignRight | Qt::AlignTop, labels.at(k));
        }
        painter.setFont(pixelFont(13));
    }
    painter.setPen(kAxis);
    // The base line is drawn even for an empty distribution, and it is at least one slot long.
    painter.drawLine(left, bottom, left + slot * qMax(n, 1), bottom);
    if (!scaled)
        return;

    // Maps counts to units so that 7.5 scale steps fill the 150-unit band. With a step of 10, unit
    // is 2, and a count of 30 stands 60 units tall.
    const double unit = 150.0 / (7.5 * StatsChart::scaleStep(result.maxCount));
    QLinearGradient band(0, bottom, 0, top);
    band.setColorAt(0, colours.first);
    band.setColorAt(1, colours.second);
    // Only as many entries as barsThatFit allows are drawn; later entries are left out.
    const int shown = StatsChart::barsThatFit(plotWidth, n);
    QPointF previous;
    for (int j = 0; j < shown; ++j) {
        const itemSet& entry = result.entries.at(j);
        const int e = left + j * slot;
        const int m = e + barWidth;
        const int height = int(entry.count * unit);
        painter.setPen(kAxis);
        painter.drawLine(m, bottom, m, bottom + 5);
        for (int q = 0; q < 4; ++q)
            painter.drawLine(e + q * slot / 4, bottom, e + q * slot / 4, bottom + 2);
        QString label = entry.label;
        // Line breaks are removed so the rotated label stays on one line.
        label.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        painter.setPen(Qt::black);
        // The label reads upward and is right-aligned in a 200-long box that runs from bottom +
        // 208 up to bottom + 8, so its text ends just under the axis.
        drawRotateRightText(&painter, m - 5, bottom + 208, 200, 18, label, Qt::AlignRight | Qt::AlignVCenter);
        const QString count = QString::number(entry.count);

        // A bar column is centred on the slot's middle m, with its count above it. Any style other
        // than 0 or 1 draws neither the column nor the count, only the ticks and label.
        if (result.kind == KIND_BAR) {
            if (result.style == 0)
                draw2DColumn(&painter, m - barWidth / 2, bottom - height, result.colour, height, barWidth);
            else if (result.style == 1)
                draw3DColumn(&painter, m - barWidth / 2, bottom - height, result.colour, height, barWidth);
            else
                continue;
            painter.setPen(Qt::black);
            painter.setBrush(Qt::NoBrush);
            const int raise = result.style == 0 ? 20 : 25;
            const int shift = result.style == 0 ? 45 : 42;
            painter.drawText(QRect(m - shift, bottom - height - raise, 90, 18), Qt::AlignCenter, count);
            continue;
        }

        // Line charts shift the count and the point by half the depth, matching the shifted grid.
        painter.setPen(Qt::black);
        painter.drawText(QRect(m - 43 + d / 2, bottom - height - 20 - d / 2, 90, 18), Qt::AlignCenter, count);
        const QPointF point(m - 1 + d / 2, bottom - height - d / 2);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        // From the second entry on, the segment from the previous point is drawn, filled down to
        // the base line in style 2, and the previous point is redrawn over the segment's end.
        if (j > 0) {
            if (result.style == 2) {
                const QPolygonF area({QPointF(previous.x(), bottom), previous, point, QPointF(point.x(), bottom)});
                painter.setPen(QPen(colours.first, 1));
                painter.setBrush(colours.first);
                painter.drawPolygon(area);
            }
            painter.setPen(QPen(QBrush(band), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawLine(previous, point);
            painter.setPen(QPen(QBrush(band), 1));
            painter.setBrush(band);
            painter.drawEllipse(previous, 2.5, 2.5);
        }
        // The first point's outline uses its own fixed colour; later points use the band gradient.
        painter.setPen(j == 0 ? QPen(kFirstPoint, 1) : QPen(QBrush(band), 1));
        painter.setBrush(band);
        painter.drawEllipse(point, 2.5, 2.5);
        painter.restore();
        // Kept so the next entry can join its segment to this point.
        previous = point;
    }
    painter.setBrush(Qt::NoBrush);
}

// The gradient is tied to the pane's middle and band rather than to the column, so columns of
// different heights share one shading.
void CStats::draw2DColumn(QPainter* painter, int x, int y, int colour, int height, int width)
{
    const QPair<QColor, QColor> colours = colourPair(colour);
    const int middle = this->height() / 2;
    QLinearGradient gradient(0, middle - kBandTop, 0, middle + kBandBottom);
    gradient.setColorAt(0, colours.second);
    gradient.setColorAt(1, colours.first);
    painter->setPen(Qt::black);
    painter->setBrush(gradient);
    painter->drawRect(x, y, width, height);
    painter->setBrush(Qt::NoBrush);
}

// Draws the front, a top face leaning d units up and right, and a right side face. It then
// overlays translucent light-to-dark gradients on each face to shade it.
void CStats::draw3DColumn(QPainter* painter, int x, int y, int colour, int height, int width)
{
    const QPair<QColor, QColor> colours = colourPair(colour);
    const int d = StatsChart::depthOf(width);
    const QPolygon topFace({QPoint(x, y), QPoint(x + d, y - d), QPoint(x + width + d, y - d), QPoint(x + width, y)});
    const QPolygon sideFace({QPoint(x + width, y + height), QPoint(x + width, y), QPoint(x + width + d, y - d),
                             QPoint(x + width + d, y + height - d)});
    painter->setPen(Qt::black);

    // The fill runs 150 units up from the column's foot, so a short column shows only the lower
    // end of the gradient.
    QLinearGradient fill(0, y + height - 150, 0, y + height);
    fill.setColorAt(0, colours.second);
    fill.setColorAt(1, colours.first);
    painter->setBrush(fill);
    painter->drawRect(x, y, width, height);
    painter->drawPolygon(topFace);
    painter->drawPolygon(sideFace);

    const QColor light(255, 255, 255, 20);
    const QColor dark(0, 0, 0, 60);
    QLinearGradient across(x, 0, x + width, 0);
    across.setColorAt(0, light);
    across.setColorAt(1, dark);
    painter->setBrush(across);
    painter->drawRect(x, y, width, height);
    QLinearGradient diagonal(x, y, x + width + d, y - d);
    diagonal.setColorAt(0, light);
    diagonal.setColorAt(1, dark);
    painter->setBrush(diagonal);
    painter->drawPolygon(topFace);
    QLinearGradient down(0, y - height - 100, 0, y + height);
    down.setColorAt(0, light);
    down.setColorAt(1, dark);
    painter->setBrush(down);
    painter->drawPolygon(sideFace);
    painter->setBrush(Qt::NoBrush);
}

// After rotating by 270 degrees, the rectangle's corner (-y, x) lands at (x, y): its length runs
// upward from y and its thickness runs to the right of x.
void CStats::drawRotateRightText(QPainter* painter, int x, int y, int length, int thickness, QString& text, int flags)
{
    painter->save();
    painter->rotate(270);
    painter->drawText(QRect(-y, x, length, thickness), flags, text);
    painter->restore();
}
