#pragma once

#include <QComboBox>

class CLineEdit;

// Editor of Category and Fixed Category fields: a combo box whose text part is a read-only
// CLineEdit (the entry form makes it writable for Category fields). Moving over the entries of the
// open list already counts as a change in mass edit.
class CComboBox : public QComboBox
{
    Q_OBJECT
public:
    // modifierFlag may be null (structure editor samples); massEditHolder: the combo box when null.
    CComboBox(bool* modifierFlag, QWidget* parent = nullptr, QWidget* massEditHolder = nullptr);

    CLineEdit* textPart() const { return edit; }

    // Opening the list selects the current entry in it; that is not the user's highlight.
    void showPopup() override;

public slots:
    void slotOopen();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void slotHighlighted();

    bool opening = false;
    CLineEdit* edit;
    bool* modifier;
    QWidget* holder;
};
