/*
 * Checks the formula and script editor: each test builds a StatsFixture collection and opens
 * CScriptDlgWin over a tile through Editor, with the test owning the tile. Kind 13 gives the
 * formula layout and kind 14 the taller script layout with Run and a console, while other kinds
 * get a formula-sized window with the script title. Tests cover the fields each mode lists,
 * insertion on double-click, console lines from Run under a time limit, and that only Ok writes
 * the tile. Others cover where the window opens and CScriptWidget's formula line. cleanup() resets
 * the CModalSeam hooks, so the exec override set in the last test reaches no other test.
 */
#include "scriptdlg.h"

#include "modalseam.h"
#include "sdlitem.h"
#include "statsfixture.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace StatsFixture;

namespace {

// An editor over a tile of the given kind, its tile owned by the test.
struct Editor {
    // Declared before win, so the window is destroyed before the tile it edits; Ok writes into
    // this tile.
    CSDLItem tile;
    std::unique_ptr<CScriptDlgWin> win;
    CScriptDlg* dlg;
    // parent decides which window the dialog centres over, and script seeds the editor text.
    Editor(Collection& c, int kind, const QString& script = QString(), QWidget* parent = nullptr)
        : tile(&c.settings)
    {
        tile.kind = kind;
        tile.script = script;
        win.reset(new CScriptDlgWin(&c.file, &c.settings, &tile, parent));
        dlg = win->dlg;
    }

    // Row texts in list order, with separators included as empty strings.
    QStringList rows(const QListWidget* list) const
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    // Returns the first row whose text equals text exactly, or nullptr; an empty text finds the
    // first separator.
    QListWidgetItem* row(QListWidget* list, const QString& text) const
    {
        const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }

    // Emits the signal a real double click would send. If the row is missing, QVERIFY2 records a
    // failure and returns from this helper only.
    void doubleClick(QListWidget* list, const QString& text)
    {
        QListWidgetItem* item = row(list, text);
        QVERIFY2(item, qPrintable(text));
        emit list->itemDoubleClicked(item);
    }
};

// One field of every type that has an editor.
void everyFieldType(Collection& c)
{
    // Type codes passed straight to addField; each field is named t plus its code, so t8 below is
    // the type-8 field.
    const int types[] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16};
    for (int type : types)
        c.addField(type, QStringLiteral("t%1").arg(type));
    c.open();
}

} // namespace

class tst_ScriptDlg : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { CModalSeam::resetHooks(); }
    void layoutPerMode_data();
    void layoutPerMode();
    void fieldsPerType_data();
    void fieldsPerType();
    void noFieldsLeavesTheFixedRows();
    void doubleClickInsertsAtTheCursor();
    void runWritesConsoleLines_data();
    void runWritesConsoleLines();
    void okWritesTheTileOtherExitsKeepIt_data();
    void okWritesTheTileOtherExitsKeepIt();
    void centresOverTheOwnerWindow();
    void formulaLineTakesTheEditedFormula();
};

void tst_ScriptDlg::layoutPerMode_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("script");
    QTest::newRow("formula") << 13 << "Edit Formula" << 380 << false;
    QTest::newRow("script") << 14 << "Edit Script" << 580 << true;
    // Kind 8 takes the script title but keeps the formula size and has neither a Run button nor a
    // console.
    QTest::newRow("any other kind") << 8 << "Edit Script" << 380 << false;
}

void tst_ScriptDlg::layoutPerMode()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(int, height);
    QFETCH(bool, script);
    Collection c;
    everyFieldType(c);
    Editor e(c, kind, QStringLiteral("1 + 2"));
    QCOMPARE(e.win->windowTitle(), title);
    QCOMPARE(e.win->minimumSize(), QSize(500, height));
    QCOMPARE(e.win->maximumSize(), QSize(500, height));
    QCOMPARE(e.dlg->editor->toPlainText(), QStringLiteral("1 + 2"));
    QCOMPARE(e.dlg->runButton != nullptr, script);
    QCOMPARE(e.dlg->console != nullptr, script);
    // Ok and Cancel sit 30 pixels above the bottom, at y 350 for formulas and 550 for scripts.
    QCOMPARE(e.dlg->okButton->pos(), QPoint(260, height - 30));
    QCOMPARE(e.dlg->cancelButton->pos(), QPoint(160, height - 30));
    // In script mode the lists move down from 165 to 360, making room for the 200-pixel editor and
    // the Run row at 250.
    QCOMPARE(e.dlg->fieldsList->geometry(), QRect(10, script ? 360 : 165, 230, 150));
    QCOMPARE(e.dlg->functionsList->geometry(), QRect(260, script ? 360 : 165, 230, 150));
    QCOMPARE(e.dlg->editor->geometry(), QRect(10, 25, 480, script ? 200 : 80));
    QCOMPARE(e.dlg->clearButton->geometry(), script ? QRect(10, 285, 50, 25) : QRect(10, 110, 100, 25));
    if (script) {
        QCOMPARE(e.dlg->console->geometry(), QRect(70, 250, 420, 90));
        QCOMPARE(e.dlg->runButton->geometry(), QRect(10, 250, 50, 25));
    }

    // Empty strings are separator rows; the DB block, with its own separator, appears only in
    // script mode.
    QStringList functions{"+", "-", "*", "/", "%", ""};
    if (script)
        functions << "DB.getItemNumber(,)" << "DB.getItemString(,)" << "DB.outRes()" << "";
    functions << "(" << ")" << "" << "Math.abs()" << "Math.ceil()" << "Math.floor()" << "Math.round()"
              << "Math.sqrt()" << "Math.max(,)" << "Math.min(,)" << "Math.pow(,)" << "Math.log()" << "Math.exp()"
              << "Math.cos()" << "Math.sin()" << "Math.tan()" << "" << "Math.E" << "Math.PI" << "Math.SQRT2";
    QCOMPARE(e.rows(e.dlg->functionsList), functions);
    const QStringList fields = e.rows(e.dlg->fieldsList);
    // Item ID is offered only to formulas, and the type-8 field only to scripts.
    QCOMPARE(fields.contains(QStringLiteral("Item ID")), kind == 13);
    QCOMPARE(fields.contains(QStringLiteral("t8")), script);
}

void tst_ScriptDlg::fieldsPerType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("inFormulas");
    QTest::addColumn<bool>("inScripts");
    const struct {
        const char* name;
        int type;
        bool listed;
    } types[] = {{"Number", 0, true},     {"Integer", 1, true},   {"Date", 2, true},   {"String", 3, true},
                 {"Text", 4, false},      {"Image List", 6, false}, {"Category", 7, true}, {"Tags", 9, false},
                 {"Rating", 10, true},    {"Icon", 11, false},    {"Authors", 13, false}, {"Formula", 14, false},
                 {"Location", 15, false}, {"Time", 16, false}};
    for (const auto& t : types)
        QTest::newRow(t.name) << t.type << t.listed << t.listed;
    // Type 8 is the one type listed for scripts but not for formulas.
    QTest::newRow("Fixed Category") << 8 << false << true;
}

void tst_ScriptDlg::fieldsPerType()
{
    QFETCH(int, type);
    QFETCH(bool, inFormulas);
    QFETCH(bool, inScripts);
    Collection c;
    c.addField(type, QStringLiteral("probe"));
    c.open();
    // Opens the same collection once as a formula (13) and once as a script (14).
    for (int kind : {13, 14}) {
        Editor e(c, kind);
        QListWidgetItem* row = e.row(e.dlg->fieldsList, QStringLiteral("probe"));
        QCOMPARE(row != nullptr, kind == 13 ? inFormulas : inScripts);
        // A listed field inserts its ID with the f_ prefix, which is kept in UserRole.
        if (row)
            QCOMPARE(row->data(Qt::UserRole).toString(), QStringLiteral("f_probe"));
    }
}

void tst_ScriptDlg::noFieldsLeavesTheFixedRows()
{
    Collection c;
    c.addField(CDataFile::ET_TEXT, QStringLiteral("notes"));
    c.open();
    Editor formula(c, 13);
    // A Text field is never listed, which leaves the separator, Total and, for formulas only, Item
    // ID.
    QCOMPARE(formula.rows(formula.dlg->fieldsList), (QStringList{"", "Total", "Item ID"}));
    Editor script(c, 14);
    QCOMPARE(script.rows(script.dlg->fieldsList), (QStringList{"", "Total"}));
}

void tst_ScriptDlg::doubleClickInsertsAtTheCursor()
{
    Collection c;
    c.addField(CDataFile::ET_NUMBER, QStringLiteral("price"));
    c.open();
    Editor e(c, 13, QStringLiteral("a + b"));
    QPlainTextEdit* editor = e.dlg->editor;
    QTextCursor cursor = editor->textCursor();
    // Position 4 lies between "a + " and "b"; inserting f_price there moves the cursor 7 on, to
    // 11.
    cursor.setPosition(4);
    editor->setTextCursor(cursor);
    e.doubleClick(e.dlg->fieldsList, QStringLiteral("price"));
    QCOMPARE(editor->toPlainText(), QStringLiteral("a + f_priceb"));
    QCOMPARE(editor->textCursor().position(), 11);
    // The separators insert nothing.
    e.doubleClick(e.dlg->fieldsList, QString());
    e.doubleClick(e.dlg->functionsList, QString());
    QCOMPARE(editor->toPlainText(), QStringLiteral("a + f_priceb"));
    // A selection is replaced; functions come with their brackets and the cursor after them.
    cursor.setPosition(0);
    cursor.setPosition(1, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    // The selected "a" becomes the 11-character Math.max(,), so the cursor again ends at 11.
    e.doubleClick(e.dlg->functionsList, QStringLiteral("Math.max(,)"));
    QCOMPARE(editor->toPlainText(), QStringLiteral("Math.max(,) + f_priceb"));
    QCOMPARE(editor->textCursor().position(), 11);
    // Total and Item ID insert db_total and item_id at the cursor, one after the other.
    e.doubleClick(e.dlg->fieldsList, QStringLiteral("Total"));
    e.doubleClick(e.dlg->fieldsList, QStringLiteral("Item ID"));
    QVERIFY(editor->toPlainText().startsWith(QStringLiteral("Math.max(,)db_totalitem_id + ")));
    e.dlg->clearButton->click();
    QVERIFY(editor->toPlainText().isEmpty());
}

void tst_ScriptDlg::runWritesConsoleLines_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("pattern");
    // Each line is an hh:mm:ss time and an arrow, then the reported value or the error's name and
    // message.
    QTest::newRow("a reported number") << "DB.outRes(7)" << R"(^\d\d:\d\d:\d\d -> out value: 7$)";
    // Fractions are printed with eleven decimal digits.
    QTest::newRow("many digits") << "DB.outRes(1/3)" << R"(^\d\d:\d\d:\d\d -> out value: 0\.33333333333$)";
    // db_total is the item count, 3 here, so the script reports 6.
    QTest::newRow("the items") << "DB.outRes(db_total * 2)" << R"(^\d\d:\d\d:\d\d -> out value: 6$)";
    QTest::newRow("a syntax error") << "DB.outRes(" << R"(^\d\d:\d\d:\d\d -> SyntaxError: .+$)";
    QTest::newRow("a thrown error") << "throw new Error('no price')" << R"(^\d\d:\d\d:\d\d -> Error: no price$)";
    // Only the run time limit can end this loop.
    QTest::newRow("a script that never ends") << "while (true) {}" << R"(^\d\d:\d\d:\d\d -> Error: .+$)";
}

void tst_ScriptDlg::runWritesConsoleLines()
{
    QFETCH(QString, script);
    QFETCH(QString, pattern);
    Collection c;
    c.addField(CDataFile::ET_NUMBER, QStringLiteral("price"));
    c.open();
    for (int i = 0; i < 3; ++i)
        c.addItem();
    Editor e(c, 14, script);
    // Lowered to 300 ms so the endless script is stopped quickly.
    e.dlg->runTimeLimitMs = 300;
    QElapsedTimer clock;
    clock.start();
    e.dlg->runButton->click();
    // The click must return within 100 times the limit, which shows that the loop was cut off
    // rather than left running.
    QVERIFY(clock.elapsed() < 100 * e.dlg->runTimeLimitMs);
    // A second run appends a line instead of replacing the first, so two matching lines remain.
    e.dlg->runButton->click();
    const QStringList lines = e.dlg->console->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    for (const QString& line : lines)
        QVERIFY2(QRegularExpression(pattern).match(line).hasMatch(), qPrintable(line));
    // Running reads the collection only; the tile keeps its text until "Ok".
    QCOMPARE(e.tile.script, script);
    QCOMPARE(c.file.doc.items.size(), 3);
}

void tst_ScriptDlg::okWritesTheTileOtherExitsKeepIt_data()
{
    QTest::addColumn<QString>("exit");
    QTest::addColumn<bool>("written");
    QTest::newRow("Ok") << "ok" << true;
    QTest::newRow("Cancel") << "cancel" << false;
    QTest::newRow("window closed") << "close" << false;
}

void tst_ScriptDlg::okWritesTheTileOtherExitsKeepIt()
{
    QFETCH(QString, exit);
    QFETCH(bool, written);
    Collection c;
    c.open();
    Editor e(c, 13, QStringLiteral("f_price * 2"));
    e.win->show();
    // Kept as typed: no trimming.
    e.dlg->editor->setPlainText(QStringLiteral("  f_price * 3\n"));
    if (exit == QLatin1String("ok"))
        e.dlg->okButton->click();
    else if (exit == QLatin1String("cancel"))
        e.dlg->cancelButton->click();
    else
        e.win->close();
    // Every exit hides the window; the exits differ only in what they do to the tile.
    QVERIFY(!e.win->isVisible());
    QCOMPARE(e.tile.script, written ? QStringLiteral("  f_price * 3\n") : QStringLiteral("f_price * 2"));
    // result reads 0 after each of the three exits.
    QCOMPARE(e.dlg->result, 0);
}

void tst_ScriptDlg::centresOverTheOwnerWindow()
{
    Collection c;
    c.open();
    QWidget top;
    top.setGeometry(10, 10, 700, 500);
    auto* form = new QWidget(&top);
    Editor over(c, 13, QString(), form);
    // Centred over the top-level window, not over the form: (10 + 100, 10 + 60) = (110, 70) for a
    // 500 by 380 formula dialog.
    QCOMPARE(over.win->pos(), QPoint(10 + (700 - 500) / 2, 10 + (500 - 380) / 2));
    // With no parent, the 500 by 580 script dialog centres in the primary screen's available area,
    // clamped at 0.
    Editor alone(c, 14);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(alone.win->pos(), QPoint(qMax(0, screen.x() + (screen.width() - 500) / 2),
                                      qMax(0, screen.y() + (screen.height() - 580) / 2)));
}

void tst_ScriptDlg::formulaLineTakesTheEditedFormula()
{
    Collection c;
    c.open();
    CSDLItem tile(&c.settings);
    tile.kind = 13;
    tile.script = QStringLiteral("1");
    CScriptWidget widget(&c.file, &c.settings, nullptr, &tile);
    widget.resize(200, 24);
    widget.show();
    // At 200 by 24, the line edit takes 182 pixels, followed by a 2-pixel gap and the 16-pixel f
    // button.
    QCOMPARE(widget.lineEdit->geometry(), QRect(0, 0, 182, 24));
    QCOMPARE(widget.editButton->geometry(), QRect(184, 0, 16, 24));
    QCOMPARE(widget.editButton->text(), QStringLiteral("f"));
    QSignalSpy updated(&widget, &CScriptWidget::formulaUpdated);
    QString typed;
    // Replaces the modal exec so the dialog does not block: for a script dialog the hook types the
    // text and clicks Ok, and it leaves any other dialog untouched.
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        auto* win = qobject_cast<CScriptDlgWin*>(dialog);
        if (!win)
            return 0;
        win->dlg->editor->setPlainText(typed);
        win->dlg->okButton->click();
        return 0;
    };
    // The widget trims the edited text before storing and showing it, and emits formulaUpdated
    // once.
    typed = QStringLiteral("  f_price + 1 ");
    widget.editButton->click();
    QCOMPARE(updated.size(), 1);
    QCOMPARE(widget.formula, QStringLiteral("f_price + 1"));
    QCOMPARE(widget.lineEdit->text(), QStringLiteral("f_price + 1"));
    // The same text again is no change.
    widget.editButton->click();
    QCOMPARE(updated.size(), 1);
}

QTEST_MAIN(tst_ScriptDlg)
#include "tst_scriptdlg.moc"
