#include "customreport.h"

#include "appsettings.h"
#include "cprogressdialog.h"
#include "datafile.h"
#include "infodlg.h"
#include "modalseam.h"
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
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryFile>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace {

constexpr int printResolution = 300;

// Replaces the target in one step, so that an older file stays whole until the new one is.
bool moveIntoPlace(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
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
                             const std::function<void(const QImage&)>& afterPage)
{
    CDrawMode mode;
    mode.preview = false;
    mode.showData = true;
    mode.boundaries = true;
    mode.collection = document->collection;
    const QRectF whole(0, 0, pageImage.width(), pageImage.height());
    CReportWalk walk(document->sequences, records);
    CReportWalk::SOutputPage out;
    int pages = 0;
    while (walk.next(out)) {
        out.apply();
        out.page->prefillData();
        // The page being prepared is still finished after a cancel.
        if (beforePage && !beforePage(out))
            walk.stop();
        pageImage.fill(Qt::white);
        QPainter painter(&pageImage);
        out.page->draw(&painter, whole, &mode, document->style, true);
        painter.end();
        if (afterPage)
            afterPage(pageImage);
        ++pages;
    }
    return pages;
}

void CCustomReport::printReport(int output)
{
    stopFlag = false;
    const int index = selectedReport();
    if (index < 0)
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

    QFile file(reports.at(index).path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The designer window only holds the document; it is never shown.
    std::unique_ptr<CReportCreatorWin> holder(new CReportCreatorWin(dataFile, settings, nullptr, CReportCreator::ReportMode));
    CReportPE* document = holder->dlg->canvas;
    {
        QDataStream stream(&file);
        if (document->load(stream) != 0 || !document->currentPage)
            return;
    }
    file.close();

    const QString error = translator->t(QStringLiteral("Error"));
    auto marginsDoNotFit = [&] {
        CInfoDlgWin::showInfoMessageBox(error, translator->t(QStringLiteral("The page margins do not fit on the page.")),
                                        settings, this);
    };

    QPrinter printer(QPrinter::HighResolution);
    // A PDF is written beside its target and moved over it only when complete: a cancelled or
    // failed output must not cost the user a file of the same name.
    std::unique_ptr<QTemporaryFile> partial;
    if (pdf) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(printResolution);
        printer.setDocName(dataFile ? dataFile->doc.title : QString());
        if (CInfoDlgWin::showAskPageSettings(translator->t(QStringLiteral("Margin")), settings, this) != 0)
            return;
        if (!applyPrintMargins(&printer, settings)) {
            marginsDoNotFit();
            return;
        }
        const QFileInfo target(pdfPath);
        partial.reset(new QTemporaryFile(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                                         + QStringLiteral(".XXXXXX")));
        if (!partial->open()) {
            CInfoDlgWin::showInfoMessageBox(error, translator->t(QStringLiteral("Can't save report!")), settings, this);
            return;
        }
        partial->close();
        printer.setOutputFileName(partial->fileName());
    } else {
        if (!applyPrintMargins(&printer, settings)) {
            marginsDoNotFit();
            return;
        }
        QPrintDialog dialog(&printer, this);
        dialog.setWindowTitle(translator->t(QStringLiteral("Print Report")));
        if (CModalSeam::exec(&dialog) != QDialog::Accepted)
            return;
        printer.setResolution(printResolution);
    }
    // Paper chosen in the print dialog may leave the margins no room either.
    const QSize area = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    if (area.width() < 1 || area.height() < 1) {
        marginsDoNotFit();
        return;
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
    const int records = printList.size();
    progress->setRange(0, qMax(1, records));
    QCoreApplication::processEvents();

    QPainter painter;
    if (!painter.begin(&printer)) {
        progress.reset();
        CInfoDlgWin::showInfoMessageBox(error, translator->t(QStringLiteral("Can't save report!")), settings, this);
        return;
    }
    QImage pageImage(area, QImage::Format_ARGB32);
    drawPages(
        document, printList, pageImage,
        [&](const CReportWalk::SOutputPage& page) {
            if (page.pageNumber >= 2)
                printer.newPage();
            progress->setValue(page.cursor);
            QCoreApplication::processEvents();
            return !stopFlag;
        },
        // The painter's origin is the top-left corner of the printable area.
        [&](const QImage& page) { painter.drawImage(QPoint(0, 0), page); });
    if (!stopFlag)
        progress->setValue(records);
    QCoreApplication::processEvents();
    const bool complete = painter.end() && !stopFlag && !progress->cancelFlag;
    progress.reset();
    if (!pdf)
        return;
    // The temporary file is private to the user; the PDF gets the older file's permissions or
    // those of a new document.
    const QFileDevice::Permissions permissions = QFileInfo::exists(pdfPath)
        ? QFile::permissions(pdfPath)
        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (complete)
        QFile::setPermissions(partial->fileName(), permissions);
    if (!complete || !moveIntoPlace(partial->fileName(), pdfPath)) {
        // The temporary file removes itself; a cancel leaves no message.
        if (complete)
            CInfoDlgWin::showInfoMessageBox(error, translator->t(QStringLiteral("Can't save report!")), settings, this);
        return;
    }
    partial->setAutoRemove(false);
    QDesktopServices::openUrl(QUrl::fromLocalFile(pdfPath));
}
