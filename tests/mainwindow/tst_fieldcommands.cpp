/*
 * Tests the field calculator, default values and category manager commands by answering their
 * modal windows through the exec hook of CModalSeam rather than a real event loop. Boxes queues
 * button texts and answers each window in turn, noting titles and box texts. Calculator builds an
 * opened collection with known values, and inspect reads the calculator's field list and formula
 * editor while that window is up. Each test installs its hook before calling the command. Boxes'
 * destructor and cleanup both reset the hooks, so a later test starts without them.
 */
#include "../views/viewsfixture.h"
#include "documentfixture.h"

#include "catmanagerdlg.h"
#include "categorylist.h"
#include "categorymanager.h"
#include "elistwidget.h"
#include "entrydlg.h"
#include "optionkeys.h"
#include "scriptdlg.h"
#include "statuswidget.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <functional>

using namespace ZRTest;

namespace {

using DF = CDataFile;

// Answers every box of a command: records window titles and texts, lets a callback look at the
// box, then clicks the button with the next answer's text (an empty answer closes the box).
struct Boxes {
    // Button texts, used front to back, one per window shown; once they run out, each further
    // window is closed.
    QStringList answers;
    QStringList titles;
    QStringList texts;
    std::function<void(QDialog*)> look;

    Boxes()
    {
        // Replaces exec for every modal window and captures this, so the Boxes object must outlive
        // the command call it answers.
        CModalSeam::hooks().exec = [this](QDialog* dialog) {
            titles << dialog->windowTitle();
            if (auto* box = qobject_cast<CInfoDlgWin*>(dialog))
                texts << box->infoDlg->textLabel->text();
            // Runs before any button is clicked, so a callback can still read or change the
            // window's widgets.
            if (look)
                look(dialog);
            // One answer is used up per window even when no button carries its text.
            const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                // Only a visible button whose text matches exactly is clicked, and only the first
                // such button.
                if (!answer.isEmpty() && !button->isHidden() && button->text() == answer) {
                    button->click();
                    return 0;
                }
            }
            // Closing without a button stands for the window's own close button.
            dialog->close();
            return 0;
        };
    }
    ~Boxes() { CModalSeam::resetHooks(); }
};

// A collection of fields name (String), price (Number), count (Integer), stars (Rating) with
// three items priced 1.4, 4 and -1.
struct Calculator {
    // Declared first because c and df are initialised from it, and members are initialised in
    // declaration order.
    DocumentFixture f;
    CCollector* c = f.collector;
    DF* df = f.file();

    // With numberFields false, the collection has only the name field, leaving the calculator
    // nothing to choose. Otherwise the date field is included so the tests can see that it is left
    // out of the calculator's choices.
    explicit Calculator(bool numberFields = true)
    {
        using namespace ViewsFixture;
        df->doc.fields = {field(DF::ET_STRING, QStringLiteral("name"), QStringLiteral("Name"))};
        if (numberFields)
            df->doc.fields << field(DF::ET_NUMBER, QStringLiteral("price"), QStringLiteral("Price"))
                           << field(DF::ET_INTEGER, QStringLiteral("count"), QStringLiteral("Count"))
                           << field(DF::ET_DATE, QStringLiteral("bought"), QStringLiteral("Bought"))
                           << field(DF::ET_RATING, QStringLiteral("stars"), QStringLiteral("Stars"));
        open(*df, f.folders.path(QStringLiteral("Calc.zr")));
        df->genLocalData();
        const QList<double> prices = {1.4, 4, -1};
        for (double price : prices)
            addItem(*df, numberFields ? QVariantList{"coin", price, 7, QVariant(), 3} : QVariantList{"coin"});
        c->UpdateList(false);
    }
    // Reads each item's value as an int, so id must name an existing field whose values are stored
    // as int, such as Integer or Rating.
    QList<int> ints(const QString& id)
    {
        QList<int> values;
        const int f = df->indexByFieldID(id);
        for (DF::slinedata* item : qAsConst(df->doc.items))
            values << *static_cast<int*>(item->values[f]);
        return values;
    }
};

// Defaults stand when the calculator's combo is not found: no entries, editOffered true and
// editorKnown false.
struct CalculatorBox {
    QStringList entries;
    QString current;
    QString formula;
    bool editOffered = true;
    bool editorKnown = false;
};

// Entries read "Text=data", for example "Price=price". A choose of 0 or more selects that entry
// before the formula and edit button are read, so what is read reflects the choice.
CalculatorBox inspect(QDialog* dialog, CCollector* c, int choose = -1)
{
    CalculatorBox seen;
    auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("calcFieldBox"));
    if (!combo)
        return seen;
    for (int i = 0; i < combo->count(); ++i)
        seen.entries << combo->itemText(i) + QLatin1Char('=') + combo->itemData(i).toString();
    if (choose >= 0)
        combo->setCurrentIndex(choose);
    seen.current = combo->currentText();
    seen.formula = c->formulaEditor ? c->formulaEditor->text() : QStringLiteral("<none>");
    // True only when the editor exists and is read-only.
    seen.editorKnown = c->formulaEditor && c->formulaEditor->isReadOnly();
    auto* edit = dialog->findChild<QPushButton*>(QStringLiteral("calcEditButton"));
    seen.editOffered = edit && edit->isEnabled();
    return seen;
}

// A saved and reopened collection of the first predefined type that `wanted` accepts.
bool openType(DocumentFixture& f, int items, const std::function<bool(const DF&)>& wanted)
{
    // Tries the predefined types in list order, clearing the document before each one. The first
    // accepted type is saved and reopened. The result is false when no type is accepted or the
    // save fails.
    for (const CPredefinedTypes::sColTypeNames& type : CPredefinedTypes::typeList()) {
        f.file()->clearDoc();
        f.create(items, QStringLiteral("Things"), type.id);
        if (!wanted(*f.file()))
            continue;
        if (!f.collector->saveDocument(false))
            return false;
        f.collector->OnOpenDoc(true);
        return f.collector->entryDialogAvailable();
    }
    return false;
}

template <typename T>
T* editorOf(CEntryDlg* form, int field)
{
    // Widget 1 of a field's entry is its editor. value(1) gives null when there are fewer widgets,
    // and qobject_cast gives null when the type differs.
    for (const CEntryDlg::sfwidgets& entry : qAsConst(form->fieldWidgets))
        if (entry.fieldIndex == field)
            return qobject_cast<T*>(entry.widgets.value(1));
    return nullptr;
}

} // namespace

class tst_FieldCommands : public QObject
{
    Q_OBJECT
private slots:
    // Needed for tests that set the hook directly without a Boxes object.
    void cleanup() { CModalSeam::resetHooks(); }
    void calculatorWritesTheField_data();
    void calculatorWritesTheField();
    void calculatorWithoutNumberFields();
    void calculatorDeclinedOrClosed();
    void calculatorRemembersFormulaAndField();
    void calculatorEditsTheFormula_data();
    void calculatorEditsTheFormula();
    void defaultValuesReachANewItem_data();
    void defaultValuesReachANewItem();
    void categoryManagerRebuildsTheForm();
};

// choose is the combo index: 0 Price, 1 Count, 2 Stars.
void tst_FieldCommands::calculatorWritesTheField_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("choose");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QList<int>>("expected");
    // Ratings are truncated and kept within 0 to 5.
    QTest::newRow("price twice into a rating") << "f_price*2" << 2 << "stars" << QList<int>{2, 5, 0};
    // Positions 0, 1 and 2 become the counts.
    QTest::newRow("item_id into an integer") << "item_id" << 1 << "count" << QList<int>{0, 1, 2};
    // No number: the fields keep their values.
    QTest::newRow("not a number") << "'text' * 2" << 1 << "count" << QList<int>{7, 7, 7};
}

// The answers are Yes to the warning, Apply in the calculator and Ok to the closing message.
void tst_FieldCommands::calculatorWritesTheField()
{
    QFETCH(QString, formula);
    QFETCH(int, choose);
    QFETCH(QString, field);
    QFETCH(QList<int>, expected);
    Calculator k;
    k.df->doc.options.insert(OptionKeys::calcFieldScript, formula);
    // Cleared so that the final check shows the command itself marked the document modified.
    k.df->local.modified.clear();
    Boxes boxes;
    boxes.answers = QStringList{"Yes", "Apply", "Ok"};
    CalculatorBox seen;
    boxes.look = [&](QDialog* dialog) {
        if (dialog->windowTitle() == QLatin1String("Field Calculator")) {
            seen = inspect(dialog, k.c, choose);
            // Checked inside the hook because the window exists only while exec runs.
            QCOMPARE(dialog->size(), QSize(400, 230));
        }
    };
    k.c->OnFieldCalculator();

    QCOMPARE(boxes.titles, (QStringList{"Warning", "Field Calculator", "Message"}));
    QCOMPARE(boxes.texts.first(), QStringLiteral("Recalculation makes irreversible actions.\nDo You want to continue?"));
    QCOMPARE(boxes.texts.last(), QStringLiteral("Recalculation completed"));
    // Number, Integer and Rating fields in field order; the date field is not one.
    QCOMPARE(seen.entries, (QStringList{"Price=price", "Count=count", "Stars=stars"}));
    QCOMPARE(seen.formula, formula);
    QVERIFY(seen.editorKnown);
    QVERIFY(seen.editOffered);
    QCOMPARE(k.ints(field), expected);
    // The chosen field's id is stored in the options for the next run.
    QCOMPARE(k.df->doc.options.value(OptionKeys::calcFieldId), field);
    QVERIFY(k.df->local.modified);
    // The editor pointer is dropped once the window is gone.
    QVERIFY(!k.c->formulaEditor);
}

// The stored field id "gone" names no field of this collection.
void tst_FieldCommands::calculatorWithoutNumberFields()
{
    Calculator k(false);
    k.df->doc.options.insert(OptionKeys::calcFieldScript, QStringLiteral("item_id"));
    k.df->doc.options.insert(OptionKeys::calcFieldId, QStringLiteral("gone"));
    Boxes boxes;
    boxes.answers = QStringList{"Yes", "Apply", "Ok"};
    CalculatorBox seen;
    boxes.look = [&](QDialog* dialog) {
        if (dialog->windowTitle() == QLatin1String("Field Calculator"))
            seen = inspect(dialog, k.c);
    };
    k.c->OnFieldCalculator();
    QVERIFY(seen.entries.isEmpty());
    // The key is kept but emptied, since no field could be chosen.
    QVERIFY(k.df->doc.options.contains(OptionKeys::calcFieldId));
    QVERIFY(k.df->doc.options.value(OptionKeys::calcFieldId).isEmpty());
    QCOMPARE(boxes.texts.last(), QStringLiteral("Recalculation completed"));
    // The string field is left untouched.
    QCOMPARE(*static_cast<QString*>(k.df->doc.items.at(0)->values[0]), QStringLiteral("coin"));
}

// Three runs: No at the warning, Close in the calculator, and no answer at all. None of them may
// change the counts or the modified flag.
void tst_FieldCommands::calculatorDeclinedOrClosed()
{
    Calculator k;
    k.df->doc.options.insert(OptionKeys::calcFieldScript, QStringLiteral("item_id"));
    k.df->doc.options.insert(OptionKeys::calcFieldId, QStringLiteral("count"));
    k.df->local.modified.clear();
    {
        Boxes boxes;
        boxes.answers = QStringList{"No"};
        k.c->OnFieldCalculator();
        QCOMPARE(boxes.titles, QStringList{"Warning"});
    }
    {
        Boxes boxes;
        boxes.answers = QStringList{"Yes", "Close"};
        k.c->OnFieldCalculator();
        QCOMPARE(boxes.titles, (QStringList{"Warning", "Field Calculator"}));
    }
    {
        // The window's own close button counts as "Close".
        Boxes boxes;
        boxes.answers = QStringList{"Yes"};
        k.c->OnFieldCalculator();
        // The empty answer falls through to close(), ending at the calculator just like Close.
        QCOMPARE(boxes.titles.size(), 2);
    }
    QCOMPARE(k.ints(QStringLiteral("count")), (QList<int>{7, 7, 7}));
    QVERIFY(!k.df->local.modified);
    QVERIFY(!k.c->formulaEditor);
}

void tst_FieldCommands::calculatorRemembersFormulaAndField()
{
    // The first run applies item_id + 10 to Count (combo index 1), giving 10, 11 and 12.
    Calculator k;
    k.df->doc.options.insert(OptionKeys::calcFieldScript, QStringLiteral("item_id + 10"));
    {
        Boxes boxes;
        boxes.answers = QStringList{"Yes", "Apply", "Ok"};
        boxes.look = [&](QDialog* dialog) { inspect(dialog, k.c, 1); };
        k.c->OnFieldCalculator();
    }
    QVERIFY(k.c->saveDocument(false));
    // Cleared in memory only, so that the reopen must bring the formula and field back from the
    // saved file.
    k.df->doc.options.clear();
    k.c->OnOpenDoc(true);
    QCOMPARE(k.df->doc.items.size(), 3);
    Boxes boxes;
    // The second run is closed without applying, so the counts still come from the first run.
    boxes.answers = QStringList{"Yes", "Close"};
    CalculatorBox seen;
    boxes.look = [&](QDialog* dialog) {
        if (dialog->windowTitle() == QLatin1String("Field Calculator"))
            seen = inspect(dialog, k.c);
    };
    k.c->OnFieldCalculator();
    QCOMPARE(seen.formula, QStringLiteral("item_id + 10"));
    QCOMPARE(seen.current, QStringLiteral("Count"));
    QCOMPARE(k.ints(QStringLiteral("count")), (QList<int>{10, 11, 12}));
}

// The edited formula f_price * 10 on prices 1.4, 4 and -1 gives counts 14, 40 and -10.
void tst_FieldCommands::calculatorEditsTheFormula_data()
{
    QTest::addColumn<QString>("editorAnswer");
    QTest::addColumn<QString>("calculatorAnswer");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QList<int>>("counts");
    QTest::newRow("edited, applied") << "Ok" << "Apply" << "f_price * 10" << QList<int>{14, 40, -10};
    // Cancel discards the text typed into the editor, so item_id stays and gives 0, 1 and 2.
    QTest::newRow("edit cancelled, applied") << "Cancel" << "Apply" << "item_id" << QList<int>{0, 1, 2};
    // The formula is kept even when the calculator is closed without applying it.
    QTest::newRow("edited, closed") << "Ok" << "Close" << "f_price * 10" << QList<int>{7, 7, 7};
}

// The Edit Formula window opens inside the calculator's hook when the edit button is clicked, so
// it takes the second answer. The calculator takes the third, and the closing message the fourth,
// which is unused when the calculator is closed.
void tst_FieldCommands::calculatorEditsTheFormula()
{
    QFETCH(QString, editorAnswer);
    QFETCH(QString, calculatorAnswer);
    QFETCH(QString, formula);
    QFETCH(QList<int>, counts);
    Calculator k;
    k.df->doc.options.insert(OptionKeys::calcFieldScript, QStringLiteral("item_id"));
    k.df->local.modified.clear();
    Boxes boxes;
    boxes.answers = QStringList{"Yes", editorAnswer, calculatorAnswer, "Ok"};
    QString editorText;
    QString shown;
    bool offered = false;
    boxes.look = [&](QDialog* dialog) {
        // The editor's text is noted and then overwritten before its answer button is clicked.
        if (auto* editor = qobject_cast<CScriptDlgWin*>(dialog)) {
            editorText = editor->dlg->editor->toPlainText();
            editor->dlg->editor->setPlainText(QStringLiteral("f_price * 10"));
            return;
        }
        if (dialog->windowTitle() != QLatin1String("Field Calculator"))
            return;
        offered = inspect(dialog, k.c, 1).editOffered;
        if (auto* edit = dialog->findChild<QPushButton*>(QStringLiteral("calcEditButton")))
            edit->click();
        // Read after the nested editor window has returned, so it shows the editor's outcome.
        shown = k.c->formulaEditor->text();
    };
    k.c->OnFieldCalculator();
    QVERIFY(offered);
    QCOMPARE(boxes.titles.mid(0, 3), (QStringList{"Warning", "Field Calculator", "Edit Formula"}));
    // The editor starts from the stored formula; its outcome is shown at once and stored.
    QCOMPARE(editorText, QStringLiteral("item_id"));
    QCOMPARE(shown, formula);
    QCOMPARE(k.df->doc.options.value(OptionKeys::calcFieldScript), formula);
    QCOMPARE(k.ints(QStringLiteral("count")), counts);
    // Modified is expected when the formula changed or was applied; only Cancel followed by Close
    // leaves it clear.
    QCOMPARE(bool(k.df->local.modified), formula != QLatin1String("item_id") || calculatorAnswer == QLatin1String("Apply"));
    // The title shows it at once, not at the next repaint.
    QCOMPARE(k.f.titleMarked(), bool(k.df->local.modified));
}

void tst_FieldCommands::defaultValuesReachANewItem_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("Ok") << true;
    QTest::newRow("Cancel") << false;
}

// Uses the first predefined type that has a title field, with two items. Ok and Cancel rows check
// the same effects on the document, and differ only in what a new item's form shows.
void tst_FieldCommands::defaultValuesReachANewItem()
{
    QFETCH(bool, ok);
    DocumentFixture f;
    QVERIFY(openType(f, 2, [](const DF& df) {
        return const_cast<DF&>(df).indexByFieldID(QStringLiteral("title")) >= 0;
    }));
    CCollector* c = f.collector;
    DF* df = f.file();
    const int title = df->indexByFieldID(QStringLiteral("title"));
    // The collector's shared form, used to show the command opened a form of its own and left this
    // one in place.
    CEntryDlgWin* kept = c->entryDialog();
    bool suspended = false;
    QString windowTitle;
    bool ownForm = false;
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        auto* win = qobject_cast<CEntryDlgWin*>(dialog);
        // Other windows are returned from without answering.
        if (!win)
            return 0;
        windowTitle = win->windowTitle();
        // Noted while the form is up: autosave must be paused during the dialog and resumed
        // afterwards.
        suspended = c->autosaveSuspended;
        ownForm = win != kept;
        editorOf<QLineEdit>(win->entryDlg, title)->setText(QStringLiteral("Untitled coin"));
        (ok ? win->entryDlg->okButton : win->entryDlg->cancelButton)->click();
        return 0;
    };
    df->local.modified.clear();
    c->OnDataDefValues();
    QCOMPARE(windowTitle, QStringLiteral("Default Fields Values"));
    QVERIFY(ownForm);
    QVERIFY(suspended);
    QVERIFY(!c->autosaveSuspended);
    QVERIFY(df->local.modified);
    QCOMPARE(c->statusWidget->messages().first().text, QStringLiteral("Default values set"));
    QVERIFY(df->doc.templateItem->isTemplate);
    QCOMPARE(c->builtEntryDialog(), kept);

    // A new item's form starts from the defaults.
    QString shown;
    // The add command's form is read and cancelled, so the item count stays at 2.
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        if (auto* win = qobject_cast<CEntryDlgWin*>(dialog)) {
            shown = editorOf<QLineEdit>(win->entryDlg, title)->text();
            win->entryDlg->cancelButton->click();
        }
        return 0;
    };
    c->OnAddItemNoWeb();
    // After Cancel, the new item's title starts empty.
    QCOMPARE(shown, ok ? QStringLiteral("Untitled coin") : QString());
    QCOMPARE(df->doc.items.size(), 2);
}

void tst_FieldCommands::categoryManagerRebuildsTheForm()
{
    DocumentFixture f;
    int tagsField = -1;
    // tagsField is set only just before returning true, so it belongs to the accepted type.
    QVERIFY(openType(f, 2, [&](const DF& df) {
        for (int i = 0; i < df.doc.fields.size(); ++i)
            if (df.doc.fields.at(i).type == DF::ET_TAGS) {
                tagsField = i;
                return true;
            }
        return false;
    }));
    CCollector* c = f.collector;
    DF* df = f.file();
    const int before = df->doc.fields.at(tagsField).values.size();
    // A QPointer turns null when the old form is destroyed, which shows the form was rebuilt.
    const QPointer<CEntryDlgWin> kept = c->entryDialog();
    bool suspended = false;
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        auto* win = qobject_cast<CCatManagerDlgWin*>(dialog);
        if (!win)
            return 0;
        suspended = c->autosaveSuspended;
        CCatManagerDlg* manager = win->catManagerDlg;
        // The Tags field is chosen by its index stored as item data. The tag "Zinc" is added, then
        // Ok confirms.
        manager->fieldBox->setCurrentIndex(manager->fieldBox->findData(tagsField));
        manager->setCurrentCat(tagsField);
        manager->nameEdit->setText(QStringLiteral("Zinc"));
        manager->addButton->click();
        manager->okButton->click();
        return 0;
    };
    df->local.modified.clear();
    c->OnCategoryManager();
    QVERIFY(suspended);
    QVERIFY(!c->autosaveSuspended);
    QVERIFY(df->local.modified);
    QCOMPARE(c->statusWidget->messages().first().text, QStringLiteral("Categories updated"));
    QCOMPARE(df->doc.fields.at(tagsField).values.size(), before + 1);
    QVERIFY(kept.isNull());

    // The rebuilt form lists the new tag.
    CEntryDlg* form = c->entryDialog()->entryDlg;
    form->updateLayout(df, df->doc.items.first(), false, 0, false, true);
    auto* tags = editorOf<CCategoryManager>(form, tagsField);
    QVERIFY(tags);
    QStringList listed;
    for (int i = 0; i < tags->list->count(); ++i)
        listed << tags->list->item(i)->text();
    // On failure, the message shows the tags that were listed.
    QVERIFY2(listed.contains(QStringLiteral("Zinc")), qPrintable(listed.join(',')));
}

QTEST_MAIN(tst_FieldCommands)
#include "tst_fieldcommands.moc"
