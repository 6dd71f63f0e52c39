#include "pdflistreport.h"

#include "appsettings.h"
#include "cprogressdialog.h"
#include "datafile.h"
#include "infodlg.h"
#include "modalseam.h"
#include "pdffile.h"
#include "printmargins.h"
#include "translate.h"

#include <QAbstractItemModel>
#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <memory>

namespace PdfListReport {

namespace {

const QChar blackStar(0x2605);
const QChar whiteStar(0x2606);
const QString whiteStarEntity = QStringLiteral("&#9734;");
const QString cellStyle = QStringLiteral("td {\r\npadding: 4px 4px 4px 4px; }\r\nth {\r\npadding: 4px 4px 4px 4px; } ");

// The share of the progress bar that building the rows takes; writing the pages takes the rest.
constexpr double buildShare = 20;
// Text is measured at a printer's resolution, where its widths are those of the printed page.
constexpr int measureDpi = 1200;
// Inches of a column beyond its text: the cell's padding of 4 pixels on either side, and a pixel
// that keeps a text measured to the last fraction from wrapping after rounding.
constexpr double cellExtra = 9.0 / 96;
// Inches of a table beyond its columns, which the toolkit takes off the table's width before it
// shares the rest among them: two borders of a pixel per cell, two pixels of spacing before,
// between and after the cells, and the table's own border.
double tableExtra(int columns)
{
    return (2.0 * columns + 2.0 * (columns + 1) + 2.0) / 96;
}
// The document's margin on either side of the table.
constexpr double documentMargin = 4.0 / 96;
// Rows laid out at a time. A stretch that fits on one page before the table ends is laid out
// again with twice as many rows, so that every page but the last is full.
constexpr int firstStretchRows = 120;

// What the cells of one column ask for, measured as they are added.
class CColumnMeasure
{
public:
    CColumnMeasure()
        : device(1, 1, QImage::Format_Mono), plain(eightPoint(false), deviceOf()), bold(eightPoint(true), deviceOf())
    {
    }

    void text(CListTable* table, int column, const QString& shown, bool header)
    {
        const QFontMetricsF& metrics = header ? bold : plain;
        QString line = shown;
        line.replace(blackStar, whiteStar);
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        double longestWord = 0;
        for (const QString& word : line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            longestWord = qMax(longestWord, metrics.horizontalAdvance(word));
        take(table, column, metrics.horizontalAdvance(line) / measureDpi, longestWord / measureDpi);
    }
    // Pictures as the cell shows them: side by side, each at half its size in pixels.
    void images(CListTable* table, int column, double widest, double together)
    {
        take(table, column, together / 96, widest / 96);
    }

private:
    static QFont eightPoint(bool bold)
    {
        QFont font = QGuiApplication::font();
        font.setPointSizeF(8);
        font.setBold(bold);
        return font;
    }
    QPaintDevice* deviceOf()
    {
        const int dotsPerMetre = qRound(measureDpi / 0.0254);
        device.setDotsPerMeterX(dotsPerMetre);
        device.setDotsPerMeterY(dotsPerMetre);
        return &device;
    }
    static void take(CListTable* table, int column, double natural, double minimum)
    {
        table->natural[column] = qMax(table->natural[column], natural + cellExtra);
        table->minimum[column] = qMax(table->minimum[column], minimum + cellExtra);
    }

    QImage device;
    QFontMetricsF plain;
    QFontMetricsF bold;
};

void appendThumbnails(CDataFile* collection, int position, QTextDocument* document, QString* html,
                      double* widest, double* together)
{
    if (!collection->storage)
        return;
    const QList<QImage*> thumbs = collection->storage->getThumbImage(position);
    for (int j = 0; j < thumbs.size(); ++j) {
        if (!thumbs[j] || thumbs[j]->isNull())
            continue;
        const QImage scaled = thumbs[j]->scaled(80, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QString name = QStringLiteral("mydata://i") + QString::number(position) + QString::number(j)
            + QStringLiteral(".jpg");
        document->addResource(QTextDocument::ImageResource, QUrl(name), scaled);
        *html += QStringLiteral("<img border=\"1\" width=\"") + QString::number(scaled.width() / 2)
            + QStringLiteral("\" height=\"") + QString::number(scaled.height() / 2) + QStringLiteral("\" src=\"")
            + name + QStringLiteral("\" />");
        const double shown = scaled.width() / 2 + 2;
        *widest = qMax(*widest, shown);
        *together += shown;
    }
}

// Column widths in inches for a table that may take `room`, shared as a browser shares a page
// among columns sized by their content: each its natural width when all fit, otherwise its
// minimum and a part of what is left in proportion to how much more it asks for.
QVector<double> columnWidths(const CListTable& table, double room)
{
    double natural = 0;
    double minimum = 0;
    for (int i = 0; i < table.natural.size(); ++i) {
        natural += table.natural[i];
        minimum += table.minimum[i];
    }
    if (natural <= room || natural <= minimum)
        return table.natural;
    if (minimum >= room)
        return table.minimum;
    QVector<double> widths(table.natural.size());
    for (int i = 0; i < widths.size(); ++i)
        widths[i] = table.minimum[i] + (room - minimum) * (table.natural[i] - table.minimum[i]) / (natural - minimum);
    return widths;
}

// The opening of every stretch's table, whose columns take the share of the page that this
// table's content asks for: its width and each column's share of it are fixed, so that the
// columns stand alike on every page. The header row repeats on each page.
QString tableStart(const CListTable& table, double pageWidth)
{
    const double line = pageWidth - 2 * documentMargin;
    const double extra = tableExtra(table.natural.size());
    const QVector<double> widths = columnWidths(table, line - extra);
    double sum = 0;
    for (double w : widths)
        sum += w;
    auto percent = [](double v) { return QString::number(qBound(0.1, v, 100.0), 'f', 1) + QLatin1Char('%'); };
    QString html = QStringLiteral("<table rules=\"all\" border=\"1\"");
    if (sum > 0)
        html += QStringLiteral(" width=\"") + percent(100 * (sum + extra) / line) + QLatin1Char('"');
    html += QStringLiteral("><thead><tr>");
    // The header cells carry the widths: the toolkit takes a column's width from its cells.
    for (int i = 0; i < table.headCells.size(); ++i) {
        html += i < widths.size() && sum > 0
            ? QStringLiteral("<th width=\"") + percent(100 * widths[i] / sum) + QStringLiteral("\">")
            : QStringLiteral("<th>");
        html += table.headCells[i] + QStringLiteral("</th>");
    }
    return html + QStringLiteral("</tr></thead><tbody>");
}

// Finds its pictures in the report's document, which holds them as resources.
class CStretchDocument : public QTextDocument
{
public:
    explicit CStretchDocument(QTextDocument* resources) : resources(resources) { setUndoRedoEnabled(false); }

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        return resources ? resources->resource(type, name) : QVariant();
    }

private:
    QTextDocument* resources;
};

// The first row of a stretch (counted from 0 after the header) that the layout starts on the
// given page or later; -1 when there is none.
int firstRowFrom(QTextDocument* document, int page, double pageHeight)
{
    auto* table = qobject_cast<QTextTable*>(document->rootFrame()->childFrames().value(0));
    if (!table || table->columns() < 1)
        return -1;
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    for (int row = 1; row < table->rows(); ++row) {
        const QTextBlock block = table->cellAt(row, 0).firstCursorPosition().block();
        if (layout->blockBoundingRect(block).top() >= page * pageHeight)
            return row - 1;
    }
    return -1;
}

void drawPage(QPainter* painter, QTextDocument* document, int page, const QSizeF& body)
{
    painter->save();
    painter->translate(0, -page * body.height());
    const QRectF view(0, page * body.height(), body.width(), body.height());
    painter->setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    context.palette.setColor(QPalette::Text, Qt::black);
    document->documentLayout()->draw(painter, context);
    painter->restore();
}

} // namespace

QString CListTable::html() const
{
    QString text = QStringLiteral("<head><style type=\"text/css\">\r\n") + cellStyle
        + QStringLiteral("</style> </head> <body> <table rules=\"all\" border=\"1\"> <thead>");
    text += QStringLiteral("<tr>");
    for (const QString& cell : headCells)
        text += QStringLiteral("<th>") + cell + QStringLiteral("</th>");
    text += QStringLiteral("</tr></thead><tbody>");
    for (const QString& row : rows)
        text += row;
    return text + QStringLiteral("</tbody></table>");
}

bool buildTable(CDataFile* collection, const QTableView* grid, const QList<int>& rows, QTextDocument* document,
                CListTable* table, const bool* stop, CProgressDialog* progress, double progressEnd)
{
    const QAbstractItemModel* model = grid->model();
    const CReportColumns shown = ReportRun::columns(grid, collection);
    const ReportRun::ItemPositions positions(collection);
    bool thumbIsIcon = false;
    if (shown.thumbColumn >= 0) {
        const int field = model->headerData(shown.thumbColumn, Qt::Horizontal, Qt::UserRole).toInt();
        thumbIsIcon = collection->doc.fields[field].type == CDataFile::ET_ICON;
    }
    CColumnMeasure measure;
    table->natural.fill(0, shown.columns.size());
    table->minimum.fill(0, shown.columns.size());
    table->rows.clear();
    table->rows.reserve(rows.size());

    table->headCells.clear();
    for (int c = 0; c < shown.columns.size(); ++c) {
        const QVariant title = model->headerData(shown.columns[c], Qt::Horizontal, Qt::DisplayRole);
        table->headCells.append(title.isValid() ? title.toString().toHtmlEscaped() : QString());
        if (title.isValid())
            measure.text(table, c, title.toString(), true);
    }

    const double step = rows.isEmpty() ? 0 : progressEnd / rows.size();
    double done = 0;
    for (int row : rows) {
        QString html = QStringLiteral("<tr>");
        for (int c = 0; c < shown.columns.size(); ++c) {
            const int column = shown.columns[c];
            html += QStringLiteral("<td>");
            if (!ReportRun::hasCell(grid, row, column)) {
                html += QStringLiteral("&nbsp;");
            } else if (column == shown.thumbColumn) {
                const int position = positions.value(ReportRun::itemNumberOfRow(grid, row), -1);
                double widest = 0;
                double together = 0;
                if (thumbIsIcon && position >= 0)
                    appendThumbnails(collection, position, document, &html, &widest, &together);
                measure.images(table, c, widest, together);
            } else {
                // Escaped first: a value is text, and markup in it (an <img src> of a local file)
                // must not become part of the document.
                const QString value = model->index(row, column).data(Qt::DisplayRole).toString();
                QString text = value.toHtmlEscaped();
                if (text.isEmpty())
                    text = QStringLiteral("&nbsp;");
                text.replace(blackStar, whiteStarEntity);
                html += text;
                measure.text(table, c, value, false);
            }
            html += QStringLiteral("</td>");
        }
        table->rows.append(html + QStringLiteral("</tr>"));
        if (stop && *stop)
            return false;
        if (progress) {
            done += step;
            progress->setValue(done);
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }
    return true;
}

bool buildHtml(CDataFile* collection, const QTableView* grid, const QList<int>& rows, QTextDocument* document,
               QString* html, const bool* stop, CProgressDialog* progress)
{
    CListTable table;
    const bool built = buildTable(collection, grid, rows, document, &table, stop, progress);
    *html = table.html();
    return built;
}

bool printTable(const CListTable& table, QTextDocument* resources, QPainter* painter, QPagedPaintDevice* device,
                const bool* stop, CProgressDialog* progress, double progressStart)
{
    const int dpi = device->logicalDpiX();
    const QSizeF body = device->pageLayout().paintRectPixels(dpi).size();
    const QString start = tableStart(table, body.width() / dpi);
    const QString styleSheet = QStringLiteral("* {font-size: 8pt; } ") + cellStyle;
    const int total = table.rows.size();

    auto stopped = [&](int rowsDone) {
        if (progress) {
            progress->setValue(progressStart + (100 - progressStart) * (total ? double(rowsDone) / total : 1));
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        return stop && *stop;
    };

    int next = 0;
    int stretch = firstStretchRows;
    bool firstPage = true;
    for (;;) {
        const int end = qMin(total, next + stretch);
        CStretchDocument document(resources);
        document.documentLayout()->setPaintDevice(device);
        document.setPageSize(body);
        document.setDefaultStyleSheet(styleSheet);
        QString html = start;
        for (int r = next; r < end; ++r)
            html += table.rows[r];
        document.setHtml(html + QStringLiteral("</tbody></table>"));
        const int pages = document.pageCount();
        if (stopped(next))
            return false;

        // The rows that start on a stretch's last page begin the next stretch, which may fill
        // that page further.
        int printed = pages;
        int following = end;
        if (end < total) {
            if (pages < 2) {
                stretch *= 2;
                continue;
            }
            const int carried = firstRowFrom(&document, pages - 1, body.height());
            if (carried > 0) {
                printed = pages - 1;
                following = next + carried;
            }
        }
        for (int p = 0; p < printed; ++p) {
            if (!firstPage)
                device->newPage();
            firstPage = false;
            drawPage(painter, &document, p, body);
            if (stopped(next + (following - next) * (p + 1) / printed))
                return false;
        }
        next = following;
        if (next >= total)
            return true;
    }
}

void genPDFReport(const CReportContext& context, QTextDocument** reportDocument)
{
    CTranslate* tr = context.settings->translator;
    const QString fileName = ReportRun::askPdfFileName(context);
    if (fileName.isEmpty())
        return;

    std::unique_ptr<CProgressDialog> progress(
        ReportRun::openProgress(context, tr->t(QStringLiteral("Generating report..."))));

    delete *reportDocument;
    *reportDocument = new QTextDocument;
    QTextDocument* document = *reportDocument;

    QList<int> rows;
    if (!ReportRun::chooseRows(context, &rows))
        return;

    auto discard = [reportDocument]() {
        delete *reportDocument;
        *reportDocument = nullptr;
    };
    auto fail = [&](const char* what, const QString& path, const QString& reason) {
        discard();
        progress.reset();
        CInfoDlgWin::showFailureMessageBox(QLatin1String(what), path, reason, context.settings, context.parent);
    };
    CListTable table;
    if (!buildTable(context.collection, context.grid, rows, document, &table, context.stopReport, progress.get(),
                    buildShare)) {
        discard();
        return;
    }

    if (CInfoDlgWin::showAskPageSettings(tr->t(QStringLiteral("Margin")), context.settings, context.parent) != 0)
        return;
    // The PDF is written beside the chosen file and takes its place only when complete. Its paper
    // is the printer's default paper.
    CPdfFile pdf(fileName);
    QPdfWriter* writer = pdf.writer();
    writer->setPageSize(QPrinter(QPrinter::HighResolution).pageLayout().pageSize());
    if (!applyPrintMargins(writer, context.settings)) {
        fail("The page margins do not fit on the page.", QString(), QString());
        return;
    }
    QPainter painter;
    auto cantCreate = [&] {
        fail("Can't create file!", fileName, pdf.errorString());
    };
    if (!pdf.open() || !painter.begin(writer)) {
        cantCreate();
        return;
    }
    const bool printed = printTable(table, document, &painter, writer, context.stopReport, progress.get(), buildShare);
    painter.end();
    if (!printed) {
        discard();
        return;
    }
    if (!pdf.commit()) {
        cantCreate();
        return;
    }
    progress.reset();
    QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    discard();
}

void printReportPreview(QTextDocument* reportDocument, QPrinter* printer)
{
    if (reportDocument && printer)
        reportDocument->print(printer);
}

} // namespace PdfListReport
