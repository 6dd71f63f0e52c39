/*
 * Checks the template editor, which edits a working copy of a collection's fields, pages and boxes
 * and writes it into the collection only on a confirmed Ok. Env, from the structure fixture,
 * supplies the collection, the settings, items and the saved bytes. Editing joins an Env to a
 * Questions object, whose modal-seam hook answers each message box with Ok or Cancel according to
 * `yes` and records "title|text". Tests change workFields, workPages or items directly, call OnOk
 * or the buttons, and compare saved bytes, files decoded by a separate reader, or question texts.
 * The helpers seed one field with sample values, so conversion and deletion questions can be
 * checked against what the grid shows before and after.
 */
#include "ctmpleditor.h"
#include "structurefixture.h"

#include "fieldusage.h"
#include "gridkeys.h"

#include "infodlg.h"
#include "modalseam.h"
#include "tepage.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

using StructureFixture::Env;
using StructureFixture::packedDate;
using StructureFixture::packedTime;

namespace {

// Answers the apply question through the modal seam and remembers what it asked.
struct Questions {
    // Read at each question, so a test may flip it between two OnOk() calls.
    bool yes = true;
    QStringList asked;

    Questions()
    {
        // Only message boxes are answered, returning 0. Any other dialog gets -1 without a click.
        CModalSeam::hooks().exec = [this](QDialog* dialog) {
            auto* box = qobject_cast<CInfoDlgWin*>(dialog);
            if (!box)
                return -1;
            asked << box->windowTitle() + QLatin1Char('|') + box->infoDlg->textLabel->text();
            (yes ? box->infoDlg->okButton : box->infoDlg->cancelButton)->click();
            return 0;
        };
    }
    // Resets the hooks when the object goes, including on an early return from a failing check.
    ~Questions() { CModalSeam::resetHooks(); }
};

// The editor over a collection, with its questions answered.
struct Editing {
    // Declared in this order, so members are destroyed window first, then the hook, then the
    // collection the window was built over.
    Env env;
    Questions questions;
    std::unique_ptr<CTmplEditorWin> win;
    CTmplEditor* editor = nullptr;

    // By default the collection holds a field of every type. With false it starts without fields,
    // for tests that add their own.
    explicit Editing(bool everyType = true)
    {
        if (everyType)
            env.fillEveryType();
    }

    // Each call builds a new window, replacing any earlier one, and init() fills the working copy
    // from the collection as it stands now.
    CTmplEditor* open()
    {
        win.reset(new CTmplEditorWin(env.file.get(), env.settings.get(), nullptr));
        editor = win->editor;
        editor->init();
        return editor;
    }
};

// Values a field of each type may hold, of the kinds a conversion carries and of those it cannot.
QVariantList sampleValues(int type)
{
    using DF = CDataFile;
    // Samples cover values a conversion can carry and ones it cannot. Strings hold texts that read
    // as a number, a word, a date, a time and a place, so each target type gets something to take.
    switch (type) {
    case DF::ET_NUMBER:
        return {2.5, 0.3, 1234567.0};
    case DF::ET_INTEGER:
        return {7, -3};
    case DF::ET_DATE:
        // 01.01.2000 is what a new field gives, and shows like any date.
        return {packedDate(2003, 2, 1), packedDate(2003, 0, 0), packedDate(2000, 1, 1)};
    case DF::ET_STRING:
    case DF::ET_TEXT:
    case DF::ET_CATEGORY:
    case DF::ET_FIXEDCATEGORY:
        return {"12.5", "abc", "01.02.2003", "09:05", "48.8 2.3"};
    case DF::ET_TAGS:
        // Tags values are index lists into the field's names, here a, b and c from
        // addSampledField.
        return {QVariant(QVariantList{0, 2}), QVariant(QVariantList{1})};
    case DF::ET_RATING:
        return {1, 3, 5};
    case DF::ET_LOCATION:
        return {QPointF(48.8566, 2.35222)};
    case DF::ET_TIME:
        return {packedTime(9, 5, 30)};
    case DF::ET_FORMULA:
        return {4.5, -2.0};
    case DF::ET_IMAGELIST:
        return {QVariant(QVariantList{QVariant(QVariantList{1, QStringLiteral("front")})})};
    case DF::ET_AUTHORS:
        return {QStringList{QStringLiteral("Ann")}};
    default:
        // For example Icon, which gets no samples, so its field is checked with only the untouched
        // item.
        return {};
    }
}

// A collection file read back by a reader of its own.
std::unique_ptr<CDataFile> decoded(Env& env, const QByteArray& bytes)
{
    // A separate reader, so the collection under test is never changed by reading a saved copy.
    std::unique_ptr<CDataFile> file(new CDataFile(nullptr, env.settings.get(), false));
    QDataStream stream(bytes);
    // The same stream version that the saved bytes are read with in every test.
    stream.setVersion(QDataStream::Qt_4_8);
    // Any load result but LOAD_OK gives null, which callers check with QVERIFY.
    if (file->load(stream, env->docFolder + QLatin1Char('/'), env->fileName, nullptr) != CDataFile::LOAD_OK)
        return nullptr;
    return file;
}

// Whether an item of a decoded file shows a value in field f: the grid's text of it, anything but
// nothing and the 0 a number, a time or a place shows where nothing was entered. Pictures show as
// pictures, not as text.
bool showsValue(CDataFile* file, CDataFile::slinedata* item, int f)
{
    const CDataFile::sdtype& field = file->doc.fields.at(f);
    // Image lists count pictures; every other type goes through the grid's cell text.
    if (field.type == CDataFile::ET_IMAGELIST)
        return !static_cast<const CDataFile::SDTImageList*>(item->values.at(f))->images.isEmpty();
    // A one-field column built from the field's definition, as the grid would show it.
    CDataFile::snames column;
    column.fieldIndex = f;
    column.type = field.type;
    column.values = field.values;
    const QString text = GridKeys::cellText(file, item, column, false);
    // For example, a location at 0, 0 shows "0; 0" and counts as not shown, while 48.85, 0 counts
    // as shown.
    return !text.isEmpty() && text != QLatin1String("0") && text != QLatin1String("00:00")
           && text != QLatin1String("0; 0");
}

// "(n items hold a value)" as the questions put it.
QString heldText(int count, bool computed)
{
    // heldText(3, true) gives "3 items hold a computed value", heldText(1, false) gives "1 item
    // holds a value", and 0 gives "no item holds a value" either way.
    const QString what = computed ? QStringLiteral("computed value") : QStringLiteral("value");
    if (count == 0)
        return QStringLiteral("no item holds a value");
    return (count == 1 ? QStringLiteral("1 item holds a ") : QStringLiteral("%1 items hold a ").arg(count)) + what;
}

// IDs in field order, which removedFieldsShiftLaterValues compares as a whole list.
QStringList fieldIds(CDataFile* file)
{
    QStringList ids;
    for (const CDataFile::sdtype& field : qAsConst(file->doc.fields))
        ids << field.fieldID;
    return ids;
}

} // namespace

// The types the editor offers, and Authors, which it offers only to Authors fields.
QList<int> offeredTypes()
{
    // A throwaway editor on a fresh Env is built only to read its typeList; the constructor fills
    // it without init(), and the editor is destroyed at the end of the statement.
    Env env;
    return CTmplEditor(env.file.get(), env.settings.get(), nullptr).typeList + QList<int>{CDataFile::ET_AUTHORS};
}

// The field "f" of the given type after a String field "name", an item that keeps what a new
// field gives, and one item per sample value. Tags have their names; formulas work their results
// out of the name, as the reader of the file works them out again; with textResults they give
// a word, a number as text, or nothing.
int addSampledField(Env& env, int type, bool textResults = false)
{
    using DF = CDataFile;
    // "name" is field 0, so the returned index is 1.
    env.addField(DF::ET_STRING, QStringLiteral("name"));
    QVector<QString> values;
    if (type == DF::ET_TAGS)
        values = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    else if (type == DF::ET_FORMULA && textResults)
        values = {QStringLiteral("f_name > 0 ? 'many' : (f_name < 0 ? '12' : '')")};
    else if (type == DF::ET_FORMULA)
        values = {QStringLiteral("f_name*1")};
    const int f = env.addField(type, QStringLiteral("f"), values);
    if (textResults)
        env->doc.fields[f].flags |= 2;
    // This first item is left untouched, so it shows what a new field gives: a date or one star
    // for those types, nothing for the others.
    env.addItem();
    for (const QVariant& sample : sampleValues(type)) {
        CDataFile::slinedata* item = env.addItem();
        env.setValue(item, f, sample);
        // A Formula item gets its sample as the name text, so "f_name*1" computes the sample. With
        // text results, 4.5 gives 'many' and -2.0 gives '12', while the untouched item's empty
        // name gives ''.
        if (type == DF::ET_FORMULA)
            env.setValue(item, 0, sample.toString());
    }
    // The texts are what the window shows once the collection is open.
    if (textResults)
        env->recalcFormulas({});
    return f;
}

// The rest of the question's line that starts with `heading`; null when it has none.
QString questionLine(const QString& question, const QString& heading)
{
    // Question lines are separated by CRLF, and the first line with the heading wins.
    for (const QString& line : question.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(heading))
            return line.mid(heading.size());
    }
    // A null string, so callers can compare it with QString() when no line is expected.
    return QString();
}

class tst_TmplEditor : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function, including those without a Questions object.
    void cleanup() { CModalSeam::resetHooks(); }

    void windowAndControls();
    void cellPacking_data();
    void cellPacking();
    void boxesWriteTheirPlaceIntoTheWorkingCopy();
    void okWithoutChangeKeepsTheCollectionByteIdentical();
    void endingWithoutApplyLeavesTheCollectionUntouched_data();
    void endingWithoutApplyLeavesTheCollectionUntouched();
    void noQuestionWithoutAnOpenCollection();
    void newFieldIsAppendedWithItsDefault();
    void removedFieldsShiftLaterValues();
    void fieldDeletedAndAddedAgainKeepsItsValues();
    void tagsKeepTheCollectionsList();
    void changedDefinitionsReachTheCollection();
    void typeChangeConvertsEveryValue_data();
    void typeChangeConvertsEveryValue();
    void itemsHoldingAValue_data();
    void itemsHoldingAValue();
    void typeChangeNamesTheValuesItDrops_data();
    void typeChangeNamesTheValuesItDrops();
    void formulaFieldIsNamedByItsResults_data();
    void formulaFieldIsNamedByItsResults();
    void deleteQuestionsNameEveryShownValue_data();
    void deleteQuestionsNameEveryShownValue();
    void formulaReadingAChangedFieldIsNamed_data();
    void formulaReadingAChangedFieldIsNamed();
};

void tst_TmplEditor::windowAndControls()
{
    Editing e;
    CTmplEditor* editor = e.open();
    CTmplEditorWin& win = *e.win;
    win.show();

    // Fixed size, close button but no maximize, and result -1 before any button.
    QCOMPARE(win.windowTitle(), QStringLiteral("Template Editor"));
    QCOMPARE(win.size(), QSize(850, 595));
    QCOMPARE(win.minimumSize(), win.maximumSize());
    QVERIFY(win.x() >= 0 && win.y() >= 0);
    QVERIFY(win.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(win.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(editor->result, -1);

    QCOMPARE(editor->canvas->geometry(), QRect(10, 15, 657, 530));
    QCOMPARE(editor->okButton->geometry(), QRect(435, 565, 80, 20));
    QCOMPARE(editor->cancelButton->geometry(), QRect(335, 565, 80, 20));
    QCOMPARE(editor->pageCombo->geometry(), QRect(690, 25, 150, 25));
    QCOMPARE(editor->fieldList->geometry(), QRect(690, 115, 150, 410));
    QCOMPARE(editor->addFieldButton->geometry(), QRect(755, 535, 30, 22));
    QCOMPARE(editor->delPageButton->geometry(), QRect(810, 60, 30, 22));
    QCOMPARE(editor->addPageButton->toolTip(), QStringLiteral("Add"));
    QCOMPARE(editor->delFieldButton->toolTip(), QStringLiteral("Delete"));

    // The offered types leave out Authors.
    QCOMPARE(editor->typeList, (QList<int>{0, 1, 2, 3, 4, 7, 8, 9, 10, 15, 16, 14, 6}));
    QVERIFY(editor->protectedIds.isEmpty());
    QVERIFY(editor->pageIcons.isEmpty());

    // The fixture's collection has two pages, the second named "More".
    QCOMPARE(editor->pageCombo->count(), 2);
    QCOMPARE(editor->pageCombo->itemText(1), QStringLiteral("More"));
    QCOMPARE(editor->pageCombo->currentIndex(), 0);
    // An empty row for no field, then every field but the Icon field, carrying its position.
    QCOMPARE(editor->fieldList->count(), 15);
    QCOMPARE(editor->fieldList->item(0)->text(), QString());
    QCOMPARE(editor->fieldList->item(0)->data(Qt::UserRole).toInt(), -1);
    QCOMPARE(editor->fieldList->item(11)->text(), QStringLiteral("Title of authors"));
    // Row 0 is the empty row and the Icon field (index 10) has no row, so the Authors field at
    // index 11 lands on row 11.
    QCOMPARE(editor->fieldList->item(11)->data(Qt::UserRole).toInt(), 11);

    QStringList menu;
    for (QAction* action : editor->contextMenu->actions())
        menu << (action->isSeparator() ? QStringLiteral("|") : action->text());
    QCOMPARE(menu, (QStringList{"Delete", "Edit", "Copy", "|", "Move to page"}));

    // Neither Escape nor Return closes the window.
    QTest::keyClick(&win, Qt::Key_Escape);
    QTest::keyClick(&win, Qt::Key_Return);
    QVERIFY(win.isVisible());
}

void tst_TmplEditor::cellPacking_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("packed");
    QTest::addColumn<QPoint>("back");
    // Cells are 8 pixels. x/8 goes in the low byte and y/8 in the high byte: (8, 24) gives 1 and
    // 3, packed as 0x0301.
    QTest::newRow("on the grid") << QPoint(8, 24) << 0x0301 << QPoint(8, 24);
    // Division truncates: (15, 31) packs like (8, 24) and unpacks to it.
    QTest::newRow("off the grid: truncated") << QPoint(15, 31) << 0x0301 << QPoint(8, 24);
    QTest::newRow("origin") << QPoint(0, 0) << 0 << QPoint(0, 0);
    // Both bytes are full at 255: 2047 truncates to 255 and unpacks to 2040.
    QTest::newRow("largest") << QPoint(2040, 2047) << 0xFFFF << QPoint(2040, 2040);
}

void tst_TmplEditor::cellPacking()
{
    QFETCH(QPoint, point);
    QFETCH(int, packed);
    QFETCH(QPoint, back);
    QCOMPARE(CTmplEditor::packCells(point.x(), point.y()), packed);
    QCOMPARE(CTmplEditor::unpackCells(packed), back);
}

void tst_TmplEditor::boxesWriteTheirPlaceIntoTheWorkingCopy()
{
    Editing e;
    Env& env = e.env;
    CTmplEditor* editor = e.open();
    const int storedTitlePos = env->doc.fields.at(1).titlePos;
    auto* title = new CTEPageItem(editor->canvas, env.settings.get(), env.file.get(), true);
    // "int" is field 1, which the checks below read from the working copy.
    title->fieldId = QStringLiteral("int");
    title->setGeometry(16, 40, 120, 16);
    auto* box = new CTEPageItem(editor->canvas, env.settings.get(), env.file.get(), false);
    box->fieldId = QStringLiteral("int");
    // A box stopped by its largest size lies off the grid.
    box->setGeometry(20, 59, 131, 30);
    editor->items << title << box;

    // Writes box places into workFields only.
    editor->applyItems();
    const CDataFile::sdtype& field = editor->workFields.at(1);
    QCOMPARE(field.titlePos, 0x0502);
    QCOMPARE(field.titleSize, 0x020F);
    QCOMPARE(field.editorPos, 0x0702);
    QCOMPARE(field.editorSize, 0x0310);
    // Nothing reached the collection.
    QCOMPARE(env->doc.fields.at(1).titlePos, storedTitlePos);
}

void tst_TmplEditor::okWithoutChangeKeepsTheCollectionByteIdentical()
{
    Editing e;
    // Even with nothing changed, Ok asks its question; once it is answered yes, the saved bytes
    // must match these.
    const QByteArray before = e.env.saved();
    CTmplEditor* editor = e.open();
    e.win->show();
    editor->okButton->click();

    QCOMPARE(e.questions.asked,
             QStringList{QStringLiteral("Question|Are You sure?\r\nDo You want to APPLY template changes?")});
    QCOMPARE(editor->result, 0);
    QVERIFY(!e.win->isVisible());
    QCOMPARE(e.env.saved(), before);
}

void tst_TmplEditor::endingWithoutApplyLeavesTheCollectionUntouched_data()
{
    // The three ways to end or stay without applying: Cancel, the window's close button, and Ok
    // with the question declined.
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("close button") << "close";
    QTest::newRow("question declined") << "decline";
}

void tst_TmplEditor::endingWithoutApplyLeavesTheCollectionUntouched()
{
    QFETCH(QString, how);
    Editing e;
    Env& env = e.env;
    const QByteArray before = env.saved();
    e.questions.yes = false;
    CTmplEditor* editor = e.open();
    CTmplEditorWin& win = *e.win;
    // A working copy that differs in every way the apply could show.
    editor->workFields.remove(1);
    editor->workFields[0].type = CDataFile::ET_STRING;
    editor->workFields[2].title = QStringLiteral("Renamed");
    CDataFile::sdtype added;
    added.type = CDataFile::ET_NUMBER;
    added.fieldID = QStringLiteral("added");
    editor->workFields.append(added);
    editor->workPages.removeLast();
    auto* box = new CTEPageItem(editor->canvas, env.settings.get(), env.file.get(), false);
    box->fieldId = QStringLiteral("title");
    box->setGeometry(200, 200, 64, 24);
    editor->items << box;

    win.show();
    if (how == QLatin1String("cancel")) {
        editor->cancelButton->click();
    } else if (how == QLatin1String("close")) {
        win.close();
    } else {
        editor->okButton->click();
        QCOMPARE(e.questions.asked.size(), 1);
        // The editor stays open with its working copy.
        QVERIFY(win.isVisible());
        // One field removed and one added leave 15.
        QCOMPARE(editor->workFields.size(), 15);
    }
    // No ending applies anything, and the result stays -1 for all three.
    QCOMPARE(editor->result, -1);
    QCOMPARE(env.saved(), before);
}

void tst_TmplEditor::noQuestionWithoutAnOpenCollection()
{
    Editing e;
    // With no file name the apply asks nothing, yet still applies: 15 fields become 14.
    e.env->fileName.clear();
    CTmplEditor* editor = e.open();
    editor->workFields.removeLast();
    editor->OnOk();
    QVERIFY(e.questions.asked.isEmpty());
    QCOMPARE(editor->result, 0);
    QCOMPARE(e.env->doc.fields.size(), 14);
}

void tst_TmplEditor::newFieldIsAppendedWithItsDefault()
{
    Editing e;
    Env& env = e.env;
    CTmplEditor* editor = e.open();
    CDataFile::sdtype added;
    added.type = CDataFile::ET_DATE;
    added.title = QStringLiteral("Bought");
    added.fieldID = QStringLiteral("bought");
    // Page 2 must reach the collection with the new field.
    added.page = 2;
    // Placed before an existing field in the working copy, it still goes last.
    editor->workFields.insert(0, added);
    editor->OnOk();

    const int index = env->doc.fields.size() - 1;
    // Fifteen existing fields plus the new one put it at index 15.
    QCOMPARE(index, 15);
    QCOMPARE(env->doc.fields.at(index).fieldID, QStringLiteral("bought"));
    QCOMPARE(env->doc.fields.at(0).fieldID, QStringLiteral("num"));
    QCOMPARE(env->doc.fields.at(index).page, 2);
    QVector<CDataFile::slinedata*> records = env->doc.items;
    // The template item, the defaults for new items, gains the field as well.
    records << env->doc.templateItem;
    for (CDataFile::slinedata* item : qAsConst(records)) {
        QCOMPARE(item->values.size(), 16);
        // A new Date field gives 01.01.2000 in every item.
        QCOMPARE(env.value(item, QStringLiteral("bought")).toInt(), packedDate(2000, 1, 1));
    }
    // Other values stay in place, for example item 2's title.
    QCOMPARE(env.value(env->doc.items.at(2), QStringLiteral("title")).toString(), QStringLiteral("Item 2"));
}

void tst_TmplEditor::removedFieldsShiftLaterValues()
{
    Editing e;
    Env& env = e.env;
    QList<QMap<QString, QString>> before;
    // Texts are keyed by field ID, so after the removal each remaining field can be compared by ID
    // instead of by its shifted index.
    for (CDataFile::slinedata* item : qAsConst(env->doc.items)) {
        QMap<QString, QString> texts;
        for (int f = 0; f < env->doc.fields.size(); ++f)
            texts.insert(env->doc.fields.at(f).fieldID, env->fieldToText(item, f, false));
        before << texts;
    }

    CTmplEditor* editor = e.open();
    // Two fields apart, one of them the first.
    editor->workFields.remove(6);
    editor->workFields.remove(0);
    editor->OnOk();

    QStringList expected = {"int",  "date",   "title", "text",    "images", "fixed", "tags",
                            "rating", "icon", "authors", "formula", "loc",   "time"};
    QCOMPARE(fieldIds(env.file.get()), expected);
    QCOMPARE(env->doc.templateItem->values.size(), 13);
    for (int i = 0; i < env->doc.items.size(); ++i) {
        CDataFile::slinedata* item = env->doc.items.at(i);
        QCOMPARE(item->values.size(), 13);
        for (int f = 0; f < env->doc.fields.size(); ++f)
            QCOMPARE(env->fieldToText(item, f, false), before.at(i).value(env->doc.fields.at(f).fieldID));
    }

    // Deleting every field leaves every item without values.
    editor = e.open();
    editor->workFields.clear();
    editor->OnOk();
    QVERIFY(env->doc.fields.isEmpty());
    for (CDataFile::slinedata* item : qAsConst(env->doc.items))
        QVERIFY(item->values.isEmpty());
}

void tst_TmplEditor::fieldDeletedAndAddedAgainKeepsItsValues()
{
    Editing e;
    Env& env = e.env;
    CTmplEditor* editor = e.open();
    // The Integer field leaves its place and comes back last, retitled and made a String field.
    CDataFile::sdtype again = editor->workFields.takeAt(1);
    again.title = QStringLiteral("Count");
    again.type = CDataFile::ET_STRING;
    editor->workFields.append(again);
    editor->OnOk();

    // Same place, same values, converted to the new type.
    QCOMPARE(env->doc.fields.at(1).fieldID, QStringLiteral("int"));
    QCOMPARE(env->doc.fields.at(1).title, QStringLiteral("Count"));
    QCOMPARE(env->doc.fields.size(), 15);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(env.value(env->doc.items.at(i), QStringLiteral("int")).toString(), QString::number(10 + i));
}

void tst_TmplEditor::tagsKeepTheCollectionsList()
{
    Editing e;
    Env& env = e.env;
    CTmplEditor* editor = e.open();
    // Emptying the Tags field's list in the working copy does not reach the collection, which
    // keeps a, b and c, so the stored index lists keep their meaning.
    editor->workFields[8].values.clear();
    editor->workFields[8].title = QStringLiteral("Labels");
    // A Category field taking a new list takes it.
    editor->workFields[6].values = {QStringLiteral("Green")};
    editor->OnOk();

    // The title change still applies.
    QCOMPARE(env->doc.fields.at(8).values, (QVector<QString>{"a", "b", "c"}));
    QCOMPARE(env->doc.fields.at(8).title, QStringLiteral("Labels"));
    QCOMPARE(env.value(env->doc.items.at(2), QStringLiteral("tags")), QVariant(QVariantList{0, 2}));
    QCOMPARE(env->doc.fields.at(6).values, QVector<QString>{"Green"});
}

void tst_TmplEditor::changedDefinitionsReachTheCollection()
{
    Editing e;
    Env& env = e.env;
    // Set in the collection before opening, to show that the working copy's values for these
    // members are not applied.
    env->doc.fields[3].gridPos = 7;
    env->doc.fields[3].reservedText1 = QStringLiteral("list name");
    CTmplEditor* editor = e.open();
    // The field's boxes leave the canvas, which would otherwise store their places over the ones
    // set here.
    editor->pageCombo->setCurrentIndex(1);
    CDataFile::sdtype& work = editor->workFields[3];
    work.title = QStringLiteral("Name");
    work.page = 2;
    work.titlePos = 0x0102;
    work.editorPos = 0x0302;
    work.titleSize = 0x0210;
    work.editorSize = 0x0310;
    work.flags = 1;
    work.reservedText2 = QStringLiteral("extra");
    work.props.insert(QStringLiteral("Title/Align"), QStringLiteral("right"));
    // Members the apply leaves to the collection.
    work.gridPos = 99;
    work.gridWidth = 300;
    work.reservedText1 = QString();
    // A single page replaces both, so the collection ends with one form named "Only".
    editor->workPages = {{QStringLiteral("Only"), QIcon()}};
    editor->OnOk();

    const CDataFile::sdtype& field = env->doc.fields.at(3);
    QCOMPARE(field.title, QStringLiteral("Name"));
    QCOMPARE(field.page, 2);
    QCOMPARE(field.titlePos, 0x0102);
    QCOMPARE(field.editorPos, 0x0302);
    QCOMPARE(field.titleSize, 0x0210);
    QCOMPARE(field.editorSize, 0x0310);
    QCOMPARE(field.flags, 1);
    QCOMPARE(field.reservedText2, QStringLiteral("extra"));
    QCOMPARE(field.props.value(QStringLiteral("Title/Align")), QStringLiteral("right"));
    QCOMPARE(field.gridPos, 7);
    QCOMPARE(field.gridWidth, 80);
    QCOMPARE(field.reservedText1, QStringLiteral("list name"));
    QCOMPARE(env->doc.forms.size(), 1);
    QCOMPARE(env->doc.forms.at(0).name, QStringLiteral("Only"));
}

void tst_TmplEditor::typeChangeConvertsEveryValue_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("to");
    QTest::addColumn<QVariant>("expected");

    const int maxInt = std::numeric_limits<int>::max();
    const int minInt = std::numeric_limits<int>::min();
    // Halves round upward: 2.5 gives 3 and -2.5 gives -2.
    QTest::newRow("Number 2.5 to Integer") << 0 << QVariant(2.5) << 1 << QVariant(3);
    QTest::newRow("Number -2.5 to Integer") << 0 << QVariant(-2.5) << 1 << QVariant(-2);
    // Out-of-range numbers are clamped to the int limits, and NaN gives 0.
    QTest::newRow("Number 3e10 to Integer: held at the top") << 0 << QVariant(3e10) << 1 << QVariant(maxInt);
    QTest::newRow("Number -3e10 to Integer: held at the bottom") << 0 << QVariant(-3e10) << 1 << QVariant(minInt);
    QTest::newRow("Number NaN to Integer") << 0 << QVariant(std::nan("")) << 1 << QVariant(0);
    // Six significant digits: 1234567 becomes "1.23457e+06".
    QTest::newRow("Number 1234567 to String") << 0 << QVariant(1234567.0) << 3 << QVariant("1.23457e+06");
    // -1 is the value for no date.
    QTest::newRow("Number to Date: no date") << 0 << QVariant(2.5) << 2 << QVariant(-1);
    QTest::newRow("Integer 7 to Number") << 1 << QVariant(7) << 0 << QVariant(7.0);
    // A Rating takes nothing from an Integer, so 7 becomes the default single star.
    QTest::newRow("Integer 7 to Rating: the default") << 1 << QVariant(7) << 10 << QVariant(1);
    // Dates convert to and from text as dd.MM.yyyy.
    QTest::newRow("Date 1 Feb 2003 to String") << 2 << QVariant(packedDate(2003, 2, 1)) << 3 << QVariant("01.02.2003");
    QTest::newRow("String 01.02.2003 to Date") << 3 << QVariant("01.02.2003") << 2 << QVariant(packedDate(2003, 2, 1));
    QTest::newRow("Date without a date to String") << 2 << QVariant(-1) << 3 << QVariant("");
    // A date with an open day and month, or the value 0, gives an empty text.
    QTest::newRow("Date with open day and month to Text") << 2 << QVariant(packedDate(2003, 0, 0)) << 4 << QVariant("");
    QTest::newRow("Date 0 to Text") << 2 << QVariant(0) << 4 << QVariant("");
    QTest::newRow("Date to Time: 00:00") << 2 << QVariant(packedDate(2003, 2, 1)) << 16 << QVariant(0);
    // Seconds are dropped: 09:05:30 shows as "09:05".
    QTest::newRow("Time 09:05:30 to Text") << 16 << QVariant(packedTime(9, 5, 30)) << 4 << QVariant("09:05");
    QTest::newRow("Text 09:05 to Time") << 4 << QVariant("09:05") << 16 << QVariant(packedTime(9, 5, 0));
    // An impossible time gives 0, shown as 00:00.
    QTest::newRow("String 25:99 to Time: 00:00") << 3 << QVariant("25:99") << 16 << QVariant(0);
    // A place becomes "latitude longitude" separated by a blank.
    QTest::newRow("Location to String") << 15 << QVariant(QPointF(48.8566, 2.35222)) << 3
                                        << QVariant("48.8566 2.35222");
    // Extra blanks are skipped and a third part is ignored; with only one part the place is 0, 0.
    QTest::newRow("String with extra blanks to Location") << 3 << QVariant(" 48.8566   2.35222 x ") << 15
                                                         << QVariant(QPointF(48.8566, 2.35222));
    QTest::newRow("String of one part to Location: 0, 0") << 3 << QVariant("48.8566") << 15
                                                         << QVariant(QPointF(0, 0));
    // A number must make up the whole text: "12abc" gives 0.
    QTest::newRow("String 12abc to Number") << 3 << QVariant("12abc") << 0 << QVariant(0.0);
    QTest::newRow("Category 12.5 to Number") << 7 << QVariant("12.5") << 0 << QVariant(12.5);
    QTest::newRow("String abc to Date: no date") << 3 << QVariant("abc") << 2 << QVariant(-1);
    // An impossible day gives no date, like a word does.
    QTest::newRow("String 31.02.2003 to Date: no date") << 3 << QVariant("31.02.2003") << 2 << QVariant(-1);
    // Tags and Authors give nothing to a text type, and a String gives no tags.
    QTest::newRow("Tags to Category: empty") << 9 << QVariant(QVariantList{0, 2}) << 7 << QVariant("");
    // A formula's result converts like a number: 4.5 becomes 5.
    QTest::newRow("Formula result to Integer") << 14 << QVariant(4.5) << 1 << QVariant(5);
    QTest::newRow("Authors to String: empty") << 13 << QVariant(QStringList{"Ann"}) << 3 << QVariant("");
    QTest::newRow("String to Tags: no tags") << 3 << QVariant("a") << 9 << QVariant(QVariantList());
    QTest::newRow("Category to Fixed Category") << 7 << QVariant("Red") << 8 << QVariant("Red");
}

void tst_TmplEditor::typeChangeConvertsEveryValue()
{
    QFETCH(int, from);
    QFETCH(QVariant, value);
    QFETCH(int, to);
    QFETCH(QVariant, expected);

    Editing e(false);
    Env& env = e.env;
    env.addField(CDataFile::ET_STRING, QStringLiteral("name"));
    // The list a and b serves as Tags names or as a Category list, depending on the source type.
    const int field = env.addField(from, QStringLiteral("f"), {QStringLiteral("a"), QStringLiteral("b")});
    CDataFile::slinedata* item = env.addItem();
    env.setValue(item, field, value);
    env.setValue(env->doc.templateItem, field, value);

    CTmplEditor* editor = e.open();
    editor->workFields[field].type = to;
    editor->OnOk();

    QCOMPARE(env->doc.fields.at(field).type, to);
    const QVariant actual = env.value(item, QStringLiteral("f"));
    // Doubles are compared as numbers, not as variants.
    if (expected.type() == QVariant::Double)
        QCOMPARE(actual.toDouble(), expected.toDouble());
    else
        QCOMPARE(actual, expected);
    // An empty text is stored as one, never as a null text: the file holds other bytes for that.
    if (expected.type() == QVariant::String)
        QVERIFY(!actual.toString().isNull());
    // The default of a new item is the new type's own.
    void* fresh = CDataFile::newField(CDataFile::EntryTypes(to));
    QCOMPARE(env.value(env->doc.templateItem, QStringLiteral("f")), StructureFixture::readValue(to, fresh));
    CDataFile::deleteField(fresh, CDataFile::EntryTypes(to));
}

void tst_TmplEditor::itemsHoldingAValue_data()
{
    using DF = CDataFile;
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("held");
    QTest::newRow("number 0") << int(DF::ET_NUMBER) << QVariant(0.0) << false;
    QTest::newRow("number below 0") << int(DF::ET_NUMBER) << QVariant(-0.5) << true;
    QTest::newRow("integer 0") << int(DF::ET_INTEGER) << QVariant(0) << false;
    QTest::newRow("integer") << int(DF::ET_INTEGER) << QVariant(7) << true;
    // No date holds nothing, yet 01.01.2000 does.
    QTest::newRow("no date") << int(DF::ET_DATE) << QVariant(DF::noDate) << false;
    QTest::newRow("01.01.2000, the date a new field gives") << int(DF::ET_DATE) << QVariant(packedDate(2000, 1, 1))
                                                            << true;
    QTest::newRow("date 0") << int(DF::ET_DATE) << QVariant(0) << false;
    QTest::newRow("date") << int(DF::ET_DATE) << QVariant(packedDate(1999, 12, 31)) << true;
    QTest::newRow("empty string") << int(DF::ET_STRING) << QVariant(QString()) << false;
    QTest::newRow("string") << int(DF::ET_STRING) << QVariant(QStringLiteral("x")) << true;
    QTest::newRow("text") << int(DF::ET_TEXT) << QVariant(QStringLiteral("a\nb")) << true;
    QTest::newRow("category") << int(DF::ET_CATEGORY) << QVariant(QStringLiteral("Red")) << true;
    QTest::newRow("fixed category") << int(DF::ET_FIXEDCATEGORY) << QVariant(QStringLiteral("Used")) << true;
    QTest::newRow("no tags") << int(DF::ET_TAGS) << QVariant(QVariantList{}) << false;
    QTest::newRow("tags") << int(DF::ET_TAGS) << QVariant(QVariantList{0}) << true;
    // One star holds a value and 0 stars does not.
    QTest::newRow("one star, the rating a new field gives") << int(DF::ET_RATING) << QVariant(1) << true;
    QTest::newRow("rating 0") << int(DF::ET_RATING) << QVariant(0) << false;
    QTest::newRow("rating") << int(DF::ET_RATING) << QVariant(3) << true;
    QTest::newRow("no authors") << int(DF::ET_AUTHORS) << QVariant(QStringList{}) << false;
    QTest::newRow("authors") << int(DF::ET_AUTHORS) << QVariant(QStringList{QStringLiteral("Ann")}) << true;
    // A result is worked out from other fields; only the item's own formula is its own.
    QTest::newRow("formula result") << int(DF::ET_FORMULA) << QVariant(5.0) << false;
    QTest::newRow("own formula") << int(DF::ET_FORMULA) << QVariant(QStringLiteral("f_num*2")) << true;
    // Only 0, 0 counts as empty; 48.85, 0 holds a value.
    QTest::newRow("location at 0, 0") << int(DF::ET_LOCATION) << QVariant(QPointF(0, 0)) << false;
    QTest::newRow("location on the meridian") << int(DF::ET_LOCATION) << QVariant(QPointF(48.85, 0)) << true;
    QTest::newRow("time 0") << int(DF::ET_TIME) << QVariant(0) << false;
    QTest::newRow("time") << int(DF::ET_TIME) << QVariant(packedTime(9, 5, 0)) << true;
    QTest::newRow("no pictures") << int(DF::ET_IMAGELIST) << QVariant(QVariantList{}) << false;
    QTest::newRow("pictures") << int(DF::ET_IMAGELIST)
                              << QVariant(QVariantList{QVariant(QVariantList{1, QStringLiteral("front")})}) << true;
    // Icon 0 holds nothing.
    QTest::newRow("no icon") << int(DF::ET_ICON) << QVariant(0) << false;
    QTest::newRow("icon") << int(DF::ET_ICON) << QVariant(4) << true;
}

// What the questions before a field goes count: items that show a value, whoever put it there.
void tst_TmplEditor::itemsHoldingAValue()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(bool, held);
    Env env;
    const int f = env.addField(type, QStringLiteral("f"));
    CDataFile::slinedata* untouched = env.addItem();
    CDataFile::slinedata* item = env.addItem();
    // An item's own formula and an icon are written straight into the value structs.
    if (type == CDataFile::ET_FORMULA && value.type() == QVariant::String)
        static_cast<CDataFile::SDTFormula*>(item->values[f])->formula = value.toString();
    else if (type == CDataFile::ET_ICON)
        static_cast<CDataFile::SDTIcon*>(item->values[f])->iconId = value.toInt();
    else
        env.setValue(item, f, value);

    // A new field shows a date and one star in every item; it leaves the other types empty.
    const bool defaultShown = type == CDataFile::ET_DATE || type == CDataFile::ET_RATING;
    QCOMPARE(CFieldUsage::holdsValue(untouched->values.at(f), type), defaultShown);
    QCOMPARE(CFieldUsage::holdsValue(item->values.at(f), type), held);
    // The count adds the untouched item for Date and Rating. For example, a Date holding a value
    // gives 2, and a Number 0 gives 0.
    QCOMPARE(CFieldUsage::itemsHoldingValue(env.file.get(), QStringLiteral("f")), int(held) + int(defaultShown));
    // An ID that names no field counts 0 items.
    QCOMPARE(CFieldUsage::itemsHoldingValue(env.file.get(), QStringLiteral("elsewhere")), 0);
}

void tst_TmplEditor::typeChangeNamesTheValuesItDrops_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("textResults");
    // Every change the editor offers, and those of the two types it offers only to their own
    // fields (image lists, authors).
    const QList<int> types = offeredTypes();
    // Every ordered pair of distinct offered types: 14 types give 182 rows.
    for (int from : types) {
        for (int to : types) {
            if (from != to)
                QTest::newRow(qPrintable(QStringLiteral("%1 to %2").arg(from).arg(to))) << from << to << false;
        }
    }
    // A Formula field of text results shows its texts: a text type keeps them, a number type
    // the one that reads as a number.
    for (int to : types) {
        if (to != CDataFile::ET_FORMULA)
            QTest::newRow(qPrintable(QStringLiteral("14 of text results to %1").arg(to)))
                << int(CDataFile::ET_FORMULA) << to << true;
    }
}

// The apply question foretells what the change does: it names the field with the number of items
// that show a value before and nothing of it after, as the grid shows the collection file before
// and after.
void tst_TmplEditor::typeChangeNamesTheValuesItDrops()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, textResults);
    using DF = CDataFile;
    Editing e(false);
    Env& env = e.env;
    // Field 1, "f", with one untouched item and one item per sample.
    const int f = addSampledField(env, from, textResults);
    const QVariantList samples = sampleValues(from);
    const QByteArray before = env.saved();

    CTmplEditor* editor = e.open();
    editor->workFields[f].type = to;
    // The first OnOk is declined and must leave the bytes as they were; the second is accepted.
    e.questions.yes = false;
    editor->OnOk();
    QCOMPARE(e.questions.asked.size(), 1);
    QCOMPARE(env.saved(), before);
    e.questions.yes = true;
    editor->OnOk();
    QCOMPARE(editor->result, 0);
    const QByteArray after = env.saved();

    // Both files come from separate readers, so each shows values as a freshly opened file would.
    std::unique_ptr<CDataFile> was = decoded(env, before);
    std::unique_ptr<CDataFile> now = decoded(env, after);
    QVERIFY(was && now);
    QCOMPARE(now->doc.fields.at(f).type, to);
    // Pictures, tags, ratings and authors give nothing to another type, and they, like formulas,
    // take nothing from one: what such a field shows afterwards is its own default or result.
    const QList<int> takesNothing{DF::ET_IMAGELIST, DF::ET_TAGS, DF::ET_RATING, DF::ET_AUTHORS, DF::ET_FORMULA};
    const QList<int> givesNothing{DF::ET_IMAGELIST, DF::ET_TAGS, DF::ET_RATING, DF::ET_AUTHORS};
    int shown = 0;
    int dropped = 0;
    QCOMPARE(now->doc.items.size(), was->doc.items.size());
    for (int i = 0; i < was->doc.items.size(); ++i) {
        // Only items that showed a value before are counted. Each one counts as dropped when the
        // target takes nothing or the item shows nothing after the change.
        if (!showsValue(was.get(), was->doc.items.at(i), f))
            continue;
        ++shown;
        if (takesNothing.contains(to) || !showsValue(now.get(), now->doc.items.at(i), f))
            ++dropped;
    }
    if (givesNothing.contains(from))
        QCOMPARE(dropped, shown);
    // One star and 01.01.2000 are shown like any other rating or date.
    if (from == DF::ET_RATING || from == DF::ET_DATE)
        QCOMPARE(shown, samples.size() + 1);
    // "many" and "12": a text keeps both as they were shown, a number only the second.
    if (textResults) {
        QCOMPARE(shown, 2);
        if (to == DF::ET_STRING || to == DF::ET_TEXT || to == DF::ET_CATEGORY || to == DF::ET_FIXEDCATEGORY) {
            QCOMPARE(dropped, 0);
            for (int i = 0; i < was->doc.items.size(); ++i)
                QCOMPARE(now->fieldToText(now->doc.items.at(i), f, true), was->fieldToText(was->doc.items.at(i), f, true));
        } else if (to == DF::ET_NUMBER || to == DF::ET_INTEGER) {
            QCOMPARE(dropped, 1);
        }
    }

    QString expected = QStringLiteral("Question|Are You sure?\r\nDo You want to APPLY template changes?");
    // The question names the field only when a value is dropped, and says "computed value" when
    // the field was a Formula field.
    if (dropped > 0)
        expected += QStringLiteral("\r\nFields whose type change drops their values: Title of f (")
                    + heldText(dropped, from == DF::ET_FORMULA) + QLatin1Char(')');
    // Declining changes nothing, so the accepted question repeats the declined one word for word.
    QCOMPARE(e.questions.asked.at(0), expected);
    QCOMPARE(e.questions.asked.at(1), expected);
}

void tst_TmplEditor::formulaFieldIsNamedByItsResults_data()
{
    QTest::addColumn<QVariantList>("results"); // a text: the field gives text results
    QTest::addColumn<int>("ownFormulas");
    QTest::addColumn<int>("newType");          // -1: the field is removed
    QTest::addColumn<QString>("named");
    // Each row gives per-item results (a text makes the field give text results), how many leading
    // items get a formula of their own, the new type or removal, and the expected wording.
    QTest::newRow("nothing worked out") << QVariantList{0.0, 0.0, 0.0} << 0 << -1 << "no item holds a value";
    QTest::newRow("a result in every row") << QVariantList{3.0, 5.0, 7.0} << 0 << -1
                                           << "3 items hold a computed value";
    QTest::newRow("one result") << QVariantList{0.0, 5.0, 0.0} << 0 << -1 << "1 item holds a computed value";
    // Both counts appear, joined by ", ".
    QTest::newRow("results and formulas of their own")
        << QVariantList{3.0, 5.0, 7.0} << 2 << -1 << "3 items hold a computed value, 2 items hold their own formula";
    QTest::newRow("an own formula without a result") << QVariantList{0.0, 0.0, 0.0} << 1 << -1
                                                     << "1 item holds its own formula";
    const QVariantList texts{QStringLiteral("gold"), QStringLiteral("silver"), QStringLiteral("gold")};
    QTest::newRow("a text result in every row") << texts << 0 << -1 << "3 items hold a computed value";
    QTest::newRow("a text result in every row, made a Number field")
        << texts << 0 << int(CDataFile::ET_NUMBER) << "3 items hold a computed value";
}

// Every row shows what its formula works out: a removed formula field is not one that holds nothing.
void tst_TmplEditor::formulaFieldIsNamedByItsResults()
{
    QFETCH(QVariantList, results);
    QFETCH(int, ownFormulas);
    QFETCH(int, newType);
    QFETCH(QString, named);
    Editing e;
    Env& env = e.env;
    const int f = env->indexByFieldID(QStringLiteral("formula"));
    // The first results.size() items get a number result or a text result, and the first
    // ownFormulas items get their own formula.
    for (int i = 0; i < results.size(); ++i) {
        auto* formula = static_cast<CDataFile::SDTFormula*>(env->doc.items.at(i)->values[f]);
        if (results.at(i).type() == QVariant::String) {
            env->doc.fields[f].flags |= 2; // "Text result"
            formula->result = 0;
            formula->textResult = results.at(i).toString();
        } else {
            env.setValue(env->doc.items.at(i), f, results.at(i));
        }
        if (i < ownFormulas)
            formula->formula = QStringLiteral("f_num*3");
    }
    const QByteArray before = env.saved();
    // Declined, so only the question is compared and the collection must stay as saved.
    e.questions.yes = false;
    CTmplEditor* editor = e.open();
    if (newType < 0)
        editor->workFields.remove(f);
    else
        editor->workFields[f].type = newType;
    editor->OnOk();
    const QString what = newType < 0 ? QStringLiteral("Fields removed with their values: ")
                                     : QStringLiteral("Fields whose type change drops their values: ");
    QCOMPARE(e.questions.asked,
             QStringList{QStringLiteral("Question|Are You sure?\r\nDo You want to APPLY template changes?\r\n") + what
                         + QStringLiteral("Title of formula (") + named + QLatin1Char(')')});
    QCOMPARE(env.saved(), before);
}

void tst_TmplEditor::deleteQuestionsNameEveryShownValue_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("wholePage");
    // Each offered type, deleted alone or with its page: 28 rows.
    for (int type : offeredTypes()) {
        QTest::newRow(qPrintable(QStringLiteral("%1, field deleted").arg(type))) << type << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, page deleted").arg(type))) << type << true;
    }
}

// Deleting a field, alone or with its page, and the apply after it name the number of items that
// show a value in it, as the grid shows the collection file: one star and 01.01.2000 too.
void tst_TmplEditor::deleteQuestionsNameEveryShownValue()
{
    QFETCH(int, type);
    QFETCH(bool, wholePage);
    Editing e(false);
    Env& env = e.env;
    const int f = addSampledField(env, type);
    // Moved to page 2, so deleting the second page, "More", takes it.
    env->doc.fields[f].page = 2;
    const QByteArray before = env.saved();
    std::unique_ptr<CDataFile> was = decoded(env, before);
    QVERIFY(was);
    int shown = 0;
    for (CDataFile::slinedata* item : qAsConst(was->doc.items))
        shown += int(showsValue(was.get(), item, f));
    // Date and Rating show in the untouched item as well, so one more than their samples.
    QCOMPARE(shown, type == CDataFile::ET_DATE || type == CDataFile::ET_RATING ? sampleValues(type).size() + 1
                                                                              : sampleValues(type).size());

    CTmplEditor* editor = e.open();
    // Shows page 2, so its boxes are the ones in items.
    editor->pageCombo->setCurrentIndex(1);
    if (wholePage) {
        editor->OnDelPage();
    } else {
        // Only the boxes of "f" are selected.
        for (CTEPageItem* box : qAsConst(editor->items))
            box->setSelected(box->fieldId == QLatin1String("f"));
        editor->OnDelField();
    }
    // Only "name" is left in the working copy.
    QCOMPARE(editor->workFields.size(), 1);
    // The apply is declined first, then accepted, so three questions are expected: the delete, the
    // declined apply and the accepted apply.
    e.questions.yes = false;
    editor->OnOk();
    QCOMPARE(env.saved(), before);
    e.questions.yes = true;
    editor->OnOk();

    const QString named = QStringLiteral("Title of f (") + heldText(shown, type == CDataFile::ET_FORMULA)
                          + QLatin1Char(')');
    // The page question also names the page, "More".
    const QString deleting = wholePage ? QStringLiteral("Question|Are You sure?\r\nDo You want to delete selected "
                                                        "item?\r\nMore\r\nFields deleted with the page, with "
                                                        "their values: ")
                                       : QStringLiteral("Question|Are You sure?\r\nDo You want to delete selected "
                                                        "items?\r\nFields deleted with their values: ");
    const QString applying = QStringLiteral("Question|Are You sure?\r\nDo You want to APPLY template changes?\r\n"
                                            "Fields removed with their values: ")
                             + named;
    QCOMPARE(e.questions.asked, (QStringList{deleting + named, applying, applying}));
    QCOMPARE(editor->result, 0);
    std::unique_ptr<CDataFile> now = decoded(env, env.saved());
    QVERIFY(now);
    // The field is gone, but every item remains.
    QCOMPARE(now->indexByFieldID(QStringLiteral("f")), -1);
    QCOMPARE(now->doc.items.size(), was->doc.items.size());
}

void tst_TmplEditor::formulaReadingAChangedFieldIsNamed_data()
{
    // The formula field's own formula; the own formulas of the three items ("" for none); the
    // fields deleted (or, with "retyped", made String; with "page", the second page deleted, which
    // holds text); what the question names.
    QTest::addColumn<QString>("fieldFormula");
    QTest::addColumn<QStringList>("ownFormulas");
    QTest::addColumn<QStringList>("deleted");
    QTest::addColumn<QString>("named");
    // No item has a formula of its own.
    const QStringList none{"", "", ""};
    QTest::newRow("the field's formula reads a removed field")
        << "f_num*2" << none << QStringList{"num"} << "Title of formula (computed for 3 items)";
    QTest::newRow("the field's formula reads a retyped field")
        << "f_num*2" << none << QStringList{"retyped"} << "Title of formula (computed for 3 items)";
    QTest::newRow("the field's formula reads a field of a deleted page")
        << "f_num + f_text" << none << QStringList{"page"} << "Title of formula (computed for 3 items)";
    // Item 0's own formula reads num, while the field's formula reads int, so 1 item.
    QTest::newRow("only an item's own formula reads it")
        << "f_int*2" << QStringList{"f_num+1", "", ""} << QStringList{"num"}
        << "Title of formula (computed for 1 item)";
    // Item 0's own formula reads int, so only the two items using the field's formula read num.
    QTest::newRow("an item's own formula reads another field")
        << "f_num*2" << QStringList{"f_int+1", "", ""} << QStringList{"num"}
        << "Title of formula (computed for 2 items)";
    // Names match whole: f_numbers and f_num_x do not read num, so no line is expected.
    QTest::newRow("names that only start alike") << "f_numbers*2 + f_num_x" << none << QStringList{"num"} << "";
    QTest::newRow("the name after a longer one that starts alike")
        << "f_num2 - f_num" << none << QStringList{"num"} << "Title of formula (computed for 3 items)";
    QTest::newRow("a retyped field's name after a longer one that starts alike")
        << "f_num2 - f_num" << none << QStringList{"retyped"} << "Title of formula (computed for 3 items)";
    // Deleting int, which no formula reads, names nothing.
    QTest::newRow("no formula reads it") << "f_num*2" << none << QStringList{"int"} << "";
    // It is named among the removed fields instead.
    QTest::newRow("the formula field goes too") << "f_num*2" << none << QStringList{"num", "formula"} << "";
}

// A formula that reads a field that goes, or changes its type, works out other results from then
// on ("nan" once the field is gone): both questions name it, with the items it computes for.
void tst_TmplEditor::formulaReadingAChangedFieldIsNamed()
{
    QFETCH(QString, fieldFormula);
    QFETCH(QStringList, ownFormulas);
    QFETCH(QStringList, deleted);
    QFETCH(QString, named);
    Editing e;
    Env& env = e.env;
    const int f = env->indexByFieldID(QStringLiteral("formula"));
    // The field's formula is its first list value.
    env->doc.fields[f].values = {fieldFormula};
    for (int i = 0; i < ownFormulas.size(); ++i)
        static_cast<CDataFile::SDTFormula*>(env->doc.items.at(i)->values[f])->formula = ownFormulas.at(i);
    const QByteArray before = env.saved();

    CTmplEditor* editor = e.open();
    // "retyped" and "page" are markers, not field IDs.
    const bool retyped = deleted == QStringList{"retyped"};
    // Retyping asks no delete question, so only the apply question is checked for this row.
    if (retyped) {
        editor->workFields[env->indexByFieldID(QStringLiteral("num"))].type = CDataFile::ET_STRING;
    } else {
        if (deleted == QStringList{"page"}) {
            editor->pageCombo->setCurrentIndex(1);
            editor->OnDelPage();
        } else {
            for (CTEPageItem* box : qAsConst(editor->items))
                box->setSelected(deleted.contains(box->fieldId));
            editor->OnDelField();
        }
        // The delete question must carry the line, or lack it when nothing is named.
        QCOMPARE(questionLine(e.questions.asked.last(), QStringLiteral("Formula fields that use a deleted field: ")),
                 named.isEmpty() ? QString() : named);
    }
    // The declined apply must name the same formula field and leave the bytes unchanged.
    e.questions.yes = false;
    editor->OnOk();
    QCOMPARE(questionLine(e.questions.asked.last(),
                          QStringLiteral("Formula fields that use a removed or changed field: ")),
             named.isEmpty() ? QString() : named);
    QCOMPARE(env.saved(), before);
}

QTEST_MAIN(tst_TmplEditor)
#include "tst_tmpleditor.moc"
