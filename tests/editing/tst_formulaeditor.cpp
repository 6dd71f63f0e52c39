/*
 * Drives the formula editor end to end: CFormulaWidget::OnEditFormula opens a CFormulaDlgWin
 * modally, and openFrom or a test's own BoxAnswers callback receives that window inside the modal
 * run and clicks its buttons before the run returns. The fixture environment and its settings live
 * for the whole run, while init rebuilds the CDataFile with seventeen fields before every test, so
 * a default changed in one test never reaches the next. The checks cover the preset text, what Ok,
 * Cancel and closing store, setting a field's default, the rows of both lists, insertion at the
 * cursor, inert keys, fixed geometry, centring over an ancestor and the mass-edit mark.
 */
#include "boxanswers.h"
#include "datafile.h"
#include "editorfixture.h"
#include "formuladlg.h"
#include "formuladlgwin.h"
#include "formulawidget.h"
#include "lineedit.h"
#include "massedit.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

using DF = CDataFile;

namespace {

DF::sdtype field(int type, const QString& id, const QString& title, const QVector<QString>& values = {})
{
    DF::sdtype f;
    f.type = type;
    f.fieldID = id;
    f.title = title;
    f.values = values;
    return f;
}

// Indexes into the list fillFields builds: 15 is "total" (Formula with a default), 16 is "plain"
// (Formula without one), 0 is "price" (Number). Reordering fillFields breaks them.
enum : int { TotalField = 15, NoDefaultField = 16, PriceField = 0 };

// A collection with one field of every type, two Formula fields (with and without a default)
// and a Number field without a title.
void fillFields(DF& df)
{
    // The order here fixes both the index constants above and the expected rows of the fields list
    // in fieldRows.
    df.doc.fields = {field(DF::ET_NUMBER, "price", "Price"),
                     field(DF::ET_INTEGER, "qty", "Quantity"),
                     field(DF::ET_DATE, "bought", "Bought"),
                     field(DF::ET_STRING, "name", "Name"),
                     field(DF::ET_TEXT, "notes", "Notes"),
                     field(DF::ET_IMAGELIST, "images", "Images"),
                     field(DF::ET_CATEGORY, "country", "Country"),
                     field(DF::ET_FIXEDCATEGORY, "state", "State"),
                     field(DF::ET_TAGS, "tags", "Tags"),
                     field(DF::ET_RATING, "stars", "Stars"),
                     field(DF::ET_ICON, "icon", "Icon"),
                     field(DF::ET_AUTHORS, "authors", "Authors"),
                     field(DF::ET_LOCATION, "place", "Place"),
                     field(DF::ET_TIME, "at", "At"),
                     field(DF::ET_NUMBER, "untitled", ""),
                     field(DF::ET_FORMULA, "total", "Total", {"f_price * f_qty"}),
                     field(DF::ET_FORMULA, "plain", "Plain")};
}

// Returns the first descendant push button whose text matches exactly, or nullptr when none does.
QPushButton* buttonOf(QWidget* root, const QString& text)
{
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

class tst_FormulaEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void presetText_data();
    void presetText();
    void okStoresTrimmedOwnFormula_data();
    void okStoresTrimmedOwnFormula();
    void cancelAndCloseChangeNothing_data();
    void cancelAndCloseChangeNothing();
    void setDefault_data();
    void setDefault();
    void fieldRows();
    void functionRows();
    void insertionAtTheCursor();
    void escapeAndReturnAreInert();
    void layoutAndTitle();
    void centring();
    void massEditClicks_data();
    void massEditClicks();
    void resultLineFollowsTheMark();

private:
    // Opens the dialog from an editor and lets act handle it; returns how many dialogs opened.
    int openFrom(CFormulaWidget& editor, std::function<void(CFormulaDlgWin*)> act);

    // Created once in initTestCase; every editor and dialog is given its settings.
    std::unique_ptr<EditorFixture::Env> env;
    // Replaced by init before each test, so defaults and modified flags set by one test start
    // clean in the next.
    std::unique_ptr<DF> df;
};

void tst_FormulaEditor::initTestCase()
{
    env.reset(new EditorFixture::Env);
}

void tst_FormulaEditor::cleanupTestCase()
{
    // The data file goes before the environment whose settings it was built with.
    df.reset();
    env.reset();
}

void tst_FormulaEditor::init()
{
    // No storage is passed; the fields are filled in directly by fillFields, so nothing is read
    // from disk.
    df.reset(new DF(nullptr, env->settings.get(), false));
    fillFields(*df);
}

int tst_FormulaEditor::openFrom(CFormulaWidget& editor, std::function<void(CFormulaDlgWin*)> act)
{
    // Every dialog the hook sees is counted, formula window or not, so a result of 0 means
    // OnEditFormula opened nothing at all.
    int opened = 0;
    EditorFixture::BoxAnswers boxes;
    boxes.otherDialog = [&](QDialog* dialog) {
        ++opened;
        auto* win = qobject_cast<CFormulaDlgWin*>(dialog);
        // A dialog of another kind is counted but left untouched.
        if (!win)
            return 0;
        act(win);
        return 0;
    };
    // The dialog runs modally inside this call and the hook runs inside that run, so act has
    // finished by the time OnEditFormula returns.
    editor.OnEditFormula();
    return opened;
}

// The own formula wins; an empty one falls back to the field's default only when fieldIndex names
// a Formula field that has one. Index -1, the Number field at 0 and 99, past the seventeen fields,
// all start with an empty box.
void tst_FormulaEditor::presetText_data()
{
    QTest::addColumn<QString>("own");
    QTest::addColumn<int>("fieldIndex");
    QTest::addColumn<QString>("shown");
    QTest::newRow("item's own formula first") << "f_qty * 2" << int(TotalField) << "f_qty * 2";
    QTest::newRow("else the field's default") << "" << int(TotalField) << "f_price * f_qty";
    QTest::newRow("field without a default") << "" << int(NoDefaultField) << "";
    QTest::newRow("no field") << "" << -1 << "";
    QTest::newRow("index of a field of another type") << "" << int(PriceField) << "";
    QTest::newRow("index past the fields") << "" << 99 << "";
}

void tst_FormulaEditor::presetText()
{
    QFETCH(QString, own);
    QFETCH(int, fieldIndex);
    QFETCH(QString, shown);
    CFormulaWidget editor(nullptr, df.get(), env->settings.get(), nullptr, fieldIndex);
    editor.formulaText = own;
    // If the dialog never opens, seen keeps this text and the compare fails on it instead of
    // passing on an empty string.
    QString seen = QStringLiteral("<not opened>");
    openFrom(editor, [&](CFormulaDlgWin* win) {
        seen = win->formulaDlg->formulaEdit->toPlainText();
        // Cancel ends the modal run so that OnEditFormula can return.
        win->formulaDlg->cancelButton->click();
    });
    QCOMPARE(seen, shown);
}

// Ok stores the box text trimmed, but stores an empty text when the trimmed text equals the
// field's default, so the item goes on following the default. For example "  f_price * f_qty \n"
// trims to the default of Total and stores "". With index -1 there is no default to compare
// against, so the same text is kept.
void tst_FormulaEditor::okStoresTrimmedOwnFormula_data()
{
    QTest::addColumn<QString>("own");
    QTest::addColumn<int>("fieldIndex");
    QTest::addColumn<QString>("typed"); // replaces the box's text; "<keep>" leaves it
    QTest::addColumn<QString>("stored");
    QTest::newRow("equal to the default: follows the default") << "" << int(TotalField) << "<keep>" << "";
    QTest::newRow("default with blanks around") << "x" << int(TotalField) << "  f_price * f_qty \n" << "";
    QTest::newRow("own text trimmed") << "" << int(TotalField) << "\n  f_price + 1 \n" << "f_price + 1";
    QTest::newRow("empty box") << "f_qty" << int(TotalField) << "" << "";
    QTest::newRow("unchanged own text") << "f_qty * 2" << int(TotalField) << "<keep>" << "f_qty * 2";
    QTest::newRow("no field: a text like a default is kept") << "" << -1 << "f_price * f_qty" << "f_price * f_qty";
}

void tst_FormulaEditor::okStoresTrimmedOwnFormula()
{
    QFETCH(QString, own);
    QFETCH(int, fieldIndex);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    CFormulaWidget editor(nullptr, df.get(), env->settings.get(), nullptr, fieldIndex);
    editor.formulaText = own;
    QSignalSpy updated(&editor, &CFormulaWidget::formulaUpdated);
    int accepted = -1;
    // Exactly one dialog must open.
    QCOMPARE(openFrom(editor, [&](CFormulaDlgWin* win) {
                 if (typed != QLatin1String("<keep>"))
                     win->formulaDlg->formulaEdit->setPlainText(typed);
                 win->formulaDlg->okButton->click();
                 // Read inside the hook, while the window still exists.
                 accepted = win->formulaDlg->accepted;
                 // Ok hides the window itself before the modal run ends.
                 QVERIFY(!win->isVisible());
             }),
             1);
    QCOMPARE(accepted, 1);
    QCOMPARE(editor.formulaText, stored);
    // formulaUpdated fires once on Ok even when the stored text is unchanged, as in the "unchanged
    // own text" row.
    QCOMPARE(updated.count(), 1);
}

void tst_FormulaEditor::cancelAndCloseChangeNothing_data()
{
    QTest::addColumn<bool>("byCloseButton");
    QTest::newRow("cancel") << false;
    QTest::newRow("close button") << true;
}

void tst_FormulaEditor::cancelAndCloseChangeNothing()
{
    QFETCH(bool, byCloseButton);
    // The one "Yes" answers the question that Set Default asks from inside the dialog.
    EditorFixture::BoxAnswers boxes({"Yes"});
    CFormulaWidget editor(nullptr, df.get(), env->settings.get(), nullptr, TotalField);
    editor.formulaText = QStringLiteral("f_qty");
    QSignalSpy updated(&editor, &CFormulaWidget::formulaUpdated);
    int accepted = -1;
    boxes.otherDialog = [&](QDialog* dialog) {
        // Only the formula window reaches this hook in this test, so it is cast without a check.
        auto* win = static_cast<CFormulaDlgWin*>(dialog);
        win->formulaDlg->formulaEdit->setPlainText(QStringLiteral("f_price - 1"));
        win->formulaDlg->setDefaultButton->click(); // answered Yes: the default changes at once
        if (byCloseButton)
            win->close();
        else
            win->formulaDlg->cancelButton->click();
        accepted = win->formulaDlg->accepted;
        return 0;
    };
    editor.OnEditFormula();
    QCOMPARE(accepted, 0);
    QCOMPARE(updated.count(), 0);
    QCOMPARE(editor.formulaText, QStringLiteral("f_qty"));
    // Setting the default is not undone by Cancel or by closing: the field's values are replaced,
    // while the item's own formula and the signal stay as they were.
    QCOMPARE(df->doc.fields[TotalField].values, QVector<QString>{QStringLiteral("f_price - 1")});
}

// "No" and a question closed without an answer ("") leave the old default and every flag. "Yes"
// stores the trimmed box text as a one-entry list, even when it is empty, and raises
// formulasChanged, fullRefreshPending and modified together.
void tst_FormulaEditor::setDefault_data()
{
    QTest::addColumn<int>("fieldIndex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QVector<QString>>("values");
    QTest::addColumn<bool>("flagged");
    const QVector<QString> old{QStringLiteral("f_price * f_qty")};
    QTest::newRow("no") << int(TotalField) << "f_qty + 1" << "No" << old << false;
    QTest::newRow("question closed") << int(TotalField) << "f_qty + 1" << "" << old << false;
    QTest::newRow("yes, trimmed") << int(TotalField) << " f_qty + 1\n" << "Yes" << QVector<QString>{"f_qty + 1"} << true;
    QTest::newRow("yes, empty box: one empty entry") << int(TotalField) << "" << "Yes" << QVector<QString>{""} << true;
    QTest::newRow("yes on a field without default") << int(NoDefaultField) << "1" << "Yes" << QVector<QString>{"1"}
                                                    << true;
}

void tst_FormulaEditor::setDefault()
{
    QFETCH(int, fieldIndex);
    QFETCH(QString, text);
    QFETCH(QString, answer);
    QFETCH(QVector<QString>, values);
    QFETCH(bool, flagged);
    EditorFixture::BoxAnswers boxes({answer});
    // Built directly, without a widget, so only the dialog's own Set Default path runs.
    CFormulaDlgWin win(df.get(), env->settings.get(), fieldIndex, nullptr);
    win.formulaDlg->formulaEdit->setPlainText(text);
    win.formulaDlg->setDefaultButton->click();
    // Exactly one box is shown, titled Warning.
    QCOMPARE(boxes.titles(), QStringList{"Warning"});
    QCOMPARE(boxes.seen.first().text, QStringLiteral("Set this formula as Default?"));
    QCOMPARE(df->doc.fields[fieldIndex].values, values);
    QCOMPARE(df->doc.formulasChanged, flagged);
    QCOMPARE(df->local.fullRefreshPending, flagged);
    QCOMPARE(bool(df->local.modified), flagged);
    QCOMPARE(win.formulaDlg->formulaEdit->toPlainText(), text); // the box stays as it was
    // "Default" shows what is now the default.
    win.formulaDlg->formulaEdit->setPlainText(QStringLiteral("something else"));
    win.formulaDlg->defaultButton->click();
    // Default copies the first stored value back into the box; every row here leaves values
    // non-empty.
    QCOMPARE(win.formulaDlg->formulaEdit->toPlainText(), values.isEmpty() ? QString() : values.first());
}

// Only some field types are listed, in collection order: of the seventeen fields here, price, qty,
// bought, name, country, stars and the untitled Number field, followed by an empty separator row
// and "Item ID". Each row's UserRole data is "f_" plus the field id, "item_id" for the last row
// and empty for the separator.
void tst_FormulaEditor::fieldRows()
{
    CFormulaDlgWin win(df.get(), env->settings.get(), TotalField, nullptr);
    QListWidget* list = win.formulaDlg->fieldsList;
    QStringList texts, data;
    for (int i = 0; i < list->count(); ++i) {
        texts << list->item(i)->text();
        data << list->item(i)->data(Qt::UserRole).toString();
    }
    QCOMPARE(texts, (QStringList{"Price", "Quantity", "Bought", "Name", "Country", "Stars", "", "", "Item ID"}));
    QCOMPARE(data, (QStringList{"f_price", "f_qty", "f_bought", "f_name", "f_country", "f_stars", "f_untitled", "",
                                "item_id"}));
    // A row without a title inserts nothing, nor does the separator or a null item.
    win.formulaDlg->OnItemDoubleClicked(list->item(6));
    win.formulaDlg->OnItemDoubleClicked(list->item(7));
    win.formulaDlg->OnItemDoubleClicked(nullptr);
    QCOMPARE(win.formulaDlg->formulaEdit->toPlainText(), QString());
    // The structure editor's working copy replaces the rows.
    QVector<DF::sdtype> working = {field(DF::ET_TEXT, "t", "Text"), field(DF::ET_RATING, "r", "New rating")};
    // Of the working copy, the Text field is left out and the Rating field kept, giving "New
    // rating", the separator and "Item ID": three rows.
    win.formulaDlg->updateFieldsList(working);
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(0)->data(Qt::UserRole).toString(), QStringLiteral("f_r"));
    QCOMPARE(list->item(2)->text(), QStringLiteral("Item ID"));
}

// With no data file and index -1 the dialog still builds. The function list is fixed: five
// operators, separator, two brackets, separator, thirteen Math functions, separator and three
// constants, 26 rows in all.
void tst_FormulaEditor::functionRows()
{
    CFormulaDlgWin win(nullptr, env->settings.get(), -1, nullptr);
    QListWidget* list = win.formulaDlg->functionsList;
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    QCOMPARE(rows, (QStringList{"+", "-", "*", "/", "%", "", "(", ")", "", "Math.abs()", "Math.ceil()",
                                "Math.floor()", "Math.round()", "Math.sqrt()", "Math.max(,)", "Math.min(,)",
                                "Math.pow(,)", "Math.log()", "Math.exp()", "Math.cos()", "Math.sin()",
                                "Math.tan()", "", "Math.E", "Math.PI", "Math.SQRT2"}));
    // Only "Item ID" and its separator without a collection.
    QCOMPARE(win.formulaDlg->fieldsList->count(), 2);
}

void tst_FormulaEditor::insertionAtTheCursor()
{
    CFormulaDlgWin win(df.get(), env->settings.get(), TotalField, nullptr);
    CFormulaDlg* dlg = win.formulaDlg;
    win.show();
    // The window must be exposed so that real mouse events reach the list's viewport at a valid
    // visualItemRect.
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    dlg->formulaEdit->setPlainText(QStringLiteral("ab"));
    QTextCursor cursor = dlg->formulaEdit->textCursor();
    cursor.setPosition(1);
    dlg->formulaEdit->setTextCursor(cursor);
    // A real double click on "Math.max(,)".
    QListWidgetItem* max = dlg->functionsList->item(14);
    dlg->functionsList->scrollToItem(max);
    const QPoint at = dlg->functionsList->visualItemRect(max).center();
    QTest::mouseClick(dlg->functionsList->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(dlg->functionsList->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // Inserted at position 1, between "a" and "b"; the cursor ends after the eleven inserted
    // characters, at 1 + 11 = 12.
    QCOMPARE(dlg->formulaEdit->toPlainText(), QStringLiteral("aMath.max(,)b"));
    QCOMPARE(dlg->formulaEdit->textCursor().position(), 12);
    // A field replaces the selection.
    cursor = dlg->formulaEdit->textCursor();
    // Selects "a" (positions 0 to 1) so that the field replaces it.
    cursor.setPosition(0);
    cursor.setPosition(1, QTextCursor::KeepAnchor);
    dlg->formulaEdit->setTextCursor(cursor);
    // Row 1 of the fields list is Quantity, whose data is f_qty.
    dlg->OnItemDoubleClicked(dlg->fieldsList->item(1));
    QCOMPARE(dlg->formulaEdit->toPlainText(), QStringLiteral("f_qtyMath.max(,)b"));
    // Separators insert nothing.
    dlg->OnOpsDoubleClicked(dlg->functionsList->item(5));
    QCOMPARE(dlg->formulaEdit->toPlainText(), QStringLiteral("f_qtyMath.max(,)b"));
}

void tst_FormulaEditor::escapeAndReturnAreInert()
{
    CFormulaDlgWin win(df.get(), env->settings.get(), TotalField, nullptr);
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    // Each key is sent to the window itself; none of them may close or accept the dialog.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(&win, key);
        QVERIFY(win.isVisible());
        QCOMPARE(win.formulaDlg->accepted, 0);
    }
}

void tst_FormulaEditor::layoutAndTitle()
{
    CFormulaDlgWin win(df.get(), env->settings.get(), TotalField, nullptr);
    CFormulaDlg* d = win.formulaDlg;
    QCOMPARE(win.windowTitle(), QStringLiteral("Edit Formula"));
    // The size is fixed, with minimum equal to maximum, and the children below use absolute
    // geometry within 500 by 380.
    QCOMPARE(win.size(), QSize(500, 380));
    QCOMPARE(win.minimumSize(), QSize(500, 380));
    QCOMPARE(win.maximumSize(), QSize(500, 380));
    QCOMPARE(d->size(), QSize(500, 380));
    QCOMPARE(d->promptLabel->geometry(), QRect(10, 10, 480, 20));
    QCOMPARE(d->formulaEdit->geometry(), QRect(10, 30, 480, 80));
    QCOMPARE(d->clearButton->geometry(), QRect(10, 115, 100, 25));
    QCOMPARE(d->defaultButton->geometry(), QRect(120, 115, 100, 25));
    QCOMPARE(d->setDefaultButton->geometry(), QRect(340, 115, 150, 25));
    QCOMPARE(d->fieldsList->geometry(), QRect(10, 170, 230, 170));
    QCOMPARE(d->functionsList->geometry(), QRect(260, 170, 230, 170));
    QCOMPARE(d->cancelButton->geometry(), QRect(160, 350, 80, 20));
    QCOMPARE(d->okButton->geometry(), QRect(260, 350, 80, 20));
    QCOMPARE(d->okButton->text(), QStringLiteral("Ok"));
    QCOMPARE(d->setDefaultButton->toolTip(), QStringLiteral("Set current formula as Default for this DB field"));
    QCOMPARE(d->defaultButton->toolTip(), QStringLiteral("Use default DB formula"));
    QCOMPARE(d->promptLabel->text(), QStringLiteral("Type formula (double click on lists to insert fields/functions):"));
    QVERIFY(win.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // The window has a close button but neither minimise nor maximise.
    QVERIFY(!win.windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
    QCOMPARE(d->formulaEdit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

void tst_FormulaEditor::centring()
{
    // Six levels, as on an entry page: the dialog's parent is five levels up, and it is centred
    // over that widget's parent.
    QWidget owner;
    // The owner sits at (100, 50) and is 900 by 700.
    owner.setGeometry(100, 50, 900, 700);
    QWidget* level = new QWidget(&owner);
    QWidget* five = level;
    // level ends up five widgets below the owner; the first of those, five, is the widget five
    // levels up from the editor.
    for (int i = 0; i < 4; ++i)
        level = new QWidget(level);
    CFormulaWidget editor(nullptr, df.get(), env->settings.get(), level, TotalField);
    QPoint at, atWithoutParent;
    QWidget* parentSeen = nullptr;
    openFrom(editor, [&](CFormulaDlgWin* win) {
        at = win->pos();
        parentSeen = win->parentWidget();
        win->formulaDlg->cancelButton->click();
    });
    QCOMPARE(parentSeen, five);
    // Centred over the owner: (900 - 500) / 2 = 200 and (700 - 380) / 2 = 160, so the window lands
    // at (300, 210).
    QCOMPARE(at, QPoint(100 + 200, 50 + 160));

    // A chain shorter than five levels: no parent, centred on the desktop.
    CFormulaWidget loose(nullptr, df.get(), env->settings.get(), nullptr, TotalField);
    openFrom(loose, [&](CFormulaDlgWin* win) {
        atWithoutParent = win->pos();
        parentSeen = win->parentWidget();
        win->formulaDlg->cancelButton->click();
    });
    QCOMPARE(parentSeen, nullptr);
    const QSize desktop = QGuiApplication::primaryScreen()->virtualGeometry().size();
    // Centred over the virtual desktop, with each coordinate clamped at 0.
    QCOMPARE(atWithoutParent, QPoint(qMax(0, (desktop.width() - 500) / 2), qMax(0, (desktop.height() - 380) / 2)));

    // A small owner far left: the window is kept at 0, not moved off the screen.
    owner.setGeometry(0, 0, 200, 100);
    openFrom(editor, [&](CFormulaDlgWin* win) {
        at = win->pos();
        win->formulaDlg->cancelButton->click();
    });
    QCOMPARE(at, QPoint(0, 0));
}

void tst_FormulaEditor::massEditClicks_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("control");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("opened");
    // The mark "true" is an untouched mass-edit editor and "true|edited" a touched one. A Control
    // click resets the mark and opens nothing; a plain click marks the editor and opens the
    // dialog, and Cancel does not take the mark back. With the mark "false" the editor is not in
    // mass edit, so Control opens the dialog as usual.
    QTest::newRow("control click resets and opens nothing") << "true|edited" << true << "true" << 0;
    QTest::newRow("control click on untouched opens nothing") << "true" << true << "true" << 0;
    QTest::newRow("plain click marks and opens; cancel keeps the mark") << "true" << false << "true|edited" << 1;
    QTest::newRow("normal edit opens with control") << "false" << true << "false" << 1;
}

void tst_FormulaEditor::massEditClicks()
{
    QFETCH(QString, start);
    QFETCH(bool, control);
    QFETCH(QString, expected);
    QFETCH(int, opened);
    // The widget reads the Control state through this pointer, not from the event.
    bool flag = control;
    CFormulaWidget editor(&flag, df.get(), env->settings.get(), nullptr, TotalField);
    editor.resize(200, 24);
    CMassEdit::setMark(&editor, start);
    const int count = openFrom(editor, [&](CFormulaDlgWin* win) {
        QVERIFY(!flag); // the flag is cleared before the window opens
        win->formulaDlg->cancelButton->click();
    });
    QCOMPARE(count, opened);
    QCOMPARE(CMassEdit::mark(&editor), expected);
}

void tst_FormulaEditor::resultLineFollowsTheMark()
{
    bool flag = false;
    CFormulaWidget editor(&flag, df.get(), env->settings.get(), nullptr, TotalField);
    editor.resize(200, 24);
    editor.show();
    // 182 for the line, a 2-pixel gap and 16 for the button fill the 200-pixel width.
    QCOMPARE(editor.resultLine->geometry(), QRect(0, 0, 182, 24));
    QCOMPARE(editor.formulaButton->geometry(), QRect(184, 0, 16, 24));
    QCOMPARE(editor.formulaButton->text(), QStringLiteral("f"));
    QVERIFY(editor.resultLine->isReadOnly());
    CMassEdit::setMark(&editor, CMassEdit::untouched);
    // Painting passes the editor's mark on to the result line, as the compare after it shows.
    editor.grab();
    QCOMPARE(CMassEdit::mark(editor.resultLine), CMassEdit::untouched);
    // An untouched mass-edit line is painted with a grey background, sampled 30 pixels in.
    QVERIFY(EditorFixture::isGrey(EditorFixture::backgroundOf(editor.resultLine, 30)));
    // Typing into the read-only line changes nothing; a Control+click on it resets the editor.
    CMassEdit::setMark(&editor, CMassEdit::edited);
    // The line is read-only, so typing neither changes the text nor marks the editor.
    QTest::keyClicks(editor.resultLine, QStringLiteral("12"));
    QCOMPARE(CMassEdit::mark(&editor), CMassEdit::edited);
    // The flag set to true stands for Control being held; the click event itself carries no
    // modifier.
    flag = true;
    QTest::mouseClick(editor.resultLine, Qt::LeftButton, Qt::NoModifier, QPoint(20, 12));
    QCOMPARE(CMassEdit::mark(&editor), CMassEdit::untouched);
    editor.grab();
    QCOMPARE(CMassEdit::mark(editor.resultLine), CMassEdit::untouched);
}

QTEST_MAIN(tst_FormulaEditor)
#include "tst_formulaeditor.moc"
