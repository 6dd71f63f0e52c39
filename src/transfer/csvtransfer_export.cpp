#include "csvtransfer.h"

#include "appsettings.h"
#include "cprogressdialog.h"
#include "csvtransferdlg.h"
#include "diskutils.h"
#include "infodlg.h"
#include "modalseam.h"
#include "savefile.h"
#include "storage.h"
#include "translate.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLocale>
#include <QTableView>
#include <QTextCodec>
#include <QTextStream>

#include <cerrno>
#include <memory>
#include <vector>

namespace CsvTransfer {

int exportEventInterval = 50;

namespace {

const QChar blackStar(0x2605);
// Ratings are a handful of marks; a damaged file may hold any int, whose marks would not fit in a
// text. The grid caps its stars the same way.
constexpr int maxRatingMarks = 100;

const QString rowEnd = QStringLiteral("\r\n");

// One row of quoted cells, ended by CR LF.
void appendRow(QString* row, const QStringList& cells, const QString& delimiter)
{
    for (int i = 0; i < cells.size(); ++i) {
        if (i > 0)
            row->append(delimiter);
        row->append(quoteCell(cells[i]));
    }
    row->append(rowEnd);
}

} // namespace

QString numberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString quoteCell(const QString& value)
{
    QString cell;
    cell.reserve(value.size() + 2);
    cell += QLatin1Char('"');
    if (value.contains(QLatin1Char('"'))) {
        QString doubled = value;
        doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
        cell += doubled;
    } else {
        cell += value;
    }
    cell += QLatin1Char('"');
    return cell;
}

PictureCopies::PictureCopies(const QString& folder) : folder(folder)
{
}

bool PictureCopies::copy(const QString& source)
{
    if (failed())
        return false;
    const QString name = QFileInfo(source).fileName();
    const QString target = folder + name;
    if (QFileInfo::exists(target))
        return true;
    if (duCopyFile(source, target)) {
        made.append(target);
        return true;
    }
    const int error = errno;
    // Another writer put a file there meanwhile: it stays, as one found there would.
    if (error == EEXIST)
        return true;
    failedName = name;
    missing = !QFileInfo(source).isFile();
    reason = qt_error_string(error);
    return false;
}

void PictureCopies::removeCopied()
{
    for (const QString& path : qAsConst(made))
        QFile::remove(path);
    made.clear();
}

QString exportCellText(CDataFile* collection, CDataFile::slinedata* item, int field, RatingMarks marks,
                       PictureCopies* pictures)
{
    if (!collection || !item || field < 0 || field >= collection->doc.fields.size() || field >= item->values.size())
        return QString();
    const void* value = item->values[field];
    if (!value)
        return QString();
    const CDataFile::sdtype& definition = collection->doc.fields[field];
    switch (definition.type) {
    case CDataFile::ET_NUMBER:
        return numberText(*static_cast<const double*>(value));
    case CDataFile::ET_INTEGER:
        return QString::number(*static_cast<const int*>(value));
    case CDataFile::ET_DATE:
        return CDataFile::packedDateText(*static_cast<const int*>(value), collection->doc.format.dateFormat);
    case CDataFile::ET_STRING:
    case CDataFile::ET_TEXT:
    case CDataFile::ET_CATEGORY:
    case CDataFile::ET_FIXEDCATEGORY:
        return *static_cast<const QString*>(value);
    case CDataFile::ET_IMAGELIST: {
        QString text;
        CStorage* storage = collection->storage;
        for (const idNameImg& image : static_cast<const CDataFile::SDTImageList*>(value)->images) {
            const QString source = storage ? storage->getNamebyID(image.id, false)
                                           : QStringLiteral("img%1.jpg").arg(quint32(image.id), 8, 16, QLatin1Char('0'));
            if (storage && pictures)
                pictures->copy(source);
            text += QFileInfo(source).fileName() + rowEnd;
        }
        return text;
    }
    case CDataFile::ET_TAGS: {
        QString text;
        for (int index : static_cast<const CDataFile::SDTCategorySet*>(value)->values) {
            if (index >= 0 && index < definition.values.size())
                text += definition.values[index] + QStringLiteral("; ");
        }
        return text;
    }
    case CDataFile::ET_RATING: {
        const int rating = qMin(*static_cast<const int*>(value), maxRatingMarks);
        if (rating <= 0)
            return QString();
        return QString(rating, marks == RatingMarks::Asterisks ? QChar(QLatin1Char('*')) : blackStar);
    }
    case CDataFile::ET_FORMULA:
    case CDataFile::ET_TIME:
        return collection->fieldToText(item, field, false);
    case CDataFile::ET_LOCATION: {
        const auto* location = static_cast<const CDataFile::SDTLocation*>(value);
        return numberText(location->latitude) + QStringLiteral("; ") + numberText(location->longitude);
    }
    default:
        // Icon, Authors and the unnamed kinds carry nothing into the file.
        return QString();
    }
}

ExportRows allItems(const CDataFile* collection)
{
    ExportRows rows;
    if (!collection)
        return rows;
    const int count = collection->doc.items.size();
    rows.positions.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.positions.append(i);
    rows.total = count;
    return rows;
}

ExportRows gridRows(const QTableView* grid, const CDataFile* collection, bool allRows)
{
    ExportRows rows;
    if (!grid || !grid->model() || !collection)
        return rows;
    const QAbstractItemModel* model = grid->model();
    const QItemSelectionModel* selection = grid->selectionModel();
    QList<int> order;
    order.reserve(model->rowCount());
    for (int row = 0; row < model->rowCount(); ++row)
        order.append(row);
    ReportRun::sortByVisualRow(grid, &order);
    const ReportRun::ItemPositions positions(collection);
    // The selected rows from the selection's ranges: asking the selection row by row searched its
    // ranges for every row of the grid.
    std::vector<bool> selected;
    if (!allRows) {
        selected.assign(size_t(model->rowCount()), false);
        const QItemSelection ranges = selection ? selection->selection() : QItemSelection();
        for (const QItemSelectionRange& range : ranges) {
            if (range.model() != model || range.parent().isValid() || range.left() > 0 || range.right() < 0)
                continue;
            for (int row = qMax(0, range.top()); row <= range.bottom() && row < model->rowCount(); ++row)
                selected[size_t(row)] = (model->flags(model->index(row, 0)) & Qt::ItemIsSelectable) != 0;
        }
    }
    rows.total = order.size();
    rows.positions.reserve(order.size());
    for (int row : qAsConst(order)) {
        if (!allRows && !selected[size_t(row)]) {
            rows.positions.append(-1);
            continue;
        }
        const int position = positions.value(ReportRun::itemNumberOfRow(grid, row), -1);
        if (position >= 0)
            rows.positions.append(position);
    }
    return rows;
}

ExportResult writeCsv(const CReportContext& context, const ExportJob& job, const ExportRows& rows, int* itemsWritten)
{
    if (itemsWritten)
        *itemsWritten = 0;
    CDataFile* collection = context.collection;
    CTranslate* translator = context.settings->translator;
    // The path and the system's reason tell a full disk, a folder without rights and a missing
    // picture apart.
    auto showCantCreate = [&](const QString& reason) {
        CInfoDlgWin::showFailureMessageBox(QStringLiteral("Can't create file!"), job.path, reason, context.settings,
                                           context.parent);
    };
    std::unique_ptr<CProgressDialog> progress;
    auto openProgress = [&] {
        progress.reset(ReportRun::openProgress(context, translator->t(QStringLiteral("Export")) + QStringLiteral("...")));
    };

    if (job.progressBeforeOpen)
        openProgress();
    CSaveFile file(job.path);
    if (!file.open(QIODevice::WriteOnly)) {
        showCantCreate(file.errorString());
        return ExportOpenFailed;
    }
    if (!progress)
        openProgress();

    PictureCopies pictures(QFileInfo(job.path).absolutePath() + QLatin1Char('/'));
    QTextCodec* codec = QTextCodec::codecForName(job.codecName.toLatin1());
    QTextStream out(&file);
    out.setCodec(codec ? codec : QTextCodec::codecForName("UTF-8"));
    // Plain "UTF-16" names no byte order, so the file says it with a mark; the other encodings
    // are written without one.
    out.setGenerateByteOrderMark(job.codecName == QLatin1String("UTF-16"));

    const QVector<CDataFile::sdtype>& fields = collection->doc.fields;
    QStringList ids;
    QStringList titles;
    for (const CDataFile::sdtype& field : fields) {
        ids << field.fieldID;
        titles << field.title;
    }
    QString row;
    appendRow(&row, ids, job.delimiter);
    appendRow(&row, titles, job.delimiter);
    out << row;

    const double step = rows.total > 0 ? 100.0 / rows.total : 0.0;
    double value = 0;
    int shownTenths = 0;
    bool stopped = false;
    int written = 0;
    QStringList cells;
    // The window is redrawn and Cancel read every 50 ms, not after every row: handing the event
    // loop each of 100,000 rows took half of the export's time.
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    for (int position : rows.positions) {
        if (position >= 0 && position < collection->doc.items.size()) {
            CDataFile::slinedata* item = collection->doc.items[position];
            cells.clear();
            for (int f = 0; f < fields.size(); ++f)
                cells << exportCellText(collection, item, f, job.marks, &pictures);
            // A file without the pictures it names is no export: the first failure ends it.
            if (pictures.failed())
                break;
            row.clear();
            appendRow(&row, cells, job.delimiter);
            out << row;
            if (out.status() != QTextStream::Ok)
                break;
            ++written;
        }
        if (context.stopReport && *context.stopReport) {
            stopped = true;
            break;
        }
        value += step;
        // The bar's text has one decimal; redrawing it for every one of 100,000 rows would cost
        // more than writing them.
        const int tenths = int(value * 10);
        if (tenths != shownTenths) {
            shownTenths = tenths;
            progress->setValue(value);
        }
        if (exportEventInterval <= 0 || sinceEvents.hasExpired(exportEventInterval)) {
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
    }

    out.flush();
    // A stopped export keeps what it wrote. A failed one leaves the older file as it was and takes
    // away the pictures it copied, so that nothing of it stays beside that file.
    bool failed = true;
    QString reason;
    if (pictures.failed()) {
        const QString name = pictures.failedPicture();
        if (pictures.sourceMissing())
            reason = translator->t(QStringLiteral("The picture %1 is missing from the collection's image folder."))
                         .arg(name);
        else
            reason = translator->t(QStringLiteral("The picture %1 could not be copied.")).arg(name) + rowEnd
                     + pictures.systemReason();
        file.cancelWriting();
    } else if (!file.commit()) {
        // A failed stream means a write the file took only in part, which the commit refuses and
        // names with the system's reason.
        reason = file.errorString();
    } else {
        failed = false;
    }
    if (failed) {
        pictures.removeCopied();
        progress.reset();
        showCantCreate(reason);
        return ExportWriteFailed;
    }
    if (itemsWritten)
        *itemsWritten = written;
    return stopped ? ExportStopped : ExportWritten;
}

void runExport(const CReportContext& context, ExportScope scope)
{
    CTranslate* translator = context.settings->translator;
    auto t = [translator](const char* text) { return translator->t(QString::fromLatin1(text)); };

    ExportJob job;
    {
        std::unique_ptr<CCSVTransferDlgWin> dialog(
            new CCSVTransferDlgWin(context.collection, context.settings, context.parent, CCSVTransferDlg::ExportMode));
        CModalSeam::exec(dialog.get());
        if (dialog->content->accepted != 1)
            return;
        job.codecName = dialog->content->codecName();
        job.delimiter = dialog->content->delimiter();
    }

    const bool allItemsExport = scope == ExportScope::AllItems;
    const QString caption = allItemsExport ? t("Export to file") : t("Export to") + QStringLiteral(" .CSV");
    QString filter = QStringLiteral("CSV ") + t("Files") + QStringLiteral(" (*.csv)");
    if (allItemsExport)
        filter += QStringLiteral(";;") + t("Text files") + QStringLiteral("(*.txt)");
    QString path = CModalSeam::getSaveFileName(context.parent, caption, CAppSettings::getDefaultDocFolder(QString()),
                                               filter);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");

    job.path = path;
    job.marks = allItemsExport ? RatingMarks::Asterisks : RatingMarks::Stars;
    job.progressBeforeOpen = allItemsExport;
    const ExportRows rows = allItemsExport ? allItems(context.collection)
                                           : gridRows(context.grid, context.collection, scope == ExportScope::VisibleRows);
    int written = 0;
    const ExportResult result = writeCsv(context, job, rows, &written);
    if (result != ExportWritten && result != ExportStopped)
        return; // the failure has been shown
    // The progress window is gone by now; the message is the export's only sign of where the
    // file went and whether every item reached it.
    QString text =
        QString::number(written) + QLatin1Char(' ') + t("items exported to") + QStringLiteral("\r\n") + duPathForMessage(path);
    if (result == ExportStopped)
        text += QStringLiteral("\r\n") + t("The export was stopped.");
    CInfoDlgWin::showInfoMessageBox(t("Export"), text, context.settings, context.parent);
}

} // namespace CsvTransfer
