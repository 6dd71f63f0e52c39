#include "lmitem.h"

#include "appsettings.h"
#include "appstyle.h"

#include <QDataStream>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimerEvent>

namespace {

// Half of the remaining distance per tick, rounded away from zero, so the last pixel is covered
// too and the tile stops exactly on its target.
int slideStep(int distance)
{
    return distance > 0 ? (distance + 1) / 2 : (distance - 1) / 2;
}

} // namespace

CLMItem::CLMItem(CAppSettings* settings, QWidget* parent)
    : QWidget(parent)
    , settings(settings)
{
}

void CLMItem::setPos(int x, int y)
{
    targetX = x;
    targetY = y;
    if (animationTimer == -1) {
        move(x, y);
        animationTimer = startTimer(slideInterval);
    }
}

void CLMItem::drawItem(QPainter* painter, bool withBackground)
{
    painter->setPen(selected ? QColor(255, 50, 50) : QColor(0, 93, 179));
    if (withBackground && settings && settings->style)
        painter->drawPixmap(0, 0, settings->style->lmItem);
    painter->drawText(QRect(1, 1, width() - 2, height() - 5), Qt::AlignCenter, fieldTitle);
}

void CLMItem::drawItem(QPixmap* pixmap)
{
    if (!pixmap)
        return;
    *pixmap = settings && settings->style ? settings->style->lmItem.copy() : QPixmap(size());
    if (pixmap->isNull()) {
        *pixmap = QPixmap(size());
        pixmap->fill(Qt::white);
    }
    QPainter painter(pixmap);
    drawItem(&painter, false);
}

QByteArray CLMItem::toPayload() const
{
    QByteArray bytes;
    // The payload lives only for one drag inside this program, so the stream keeps its current
    // version, which carries every detail of a font (spacing, capitalisation) across the move.
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The value colour follows the separator: readers of this payload expect that order.
    out << qint32(fieldIndex) << qint32(spareValue) << qint32(fieldCode) << fieldTitle << titleFont << valueFont
        << titleColor << titleShown << valueShown << separator << valueColor << alignment << imageCaption;
    return bytes;
}

bool CLMItem::fromPayload(const QByteArray& bytes)
{
    QDataStream in(bytes);
    qint32 index = 0;
    qint32 spare = 0;
    qint32 code = 0;
    QString title;
    QFont tFont;
    QFont vFont;
    QColor tColor;
    QColor vColor;
    bool tShown = true;
    bool vShown = true;
    QString sep;
    QString align;
    QString caption;
    in >> index >> spare >> code >> title >> tFont >> vFont >> tColor >> tShown >> vShown >> sep >> vColor >> align
        >> caption;
    if (in.status() != QDataStream::Ok)
        return false;
    fieldIndex = index;
    spareValue = spare;
    fieldCode = code;
    fieldTitle = title;
    titleFont = tFont;
    valueFont = vFont;
    titleColor = tColor;
    valueColor = vColor;
    titleShown = tShown;
    valueShown = vShown;
    separator = sep;
    alignment = align;
    imageCaption = caption;
    return true;
}

void CLMItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawItem(&painter, true);
}

void CLMItem::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != animationTimer) {
        QWidget::timerEvent(event);
        return;
    }
    const int dx = targetX - x();
    const int dy = targetY - y();
    if (dx == 0 && dy == 0)
        return;
    move(x() + slideStep(dx), y() + slideStep(dy));
}

void CLMItem::mousePressEvent(QMouseEvent* event)
{
    emit itemSel(this);
    // Left unhandled, the press reaches the zone underneath, which starts a drag from it.
    event->ignore();
}
