#include "textfit.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <QVector>

QString fitTextToBox(const QString& text, const QFont& font, int width, int height, int lineSpacing,
                     const QPaintDevice* device)
{
    QTextLayout layout(text, font, const_cast<QPaintDevice*>(device));
    layout.beginLayout();
    QVector<int> lineStarts;
    QVector<qreal> lineWidths;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lineStarts.append(line.textStart());
        lineWidths.append(line.naturalTextWidth());
    }
    layout.endLayout();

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
    return text.left(cut) + metrics.elidedText(text.mid(cut), Qt::ElideRight, width);
}
