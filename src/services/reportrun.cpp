/*
 * Shared steps of the main window's list outputs: a progress window wired to the stop slot,
 * prompts for a PDF name and for margins, item numbers and shown columns read from the grid, rows
 * chosen in on-screen order, and a map from item numbers to collection positions. The grid helpers
 * read only through the grid's model and headers. ItemPositions is built once per run and then
 * asked once per row.
 */
#include "reportrun.h"

#include "appsettings.h"
#include "appstyle.h"
#include "cprogressdialog.h"
#include "datafile.h"
#include "infodlg.h"
#include "modalseam.h"
#include "printmargins.h"
#include "translate.h"

#include <QAbstractItemModel>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>

#include <algorithm>

namespace ReportRun {

CProgressDialog* openProgress(const CReportContext& context, const QString& label, int maximum,
                              Qt::WindowModality modality)
{
    CAppSettings* settings = context.settings;
    const QString cancelText = settings->translator->t(QStringLiteral("Cancel"));
    auto* progress = new CProgressDialog(label, cancelText, 0, maximum, context.parent);
    progress->setWindowModality(modality);
    progress->setStyleSheet(settings->style->sheetProgress);

    auto* cancel = new QPushButton(cancelText, progress);
    // The fixed size and position put the added button inside the 250 by 110 window set below, at
    // its lower right: 160 + 80 = 240 and 82 + 23 = 105.
    cancel->setFixedSize(80, 23);
    cancel->move(160, 82);
    settings->style->setWidgetStyle(cancel, DLG_EDITOR, WT_CANCEL_BUTTON);
    progress->setFixedSize(250, 110);
    // The window's own button would sit half under the added one; the added one reaches the
    // same cancel(), so one Cancel is shown.
    progress->hideCancelButton();

    QObject::connect(cancel, &QPushButton::clicked, progress, &CProgressDialog::cancel);
    // String-based connects, since the slot arrives as SLOT(...) text; both are made only when the
    // context gives a receiver and a slot.
    if (context.stopReceiver && context.stopSlot) {
        QObject::connect(cancel, SIGNAL(clicked()), context.stopReceiver, context.stopSlot);
        QObject::connect(progress, SIGNAL(canceled()), context.stopReceiver, context.stopSlot);
    }
    // Cleared before the window shows, so a stop left over from an earlier run does not end this
    // one at once.
    if (context.stopReport)
        *context.stopReport = false;
    progress->setValue(0);
    progress->show();
    return progress;
}

QString askPdfFileName(const CReportContext& context)
{
    CTranslate* tr = context.settings->translator;
    QString fileName = CModalSeam::getSaveFileName(
        context.parent, tr->t(QStringLiteral("Save Report to")) + QStringLiteral(" PDF"),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        QStringLiteral("PDF ") + tr->t(QStringLiteral("Files")) + QStringLiteral(" (*.pdf)"));
    // Only a name without a suffix gets .pdf: report.txt keeps its suffix, and an empty name from
    // a cancelled dialog stays empty.
    if (!fileName.isEmpty() && QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".pdf");
    return fileName;
}

bool askPageMargins(const CReportContext& context, QPagedPaintDevice* printer)
{
    CTranslate* tr = context.settings->translator;
    // Any answer other than 0 counts as not confirmed, and the device keeps the margins it had.
    if (CInfoDlgWin::showAskPageSettings(tr->t(QStringLiteral("Margin")), context.settings, context.parent) != 0)
        return false;
    if (applyPrintMargins(printer, context.settings))
        return true;
    CInfoDlgWin::showInfoMessageBox(tr->t(QStringLiteral("Error")),
                                    tr->t(QStringLiteral("The page margins do not fit on the page.")),
                                    context.settings, context.parent);
    return false;
}

int itemNumberOfRow(const QTableView* grid, int row)
{
    const QVariant number = grid->model()->index(row, 0).data(Qt::UserRole);
    return number.isValid() ? number.toInt() : -1;
}

bool hasCell(const QTableView* grid, int row, int column)
{
    return grid->model()->index(row, column).data(Qt::UserRole).isValid();
}

CReportColumns columns(const QTableView* grid, CDataFile* collection)
{
    CReportColumns result;
    const QHeaderView* header = grid->horizontalHeader();
    const QAbstractItemModel* model = grid->model();
    QList<QPair<int, int>> shown; // visual position, logical column
    for (int column = 0; column < model->columnCount(); ++column) {
        if (grid->isColumnHidden(column))
            continue;
        shown.append(qMakePair(header->visualIndex(column), column));
        const QVariant field = model->headerData(column, Qt::Horizontal, Qt::UserRole);
        if (!field.isValid() || !collection)
            continue;
        const int index = field.toInt();
        // The field index is checked against the collection's field list before use; when several
        // shown columns are thumb fields, the last one wins.
        if (index >= 0 && index < collection->doc.fields.size()
            && collection->doc.fields[index].fieldID == QLatin1String("thumb"))
            result.thumbColumn = column;
    }
    // Sorting the pairs orders them by visual position first, so result.columns follows the
    // header's on-screen order.
    std::sort(shown.begin(), shown.end());
    for (const auto& entry : shown)
        result.columns.append(entry.second);
    return result;
}

void sortByVisualRow(const QTableView* grid, QList<int>* rows)
{
    const QHeaderView* header = grid->verticalHeader();
    // Rows that were never moved stand where their numbers say: no look-up per comparison.
    if (!header->sectionsMoved()) {
        std::stable_sort(rows->begin(), rows->end());
        return;
    }
    std::stable_sort(rows->begin(), rows->end(),
                     [header](int a, int b) { return header->visualIndex(a) < header->visualIndex(b); });
}

bool chooseRows(const CReportContext& context, QList<int>* rows)
{
    rows->clear();
    const QTableView* grid = context.grid;
    const QAbstractItemModel* model = grid->model();
    const QItemSelectionModel* selection = grid->selectionModel();
    bool selectedOnly = false;
    if (selection && selection->hasSelection()) {
        const int answer = CInfoDlgWin::showAskMessagePrint(context.settings, context.parent);
        // -2 means the question was closed: no rows are chosen and the output stops. Answer 0
        // picks only the selected rows, and any other answer picks all rows.
        if (answer == -2)
            return false;
        selectedOnly = answer == 0;
    }
    for (int row = 0; row < model->rowCount(); ++row) {
        if (!selectedOnly || selection->isSelected(model->index(row, 0)))
            rows->append(row);
    }
    sortByVisualRow(grid, rows);
    return true;
}

ItemPositions::ItemPositions(const CDataFile* collection)
    : collection(collection)
{
    if (!collection)
        return;
    const auto& items = collection->doc.items;
    // The loop stops at the first pair out of strict order; equal neighbouring numbers also count
    // as not ascending and lead to the table.
    for (int i = 1; i < items.size() && ascending; ++i)
        ascending = items[i - 1]->number < items[i]->number;
    if (ascending)
        return;
    table.reserve(items.size());
    // Filled from the last item back, so when two items share a number, the earlier position
    // overwrites the later one and answers.
    for (int i = items.size() - 1; i >= 0; --i)
        table.insert(items[i]->number, i);
}

int ItemPositions::value(int number, int missing) const
{
    if (!collection)
        return missing;
    if (!ascending)
        return table.value(number, missing);
    const auto& items = collection->doc.items;
    // lower_bound finds the first item numbered at least number. With numbers 2, 5, 9, number 5
    // gives position 1, while number 6 lands on the 9 at position 2, fails the equality test and
    // returns missing.
    const auto at = std::lower_bound(items.begin(), items.end(), number,
                                     [](const CDataFile::slinedata* item, int n) { return item->number < n; });
    return at != items.end() && (*at)->number == number ? int(at - items.begin()) : missing;
}

} // namespace ReportRun
