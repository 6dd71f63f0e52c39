/*
 * Each test slot builds its own Shelf document and checks one way the main window shows or reads
 * its formula results: the grid, a header-click sort, the card preview, the entry form, CSV
 * export, the HTML site and list report, report frames, the quick search and saved filters, and
 * statistics and scripts. Shelf's constructor sets up four fields and four items, gives the Label
 * field result numbers that disagree with its texts, then refreshes the list so the grid model
 * holds every item. Sort, search and filter cases run with the column cache on and off, and the
 * entry form is caught through a CModalSeam hook; cleanup resets both after each slot.
 */
#include "../report/reportframes.h"
#include "../transfer/csvfixture.h"
#include "../views/cachefixture.h"
#include "../views/viewsfixture.h"
#include "documentfixture.h"

#include "cinterfacescriptdb.h"
#include "cstats.h"
#include "datagrid.h"
#include "entrydlg.h"
#include "formulawidget.h"
#include "gridmodel.h"
#include "htmlsite.h"
#include "itempreview.h"
#include "lineedit.h"
#include "listwidget.h"
#include "pdflistreport.h"

#include <QAction>
#include <QTextDocument>
#include <QtTest>

using namespace ViewsFixture;
using namespace CacheFixture;

// A Formula field whose formulas give texts shows, writes, searches and sorts its result texts in
// every view and output of the main window; a Formula field of numbers beside it keeps its
// numbers, in the money format, and statistics read the result numbers of both.
namespace {

// Places in doc.fields; since each field's gridPos follows its place, cells and column also use
// them as grid column indexes.
enum { Title, Quantity, Label, Total };

// Title, Quantity, Label ("many" above 20, else "few") and Total (twice the quantity, a money
// field); four items.
struct Shelf : ZRTest::DocumentFixture {
    // Read from the base fixture, which is built before these members, so they are ready when the
    // constructor body runs.
    CDataFile* df = file();
    CCollector* c = collector;
    CGridModel* model = c->listWidget->gridModel;

    Shelf()
    {
        DF::sdtype label = field(DF::ET_FORMULA, QStringLiteral("label"), QStringLiteral("Label"));
        // With the quantities 25, 3, 40 and 7 below, this gives many, few, many, few: the labels
        // list.
        label.values = {QStringLiteral("f_quantity > 20 ? \"many\" : \"few\"")};
        label.flags = 2;
        DF::sdtype total = field(DF::ET_FORMULA, QStringLiteral("total"), QStringLiteral("Total"));
        // Gives 50, 6, 80 and 14, which the grid shows as the totals list, with the "$" symbol set
        // below.
        total.values = {QStringLiteral("f_quantity * 2")};
        total.flags = 1;
        QVector<DF::sdtype> fields = {field(DF::ET_STRING, QStringLiteral("title"), QStringLiteral("Title")),
                                      field(DF::ET_INTEGER, QStringLiteral("quantity"), QStringLiteral("Quantity")),
                                      label, total};
        // Puts the fields in the grid in the order they are listed, all on the first page.
        for (int i = 0; i < fields.size(); ++i) {
            fields[i].gridPos = i + 1;
            fields[i].page = 1;
        }
        df->doc.fields = fields;
        df->doc.forms = {{QStringLiteral("Main"), QIcon()}};
        df->doc.format.currencyPosition = 1;
        df->doc.format.currencySymbol = QStringLiteral("$");
        df->doc.format.numberFormat = 1;
        ViewsFixture::open(*df, folders.path(QStringLiteral("docs/Shelf.zr")));
        df->fileName = QStringLiteral("Shelf.zr");
        df->genLocalData();
        // Beside its texts the Label field holds result numbers, as files written before may: in
        // the opposite order to the texts, so that a view reading them sorts and finds otherwise.
        const double numbers[] = {1, 4, 2, 3};
        const char* titles[] = {"Anchor", "Bell", "Crown", "Drum"};
        const int quantities[] = {25, 3, 40, 7};
        for (int i = 0; i < 4; ++i) {
            DF::slinedata* item = addItem(*df, {titles[i], quantities[i]});
            // The number is stored before calcFormula runs; statisticsReadTheResultNumbers expects
            // to read back 1 + 4 + 2 + 3 = 10 afterwards.
            formula(item, Label)->result = numbers[i];
            df->calcFormula(item, i);
        }
        DF::layoutType layout;
        layout.name = QStringLiteral("Standard");
        layout.htmlFrame = QStringLiteral("default");
        // The card layout the item preview uses in cardShowsTheText, made current by currentLayout
        // = 0.
        layout.blocks = {cardBlock(QStringLiteral("title"), 0), cardBlock(QStringLiteral("label"), 0),
                         cardBlock(QStringLiteral("total"), 0)};
        df->layouts = {layout};
        df->doc.currentLayout = 0;
        // Refreshes the list only after all items and the layout are in place, so the grid model
        // holds the four items.
        c->UpdateList(false);
        c->updateControlStatus(false);
    }

    // Only valid for formula fields such as Label and Total, whose values the cast assumes are
    // formulas.
    static DF::SDTFormula* formula(DF::slinedata* item, int field)
    {
        return static_cast<DF::SDTFormula*>(item->values[field]);
    }

    // The texts of one grid column, item by item.
    QStringList cells(int field) const
    {
        QStringList texts;
        for (int p = 0; p < df->doc.items.size(); ++p)
            texts << model->index(model->rowOfItem(p), field).data().toString();
        return texts;
    }

    // The texts of one grid column, row by row.
    QStringList column(int field) const
    {
        QStringList texts;
        // Unlike cells, this follows the rows, so it shows the effect of a sort or a filter.
        for (int r = 0; r < model->rowCount(); ++r)
            texts << model->index(r, field).data().toString();
        return texts;
    }

    QStringList shownTitles() const
    {
        // Sorted so that a filter check compares which titles are shown, not the order they come
        // in.
        QStringList titles = column(Title);
        titles.sort();
        return titles;
    }

    QList<int> allRows() const
    {
        // Every row index, handed to the site index and the list report as the rows to write.
        QList<int> rows;
        for (int r = 0; r < model->rowCount(); ++r)
            rows << r;
        return rows;
    }
};

// Both lists are in item order: Anchor, Bell, Crown, Drum.
const QStringList labels = {QStringLiteral("many"), QStringLiteral("few"), QStringLiteral("many"),
                            QStringLiteral("few")};
const QStringList totals = {QStringLiteral("$50.00"), QStringLiteral("$6.00"), QStringLiteral("$80.00"),
                            QStringLiteral("$14.00")};

} // namespace

class tst_TextResults : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        // Tests replace the modal hooks and turn the column cache off; without this reset the next
        // slot would inherit them.
        CModalSeam::resetHooks();
        CColumnCache::enabled = true;
    }
    void gridShowsTheTexts();
    void headerClickSortsByTheShownValue_data();
    void headerClickSortsByTheShownValue();
    void cardShowsTheText();
    void entryFormShowsTheText();
    void csvExportWritesTheTexts();
    void htmlOutputsWriteTheTexts();
    void reportDrawsTheText_data();
    void reportDrawsTheText();
    void searchAndFilterFindTheText_data();
    void searchAndFilterFindTheText();
    void statisticsReadTheResultNumbers();
};

void tst_TextResults::gridShowsTheTexts()
{
    Shelf s;
    QCOMPARE(s.cells(Title), (QStringList{"Anchor", "Bell", "Crown", "Drum"}));
    // Item order, so a view showing the numbers 1, 4, 2, 3 instead would fail here.
    QCOMPARE(s.cells(Label), labels);
    QCOMPARE(s.cells(Total), totals);
}

// A header click, read through the column caches and the direct way: the Label column by its
// texts, the Total column by its numbers (text order would put $6.00 after $50.00).
void tst_TextResults::headerClickSortsByTheShownValue_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<bool>("direct");
    QTest::addColumn<QStringList>("expected");
    const QStringList up = {QStringLiteral("few"), QStringLiteral("few"), QStringLiteral("many"), QStringLiteral("many")};
    const QStringList down = {QStringLiteral("many"), QStringLiteral("many"), QStringLiteral("few"), QStringLiteral("few")};
    const QStringList money = {QStringLiteral("$6.00"), QStringLiteral("$14.00"), QStringLiteral("$50.00"),
                               QStringLiteral("$80.00")};
    QStringList moneyDown = money;
    std::reverse(moneyDown.begin(), moneyDown.end());
    // Each of the four cases runs twice, with and without the column cache.
    for (bool direct : {false, true}) {
        const QString way = direct ? QStringLiteral(", the direct way") : QString();
        QTest::newRow(qPrintable(QStringLiteral("texts ascending") + way)) << int(Label) << false << direct << up;
        QTest::newRow(qPrintable(QStringLiteral("texts descending") + way)) << int(Label) << true << direct << down;
        QTest::newRow(qPrintable(QStringLiteral("money ascending") + way)) << int(Total) << false << direct << money;
        QTest::newRow(qPrintable(QStringLiteral("money descending") + way)) << int(Total) << true << direct << moneyDown;
    }
}

void tst_TextResults::headerClickSortsByTheShownValue()
{
    QFETCH(int, column);
    QFETCH(bool, descending);
    QFETCH(bool, direct);
    QFETCH(QStringList, expected);
    Shelf s;
    // A direct row turns the column cache off, so the sort takes the other path.
    CColumnCache::enabled = !direct;
    s.c->OnGridMouseClicked(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Sorting Label by its stored numbers would give Anchor 1, Crown 2, Drum 3, Bell 4, that is
    // many, many, few, few: the reverse of the ascending texts.
    QCOMPARE(s.column(column), expected);
}

void tst_TextResults::cardShowsTheText()
{
    Shelf s;
    s.c->itemPreview->OnTemplateChange();
    for (int i = 0; i < 4; ++i) {
        QString html;
        s.c->itemPreview->genItemHTML(html, s.df, s.df->doc.items.at(i));
        // Each value is expected right after a tag's closing quote and bracket, followed by a line
        // break.
        const QString value = QStringLiteral("\">%1<br />");
        QVERIFY2(html.contains(value.arg(labels.at(i))), qPrintable(html));
        QVERIFY2(html.contains(value.arg(totals.at(i))), qPrintable(html));
    }
}

void tst_TextResults::entryFormShowsTheText()
{
    Shelf s;
    s.c->rebuildEntryDlg();
    QStringList shown;
    // Stands in for the modal run: collects the result line of every formula widget on the entry
    // form, then closes the dialog at once.
    CModalSeam::hooks().exec = [&shown](QDialog* dialog) {
        if (auto* win = qobject_cast<CEntryDlgWin*>(dialog)) {
            for (CFormulaWidget* formula : win->entryDlg->findChildren<CFormulaWidget*>())
                shown << formula->resultLine->text();
        }
        dialog->close();
        return 0;
    };
    CDataGrid* grid = s.c->listWidget->grid;
    // Selects Crown, the third item, whose quantity 40 gives the label many and the total 80.
    grid->selectionModel()->setCurrentIndex(grid->model()->index(s.model->rowOfItem(2), 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    s.c->OnEditItem();
    // Crown's: the text, and the number of the money field (the form shows numbers plain).
    shown.sort();
    QCOMPARE(shown, (QStringList{QStringLiteral("80"), QStringLiteral("many")}));
}

void tst_TextResults::csvExportWritesTheTexts()
{
    Shelf s;
    CsvFixture::Seam seam;
    seam.path = s.folders.path(QStringLiteral("shelf.csv"));
    s.c->actExportAll->trigger();
    // Two heading lines, the field ids then the field names, then one line per item; the money
    // field is written as a plain number, 50 rather than $50.00.
    QCOMPARE(CsvFixture::readAll(seam.path), QByteArray("\"title\",\"quantity\",\"label\",\"total\"\r\n"
                                                       "\"Title\",\"Quantity\",\"Label\",\"Total\"\r\n"
                                                       "\"Anchor\",\"25\",\"many\",\"50\"\r\n"
                                                       "\"Bell\",\"3\",\"few\",\"6\"\r\n"
                                                       "\"Crown\",\"40\",\"many\",\"80\"\r\n"
                                                       "\"Drum\",\"7\",\"few\",\"14\"\r\n"));
}

// The site's item pages and index, and the list report's table.
void tst_TextResults::htmlOutputsWriteTheTexts()
{
    Shelf s;
    const QTableView* grid = s.c->listWidget->grid;
    HtmlSite::CSiteFolder site(s.folders.path(QStringLiteral("site")));
    QVERIFY(site.open());
    const HtmlSite::CPageTemplate page =
        HtmlSite::parseTemplate(s.df, QStringLiteral("%%%VARlabel,0%%%: %%%VARlabel,1%%%, %%%VARtotal,1%%%"));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(HtmlSite::itemPage(s.df, s.df->doc.items.at(i), page, &site),
                 QStringLiteral("Label: %1, %2").arg(labels.at(i), totals.at(i)));

    QString index;
    QVERIFY(HtmlSite::buildIndex(s.df, grid, s.allRows(), &site, &index, nullptr, nullptr));
    QString list;
    QTextDocument resources;
    QVERIFY(PdfListReport::buildHtml(s.df, grid, s.allRows(), &resources, &list, nullptr, nullptr));
    for (int i = 0; i < 4; ++i) {
        // Label and Total are the last two grid columns, so their cells end each table row.
        const QString cells = QStringLiteral("<td>%1</td><td>%2</td></tr>").arg(labels.at(i), totals.at(i));
        QVERIFY2(index.contains(cells), qPrintable(index));
        QVERIFY2(list.contains(cells), qPrintable(list));
    }
}

// A report's field and barcode items take the values a printed report draws.
void tst_TextResults::reportDrawsTheText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("fieldId");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("field of texts") << int(CREPageItem::KIND_FIELD) << "label" << labels;
    QTest::newRow("field of money") << int(CREPageItem::KIND_FIELD) << "total" << totals;
    QTest::newRow("barcode of texts") << int(CREPageItem::KIND_BARCODE) << "label" << labels;
}

void tst_TextResults::reportDrawsTheText()
{
    QFETCH(int, kind);
    QFETCH(QString, fieldId);
    QFETCH(QStringList, expected);
    Shelf s;
    CStyle style;
    CREPage page(&style, s.df);
    // One frame covering the whole page, showing the given field as text or as a barcode.
    CREPageItem* content = ReportFrames::addFrame(&page, kind, QRectF(0, 0, 300, 60), fieldId);
    QImage image(300, 60, QImage::Format_ARGB32);
    QStringList drawn;
    for (int i = 0; i < 4; ++i) {
        // A new painter for each record, ended when it goes out of scope, before the frame's text
        // is read.
        QPainter painter(&image);
        ReportFrames::drawWithRecord(&painter, QRectF(0, 0, 300, 60), &page, &style, s.df, i);
        // The frame's text after drawing record i, the value a printed report would draw for that
        // item.
        drawn << content->text;
    }
    QCOMPARE(drawn, expected);
}

// The quick search over the Label field and saved filters on it, answered through the column
// caches and the direct way. Bell's result number is 4.
void tst_TextResults::searchAndFilterFindTheText_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("op"); // of a saved filter on the Label field, when no search is given
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("expected");
    const QStringList many = {QStringLiteral("Anchor"), QStringLiteral("Crown")};
    const QStringList few = {QStringLiteral("Bell"), QStringLiteral("Drum")};
    // The op column is unused when a search text is given; the quick search always uses contains.
    QTest::newRow("quick search") << "many" << 0 << "" << many;
    QTest::newRow("quick search, other case") << "FEW" << 0 << "" << few;
    // "many" contains "an" and "few" does not.
    QTest::newRow("filter contains") << "" << int(DF::FO_CONTAINS) << "an" << many;
    QTest::newRow("filter equal") << "" << int(DF::FO_EQUAL) << "few" << few;
    // Bell's stored number is 4, but the filter compares texts, so nothing matches.
    QTest::newRow("filter equal to a result number") << "" << int(DF::FO_EQUAL) << "4" << QStringList();
    // In text order "few" comes before "g" and "many" after it.
    QTest::newRow("filter less, in text order") << "" << int(DF::FO_LESS) << "g" << few;
}

void tst_TextResults::searchAndFilterFindTheText()
{
    QFETCH(QString, search);
    QFETCH(int, op);
    QFETCH(QString, value);
    QFETCH(QStringList, expected);
    for (bool direct : {false, true}) {
        // A fresh document for each way, so the cached run leaves nothing behind for the direct
        // one.
        Shelf s;
        CColumnCache::enabled = !direct;
        if (!search.isEmpty()) {
            s.c->fastSearchParam.fieldIds = QStringList{QStringLiteral("label")};
            s.c->fastSearchParam.op = DF::FO_CONTAINS;
            // Without a delay the search timer fires at once; the wait below lasts until the timer
            // has run and been cleared to -1.
            CCollector::searchDelayMs = 0;
            s.c->slotOnSearch(search);
            QTRY_COMPARE(s.c->searchTimerId, -1);
        } else {
            DF::sFormulaElement condition;
            condition.op = op;
            condition.field = Label;
            condition.value = value;
            DF::sFilter filter;
            filter.name = QStringLiteral("Labels");
            filter.conditions = {condition};
            s.df->doc.filters = {filter};
            s.df->local.previousFilterMode = 2;
            s.c->OnFilterTrig();
        }
        QVERIFY2(s.shownTitles() == expected,
                 qPrintable((direct ? QStringLiteral("direct: ") : QStringLiteral("cached: "))
                            + s.shownTitles().join(QLatin1Char(' '))));
    }
}

// Sums and scripts need numbers: they read the result numbers, of the Label field too.
void tst_TextResults::statisticsReadTheResultNumbers()
{
    Shelf s;
    CStats view(s.df);
    double sum = 0;
    // The Label numbers add up to 1 + 4 + 2 + 3 = 10, whatever its texts.
    view.calcProduction(QStringLiteral("label"), QString(), sum, false);
    QCOMPARE(sum, 10.0);
    // Totals 50 + 6 + 80 + 14 = 150.
    view.calcProduction(QStringLiteral("total"), QString(), sum, false);
    QCOMPARE(sum, 150.0);
    view.calcProduction(QStringLiteral("label"), QStringLiteral("quantity"), sum, true);
    // Each Label number weighted by the item's quantity and divided by the sum of quantities, 75:
    // 138 / 75 = 1.84.
    QCOMPARE(sum, (25 * 1 + 3 * 4 + 40 * 2 + 7 * 3) / 75.0);

    CInterfaceScriptDB script(s.df);
    // Starts true, so the check below shows that runScript cleared it.
    bool failed = true;
    // Index 1 is Bell: Label number 4 plus total 6 gives 10.
    QCOMPARE(script.runScript(QStringLiteral("DB.outRes(DB.getItemNumber('label', 1) + DB.getItemNumber('total', 1))"),
                              failed),
             10.0);
    QVERIFY(!failed);
}

QTEST_MAIN(tst_TextResults)
#include "tst_textresults.moc"
