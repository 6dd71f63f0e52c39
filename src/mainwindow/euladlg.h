#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// The licence agreement shown once, before the first settings file is written. It appears before
// any language is loaded, so its texts are not translated.
class CEulaDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CEulaDlg(QWidget* parent = nullptr);

    static QString agreementText();

    int result = -1;
    QPlainTextEdit* text = nullptr;
    QPushButton* acceptButton = nullptr;
    QPushButton* rejectButton = nullptr;

public slots:
    void OnOk();
    void OnCancel();
};
