#include "combobox.h"

#include "lineedit.h"
#include "massedit.h"

#include <QMouseEvent>

CComboBox::CComboBox(bool* modifierFlag, QWidget* parent, QWidget* massEditHolder)
    : QComboBox(parent), modifier(modifierFlag), holder(massEditHolder ? massEditHolder : this)
{
    edit = new CLineEdit(modifierFlag, this, holder);
    edit->setReadOnly(true);
    // A line edit makes the box editable; the read-only text still limits it to the list.
    setLineEdit(edit);
    connect(this, QOverload<int>::of(&QComboBox::highlighted), this, &CComboBox::slotHighlighted);
}

void CComboBox::slotHighlighted()
{
    // Moving over the entries counts as a change even if the list is closed without a choice.
    if (!opening)
        edit->slotEditText();
}

void CComboBox::showPopup()
{
    // Otherwise a Control+click on the arrow would reset the mark and the list, opening at once,
    // would set it back to edited.
    opening = true;
    QComboBox::showPopup();
    opening = false;
}

void CComboBox::slotOopen()
{
    if (!edit->isReadOnly())
        return;
    const QString own = CMassEdit::mark(this);
    if (!modifier || own.isEmpty() || own == CMassEdit::off)
        showPopup();
}

void CComboBox::mousePressEvent(QMouseEvent* event)
{
    // Samples have neither flag nor mark: the flag is only looked at once the mark says mass edit.
    if (CMassEdit::isActive(holder) && event->button() == Qt::LeftButton && CMassEdit::held(modifier))
        CMassEdit::markUntouched(holder);
    QComboBox::mousePressEvent(event);
}
