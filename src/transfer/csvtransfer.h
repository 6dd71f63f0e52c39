#pragma once

#include "datafile.h"
#include "reportrun.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CAppSettings;
class QTableView;
class QWidget;

// CSV export and import of the open collection's items. The file holds a row of field IDs, a row
// of field titles and one row per item, every cell quoted, rows ended by CR LF; the import reads
// that layout back by field ID. Nothing here needs the main window: the commands hand in the
// collection, the settings, the grid and the stop flag through a CReportContext.
namespace CsvTransfer {

// ---- Export ----

// How a rating is written: the all-items export writes "*", the grid exports the star U+2605
// the grid shows.
enum class RatingMarks { Asterisks, Stars };

// The shortest text that reads back to the same double.
QString numberText(double value);
// The value in double quotes, every quote in it doubled.
QString quoteCell(const QString& value);
// One field of an item as the export writes it (before quoting). The pictures of an Image List
// are copied into imageFolder (ending in "/"), where a file of the same name is never replaced.
QString exportCellText(CDataFile* collection, CDataFile::slinedata* item, int field, RatingMarks marks,
                       const QString& imageFolder);

// The rows an export walks, in order: item positions, -1 for a grid row that is passed over but
// still moves the progress bar. `total` is what the bar divides by.
struct ExportRows {
    QList<int> positions;
    int total = 0;
};
ExportRows allItems(const CDataFile* collection);
// The grid's rows in on-screen order: every row, or the rows whose first cell is selected. A row
// whose item no longer exists is left out altogether.
ExportRows gridRows(const QTableView* grid, const CDataFile* collection, bool allRows);

struct ExportJob {
    QString path;
    QString delimiter = QStringLiteral(",");
    QString codecName = QStringLiteral("UTF-8");
    RatingMarks marks = RatingMarks::Stars;
    // The all-items export puts its progress window up before the open.
    bool progressBeforeOpen = false;
};

enum ExportResult { ExportWritten, ExportStopped, ExportOpenFailed, ExportWriteFailed };

// Milliseconds between the export's turns of the event loop (progress redrawn, Cancel read);
// 0 gives it a turn after every row, which tests use to stop at a known row.
extern int exportEventInterval;

// Writes the file behind the report progress window; a failure is shown as "Can't create file!"
// with the file's path and the system's reason, and leaves a file that was there before untouched. `itemsWritten`, when given, receives the
// number of item rows in the file.
ExportResult writeCsv(const CReportContext& context, const ExportJob& job, const ExportRows& rows,
                      int* itemsWritten = nullptr);

enum class ExportScope { AllItems, SelectedRows, VisibleRows };
// The whole command: options dialog, file chooser, suffix, writing, and a closing message that says
// how many items went into which file.
void runExport(const CReportContext& context, ExportScope scope);

// ---- Import ----

// Files above this size are refused: the whole file is decoded into memory at once.
constexpr qint64 maxImportBytes = 256LL * 1024 * 1024;
// At most this many pictures per item, those of the default values included.
constexpr int maxImportImages = 50;

// "Auto": the delimiter that occurs most in the raw first line; the tab wins every tie it is in,
// the semicolon a tie with the comma, and a line without any of them gives the tab.
QChar detectDelimiter(const QByteArray& firstLine);
// The whole file as text in the chosen encoding, unless it starts with a byte-order mark, which
// names the encoding itself and never becomes part of the text.
QString decode(const QByteArray& bytes, const QString& codecName);

// Splits text into records, handing each to onRecord with its number from 0. Quotes stay in the
// cells (cleanCell removes them); CR LF, LF CR and blank lines end one record only; a last line
// without a line end counts only from record 2 on.
void parseText(const QString& text, QChar delimiter,
               const std::function<void(const QStringList& cells, int record)>& onRecord);
// A cell without its quoting: a quoted cell as RFC 4180 reads it, an unquoted one with every
// doubled quote made one and every lone quote dropped.
QString cleanCell(const QString& raw);

// Field position of each column by field ID, -1 for a column no field has.
QList<int> columnMap(CDataFile* collection, const QStringList& fieldIds);

struct ImportTarget {
    CDataFile* collection = nullptr;
    CAppSettings* settings = nullptr;
    QWidget* parent = nullptr;
};
// One data record as a new item (not yet in the collection), starting from the default values;
// null when the record's cell count differs from the column map's.
CDataFile::slinedata* importLine(const ImportTarget& target, const QStringList& cells, const QList<int>& columnMap,
                                 const QString& folder);
// Converts one cleaned cell into the item's value of `field`; pictures are read from `folder`
// when their names are relative.
void convertCell(const ImportTarget& target, CDataFile::slinedata* item, int field, const QString& text,
                 const QString& folder);
// Parses the text and appends every record that yields an item; the number of items added.
int importText(const ImportTarget& target, const QString& text, QChar delimiter, const QString& folder);

// The command up to its summary: options dialog, file chooser, reading, parsing, summary.
// The number of items added, or -1 when nothing was read.
int runImport(const CReportContext& context);

// Renews the thumbnail stamps of every item and rebuilds the store's record of thumbnails,
// behind a progress window without a cancel button.
void refreshIcons(CDataFile* collection, CAppSettings* settings, QWidget* parent);

} // namespace CsvTransfer
