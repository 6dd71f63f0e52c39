/*
 * Checks how each entry-form editor moves its mass-edit mark between off, untouched and edited
 * when the user types, deletes, clicks, opens or escapes a list, or holds Control, and whether it
 * emits signalMouseClickEv on the way. makeEditor builds and shows an editor of a named kind and
 * records which widget carries the mark, which takes keys and which takes clicks. play then
 * replays a named user action on those widgets. The table-driven test crosses each start mark with
 * an action and compares the resulting mark and a signal spy. Further tests cover the grey
 * untouched background, editors built without a flag, the time editor's ready() step and when a
 * combo box opens its list.
 */
#include "combobox.h"
#include "dateedit.h"
#include "editorfixture.h"
#include "lineedit.h"
#include "locationwidget.h"
#include "massedit.h"
#include "ratingwidget.h"
#include "timeedit.h"

#include <QAbstractItemView>
#include <QtTest>

namespace {

// One field editor as the entry form sets it up, with the widgets a test talks to.
struct Editor {
    // makeEditor hands the editor a pointer to this flag, so a test sets it after construction to
    // make the editor see Control as held.
    bool control = false;
    // Owns the editor. The raw pointers below point at it or at its text part, so they are valid
    // only while it lives.
    std::unique_ptr<QWidget> widget;
    QWidget* carrier = nullptr; // the widget whose mark moves
    QWidget* keys = nullptr;    // receives typing
    QWidget* clicks = nullptr;  // receives clicks
    // The object and SIGNAL() string a QSignalSpy watches. The rating kind leaves them unset, so
    // no spy is made and "reported" compares as false.
    QObject* reporter = nullptr;
    QByteArray reportSignal;
    // Set only for the two category kinds. "arrow click" and "highlight escape" dereference it, so
    // the tables play those events only on those kinds.
    CComboBox* combo = nullptr;
    // Left null for the rating kind. "type", "backspace empty" and "arrow up" dereference it
    // without a check; "delete" checks it first.
    QLineEdit* text = nullptr;  // the line edit that holds the text, if any

    void setMark(const QString& mark) { CMassEdit::setMark(carrier, mark); }
};

// Each kind starts with content that play can select, replace or step: "abc", 10:30, three items,
// 2013/02/05 or two stars. With withFlag false a null flag is passed, as a structure editor sample
// has.
std::unique_ptr<Editor> makeEditor(const QString& kind, CAppSettings* settings, bool withFlag = true)
{
    std::unique_ptr<Editor> e(new Editor);
    bool* flag = withFlag ? &e->control : nullptr;
    CAppStyle* style = settings->style;
    if (kind == QLatin1String("line")) {
        auto* w = new CLineEdit(flag, nullptr, nullptr);
        w->setMaxLength(2000);
        style->setWidgetStyle(w, DLG_EDITOR, WT_EDIT);
        w->setText(QStringLiteral("abc"));
        e->widget.reset(w);
        // A line edit is its own mark carrier, key target, click target and signal source.
        e->carrier = e->keys = e->clicks = w;
        e->reporter = w;
        e->reportSignal = SIGNAL(signalMouseClickEv());
        e->text = w;
    } else if (kind == QLatin1String("time")) {
        auto* w = new CTimeEdit(flag, nullptr);
        w->setDisplayFormat(QStringLiteral("HH:mm"));
        style->setWidgetStyle(w, DLG_EDITOR, WT_EDIT);
        w->setTime(QTime(10, 30));
        e->widget.reset(w);
        // The time editor keeps the mark and receives keys, while clicks and the click signal
        // belong to its text part.
        e->carrier = e->keys = w;
        e->clicks = w->textPart();
        e->reporter = w->textPart();
        e->reportSignal = SIGNAL(signalMouseClickEv());
        e->text = w->textPart();
    } else if (kind == QLatin1String("fixed category") || kind == QLatin1String("category")) {
        auto* w = new CComboBox(flag, nullptr, nullptr);
        w->addItems({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
        // Only the plain "category" kind gets writable text. "fixed category" keeps the read-only
        // text that openingTheListFollowsTheMark checks as the default.
        if (kind == QLatin1String("category"))
            w->textPart()->setReadOnly(false);
        style->setWidgetStyle(w, DLG_EDITOR, WT_COMBO);
        e->widget.reset(w);
        e->carrier = e->keys = w;
        e->clicks = w->textPart();
        e->reporter = w->textPart();
        e->reportSignal = SIGNAL(signalMouseClickEv());
        e->combo = w;
        e->text = w->textPart();
    } else if (kind == QLatin1String("date")) {
        // Without a flag the shorter constructor is used, so no flag pointer is passed at all.
        CDateEdit* w = withFlag ? new CDateEdit(settings->resourcesFolder, flag, nullptr, nullptr)
                                : new CDateEdit(settings->resourcesFolder, nullptr);
        w->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
        style->setWidgetStyle(w, DLG_EDITOR, WT_EDIT);
        w->setDate(2013, 2, 5);
        // Delivers a FocusIn event straight to the editor, so its focus handling runs without the
        // window having to gain real focus.
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(w, &in);
        e->widget.reset(w);
        e->carrier = e->keys = e->clicks = w;
        e->reporter = w;
        e->reportSignal = SIGNAL(signalMouseClickEv());
        e->text = w;
    } else if (kind == QLatin1String("rating")) {
        auto* w = new CRatingWidget(flag, nullptr);
        style->setWidgetStyle(w, DLG_EDITOR, WT_RATING);
        // Editable, with a rating of 2, so that a left click sets a different count and a right
        // click has something to change.
        w->editable = true;
        w->rating = 2;
        e->widget.reset(w);
        e->carrier = e->keys = e->clicks = w;
    }
    // 24 pixels high gives the rating 16-pixel stars; 120 pixels holds all five, since the last
    // threshold in tst_ratingwidget is 76.
    e->widget->resize(kind == QLatin1String("rating") ? QSize(120, 24) : QSize(160, 24));
    e->widget->show();
    return e;
}



// The user's actions the table plays on an editor.
void play(Editor* e, const QString& kind, const QString& event)
{
    // Example: for time, the last character of "10:30" is selected, so typing "6" makes "10:36";
    // for date "2013/02/05" becomes "2013/02/06". For a line edit or writable category the whole
    // text is replaced.
    if (event == QLatin1String("type")) {
        // Replace the whole text, or the last character where a part of a date or time is typed.
        if (kind == QLatin1String("line") || kind == QLatin1String("category"))
            e->text->selectAll();
        else
            e->text->setSelection(e->text->text().size() - 1, 1);
        // Sent to the key widget rather than the text part, so the keys pass through the editor's
        // own key handling.
        QTest::keyClicks(e->keys, QStringLiteral("6"));
    } else if (event == QLatin1String("delete")) {
        // At the end of the text: nothing is deleted, only the key counts.
        if (e->text)
            e->text->end(false);
        QTest::keyClick(e->keys, Qt::Key_Delete);
    } else if (event == QLatin1String("backspace empty")) {
        // Backspace in an empty text has nothing to remove. The rows check whether the key alone
        // counts as an edit.
        e->text->clear();
        QTest::keyClick(e->keys, Qt::Key_Backspace);
    } else if (event == QLatin1String("click")) {
        EditorFixture::press(e->clicks, Qt::LeftButton);
    } else if (event == QLatin1String("right click")) {
        EditorFixture::press(e->clicks, Qt::RightButton);
    } else if (event == QLatin1String("arrow click")) {
        // Pressed 6 pixels inside the right edge at mid-height to hit the drop-down arrow. The
        // popup is checked and then hidden, so a later event or test does not see it open.
        EditorFixture::press(e->combo, Qt::LeftButton, QPoint(e->combo->width() - 6, e->combo->height() / 2));
        QVERIFY(e->combo->view()->isVisible());
        e->combo->hidePopup();
    } else if (event == QLatin1String("arrow up")) {
        // Puts the cursor after the first character, so Up acts on the leading part of the text
        // rather than at its end.
        e->text->setCursorPosition(1);
        QTest::keyClick(e->keys, Qt::Key_Up);
    } else if (event == QLatin1String("highlight escape")) {
        e->combo->showPopup();
        QAbstractItemView* view = e->combo->view();
        // Highlights the third item and then leaves with Escape. The rows expect this to count as
        // an edit from untouched, with or without Control.
        view->setCurrentIndex(view->model()->index(2, 0));
        QTest::keyClick(view, Qt::Key_Escape);
        QVERIFY(!view->isVisible());
    }
}

} // namespace

class tst_MassEdit : public QObject
{
    Q_OBJECT
private slots:
    // One environment for all test functions; makeEditor takes its settings and style from it.
    void initTestCase() { env.reset(new EditorFixture::Env); }
    void cleanupTestCase() { env.reset(); }
    void markFollowsUserEvents_data();
    void markFollowsUserEvents();
    void untouchedLooksGrey_data();
    void untouchedLooksGrey();
    void samplesWithoutFlagStayPlain_data();
    void samplesWithoutFlagStayPlain();
    void timeEditorMarksEveryChangeUntilReady();
    void openingTheListFollowsTheMark();

private:
    std::unique_ptr<EditorFixture::Env> env;
};

void tst_MassEdit::markFollowsUserEvents_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("control");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("reported");

    // Short names for the three marks, so each add() call below fits on one line.
    const QString f = CMassEdit::off, t = CMassEdit::untouched, e = CMassEdit::edited;
    // One call, three rows: the outcome from each start mark. "reported" is whether the editor
    // emitted signalMouseClickEv in mass edit; outside it nothing is ever reported.
    auto add = [&](const char* kind, const char* event, bool control, const QString& fromFalse,
                   const QString& fromTrue, const QString& fromEdited, bool reported) {
        // Example: add("line", "click", true, f, t, t, true) gives three rows: from off the mark
        // stays off; from untouched it stays untouched; from edited it becomes untouched. The
        // signal is reported only for the last two, because a start of off never reports.
        const QString starts[3] = {f, t, e};
        const QString outcomes[3] = {fromFalse, fromTrue, fromEdited};
        for (int i = 0; i < 3; ++i)
            QTest::addRow("%s, %s%s, from %s", kind, event, control ? " with control" : "", qPrintable(starts[i]))
                << QString::fromLatin1(kind) << starts[i] << QString::fromLatin1(event) << control << outcomes[i]
                << (reported && i > 0);
    };

    add("line", "type", false, f, e, e, true);
    add("line", "type", true, f, e, e, true); // typing ignores Control
    add("line", "delete", false, f, e, e, true);
    // Delete with Control held leaves an untouched line untouched, and the click signal is not
    // emitted.
    add("line", "delete", true, f, t, e, false);
    add("line", "backspace empty", false, f, e, e, true);
    add("line", "backspace empty", true, f, t, e, false);
    add("line", "click", false, f, t, e, false);
    // Control+click takes an edited mark back to untouched: the reset that the other kinds repeat.
    add("line", "click", true, f, t, t, true);
    add("line", "right click", true, f, t, e, false);

    add("time", "type", false, e, e, e, true); // any change marks, also outside mass edit
    add("time", "type", true, f, e, e, true);  // the text part's typing rule still marks
    add("time", "arrow up", false, e, e, e, false);
    add("time", "arrow up", true, f, t, e, false);
    add("time", "delete", false, f, t, e, false); // the text part has no mark of its own
    add("time", "click", false, f, t, e, false);
    add("time", "click", true, f, t, t, true);
    add("time", "right click", true, f, t, e, false);

    add("fixed category", "type", false, f, t, e, false); // read-only text
    add("fixed category", "delete", false, f, t, e, false);
    add("fixed category", "highlight escape", false, f, e, e, true);
    add("fixed category", "highlight escape", true, f, e, e, true);
    add("fixed category", "click", true, f, t, t, true);
    add("fixed category", "arrow click", false, f, t, e, false); // opening alone is no change
    // Even with Control held, opening the list only resets an edited mark; it never marks.
    add("fixed category", "arrow click", true, f, t, t, false);
    add("fixed category", "right click", true, f, t, e, false);

    add("category", "type", false, f, e, e, true);
    add("category", "type", true, f, e, e, true);
    add("category", "backspace empty", false, f, t, e, false);
    add("category", "highlight escape", false, f, e, e, true);
    add("category", "click", false, f, t, e, false);
    add("category", "click", true, f, t, t, true);
    add("category", "arrow click", true, f, t, t, false);

    add("date", "type", false, f, e, e, true);
    add("date", "type", true, f, e, e, true);
    add("date", "delete", false, f, e, e, true);
    add("date", "delete", true, f, t, e, false);
    add("date", "backspace empty", false, f, e, e, true);
    add("date", "backspace empty", true, f, t, e, false);
    add("date", "click", false, f, t, e, false);
    add("date", "click", true, f, t, t, true);
    add("date", "arrow up", true, f, e, e, true); // a changed text is an edit, Control or not
    add("date", "right click", true, f, t, e, false);

    // A plain click on the stars marks edited. The rating kind has no reporter, so every row here
    // expects no report.
    add("rating", "click", false, f, e, e, false);
    add("rating", "click", true, f, t, t, false);
    add("rating", "right click", false, f, t, e, false);
    add("rating", "right click", true, f, t, e, false);
}

void tst_MassEdit::markFollowsUserEvents()
{
    QFETCH(QString, kind);
    QFETCH(QString, start);
    QFETCH(QString, event);
    QFETCH(bool, control);
    QFETCH(QString, expected);
    QFETCH(bool, reported);

    std::unique_ptr<Editor> e = makeEditor(kind, env->settings.get());
    // The start mark is set and the spy made before Control is raised, so only the played event
    // can change the mark or emit.
    e->setMark(start);
    std::unique_ptr<QSignalSpy> spy;
    if (e->reporter)
        spy.reset(new QSignalSpy(e->reporter, e->reportSignal.constData()));
    e->control = control;
    play(e.get(), kind, event);
    // A QVERIFY inside play only returns from play. The test stops here so that it does not
    // compare after a failed step.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(CMassEdit::mark(e->carrier), expected);
    // A missing spy, as with the rating kind, counts as not reported.
    QCOMPARE(spy && spy->count() > 0, reported);
}

void tst_MassEdit::untouchedLooksGrey_data()
{
    QTest::addColumn<QString>("kind");
    // Each kind is drawn with all three marks; only untouched may look grey.
    for (const char* kind : {"line", "time", "fixed category", "category", "date", "rating"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void tst_MassEdit::untouchedLooksGrey()
{
    QFETCH(QString, kind);
    std::unique_ptr<Editor> e = makeEditor(kind, env->settings.get());
    // Left of the buttons and arrows that some editors have at their right edge.
    const int fromRight = 30;
    // The sampled point is 30 pixels from the right edge, left of any buttons or arrows the editor
    // draws there.
    e->setMark(CMassEdit::off);
    QVERIFY(!EditorFixture::isGrey(EditorFixture::backgroundOf(e->widget.get(), fromRight)));
    e->setMark(CMassEdit::untouched);
    QVERIFY(EditorFixture::isGrey(EditorFixture::backgroundOf(e->widget.get(), fromRight)));
    e->setMark(CMassEdit::edited);
    QVERIFY(!EditorFixture::isGrey(EditorFixture::backgroundOf(e->widget.get(), fromRight)));
}

void tst_MassEdit::samplesWithoutFlagStayPlain_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("marked"); // carries a mark although it has no flag
    for (const char* kind : {"line", "fixed category", "date", "rating"})
        for (const char* event : {"click", "right click", "delete", "highlight escape", "arrow click"})
            for (bool marked : {false, true}) {
                // "highlight escape" and "arrow click" need a combo, so they are skipped for the
                // other kinds. This gives 10 rows for fixed category and 6 for each other kind, 28
                // in all.
                const bool combo = QLatin1String(kind) == QLatin1String("fixed category");
                if (!combo && (QLatin1String(event) == QLatin1String("highlight escape")
                               || QLatin1String(event) == QLatin1String("arrow click")))
                    continue;
                QTest::addRow("%s, %s%s", kind, event, marked ? ", marked" : "")
                    << QString::fromLatin1(kind) << QString::fromLatin1(event) << marked;
            }
}

void tst_MassEdit::samplesWithoutFlagStayPlain()
{
    // Structure editor samples have no flag; no event may reach for it. With no mark the
    // editors behave as their Qt bases and set none.
    QFETCH(QString, kind);
    QFETCH(QString, event);
    QFETCH(bool, marked);
    std::unique_ptr<Editor> e = makeEditor(kind, env->settings.get(), false);
    // A marked sample starts edited: without a flag no click can be a Control+click that resets it.
    if (marked)
        e->setMark(CMassEdit::edited);
    // With a null flag the editor has no Control state to read. The events must still work and
    // must leave the mark as it was.
    play(e.get(), kind, event);
    if (QTest::currentTestFailed())
        return;
    // An unmarked sample must come out with no mark; a marked one keeps edited.
    QCOMPARE(CMassEdit::mark(e->carrier), marked ? CMassEdit::edited : QString());
}

void tst_MassEdit::timeEditorMarksEveryChangeUntilReady()
{
    bool control = false;
    CTimeEdit editor(&control, nullptr);
    // The property is written directly instead of through setMark, as the entry form does it.
    editor.setProperty(CMassEdit::propertyName, CMassEdit::off);
    editor.setTime(QTime(8, 15));
    // Even outside mass edit, a time change marks edited.
    QCOMPARE(CMassEdit::mark(&editor), CMassEdit::edited);

    // Loading in mass edit: the entry form sets "true", writes the time and calls ready().
    editor.setProperty(CMassEdit::propertyName, CMassEdit::untouched);
    editor.setTime(QTime(9, 0));
    QCOMPARE(CMassEdit::mark(&editor), CMassEdit::edited);
    // ready() turns the edited mark left by loading back into untouched.
    editor.ready();
    QCOMPARE(CMassEdit::mark(&editor), CMassEdit::untouched);
    // ready() outside mass edit leaves the mark alone.
    editor.setProperty(CMassEdit::propertyName, CMassEdit::off);
    editor.ready();
    QCOMPARE(CMassEdit::mark(&editor), CMassEdit::off);

    control = true;
    editor.setProperty(CMassEdit::propertyName, CMassEdit::untouched);
    editor.setTime(QTime(9, 30));
    // With Control held, a time change keeps untouched.
    QCOMPARE(CMassEdit::mark(&editor), CMassEdit::untouched);
}

void tst_MassEdit::openingTheListFollowsTheMark()
{
    bool control = false;
    CComboBox combo(&control, nullptr, nullptr);
    combo.addItems({QStringLiteral("One"), QStringLiteral("Two")});
    combo.resize(120, 24);
    combo.show();
    // A combo built this way is editable with read-only text, which is the state the first four
    // cases use.
    QVERIFY(combo.isEditable());
    QVERIFY(combo.textPart()->isReadOnly());

    struct Case {
        QString mark;
        bool readOnly;
        bool opens;
    };
    // Read-only text with no mark or off opens the list; untouched or edited keeps it shut;
    // writable text never opens it here.
    const Case cases[] = {{QString(), true, true},
                          {CMassEdit::off, true, true},
                          {CMassEdit::untouched, true, false},
                          {CMassEdit::edited, true, false},
                          {QString(), false, false}};
    for (const Case& c : cases) {
        // A null mark clears the property with an empty QVariant rather than storing an empty
        // string.
        combo.setProperty(CMassEdit::propertyName, c.mark.isNull() ? QVariant() : QVariant(c.mark));
        combo.textPart()->setReadOnly(c.readOnly);
        combo.slotOopen();
        QVERIFY2(combo.view()->isVisible() == c.opens, qPrintable(c.mark));
        // Hidden after each case, so the next case's visibility check starts from a closed list.
        combo.hidePopup();
    }
    // A sample without a flag opens whatever its mark says.
    CComboBox sample(nullptr, nullptr, nullptr);
    sample.addItem(QStringLiteral("One"));
    sample.setProperty(CMassEdit::propertyName, CMassEdit::untouched);
    sample.show();
    sample.slotOopen();
    QVERIFY(sample.view()->isVisible());
    sample.hidePopup();
}

QTEST_MAIN(tst_MassEdit)
#include "tst_massedit.moc"
