/*
 * Builds a five-field coin collection with four items and drives the main window's quick search,
 * search settings, filter on/off button, filter editor, tag filter and category list, checking the
 * filter mode, the stored options and the rows that stay visible. The Search fixture does the
 * setup. Its helpers either read results or answer modal dialogs through CModalSeam hooks: shown()
 * reads the grid, passing() asks checkItemFilter, type() feeds the search box and answerSettings()
 * fills in the settings box. A test arranges state, fires one action and then compares.
 * Quick-search refreshes wait on CCollector::searchDelayMs, so some checks poll with QTRY until
 * the delayed refill has run.
 */
#include "../views/viewsfixture.h"
#include "documentfixture.h"

#include "categorylist.h"
#include "datafilterdlg.h"
#include "datagrid.h"
#include "fastsearch.h"
#include "gridmodel.h"
#include "listwidget.h"
#include "optionkeys.h"
#include "tagsdlg.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace ViewsFixture;

namespace {

// A small coin collection: Title (String), Year (Integer), Notes (Text), Metal (Tags: Gold,
// Silver), Pictures (Image List).
struct Search : ZRTest::DocumentFixture {
    CDataFile* df = file();
    CCollector* c = collector;
    // The model pointer is taken once, at construction. The burst test spies on this object, so
    // its signals count only if refills reuse the same model.
    CGridModel* model = c->listWidget->gridModel;

    Search()
    {
        // Metal is built apart so its tag values can be set before it joins the list. addItem's
        // QVariantList{0} and {1} pick Gold and Silver, as the category and tag-filter tests show:
        // {0} items land under Gold and the {1} item under Silver.
        DF::sdtype metal = field(DF::ET_TAGS, QStringLiteral("m"), QStringLiteral("Metal"));
        metal.values = {QStringLiteral("Gold"), QStringLiteral("Silver")};
        QVector<DF::sdtype> fields = {field(DF::ET_STRING, QStringLiteral("t"), QStringLiteral("Title")),
                                      field(DF::ET_INTEGER, QStringLiteral("y"), QStringLiteral("Year")),
                                      field(DF::ET_TEXT, QStringLiteral("n"), QStringLiteral("Notes")), metal,
                                      field(DF::ET_IMAGELIST, QStringLiteral("p"), QStringLiteral("Pictures"))};
        // Grid positions run from 1 to 5 in declaration order.
        for (int i = 0; i < fields.size(); ++i)
            fields[i].gridPos = i + 1;
        df->doc.fields = fields;
        // The file name is set after open, so the stored name is the bare "Coins.zr" whatever
        // folder open used.
        open(*df, folders.path(QStringLiteral("docs/Coins.zr")));
        df->fileName = QStringLiteral("Coins.zr");
        // Local data is generated only after the fields are in place, so it covers all five of
        // them.
        df->genLocalData();
        // Values follow the field order Title, Year, Notes, Metal; Pictures is left empty.
        // passing() reports items in this order. Penny has no tag and carries "GOLDEN" only in its
        // notes, which the case and field-choice rows of quickSearchMatches rely on.
        addItem(*df, {"Golden Eagle", 1900, "bought in Rome", QVariantList{0}});
        addItem(*df, {"Silver Dollar", 1921, "gift", QVariantList{1}});
        addItem(*df, {"Penny", 1950, "GOLDEN edge", QVariantList{}});
        addItem(*df, {"Sovereign", 1900, "", QVariantList{0}});
        // Fills the grid and sets the buttons' states once, so every test starts from a shown,
        // unfiltered list of four rows.
        c->UpdateList(false);
        c->updateControlStatus(false);
    }

    // Sorted, so comparisons do not depend on the grid's sort order.
    QStringList shown() const
    {
        QStringList titles;
        for (int r = 0; r < model->rowCount(); ++r)
            titles << model->index(r, 0).data().toString();
        titles.sort();
        return titles;
    }

    // The items that checkItemFilter lets through, in collection order.
    QStringList passing() const
    {
        QStringList titles;
        // A true result from checkItemFilter means the item is filtered out, hence the negation.
        for (DF::slinedata* item : qAsConst(df->doc.items)) {
            if (!c->checkItemFilter(item))
                titles << df->fieldToText(item, 0, false);
        }
        return titles;
    }

    void type(const QString& text)
    {
        QLineEdit* edit = c->fastSearch->lineEdit;
        edit->setFocus();
        // Each key click is a separate edit, so typing "gol" sends three changes through the same
        // path as a user's typing.
        QTest::keyClicks(edit, text);
    }

    // Appends a Contains condition on Title (field 0). Saved filters follow the fixed entries in
    // the filter modes. In clearButtonDropsASavedFilterToo, the only saved filter is Penny, and
    // mode 2 shows just Penny.
    void addSavedFilter(const QString& name, const QString& titlePart)
    {
        DF::sFilter filter;
        filter.name = name;
        DF::sFormulaElement condition;
        condition.op = DF::FO_CONTAINS;
        condition.field = 0;
        condition.value = titlePart;
        filter.conditions = {condition};
        df->doc.filters.append(filter);
    }

    // Answers the Search Settings box: checks the listed titles (all others unchecked), picks the
    // operator entry and presses the named button ("All", "None", then "Ok" or "Cancel").
    void answerSettings(const QStringList& checked, int opIndex, const QStringList& buttons)
    {
        // The hook answers every modal exec until cleanup resets it. [=] copies the arguments and
        // captures this, so the recorded fields land in this fixture, which must still exist when
        // the dialog runs.
        CModalSeam::hooks().exec = [=](QDialog* dialog) {
            settingsSeen = true;
            settingsSize = dialog->size();
            settingsTitle = dialog->windowTitle();
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("searchFields"));
            listed.clear();
            for (int r = 0; r < list->count(); ++r) {
                listed << list->item(r)->text();
                // Read before the check state is overwritten, so this records what the dialog
                // opened with, not what the test chose.
                if (list->item(r)->checkState() == Qt::Checked)
                    presetChecked << list->item(r)->text();
                list->item(r)->setCheckState(checked.contains(list->item(r)->text()) ? Qt::Checked : Qt::Unchecked);
            }
            dialog->findChild<QComboBox*>(QStringLiteral("searchOperator"))->setCurrentIndex(opIndex);
            // Buttons are pressed in list order, such as "All" and then "Ok". A name with no
            // matching button is passed over.
            for (const QString& name : buttons) {
                for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                    if (button->text() == name) {
                        button->click();
                        break;
                    }
                }
            }
            dialog->close();
            return 0;
        };
    }

    // Filled in by the answerSettings hook, for the test to inspect after slotOnSearchSetting
    // returns.
    bool settingsSeen = false;
    QSize settingsSize;
    QString settingsTitle;
    QStringList listed;
    QStringList presetChecked;
};

void reopen(Search& s)
{
    // The path is read before the document is cleared. OnOpenDoc(true) then loads from disk, so
    // only what saveDocument wrote comes back.
    const QString path = s.path();
    s.df->clearDoc();
    const QFileInfo info(path);
    s.df->docFolder = info.absolutePath();
    s.df->fileName = info.fileName();
    s.c->OnOpenDoc(true);
}

} // namespace

class tst_Search : public QObject
{
    Q_OBJECT
private slots:
    // searchDelayMs is static and some tests lower it. Resetting it here gives each test the 500
    // ms delay again.
    void init() { CCollector::searchDelayMs = 500; }
    // This drops any dialog hook a test installed, so it cannot answer dialogs in the next test.
    void cleanup() { CModalSeam::resetHooks(); }

    void filterModeTransitions_data();
    void filterModeTransitions();
    void burstOfEditsRefreshesOnceAfterTheLast();
    void clearButtonDropsASavedFilterToo();
    void emptyResultClearsTheCategoryChoice();
    void searchSettingsStoreTheFields_data();
    void searchSettingsStoreTheFields();
    void quickSearchMatches_data();
    void quickSearchMatches();
    void tagFilterIsStoredAndNarrowsTheGrid();
    void optionsSurviveSaveAndReload();
};

void tst_Search::filterModeTransitions_data()
{
    // mode and last are the starting filterMode and previousFilterMode, and event names the
    // action. wantMode and wantLast are the expected pair afterwards.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("wantMode");
    QTest::addColumn<int>("wantLast");
    QTest::addColumn<QString>("stored"); // "filterId lastFilterId" afterwards, "-" for absent; empty: not checked

    // Typing into the search box while saved filter 2 is on switches to quick search (1) and
    // leaves previousFilterMode at 2. The stored keys stay absent.
    QTest::newRow("quick search over a saved filter") << 2 << 2 << "type" << 1 << 2 << "- -";
    // The clear button (X) takes quick search (1) back to no filter (0) and keeps the last mode,
    // 2.
    QTest::newRow("X") << 1 << 2 << "clear" << 0 << 2 << "- -";
    QTest::newRow("settings Ok with an empty text") << 1 << 0 << "settings" << 0 << 0 << "- -";
    QTest::newRow("settings Ok with a text") << 0 << 0 << "settings with text" << 1 << 0 << "- -";
    QTest::newRow("search dialog Ok") << 0 << 3 << "search dialog" << 1 << 3 << "- -";
    // Editor rows map straight onto modes. Closing the editor on row 3 makes 3 both the current
    // and the last mode and stores "3 3".
    QTest::newRow("editor closes on a saved filter") << 0 << 0 << "editor 3" << 3 << 3 << "3 3";
    QTest::newRow("editor closes on None") << 2 << 2 << "editor 0" << 0 << 0 << "0 0";
    QTest::newRow("editor closes on Search") << 0 << 2 << "editor 1" << 1 << 1 << "1 1";
    // On/off from 3 with no last mode switches off and remembers 3: the pair becomes (0, 3), and
    // filterId "0" and lastFilterId "3" are stored.
    QTest::newRow("on/off switches off") << 3 << 0 << "onoff" << 0 << 3 << "0 3";
    // Switching back on restores 3, stores filterId 3 and removes lastFilterId.
    QTest::newRow("on/off switches back on") << 0 << 3 << "onoff" << 3 << 3 << "3 -";
    QTest::newRow("on/off with no last mode") << 0 << 0 << "onoff" << 0 << 0 << "- -";
    // On reopen, both keys restore both modes. With only filterId, both come back as 0.
    QTest::newRow("open with both keys") << 0 << 0 << "open 3 2" << 3 << 2 << "";
    QTest::newRow("open with one key") << 2 << 3 << "open 3 -" << 0 << 0 << "";
}

void tst_Search::filterModeTransitions()
{
    QFETCH(int, mode);
    QFETCH(int, last);
    QFETCH(QString, event);
    QFETCH(int, wantMode);
    QFETCH(int, wantLast);
    QFETCH(QString, stored);

    Search s;
    // Two saved filters, so modes 2 and 3 exist for the rows that use them.
    s.addSavedFilter(QStringLiteral("Gold"), QStringLiteral("Gold"));
    s.addSavedFilter(QStringLiteral("Penny"), QStringLiteral("Penny"));
    s.df->local.filterMode = mode;
    s.df->local.previousFilterMode = last;
    const QStringList words = event.split(QLatin1Char(' '));

    if (event == QLatin1String("type")) {
        s.type(QStringLiteral("e"));
    } else if (event == QLatin1String("clear")) {
        s.type(QStringLiteral("e"));
        // The clear button is shown only while the box holds text. Once it is clicked, both the
        // text and the button are gone.
        QVERIFY(s.c->fastSearch->clearButton->isVisibleTo(s.c->fastSearch->lineEdit));
        s.c->fastSearch->clearButton->click();
        QVERIFY(s.c->fastSearch->lineEdit->text().isEmpty());
        QVERIFY(!s.c->fastSearch->clearButton->isVisibleTo(s.c->fastSearch->lineEdit));
    } else if (words.first() == QLatin1String("settings")) {
        // Text in the box before Ok moves the mode from 0 to 1. Ok with an empty box drops mode 1
        // to 0.
        if (words.size() > 1)
            s.c->fastSearch->lineEdit->setText(QStringLiteral("Sil"));
        s.answerSettings({QStringLiteral("Title")}, 2, {QStringLiteral("Ok")});
        s.c->slotOnSearchSetting();
        QVERIFY(s.settingsSeen);
    } else if (event == QLatin1String("search dialog")) {
        // DocBoxes answers the search dialog: it types "dollar" and presses Ok, and only Silver
        // Dollar then passes.
        ZRTest::DocBoxes boxes;
        boxes.typed = QStringList{QStringLiteral("dollar")};
        boxes.answers = QStringList{QStringLiteral("Ok")};
        s.c->OnSearch();
        QCOMPARE(s.passing(), QStringList{"Silver Dollar"});
    } else if (words.first() == QLatin1String("editor")) {
        const int row = words.at(1).toInt();
        // The hook picks the editor row and closes the dialog. A dialog that is not the filter
        // editor is closed unchanged.
        CModalSeam::hooks().exec = [row](QDialog* dialog) {
            auto* editor = qobject_cast<CDataFilterDlgWin*>(dialog);
            if (editor)
                editor->filterDlg->filterList->setCurrentRow(row);
            dialog->close();
            return 0;
        };
        // The flag is cleared first, so the check below shows that OnFilter itself marked the
        // collection changed.
        s.df->local.modified.clear();
        s.c->OnFilter();
        QVERIFY(s.df->local.modified);
        QVERIFY(!s.c->autosaveSuspended);
    } else if (event == QLatin1String("onoff")) {
        s.c->btnFilterOnOff->click();
    } else if (words.first() == QLatin1String("open")) {
        // The keys are written before saving so the file carries them. reopen reads them back from
        // disk, not from memory.
        s.df->doc.options.insert(OptionKeys::filterId, words.at(1));
        if (words.at(2) != QLatin1String("-"))
            s.df->doc.options.insert(OptionKeys::lastFilterId, words.at(2));
        QVERIFY(s.c->saveDocument(false));
        reopen(s);
        // The reopen must load the full collection, not an empty one.
        QCOMPARE(s.df->doc.items.size(), 4);
    }

    QCOMPARE(s.df->local.filterMode, wantMode);
    QCOMPARE(s.df->local.previousFilterMode, wantLast);
    // The on/off button always shows the mode in force.
    QCOMPARE(s.c->btnFilterOnOff->isChecked(), wantMode != 0);
    if (!stored.isEmpty()) {
        const QStringList keys = stored.split(QLatin1Char(' '));
        // Missing keys read as "-", matching the notation in the stored column.
        auto value = [&](const QString& key) {
            return s.df->doc.options.contains(key) ? s.df->doc.options.value(key) : QStringLiteral("-");
        };
        QCOMPARE(value(OptionKeys::filterId), keys.at(0));
        QCOMPARE(value(OptionKeys::lastFilterId), keys.at(1));
    }
}

void tst_Search::burstOfEditsRefreshesOnceAfterTheLast()
{
    Search s;
    // A refill puts the columns in afresh.
    QSignalSpy resets(s.model, &QAbstractItemModel::columnsInserted);
    s.c->UpdateList(true);
    const int perRefresh = resets.count();
    QVERIFY(perRefresh > 0);
    resets.clear();
    s.df->local.modified.clear();

    // With the 500 ms delay, the mode and the on/off button change at once, but the refill waits.
    s.type(QStringLiteral("g"));
    QCOMPARE(s.df->local.filterMode, 1);
    QVERIFY(s.c->btnFilterOnOff->isChecked());
    s.type(QStringLiteral("ol"));
    QCOMPARE(s.df->local.activeFilter.conditions.size(), 1);
    // The condition is rebuilt from the whole text on each key, so after "g" and "ol" it holds one
    // condition, "gol", not two.
    QCOMPARE(s.df->local.activeFilter.conditions.first().value, QStringLiteral("gol"));
    // Nothing is refilled while the user types.
    QCOMPARE(resets.count(), 0);
    QCOMPARE(s.shown().size(), 4);

    // QTRY polls well past the 500 ms delay. "gol" matches only Golden Eagle's title, not Penny's
    // notes, because Title is the field searched.
    QTRY_COMPARE(s.shown(), (QStringList{"Golden Eagle"}));
    QCOMPARE(resets.count(), perRefresh);
    // A timer id of -1 means no search is pending after the refill.
    QCOMPARE(s.c->searchTimerId, -1);
    // The refresh rebuilds the category tree, which counts as a change of the collection's view.
    QVERIFY(s.df->local.modified);
    // No further refresh follows.
    QTest::qWait(50);
    QCOMPARE(resets.count(), perRefresh);
}

void tst_Search::clearButtonDropsASavedFilterToo()
{
    Search s;
    s.addSavedFilter(QStringLiteral("Penny"), QStringLiteral("Penny"));
    // Mode 2 is the single saved filter here, Penny.
    s.df->local.filterMode = 2;
    s.df->local.previousFilterMode = 2;
    s.c->UpdateList(true);
    QCOMPARE(s.shown(), (QStringList{"Penny"}));

    // A short delay keeps the QTRY waits below brief.
    CCollector::searchDelayMs = 20;
    s.type(QStringLiteral("so"));
    // Typing replaces the saved filter: "so" matches only Sovereign's title.
    QTRY_COMPARE(s.shown(), (QStringList{"Sovereign"}));
    s.c->fastSearch->clearButton->click();
    // Clearing goes to 0 at once rather than back to the saved filter, and the grid refills after
    // the delay.
    QCOMPARE(s.df->local.filterMode, 0);
    QTRY_COMPARE(s.shown().size(), 4);
    // The grid still knows what was searched: the filter editor's "Search" row shows it.
    QCOMPARE(s.df->local.activeFilter.conditions.first().value, QStringLiteral("so"));
}

void tst_Search::emptyResultClearsTheCategoryChoice()
{
    Search s;
    CCollector::searchDelayMs = 20;
    // Field 3 is Metal, by position in the field list.
    s.c->categoryList->chosenField = 3;
    s.c->categoryList->chosenValue = QStringLiteral("Silver");
    s.c->UpdateList(true);
    QCOMPARE(s.shown(), (QStringList{"Silver Dollar"}));

    // Found, but outside the chosen category: the grid is empty and the choice goes.
    s.type(QStringLiteral("penny"));
    // The empty grid is seen only after the delayed refill, hence the poll. Penny matches "penny"
    // but is not Silver, so no row remains.
    QTRY_COMPARE(s.c->categoryList->chosenField, -1);
    QVERIFY(s.c->categoryList->chosenValue.isEmpty());

    // A search that keeps rows keeps the choice.
    s.c->categoryList->chosenField = 3;
    s.c->categoryList->chosenValue = QStringLiteral("Gold");
    // The box is cleared first so the search text is "o" alone.
    s.c->fastSearch->lineEdit->clear();
    s.type(QStringLiteral("o"));
    // The refill has run once the timer id is back to -1. Only then are the rows read.
    QTRY_COMPARE(s.c->searchTimerId, -1);
    // Silver Dollar also contains "o" but lies outside the chosen Gold category.
    QCOMPARE(s.shown(), (QStringList{"Golden Eagle", "Sovereign"}));
    QCOMPARE(s.c->categoryList->chosenField, 3);
}

void tst_Search::searchSettingsStoreTheFields_data()
{
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("storedFields");
    QTest::addColumn<int>("field");
    QTest::addColumn<QStringList>("fieldIds");

    // A single field is stored as its position ("2" for Notes). Several fields are stored as ids
    // joined by "[,]". "0" means none was chosen, which falls back to field 0 with no ids.
    QTest::newRow("no field") << QStringList() << QStringList{"Ok"} << "0" << 0 << QStringList();
    QTest::newRow("one field by position") << QStringList{"Notes"} << QStringList{"Ok"} << "2" << 2 << QStringList();
    QTest::newRow("several by id") << QStringList{"Title", "Metal"} << QStringList{"Ok"} << "t[,]m" << 0
                                   << QStringList{"t", "m"};
    // "All" checks the four text-bearing fields; Pictures is never listed.
    QTest::newRow("All checks every entry") << QStringList() << QStringList{"All", "Ok"} << "t[,]y[,]n[,]m" << 0
                                            << QStringList{"t", "y", "n", "m"};
    QTest::newRow("None unchecks every entry") << QStringList{"Title", "Metal"} << QStringList{"None", "Ok"} << "0"
                                               << 0 << QStringList();
}

void tst_Search::searchSettingsStoreTheFields()
{
    QFETCH(QStringList, checked);
    QFETCH(QStringList, buttons);
    QFETCH(QString, storedFields);
    QFETCH(int, field);
    QFETCH(QStringList, fieldIds);

    Search s;
    // The choice in force is the one stored in the collection, not the one in memory.
    s.c->fastSearchParam.field = 3;
    // Position 1 is Year, so the dialog opens with only Year checked. This shows the preset comes
    // from options, not from fastSearchParam.field = 3.
    s.df->doc.options.insert(OptionKeys::fastSearchFieldId, QStringLiteral("1"));
    s.df->doc.options.insert(OptionKeys::fastSearchOp, QStringLiteral("9"));
    s.df->local.modified.clear();
    // Operator entry 3 is stored as "4" and read back as FO_NOT_CONTAINS, as the compares below
    // check.
    s.answerSettings(checked, 3, buttons);
    s.c->slotOnSearchSetting();

    QCOMPARE(s.settingsTitle, QStringLiteral("Search Settings"));
    QCOMPARE(s.settingsSize, QSize(400, 230));
    // Pictures have no text to search.
    QCOMPARE(s.listed, (QStringList{"Title", "Year", "Notes", "Metal"}));
    QCOMPARE(s.presetChecked, QStringList{"Year"});
    // The collector drops its pointer to the list once the dialog is closed.
    QCOMPARE(s.c->searchFieldList, nullptr);

    QCOMPARE(s.df->doc.options.value(OptionKeys::fastSearchFieldId), storedFields);
    QCOMPARE(s.df->doc.options.value(OptionKeys::fastSearchOp), QStringLiteral("4"));
    QCOMPARE(s.c->fastSearchParam.field, field);
    QCOMPARE(s.c->fastSearchParam.fieldIds, fieldIds);
    QCOMPARE(s.c->fastSearchParam.op, int(DF::FO_NOT_CONTAINS));
    // Ok marks the collection changed and leaves autosave running.
    QVERIFY(s.df->local.modified);
    QVERIFY(!s.c->autosaveSuspended);

    // Cancel keeps the choice, only reloaded from the collection.
    s.df->doc.options.insert(OptionKeys::fastSearchOp, QStringLiteral("10"));
    s.answerSettings({QStringLiteral("Year")}, 0, {QStringLiteral("Cancel")});
    s.c->slotOnSearchSetting();
    QCOMPARE(s.c->fastSearchParam.fieldIds, fieldIds);
    // The operator in force is read from the stored "10", not from the dialog's entry 0, which
    // Cancel discards.
    QCOMPARE(s.c->fastSearchParam.op, int(DF::FO_ENDS_WITH));
    QCOMPARE(s.df->doc.options.value(OptionKeys::fastSearchFieldId), storedFields);
}

void tst_Search::quickSearchMatches_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QStringList>("fieldIds");
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("passing");

    const QStringList all = {"Golden Eagle", "Silver Dollar", "Penny", "Sovereign"};
    // Quick search ignores case: "golden" finds "Golden Eagle" in Title.
    QTest::newRow("case is ignored") << 0 << QStringList() << int(DF::FO_CONTAINS) << "golden" << QStringList{"Golden Eagle"};
    // Title or Notes: Golden Eagle by title, Penny by its "GOLDEN edge" notes.
    QTest::newRow("several fields are ORed") << 0 << QStringList{"t", "n"} << int(DF::FO_CONTAINS) << "golden"
                                             << QStringList{"Golden Eagle", "Penny"};
    // Each item lacks "golden" in at least one of the two fields, so with OR every item passes.
    // Golden Eagle passes by its notes, Penny by its title.
    QTest::newRow("not contains over two fields is ORed")
        << 0 << QStringList{"t", "n"} << int(DF::FO_NOT_CONTAINS) << "golden" << all;
    QTest::newRow("not contains over one field") << 2 << QStringList() << int(DF::FO_NOT_CONTAINS) << "golden"
                                                 << QStringList{"Golden Eagle", "Silver Dollar", "Sovereign"};
    // Year > 1920 as numbers: 1921 and 1950 pass, and both 1900 items fail.
    QTest::newRow("numbers compare as numbers") << 1 << QStringList() << int(DF::FO_GREATER) << "1920"
                                                << QStringList{"Silver Dollar", "Penny"};
    // The unknown id "gone" is skipped, and Notes alone finds "gift".
    QTest::newRow("a stale id is dropped") << 0 << QStringList{"gone", "n"} << int(DF::FO_CONTAINS) << "gift"
                                           << QStringList{"Silver Dollar"};
    // With no id left, the search falls back to field 0 (Title).
    QTest::newRow("only stale ids: the first field") << 0 << QStringList{"gone", "lost"} << int(DF::FO_CONTAINS)
                                                     << "penny" << QStringList{"Penny"};
    QTest::newRow("an index past the fields: the first field") << 9 << QStringList() << int(DF::FO_CONTAINS)
                                                               << "eagle" << QStringList{"Golden Eagle"};
    // Tags match by their text: the two Gold items start with "gold".
    QTest::newRow("tags by their text") << 3 << QStringList() << int(DF::FO_STARTS_WITH) << "gold"
                                        << QStringList{"Golden Eagle", "Sovereign"};
}

void tst_Search::quickSearchMatches()
{
    QFETCH(int, field);
    QFETCH(QStringList, fieldIds);
    QFETCH(int, op);
    QFETCH(QString, text);
    QFETCH(QStringList, passing);

    Search s;
    s.c->fastSearchParam.field = field;
    s.c->fastSearchParam.fieldIds = fieldIds;
    s.c->fastSearchParam.op = op;
    // slotOnSearch builds the active filter directly, with no timer, so passing() can be read
    // right away.
    s.c->slotOnSearch(text);
    QCOMPARE(s.passing(), passing);
    // No condition may name a field that is not there.
    for (const DF::sFormulaElement& condition : qAsConst(s.df->local.activeFilter.conditions)) {
        QVERIFY(condition.field >= 0 && condition.field < s.df->doc.fields.size());
        // Each condition carries connector 1 and is case-insensitive, whatever the field choice.
        QCOMPARE(condition.connector, 1);
        QVERIFY(!condition.caseSensitive);
    }
}

void tst_Search::tagFilterIsStoredAndNarrowsTheGrid()
{
    Search s;
    s.df->local.modified.clear();
    // Only the tags dialog is answered. Any other dialog returns without being touched.
    CModalSeam::hooks().exec = [](QDialog* dialog) {
        auto* win = qobject_cast<CTagsDlgWin*>(dialog);
        if (!win)
            return 0;
        QTreeWidget* tree = win->tagsDlg->tree;
        for (int r = 0; r < tree->topLevelItemCount(); ++r) {
            QTreeWidgetItem* fieldRow = tree->topLevelItem(r);
            for (int k = 0; k < fieldRow->childCount(); ++k) {
                // A prefix match finds the Silver entry under each field row, whatever else the
                // row's text carries.
                if (fieldRow->child(k)->text(0).startsWith(QLatin1String("Silver")))
                    fieldRow->child(k)->setCheckState(0, Qt::Checked);
            }
        }
        win->tagsDlg->doneButton->click();
        return 0;
    };
    s.c->btnTagsFilter->click();
    QVERIFY(s.df->doc.tagFilterOn);
    QVERIFY(s.c->btnTagsFilter->isChecked());
    QCOMPARE(s.shown(), (QStringList{"Silver Dollar"}));
    QCOMPARE(s.df->doc.options.value(OptionKeys::tagFilterEna), QStringLiteral("true"));
    // One entry per field, joined by "#", each holding "flag[|]values". Only the fourth, Metal, is
    // "true[|]Silver".
    QCOMPARE(s.df->doc.options.value(OptionKeys::filterEnaAndVal),
             QStringLiteral("false[|]#false[|]#false[|]#true[|]Silver#false[|]"));
    QVERIFY(!s.c->autosaveSuspended);
    QVERIFY(s.df->local.modified);

    // Closing without "Done" still brings the stored form in line with the collection.
    s.df->doc.options.insert(OptionKeys::tagFilterEna, QStringLiteral("stale"));
    CModalSeam::hooks().exec = [](QDialog* dialog) {
        dialog->close();
        return 0;
    };
    s.c->OnTagsTrig();
    QCOMPARE(s.df->doc.options.value(OptionKeys::tagFilterEna), QStringLiteral("true"));
}

void tst_Search::optionsSurviveSaveAndReload()
{
    Search s;
    s.addSavedFilter(QStringLiteral("Penny"), QStringLiteral("Penny"));
    s.df->local.filterMode = 2;
    s.df->local.previousFilterMode = 2;
    // The toggle switches the saved filter off. After reopen, the mode is 0 with the last mode 2.
    s.c->OnFilterTrig();
    s.df->doc.fields[3].tagSelected = true;
    // "Uncategorized" lets the untagged Penny through the tag filter, along with the two Gold
    // items.
    s.df->doc.fields[3].tagValues = QStringList{QStringLiteral("Gold"), QStringLiteral("Uncategorized")};
    s.df->doc.tagFilterOn = true;
    // Writes the tag choice into the options, so saveDocument puts it in the file.
    CTagsDlg::storeTagFilter(s.df);
    // Operator entry 8 comes back as FO_STARTS_WITH after the reload.
    s.answerSettings({QStringLiteral("Title"), QStringLiteral("Notes")}, 8, {QStringLiteral("Ok")});
    s.c->slotOnSearchSetting();
    s.df->doc.options.insert(OptionKeys::subSortingId, QStringLiteral("y"));
    s.df->doc.options.insert(OptionKeys::subSortingIdAZ, QStringLiteral("true"));
    QVERIFY(s.c->saveDocument(false));

    // Another collection's choices in memory must not leak into the reopened one.
    s.c->fastSearchParam.fieldIds.clear();
    // These values differ from the saved ones, so the compares after reopen can only pass if they
    // are read from the file.
    s.c->fastSearchParam.field = 1;
    s.c->fastSearchParam.op = 1;
    reopen(s);

    QCOMPARE(s.df->local.filterMode, 0);
    QCOMPARE(s.df->local.previousFilterMode, 2);
    QVERIFY(s.df->doc.tagFilterOn);
    QVERIFY(s.df->doc.fields[3].tagSelected);
    QCOMPARE(s.df->doc.fields[3].tagValues, (QStringList{"Gold", "Uncategorized"}));
    QCOMPARE(s.c->fastSearchParam.fieldIds, (QStringList{"t", "n"}));
    QCOMPARE(s.c->fastSearchParam.op, int(DF::FO_STARTS_WITH));
    QCOMPARE(s.df->doc.options.value(OptionKeys::subSortingId), QStringLiteral("y"));
    QCOMPARE(s.df->doc.options.value(OptionKeys::subSortingIdAZ), QStringLiteral("true"));
    // Tag filter on: Gold and the untagged Penny.
    QCOMPARE(s.shown(), (QStringList{"Golden Eagle", "Penny", "Sovereign"}));
    // Switching the filter back on restores saved filter 2 (Penny), and the tag filter still lets
    // Penny through.
    s.c->btnFilterOnOff->click();
    QCOMPARE(s.shown(), (QStringList{"Penny"}));
}

QTEST_MAIN(tst_Search)
#include "tst_search.moc"
