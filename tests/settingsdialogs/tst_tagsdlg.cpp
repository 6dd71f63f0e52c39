/*
 * Checks the tag filter dialog against a collection held in memory. Each test starts from the
 * fresh folders, settings and collection that init() makes. It adds fields and items, mostly
 * through buildFixture, and only then calls open(), which builds the window over the collection as
 * it stands. Tests then work the tree and the buttons and compare what Done writes to tagFilterOn
 * and to each field's tagSelected and tagValues. Others check how storeTagFilter and
 * restoreTagFilter carry that choice through the document's option text; cleanup() tears
 * everything down, window first.
 */
#include "dialogfixture.h"
#include "tagsdlg.h"
#include "testfolders.h"

#include "appsettings.h"
#include "datafile.h"

#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using DialogFixture::Collection;

namespace {

// Indices of the fields in the order buildFixture adds them. F_NAME is a plain String field, which
// the dialog leaves out of its tree, so the tree holds rows 0 to 2 only.
enum Field { F_COLOURS, F_GRADE, F_KIND, F_NAME };

// Gathers the column-0 label of every child in tree order, so a test can compare a whole list such
// as "blue (2)" … at once; a row with no children gives an empty list.
QStringList childTexts(QTreeWidgetItem* row)
{
    QStringList out;
    for (int i = 0; i < row->childCount(); ++i)
        out << row->child(i)->text(0);
    return out;
}

// Finds the child whose label is the value followed by " (" and its count, so "Fine" matches "Fine
// (2)" but not a longer value that begins with Fine. Returns nullptr when nothing matches, and
// most callers dereference the result at once.
QTreeWidgetItem* childNamed(QTreeWidgetItem* row, const QString& prefix)
{
    for (int i = 0; i < row->childCount(); ++i) {
        if (row->child(i)->text(0).startsWith(prefix + QStringLiteral(" (")))
            return row->child(i);
    }
    return nullptr;
}

} // namespace

class tst_TagsDlg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void hostWindow();
    void candidatesAndCounts_data();
    void candidatesAndCounts();
    void countsIgnoreFilterAndSearch();
    void applyTable_data();
    void applyTable();
    void existingChoiceIsTickedAndExpanded();
    void clearAndCloseButton();
    void translatedLabelStoresTheMarker();
    void collectionsWithoutValues();
    void optionMapRoundTrip();
    void hashInAValueDoesNotSurviveTheOptionText();

private:
    // Owned per test: folders holds files such as the translation file, settings is shared by the
    // collection and the window, c holds the collection and win the window over it.
    std::unique_ptr<ZRTest::TestFolders> folders;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<Collection> c;
    std::unique_ptr<CTagsDlgWin> win;
    // Points into win and is valid only between open() and the next reset of win.
    CTagsDlg* dlg = nullptr;

    void open();
    void buildFixture();
};

// Runs before every test function and every data row, so each case begins with an empty collection
// bound to its own settings.
void tst_TagsDlg::init()
{
    folders.reset(new ZRTest::TestFolders);
    settings.reset(new CAppSettings);
    c.reset(new Collection(settings.get()));
}

// Destroys in reverse order of dependence: the window was built over the collection and the
// settings, and the collection keeps a pointer to the settings.
void tst_TagsDlg::cleanup()
{
    win.reset();
    c.reset();
    settings.reset();
    folders.reset();
}

void tst_TagsDlg::open()
{
    // The window reads the collection as it is now, so fields, items and any stored choice must be
    // set before this call; calling it again builds a new window that rereads them.
    win.reset(new CTagsDlgWin(c->get(), settings.get(), nullptr));
    dlg = win->tagsDlg;
}

// Colours (Tags): red, green, blue, unused. Grade (Fixed Category): Fine, Good, Poor.
// Kind (Category): coin, Note, plus texts typed into items. Name (String).
void tst_TagsDlg::buildFixture()
{
    c->addField(CDataFile::ET_TAGS, "Colours", {"red", "green", "blue", "unused"});
    c->addField(CDataFile::ET_FIXEDCATEGORY, "Grade", {"Fine", "Good", "Poor"});
    c->addField(CDataFile::ET_CATEGORY, "Kind", {"coin", "Note"});
    c->addField(CDataFile::ET_STRING, "Name");
    // Tags are indices into the Colours values, so item a carries red, blue, red. Counting each
    // value once per item gives red 1, green 1, blue 2 and Uncategorized 1 (item b), while unused
    // is carried by nothing. Grade gives Fine 2, Good 1 and Uncategorized 1. Kind adds the typed
    // token and Zebra next to coin, with Note unused and item d uncategorized.
    const struct {
        QList<int> tags;
        const char* grade;
        const char* kind;
        const char* name;
    } rows[] = {{{0, 2, 0}, "Fine", "coin", "a"},
                {{}, "", "token", "b"},
                {{2}, "Good", "Zebra", "c"},
                {{1}, "Fine", "", "d"}};
    for (const auto& r : rows) {
        CDataFile::slinedata* item = c->addItem();
        // tags() and text() return references into the item, so assigning through them fills the
        // item's values.
        Collection::tags(item, F_COLOURS) = r.tags;
        Collection::text(item, F_GRADE) = QString::fromLatin1(r.grade);
        Collection::text(item, F_KIND) = QString::fromLatin1(r.kind);
        Collection::text(item, F_NAME) = QString::fromLatin1(r.name);
    }
}

void tst_TagsDlg::hostWindow()
{
    open();
    // The layout is fixed: a tree with 10-pixel margins, and under it two 185-pixel buttons side
    // by side, 10 pixels apart.
    QCOMPARE(win->windowTitle(), QStringLiteral("Show items with Tags"));
    QCOMPARE(win->size(), QSize(400, 500));
    QCOMPARE(dlg->tree->geometry(), QRect(10, 10, 380, 455));
    QCOMPARE(dlg->clearButton->geometry(), QRect(10, 470, 185, 20));
    QCOMPARE(dlg->doneButton->geometry(), QRect(205, 470, 185, 20));
    QVERIFY(win->pos().x() >= 0 && win->pos().y() >= 0);
    win->show();
    // Neither Return nor Escape may close the window, so it stays visible after both key presses.
    QTest::keyClick(win.get(), Qt::Key_Return);
    QTest::keyClick(win.get(), Qt::Key_Escape);
    QVERIFY(win->isVisible());
}

void tst_TagsDlg::candidatesAndCounts_data()
{
    // row picks the top-level tree row and title its label. children holds the expected labels,
    // and stored the UserRole values, which are the bare values without their counts.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("children");
    QTest::addColumn<QStringList>("stored");
    // An item holding a tag twice counts once; values no item carries have no row.
    QTest::newRow("tags") << 0 << "Colours" << QStringList{"red (1)", "green (1)", "blue (2)", "Uncategorized (1)"}
                          << QStringList{"red", "green", "blue", "Uncategorized"};
    // Poor is carried by no item and so has no row; Fine counts items a and d.
    QTest::newRow("fixed category") << 1 << "Grade" << QStringList{"Fine (2)", "Good (1)", "Uncategorized (1)"}
                                    << QStringList{"Fine", "Good", "Uncategorized"};
    // Offered and typed texts by code unit, capitals first, each once; the label last.
    QTest::newRow("category") << 2 << "Kind"
                              << QStringList{"Zebra (1)", "coin (1)", "token (1)", "Uncategorized (1)"}
                              << QStringList{"Zebra", "coin", "token", "Uncategorized"};
}

void tst_TagsDlg::candidatesAndCounts()
{
    QFETCH(int, row);
    QFETCH(QString, title);
    QFETCH(QStringList, children);
    QFETCH(QStringList, stored);
    buildFixture();
    // A typed text equal to an offered one is not listed twice.
    Collection::text(c->get()->doc.items.at(1), F_KIND) = QStringLiteral("coin");
    Collection::text(c->addItem(), F_KIND) = QStringLiteral("token");
    // The body changed item b's kind from token to coin and added an item whose only value is
    // token. Kind therefore reads coin 2 and token still 1, and d keeps Uncategorized at 1. The
    // other two fields gain one uncategorized item.
    if (row == 2) {
        children = QStringList{"Zebra (1)", "coin (2)", "token (1)", "Uncategorized (1)"};
    } else {
        // The extra item has no tags and no grade.
        children.last() = QStringLiteral("Uncategorized (2)");
    }
    open();
    QCOMPARE(dlg->tree->topLevelItemCount(), 3);
    QTreeWidgetItem* fieldRow = dlg->tree->topLevelItem(row);
    QCOMPARE(fieldRow->text(0), title);
    // The field row's UserRole is the field's index, which equals the tree row here because the
    // value-list fields come first in the fixture.
    QCOMPARE(fieldRow->data(0, Qt::UserRole).toInt(), row);
    // Checkable and auto-tristate, so the field row's box follows its children and ticking it
    // ticks them all.
    QVERIFY(fieldRow->flags() & Qt::ItemIsUserCheckable);
    QVERIFY(fieldRow->flags() & Qt::ItemIsAutoTristate);
    QCOMPARE(childTexts(fieldRow), children);
    QStringList data;
    for (int i = 0; i < fieldRow->childCount(); ++i) {
        data << fieldRow->child(i)->data(0, Qt::UserRole).toString();
        QCOMPARE(fieldRow->child(i)->checkState(0), Qt::Unchecked);
    }
    QCOMPARE(data, stored);
    // With nothing chosen every value is unticked and the field row stays collapsed.
    QVERIFY(!fieldRow->isExpanded());
}

void tst_TagsDlg::countsIgnoreFilterAndSearch()
{
    buildFixture();
    CDataFile* f = c->get();
    // A condition no item meets, with filter mode 1 set, plus a tag filter that keeps only green;
    // counts that followed either would shrink or vanish.
    CDataFile::sFormulaElement none;
    none.op = CDataFile::FO_EQUAL;
    none.field = F_NAME;
    none.value = "nobody";
    f->local.activeFilter.conditions << none;
    f->local.filterMode = 1;
    f->doc.tagFilterOn = true;
    f->doc.fields[F_COLOURS].tagSelected = true;
    f->doc.fields[F_COLOURS].tagValues = QStringList{"green"};
    open();
    // Same counts as in an unfiltered collection: every item is counted whatever the active filter
    // and the tag choice.
    QCOMPARE(childTexts(dlg->tree->topLevelItem(0)),
             (QStringList{"red (1)", "green (1)", "blue (2)", "Uncategorized (1)"}));
    QCOMPARE(childTexts(dlg->tree->topLevelItem(2)),
             (QStringList{"Zebra (1)", "coin (1)", "token (1)", "Uncategorized (1)"}));
}

void tst_TagsDlg::applyTable_data()
{
    // Ticks to make in Colours and Grade, then the expected collection switch, the Colours switch
    // and values, the Grade switch, and the names of the items checkFilter lets through.
    QTest::addColumn<QStringList>("colourTicks");
    QTest::addColumn<QStringList>("gradeTicks");
    QTest::addColumn<bool>("collectionOn");
    QTest::addColumn<bool>("coloursOn");
    QTest::addColumn<QStringList>("colourValues");
    QTest::addColumn<bool>("gradeOn");
    QTest::addColumn<QStringList>("shown");

    // Values within one field combine by or: blue takes a and c and Uncategorized takes b, so only
    // d, which is green, is hidden.
    QTest::newRow("partly ticked") << QStringList{"blue", "Uncategorized"} << QStringList{} << true << true
                                   << QStringList{"blue", "Uncategorized"} << false << QStringList{"a", "b", "c"};
    // Ticking every value restricts nothing, so the field and the collection switches stay off,
    // just as with no ticks at all.
    QTest::newRow("all ticked") << QStringList{"red", "green", "blue", "Uncategorized"} << QStringList{} << false
                                << false << QStringList{} << false << QStringList{"a", "b", "c", "d"};
    QTest::newRow("none ticked") << QStringList{} << QStringList{} << false << false << QStringList{} << false
                                 << QStringList{"a", "b", "c", "d"};
    // Fields combine by and: a is blue and Fine, c is blue but Good, and d is Fine but green.
    QTest::newRow("two fields combine by and") << QStringList{"blue"} << QStringList{"Fine"} << true << true
                                               << QStringList{"blue"} << true << QStringList{"a"};
    // Uncategorized in both fields keeps only b, which has no tags and no grade.
    QTest::newRow("only uncategorized") << QStringList{"Uncategorized"} << QStringList{"Uncategorized"} << true
                                        << true << QStringList{"Uncategorized"} << true << QStringList{"b"};
}

void tst_TagsDlg::applyTable()
{
    QFETCH(QStringList, colourTicks);
    QFETCH(QStringList, gradeTicks);
    QFETCH(bool, collectionOn);
    QFETCH(bool, coloursOn);
    QFETCH(QStringList, colourValues);
    QFETCH(bool, gradeOn);
    QFETCH(QStringList, shown);
    buildFixture();
    CDataFile* f = c->get();
    // A stale choice of a value no item carries any longer is dropped; other types stay untouched.
    f->doc.fields[F_COLOURS].tagSelected = true;
    f->doc.fields[F_COLOURS].tagValues = QStringList{"unused"};
    f->doc.fields[F_NAME].tagSelected = true;
    f->doc.fields[F_NAME].tagValues = QStringList{"kept"};
    open();
    for (const QString& v : colourTicks)
        childNamed(dlg->tree->topLevelItem(0), v)->setCheckState(0, Qt::Checked);
    for (const QString& v : gradeTicks)
        childNamed(dlg->tree->topLevelItem(1), v)->setCheckState(0, Qt::Checked);
    // Done writes the tree's state into the document and replaces the stale choice of unused.
    dlg->doneButton->click();

    QCOMPARE(f->doc.tagFilterOn, collectionOn);
    QCOMPARE(f->doc.fields.at(F_COLOURS).tagSelected, coloursOn);
    QCOMPARE(f->doc.fields.at(F_COLOURS).tagValues, colourValues);
    QCOMPARE(f->doc.fields.at(F_GRADE).tagSelected, gradeOn);
    QVERIFY(!f->doc.fields.at(F_KIND).tagSelected);
    QVERIFY(f->doc.fields.at(F_NAME).tagSelected);
    QCOMPARE(f->doc.fields.at(F_NAME).tagValues, QStringList{"kept"});

    QStringList passed;
    // Items are walked in insertion order, so the passing names come out in order from a to d.
    for (CDataFile::slinedata* item : qAsConst(f->doc.items)) {
        if (f->checkFilter(item))
            passed << Collection::text(item, F_NAME);
    }
    QCOMPARE(passed, shown);
}

void tst_TagsDlg::existingChoiceIsTickedAndExpanded()
{
    buildFixture();
    CDataFile* f = c->get();
    f->doc.fields[F_COLOURS].tagSelected = true;
    f->doc.fields[F_COLOURS].tagValues = QStringList{"green", "Uncategorized"};
    // Values are not ticked while the field's own switch is off.
    f->doc.fields[F_GRADE].tagValues = QStringList{"Fine"};
    open();
    QTreeWidgetItem* colours = dlg->tree->topLevelItem(0);
    // A field with stored values opens expanded, and its row is partly ticked because only some of
    // its children are.
    QVERIFY(colours->isExpanded());
    QCOMPARE(colours->checkState(0), Qt::PartiallyChecked);
    QCOMPARE(childNamed(colours, "green")->checkState(0), Qt::Checked);
    QCOMPARE(childNamed(colours, "Uncategorized")->checkState(0), Qt::Checked);
    QCOMPARE(childNamed(colours, "red")->checkState(0), Qt::Unchecked);
    QCOMPARE(childNamed(dlg->tree->topLevelItem(1), "Fine")->checkState(0), Qt::Unchecked);
    // Grade's row stays collapsed as well.
    QVERIFY(!dlg->tree->topLevelItem(1)->isExpanded());

    // Ticking the field's own box ticks all its values.
    dlg->tree->topLevelItem(1)->setCheckState(0, Qt::Checked);
    // Good was never ticked directly; the tristate row passed its tick down.
    QCOMPARE(childNamed(dlg->tree->topLevelItem(1), "Good")->checkState(0), Qt::Checked);
}

void tst_TagsDlg::clearAndCloseButton()
{
    buildFixture();
    CDataFile* f = c->get();
    f->doc.tagFilterOn = true;
    f->doc.fields[F_COLOURS].tagSelected = true;
    f->doc.fields[F_COLOURS].tagValues = QStringList{"red"};
    open();
    win->show();
    // Clear unticks every field row in the tree and keeps the window open.
    dlg->clearButton->click();
    QVERIFY(win->isVisible());
    for (int r = 0; r < dlg->tree->topLevelItemCount(); ++r)
        QCOMPARE(dlg->tree->topLevelItem(r)->checkState(0), Qt::Unchecked);
    // The title bar's close button applies nothing.
    win->close();
    // Neither Clear nor closing wrote to the collection, so the collection switch and the stored
    // red choice survive both.
    QVERIFY(f->doc.tagFilterOn);
    QCOMPARE(f->doc.fields.at(F_COLOURS).tagValues, QStringList{"red"});
}

void tst_TagsDlg::translatedLabelStoresTheMarker()
{
    // Writes a translation file into the test folder that turns Uncategorized into another label,
    // and makes the settings use it.
    QVERIFY(DialogFixture::loadTranslations(settings.get(), folders->path("de.lng"),
                                            {{"Uncategorized", "Ohne Kategorie"}}));
    buildFixture();
    open();
    QTreeWidgetItem* colours = dlg->tree->topLevelItem(0);
    QTreeWidgetItem* label = childNamed(colours, "Ohne Kategorie");
    QVERIFY(label);
    QCOMPARE(label->text(0), QStringLiteral("Ohne Kategorie (1)"));
    label->setCheckState(0, Qt::Checked);
    dlg->doneButton->click();
    // The document stores the untranslated marker, not the label shown.
    QCOMPARE(c->get()->doc.fields.at(F_COLOURS).tagValues, QStringList{"Uncategorized"});

    // A fresh window maps the stored marker back to the translated row and ticks it.
    open();
    QCOMPARE(childNamed(dlg->tree->topLevelItem(0), "Ohne Kategorie")->checkState(0), Qt::Checked);
}

void tst_TagsDlg::collectionsWithoutValues()
{
    // Fields whose items carry nothing list only the "no value" row, counting every item.
    c->addField(CDataFile::ET_TAGS, "T", {"x"});
    // A Category field with no offered values, so its candidates can come only from typed texts,
    // and the two items carry none.
    c->addField(CDataFile::ET_CATEGORY, "K");
    c->addItem();
    c->addItem();
    open();
    QCOMPARE(childTexts(dlg->tree->topLevelItem(0)), QStringList{"Uncategorized (2)"});
    QCOMPARE(childTexts(dlg->tree->topLevelItem(1)), QStringList{"Uncategorized (2)"});

    // Without items every such field is a row without children, and "Done" leaves all off.
    win.reset();
    c.reset(new Collection(settings.get()));
    c->addField(CDataFile::ET_TAGS, "T", {"x"});
    c->addField(CDataFile::ET_FIXEDCATEGORY, "F", {"y"});
    c->get()->doc.tagFilterOn = true;
    // A stale switch on a field that now has no values to tick.
    c->get()->doc.fields[0].tagSelected = true;
    open();
    QCOMPARE(dlg->tree->topLevelItemCount(), 2);
    QCOMPARE(dlg->tree->topLevelItem(0)->childCount(), 0);
    // Done with nothing to tick turns off both the field switch and the collection switch.
    dlg->doneButton->click();
    QVERIFY(!c->get()->doc.tagFilterOn);
    QVERIFY(!c->get()->doc.fields.at(0).tagSelected);

    // No value-list fields at all: an empty tree, and "Done" turns the switch off.
    win.reset();
    c.reset(new Collection(settings.get()));
    c->addField(CDataFile::ET_STRING, "S");
    c->get()->doc.tagFilterOn = true;
    open();
    QCOMPARE(dlg->tree->topLevelItemCount(), 0);
    // Done still turns the collection switch off even though the tree is empty.
    dlg->doneButton->click();
    QVERIFY(!c->get()->doc.tagFilterOn);
}

void tst_TagsDlg::optionMapRoundTrip()
{
    buildFixture();
    CDataFile* f = c->get();
    f->doc.tagFilterOn = true;
    f->doc.fields[F_COLOURS].tagSelected = true;
    f->doc.fields[F_COLOURS].tagValues = QStringList{"red", "Uncategorized"};
    f->doc.fields[F_KIND].tagSelected = true;
    f->doc.fields[F_KIND].tagValues = QStringList{"coin"};
    // Writes the in-memory choice to the document options. tagFilterEna holds the collection
    // switch, and filterEnaAndVal holds one part per field, in field order, joined by #.
    CTagsDlg::storeTagFilter(f);
    QCOMPARE(f->doc.options.value("tagFilterEna"), QStringLiteral("true"));
    // Each part is the switch, then [|], then the values joined by [,]. Grade and the String field
    // Name are off and empty, so the four parts stand for Colours, Grade, Kind and Name.
    QCOMPARE(f->doc.options.value("filterEnaAndVal"),
             QStringLiteral("true[|]red[,]Uncategorized#false[|]#true[|]coin#false[|]"));

    // Wipes every field's choice, so restoreTagFilter must rebuild it from the option text alone.
    for (CDataFile::sdtype& field : f->doc.fields) {
        field.tagSelected = false;
        field.tagValues.clear();
    }
    f->doc.tagFilterOn = false;
    CTagsDlg::restoreTagFilter(f);
    QVERIFY(f->doc.tagFilterOn);
    QCOMPARE(f->doc.fields.at(F_COLOURS).tagValues, (QStringList{"red", "Uncategorized"}));
    QCOMPARE(f->doc.fields.at(F_KIND).tagValues, QStringList{"coin"});
    QVERIFY(f->doc.fields.at(F_KIND).tagSelected);
    QVERIFY(!f->doc.fields.at(F_GRADE).tagSelected);
    // A field with nothing chosen comes back with nothing chosen, not with one empty value.
    QVERIFY(f->doc.fields.at(F_GRADE).tagValues.isEmpty());
}

void tst_TagsDlg::hashInAValueDoesNotSurviveTheOptionText()
{
    // "#" separates the fields in the stored text, which files already rely on: a value holding
    // it splits the text into too many parts, and nothing is restored.
    buildFixture();
    CDataFile* f = c->get();
    f->doc.tagFilterOn = true;
    f->doc.fields[F_KIND].tagSelected = true;
    // The # inside the value gives the text five parts where only four fields exist.
    f->doc.fields[F_KIND].tagValues = QStringList{"No #5"};
    CTagsDlg::storeTagFilter(f);
    f->doc.fields[F_KIND].tagSelected = false;
    f->doc.fields[F_KIND].tagValues.clear();
    CTagsDlg::restoreTagFilter(f);
    // The collection switch comes from its own option and is still restored; only the per-field
    // choice is lost.
    QVERIFY(f->doc.tagFilterOn);
    QVERIFY(!f->doc.fields.at(F_KIND).tagSelected);
    QVERIFY(f->doc.fields.at(F_KIND).tagValues.isEmpty());
}

QTEST_MAIN(tst_TagsDlg)
#include "tst_tagsdlg.moc"
