#include "customreport.h"

#include "appsettings.h"
#include "cprogressdialog.h"
#include "datafile.h"
#include "infodlg.h"
#include "modalseam.h"
#include "pdffile.h"
#include "printpages.h"
#include "printmargins.h"
#include "repage.h"
#include "reportcreator.h"
#include "reportpe.h"
#include "reportrun.h"
#include "reportstyle.h"
#include "reportwalk.h"
#include "translate.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QTableView>
#include <QUrl>
#include <QWindow>

#include <cmath>
#include <memory>

namespace {

constexpr int printResolution = 300;
constexpr double unitsPerMillimetre = 4.0;

QSizeF pageSizeOf(const CREPage* page)
{
    return page ? QSizeF(page->width, page->height) : QSizeF();
}

// Gives the device the paper of a report page: the page's own size, across when the page is wider
// than high. A size that matches a standard paper is that paper (840 x 1188 units is A4). The
// margins stay. False when the page has no usable size or the margins leave it no room.
bool usePaperOf(QPagedPaintDevice* device, const CREPage* page)
{
    const double w = page ? page->width / unitsPerMillimetre : 0;
    const double h = page ? page->height / unitsPerMillimetre : 0;
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
        return true;
    const QPageSize paper(QSizeF(qMin(w, h), qMax(w, h)), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    device->setPageSize(paper);
    device->setPageOrientation(w > h ? QPageLayout::Landscape : QPageLayout::Portrait);
    return !device->pageLayout().paintRectPixels(device->logicalDpiX()).isEmpty();
}

} // namespace

bool CCustomReport::preparePrintReportBlock(CREPage* page)
{
    return page && page->needsRecord();
}

void CCustomReport::onStopReport()
{
    stopFlag = true;
}

void CCustomReport::OnPrint()
{
    printReport(ToPrinter);
}

void CCustomReport::OnPDF()
{
    printReport(ToPdf);
}

bool CCustomReport::rebuildPrintList()
{
    printList.clear();
    // The main window's item area is its grid, a table view.
    auto* grid = qobject_cast<QTableView*>(itemArea);
    if (!grid || !grid->model())
        return false;
    CReportContext context;
    context.collection = dataFile;
    context.settings = settings;
    context.grid = grid;
    context.parent = this;
    QList<int> rows;
    if (!ReportRun::chooseRows(context, &rows))
        return false;
    const ReportRun::ItemPositions positions(dataFile);
    printList.reserve(rows.size());
    for (int row : qAsConst(rows)) {
        bool ok = false;
        const int id = grid->model()->index(row, 0).data(Qt::UserRole).toInt(&ok);
        const int position = ok ? positions.value(id, -1) : -1;
        if (position < 0) {
            printList.clear();
            return false;
        }
        printList.append(position);
    }
    return true;
}

int CCustomReport::drawPages(CReportPE* document, const QList<int>& records, QImage& pageImage,
                             const std::function<bool(const CReportWalk::SOutputPage&)>& beforePage,
                             const std::function<void(const QImage&)>& afterPage, int onlyPage)
{
    CDrawMode mode;
    mode.preview = false;
    mode.showData = true;
    mode.boundaries = true;
    mode.collection = document->collection;
    CReportWalk walk(document->sequences, records);
    CReportWalk::SOutputPage out;
    int pages = 0;
    int index = -1;
    while (walk.next(out)) {
        ++index;
        if (onlyPage >= 0 && index != onlyPage)
            continue;
        out.apply();
        out.page->prefillData();
        // The page being prepared is still finished after a cancel.
        if (beforePage && !beforePage(out))
            walk.stop();
        // beforePage may have given the image another size, for a page of other paper.
        const QRectF whole(0, 0, pageImage.width(), pageImage.height());
        pageImage.fill(Qt::white);
        QPainter painter(&pageImage);
        out.page->draw(&painter, whole, &mode, document->style, true);
        painter.end();
        if (afterPage)
            afterPage(pageImage);
        ++pages;
        if (onlyPage >= 0)
            break;
    }
    return pages;
}

int CCustomReport::countPages(CReportPE* document, const QList<int>& records)
{
    CReportWalk walk(document->sequences, records);
    CReportWalk::SOutputPage out;
    int pages = 0;
    while (walk.next(out))
        ++pages;
    return pages;
}

void CCustomReport::printReport(int output)
{
    stopFlag = false;
    const int index = selectedReport();
    if (index < 0 || refuseUnreadable(index))
        return;
    const bool pdf = output == ToPdf;
    QString pdfPath;
    if (pdf) {
        pdfPath = CModalSeam::getSaveFileName(this, translator->t(QStringLiteral("Save Report to")) + QStringLiteral(" PDF"),
                                              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                              QStringLiteral("PDF ") + translator->t(QStringLiteral("Files"))
                                                  + QStringLiteral(" (*.pdf)"));
        if (pdfPath.isEmpty())
            return;
        if (QFileInfo(pdfPath).suffix().isEmpty())
            pdfPath += QStringLiteral(".pdf");
    }
    if (itemArea && !rebuildPrintList())
        return;

    // The designer window only holds the document; it is never shown.
    std::unique_ptr<CReportCreatorWin> holder(new CReportCreatorWin(dataFile, settings, nullptr, CReportCreator::ReportMode));
    CReportPE* document = holder->dlg->canvas;
    {
        QFile file(reports.at(index).path);
        QDataStream stream(&file);
        // A file changed since the listing is said to be damaged, as the listing would have.
        if (!file.open(QIODevice::ReadOnly) || document->load(stream) != 0 || !document->currentPage) {
            reports[index].reading = sDBFile::Damaged;
            refuseUnreadable(index);
            return;
        }
    }

    const QString error = translator->t(QStringLiteral("Error"));
    // A print to a file is painted on the printer: the printer outlives the file.
    QPrinter printer(QPrinter::HighResolution);
    // A PDF is written beside its target and takes its place only when complete: a cancelled or
    // failed output must not cost the user a file of the same name.
    std::unique_ptr<CPdfFile> pdfFile;
    // A PDF's failure names the file and the system's reason; a printer's has neither.
    auto cantSave = [&] {
        CInfoDlgWin::showFailureMessageBox(QStringLiteral("Can't save report!"), pdfFile ? pdfPath : QString(),
                                           pdfFile ? pdfFile->errorString() : QString(), settings, this);
    };
    auto marginsDoNotFit = [&] {
        CInfoDlgWin::showInfoMessageBox(error, translator->t(QStringLiteral("The page margins do not fit on the page.")),
                                        settings, this);
    };

    // The paper follows the report: the first page printed sets it, and a later page of another
    // size sets its own.
    CREPage* firstPage = document->currentPage;
    {
        CReportWalk peek(document->sequences, printList);
        CReportWalk::SOutputPage out;
        if (peek.next(out) && out.page)
            firstPage = out.page;
    }

    QPagedPaintDevice* device = &printer;
    if (pdf) {
        if (CInfoDlgWin::showAskPageSettings(translator->t(QStringLiteral("Margin")), settings, this) != 0)
            return;
        pdfFile.reset(new CPdfFile(pdfPath));
        QPdfWriter* writer = pdfFile->writer();
        writer->setResolution(printResolution);
        writer->setTitle(dataFile ? dataFile->doc.title : QString());
        device = writer;
        if (!applyPrintMargins(device, settings) || !usePaperOf(device, firstPage)) {
            marginsDoNotFit();
            return;
        }
        if (!pdfFile->open()) {
            cantSave();
            return;
        }
    } else {
        // The print dialog opens on the report's paper; what the user chooses there stands.
        if (!applyPrintMargins(&printer, settings) || !usePaperOf(&printer, firstPage)) {
            marginsDoNotFit();
            return;
        }
        // Qt's print dialog is drawn in the platform's look, as it is from the item print
        // preview. Inside the manager it would wear the manager's sheet, which paints its tab
        // titles black on black and its group titles over its controls: it is a window of its
        // own, kept over the manager.
        QPrintDialog dialog(&printer);
        dialog.setWindowTitle(translator->t(QStringLiteral("Print Report")));
        dialog.winId();
        if (QWindow* manager = window()->windowHandle())
            dialog.windowHandle()->setTransientParent(manager);
        dialog.adjustSize();
        dialog.move(window()->frameGeometry().center() - dialog.rect().center());
        if (CModalSeam::exec(&dialog) != QDialog::Accepted)
            return;
        printer.setResolution(printResolution);
        // The dialog's file output is kept as safely as the PDF command's; the printer still
        // paints it, with every choice made in the dialog.
        pdfFile = CPdfFile::forPrintToFile(&printer);
        if (pdfFile) {
            pdfPath = printer.outputFileName();
            if (!pdfFile->open()) {
                cantSave();
                return;
            }
        }
    }
    // The area the page images fill: the paper less the margins, in device pixels.
    auto printableArea = [device] { return device->pageLayout().paintRectPixels(device->logicalDpiX()).size(); };
    // Paper chosen in the print dialog may leave the margins no room either.
    const QSize area = printableArea();
    if (area.width() < 1 || area.height() < 1) {
        marginsDoNotFit();
        return;
    }

    // Qt's PDF output leaves the dialog's range, order and copies to the job; a printer applies them
    // itself. A job whose pages go once, in order, is painted as the walk gives them.
    QVector<int> sequence;
    if (pdfFile && !pdf) {
        const int pageCount = countPages(document, printList);
        sequence = CPrintPages::sequence(printer, pageCount);
        if (sequence.isEmpty()) {
            // Qt would write a blank page; the older file is worth more than that.
            CInfoDlgWin::showInfoMessageBox(
                error, translator->t(QStringLiteral("The chosen pages lie beyond the last page.")), settings, this);
            return;
        }
        if (CPrintPages::isEachPageOnce(sequence, pageCount))
            sequence.clear();
    }

    CReportContext context;
    context.collection = dataFile;
    context.settings = settings;
    context.parent = this;
    context.stopReceiver = this;
    context.stopSlot = SLOT(onStopReport());
    context.stopReport = &stopFlag;
    std::unique_ptr<CProgressDialog> progress(
        ReportRun::openProgress(context, translator->t(QStringLiteral("Generating report..."))));
    const int records = sequence.isEmpty() ? printList.size() : sequence.size();
    progress->setRange(0, qMax(1, records));
    QCoreApplication::processEvents();

    QPainter painter;
    if (!painter.begin(device)) {
        progress.reset();
        cantSave();
        return;
    }
    QImage pageImage(area, QImage::Format_ARGB32);
    QSizeF paperOfPage = pageSizeOf(firstPage);
    bool firstPainted = false;
    int step = 0;
    const auto beforePage = [&](const CReportWalk::SOutputPage& page) {
        if (firstPainted) {
            // Only a page of other paper changes it, so a paper chosen for the whole job stays.
            if (pageSizeOf(page.page) != paperOfPage && usePaperOf(device, page.page)) {
                paperOfPage = pageSizeOf(page.page);
                if (pageImage.size() != printableArea())
                    pageImage = QImage(printableArea(), QImage::Format_ARGB32);
            }
            device->newPage();
        }
        firstPainted = true;
        progress->setValue(sequence.isEmpty() ? page.cursor : step);
        QCoreApplication::processEvents();
        return !stopFlag;
    };
    // The painter's origin is the top-left corner of the printable area.
    const auto afterPage = [&](const QImage& page) { painter.drawImage(QPoint(0, 0), page); };
    if (sequence.isEmpty()) {
        drawPages(document, printList, pageImage, beforePage, afterPage);
    } else {
        // Only one page image is held: each page is walked to again and drawn when its turn comes.
        for (step = 0; step < sequence.size() && !stopFlag; ++step)
            drawPages(document, printList, pageImage, beforePage, afterPage, sequence.at(step));
    }
    if (!stopFlag)
        progress->setValue(records);
    QCoreApplication::processEvents();
    const bool complete = painter.end() && !stopFlag && !progress->cancelFlag;
    progress.reset();
    // A cancelled file goes with pdfFile; a cancel leaves no message.
    if (!pdfFile || !complete)
        return;
    if (!pdfFile->commit()) {
        cantSave();
        return;
    }
    // A job printed to a file is not opened, as no printed job is.
    if (pdf)
        QDesktopServices::openUrl(QUrl::fromLocalFile(pdfPath));
}
