/*
 * Base window for boxes that hold a content widget, plus the routine that centres such a window.
 * centreOverOwner works from the window's present size, so callers size the window before calling
 * it; CInfoDlg and placeSettingsDialog do this after fixing the size. The key handler and the show
 * handler together keep Escape, Return and Enter from ending the dialog on their own.
 */
#include "hostdialog.h"

#include "appstyle.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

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
        // Example: an owner frame at (100, 50) sized 800 x 600 and a 400 x 230 host give (300,
        // 235). With no owner and no primary screen, the window goes to (0, 0).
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

CHostDialog::CHostDialog(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    ASCreateWindow(this);
}

void CHostDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Accepting the key keeps QDialog's own handling out: it would reject on Escape and click
        // the default button on Return.
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CHostDialog::showEvent(QShowEvent* event)
{
    // Buttons that callers add after construction are covered too, since this runs when the
    // window appears.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    QDialog::showEvent(event);
}
