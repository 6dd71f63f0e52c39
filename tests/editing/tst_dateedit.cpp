/*
 * Tests the date editor that shows a year, month and day in a slash-separated display format, with
 * "-" for an unknown part. It covers typing and arrow keys per part, whole dates typed or pasted
 * over a selection, validity across the 1582 calendar reform and years before the era, display
 * format fallback, and a calendar pop-up. Helpers let a test send focus, emulate edits and key
 * moves that the editor notes, and act on the pop-up while it is open. Mass-edit marks set through
 * CMassEdit show whether an action counts as a change.
 */
#include "dateedit.h"
#include "editorfixture.h"
#include "massedit.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <functional>

namespace {

// The value the entry form stores for the editor: unknown parts count 0.
int packed(const CDateEdit& e)
{
    // Worked example: 2013/02/05 packs to 5 + 2 * 256 + 2013 * 65536; with the month unknown it is
    // 5 + 2013 * 65536.
    return (e.dayUnknown ? 0 : e.day()) + (e.monthUnknown ? 0 : e.month()) * 256
           + (e.yearUnknown ? 0 : e.year()) * 65536;
}

void focusIn(QWidget* w)
{
    // A synthetic focus event, so the editor reacts as if focused without the window taking real
    // focus.
    QFocusEvent event(QEvent::FocusIn);
    QApplication::sendEvent(w, &event);
}

// The user types: the text changes with the cursor at pos, as a key press leaves it.
void typeText(CDateEdit& e, const QString& text, int pos)
{
    // The text and cursor are set first and textEdited is emitted last, so the editor sees the new
    // text with the cursor already where a key press would leave it.
    e.setText(text);
    e.setCursorPosition(pos);
    emit e.textEdited(text);
}

// Moves the cursor to pos the way a Right key does, which lets the editor note the part it is in.
void moveCursorTo(CDateEdit& e, int pos)
{
    // For pos 0 the cursor is already at 0 and Left keeps it there; otherwise Right from pos - 1
    // lands on pos.
    e.setCursorPosition(qMax(0, pos - 1));
    if (pos == 0) {
        QTest::keyClick(&e, Qt::Key_Left);
        return;
    }
    QTest::keyClick(&e, Qt::Key_Right);
}

// Runs action on the pop-up once it is open; the caller then opens it.
void whenPopupShows(std::function<void(QWidget*)> action)
{
    // Scheduled before the click because the check runs from the event loop while the pop-up is
    // open; it polls every 10 ms for at most 500 ticks.
    auto* timer = new QTimer;
    auto* remaining = new int(500);
    QObject::connect(timer, &QTimer::timeout, [timer, remaining, action]() {
        QWidget* popup = QApplication::activePopupWidget();
        // The timer and counter are freed together once a pop-up appears or the ticks run out;
        // without a pop-up the action never runs.
        if (popup || --*remaining <= 0) {
            timer->stop();
            timer->deleteLater();
            delete remaining;
            if (popup)
                action(popup);
        }
    });
    timer->start(10);
}

// Clicks the day cell of a date in the calendar, as the user would.
void clickDay(QCalendarWidget* calendar, const QDate& day)
{
    // Selecting the date first makes the view's current index that day's cell, whose centre is
    // then clicked.
    calendar->setSelectedDate(day);
    auto* view = calendar->findChild<QTableView*>();
    QVERIFY(view);
    const QPoint at = view->visualRect(view->currentIndex()).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

class tst_DateEdit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { env.reset(new EditorFixture::Env); }
    void cleanupTestCase() { env.reset(); }
    void typing_data();
    void typing();
    void arrowSteps_data();
    void arrowSteps();
    void unknownPartsFromSetDate();
    void displayFormats_data();
    void displayFormats();
    void typingInDayFirstFormat();
    void emptyFocusedFieldRefusesTyping();
    void wholeDateOverSelection_data();
    void wholeDateOverSelection();
    void shiftArrowsKeepTheSelection();
    void validity_data();
    void validity();
    void julianOnlyDaySurvives();
    void calendarButton();
    void calendarOpensOnStoredDate_data();
    void calendarOpensOnStoredDate();
    void currentDateBox_data();
    void currentDateBox();
    void pickedDayMarksTheField();

private:
    std::unique_ptr<CDateEdit> editor(const QString& format = QStringLiteral("YYYY/MM/DD"))
    {
        // The editor gets the control flag by pointer; its last two arguments are null.
        std::unique_ptr<CDateEdit> e(new CDateEdit(env->settings->resourcesFolder, &control, nullptr, nullptr));
        e->setDisplayFormat(format);
        e->resize(160, 24);
        return e;
    }
    bool control = false;
    std::unique_ptr<EditorFixture::Env> env;
};

void tst_DateEdit::typing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("cursor");
    // The text right after the edit: it stands as typed when the edit fits the parts, and reverts
    // to the old text when refused.
    QTest::addColumn<QString>("shown");       // right after typing
    QTest::addColumn<QString>("afterLeaving"); // once the cursor is in another part
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("unknown");     // parts marked unknown: "y", "m", "d"
    QTest::addColumn<int>("packedValue");

    const QDate start(2013, 2, 5);
    // The starting date's packed value, expected whenever an edit leaves the stored date alone.
    const int startPacked = 2013 * 65536 + 2 * 256 + 5;
    QTest::newRow("day changed") << "2013/02/06" << 10 << "2013/02/06" << "2013/02/06" << QDate(2013, 2, 6) << ""
                                 << 2013 * 65536 + 2 * 256 + 6;
    QTest::newRow("one-digit month stands until left")
        << "2013/2/06" << 6 << "2013/2/06" << "2013/02/06" << QDate(2013, 2, 6) << "" << 2013 * 65536 + 2 * 256 + 6;
    // A year typed as 13 stays year 13 and is padded to 0013 once the cursor leaves the part.
    QTest::newRow("two-digit year is year 13") << "13/02/05" << 2 << "13/02/05" << "0013/02/05" << QDate(13, 2, 5) << ""
                                               << 13 * 65536 + 2 * 256 + 5;
    // An empty day keeps the stored day 5 until another part is entered, which shows it again.
    QTest::newRow("day being typed") << "2013/02/" << 8 << "2013/02/" << "2013/02/05" << start << "" << startPacked;
    // "-" marks the day unknown: the date uses day 1 and the packed value has no day.
    QTest::newRow("day unknown") << "2013/02/-" << 9 << "2013/02/-" << "2013/02/-" << QDate(2013, 2, 1) << "d"
                                 << 2013 * 65536 + 2 * 256;
    QTest::newRow("all unknown") << "-/-/-" << 5 << "-/-/-" << "-/-/-" << QDate(2000, 1, 1) << "ymd" << 0;
    // Text that fits the parts but is no date stands while typing and is replaced by the stored
    // date on leaving.
    QTest::newRow("29 February 2013 is no date") << "2013/02/29" << 10 << "2013/02/29" << "2013/02/05" << start << ""
                                                 << startPacked;
    QTest::newRow("30 February is no date") << "2013/02/30" << 10 << "2013/02/30" << "2013/02/05" << start << ""
                                            << startPacked;
    QTest::newRow("no year 0") << "0/02/05" << 1 << "0/02/05" << "2013/02/05" << start << "" << startPacked;
    QTest::newRow("day dropped by the calendar reform")
        << "1582/10/10" << 10 << "1582/10/10" << "2013/02/05" << start << "" << startPacked;
    QTest::newRow("year before the era") << "-500/02/05" << 4 << "-500/02/05" << "-0500/02/05" << QDate(-500, 2, 5)
                                         << "" << -500 * 65536 + 2 * 256 + 5;
    // Out-of-range digits such as day 32 or month 13 are refused at once and the old text comes
    // back.
    QTest::newRow("day 32 refused") << "2013/02/32" << 10 << "2013/02/05" << "2013/02/05" << start << ""
                                    << startPacked;
    QTest::newRow("month 13 refused") << "2013/13/05" << 7 << "2013/02/05" << "2013/02/05" << start << ""
                                      << startPacked;
    QTest::newRow("letter refused") << "2013/02/5x" << 10 << "2013/02/05" << "2013/02/05" << start << ""
                                    << startPacked;
    QTest::newRow("five-digit year refused") << "20131/02/05" << 5 << "2013/02/05" << "2013/02/05" << start << ""
                                             << startPacked;
    QTest::newRow("two parts refused") << "2013/0205" << 9 << "2013/02/05" << "2013/02/05" << start << ""
                                       << startPacked;
    QTest::newRow("four parts refused") << "2013/02/05/" << 11 << "2013/02/05" << "2013/02/05" << start << ""
                                        << startPacked;
    // Deleting everything leaves the text empty and the stored date unchanged.
    QTest::newRow("everything deleted") << "" << 0 << "" << "" << start << "" << startPacked;
}

void tst_DateEdit::typing()
{
    QFETCH(QString, typed);
    QFETCH(int, cursor);
    QFETCH(QString, shown);
    QFETCH(QString, afterLeaving);
    QFETCH(QDate, date);
    QFETCH(QString, unknown);
    QFETCH(int, packedValue);

    auto e = editor();
    e->setDate(2013, 2, 5);
    focusIn(e.get());
    QCOMPARE(e->text(), QStringLiteral("2013/02/05"));
    // The cursor was already in the part being typed.
    const int part = typed.left(cursor).count(QLatin1Char('/'));
    moveCursorTo(*e, part == 0 ? 2 : part == 1 ? 6 : 9);
    const int acceptedCursor = e->cursorPosition();

    typeText(*e, typed, cursor);
    QCOMPARE(e->text(), shown);
    // A refused edit must also put the cursor back where it was before the edit.
    if (shown != typed)
        QCOMPARE(e->cursorPosition(), acceptedCursor);
    QCOMPARE(e->date(), date);
    QCOMPARE(e->yearUnknown, unknown.contains(QLatin1Char('y')));
    QCOMPARE(e->monthUnknown, unknown.contains(QLatin1Char('m')));
    QCOMPARE(e->dayUnknown, unknown.contains(QLatin1Char('d')));
    QCOMPARE(packed(*e), packedValue);

    if (!e->text().isEmpty()) {
        // Leave the part: to the start of the text, or to its end from the year.
        moveCursorTo(*e, part == 0 ? e->text().size() : 0);
    }
    QCOMPARE(e->text(), afterLeaving);
    QCOMPARE(e->date(), date);
}

void tst_DateEdit::arrowSteps_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QString>("expected");

    // Cursor 9 is in the day, 6 in the month and 2 in the year.
    QTest::newRow("day up") << "2013/02/05" << 9 << int(Qt::Key_Up) << 1 << "2013/02/06";
    QTest::newRow("held key steps per repeat") << "2013/02/05" << 9 << int(Qt::Key_Up) << 3 << "2013/02/08";
    QTest::newRow("year up") << "2013/02/05" << 2 << int(Qt::Key_Up) << 1 << "2014/02/05";
    // Stepping never carries into the next month: a step that would pass the month's last day is
    // refused.
    QTest::newRow("no carry past 28 February") << "2013/02/28" << 9 << int(Qt::Key_Up) << 1 << "2013/02/28";
    QTest::newRow("day 31 up refused") << "2013/01/31" << 9 << int(Qt::Key_Up) << 1 << "2013/01/31";
    QTest::newRow("month 12 up refused") << "2013/12/05" << 6 << int(Qt::Key_Up) << 1 << "2013/12/05";
    QTest::newRow("day 01 down stays") << "2013/02/01" << 9 << int(Qt::Key_Down) << 1 << "2013/02/01";
    QTest::newRow("year 1 down: there is no year 0") << "0001/02/05" << 2 << int(Qt::Key_Down) << 1 << "0001/02/05";
    QTest::newRow("unknown part does not move") << "2013/-/05" << 6 << int(Qt::Key_Up) << 1 << "2013/-/05";
    // An empty month steps up to 01.
    QTest::newRow("empty month piece up") << "2013//05" << 5 << int(Qt::Key_Up) << 1 << "2013/01/05";
}

void tst_DateEdit::arrowSteps()
{
    QFETCH(QString, start);
    QFETCH(int, cursor);
    QFETCH(int, key);
    QFETCH(int, presses);
    QFETCH(QString, expected);

    auto e = editor();
    const QStringList parts = start.split(QLatin1Char('/'));
    // With an empty month the date is set with month 2 first, and the empty month is then typed
    // in.
    e->setDate(parts[0].toInt(), parts[1].isEmpty() ? 2 : parts[1].toInt(), parts[2].toInt());
    focusIn(e.get());
    if (parts[1].isEmpty()) {
        // The user emptied the month while the cursor stayed in it.
        moveCursorTo(*e, 6);
        typeText(*e, start, cursor);
        QCOMPARE(e->text(), start);
    } else {
        QCOMPARE(e->text(), start);
        moveCursorTo(*e, cursor);
    }
    // Several presses before a single release stand for a held key, which steps once per repeat.
    for (int i = 0; i < presses; ++i)
        QTest::keyPress(e.get(), Qt::Key(key));
    QTest::keyRelease(e.get(), Qt::Key(key));
    QCOMPARE(e->text(), expected);
}

void tst_DateEdit::unknownPartsFromSetDate()
{
    auto e = editor();
    // A 0 part is unknown: it shows as "-", and the date uses 1 for it.
    e->setDate(2013, 0, 5);
    QCOMPARE(e->text(), QStringLiteral("2013/-/05"));
    QCOMPARE(e->date(), QDate(2013, 1, 5));
    QVERIFY(e->monthUnknown);
    QVERIFY(!e->dayUnknown && !e->yearUnknown);
    e->setDate(0, 0, 0);
    QCOMPARE(e->text(), QStringLiteral("-/-/-"));
    QCOMPARE(packed(*e), 0);
    // The flags run in year, month, day order and keep a part only when true, so here the month
    // becomes unknown.
    e->setDate(QDate(2014, 7, 9), true, false, true);
    QCOMPARE(e->text(), QStringLiteral("2014/-/09"));
    QCOMPARE(e->date(), QDate(2014, 1, 9));
    // A date object that is no date changes nothing.
    e->setDate(QDate());
    QCOMPARE(e->text(), QStringLiteral("2014/-/09"));
}

void tst_DateEdit::displayFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("kept");
    QTest::newRow("day first") << "dd/MM/yyyy" << "05/02/2013" << "DD/MM/YYYY";
    QTest::newRow("month first") << "MM/dd/yyyy" << "02/05/2013" << "MM/DD/YYYY";
    QTest::newRow("year, day, month") << "yyyy/dd/MM" << "2013/05/02" << "YYYY/DD/MM";
    // A format is kept only with three slash-separated parts, each once, and a four-digit year;
    // any other falls back to YYYY/MM/DD and, in these rows, to the text a new editor shows,
    // 2000/01/01.
    QTest::newRow("dots fall back") << "dd.MM.yyyy" << "2000/01/01" << "YYYY/MM/DD";
    QTest::newRow("two-digit year falls back") << "yy/MM/dd" << "2000/01/01" << "YYYY/MM/DD";
    QTest::newRow("a part twice falls back") << "MM/MM/dd" << "2000/01/01" << "YYYY/MM/DD";
    QTest::newRow("four parts fall back") << "yyyy/MM/dd/" << "2000/01/01" << "YYYY/MM/DD";
    QTest::newRow("empty falls back") << "" << "2000/01/01" << "YYYY/MM/DD";
}

void tst_DateEdit::displayFormats()
{
    QFETCH(QString, format);
    QFETCH(QString, shown);
    QFETCH(QString, kept);
    CDateEdit e(env->settings->resourcesFolder);
    QCOMPARE(e.text(), QStringLiteral("2000/01/01")); // a new editor, before any format
    e.setDate(2013, 2, 5);
    e.setDisplayFormat(format);
    QCOMPARE(e.text(), shown);
    QCOMPARE(e.displayFormat(), kept);
    QVERIFY(!e.yearUnknown && !e.monthUnknown && !e.dayUnknown);
}

void tst_DateEdit::typingInDayFirstFormat()
{
    auto e = editor(QStringLiteral("dd/MM/yyyy"));
    e->setDate(2013, 2, 5);
    focusIn(e.get());
    QCOMPARE(e->text(), QStringLiteral("05/02/2013"));
    // Cursor 2 is inside the day, which comes first in this format.
    typeText(*e, QStringLiteral("06/02/2013"), 2);
    QCOMPARE(e->date(), QDate(2013, 2, 6));
    typeText(*e, QStringLiteral("06/-/2013"), 4);
    QVERIFY(e->monthUnknown);
    // The unknown month packs as 0, leaving 2013 * 65536 + 6.
    QCOMPARE(packed(*e), 2013 * 65536 + 6);
}

void tst_DateEdit::emptyFocusedFieldRefusesTyping()
{
    auto e = editor();
    e->setDate(2013, 2, 5);
    e->clear();
    focusIn(e.get());
    // A single key into an empty field is refused, and the stored date is kept.
    QTest::keyClicks(e.get(), QStringLiteral("2"));
    QCOMPARE(e->text(), QString());
    QCOMPARE(e->date(), QDate(2013, 2, 5));
    // A whole date pasted in is taken.
    typeText(*e, QStringLiteral("2015/06/07"), 10);
    QCOMPARE(e->text(), QStringLiteral("2015/06/07"));
    QCOMPARE(e->date(), QDate(2015, 6, 7));
}

void tst_DateEdit::wholeDateOverSelection_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("shown"); // once the editing ends
    QTest::addColumn<int>("packedValue");
    QTest::addColumn<bool>("marked");

    // The packed value of the starting 2000/01/01, expected for every row that is not a date.
    const int old = 2000 * 65536 + 256 + 1;
    const int fifteenth = 1999 * 65536 + 3 * 256 + 15;
    QTest::newRow("month first") << "MM/dd/yyyy" << "03/15/1999" << false << "03/15/1999" << fifteenth << true;
    QTest::newRow("day first") << "dd/MM/yyyy" << "15/03/1999" << false << "15/03/1999" << fifteenth << true;
    QTest::newRow("year first") << "yyyy/MM/dd" << "1999/03/15" << false << "1999/03/15" << fifteenth << true;
    QTest::newRow("year, day, month") << "yyyy/dd/MM" << "1999/15/03" << false << "1999/15/03" << fifteenth << true;
    QTest::newRow("pasted") << "MM/dd/yyyy" << "03/15/1999" << true << "03/15/1999" << fifteenth << true;
    // One-digit parts are taken and padded to two digits once the editing ends.
    QTest::newRow("one-digit parts") << "MM/dd/yyyy" << "3/5/1999" << false << "03/05/1999" << 1999 * 65536 + 3 * 256 + 5
                                     << true;
    QTest::newRow("partial: month unknown") << "MM/dd/yyyy" << "-/15/1999" << false << "-/15/1999"
                                            << 1999 * 65536 + 15 << true;
    QTest::newRow("partial: all unknown") << "dd/MM/yyyy" << "-/-/-" << false << "-/-/-" << 0 << true;
    QTest::newRow("not a date") << "MM/dd/yyyy" << "hello" << false << "01/01/2000" << old << false;
    QTest::newRow("pasted, not a date") << "MM/dd/yyyy" << "1999-03-15" << true << "01/01/2000" << old << false;
    QTest::newRow("no such day") << "MM/dd/yyyy" << "02/30/1999" << false << "01/01/2000" << old << false;
    // Text missing a part is not a whole date, so nothing is taken and the mark stays untouched.
    QTest::newRow("cut short") << "MM/dd/yyyy" << "03/15" << false << "01/01/2000" << old << false;
}

void tst_DateEdit::wholeDateOverSelection()
{
    QFETCH(QString, format);
    QFETCH(QString, typed);
    QFETCH(bool, paste);
    QFETCH(QString, shown);
    QFETCH(int, packedValue);
    QFETCH(bool, marked);

    auto e = editor(format);
    e->setDate(2000, 1, 1);
    CMassEdit::setMark(e.get(), CMassEdit::untouched);
    e->show();
    e->setFocus();
    focusIn(e.get());
    // Ctrl+A must select the whole text, so the typed or pasted text replaces all of it.
    QTest::keyClick(e.get(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(e->selectedText(), e->text());
    if (paste) {
        QApplication::clipboard()->setText(typed);
        QTest::keyClick(e.get(), Qt::Key_V, Qt::ControlModifier);
    } else {
        QTest::keyClicks(e.get(), typed);
    }
    // The text stands as typed while the user is still at it.
    QCOMPARE(e->text(), typed);
    // The new date is taken while typing, before the editing ends.
    QCOMPARE(packed(*e), packedValue);
    QCOMPARE(CMassEdit::mark(e.get()), marked ? CMassEdit::edited : CMassEdit::untouched);

    QFocusEvent out(QEvent::FocusOut);
    // Ending the editing normalises the text, or brings back the old date when the typed text was
    // no date.
    QApplication::sendEvent(e.get(), &out);
    QCOMPARE(e->text(), shown);
    QCOMPARE(packed(*e), packedValue);
    QCOMPARE(CMassEdit::mark(e.get()), marked ? CMassEdit::edited : CMassEdit::untouched);

    // Afterwards the part rules hold again: a refused key changes nothing.
    focusIn(e.get());
    e->setCursorPosition(e->text().size());
    QTest::keyClick(e.get(), Qt::Key_X);
    QCOMPARE(e->text(), shown);
}

void tst_DateEdit::shiftArrowsKeepTheSelection()
{
    auto e = editor(QStringLiteral("MM/dd/yyyy"));
    e->setDate(2013, 2, 5);
    e->show();
    e->setFocus();
    focusIn(e.get());
    // In MM/dd/yyyy, position 5 is right after the day "05", so two Shift+Left presses select just
    // the day.
    e->setCursorPosition(5);
    QTest::keyClick(e.get(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(e.get(), Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(e->selectedText(), QStringLiteral("05"));
    // Typing over the selected day replaces just the day.
    QTest::keyClicks(e.get(), QStringLiteral("20"));
    QCOMPARE(e->text(), QStringLiteral("02/20/2013"));
    QCOMPARE(e->date(), QDate(2013, 2, 20));
}

void tst_DateEdit::validity_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<bool>("valid");
    // From 1582/10/05 to 1582/10/14 are not days; dates before them follow Julian leap years and
    // later ones Gregorian ones.
    QTest::newRow("last Julian day") << 1582 << 10 << 4 << true;
    QTest::newRow("first dropped day") << 1582 << 10 << 5 << false;
    QTest::newRow("last dropped day") << 1582 << 10 << 14 << false;
    QTest::newRow("first Gregorian day") << 1582 << 10 << 15 << true;
    QTest::newRow("Julian leap day in 1500") << 1500 << 2 << 29 << true;
    QTest::newRow("no leap day in 1900") << 1900 << 2 << 29 << false;
    QTest::newRow("leap day in 2000") << 2000 << 2 << 29 << true;
    QTest::newRow("no year 0") << 0 << 1 << 1 << false;
    // Negative years count 1 BC as -1; in these rows -1 and -5 have 29 February and -500 does not.
    QTest::newRow("1 BC is a leap year") << -1 << 2 << 29 << true;
    QTest::newRow("5 BC is a leap year") << -5 << 2 << 29 << true;
    QTest::newRow("500 BC is no leap year") << -500 << 2 << 29 << false;
    QTest::newRow("500 BC") << -500 << 2 << 5 << true;
    QTest::newRow("month 0") << 2013 << 0 << 5 << false;
    QTest::newRow("month 13") << 2013 << 13 << 5 << false;
    QTest::newRow("day 0") << 2013 << 2 << 0 << false;
    QTest::newRow("31 April") << 2013 << 4 << 31 << false;
}

void tst_DateEdit::validity()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(bool, valid);
    QCOMPARE(CDateEdit::isValidDate(year, month, day), valid);

    // Typing the date: a valid one is taken, any other leaves the stored date alone.
    auto e = editor();
    e->setDate(2013, 2, 5);
    focusIn(e.get());
    // The year is padded to four digits before the sign is added, so -500 becomes -0500.
    QString yearText = QString::number(qAbs(year)).rightJustified(4, QLatin1Char('0'));
    if (year < 0)
        yearText.prepend(QLatin1Char('-'));
    const QString text = yearText + QStringLiteral("/%1/%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
    // The cursor sits at the end of the text, so the whole typed date is checked at once.
    typeText(*e, text, text.size());
    if (valid) {
        QCOMPARE(e->year(), year);
        QCOMPARE(e->month(), month);
        QCOMPARE(e->day(), day);
    } else {
        QCOMPARE(e->date(), QDate(2013, 2, 5));
    }
}

void tst_DateEdit::julianOnlyDaySurvives()
{
    auto e = editor();
    e->setDate(1500, 2, 29);
    QCOMPARE(e->text(), QStringLiteral("1500/02/29"));
    QCOMPARE(packed(*e), 1500 * 65536 + 2 * 256 + 29);
    // A year without that day is no date: the step leaves the text as it was.
    focusIn(e.get());
    moveCursorTo(*e, 2);
    // Stepping the year up from 1500 would give a 29 February that year does not have, so the step
    // is refused.
    QTest::keyClick(e.get(), Qt::Key_Up);
    QCOMPARE(e->text(), QStringLiteral("1500/02/29"));
    // 1504 keeps 29 February, so typing it is taken.
    typeText(*e, QStringLiteral("1504/02/29"), 4);
    QCOMPARE(e->year(), 1504);
    QCOMPARE(e->day(), 29);
}

void tst_DateEdit::calendarButton()
{
    auto e = editor();
    e->resize(200, 24);
    e->show();
    // The button is 16 pixels wide at the right edge, 200 - 16 = 184, and one pixel in from top
    // and bottom.
    QCOMPARE(e->calendarButton()->geometry(), QRect(184, 1, 16, 22));
    const QString images = env->settings->resourcesFolder + QStringLiteral("images/");
    QCOMPARE(e->calendarButton()->styleSheet(),
             QStringLiteral("QPushButton {background: #EEEEEE; border: 0px solid #B0B0B0; border-top-left-radius: 0px; "
                            "border-bottom-left-radius: 0px; border-top-right-radius: 4px; border-bottom-right-radius: "
                            "4px; border-left-width: 1px; border-left-style: solid; subcontrol-origin: padding; "
                            "subcontrol-position: top right; width: 15px; image: url(")
                 + images + QStringLiteral("darrow.png); }                             QPushButton:hover {image: url(")
                 + images + QStringLiteral("darrowh.png);}"));
    QVERIFY(QFile::exists(images + QStringLiteral("darrow.png")));
    QVERIFY(QFile::exists(images + QStringLiteral("darrowh.png")));
}

void tst_DateEdit::calendarOpensOnStoredDate_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QDate>("selected");
    QTest::newRow("known date") << 2013 << 2 << 5 << QDate(2013, 2, 5);
    // Unknown parts open the calendar on their placeholder 1.
    QTest::newRow("placeholders of unknown parts") << 2013 << 0 << 0 << QDate(2013, 1, 1);
    // With all parts unknown the editor sets no date, so the calendar keeps its own default,
    // today.
    QTest::newRow("all unknown: the calendar's own choice") << 0 << 0 << 0 << QDate::currentDate();
}

void tst_DateEdit::calendarOpensOnStoredDate()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QDate, selected);
    auto e = editor();
    e->setDate(year, month, day);
    e->show();

    QDate seen;
    QPoint seenAt;
    bool boxShown = true;
    whenPopupShows([&](QWidget* popup) {
        auto* calendar = popup->findChild<QCalendarWidget*>();
        QVERIFY(calendar);
        seen = calendar->selectedDate();
        seenAt = popup->pos();
        // The current-date box exists in the pop-up but is hidden unless currentDateOption is set.
        boxShown = popup->findChild<QCheckBox*>()->isVisible();
        QCOMPARE(popup->size(), calendar->size());
        clickDay(calendar, QDate(2014, 3, 9));
    });
    QTest::mouseClick(e->calendarButton(), Qt::LeftButton);
    QCOMPARE(seen, selected);
    // The pop-up opens just below the editor's bottom-left corner.
    QCOMPARE(seenAt, e->mapToGlobal(QPoint(0, e->height())));
    QVERIFY(!boxShown);
    // Picking a day closes the pop-up and makes all three parts known.
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QCOMPARE(e->text(), QStringLiteral("2014/03/09"));
    QVERIFY(!e->yearUnknown && !e->monthUnknown && !e->dayUnknown);
}

void tst_DateEdit::currentDateBox_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("checkedBefore");
    QTest::addColumn<QString>("shownLabel");
    // An empty label falls back to "Current date".
    QTest::newRow("default label, ticked now") << "" << false << "Current date";
    QTest::newRow("own label, unticked now") << "Today" << true << "Today";
}

void tst_DateEdit::currentDateBox()
{
    QFETCH(QString, label);
    QFETCH(bool, checkedBefore);
    QFETCH(QString, shownLabel);
    auto e = editor();
    e->setDate(2013, 2, 5);
    e->currentDateOption = true;
    e->currentDateChecked = checkedBefore;
    e->currentDateLabel = label;
    e->show();

    QString seenText;
    bool seenChecked = !checkedBefore;
    whenPopupShows([&](QWidget* popup) {
        auto* calendar = popup->findChild<QCalendarWidget*>();
        auto* box = popup->findChild<QCheckBox*>();
        QVERIFY(calendar && box);
        QVERIFY(box->isVisible());
        seenText = box->text();
        seenChecked = box->isChecked();
        // With the box shown the pop-up is 20 pixels taller than the calendar, with the box in
        // that strip, inset 5 pixels from the left.
        QCOMPARE(popup->size(), QSize(calendar->width(), calendar->height() + 20));
        QCOMPARE(box->geometry(), QRect(5, calendar->height(), calendar->width() - 5, 20));
        // Clicking the box flips currentDateChecked; the pop-up is then closed without a day being
        // picked.
        box->click();
        popup->close();
    });
    QTest::mouseClick(e->calendarButton(), Qt::LeftButton);
    QCOMPARE(seenText, shownLabel);
    QCOMPARE(seenChecked, checkedBefore);
    QCOMPARE(e->currentDateChecked, !checkedBefore);
    QCOMPARE(e->text(), QStringLiteral("2013/02/05")); // closed without picking a day
}

void tst_DateEdit::pickedDayMarksTheField()
{
    auto e = editor();
    e->setDate(2013, 2, 5);
    CMassEdit::setMark(e.get(), CMassEdit::untouched);
    e->show();
    e->setFocus();
    focusIn(e.get());
    // The day already shown is no change.
    whenPopupShows([&](QWidget* popup) { clickDay(popup->findChild<QCalendarWidget*>(), QDate(2013, 2, 5)); });
    QTest::mouseClick(e->calendarButton(), Qt::LeftButton);
    QCOMPARE(CMassEdit::mark(e.get()), CMassEdit::untouched);

    whenPopupShows([&](QWidget* popup) { clickDay(popup->findChild<QCalendarWidget*>(), QDate(2013, 2, 20)); });
    QTest::mouseClick(e->calendarButton(), Qt::LeftButton);
    QCOMPARE(e->text(), QStringLiteral("2013/02/20"));
    QCOMPARE(CMassEdit::mark(e.get()), CMassEdit::edited);
    // Focus coming back from the pop-up does not undo it, and the next click finds nothing new.
    focusIn(e.get());
    // The mark is reset by hand so the next click can show whether it finds a change of its own.
    CMassEdit::setMark(e.get(), CMassEdit::untouched);
    // A click in the field after the pop-up has closed finds no new day, so the mark stays
    // untouched.
    QTest::mouseClick(e.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 12));
    QCOMPARE(CMassEdit::mark(e.get()), CMassEdit::untouched);
}

QTEST_MAIN(tst_DateEdit)
#include "tst_dateedit.moc"
