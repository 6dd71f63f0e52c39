#include "lineedit.h"

#include "massedit.h"

#include <QKeyEvent>
#include <QMouseEvent>

CLineEdit::CLineEdit(bool* modifierFlag, QWidget* parent, QWidget* massEditHolder)
    : QLineEdit(parent), modifier(modifierFlag), holder(massEditHolder ? massEditHolder : this)
{
    connect(this, &QLineEdit::textEdited, this, &CLineEdit::slotEditText);
}

void CLineEdit::slotEditText()
{
    // Typing always counts as a change, Control held or not.
    if (!CMassEdit::isActive(holder))
        return;
    CMassEdit::markEdited(holder);
    emit signalMouseClickEv();
}

void CLineEdit::keyPressEvent(QKeyEvent* event)
{
    // Delete or Backspace in an already empty field changes no text, yet the user means to clear
    // the field in every edited item. Only an editor with its own mark takes part: the text part of
    // a composite editor leaves that to its typing rule.
    const int key = event->key();
    if (!isReadOnly() && CMassEdit::isActive(this) && (key == Qt::Key_Delete || key == Qt::Key_Backspace)
        && !CMassEdit::held(modifier)) {
        CMassEdit::markEdited(holder);
        emit signalMouseClickEv();
    }
    QLineEdit::keyPressEvent(event);
}

void CLineEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && CMassEdit::isActive(holder) && CMassEdit::held(modifier)) {
        CMassEdit::markUntouched(holder);
        emit signalMouseClickEv();
    }
    emit signalPopup();
    QLineEdit::mousePressEvent(event);
}
