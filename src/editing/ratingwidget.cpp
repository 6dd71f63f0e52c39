#include "ratingwidget.h"

#include "massedit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <cmath>

CRatingWidget::CRatingWidget(bool* modifierFlag, QWidget* parent)
    : QWidget(parent), modifier(modifierFlag)
{
    starRating(3, 5);
    setMouseTracking(true);
}

void CRatingWidget::starRating(int newRating, int total)
{
    rating = newRating;
    starTotal = total;
    // Five points stepping 0.8 of a half turn give the pentagram. The step uses 3.14 rather than
    // pi, so the star is a hair off a regular one; that is the star users know from this editor.
    starShape.clear();
    starShape << QPointF(1.0, 0.5);
    for (int k = 1; k < 5; ++k)
        starShape << QPointF(0.5 + 0.5 * std::cos(k * 0.8 * 3.14), 0.5 + 0.5 * std::sin(k * 0.8 * 3.14));
    hoverShape.clear();
    hoverShape << QPointF(0.4, 0.5) << QPointF(0.5, 0.4) << QPointF(0.6, 0.5) << QPointF(0.5, 0.6)
               << QPointF(0.4, 0.5);
}

void CRatingWidget::updateSelPos(int x, int y)
{
    Q_UNUSED(y)
    const int s = starSize();
    // An editor too low for a star has no star to point at.
    if (s <= 0) {
        hoverCount = 0;
        return;
    }
    hoverCount = qMin(starTotal, (s / 4 + x) / s);
}

void CRatingWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!editable)
        return;
    updateSelPos(event->pos().x(), event->pos().y());
    update();
}

void CRatingWidget::leaveEvent(QEvent* event)
{
    Q_UNUSED(event)
    hoverCount = 0;
    update();
}

void CRatingWidget::mousePressEvent(QMouseEvent* event)
{
    if (!editable)
        return;
    if (modifier && CMassEdit::isActive(this) && event->button() == Qt::LeftButton)
        CMassEdit::setMark(this, *modifier ? CMassEdit::untouched : CMassEdit::edited);
    const int before = rating;
    rating = hoverCount;
    update();
    if (rating != before)
        emit ratingChanged();
}

void CRatingWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    // The style sheet background carries the mass-edit look behind the stars.
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);

    const int s = starSize();
    if (s <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    const QBrush starBrush(defaultColor ? QColor(144, 186, 36, 255) : starColor);
    const QBrush hoverBrush(QColor(150, 50, 50, 255));
    painter.translate(6, 4);
    painter.scale(s, s);
    for (int i = 0; i < starTotal; ++i) {
        if (i < rating) {
            painter.setBrush(starBrush);
            painter.drawPolygon(starShape.constData(), starShape.size(), Qt::WindingFill);
        }
        if (editable && i < hoverCount) {
            painter.setBrush(hoverBrush);
            painter.drawPolygon(hoverShape.constData(), hoverShape.size(), Qt::WindingFill);
        }
        painter.translate(1, 0);
    }
    painter.restore();
}

void CRatingWidget::resizeEvent(QResizeEvent* event)
{
    // Painting scales to the height at paint time; nothing is kept per size.
    QWidget::resizeEvent(event);
}
