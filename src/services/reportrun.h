#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <Qt>

class CAppSettings;
class CDataFile;
class CProgressDialog;
class QObject;
class QPagedPaintDevice;
class QTableView;
class QWidget;

// What a list output of the main window works on: the open collection, the settings, the item
// grid (read through its model, headers and selection model only) and the main window's report
// stop flag with the slot that sets it.
struct CReportContext {
    CDataFile* collection = nullptr;
    CAppSettings* settings = nullptr;
    QTableView* grid = nullptr;
    QWidget* parent = nullptr;
    QObject* stopReceiver = nullptr;
    const char* stopSlot = nullptr; // SLOT(...) of stopReceiver that sets *stopReport
    bool* stopReport = nullptr;
};

// The grid's shown columns as the outputs walk them.
struct CReportColumns {
    QList<int> columns;   // logical column numbers in on-screen order, hidden ones left out
    int thumbColumn = -1; // the shown column of the field "thumb", -1 when none
};

namespace ReportRun {

// The progress window shared by the long outputs: 0 to maximum, with an added Cancel button;
// both the button and the window's own cancel reach the stop slot when the context has one (the
// list outputs), and the window's own cancelled state is all a run without one watches. Clears
// the stop flag and shows the window. The caller owns the window and deletes it when the run ends.
CProgressDialog* openProgress(const CReportContext& context, const QString& label, int maximum = 100,
                              Qt::WindowModality modality = Qt::ApplicationModal);

// The PDF file an output writes, asked for in the documents folder; ".pdf" is added to a name
// without suffix. Empty when the user gave none.
QString askPdfFileName(const CReportContext& context);

// The "Margin" prompt over the four stored print margins; on Ok the printer or PDF writer gets
// them. False when the prompt was not confirmed or the margins leave no room on the paper (which
// is said).
bool askPageMargins(const CReportContext& context, QPagedPaintDevice* printer);

// Item number of a grid row, read from its first cell; -1 when the cell carries none.
int itemNumberOfRow(const QTableView* grid, int row);
// Whether the grid has a cell at (row, column): every cell of an item carries its item number.
bool hasCell(const QTableView* grid, int row, int column);

CReportColumns columns(const QTableView* grid, CDataFile* collection);

// The rows to output in on-screen order: the selected or all rows, asked only when the grid has
// a selection. False when the question was closed without an answer.
bool chooseRows(const CReportContext& context, QList<int>* rows);
// Sorts grid rows by their on-screen position.
void sortByVisualRow(const QTableView* grid, QList<int>* rows);

// Item number -> position in the collection, made once per run: looking each row up with a
// linear search would make long outputs quadratic. Should two items ever share a number, the
// first one answers.
class ItemPositions
{
public:
    explicit ItemPositions(const CDataFile* collection);
    int value(int number, int missing) const;

private:
    const CDataFile* collection;
    // Numbers normally rise along the items: a binary search then finds each. Otherwise a table.
    bool ascending = true;
    QHash<int, int> table;
};

} // namespace ReportRun
