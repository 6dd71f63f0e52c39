/*
 * Paints ribbon tool buttons entirely by hand instead of through the style. Enter and leave events
 * flip the hovered flag and repaint, and paintEvent reads that flag together with the down,
 * checked and enabled states to choose the glass face. It then lays out the icon and text itself
 * for either of two button styles.
 */
#include "drawbutton.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

CDrawButton::CDrawButton(QWidget* parent) : QToolButton(parent)
{
    setIcon(QIcon(QPixmap::fromImage(arrowImage())));
}

QImage CDrawButton::arrowImage()
{
    QImage arrow(5, 3, QImage::Format_ARGB32);
    // Fully transparent, so only the black triangle pixels show.
    arrow.fill(qRgba(255, 255, 255, 0));
    const QRgb black = qRgba(0, 0, 0, 255);
    for (int x = 0; x <= 4; ++x)
        arrow.setPixel(x, 0, black);
    for (int x = 1; x <= 3; ++x)
        arrow.setPixel(x, 1, black);
    arrow.setPixel(2, 2, black);
    return arrow;
}

void CDrawButton::enterEvent(QEvent* event)
{
    hovered = true;
    update();
    QToolButton::enterEvent(event);
}

void CDrawButton::leaveEvent(QEvent* event)
{
    hovered = false;
    update();
    QToolButton::leaveEvent(event);
}

void CDrawButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Clamped to 1 so that the gradient stops below never divide by zero on a collapsed button.
    const int h = qMax(1, height());
    const QRectF frame(0, 0, width() - 1, height() - 1);
    // A checked button is drawn like one held down, so toggled ribbon buttons stay dark.
    const bool pressed = isDown() || isChecked();

    if (pressed || (hovered && isEnabled())) {
        const QColor base = pressed ? QColor(0, 0, 0) : QColor(255, 255, 255);
        const int alphas[5] = {pressed ? 100 : 150, pressed ? 30 : 50, pressed ? 30 : 50, pressed ? 20 : 10, 0};
        // The strong band sits in the top 10 pixels, followed by a near-instant step down to a
        // faint fade. At h = 40 the stops fall at 0, 0.15, 0.25, 0.251 and 1; when hovered they
        // carry alphas 150, 50, 50, 10 and 0.
        const qreal at[5] = {0, 6.0 / h, 10.0 / h, 10.0 / h + 0.001, 1};
        QLinearGradient gradient(0, 0, 0, h);
        for (int i = 0; i < 5; ++i) {
            QColor colour = base;
            colour.setAlpha(alphas[i]);
            // A button lower than 10 pixels would put the band's stops past the end.
            gradient.setColorAt(qBound<qreal>(0, at[i], 1), colour);
        }
        painter.setPen(QPen(QColor(190, 190, 190, 150), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(gradient);
        painter.drawRoundedRect(frame, 3, 3);
        painter.setPen(QColor(0, 0, 0, 70));
        painter.setBrush(Qt::NoBrush);
        // A second, darker outline inset by one pixel gives the face its edge.
        painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 3, 3);
    }

    painter.setPen(isEnabled() ? QColor(0, 0, 0) : QColor(128, 128, 128));
    // Disabled buttons get the icon's disabled mode and grey text (set by the pen above).
    const QPixmap picture = icon().pixmap(iconSize(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
    const QSize size = iconSize();
    if (toolButtonStyle() == Qt::ToolButtonTextUnderIcon) {
        const int top = 2;
        // The icon is centred horizontally 2 px from the top, and the text fills whatever height
        // remains below it.
        painter.drawPixmap(QRect((width() - size.width()) / 2, top, size.width(), size.height()), picture);
        painter.drawText(QRect(0, top + size.height(), width(), height() - top - size.height()),
                         Qt::AlignHCenter | Qt::AlignTop, text());
    } else {
        const int left = 3;
        painter.drawPixmap(QRect(left, (height() - size.height()) / 2, size.width(), size.height()), picture);
        painter.drawText(QRect(left + size.width() + 4, 0, width() - left - size.width() - 4, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}
