/*
 * Qt Test cases for how the main window fills the collection grid from a document and how changes
 * made in the grid flow back into it. Most tests build a Grid fixture with three fields, add
 * items, call the collector's UpdateList, then compare what the model, header and document hold.
 * Where a test checks local.modified, it clears the flag first so the check sees only the step
 * under test. Other cases drive the header's right-click menus, the details and statistics modes,
 * the outputs of an item with no date, the delegate chosen for each column, and optional
 * screenshots.
 */
#include "../transfer/csvfixture.h"
#include "../views/viewsfixture.h"
#include "documentfixture.h"
#include "mainwindowfixture.h"

#include "categorylist.h"
#include "datagrid.h"
#include "griddelegate.h"
#include "gridmodel.h"
#include "htmlsite.h"
#include "icondelegate.h"
#include "itempreview.h"
#include "listwidget.h"
#include "optionkeys.h"
#include "pdflistreport.h"
#include "previewview.h"

#include <QAction>
#include <QActionGroup>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

#include "modalseam.h"

using namespace ViewsFixture;

namespace {

// Main window fixture with shortcuts to the open data file, its grid, the grid's model and the
// horizontal header. The base fixture is built before these members, so collector is already set
// when they read it.
struct Grid : ZRTest::MainWindowFixture {
    CDataFile* df = collector->dataFile;
    CDataGrid* grid = collector->listWidget->grid;
    CGridModel* model = collector->listWidget->gridModel;
    QHeaderView* header = grid->horizontalHeader();

    // Fields a (String), b (Integer), c (Tags, values Gold, Silver, Gold Plated) as grid columns
    // at the given stored positions.
    explicit Grid(const QList<int>& positions = {1, 2, 3})
    {
        // field() builds a definition from a type, a stored name and a title; the title is what
        // headerData later returns for the column, as visualTitles shows.
        DF::sdtype a = field(DF::ET_STRING, QStringLiteral("a"), QStringLiteral("Name"));
        DF::sdtype b = field(DF::ET_INTEGER, QStringLiteral("b"), QStringLiteral("Year"));
        DF::sdtype c = field(DF::ET_TAGS, QStringLiteral("c"), QStringLiteral("Metal"));
        // Item values for c are lists of indexes into these names, so {0} is Gold, {1} is Silver
        // and {2} is Gold Plated.
        c.values = {QStringLiteral("Gold"), QStringLiteral("Silver"), QStringLiteral("Gold Plated")};
        QVector<DF::sdtype> fields = {a, b, c};
        // QList::value gives 0 for an index past the end, so a shorter positions list leaves the
        // remaining fields at position 0, which the tests show as a hidden column.
        for (int i = 0; i < fields.size(); ++i)
            fields[i].gridPos = positions.value(i);
        df->doc.fields = fields;
        // The fields must be in place before the file is opened and genLocalData runs, since the
        // local data that later fills read, such as local.columns, is built from them.
        open(*df, folders.path(QStringLiteral("Coins.zr")));
        df->genLocalData();
    }
    // Display text of one column for every model row, in model row order, which is the order left
    // after filtering and sorting.
    QStringList shown(int column = 0)
    {
        QStringList texts;
        for (int r = 0; r < model->rowCount(); ++r)
            texts << model->index(r, column).data().toString();
        return texts;
    }
    // Titles in the header's visual order, skipping hidden sections; logicalIndex maps each visual
    // slot back to the model column whose title is read.
    QStringList visualTitles()
    {
        QStringList titles;
        for (int v = 0; v < header->count(); ++v) {
            const int logical = header->logicalIndex(v);
            if (!header->isSectionHidden(logical))
                titles << model->headerData(logical, Qt::Horizontal).toString();
        }
        return titles;
    }
    void rightClickHeader(int column)
    {
        // The press lands 3 pixels inside the left edge of the given logical section and 3 pixels
        // down. Sending it to the header's viewport takes the same route as a real right click,
        // after which the collector holds a new fields menu.
        const QPoint at(header->sectionViewportPosition(column) + 3, 3);
        QMouseEvent press(QEvent::MouseButtonPress, at, header->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &press);
    }
};

} // namespace

// Each private slot is a test function run by QTest; a slot ending in _data supplies the rows for
// the slot of the same name.
class tst_GridFill : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function, so hooks set by one test do not reach the next.
    void cleanup() { CModalSeam::resetHooks(); }
    void columnsTakeTheirStoredOrder();
    void rowsFollowFilterAndCategory_data();
    void rowsFollowFilterAndCategory();
    void rowHeightAndIconSize();
    void sortWordIsKeptAndReapplied();
    void widthsAreStoredAtLeastEight();
    void authorsOptionReadOnEveryFill();
    void fieldsMenu();
    void fieldsMenuStoresWhatItShows_data();
    void fieldsMenuStoresWhatItShows();
    void alignmentMenu();
    void detailsAndStatisticsModes();
    void noDateIsEmptyEverywhere();
    void thumbnailsOnlyInTheIconColumn_data();
    void thumbnailsOnlyInTheIconColumn();
    void screenshots();
};

void tst_GridFill::columnsTakeTheirStoredOrder()
{
    // Positions 3, 1, 2 for Name, Year, Metal put Year first, Metal second and Name third. The
    // fill moves the sections to match, leaves the stored positions as they were, and marks the
    // file modified.
    Grid g({3, 1, 2});
    // Values follow field order: the name, the year, then the tag indexes for c.
    addItem(*g.df, {QVariant("x"), 1, QVariant(QVariantList{0})});
    g.df->local.modified.clear();
    g.collector->UpdateList(false);
    QCOMPARE(g.visualTitles(), (QStringList{"Year", "Metal", "Name"}));
    QCOMPARE(g.df->doc.fields[0].gridPos, 3);
    QCOMPARE(g.df->doc.fields[1].gridPos, 1);
    QCOMPARE(g.df->doc.fields[2].gridPos, 2);
    QVERIFY(g.df->local.modified);

    // Every fill starts from field order, so the same order is set up again.
    g.df->local.modified.clear();
    g.collector->UpdateList(false);
    QCOMPARE(g.visualTitles(), (QStringList{"Year", "Metal", "Name"}));

    // Stored in field order: no move, nothing marked; a hidden column keeps its place.
    Grid plain({1, 0, 2});
    addItem(*plain.df, {QVariant("x"), 1, QVariant()});
    plain.df->local.modified.clear();
    plain.collector->UpdateList(false);
    // Year has position 0, so its column, logical 1, is hidden, while Name and Metal stay in field
    // order.
    QCOMPARE(plain.visualTitles(), (QStringList{"Name", "Metal"}));
    QVERIFY(plain.header->isSectionHidden(1));
    QVERIFY(!plain.df->local.modified);
}

void tst_GridFill::rowsFollowFilterAndCategory_data()
{
    QTest::addColumn<int>("chosenField");
    QTest::addColumn<QString>("chosenValue");
    QTest::addColumn<QStringList>("names");
    // The sort indicator set in the test orders rows by year: gold 1, plated 2, none 3, silver 4.
    // The fifth item never appears because the search filter drops it.
    QTest::newRow("no category") << -1 << "" << QStringList{"gold", "plated", "none", "silver"};
    // Field 2 with an empty value picks the items that have no tags, here only "none".
    QTest::newRow("uncategorized") << 2 << "" << QStringList{"none"};
    // Gold Plated begins with Gold, so the item tagged only with Gold Plated is picked along with
    // the one tagged Gold.
    QTest::newRow("tag as part of a longer tag") << 2 << "Gold" << QStringList{"gold", "plated"};
    QTest::newRow("whole text of a string") << 0 << "silver" << QStringList{"silver"};
    // On a string field only the whole text matches, so "silv" picks no item.
    QTest::newRow("string is not matched by part") << 0 << "silv" << QStringList{};
}

void tst_GridFill::rowsFollowFilterAndCategory()
{
    QFETCH(int, chosenField);
    QFETCH(QString, chosenValue);
    QFETCH(QStringList, names);
    Grid g;
    addItem(*g.df, {QVariant("gold"), 1, QVariant(QVariantList{0})});
    addItem(*g.df, {QVariant("plated"), 2, QVariant(QVariantList{2})});
    addItem(*g.df, {QVariant("none"), 3, QVariant(QVariantList{})});
    addItem(*g.df, {QVariant("silver"), 4, QVariant(QVariantList{1})});
    addItem(*g.df, {QVariant("hidden by the search"), 5, QVariant(QVariantList{0})});
    // The search keeps only items whose field 0 does not contain "hidden", which removes the fifth
    // item in every row of data.
    DF::sFormulaElement search;
    search.op = DF::FO_NOT_CONTAINS;
    search.field = 0;
    search.value = QStringLiteral("hidden");
    g.df->local.activeFilter.conditions = {search};
    g.df->local.filterMode = 1;
    g.collector->categoryList->chosenField = chosenField;
    g.collector->categoryList->chosenValue = chosenValue;
    // Column 1 is the year, so the indicator gives ascending year order before the fill runs.
    g.header->setSortIndicator(1, Qt::AscendingOrder);
    g.collector->UpdateList(false);
    QCOMPARE(g.shown(), names);
    // Each row's item id, read from column 2 with ItemIdRole, is turned into a position by
    // getIndex. That item's name must equal the row's shown text, so rows and items stay paired
    // after filtering and sorting.
    for (int r = 0; r < g.model->rowCount(); ++r) {
        const int position = g.df->getIndex(g.model->index(r, 2).data(ItemIdRole).toInt());
        QCOMPARE(g.df->doc.items[position]->values.size(), 3);
        QCOMPARE(*static_cast<QString*>(g.df->doc.items[position]->values[0]), g.shown().at(r));
    }
}

void tst_GridFill::rowHeightAndIconSize()
{
    Grid g;
    addItem(*g.df, {QVariant("x"), 1, QVariant()});
    // Row height is gridRowHeight times sizeFactor: 22 × 1.5 = 33. The icon is 2 pixels less than
    // the row in height, 31, and 80 pixels per image less 2 in width, 2 × 80 − 2 = 158.
    g.collector->appSettings->sizeFactor = 1.5;
    g.collector->gridRowHeight = 22;
    g.df->doc.imagesPerItem = 2;
    g.collector->UpdateList(false);
    QCOMPARE(g.grid->rowHeight(0), 33);
    QCOMPARE(g.grid->iconSize(), QSize(2 * 80 - 2, 31));

    g.df->local.modified.clear();
    // OnRowList(true) refills at the new height: 40 × 1.5 = 60 gives icons of 158 × 58, and the
    // change marks the file modified.
    g.collector->gridRowHeight = 40;
    g.collector->OnRowList(true);
    QCOMPARE(g.grid->rowHeight(0), 60);
    QCOMPARE(g.grid->iconSize(), QSize(158, 58));
    QVERIFY(g.df->local.modified);
}

void tst_GridFill::sortWordIsKeptAndReapplied()
{
    Grid g;
    addItem(*g.df, {QVariant("b"), 2, QVariant(QVariantList{1})});
    addItem(*g.df, {QVariant("a"), 3, QVariant(QVariantList{0})});
    addItem(*g.df, {QVariant("c"), 1, QVariant(QVariantList{2})});
    g.collector->categoryList->chosenMenuIndex = -4;
    // The sort state is stored before the first fill. After the fill, sorting column 1 descending
    // orders by year 3, 2, 1, which is a, b, c.
    g.df->doc.sortState = 1 + 0x10000;
    g.collector->UpdateList(false);
    g.grid->sortByColumn(1, Qt::DescendingOrder);
    QCOMPARE(g.shown(), (QStringList{"a", "b", "c"}));

    // UpdateList(true) writes the header's indicator back into the document: column 0 ascending
    // becomes sortState 0 and categoryField 0, and names sort a, b, c.
    g.header->setSortIndicator(0, Qt::AscendingOrder);
    g.collector->UpdateList(true);
    QCOMPARE(g.df->doc.sortState, 0);
    QCOMPARE(g.df->doc.categoryField, 0);
    QCOMPARE(g.shown(), (QStringList{"a", "b", "c"}));

    // A column beyond the last one sorts by the last.
    g.header->setSortIndicator(7, Qt::DescendingOrder);
    g.collector->UpdateList(true);
    // The stored state keeps column 7 plus 0x10000, the same form as the descending state set
    // before the first fill, while the header's indicator falls back to column 2, the last one.
    QCOMPARE(g.df->doc.sortState, 7 + 0x10000);
    QCOMPARE(g.header->sortIndicatorSection(), 2);
    // UTF-16 order: "Gold; " comes after "Gold Plated; ".
    QCOMPARE(g.shown(2), (QStringList{"Silver; ", "Gold; ", "Gold Plated; "}));
}

void tst_GridFill::widthsAreStoredAtLeastEight()
{
    Grid g;
    addItem(*g.df, {QVariant("x"), 1, QVariant()});
    g.collector->UpdateList(false);
    g.df->local.modified.clear();
    // A section resized to 3 pixels is stored as 8, and the resize marks the file modified.
    g.header->resizeSection(1, 3);
    QCOMPARE(g.df->doc.fields[1].gridWidth, 8);
    QVERIFY(g.df->local.modified);
    // Calling the slot directly with an old size of 80 and a new size of 3 stores 8 the same way.
    g.collector->OnSectionResized(2, 80, 3);
    QCOMPARE(g.df->doc.fields[2].gridWidth, 8);
    // A resize to nothing (hiding) stores nothing.
    g.collector->OnSectionResized(2, 8, 0);
    QCOMPARE(g.df->doc.fields[2].gridWidth, 8);
    // A width of 120 reaches both the document's field and local.columns. The next fill gives
    // section 2 that width without marking a change.
    g.header->resizeSection(2, 120);
    QCOMPARE(g.df->doc.fields[2].gridWidth, 120);
    QCOMPARE(g.df->local.columns[2].gridWidth, 120);
    // The fill itself sets the stored widths and does not count as a change.
    g.df->local.modified.clear();
    g.collector->UpdateList(false);
    QCOMPARE(g.header->sectionSize(2), 120);
    QVERIFY(!g.df->local.modified);
}

void tst_GridFill::authorsOptionReadOnEveryFill()
{
    Grid g;
    // An authors field is appended, then the file is opened again at its own folder so that
    // genLocalData rebuilds the local data with four fields.
    g.df->doc.fields.append(field(DF::ET_AUTHORS, QStringLiteral("d"), QStringLiteral("Authors")));
    open(*g.df, g.df->docFolder);
    g.df->genLocalData();
    addItem(*g.df, {QVariant("x"), 1, QVariant(), QVariant(QStringList{"John Ronald Smith"})});
    // The option is set only after opening and is still honoured by the fill: reverseAuthorNames
    // turns true, the cell shows "Smith John Ronald", and its sort key is "Smith John". Removing
    // the option restores the plain name on the next fill.
    g.df->doc.options[OptionKeys::rewAuthorName] = QStringLiteral("true");
    g.collector->UpdateList(false);
    QVERIFY(g.collector->reverseAuthorNames);
    QCOMPARE(g.shown(3), QStringList{"Smith John Ronald"});
    QCOMPARE(g.model->index(0, 3).data(SortKeyRole).toStringList(), QStringList{"Smith John"});
    g.df->doc.options.remove(OptionKeys::rewAuthorName);
    g.collector->UpdateList(false);
    QCOMPARE(g.shown(3), QStringList{"John Ronald Smith"});
}

void tst_GridFill::fieldsMenu()
{
    // Year has position 0, so its column starts hidden.
    Grid g({1, 0, 2});
    addItem(*g.df, {QVariant("x"), 1, QVariant()});
    g.collector->UpdateList(false);
    // The size factor changes after the fill but before the click, and the menu's style sheet
    // follows the new factor of 1.25. The menu therefore takes the factor at the time it is
    // opened.
    g.collector->appSettings->sizeFactor = 1.25;
    g.rightClickHeader(0);
    QMenu* menu = g.collector->headerFieldsMenu;
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("Fields"));
    QCOMPARE(menu->styleSheet(), QStringLiteral("font-size: 15px;"));
    // There is one action per field. Name's is checked but cannot be changed, Year's is unchecked
    // because its column is hidden, and Metal's can be changed.
    QCOMPARE(g.collector->headerFieldActions.size(), 3);
    QVERIFY(!g.collector->headerFieldActions[0]->isEnabled());
    QVERIFY(g.collector->headerFieldActions[2]->isEnabled());
    QVERIFY(g.collector->headerFieldActions[0]->isChecked());
    QVERIFY(!g.collector->headerFieldActions[1]->isChecked());
    QCOMPARE(g.collector->headerAlignMenu->title(), QStringLiteral("Alignment"));
    menu->hide();

    // The next right click replaces the menu.
    g.rightClickHeader(2);
    QVERIFY(g.collector->headerFieldsMenu != nullptr);
    QCOMPARE(g.collector->headerFieldActions.size(), 3);
    g.collector->headerFieldsMenu->hide();

    // Outside the columns nothing opens.
    QMenu* before = g.collector->headerFieldsMenu;
    // An x of 5000 lies past every section, so the click opens nothing and the menu pointer stays
    // the same.
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(5000, 3), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    g.collector->OnGridMouseClick(&press);
    QCOMPARE(g.collector->headerFieldsMenu, before);
}

void tst_GridFill::fieldsMenuStoresWhatItShows_data()
{
    // A column shown or hidden through the header's menu, then what the person does next.
    QTest::addColumn<bool>("show");
    QTest::addColumn<QString>("then");
    // Six rows: each of shown and hidden paired with each of the three follow-up steps.
    for (bool show : {true, false})
        for (const char* then : {"nothing", "resize of another column", "column move"})
            QTest::addRow("%s, then %s", show ? "shown" : "hidden", then) << show << QString::fromLatin1(then);
}

void tst_GridFill::fieldsMenuStoresWhatItShows()
{
    QFETCH(bool, show);
    QFETCH(QString, then);
    // Starts from a collection that has been created, saved and opened again, with its main window
    // shown.
    ZRTest::DocumentFixture f;
    f.top->resize(1400, 900);
    f.top->show();
    f.create(3, QStringLiteral("Coins"), 22);
    f.saveAndReopen();
    CCollector* c = f.collector;
    CDataFile* df = f.file();
    QHeaderView* header = c->listWidget->grid->horizontalHeader();
    CGridModel* model = c->listWidget->gridModel;
    const auto titles = [&] {
        QStringList shown;
        for (int v = 0; v < header->count(); ++v)
            if (!header->isSectionHidden(header->logicalIndex(v)))
                shown << model->headerData(header->logicalIndex(v), Qt::Horizontal).toString();
        return shown;
    };
    // The column ticked or unticked: the first hidden one, or the last one shown.
    int column = -1;
    for (int logical = 1; logical < header->count(); ++logical)
        if (header->isSectionHidden(logical) == show && (column < 0 || show == false))
            column = logical;
    QVERIFY(column > 0);
    const QString name = model->headerData(column, Qt::Horizontal).toString();
    // UserRole on the header gives the column's field index, which is used later to check that
    // field's stored gridPos.
    const int field = model->headerData(column, Qt::Horizontal, Qt::UserRole).toInt();
    // Saving first clears modified, so the later check sees only the change made through the menu.
    QVERIFY(c->saveDocument(false));
    QVERIFY(!df->local.modified);

    // The right click goes to the visually first column. The fields menu is then hidden and its
    // action is triggered directly.
    const QPoint at(header->sectionViewportPosition(header->logicalIndex(0)) + 3, 3);
    QMouseEvent press(QEvent::MouseButtonPress, at, header->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &press);
    QVERIFY(c->headerFieldsMenu);
    c->headerFieldsMenu->hide();
    // Actions are looked up by logical column, and the chosen action's check state must be the
    // opposite of what the trigger sets.
    QAction* action = c->headerFieldActions.value(column);
    QVERIFY(action && action->isChecked() != show);
    action->trigger();
    QCOMPARE(header->isSectionHidden(column), !show);
    // A column shown comes last.
    QCOMPARE(titles().contains(name), show);
    if (show)
        QCOMPARE(titles().last(), name);
    QVERIFY(df->local.modified);
    QVERIFY(f.titleMarked());

    // The follow-up acts on the visually first column: either its section grows by 25 pixels, or
    // the first visual section moves to second place.
    const int other = header->logicalIndex(0);
    if (then == QLatin1String("resize of another column"))
        header->resizeSection(other, header->sectionSize(other) + 25);
    else if (then == QLatin1String("column move"))
        header->moveSection(0, 1);
    const QStringList expected = titles();
    QCOMPARE(expected.contains(name), show);
    // Whatever the follow-up, the field's stored gridPos is above 0 exactly when the column is
    // shown.
    QCOMPARE(df->doc.fields.at(field).gridPos > 0, show);
    // A refill shows the same columns.
    c->UpdateList(true);
    QCOMPARE(titles(), expected);

    // So do the file and the collection opened again from it.
    const QString path = f.path();
    f.saveAndReopen();
    QCOMPARE(titles(), expected);
    const std::unique_ptr<CDataFile> saved = ZRTest::DocumentFixture::readBack(c->appSettings, path);
    QVERIFY(saved);
    QCOMPARE(saved->doc.fields.at(field).gridPos > 0, show);
}

void tst_GridFill::alignmentMenu()
{
    Grid g;
    addItem(*g.df, {QVariant("x"), 1, QVariant()});
    g.collector->UpdateList(false);
    g.rightClickHeader(1);
    g.collector->headerFieldsMenu->hide();
    // The right click on column 1 builds an alignment group with three choices, the first one
    // checked.
    const QList<QAction*> choices = g.collector->headerAlignGroup->actions();
    QCOMPARE(choices.size(), 3);
    QVERIFY(choices[0]->isChecked());
    g.df->local.modified.clear();
    // Choosing the third stores gridAlign 2 on field 1, and the model reports the matching text
    // alignment for that column, without marking the file modified.
    choices[2]->trigger();
    QCOMPARE(g.df->doc.fields[1].gridAlign, quint8(2));
    QCOMPARE(g.model->index(0, 1).data(Qt::TextAlignmentRole).toInt(), 0x82);
    QVERIFY(!g.df->local.modified);
}

void tst_GridFill::detailsAndStatisticsModes()
{
    ZRTest::MainWindowFixture f;
    f.openPredefined();
    f.collector->dataFile->local.modified.clear();
    // OnStat stores "Stat" under the details option, marks the file modified, and shows the
    // statistics area in place of the card view.
    f.collector->OnStat();
    QCOMPARE(f.collector->dataFile->doc.options.value(OptionKeys::details), QStringLiteral("Stat"));
    QVERIFY(f.collector->dataFile->local.modified);
    QVERIFY(f.collector->itemPreview->statsArea->isVisibleTo(f.collector->itemPreview));
    QVERIFY(!f.collector->itemPreview->cardView->isVisibleTo(f.collector->itemPreview));
    // Both views are offered with a collection open.
    f.collector->updateControlStatus(false);
    QVERIFY(f.collector->btnDetails->isEnabled());
    QVERIFY(f.collector->btnStatistic->isEnabled());
    f.collector->dataFile->local.modified.clear();
    // Clicking the details button checks it, unchecks statistics, stores "Details", marks the file
    // modified and shows the card view again.
    f.collector->btnDetails->click();
    QVERIFY(f.collector->btnDetails->isChecked());
    QVERIFY(!f.collector->btnStatistic->isChecked());
    QCOMPARE(f.collector->dataFile->doc.options.value(OptionKeys::details), QStringLiteral("Details"));
    QVERIFY(f.collector->dataFile->local.modified);
    QVERIFY(f.collector->itemPreview->cardView->isVisibleTo(f.collector->itemPreview));
}

// -1 marks a date field that holds no date (conversions, parsed web values, unreadable CSV dates).
void tst_GridFill::noDateIsEmptyEverywhere()
{
    Grid g;
    DF::sdtype bought = field(DF::ET_DATE, QStringLiteral("d"), QStringLiteral("Bought"));
    bought.gridPos = 4;
    g.df->doc.fields.append(bought);
    // The template item gets a date value as well, so it keeps one value per field after the date
    // field is appended.
    g.df->doc.templateItem->values.append(DF::newField(DF::ET_DATE));
    g.df->genLocalData();
    addItem(*g.df, {"dated", 1, QVariant(), packedDate(2020, 3, 7)});
    addItem(*g.df, {"undated", 2, QVariant(), -1});
    addItem(*g.df, {"old", 3, QVariant(), packedDate(1999, 1, 1)});
    addItem(*g.df, {"undated too", 4, QVariant(), -1});
    g.collector->UpdateList(false);
    const int column = g.model->columnCount() - 1;
    QCOMPARE(g.model->headerData(column, Qt::Horizontal).toString(), QStringLiteral("Bought"));

    // The grid, sorted both ways: no date sorts with the empty dates, below every date; the two
    // keep the order they had.
    g.collector->OnGridMouseClicked(0, Qt::AscendingOrder);
    g.collector->OnGridMouseClicked(column, Qt::AscendingOrder);
    QCOMPARE(g.shown(), (QStringList{"undated", "undated too", "old", "dated"}));
    QCOMPARE(g.shown(column), (QStringList{"", "", "01/01/1999", "03/07/2020"}));
    g.collector->OnGridMouseClicked(0, Qt::DescendingOrder);
    g.collector->OnGridMouseClicked(column, Qt::DescendingOrder);
    QCOMPARE(g.shown(), (QStringList{"dated", "old", "undated too", "undated"}));

    DF::slinedata* undated = g.df->doc.items.at(1);
    QString card;
    // The expected output shows the first placeholder giving the field's title and the second its
    // value, so an undated item yields "Bought: " with nothing after it.
    g.collector->itemPreview->cardTemplate = QStringLiteral("[%%%VARd,0%%%: %%%VARd,1%%%]");
    g.collector->itemPreview->genItemHTML(card, g.df, undated);
    QCOMPARE(card, QStringLiteral("[Bought: ]"));

    // The same item then goes through a site item page, and all four rows go through the site
    // index and the PDF list report. The index and report text are collected for the final check.
    HtmlSite::CSiteFolder site(g.folders.path(QStringLiteral("site")));
    QVERIFY(site.open());
    const QString page = HtmlSite::itemPage(g.df, undated, HtmlSite::parseTemplate(g.df, QStringLiteral("[%%%VARd,1%%%]")),
                                            &site);
    QCOMPARE(page, QStringLiteral("[]"));
    const QList<int> rows = {0, 1, 2, 3};
    QString index;
    QVERIFY(HtmlSite::buildIndex(g.df, g.grid, rows, &site, &index, nullptr, nullptr));
    QTextDocument document;
    QString report;
    QVERIFY(PdfListReport::buildHtml(g.df, g.grid, rows, &document, &report, nullptr, nullptr));

    // The seam's path is where the export-all action writes, as reading that file next shows.
    CsvFixture::Seam seam;
    seam.path = g.folders.path(QStringLiteral("all.csv"));
    g.collector->actExportAll->trigger();
    QFile csv(seam.path);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QString exported = QString::fromUtf8(csv.readAll());
    QVERIFY2(exported.contains(QStringLiteral("undated")), qPrintable(exported));

    for (const QString& shown : {card, index, report, exported})
        QVERIFY2(!shown.contains(QStringLiteral("255")), qPrintable(shown));
}

void tst_GridFill::thumbnailsOnlyInTheIconColumn_data()
{
    QTest::addColumn<QStringList>("kinds"); // field kinds in field order; each field is a column
    QTest::addColumn<int>("iconColumn");
    // iconColumn is the field index expected to use the thumbnail delegate, and -1 means no column
    // does.
    QTest::newRow("authors second") << QStringList{"string", "authors", "icon"} << 2;
    QTest::newRow("icon at column 4") << QStringList{"string", "integer", "authors", "string", "icon"} << 4;
    // With two icon fields, only the first one gets the thumbnail delegate.
    QTest::newRow("icon first of two") << QStringList{"icon", "authors", "icon"} << 0;
    QTest::newRow("no icon field") << QStringList{"string", "authors"} << -1;
}

void tst_GridFill::thumbnailsOnlyInTheIconColumn()
{
    QFETCH(QStringList, kinds);
    QFETCH(int, iconColumn);
    Grid g;
    // Kind names map to field types. Each field is titled with its kind and gets positions
    // counting up from 1, so every field is a shown column in field order.
    const QMap<QString, int> types = {{"string", DF::ET_STRING}, {"integer", DF::ET_INTEGER},
                                      {"authors", DF::ET_AUTHORS}, {"icon", DF::ET_ICON}};
    QVector<DF::sdtype> fields;
    QVariantList values;
    for (int i = 0; i < kinds.size(); ++i) {
        DF::sdtype f = field(types.value(kinds.at(i)), QStringLiteral("f%1").arg(i), kinds.at(i));
        f.gridPos = i + 1;
        fields.append(f);
        // Authors fields hold a list with one name, icon fields hold no value, and the rest hold
        // the text "7".
        values.append(kinds.at(i) == QLatin1String("authors") ? QVariant(QStringList{"Ann Lee"})
                      : kinds.at(i) == QLatin1String("icon")  ? QVariant()
                                                              : QVariant(QStringLiteral("7")));
    }
    g.df->freeDataLine(g.df->doc.templateItem); // the defaults follow the fields set here
    g.df->doc.fields = fields;
    open(*g.df, g.folders.path(QStringLiteral("Books.zr")));
    g.df->genLocalData();
    addItem(*g.df, values);
    g.collector->UpdateList(false);
    QCOMPARE(g.model->columnCount(), kinds.size());

    CListWidget* area = g.collector->listWidget;
    // Each column must use the thumbnail delegate only at iconColumn and the text delegate
    // everywhere else. An authors column still shows its name as plain text.
    for (int column = 0; column < kinds.size(); ++column) {
        QAbstractItemDelegate* expected = column == iconColumn ? static_cast<QAbstractItemDelegate*>(area->thumbDelegate)
                                                               : static_cast<QAbstractItemDelegate*>(area->textDelegate);
        QVERIFY2(g.grid->itemDelegate(g.model->index(0, column)) == expected, qPrintable(kinds.at(column)));
        if (kinds.at(column) == QLatin1String("authors"))
            QCOMPARE(g.model->index(0, column).data().toString(), QStringLiteral("Ann Lee"));
    }
}

// Books with pictures as a person sees them: the grid, and the card of the second book.
void tst_GridFill::screenshots()
{
    const QString shots = qEnvironmentVariable("ZR_SHOTS_DIR");
    if (shots.isEmpty())
        QSKIP("ZR_SHOTS_DIR names the folder for the pictures");
    struct Collection {
        const char* shot;
        QVector<int> types;
    };
    // Three collections, each named by its picture file, and each with an image list field.
    const Collection collections[] = {
        {"authors-second", {DF::ET_STRING, DF::ET_AUTHORS, DF::ET_IMAGELIST, DF::ET_ICON}},
        {"icon-column-4", {DF::ET_STRING, DF::ET_INTEGER, DF::ET_AUTHORS, DF::ET_IMAGELIST, DF::ET_ICON}},
        {"no-icon-field", {DF::ET_STRING, DF::ET_AUTHORS, DF::ET_IMAGELIST}}};
    const QStringList titles = {"Title", "Year", "Authors", "Pictures", "Cover"};
    for (const Collection& collection : collections) {
        ZRTest::DocumentFixture f;
        CDataFile* df = f.file();
        CCollector* c = f.collector;
        QVector<DF::sdtype> fields;
        for (int i = 0; i < collection.types.size(); ++i) {
            const int type = collection.types.at(i);
            // The title follows the type; any other type, here the image list, is titled
            // "Pictures".
            const QString title = type == DF::ET_STRING    ? titles.at(0)
                                  : type == DF::ET_INTEGER ? titles.at(1)
                                  : type == DF::ET_AUTHORS ? titles.at(2)
                                  : type == DF::ET_ICON    ? titles.at(4)
                                                           : titles.at(3);
            DF::sdtype fieldDef = field(type, QStringLiteral("f%1").arg(i), title);
            // The image list field gets position 0 and so no shown grid column; the other fields
            // take consecutive positions from 1.
            fieldDef.gridPos = type == DF::ET_IMAGELIST ? 0 : i + 1;
            fieldDef.gridColumn = type == DF::ET_IMAGELIST ? 0 : 1;
            fieldDef.gridWidth = type == DF::ET_ICON ? 90 : 160;
            fieldDef.page = 1;
            fields.append(fieldDef);
        }
        df->doc.fields = fields;
        df->doc.forms = {{QStringLiteral("Main"), QIcon()}};
        // Kept for a run of the program itself when a folder is named for them.
        const QString kept = qEnvironmentVariable("ZR_SHOTS_COLLECTIONS");
        const QString base = kept.isEmpty() ? f.folders.path(QStringLiteral("docs"))
                                            : kept + QLatin1Char('/') + QString::fromLatin1(collection.shot);
        QVERIFY(QDir().mkpath(base + QStringLiteral("/Books.zr")));
        open(*df, base + QStringLiteral("/Books.zr"));
        df->fileName = QStringLiteral("Books.zr");
        df->genLocalData();
        // Layout data is prepared from the fields before any item is added.
        df->convertAndSyncLaySet(false);
        CDataFile::loadLayTemplList(df, &df->layouts);
        const char* const books[][2] = {{"Harbour Lights", "Ann Lee"}, {"The Salt Road", "Bo Brown; Cy Dunn"},
                                        {"Winter Orchard", "Eve Fox"}};
        for (const auto& book : books) {
            QVariantList values;
            // Values follow the collection's types: the title text, the year 1990, and the authors
            // split at "; ", which gives two authors for the second book. Pictures and cover get
            // no value.
            for (int type : collection.types) {
                values << (type == DF::ET_STRING    ? QVariant(QString::fromLatin1(book[0]))
                           : type == DF::ET_INTEGER ? QVariant(1990)
                           : type == DF::ET_AUTHORS ? QVariant(QString::fromLatin1(book[1]).split(QStringLiteral("; ")))
                                                    : QVariant());
            }
            addItem(*df, values);
        }
        f.saveAndReopen();
        // Covers, stored as the image manager stores them; thumbnails only as the program makes them.
        const int pictures = df->indexByFieldType(DF::ET_IMAGELIST);
        const QColor colours[] = {QColor(200, 60, 40), QColor(40, 120, 200), QColor(60, 160, 80)};
        for (int i = 0; i < df->doc.items.size(); ++i) {
            QImage cover(120, 160, QImage::Format_RGB32);
            cover.fill(colours[i]);
            QPainter painter(&cover);
            painter.setPen(Qt::white);
            painter.setFont(QFont(QStringLiteral("Liberation Sans"), 14, QFont::Bold));
            painter.drawText(cover.rect(), Qt::AlignCenter | Qt::TextWordWrap, QString::fromLatin1(books[i][0]));
            painter.end();
            const idNameImg stored = c->storage->addImage(&cover, QStringLiteral("cover"));
            QVERIFY(stored.id > 0);
            static_cast<DF::SDTImageList*>(df->doc.items.at(i)->values.at(pictures))->images = {stored};
        }
        f.saveAndReopen();

        f.top->resize(1300, 700);
        f.top->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.top.get()));
        // The second book is selected, and 400 ms pass before the window is grabbed. The picture
        // file's name ends with the collection's shot name.
        c->onSelectItem(1);
        QTest::qWait(400);
        QVERIFY(f.top->grab().save(shots + QStringLiteral("/issue93-grid-") + QString::fromLatin1(collection.shot)
                                   + QStringLiteral(".png")));
    }
}

QTEST_MAIN(tst_GridFill)
#include "tst_gridfill.moc"
