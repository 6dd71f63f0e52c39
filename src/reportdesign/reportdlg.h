#pragma once

#include "hostdialog.h"

#include <QWidget>

class CAppSettings;
class CDataFile;
class CTranslate;
class QToolButton;

// The "Report" command's chooser: six large buttons, three advanced tools above three basic
// ones. A button only records the choice and closes the window; the caller reads `result` after
// exec() and runs the matching action:
//   -1 closed, 1 PDF list report, 2 HTML report, 3 report manager, 4 full PDF report,
//   5 checklist wizard, 6 cards wizard.
// 3, 5 and 6 mark the collection modified when chosen, whatever the action then does.
class CReportDlg : public QWidget
{
    Q_OBJECT
public:
    enum Choice {
        Closed = -1,
        PdfList = 1,
        Html = 2,
        Advanced = 3,
        FullReport = 4,
        ChecklistWizard = 5,
        CardsWizard = 6
    };

    CReportDlg(CDataFile* collection, CAppSettings* settings, QWidget* parent);

    void initStyle();

    QToolButton* pdfButton;
    QToolButton* htmlButton;
    QToolButton* advancedButton;
    QToolButton* checklistButton;
    QToolButton* cardsButton;
    QToolButton* fullReportButton;
    CAppSettings* settings;
    CTranslate* translator;
    CDataFile* dataFile;
    int result = Closed;

public slots:
    void OnPDF();
    void OnHTML();
    void OnAdvReport();
    void OnFullReport();
    void OnContentList();
    void OnCards();
    void OnExit();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* makeButton(const QString& text, const char* icon);
    void choose(int choice, bool marksModified);
};

// Gives a report window its title bar with only a close button, its fixed size in pixels (the
// user's scale factor does not apply) and its place centred over its owner.
void placeFixedReportWindow(QWidget* host, int width, int height);

class CReportDlgWin : public CHostDialog
{
    Q_OBJECT
public:
    CReportDlgWin(CDataFile* collection, CAppSettings* settings, QWidget* parent);

    CReportDlg* dlg;
};
