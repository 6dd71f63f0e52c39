#pragma once

// Page items the way a report file holds them: an unscaled frame at a box of page units that
// owns one content item, appended on top of the page.

#include "repage.h"
#include "repageitem.h"
#include "reportstyle.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QProcess>
#include <QRectF>
#include <QStandardPaths>
#include <QString>
#include <QtMath>

namespace ReportFrames {

inline QPainterPath rectPath(double w, double h)
{
    QPainterPath p;
    p.addRect(0, 0, w, h);
    return p;
}

// Returns the content item; its parent is the frame.
inline CREPageItem* addFrame(CREPage* page, int kind, QRectF box, const QString& fieldId = QString())
{
    auto* frame = new CREPageItem(page->collection);
    frame->type = CREPageItem::KIND_FRAME;
    frame->setShape(rectPath(box.width(), box.height()));
    frame->setBoundSize(box.size());
    frame->translate(box.x(), box.y());
    auto* content = new CREPageItem(page->collection);
    content->type = kind;
    content->fieldId = fieldId;
    content->setBoundSize(box.size());
    content->parent = frame;
    frame->child = content;
    page->items.append(frame);
    return content;
}

// The page drawn with a record's values as printing draws it (preview for a card tile), into an
// image of `scale` pixels to the page unit, or onto a PDF writer.
inline void drawWithRecord(QPainter* painter, QRectF target, CREPage* page, CStyle* style, CDataFile* collection,
                           int record, bool preview = false)
{
    CDrawMode mode;
    mode.preview = preview;
    mode.showData = true;
    mode.collection = collection;
    page->recordIndex = record;
    page->pageNumber = 1;
    page->prefillData();
    page->draw(painter, target, &mode, style, true);
}
inline QImage drawnPage(CREPage* page, CStyle* style, CDataFile* collection, int record, double scale = 2)
{
    QImage image(qCeil(page->width * scale), qCeil(page->height * scale), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawWithRecord(&painter, QRectF(0, 0, image.width(), image.height()), page, style, collection, record);
    return image;
}

// The text of the page drawn with a record's values, read back from a PDF with pdftotext.
inline QString drawnText(const QString& pdfPath, CREPage* page, CStyle* style, CDataFile* collection, int record,
                         bool preview = false)
{
    {
        QPdfWriter pdf(pdfPath);
        QPainter painter(&pdf);
        drawWithRecord(&painter, QRectF(0, 0, pdf.width(), pdf.height()), page, style, collection, record, preview);
    }
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return QStringLiteral("pdftotext (poppler-utils) is not installed; run scripts/deps");
    QProcess p;
    p.start(tool, {pdfPath, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Why a line of text in a box (page units) of a drawn page is not whole, or nothing when it is:
// letters cut by the box's bottom edge leave ink in its last two pixel rows, and a box without
// any ink shows no text at all.
inline QString cutLetters(const QImage& image, QRectF box, double scale = 2)
{
    const int left = qCeil(box.left() * scale) + 1;
    const int right = qFloor(box.right() * scale) - 2;
    const int bottom = qFloor(box.bottom() * scale) - 1;
    auto ink = [&image](int x, int y) { return qGray(image.pixel(x, y)) < 160; };
    bool inked = false;
    for (int y = qCeil(box.top() * scale); y <= bottom && !inked; ++y)
        for (int x = left; x <= right && !inked; ++x)
            inked = ink(x, y);
    if (!inked)
        return QStringLiteral("no text drawn");
    for (int y = bottom - 1; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (ink(x, y))
                return QStringLiteral("letters reach the bottom edge at %1,%2").arg(x).arg(y);
    return QString();
}

} // namespace ReportFrames
