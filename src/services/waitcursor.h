#pragma once

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

// The wait cursor over work the window waits for, restored on every way out. Only a GUI
// application has a cursor: without one (a fuzz target, a tool) nothing is shown.
class CWaitCursor
{
public:
    CWaitCursor()
        : active(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (active)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~CWaitCursor()
    {
        if (active)
            QGuiApplication::restoreOverrideCursor();
    }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    bool active;
};
