/*
 * Tests the category manager dialog, which edits the value lists of a collection's Tags fields and
 * keeps the stored indices of every item and the template in step. makeTags builds a String field
 * and a Tags field with given tags, open() creates the window over them and makeCurrent chooses an
 * entry as a click would. Tests press buttons or call slots, answer boxes and prompts through
 * ScriptedAnswers, then compare values, item indices, template and the grid's column records.
 */
#include "catmanagerdlg.h"
#include "dialogfixture.h"
#include "testfolders.h"

#include "appsettings.h"
#include "datafile.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <memory>

using DialogFixture::Collection;
using DialogFixture::ScriptedAnswers;

namespace {

using Tags = QList<int>;

// Copies the field's value list into a QStringList so it compares directly with expected lists.
QStringList values(CDataFile* f, int field)
{
    QStringList out;
    for (const QString& v : f->doc.fields.at(field).values)
        out << v;
    return out;
}

// Row texts as shown, each a value with its count in parentheses, such as "red(1)".
QStringList entries(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

class tst_CatManagerDlg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void hostWindowAndControls();
    void entriesShowCountsOverAllItems();
    void deleteRenumbersItemsAndTemplate_data();
    void deleteRenumbersItemsAndTemplate();
    void deleteDeclinedChangesNothing();
    void moveUpAndDown_data();
    void moveUpAndDown();
    void sortByCodeUnit_data();
    void sortByCodeUnit();
    void nameCheck_data();
    void nameCheck();
    void renameKeepsTheTags();
    void wrongNameBoxOnlyAfterASecondRefusal();
    void emptyLineEditPromptsBeforeRename();
    void lockedFieldBoxAsTheTagsEditorOpensIt();
    void withoutTagsFieldsEveryButtonDoesNothing();

private:
    std::unique_ptr<ZRTest::TestFolders> folders;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<Collection> c;
    std::unique_ptr<CCatManagerDlgWin> win;
    CCatManagerDlg* dlg = nullptr;
    // Index of the Tags field makeTags created; -1 until it runs.
    int tagsField = -1;

    void open();
    // A String field, then a Tags field holding `list`, shown as a grid column.
    void makeTags(const QVector<QString>& list, const QList<Tags>& itemTags, const Tags& templateTags = {});
    void makeCurrent(int row);
};

void tst_CatManagerDlg::init()
{
    folders.reset(new ZRTest::TestFolders);
    settings.reset(new CAppSettings);
    c.reset(new Collection(settings.get()));
}

void tst_CatManagerDlg::cleanup()
{
    CModalSeam::resetHooks();
    // The window goes before the collection whose CDataFile it was built on.
    win.reset();
    c.reset();
    settings.reset();
    folders.reset();
}

void tst_CatManagerDlg::open()
{
    win.reset(new CCatManagerDlgWin(c->get(), settings.get(), nullptr));
    dlg = win->catManagerDlg;
}

void tst_CatManagerDlg::makeTags(const QVector<QString>& list, const QList<Tags>& itemTags, const Tags& templateTags)
{
    // The String field takes index 0 and the Tags field 1; gridColumn is set so the field has the
    // column record later compared as local.columns.value(0).
    c->addField(CDataFile::ET_STRING, "Name");
    tagsField = c->addField(CDataFile::ET_TAGS, "Colours", list);
    c->get()->doc.fields[tagsField].gridColumn = 1;
    for (const Tags& t : itemTags)
        Collection::tags(c->addItem(), tagsField) = t;
    Collection::tags(c->get()->doc.templateItem, tagsField) = templateTags;
    // Runs last so the local records are built from the finished fields, items and template.
    c->get()->genLocalData();
}

void tst_CatManagerDlg::makeCurrent(int row)
{
    // setCurrentRow does not emit itemClicked, so it is emitted by hand to run the dialog's click
    // handling, which fills nameEdit and enables the buttons that need an entry.
    dlg->valueList->setCurrentRow(row);
    emit dlg->valueList->itemClicked(dlg->valueList->item(row));
}

void tst_CatManagerDlg::hostWindowAndControls()
{
    makeTags({"a"}, {});
    open();
    QCOMPARE(win->windowTitle(), QStringLiteral("Category Manager"));
    QCOMPARE(win->size(), QSize(250, 510));
    QVERIFY(win->pos().x() >= 0 && win->pos().y() >= 0);
    QCOMPARE(dlg->fieldBox->geometry(), QRect(10, 10, 230, 22));
    QCOMPARE(dlg->valueList->geometry(), QRect(10, 40, 230, 315));
    QCOMPARE(dlg->renameButton->geometry(), QRect(120, 420, 120, 20));
    QCOMPARE(dlg->okButton->geometry(), QRect(85, 480, 80, 20));
    QVERIFY(dlg->cancelButton->isHidden());
    // With no current entry only add and the two sort buttons work.
    QVERIFY(!dlg->delButton->isEnabled());
    QVERIFY(!dlg->renameButton->isEnabled());
    QVERIFY(!dlg->upButton->isEnabled());
    QVERIFY(!dlg->downButton->isEnabled());
    QVERIFY(dlg->addButton->isEnabled() && dlg->azButton->isEnabled() && dlg->zaButton->isEnabled());
    win->show();
    // Escape leaves the window open; only OK hides it.
    QTest::keyClick(win.get(), Qt::Key_Escape);
    QVERIFY(win->isVisible());
    dlg->okButton->click();
    QVERIFY(!win->isVisible());
}

void tst_CatManagerDlg::entriesShowCountsOverAllItems()
{
    // Counts are of items holding a value, not occurrences: item 0 holds red twice and counts
    // once, and 7 and -1 match nothing, giving red 1, green 0, blue 2.
    makeTags({"red", "green", "blue"}, {{0, 0, 2}, {2}, {}, {7, -1}});
    // Counts include items that the current filter hides.
    CDataFile::sFormulaElement none;
    none.field = 0;
    none.value = "nobody";
    c->get()->local.activeFilter.conditions << none;
    c->get()->local.filterMode = 1;
    open();
    // Only Tags fields are offered, each with its field index as data; entries start unchecked,
    // none is current, and the tooltip holds the bare value.
    QCOMPARE(dlg->fieldBox->count(), 1);
    QCOMPARE(dlg->fieldBox->itemData(0).toInt(), tagsField);
    QCOMPARE(entries(dlg->valueList), (QStringList{"red(1)", "green(0)", "blue(2)"}));
    QListWidgetItem* first = dlg->valueList->item(0);
    QCOMPARE(first->data(Qt::ToolTipRole).toString(), QStringLiteral("red"));
    QCOMPARE(first->checkState(), Qt::Unchecked);
    QCOMPARE(first->flags(), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    QVERIFY(!dlg->valueList->currentItem());

    makeCurrent(2);
    QCOMPARE(dlg->nameEdit->text(), QStringLiteral("blue"));
    QVERIFY(dlg->delButton->isEnabled() && dlg->upButton->isEnabled());
}

void tst_CatManagerDlg::deleteRenumbersItemsAndTemplate_data()
{
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QList<Tags>>("itemTags");
    QTest::addColumn<Tags>("templateTags");

    // Before: items {0,1,2,3,4}, {4,2}, {3}, {9,1,-2}; template {4,0}.
    QTest::newRow("ticks 1 and 3") << QList<int>{1, 3} << -1 << QStringList{"a", "c", "e"}
                                   << QList<Tags>{{0, 1, 2}, {2, 1}, {}, {7, -2}} << Tags{2, 0};
    // Ticked entries are deleted and the current one is not added to them.
    QTest::newRow("ticks win over the current entry")
        << QList<int>{1, 3} << 0 << QStringList{"a", "c", "e"} << QList<Tags>{{0, 1, 2}, {2, 1}, {}, {7, -2}}
        << Tags{2, 0};
    // With nothing ticked the current a goes, so every index above it drops by one: {9,1,-2}
    // becomes {8,0,-2}.
    QTest::newRow("current entry alone") << QList<int>{} << 0 << QStringList{"b", "c", "d", "e"}
                                         << QList<Tags>{{0, 1, 2, 3}, {3, 1}, {2}, {8, 0, -2}} << Tags{3};
    QTest::newRow("nothing chosen") << QList<int>{} << -1 << QStringList{"a", "b", "c", "d", "e"}
                                    << QList<Tags>{{0, 1, 2, 3, 4}, {4, 2}, {3}, {9, 1, -2}} << Tags{4, 0};
}

void tst_CatManagerDlg::deleteRenumbersItemsAndTemplate()
{
    QFETCH(QList<int>, ticked);
    QFETCH(int, current);
    QFETCH(QStringList, left);
    QFETCH(QList<Tags>, itemTags);
    QFETCH(Tags, templateTags);
    makeTags({"a", "b", "c", "d", "e"}, {{0, 1, 2, 3, 4}, {4, 2}, {3}, {9, 1, -2}}, {4, 0});
    open();
    if (current >= 0)
        makeCurrent(current);
    for (int t : ticked)
        dlg->valueList->item(t)->setCheckState(Qt::Checked);
    ScriptedAnswers answers;
    answers.yes();
    // Called directly, because without a current entry the delete button is disabled and ignores
    // clicks.
    dlg->OnDelCat();
    CDataFile* f = c->get();
    QCOMPARE(values(f, tagsField), left);
    for (int i = 0; i < itemTags.size(); ++i)
        QCOMPARE(Collection::tags(f->doc.items.at(i), tagsField), itemTags.at(i));
    QCOMPARE(Collection::tags(f->doc.templateItem, tagsField), templateTags);
    if (ticked.isEmpty() && current < 0) {
        QVERIFY(answers.seen.isEmpty());
        return;
    }
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen.at(0).title, QStringLiteral("Question"));
    QCOMPARE(answers.seen.at(0).text,
             QStringLiteral("Are You sure?\r\nDo You want to delete selected categories?"));
    // The grid's column records follow the new list; the list is refilled with nothing chosen.
    QCOMPARE(f->local.columns.value(0).values, f->doc.fields.at(tagsField).values);
    QCOMPARE(dlg->valueList->count(), left.size());
    QVERIFY(!dlg->valueList->currentItem());
    QVERIFY(dlg->nameEdit->text().isEmpty());
    QVERIFY(!dlg->delButton->isEnabled());
}

void tst_CatManagerDlg::deleteDeclinedChangesNothing()
{
    makeTags({"a", "b"}, {{1}});
    open();
    makeCurrent(0);
    ScriptedAnswers answers;
    answers.no();
    // "No" leaves values, item tags and the enabled delete button as they were.
    dlg->delButton->click();
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(values(c->get(), tagsField), (QStringList{"a", "b"}));
    QCOMPARE(Collection::tags(c->get()->doc.items.at(0), tagsField), Tags{1});
    QVERIFY(dlg->delButton->isEnabled());
}

void tst_CatManagerDlg::moveUpAndDown_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("down");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<Tags>("itemTags");
    QTest::addColumn<int>("currentAfter");

    // The item holds b, c and an index past the end, which stays as it is.
    QTest::newRow("up on the third") << 2 << false << QStringList{"a", "c", "b"} << Tags{2, 1, 5} << 1;
    QTest::newRow("down on the first") << 0 << true << QStringList{"b", "a", "c"} << Tags{0, 2, 5} << 1;
    QTest::newRow("down in the middle") << 1 << true << QStringList{"a", "c", "b"} << Tags{2, 1, 5} << 2;
    // Up on the first and down on the last change nothing and keep the row.
    QTest::newRow("up on the first") << 0 << false << QStringList{"a", "b", "c"} << Tags{1, 2, 5} << 0;
    QTest::newRow("down on the last") << 2 << true << QStringList{"a", "b", "c"} << Tags{1, 2, 5} << 2;
}

void tst_CatManagerDlg::moveUpAndDown()
{
    QFETCH(int, row);
    QFETCH(bool, down);
    QFETCH(QStringList, after);
    QFETCH(Tags, itemTags);
    QFETCH(int, currentAfter);
    makeTags({"a", "b", "c"}, {{1, 2, 5}}, {1, 2, 5});
    open();
    makeCurrent(row);
    (down ? dlg->downButton : dlg->upButton)->click();
    QCOMPARE(values(c->get(), tagsField), after);
    QCOMPARE(Collection::tags(c->get()->doc.items.at(0), tagsField), itemTags);
    QCOMPARE(Collection::tags(c->get()->doc.templateItem, tagsField), itemTags);
    QCOMPARE(dlg->valueList->currentRow(), currentAfter);
    QCOMPARE(dlg->nameEdit->text(), after.at(currentAfter));
    QVERIFY(dlg->upButton->isEnabled());
    QCOMPARE(c->get()->local.columns.value(0).values, c->get()->doc.fields.at(tagsField).values);
}

void tst_CatManagerDlg::sortByCodeUnit_data()
{
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<Tags>("itemTags");
    // Starting from b, B, é, a, Zebra, apple at 0 to 5, A-Z gives B, Zebra, a, apple, b, é, so
    // {0,1,2} becomes {4,0,5}; Z-A reverses it, giving {1,5,0}.
    QTest::newRow("A-Z") << false << QStringList{"B", "Zebra", "a", "apple", "b", "\u00e9"} << Tags{4, 0, 5};
    QTest::newRow("Z-A") << true << QStringList{"\u00e9", "b", "apple", "a", "Zebra", "B"} << Tags{1, 5, 0};
}

void tst_CatManagerDlg::sortByCodeUnit()
{
    QFETCH(bool, descending);
    QFETCH(QStringList, after);
    QFETCH(Tags, itemTags);
    // No locale: all capitals first, then small letters, then letters beyond ASCII.
    makeTags({"b", "B", "\u00e9", "a", "Zebra", "apple"}, {{0, 1, 2}}, {0, 1, 2});
    open();
    makeCurrent(1);
    (descending ? dlg->zaButton : dlg->azButton)->click();
    QCOMPARE(values(c->get(), tagsField), after);
    QCOMPARE(Collection::tags(c->get()->doc.items.at(0), tagsField), itemTags);
    QCOMPARE(Collection::tags(c->get()->doc.templateItem, tagsField), itemTags);
    // Sorting clears the current entry and disables the buttons needing one.
    QVERIFY(!dlg->valueList->currentItem());
    QVERIFY(!dlg->upButton->isEnabled());
    QCOMPARE(c->get()->local.columns.value(0).values, c->get()->doc.fields.at(tagsField).values);

    // The three values of the short example.
    conformitySN b{"b", 0}, B{"B", 1}, a{"a", 2};
    QVERIFY(strCompareABC(B, a) && strCompareABC(a, b) && !strCompareABC(b, B));
    QVERIFY(strCompareCBA(b, a) && !strCompareCBA(B, a));
}

void tst_CatManagerDlg::nameCheck_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    // The limit is 22 UTF-16 code units, so 20 letters plus one surrogate pair pass while 23
    // letters fail.
    QTest::newRow("22 units") << QString(22, QLatin1Char('x')) << true;
    QTest::newRow("23 units") << QString(23, QLatin1Char('x')) << false;
    QTest::newRow("22 units with a surrogate pair") << QString(20, QLatin1Char('x')) + QString::fromUtf8("\U0001F600")
                                                    << true;
    // Empty and an exact duplicate are refused; another case or a single blank passes.
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("duplicate") << "red" << false;
    QTest::newRow("other case") << "Red" << true;
    QTest::newRow("blank") << " " << true;
}

void tst_CatManagerDlg::nameCheck()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    makeTags({"red"}, {{0}});
    open();
    ScriptedAnswers answers; // a refused name meets the prompt, which is cancelled
    dlg->nameEdit->setText(typed);
    dlg->addButton->click();
    const QStringList expected = accepted ? QStringList{"red", typed} : QStringList{"red"};
    QCOMPARE(values(c->get(), tagsField), expected);
    QCOMPARE(answers.seen.size(), accepted ? 0 : 1);
    if (!accepted) {
        QCOMPARE(answers.seen.at(0).title, QStringLiteral("Edit name"));
        QCOMPARE(answers.seen.at(0).field, typed);
        // A refused name stays in nameEdit, and the prompt opened prefilled with it.
        QCOMPARE(dlg->nameEdit->text(), typed);
    } else {
        // An accepted name is appended with count 0, nameEdit is cleared and item tags are
        // untouched.
        QVERIFY(dlg->nameEdit->text().isEmpty());
        QCOMPARE(entries(dlg->valueList).last(), typed + QStringLiteral("(0)"));
        QCOMPARE(Collection::tags(c->get()->doc.items.at(0), tagsField), Tags{0});
    }

    // The same rules for renaming; the value's own text counts as taken.
    win.reset();
    c.reset(new Collection(settings.get()));
    makeTags({"red"}, {{0}});
    open();
    makeCurrent(0);
    // An empty row renames to "red", the entry's own text, which counts as taken; the answers
    // object above still declines, its record cleared first.
    dlg->nameEdit->setText(typed.isEmpty() ? QStringLiteral("red") : typed);
    answers.seen.clear();
    dlg->renameButton->click();
    const bool renamed = accepted && !typed.isEmpty();
    QCOMPARE(values(c->get(), tagsField).first(), renamed ? typed : QStringLiteral("red"));
    if (typed == "Red")
        QCOMPARE(answers.seen.size(), 0);
}

void tst_CatManagerDlg::renameKeepsTheTags()
{
    makeTags({"red", "green"}, {{1, 0}});
    open();
    makeCurrent(1);
    dlg->nameEdit->setText("teal");
    dlg->renameButton->click();
    // Renaming changes only the text: item 0 keeps {1,0}, and nothing stays current.
    QCOMPARE(values(c->get(), tagsField), (QStringList{"red", "teal"}));
    QCOMPARE(Collection::tags(c->get()->doc.items.at(0), tagsField), (Tags{1, 0}));
    QVERIFY(dlg->nameEdit->text().isEmpty());
    QVERIFY(!dlg->valueList->currentItem());
    QCOMPARE(c->get()->local.columns.value(0).values, c->get()->doc.fields.at(tagsField).values);
}

void tst_CatManagerDlg::wrongNameBoxOnlyAfterASecondRefusal()
{
    makeTags({"red"}, {});
    open();
    ScriptedAnswers answers;
    // Refused "red" -> prompt; "red" again -> box, prompt; too long -> box, prompt; "blue" taken.
    answers.type("red").yes().type(QString(23, QLatin1Char('y'))).yes().type("blue");
    dlg->nameEdit->setText("red");
    dlg->addButton->click();
    QStringList titles;
    for (const auto& s : answers.seen)
        titles << s.title;
    // A name refused from the prompt brings the Error box, then the prompt again prefilled with
    // that name, until an accepted name or a cancel.
    QCOMPARE(titles, (QStringList{"Edit name", "Error", "Edit name", "Error", "Edit name"}));
    QCOMPARE(answers.seen.at(1).text, QStringLiteral("Wrong category name!"));
    QCOMPARE(answers.seen.at(2).field, QStringLiteral("red"));
    QCOMPARE(values(c->get(), tagsField), (QStringList{"red", "blue"}));
}

void tst_CatManagerDlg::emptyLineEditPromptsBeforeRename()
{
    makeTags({"red", "green"}, {});
    open();
    makeCurrent(0);
    // With nameEdit empty, rename asks through a blank prompt; a cancel changes nothing.
    dlg->nameEdit->clear();
    {
        ScriptedAnswers answers; // cancelled
        dlg->renameButton->click();
        QCOMPARE(answers.seen.size(), 1);
        QVERIFY(answers.seen.at(0).field.isEmpty());
    }
    QCOMPARE(values(c->get(), tagsField), (QStringList{"red", "green"}));
    dlg->nameEdit->clear();
    ScriptedAnswers answers;
    answers.type("amber");
    dlg->renameButton->click();
    QCOMPARE(values(c->get(), tagsField), (QStringList{"amber", "green"}));
}

void tst_CatManagerDlg::lockedFieldBoxAsTheTagsEditorOpensIt()
{
    makeTags({"red"}, {{0}});
    const int second = c->addField(CDataFile::ET_TAGS, "Shapes", {"round", "square"});
    Collection::tags(c->get()->doc.items.at(0), second) = Tags{1};
    open();
    QCOMPARE(dlg->fieldBox->count(), 2);
    // setCurrentCat takes a field index, picks that field in the box and lists its values.
    dlg->setCurrentCat(second);
    dlg->fieldBox->setEnabled(false);
    QCOMPARE(dlg->fieldBox->currentText(), QStringLiteral("Shapes"));
    QCOMPARE(entries(dlg->valueList), (QStringList{"round(0)", "square(1)"}));
    // A field that is not in the box changes nothing.
    dlg->setCurrentCat(0);
    QCOMPARE(dlg->fieldBox->currentText(), QStringLiteral("Shapes"));
    // Moving square up turns item 0's {1} into {0} and leaves the first Tags field alone.
    makeCurrent(1);
    dlg->upButton->click();
    QCOMPARE(values(c->get(), second), (QStringList{"square", "round"}));
    QCOMPARE(Collection::tags(c->get()->doc.items.at(0), second), Tags{0});
    QCOMPARE(values(c->get(), tagsField), QStringList{"red"});

    dlg->setCategories(0); // not a Tags field: empty list
    QCOMPARE(dlg->valueList->count(), 0);
}

void tst_CatManagerDlg::withoutTagsFieldsEveryButtonDoesNothing()
{
    c->addField(CDataFile::ET_STRING, "Name");
    c->addField(CDataFile::ET_CATEGORY, "Kind", {"x"});
    open();
    QCOMPARE(dlg->fieldBox->count(), 0);
    // Answers are queued so any box or prompt would be recorded; none may appear.
    ScriptedAnswers answers;
    answers.yes().type("x");
    dlg->nameEdit->setText("new");
    for (QPushButton* b : {dlg->addButton, dlg->delButton, dlg->upButton, dlg->downButton, dlg->renameButton,
                           dlg->azButton, dlg->zaButton})
        b->click();
    // Slots are called too, as disabled buttons ignore clicks; neither acts without a Tags field.
    dlg->OnDelCat();
    dlg->OnReplaceSelCat();
    QVERIFY(answers.seen.isEmpty());
    QCOMPARE(c->get()->doc.fields.at(1).values, QVector<QString>{"x"});
}

QTEST_MAIN(tst_CatManagerDlg)
#include "tst_catmanagerdlg.moc"
