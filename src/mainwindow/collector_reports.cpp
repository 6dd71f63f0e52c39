#include "collector.h"

#include "categorylist.h"
#include "csvtransfer.h"
#include "cstats.h"
#include "customreport.h"
#include "datagrid.h"
#include "htmlsite.h"
#include "itempreview.h"
#include "listwidget.h"
#include "modalseam.h"
#include "optionkeys.h"
#include "pdflistreport.h"
#include "reportdlg.h"
#include "reportrun.h"
#include "wizard.h"

#include <memory>

// The list outputs and the CSV transfer. The work lives in the transfer library; these commands
// hand it the collection, the grid and the stop flag, and refresh the views afterwards.

CReportContext CCollector::reportContext()
{
    CReportContext context;
    context.collection = dataFile;
    context.settings = appSettings;
    context.grid = listWidget->grid;
    context.parent = this;
    context.stopReceiver = this;
    context.stopSlot = SLOT(onStopReport());
    context.stopReport = &stopReport;
    return context;
}

void CCollector::onStopReport()
{
    stopReport = true;
}

void CCollector::genPDFReport()
{
    stopTmr();
    PdfListReport::genPDFReport(reportContext(), &printDocument);
    startTmr();
}

void CCollector::genHTMLReport(bool useChosen)
{
    stopTmr();
    HtmlSite::genHTMLReport(reportContext(), useChosen, reportItems, itemPreview->cardTemplate);
    startTmr();
}

void CCollector::printReportPreview(QPrinter* printer)
{
    PdfListReport::printReportPreview(printDocument, printer);
}

void CCollector::OnSaveHTMLItem()
{
    takeInPendingEdits();
    reportPos = 0;
    reportItems = selectedGridRows();
    if (!reportItems.isEmpty())
        genHTMLReport(true);
}

void CCollector::OnCalcSelectedItemsStat(bool all)
{
    CStats* stats = itemPreview->statsView;
    stats->rows.clear();
    QList<int> rows;
    if (all) {
        const int count = listWidget->grid->model()->rowCount();
        for (int row = 0; row < count; ++row)
            rows.append(row);
    } else {
        rows = selectedGridRows();
    }
    for (int position : itemPositionsOfRows(rows))
        if (position >= 0)
            stats->rows.append(position);
    // The restriction holds for this one update; the next covers every item again.
    itemPreview->slotStatsRefresh();
}

void CCollector::OnCalcVisibleItemsStat()
{
    OnCalcSelectedItemsStat(true);
}

void CCollector::OnReport()
{
    // Every report reads the items and their pictures as they are now.
    takeInPendingEdits();
    int choice = CReportDlg::Closed;
    {
        std::unique_ptr<CReportDlgWin> chooser(new CReportDlgWin(dataFile, appSettings, this));
        CModalSeam::exec(chooser.get());
        choice = chooser->dlg->result;
    }
    switch (choice) {
    case CReportDlg::PdfList:
        genPDFReport();
        break;
    case CReportDlg::Html:
        genHTMLReport(false);
        break;
    case CReportDlg::Advanced:
        OnTACT();
        break;
    case CReportDlg::FullReport:
        OnGenFullPDFReport();
        break;
    case CReportDlg::ChecklistWizard:
        slotOnContentList(0);
        break;
    case CReportDlg::CardsWizard:
        slotOnCards();
        break;
    default:
        break;
    }
}

void CCollector::OnTACT()
{
    std::unique_ptr<CCustomReportWin> manager(new CCustomReportWin(dataFile, appSettings, this));
    // With the grid attached the manager takes its items from it at each output.
    manager->dlg->itemArea = listWidget->grid;
    CModalSeam::exec(manager.get());
}

void CCollector::slotOnContentList(int mode)
{
    QString savedReport;
    {
        std::unique_ptr<CWizardContentListWin> wizard(new CWizardContentListWin(dataFile, appSettings, mode, this));
        CModalSeam::exec(wizard.get());
        if (wizard->dlg->result != 0)
            return;
        savedReport = wizard->dlg->reportPath;
    }
    // The new report prints over every row the grid shows, in screen order.
    CDataGrid* grid = listWidget->grid;
    QList<int> rows;
    const int count = grid->model() ? grid->model()->rowCount() : 0;
    for (int row = 0; row < count; ++row)
        if (!grid->isRowHidden(row))
            rows.append(row);
    ReportRun::sortByVisualRow(grid, &rows);
    QList<int> printList;
    for (int position : itemPositionsOfRows(rows)) {
        if (position < 0)
            return;
        printList.append(position);
    }
    std::unique_ptr<CCustomReportWin> manager(new CCustomReportWin(dataFile, appSettings, this));
    manager->dlg->printList = printList;
    manager->show();
    manager->dlg->setCurentToPath(savedReport);
    manager->dlg->OnEdit();
    CModalSeam::exec(manager.get());
}

void CCollector::slotOnCards()
{
    slotOnContentList(1);
}

void CCollector::OnExportCSV()
{
    if (dataFile->isDocEmpty())
        return;
    takeInPendingEdits();
    stopTmr();
    CsvTransfer::runExport(reportContext(), CsvTransfer::ExportScope::AllItems);
    startTmr();
}

void CCollector::OnExportCSVSel(bool all)
{
    if (dataFile->isDocEmpty())
        return;
    takeInPendingEdits();
    stopTmr();
    CsvTransfer::runExport(reportContext(),
                           all ? CsvTransfer::ExportScope::VisibleRows : CsvTransfer::ExportScope::SelectedRows);
    startTmr();
}

void CCollector::OnExportCSVVisible()
{
    OnExportCSVSel(true);
}

CDataFile::slinedata* CCollector::importCSVLine(QStringList cells, QList<int> columnMap, QString& folder)
{
    return CsvTransfer::importLine({dataFile, appSettings, this}, cells, columnMap, folder);
}

void CCollector::OnImportCSV()
{
    if (dataFile->isDocEmpty())
        return;
    // The fast-edit form's item is stored before the views are refilled with the new items.
    takeInPendingEdits();
    // Autosave must not write a collection that is half imported.
    stopTmr();
    if (CsvTransfer::runImport(reportContext()) < 0) {
        startTmr();
        return;
    }
    localRes->modified.set();
    // The import only appends: the new items are worked out, and the count beside them.
    waitForSavedItems();
    dataFile->itemsAppended();
    UpdateList(true, Changed::Texts);
    categoryList->updateMenu(dataFile);
    if (docRecord->options.value(OptionKeys::dataViewer) == QLatin1String("Thumb"))
        OnThumb();
    updateControlStatus(false);
    OnChectDBToUStaticID();
    CsvTransfer::refreshIcons(dataFile, appSettings, this);
    // The grid was drawn before the thumbnails were recorded.
    listWidget->grid->viewport()->update();
    startTmr();
}
