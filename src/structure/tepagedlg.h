#pragma once

#include "hostdialog.h"

#include <QWidget>

class CAppSettings;
class CDataFile;
class CTranslate;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// Names an entry page and offers icons for it. The caller fills the title and the icon rows,
// runs the dialog and reads them back when `result` is 0; the dialog checks nothing itself.
class CTEPageDlg : public QWidget
{
    Q_OBJECT
public:
    CTEPageDlg(CDataFile* collection, CAppSettings* settings, QWidget* parent);

    CDataFile* collection;
    CAppSettings* settings;
    CTranslate* translator;
    // -1 until "Ok", then 0.
    int result = -1;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QLineEdit* titleEdit;
    QLabel* titleLabel;
    QLabel* iconLabel;
    QListWidget* iconList;

    static constexpr int dialogWidth = 250;
    static constexpr int dialogHeight = 235;

public slots:
    void OnOk();
    void OnCancel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void closeHost();
};

// The window of the page dialog; only its buttons and its close button end it.
class CTEPageDlgWin : public CHostDialog
{
    Q_OBJECT
public:
    CTEPageDlgWin(CDataFile* collection, CAppSettings* settings, QWidget* parent);

    CTEPageDlg* pageDlg;
};
