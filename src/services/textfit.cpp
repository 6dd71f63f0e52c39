#include "textfit.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <QVector>

namespace {

// Where each line starts when the text is wrapped to the width, and how wide it is.
void layOut(const QString& text, const QFont& font, int width, const QPaintDevice* device, QVector<int>* starts,
            QVector<qreal>* widths)
{
    QTextLayout layout(text, font, const_cast<QPaintDevice*>(device));
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        starts->append(line.textStart());
        widths->append(line.naturalTextWidth());
    }
    layout.endLayout();
}

} // namespace

QString fitTextToBox(const QString& text, const QFont& font, int width, int height, int lineSpacing,
                     const QPaintDevice* device)
{
    QVector<int> lineStarts;
    QVector<qreal> lineWidths;
    layOut(text, font, width, device, &lineStarts, &lineWidths);

    int accepted = 0;
    while (accepted < lineStarts.size() && (accepted + 1) * lineSpacing <= height)
        ++accepted;
    accepted = qMax(1, accepted);
    // A word wider than the box cannot wrap; drawn as it is the box's edge would cut it without a
    // trace (a date 01/01/2000 reading as 01/01/20), so the text is elided from that line on.
    int cutLine = -1;
    for (int i = 0; i < qMin(accepted, lineStarts.size()); ++i) {
        if (lineWidths[i] > width) {
            cutLine = i;
            break;
        }
    }
    if (cutLine < 0) {
        if (lineStarts.size() <= accepted)
            return text;
        cutLine = accepted - 1;
    }
    const int cut = lineStarts[cutLine];
    const QFontMetrics metrics(font, const_cast<QPaintDevice*>(device));
    // The last line is elided a little short of the width, and its spaces do not break: a view
    // that lays the text out with slightly other metrics (rich text in a label) would otherwise
    // wrap it once more and cut off the ellipsis with the words after the break. A line that
    // still wraps (at a "/" in a word) gives up letters before the ellipsis until it does not.
    QString last = metrics.elidedText(text.mid(cut), Qt::ElideRight, width - width / 50 - 1);
    last.replace(QLatin1Char(' '), QChar(0x00A0));
    for (;;) {
        QVector<int> starts;
        QVector<qreal> widths;
        layOut(last, font, width, device, &starts, &widths);
        if (starts.size() <= 1 || last.size() <= 1)
            break;
        last.remove(last.size() - 2, 1);
    }
    return text.left(cut) + last;
}
