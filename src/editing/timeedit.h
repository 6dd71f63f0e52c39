#pragma once

#include <QTimeEdit>

class CLineEdit;

// Editor of Time fields. Its text part is a CLineEdit whose mass-edit holder is the time editor,
// so typing and Control+clicks in the text move the time editor's own mark.
class CTimeEdit : public QTimeEdit
{
    Q_OBJECT
public:
    CTimeEdit(bool* modifierFlag, QWidget* parent = nullptr);

    CLineEdit* textPart() const { return edit; }

public slots:
    void slotDataSet();
    // Undoes the marking that loading a value caused.
    void ready();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool* modifier;
    CLineEdit* edit;
};
