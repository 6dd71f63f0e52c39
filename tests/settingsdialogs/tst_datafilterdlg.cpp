/*
 * Tests the filter editor dialog through its host window, built over a collection document whose
 * filters list holds the named filters being edited. The filter list shows two fixed rows ahead of
 * the document's filters, so filter i sits at row i + 2, and rows 0 and 1 offer no conditions.
 * Tests add fields and filters to the document before opening the window, pick a filter row and a
 * condition, drive the boxes and buttons, and then check doc.filters and which buttons are
 * enabled. Questions and name prompts are answered by ScriptedAnswers, which also records each one
 * it sees.
 */
#include "datafilterdlg.h"
#include "dialogfixture.h"
#include "testfolders.h"

#include "appsettings.h"
#include "datafile.h"
#include "translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using DialogFixture::Collection;
using DialogFixture::ScriptedAnswers;

namespace {

// Condition codes are stored 1-based. Connector 1 to 4 is OR, OR NOT, AND, AND NOT, and op 1 to 10
// follows the order of opBox. The nested list is left empty.
CDataFile::sFormulaElement cond(int connector, int op, int field, const QString& value, bool cs = false)
{
    CDataFile::sFormulaElement c;
    c.connector = connector;
    c.op = op;
    c.field = field;
    c.value = value;
    c.caseSensitive = cs;
    return c;
}

// Reads only the first column of the top-level items; child items are not included.
QStringList lines(QTreeWidget* tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0);
    return out;
}

QStringList comboTexts(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

// Each slot gets a fresh fixture from init and cleanup, as QtTest calls them around every test
// function and data row.
class tst_DataFilterDlg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void operatorMapping_data();
    void operatorMapping();
    void hostWindowAndInitialControls();
    void fieldBoxOffersComparableTypesOnly();
    void lineTexts_data();
    void lineTexts();
    void comparisonSignsStayUntranslated();
    void enablingFollowsTheChoice();
    void addPlacesAfterTheChosenCondition_data();
    void addPlacesAfterTheChosenCondition();
    void applyOverwritesAndNormalisesCodes();
    void choosingAConditionLoadsItIntoTheControls();
    void newAcceptsAnyNonEmptyNameAndReturnsToNone();
    void renameKeepsTheRow();
    void deleteQuestions_data();
    void deleteQuestions();
    void subConditionsSurviveEverythingButDelete();
    void missingFieldsNeverIndexOutOfRange();
    void filterModeRows();

private:
    std::unique_ptr<ZRTest::TestFolders> folders;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<Collection> c;
    // Only hostWindowAndInitialControls sets this parent widget. It is released after the window.
    std::unique_ptr<QWidget> owner;
    std::unique_ptr<CDataFilterDlgWin> win;
    // Points into win and is not owned.
    CDataFilterDlg* dlg = nullptr;

    void open();
    // Collection fields: 0 Name (String), 1 Price (Number), 2 Photos (Image List), 3 Kind (Category).
    void addFourFields();
};

void tst_DataFilterDlg::init()
{
    folders.reset(new ZRTest::TestFolders);
    settings.reset(new CAppSettings);
    c.reset(new Collection(settings.get()));
}

void tst_DataFilterDlg::cleanup()
{
    // Clears any hooks left installed on the modal seam before the window goes, so one test's
    // answers never reach the next test.
    CModalSeam::resetHooks();
    win.reset();
    owner.reset();
    c.reset();
    settings.reset();
    folders.reset();
}

// The window lists the document's filters and fields when it is built, so filters and fields must
// be added first.
void tst_DataFilterDlg::open()
{
    win.reset(new CDataFilterDlgWin(c->get(), settings.get(), nullptr));
    dlg = win->filterDlg;
}

void tst_DataFilterDlg::addFourFields()
{
    c->addField(CDataFile::ET_STRING, QStringLiteral("Name"));
    c->addField(CDataFile::ET_NUMBER, QStringLiteral("Price"));
    c->addField(CDataFile::ET_IMAGELIST, QStringLiteral("Photos"));
    c->addField(CDataFile::ET_CATEGORY, QStringLiteral("Kind"));
}

// Ops map code 1 to 10 onto box index code - 1. Connectors do this only for 1 to 4. Any code
// outside these ranges maps to index 0, so code 5 gives op index 4 but connector index 0.
void tst_DataFilterDlg::operatorMapping_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("opIndex");
    QTest::addColumn<int>("connectorIndex");
    QTest::newRow("code -1") << -1 << 0 << 0;
    QTest::newRow("code 0") << 0 << 0 << 0;
    QTest::newRow("code 1") << 1 << 0 << 0;
    QTest::newRow("code 4") << 4 << 3 << 3;
    QTest::newRow("code 5") << 5 << 4 << 0;
    QTest::newRow("code 10") << 10 << 9 << 0;
    QTest::newRow("code 11") << 11 << 0 << 0;
}

void tst_DataFilterDlg::operatorMapping()
{
    QFETCH(int, code);
    QFETCH(int, opIndex);
    QFETCH(int, connectorIndex);
    // opToID is static, while flopToID needs a dialog, so the window is opened after this check.
    QCOMPARE(CDataFilterDlg::opToID(code), opIndex);
    open();
    QCOMPARE(dlg->flopToID(code), connectorIndex);

    // Box index back to code: in range +1, anything else the first code.
    const struct {
        int index, op, connector;
    } back[] = {{-1, 1, 1}, {0, 1, 1}, {3, 4, 4}, {4, 5, 1}, {9, 10, 1}, {10, 1, 1}};
    for (const auto& b : back) {
        QCOMPARE(CDataFilterDlg::idToOp(b.index), b.op);
        QCOMPARE(dlg->idToFlop(b.index), b.connector);
    }
}

void tst_DataFilterDlg::hostWindowAndInitialControls()
{
    addFourFields();
    owner.reset(new QWidget);
    owner->setGeometry(100, 100, 1000, 800);
    win.reset(new CDataFilterDlgWin(c->get(), settings.get(), owner.get()));
    dlg = win->filterDlg;
    QCOMPARE(win->windowTitle(), QStringLiteral("Filter Editor"));
    QCOMPARE(win->size(), QSize(800, 600));
    // Equal minimum and maximum sizes fix the window at 800 by 600.
    QCOMPARE(win->minimumSize(), win->maximumSize());
    QVERIFY(win->pos().x() >= 0 && win->pos().y() >= 0);
    QCOMPARE(dlg->conditionTree->geometry(), QRect(10, 10, 550, 460));
    QCOMPARE(dlg->filterList->geometry(), QRect(590, 10, 200, 460));
    QCOMPARE(dlg->doneButton->geometry(), QRect(360, 570, 80, 22));
    QVERIFY(dlg->addGroupButton->isHidden());

    QCOMPARE(dlg->connectorBox->currentText(), QStringLiteral("OR"));
    QCOMPARE(dlg->opBox->currentText(), QStringLiteral("Contains"));
    QCOMPARE(dlg->fieldBox->currentIndex(), 0);
    QVERIFY(dlg->valueEdit->text().isEmpty());
    QVERIFY(!dlg->caseCheck->isChecked());
    QCOMPARE(comboTexts(dlg->connectorBox), (QStringList{"OR", "OR NOT", "AND", "AND NOT"}));
    QCOMPARE(comboTexts(dlg->opBox), (QStringList{"Equal", "Not Equal", "Contains", "Not Contains", ">", ">=",
                                                  "<", "<=", "Starts with", "Ends with"}));
    // With no filters in the document the list still holds its two fixed rows, and row 0 is
    // chosen.
    QCOMPARE(dlg->filterList->count(), 2);
    QCOMPARE(dlg->filterList->currentRow(), 0);

    // Only "Done" and the close button end it.
    win->show();
    // Escape does not close the window.
    QTest::keyClick(win.get(), Qt::Key_Escape);
    QVERIFY(win->isVisible());
    dlg->doneButton->click();
    QVERIFY(!win->isVisible());
}

void tst_DataFilterDlg::fieldBoxOffersComparableTypesOnly()
{
    // One field per type code 0 to 16, so each field's index equals its type and the item data
    // tells which types the box offers.
    for (int type = 0; type <= 16; ++type)
        c->addField(type, QStringLiteral("f%1").arg(type));
    open();
    QList<int> offered;
    for (int i = 0; i < dlg->fieldBox->count(); ++i) {
        offered << dlg->fieldBox->itemData(i).toInt();
        // Item data holds the field's index in the document, not its position in the box.
        QCOMPARE(dlg->fieldBox->itemText(i), QStringLiteral("f%1").arg(offered.last()));
    }
    // Types 5, 6, 11 and 12 are left out.
    QCOMPARE(offered, (QList<int>{0, 1, 2, 3, 4, 7, 8, 9, 10, 13, 14, 15, 16}));
}

void tst_DataFilterDlg::lineTexts_data()
{
    QTest::addColumn<int>("connector");
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("second");

    // The first condition, which is fixed, shows no connector; the second line shows connector,
    // quoted field title, op and quoted value.
    QTest::newRow("and equal") << 3 << 1 << 1 << "12" << "AND \"Price\" Equal \"12\"";
    QTest::newRow("or not greater") << 2 << 5 << 0 << "b" << "OR NOT \"Name\" > \"b\"";
    QTest::newRow("and not ends") << 4 << 10 << 3 << "" << "AND NOT \"Kind\" Ends with \"\"";
    // Connector 7 and op 0 fall back to OR and Equal. The negative row shows the same fallback for
    // -1 and 11.
    QTest::newRow("codes out of range") << 7 << 0 << 0 << "x" << "OR \"Name\" Equal \"x\"";
    QTest::newRow("negative codes") << -1 << 11 << 0 << "x" << "OR \"Name\" Equal \"x\"";
    // The field box does not offer Photos, but the line still shows its title.
    QTest::newRow("image field keeps its title") << 1 << 3 << 2 << "x" << "OR \"Photos\" Contains \"x\"";
    QTest::newRow("blanks kept") << 1 << 3 << 0 << " a  b " << "OR \"Name\" Contains \" a  b \"";
}

void tst_DataFilterDlg::lineTexts()
{
    QFETCH(int, connector);
    QFETCH(int, op);
    QFETCH(int, field);
    QFETCH(QString, value);
    QFETCH(QString, second);
    addFourFields();
    CDataFile::sFilter f;
    f.name = QStringLiteral("F");
    // The first line never shows its connector.
    f.conditions << cond(4, 6, 1, QStringLiteral("1")) << cond(connector, op, field, value);
    c->get()->doc.filters << f;
    open();
    // Row 2 is the document's first filter.
    dlg->filterList->setCurrentRow(2);
    QCOMPARE(lines(dlg->conditionTree), (QStringList{"\"Price\" >= \"1\"", second}));
}

void tst_DataFilterDlg::comparisonSignsStayUntranslated()
{
    addFourFields();
    // The file also translates the comparison signs, but the check below shows ">" as it is while
    // "Equal", "AND" and "Starts with" are translated.
    QVERIFY(DialogFixture::loadTranslations(
        settings.get(), folders->path("de.lng"),
        {{"Equal", "Gleich"}, {"AND", "UND"}, {">", "GT"}, {">=", "GE"}, {"<", "LT"}, {"<=", "LE"},
         {"Starts with", "Beginnt mit"}}));
    CDataFile::sFilter f;
    f.conditions << cond(1, 1, 0, "a") << cond(3, 5, 0, "b") << cond(3, 6, 0, "c") << cond(3, 7, 0, "d")
                 << cond(3, 8, 0, "e") << cond(3, 9, 0, "f");
    c->get()->doc.filters << f;
    open();
    QCOMPARE(dlg->opBox->itemText(0), QStringLiteral("Gleich"));
    QCOMPARE(dlg->opBox->itemText(4), QStringLiteral(">"));
    dlg->filterList->setCurrentRow(2);
    QCOMPARE(lines(dlg->conditionTree),
             (QStringList{"\"Name\" Gleich \"a\"", "UND \"Name\" > \"b\"", "UND \"Name\" >= \"c\"",
                          "UND \"Name\" < \"d\"", "UND \"Name\" <= \"e\"", "UND \"Name\" Beginnt mit \"f\""}));
}

void tst_DataFilterDlg::enablingFollowsTheChoice()
{
    addFourFields();
    CDataFile::sFilter f;
    f.conditions << cond(1, 1, 0, "a");
    c->get()->doc.filters << f;
    open();
    // Button order: Delete, Rename, Add, Apply, delete condition, New, Done.
    auto state = [&] {
        return QList<bool>{dlg->deleteButton->isEnabled(), dlg->renameButton->isEnabled(),
                           dlg->addButton->isEnabled(), dlg->applyButton->isEnabled(),
                           dlg->delElemButton->isEnabled(), dlg->newButton->isEnabled(),
                           dlg->doneButton->isEnabled()};
    };
    // With no real filter chosen only New and Done work. A fixed row (1) and no row (-1) count as
    // none.
    const QList<bool> none{false, false, false, false, false, true, true};
    QCOMPARE(state(), none);
    dlg->filterList->setCurrentRow(1);
    QCOMPARE(state(), none);
    dlg->filterList->setCurrentRow(2);
    // A real filter enables Delete, Rename and Add. Apply and delete condition also need a chosen
    // condition.
    QCOMPARE(state(), (QList<bool>{true, true, true, false, false, true, true}));
    dlg->conditionTree->setCurrentItem(dlg->conditionTree->topLevelItem(0));
    QCOMPARE(state(), (QList<bool>{true, true, true, true, true, true, true}));
    dlg->filterList->setCurrentRow(-1);
    QCOMPARE(state(), none);
}

void tst_DataFilterDlg::addPlacesAfterTheChosenCondition_data()
{
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QStringList>("values");
    // Add inserts right after the chosen condition and appends when none is chosen.
    QTest::newRow("none chosen appends") << -1 << QStringList{"a", "b", "c", "new"};
    QTest::newRow("second of three") << 1 << QStringList{"a", "b", "new", "c"};
    QTest::newRow("last") << 2 << QStringList{"a", "b", "c", "new"};
}

void tst_DataFilterDlg::addPlacesAfterTheChosenCondition()
{
    QFETCH(int, chosen);
    QFETCH(QStringList, values);
    addFourFields();
    CDataFile::sFilter f;
    f.conditions << cond(1, 1, 0, "a") << cond(3, 1, 0, "b") << cond(3, 1, 0, "c");
    c->get()->doc.filters << f;
    open();
    dlg->filterList->setCurrentRow(2);
    if (chosen >= 0)
        dlg->conditionTree->setCurrentItem(dlg->conditionTree->topLevelItem(chosen));
    // Box indices are one below the codes: connector index 3 stores 4 and op index 8 stores 9.
    // Field data 3 is Kind.
    dlg->connectorBox->setCurrentIndex(3);
    dlg->fieldBox->setCurrentIndex(dlg->fieldBox->findData(3));
    dlg->opBox->setCurrentIndex(8);
    dlg->valueEdit->setText(QStringLiteral("new"));
    dlg->caseCheck->setChecked(true);
    dlg->addButton->click();

    const QVector<CDataFile::sFormulaElement>& got = c->get()->doc.filters.at(0).conditions;
    QStringList gotValues;
    for (const auto& e : got)
        gotValues << e.value;
    QCOMPARE(gotValues, values);
    const CDataFile::sFormulaElement& added = got.at(values.indexOf("new"));
    QCOMPARE(added.connector, 4);
    QCOMPARE(added.field, 3);
    QCOMPARE(added.op, 9);
    QVERIFY(added.caseSensitive);
    QVERIFY(added.nested.isEmpty());
    // A refill leaves no condition chosen.
    QVERIFY(!dlg->conditionTree->currentItem());
    QVERIFY(!dlg->applyButton->isEnabled());
    QVERIFY(!dlg->delElemButton->isEnabled());
    QCOMPARE(dlg->conditionTree->topLevelItemCount(), 4);
}

void tst_DataFilterDlg::applyOverwritesAndNormalisesCodes()
{
    addFourFields();
    CDataFile::sFilter f;
    // The second condition has out-of-range codes 9 and 42, a Price field and the case flag set.
    f.conditions << cond(1, 1, 0, "a") << cond(9, 42, 1, "b", true);
    c->get()->doc.filters << f;
    open();
    dlg->filterList->setCurrentRow(2);
    dlg->conditionTree->setCurrentItem(dlg->conditionTree->topLevelItem(1));
    // Out-of-range codes load as the first entries and go back as 1.
    QCOMPARE(dlg->opBox->currentIndex(), 0);
    QCOMPARE(dlg->connectorBox->currentIndex(), 0);
    // Apply writes both codes back as 1 and keeps the field, the value and the case flag.
    dlg->applyButton->click();
    CDataFile::sFormulaElement got = c->get()->doc.filters.at(0).conditions.at(1);
    QCOMPARE(got.op, 1);
    QCOMPARE(got.connector, 1);
    QCOMPARE(got.field, 1);
    QCOMPARE(got.value, QStringLiteral("b"));
    QVERIFY(got.caseSensitive);
    QVERIFY(!dlg->applyButton->isEnabled());

    dlg->conditionTree->setCurrentItem(dlg->conditionTree->topLevelItem(0));
    // The value is stored with its blanks. Op index 5 and connector index 2 become codes 6 and 3.
    // Apply overwrites in place, so there are still two conditions.
    dlg->valueEdit->setText(QStringLiteral("  z "));
    dlg->opBox->setCurrentIndex(5);
    dlg->connectorBox->setCurrentIndex(2);
    dlg->fieldBox->setCurrentIndex(dlg->fieldBox->findData(3));
    dlg->applyButton->click();
    got = c->get()->doc.filters.at(0).conditions.at(0);
    QCOMPARE(got.value, QStringLiteral("  z "));
    QCOMPARE(got.op, 6);
    QCOMPARE(got.connector, 3);
    QCOMPARE(got.field, 3);
    QCOMPARE(c->get()->doc.filters.at(0).conditions.size(), 2);
}

void tst_DataFilterDlg::choosingAConditionLoadsItIntoTheControls()
{
    addFourFields();
    CDataFile::sFilter one;
    one.name = "one";
    // Connector 2, op 4 and field 3 should load as connector index 1, op index 3 and the Kind
    // entry.
    one.conditions << cond(2, 4, 3, "kind", true) << cond(3, 7, 2, "photo");
    CDataFile::sFilter two;
    two.name = "two";
    c->get()->doc.filters << one << two;
    open();
    dlg->filterList->setCurrentRow(2);
    dlg->conditionTree->setCurrentItem(dlg->conditionTree->topLevelItem(0));
    QCOMPARE(dlg->fieldBox->currentData().toInt(), 3);
    QCOMPARE(dlg->opBox->currentIndex(), 3);
    QCOMPARE(dlg->connectorBox->currentIndex(), 1);
    QCOMPARE(dlg->valueEdit->text(), QStringLiteral("kind"));
    QVERIFY(dlg->caseCheck->isChecked());
    // A field the box does not offer keeps the box's choice.
    dlg->conditionTree->setCurrentItem(dlg->conditionTree->topLevelItem(1));
    QCOMPARE(dlg->fieldBox->currentData().toInt(), 3);
    QCOMPARE(dlg->valueEdit->text(), QStringLiteral("photo"));

    // Another filter keeps the controls, so "Add" copies the condition last shown.
    dlg->filterList->setCurrentRow(3);
    QCOMPARE(dlg->valueEdit->text(), QStringLiteral("photo"));
    dlg->addButton->click();
    // value(0) returns a default element if Add inserted nothing, so a failed Add shows up in the
    // checks instead of reading out of range.
    const CDataFile::sFormulaElement copied = c->get()->doc.filters.at(1).conditions.value(0);
    QCOMPARE(copied.value, QStringLiteral("photo"));
    QCOMPARE(copied.op, 7);
    QCOMPARE(copied.field, 3);
}

void tst_DataFilterDlg::newAcceptsAnyNonEmptyNameAndReturnsToNone()
{
    open();
    {
        ScriptedAnswers answers;
        // Two equal names with blanks, then an empty name, then a cancel. Duplicates are accepted
        // and names are not trimmed.
        answers.type(" Same ").type(" Same ").type(QString()).no();
        dlg->newButton->click();
        dlg->newButton->click();
        dlg->newButton->click(); // empty name: nothing
        dlg->newButton->click(); // cancelled: nothing
        // Each click asks once, so four questions are recorded while only two filters are added.
        QCOMPARE(answers.seen.size(), 4);
        QCOMPARE(answers.seen.at(0).title, QStringLiteral("New Filter"));
        QCOMPARE(answers.seen.at(0).text, QStringLiteral("Enter new filter name"));
        QVERIFY(answers.seen.at(0).field.isEmpty());
    }
    QCOMPARE(c->get()->doc.filters.size(), 2);
    QCOMPARE(c->get()->doc.filters.at(0).name, QStringLiteral(" Same "));
    QCOMPARE(c->get()->doc.filters.at(1).name, QStringLiteral(" Same "));
    QVERIFY(c->get()->doc.filters.at(1).conditions.isEmpty());
    QCOMPARE(dlg->filterList->count(), 4);
    QCOMPARE(dlg->filterList->item(3)->text(), QStringLiteral(" Same "));
    // New does not choose the filter it adds; the list goes back to row 0.
    QCOMPARE(dlg->filterList->currentRow(), 0);
}

void tst_DataFilterDlg::renameKeepsTheRow()
{
    CDataFile::sFilter a, b;
    a.name = "a";
    b.name = "b";
    c->get()->doc.filters << a << b;
    open();
    dlg->filterList->setCurrentRow(3);
    ScriptedAnswers answers;
    // The second and third renames, one empty and one cancelled, must leave "renamed" as it is.
    answers.type("renamed").type(QString()).no();
    dlg->renameButton->click();
    QCOMPARE(answers.seen.at(0).title, QStringLiteral("Edit name"));
    QCOMPARE(answers.seen.at(0).field, QStringLiteral("b"));
    QCOMPARE(c->get()->doc.filters.at(1).name, QStringLiteral("renamed"));
    QCOMPARE(dlg->filterList->currentRow(), 3);
    QCOMPARE(dlg->filterList->item(3)->text(), QStringLiteral("renamed"));
    dlg->renameButton->click();
    dlg->renameButton->click();
    QCOMPARE(c->get()->doc.filters.at(1).name, QStringLiteral("renamed"));
}

void tst_DataFilterDlg::deleteQuestions_data()
{
    QTest::addColumn<bool>("condition");
    QTest::addColumn<bool>("yes");
    QTest::newRow("filter, no") << false << false;
    QTest::newRow("filter, yes") << false << true;
    QTest::newRow("condition, no") << true << false;
    QTest::newRow("condition, yes") << true << true;
}

void tst_DataFilterDlg::deleteQuestions()
{
    QFETCH(bool, condition);
    QFETCH(bool, yes);
    addFourFields();
    CDataFile::sFilter a, b;
    a.name = "a";
    b.name = "b";
    b.conditions << cond(1, 1, 0, "x") << cond(3, 1, 0, "y");
    c->get()->doc.filters << a << b;
    open();
    dlg->filterList->setCurrentRow(3);
    if (condition)
        dlg->conditionTree->setCurrentItem(dlg->conditionTree->topLevelItem(0));
    ScriptedAnswers answers;
    if (yes)
        answers.yes();
    else
        answers.no();
    (condition ? dlg->delElemButton : dlg->deleteButton)->click();
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen.at(0).title, QStringLiteral("Question"));
    QCOMPARE(answers.seen.at(0).text, condition ? QStringLiteral("Do you want to delete selected Equation?")
                                                : QStringLiteral("Do you want to delete selected Filter?"));
    const QVector<CDataFile::sFilter>& filters = c->get()->doc.filters;
    if (!yes) {
        QCOMPARE(filters.size(), 2);
        QCOMPARE(filters.at(1).conditions.size(), 2);
        return;
    }
    if (condition) {
        QCOMPARE(filters.at(1).conditions.size(), 1);
        QCOMPARE(filters.at(1).conditions.at(0).value, QStringLiteral("y"));
        // Deleting a condition keeps the filter chosen. Deleting a filter returns to row 0,
        // leaving one filter plus the two fixed rows.
        QCOMPARE(dlg->filterList->currentRow(), 3);
    } else {
        QCOMPARE(filters.size(), 1);
        QCOMPARE(filters.at(0).name, QStringLiteral("a"));
        QCOMPARE(dlg->filterList->currentRow(), 0);
        QCOMPARE(dlg->filterList->count(), 3);
    }
}

void tst_DataFilterDlg::subConditionsSurviveEverythingButDelete()
{
    addFourFields();
    CDataFile::sFilter f;
    f.name = "grouped";
    CDataFile::sFormulaElement g = cond(1, 1, 0, "outer");
    // Only the first top-level condition carries nested conditions.
    g.nested << cond(1, 3, 0, "in1") << cond(3, 3, 1, "in2");
    f.conditions << g << cond(3, 1, 0, "plain");
    c->get()->doc.filters << f;
    open();
    dlg->filterList->setCurrentRow(2);
    dlg->conditionTree->setCurrentItem(dlg->conditionTree->topLevelItem(0));
    // Apply replaces the value but keeps the condition's nested list.
    dlg->valueEdit->setText("changed");
    dlg->applyButton->click();
    dlg->conditionTree->setCurrentItem(dlg->conditionTree->topLevelItem(0));
    // Add copies the controls into a new condition after condition 0, so "changed" appears twice,
    // and the copy has no nested list.
    dlg->addButton->click();
    {
        ScriptedAnswers answers;
        answers.type("grouped2");
        dlg->renameButton->click();
    }
    const auto& conditions = c->get()->doc.filters.at(0).conditions;
    QCOMPARE(conditions.size(), 3);
    QCOMPARE(conditions.at(0).value, QStringLiteral("changed"));
    QCOMPARE(conditions.at(0).nested.size(), 2);
    QCOMPARE(conditions.at(0).nested.at(1).value, QStringLiteral("in2"));
    QVERIFY(conditions.at(1).nested.isEmpty());
    // The tree shows top-level conditions only.
    QCOMPARE(dlg->conditionTree->topLevelItemCount(), 3);
    QCOMPARE(dlg->conditionTree->topLevelItem(0)->childCount(), 0);

    dlg->conditionTree->setCurrentItem(dlg->conditionTree->topLevelItem(0));
    ScriptedAnswers answers;
    answers.yes();
    // Deleting condition 0 takes its nested list with it, so the copy without nested conditions
    // moves to the front.
    dlg->delElemButton->click();
    QCOMPARE(c->get()->doc.filters.at(0).conditions.size(), 2);
    QCOMPARE(c->get()->doc.filters.at(0).conditions.at(0).value, QStringLiteral("changed"));
    QVERIFY(c->get()->doc.filters.at(0).conditions.at(0).nested.isEmpty());
}

void tst_DataFilterDlg::missingFieldsNeverIndexOutOfRange()
{
    // A condition left behind by a removed field shows "?" as its title.
    addFourFields();
    CDataFile::sFilter f;
    // Field indices 99 and -1 point past both ends of the field list.
    f.conditions << cond(1, 1, 99, "gone") << cond(3, 1, -1, "neg");
    c->get()->doc.filters << f;
    open();
    dlg->filterList->setCurrentRow(2);
    QCOMPARE(lines(dlg->conditionTree), (QStringList{"\"?\" Equal \"gone\"", "AND \"?\" Equal \"neg\""}));
    dlg->conditionTree->setCurrentItem(dlg->conditionTree->topLevelItem(0));
    QCOMPARE(dlg->valueEdit->text(), QStringLiteral("gone"));
    // A missing field leaves the field box on its first entry.
    QCOMPARE(dlg->fieldBox->currentIndex(), 0);

    // Without fields nothing can be added or applied: no condition on a missing field 0.
    win.reset();
    c.reset(new Collection(settings.get()));
    c->get()->doc.filters << f;
    open();
    dlg->filterList->setCurrentRow(2);
    QCOMPARE(dlg->fieldBox->count(), 0);
    QCOMPARE(lines(dlg->conditionTree).value(0), QStringLiteral("\"?\" Equal \"gone\""));
    // With no fields the box is empty, so Add stays disabled, as does Apply below. Delete
    // condition still works.
    QVERIFY(!dlg->addButton->isEnabled());
    dlg->conditionTree->setCurrentItem(dlg->conditionTree->topLevelItem(1));
    QVERIFY(!dlg->applyButton->isEnabled());
    QVERIFY(dlg->delElemButton->isEnabled());
    // Called directly, these add nothing and keep the stored field index of -1.
    dlg->OnAddElem();
    dlg->OnUpdateElem();
    QCOMPARE(c->get()->doc.filters.at(0).conditions.size(), 2);
    QCOMPARE(c->get()->doc.filters.at(0).conditions.at(1).field, -1);
}

void tst_DataFilterDlg::filterModeRows()
{
    CDataFile::sFilter a;
    a.name = "a";
    c->get()->doc.filters << a;
    open();
    // The caller presets the row from the filter mode and reads it back after the run.
    dlg->filterList->setCurrentRow(2);
    QCOMPARE(dlg->filterList->currentRow(), 2);
    dlg->filterList->setCurrentRow(1);
    QCOMPARE(dlg->conditionTree->topLevelItemCount(), 0);
    // Row 5 does not exist, so nothing is chosen and Rename is disabled.
    dlg->filterList->setCurrentRow(5);
    QCOMPARE(dlg->filterList->currentRow(), -1);
    QVERIFY(!dlg->renameButton->isEnabled());
    // Disabled commands called directly do nothing.
    ScriptedAnswers answers;
    // Answers are ready for a question and a name, so any prompt would be recorded; none must
    // appear.
    answers.yes().type("x");
    dlg->OnDelete();
    dlg->OnRenameFolter();
    dlg->OnAddElem();
    QVERIFY(answers.seen.isEmpty());
    QCOMPARE(c->get()->doc.filters.size(), 1);
    QVERIFY(c->get()->doc.filters.at(0).conditions.isEmpty());
}

// Creates the application object and runs every private slot in order of declaration.
QTEST_MAIN(tst_DataFilterDlg)
#include "tst_datafilterdlg.moc"
