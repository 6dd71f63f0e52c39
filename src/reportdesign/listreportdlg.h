#pragma once

#include "hostdialog.h"

#include <QWidget>

class CAppSettings;
class CDataFile;
class CTranslate;
class QPushButton;

// "PDF List Report": a large window with only Ok and Cancel. `result` is 1 after Ok, 0 after
// Cancel or the close button; a caller goes on with 1 and gives up with 0.
class CListReportDlg : public QWidget
{
    Q_OBJECT
public:
    CListReportDlg(CDataFile* collection, CAppSettings* settings, QWidget* parent);

    void initStyle();

    QPushButton* okButton;
    QPushButton* cancelButton;
    CAppSettings* settings;
    CTranslate* translator;
    CDataFile* dataFile;
    int result = 0;

public slots:
    void OnOk();
    void OnExit();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

class CListReportDlgWin : public CHostDialog
{
    Q_OBJECT
public:
    CListReportDlgWin(CDataFile* collection, CAppSettings* settings, QWidget* parent);

    CListReportDlg* dlg;
};
