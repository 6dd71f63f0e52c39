/*
 * Exercises the picture list of an item (CImageManager), the picture store it writes through
 * (CStorage) and its list view (CEListWidget). Before each test, init builds fresh folders,
 * settings, a store and a data file and installs Answers on CModalSeam, so every box and image
 * editor is answered and recorded without user input; cleanup undoes them in reverse order and
 * puts back the store's large-photo threshold. Pictures are written to disk by picture() or put
 * straight into the store by storeSome(), then added by a drop, the file chooser or addImage.
 * Pictures larger than the threshold set by setBesideWindowPixels are stored beside the window, on
 * another thread, and finishStoring waits for that work before the list, the folder and the boxes
 * are checked.
 */
#include "allocationwatch.h"
#include "appsettings.h"
#include "datafile.h"
#include "diskutils.h"
#include "elistwidget.h"
#include "heldstoring.h"
#include "imagemanager.h"
#include "imgadj.h"
#include "infodlg.h"
#include "modalseam.h"
#include "permissionsenforced.h"
#include "picturefiles.h"
#include "smallfilesystem.h"
#include "storage.h"
#include "testfolders.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QtTest>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Answers every box and the image editor at once and remembers what was shown.
struct Answers {
    // What one box showed: its title, its text and whether a tick box was visible on it.
    struct Box {
        QString title;
        QString text;
        bool tickable = false;
    };
    QList<Box> boxes;
    // yes picks Ok or Cancel for every box; tick ticks the box's check box, when there is one,
    // before answering.
    bool yes = true;
    bool tick = false;
    std::function<void(CImgAdj*)> editor; // the image editor's session; none leaves it cancelled
    // Counts every editor run, including runs where editor is empty and the editor is left
    // cancelled.
    int editorRuns = 0;

    void install()
    {
        // Captures this, so the Answers object must stay where it is while the hook is installed;
        // init assigns a fresh Answers to the member before install, and cleanup resets the hooks.
        // Boxes return 0 for Ok and -1 for Cancel, the editor returns 1 when its result is 0 and 0
        // otherwise, and any other dialog returns -1.
        CModalSeam::hooks().exec = [this](QDialog* dialog) {
            if (auto* box = qobject_cast<CInfoDlgWin*>(dialog)) {
                auto* check = box->infoDlg->findChild<QCheckBox*>();
                // A check box that exists but is hidden counts as not tickable.
                boxes.append({box->windowTitle(), box->infoDlg->textLabel->text(), check && !check->isHidden()});
                // Ticked before the button is clicked, so the box's answer sees the tick.
                if (check && tick)
                    check->setChecked(true);
                if (yes)
                    box->infoDlg->okButton->click();
                else
                    box->infoDlg->cancelButton->click();
                return yes ? 0 : -1;
            }
            if (auto* win = qobject_cast<CImgAdjWin*>(dialog)) {
                ++editorRuns;
                if (editor)
                    editor(win->imgAdj);
                return win->imgAdj->result == 0 ? 1 : 0;
            }
            return -1;
        };
    }
    QStringList texts() const
    {
        QStringList list;
        for (const Box& b : boxes)
            list << b.text;
        return list;
    }
};

// namesOf and idsOf read the manager's images, while rowTexts and rowIds read its view; comparing
// them pair by pair checks that the two stay in step.
QStringList namesOf(const CImageManager& m)
{
    QStringList names;
    for (const idNameImg& i : m.images)
        names << i.name;
    return names;
}

QStringList rowTexts(const CImageManager& m)
{
    QStringList texts;
    for (int i = 0; i < m.imageList->count(); ++i)
        texts << m.imageList->item(i)->text();
    return texts;
}

QList<int> idsOf(const CImageManager& m)
{
    QList<int> ids;
    for (const idNameImg& i : m.images)
        ids << i.id;
    return ids;
}

QList<int> rowIds(const CImageManager& m)
{
    QList<int> ids;
    for (int i = 0; i < m.imageList->count(); ++i)
        ids << m.imageList->item(i)->data(Qt::UserRole).toInt();
    return ids;
}

void drop(QWidget* target, const QStringList& paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    // The drop is placed at (50, 50) as a copy with the left button held.
    QDropEvent event(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Delivered straight to the widget's handler: the application routes drops only from a
    // drag that it runs itself.
    static_cast<QObject*>(target)->event(&event);
}

} // namespace

class tst_ImageManager : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void iconFieldHoldsOnePicture_data();
    void iconFieldHoldsOnePicture();
    void itemOverTheMaximumShowsAll();
    void droppedFilesAreFilteredAndNamed_data();
    void droppedFilesAreFilteredAndNamed();
    void storedReferencesShowTheirThumbnails();
    void deleteAsksUnlessTold_data();
    void deleteAsksUnlessTold();
    void deleteWithoutCollectionAsksWithoutTick();
    void clearAsksFirst_data();
    void clearAsksFirst();
    void moveToFirst_data();
    void moveToFirst();
    void editImage_data();
    void editImage();
    void doubleClickEditsTheRow();
    void unreadablePictureIsNamedNotEdited_data();
    void unreadablePictureIsNamedNotEdited();
    void chooserAddsUntilTheFirstFailure();
    void cancelledChooserKeepsTheFolder();
    void refusedByTheStoreAddsNothing();
    void unwritableFolderNamesFolderAndReason_data();
    void unwritableFolderNamesFolderAndReason();
    void renameResetsTheView();
    void movedRowsAreReconciled();
    void layoutFollowsTheShape_data();
    void layoutFollowsTheShape();
    void massEditMarkReachesTheList();
    void listReportsLayoutAndRemovedChildren();
    void listMarksItsHolderOnlyWithBothPointers_data();
    void listMarksItsHolderOnlyWithBothPointers();
    void dragsOfUrlsAreAccepted();
    void addedPictureTakesItsThumbnailFromThePictureAtHand();
    void largePhotoIsStoredBesideTheWindow_data();
    void largePhotoIsStoredBesideTheWindow();
    void failureBesideTheWindowEndsTheBatch();
    void failureEndsItsOwnChoiceOnly_data();
    void failureEndsItsOwnChoiceOnly();
    void pictureFileCutShortIsRefused_data();
    void pictureFileCutShortIsRefused();
    void editorOnAPictureBeingStoredWaitsForItAlone_data();
    void editorOnAPictureBeingStoredWaitsForItAlone();

private:
    CImageManager* make(int maxCount, double scale = 1.0);
    QString picture(const QString& name, QSize size = QSize(120, 90), QColor colour = Qt::darkCyan);
    QList<idNameImg> storeSome(int count);

    std::unique_ptr<ZRTest::TestFolders> folders;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> collection;
    std::unique_ptr<QWidget> page;
    Answers answers;
    QString sourceFolder;
};

void tst_ImageManager::init()
{
    folders.reset(new ZRTest::TestFolders);
    settings.reset(new CAppSettings);
    CStorageSettings s;
    s.imagesFolder = folders->path(QStringLiteral("coins/Coins/"));
    s.cacheFolder = folders->path(QStringLiteral("cache/"));
    QDir().mkpath(s.imagesFolder);
    QDir().mkpath(s.cacheFolder);
    storage.reset(new CStorage(nullptr, s));
    collection.reset(new CDataFile(storage.get(), settings.get(), false));
    sourceFolder = folders->path(QStringLiteral("pictures/"));
    QDir().mkpath(sourceFolder);
    answers = Answers();
    answers.install();
}

void tst_ImageManager::cleanup()
{
    CStorage::setBesideWindowPixels(16LL * 1000 * 1000);
    page.reset();
    CModalSeam::resetHooks();
    collection.reset();
    storage.reset();
    settings.reset();
    folders.reset();
}

CImageManager* tst_ImageManager::make(int maxCount, double scale)
{
    // A new page each time; the manager is created as its child, so resetting page also deletes
    // any manager made earlier, and the raw pointer returned is good only while page lives.
    page.reset(new QWidget);
    auto* m = new CImageManager(nullptr, page.get(), maxCount, storage.get(), settings.get(), page.get(), scale);
    m->dataFile = collection.get();
    // Gives the manager a size before any test resizes or shows it.
    m->setGeometry(0, 0, 500, 140);
    page->resize(600, 400);
    return m;
}

QString tst_ImageManager::picture(const QString& name, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = sourceFolder + name;
    // Written as PNG whatever the ending: the reader goes by the contents, and this Qt has no
    // TIFF or GIF writer.
    const QByteArray format = QFileInfo(name).suffix().toLower().toLatin1();
    // PNG, JPEG and BMP are written in their own format; every other ending, such as tiff or gif,
    // gets PNG contents under that ending.
    const bool own = format == "png" || format == "jpg" || format == "bmp";
    if (!image.save(path, own ? format.constData() : "png"))
        qWarning("could not write %s", qPrintable(path));
    return path;
}

QList<idNameImg> tst_ImageManager::storeSome(int count)
{
    QList<idNameImg> refs;
    for (int i = 0; i < count; ++i) {
        // Each picture differs in width (40 + i) and hue (i * 50), so the stored files and
        // thumbnails differ too.
        QImage image(40 + i, 30, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 50, 200, 200));
        idNameImg ref = storage->addImage(&image, QString());
        // The name is set on the returned reference only; the store was given an empty name.
        ref.name = QStringLiteral("pic%1").arg(i);
        refs << ref;
    }
    return refs;
}

void tst_ImageManager::iconFieldHoldsOnePicture_data()
{
    QTest::addColumn<bool>("beside"); // the picture stored beside the window, as a large photo is
    QTest::newRow("stored at once") << false;
    QTest::newRow("stored beside the window") << true;
}

void tst_ImageManager::iconFieldHoldsOnePicture()
{
    QFETCH(bool, beside);
    if (beside)
        CStorage::setBesideWindowPixels(100);
    // One picture at most, as an icon field allows.
    CImageManager* m = make(1);
    m->iconMode = true;
    m->iconWidth = m->iconHeight = 64;
    QVERIFY(m->clearButton->isHidden());
    QVERIFY(m->moveFirstButton->isHidden());
    QVERIFY(m->addButton->isEnabled());
    QVERIFY(!m->deleteButton->isEnabled());

    // The first dropped picture fills the only place; the second is refused with the maximum-count
    // box.
    drop(m, {picture(QStringLiteral("a.png"), QSize(200, 100)), picture(QStringLiteral("b.png"))});
    // Waits for storing beside the window to end, so that both rows are checked against finished
    // work.
    storage->finishStoring();
    QCOMPARE(namesOf(*m), QStringList(QStringLiteral("a")));
    QCOMPARE(answers.texts(), QStringList(QStringLiteral("You have added max number of images!")));
    QCOMPARE(answers.boxes.first().title, QStringLiteral("Error"));
    QVERIFY(!m->addButton->isEnabled());
    QVERIFY(m->deleteButton->isEnabled() && m->editButton->isEnabled());
    // In icon mode the stored picture is fitted into the icon size first.
    QCOMPARE(storage->getImage(m->images.first().id)->size(), QSize(64, 32));

    // Add with the list full shows a second error box and adds nothing.
    m->OnAddImage();
    QCOMPARE(answers.boxes.size(), 2);
    QCOMPARE(m->images.size(), 1);
}

void tst_ImageManager::itemOverTheMaximumShowsAll()
{
    CImageManager* m = make(2);
    // Deletes go ahead without a question, so no box can appear below.
    collection->doc.options[QStringLiteral("askDeleteImage")] = QStringLiteral("skip_ask");
    // addImage with stored references does not stop at the maximum of 2, so all four rows are
    // shown.
    for (const idNameImg& ref : storeSome(4))
        m->addImage(ref, false);
    QCOMPARE(m->imageList->count(), 4);
    QVERIFY(!m->addButton->isEnabled());
    m->OnDeleteImage();
    m->OnDeleteImage();
    QCOMPARE(m->imageList->count(), 2);
    // Two rows left is still not below the maximum of 2, so Add stays disabled until the third
    // delete leaves one.
    QVERIFY(!m->addButton->isEnabled());
    m->OnDeleteImage();
    QVERIFY(m->addButton->isEnabled());
    QVERIFY(answers.boxes.isEmpty());
}

void tst_ImageManager::droppedFilesAreFilteredAndNamed_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("names");
    // Endings are matched regardless of case, and files with other endings are skipped without a
    // box.
    QTest::newRow("only picture endings, any case")
        << QStringList{QStringLiteral("scan.TIFF"), QStringLiteral("notes.txt"), QStringLiteral("photo.png")}
        << QStringList{QStringLiteral("scan"), QStringLiteral("photo")};
    // The name runs up to the first dot: "coin.front.jpg" becomes "coin".
    QTest::newRow("name up to the first dot") << QStringList{QStringLiteral("coin.front.jpg")}
                                              << QStringList{QStringLiteral("coin")};
    QTest::newRow("bmp and gif") << QStringList{QStringLiteral("a.bmp"), QStringLiteral("b.gif")}
                                 << QStringList{QStringLiteral("a"), QStringLiteral("b")};
}

void tst_ImageManager::droppedFilesAreFilteredAndNamed()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, names);
    CImageManager* m = make(50);
    QStringList paths;
    for (const QString& f : files) {
        // A text file is written under its own ending, as the dropped list should contain a file
        // that is not a picture.
        if (f.endsWith(QLatin1String(".txt"))) {
            QFile text(sourceFolder + f);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a picture");
            paths << text.fileName();
        } else {
            paths << picture(f);
        }
    }
    drop(m, paths);
    QCOMPARE(namesOf(*m), names);
    QCOMPARE(rowTexts(*m), names);
    QCOMPARE(rowIds(*m), idsOf(*m));
    QVERIFY(answers.boxes.isEmpty());
    for (int i = 0; i < m->imageList->count(); ++i) {
        QVERIFY(!m->imageList->item(i)->icon().isNull());
        QVERIFY(m->imageList->item(i)->flags() & Qt::ItemIsEditable);
        // Each dropped picture now has its file in the store, under the path getNamebyID gives for
        // its id.
        QVERIFY(QFile::exists(storage->getNamebyID(m->images.at(i).id, false)));
    }
    // The last added row becomes current.
    QCOMPARE(m->imageList->currentRow(), names.size() - 1);
}

void tst_ImageManager::storedReferencesShowTheirThumbnails()
{
    CImageManager* m = make(50);
    const QList<idNameImg> refs = storeSome(2);
    m->addImage(refs.at(0), false);
    // An id that is not in the store is still added under its name.
    m->addImage({123456, QStringLiteral("gone")}, false);
    QCOMPARE(m->images, (QList<idNameImg>{refs.at(0), {123456, QStringLiteral("gone")}}));
    QVERIFY(!m->imageList->item(0)->icon().isNull());
    QVERIFY(m->imageList->item(1)->icon().isNull()); // a missing picture shows its name only
    QCOMPARE(rowIds(*m), (QList<int>{refs.at(0).id, 123456}));
    QCOMPARE(m->imageList->currentRow(), 1);

    // clearAll empties the list without asking, unlike the Clear button.
    m->clearAll();
    QVERIFY(m->images.isEmpty());
    QCOMPARE(m->imageList->count(), 0);
    QVERIFY(!m->deleteButton->isEnabled());
    QVERIFY(answers.boxes.isEmpty());
}

void tst_ImageManager::deleteAsksUnlessTold_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("left");
    // Yes with the tick stores "skip_ask". Yes without the tick still writes the option, with an
    // empty value, since the lookup does not fall back to "unset". No leaves the option unwritten
    // and both pictures in place.
    QTest::newRow("yes with the tick") << true << true << QStringLiteral("skip_ask") << 1;
    QTest::newRow("yes without the tick") << true << false << QString() << 1;
    QTest::newRow("no") << false << true << QStringLiteral("unset") << 2;
}

void tst_ImageManager::deleteAsksUnlessTold()
{
    QFETCH(bool, yes);
    QFETCH(bool, tick);
    QFETCH(QString, stored);
    QFETCH(int, left);
    CImageManager* m = make(50);
    const QList<idNameImg> refs = storeSome(2);
    m->addImage(refs.at(0), false);
    m->addImage(refs.at(1), false);
    answers.yes = yes;
    answers.tick = tick;
    // The current row is the last added, so refs[1] is the one asked about and deleted.
    m->deleteButton->click();
    QCOMPARE(answers.boxes.size(), 1);
    QCOMPARE(answers.boxes.first().title, QStringLiteral("Question"));
    QCOMPARE(answers.boxes.first().text,
             QStringLiteral("Are You sure?\r\nDo You want to Delete selected Image?"));
    QVERIFY(answers.boxes.first().tickable);
    QCOMPARE(collection->doc.options.value(QStringLiteral("askDeleteImage"), QStringLiteral("unset")), stored);
    QCOMPARE(m->images.size(), left);
    if (left == 1) {
        QCOMPARE(m->images.first(), refs.at(0));
        QVERIFY(QFile::exists(storage->getNamebyID(refs.at(1).id, false))); // the file stays
    }
    // Once told not to ask, the next delete goes ahead at once.
    m->imageList->setCurrentRow(0);
    m->deleteButton->click();
    // With "skip_ask" stored the second delete asks nothing; otherwise it asks again, which makes
    // two boxes.
    QCOMPARE(answers.boxes.size(), stored == QLatin1String("skip_ask") ? 1 : 2);
}

void tst_ImageManager::deleteWithoutCollectionAsksWithoutTick()
{
    CImageManager* m = make(50);
    // Without a data file there is nowhere to remember the tick, so the question shows none.
    m->dataFile = nullptr;
    m->addImage(storeSome(1).first(), false);
    answers.tick = true;
    m->OnDeleteImage();
    QCOMPARE(answers.boxes.size(), 1);
    QVERIFY(!answers.boxes.first().tickable);
    QVERIFY(m->images.isEmpty());
}

void tst_ImageManager::clearAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void tst_ImageManager::clearAsksFirst()
{
    QFETCH(bool, yes);
    CImageManager* m = make(50);
    for (const idNameImg& ref : storeSome(3))
        m->addImage(ref, false);
    answers.yes = yes;
    m->clearButton->click();
    QCOMPARE(answers.texts(), QStringList(QStringLiteral("Are You sure?\r\nDo You want to Delete All Images?")));
    QVERIFY(!answers.boxes.first().tickable);
    QCOMPARE(m->images.size(), yes ? 0 : 3);
    QCOMPARE(m->imageList->count(), yes ? 0 : 3);
    // Three pictures are below the maximum of 50, so Add stays enabled either way; Clear is
    // disabled only once the list is empty.
    QCOMPARE(m->addButton->isEnabled(), true);
    QCOMPARE(m->clearButton->isEnabled(), !yes);
}

void tst_ImageManager::moveToFirst_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("order");
    // The current row moves to the front and the others keep their order; row 0 and no current row
    // change nothing.
    QTest::newRow("row 0 stays") << 0
                                 << QStringList{QStringLiteral("pic0"), QStringLiteral("pic1"), QStringLiteral("pic2"),
                                                QStringLiteral("pic3"), QStringLiteral("pic4")};
    QTest::newRow("row 3 goes first") << 3
                                      << QStringList{QStringLiteral("pic3"), QStringLiteral("pic0"),
                                                     QStringLiteral("pic1"), QStringLiteral("pic2"),
                                                     QStringLiteral("pic4")};
    QTest::newRow("no current row") << -1
                                    << QStringList{QStringLiteral("pic0"), QStringLiteral("pic1"),
                                                   QStringLiteral("pic2"), QStringLiteral("pic3"),
                                                   QStringLiteral("pic4")};
}

void tst_ImageManager::moveToFirst()
{
    QFETCH(int, row);
    QFETCH(QStringList, order);
    CImageManager* m = make(50);
    for (const idNameImg& ref : storeSome(5))
        m->addImage(ref, false);
    m->imageList->setCurrentRow(row);
    m->moveFirstButton->click();
    QCOMPARE(namesOf(*m), order);
    QCOMPARE(rowTexts(*m), order);
    QCOMPARE(rowIds(*m), idsOf(*m));
}

void tst_ImageManager::editImage_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("cancelled") << false;
    QTest::newRow("ok") << true;
}

void tst_ImageManager::editImage()
{
    QFETCH(bool, ok);
    CImageManager* m = make(50);
    const QList<idNameImg> refs = storeSome(2);
    m->addImage(refs.at(0), false);
    m->addImage(refs.at(1), false);
    m->imageList->setCurrentRow(0);
    const QSize before = storage->getImage(refs.at(0).id)->size();
    // The icon's cache key shows whether the row's thumbnail was replaced.
    const qint64 iconKey = m->imageList->item(0)->icon().cacheKey();
    answers.editor = [ok](CImgAdj* editor) {
        // The editor opens in crop mode.
        QCOMPARE(editor->mode, int(CImgAdj::ModeCrop));
        editor->OnBut54(); // a quarter turn
        if (ok)
            editor->OnOk();
        else
            editor->OnCancel();
    };
    m->editButton->click();
    QCOMPARE(answers.editorRuns, 1);
    // The name is kept whether the edit is accepted or cancelled.
    QCOMPARE(m->images.at(0).name, refs.at(0).name);
    QCOMPARE(m->images.at(1), refs.at(1));
    if (!ok) {
        QCOMPARE(m->images.at(0), refs.at(0));
        QCOMPARE(m->imageList->item(0)->icon().cacheKey(), iconKey);
        QCOMPARE(storage->getImage(refs.at(0).id)->size(), before);
    } else {
        // Ok stores the edited picture under a new id; the old picture stays under its old id.
        const int id = m->images.at(0).id;
        QVERIFY(id != refs.at(0).id && id >= 0);
        QCOMPARE(m->imageList->item(0)->data(Qt::UserRole).toInt(), id);
        QVERIFY(m->imageList->item(0)->icon().cacheKey() != iconKey);
        // A quarter turn swaps the sides: the first stored picture, 40 by 30, becomes 30 by 40.
        QCOMPARE(storage->getImage(id)->size(), before.transposed());
        QVERIFY(QFile::exists(storage->getNamebyID(refs.at(0).id, false))); // the old file stays
    }
}

void tst_ImageManager::doubleClickEditsTheRow()
{
    CImageManager* m = make(50);
    for (const idNameImg& ref : storeSome(3))
        m->addImage(ref, false);
    m->imageList->setCurrentRow(1);
    // The signal is emitted directly, as the view emits it on a real double click.
    emit m->imageList->itemDoubleClicked(m->imageList->item(1));
    QCOMPARE(answers.editorRuns, 1);
    // Editing leaves the current row where it was.
    QCOMPARE(m->imageList->currentRow(), 1);

    // Without a picture in the store the editor does not open.
    m->addImage({999999, QStringLiteral("missing")}, false);
    // The missing picture is now the current, last added row, so Edit targets it.
    m->editButton->click();
    QCOMPARE(answers.editorRuns, 1);
}

void tst_ImageManager::unreadablePictureIsNamedNotEdited_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A few bytes that do not form a readable picture.
    QTest::newRow("damaged file") << QByteArray("\xFF\xD8 this is no picture");
    // The reader would paint its one small frame onto a screen of a gigabyte.
    QTest::newRow("GIF screen of 16000 x 16000") << ZRTest::PictureFiles::gif(QSize(16000, 16000), QSize(11308, 192));
}

void tst_ImageManager::unreadablePictureIsNamedNotEdited()
{
    QFETCH(QByteArray, bytes);
    CImageManager* m = make(50);
    const QList<idNameImg> refs = storeSome(2);
    // The stored file of the second picture is overwritten with the row's bytes.
    const QString path = storage->getNamebyID(refs.at(1).id, false);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    m->addImage(refs.at(0), false);
    m->addImage(refs.at(1), false);
    m->imageList->setCurrentRow(1);
    qint64 largest = 0;
    {
        // Records the largest single allocation made while the row is opened.
        ZRTest::AllocationWatch watch;
        emit m->imageList->itemDoubleClicked(m->imageList->item(1));
        largest = watch.largest();
    }
    // 32 << 20 bytes is 32 MiB; the unreadable file must be turned away before any allocation
    // reaches that size.
    QVERIFY2(largest < 32 << 20, qPrintable(QStringLiteral("%1 MB allocated").arg(largest >> 20)));
    QCOMPARE(answers.editorRuns, 0);
    QCOMPARE(answers.boxes.size(), 1);
    // This box is titled with the application's name, unlike the "Error" boxes elsewhere.
    QCOMPARE(answers.boxes.first().title, QApplication::applicationName());
    QCOMPARE(answers.texts(), QStringList{QStringLiteral("The file %1 corrupted or is too large!").arg(path)});
    // The item keeps its picture entry, and nothing is written over the file.
    QCOMPARE(idsOf(*m), (QList<int>{refs.at(0).id, refs.at(1).id}));
    QCOMPARE(namesOf(*m), (QStringList{refs.at(0).name, refs.at(1).name}));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is left byte for byte as it was written.
    QCOMPARE(file.readAll(), bytes);

    // A picture that reads is edited as before.
    m->imageList->setCurrentRow(0);
    m->editButton->click();
    QCOMPARE(answers.editorRuns, 1);
    QCOMPARE(answers.boxes.size(), 1);
}

void tst_ImageManager::chooserAddsUntilTheFirstFailure()
{
    CImageManager* m = make(50);
    const QString first = picture(QStringLiteral("one.png"));
    // A text file under a picture ending: it is found out only when read.
    QFile bad(sourceFolder + QStringLiteral("two.png"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("this is text, not a PNG");
    bad.close();
    const QString third = picture(QStringLiteral("three.png"));
    QString caption, startDir, filter;
    CModalSeam::hooks().openFiles = [&](QWidget*, const QString& c, const QString& d, const QString& f) {
        caption = c;
        startDir = d;
        filter = f;
        return QStringList{first, bad.fileName(), third};
    };
    // Preset so that the compare below can show that the chooser starts in the remembered folder.
    settings->namedValues[QStringLiteral("openImage")] = QStringLiteral("/somewhere/");
    m->addButton->click();
    QCOMPARE(caption, QStringLiteral("Open Image"));
    QCOMPARE(startDir, QStringLiteral("/somewhere/"));
    QCOMPARE(filter, QStringLiteral("Image Files (*.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff)"));
    QCOMPARE(namesOf(*m), QStringList(QStringLiteral("one")));
    // The box names the failing file with its full path and the files chosen after it by name
    // only; three.png is not added, though it reads well.
    QCOMPARE(answers.texts(), QStringList(QStringLiteral("The file %1 corrupted or is too large!\n"
                                                         "The file chosen after it was not added: three.png")
                                              .arg(bad.fileName())));
    QCOMPARE(answers.boxes.first().title, QCoreApplication::applicationName());
    // The remembered folder becomes the folder of the chosen files.
    QCOMPARE(settings->namedValues.value(QStringLiteral("openImage")), sourceFolder);
}

void tst_ImageManager::cancelledChooserKeepsTheFolder()
{
    CImageManager* m = make(50);
    CModalSeam::hooks().openFiles = [](QWidget*, const QString&, const QString&, const QString&) {
        // An empty list stands for the chooser being cancelled.
        return QStringList();
    };
    settings->namedValues[QStringLiteral("openImage")] = QStringLiteral("/kept/");
    m->OnAddImage();
    QCOMPARE(settings->namedValues.value(QStringLiteral("openImage")), QStringLiteral("/kept/"));
    QVERIFY(m->images.isEmpty());
}

void tst_ImageManager::refusedByTheStoreAddsNothing()
{
    // Without a store there is no folder to keep the picture in; a good picture is not blamed.
    page.reset(new QWidget);
    // The fourth argument, the store, is null here.
    CImageManager m(nullptr, page.get(), 50, nullptr, settings.get(), page.get(), 1.0);
    QVERIFY(!m.addImage(picture(QStringLiteral("fine.png"))));
    QVERIFY(answers.boxes.isEmpty());
    QVERIFY(m.images.isEmpty());
    QCOMPARE(m.imageList->count(), 0);
    // A path too short to name a file adds nothing and is not an error.
    QVERIFY(m.addImage(QStringLiteral("a.b")));
    QVERIFY(answers.boxes.isEmpty());
}

void tst_ImageManager::unwritableFolderNamesFolderAndReason_data()
{
    QTest::addColumn<bool>("full");
    QTest::addColumn<int>("side");     // of the picture, in pixels
    QTest::addColumn<int>("occupied"); // kilobytes of the small disk already taken
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only folder") << false << 300 << 0 << QStringLiteral("Permission denied");
    QTest::newRow("full disk") << true << 300 << 0 << QStringLiteral("No space left on device");
    // Smaller than the file's write buffer: the disk fills only as the last bytes go out.
    QTest::newRow("full disk at the last bytes") << true << 60 << 12 << QStringLiteral("No space left on device");
}

void tst_ImageManager::unwritableFolderNamesFolderAndReason()
{
    QFETCH(bool, full);
    QFETCH(int, side);
    QFETCH(int, occupied);
    QFETCH(QString, reason);
    // Noise does not compress: its picture file is larger than the room left.
    QImage noise(side, side, QImage::Format_RGB32);
    // Each pixel takes the next value of a fixed multiply-and-add sequence started at 7, so the
    // picture is the same on every run.
    quint32 seed = 7;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
    const QString source = sourceFolder + QStringLiteral("good.png");
    QVERIFY(noise.save(source));
    const QString folder = storage->settings.imagesFolder;

    std::unique_ptr<ZRTest::SmallFileSystem> disk;
    std::unique_ptr<ZRTest::PermissionsEnforced> enforced;
    if (full) {
        // The images folder is replaced by a small file system; the test is skipped where that
        // cannot be mounted.
        disk.reset(new ZRTest::SmallFileSystem(folder, 16));
        if (!disk->active())
            QSKIP("cannot mount a small file system here (needs root)");
        // In a folder of its own: the images folder must show no file afterwards.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("taken")));
        QFile filler(folder + QStringLiteral("taken/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        // For the last row 12 * 1024 = 12288 bytes are taken before the picture is written.
        filler.write(QByteArray(occupied * 1024, 'x'));
    } else {
        // The folder loses its write permission, and PermissionsEnforced keeps the process from
        // ignoring it; the test is skipped where that cannot be done.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        enforced.reset(new ZRTest::PermissionsEnforced);
        if (!enforced->active())
            QSKIP("cannot drop the right to ignore permissions");
    }
    CImageManager* m = make(50);
    // Read before the attempt, to show afterwards that the failure used up no id.
    const int nextId = storage->nextImageId;
    QVERIFY(!m->addImage(source));
    // Listed while the restriction is still in place; permissions are put back before any compare,
    // so a failing compare, which returns at once, still leaves a writable folder for cleanup.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    enforced.reset();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QCOMPARE(answers.boxes.size(), 1);
    QCOMPARE(answers.boxes.first().title, QStringLiteral("Error"));
    // The box names the folder in the form duPathForMessage gives and the system's own error text.
    QCOMPARE(answers.texts(), QStringList{QStringLiteral("The picture could not be saved into the collection's folder:"
                                                         "\r\n%1\r\n%2").arg(duPathForMessage(folder), reason)});
    // Nothing changed: no picture in the list, no file or half file in the folder, no id used.
    QVERIFY(m->images.isEmpty());
    QCOMPARE(m->imageList->count(), 0);
    QCOMPARE(files, QStringList());
    QCOMPARE(storage->nextImageId, nextId);
}

void tst_ImageManager::renameResetsTheView()
{
    CImageManager* m = make(50);
    // Deletes would go ahead without a question, so only the missing current row keeps them from
    // acting below.
    collection->doc.options[QStringLiteral("askDeleteImage")] = QStringLiteral("skip_ask");
    for (const idNameImg& ref : storeSome(3))
        m->addImage(ref, false);
    // Two rows are renamed in the view, the second to an empty text; each OnEditImageName call
    // takes up one of them.
    m->imageList->item(1)->setText(QStringLiteral("renamed"));
    m->imageList->item(2)->setText(QString());
    m->OnEditImageName(); // one name per call
    QCOMPARE(namesOf(*m), (QStringList{QStringLiteral("pic0"), QStringLiteral("renamed"), QStringLiteral("pic2")}));
    m->OnEditImageName();
    // An empty name is accepted as it stands.
    QCOMPARE(namesOf(*m), (QStringList{QStringLiteral("pic0"), QStringLiteral("renamed"), QString()}));

    // After the reset no row is current: the buttons find nothing to work on.
    QCOMPARE(m->imageList->currentRow(), -1);
    m->OnDeleteImage();
    m->OnMoveFirst();
    // With no current row none of the three acts, and no editor opens.
    m->OnChangeImage();
    QCOMPARE(m->images.size(), 3);
    QCOMPARE(answers.editorRuns, 0);
}

void tst_ImageManager::movedRowsAreReconciled()
{
    CImageManager* m = make(50);
    const QList<idNameImg> refs = storeSome(4);
    for (const idNameImg& ref : refs)
        m->addImage(ref, false);
    // The view's own drop leaves a copy of the dragged row where it was dropped.
    m->imageList->setCurrentRow(0);
    // The press records the row being dragged in pressedRow.
    emit m->imageList->itemPressed(m->imageList->item(0));
    QCOMPARE(m->pressedRow, 0);
    // Stands in for the view's own drop: the rows are now pic0, pic1, pic0, pic2, pic3.
    m->imageList->insertItem(2, m->imageList->item(0)->clone());
    QCOMPARE(m->imageList->count(), 5);
    // OnMoved removes the row at pressedRow and keeps the dropped copy, giving pic1, pic2, pic0,
    // pic3.
    m->OnMoved();
    const QStringList order{QStringLiteral("pic1"), QStringLiteral("pic2"), QStringLiteral("pic0"),
                            QStringLiteral("pic3")};
    QCOMPARE(namesOf(*m), order);
    QCOMPARE(rowTexts(*m), order);
    QCOMPARE(rowIds(*m), idsOf(*m));
    // Both are reset, so a later move starts without an old pressed row.
    QCOMPARE(m->pressedRow, -1);
    QCOMPARE(m->imageList->currentRow(), -1);
}

void tst_ImageManager::layoutFollowsTheShape_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("heightOffset");
    QTest::addColumn<bool>("wide");
    // Wide when W - 40s > H.
    QTest::newRow("scale 1, one below") << 1.0 << -1 << true;
    QTest::newRow("scale 1, equal") << 1.0 << 0 << false;
    QTest::newRow("scale 1, one above") << 1.0 << 1 << false;
    QTest::newRow("scale 1.5, one below") << 1.5 << -1 << true;
    QTest::newRow("scale 1.5, one above") << 1.5 << 1 << false;
}

void tst_ImageManager::layoutFollowsTheShape()
{
    QFETCH(double, scale);
    QFETCH(int, heightOffset);
    QFETCH(bool, wide);
    CImageManager* m = make(50, scale);
    const int w = 300;
    const int h = w - int(40 * scale) + heightOffset;
    m->resize(w, h);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    // v is the step between buttons: 25 at scale 1, 37 at scale 1.5.
    const int v = int(25 * scale);
    QCOMPARE(m->addButton->pos(), QPoint(4, 4));
    QCOMPARE(m->addButton->size(), QSize(int(20 * scale), int(20 * scale)));
    if (wide) {
        QCOMPARE(m->deleteButton->pos(), QPoint(4, v + 4));
        QCOMPARE(m->moveFirstButton->pos(), QPoint(4, 4 * v + 4));
        // Wide: the buttons form a column on the left, the separator is vertical at x = 28s and
        // the list is right of it; at scale 1.5 the list starts at x = int((6 + 35) * 1.5) = 61.
        QCOMPARE(m->imageList->geometry(),
                 QRect(int((4 * scale + 35) * scale), 4, w - int(43 * scale), h - 10));
        QCOMPARE(m->separator->geometry(), QRect(int(28 * scale), 4, 1, h - 9));
    } else {
        // Narrow: the buttons form a row at the top, the separator is horizontal at y = 28s and
        // the list is below it at y = 39s.
        QCOMPARE(m->deleteButton->pos(), QPoint(v + 4, 4));
        QCOMPARE(m->editButton->pos(), QPoint(3 * v + 4, 4));
        QCOMPARE(m->imageList->geometry(), QRect(4, int(39 * scale), w - 8, h - int(43 * scale)));
        QCOMPARE(m->separator->geometry(), QRect(4, int(28 * scale), w - 9, 1));
    }
    // Grid cells of 80s + 8 by 80s + 32: 88 by 112 at scale 1.
    QCOMPARE(m->imageList->gridSize(), QSize(int(80 * scale) + 8, int(80 * scale) + 32));
}

void tst_ImageManager::massEditMarkReachesTheList()
{
    CImageManager* m = make(50);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    m->setProperty("isMassEdit", QStringLiteral("true"));
    // The manager passes its isMassEdit property on to the list when it paints.
    m->repaint();
    QCOMPARE(m->imageList->property("isMassEdit").toString(), QStringLiteral("true"));
    m->setProperty("isMassEdit", QStringLiteral("false"));
    m->repaint();
    QCOMPARE(m->imageList->property("isMassEdit").toString(), QStringLiteral("false"));
}

void tst_ImageManager::listReportsLayoutAndRemovedChildren()
{
    CEListWidget list(nullptr);
    QSignalSpy edited(&list, &CEListWidget::signalEdited);
    QSignalSpy moved(&list, &CEListWidget::signalMoved);
    QEvent layout(QEvent::LayoutRequest);
    // A layout request alone emits signalEdited once and signalMoved not at all.
    QApplication::sendEvent(&list, &layout);
    QCOMPARE(edited.count(), 1);
    QCOMPARE(moved.count(), 0);
    delete new QObject(&list); // a drag object going away is such a child
    QCOMPARE(moved.count(), 1);
}

void tst_ImageManager::listMarksItsHolderOnlyWithBothPointers_data()
{
    QTest::addColumn<bool>("withFlag");
    QTest::addColumn<bool>("withHolder");
    QTest::addColumn<bool>("held");
    QTest::addColumn<QString>("markAfter");
    // The holder's mark turns into "true|edited" only when both pointers are given and the flag is
    // false; a flag of true, standing for a held modifier, leaves the mark as it was.
    QTest::newRow("both, plain press") << true << true << false << QStringLiteral("true|edited");
    QTest::newRow("both, modifier held") << true << true << true << QStringLiteral("true");
    QTest::newRow("no flag") << false << true << false << QStringLiteral("true");
    QTest::newRow("no holder") << true << false << false << QStringLiteral("true");
}

void tst_ImageManager::listMarksItsHolderOnlyWithBothPointers()
{
    QFETCH(bool, withFlag);
    QFETCH(bool, withHolder);
    QFETCH(bool, held);
    QFETCH(QString, markAfter);
    QWidget holder;
    holder.setProperty("isMassEdit", QStringLiteral("true"));
    bool flag = held;
    // Either pointer may be null; the list is built either way.
    CEListWidget list(nullptr, withFlag ? &flag : nullptr, withHolder ? &holder : nullptr);
    list.addItem(QStringLiteral("row"));
    list.resize(200, 100);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.visualItemRect(list.item(0)).center());
    QCOMPARE(holder.property("isMassEdit").toString(), markAfter);
    QCOMPARE(list.currentRow(), 0); // the press still reaches the view
}

void tst_ImageManager::dragsOfUrlsAreAccepted()
{
    CImageManager* m = make(50);
    QMimeData urls;
    urls.setUrls({QUrl::fromLocalFile(picture(QStringLiteral("x.png")))});
    QMimeData text;
    text.setText(QStringLiteral("no files"));
    // A drag carrying file URLs is accepted, while one carrying only text is not.
    QDragEnterEvent withUrls(QPoint(5, 5), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(m)->event(&withUrls);
    QVERIFY(withUrls.isAccepted());
    QDragEnterEvent withText(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(m)->event(&withText);
    QVERIFY(!withText.isAccepted());
}

void tst_ImageManager::addedPictureTakesItsThumbnailFromThePictureAtHand()
{
    CImageManager* m = make(50);
    const QString path = picture(QStringLiteral("front.jpg"), QSize(900, 600));
    QVERIFY(m->addImage(path));
    const int id = m->images.value(0).id;
    // The grid's thumbnail is there as soon as the picture is, made from it while it was at hand.
    QImage thumb;
    // genNamebyID names the thumbnail file, which is read as JPEG.
    QVERIFY(CStorage::readImage(storage->genNamebyID(id), &thumb, "jpg"));
    // 900 by 600 fitted into 256 keeps its shape: 256 by 170, the height rounded down from 170.7.
    QCOMPARE(thumb.size(), QSize(900, 600).scaled(256, 256, Qt::KeepAspectRatio));
    // The row's icon is fitted into 80: 80 by 53.
    QCOMPARE(m->imageList->item(0)->icon().availableSizes().value(0), QSize(900, 600).scaled(80, 80, Qt::KeepAspectRatio));
}

void tst_ImageManager::largePhotoIsStoredBesideTheWindow_data()
{
    // What happens to the photo while it is still being stored: nothing, a long wait, Delete,
    // Clear, or the page and its manager being deleted.
    QTest::addColumn<QString>("then"); // what the user does while it is stored
    QTest::addColumn<bool>("kept");
    QTest::newRow("waits") << QString() << true;
    // Longer than the half second after which the wait shows the wait cursor: it goes on waiting.
    QTest::newRow("waits past the wait cursor") << QStringLiteral("wait long") << true;
    QTest::newRow("deletes it") << QStringLiteral("delete") << false;
    QTest::newRow("clears the list") << QStringLiteral("clear") << false;
    // The form is rebuilt or closed by its owner without Ok: the list goes with it.
    QTest::newRow("the form goes") << QStringLiteral("close") << false;
}

void tst_ImageManager::largePhotoIsStoredBesideTheWindow()
{
    QFETCH(QString, then);
    QFETCH(bool, kept);
    // Every picture counts as a large photo here.
    CStorage::setBesideWindowPixels(100);
    collection->doc.options[QStringLiteral("askDeleteImage")] = QStringLiteral("skip_ask");
    // Every test photo is written within half a second; this one is held well past it.
    std::unique_ptr<ZRTest::HeldStoring> held;
    // HeldStoring keeps the storing from finishing until letGo is called.
    if (then == QLatin1String("wait long"))
        held.reset(new ZRTest::HeldStoring);
    CImageManager* m = make(50);
    const QString path = picture(QStringLiteral("photo.jpg"), QSize(900, 600));
    // addImage returns at once, while the photo is still being stored.
    QVERIFY(m->addImage(path));
    // The row is there at once, its thumbnail to come; the pointer says the work goes on.
    QCOMPARE(namesOf(*m), QStringList(QStringLiteral("photo")));
    const int id = m->images.first().id;
    QCOMPARE(rowIds(*m), QList<int>{id});
    QVERIFY(m->isStoring());
    // A busy cursor shows while anything is being stored.
    QVERIFY(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor);
    if (then == QLatin1String("delete"))
        m->OnDeleteImage();
    else if (then == QLatin1String("clear"))
        m->OnClearAll();
    else if (then == QLatin1String("close"))
        page.reset();
    // Let go from another thread, the window's being blocked in the wait. A second and a half
    // is past the wait's first half second unless the window's thread stalls as long before it
    // begins to wait; the photo is in place when the wait returns however late it comes.
    std::thread releaser;
    // Joins the releaser on every way out, a failed check returning early included, since
    // destroying a joinable std::thread ends the program.
    const auto joined = qScopeGuard([&releaser] {
        if (releaser.joinable())
            releaser.join();
    });
    if (held) {
        releaser = std::thread([&held] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            held->letGo();
        });
    }
    // Blocks until everything queued has been stored or dropped.
    storage->finishStoring();

    // Asks the store by id rather than the manager, which may be gone.
    QVERIFY2(!storage->isStoring(id), "the wait returned before the photo was stored");
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(answers.texts().filter(QStringLiteral("corrupted")).isEmpty());
    // The photo's file is present only when the photo stayed in the list.
    QCOMPARE(QFileInfo::exists(storage->getNamebyID(id, false)), kept);
    if (!page)
        return;
    QVERIFY(!m->isStoring());
    QCOMPARE(m->images.size(), kept ? 1 : 0);
    if (kept) {
        QCOMPARE(QImageReader(storage->getNamebyID(id, false)).size(), QSize(900, 600));
        // The thumbnail file is written and not empty.
        QVERIFY(QFileInfo(storage->genNamebyID(id)).size() > 0);
        QVERIFY(!m->imageList->item(0)->icon().isNull());
    }

    // The store's thread ends once nothing is left to store: a photo added later starts it
    // again, and the window's loop hears of it.
    QVERIFY(m->addImage(picture(QStringLiteral("later.jpg"), QSize(900, 600))));
    const int later = m->images.last().id;
    // Polls for up to 10000 ms while running the event loop, so completion must reach the manager
    // through that loop, without finishStoring.
    QTRY_VERIFY2_WITH_TIMEOUT(!m->isStoring(), "the photo added later is never stored", 10000);
    QCOMPARE(QImageReader(storage->getNamebyID(later, false)).size(), QSize(900, 600));
    QVERIFY(!m->imageList->item(m->imageList->count() - 1)->icon().isNull());
    QVERIFY(!QApplication::overrideCursor());
}

void tst_ImageManager::failureBesideTheWindowEndsTheBatch()
{
    CStorage::setBesideWindowPixels(100);
    CImageManager* m = make(50);
    const QString first = picture(QStringLiteral("one.png"));
    // Sound headers, damaged pixels: found out only when it is decoded, beside the window.
    QFile png(picture(QStringLiteral("two.png")));
    QVERIFY(png.open(QIODevice::ReadWrite));
    QByteArray bytes = png.readAll();
    const int data = bytes.indexOf("IDAT");
    QVERIFY(data > 0);
    // One byte inside the first IDAT chunk's data is altered, so the headers still read and the
    // damage appears only when the pixels are decoded.
    bytes[data + 8] = char(bytes.at(data + 8) ^ 0x5A);
    QVERIFY(png.seek(0) && png.write(bytes) == bytes.size());
    png.close();
    const QString third = picture(QStringLiteral("three.png"));
    CModalSeam::hooks().openFiles = [&](QWidget*, const QString&, const QString&, const QString&) {
        return QStringList{first, png.fileName(), third};
    };
    // The first picture takes this id, and its file is the only one expected afterwards.
    const int nextId = storage->nextImageId;
    m->addButton->click();
    // All three rows appear at once, before anything is decoded.
    QCOMPARE(namesOf(*m), (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    storage->finishStoring();

    // As when the chooser's batch stops at a file it cannot read: the first kept, the box names
    // the second, the third not added.
    QCOMPARE(namesOf(*m), QStringList(QStringLiteral("one")));
    QCOMPARE(rowIds(*m), idsOf(*m));
    QCOMPARE(answers.texts(), QStringList(QStringLiteral("The file %1 corrupted or is too large!\n"
                                                         "The file chosen after it was not added: three.png")
                                              .arg(png.fileName())));
    const QStringList stored = QDir(storage->settings.imagesFolder).entryList(QDir::Files);
    // Only the first picture's file is left in the images folder.
    QCOMPARE(stored, QStringList(QFileInfo(storage->getNamebyID(nextId, false)).fileName()));
    QVERIFY(!m->isStoring());
    QVERIFY(!QApplication::overrideCursor());
}

void tst_ImageManager::failureEndsItsOwnChoiceOnly_data()
{
    QTest::addColumn<QString>("second"); // how the later choice comes
    QTest::addColumn<bool>("smallAfter"); // a picture stored at once follows the failing one in its choice
    QTest::addColumn<bool>("editSmall"); // Edit on that picture before the failure is known
    QTest::newRow("second file dialog") << QStringLiteral("dialog") << false << false;
    QTest::newRow("dropped files") << QStringLiteral("drop") << false << false;
    QTest::newRow("a small picture after the failing one") << QStringLiteral("dialog") << true << false;
    // It is in place already, but the failure before it takes it out of the list: Edit waits for
    // the failure, and no editor opens on a picture that goes.
    QTest::newRow("the small picture edited") << QStringLiteral("dialog") << true << true;
}

void tst_ImageManager::failureEndsItsOwnChoiceOnly()
{
    QFETCH(QString, second);
    QFETCH(bool, smallAfter);
    QFETCH(bool, editSmall);
    // Pictures of 120 x 90 are large photos here; one of 30 x 20 is stored at once.
    CStorage::setBesideWindowPixels(2000);
    // Holds every large photo until letGo, so that both choices are queued before any of them is
    // decoded.
    ZRTest::HeldStoring held;
    CImageManager* m = make(50);
    QStringList first {picture(QStringLiteral("one.png")), picture(QStringLiteral("two.png"))};
    if (smallAfter)
        first << picture(QStringLiteral("small.png"), QSize(30, 20));
    first << picture(QStringLiteral("three.png"));
    const QStringList later {picture(QStringLiteral("four.png")), picture(QStringLiteral("five.png"))};
    QStringList chosen = first;
    // Captures chosen by reference, so the second click returns whatever chosen holds by then.
    CModalSeam::hooks().openFiles = [&](QWidget*, const QString&, const QString&, const QString&) { return chosen; };
    m->addButton->click();
    // The card is pulled out after the choice: the second file is empty when its turn comes.
    QFile::resize(first.at(1), 0);
    if (second == QLatin1String("drop")) {
        drop(m, later);
    } else {
        chosen = later;
        m->addButton->click();
    }
    // Every chosen picture has its row until the failure is known.
    QCOMPARE(namesOf(*m).size(), first.size() + later.size());
    held.letGo();
    if (editSmall) {
        const int row = namesOf(*m).indexOf(QStringLiteral("small"));
        m->imageList->setCurrentRow(row);
        emit m->imageList->itemDoubleClicked(m->imageList->item(row));
        QVERIFY2(answers.editorRuns == 0, "the editor opened on a picture whose choice failed");
    }
    storage->finishStoring();

    // The failure removes the failing picture and those after it in its own choice only; four and
    // five, chosen later, stay.
    QCOMPARE(namesOf(*m), (QStringList {QStringLiteral("one"), QStringLiteral("four"), QStringLiteral("five")}));
    QCOMPARE(rowIds(*m), idsOf(*m));
    const QString notAdded = smallAfter ? QStringLiteral("The 2 files chosen after it were not added: small.png, three.png")
                                        : QStringLiteral("The file chosen after it was not added: three.png");
    QCOMPARE(answers.texts(),
             QStringList(QStringLiteral("The file %1 corrupted or is too large!\n").arg(first.at(1)) + notAdded));
    // Each picture kept is in place with its thumbnail; no file of those not added is left.
    QStringList kept;
    for (int row = 0; row < m->imageList->count(); ++row) {
        const int id = m->images.at(row).id;
        kept << QFileInfo(storage->getNamebyID(id, false)).fileName();
        QCOMPARE(QImageReader(storage->getNamebyID(id, false)).size(), QSize(120, 90));
        QVERIFY(!m->imageList->item(row)->icon().isNull());
    }
    QStringList stored = QDir(storage->settings.imagesFolder).entryList(QDir::Files);
    // The small picture's file was written at once, so the folder holds one file more than the
    // list names.
    if (smallAfter) {
        // Stored at once before the failure was known; the next save removes it, as any picture no
        // item names.
        QCOMPARE(stored.size(), kept.size() + 1);
    } else {
        kept.sort();
        QCOMPARE(stored, kept);
    }
    QVERIFY(!m->isStoring());
    QVERIFY(!QApplication::overrideCursor());
}

void tst_ImageManager::pictureFileCutShortIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("cut"); // bytes taken off the end
    QTest::addColumn<bool>("beside"); // stored beside the window
    QTest::addColumn<bool>("refused");
    for (bool beside : {false, true}) {
        const QString way = beside ? QStringLiteral(", beside the window") : QString();
        // A cut of 0 leaves the file whole, a negative cut divides its size by -cut, and a
        // positive cut takes that many bytes off the end.
        QTest::newRow(qPrintable(QStringLiteral("whole JPEG") + way)) << "photo.jpg" << 0 << beside << false;
        QTest::newRow(qPrintable(QStringLiteral("JPEG cut at half") + way)) << "photo.jpg" << -2 << beside << true;
        QTest::newRow(qPrintable(QStringLiteral("JPEG without its end marker") + way))
            << "photo.jpg" << 2 << beside << true;
        QTest::newRow(qPrintable(QStringLiteral("whole PNG") + way)) << "photo.png" << 0 << beside << false;
        QTest::newRow(qPrintable(QStringLiteral("PNG cut at half") + way)) << "photo.png" << -2 << beside << true;
        QTest::newRow(qPrintable(QStringLiteral("PNG without its end chunk") + way))
            << "photo.png" << 12 << beside << true;
    }
}

void tst_ImageManager::pictureFileCutShortIsRefused()
{
    QFETCH(QString, name);
    QFETCH(int, cut);
    QFETCH(bool, beside);
    QFETCH(bool, refused);
    if (beside)
        CStorage::setBesideWindowPixels(100);
    CImageManager* m = make(50);
    // Noise, so that half of the file holds half of the picture's rows.
    QImage noise(400, 300, QImage::Format_RGB32);
    quint32 seed = 7;
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, seed >> 8);
        }
    }
    const QString path = sourceFolder + name;
    QVERIFY(noise.save(path));
    if (cut != 0) {
        const qint64 size = QFileInfo(path).size();
        // A cut of -2 halves the file: 100000 bytes become 50000.
        QVERIFY(QFile::resize(path, cut < 0 ? size / -cut : size - cut));
    }
    QStringList printed;
    // Static, so that the captureless lambda below, which can be passed as a plain function
    // pointer, can reach printed.
    static QStringList* sink = nullptr;
    sink = &printed;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { sink->append(text); });
    const bool added = m->addImage(path);
    storage->finishStoring();
    // Restored before the checks, so the framework's own output is not swallowed.
    qInstallMessageHandler(previous);

    // A cut file is refused as any damaged file is, without the decoder's complaint on the terminal.
    QCOMPARE(printed, QStringList());
    if (refused) {
        QCOMPARE(answers.texts(), QStringList(QStringLiteral("The file %1 corrupted or is too large!").arg(path)));
        QVERIFY(m->images.isEmpty());
        QCOMPARE(m->imageList->count(), 0);
        QCOMPARE(QDir(storage->settings.imagesFolder).entryList(QDir::Files), QStringList());
        // Beside the window the failure is found only after addImage has returned true; stored at
        // once, addImage itself returns false.
        QCOMPARE(added, beside);
    } else {
        QVERIFY(added);
        QVERIFY(answers.boxes.isEmpty());
        QCOMPARE(QImageReader(storage->getNamebyID(m->images.value(0).id, false)).size(), QSize(400, 300));
    }
}

void tst_ImageManager::editorOnAPictureBeingStoredWaitsForItAlone_data()
{
    // The picture opened in the editor and those before it are waited for; those after it are not.
    QTest::addColumn<int>("row"); // the picture opened: it and those before it are waited for
    QTest::newRow("first of three") << 0;
    QTest::newRow("second of three") << 1;
}

void tst_ImageManager::editorOnAPictureBeingStoredWaitsForItAlone()
{
    QFETCH(int, row);
    CStorage::setBesideWindowPixels(100);
    ZRTest::HeldStoring held;
    CImageManager* m = make(50);
    const QStringList files {picture(QStringLiteral("one.png")), picture(QStringLiteral("two.png")),
                             picture(QStringLiteral("three.png"))};
    CModalSeam::hooks().openFiles = [&](QWidget*, const QString&, const QString&, const QString&) { return files; };
    m->addButton->click();
    const QList<int> ids = idsOf(*m);
    QCOMPARE(ids.size(), 3);
    // The opened picture may go; the one after it stays held while the editor is open.
    held.allow(row + 1);
    QList<bool> storingWhenOpened;
    bool written = false;
    answers.editor = [&](CImgAdj*) {
        // Records, at the moment the editor opens, which pictures are still being stored.
        for (int id : ids)
            storingWhenOpened << storage->isStoring(id);
        // The opened picture's file must already be written and not empty when the editor opens.
        written = QFileInfo(storage->getNamebyID(ids.at(row), false)).size() > 0;
    };
    m->imageList->setCurrentRow(row);
    emit m->imageList->itemDoubleClicked(m->imageList->item(row));
    // Releases the pictures after the opened one, so that finishStoring can end.
    held.letGo();
    storage->finishStoring();

    QCOMPARE(answers.editorRuns, 1);
    QVERIFY(written);
    QList<bool> expected;
    for (int i = 0; i < ids.size(); ++i)
        expected << (i > row);
    QCOMPARE(storingWhenOpened, expected);
    QCOMPARE(held.outwaitedCount(), 0);
    // Every picture is stored and keeps its row.
    QCOMPARE(idsOf(*m), ids);
    QCOMPARE(rowIds(*m), ids);
    for (int id : ids)
        QCOMPARE(QImageReader(storage->getNamebyID(id, false)).size(), QSize(120, 90));
    QVERIFY(!m->isStoring());
}

QTEST_MAIN(tst_ImageManager)
#include "tst_imagemanager.moc"
