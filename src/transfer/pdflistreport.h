#pragma once

#include "reportrun.h"

#include <QHash>
#include <QList>
#include <QString>

class CProgressDialog;
class QPrinter;
class QTextDocument;

namespace PdfListReport {

// The table of the given grid rows as HTML, thumbnails added to `document` as image resources.
// Polls *stop after every row (when given) and advances `progress` (when given); returns false
// when stopped, leaving `html` partial.
bool buildHtml(CDataFile* collection, const QTableView* grid, const QList<int>& rows, QTextDocument* document,
               QString* html, const bool* stop, CProgressDialog* progress);

// The whole command: file chooser, progress window, rows, document, margins, PDF, opening the
// file. `reportDocument` is the main window's document of the last run.
void genPDFReport(const CReportContext& context, QTextDocument** reportDocument);

// Prints the last run's document; nothing while there is none.
void printReportPreview(QTextDocument* reportDocument, QPrinter* printer);

} // namespace PdfListReport
