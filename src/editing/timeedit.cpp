#include "timeedit.h"

#include "lineedit.h"
#include "massedit.h"

#include <QMouseEvent>

CTimeEdit::CTimeEdit(bool* modifierFlag, QWidget* parent)
    : QTimeEdit(parent), modifier(modifierFlag)
{
    edit = new CLineEdit(modifierFlag, this, this);
    setLineEdit(edit);
    connect(this, &QDateTimeEdit::dateTimeChanged, this, &CTimeEdit::slotDataSet);
}

void CTimeEdit::slotDataSet()
{
    // Any change counts, even outside mass edit: the entry form sets every mark again after
    // loading, and stores "true|edited" like "false" when only one item is edited.
    if (CMassEdit::held(modifier))
        return;
    CMassEdit::markEdited(this);
}

void CTimeEdit::ready()
{
    if (CMassEdit::isActive(this))
        CMassEdit::markUntouched(this);
}

void CTimeEdit::mousePressEvent(QMouseEvent* event)
{
    if (CMassEdit::isActive(this) && event->button() == Qt::LeftButton && CMassEdit::held(modifier))
        CMassEdit::markUntouched(this);
    QTimeEdit::mousePressEvent(event);
}
