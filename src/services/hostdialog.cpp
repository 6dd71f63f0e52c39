#include "hostdialog.h"

#include "appstyle.h"

#include <QKeyEvent>
#include <QPushButton>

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
