#include "collector.h"

#include "categorylist.h"
#include "csvtransfer.h"
#include "cstats.h"
#include "datagrid.h"
#include "htmlsite.h"
#include "itempreview.h"
#include "listwidget.h"
#include "optionkeys.h"
#include "pdflistreport.h"
#include "reportrun.h"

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

void CCollector::OnExportCSV()
{
    if (dataFile->isDocEmpty())
        return;
    stopTmr();
    CsvTransfer::runExport(reportContext(), CsvTransfer::ExportScope::AllItems);
    startTmr();
}

void CCollector::OnExportCSVSel(bool all)
{
    if (dataFile->isDocEmpty())
        return;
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
    // Autosave must not write a collection that is half imported.
    stopTmr();
    if (CsvTransfer::runImport(reportContext()) < 0) {
        startTmr();
        return;
    }
    localRes->modified = true;
    UpdateList(true);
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
