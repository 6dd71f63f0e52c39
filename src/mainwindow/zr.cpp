#include "zr.h"

#include "collector.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QResizeEvent>
#include <QShortcut>

void setFullScreenIcon(void* view)
{
    Q_UNUSED(view)
}

ZR::ZR(QWidget* parent, Qt::WindowFlags flags, const CollectorFactory& factory)
    : QMainWindow(parent, flags)
{
    // Only meaningful where title and tool bar can merge; a no-op here.
    setUnifiedTitleAndToolBarOnMac(true);
    setFullScreenIcon(reinterpret_cast<void*>(winId()));
    auto* minimise = new QShortcut(QKeySequence(QStringLiteral("Ctrl+M")), this);
    minimise->setContext(Qt::WindowShortcut);
    connect(minimise, &QShortcut::activated, this, &QWidget::showMinimized);
    collector = factory ? factory(this) : new CCollector(this);
    // Here the menu bar and the tool bar take room inside the window, so the main window widget
    // takes the content area below them, which the main window's layout keeps up to date.
    setCentralWidget(collector);
}

ZR::~ZR()
{
    // The main window widget reads the window's state and position when it goes, so it goes
    // while the window is still whole.
    delete collector;
    collector = nullptr;
}

void ZR::resizeEvent(QResizeEvent* event)
{
    // The central widget follows the window through the main window's own layout.
    QMainWindow::resizeEvent(event);
}

void ZR::closeEvent(QCloseEvent* event)
{
    if (collector) {
        collector->OnExit();
        // The changes could not be saved: the window stays so that they are not lost.
        if (collector->exitRefused) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

void ZR::hideEvent(QHideEvent* event)
{
    // Hidden by the window system (the user hid the application): stay reachable as minimised.
    if (event->spontaneous())
        showMinimized();
    QMainWindow::hideEvent(event);
}
