#pragma once

#include "reportrun.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class CProgressDialog;
class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QTextDocument;

namespace PdfListReport {

// The table of a list report, kept row by row so that it can be laid out and printed a few pages
// at a time: one big table is laid out by the toolkit in one indivisible step, which at thousands
// of rows froze the window for seconds with no way to cancel.
struct CListTable {
    QStringList headCells; // the content of each header cell
    QStringList rows;      // one "<tr>...</tr>" per grid row, in order
    // Per shown column, in inches of an 8-point cell: the width its longest line asks for and the
    // width its longest word needs. They give every page's table the same columns.
    QVector<double> natural;
    QVector<double> minimum;

    // The whole table as one HTML text, as the report's document holds it.
    QString html() const;
};

// The table of the given grid rows, thumbnails added to `document` as image resources. Polls
// *stop after every row (when given) and advances `progress` up to `progressEnd` (when given);
// returns false when stopped, leaving the table partial.
bool buildTable(CDataFile* collection, const QTableView* grid, const QList<int>& rows, QTextDocument* document,
                CListTable* table, const bool* stop, CProgressDialog* progress, double progressEnd = 100);
// The same table as one HTML text.
bool buildHtml(CDataFile* collection, const QTableView* grid, const QList<int>& rows, QTextDocument* document,
               QString* html, const bool* stop, CProgressDialog* progress);

// Prints the table with a painter begun on the device (its paper and margins set), pages in
// order, a page's rows as the toolkit breaks them and the header row on every page. Images come
// from `resources`. Polls *stop after every page and advances `progress` from progressStart to
// 100 (when given); returns false when stopped.
bool printTable(const CListTable& table, QTextDocument* resources, QPainter* painter, QPagedPaintDevice* device,
                const bool* stop, CProgressDialog* progress, double progressStart);

// The whole command: file chooser, progress window, rows, document, margins, PDF, opening the
// file. `reportDocument` is the main window's document of the last run.
void genPDFReport(const CReportContext& context, QTextDocument** reportDocument);

// Prints the last run's document; nothing while there is none.
void printReportPreview(QTextDocument* reportDocument, QPrinter* printer);

} // namespace PdfListReport
