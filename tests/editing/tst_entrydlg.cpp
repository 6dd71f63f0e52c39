/*
 * Qt Test cases for the entry dialog CEntryDlg, which sits inside a CEntryDlgWin. Each case builds
 * a collection document (DF) whose fields carry packed cell positions, lets updateLayout build the
 * pages and editors, and then drives those editors with synthetic keys, mouse events, clipboard
 * pastes and direct widget calls. Results are read back from the item's value slots, from the
 * dialog's own state (storeResult, holdsEdit, the edited signal) and from widget geometry or
 * pixels. init gives each case a fresh storage and data file at scale 1 on a tall fake screen, and
 * cleanup tears them down in a fixed order. Modal windows opened by editors are answered through
 * CModalSeam hooks, which cleanup resets.
 */
#include "categorymanager.h"
#include "combobox.h"
#include "dateedit.h"
#include "editorfixture.h"
#include "entrydlg.h"
#include "formulawidget.h"
#include "heldstoring.h"
#include "elistwidget.h"
#include "formuladlg.h"
#include "formuladlgwin.h"
#include "imagemanager.h"
#include "imgadj.h"
#include "infodlg.h"
#include "lineedit.h"
#include "locationwidget.h"
#include "massedit.h"
#include "modalseam.h"
#include "predefinedtypes.h"
#include "ratingwidget.h"
#include "storage.h"
#include "textedit.h"
#include "timeedit.h"

#include <QApplication>
#include <QClipboard>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStackedWidget>
#include <QtTest>

using DF = CDataFile;
// Lets a slinedata pointer travel inside a QVariant, which QSignalSpy needs in order to record the
// itemUpdated argument read back in applyThenCancelCountsAsStored.
Q_DECLARE_METATYPE(CDataFile::slinedata*)

namespace {

// Fake screen heights for CEntryDlg::screenHeight, which takes a function. The fitted scale
// follows scaleFitsTheScreen: 700 leaves 600 pixels and 600 leaves 500, against a base height of
// 570.
int screen700()
{
    return 700;
}
// Tall enough that a size factor of 1.0, 1.5 or 1.875 is never capped: 1300 leaves 1200 pixels,
// and 1200 / 570 is about 2.1.
int screen1300()
{
    return 1300;
}
int screen600()
{
    return 600;
}

// Column in the low byte and row times 256 above it, so x must stay below 256. For example (14, 3)
// packs to 14 + 768 = 782. At scale 1 the form maps one cell to 8 pixels (see
// packedGeometryAndScale).
int packCells(int x, int y)
{
    return x + 256 * y;
}

// The title sits at cell (x, y) with a size of 10 × 2 cells, and the editor sits 12 cells to its
// right on the same row with a size of w × h. The id doubles as the title.
DF::sdtype makeField(int type, const QString& id, int page, int x, int y, int w = 20, int h = 3)
{
    DF::sdtype f;
    f.type = type;
    f.fieldID = id;
    f.title = id;
    f.page = page;
    f.titlePos = packCells(x, y);
    f.titleSize = packCells(10, 2);
    f.editorPos = packCells(x + 12, y);
    f.editorSize = packCells(w, h);
    return f;
}

// An item's value slots are untyped pointers whose real type depends on the field type. T must
// match that type: double for numbers, int for integers, dates, ratings and times, QString for
// text kinds, and the SDT structs for the rest.
template <typename T>
T& valueOf(DF::slinedata* item, int field)
{
    return *static_cast<T*>(item->values[field]);
}

// In the number-line table: the longitude line of a Location field (the other location rows type
// into its latitude line).
const int kLongitude = -1;

// The enumerators follow the order of the fields in buildEveryKind, so each one is that field's
// index in doc.fields and item->values.
enum EveryKind { KName, KNotes, KPrice, KCount, KBought, KCountry, KGrade, KTags, KStars, KFormula, KPlace, KTime,
                 KPictures, KIcon };

// Gives one "id/name" string per picture, in list order. A comparison therefore notices a picture
// replaced under the same name (new id), one removed, or a change of order.
QStringList referencesOf(const QList<idNameImg>& images)
{
    QStringList references;
    for (const idNameImg& image : images)
        references << QString::number(image.id) + QLatin1Char('/') + image.name;
    return references;
}

// A small picture file of its own colour, stored at once when added.
QString pictureFile(const QString& folder, int round)
{
    // The hue is round × 120, so round 1 and round 2 give pictures of different colours. An empty
    // string comes back when the PNG cannot be written.
    const QString path = folder + QStringLiteral("/added%1.png").arg(round);
    QImage picture(48, 32, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv(round * 120, 200, 200));
    return picture.save(path, "PNG") ? path : QString();
}

} // namespace

// QtTest runs the private slots in declaration order and calls init before and cleanup after each
// one. The *_data slots feed rows to the slot of the same name.
class tst_EntryDlg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void buildsTheBaseCollection();
    void titlesStandClearOfTheEditorAbove();
    void packedGeometryAndScale_data();
    void packedGeometryAndScale();
    void tabOrderByRowBands_data();
    void tabOrderByRowBands();
    void scaleFitsTheScreen();
    void longPageListWidensTheList();
    void fieldBeyondTheEntryPagesLandsOnWebSearch();
    void mainImageListReturnsToTheFirstPage();
    void collectionWithoutPages();
    void controlReturnStoresAndCloses();
    void escapeClosesUnstored();
    void untouchedLoadKeepsEveryValue_data();
    void untouchedLoadKeepsEveryValue();
    void typedValues_data();
    void typedValues();
    void numbersShownWithSixDecimalsAtMost_data();
    void numbersShownWithSixDecimalsAtMost();
    void numberLinesTakeOnlyNumbers_data();
    void numberLinesTakeOnlyNumbers();
    void editTakenBackIsToldAgainWhenMadeAgain();
    void everyKindOfEditIsToldStoredAndToldAgain_data();
    void everyKindOfEditIsToldStoredAndToldAgain();
    void categoryListIsDistinctAndSorted();
    void templateDateMeansToday();
    void nextStoresNothing();
    void applyThenCancelCountsAsStored();
    void massEditKeepsOnlyEditedFields();
    void massEditHidesAndDisables();
    void firstImageBecomesTheIcon();
    void okWaitsForAPhotoBeingStored();
    void leavingWithoutOkDropsPicturesBeingStored_data();
    void leavingWithoutOkDropsPicturesBeingStored();

private:
    // A one-page collection with the given fields and one item filled with defaults.
    void buildCustom(const QVector<DF::sdtype>& fields);
    // A form with a field of every kind the form edits, indexed by EveryKind, and an item of the
    // collection that holds a value in each (two pictures, no icon).
    void buildEveryKind();
    // One edit of a field of buildEveryKind's form through its editor; `round` 1 or 2 makes the
    // second edit differ from the first.
    void editLikeAPerson(int field, const QString& gesture, const QString& typed, int round);
    // What the item holds in a field of buildEveryKind's form, and what the picture editors show.
    QVariant storedValue(int field) const;
    QVariant picturesShown(int field) const;
    // Valid only after win has been built, by buildCustom or by a case itself.
    CEntryDlg* form() { return win->entryDlg; }
    // Returns the editor widget placed for the field at this doc.fields index, or nullptr when the
    // form gave that field no editor.
    QWidget* editorOf(int field) const;

    // Made once in initTestCase and kept for the whole run. storage, df and win are rebuilt per
    // case.
    std::unique_ptr<EditorFixture::Env> env;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<DF> df;
    std::unique_ptr<CEntryDlgWin> win;
    // Owned by the case: cleanup frees its value slots and deletes it. A case that appends it to
    // doc.items must take it out again before cleanup.
    DF::slinedata* item = nullptr;
};

// The next widget that Tab reaches after w.
QWidget* nextTabStop(QWidget* w)
{
    // Walks the focus chain from w and stops when it wraps back to w. It skips widgets that take
    // focus only by click, so the answer is what Tab would reach.
    for (QWidget* next = w->nextInFocusChain(); next && next != w; next = next->nextInFocusChain())
        if (next->focusPolicy() & Qt::TabFocus)
            return next;
    return nullptr;
}

void tst_EntryDlg::initTestCase()
{
    // Needed at run time, in addition to the declaration above, for QSignalSpy to copy slinedata
    // pointer arguments.
    qRegisterMetaType<CDataFile::slinedata*>();
    env.reset(new EditorFixture::Env);
}

void tst_EntryDlg::cleanupTestCase()
{
    env.reset();
}

void tst_EntryDlg::init()
{
    // Every case starts on the tall fake screen at size factor 1, so a case that changes either
    // does not leak into the next.
    CEntryDlg::screenHeight = &screen1300;
    env->settings->sizeFactor = 1.0;
    storage = EditorFixture::makeStorage(*env);
    df.reset(new DF(storage.get(), env->settings.get(), false));
}

void tst_EntryDlg::cleanup()
{
    // The window goes first, while the data file and item it was laid out from still exist. The
    // item's slots are released through the data file before the item is deleted, then the data
    // file goes before the storage it was built on.
    win.reset();
    if (item) {
        df->freeDataLine(item);
        delete item;
        item = nullptr;
    }
    df.reset();
    storage.reset();
    // Modal hooks set by a case (file pickers, exec answers) would otherwise answer windows in
    // later cases.
    CModalSeam::resetHooks();
}

void tst_EntryDlg::buildCustom(const QVector<DF::sdtype>& fields)
{
    // A single page named "Main" replaces the document's pages. Fields at page 1 land there, page
    // 2 lands on Web search and page 3 on Manage images.
    DF::sentryform page;
    page.name = QStringLiteral("Main");
    df->doc.forms = {page};
    df->doc.fields = fields;
    // The item gets default values from construcDataLine but is not put into doc.items. Cases that
    // need it in the document append it themselves.
    item = new DF::slinedata;
    df->construcDataLine(item);
    win.reset(new CEntryDlgWin(nullptr, storage.get(), env->settings.get()));
    // Called without an item, updateLayout only builds the pages and editors. Cases load an item
    // with a second call.
    form()->updateLayout(df.get());
}

void tst_EntryDlg::buildEveryKind()
{
    // Packed dates below are year × 65536 + month × 256 + day, so 2013 * 65536 + 2 * 256 + 5 is
    // 2013/02/05.
    df->doc.format.dateFormat = QStringLiteral("YYYY/MM/DD");
    DF::sdtype country = makeField(DF::ET_CATEGORY, "country", 1, 0, 20);
    country.values = {QStringLiteral("Spain"), QStringLiteral("Austria")};
    DF::sdtype grade = makeField(DF::ET_FIXEDCATEGORY, "grade", 1, 0, 24);
    grade.values = {QStringLiteral("Fine"), QStringLiteral("Very fine"), QStringLiteral("Mint")};
    DF::sdtype tags = makeField(DF::ET_TAGS, "metals", 1, 40, 4, 20, 10);
    tags.values = {QStringLiteral("Silver"), QStringLiteral("Gold"), QStringLiteral("Copper")};
    // Neither the image list nor the icon is the first picture's icon: each is stored on its own.
    buildCustom({makeField(DF::ET_STRING, "name", 1, 0, 0), makeField(DF::ET_TEXT, "notes", 1, 0, 4),
                 makeField(DF::ET_NUMBER, "price", 1, 0, 8), makeField(DF::ET_INTEGER, "count", 1, 0, 12),
                 makeField(DF::ET_DATE, "bought", 1, 0, 16), country, grade, tags,
                 makeField(DF::ET_RATING, "stars", 1, 40, 0, 15, 3), makeField(DF::ET_FORMULA, "formula", 1, 0, 36),
                 makeField(DF::ET_LOCATION, "place", 1, 0, 32), makeField(DF::ET_TIME, "time", 1, 0, 28),
                 makeField(DF::ET_IMAGELIST, "pictures", 1, 40, 16, 40, 12),
                 makeField(DF::ET_ICON, "icon", 1, 40, 30, 10, 10)});
    // Each value matches its field's kind (see valueOf) and is chosen so the edits in
    // editLikeAPerson give the worked results in the data rows. For example "Krone" plus a typed
    // "s" gives "Krones", 12.5 plus "5" gives 12.55, and 7 plus "3" gives 73.
    valueOf<QString>(item, KName) = QStringLiteral("Krone");
    valueOf<QString>(item, KNotes) = QStringLiteral("Minted twice");
    valueOf<double>(item, KPrice) = 12.5;
    valueOf<int>(item, KCount) = 7;
    valueOf<int>(item, KBought) = 2013 * 65536 + 2 * 256 + 5;
    valueOf<QString>(item, KCountry) = QStringLiteral("Spain");
    valueOf<QString>(item, KGrade) = QStringLiteral("Fine");
    // Tag indexes point into tags.values, so {0} checks "Silver" alone. Checking row 1 in round 1
    // then gives "0,1".
    valueOf<DF::SDTCategorySet>(item, KTags).values = {0};
    valueOf<int>(item, KStars) = 2;
    valueOf<DF::SDTLocation>(item, KPlace) = {45.5, 9.25};
    // Times pack as hour × 65536 + minute × 256, so this is 13:45. A step up gives 14:45, that is
    // 14 * 65536 + 45 * 256.
    valueOf<int>(item, KTime) = 13 * 65536 + 45 * 256;
    for (const QString& name : {QStringLiteral("front"), QStringLiteral("back")}) {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(name == QLatin1String("front") ? Qt::darkGreen : Qt::darkRed);
        // Each picture is written to storage at once and its returned id and name go into the
        // list, so the item starts with two real stored pictures.
        valueOf<DF::SDTImageList>(item, KPictures).images << storage->addImage(&picture, name);
    }
    df->doc.items.append(item);
}

void tst_EntryDlg::editLikeAPerson(int field, const QString& gesture, const QString& typed, int round)
{
    QWidget* editor = editorOf(field);
    // The file-picker hook below captures this folder by reference. The scope guard, declared
    // later, is destroyed first, so the hooks are reset before the folder is removed.
    QTemporaryDir files;
    // The boxes and windows the editors open are answered as a person would answer them.
    CModalSeam::hooks().openFiles = [&](QWidget*, const QString&, const QString&, const QString&) {
        return QStringList(pictureFile(files.path(), round));
    };
    // The answer is picked by the window's class. An info box is confirmed with OK. The image
    // adjuster turns the picture and confirms, which the "edit" gesture expects to store a picture
    // with a new id. The formula window gets "1 + 1" in round 1 and "2 + 2" in round 2. Any other
    // window returns -1 untouched.
    CModalSeam::hooks().exec = [round](QDialog* dialog) {
        if (auto* box = qobject_cast<CInfoDlgWin*>(dialog)) {
            box->infoDlg->okButton->click();
            return 0;
        }
        if (auto* window = qobject_cast<CImgAdjWin*>(dialog)) {
            window->imgAdj->OnBut54(); // a quarter turn
            window->imgAdj->OnOk();
            return 1;
        }
        if (auto* window = qobject_cast<CFormulaDlgWin*>(dialog)) {
            window->formulaDlg->formulaEdit->setPlainText(QStringLiteral("%1 + %1").arg(round));
            window->formulaDlg->okButton->click();
            return 0;
        }
        return -1;
    };
    const auto answered = qScopeGuard([] { CModalSeam::resetHooks(); });

    // Typing first moves the cursor to the end so the text is appended to what the editor shows.
    // For a combo box it types into its text part, and for a location into the latitude line, so
    // 45.5 plus "1" becomes 45.51.
    if (gesture == QLatin1String("type")) {
        QWidget* target = editor;
        if (auto* combo = qobject_cast<CComboBox*>(editor))
            target = combo->textPart();
        else if (auto* location = qobject_cast<CLocationWidget*>(editor))
            target = location->latitudeEdit;
        if (auto* line = qobject_cast<QLineEdit*>(target))
            line->end(false);
        else
            static_cast<QPlainTextEdit*>(target)->moveCursor(QTextCursor::End);
        QTest::keyClicks(target, typed);
    } else if (gesture == QLatin1String("step")) {
        // With the cursor at position 1 the Right key lands in the year part, so Up turns
        // 2013/02/05 into 2014/02/05. The focus-in is sent first so the date editor handles the
        // keys as it would with real focus.
        if (auto* date = qobject_cast<CDateEdit*>(editor)) {
            // Into the year, the way the Right key goes, then a step up.
            QFocusEvent focus(QEvent::FocusIn);
            QApplication::sendEvent(date, &focus);
            date->setCursorPosition(1);
            QTest::keyClick(date, Qt::Key_Right);
            QTest::keyPress(date, Qt::Key_Up);
            QTest::keyRelease(date, Qt::Key_Up);
        } else {
            // A choice goes to the next entry, a time an hour on.
            QTest::keyClick(editor, qobject_cast<QComboBox*>(editor) ? Qt::Key_Down : Qt::Key_Up);
        }
    } else if (gesture == QLatin1String("check")) {
        auto* list = static_cast<CCategoryManager*>(editor)->list;
        // Round 1 toggles row 1 ("Gold") and round 2 toggles row 2 ("Copper"), so the second round
        // always changes the set again.
        list->setCurrentRow(round);
        QTest::keyClick(list, Qt::Key_Space);
    } else if (gesture == QLatin1String("click")) {
        auto* rating = static_cast<CRatingWidget*>(editor);
        // Round 1 clicks over the fourth star width (a rating of 4) and round 2 over the first.
        // The second round then differs from the first.
        const QPoint at(rating->starSize() * (round == 1 ? 4 : 1), rating->height() / 2);
        // The move is sent before the click so the rating widget sees the pointer over the click
        // point before the press.
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(rating, &move);
        QTest::mouseClick(rating, Qt::LeftButton, Qt::NoModifier, at);
    } else if (gesture == QLatin1String("formula window")) {
        static_cast<CFormulaWidget*>(editor)->formulaButton->click();
    } else {
        auto* images = static_cast<CImageManager*>(editor);
        const QList<idNameImg> before = images->images;
        // Row 0 is selected so that remove and edit act on the first picture. The checks that
        // follow return from this helper on failure, and the caller tests
        // QTest::currentTestFailed.
        images->imageList->setCurrentRow(0);
        if (gesture == QLatin1String("add")) {
            images->addButton->click();
            QCOMPARE(images->images.size(), before.size() + 1);
        } else if (gesture == QLatin1String("remove")) {
            images->deleteButton->click();
            QCOMPARE(images->images, before.mid(1));
        } else {
            images->editButton->click();
            QCOMPARE(images->images.size(), before.size());
            QCOMPARE(images->images.first().name, before.first().name);
            QVERIFY(images->images.first().id != before.first().id);
        }
    }
}

QVariant tst_EntryDlg::storedValue(int field) const
{
    // Turns the item's slot into a QVariant comparable with the data rows. Tags become a
    // comma-joined index list such as "0,1", a location becomes QPointF(latitude, longitude), and
    // an image list becomes its "id/name" references. The default branch covers strings, texts and
    // both category kinds.
    switch (df->doc.fields.at(field).type) {
    case DF::ET_NUMBER: return valueOf<double>(item, field);
    case DF::ET_INTEGER: case DF::ET_DATE: case DF::ET_RATING: case DF::ET_TIME: return valueOf<int>(item, field);
    case DF::ET_TAGS: {
        QStringList checked;
        for (int tag : valueOf<DF::SDTCategorySet>(item, field).values)
            checked << QString::number(tag);
        return checked.join(QLatin1Char(','));
    }
    case DF::ET_FORMULA: return valueOf<DF::SDTFormula>(item, field).formula;
    case DF::ET_LOCATION: return QPointF(valueOf<DF::SDTLocation>(item, field).latitude,
                                         valueOf<DF::SDTLocation>(item, field).longitude);
    case DF::ET_IMAGELIST: return referencesOf(valueOf<DF::SDTImageList>(item, field).images);
    case DF::ET_ICON: return valueOf<DF::SDTIcon>(item, field).iconId;
    default: return valueOf<QString>(item, field);
    }
}

QVariant tst_EntryDlg::picturesShown(int field) const
{
    // For the icon field this is the first shown picture's id, or 0 when none is shown. For an
    // image list it is the references of all shown pictures. Either can be compared with
    // storedValue after a store.
    const QList<idNameImg>& images = static_cast<CImageManager*>(editorOf(field))->images;
    if (df->doc.fields.at(field).type == DF::ET_ICON)
        return images.isEmpty() ? 0 : images.first().id;
    return referencesOf(images);
}

QWidget* tst_EntryDlg::editorOf(int field) const
{
    // Entries hold the title label in widgets[0] and the editor in widgets[1], as
    // buildsTheBaseCollection checks.
    for (const CEntryDlg::sfwidgets& entry : win->entryDlg->fieldWidgets)
        if (entry.fieldIndex == field)
            return entry.widgets[1];
    return nullptr;
}

void tst_EntryDlg::buildsTheBaseCollection()
{
    // Fills the document with the base "Coins" collection, then builds a window for it.
    CPredefinedTypes::constructBaseFile(df.get(), QStringLiteral("Coins"), QIcon(), 0,
                                        env->settings->resourceImagesFolder);
    win.reset(new CEntryDlgWin(nullptr, storage.get(), env->settings.get()));
    form()->updateLayout(df.get());
    const int pages = df->doc.forms.size();
    QCOMPARE(pages, 3);
    // The page list, page widgets and stack each hold the collection's pages plus two more: "Web
    // search" at index pages and "Manage images" after it.
    QCOMPARE(form()->pageList->count(), pages + 2);
    QCOMPARE(form()->pageWidgets.size(), pages + 2);
    QCOMPARE(form()->pageStack->count(), pages + 2);
    QCOMPARE(form()->pageList->item(pages)->text(), QStringLiteral("Web search"));
    QVERIFY(form()->pageList->item(pages)->flags() & Qt::ItemIsEnabled);
    QCOMPARE(form()->pageList->item(pages + 1)->text(), QStringLiteral("Manage images"));
    QCOMPARE(form()->pageList->currentRow(), 0);

    int expected = 0;
    for (int i = 0; i < df->doc.fields.size(); ++i) {
        const DF::sdtype& f = df->doc.fields[i];
        // A field gets an editor only if its page is 1 to pages + 2 and it is not an authors
        // field. Page 0 and pages beyond that range get nothing.
        const bool placed = f.page >= 1 && f.page <= pages + 2 && f.type != DF::ET_AUTHORS;
        QWidget* editor = editorOf(i);
        QVERIFY2(bool(editor) == placed, qPrintable(f.fieldID));
        if (!editor)
            continue;
        ++expected;
        const char* cls = nullptr;
        // Each field type must map to its editor class. A type not listed leaves cls null and
        // fails the check below.
        switch (f.type) {
        case DF::ET_NUMBER: case DF::ET_INTEGER: case DF::ET_STRING: cls = "CLineEdit"; break;
        case DF::ET_DATE: cls = "CDateEdit"; break;
        case DF::ET_TEXT: cls = "CTextEdit"; break;
        case DF::ET_IMAGELIST: case DF::ET_ICON: cls = "CImageManager"; break;
        case DF::ET_CATEGORY: case DF::ET_FIXEDCATEGORY: cls = "CComboBox"; break;
        case DF::ET_TAGS: cls = "CCategoryManager"; break;
        case DF::ET_RATING: cls = "CRatingWidget"; break;
        case DF::ET_FORMULA: cls = "CFormulaWidget"; break;
        case DF::ET_LOCATION: cls = "CLocationWidget"; break;
        case DF::ET_TIME: cls = "CTimeEdit"; break;
        }
        QVERIFY2(cls && editor->inherits(cls), qPrintable(f.fieldID));
        // Page numbers count from 1, so page p is pageWidgets[p - 1].
        QCOMPARE(editor->parentWidget(), form()->pageWidgets[f.page - 1]);
    }
    QCOMPARE(form()->fieldWidgets.size(), expected);
    for (const CEntryDlg::sfwidgets& entry : form()->fieldWidgets)
        QVERIFY(qobject_cast<QLabel*>(entry.widgets[0]));
    // The field at index 2 of the base collection is its image list.
    QVERIFY(form()->mainImageList);
    QCOMPARE(static_cast<QWidget*>(form()->mainImageList), editorOf(2));
}

void tst_EntryDlg::titlesStandClearOfTheEditorAbove()
{
    // Builds the base "Books" collection and shows it, so real pixels can be grabbed.
    CPredefinedTypes::constructBaseFile(df.get(), QStringLiteral("Books"), QIcon(), 15,
                                        env->settings->resourceImagesFolder);
    win.reset(new CEntryDlgWin(nullptr, storage.get(), env->settings.get()));
    form()->updateLayout(df.get());
    win->show();
    QWidget* page = form()->pageWidgets.first();
    // The page is transparent: it is seen on the dialog's own background.
    const QImage shot = win->grab(QRect(page->mapTo(win.get(), QPoint(0, 0)), page->size())).toImage();
    int checked = 0;
    for (const CEntryDlg::sfwidgets& entry : form()->fieldWidgets) {
        auto* label = qobject_cast<QLabel*>(entry.widgets[0]);
        if (label->parentWidget() != page || label->text().isEmpty())
            continue;
        // The nearest editor that ends at or just above the title's box and overlaps it sideways.
        int above = -1;
        for (const CEntryDlg::sfwidgets& other : form()->fieldWidgets) {
            const QRect r = other.widgets[1]->geometry();
            // An editor counts as above the title if its bottom edge is at most one pixel below
            // the title's top and it overlaps the title sideways. The lowest such bottom edge is
            // kept.
            if (other.widgets[1]->parentWidget() == page && r.bottom() <= label->y() + 1
                && r.left() < label->geometry().right() && r.right() > label->x())
                above = std::max(above, r.bottom());
        }
        // Titles with nothing above, or whose nearest editor ends more than 8 pixels higher,
        // cannot touch it and are skipped.
        if (above < label->y() - 8)
            continue;
        // The first row of the title's box that holds text.
        const QRect box = label->geometry();
        // The background colour is sampled just inside the top-right corner of the title box,
        // where text is not expected.
        const QRgb background = shot.pixel(box.right() - 1, box.top() + 1);
        int inkTop = -1;
        for (int y = box.top(); y <= box.bottom() && inkTop < 0; ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor c(shot.pixel(x, y));
                const QColor b(background);
                // A pixel counts as ink when its red, green and blue differences from the
                // background add up to more than 120. That threshold ignores slight antialiasing
                // shades.
                if (std::abs(c.red() - b.red()) + std::abs(c.green() - b.green()) + std::abs(c.blue() - b.blue()) > 120) {
                    inkTop = y;
                    break;
                }
            }
        }
        QVERIFY2(inkTop >= 0, qPrintable(label->text()));
        // The first ink row must be at least 4 pixels below the editor's bottom edge.
        QVERIFY2(inkTop - above >= 4, qPrintable(QStringLiteral("%1: text %2 pixels under the editor above")
                                                     .arg(label->text())
                                                     .arg(inkTop - above)));
        ++checked;
    }
    // At least three titles must have been measured, so the case cannot pass with nothing checked.
    QVERIFY(checked >= 3);
}

void tst_EntryDlg::packedGeometryAndScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPoint>("label");
    // The title cell (2, 3) at 8 pixels per cell gives (16, 24) at scale 1 and (24, 36) at scale
    // 1.5.
    QTest::newRow("scale 1") << 1.0 << QPoint(16, 24);
    QTest::newRow("scale 1.5") << 1.5 << QPoint(24, 36);
}

void tst_EntryDlg::packedGeometryAndScale()
{
    QFETCH(double, scale);
    QFETCH(QPoint, label);
    env->settings->sizeFactor = scale;
    DF::sdtype f = makeField(DF::ET_STRING, "name", 1, 2, 3);
    // The low byte is column 2 and the next byte is row 3. Bit 16 is set as well and must be
    // ignored, or the row would read as 259.
    f.titlePos = 0x0302 | 0x10000; // bits above 15 are not part of the position
    buildCustom({f});
    QCOMPARE(form()->scale, scale);
    QCOMPARE(form()->fieldWidgets[0].widgets[0]->pos(), label);
    // The 10 × 2 title cells become 80 × 16 pixels, times the scale.
    QCOMPARE(form()->fieldWidgets[0].widgets[0]->size(), QSize(qRound(80 * scale), qRound(16 * scale)));
    // The editor starts at column 2 + 12 = 14, that is 112 pixels, on row 3 at 24 pixels. Its 20 ×
    // 3 cells give 160 × 24, all times the scale.
    QCOMPARE(form()->fieldWidgets[0].widgets[1]->geometry(),
             QRect(qRound(112 * scale), qRound(24 * scale), qRound(160 * scale), qRound(24 * scale)));
}

void tst_EntryDlg::tabOrderByRowBands_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("secondRow"); // cell row of the editor further left
    QTest::addColumn<bool>("leftFirst");
    // Row 1 is at y 8 at scale 1 and y 15 at scale 1.875, both in the first band. Row 2 at scale 1
    // is y 16, the next band, as the row names state.
    QTest::newRow("y 0 and 8: one band") << 1.0 << 1 << true;
    QTest::newRow("y 0 and 15: one band") << 1.875 << 1 << true;
    QTest::newRow("y 0 and 16: next band") << 1.0 << 2 << false;
}

void tst_EntryDlg::tabOrderByRowBands()
{
    QFETCH(double, scale);
    QFETCH(int, secondRow);
    QFETCH(bool, leftFirst);
    env->settings->sizeFactor = scale;
    // "right" sits at column 8 on row 0 and "left" at column 4 on secondRow. Inside one band the
    // editor further left comes first in Tab order; across bands the upper one does.
    DF::sdtype right = makeField(DF::ET_STRING, "right", 1, 0, 0, 6, 1);
    right.editorPos = packCells(8, 0);
    DF::sdtype left = makeField(DF::ET_STRING, "left", 1, 0, 0, 6, 1);
    left.editorPos = packCells(4, secondRow);
    buildCustom({right, left});
    QWidget* r = editorOf(0);
    QWidget* l = editorOf(1);
    if (scale == 1.875)
        QCOMPARE(l->y(), 15);
    if (leftFirst)
        QCOMPARE(nextTabStop(l), r);
    else
        QCOMPARE(nextTabStop(r), l);
}

void tst_EntryDlg::scaleFitsTheScreen()
{
    CEntryDlg::screenHeight = &screen700;
    env->settings->sizeFactor = 1.2;
    buildCustom({makeField(DF::ET_STRING, "name", 1, 0, 0)});
    // The 700 screen leaves 600 pixels. 1.2 × 570 = 684 does not fit, so the scale is capped at
    // 600 / 570, about 1.053.
    QCOMPARE(form()->scale, 600.0 / 570.0);
    // The 800 × 570 base size scales to int(842.1) = 842 wide and 600 high.
    QCOMPARE(win->minimumSize(), QSize(int(800 * 600.0 / 570.0), 600));
    // Unscaled, 570 fits in 600, so 1.0 is kept.
    QCOMPARE(CEntryDlg::fittedScale(1.0), 1.0);
    CEntryDlg::screenHeight = &screen600; // offscreen's default screen: 500 / 570
    QCOMPARE(CEntryDlg::fittedScale(1.0), 500.0 / 570.0);
}

void tst_EntryDlg::longPageListWidensTheList()
{
    // Twelve pages with icons are prepared now but only given to the document after the first,
    // one-page window has been measured.
    QVector<DF::sentryform> pages(12);
    for (int i = 0; i < pages.size(); ++i) {
        pages[i].name = QStringLiteral("Page %1").arg(i + 1);
        pages[i].icon = QIcon(env->settings->resourceImagesFolder + QStringLiteral("grp1.png"));
    }
    buildCustom({makeField(DF::ET_STRING, "name", 1, 0, 0)});
    win->resize(800, 570);
    win->show();
    // With one page the list keeps its base width of 115 and the window its base minimum width of
    // 800.
    QCOMPARE(form()->pageList->width(), 115);
    QCOMPARE(win->minimumWidth(), 800);
    // The old window is dropped before the pages change, and a fresh window is laid out from the
    // twelve pages.
    win.reset();
    df->doc.forms = pages;
    win.reset(new CEntryDlgWin(nullptr, storage.get(), env->settings.get()));
    form()->updateLayout(df.get());
    win->resize(800, 570);
    win->show();
    // The list must first overflow and show a vertical scroll bar, which the widening reacts to.
    QTRY_VERIFY(form()->pageList->verticalScrollBar()->maximum() > 0);
    win->resize(820, 570); // the next layout
    // After a later layout the list is 15 pixels wider, the minimum width grows by the same 15 to
    // 815, and the list keeps a 10-pixel right margin.
    QTRY_COMPARE(form()->pageList->width(), 130);
    QCOMPARE(win->minimumWidth(), 815);
    QCOMPARE(form()->pageList->x(), form()->width() - 10 - 130);
}

void tst_EntryDlg::fieldBeyondTheEntryPagesLandsOnWebSearch()
{
    // The collection has one entry page. Page 2 is then Web search, page 3 Manage images, page 4
    // lies beyond them, page 0 is no page, and authors fields are never placed.
    buildCustom({makeField(DF::ET_STRING, "web", 2, 0, 0), makeField(DF::ET_STRING, "images page", 3, 0, 0),
                 makeField(DF::ET_STRING, "nowhere", 4, 0, 0), makeField(DF::ET_STRING, "off", 0, 0, 0),
                 makeField(DF::ET_AUTHORS, "authors", 1, 0, 0)});
    QCOMPARE(editorOf(0)->parentWidget(), form()->pageWidgets[1]);
    QCOMPARE(editorOf(1)->parentWidget(), form()->pageWidgets[2]);
    QVERIFY(!editorOf(2));
    QVERIFY(!editorOf(3));
    QVERIFY(!editorOf(4));
}

void tst_EntryDlg::mainImageListReturnsToTheFirstPage()
{
    // The image list is on page 2, a second entry page, while page 1 has two plain fields.
    QVector<DF::sdtype> fields = {makeField(DF::ET_STRING, "a", 1, 0, 0), makeField(DF::ET_STRING, "b", 1, 0, 4),
                                  makeField(DF::ET_IMAGELIST, "images", 2, 0, 0, 40, 12)};
    // The second page is set up here but is only put in the document after buildCustom, which
    // would replace the page list with one page.
    DF::sentryform second;
    second.name = QStringLiteral("Second");
    buildCustom(fields);
    win.reset();
    DF::sentryform first;
    first.name = QStringLiteral("Main");
    df->doc.forms = {first, second};
    win.reset(new CEntryDlgWin(nullptr, storage.get(), env->settings.get()));
    form()->updateLayout(df.get());
    win->resize(900, 600);
    win->show();
    CImageManager* list = form()->mainImageList;
    QVERIFY(list);
    const QRect home = form()->mainImageListHome;
    // Its home is its own cells: column 12 at 96 pixels, row 0, and 40 × 12 cells as 320 × 96.
    QCOMPARE(home, QRect(96, 0, 320, 96));
    QCOMPARE(list->parentWidget(), form()->pageWidgets[1]);
    // Rows are Main (0), Second (1), Web search (2) and Manage images (3). On Manage images the
    // main image list is moved onto that page.
    form()->pageList->setCurrentRow(3); // Manage images
    QCOMPARE(list->parentWidget(), form()->pageWidgets[3]);
    const QSize stack = form()->pageStack->size();
    // There it fills the bottom of the stack, 128 pixels high, 2 pixels above the bottom edge,
    // starting at x 8 and 22 pixels narrower than the stack.
    QCOMPARE(list->geometry(), QRect(8, stack.height() - 128 - 2, stack.width() - 22, 128));
    form()->pageList->setCurrentRow(1); // its own page: it stays where it was
    QCOMPARE(list->parentWidget(), form()->pageWidgets[3]);
    form()->pageList->setCurrentRow(0);
    QCOMPARE(list->parentWidget(), form()->pageWidgets[0]);
    // Back on the first page it is reparented there and gets its home geometry again.
    QCOMPARE(list->geometry(), home);
}

void tst_EntryDlg::collectionWithoutPages()
{
    // Fields are set but the document's pages are left as init made them. The checks below require
    // that to mean no page entries and no editors.
    df->doc.fields = {makeField(DF::ET_STRING, "name", 1, 0, 0)};
    item = new DF::slinedata;
    df->construcDataLine(item);
    valueOf<QString>(item, 0) = QStringLiteral("kept");
    win.reset(new CEntryDlgWin(nullptr, storage.get(), env->settings.get()));
    form()->updateLayout(df.get());
    QCOMPARE(form()->pageList->count(), 0);
    QVERIFY(form()->fieldWidgets.isEmpty());
    // Loading an item into a form with no editors and pressing OK must leave the stored value as
    // it was.
    form()->updateLayout(df.get(), item, false, 0, false, true);
    form()->OnOk(true);
    QCOMPARE(valueOf<QString>(item, 0), QStringLiteral("kept"));
}

void tst_EntryDlg::controlReturnStoresAndCloses()
{
    buildCustom({makeField(DF::ET_STRING, "name", 1, 0, 0)});
    win->show();
    form()->updateLayout(df.get(), item, false, 0, false, true);
    static_cast<CLineEdit*>(editorOf(0))->setText(QStringLiteral("typed"));
    // Control released before Return: nothing.
    QTest::keyPress(form(), Qt::Key_Control);
    QTest::keyRelease(form(), Qt::Key_Control);
    QTest::keyClick(form(), Qt::Key_Return);
    QVERIFY(win->isVisible());
    // -1 means nothing was stored; 0 follows a store.
    QCOMPARE(form()->storeResult, -1);
    QCOMPARE(valueOf<QString>(item, 0), QString());
    QTest::keyPress(form(), Qt::Key_Control);
    // While Control is still held, pressing Return stores the item and closes the window. The flag
    // that tracks Control is cleared afterwards.
    QTest::keyPress(form(), Qt::Key_Return);
    QVERIFY(!win->isVisible());
    QCOMPARE(form()->storeResult, 0);
    QCOMPARE(valueOf<QString>(item, 0), QStringLiteral("typed"));
    QVERIFY(!form()->modifierFlag);
}

void tst_EntryDlg::escapeClosesUnstored()
{
    buildCustom({makeField(DF::ET_STRING, "name", 1, 0, 0)});
    win->show();
    form()->updateLayout(df.get(), item, false, 0, false, true);
    static_cast<CLineEdit*>(editorOf(0))->setText(QStringLiteral("typed"));
    QTest::keyClick(form(), Qt::Key_Escape);
    QVERIFY(!win->isVisible());
    QCOMPARE(form()->storeResult, -1);
    QCOMPARE(valueOf<QString>(item, 0), QString());
    // Escape closes without storing, and the dialog also drops its pointer to the item.
    QCOMPARE(form()->currentItem, nullptr); // closing forgets the item
}

// ---- Round trips ----

void tst_EntryDlg::untouchedLoadKeepsEveryValue_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    // More decimals than the editor shows (at most six, see numbersShownWithSixDecimalsAtMost)
    // must still survive a load and OK without edits.
    QTest::newRow("number with more than six decimals") << int(DF::ET_NUMBER) << QVariant(0.12345678912);
    QTest::newRow("large number") << int(DF::ET_NUMBER) << QVariant(123456789.125);
    QTest::newRow("integer") << int(DF::ET_INTEGER) << QVariant(-42);
    // Packed dates: -1 is an item without a date, 1500/02/29 exists only in the Julian calendar,
    // and 2013 * 65536 + 5 has month 0 and day 5.
    QTest::newRow("existing item without a date") << int(DF::ET_DATE) << QVariant(-1);
    QTest::newRow("Julian-only day") << int(DF::ET_DATE) << QVariant(1500 * 65536 + 2 * 256 + 29);
    QTest::newRow("date with unknown month") << int(DF::ET_DATE) << QVariant(2013 * 65536 + 5);
    // Longer than the 1000 characters a typed string keeps (see typedValues), yet untouched it
    // must be kept whole. The same holds for the category row at 300 characters against a limit of
    // 200.
    QTest::newRow("string over 1000 characters") << int(DF::ET_STRING) << QVariant(QString(1500, QLatin1Char('s')));
    QTest::newRow("text") << int(DF::ET_TEXT) << QVariant(QStringLiteral("line one\nline two"));
    QTest::newRow("category over 200 characters") << int(DF::ET_CATEGORY) << QVariant(QString(300, QLatin1Char('c')));
    QTest::newRow("fixed category missing from the list") << int(DF::ET_FIXEDCATEGORY) << QVariant(QStringLiteral("Gone"));
    QTest::newRow("fixed category in the list") << int(DF::ET_FIXEDCATEGORY) << QVariant(QStringLiteral("Two"));
    QTest::newRow("fixed category empty") << int(DF::ET_FIXEDCATEGORY) << QVariant(QString());
    // A rating the stars cannot show, and a location with more digits than the lines show, must
    // both come back unchanged.
    QTest::newRow("rating above five") << int(DF::ET_RATING) << QVariant(10);
    QTest::newRow("location beyond six digits") << int(DF::ET_LOCATION) << QVariant(QPointF(37.7749295, -122.4194155));
    QTest::newRow("time") << int(DF::ET_TIME) << QVariant(13 * 65536 + 45 * 256 + 0);
    QTest::newRow("own formula") << int(DF::ET_FORMULA) << QVariant(QStringLiteral("f_x * 2"));
    QTest::newRow("tags") << int(DF::ET_TAGS) << QVariant::fromValue(QList<int>{0, 2});
}

void tst_EntryDlg::untouchedLoadKeepsEveryValue()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    DF::sdtype f = makeField(type, "x", 1, 0, 0, 30, 6);
    f.values = {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")};
    buildCustom({f});
    // The slot's address is taken once and read again after OK, so the check sees whatever the
    // store wrote into this same slot.
    void* slot = item->values[0];
    switch (type) {
    case DF::ET_NUMBER: *static_cast<double*>(slot) = value.toDouble(); break;
    case DF::ET_INTEGER: case DF::ET_DATE: case DF::ET_RATING: case DF::ET_TIME: *static_cast<int*>(slot) = value.toInt(); break;
    case DF::ET_STRING: case DF::ET_TEXT: case DF::ET_CATEGORY: case DF::ET_FIXEDCATEGORY: *static_cast<QString*>(slot) = value.toString(); break;
    case DF::ET_LOCATION: static_cast<DF::SDTLocation*>(slot)->latitude = value.toPointF().x(); static_cast<DF::SDTLocation*>(slot)->longitude = value.toPointF().y(); break;
    case DF::ET_FORMULA: static_cast<DF::SDTFormula*>(slot)->formula = value.toString(); break;
    case DF::ET_TAGS: static_cast<DF::SDTCategorySet*>(slot)->values = value.value<QList<int>>(); break;
    }
    df->doc.items.append(item);
    // The item is in doc.items during the load, as a real collection item would be.
    form()->updateLayout(df.get(), item, false, 0, false, true);
    // The form shows what is stored; an empty fixed category is not shown as the list's first entry.
    if (type == DF::ET_FIXEDCATEGORY && (value.toString().isEmpty() || f.values.contains(value.toString())))
        QCOMPARE(static_cast<QComboBox*>(editorOf(0))->currentText(), value.toString());
    form()->OnOk(true);
    // The item is taken back out of the document, so cleanup is the one that frees it.
    df->doc.items.clear();
    switch (type) {
    case DF::ET_NUMBER: QCOMPARE(*static_cast<double*>(slot), value.toDouble()); break;
    case DF::ET_INTEGER: case DF::ET_DATE: case DF::ET_RATING: case DF::ET_TIME: QCOMPARE(*static_cast<int*>(slot), value.toInt()); break;
    case DF::ET_STRING: case DF::ET_TEXT: case DF::ET_CATEGORY: case DF::ET_FIXEDCATEGORY: QCOMPARE(*static_cast<QString*>(slot), value.toString()); break;
    case DF::ET_LOCATION: QCOMPARE(static_cast<DF::SDTLocation*>(slot)->latitude, value.toPointF().x()); QCOMPARE(static_cast<DF::SDTLocation*>(slot)->longitude, value.toPointF().y()); break;
    case DF::ET_FORMULA: QCOMPARE(static_cast<DF::SDTFormula*>(slot)->formula, value.toString()); break;
    case DF::ET_TAGS: QCOMPARE(static_cast<DF::SDTCategorySet*>(slot)->values, value.value<QList<int>>()); break;
    }
    // Even with no edit, OK counts as a store.
    QCOMPARE(form()->storeResult, 0);
}

void tst_EntryDlg::typedValues_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("number 100") << int(DF::ET_NUMBER) << "100" << QVariant(100.0);
    QTest::newRow("number 0.5") << int(DF::ET_NUMBER) << "0.5" << QVariant(0.5);
    QTest::newRow("number -2.25") << int(DF::ET_NUMBER) << "-2.25" << QVariant(-2.25);
    // Under the German locale set in typedValues, a comma still makes no number, so the value
    // stored is 0.
    QTest::newRow("number with a comma is no number") << int(DF::ET_NUMBER) << "2,5" << QVariant(0.0);
    QTest::newRow("number abc") << int(DF::ET_NUMBER) << "abc" << QVariant(0.0);
    QTest::newRow("integer abc") << int(DF::ET_INTEGER) << "abc" << QVariant(0);
    QTest::newRow("integer 17") << int(DF::ET_INTEGER) << "17" << QVariant(17);
    // Typed text is cut to 1000 characters for a string, 200 for a category and 4000 for a
    // multi-line text.
    QTest::newRow("string of 1500 characters") << int(DF::ET_STRING) << QString(1500, QLatin1Char('a'))
                                               << QVariant(QString(1000, QLatin1Char('a')));
    QTest::newRow("category of 250 characters") << int(DF::ET_CATEGORY) << QString(250, QLatin1Char('k'))
                                                << QVariant(QString(200, QLatin1Char('k')));
    QTest::newRow("text of 5000 characters") << int(DF::ET_TEXT) << QString(5000, QLatin1Char('t'))
                                             << QVariant(QString(4000, QLatin1Char('t')));
    // An unreadable latitude stores 0 while the longitude line's 12.5 is still taken.
    QTest::newRow("location abc") << int(DF::ET_LOCATION) << "abc" << QVariant(QPointF(0, 12.5));
    // The editor keeps a placeholder day behind an unknown one; the item must not get it.
    QTest::newRow("date with unknown day") << int(DF::ET_DATE) << "05/-/2013" << QVariant(2013 * 65536 + 5 * 256);
    // Dates are typed month/day/year. "-" marks an unknown part, which is stored as 0: "05/-/2013"
    // becomes 2013 * 65536 + 5 * 256.
    QTest::newRow("date with the year only") << int(DF::ET_DATE) << "-/-/2013" << QVariant(2013 * 65536);
    QTest::newRow("full date") << int(DF::ET_DATE) << "05/17/2013" << QVariant(2013 * 65536 + 5 * 256 + 17);
}

void tst_EntryDlg::typedValues()
{
    QFETCH(int, type);
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    // A locale with a decimal comma must not change how numbers are read or written.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German));
    buildCustom({makeField(type, "x", 1, 0, 0, 30, 6)});
    form()->updateLayout(df.get(), item, false, 0, false, true);
    QWidget* editor = editorOf(0);
    switch (type) {
    case DF::ET_NUMBER: case DF::ET_INTEGER: case DF::ET_STRING: static_cast<CLineEdit*>(editor)->setText(typed); break;
    case DF::ET_CATEGORY: static_cast<CComboBox*>(editor)->setEditText(typed); break;
    case DF::ET_TEXT: static_cast<CTextEdit*>(editor)->setPlainText(typed); break;
    case DF::ET_LOCATION: static_cast<CLocationWidget*>(editor)->latitudeEdit->setText(typed);
        static_cast<CLocationWidget*>(editor)->longitudeEdit->setText(QStringLiteral("12.5")); break;
    case DF::ET_DATE: {
        // As a key press leaves it: the new text with the cursor at its end.
        auto* date = static_cast<CDateEdit*>(editor);
        date->setText(typed);
        date->setCursorPosition(typed.size());
        // setText does not emit textEdited, which a real key press would, so it is emitted by
        // hand. That lets the date editor react as it would to typing.
        emit date->textEdited(typed);
        // The editor must keep the typed text as it is, with no placeholder day filled in on
        // screen.
        QCOMPARE(date->text(), typed);
        break;
    }
    }
    form()->OnOk(true);
    QLocale::setDefault(previous);
    void* slot = item->values[0];
    switch (type) {
    case DF::ET_NUMBER: QCOMPARE(*static_cast<double*>(slot), stored.toDouble()); break;
    case DF::ET_INTEGER: case DF::ET_DATE: QCOMPARE(*static_cast<int*>(slot), stored.toInt()); break;
    case DF::ET_STRING: case DF::ET_CATEGORY: case DF::ET_TEXT: QCOMPARE(*static_cast<QString*>(slot), stored.toString()); break;
    case DF::ET_LOCATION: QCOMPARE(static_cast<DF::SDTLocation*>(slot)->latitude, stored.toPointF().x());
        QCOMPARE(static_cast<DF::SDTLocation*>(slot)->longitude, stored.toPointF().y()); break;
    }
}

void tst_EntryDlg::numberLinesTakeOnlyNumbers_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("stored");
    // What is typed replaces "821.12" key by key; what is pasted replaces it whole or not at all.
    QTest::newRow("number, letter typed") << int(DF::ET_NUMBER) << false << "12a" << "12" << 12.0;
    QTest::newRow("number, letter pasted") << int(DF::ET_NUMBER) << true << "12a" << "821.12" << 821.12;
    QTest::newRow("number, sign and point") << int(DF::ET_NUMBER) << false << "-3.25" << "-3.25" << -3.25;
    QTest::newRow("number, number pasted") << int(DF::ET_NUMBER) << true << "+0.5" << "+0.5" << 0.5;
    QTest::newRow("number, second point") << int(DF::ET_NUMBER) << false << "1.2.3" << "1.23" << 1.23;
    // "2,5" becomes "25": the comma is refused, not read as a decimal point.
    QTest::newRow("number, decimal comma") << int(DF::ET_NUMBER) << false << "2,5" << "25" << 25.0;
    // An integer line refuses the point, so "3.5" keeps "35". Pasted "12a" is refused, keeping the
    // loaded 821.
    QTest::newRow("integer, point") << int(DF::ET_INTEGER) << false << "3.5" << "35" << 35.0;
    QTest::newRow("integer, letter pasted") << int(DF::ET_INTEGER) << true << "12a" << "821" << 821.0;
    // 9999999999 would exceed the int range (2147483647), so the tenth digit and the one after it
    // are refused. Nine nines remain.
    QTest::newRow("integer, beyond an int") << int(DF::ET_INTEGER) << false << "99999999999" << "999999999"
                                            << 999999999.0;
    QTest::newRow("location, letter typed") << int(DF::ET_LOCATION) << false << "4x5.5" << "45.5" << 45.5;
    QTest::newRow("location, letter pasted") << int(DF::ET_LOCATION) << true << "45.5N" << "821.12" << 821.12;
    QTest::newRow("integer, negative") << int(DF::ET_INTEGER) << false << "-5" << "-5" << -5.0;
    // A sign or point on its way to a number is let through, and stored as 0.
    QTest::newRow("number, minus alone") << int(DF::ET_NUMBER) << false << "-" << "-" << 0.0;
    QTest::newRow("number, plus alone") << int(DF::ET_NUMBER) << false << "+" << "+" << 0.0;
    QTest::newRow("number, point alone") << int(DF::ET_NUMBER) << false << "." << "." << 0.0;
    QTest::newRow("integer, minus alone") << int(DF::ET_INTEGER) << false << "-" << "-" << 0.0;
    QTest::newRow("integer, plus alone") << int(DF::ET_INTEGER) << false << "+" << "+" << 0.0;
    QTest::newRow("location, minus alone") << int(DF::ET_LOCATION) << false << "-" << "-" << 0.0;
    QTest::newRow("location, longitude, minus alone") << kLongitude << false << "-" << "-" << 0.0;
    QTest::newRow("location, longitude, number typed") << kLongitude << false << "-7.5" << "-7.5" << -7.5;
}

void tst_EntryDlg::numberLinesTakeOnlyNumbers()
{
    QFETCH(int, type);
    QFETCH(bool, pasted);
    QFETCH(QString, input);
    QFETCH(QString, shown);
    QFETCH(double, stored);
    // A location's line under test holds 821.12, its other line 12.25.
    const bool longitude = type == kLongitude;
    if (longitude)
        type = DF::ET_LOCATION;
    buildCustom({makeField(type, "x", 1, 0, 0, 30, 3)});
    // tested and other are set only for a location, which also makes the default branch of the
    // switch below the location-only branch.
    auto* place = type == DF::ET_LOCATION ? static_cast<DF::SDTLocation*>(item->values[0]) : nullptr;
    double* tested = place ? (longitude ? &place->longitude : &place->latitude) : nullptr;
    double* other = place ? (longitude ? &place->latitude : &place->longitude) : nullptr;
    switch (type) {
    case DF::ET_NUMBER: valueOf<double>(item, 0) = 821.12; break;
    case DF::ET_INTEGER: valueOf<int>(item, 0) = 821; break;
    default: *tested = 821.12; *other = 12.25; break;
    }
    form()->updateLayout(df.get(), item, false, 0, false, true);
    win->show();
    QWidget* editor = editorOf(0);
    QLineEdit* line = !place    ? static_cast<QLineEdit*>(editor)
                      : longitude ? static_cast<CLocationWidget*>(editor)->longitudeEdit
                                  : static_cast<CLocationWidget*>(editor)->latitudeEdit;
    // Select all, then either Delete and type key by key, or paste, so the input replaces the
    // whole loaded text.
    line->selectAll();
    if (pasted) {
        QApplication::clipboard()->setText(input);
        line->paste();
    } else {
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, input);
    }
    QCOMPARE(line->text(), shown);
    form()->OnOk(true);
    switch (type) {
    case DF::ET_NUMBER: QCOMPARE(valueOf<double>(item, 0), stored); break;
    case DF::ET_INTEGER: QCOMPARE(double(valueOf<int>(item, 0)), stored); break;
    // For a location the other line's 12.25 must survive the edit of the tested line.
    default: QCOMPARE(*tested, stored); QCOMPARE(*other, 12.25); break;
    }
    // After the store the line shows what the item holds: what was typed when it was a number,
    // otherwise the stored value as a fresh load shows it. The form then holds no edit.
    const QString afterStore = line->text();
    QVERIFY(!form()->holdsEdit());
    bool number = false;
    shown.toDouble(&number);
    // The reload shows what a fresh load of the stored value looks like. That is what the line
    // must have shown after the store whenever the typed text was no number.
    form()->updateLayout(df.get(), item, false, 0, false, true);
    QCOMPARE(afterStore, number ? shown : line->text());
}

void tst_EntryDlg::editTakenBackIsToldAgainWhenMadeAgain()
{
    // The fast-edit form after a save that found no edit to take in: nothing stored the form, so
    // only the form itself can see that the edit run is over.
    buildCustom({makeField(DF::ET_STRING, "name", 1, 0, 0)});
    valueOf<QString>(item, 0) = QStringLiteral("Krone");
    // The spy is made before the load, so a notice sent by loading would be counted and caught by
    // the check below.
    QSignalSpy edited(form(), &CEntryDlg::edited);
    form()->updateLayout(df.get(), item, false, 0, false, true);
    win->show();
    QCOMPARE(edited.count(), 0);
    auto* line = static_cast<CLineEdit*>(editorOf(0));
    line->setFocus();
    line->end(false);
    // The first key of an edit run sends one edited notice, and further keys in the same run send
    // none.
    QTest::keyClick(line, Qt::Key_S);
    QCOMPARE(edited.count(), 1);
    QTest::keyClick(line, Qt::Key_T);
    QCOMPARE(edited.count(), 1); // one run, one notice
    // Deleting the two added letters brings back "Krone", the stored text. The form then holds no
    // edit and the run is over, without any notice.
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClick(line, Qt::Key_Backspace);
    QCOMPARE(line->text(), QStringLiteral("Krone"));
    QVERIFY(!form()->holdsEdit());
    QCOMPARE(edited.count(), 1);
    // A new change after the run ended is a new run, so a second notice is sent.
    QTest::keyClick(line, Qt::Key_N);
    QVERIFY(form()->holdsEdit());
    QCOMPARE(edited.count(), 2);
}

void tst_EntryDlg::everyKindOfEditIsToldStoredAndToldAgain_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QString>("again"); // the second edit
    QTest::addColumn<QString>("typed");
    // An invalid QVariant means the expected value is whatever the picture editor shows after the
    // store, since new picture ids cannot be known beforehand.
    QTest::addColumn<QVariant>("stored"); // none: what the picture editor shows
    QTest::newRow("text") << int(KName) << "type" << "type" << "s" << QVariant(QStringLiteral("Krones"));
    QTest::newRow("multi-line text") << int(KNotes) << "type" << "type" << "!"
                                     << QVariant(QStringLiteral("Minted twice!"));
    QTest::newRow("number") << int(KPrice) << "type" << "type" << "5" << QVariant(12.55);
    QTest::newRow("integer") << int(KCount) << "type" << "type" << "3" << QVariant(73);
    // 2013/02/05 stepped up in the year gives 2014/02/05. The fixed choice goes from "Fine" to
    // "Very fine", tags gain index 1, and the rating clicked at four star widths gives 4.
    QTest::newRow("date") << int(KBought) << "step" << "step" << "" << QVariant(2014 * 65536 + 2 * 256 + 5);
    QTest::newRow("choice") << int(KCountry) << "type" << "type" << "!" << QVariant(QStringLiteral("Spain!"));
    QTest::newRow("fixed choice") << int(KGrade) << "step" << "step" << "" << QVariant(QStringLiteral("Very fine"));
    QTest::newRow("tags") << int(KTags) << "check" << "check" << "" << QVariant(QStringLiteral("0,1"));
    QTest::newRow("rating") << int(KStars) << "click" << "click" << "" << QVariant(4);
    QTest::newRow("formula") << int(KFormula) << "formula window" << "formula window" << ""
                             << QVariant(QStringLiteral("1 + 1"));
    QTest::newRow("location") << int(KPlace) << "type" << "type" << "1" << QVariant(QPointF(45.51, 9.25));
    QTest::newRow("time") << int(KTime) << "step" << "step" << "" << QVariant(14 * 65536 + 45 * 256);
    QTest::newRow("image list, picture added") << int(KPictures) << "add" << "add" << "" << QVariant();
    QTest::newRow("image list, picture removed") << int(KPictures) << "remove" << "remove" << "" << QVariant();
    QTest::newRow("image list, picture edited in place") << int(KPictures) << "edit" << "edit" << "" << QVariant();
    // The icon starts empty, so round 1 adds a picture and round 2 removes it, which makes the
    // second edit differ from the first.
    QTest::newRow("icon") << int(KIcon) << "add" << "remove" << "" << QVariant();
}

void tst_EntryDlg::everyKindOfEditIsToldStoredAndToldAgain()
{
    // The fast-edit round: an item shown without an edit, one edit, the take-in, the next edit.
    QFETCH(int, field);
    QFETCH(QString, gesture);
    QFETCH(QString, again);
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    buildEveryKind();
    // At the end of the case the item leaves doc.items, so cleanup alone frees it.
    const auto owned = qScopeGuard([this] { df->doc.items.clear(); });
    QSignalSpy edited(form(), &CEntryDlg::edited);
    form()->updateLayout(df.get(), item, false, 0, false, true);
    win->resize(1200, 800);
    win->show();
    // Lets the shown window settle its layout and pending events before the starting state is
    // checked.
    QCoreApplication::processEvents();
    QVERIFY(!form()->holdsEdit());
    QCOMPARE(edited.count(), 0);
    // Read before any edit, so the check after OK can prove the edit really changed the item.
    const QVariant before = storedValue(field);

    editLikeAPerson(field, gesture, typed, 1);
    // A failed QCOMPARE inside the helper only returns from the helper, so the case has to stop
    // here itself.
    if (QTest::currentTestFailed())
        return;
    // The picture editors' changes are looked at once the action is over, a turn of the loop later.
    QTRY_COMPARE(edited.count(), 1);
    QVERIFY(form()->holdsEdit());

    form()->OnOk(true);
    const QVariant after = storedValue(field);
    QVERIFY(after != before);
    // A known expected value is compared directly. Otherwise the item must hold exactly what the
    // picture editor shows.
    QCOMPARE(after, stored.isValid() ? stored : picturesShown(field));
    // Pending events from the store are let through, so a late notice or a leftover edit state
    // would be seen by the next two checks.
    QCoreApplication::processEvents();
    QVERIFY(!form()->holdsEdit());
    // Storing must not send a notice of its own: the count stays at the one from the first edit.
    QCOMPARE(edited.count(), 1);

    editLikeAPerson(field, again, typed, 2);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE(edited.count(), 2);
    QVERIFY(form()->holdsEdit());
}

void tst_EntryDlg::numbersShownWithSixDecimalsAtMost_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("100") << 100.0 << "100";
    QTest::newRow("0.5") << 0.5 << "0.5";
    QTest::newRow("-2.25") << -2.25 << "-2.25";
    // At most six decimals are shown, so 0.0000001 shows as "0". Trailing zeros are dropped, so
    // 100 shows as "100" and 12.5 as "12.5".
    QTest::newRow("0.0000001") << 0.0000001 << "0";
    QTest::newRow("12.5") << 12.5 << "12.5";
    QTest::newRow("3") << 3.0 << "3";
    QTest::newRow("0") << 0.0 << "0";
}

void tst_EntryDlg::numbersShownWithSixDecimalsAtMost()
{
    QFETCH(double, value);
    QFETCH(QString, shown);
    // The German default is only in force while loading, so the check proves the line uses a point
    // even under a decimal-comma locale.
    QLocale::setDefault(QLocale(QLocale::German));
    buildCustom({makeField(DF::ET_NUMBER, "x", 1, 0, 0)});
    valueOf<double>(item, 0) = value;
    form()->updateLayout(df.get(), item, false, 0, false, true);
    QLocale::setDefault(QLocale::c());
    QCOMPARE(static_cast<CLineEdit*>(editorOf(0))->text(), shown);
}

void tst_EntryDlg::categoryListIsDistinctAndSorted()
{
    DF::sdtype f = makeField(DF::ET_CATEGORY, "country", 1, 0, 0);
    f.values = {QStringLiteral("Spain"), QStringLiteral("Austria")};
    buildCustom({f});
    QList<DF::slinedata*> others;
    // Other items' values join the field's own list. This brings in a duplicate France and a
    // duplicate Austria, a lowercase name, an empty value and strings of 128 and 127 characters.
    for (const QString& v : {QStringLiteral("France"), QStringLiteral("Austria"), QStringLiteral("belgium"), QString(),
                             QString(128, QLatin1Char('x')), QString(127, QLatin1Char('y')), QStringLiteral("France")}) {
        auto* other = new DF::slinedata;
        df->construcDataLine(other);
        valueOf<QString>(other, 0) = v;
        df->doc.items.append(other);
        others << other;
    }
    valueOf<QString>(item, 0) = QStringLiteral("Atlantis");
    // The current item's own value is "Atlantis", which no other item holds.
    form()->updateLayout(df.get(), item, false, 7, false, true);
    auto* combo = static_cast<CComboBox*>(editorOf(0));
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    // The list keeps one of each value, sorted with uppercase before lowercase, so "belgium" comes
    // after "Spain". The empty value and the 128-character value are left out, while 127
    // characters are kept.
    QCOMPARE(entries, (QStringList{"Austria", "France", "Spain", "belgium", QString(127, QLatin1Char('y'))}));
    // The current item's value is shown as the combo's text without being added to the list.
    QCOMPARE(combo->currentText(), QStringLiteral("Atlantis"));
    for (DF::slinedata* other : others) {
        df->freeDataLine(other);
        delete other;
    }
    df->doc.items.clear();
}

void tst_EntryDlg::templateDateMeansToday()
{
    buildCustom({makeField(DF::ET_DATE, "bought", 1, 0, 0)});
    DF::slinedata* tmpl = df->doc.templateItem;
    // The template item and its value slots are created only if the document lacks them. Its date
    // is then set to -1, which stands for today.
    if (!tmpl) {
        tmpl = new DF::slinedata;
        df->doc.templateItem = tmpl;
    }
    if (tmpl->values.isEmpty())
        df->construcDataLine(tmpl);
    valueOf<int>(tmpl, 0) = -1;
    const QDate today = QDate::currentDate();
    // Today packed the same way as stored dates: day + month × 256 + year × 65536.
    const int todayPacked = today.day() + today.month() * 256 + today.year() * 65536;

    // A new item starts from the template: today, stored as today.
    form()->updateLayout(df.get(), item, true, 0, false, true);
    auto* date = static_cast<CDateEdit*>(editorOf(0));
    QCOMPARE(date->date(), today);
    QVERIFY(!date->currentDateOption);
    form()->OnOk(true);
    QCOMPARE(valueOf<int>(item, 0), todayPacked);

    // "Default Fields Values": the template itself, with the box checked, keeps -1.
    tmpl->isTemplate = true;
    // The date pointer from the first load is reused, so this relies on updateLayout keeping the
    // editor widgets built by buildCustom.
    form()->updateLayout(df.get(), tmpl, false, 0, false, true);
    QVERIFY(date->currentDateOption);
    QVERIFY(date->currentDateChecked);
    QCOMPARE(date->currentDateLabel, QStringLiteral("Current date"));
    form()->OnOk(true);
    QCOMPARE(valueOf<int>(tmpl, 0), -1);
    // Unchecked, the shown day is stored.
    date->currentDateChecked = false;
    form()->OnOk(true);
    QCOMPARE(valueOf<int>(tmpl, 0), todayPacked);
    tmpl->isTemplate = false;
}

void tst_EntryDlg::nextStoresNothing()
{
    buildCustom({makeField(DF::ET_STRING, "name", 1, 0, 0)});
    valueOf<QString>(item, 0) = QStringLiteral("before");
    form()->updateLayout(df.get(), item, false, 0, false, true);
    static_cast<CLineEdit*>(editorOf(0))->setText(QStringLiteral("after"));
    QSignalSpy right(form(), &CEntryDlg::moveRight);
    QSignalSpy left(form(), &CEntryDlg::moveLeft);
    // Next and previous only send moveRight and moveLeft. The typed "after" is never written into
    // the item.
    form()->nextButton->click();
    form()->prevButton->click();
    QCOMPARE(right.count(), 1);
    QCOMPARE(left.count(), 1);
    QCOMPARE(valueOf<QString>(item, 0), QStringLiteral("before"));
    QCOMPARE(form()->storeResult, -1);
}

void tst_EntryDlg::applyThenCancelCountsAsStored()
{
    buildCustom({makeField(DF::ET_STRING, "name", 1, 0, 0)});
    win->show();
    form()->updateLayout(df.get(), item, false, 0, false, true);
    QSignalSpy updated(form(), &CEntryDlg::itemUpdated);
    // Apply stores and keeps the window open. Cancel after it still reports a store (storeResult
    // 0), since the item was stored once.
    form()->applyButton->click();
    QVERIFY(win->isVisible());
    form()->cancelButton->click();
    QVERIFY(!win->isVisible());
    QCOMPARE(form()->storeResult, 0);
    QCOMPARE(updated.count(), 1);
    win->show();
    // Showing the window again resets storeResult to -1.
    QCOMPARE(form()->storeResult, -1);
    // Ok without an item stores nothing but still reports and closes.
    form()->OnOk(false);
    QCOMPARE(form()->storeResult, -1);
    QCOMPARE(updated.count(), 2);
    QCOMPARE(updated.last().first().value<DF::slinedata*>(), nullptr);
}

void tst_EntryDlg::massEditKeepsOnlyEditedFields()
{
    buildCustom({makeField(DF::ET_STRING, "name", 1, 0, 0), makeField(DF::ET_INTEGER, "count", 1, 0, 4),
                 makeField(DF::ET_RATING, "stars", 1, 0, 8, 15, 3), makeField(DF::ET_AUTHORS, "authors", 1, 0, 12)});
    win->resize(900, 600);
    win->show();
    // With the fifth argument true, the form opens in mass edit, where each editor is marked
    // untouched until changed.
    form()->updateLayout(df.get(), item, false, 0, true, true);
    auto* name = static_cast<CLineEdit*>(editorOf(0));
    auto* count = static_cast<CLineEdit*>(editorOf(1));
    auto* stars = static_cast<CRatingWidget*>(editorOf(2));
    QCOMPARE(CMassEdit::mark(name), CMassEdit::untouched);
    // Integer typed, then reset with a Control+click; the rating clicked.
    QTest::keyClicks(count, QStringLiteral("5"));
    QCOMPARE(CMassEdit::mark(count), CMassEdit::edited);
    // A click while the form's Control flag is set returns an edited field to untouched.
    form()->modifierFlag = true;
    QTest::mouseClick(count, Qt::LeftButton);
    form()->modifierFlag = false;
    QCOMPARE(CMassEdit::mark(count), CMassEdit::untouched);
    // Any click on the stars marks the rating as edited. The stored number is read from the widget
    // below, not assumed.
    QTest::mouseClick(stars, Qt::LeftButton, Qt::NoModifier, QPoint(60, 12));
    QCOMPARE(CMassEdit::mark(stars), CMassEdit::edited);
    form()->OnOk(true);
    // In mass edit, OK leaves the slots of untouched fields null, so only edited fields carry a
    // value for the items being changed. The authors field has no editor and stays null too.
    QCOMPARE(item->values[0], nullptr);
    QCOMPARE(item->values[1], nullptr);
    QVERIFY(item->values[2]);
    QCOMPARE(valueOf<int>(item, 2), stars->rating);
    QCOMPARE(item->values[3], nullptr); // no editor on the form
}

void tst_EntryDlg::massEditHidesAndDisables()
{
    buildCustom({makeField(DF::ET_STRING, "a", 1, 0, 0), makeField(DF::ET_STRING, "b", 1, 0, 4),
                 makeField(DF::ET_IMAGELIST, "images", 1, 0, 8, 40, 12)});
    win->resize(900, 600);
    win->show();
    // In mass edit, the last two page entries (Web search and Manage images) are hidden, the image
    // list is disabled, and Apply, previous and next are hidden.
    form()->updateLayout(df.get(), item, false, 0, true, true);
    const int n = form()->pageList->count();
    QVERIFY(form()->pageList->item(n - 1)->isHidden());
    QVERIFY(form()->pageList->item(n - 2)->isHidden());
    QVERIFY(!editorOf(2)->isEnabled());
    QVERIFY(!form()->applyButton->isVisible());
    QVERIFY(!form()->prevButton->isVisible());
    QVERIFY(!form()->nextButton->isVisible());
    // The hint is painted in the free space left of the buttons.
    const QImage painted = form()->grab().toImage();
    bool dark = false;
    for (int x = 10; x < 120 && !dark; ++x)
        dark = qGray(painted.pixel(x, form()->height() - 12)) < 60;
    QVERIFY(dark);

    // A normal load undoes each of those changes, and the editors' mass-edit mark is switched off.
    form()->updateLayout(df.get(), item, false, 0, false, true);
    QVERIFY(!form()->pageList->item(n - 1)->isHidden());
    QVERIFY(!form()->pageList->item(n - 2)->isHidden());
    QVERIFY(editorOf(2)->isEnabled());
    QVERIFY(form()->applyButton->isVisible());
    QCOMPARE(CMassEdit::mark(editorOf(0)), CMassEdit::off);
}

void tst_EntryDlg::firstImageBecomesTheIcon()
{
    DF::sdtype icon = makeField(DF::ET_ICON, "icon", 1, 0, 0, 10, 10);
    // The icon field is at index 1 and the image list at index 2, and the icon field has no
    // picture of its own.
    buildCustom({makeField(DF::ET_STRING, "name", 1, 0, 12), icon, makeField(DF::ET_IMAGELIST, "images", 1, 12, 12, 40, 12)});
    df->doc.items.append(item);
    form()->updateLayout(df.get(), item, false, 0, false, true);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const idNameImg stored = storage->addImage(&picture, QStringLiteral("front"));
    QVERIFY(stored.id > 0);
    auto* images = static_cast<CImageManager*>(editorOf(2));
    // The picture is already in storage, so the list only takes its id and name.
    images->addImage(stored, false);
    form()->OnOk(true);
    auto* value = static_cast<DF::SDTIcon*>(item->values[1]);
    // On OK the icon takes the first picture's id, with a timestamp from the last minute.
    QCOMPARE(value->iconId, stored.id);
    QVERIFY(value->stamp > QDateTime::currentMSecsSinceEpoch() - 60000);
    // With the list emptied, the next OK clears the icon: id 0 and no icon images.
    images->clearAll();
    form()->OnOk(true);
    QCOMPARE(value->iconId, 0);
    QVERIFY(value->icons.isEmpty());
    df->doc.items.clear();
}

void tst_EntryDlg::okWaitsForAPhotoBeingStored()
{
    buildCustom({makeField(DF::ET_STRING, "name", 1, 0, 12), makeField(DF::ET_STRING, "kind", 1, 12, 12),
                 makeField(DF::ET_IMAGELIST, "images", 1, 24, 12, 40, 12)});
    df->doc.items.append(item);
    form()->updateLayout(df.get(), item, false, 0, false, true);
    // Every picture counts as a large photo: each is stored beside the form.
    CStorage::setBesideWindowPixels(100);
    const auto restore = qScopeGuard([] { CStorage::setBesideWindowPixels(16LL * 1000 * 1000); });
    QTemporaryDir sources;
    const QString path = sources.path() + QStringLiteral("/photo.jpg");
    QImage photo(640, 480, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    QVERIFY(photo.save(path, "JPG"));
    auto* images = static_cast<CImageManager*>(editorOf(2));
    QVERIFY(images->addImage(path));
    // The picture has its id as soon as it is added, before its file is written.
    const int id = images->images.value(0).id;
    QVERIFY(id > 0);
    // Ok at once: the item takes the picture once it is written, its thumbnail made.
    form()->OnOk(true);
    QVERIFY(!images->isStoring());
    const auto* value = static_cast<DF::SDTImageList*>(item->values[2]);
    QCOMPARE(value->images.size(), 1);
    QCOMPARE(value->images.first().id, id);
    // The stored full picture keeps the photo's 640 × 480 size, its generated thumbnail file is
    // not empty, and the list row has its icon.
    QCOMPARE(QImageReader(storage->getNamebyID(id, false)).size(), QSize(640, 480));
    QVERIFY(QFileInfo(storage->genNamebyID(id)).size() > 0);
    QVERIFY(!images->imageList->item(0)->icon().isNull());
    df->doc.items.clear();
}

void tst_EntryDlg::leavingWithoutOkDropsPicturesBeingStored_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << QStringLiteral("cancel");
    QTest::newRow("Escape") << QStringLiteral("escape");
    QTest::newRow("the window's close button") << QStringLiteral("close");
}

void tst_EntryDlg::leavingWithoutOkDropsPicturesBeingStored()
{
    QFETCH(QString, how);
    buildCustom({makeField(DF::ET_STRING, "name", 1, 0, 12), makeField(DF::ET_IMAGELIST, "images", 1, 24, 12, 40, 12)});
    df->doc.items.append(item);
    // Declared after the append, so the item leaves doc.items at the end of the case whichever way
    // it stops.
    const auto owned = qScopeGuard([this] { df->doc.items.clear(); });
    // The image files present before the case, compared at the end to prove that nothing new is
    // left behind.
    const QStringList before = QDir(storage->settings.imagesFolder).entryList(QDir::Files);
    win->show();
    form()->updateLayout(df.get(), item, false, 0, false, true);
    CStorage::setBesideWindowPixels(100);
    const auto restore = qScopeGuard([] { CStorage::setBesideWindowPixels(16LL * 1000 * 1000); });
    // Holds the background store: it can report which pictures were taken up and is let go later
    // by the case.
    ZRTest::HeldStoring held;
    QTemporaryDir sources;
    auto* images = static_cast<CImageManager*>(editorOf(1));
    for (int i = 0; i < 3; ++i) {
        const QString path = sources.path() + QStringLiteral("/photo%1.jpg").arg(i);
        QImage photo(640, 480, QImage::Format_RGB32);
        photo.fill(QColor::fromHsv(i * 90, 200, 200));
        QVERIFY(photo.save(path, "JPG"));
        QVERIFY(images->addImage(path));
    }
    // The first photo is taken up, the others wait behind it.
    QVERIFY(held.waitTaken(1));
    QVERIFY(images->isStoring());
    if (how == QLatin1String("cancel"))
        form()->cancelButton->click();
    else if (how == QLatin1String("escape"))
        QTest::keyClick(form(), Qt::Key_Escape);
    else
        win->close();
    QVERIFY(!win->isVisible());
    // The held store is released and finished only after the window is gone, so the dialog must
    // already have dropped these photos.
    held.letGo();
    storage->finishStoring();

    // No photo of the form is kept, none is left in the images folder, and the item is as it was.
    QVERIFY(!images->isStoring());
    QVERIFY(images->images.isEmpty());
    QCOMPARE(images->imageList->count(), 0);
    QCOMPARE(QDir(storage->settings.imagesFolder).entryList(QDir::Files), before);
    QVERIFY(static_cast<DF::SDTImageList*>(item->values[1])->images.isEmpty());
    // No busy cursor from the store may be left behind.
    QVERIFY(!QApplication::overrideCursor());
    // The store went on to nothing else: the waiting photos were never taken up.
    QCOMPARE(held.takenIds().size(), 1);
}

// Creates the QApplication and runs the private slots in order.
QTEST_MAIN(tst_EntryDlg)
#include "tst_entrydlg.moc"
