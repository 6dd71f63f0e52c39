#include "collector.h"

#include "categorylist.h"
#include "csvtransfer.h"
#include "datagrid.h"
#include "listwidget.h"
#include "optionkeys.h"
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
