#include "lineedit.h"

#include "massedit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>

#include <algorithm>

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

CNumberValidator::CNumberValidator(Kind kind, QObject* parent) : QValidator(parent), kind(kind)
{
}

QValidator::State CNumberValidator::validate(QString& input, int&) const
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]*$"));
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]*(\\.[0-9]*)?$"));
    if (!(kind == Integer ? integer : decimal).match(input).hasMatch())
        return Invalid;
    if (std::none_of(input.cbegin(), input.cend(), [](QChar c) { return c.isDigit(); }))
        return Intermediate; // empty, or a sign or point on its way to a number
    // A number the field cannot hold would be stored as 0.
    bool ok = false;
    if (kind == Integer)
        input.toInt(&ok, 10);
    else
        input.toDouble(&ok);
    return ok ? Acceptable : Invalid;
}
