#include "dialogplacement.h"

#include "appstyle.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

void placeSettingsDialog(QWidget* host, int width, int height)
{
    if (!host)
        return;
    host->resize(width, height);
    host->setFixedSize(width, height);
    centreOverOwner(host);
}

void centreOverOwner(QWidget* host)
{
    if (!host)
        return;
    const int width = host->width();
    const int height = host->height();
    int x = 0;
    int y = 0;
    QWidget* owner = host->parentWidget() ? host->parentWidget()->window() : nullptr;
    if (owner) {
        const QRect frame = owner->frameGeometry();
        x = frame.x() + (frame.width() - width) / 2;
        y = frame.y() + (frame.height() - height) / 2;
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        x = desktop.x() + (desktop.width() - width) / 2;
        y = desktop.y() + (desktop.height() - height) / 2;
    }
    host->move(std::max(0, x), std::max(0, y));
    ASCheckScreenBoundary(host);
}
