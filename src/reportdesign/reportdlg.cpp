/*
 * Shows a fixed-size report chooser of six buttons. Each button records its choice in result and
 * closes the host window, and the advanced and wizard choices also mark the collection as
 * modified. The constructor builds and connects the buttons, styles and sizes the panel (which
 * also titles and places the host), then lays the buttons out in two rows of three. The painting
 * draws the background and the two section headings.
 */
#include "reportdlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "datafile.h"
#include "dialogplacement.h"
#include "translate.h"

#include <QIcon>
#include <QPainter>
#include <QToolButton>

namespace {

// One size is used both for the panel and for its host window.
constexpr int chooserWidth = 544;
constexpr int chooserHeight = 342;
constexpr int buttonWidth = 160;
constexpr int buttonHeight = 128;

} // namespace

void placeFixedReportWindow(QWidget* host, int width, int height)
{
    // A null host is ignored. Otherwise the host gets a title and a close button only, then is
    // placed.
    if (!host)
        return;
    host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    placeSettingsDialog(host, width, height);
}

CReportDlg::CReportDlg(CDataFile* collection, CAppSettings* settings, QWidget* parent)
    : QWidget(parent), settings(settings), translator(settings->translator), dataFile(collection)
{
    const QString lineBreak = QStringLiteral("\r\n");
    advancedButton = makeButton(translator->t(QStringLiteral("Advanced Report")), "rep-adv.png");
    checklistButton = makeButton(translator->t(QStringLiteral("Checklist Wizard")), "rep-wiz-list.png");
    cardsButton = makeButton(translator->t(QStringLiteral("Cards Wizard")), "rep-wiz-card.png");
    pdfButton = makeButton(translator->t(QStringLiteral("PDF List Report")), "rep-pdf.png");
    fullReportButton = makeButton(translator->t(QStringLiteral("Full report")) + lineBreak
                                      + translator->t(QStringLiteral("for all visible items")),
                                  "rep-pdf-full.png");
    htmlButton = makeButton(translator->t(QStringLiteral("HTML Report")) + lineBreak
                                + translator->t(QStringLiteral("browsable collection")),
                            "rep-html.png");
    connect(advancedButton, &QToolButton::clicked, this, &CReportDlg::OnAdvReport);
    connect(checklistButton, &QToolButton::clicked, this, &CReportDlg::OnContentList);
    connect(cardsButton, &QToolButton::clicked, this, &CReportDlg::OnCards);
    connect(pdfButton, &QToolButton::clicked, this, &CReportDlg::OnPDF);
    connect(fullReportButton, &QToolButton::clicked, this, &CReportDlg::OnFullReport);
    connect(htmlButton, &QToolButton::clicked, this, &CReportDlg::OnHTML);

    // Layout depends on initStyle having set the height to 342: the rows sit at 342 − 310 = 32 and
    // 342 − 143 = 199, just below the headings painted at 5 and 168. The columns at 16, 192 and
    // 368 are 160 wide with 16 between, which ends at 528 of 544.
    initStyle();

    const int top = height() - 310;
    const int bottom = height() - 143;
    advancedButton->move(16, top);
    checklistButton->move(192, top);
    cardsButton->move(368, top);
    pdfButton->move(16, bottom);
    fullReportButton->move(192, bottom);
    htmlButton->move(368, bottom);
}

QToolButton* CReportDlg::makeButton(const QString& text, const char* icon)
{
    auto* button = new QToolButton(this);
    button->setText(text);
    button->resize(buttonWidth, buttonHeight);
    // The icon path is the resource images folder joined directly with the file name.
    button->setIcon(QIcon(settings->resourceImagesFolder + QLatin1String(icon)));
    button->setIconSize(QSize(64, 64));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return button;
}

void CReportDlg::initStyle()
{
    CAppStyle* style = settings->style;
    style->setWidgetStyle(this, DLG_EDITOR, WT_DIALOG);
    for (QToolButton* button : {pdfButton, htmlButton, advancedButton, checklistButton, cardsButton, fullReportButton})
        style->setWidgetStyle(button, DLG_EDITOR, WT_BUTTON);
    resize(chooserWidth, chooserHeight);
    // Only an existing host is titled and placed.
    if (QWidget* host = parentWidget()) {
        host->setWindowTitle(translator->t(QStringLiteral("Report manager")));
        placeFixedReportWindow(host, chooserWidth, chooserHeight);
    }
}

void CReportDlg::choose(int choice, bool marksModified)
{
    // The choice is stored before the host is closed.
    result = choice;
    // The manager and the wizards may add report files beside the collection; the collection
    // counts as changed from the moment of the choice.
    if (marksModified && dataFile)
        dataFile->local.modified.set();
    OnExit();
}

void CReportDlg::OnPDF()
{
    choose(PdfList, false);
}

void CReportDlg::OnHTML()
{
    choose(Html, false);
}

void CReportDlg::OnAdvReport()
{
    choose(Advanced, true);
}

void CReportDlg::OnFullReport()
{
    choose(FullReport, false);
}

void CReportDlg::OnContentList()
{
    choose(ChecklistWizard, true);
}

void CReportDlg::OnCards()
{
    choose(CardsWizard, true);
}

void CReportDlg::OnExit()
{
    // Without a parent, nothing is closed.
    if (QWidget* host = parentWidget())
        host->close();
}

void CReportDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CAppStyle* style = settings->style;
    style->drawMainDlg(painter, this, DLG_EDITOR, false);
    style->setTextStyle(painter, DLG_EDITOR);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;
    // The headings sit above the two button rows placed in the constructor.
    painter.drawText(QRect(16, 5, 300, 25), flags, translator->t(QStringLiteral("Advanced Reporting Tools")));
    painter.drawText(QRect(16, 168, 300, 25), flags, translator->t(QStringLiteral("Basic Reporting Tools")));
}

void CReportDlg::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
}

CReportDlgWin::CReportDlgWin(CDataFile* collection, CAppSettings* settings, QWidget* parent)
    : CHostDialog(parent)
{
    // The chooser is created as the host dialog's child, so it titles and places that host as it
    // is styled.
    dlg = new CReportDlg(collection, settings, this);
}
