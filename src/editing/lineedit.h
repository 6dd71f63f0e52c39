#pragma once

#include <QLineEdit>
#include <QValidator>

// One-line editor of Number, Integer and String fields, and the text part of the time, category,
// location and formula editors. Beyond QLineEdit it moves the mass-edit mark of its holder: typing
// marks the field changed, a Control+click puts it back to untouched.
class CLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    // modifierFlag: true while Control is held, owned by the entry form (may be null for editors
    // that never enter mass edit). massEditHolder: the widget whose mark this editor moves; the
    // editor itself when null.
    CLineEdit(bool* modifierFlag, QWidget* parent = nullptr, QWidget* massEditHolder = nullptr);

    QWidget* massEditHolder() const { return holder; }

signals:
    // After the editor has changed its holder's mark.
    void signalMouseClickEv();
    // On every mouse press.
    void signalPopup();

public slots:
    void slotEditText();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool* modifier;
    QWidget* holder;
};

// Lets a Number, Integer or Location line take only what reads as a number: a sign, digits and,
// for decimals, one decimal point; no letters, no group separators, whatever the locale. Typing and
// pasting are refused alike, so that the line never shows a text that would be stored as 0.
class CNumberValidator : public QValidator
{
    Q_OBJECT
public:
    enum Kind { Integer, Decimal };
    CNumberValidator(Kind kind, QObject* parent);

    State validate(QString& input, int& pos) const override;

private:
    Kind kind;
};
