/*
 * Exercises the collector's new-collection, save-as and save-template commands by replacing every
 * modal dialog, then checks what lands on disk, the image store's folder, the known-database list
 * and the status and message texts. Each test builds a DocumentFixture, installs CModalSeam hooks
 * and DocBoxes answers, and only then triggers a command, because the hooks are read while the
 * command runs. Snapshot records the open collection before a command so that refused or failing
 * commands can be shown to leave it exactly as it was. The picture helpers write plain-colour
 * images and read their colour back from the stored file, which lets a reopened collection be
 * checked item by item. Tests that need a read-only folder skip themselves when
 * PermissionsEnforced cannot take effect.
 */
#include "documentfixture.h"

#include "dbcreatormanager.h"
#include "diskutils.h"
#include "newfiledlg.h"
#include "elistwidget.h"
#include "openfiledlg.h"
#include "permissionsenforced.h"
#include "statuswidget.h"
#include "storage.h"

#include <QAction>
#include <QDirIterator>
#include <QListWidget>
#include <QToolButton>
#include <QtTest>

using namespace ZRTest;

namespace {

// The failed save's message for the collection file at `path`.
QString cantSave(const QString& path)
{
    // The expected text is three lines joined by CR LF, and the path goes through duPathForMessage
    // first, so the comparison follows that function's formatting rather than the raw path.
    return QStringLiteral("Can't save DB!\r\n%1\r\nPermission denied").arg(duPathForMessage(path));
}
// Exact message-box text expected when the chosen copy target is the open collection's own file,
// or lies inside its pictures folder.
const QString kRefused = QStringLiteral("The collection can't be saved over itself or into its own pictures folder!");

QStringList entries(const QString& folder)
{
    // Hidden entries and folders are listed too, sorted by name, so a stray subfolder or dot-file
    // fails a comparison; a folder that does not exist yields an empty list, the same as an empty
    // one.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

bool statusShows(CCollector* c, const QString& text)
{
    // Looks through every message the status widget holds, not just the latest, and needs an exact
    // text match.
    for (const CStatusWidget::stexts& message : c->statusWidget->messages()) {
        if (message.text == text)
            return true;
    }
    return false;
}

void writePicture(const QString& path)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // The parent folders are created first because the pictures folder may not exist yet; a
    // failing QVERIFY here only returns from this helper, though the test is still marked as
    // failed.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(picture.save(path, "JPG"));
}

// What must not move when a command fails or is refused.
struct Snapshot {
    // The file name, folder, unique id and title come from the data file; the two folder paths
    // come from the image store's settings.
    QString fileName, folder, uniqueId, title, imagesFolder, cacheFolder;
    int items = 0;
    bool modified = false;

    static Snapshot of(CCollector* c)
    {
        CDataFile* df = c->dataFile;
        return {df->fileName,          df->docFolder,
                df->doc.uniqueId,      df->doc.title,
                c->storage->settings.imagesFolder, c->storage->settings.cacheFolder,
                int(df->doc.items.size()), bool(df->local.modified)};
    }
    // Compares all eight fields; it is used through QVERIFY because QCOMPARE would need a
    // printable form of the struct.
    bool operator==(const Snapshot& o) const
    {
        return fileName == o.fileName && folder == o.folder && uniqueId == o.uniqueId && title == o.title
            && imagesFolder == o.imagesFolder && cacheFolder == o.cacheFolder && items == o.items
            && modified == o.modified;
    }
};

// Gives item `position` one picture of a plain colour, stored as the entry form stores it.
void givePicture(CCollector* c, int position, QColor colour)
{
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(colour);
    // The picture goes through the store with an empty name, so the file name and id are the
    // store's choice; an id of 0 or less counts as failure.
    const idNameImg stored = c->storage->addImage(&picture, QString());
    QVERIFY(stored.id > 0);
    const int field = c->dataFile->indexByFieldType(CDataFile::ET_IMAGELIST);
    QVERIFY(field >= 0);
    // Replaces the item's whole picture list with the single stored entry, and assumes the value
    // at the image-list field really is an SDTImageList.
    static_cast<CDataFile::SDTImageList*>(c->dataFile->doc.items.at(position)->values[field])->images = {stored};
}

// The colour of item `position`'s picture, read from its file (not from the store's memory).
QColor pictureColour(CCollector* c, int position)
{
    const int field = c->dataFile->indexByFieldType(CDataFile::ET_IMAGELIST);
    const QList<idNameImg>& images =
        static_cast<CDataFile::SDTImageList*>(c->dataFile->doc.items.at(position)->values[field])->images;
    if (images.isEmpty())
        return QColor();
    // The path comes from getNamebyID and the image is loaded from disk; the centre pixel is
    // sampled, so a 32×24 picture is read at (16, 12).
    const QImage picture(c->storage->getNamebyID(images.first().id, false));
    // Returns an invalid colour when the item has no pictures or the file fails to load, and
    // near() rejects an invalid colour.
    return picture.isNull() ? QColor() : picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

bool near(const QColor& a, const QColor& b)
{
    // Each channel may differ by up to 23, which allows for lossy storage; for example red written
    // as (255, 0, 0) and read back as (250, 3, 1) still matches.
    return a.isValid() && qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24
        && qAbs(a.blue() - b.blue()) < 24;
}

} // namespace

class tst_NewCollection : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function, so hooks that capture a finished test's locals by reference
    // are never called again.
    void cleanup() { CModalSeam::resetHooks(); }

    void createFromPredefinedType();
    void createFailuresLeaveOpenCollection_data();
    void createFailuresLeaveOpenCollection();
    void createFromExistingCollection();
    void templatePictureNamesStayInside();

    void saveAsCopiesCollection_data();
    void saveAsCopiesCollection();
    void saveOntoItselfRefused_data();
    void saveOntoItselfRefused();
    void saveTemplateLeavesOpenCollection();
    void failedCopyLeavesOpenCollection_data();
    void failedCopyLeavesOpenCollection();

    void dottedNamesKeepOnePicturesFolder_data();
    void dottedNamesKeepOnePicturesFolder();

private:
    // A saved collection "Src" with two items, a picture that an item refers to, a loose picture,
    // a text file and an attached file.
    static void makeSource(DocumentFixture& f);
    // Answers the new-collection dialog: the typed title, then Create; `afterCreate` runs once the
    // dialog accepted.
    static void answerNewDialog(DocBoxes& boxes, const QString& title, std::function<void()> afterCreate = {});
};

void tst_NewCollection::makeSource(DocumentFixture& f)
{
    // The collection title and file stem are both "Src", so its pictures folder is docFolder/Src.
    f.create(2, QStringLiteral("Src"));
    CDataFile* df = f.file();
    const QString images = df->docFolder + QStringLiteral("/Src");
    writePicture(images + QStringLiteral("/img00000001.jpg"));
    writePicture(images + QStringLiteral("/loose.jpg"));
    writePicture(images + QStringLiteral("/custom-files/inner.jpg"));
    DocumentFixture::write(images + QStringLiteral("/notes.txt"), "notes");
    const int imageField = df->indexByFieldType(CDataFile::ET_IMAGELIST);
    QVERIFY(imageField >= 0);
    // Item 0 refers to id 1 under the name "front", which lines up with the img00000001.jpg
    // written above; the other files stay unreferenced so copies can be checked for what they
    // carry beyond referenced pictures.
    static_cast<CDataFile::SDTImageList*>(df->doc.items.at(0)->values[imageField])->images.append({1, QStringLiteral("front")});
    QVERIFY(f.collector->saveDocument(false));
}

void tst_NewCollection::answerNewDialog(DocBoxes& boxes, const QString& title, std::function<void()> afterCreate)
{
    // Any dialog other than the new-file window is simply closed; afterCreate runs after Create is
    // clicked but before the window is closed.
    boxes.otherDialog = [title, afterCreate](QDialog* dialog) {
        if (auto* window = qobject_cast<CNewFileDlgWin*>(dialog)) {
            window->newFileDlg->collectionNameEdit->setText(title);
            window->newFileDlg->createButton->click();
            if (afterCreate)
                afterCreate();
        }
        dialog->close();
        // The returned 0 is handed back as the dialog's result code.
        return 0;
    };
}

void tst_NewCollection::createFromPredefinedType()
{
    DocumentFixture f;
    f.create(2, QStringLiteral("Old"));
    CCollector* c = f.collector;
    // The old collection is saved and unmodified, so no save prompt should appear before the
    // folder is asked for.
    QVERIFY(c->saveDocument(false));
    const QString place = f.folders.path(QStringLiteral("place"));
    QDir().mkpath(place);

    DocBoxes boxes;
    QStringList captions;
    CModalSeam::hooks().folder = [&](QWidget*, const QString& caption, const QString&, QFileDialog::Options) {
        captions << caption;
        return place;
    };
    answerNewDialog(boxes, QStringLiteral("My Coins"));
    c->OnNewDoc(false);

    // The file stem is "mycollection" whatever title is typed, so the layout is
    // place/mycollection.zr/mycollection.zr, a .000 file beside it and an empty pictures folder
    // mycollection.
    const QString base = place + QStringLiteral("/mycollection.zr/mycollection");
    // Exactly one folder prompt is expected, which shows that no file-open dialog was involved.
    QCOMPARE(captions, QStringList{"Add DataBase"});
    QVERIFY(QFileInfo(base + ".zr").isFile());
    QVERIFY(QFileInfo(base + ".zr.000").isFile());
    QVERIFY(QFileInfo(base).isDir());
    QCOMPARE(entries(base), QStringList());
    QVERIFY(c->appSettings->knownDatabases.contains(base + ".zr"));
    QCOMPARE(c->gridRowHeight, 64);
    QCOMPARE(c->docRecord->rowHeight, 64);
    QCOMPARE(f.file()->fileName, QStringLiteral("mycollection.zr"));
    QCOMPARE(f.file()->docFolder, place + QStringLiteral("/mycollection.zr"));
    QCOMPARE(c->docRecord->title, QStringLiteral("My Coins"));
    QVERIFY(c->docRecord->items.isEmpty());
    QVERIFY(!f.file()->local.modified);
    QVERIFY(!c->autosaveSuspended);
    QVERIFY(statusShows(c, QStringLiteral("New document created")));
    // An empty list means no message box was shown at all.
    QCOMPARE(boxes.texts(), QStringList());
    // The image store now serves the new collection.
    QCOMPARE(c->storage->settings.imagesFolder, base + QLatin1Char('/'));
}

void tst_NewCollection::createFailuresLeaveOpenCollection_data()
{
    QTest::addColumn<bool>("fromTemplate");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("messages");
    // Each failure is run on both routes: from a predefined type (false) and from template bytes
    // (true).
    for (bool fromTemplate : {false, true}) {
        const char* kind = fromTemplate ? "template, " : "type, ";
        QTest::newRow(qPrintable(kind + QStringLiteral("no folder"))) << fromTemplate << "no folder" << QStringList();
        QTest::newRow(qPrintable(kind + QStringLiteral("cancelled"))) << fromTemplate << "cancelled" << QStringList();
        // "CANT SAVE" is a placeholder that the test swaps for the real message, because the path
        // is only known once the fixture's folders exist.
        QTest::newRow(qPrintable(kind + QStringLiteral("unwritable"))) << fromTemplate << "unwritable"
                                                                       << QStringList{"CANT SAVE"};
    }
    // Only the template route reads templateBytes, so the damaged-bytes case has a single row.
    QTest::newRow("template, damaged bytes") << true << "damaged" << QStringList{"Template load ERROR!"};
}

void tst_NewCollection::createFailuresLeaveOpenCollection()
{
    QFETCH(bool, fromTemplate);
    QFETCH(QString, how);
    QFETCH(QStringList, messages);

    DocumentFixture f;
    f.create(2, QStringLiteral("Old"));
    CCollector* c = f.collector;
    QVERIFY(c->saveDocument(false));
    // Marking the collection modified makes the command ask about saving; answering "No" keeps it
    // modified, and the Snapshot comparison then also proves the flag survived.
    f.file()->local.modified.set();
    const Snapshot before = Snapshot::of(c);
    const QStringList known = c->appSettings->knownDatabases;
    // The template is a byte copy of the saved collection; "damaged" drops its second half, e.g.
    // 1000 bytes become 500.
    QByteArray templateBytes = DocumentFixture::bytes(f.path());
    if (how == QLatin1String("damaged"))
        templateBytes.chop(templateBytes.size() / 2);
    c->templateBytes = templateBytes;
    // One template image is set so the test can show that a failed command does not consume or
    // clear the list.
    c->templateImages = {{QStringLiteral("a.jpg"), QByteArray("jpeg")}};

    const QString place = f.folders.path(QStringLiteral("place"));
    QDir().mkpath(place);
    PermissionsEnforced enforced;
    // Skipped when the process still bypasses file permissions, since the read-only folder would
    // then accept the new files.
    if (how == QLatin1String("unwritable") && !enforced.active())
        QSKIP("cannot drop the right to ignore permissions");

    DocBoxes boxes;
    boxes.answers << QStringLiteral("No"); // keep the changes unsaved when asked
    CModalSeam::hooks().folder = [&](QWidget*, const QString&, const QString&, QFileDialog::Options) {
        // An empty path stands for the folder chooser being dismissed.
        return how == QLatin1String("no folder") ? QString() : place;
    };
    if (how == QLatin1String("cancelled")) {
        // The new-file window is closed without Create being clicked.
        boxes.otherDialog = [](QDialog* dialog) {
            dialog->close();
            return 0;
        };
    } else {
        // The folder turns read-only only after the dialog accepted the names.
        answerNewDialog(boxes, QStringLiteral("New"), [&] {
            if (how == QLatin1String("unwritable"))
                QFile::setPermissions(place, QFile::ReadOwner | QFile::ExeOwner);
        });
    }
    c->OnNewDoc(fromTemplate);
    // Write permission is restored right after the command and before any check, because a failing
    // QCOMPARE returns early and the fixture must still be able to delete the folder.
    QFile::setPermissions(place, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QStringList shown = boxes.texts();
    // The save prompt is expected on some routes and is not what is being tested, so it is
    // removed; all other texts must match exactly and in order.
    shown.removeAll(QStringLiteral("Would you like to save changes?"));
    messages.replaceInStrings(QStringLiteral("CANT SAVE"), cantSave(place + "/mycollection.zr/mycollection.zr"));
    QCOMPARE(shown, messages);
    QVERIFY(Snapshot::of(c) == before);
    QCOMPARE(c->appSettings->knownDatabases, known);
    // Nothing may be left behind in the chosen folder, not even an empty collection folder.
    QCOMPARE(entries(place), QStringList());
    QCOMPARE(c->templateBytes, templateBytes);
    QCOMPARE(c->templateImages.size(), 1);
    QVERIFY(!c->autosaveSuspended);
}

void tst_NewCollection::createFromExistingCollection()
{
    DocumentFixture f;
    makeSource(f);
    CCollector* c = f.collector;
    const QString sourcePath = f.path();
    const QString sourceId = c->docRecord->uniqueId;
    const QString place = f.folders.path(QStringLiteral("place"));
    QDir().mkpath(place);

    DocBoxes boxes;
    // The file-open hook hands back the saved source collection as the template to build from.
    CModalSeam::hooks().openFile = [&](QWidget*, const QString&, const QString&, const QString&) { return sourcePath; };
    CModalSeam::hooks().folder = [&](QWidget*, const QString&, const QString&, QFileDialog::Options) { return place; };
    QStringList modes;
    boxes.otherDialog = [&](QDialog* dialog) {
        // actNew shows a chooser first; clicking its existing-collection button leads to the
        // file-open hook and then to the new-file window.
        if (auto* chooser = qobject_cast<CDBCreatorManagerWin*>(dialog)) {
            chooser->creatorManager->existingButton->click();
        } else if (auto* window = qobject_cast<CNewFileDlgWin*>(dialog)) {
            modes << QString::number(window->newFileDlg->mode);
            window->newFileDlg->collectionNameEdit->setText(QStringLiteral("From Source"));
            window->newFileDlg->createButton->click();
        }
        dialog->close();
        return 0;
    };
    c->actNew->trigger();

    const QString base = place + QStringLiteral("/mycollection.zr/mycollection");
    // The new-file window must appear once, in mode 1.
    QCOMPARE(modes, QStringList{"1"});
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(f.file()->docFolder + "/" + f.file()->fileName, base + ".zr");
    // Only the top-level pictures are carried over; notes.txt and the custom-files folder must not
    // appear, and entries() would list them if they did.
    QCOMPARE(entries(base), (QStringList{"img00000001.jpg", "loose.jpg"}));
    QCOMPARE(c->docRecord->title, QStringLiteral("From Source"));
    QVERIFY(c->docRecord->uniqueId != sourceId);
    QVERIFY(!c->docRecord->uniqueId.isEmpty());
    QCOMPARE(c->docRecord->items.size(), 2);
    // The template bytes and images are cleared once the collection has been built from them.
    QVERIFY(c->templateBytes.isEmpty());
    QVERIFY(c->templateImages.isEmpty());
    QVERIFY(c->appSettings->knownDatabases.contains(base + ".zr"));
    QVERIFY(statusShows(c, QStringLiteral("New document created")));
    // What is on disk is the new collection, not the template's head.
    CDataFile::sDBFile head;
    // The head is read back from the file on disk, so the title and id are checked as written
    // rather than as held in memory.
    QVERIFY(CDataFile::loadDBPreview(base + ".zr", head, QString(), nullptr));
    QCOMPARE(head.title, QStringLiteral("From Source"));
    QCOMPARE(head.uniqueId, c->docRecord->uniqueId);
    // The source is left as it was.
    QVERIFY(QFileInfo::exists(f.folders.path("docs/Src.zr/Src/notes.txt")));
}

void tst_NewCollection::templatePictureNamesStayInside()
{
    DocumentFixture f;
    makeSource(f);
    CCollector* c = f.collector;
    // The target sits two levels below the root, so a "../" name that escaped would still land
    // inside the tree walked below.
    const QString place = f.folders.path(QStringLiteral("place/deep"));
    QDir().mkpath(place);
    c->templateBytes = DocumentFixture::bytes(f.path());
    // Only "good.jpg" is a plain file name; the others carry parent references, separators, or are
    // empty.
    c->templateImages = {{QStringLiteral("../x.jpg"), "x"},    {QStringLiteral(".."), "y"},
                         {QString(), "z"},                     {QStringLiteral("sub/y.jpg"), "y"},
                         {QStringLiteral("a\\z.jpg"), "z"},   {QStringLiteral("good.jpg"), "good"}};

    DocBoxes boxes;
    CModalSeam::hooks().folder = [&](QWidget*, const QString&, const QString&, QFileDialog::Options) { return place; };
    answerNewDialog(boxes, QStringLiteral("Safe"));
    c->OnNewDoc(true);

    const QString images = place + QStringLiteral("/mycollection.zr/mycollection");
    QCOMPARE(entries(images), QStringList{"good.jpg"});
    QCOMPARE(DocumentFixture::bytes(images + "/good.jpg"), QByteArray("good"));
    // Walks the whole test root so that a bad name written anywhere, not only in the pictures
    // folder, is caught.
    QDirIterator walk(f.folders.root(), QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString name = QFileInfo(walk.next()).fileName();
        // "a\\z.jpg" is also checked as a literal file name, for platforms where a backslash is
        // not a path separator.
        QVERIFY2(name != "x.jpg" && name != "y.jpg" && name != "z.jpg" && name != "a\\z.jpg", qPrintable(name));
    }
}

void tst_NewCollection::saveAsCopiesCollection_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("images");
    // Both choices give a folder holding X.zr with pictures folder X beside it: "X.zr" gives
    // X.zr/X.zr, and "X" gives X/X.zr.
    QTest::newRow("with extension") << "X.zr" << "X.zr/X.zr" << "X.zr/X";
    QTest::newRow("without extension") << "X" << "X/X.zr" << "X/X";
}

void tst_NewCollection::saveAsCopiesCollection()
{
    QFETCH(QString, chosen);
    QFETCH(QString, file);
    QFETCH(QString, images);

    DocumentFixture f;
    makeSource(f);
    CCollector* c = f.collector;
    const QByteArray sourceBytes = DocumentFixture::bytes(f.path());
    const QString sourceId = c->docRecord->uniqueId;
    const QString sourceImages = f.file()->docFolder + QStringLiteral("/Src");
    const QStringList sourceEntries = entries(sourceImages);
    const QString place = f.folders.path(QStringLiteral("copies"));
    QDir().mkpath(place);
    // Marked modified so the test can show the copy leaves the now-open collection unmodified.
    f.file()->local.modified.set();

    DocBoxes boxes;
    QStringList captions;
    CModalSeam::hooks().saveFile = [&](QWidget*, const QString& caption, const QString&, const QString& filter) {
        captions << caption << filter;
        return place + QLatin1Char('/') + chosen;
    };
    c->actSaveAs->trigger();

    // The caption and filter passed to the save dialog are checked together, in that order.
    QCOMPARE(captions, (QStringList{"Save as", "Dumarovistelle Files (*.zr)"}));
    QCOMPARE(boxes.texts(), QStringList());
    QVERIFY(QFileInfo(place + "/" + file).isFile());
    // Unlike building from an existing collection, save-as copies the whole pictures folder, text
    // file and subfolder included.
    QCOMPARE(entries(place + "/" + images), sourceEntries);
    QVERIFY(QFileInfo(place + "/" + images + "/custom-files/inner.jpg").isFile());
    QCOMPARE(f.file()->docFolder + "/" + f.file()->fileName, place + "/" + file);
    // The copy's title is the source title with " New" appended: "Src" becomes "Src New".
    QCOMPARE(c->docRecord->title, QStringLiteral("Src New"));
    QVERIFY(c->docRecord->uniqueId != sourceId);
    QVERIFY(!f.file()->local.modified);
    QVERIFY(c->appSettings->knownDatabases.contains(place + "/" + file));
    QCOMPARE(c->storage->settings.imagesFolder, place + "/" + images + "/");
    // The source file and its pictures folder must be byte-for-byte and name-for-name unchanged.
    QCOMPARE(DocumentFixture::bytes(f.folders.path("docs/Src.zr/Src.zr")), sourceBytes);
    QCOMPARE(entries(sourceImages), sourceEntries);
    // The first status message is checked, not any one of them.
    QCOMPARE(c->statusWidget->messages().first().text, QStringLiteral("Saving database...done"));
}

void tst_NewCollection::saveOntoItselfRefused_data()
{
    // A choice of "docs/Src.zr" maps to docs/Src.zr/Src.zr, the open file itself, the same way
    // "X.zr" mapped to X.zr/X.zr above.
    QTest::addColumn<QString>("chosen"); // below the test root
    QTest::addColumn<bool>("asTemplate");
    QTest::newRow("copy onto its own file") << "docs/Src.zr" << false;
    // The ".." path names the same file in another spelling, so the refusal must not rely on a
    // plain string comparison.
    QTest::newRow("copy through a dotted path") << "docs/../docs/Src.zr" << false;
    // A target under docs/Src.zr/Src would place the copy inside the source's own pictures folder.
    QTest::newRow("copy into its pictures folder") << "docs/Src.zr/Src/Inner" << false;
    QTest::newRow("template onto its own file") << "docs/Src.zr" << true;
}

void tst_NewCollection::saveOntoItselfRefused()
{
    QFETCH(QString, chosen);
    QFETCH(bool, asTemplate);

    DocumentFixture f;
    makeSource(f);
    CCollector* c = f.collector;
    const QByteArray sourceBytes = DocumentFixture::bytes(f.path());
    const QString sourceImages = f.file()->docFolder + QStringLiteral("/Src");
    const QStringList sourceEntries = entries(sourceImages);
    const QStringList known = c->appSettings->knownDatabases;
    const Snapshot before = Snapshot::of(c);

    DocBoxes boxes;
    CModalSeam::hooks().saveFile = [&](QWidget*, const QString&, const QString&, const QString&) {
        return f.folders.path(chosen);
    };
    c->OnSaveCopy(asTemplate);

    // Only the refusal text may appear, with no save prompt or error before or after it.
    QCOMPARE(boxes.texts(), QStringList{kRefused});
    QVERIFY(Snapshot::of(c) == before);
    QCOMPARE(DocumentFixture::bytes(f.path()), sourceBytes);
    QCOMPARE(entries(sourceImages), sourceEntries);
    QCOMPARE(c->appSettings->knownDatabases, known);
}

void tst_NewCollection::saveTemplateLeavesOpenCollection()
{
    DocumentFixture f;
    makeSource(f);
    CCollector* c = f.collector;
    f.file()->local.modified.set();
    const Snapshot before = Snapshot::of(c);
    const QStringList known = c->appSettings->knownDatabases;
    const QString place = f.folders.path(QStringLiteral("templates"));
    QDir().mkpath(place);

    DocBoxes boxes;
    QString caption;
    CModalSeam::hooks().saveFile = [&](QWidget*, const QString& title, const QString&, const QString&) {
        caption = title;
        return place + QStringLiteral("/T.zr");
    };
    // The save-template action is triggered through the action, as a user would.
    c->actSaveTemplate->trigger();

    QCOMPARE(caption, QStringLiteral("Save Template"));
    QCOMPARE(boxes.texts(), QStringList());
    CDataFile::sDBFile head;
    // Choosing T.zr gives T.zr/T.zr, which must hold no items, the title "Src Template" and an id
    // of its own.
    QVERIFY(CDataFile::loadDBPreview(place + "/T.zr/T.zr", head, QString(), nullptr));
    QCOMPARE(head.itemCount, 0);
    QCOMPARE(head.title, QStringLiteral("Src Template"));
    QVERIFY(head.uniqueId != before.uniqueId);
    QVERIFY(QFileInfo(place + "/T.zr/T").isDir());
    // A template gets an empty pictures folder even though the source has pictures.
    QCOMPARE(entries(place + "/T.zr/T"), QStringList());
    // The open collection and its image store are where they were, still modified.
    QVERIFY(Snapshot::of(c) == before);
    QCOMPARE(c->docRecord->name, QStringLiteral("Src"));
    QCOMPARE(c->appSettings->knownDatabases, known);
    // A later save must still write to the original folder, with the referenced picture in place.
    QVERIFY(c->saveDocument(false));
    QVERIFY(QFileInfo(f.folders.path("docs/Src.zr/Src/img00000001.jpg")).isFile());
}

void tst_NewCollection::failedCopyLeavesOpenCollection_data()
{
    QTest::addColumn<bool>("asTemplate");
    QTest::newRow("save as") << false;
    QTest::newRow("save template") << true;
}

void tst_NewCollection::failedCopyLeavesOpenCollection()
{
    QFETCH(bool, asTemplate);
    DocumentFixture f;
    makeSource(f);
    CCollector* c = f.collector;
    f.file()->local.modified.set();
    const Snapshot before = Snapshot::of(c);
    const QStringList known = c->appSettings->knownDatabases;
    // The target folder exists, pictures folder and all, but takes no new files.
    const QString target = f.folders.path(QStringLiteral("copies/X"));
    // The pictures folder X is created before the parent turns read-only, so the only thing
    // blocked is writing new files into copies/X.
    QDir().mkpath(target + QStringLiteral("/X"));
    PermissionsEnforced enforced;
    if (!enforced.active())
        QSKIP("cannot drop the right to ignore permissions");
    QFile::setPermissions(target, QFile::ReadOwner | QFile::ExeOwner);

    DocBoxes boxes;
    // A path without extension, so the data file is expected at copies/X/X.zr, the path in the
    // expected message.
    CModalSeam::hooks().saveFile = [&](QWidget*, const QString&, const QString&, const QString&) { return target; };
    c->OnSaveCopy(asTemplate);
    // Permissions are restored before any check so the fixture can remove the folder even if a
    // check fails.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QCOMPARE(boxes.texts(), QStringList{cantSave(target + QStringLiteral("/X.zr"))});
    QVERIFY(Snapshot::of(c) == before);
    QCOMPARE(c->docRecord->name, QStringLiteral("Src"));
    QCOMPARE(c->appSettings->knownDatabases, known);
    // A failed copy must leave no partial data file.
    QVERIFY(!QFileInfo::exists(target + QStringLiteral("/X.zr")));
    // The next save still goes to the open collection's own file.
    QVERIFY(c->saveDocument(false));
    CDataFile::sDBFile head;
    QVERIFY(CDataFile::loadDBPreview(f.path(), head, QString(), nullptr));
    QCOMPARE(head.title, QStringLiteral("Src"));
}

void tst_NewCollection::dottedNamesKeepOnePicturesFolder_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("name");
    for (const char* how : {"new", "template copy", "save as"}) {
        // "Movies" has no dot and serves as the plain case beside the two dotted names.
        for (const char* name : {"a.b", "v1.2.3", "Movies"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(how, name))) << how << name;
    }
}

void tst_NewCollection::dottedNamesKeepOnePicturesFolder()
{
    QFETCH(QString, how);
    QFETCH(QString, name);
    DocumentFixture f;
    CCollector* c = f.collector;
    DocBoxes boxes;
    const QString place = f.folders.path(QStringLiteral("place"));
    QDir().mkpath(place);
    CModalSeam::hooks().folder = [&](QWidget*, const QString&, const QString&, QFileDialog::Options) { return place; };
    // The handler fills in the file name as well as the title, and clicks the existing-collection
    // button if the chooser appears.
    auto answerNew = [&](const QString& fileName) {
        return [fileName](QDialog* dialog) {
            if (auto* chooser = qobject_cast<CDBCreatorManagerWin*>(dialog)) {
                chooser->creatorManager->existingButton->click();
            } else if (auto* window = qobject_cast<CNewFileDlgWin*>(dialog)) {
                window->newFileDlg->fileNameEdit->setText(fileName);
                window->newFileDlg->collectionNameEdit->setText(QStringLiteral("Films"));
                window->newFileDlg->createButton->click();
            }
            dialog->close();
            return 0;
        };
    };

    // The source of a copy carries the dotted name, and so does the copy.
    QString path;
    if (how == QLatin1String("new")) {
        // For "a.b" the new collection is expected at place/a.b.zr/a.b.zr.
        path = place + QStringLiteral("/%1.zr/%1.zr").arg(name);
        boxes.otherDialog = answerNew(name);
        c->OnNewDoc(false);
        // A newly created collection has no items, so two are built with construcDataLine before
        // the pictures are given.
        for (int i = 0; i < 2; ++i) {
            auto* item = new CDataFile::slinedata;
            f.file()->construcDataLine(item);
            f.file()->doc.items.append(item);
        }
        givePicture(c, 0, Qt::red);
        givePicture(c, 1, Qt::blue);
    } else {
        f.create(2, name);
        QVERIFY(c->saveDocument(false));
        givePicture(c, 0, Qt::red);
        // For "template copy" only item 0 gets a picture here; item 1 gets its own after the copy,
        // to show new ids do not clash with the template's.
        if (how == QLatin1String("save as"))
            givePicture(c, 1, Qt::blue);
        QVERIFY(c->saveDocument(false));
        const QString source = f.path();
        if (how == QLatin1String("template copy")) {
            // The copy's name is prefixed with "x", so "v1.2.3" gives place/xv1.2.3.zr/xv1.2.3.zr.
            path = place + QStringLiteral("/x%1.zr/x%1.zr").arg(name);
            CModalSeam::hooks().openFile = [source](QWidget*, const QString&, const QString&, const QString&) {
                return source;
            };
            boxes.otherDialog = answerNew(QStringLiteral("x") + name);
            c->actNew->trigger();
            // The template's picture came along; a new one must not take its id.
            givePicture(c, 1, Qt::blue);
        } else {
            // Save-as is given place/x<name> without extension, so "a.b" ends up at
            // place/xa.b/xa.b.zr.
            path = place + QStringLiteral("/x%1/x%1.zr").arg(name);
            CModalSeam::hooks().saveFile = [&](QWidget*, const QString&, const QString&, const QString&) {
                return place + QStringLiteral("/x") + name;
            };
            c->OnSaveCopy(false);
        }
    }
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(f.file()->docFolder + QLatin1Char('/') + f.file()->fileName, path);
    QVERIFY(c->saveDocument(false));

    // Reopened from the start window, every item shows its own picture.
    f.file()->clearDoc();
    boxes.otherDialog = [&](QDialog* dialog) {
        if (auto* start = qobject_cast<COpenFileDlgWin*>(dialog)) {
            COpenFileDlg* content = start->openFileDlg;
            // Selects the start-window row whose path matches; Open is clicked even if no row
            // matched, and the path check after opening then fails.
            for (int row = 0; row < content->summaries.size(); ++row) {
                if (content->summaries.at(row).filePath == path)
                    content->listWidget->setCurrentRow(row);
            }
            content->m_pOpen->click();
        }
        dialog->close();
        return 0;
    };
    c->OnOpenDoc(false);
    QCOMPARE(f.file()->docFolder + QLatin1Char('/') + f.file()->fileName, path);
    QCOMPARE(f.file()->doc.items.size(), 2);
    QVERIFY(near(pictureColour(c, 0), Qt::red));
    QVERIFY(near(pictureColour(c, 1), Qt::blue));

    // One pictures folder, named up to the first dot as the file format has it; no twin.
    const QFileInfo file(path);
    // baseName stops at the first dot, so for xv1.2.3.zr the pictures folder is xv1 beside the
    // file.
    const QString pictures = file.absolutePath() + QLatin1Char('/') + file.baseName();
    QCOMPARE(c->storage->settings.imagesFolder, pictures + QLatin1Char('/'));
    // Two separate picture files must exist, showing the two items did not end up sharing one id
    // or file.
    QCOMPARE(QDir(pictures).entryList(QStringList{"img*.jpg"}, QDir::Files).size(), 2);
    QStringList folders = QDir(file.absolutePath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The collection's folder may hold no other subfolder, so a second pictures folder named
    // another way would fail this.
    QCOMPARE(folders, QStringList{file.baseName()});
}

QTEST_MAIN(tst_NewCollection)
#include "tst_newcollection.moc"
