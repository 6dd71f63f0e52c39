#include "collector.h"

#include "appsettings.h"
#include "cardpages.h"
#include "cprogressdialog.h"
#include "datagrid.h"
#include "infodlg.h"
#include "itempreview.h"
#include "listwidget.h"
#include "modalseam.h"
#include "pdffile.h"
#include "printpages.h"
#include "reportrun.h"
#include "translate.h"

#include <QDesktopServices>
#include <QMainWindow>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>

// Item cards printed whole: each chosen item's card, as the preview pane shows it, is laid out by
// the off-screen page and painted page after page into a PDF file or onto the print preview's
// printer. A run is driven by the page's loadFinished, one card per event.

bool CCollector::chooseCardItems(bool fullReport)
{
    reportPos = 0;
    reportItems.clear();
    CDataGrid* grid = listWidget->grid;
    QList<int> rows;
    if (fullReport) {
        if (!ReportRun::chooseRows(reportContext(), &rows))
            return false;
    } else {
        for (int row : selectedGridRows())
            if (!grid->isRowHidden(row))
                rows.append(row);
        ReportRun::sortByVisualRow(grid, &rows);
    }
    for (int position : itemPositionsOfRows(rows)) {
        // A row whose item cannot be found would print a different selection than the user's.
        if (position < 0) {
            reportItems.clear();
            return false;
        }
        reportItems.append(position);
    }
    return !reportItems.isEmpty();
}

void CCollector::saveCardsToPdf(bool fullReport)
{
    if (pdfPainter)
        return;
    takeInPendingEdits();
    if (!chooseCardItems(fullReport))
        return;
    const CReportContext context = reportContext();
    const QString fileName = ReportRun::askPdfFileName(context);
    if (fileName.isEmpty())
        return;
    pdfFileName = fileName;
    // The cards are written beside the file and take its place only when the run completes.
    pdfFile = new CPdfFile(pdfFileName);
    QPdfWriter* writer = pdfFile->writer();
    writer->setResolution(300);
    writer->setPageSize(QPageSize(QPageSize::A4));
    if (!ReportRun::askPageMargins(context, writer)) {
        delete pdfFile;
        pdfFile = nullptr;
        return;
    }
    pdfPrinter = writer;
    pdfOpensWhenWritten = true;
    startCardRun();
}

void CCollector::OnGenFullPDFReport()
{
    saveCardsToPdf(true);
}

void CCollector::OnSavePDFItem()
{
    saveCardsToPdf(false);
}

void CCollector::OnPrintItem()
{
    OnPrintPreview();
}

void CCollector::OnPrintPreview()
{
    if (pdfPainter)
        return;
    takeInPendingEdits();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    if (!ReportRun::askPageMargins(reportContext(), &printer))
        return;
    QPrintPreviewDialog preview(&printer, topWindow(),
                                Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    preview.resize(350, 480);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, &CCollector::printPreview);
    CModalSeam::exec(&preview);
}

void CCollector::printPreview(QPrinter* printer)
{
    // The preview may ask again while it waits for the pages; a second run would paint with the
    // first one's painter.
    if (pdfPainter || !printer)
        return;
    if (!chooseCardItems(false))
        return;
    // The print dialog's file output is kept as safely as the PDF commands' files, and still
    // painted on the printer with the dialog's choices; it is not opened, as nothing printed is.
    pdfFile = CPdfFile::forPrintToFile(printer).release();
    // The cards' pages are known only once laid out: a job whose dialog chose a range, an order or
    // copies counts them first. The preview itself always shows every page.
    cardsCounting = pdfFile && CPrintPages::mayChangePages(CPrintPages::choicesOf(*printer));
    pdfPrinter = printer;
    pdfFileName = pdfFile ? printer->outputFileName() : QString();
    pdfOpensWhenWritten = false;
    startCardRun();
    // The preview takes the pages when this returns: wait for the last card.
    if (pdfPainter)
        pdfLoop.exec();
}

void CCollector::startCardRun()
{
    pdfPainter = new QPainter;
    if ((pdfFile && !pdfFile->open()) || !pdfPainter->begin(pdfPrinter)) {
        // A PDF that cannot be created (its folder is not writable) is said and left.
        delete pdfPainter;
        pdfPainter = nullptr;
        pdfPrinter = nullptr;
        cardsCounting = false;
        if (pdfFile) {
            const QString reason = pdfFile->errorString();
            delete pdfFile;
            pdfFile = nullptr;
            showCantCreateFile(reason);
        }
        return;
    }
    // The list outputs' stop flag is theirs; a card run watches its own window's Cancel.
    CReportContext context = reportContext();
    context.stopReceiver = nullptr;
    context.stopSlot = nullptr;
    context.stopReport = nullptr;
    pdfProgress = ReportRun::openProgress(context, translator->t(QStringLiteral("Generating report...")),
                                          reportItems.size(), Qt::WindowModal);
    pdfProgress->setValue(reportPos);
    loadReportCard();
}

void CCollector::loadReportCard()
{
    if (!pdfPainter || reportPos < 0 || reportPos >= reportItems.size())
        return;
    const int position = reportItems.at(reportPos);
    QString html;
    if (position >= 0 && position < docRecord->items.size())
        itemPreview->genItemHTML(html, dataFile, docRecord->items.at(position));
    // The card's pictures and frame are found as the preview pane finds them.
    cardPrintPage()->mainFrame()->setHtml(html, itemPreview->cardBaseUrl);
}

void CCollector::OnGFPDFLoadFinished(bool)
{
    if (!pdfPainter || !pdfPrinter)
        return;
    const CardPages::Geometry g =
        CardPages::geometry(pdfPrinter->pageLayout().fullRectPixels(pdfPrinter->logicalDpiX()));
    QWebFrame* frame = pdfPage->mainFrame();
    pdfPage->setViewportSize(QSize(CardPages::cardWidth, 1));
    const int contentHeight = frame->contentsSize().height();
    pdfPage->setViewportSize(QSize(CardPages::cardWidth, contentHeight));
    const int pages = CardPages::pageCount(contentHeight, g.step);
    auto paintPage = [&](int p) {
        pdfPainter->resetTransform();
        pdfPainter->scale(g.scale, g.scale);
        pdfPainter->translate(g.x, g.y - p * g.step);
        frame->render(pdfPainter, QRegion(0, p * g.step - CardPages::overlap, CardPages::cardWidth,
                                          g.step + 2 * CardPages::overlap));
    };
    if (!cardsCounting && !cardPagesToPaint.isEmpty()) {
        // The chosen pages of this card that follow each other in the file.
        while (cardPagesPainted < cardPagesToPaint.size() && cardPagesToPaint.at(cardPagesPainted).first == reportPos) {
            if (cardPagesPainted > 0)
                pdfPrinter->newPage();
            paintPage(cardPagesToPaint.at(cardPagesPainted).second);
            ++cardPagesPainted;
        }
        if (pdfProgress)
            pdfProgress->setValue(cardPagesPainted);
        const bool cancelled = pdfProgress && pdfProgress->cancelFlag;
        if (cancelled || cardPagesPainted >= cardPagesToPaint.size()) {
            reportPos = reportItems.size();
            endCardRun(cancelled);
            return;
        }
        reportPos = cardPagesToPaint.at(cardPagesPainted).first;
        QTimer::singleShot(0, this, &CCollector::loadReportCard);
        return;
    }
    if (cardsCounting) {
        cardPageCounts.append(pages);
    } else {
        for (int p = 0; p < pages; ++p) {
            if (p > 0)
                pdfPrinter->newPage();
            paintPage(p);
        }
    }
    ++reportPos;
    if (pdfProgress)
        pdfProgress->setValue(reportPos);
    const bool cancelled = pdfProgress && pdfProgress->cancelFlag;
    if (!cancelled && cardsCounting && reportPos >= reportItems.size()) {
        paintChosenCardPages();
        return;
    }
    if (cancelled || reportPos >= reportItems.size()) {
        endCardRun(cancelled);
        return;
    }
    if (!cardsCounting)
        pdfPrinter->newPage();
    // The next card loads from the event loop: a page that reports a finished load from inside
    // setHtml would otherwise nest one renderer call per item, and Cancel gets its turn.
    QTimer::singleShot(0, this, &CCollector::loadReportCard);
}

void CCollector::paintChosenCardPages()
{
    cardsCounting = false;
    QVector<QPair<int, int>> pages; // every page of the run: (card, page of the card)
    for (int card = 0; card < cardPageCounts.size(); ++card)
        for (int p = 0; p < cardPageCounts.at(card); ++p)
            pages.append(qMakePair(card, p));
    auto* printer = dynamic_cast<QPrinter*>(pdfPrinter);
    const QVector<int> sequence = printer ? CPrintPages::sequence(*printer, pages.size()) : QVector<int>();
    if (sequence.isEmpty()) {
        // Qt would write a blank page; the older file is worth more than that.
        endCardRun(true);
        CInfoDlgWin::showInfoMessageBox(translator->t(QStringLiteral("Error")),
                                        translator->t(QStringLiteral("The chosen pages lie beyond the last page.")),
                                        appSettings, this);
        return;
    }
    for (int index : sequence)
        cardPagesToPaint.append(pages.at(index));
    cardPagesPainted = 0;
    if (pdfProgress) {
        pdfProgress->setRange(0, cardPagesToPaint.size());
        pdfProgress->setValue(0);
    }
    reportPos = cardPagesToPaint.first().first;
    QTimer::singleShot(0, this, &CCollector::loadReportCard);
}

void CCollector::endCardRun(bool cancelled)
{
    cardsCounting = false;
    cardPageCounts.clear();
    cardPagesToPaint.clear();
    cardPagesPainted = 0;
    delete pdfPainter; // ends the printed document
    pdfPainter = nullptr;
    // The preview's printer is the preview's own; a PDF's writer goes with its file.
    pdfPrinter = nullptr;
    // A cancelled PDF would hold only some of the chosen items: it never replaces the target.
    const bool toFile = pdfFile != nullptr;
    const bool written = toFile && !cancelled && pdfFile->commit();
    const QString reason = toFile ? pdfFile->errorString() : QString();
    delete pdfFile;
    pdfFile = nullptr;
    delete pdfProgress;
    pdfProgress = nullptr;
    if (written) {
        if (pdfOpensWhenWritten)
            QDesktopServices::openUrl(QUrl::fromLocalFile(pdfFileName));
    } else if (toFile && !cancelled) {
        showCantCreateFile(reason);
    }
    pdfLoop.exit();
}

void CCollector::showCantCreateFile(const QString& reason)
{
    CInfoDlgWin::showFailureMessageBox(QStringLiteral("Can't create file!"), pdfFileName, reason, appSettings, this);
}
