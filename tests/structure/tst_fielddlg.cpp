/*
 * Checks the field-definition dialog that the structure editor opens. Each test function gets
 * fresh folders, settings and an empty collection; open() builds the window, sets the dialog's
 * public members and calls init. The test then drives the controls or calls OnOk, and checks the
 * widgets, the field the dialog writes back and the messages it raised. answer() installs a
 * modal-seam hook that records each message box as "title|text" and clicks its Ok, so OnOk returns
 * instead of blocking; other dialogs go to a callback. cleanup() resets the hooks, then destroys
 * the window, collection, settings and folders in the reverse of their creation.
 */
#include "tefielddlg.h"

#include "appsettings.h"
#include "ccolordialog.h"
#include "datafile.h"
#include "formuladlg.h"
#include "formuladlgwin.h"
#include "infodlg.h"
#include "modalseam.h"
#include "testfolders.h"
#include "textdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

// The six style keys that a shown dialog leaves in a field's props. Tests compare sorted copies,
// so their order here does not matter.
const QStringList styleKeys = {"Title/Font", "Title/Color", "Title/Align", "Edit/Font", "Edit/Color", "Edit/Align"};
// Every type the structure editor offers, and Authors, which it adds for an Authors field.
const QList<int> allTypes = {0, 1, 2, 3, 4, 7, 8, 9, 10, 15, 16, 14, 6, 13};

// Sets only type, ID and title; every other member keeps sdtype's defaults, such as no values, no
// flags and no props.
CDataFile::sdtype makeField(int type, const QString& id, const QString& title = QStringLiteral("Field"))
{
    CDataFile::sdtype field;
    field.type = type;
    field.fieldID = id;
    field.title = title;
    return field;
}

// Takes the list by value, so the caller's list keeps its order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// A linear search for an exact match of the shown text. It returns the first matching row, or -1
// when none matches.
int rowOf(QListWidget* list, const QString& text)
{
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->text() == text)
            return row;
    }
    return -1;
}

} // namespace

class tst_FieldDlg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowAndControls();
    void uniqueIdForANewField_data();
    void uniqueIdForANewField();
    void okChecks_data();
    void okChecks();
    void editingNeverChangesTheId();
    void capabilitiesByType_data();
    void capabilitiesByType();
    void typeAndCatalogueLockedForSomeFields_data();
    void typeAndCatalogueLockedForSomeFields();
    void predefinedPriceResetsTheLook();
    void styleKeysArePresentOnceShown();
    void valuesLinesAreTrimmedAndBlankLinesDropped();
    void categoryTurnedFormulaKeepsItsList();
    void predefinedTagsKeepTheirNames();
    void subDialogs_data();
    void subDialogs();

private:
    // The owned objects are created in init(), in the order folders, settings, collection, and
    // cleanup() destroys them in reverse.
    std::unique_ptr<ZRTest::TestFolders> folders;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<CDataFile> collection;
    std::unique_ptr<CTEFieldDlgWin> win;
    // Borrowed from win and replaced by each open(); it is valid only while win lives.
    CTEFieldDlg* dlg = nullptr;
    // Texts of the boxes answered by answer(), as "title|text", for example "Error|ID already
    // exists!". init() clears it.
    QStringList messages;

    // The dialog as the structure editor opens it: for a new field (ID free to choose) or for an
    // existing one.
    void open(const CDataFile::sdtype& field, bool newField, const QList<QString>& used = {},
              const QList<int>& types = allTypes);
    // Answers message boxes with Ok and remembers their texts; other dialogs through `other`.
    void answer(std::function<void(QDialog*)> other = nullptr);
    // Selects an entry of the predefined list by its text. The check rejects row 0 as well as a
    // missing entry, and a failing QVERIFY returns only from this helper, leaving the caller to
    // run on as a failed test.
    void choose(const QString& listName);
};

// Every test function starts over, so a collection or message list never carries over from the
// previous one.
void tst_FieldDlg::init()
{
    folders.reset(new ZRTest::TestFolders);
    settings.reset(new CAppSettings);
    // The collection has no parent and uses the test's settings, which must outlive it; cleanup()
    // destroys them in that order.
    collection.reset(new CDataFile(nullptr, settings.get(), false));
    messages.clear();
}

void tst_FieldDlg::cleanup()
{
    // The hook lambdas capture this test's state, so they are cleared before anything is destroyed
    // and the next test starts with the default modal behaviour.
    CModalSeam::resetHooks();
    // The window goes before the collection it was built over.
    win.reset();
    collection.reset();
    settings.reset();
    folders.reset();
}

void tst_FieldDlg::open(const CDataFile::sdtype& field, bool newField, const QList<QString>& used,
                        const QList<int>& types)
{
    // Each call builds a new window, and the reset destroys the one from any earlier open() in the
    // same test.
    win.reset(new CTEFieldDlgWin(collection.get(), settings.get(), nullptr));
    dlg = win->fieldDlg;
    // typeList and field are set before init(), whose type box rows follow typeList
    // (windowAndControls counts them).
    dlg->typeList = types;
    dlg->field = field;
    // Only a new field gets the list of IDs already in use; an existing field is opened with the
    // dialog's own default.
    if (newField)
        dlg->usedIds = used;
    dlg->init();
    // For a new field the ID box is enabled and setFieldsData() runs after init(); an existing
    // field keeps the ID box disabled, as windowAndControls checks.
    if (newField) {
        dlg->idEdit->setEnabled(true);
        dlg->setFieldsData();
    }
    win->show();
}

void tst_FieldDlg::answer(std::function<void(QDialog*)> other)
{
    // The hook returns 0 for every dialog. A dialog that is not a message box is left unanswered
    // unless `other` is given.
    CModalSeam::hooks().exec = [this, other](QDialog* dialog) {
        if (auto* box = qobject_cast<CInfoDlgWin*>(dialog)) {
            // Recorded before the click, while the box still shows its text.
            messages << box->windowTitle() + QLatin1Char('|') + box->infoDlg->textLabel->text();
            box->infoDlg->okButton->click();
        } else if (other) {
            other(dialog);
        }
        return 0;
    };
}

void tst_FieldDlg::choose(const QString& listName)
{
    const int row = rowOf(dlg->predefinedList, listName);
    // Row 0 is not accepted, so a name found only in the first row also fails here.
    QVERIFY(row > 0);
    dlg->predefinedList->setCurrentRow(row);
}

// Fixed size, fixed control geometry and type rows of a dialog opened for an existing String
// field.
void tst_FieldDlg::windowAndControls()
{
    open(makeField(CDataFile::ET_STRING, "name"), false);
    QCOMPARE(win->windowTitle(), QStringLiteral("Edit"));
    QCOMPARE(win->size(), QSize(440, 525));
    // Equal minimum and maximum size means the window cannot be resized.
    QCOMPARE(win->minimumSize(), win->maximumSize());
    QVERIFY(win->x() >= 0 && win->y() >= 0);
    // -1 is the result while neither Ok nor a close with acceptance has happened.
    QCOMPARE(dlg->result, -1);
    QVERIFY(!dlg->idEdit->isEnabled());
    QCOMPARE(dlg->okButton->geometry(), QRect(230, 495, 80, 20));
    QCOMPARE(dlg->cancelButton->geometry(), QRect(130, 495, 80, 20));
    QCOMPARE(dlg->valuesEdit->geometry(), QRect(10, 222, 190, 255));
    QCOMPARE(dlg->predefinedList->geometry(), QRect(215, 280, 212, 195));
    QCOMPARE(dlg->previewPicture->geometry(), QRect(215, 105, 212, 150));
    QCOMPARE(dlg->formulaButton->geometry(), QRect(40, 275, 120, 30));
    QCOMPARE(dlg->typeLabel->text(), QStringLiteral("Type:"));
    // Type names are not translated; the rows follow typeList.
    QCOMPARE(dlg->typeBox->count(), allTypes.size());
    // Row 5 of allTypes is code 7, which the dialog lists as "Category".
    QCOMPARE(dlg->typeBox->itemText(5), QStringLiteral("Category"));
    QCOMPARE(dlg->typeBox->currentText(), QStringLiteral("String"));
    // Pairs each title-align row's text with the value-align row's data, so one list checks that
    // both boxes share the order None, Left, Right, Center.
    QStringList rows;
    for (int row = 0; row < dlg->titleAlignBox->count(); ++row)
        rows << dlg->titleAlignBox->itemText(row) + QLatin1Char('=') + dlg->valueAlignBox->itemData(row).toString();
    QCOMPARE(rows, (QStringList{"None=none", "Left=left", "Right=right", "Center=center"}));

    // Escape leaves the window open, and close() leaves the result at -1.
    QTest::keyClick(win.get(), Qt::Key_Escape);
    QVERIFY(win->isVisible());
    win->close();
    QCOMPARE(dlg->result, -1);
}

// Each row gives a proposed ID, the IDs in use, an optional predefined entry to choose, and the ID
// the dialog should show.
void tst_FieldDlg::uniqueIdForANewField_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("used");
    QTest::addColumn<QString>("predefined");
    QTest::addColumn<QString>("expected");

    // Numbering starts at 2: custom and custom2 are taken, so custom3 is proposed.
    QTest::newRow("custom and custom2 taken") << "custom" << QStringList{"custom", "custom2"} << "" << "custom3";
    QTest::newRow("free: kept") << "custom" << QStringList{"name"} << "" << "custom";
    // Choosing the Price entry proposes "price"; that ID is taken, so the dialog shows "price2".
    QTest::newRow("price taken, Price row") << "custom" << QStringList{"price"} << "Price" << "price2";
    // Trailing digits are cut before numbering: "media5" becomes "media", and then "media2".
    QTest::newRow("digits dropped before numbering") << "media5" << QStringList{"media5"} << "" << "media2";
    QTest::newRow("case matters") << "Price" << QStringList{"price"} << "" << "Price";
    // custom and custom2 through custom999 are all taken, so no number is free and the proposed ID
    // stays "custom".
    QStringList all = {"custom"};
    for (int n = 2; n <= 999; ++n)
        all << QStringLiteral("custom%1").arg(n);
    QTest::newRow("all 998 numbers taken: unchanged") << "custom" << all << "" << "custom";
}

void tst_FieldDlg::uniqueIdForANewField()
{
    QFETCH(QString, id);
    QFETCH(QStringList, used);
    QFETCH(QString, predefined);
    QFETCH(QString, expected);
    // Opened as a new field with `used` as the taken IDs.
    open(makeField(CDataFile::ET_STRING, id), true, used);
    if (!predefined.isEmpty())
        choose(predefined);
    // The proposal is both shown in the ID box and written into the field.
    QCOMPARE(dlg->idEdit->text(), expected);
    QCOMPARE(dlg->field.fieldID, expected);

    // "Ok" stores the ID in lower case, which may be the taken one.
    answer();
    dlg->OnOk();
    // Compares the lower-cased ID, as Ok stores it. For the "case matters" row, "Price" becomes
    // "price", which is in used, so an error is raised and the window stays open.
    if (used.contains(expected.toLower())) {
        QCOMPARE(messages, QStringList{"Error|ID already exists!"});
        QCOMPARE(dlg->result, -1);
        QVERIFY(win->isVisible());
    } else {
        QCOMPARE(dlg->result, 0);
    }
}

// Each row gives the typed title and ID, the expected error message (empty when Ok succeeds), and
// the title and ID stored on success.
void tst_FieldDlg::okChecks_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("storedTitle");
    QTest::addColumn<QString>("storedId");

    // Blanks are removed and letters lower-cased: "Price Tag 2" is stored as "pricetag2".
    QTest::newRow("blanks and case dropped") << "Price Tag" << "Price Tag 2" << "" << "Price Tag" << "pricetag2";
    // A whole number, with or without a sign, is rejected, while "12a" in the next row passes
    // because of its letter.
    QTest::newRow("negative number") << "T" << "-12" << "ID should not be a number!" << "" << "";
    QTest::newRow("number") << "T" << "12" << "ID should not be a number!" << "" << "";
    QTest::newRow("digits then a letter") << "T" << "12a" << "" << "T" << "12a";
    // An ID with no letters or digits left is rejected as "Wrong ID!".
    QTest::newRow("punctuation only") << "T" << "#-!.," << "Wrong ID!" << "" << "";
    // IDs are cut to 32 characters: 40 k's are stored as 32.
    QTest::newRow("40 letters") << "T" << QString(40, 'k') << "" << "T" << QString(32, 'k');
    // "Name" lower-cases to "name", which is taken.
    QTest::newRow("taken") << "T" << "Name" << "ID already exists!" << "" << "";
    QTest::newRow("blank title") << "   " << "ok" << "Wrong name!" << "" << "";
    // Titles are cut to 128 characters.
    QTest::newRow("title of 200 characters")
        << QString(200, 'x') << "ok" << "" << QString(128, 'x') << "ok";
    // The title is trimmed and each inner run of blanks collapses to one: "  My   Title " becomes
    // "My Title".
    QTest::newRow("title with runs of blanks") << "  My   Title " << "ok" << "" << "My Title" << "ok";
}

void tst_FieldDlg::okChecks()
{
    QFETCH(QString, title);
    QFETCH(QString, id);
    QFETCH(QString, message);
    QFETCH(QString, storedTitle);
    QFETCH(QString, storedId);
    // Every row opens the same new field with "name" taken, so only the typed texts differ.
    open(makeField(CDataFile::ET_STRING, "custom"), true, {"name"});
    dlg->titleEdit->setText(title);
    dlg->idEdit->setText(id);
    answer();
    // Clicks the button, so the check runs through the button's connection rather than a direct
    // OnOk() call.
    dlg->okButton->click();
    if (message.isEmpty()) {
        QVERIFY(messages.isEmpty());
        QCOMPARE(dlg->result, 0);
        QVERIFY(!win->isVisible());
        QCOMPARE(dlg->field.title, storedTitle);
        QCOMPARE(dlg->field.fieldID, storedId);
    } else {
        QCOMPARE(messages, QStringList{"Error|" + message});
        QCOMPARE(dlg->result, -1);
        QVERIFY(win->isVisible());
        // What the user typed stays for correction.
        QCOMPARE(dlg->idEdit->text(), id);
    }
}

void tst_FieldDlg::editingNeverChangesTheId()
{
    // An existing field: the ID box is disabled, and neither typed text nor a predefined entry may
    // change the ID.
    open(makeField(CDataFile::ET_STRING, "price"), false);
    dlg->idEdit->setText("other");
    // The Est.Value entry still sets the title, as the next checks show.
    choose("Est.Value");
    QCOMPARE(dlg->field.fieldID, QStringLiteral("price"));
    QCOMPARE(dlg->field.title, QStringLiteral("Est.Value"));
    answer();
    dlg->OnOk();
    QCOMPARE(dlg->result, 0);
    QCOMPARE(dlg->field.fieldID, QStringLiteral("price"));
}

// Per type: which controls are enabled, whether the formula button shows, and the preview
// picture's size.
void tst_FieldDlg::capabilitiesByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("values");
    QTest::addColumn<bool>("valueAlign");
    QTest::addColumn<bool>("currency");
    QTest::addColumn<bool>("formula");
    QTest::addColumn<bool>("valueFont");
    QTest::addColumn<bool>("valueColor");
    QTest::addColumn<QSize>("preview");

    // A single-line preview is 210x24 and a multi-line one is 210x145.
    const QSize line(210, 24);
    const QSize box(210, 145);
    // The Tags field's list is shown but not editable.
    QTest::newRow("Number") << 0 << false << true << true << false << true << true << line;
    QTest::newRow("Integer") << 1 << false << true << true << false << true << true << line;
    QTest::newRow("Date") << 2 << false << true << false << false << true << true << line;
    QTest::newRow("String") << 3 << false << true << false << false << true << true << line;
    QTest::newRow("Text") << 4 << false << false << false << false << true << true << box;
    QTest::newRow("Image List") << 6 << false << false << false << false << false << false << box;
    QTest::newRow("Category") << 7 << true << true << false << false << true << true << line;
    QTest::newRow("Fixed Category") << 8 << true << true << false << false << true << true << line;
    QTest::newRow("Tags") << 9 << false << false << false << false << true << true << box;
    QTest::newRow("Rating") << 10 << false << false << false << false << false << true << line;
    // Without a sample editor there is no picture.
    QTest::newRow("Icon") << 11 << true << false << false << false << true << true << QSize(0, 0);
    QTest::newRow("Authors") << 13 << false << false << false << false << true << true << QSize(0, 0);
    QTest::newRow("Formula") << 14 << false << true << true << true << true << true << line;
    QTest::newRow("Location") << 15 << false << false << false << false << true << true << line;
    QTest::newRow("Time") << 16 << false << true << false << false << true << true << line;
}

void tst_FieldDlg::capabilitiesByType()
{
    QFETCH(int, type);
    QFETCH(bool, values);
    QFETCH(bool, valueAlign);
    QFETCH(bool, currency);
    QFETCH(bool, formula);
    QFETCH(bool, valueFont);
    QFETCH(bool, valueColor);
    QFETCH(QSize, preview);

    // Starts from a Category field with two list values and flag bit 1 set, so each switch shows
    // whether the list is kept and whether the currency box gets unchecked.
    CDataFile::sdtype field = makeField(CDataFile::ET_CATEGORY, "kind");
    field.values = {"Red", "Blue"};
    field.flags = 1;
    // Icon stands for the codes without a name of their own in the table.
    open(field, false, {}, allTypes + QList<int>{CDataFile::ET_ICON});
    // The row is found through typeList, so the check does not depend on the rows' order.
    dlg->typeBox->setCurrentIndex(dlg->typeList.indexOf(type));

    QCOMPARE(dlg->valuesEdit->isEnabled(), values);
    // Only the types without a list lose it; Tags keep theirs.
    const bool emptied = !values && type != CDataFile::ET_TAGS;
    QCOMPARE(dlg->valuesEdit->toPlainText().isEmpty(), emptied);
    QCOMPARE(dlg->valueAlignBox->isEnabled(), valueAlign);
    QCOMPARE(dlg->currencyCheck->isEnabled(), currency);
    // Flag bit 1 was set, yet a type without a currency option must show the box unchecked.
    if (!currency)
        QVERIFY(!dlg->currencyCheck->isChecked());
    QCOMPARE(dlg->formulaButton->isVisible(), formula);
    QCOMPARE(dlg->editFontButton->isEnabled(), valueFont);
    QCOMPARE(dlg->editColorButton->isEnabled(), valueColor);
    // The title's controls are there for every type.
    QVERIFY(dlg->titleFontButton->isEnabled() && dlg->titleColorButton->isEnabled());
    QVERIFY(dlg->titleAlignBox->isEnabled());
    // A label without a pixmap returns a null pixmap, whose size is 0x0.
    const QPixmap picture = dlg->previewPicture->pixmap(Qt::ReturnByValue);
    QCOMPARE(picture.size(), preview);
}

void tst_FieldDlg::typeAndCatalogueLockedForSomeFields_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("locked");
    // The Image List and Authors fields, and the field whose ID is "title", lock both the type box
    // and the predefined list; another String field does not.
    QTest::newRow("Image List") << 6 << "images" << true;
    QTest::newRow("Authors") << 13 << "authors" << true;
    QTest::newRow("the title field") << 3 << "title" << true;
    QTest::newRow("another String") << 3 << "name" << false;
}

void tst_FieldDlg::typeAndCatalogueLockedForSomeFields()
{
    QFETCH(int, type);
    QFETCH(QString, id);
    QFETCH(bool, locked);
    open(makeField(type, id), false);
    QCOMPARE(dlg->typeBox->isEnabled(), !locked);
    QCOMPARE(dlg->predefinedList->isEnabled(), !locked);
}

void tst_FieldDlg::predefinedPriceResetsTheLook()
{
    CDataFile::sdtype field = makeField(CDataFile::ET_STRING, "custom");
    // Every style key but Edit/Font and Edit/Color is set, plus a key outside the style set.
    field.props = {{"Title/Font", QFont("Liberation Serif", 20).toString()},
                   {"Title/Color", "#ff0000"},
                   {"Title/Align", "right"},
                   {"Edit/Align", "center"},
                   {"Other", "kept?"}};
    open(field, true, {"custom"});
    // "right" shows as row 2 of None, Left, Right, Center.
    QCOMPARE(dlg->titleAlignBox->currentIndex(), 2);
    // Price also sets Number type, the ID "price" and the currency flag, as the checks below show.
    choose("Price");

    QCOMPARE(dlg->field.title, QStringLiteral("Price"));
    QCOMPARE(dlg->field.type, int(CDataFile::ET_NUMBER));
    QCOMPARE(dlg->field.fieldID, QStringLiteral("price"));
    QCOMPARE(dlg->field.flags & 1, 1);
    QVERIFY(dlg->currencyCheck->isChecked());
    QCOMPARE(dlg->typeBox->currentText(), QStringLiteral("Number"));
    // The entry's empty map replaces the field's, and the refresh reads every style key back.
    QCOMPARE(sorted(dlg->field.props.keys()), sorted(styleKeys));
    for (const QString& key : styleKeys)
        QCOMPARE(dlg->field.props.value(key), QString());
    // The align boxes keep Right and Center even though props now hold empty strings for those
    // keys.
    QCOMPARE(dlg->titleAlignBox->currentIndex(), 2);
    QCOMPARE(dlg->valueAlignBox->currentIndex(), 3);

    answer();
    dlg->OnOk();
    QCOMPARE(dlg->result, 0);
    // Ok keeps the currency flag that the entry set.
    QCOMPARE(dlg->field.flags & 1, 1);
}

void tst_FieldDlg::styleKeysArePresentOnceShown()
{
    // A Rating field with only Edit/Color set. After opening, the other five keys are present and
    // empty, and the set colour is kept.
    CDataFile::sdtype field = makeField(CDataFile::ET_RATING, "stars");
    field.props.insert("Edit/Color", "#00aa00");
    open(field, false);
    QCOMPARE(sorted(dlg->field.props.keys()), sorted(styleKeys));
    QCOMPARE(dlg->field.props.value("Edit/Color"), QStringLiteral("#00aa00"));
    QCOMPARE(dlg->field.props.value("Title/Font"), QString());
    // Nothing chosen shows as black Arial at 12 pixels.
    QCOMPARE(dlg->previewLabel->styleSheet(), QStringLiteral("color:#000000; font-size:12px; font-family:Arial;"));
}

void tst_FieldDlg::valuesLinesAreTrimmedAndBlankLinesDropped()
{
    CDataFile::sdtype field = makeField(CDataFile::ET_CATEGORY, "kind");
    field.values = {"Old"};
    open(field, false);
    QCOMPARE(dlg->valuesEdit->toPlainText().split('\n').first(), QStringLiteral("Old"));
    // "Red", a blank line, "  Green  " and a trailing newline are stored as {"Red", "Green"}.
    dlg->valuesEdit->setPlainText("Red\n\n  Green  \n");
    answer();
    dlg->OnOk();
    QCOMPARE(dlg->field.values, (QVector<QString>{"Red", "Green"}));
}

void tst_FieldDlg::categoryTurnedFormulaKeepsItsList()
{
    CDataFile::sdtype field = makeField(CDataFile::ET_CATEGORY, "kind");
    // The first list value is a formula text, so the switch below shows whether it survives.
    field.values = {"f_price*2", "Blue"};
    open(field, false);
    // The values box empties on switching to Formula, yet Ok stores the old list unchanged.
    dlg->typeBox->setCurrentIndex(dlg->typeList.indexOf(CDataFile::ET_FORMULA));
    QVERIFY(dlg->valuesEdit->toPlainText().isEmpty());
    QVERIFY(dlg->formulaButton->isVisible());
    answer();
    dlg->OnOk();
    QCOMPARE(dlg->field.type, int(CDataFile::ET_FORMULA));
    QCOMPARE(dlg->field.values, (QVector<QString>{"f_price*2", "Blue"}));
}

void tst_FieldDlg::predefinedTagsKeepTheirNames()
{
    open(makeField(CDataFile::ET_STRING, "custom"), true, {"custom"});
    // Genre makes the field a Tags field with a fixed list of names that cannot be edited.
    choose("Genre");
    QCOMPARE(dlg->field.type, int(CDataFile::ET_TAGS));
    QVERIFY(!dlg->valuesEdit->isEnabled());
    // Refreshes of the preview leave the names in place.
    dlg->valueAlignBox->setCurrentIndex(1);
    dlg->typeBox->setCurrentIndex(dlg->typeList.indexOf(CDataFile::ET_TAGS));
    answer();
    dlg->OnOk();
    QCOMPARE(dlg->result, 0);
    QCOMPARE(dlg->field.fieldID, QStringLiteral("genre"));
    // 26 names, from "Adventure" to "War".
    QCOMPARE(dlg->field.values.size(), 26);
    QCOMPARE(dlg->field.values.first(), QStringLiteral("Adventure"));
    QCOMPARE(dlg->field.values.last(), QStringLiteral("War"));
}

void tst_FieldDlg::subDialogs_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<bool>("accept");
    // Five buttons, each accepted and cancelled: ten rows.
    for (const char* which : {"title font", "value font", "title colour", "value colour", "formula"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, Ok").arg(which))) << QString(which) << true;
        QTest::newRow(qPrintable(QStringLiteral("%1, cancelled").arg(which))) << QString(which) << false;
    }
}

void tst_FieldDlg::subDialogs()
{
    QFETCH(QString, which);
    QFETCH(bool, accept);

    // A Formula field with a title colour and a value font of its own; the title font and value
    // colour stay unset.
    CDataFile::sdtype field = makeField(CDataFile::ET_FORMULA, "total");
    field.values = {"f_price*2"};
    field.props = {{"Title/Color", "#123456"}, {"Edit/Font", QFont("Liberation Sans", 15).toString()}};
    // The list of fields that the formula dialog offers; it includes a Price field, which the
    // formula branch looks for.
    QVector<CDataFile::sdtype> working = {makeField(CDataFile::ET_NUMBER, "price", "Price"), field};
    open(field, false);
    // Points at a local vector, which lives only until the end of this test.
    dlg->fields = &working;
    // Taken after init(), so it already holds the style keys that init() added.
    const QMap<QString, QString> props = dlg->field.props;

    QString seenFont;
    QString seenSample;
    QColor seenColour;
    QStringList seenFields;
    bool defaultsHidden = false;
    answer([&](QDialog* dialog) {
        if (auto* text = qobject_cast<CTextDlgWin*>(dialog)) {
            // Family followed by point size, for example "Arial12".
            seenFont = text->textDlg->GetFont().family() + QString::number(text->textDlg->GetFont().pointSize());
            seenSample = text->textDlg->GetText();
            if (accept)
                text->textDlg->SetFont(QFont("Liberation Mono", 18));
            (accept ? text->textDlg->okButton : text->textDlg->cancelButton)->click();
        } else if (auto* colour = qobject_cast<CColorDialog*>(dialog)) {
            // The colour the dialog opened with, read from its spin boxes.
            seenColour = QColor::fromRgb(colour->redBox->value(), colour->greenBox->value(), colour->blueBox->value());
            if (accept) {
                // Sets the colour and then updates the dialog before Ok, so Ok returns #ff8000.
                colour->slotSetColor(QColor("#ff8000"));
                colour->slotUpdate();
            }
            (accept ? colour->okButton : colour->cancelButton)->click();
        } else if (auto* formula = qobject_cast<CFormulaDlgWin*>(dialog)) {
            CFormulaDlg* f = formula->formulaDlg;
            // Both default buttons must be hidden in this use of the formula dialog.
            defaultsHidden = f->setDefaultButton->isHidden() && f->defaultButton->isHidden();
            for (int row = 0; row < f->fieldsList->count(); ++row)
                seenFields << f->fieldsList->item(row)->text();
            QCOMPARE(f->formulaEdit->toPlainText(), QStringLiteral("f_price*2"));
            // Blanks around the text: an accepted dialog must store "f_price*3" trimmed.
            f->formulaEdit->setPlainText("  f_price*3 ");
            (accept ? f->okButton : f->cancelButton)->click();
        }
    });

    QMap<QString, QString> expectedProps = props;
    QVector<QString> expectedValues = {"f_price*2"};
    QString fontKey;
    if (which == "title font") {
        dlg->titleFontButton->click();
        // An unset title font opens as Arial at 12 points with the sample "Example Text".
        QCOMPARE(seenFont, QStringLiteral("Arial12"));
        QCOMPARE(seenSample, QStringLiteral("Example Text"));
        fontKey = "Title/Font";
    } else if (which == "value font") {
        dlg->editFontButton->click();
        // The value font opens as stored in props: Liberation Sans at 15 points.
        QCOMPARE(seenFont, QStringLiteral("Liberation Sans15"));
        fontKey = "Edit/Font";
    } else if (which == "title colour") {
        dlg->titleColorButton->click();
        QCOMPARE(seenColour, QColor("#123456"));
        if (accept)
            expectedProps["Title/Color"] = "#ff8000";
    } else if (which == "value colour") {
        dlg->editColorButton->click();
        // An unset Edit/Color opens as black.
        QCOMPARE(seenColour, QColor(Qt::black));
        if (accept)
            expectedProps["Edit/Color"] = "#ff8000";
    } else {
        dlg->formulaButton->click();
        QVERIFY(defaultsHidden);
        QVERIFY(seenFields.contains("Price"));
        if (accept)
            expectedValues = {"f_price*3"};
    }
    // The font string's exact form is left to QFont. Only its family and size are checked, and
    // then the stored string is copied into the expectation.
    if (!fontKey.isEmpty() && accept) {
        QFont stored;
        QVERIFY(stored.fromString(dlg->field.props.value(fontKey)));
        QCOMPARE(stored.family(), QStringLiteral("Liberation Mono"));
        QCOMPARE(stored.pointSize(), 18);
        expectedProps[fontKey] = dlg->field.props.value(fontKey);
    }
    // A cancelled dialog leaves props and values exactly as they were before the click.
    QCOMPARE(dlg->field.props, expectedProps);
    QCOMPARE(dlg->field.values, expectedValues);
}

QTEST_MAIN(tst_FieldDlg)
#include "tst_fielddlg.moc"
