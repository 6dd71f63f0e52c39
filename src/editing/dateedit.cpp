/*
 * A line edit for dates in a three-part format such as YYYY/MM/DD, where any part may be "-" for
 * unknown, with a drop-down button that opens a calendar. The stored year, month, day and unknown
 * flags are the value. updateDisplay renders them into the text, and calcInput parses the text
 * back part by part, on each edit, arrow step and cursor move. It stores a valid date, keeps a
 * partial entry that may still become one, and otherwise restores lastText. Typing over a
 * selection of two or more characters starts free entry, where the whole text is judged at once
 * until finishFreeEntry ends it. In mass edit the holder widget carries a mark that edits set to
 * edited and a modifier click sets to untouched.
 */
#include "dateedit.h"

#include "massedit.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

#include <memory>

namespace {

// Format pieces are upper-cased before they are compared, so these exact strings name the three
// roles.
const QString yearPart = QStringLiteral("YYYY");
const QString monthPart = QStringLiteral("MM");
const QString dayPart = QStringLiteral("DD");

// Decimal digits without the sign: -123 gives 3 and 0 gives 1. The year may have up to four, month
// and day up to two.
int digitCount(qint64 value)
{
    return QString::number(value < 0 ? -value : value).size();
}

} // namespace

// Unlike the two-argument constructor, this one also connects slotEditText, the mass edit marking.
CDateEdit::CDateEdit(QString resourcesFolder, bool* modifierFlag, QWidget* parent, QWidget* massEditHolder)
    : QLineEdit(parent), resources(resourcesFolder), modifier(modifierFlag), holder(massEditHolder)
{
    initial();
    updateDisplay();
    // Parsing runs before marking, so a typed change is judged before it counts as an edit.
    connect(this, &QLineEdit::textEdited, this, &CDateEdit::calcInput);
    // With no holder given, the mark lives on the editor itself.
    if (!holder)
        holder = this;
    connect(this, &QLineEdit::textEdited, this, &CDateEdit::slotEditText);
}

CDateEdit::CDateEdit(QString resourcesFolder, QWidget* parent)
    : QLineEdit(parent), resources(resourcesFolder)
{
    initial();
    updateDisplay();
    connect(this, &QLineEdit::textEdited, this, &CDateEdit::calcInput);
}

void CDateEdit::initial()
{
    // Noted as the selection changes, because once textEdited fires the typed-over selection is
    // gone; editReplacedSelection compares against these values.
    connect(this, &QLineEdit::selectionChanged, this, [this] {
        heldSelectionStart = selectionStart();
        heldSelectionLength = selectedText().size();
        heldSelectionText = text();
    });
    monthUnknown = false;
    dayUnknown = false;
    yearUnknown = false;
    button = new QPushButton(this);
    const QString images = resources + QStringLiteral("images/");
    button->setStyleSheet(
        QStringLiteral("QPushButton {background: #EEEEEE; border: 0px solid #B0B0B0; border-top-left-radius: 0px; "
                       "border-bottom-left-radius: 0px; border-top-right-radius: 4px; border-bottom-right-radius: 4px; "
                       "border-left-width: 1px; border-left-style: solid; subcontrol-origin: padding; "
                       "subcontrol-position: top right; width: 15px; image: url(")
        + images + QStringLiteral("darrow.png); }                             QPushButton:hover {image: url(") + images
        + QStringLiteral("darrowh.png);}"));
    connect(button, &QPushButton::clicked, this, &CDateEdit::onShowCalendar);
}

bool CDateEdit::isValidDate(int year, int month, int day)
{
    // There is no year 0: the year before 1 is -1.
    if (year == 0 || month < 1 || month > 12 || day < 1)
        return false;
    // The days the calendar reform skipped.
    if (year == 1582 && month == 10 && day >= 5 && day <= 14)
        return false;
    // Up to 4 October 1582 the Julian rule applies, later the Gregorian: 1500 counts as a leap
    // year, 1700 does not.
    const bool julian = year < 1582 || (year == 1582 && (month < 10 || (month == 10 && day <= 4)));
    bool leap;
    if (julian) {
        // Without a year 0, 1 BC (year -1) is the leap year before 4 AD.
        const int counted = year < 0 ? year + 1 : year;
        leap = counted % 4 == 0;
    } else {
        leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    }
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int length = (month == 2 && leap) ? 29 : lengths[month - 1];
    return day <= length;
}

QDate CDateEdit::date() const
{
    // Unknown parts give their placeholders here, so an all-unknown date reads as 2000-01-01.
    return QDate(storedYear, storedMonth, storedDay);
}

void CDateEdit::setDisplayFormat(QString newFormat)
{
    // firstDisplay lets a bad format fall back to the default and makes the new text the baseline
    // for refuse.
    freeEntry = false;
    format = newFormat.toUpper();
    firstDisplay = true;
    updateDisplay();
}

void CDateEdit::setDate(QDate value, bool yearKnown, bool monthKnown, bool dayKnown)
{
    // A date object that is no date has no parts to take; the editor keeps what it shows.
    if (!value.isValid() && (yearKnown || monthKnown || dayKnown))
        return;
    freeEntry = false;
    yearUnknown = !yearKnown;
    monthUnknown = !monthKnown;
    dayUnknown = !dayKnown;
    // Unknown parts get the placeholders 2000, 1 and 1, so calcInput always has a number to work
    // with.
    storedYear = yearKnown ? value.year() : 2000;
    storedMonth = monthKnown ? value.month() : 1;
    storedDay = dayKnown ? value.day() : 1;
    updateDisplay();
}

void CDateEdit::setDate(int year, int month, int day)
{
    freeEntry = false;
    // Zero marks a part unknown: (1990, 0, 0) shows as 1990/-/- in YYYY/MM/DD.
    yearUnknown = year == 0;
    monthUnknown = month == 0;
    dayUnknown = day == 0;
    storedYear = yearUnknown ? 2000 : year;
    storedMonth = monthUnknown ? 1 : month;
    storedDay = dayUnknown ? 1 : day;
    updateDisplay();
}

void CDateEdit::updateDisplay()
{
    // With empty parts kept, "YYYY//DD" still gives three pieces, and the empty one fails the
    // length check.
    const QStringList parts = format.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    if (parts.size() != 3) {
        settingDefault();
        return;
    }
    QString built;
    int seen = 0; // one bit per role, so a format naming one part twice is not taken
    for (int i = 0; i < 3; ++i) {
        const QString& piece = parts.at(i);
        // A piece of length 2 or 4 that names no role adds nothing to the text and leaves seen
        // short of 7.
        if (piece.size() != 2 && piece.size() != 4) {
            settingDefault();
            return;
        }
        if (i > 0)
            built += QLatin1Char('/');
        if (piece == yearPart) {
            if (yearUnknown) {
                built += QLatin1Char('-');
            } else {
                const qint64 y = storedYear;
                if (y < 0)
                    built += QLatin1Char('-');
                // E.g. 5 shows as 0005 and -44 as -0044.
                built += QString::number(y < 0 ? -y : y).rightJustified(4, QLatin1Char('0'));
            }
            seen |= 1;
        } else if (piece == monthPart) {
            built += monthUnknown ? QStringLiteral("-")
                                  : QString::number(storedMonth).rightJustified(2, QLatin1Char('0'));
            seen |= 2;
        } else if (piece == dayPart) {
            built += dayUnknown ? QStringLiteral("-") : QString::number(storedDay).rightJustified(2, QLatin1Char('0'));
            seen |= 4;
        }
    }
    // Only a format with each role once gives 7; "YYYY/MM/MM" gives 3.
    if (seen != 7) {
        settingDefault();
        return;
    }
    setText(built);
    // Kept only from a format that rendered; calcInput and readWholeDate take the role of each
    // piece from it.
    formatParts = parts;
    // The first rendering becomes the text that refuse returns to, with the cursor at the start.
    if (firstDisplay) {
        lastText = built;
        setCursorPosition(0);
    }
    firstDisplay = false;
}

void CDateEdit::settingDefault()
{
    monthUnknown = false;
    dayUnknown = false;
    yearUnknown = false;
    // After the first display a bad format changes nothing shown. On the first one the default is
    // taken, and the call below renders it and clears firstDisplay.
    if (!firstDisplay)
        return;
    format = QStringLiteral("YYYY/MM/DD");
    storedYear = 2000;
    storedMonth = 1;
    storedDay = 1;
    updateDisplay();
}

// Puts back the last accepted text and cursor.
void CDateEdit::refuse()
{
    setText(lastText);
    setCursorPosition(lastCursor);
}

bool CDateEdit::editReplacedSelection(const QString& current) const
{
    // One character replaced is ordinary typing; several at once is a new date typed, pasted or
    // cleared over a selection, which the part-by-part rules below would refuse key by key.
    if (heldSelectionLength < 2 || current == heldSelectionText)
        return false;
    const QString head = heldSelectionText.left(heldSelectionStart);
    const QString tail = heldSelectionText.mid(heldSelectionStart + heldSelectionLength);
    // E.g. "2000/01/01" with "01/01" selected: head is "2000/", tail is empty, and typing 2 gives
    // "2000/2", a replaced selection.
    return current.size() >= head.size() + tail.size() && current.startsWith(head) && current.endsWith(tail);
}

bool CDateEdit::readWholeDate(const QString& text, int& year, int& month, int& day, bool& yu, bool& mu,
                              bool& du) const
{
    const QStringList pieces = text.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    // A whole date needs three pieces and a format that has rendered.
    if (pieces.size() != 3 || formatParts.size() != 3)
        return false;
    year = 2000;
    month = 1;
    day = 1;
    yu = mu = du = false;
    for (int i = 0; i < 3; ++i) {
        const QString& piece = pieces.at(i);
        const QString& role = formatParts.at(i);
        const bool unknown = piece == QLatin1String("-");
        // Only the year may carry a leading minus sign.
        const QString digits = role == yearPart && piece.startsWith(QLatin1Char('-')) ? piece.mid(1) : piece;
        const int most = role == yearPart ? 4 : 2;
        bool ok = !digits.isEmpty() && digits.size() <= most;
        for (const QChar c : digits)
            ok = ok && c.isDigit() && c.unicode() < 128;
        if (!unknown && !ok)
            return false;
        // The piece with its sign is read, so "-44" gives -44.
        const int value = unknown ? 0 : piece.toInt();
        if (role == yearPart) {
            yu = unknown;
            if (!unknown)
                year = value;
        } else if (role == monthPart) {
            mu = unknown;
            if (!unknown)
                month = value;
        } else if (role == dayPart) {
            du = unknown;
            if (!unknown)
                day = value;
        }
    }
    // Unknown parts keep their placeholders, so "-/02/30" fails against February 2000.
    return isValidDate(year, month, day);
}

void CDateEdit::beginFreeEntry()
{
    freeEntry = true;
    // The value and mark to return to while the typed text is not yet a date.
    before = {storedYear, storedMonth, storedDay, yearUnknown, monthUnknown, dayUnknown,
              hasMassEdit() ? CMassEdit::mark(holder) : QString()};
}

void CDateEdit::takeFreeEntry()
{
    int year = 0, month = 0, day = 0;
    bool yu = false, mu = false, du = false;
    if (readWholeDate(text(), year, month, day, yu, mu, du)) {
        storedYear = year;
        storedMonth = month;
        storedDay = day;
        yearUnknown = yu;
        monthUnknown = mu;
        dayUnknown = du;
        const bool changed = year != before.year || month != before.month || day != before.day
            || yu != before.yearUnknown || mu != before.monthUnknown || du != before.dayUnknown;
        // The mark is set only once, on the first text that reads as a different date.
        if (changed && hasMassEdit() && CMassEdit::isActive(holder) && CMassEdit::mark(holder) != CMassEdit::edited) {
            CMassEdit::markEdited(holder);
            emit signalMouseClickEv();
        }
        return;
    }
    // Not (or not yet) a date: the value and the mark are what they were before the selection
    // was typed over.
    storedYear = before.year;
    storedMonth = before.month;
    storedDay = before.day;
    yearUnknown = before.yearUnknown;
    monthUnknown = before.monthUnknown;
    dayUnknown = before.dayUnknown;
    // Restored and signalled only when it differs from the mark before.
    if (hasMassEdit() && CMassEdit::mark(holder) != before.mark) {
        CMassEdit::setMark(holder, before.mark);
        emit signalMouseClickEv();
    }
}

void CDateEdit::finishFreeEntry()
{
    if (!freeEntry)
        return;
    freeEntry = false;
    // The text shows the value in full form again: the typed date, or the old one.
    updateDisplay();
    lastText = text();
    // Back at the start and in the first part, so the part rules resume from a known spot.
    lastCursor = 0;
    currentSection = 0;
    setCursorPosition(0);
}

void CDateEdit::calcInput()
{
    const QString current = text();
    // Checked before the held selection is cleared, so the next single keystroke is not judged
    // against a selection that is gone.
    if (!freeEntry && editReplacedSelection(current))
        beginFreeEntry();
    heldSelectionLength = 0;
    if (freeEntry) {
        takeFreeEntry();
        return;
    }
    // An empty text is left as typed; the stored date does not change.
    if (current.isEmpty() || formatParts.size() != 3)
        return;
    cursor = cursorPosition();
    const QStringList pieces = current.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    if (pieces.size() != 3) {
        refuse();
        return;
    }

    // A cursor just before a "/" belongs to the part on its left.
    const int l0 = pieces.at(0).size();
    const int l1 = pieces.at(1).size();
    int section = 2;
    // E.g. "2000/01/15": cursor 0 to 4 is the year, 5 to 7 the month, 8 on the day.
    if (cursor <= l0)
        section = 0;
    else if (cursor <= l0 + l1 + 1)
        section = 1;

    // 64 bits, so an arrow step on the largest typed number cannot overflow.
    qint64 year = 0, month = 0, day = 0;
    bool newYearUnknown = false, newMonthUnknown = false, newDayUnknown = false;
    bool acceptable = true;
    for (int i = 0; i < 3; ++i) {
        const QString& piece = pieces.at(i);
        const bool unknown = piece == QLatin1String("-");
        bool ok = false;
        // "-" and "" both fail to parse and count as 0; only other unparsable text makes the entry
        // unacceptable.
        qint64 value = piece.toInt(&ok, 10);
        if (!ok)
            value = 0;
        if (!ok && !piece.isEmpty() && !unknown)
            acceptable = false;
        // The arrow steps the part the cursor was in on the previous pass: Up adds 1, Down
        // subtracts 1.
        if (i == currentSection && heldArrow)
            value += heldArrow == Qt::Key_Up ? 1 : -1;
        const QString& role = formatParts.at(i);
        if (role == yearPart) {
            year = value;
            newYearUnknown = unknown;
        } else if (role == monthPart) {
            month = value;
            newMonthUnknown = unknown;
        } else if (role == dayPart) {
            day = value;
            newDayUnknown = unknown;
        }
    }
    if (newYearUnknown)
        year = 2000;
    if (newMonthUnknown)
        month = 1;
    if (newDayUnknown)
        day = 1;

    const bool yearFits = digitCount(year) <= 4;
    const bool small = yearFits && digitCount(month) <= 2 && digitCount(day) <= 2;
    // A valid date is stored. A near date such as 2000/02/30 keeps its text but not its value.
    // 2000/13/01, a stepped 12, or letters are refused.
    if (small && isValidDate(int(year), int(month), int(day))) {
        storedYear = int(year);
        storedMonth = int(month);
        storedDay = int(day);
    } else if (!(acceptable && small && month <= 12 && day <= 31)) {
        refuse();
        return;
    }

    // Accepted, as a date or as a date still being typed.
    yearUnknown = newYearUnknown;
    monthUnknown = newMonthUnknown;
    dayUnknown = newDayUnknown;
    // Redrawing pads e.g. "1" to "01", and text not yet a date gives way to the stored one.
    if (section != currentSection || heldArrow) {
        // Leaving a part, or stepping one, shows the stored date in full again.
        const int noted = lastText.size();
        updateDisplay();
        // Moving right, the cursor shifts by the length change: "2000/1/15" becoming "2000/01/15"
        // moves it one further.
        if (cursor > lastCursor)
            cursor += text().size() - noted;
        currentSection = section;
    }
    setCursorPosition(cursor);
    lastCursor = cursor;
    // Only a changed text marks the editor, so cursor moves alone do not count as edits.
    if (text() != lastText)
        slotEditText();
    lastText = text();
}

void CDateEdit::slotEditText()
{
    // A date typed over a selection is marked once it reads as a date, not key by key.
    if (freeEntry || !hasMassEdit() || !CMassEdit::isActive(holder))
        return;
    CMassEdit::markEdited(holder);
    emit signalMouseClickEv();
}

void CDateEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Deleting a selection of several characters starts a new date, which is judged as a whole.
    const bool overSelection = selectedText().size() >= 2;
    // Delete or Backspace on one character, without the modifier and outside free entry, marks the
    // field edited in mass edit.
    if (hasMassEdit() && !isReadOnly() && CMassEdit::isActive(holder)
        && (key == Qt::Key_Delete || key == Qt::Key_Backspace) && !*modifier && !freeEntry && !overSelection) {
        // Clearing an empty field changes no text but still means "clear it in every item".
        CMassEdit::markEdited(holder);
        emit signalMouseClickEv();
    }
    // Enter and the arrows end free entry first; arrows are then swallowed instead of stepping the
    // redrawn date.
    if (freeEntry && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up || key == Qt::Key_Down)) {
        finishFreeEntry();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            event->accept();
            return;
        }
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        // Held until key release, so each auto-repeated press steps again.
        heldArrow = key;
        calcInput();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
    // A selection made with Shift and the arrows stays: the part rules only follow the cursor.
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && !hasSelectedText())
        calcInput();
}

void CDateEdit::keyReleaseEvent(QKeyEvent* event)
{
    heldArrow = 0;
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        event->accept();
        return;
    }
    QLineEdit::keyReleaseEvent(event);
}

void CDateEdit::mousePressEvent(QMouseEvent* event)
{
    if (hasMassEdit()) {
        // Checked before the modifier flag is read, since an editor without mass edit may have
        // none.
        if (event->button() == Qt::LeftButton && CMassEdit::isActive(holder) && *modifier) {
            CMassEdit::markUntouched(holder);
            emit signalMouseClickEv();
        }
        // Emitted on any mouse press when mass edit is present, whether or not the mark changed.
        emit signalPopup();
    }
    QLineEdit::mousePressEvent(event);
    // A plain click moves the cursor, so the part it now sits in is worked out again.
    if (event->button() == Qt::LeftButton && !hasSelectedText())
        calcInput();
}

void CDateEdit::focusInEvent(QFocusEvent* event)
{
    // Whatever the field shows on focus-in is taken as accepted, the text refuse returns to.
    lastText = text();
    QLineEdit::focusInEvent(event);
}

void CDateEdit::focusOutEvent(QFocusEvent* event)
{
    // Free entry ends on leaving, so the text shows the full date again; the cursor and part are
    // reset.
    finishFreeEntry();
    cursor = -1;
    currentSection = 0;
    QLineEdit::focusOutEvent(event);
}

void CDateEdit::resizeEvent(QResizeEvent* event)
{
    // A 16 pixel button at the right edge, 1 pixel in from top and bottom.
    button->setGeometry(width() - 16, 1, 16, height() - 2);
    QLineEdit::resizeEvent(event);
}

void CDateEdit::onShowCalendar()
{
    // The menu owns the calendar and the check box and is freed when this returns.
    std::unique_ptr<QMenu> menu(new QMenu);
    auto* calendar = new QCalendarWidget(menu.get());
    auto* box = new QCheckBox(menu.get());
    box->hide();
    // With every part unknown, or a stored date QDate cannot hold, the calendar opens on its own
    // default day.
    if (!(yearUnknown && monthUnknown && dayUnknown)) {
        const QDate shown = date();
        if (shown.isValid())
            calendar->setSelectedDate(shown);
    }
    calendar->resize(calendar->sizeHint());
    calendar->move(0, 0);
    const QPoint at = mapToGlobal(QPoint(0, height()));
    menu->setFixedSize(calendar->size());
    if (currentDateOption) {
        box->show();
        box->setChecked(currentDateChecked);
        // The check box takes a 20 pixel strip below the calendar.
        menu->setFixedSize(calendar->width(), calendar->height() + 20);
        box->setGeometry(5, calendar->height(), calendar->width() - 5, 20);
        box->setText(currentDateLabel.isEmpty() ? QStringLiteral("Current date") : currentDateLabel);
    }
    QMenu* popup = menu.get();
    connect(calendar, &QCalendarWidget::clicked, this, [this](const QDate& picked) {
        // The pop-up hands the focus back when it closes, and focus-in takes the text as already
        // accepted; so a picked day has to count as an edit here or mass edit would never store it.
        const QString before = text();
        setDate(picked);
        if (text() != before)
            slotEditText();
        lastText = text();
    });
    connect(calendar, &QCalendarWidget::clicked, popup, &QMenu::close);
    menu->exec(at);
    // The check box state outlasts the menu, but only when the option was shown.
    if (currentDateOption)
        currentDateChecked = box->isChecked();
}
