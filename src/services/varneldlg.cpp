/*
 * Draws a timed splash animation on a transparent, screen-sized widget whose frameless host it
 * resizes and closes. A 22 ms timer repaints, and every paint derives the frame from the
 * milliseconds since construction. Discs fade in, hold, then fade out by 3.5 s. The logo fades in
 * after 0.5 s, and the slogan follows from 1 s. From 2.8 s the logo shrinks and slides into the
 * target rectangle. Once 3.5 s have passed, the timer closes the host if it is a visible modal
 * dialog.
 */
#include "varneldlg.h"

#include "appsettings.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <cstdlib>

namespace {

constexpr int spriteCount = 111;
constexpr int frameMs = 22;
constexpr int closeAfterMs = 3501;

} // namespace

CVarnelDlg::CVarnelDlg(CAppSettings* settings, QWidget* host)
    : QWidget(host)
    , settings(settings)
    , logo(nullptr)
    , timer(nullptr)
    , startTime(0)
    , host(host)
{
    setStyleSheet(QStringLiteral("QWidget { background: transparent; }"));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Resizing here triggers resizeEvent, which gives the host the same size, and the host is
        // then moved to the screen's corner.
        resize(area.width(), area.height());
    }
    if (host)
        host->move(0, 0);
    constructObjects();
    // Without settings the image path is empty, so the logo is a null image and is never drawn.
    logo = new QImage(settings ? settings->resourceImagesFolder + QStringLiteral("logo.png") : QString());
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &CVarnelDlg::OnLoopTmr);
    startTime = QDateTime::currentMSecsSinceEpoch();
    timer->start(frameMs);
}

CVarnelDlg::~CVarnelDlg()
{
    timer->stop();
    delete timer;
    delete logo;
}

QString CVarnelDlg::slogan()
{
    return QStringLiteral("Collections kept well");
}

void CVarnelDlg::constructObjects()
{
    sprites.clear();
    sprites.reserve(spriteCount);
    for (int i = 0; i < spriteCount; ++i) {
        spObject s;
        // One draw per value, in this order: a fixed seed gives the same discs.
        s.distanceBase = (std::rand() % 100) * 0.03;
        s.angleBase = (std::rand() % 628) * 0.01;
        s.distanceSpeed = ((std::rand() % 8) * 16 + 16) * 0.001;
        s.angleSpeed = ((std::rand() % 8) * 16 + 16) * 0.001;
        s.size = (std::rand() % 16) * 8 + 10;
        const int r = (std::rand() % 16) * 16;
        const int g = (std::rand() % 16) * 16;
        const int b = (std::rand() % 16) * 16;
        const int a = (std::rand() % 16) * 8 + 32;
        s.colour = QColor(r, g, b, a);
        sprites.append(s);
    }
}

void CVarnelDlg::OnLoopTmr()
{
    elapsed = int(QDateTime::currentMSecsSinceEpoch() - startTime);
    repaint();
    // The host closes only while it is modal and visible, so an embedded or already hidden host
    // keeps running.
    if (elapsed >= closeAfterMs && host && host->isModal() && host->isVisible())
        host->close();
}

void CVarnelDlg::paintEvent(QPaintEvent*)
{
    // Recomputed here so that a paint not started by the timer still shows the current frame.
    elapsed = int(QDateTime::currentMSecsSinceEpoch() - startTime);
    QPainter painter(this);
    drawAnimFrame(&painter, elapsed);
}

void CVarnelDlg::resizeEvent(QResizeEvent* event)
{
    if (host)
        host->resize(event->size());
    QWidget::resizeEvent(event);
}

void CVarnelDlg::drawAnimFrame(QPainter* painter, int t)
{
    const int w = width();
    const int h = height();
    const int halfW = w / 2;
    const int halfH = h / 2;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(QColor(255, 255, 255, 30), 2));

    // k goes from 10 at t = 0 through 0 at 1 s and below 0 after that, so the discs spiral inward
    // and then back out.
    const double k = (1000 - t) * 0.01;
    // Opacity climbs 0.002 per ms to 1 at 500 ms, holds to 3000 ms, falls to 0 at 3500 ms, and is
    // clamped to 0..1.
    const double discOpacity = qBound(0.0, t <= 3000 ? t * 0.002 : (3500 - t) * 0.002, 1.0);
    for (const spObject& s : qAsConst(sprites)) {
        double d = s.distanceSpeed * k + s.distanceBase;
        // Shifting a negative distance by 5 keeps the disc on screen. A distance of 1 places its
        // centre on the ellipse that touches the widget's edges.
        if (d < 0)
            d += 5.0;
        const double a = s.angleSpeed * k + s.angleBase;
        painter->setOpacity(discOpacity);
        painter->setBrush(QBrush(s.colour, Qt::SolidPattern));
        const int x = int(std::cos(a) * d * halfW + halfW - s.size / 2);
        const int y = int(std::sin(a) * d * halfH + halfH - s.size / 2);
        painter->drawEllipse(x, y, s.size, s.size);
    }

    if (t <= 500)
        return;
    const int logoW = logo ? logo->width() : 0;
    const int logoH = logo ? logo->height() : 0;
    if (t <= 2800) {
        // The logo reaches full opacity 500 ms after it starts, at t = 1000.
        painter->setOpacity(qMin((t - 500) * 0.002, 1.0));
        if (logo && !logo->isNull())
            painter->drawImage((w - logoW) / 2, (h - logoH) / 2, *logo);
        if (t > 1000) {
            QFont font(QStringLiteral("Arial"));
            font.setPointSize(33);
            font.setWeight(75);
            const double fade = (t - 1000) * 0.002;
            // The slogan's alpha reaches 255 at t = 1500; before that it is fade times 255.
            const int alpha = fade > 1 ? 255 : int(fade * 255);
            painter->setPen(QPen(QColor(100, 100, 100, alpha), 1));
            painter->setBrush(QColor(255, 255, 255, alpha));
            QPainterPath path;
            path.addText(halfW - 220, halfH + 90, font, slogan());
            painter->drawPath(path);
        }
        return;
    }
    painter->setOpacity(1.0);
    // f runs from 0 at 2800 ms to 1 at 3300 ms, blending the centred full-size logo rectangle into
    // the target rectangle.
    const double f = qMin((t - 2800) * 0.002, 1.0);
    const double g = 1.0 - f;
    const int x = int(((w - logoW) / 2) * g + targetX * f);
    const int y = int(((h - logoH) / 2) * g + targetY * f);
    const int rw = int(logoW * g + targetWidth * f);
    const int rh = int(logoH * g + targetHeight * f);
    if (logo && !logo->isNull())
        painter->drawImage(QRect(x, y, rw, rh), *logo);
}

CVarnelDlgWin::CVarnelDlgWin(CAppSettings* settings, QWidget* parent)
    : CHostDialog(parent, Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    content = new CVarnelDlg(settings, this);
}
