/*
 * Ends the window hosting a content widget: a dialog host is accepted or rejected, any other is
 * closed.
 */
#include "hostclose.h"

#include <QDialog>

void closeContentHost(QWidget* content, bool accepted)
{
    QWidget* host = content ? content->parentWidget() : nullptr;
    if (auto* dialog = qobject_cast<QDialog*>(host)) {
        if (accepted)
            dialog->accept();
        else
            dialog->reject();
    } else if (host) {
        host->close();
    }
}
