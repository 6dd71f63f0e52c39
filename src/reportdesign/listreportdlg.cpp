/*
 * Builds the fixed-size PDF List Report content, holding only Ok and Cancel, inside a host dialog;
 * Ok sets result to 1, and both buttons close the host.
 */
#include "listreportdlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "reportdlg.h"
#include "translate.h"

#include <QPainter>
#include <QPushButton>

namespace {

constexpr int dialogWidth = 800;
constexpr int dialogHeight = 600;

} // namespace

CListReportDlg::CListReportDlg(CDataFile* collection, CAppSettings* settings, QWidget* parent)
    : QWidget(parent), settings(settings), translator(settings->translator), dataFile(collection)
{
    okButton = new QPushButton(translator->t(QStringLiteral("Ok")), this);
    cancelButton = new QPushButton(translator->t(QStringLiteral("Cancel")), this);
    okButton->resize(100, 20);
    cancelButton->resize(100, 20);
    connect(okButton, &QPushButton::clicked, this, &CListReportDlg::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CListReportDlg::OnExit);

    // initStyle sets the 800 by 600 size, so the buttons are placed after it: Ok at x 290 and
    // Cancel at x 410, both at y 570.
    initStyle();

    okButton->move(width() / 2 - 110, height() - 30);
    cancelButton->move(width() / 2 + 10, height() - 30);
}

void CListReportDlg::initStyle()
{
    CAppStyle* style = settings->style;
    style->setWidgetStyle(this, DLG_MANAGER, WT_DIALOG);
    style->setWidgetStyle(okButton, DLG_MANAGER, WT_BUTTON);
    style->setWidgetStyle(cancelButton, DLG_MANAGER, WT_BUTTON);
    resize(dialogWidth, dialogHeight);
    // Without a host, the content keeps its size but gets no title and no window placement.
    if (QWidget* host = parentWidget()) {
        host->setWindowTitle(translator->t(QStringLiteral("PDF List Report")));
        placeFixedReportWindow(host, dialogWidth, dialogHeight);
    }
}

void CListReportDlg::OnOk()
{
    // Ok only sets result and then leaves the same way Cancel does.
    result = 1;
    OnExit();
}

void CListReportDlg::OnExit()
{
    // The host is closed rather than accepted or rejected, so the outcome is held in result alone.
    if (QWidget* host = parentWidget())
        host->close();
}

void CListReportDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    settings->style->drawMainDlg(painter, this, DLG_MANAGER, false);
}

void CListReportDlg::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
}

CListReportDlgWin::CListReportDlgWin(CDataFile* collection, CAppSettings* settings, QWidget* parent)
    : CHostDialog(parent)
{
    // The content is created as the host's child, so the host owns it and OnExit closes this host.
    dlg = new CListReportDlg(collection, settings, this);
}
