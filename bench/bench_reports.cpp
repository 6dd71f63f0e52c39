// The long list outputs over large grids: every row is resolved to its item once through a map,
// so the work stays linear in the number of rows.
#include "benchmain.h"

#include "appsettings.h"
#include "datafile.h"
#include "htmlsite.h"
#include "pdffile.h"
#include "pdflistreport.h"

#include <QPainter>
#include <QPdfWriter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>

namespace {

// Fixture for the list outputs: a collection whose field 1 is a rating and every other field a
// string, its items, one layout, and a grid model with view over them; the temporary directory is
// removed with the fixture.
struct BenchCollection {
    QTemporaryDir dir;
    CAppSettings settings;
    // Declared after settings on purpose: members are built in declaration order, so settings
    // exists before data takes its address.
    CDataFile data{nullptr, &settings, false};
    QStandardItemModel model;
    QTableView view;

    BenchCollection(int items, int fields)
    {
        // The data folder is the temporary directory, so nothing under the real data folder is
        // touched.
        settings.dataFolder = dir.path();
        for (int f = 0; f < fields; ++f) {
            CDataFile::sdtype field;
            field.type = f == 1 ? CDataFile::ET_RATING : CDataFile::ET_STRING;
            field.fieldID = QStringLiteral("f%1").arg(f);
            field.title = QStringLiteral("Field %1").arg(f);
            data.doc.fields.append(field);
        }
        data.doc.items.reserve(items);
        for (int i = 0; i < items; ++i) {
            auto* item = new CDataFile::slinedata;
            data.construcDataLine(item);
            for (int f = 0; f < fields; ++f) {
                // Only the string fields get text through the QString cast; field 1, the rating,
                // keeps the value construcDataLine gave it.
                if (f != 1)
                    *static_cast<QString*>(item->values[f]) = QStringLiteral("value %1 of item %2").arg(f).arg(i);
            }
            data.doc.items.append(item);
        }
        CDataFile::layoutType layout;
        layout.htmlFrame = QStringLiteral("default");
        data.layouts.append(layout);
    }

    // Precondition: rows must not exceed the items and columns must not exceed the fields, since
    // both index them directly; fillGrid(10000, 5) with 20 fields shows fields 0 to 4 of the first
    // 10,000 items. Headers carry the field index and cells the item's number in Qt::UserRole, the
    // two ids the outputs read back.
    void fillGrid(int rows, int columns)
    {
        model.setColumnCount(columns);
        model.setRowCount(rows);
        for (int c = 0; c < columns; ++c) {
            auto* header = new QStandardItem(data.doc.fields[c].title);
            header->setData(c, Qt::UserRole);
            model.setHorizontalHeaderItem(c, header);
        }
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                auto* cell = new QStandardItem(data.fieldToText(data.doc.items[r], c, true));
                cell->setData(data.doc.items[r]->number, Qt::UserRole);
                model.setItem(r, c, cell);
            }
        }
        view.setModel(&model);
    }

    // Model rows in order, 0 to rowCount() - 1; with 3 rows this gives {0, 1, 2}.
    QList<int> allRows() const
    {
        QList<int> rows;
        for (int r = 0; r < model.rowCount(); ++r)
            rows.append(r);
        return rows;
    }
};

// Index page and every item page of 10,000 items, each page with 20 placeholders, written to disk
// and moved into place.
void BM_SiteOfItems(benchmark::State& state)
{
    const int items = int(state.range(0));
    BenchCollection b(items, 20);
    b.fillGrid(items, 5);
    QString cardTemplate = QStringLiteral("<html><body><table>");
    // Each field adds one table row with two placeholders; for f = 3 that is
    // <tr><td>%%%VARf3,0%%%</td><td>%%%VARf3,1%%%</td></tr>.
    for (int f = 0; f < 20; ++f)
        cardTemplate += QStringLiteral("<tr><td>%%%VARf") + QString::number(f) + QStringLiteral(",0%%%</td><td>%%%VARf")
            + QString::number(f) + QStringLiteral(",1%%%</td></tr>");
    cardTemplate += QStringLiteral("</table></body></html>");
    const QList<int> rows = b.allRows();
    for (auto _ : state) {
        // A fresh site object over the same path each round; open() comes first, pages go to the
        // paths staged() returns, and commit() follows only once the index and every item page are
        // saved.
        HtmlSite::CSiteFolder site(b.dir.path() + QStringLiteral("/site"));
        site.open();
        QString index;
        HtmlSite::buildIndex(&b.data, &b.view, rows, &site, &index, nullptr, nullptr);
        saveQStringToFile(site.staged(QStringLiteral("index.html")), index);
        // Parsed once per round, outside the item loop, so only the per-item page building grows
        // with the number of items.
        const HtmlSite::CPageTemplate page = HtmlSite::parseTemplate(&b.data, cardTemplate);
        for (int r : rows) {
            const QString html = HtmlSite::itemPage(&b.data, b.data.doc.items[r], page, &site);
            // Item pages are named by the item's number, not by its grid row.
            saveQStringToFile(site.staged(QStringLiteral("items/item") + QString::number(b.data.doc.items[r]->number)
                                          + QStringLiteral(".html")),
                              html);
        }
        site.commit();
    }
    // Counted in items, so the reported rate is item pages per second, the index page included in
    // the time.
    state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_SiteOfItems)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The table's HTML for 100,000 grid rows.
void BM_ListReportHtml(benchmark::State& state)
{
    const int rows = int(state.range(0));
    BenchCollection b(rows, 5);
    b.fillGrid(rows, 5);
    const QList<int> all = b.allRows();
    for (auto _ : state) {
        // A new document each iteration, so no round reuses the previous round's content.
        QTextDocument document;
        QString html;
        PdfListReport::buildHtml(&b.data, &b.view, all, &document, &html, nullptr, nullptr);
        benchmark::DoNotOptimize(html.size());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_ListReportHtml)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Building, laying out and printing 2,000 rows into a PDF file, a few pages at a time.
void BM_ListReportPrint(benchmark::State& state)
{
    const int rows = int(state.range(0));
    BenchCollection b(rows, 5);
    b.fillGrid(rows, 5);
    const QList<int> all = b.allRows();
    for (auto _ : state) {
        QTextDocument document;
        PdfListReport::CListTable table;
        PdfListReport::buildTable(&b.data, &b.view, all, &document, &table, nullptr, nullptr);
        CPdfFile pdf(b.dir.path() + QStringLiteral("/list.pdf"));
        QPainter painter;
        // The painter draws into the PDF file's own writer; it is ended before commit() so every
        // page is finished when the file is committed.
        if (!pdf.open() || !painter.begin(pdf.writer()))
            state.SkipWithError("no PDF file");
        PdfListReport::printTable(table, &document, &painter, pdf.writer(), nullptr, nullptr, 0);
        painter.end();
        pdf.commit();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_ListReportPrint)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

ZR_BENCHMARK_MAIN();
