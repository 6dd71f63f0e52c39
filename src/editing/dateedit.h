#pragma once

#include <QDate>
#include <QLineEdit>
#include <QList>
#include <QString>

class QPushButton;

// Editor of Date fields: a date typed in the collection's date format in which year, month and
// day may each be unknown (shown "-"), with a button that opens a calendar. The value is kept as
// three ints with the unknown marks beside them, because the days this program counts as dates
// (Julian calendar before the 1582 reform) are not all days QDate accepts.
class CDateEdit : public QLineEdit
{
    Q_OBJECT
public:
    // The entry form's editor: modifierFlag is its Control flag, massEditHolder the widget whose
    // mark the editor moves (the editor itself when null).
    CDateEdit(QString resourcesFolder, bool* modifierFlag, QWidget* parent, QWidget* massEditHolder);
    // A sample without mass edit.
    CDateEdit(QString resourcesFolder, QWidget* parent = nullptr);

    // "yyyy/MM/dd" and the like: three parts YYYY, MM and DD in any order and case, separated by
    // "/". Anything else falls back to "YYYY/MM/DD".
    void setDisplayFormat(QString format);

    // The stored date with placeholders (2000, 1, 1) in unknown parts. For a day that only the
    // Julian calendar has, such as 1500-02-29, the QDate is invalid: read year(), month(), day().
    QDate date() const;
    int year() const { return storedYear; }
    int month() const { return storedMonth; }
    int day() const { return storedDay; }

    // A day as this program counts days: Julian calendar up to 4 October 1582, Gregorian from
    // 15 October 1582, no days in between, no year 0, years before the era allowed (-1 is 1 BC).
    static bool isValidDate(int year, int month, int day);

    bool monthUnknown = false;
    bool dayUnknown = false;
    bool yearUnknown = false;
    QString currentDateLabel;
    bool currentDateChecked = false;
    bool currentDateOption = false;

    QPushButton* calendarButton() const { return button; }
    QString displayFormat() const { return format; }

public slots:
    void setDate(QDate date, bool yearKnown = true, bool monthKnown = true, bool dayKnown = true);
    // A part given as 0 is unknown; other values are taken as they are.
    void setDate(int year, int month, int day);

signals:
    void signalMouseClickEv();
    void signalPopup();

protected slots:
    void calcInput();
    void slotEditText();
    void onShowCalendar();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void initial();
    void updateDisplay();
    void settingDefault();
    void refuse();
    bool hasMassEdit() const { return modifier && holder; }

    // A whole date typed or pasted over a selection is read as one text in the display format;
    // until the editing ends (focus out, Return, an arrow step) it stands as typed, and the value
    // is the typed date while it reads as one, else the value from before.
    bool editReplacedSelection(const QString& current) const;
    void beginFreeEntry();
    void takeFreeEntry();
    void finishFreeEntry();
    // Reads a text in the display format; false when it is no date (unknown parts allowed).
    bool readWholeDate(const QString& text, int& year, int& month, int& day, bool& yu, bool& mu, bool& du) const;

    QString resources;
    QPushButton* button = nullptr;
    bool* modifier = nullptr;
    QWidget* holder = nullptr;
    int heldArrow = 0;
    bool firstDisplay = true;
    int storedYear = 0;
    int storedMonth = 0;
    int storedDay = 0;
    int currentSection = 0;
    QString lastText;
    int lastCursor = 0;
    QString format;
    int cursor = -1;
    QList<QString> formatParts;

    // The selection as it stood before the latest edit: the line edit reports a changed selection
    // only after the edit that replaced it.
    int heldSelectionStart = 0;
    int heldSelectionLength = 0;
    QString heldSelectionText;

    bool freeEntry = false;
    struct Before {
        int year = 0;
        int month = 0;
        int day = 0;
        bool yearUnknown = false;
        bool monthUnknown = false;
        bool dayUnknown = false;
        QString mark;
    } before;
};
