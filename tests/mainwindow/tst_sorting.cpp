/*
 * Tests how the collection window sorts its grid by a main column plus a sub-sort column, and how
 * the two sorting menus, the header's sort indicator and the document's sub-sort option keys stay
 * in step. A fixture builds a small coin collection whose items tie on their purchase date, so the
 * order of tied rows shows which pass decided them. Choices are made as a user would: the menus
 * are rebuilt with slotSubSortingList and an entry is triggered by its text. The last test saves
 * the file, reopens it in a second window and checks the grid against a stable two-pass sort
 * computed in the test.
 */
#include "../views/viewsfixture.h"
#include "documentfixture.h"
#include "mainwindowfixture.h"
#include "modalanswerer.h"

#include "datagrid.h"
#include "gridmodel.h"
#include "listwidget.h"
#include "optionkeys.h"

#include <QAction>
#include <QActionGroup>
#include <QHeaderView>
#include <QPointer>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

using namespace ViewsFixture;

namespace {

// Title (String), Bought (Date), Grade (Integer, hidden): two pairs of items bought on the same
// day, added out of title order.
struct Sorting : ZRTest::MainWindowFixture {
    // Default member initializers run after the MainWindowFixture base is fully built, so
    // collector is already set when these shortcuts read it.
    CDataFile* df = collector->dataFile;
    CCollector* c = collector;
    CGridModel* model = c->listWidget->gridModel;
    QHeaderView* header = c->listWidget->grid->horizontalHeader();

    // With withColumns false every field gets gridColumn 0, which the menu test uses for a grid
    // that offers no sortable column at all.
    explicit Sorting(bool withColumns = true)
    {
        QVector<DF::sdtype> fields = {field(DF::ET_STRING, QStringLiteral("t"), QStringLiteral("Title")),
                                      field(DF::ET_DATE, QStringLiteral("d"), QStringLiteral("Bought")),
                                      field(DF::ET_INTEGER, QStringLiteral("g"), QStringLiteral("Grade"))};
        // Grid positions put Grade first, then Title, then Bought; the tests read titles from
        // model column 0 and find Bought at header section 1.
        fields[0].gridPos = 1;
        fields[1].gridPos = 2;
        fields[2].gridPos = 0;
        if (!withColumns) {
            for (DF::sdtype& f : fields)
                f.gridColumn = 0;
        }
        df->doc.fields = fields;
        open(*df, folders.path(QStringLiteral("Coins.zr")));
        df->genLocalData();
        // Stored order is Dime, Crown, Angel, Ducat, Bezant; three items share the 2001 date and
        // two share 1999, so a sort on Bought alone leaves ties that the sub-sort or the stored
        // order must decide.
        addItem(*df, {"Dime", packedDate(2001, 5, 1), 3});
        addItem(*df, {"Crown", packedDate(1999, 1, 1), 1});
        addItem(*df, {"Angel", packedDate(2001, 5, 1), 2});
        addItem(*df, {"Ducat", packedDate(1999, 1, 1), 4});
        addItem(*df, {"Bezant", packedDate(2001, 5, 1), 5});
        // Fills the grid and enables the controls before any test reads rows, the header or the
        // menus.
        c->UpdateList(false);
        c->updateControlStatus(false);
    }

    // Walks the model from top to bottom and takes the display text of column 0, the Title column.
    QStringList titles() const
    {
        QStringList list;
        for (int r = 0; r < model->rowCount(); ++r)
            list << model->index(r, 0).data().toString();
        return list;
    }

    static QStringList texts(const QList<QAction*>& actions)
    {
        QStringList list;
        for (QAction* a : actions)
            list << a->text();
        return list;
    }

    // Returns the text of the first checked action, or an empty string when none is checked, as
    // happens when the grid has no columns.
    static QString checkedText(const QList<QAction*>& actions)
    {
        for (QAction* a : actions) {
            if (a->isChecked())
                return a->text();
        }
        return QString();
    }

    QAction* entry(const QList<QAction*>& actions, const QString& text) const
    {
        for (QAction* a : actions) {
            if (a->text() == text)
                return a;
        }
        return nullptr;
    }

    // Rebuilds both action lists first, because an entry is looked up by its text among the
    // actions the latest rebuild made; sub selects the Sub Sorting list. A missing entry fails
    // with the searched text as message.
    void choose(bool sub, const QString& text)
    {
        c->slotSubSortingList(true);
        QAction* a = entry(sub ? c->subSortActions : c->sortActions, text);
        QVERIFY2(a, qPrintable(text));
        a->trigger();
    }
};

} // namespace

class tst_Sorting : public QObject
{
    Q_OBJECT
private slots:
    void subSortDecidesTies();
    void noSortingKeepsTheLastTieOrder();
    void subSortOnTheMainColumn();
    void headerClickAppliesTheSubSortAndMarksModified();
    void menusFollowGridAndKeys_data();
    void menusFollowGridAndKeys();
    void buttonPopsTheMenuUnderItself();
    void openedLikeEveryRefill_data();
    void openedLikeEveryRefill();
};

void tst_Sorting::subSortDecidesTies()
{
    Sorting s;
    // Sub-sort Title A-Z, then main Bought Z-A: the 2001 rows Angel, Bezant, Dime come first in
    // title order, then the 1999 rows Crown, Ducat.
    s.choose(true, QStringLiteral("Title (A-Z)"));
    s.choose(false, QStringLiteral("Bought (Z-A)"));
    QCOMPARE(s.titles(), (QStringList{"Angel", "Bezant", "Dime", "Crown", "Ducat"}));
    QCOMPARE(s.header->sortIndicatorSection(), 1);
    QCOMPARE(s.header->sortIndicatorOrder(), Qt::DescendingOrder);
    // The choice is stored as the field id t, with the ascending key set to the text true.
    QCOMPARE(s.df->doc.options.value(OptionKeys::subSortingId), QStringLiteral("t"));
    QCOMPARE(s.df->doc.options.value(OptionKeys::subSortingIdAZ), QStringLiteral("true"));

    // A descending sub-sort is stored without the ascending mark.
    s.choose(true, QStringLiteral("Title (Z-A)"));
    // Choosing a new sub-sort re-sorts at once under the kept main Bought (Z-A): titles now
    // descend inside each date, Dime, Bezant, Angel and then Ducat, Crown.
    QCOMPARE(s.titles(), (QStringList{"Dime", "Bezant", "Angel", "Ducat", "Crown"}));
    QCOMPARE(s.df->doc.options.value(OptionKeys::subSortingIdAZ), QString());

    // The menus, rebuilt, show both choices.
    s.c->slotSubSortingList(true);
    QCOMPARE(Sorting::checkedText(s.c->sortActions), QStringLiteral("Bought (Z-A)"));
    QCOMPARE(Sorting::checkedText(s.c->subSortActions), QStringLiteral("Title (Z-A)"));
}

void tst_Sorting::noSortingKeepsTheLastTieOrder()
{
    Sorting s;
    s.choose(true, QStringLiteral("Title (Z-A)"));
    s.choose(false, QStringLiteral("Bought (A-Z)"));
    // Bought A-Z with Title Z-A deciding ties: 1999 gives Ducat, Crown; 2001 gives Dime, Bezant,
    // Angel.
    const QStringList subSorted = {"Ducat", "Crown", "Dime", "Bezant", "Angel"};
    QCOMPARE(s.titles(), subSorted);

    // No Sorting clears both option keys but leaves the rows already shown where they are.
    s.choose(true, QStringLiteral("No Sorting"));
    QCOMPARE(s.titles(), subSorted);
    QCOMPARE(s.df->doc.options.value(OptionKeys::subSortingId), QString());
    QCOMPARE(s.df->doc.options.value(OptionKeys::subSortingIdAZ), QString());
    // A refill sorts by the main column alone: ties fall back to the collection's order.
    s.c->UpdateList(true);
    // Bought A-Z alone over the stored order Dime, Crown, Angel, Ducat, Bezant gives Crown, Ducat,
    // then Dime, Angel, Bezant.
    QCOMPARE(s.titles(), (QStringList{"Crown", "Ducat", "Dime", "Angel", "Bezant"}));
}

void tst_Sorting::subSortOnTheMainColumn()
{
    Sorting s;
    s.choose(true, QStringLiteral("Bought (A-Z)"));
    s.choose(false, QStringLiteral("Bought (Z-A)"));
    // Ties keep the order the grid had before: the sub-sort pass changes nothing the main one keeps.
    QCOMPARE(s.titles(), (QStringList{"Dime", "Bezant", "Angel", "Ducat", "Crown"}));
    // Even when it names the main column, the sub-sort is stored as the field id d.
    QCOMPARE(s.df->doc.options.value(OptionKeys::subSortingId), QStringLiteral("d"));
}

void tst_Sorting::headerClickAppliesTheSubSortAndMarksModified()
{
    Sorting s;
    s.choose(true, QStringLiteral("Title (A-Z)"));
    // The flag is cleared so the checks below show the header change alone marked the document.
    s.df->local.modified.clear();
    // What a click on the "Bought" header does: the indicator moves.
    s.header->setSortIndicator(1, Qt::DescendingOrder);
    // Bought Z-A, with the Title A-Z sub-sort still deciding the ties inside each date.
    QCOMPARE(s.titles(), (QStringList{"Angel", "Bezant", "Dime", "Crown", "Ducat"}));
    QVERIFY(s.df->local.modified);
    // The header's signal is connected again, once.
    s.df->local.modified.clear();
    s.header->setSortIndicator(0, Qt::DescendingOrder);
    // Title Z-A: the second indicator change is handled too, giving a plain descending title
    // order.
    QCOMPARE(s.titles(), (QStringList{"Ducat", "Dime", "Crown", "Bezant", "Angel"}));
    QVERIFY(s.df->local.modified);
}

void tst_Sorting::menusFollowGridAndKeys_data()
{
    QTest::addColumn<bool>("withColumns");
    QTest::addColumn<int>("indicator"); // -1: on no column
    QTest::addColumn<QString>("subId");
    QTest::addColumn<QString>("subAZ");
    QTest::addColumn<QStringList>("sortEntries");
    QTest::addColumn<QString>("sortChecked");
    QTest::addColumn<QString>("subChecked");

    const QStringList entries = {"Title (A-Z)", "Title (Z-A)", "Bought (A-Z)", "Bought (Z-A)", "Grade (A-Z)",
                                 "Grade (Z-A)"};
    // Grade is listed although hidden; an unknown id or a missing indicator leaves Sub Sorting at
    // No Sorting, with no indicator Sorting checks its first entry, and with no columns the main
    // lists are empty.
    QTest::newRow("hidden column listed, sub-sort ascending")
        << true << 1 << "g" << "true" << entries << "Bought (A-Z)" << "Grade (A-Z)";
    QTest::newRow("sub-sort descending") << true << 0 << "t" << "" << entries << "Title (A-Z)" << "Title (Z-A)";
    QTest::newRow("unknown sub-sort id") << true << 1 << "gone" << "true" << entries << "Bought (A-Z)"
                                         << "No Sorting";
    QTest::newRow("indicator on no column") << true << -1 << "" << "" << entries << "Title (A-Z)" << "No Sorting";
    QTest::newRow("no columns") << false << -1 << "t" << "true" << QStringList() << "" << "No Sorting";
}

void tst_Sorting::menusFollowGridAndKeys()
{
    QFETCH(bool, withColumns);
    QFETCH(int, indicator);
    QFETCH(QString, subId);
    QFETCH(QString, subAZ);
    QFETCH(QStringList, sortEntries);
    QFETCH(QString, sortChecked);
    QFETCH(QString, subChecked);

    Sorting s(withColumns);
    // The keys are written straight into the options, so the rebuilt menus must take their checks
    // from the header and these keys alone.
    s.header->setSortIndicator(indicator, Qt::AscendingOrder);
    s.df->doc.options.insert(OptionKeys::subSortingId, subId);
    s.df->doc.options.insert(OptionKeys::subSortingIdAZ, subAZ);
    const QStringList before = s.titles();
    s.df->local.modified.clear();
    s.c->slotSubSortingList(true);

    QCOMPARE(Sorting::texts(s.c->sortActions), sortEntries);
    // The sub-sort list is always the main list headed by a No Sorting entry.
    QCOMPARE(Sorting::texts(s.c->subSortActions), QStringList{"No Sorting"} + sortEntries);
    QCOMPARE(Sorting::checkedText(s.c->sortActions), sortChecked);
    QCOMPARE(Sorting::checkedText(s.c->subSortActions), subChecked);
    // The Sorting menu holds exactly the main actions, in the same order.
    QCOMPARE(Sorting::texts(s.c->sortMenu->actions()), sortEntries);
    // Building the menus applies nothing.
    QCOMPARE(s.titles(), before);
    QVERIFY(!s.df->local.modified);
    // Rebuilding does not pile up entries.
    s.c->slotSubSortingList(true);
    // After a second rebuild the sub-sort menu still has one No Sorting entry plus one per main
    // entry.
    QCOMPARE(s.c->subSortMenu->actions().size(), sortEntries.size() + 1);
}

void tst_Sorting::buttonPopsTheMenuUnderItself()
{
    Sorting s;
    // The window must be exposed on screen before the button can pop its menu at a real position.
    s.top->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.top.get()));
    QVERIFY(s.c->btnSorting->isEnabled());
    s.c->btnSorting->click();
    QTRY_VERIFY(s.c->sortingMenu->isVisible());
    // The menu opens at the point 23 pixels below the button's top-left corner, mapped to global
    // coordinates.
    const QPoint under = s.c->btnSorting->mapToGlobal(QPoint(0, 23));
    QCOMPARE(s.c->sortingMenu->pos(), under);
    s.c->sortingMenu->hide();
}

void tst_Sorting::openedLikeEveryRefill_data()
{
    QTest::addColumn<QString>("sub");  // the "Sub Sorting" entry
    QTest::addColumn<QString>("main"); // the "Sorting" entry
    // Each row pairs a Sub Sorting entry with a Sorting entry, covering both directions and the
    // Metal column added here.
    QTest::newRow("descending, sub-sort ascending") << "Grade (A-Z)" << "Bought (Z-A)";
    QTest::newRow("descending, sub-sort descending") << "Metal (Z-A)" << "Bought (Z-A)";
    QTest::newRow("ascending, sub-sort descending") << "Grade (Z-A)" << "Metal (A-Z)";
    QTest::newRow("descending, no sub-sort") << "No Sorting" << "Grade (Z-A)";
}

// Rows that tie on every key come in stored order, whether the grid was filled by opening the
// collection or by any later refill: both are the two stable passes over the stored items.
void tst_Sorting::openedLikeEveryRefill()
{
    QFETCH(QString, sub);
    QFETCH(QString, main);

    ZRTest::DocumentFixture f;
    CCollector* c = f.collector;
    CDataFile* df = f.file();
    // Four fields at grid positions 0 to 3 in this order, so the value index used by keyOf matches
    // the field order.
    QVector<DF::sdtype> fields = {field(DF::ET_STRING, QStringLiteral("t"), QStringLiteral("Title")),
                                  field(DF::ET_DATE, QStringLiteral("d"), QStringLiteral("Bought")),
                                  field(DF::ET_INTEGER, QStringLiteral("g"), QStringLiteral("Grade")),
                                  field(DF::ET_STRING, QStringLiteral("m"), QStringLiteral("Metal"))};
    for (int i = 0; i < fields.size(); ++i)
        fields[i].gridPos = i;
    df->doc.fields = fields;
    open(*df, f.folders.path(QStringLiteral("Coins.zr")));
    // The file name is set here so the second window can copy folder and name from this one.
    df->fileName = QStringLiteral("Coins.zr");
    df->genLocalData();
    // Stored order; several items tie on every key of every row of the table.
    const QList<QVariantList> stored = {
        {"Dime", packedDate(2001, 5, 1), 3, "silver"}, {"Crown", packedDate(1999, 1, 1), 1, "gold"},
        {"Angel", packedDate(2001, 5, 1), 3, "silver"}, {"Ducat", packedDate(1999, 1, 1), 1, "gold"},
        {"Bezant", packedDate(2001, 5, 1), 2, "copper"}, {"Euro", packedDate(2001, 5, 1), 3, "silver"},
        {"Florin", packedDate(1999, 1, 1), 1, "silver"}, {"Groat", packedDate(2001, 5, 1), 2, "copper"}};
    for (const QVariantList& values : stored)
        addItem(*df, values);
    c->UpdateList(false);

    // Chosen as a user would, saved, and opened again.
    for (const auto& choice : {std::make_pair(true, sub), std::make_pair(false, main)}) {
        c->slotSubSortingList(true);
        QAction* entry = nullptr;
        for (QAction* a : choice.first ? c->subSortActions : c->sortActions)
            if (a->text() == choice.second)
                entry = a;
        QVERIFY2(entry, qPrintable(choice.second));
        entry->trigger();
    }
    // The save must succeed so the reopened file carries both sort choices.
    QVERIFY(c->saveDocument(false));
    // A fresh window, as at the start of the program.
    ZRTest::DocumentFixture g;
    c = g.collector;
    df = g.file();
    // With folder and name copied from the first window, OnOpenDoc opens the file just saved.
    df->docFolder = f.file()->docFolder;
    df->fileName = f.file()->fileName;
    // The first window still holds the collection: this one is told so and opens it anyway.
    QPointer<ZRTest::ModalAnswerer> openAnyway = ZRTest::ModalAnswerer::clickButton(QStringLiteral("Open"));
    c->OnOpenDoc(true);
    QVERIFY(openAnyway->answered());
    delete openAnyway;
    // All eight stored items are read back.
    QCOMPARE(df->doc.items.size(), stored.size());

    // A fresh stable two-pass sort of the stored items: the sub-sort first, the main sort second.
    auto keyOf = [](const QString& entry) {
        const QString name = entry.section(QLatin1Char(' '), 0, 0);
        const int column = QStringList{"Title", "Bought", "Grade", "Metal"}.indexOf(name);
        return std::make_pair(column, entry.endsWith(QLatin1String("(Z-A)")));
    };
    // Each pass sorts a copy of the stored values stably, so the main pass keeps the sub-sort's
    // order among its ties; a No Sorting entry skips its pass.
    QList<QVariantList> expected = stored;
    for (const QString& entry : {sub, main}) {
        if (entry == QLatin1String("No Sorting"))
            continue;
        const auto key = keyOf(entry);
        // For descending keys the arguments are swapped, which still reports equal keys as
        // unordered and so keeps stability. Strings compare as text, dates and grades by toInt.
        // Example: Grade (A-Z) first puts the grade-1 items Crown, Ducat, Florin ahead, in stored
        // order.
        std::stable_sort(expected.begin(), expected.end(), [&](const QVariantList& a, const QVariantList& b) {
            const QVariant& x = key.second ? b.at(key.first) : a.at(key.first);
            const QVariant& y = key.second ? a.at(key.first) : b.at(key.first);
            return x.type() == QVariant::String ? x.toString() < y.toString() : x.toInt() < y.toInt();
        });
    }
    QStringList order;
    for (const QVariantList& values : qAsConst(expected))
        order << values.first().toString();

    CGridModel* model = c->listWidget->gridModel;
    auto titles = [&] {
        QStringList list;
        for (int r = 0; r < model->rowCount(); ++r)
            list << model->index(r, 0).data().toString();
        return list;
    };
    // The grid as opened and the grid after a later refill must both match the computed order.
    QCOMPARE(titles(), order);
    c->UpdateList(true);
    QCOMPARE(titles(), order);
}

QTEST_MAIN(tst_Sorting)
#include "tst_sorting.moc"
