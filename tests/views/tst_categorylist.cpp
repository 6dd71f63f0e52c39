/*
 * Tests of the category list pane. Each test builds its own Pane, which opens a small collection
 * and drives a CCategoryList through its field menu. The tests then read the tree model back as
 * indented lines and check counts, lazily made item entries, what a click chooses and emits, the
 * field menu and the remembered expansion. Field menu positions count only category-type fields,
 * so index 0 is Region, 1 Shape and 2 Metal, while chosenField holds the field's position among
 * all fields.
 */
#include "appsettings.h"
#include "categorylist.h"
#include "categorymodel.h"
#include "viewsfixture.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace ViewsFixture;

namespace {

// Fields: 0 name (String), 1 region (Category: Europe, Asia), 2 shape (Fixed Category: Round,
// Square, Oval), 3 year (Integer), 4 metal (Tags: Gold, Silver, Copper, Tin).
struct Pane {
    // Must stay declared first: members are built in declaration order, and both df and list take
    // its address.
    CAppSettings settings;
    DF df{nullptr, &settings, false};
    CCategoryList list{&settings, nullptr};

    // With categoryFields false, the collection has only name and year and no category field,
    // which withoutCategoryField relies on.
    explicit Pane(bool categoryFields = true)
    {
        if (!categoryFields) {
            df.doc.fields = {field(DF::ET_STRING, QStringLiteral("name"), QStringLiteral("Name")),
                             field(DF::ET_INTEGER, QStringLiteral("year"), QStringLiteral("Year"))};
            open(df);
            addItem(df, {"penny", 1901});
            return;
        }
        DF::sdtype region = field(DF::ET_CATEGORY, QStringLiteral("region"), QStringLiteral("Region"));
        region.values = {QStringLiteral("Europe"), QStringLiteral("Asia")};
        DF::sdtype shape = field(DF::ET_FIXEDCATEGORY, QStringLiteral("shape"), QStringLiteral("Shape"));
        shape.values = {QStringLiteral("Round"), QStringLiteral("Square"), QStringLiteral("Oval")};
        DF::sdtype metal = field(DF::ET_TAGS, QStringLiteral("metal"), QStringLiteral("Metal"));
        metal.values = {QStringLiteral("Gold"), QStringLiteral("Silver"), QStringLiteral("Copper"), QStringLiteral("Tin")};
        df.doc.fields = {field(DF::ET_STRING, QStringLiteral("name"), QStringLiteral("Name")), region, shape,
                         field(DF::ET_INTEGER, QStringLiteral("year"), QStringLiteral("Year")), metal};
        open(df);
        // name, region, shape, year, metal
        addItem(df, {"penny", "Europe", "Round", 1901, QVariantList{2}});
        // "Africa" and "asia-minor" are not in region's list and "Hexagon" is not in shape's, so
        // they test typed values against listed ones.
        addItem(df, {"Florin", "Africa", "Square", 1902, QVariantList{0, 1, 2}});
        addItem(df, {"ducat", "", "Round", 1903, QVariantList{}});
        addItem(df, {"anna", "asia-minor", "Hexagon", 1904, QVariantList{1}});
        addItem(df, {"Thaler", "Europe", "", 1905, QVariantList{1, 1}});
    }

    // The tree as lines: the root, its values indented by two, their items by four (all values
    // opened).
    QStringList lines()
    {
        CCategoryModel* m = list.model;
        // Fetches every value's item rows first; value entries start with no rows until fetched,
        // so without this the item lines would be missing.
        m->fetchAll();
        QStringList out;
        const QModelIndex root = m->rootIndex();
        // An invalid root yields an empty list rather than a lone root line.
        if (!root.isValid())
            return out;
        out << root.data().toString();
        for (int v = 0; v < m->rowCount(root); ++v) {
            const QModelIndex value = m->index(v, 0, root);
            out << QStringLiteral("  ") + value.data().toString();
            for (int i = 0; i < m->rowCount(value); ++i)
                out << QStringLiteral("    ") + m->index(i, 0, value).data().toString();
        }
        return out;
    }
    // Matches plainText, the label without its " (n)" count, and searches only the root's direct
    // children; returns an invalid index when nothing matches.
    QModelIndex value(const QString& plain)
    {
        CCategoryModel* m = list.model;
        const QModelIndex root = m->rootIndex();
        for (int v = 0; v < m->rowCount(root); ++v) {
            const QModelIndex index = m->index(v, 0, root);
            if (m->plainText(index) == plain)
                return index;
        }
        return QModelIndex();
    }
    void choose(int menuIndex)
    {
        // The menu is rebuilt first so that fieldActions exists and matches the current fields
        // before one is triggered.
        list.updateMenu(&df);
        list.fieldActions.at(menuIndex)->trigger();
    }
};

} // namespace

// Each slot builds a fresh Pane, so no test sees another's choice or expansion state.
class tst_CategoryList : public QObject
{
    Q_OBJECT
private slots:
    void entries_data();
    void entries();
    void itemEntriesAreMadeWhenOpened();
    void clicks_data();
    void clicks();
    void withoutCategoryField();
    void fieldMenuKeepsTheChoice();
    void expansionState();
    void literalUncategorizedValueStaysItsOwn();
};

// Worked case for "tags, searched": names containing "n" are penny, Florin and anna. That gives
// All 3, Copper Florin and penny, Gold Florin, Silver Florin and anna. Uncategorized drops out
// with ducat.
void tst_CategoryList::entries_data()
{
    QTest::addColumn<int>("menuIndex");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("expected");

    // Values no shown item has are left out; a typed Category value gets its sorted place; text
    // order is case-sensitive, so "Uncategorized" sorts among the values and small letters last.
    QTest::newRow("category") << 0 << QString()
                              << QStringList{"All (5)",         "  Africa (1)",     "    Florin",
                                             "  Europe (2)",    "    Thaler",       "    penny",
                                             "  Uncategorized (1)", "    ducat",    "  asia-minor (1)",
                                             "    anna"};
    // Only listed values; "Hexagon" is not one.
    QTest::newRow("fixed category") << 1 << QString()
                                    << QStringList{"All (5)",    "  Round (2)",         "    ducat", "    penny",
                                                   "  Square (1)", "    Florin",        "  Uncategorized (1)",
                                                   "    Thaler"};
    // Florin stands under three tags and counts once; Thaler names Silver twice.
    QTest::newRow("tags") << 2 << QString()
                          << QStringList{"All (5)",    "  Copper (2)", "    Florin",         "    penny",
                                         "  Gold (1)", "    Florin",   "  Silver (3)",       "    Florin",
                                         "    Thaler", "    anna",     "  Uncategorized (1)", "    ducat"};
    // A search shrinks entries and counts to the shown items.
    QTest::newRow("tags, searched") << 2 << QStringLiteral("n")
                                    << QStringList{"All (3)",  "  Copper (2)", "    Florin", "    penny", "  Gold (1)",
                                                   "    Florin", "  Silver (2)", "    Florin", "    anna"};
}

void tst_CategoryList::entries()
{
    QFETCH(int, menuIndex);
    QFETCH(QString, search);
    QFETCH(QStringList, expected);
    Pane p;
    if (!search.isEmpty()) {
        // A Contains condition on field 0, the name, holding the search text.
        DF::sFormulaElement condition;
        condition.op = DF::FO_CONTAINS;
        condition.field = 0;
        condition.value = search;
        p.df.local.activeFilter.conditions = {condition};
        // The smaller counts in the searched row show the active filter taking effect with
        // filterMode 1.
        p.df.local.filterMode = 1;
    }
    p.choose(menuIndex);
    QCOMPARE(p.lines(), expected);
    // 5 unsearched, 3 when searched for "n".
    QCOMPARE(p.list.model->shownCount(), expected.first() == "All (5)" ? 5 : 3);
}

void tst_CategoryList::itemEntriesAreMadeWhenOpened()
{
    Pane p;
    p.choose(2);
    CCategoryModel* m = p.list.model;
    const QModelIndex silver = p.value(QStringLiteral("Silver"));
    // The value entry reports children before any row exists, so the view shows an expander
    // without building the rows.
    QVERIFY(m->hasChildren(silver));
    QCOMPARE(m->rowCount(silver), 0);
    QVERIFY(m->canFetchMore(silver));

    QSignalSpy inserted(m, &QAbstractItemModel::rowsInserted);
    // All three rows arrive in one insertion.
    m->fetchMore(silver);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(m->rowCount(silver), 3);
    QVERIFY(!m->canFetchMore(silver));

    // Every column of an item entry: label, its value, its item number, the value a click chooses.
    const QModelIndex thaler = m->index(1, 0, silver);
    QCOMPARE(thaler.data().toString(), QStringLiteral("Thaler"));
    QCOMPARE(thaler.sibling(1, CCategoryModel::PlainColumn).data().toString(), QStringLiteral("Silver"));
    // Thaler is the fifth item added, at position 4.
    QCOMPARE(thaler.sibling(1, CCategoryModel::ItemIdColumn).data().toString(),
             QString::number(p.df.doc.items.at(4)->number));
    QCOMPARE(thaler.sibling(1, CCategoryModel::ChoiceColumn).data().toString(), QStringLiteral("Silver"));
    QCOMPARE(m->parent(thaler), silver);
    // Only the label column carries the count.
    QCOMPARE(silver.sibling(silver.row(), CCategoryModel::LabelColumn).data().toString(),
             QStringLiteral("Silver (3)"));

    // An item deleted since the rebuild has no entry; the others are still found by number.
    Pane q;
    q.choose(2);
    // Removes Florin, shifting ducat, anna and Thaler down one place, so anna is now at position
    // 2.
    DF::slinedata* gone = q.df.doc.items.takeAt(1);
    q.df.freeDataLine(gone);
    delete gone;
    const QModelIndex qs = q.value(QStringLiteral("Silver"));
    q.list.model->fetchMore(qs);
    QCOMPARE(q.list.model->rowCount(qs), 2);
    QCOMPARE(q.list.model->index(0, 0, qs).data().toString(), QStringLiteral("Thaler"));
    // anna is found by its number even though its position changed after the rebuild.
    QCOMPARE(q.list.model->itemNumber(q.list.model->index(1, 0, qs)), q.df.doc.items.at(2)->number);
}

void tst_CategoryList::clicks_data()
{
    QTest::addColumn<int>("menuIndex");
    QTest::addColumn<QString>("value"); // plain text of the value entry; empty: the root
    QTest::addColumn<int>("itemRow");   // row of the item entry under it; -1: the value itself
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("emittedItem"); // position of the item whose number is emitted; -1: -1

    // emittedItem worked through: Europe row 1 is penny (Thaler sorts first), position 0.
    // Uncategorized row 0 is ducat, position 2. Copper row 0 is Florin, position 1. The field
    // column is the position in all fields: region 1, metal 4.
    QTest::newRow("root") << 0 << QString() << -1 << -1 << QString() << -1;
    QTest::newRow("category value") << 0 << "Europe" << -1 << 1 << "Europe" << -1;
    QTest::newRow("category item") << 0 << "Europe" << 1 << 1 << "Europe" << 0;
    QTest::newRow("uncategorized") << 0 << "Uncategorized" << -1 << 1 << QString() << -1;
    QTest::newRow("uncategorized item") << 0 << "Uncategorized" << 0 << 1 << QString() << 2;
    QTest::newRow("tag item") << 2 << "Copper" << 0 << 4 << "Copper" << 1;
}

void tst_CategoryList::clicks()
{
    QFETCH(int, menuIndex);
    QFETCH(QString, value);
    QFETCH(int, itemRow);
    QFETCH(int, field);
    QFETCH(QString, chosen);
    QFETCH(int, emittedItem);
    Pane p;
    p.choose(menuIndex);
    // Stale values set beforehand show that every click overwrites both, the root click included.
    p.list.chosenField = 3;
    p.list.chosenValue = QStringLiteral("stale");
    QModelIndex entry = value.isEmpty() ? p.list.model->rootIndex() : p.value(value);
    if (itemRow >= 0) {
        p.list.model->fetchMore(entry);
        entry = p.list.model->index(itemRow, 0, entry);
    }
    QSignalSpy selected(&p.list, &CCategoryList::itemSelected);
    // Emitted directly, so no window or mouse is needed.
    emit p.list.tree->clicked(entry);
    QCOMPARE(p.list.chosenField, field);
    QCOMPARE(p.list.chosenValue, chosen);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).toInt(), emittedItem < 0 ? -1 : p.df.doc.items.at(emittedItem)->number);

    // The choice survives a rebuild; clearing it drops it and says so.
    p.list.updateMenu(&p.df);
    QCOMPARE(p.list.chosenValue, chosen);
    p.list.clearChoice();
    QCOMPARE(p.list.chosenField, -1);
    QVERIFY(p.list.chosenValue.isEmpty());
    // Clearing emits itemSelected a second time, with -1.
    QCOMPARE(selected.count(), 2);
    QCOMPARE(selected.at(1).at(0).toInt(), -1);
}

void tst_CategoryList::withoutCategoryField()
{
    Pane p(false);
    p.list.updateMenu(&p.df);
    // Without a category field the root has no count and no value entries.
    QCOMPARE(p.lines(), QStringList{"All"});
    QVERIFY(p.list.fieldActions.isEmpty());
    QCOMPARE(p.list.chosenMenuIndex, -1);
    QVERIFY(p.list.fieldButton->text().isEmpty());
    p.list.expandState.insert(QStringLiteral("Gold"), QStringLiteral("expand"));
    // With no field actions, OnSort shows no menu and leaves the remembered expansion alone,
    // unlike the case in expansionState.
    p.list.OnSort();
    QVERIFY(!p.list.fieldMenu->isVisible());
    QCOMPARE(p.list.expandState.size(), 1);

    p.list.chosenField = 1;
    p.list.chosenValue = QStringLiteral("Europe");
    // A root click clears even a choice set from outside.
    emit p.list.tree->clicked(p.list.model->rootIndex());
    QCOMPARE(p.list.chosenField, -1);
    QVERIFY(p.list.chosenValue.isEmpty());
}

void tst_CategoryList::fieldMenuKeepsTheChoice()
{
    Pane p;
    p.list.updateMenu(&p.df);
    QCOMPARE(p.list.fieldMenu->title(), QStringLiteral("Sort"));
    // Only category-type fields are offered, in field order; name and year are left out.
    QCOMPARE(p.list.fieldTitles, (QStringList{"Region", "Shape", "Metal"}));
    QCOMPARE(p.list.fieldIds, (QStringList{"region", "shape", "metal"}));
    QCOMPARE(p.list.chosenMenuIndex, 0);
    QCOMPARE(p.list.fieldButton->text(), QStringLiteral("Region"));

    // Choosing from the menu rebuilds for that field; each rebuild marks the collection modified.
    p.df.local.modified.clear();
    // Cleared first so that the check sees only the mark made by this rebuild.
    p.list.fieldActions.at(2)->trigger();
    QVERIFY(p.df.local.modified);
    QCOMPARE(p.list.chosenMenuIndex, 2);
    QCOMPARE(p.list.chosenFieldId, QStringLiteral("metal"));
    QCOMPARE(p.list.fieldButton->text(), QStringLiteral("Metal"));
    QCOMPARE(p.lines().at(1), QStringLiteral("  Copper (2)"));

    p.df.local.modified.clear();
    p.list.updateMenu(&p.df);
    QVERIFY(p.df.local.modified);
    QCOMPARE(p.list.chosenMenuIndex, 2);
    // A rebuild adds no duplicate actions, and the checked one follows chosenMenuIndex.
    QVERIFY(p.list.fieldActions.at(2)->isChecked());
    QCOMPARE(p.list.fieldMenu->actions().size(), 3);

    // Renamed: the remembered title is gone, the first field is chosen.
    p.df.doc.fields[4].title = QStringLiteral("Metals");
    p.list.updateMenu(&p.df);
    QCOMPARE(p.list.chosenMenuIndex, 0);
    QCOMPARE(p.list.chosenFieldId, QStringLiteral("region"));
    QVERIFY(p.list.fieldActions.at(0)->isChecked());
    // Africa is the first value line under Region.
    QCOMPARE(p.lines().at(1), QStringLiteral("  Africa (1)"));
}

void tst_CategoryList::expansionState()
{
    Pane p;
    p.choose(2);
    QTreeView* tree = p.list.tree;
    // The root is open after a rebuild.
    QVERIFY(tree->isExpanded(p.list.model->rootIndex()));
    tree->expand(p.value(QStringLiteral("Gold")));
    tree->expand(p.value(QStringLiteral("Silver")));
    tree->collapse(p.value(QStringLiteral("Silver")));
    // Expanding and collapsing in the tree are recorded under each value's plain text.
    QCOMPARE(p.list.expandState.value(QStringLiteral("Gold")), QStringLiteral("expand"));
    QCOMPARE(p.list.expandState.value(QStringLiteral("Silver")), QStringLiteral("collapse"));

    p.list.updateMenu(&p.df);
    QVERIFY(tree->isExpanded(p.value(QStringLiteral("Gold"))));
    QVERIFY(!tree->isExpanded(p.value(QStringLiteral("Silver"))));
    // Copper was never touched, so it has no entry and stays closed.
    QVERIFY(!tree->isExpanded(p.value(QStringLiteral("Copper"))));

    // The expand button opens every value, records each one, and also fetches its item rows.
    p.list.expandButton->click();
    for (const QString& v : {"Copper", "Gold", "Silver", "Uncategorized"}) {
        QVERIFY2(tree->isExpanded(p.value(v)), qPrintable(v));
        QCOMPARE(p.list.expandState.value(v), QStringLiteral("expand"));
    }
    QCOMPARE(p.list.model->rowCount(p.value(QStringLiteral("Silver"))), 3);
    p.list.updateMenu(&p.df);
    // Uncategorized reopens after a rebuild from its recorded state.
    QVERIFY(tree->isExpanded(p.value(QStringLiteral("Uncategorized"))));

    // Collapsing keeps the root open and forgets every recorded value.
    p.list.collapseButton->click();
    QVERIFY(tree->isExpanded(p.list.model->rootIndex()));
    QVERIFY(!tree->isExpanded(p.value(QStringLiteral("Gold"))));
    QVERIFY(p.list.expandState.isEmpty());

    // Opening the field menu forgets the state as well.
    tree->expand(p.value(QStringLiteral("Gold")));
    p.list.OnSort();
    QVERIFY(p.list.expandState.isEmpty());
    p.list.fieldMenu->hide();
}

void tst_CategoryList::literalUncategorizedValueStaysItsOwn()
{
    // A Category value that happens to read "Uncategorized" chooses itself, not the items
    // without a value.
    Pane p;
    // Sets penny's region to the literal text, so Europe keeps only Thaler.
    setValue(p.df, p.df.doc.items.at(0), 1, QStringLiteral("Uncategorized"));
    p.choose(0);
    CCategoryModel* m = p.list.model;
    const QModelIndex root = m->rootIndex();
    QStringList choices;
    for (int v = 0; v < m->rowCount(root); ++v) {
        const QModelIndex value = m->index(v, 0, root);
        choices << value.data().toString() + QStringLiteral(" -> ") + m->choice(value);
    }
    // The two "Uncategorized (1)" entries differ only in their choice: the typed value chooses
    // itself, and the entry for the valueless ducat chooses an empty value.
    QCOMPARE(choices, (QStringList{"Africa (1) -> Africa", "Europe (1) -> Europe", "Uncategorized (1) -> Uncategorized",
                                   "Uncategorized (1) -> ", "asia-minor (1) -> asia-minor"}));
}

QTEST_MAIN(tst_CategoryList)
#include "tst_categorylist.moc"
