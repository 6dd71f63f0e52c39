/*
 * Exercises the collection-structure dialog inside its host window. init builds fresh settings, a
 * fixture collection titled "Coins" with a 40 x 40 red picture, and a storage attached to it;
 * open() then creates the window from them, and each test drives widgets or clicks buttons before
 * checking the dialog's members and what reached the document and storage. File choosers and
 * message boxes are replaced through CModalSeam hooks and ScriptedAnswers, which cleanup resets
 * together with the static decode budget before the next test. Test pictures are made on the fly:
 * solid fills, a left-to-right alpha gradient saved as the mask file aimg.png in the images
 * folder, and orientation-tagged JPEGs from PictureFiles.
 */
#include "dbstructuredlg.h"
#include "chosenpicturerows.h"
#include "dialogfixture.h"
#include "picturefiles.h"
#include "testfolders.h"

#include "appsettings.h"
#include "datafile.h"
#include "storage.h"
#include "typeicons.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using DialogFixture::Collection;
using DialogFixture::ScriptedAnswers;

namespace {

QImage solid(int w, int h, QColor colour)
{
    // ARGB32 is used so that qAlpha and qRed read from pixel() match what was filled.
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// The mask's alpha grows from left to right, so each column shows where it came from.
QImage gradientMask(int side)
{
    // Worked values for side 96: column 0 has alpha 0, column 95 has 255, and column 48 has 48 *
    // 255 / 95 = 128 after integer division. A side below 2 would divide by zero, so callers pass
    // 50 or 96.
    QImage mask(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            mask.setPixel(x, y, qRgba(0, 0, 0, x * 255 / (side - 1)));
    }
    return mask;
}

QImage iconImage(QListWidgetItem* item)
{
    // QIcon::pixmap never scales up, so the 96 x 96 size checks in the tests show that the icon
    // itself holds that size. The ARGB32 conversion keeps the channel reads comparable with the
    // mask's values.
    return item->icon().pixmap(QSize(96, 96)).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// QtTest runs init before each slot and cleanup after it, and each slot ending in _data feeds rows
// to the slot of the same name.
class tst_DBStructureDlg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void hostWindowAndStartState();
    void stepsAndButtons_data();
    void stepsAndButtons();
    void localizeBoxVisibility_data();
    void localizeBoxVisibility();
    void previewPositionsAreClamped_data();
    void previewPositionsAreClamped();
    void maxImageSize_data();
    void maxImageSize();
    void finishWritesNameIconAndTitles();
    void blankNameIsRefusedButTitlesApply();
    void fieldsTableListsFieldsOnPages();
    void cancelAndCloseWriteNothing_data();
    void cancelAndCloseWriteNothing();
    void showAllListsTheTypeIcons();
    void oddOrMissingMaskKeepsTheIconsOwnAlpha();
    void customIcon_data();
    void customIcon();
    void unreadableCustomIconIsNamed_data();
    void unreadableCustomIconIsNamed();
    void customIconIsUpright_data();
    void customIconIsUpright();

private:
    std::unique_ptr<ZRTest::TestFolders> folders;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<Collection> c;
    std::unique_ptr<CStorage> storage;
    // dlg points into this window, so it is only valid until win is reset; open() refreshes both
    // together.
    std::unique_ptr<CDBStructureDlgWin> win;
    CDBStructureDlg* dlg = nullptr;

    void open();
    void addFields();
    QString imagesFolder();
};

void tst_DBStructureDlg::init()
{
    folders.reset(new ZRTest::TestFolders);
    settings.reset(new CAppSettings);
    settings->language = QStringLiteral("English");
    // The language is set before the collection is built because the localize box depends on it;
    // tests that need another language set it again before open().
    c.reset(new Collection(settings.get()));
    storage.reset(new CStorage(nullptr, CStorageSettings()));
    // The data file only holds a pointer to storage, and cleanup destroys the collection before
    // the storage so that the pointer never outlives its target.
    c->get()->storage = storage.get();
    c->get()->doc.title = QStringLiteral("Coins");
    // This picture becomes row 0 of the icon list, the entry with empty text that every list test
    // counts as its first item.
    c->get()->doc.picture = solid(40, 40, Qt::red);
}

void tst_DBStructureDlg::cleanup()
{
    // The decode budget is static, so a test that lowered it is put back here even if it stopped
    // early on a failed check.
    CStorage::setDecodeBudget(CStorage::maxDecodedPixels);
    CModalSeam::resetHooks();
    // The window is destroyed first because it was built on the collection and settings that are
    // reset after it.
    win.reset();
    c.reset();
    storage.reset();
    settings.reset();
    folders.reset();
}

void tst_DBStructureDlg::open()
{
    // Each call replaces the previous window, so a second open() in one test starts from whatever
    // the previous Finish wrote into the document.
    win.reset(new CDBStructureDlgWin(c->get(), settings.get(), nullptr));
    dlg = win->dlg;
}

// Name and Year on entry page 1, Notes on page 2, Photos on no page.
void tst_DBStructureDlg::addFields()
{
    const struct {
        int type;
        const char* title;
        int page;
    } fields[] = {{CDataFile::ET_STRING, "Name", 1},
                  {CDataFile::ET_IMAGELIST, "Photos", 0},
                  {CDataFile::ET_INTEGER, "Year", 1},
                  {CDataFile::ET_TEXT, "Notes", 2}};
    // Fields are appended in this order, so the document indices are 0 Name, 1 Photos, 2 Year, 3
    // Notes. The fields table skips Photos, which is on page 0, so its rows are 0 Name, 1 Year, 2
    // Notes; the title edits in later tests rely on this mapping.
    for (const auto& f : fields) {
        const int i = c->addField(f.type, QString::fromLatin1(f.title));
        c->get()->doc.fields[i].page = f.page;
        c->get()->doc.fields[i].fieldID = QStringLiteral("id_") + QString::fromLatin1(f.title).toLower();
    }
}

QString tst_DBStructureDlg::imagesFolder()
{
    // The folder is created and also set as the resource images folder; every caller does this
    // before open() and before saving icons or the mask there.
    const QString folder = folders->path("images/");
    QDir().mkpath(folder);
    settings->resourceImagesFolder = folder;
    return folder;
}

void tst_DBStructureDlg::hostWindowAndStartState()
{
    // A size taken from the list is set so that the combo row is not the fallback row.
    c->get()->doc.maxImageSize = QSize(1024, 1024);
    open();
    QCOMPARE(win->windowTitle(), QStringLiteral("Database Settings"));
    QCOMPARE(win->size(), QSize(700, 600));
    QVERIFY(win->pos().x() >= 0 && win->pos().y() >= 0);
    QCOMPARE(dlg->result, -1);
    QVERIFY(!dlg->refreshRequest);
    QCOMPARE(dlg->nameEdit->text(), QStringLiteral("Coins"));
    QCOMPARE(dlg->nameEdit->size(), QSize(450, 22));
    QCOMPARE(dlg->iconList->size(), QSize(668, 400));
    QCOMPARE(dlg->iconList->count(), 1);
    QCOMPARE(dlg->iconList->currentRow(), 0);
    QVERIFY(dlg->iconList->item(0)->text().isEmpty());
    QCOMPARE(dlg->iconList->viewMode(), QListView::IconMode);
    QCOMPARE(dlg->iconList->iconSize(), QSize(128, 128));
    QStringList sizes;
    for (int i = 0; i < dlg->maxSizeCombo->count(); ++i)
        sizes << dlg->maxSizeCombo->itemText(i);
    // 4096x4096 comes first, ahead of the ascending sizes, because it is the row used when the
    // stored size is unset or not listed (see maxImageSize).
    QCOMPARE(sizes, (QStringList{"4096x4096", "320x320", "640x640", "800x800", "1024x1024", "1280x1280",
                                 "1600x1600", "2048x2048", "3072x3072"}));
    QCOMPARE(dlg->previewQualityCombo->itemText(2), QStringLiteral("High"));
    QCOMPARE(dlg->cancelButton->geometry(), QRect(215, 570, 80, 20));
    QCOMPARE(dlg->backButton->geometry(), QRect(310, 570, 80, 20));
    QCOMPARE(dlg->nextButton->geometry(), QRect(400, 570, 80, 20));
    // Next and Finish share one rectangle; stepsAndButtons shows they are never visible at the
    // same time.
    QCOMPARE(dlg->finishButton->geometry(), QRect(400, 570, 80, 20));
    win->show();
    // Neither Escape nor Return may close the window or set a result; only the dialog's own
    // buttons end it.
    QTest::keyClick(win.get(), Qt::Key_Escape);
    QTest::keyClick(win.get(), Qt::Key_Return);
    QVERIFY(win->isVisible());
    QCOMPARE(dlg->result, -1);
}

void tst_DBStructureDlg::stepsAndButtons_data()
{
    QTest::addColumn<QString>("events");
    // Shown after the events: step 1 page, step 2 page, Next, Back, Finish.
    QTest::addColumn<QString>("shown");
    // Each state string lists the step 1 page, step 2 page, Next, Back and Finish in that order,
    // with "-" for hidden. Ticking localize on step 1 swaps Next for Finish, and unticking
    // restores Next.
    QTest::newRow("constructed") << "" << "1 - N - -";
    QTest::newRow("next") << "next" << "- 2 - B F";
    QTest::newRow("next, back") << "next back" << "1 - N - -";
    QTest::newRow("localize ticked") << "tick" << "1 - - - F";
    QTest::newRow("localize ticked, unticked") << "tick untick" << "1 - N - -";
}

void tst_DBStructureDlg::stepsAndButtons()
{
    QFETCH(QString, events);
    QFETCH(QString, shown);
    // A language other than English makes the localize box visible, which the tick rows need (see
    // localizeBoxVisibility).
    settings->language = QStringLiteral("Deutsch");
    open();
    // Any word other than next or back sets the check box to whether the word is "tick", so
    // "untick" clears it.
    for (const QString& e : events.split(' ', Qt::SkipEmptyParts)) {
        if (e == "next")
            dlg->nextButton->click();
        else if (e == "back")
            dlg->backButton->click();
        else
            dlg->localizeCheck->setChecked(e == "tick");
    }
    // isHidden is used instead of isVisible because the window is never shown here, and isVisible
    // would report every widget as invisible.
    const QString state = QStringList{dlg->stepOnePage->isHidden() ? "-" : "1",
                                      dlg->stepTwoPage->isHidden() ? "-" : "2", dlg->nextButton->isHidden() ? "-" : "N",
                                      dlg->backButton->isHidden() ? "-" : "B",
                                      dlg->finishButton->isHidden() ? "-" : "F"}
                              .join(' ');
    QCOMPARE(state, shown);
    QVERIFY(!dlg->cancelButton->isHidden());
}

void tst_DBStructureDlg::localizeBoxVisibility_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("localized");
    QTest::addColumn<bool>("shown");
    // The box shows only for a non-English language. The "localized" option hides it only when it
    // equals "true" exactly, so "True" still shows it.
    QTest::newRow("no language") << "" << "" << false;
    QTest::newRow("English") << "English" << "" << false;
    QTest::newRow("other language") << "Deutsch" << "" << true;
    QTest::newRow("already localized") << "Deutsch" << "true" << false;
    QTest::newRow("localized other text") << "Deutsch" << "True" << true;
}

void tst_DBStructureDlg::localizeBoxVisibility()
{
    QFETCH(QString, language);
    QFETCH(QString, localized);
    QFETCH(bool, shown);
    settings->language = language;
    if (!localized.isEmpty())
        c->get()->doc.options.insert("localized", localized);
    open();
    // In every case the box starts unticked, whether it is shown or not.
    QCOMPARE(!dlg->localizeCheck->isHidden(), shown);
    QVERIFY(!dlg->localizeCheck->isChecked());
    QCOMPARE(dlg->localizeCheck->text(), QStringLiteral("Localize to Current Language ?"));
}

void tst_DBStructureDlg::previewPositionsAreClamped_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("countPos");
    QTest::addColumn<int>("qualityPos");
    // The expected combo index is the stored value minus one, clamped to 0..2: count 1 gives 0,
    // quality 2 gives 1, 3 gives 2, 0 stays 0, and 7 or 255 give 2.
    QTest::newRow("new collection") << 1 << 2 << 0 << 1;
    QTest::newRow("highest") << 3 << 3 << 2 << 2;
    QTest::newRow("zero") << 0 << 0 << 0 << 0;
    QTest::newRow("above range") << 7 << 255 << 2 << 2;
}

void tst_DBStructureDlg::previewPositionsAreClamped()
{
    QFETCH(int, count);
    QFETCH(int, quality);
    QFETCH(int, countPos);
    QFETCH(int, qualityPos);
    // The document holds these values as quint8, so 255 is the largest that can be tested.
    c->get()->doc.imagesPerItem = quint8(count);
    c->get()->doc.previewQuality = quint8(quality);
    open();
    QCOMPARE(dlg->previewCountCombo->currentIndex(), countPos);
    QCOMPARE(dlg->previewQualityCombo->currentIndex(), qualityPos);
    // The dialog leaves both values to the caller.
    dlg->finishButton->click();
    QCOMPARE(int(c->get()->doc.imagesPerItem), count);
    QCOMPARE(int(c->get()->doc.previewQuality), quality);
}

void tst_DBStructureDlg::maxImageSize_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<int>("shownRow");
    QTest::addColumn<QSize>("after");
    // Only a square size from the list selects its own row; the row numbers follow the list order
    // checked in hostWindowAndStartState. An unset or non-square size shows row 0, and Finish then
    // writes 4096 x 4096.
    QTest::newRow("unset") << QSize(-1, -1) << 0 << QSize(4096, 4096);
    QTest::newRow("1024") << QSize(1024, 1024) << 4 << QSize(1024, 1024);
    QTest::newRow("not square") << QSize(1000, 800) << 0 << QSize(4096, 4096);
    QTest::newRow("320") << QSize(320, 320) << 1 << QSize(320, 320);
}

void tst_DBStructureDlg::maxImageSize()
{
    QFETCH(QSize, stored);
    QFETCH(int, shownRow);
    QFETCH(QSize, after);
    c->get()->doc.maxImageSize = stored;
    open();
    QCOMPARE(dlg->maxSizeCombo->currentIndex(), shownRow);
    dlg->finishButton->click();
    QCOMPARE(dlg->result, 0);
    QCOMPARE(c->get()->doc.maxImageSize, after);
    // Finish copies the size to the storage settings as well as to the document.
    QCOMPARE(storage->settings.maxImageSize, after);
}

void tst_DBStructureDlg::finishWritesNameIconAndTitles()
{
    addFields();
    // A 300 x 150 picture must come back no larger than 96 x 96 after an unchanged Finish, with
    // the centre pixel still blue.
    c->get()->doc.picture = solid(300, 150, Qt::blue);
    open();
    // Unchanged: nothing to refresh, but the picture is kept at most 96 x 96.
    dlg->finishButton->click();
    QVERIFY(!dlg->refreshRequest);
    QCOMPARE(c->get()->doc.title, QStringLiteral("Coins"));
    const QImage kept = c->get()->doc.picture;
    QVERIFY(kept.width() <= 96 && kept.height() <= 96 && !kept.isNull());
    QCOMPARE(kept.pixelColor(kept.width() / 2, kept.height() / 2), QColor(Qt::blue));

    open();
    // The surrounding blanks are expected to be stored as typed; only an all-blank name is refused
    // (see blankNameIsRefusedButTitlesApply).
    dlg->nameEdit->setText(QStringLiteral("  My coins "));
    // Row 2 of the size list is 640x640.
    dlg->maxSizeCombo->setCurrentIndex(2);
    dlg->nextButton->click();
    // Table row 1 is Year, which is document field 2, because Photos is not listed in the table.
    dlg->fieldsTable->item(1, 1)->setText(QStringLiteral("Minted"));
    dlg->finishButton->click();
    QCOMPARE(dlg->result, 0);
    QVERIFY(dlg->refreshRequest);
    QCOMPARE(c->get()->doc.title, QStringLiteral("  My coins "));
    QCOMPARE(c->get()->doc.maxImageSize, QSize(640, 640));
    QCOMPARE(c->get()->doc.fields.at(2).title, QStringLiteral("Minted"));
    QCOMPARE(c->get()->doc.fields.at(0).title, QStringLiteral("Name"));
    QCOMPARE(c->get()->doc.fields.at(1).title, QStringLiteral("Photos"));

    // A field title alone asks for a refresh as well.
    open();
    // Row 0 is Name, which is field 0. An empty title is accepted, and that change alone sets
    // refreshRequest.
    dlg->fieldsTable->item(0, 1)->setText(QString());
    dlg->finishButton->click();
    QVERIFY(dlg->refreshRequest);
    QCOMPARE(c->get()->doc.fields.at(0).title, QString());
}

void tst_DBStructureDlg::blankNameIsRefusedButTitlesApply()
{
    addFields();
    c->get()->doc.maxImageSize = QSize(800, 800);
    const QImage before = c->get()->doc.picture;
    open();
    // A name made only of blanks counts as blank.
    dlg->nameEdit->setText(QStringLiteral("   "));
    dlg->maxSizeCombo->setCurrentIndex(1);
    dlg->fieldsTable->item(2, 1)->setText(QStringLiteral("Remarks"));
    ScriptedAnswers answers;
    // One "yes" is scripted for the error box. The test expects exactly that one box, after which
    // the window closes with result 0.
    answers.yes();
    // The window is shown so that the later isVisible check can prove that the refusal closed it.
    win->show();
    dlg->finishButton->click();
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen.at(0).title, QStringLiteral("Error"));
    QCOMPARE(answers.seen.at(0).text, QStringLiteral("Wrong collection name!"));
    QCOMPARE(dlg->result, 0);
    QVERIFY(!win->isVisible());
    QCOMPARE(c->get()->doc.title, QStringLiteral("Coins"));
    QCOMPARE(c->get()->doc.picture, before);
    QCOMPARE(c->get()->doc.maxImageSize, QSize(800, 800));
    // Table row 2 is Notes, which is document field 3; its title is written even though the name,
    // picture and size are left unchanged.
    QCOMPARE(c->get()->doc.fields.at(3).title, QStringLiteral("Remarks"));
}

void tst_DBStructureDlg::fieldsTableListsFieldsOnPages()
{
    addFields();
    open();
    QTableWidget* t = dlg->fieldsTable;
    QCOMPARE(t->columnCount(), 3);
    // Three rows, because Photos sits on page 0 and is not listed.
    QCOMPARE(t->rowCount(), 3);
    QCOMPARE(t->horizontalHeaderItem(0)->text(), QStringLiteral("ID"));
    QCOMPARE(t->horizontalHeaderItem(1)->text(), QStringLiteral("Name"));
    QCOMPARE(t->horizontalHeaderItem(2)->text(), QStringLiteral("Type"));
    QCOMPARE(t->columnWidth(1), 380);
    const QStringList ids{"id_name", "id_year", "id_notes"};
    const QStringList types{"String", "Integer", "Text"};
    for (int r = 0; r < 3; ++r) {
        QCOMPARE(t->item(r, 0)->text(), ids.at(r));
        QCOMPARE(t->item(r, 2)->text(), types.at(r));
        QVERIFY(!(t->item(r, 0)->flags() & Qt::ItemIsEditable));
        QVERIFY(!(t->item(r, 2)->flags() & Qt::ItemIsEditable));
        // Only the title column can be edited; the ID and type cells are read-only.
        QVERIFY(t->item(r, 1)->flags() & Qt::ItemIsEditable);
    }
    QVERIFY(t->styleSheet().contains("QLineEdit { color: black; background-color: white; }"));
}

void tst_DBStructureDlg::cancelAndCloseWriteNothing_data()
{
    QTest::addColumn<bool>("closeButton");
    QTest::newRow("Cancel") << false;
    QTest::newRow("close button") << true;
}

void tst_DBStructureDlg::cancelAndCloseWriteNothing()
{
    QFETCH(bool, closeButton);
    addFields();
    open();
    win->show();
    dlg->nameEdit->setText(QStringLiteral("Other"));
    dlg->maxSizeCombo->setCurrentIndex(3);
    dlg->fieldsTable->item(0, 1)->setText(QStringLiteral("Changed"));
    if (closeButton)
        win->close();
    else
        dlg->cancelButton->click();
    QVERIFY(!win->isVisible());
    QCOMPARE(dlg->result, -1);
    QCOMPARE(c->get()->doc.title, QStringLiteral("Coins"));
    // -1 x -1 is the unset size the document starts with, so an untouched value shows that nothing
    // was written to either place.
    QCOMPARE(c->get()->doc.maxImageSize, QSize(-1, -1));
    QCOMPARE(storage->settings.maxImageSize, QSize(-1, -1));
    QCOMPARE(c->get()->doc.fields.at(0).title, QStringLiteral("Name"));
}

void tst_DBStructureDlg::showAllListsTheTypeIcons()
{
    const QStringList names = allTypeIconFiles();
    // There are 182 names, and the set-size check proves they are all distinct.
    QCOMPARE(names.size(), 182);
    QCOMPARE(names.first(), QStringLiteral("ctwatch01.png"));
    QCOMPARE(names.at(7), QStringLiteral("ctwatch08.png"));
    QCOMPARE(names.last(), QStringLiteral("ctgames11.png"));
    QCOMPARE(names.toSet().size(), 182);

    const QString folder = imagesFolder();
    // Three files are never written and ctwine01.png is overwritten with text below, so four icons
    // cannot load; this gives the 1 + 182 - 4 count.
    const QSet<QString> missing{"ctwatch02.png", "ctcoin03.png", "ctgames11.png"};
    // Sizes cycle by index, so icons of three shapes are all expected to come out at 96 x 96.
    const QSize sizes[] = {QSize(96, 96), QSize(50, 40), QSize(200, 300)};
    for (int i = 0; i < names.size(); ++i) {
        if (missing.contains(names.at(i)))
            continue;
        QVERIFY(solid(sizes[i % 3].width(), sizes[i % 3].height(), Qt::green).save(folder + names.at(i)));
    }
    QFile broken(folder + "ctwine01.png");
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    QVERIFY(gradientMask(96).save(folder + "aimg.png"));

    open();
    // The hook hands back the first icon file, so the custom-icon click adds one row; Show All is
    // then expected to rebuild the list without it.
    CModalSeam::hooks().openFile = [&](QWidget*, const QString&, const QString&, const QString&) {
        return folder + names.at(0);
    };
    dlg->customIconButton->click();
    QCOMPARE(dlg->iconList->count(), 2);

    dlg->showAllButton->click();
    QVERIFY(!dlg->showAllButton->isEnabled());
    QListWidget* list = dlg->iconList;
    // The collection picture, then every icon that loaded; the earlier custom icon is gone.
    QCOMPARE(list->count(), 1 + 182 - 4);
    QCOMPARE(list->currentRow(), 0);
    QVERIFY(list->item(0)->text().isEmpty());
    for (int r = 1; r < list->count(); ++r)
        QCOMPARE(list->item(r)->text(), QStringLiteral("Custom %1").arg(r + 1));
    // Rows 1 to 3 cover all three source sizes. The alpha reads match the gradient mask: 0 at
    // column 0, 255 at column 95 and 48 * 255 / 95 = 128 at column 48, while green stays full
    // where the mask is opaque.
    for (int r : {1, 2, 3, list->count() - 1}) {
        const QImage icon = iconImage(list->item(r));
        QCOMPARE(icon.size(), QSize(96, 96));
        QCOMPARE(qAlpha(icon.pixel(0, 50)), 0);
        QCOMPARE(qAlpha(icon.pixel(95, 50)), 255);
        QCOMPARE(qAlpha(icon.pixel(48, 10)), 48 * 255 / 95);
        QCOMPARE(qGreen(icon.pixel(95, 10)), 255);
    }
}

void tst_DBStructureDlg::oddOrMissingMaskKeepsTheIconsOwnAlpha()
{
    const QString folder = imagesFolder();
    QVERIFY(solid(96, 96, Qt::green).save(folder + "ctwatch01.png"));
    // The first pass has no aimg.png yet; the second saves a 50 x 50 mask that does not match the
    // 96 x 96 icon. In both cases pixel (0,0) stays opaque, although a matching mask would make it
    // transparent there.
    for (bool withMask : {false, true}) {
        if (withMask)
            QVERIFY(gradientMask(50).save(folder + "aimg.png"));
        open();
        dlg->showAllButton->click();
        QCOMPARE(dlg->iconList->count(), 2);
        QCOMPARE(qAlpha(iconImage(dlg->iconList->item(1)).pixel(0, 0)), 255);
    }
}

void tst_DBStructureDlg::customIcon_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("added");
    // An empty answer stands for a cancelled chooser. "a.pn" is under five characters, so the hook
    // returns it unjoined and no row may be added. "wide.png" is joined to the images folder.
    QTest::newRow("cancelled") << "" << false;
    QTest::newRow("four characters") << "a.pn" << false;
    QTest::newRow("300 x 100 picture") << "wide.png" << true;
}

void tst_DBStructureDlg::customIcon()
{
    QFETCH(QString, chosen);
    QFETCH(bool, added);
    const QString folder = imagesFolder();
    QVERIFY(gradientMask(96).save(folder + "aimg.png"));
    QVERIFY(solid(300, 100, Qt::yellow).save(folder + "wide.png"));
    ScriptedAnswers answers;
    QString caption, filter;
    // The hook records the caption and filter for the checks below, and it returns the chosen text
    // unchanged when it is empty or shorter than five characters.
    CModalSeam::hooks().openFile = [&](QWidget*, const QString& cap, const QString& dir, const QString& f) {
        caption = cap;
        filter = f;
        Q_UNUSED(dir)
        if (chosen.isEmpty() || chosen.size() < 5)
            return chosen;
        return folder + chosen;
    };
    open();
    dlg->customIconButton->click();
    QCOMPARE(caption, QStringLiteral("Open Image"));
    QCOMPARE(filter, QStringLiteral("Image Files (*.png *.jpg *.jpeg *.gif *.bmp)"));
    QCOMPARE(dlg->iconList->count(), added ? 2 : 1);
    // A cancelled choice ends without a word.
    QCOMPARE(answers.seen.size(), 0);
    if (!added) {
        QCOMPARE(dlg->iconList->currentRow(), 0);
        return;
    }
    // A picture that loads becomes the current, selected row 1 with empty text.
    QCOMPARE(dlg->iconList->currentRow(), 1);
    QVERIFY(dlg->iconList->item(1)->isSelected());
    QVERIFY(dlg->iconList->item(1)->text().isEmpty());
    const QImage icon = iconImage(dlg->iconList->item(1));
    QCOMPARE(icon.size(), QSize(96, 96));
    // The 300 x 100 yellow picture fills 96 x 96, and the mask's transparent left column shows at
    // (0,0).
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);

    // Finish takes it as the collection picture, and asks the caller to refresh.
    dlg->finishButton->click();
    QCOMPARE(c->get()->doc.picture.size(), QSize(96, 96));
    // Column 95 is where the mask is opaque, so the yellow's full red channel survives there in
    // the saved picture.
    QCOMPARE(qRed(c->get()->doc.picture.pixel(95, 40)), 255);
    QVERIFY(dlg->refreshRequest);
}

void tst_DBStructureDlg::unreadableCustomIconIsNamed_data()
{
    // The shared rows supply the bytes, budget and message columns fetched below; this row adds
    // plain text that is expected to fail with a message naming the file.
    ZRTest::addChosenPictureRows();
    QTest::newRow("text file") << QByteArray("hello") << CStorage::maxDecodedPixels
                               << QStringLiteral("The file %1 corrupted or is too large!");
}

// A picture chosen as custom icon that cannot be read is named in a box; the list stays as it was.
void tst_DBStructureDlg::unreadableCustomIconIsNamed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, budget);
    QFETCH(QString, message);
    const QString folder = imagesFolder();
    QVERIFY(gradientMask(96).save(folder + "aimg.png"));
    // The name carries no extension, so the outcome depends only on the written bytes.
    const QString path = folders->path("chosen picture");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }
    ScriptedAnswers answers;
    CModalSeam::hooks().openFile = [&](QWidget*, const QString&, const QString&, const QString&) { return path; };
    open();
    QListWidgetItem* current = dlg->iconList->currentItem();
    QVERIFY(current);

    // The budget is lowered only around the click and restored immediately, so opening the dialog
    // and later steps use the full budget.
    CStorage::setDecodeBudget(budget);
    dlg->customIconButton->click();
    CStorage::setDecodeBudget(CStorage::maxDecodedPixels);

    // An empty message marks a row whose bytes must load: one 96 x 96 icon, masked like the
    // others, with the right-hand colour within 8 of the expected red and green.
    if (message.isEmpty()) {
        QCOMPARE(answers.seen.size(), 0);
        QCOMPARE(dlg->iconList->count(), 2);
        QListWidgetItem* item = dlg->iconList->item(1);
        QCOMPARE(dlg->iconList->currentItem(), item);
        // The icon is of the size it always had, masked as before.
        QCOMPARE(item->icon().availableSizes(), QList<QSize>{QSize(96, 96)});
        const QImage icon = iconImage(item);
        QCOMPARE(qAlpha(icon.pixel(0, 40)), 0);
        QCOMPARE(qAlpha(icon.pixel(95, 40)), 255);
        QVERIFY2(qAbs(qRed(icon.pixel(95, 40)) - 200) <= 8 && qAbs(qGreen(icon.pixel(95, 40)) - 40) <= 8,
                 qPrintable(QColor(icon.pixel(95, 40)).name()));
        return;
    }
    QCOMPARE(answers.seen.size(), 1);
    // The failure box uses the application name as its title, and its text has the chosen path
    // filled in.
    QCOMPARE(answers.seen.first().title, QApplication::applicationName());
    QCOMPARE(answers.seen.first().text, message.arg(path));
    QCOMPARE(dlg->iconList->count(), 1);
    QCOMPARE(dlg->iconList->currentItem(), current);
    // After a failure the previously current item must still be current and selected, so the
    // earlier choice is kept.
    QVERIFY(current->isSelected());
}

void tst_DBStructureDlg::customIconIsUpright_data()
{
    ZRTest::addOrientationRows();
}

// A phone's photo chosen as custom icon stands as the phone shows it.
void tst_DBStructureDlg::customIconIsUpright()
{
    QFETCH(int, orientation);
    // An all-white, fully opaque mask leaves every pixel visible, so only the placement of the
    // quarters is tested.
    QImage opaque(96, 96, QImage::Format_ARGB32);
    opaque.fill(Qt::white);
    QVERIFY(opaque.save(imagesFolder() + "aimg.png"));
    const QString path = folders->path("photo.jpg");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A 90 x 60 four-quarter picture is stored with the row's orientation tag; the icon must
        // show each quarter where the upright picture has it.
        file.write(ZRTest::PictureFiles::jpegWithOrientation(ZRTest::PictureFiles::fourQuarters(QSize(90, 60)),
                                                             orientation));
    }
    ScriptedAnswers answers;
    CModalSeam::hooks().openFile = [&](QWidget*, const QString&, const QString&, const QString&) { return path; };
    open();
    dlg->customIconButton->click();
    QCOMPARE(answers.seen.size(), 0);
    QCOMPARE(dlg->iconList->count(), 2);
    const QImage icon = iconImage(dlg->iconList->item(1));
    QCOMPARE(icon.size(), QSize(96, 96));
    // An empty string means every quarter is in place; otherwise the text is printed as the
    // failure message.
    const QString misplaced = ZRTest::PictureFiles::quartersDiffer(icon);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
}

QTEST_MAIN(tst_DBStructureDlg)
#include "tst_dbstructuredlg.moc"
