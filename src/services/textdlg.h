#pragma once

#include "hostdialog.h"

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QString>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CTranslate;
class QAction;
class QComboBox;
class QFontComboBox;
class QPushButton;
class QTextEdit;
class QToolButton;

// Edits one font (family, size, bold, italic, underline) on a live sample text. The caller
// presets it with SetFont and SetText, runs the host and takes GetFont() when `result` is 0.
class CTextDlg : public QWidget
{
    Q_OBJECT
public:
    CTextDlg(CDataFile* file, CAppSettings* settings, QWidget* parent);

    QPushButton* okButton;
    QPushButton* cancelButton;
    CDataFile* dataFile;
    CAppSettings* settings;
    CTranslate* translator;
    QFontComboBox* familyBox;
    QComboBox* sizeBox;
    QTextEdit* sample;
    QString text;
    QFont font;
    int align;
    QColor color;
    int result;
    QToolButton* boldButton;
    QToolButton* italicButton;
    QToolButton* underlineButton;

    void SetText(QString value);
    QString GetText();
    void SetFont(QFont value);
    QFont GetFont();
    void SetAlign(int value);
    int GetAlign();
    void SetColor(QColor value);
    QColor GetColor();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public slots:
    void OnTextFamily(QString name);
    void OnTextSize(QString value);
    void OnTextItalic();
    void OnTextBold();
    void OnTextUnderline();
    void OnTextAlign(QAction* action);
    void OnTextColor();
    void OnOk();
    void OnCancel();

private:
    void setUpHost();
    void placeButtons();
};

// The host window of the text style dialog; only its buttons and title bar end it.
class CTextDlgWin : public CHostDialog
{
    Q_OBJECT
public:
    CTextDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent);

    CTextDlg* textDlg;
};
