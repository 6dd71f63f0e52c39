/*
 * Tests the backup manager dialog: loadDBInfo's byte-level reading of a collection header, the
 * scan of backup folders into the collection box and backup list, and restoring a chosen backup
 * over a known collection. Each test lays out a temporary folder tree with writeCollection, builds
 * the window through open() and drives it through checkDir, the category setters and button
 * clicks. Boxes are answered by ScriptedAnswers and the folder chooser by a CModalSeam hook, so
 * nothing waits for a person.
 */
#include "../core/collectionfixture.h"
#include "backupmanagerdlg.h"
#include "dialogfixture.h"
#include "testfolders.h"

#include "appsettings.h"
#include "datafile.h"
#include "storage.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <memory>

using DialogFixture::Collection;
using DialogFixture::ScriptedAnswers;
using Record = CBackupManagerDlg::sDBFile;

namespace {

// Header fields as the collection file lays them out; `cut` keeps only that many bytes.
QByteArray header(qint32 firstInt, const QByteArray& magic21, qint32 version, const QString& title,
                  const QString& uid, qint32 passwordFlag, const QString& password, qint32 type, qint32 count)
{
    // Fields go in the order the parser reads them; the magic is appended raw, not
    // length-prefixed, so rows can pass a malformed one of any length.
    Fixture::Bytes b;
    b.i32(firstInt);
    b.data.append(magic21);
    b.i32(version).str(title).str(uid).i32(passwordFlag).str(password).i32(type).i32(count);
    return b.data;
}

// Twenty magic characters plus a zero byte make the 21 bytes the header carries.
const QByteArray goodMagic = QByteArray("DumarovistelleFile->", 20) + QByteArray(1, '\0');

// QBuffer needs a non-const array, hence the copy; the fixed date passed here is what a successful
// read stores in record.date, so rows can compare it exactly.
bool readBytes(const QByteArray& bytes, Record& record)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return CBackupManagerDlg::loadDBInfo(&buffer, record, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
}

// Creates the parent folders, then writes a whole collection file that sets only title and unique
// ID; false if it cannot be opened or nothing is written.
bool writeCollection(const QString& path, const QString& title, const QString& uid)
{
    QDir().mkpath(QFileInfo(path).path());
    Fixture::Collection c;
    c.title = title;
    c.uniqueId = uid;
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(Fixture::write(c, 535)) > 0;
}

// Keeps each row's text up to its first '(', dropping the "(date)" suffix so expectations do not
// depend on file times.
QStringList rows(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text().section('(', 0, 0);
    return out;
}

} // namespace

class tst_BackupManagerDlg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void hostWindowAndEmptyStart();
    void loadDBInfoFixtures_data();
    void loadDBInfoFixtures();
    void headerCutInsideEachFieldIsRefused();
    void loadDBInfoFromAFile();
    void scanFindsGenerationsAndGroupsThem();
    void noKnownCollectionsGivesOnlyAll();
    void scanAlsoListsTheFolderLastUsed_data();
    void scanAlsoListsTheFolderLastUsed();
    void restoreFromCustomPathScansTheChosenFolder();
    void restoreResults_data();
    void restoreResults();
    void noAnswerOrNoSelectionDoesNothing();

private:
    std::unique_ptr<ZRTest::TestFolders> folders;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<Collection> c;
    std::unique_ptr<CBackupManagerDlgWin> win;
    // Points into win, so it is valid only while win lives.
    CBackupManagerDlg* dlg = nullptr;

    // Called after files and settings are prepared, since the window scans nothing until checkDir
    // runs.
    void open()
    {
        win.reset(new CBackupManagerDlgWin(c->get(), settings.get(), nullptr));
        dlg = win->backupDlg;
    }
    // A collection file sits inside a folder of the same name, for example col/A.zr/A.zr.
    QString col(const QString& name) { return folders->path("col/" + name + ".zr/" + name + ".zr"); }
    QString bk(const QString& sub, const QString& file) { return folders->path("bk/" + sub + "/" + file); }
};

void tst_BackupManagerDlg::init()
{
    folders.reset(new ZRTest::TestFolders);
    settings.reset(new CAppSettings);
    // Cleared so only collections a test registers are grouped.
    settings->knownDatabases.clear();
    settings->backupFolder = folders->path("bk/");
    QDir().mkpath(settings->backupFolder);
    c.reset(new Collection(settings.get()));
}

void tst_BackupManagerDlg::cleanup()
{
    // Hooks go first so no lambda capturing a test's locals outlives it; the window goes before
    // the collection whose CDataFile it uses, and the collection before the storage that CDataFile
    // may be built on.
    CModalSeam::resetHooks();
    win.reset();
    c.reset();
    storage.reset();
    settings.reset();
    folders.reset();
}

void tst_BackupManagerDlg::hostWindowAndEmptyStart()
{
    open();
    QCOMPARE(win->windowTitle(), QStringLiteral("Backup Manager"));
    QCOMPARE(win->size(), QSize(400, 500));
    QVERIFY(win->pos().x() >= 0 && win->pos().y() >= 0);
    QCOMPARE(dlg->collectionBox->geometry(), QRect(10, 10, 380, 22));
    QCOMPARE(dlg->backupList->geometry(), QRect(10, 40, 380, 415));
    QCOMPARE(dlg->restoreButton->geometry(), QRect(10, 470, 185, 20));
    QCOMPARE(dlg->restorePathButton->geometry(), QRect(205, 470, 185, 20));
    // Nothing is scanned until the opener asks.
    QCOMPARE(dlg->collectionBox->count(), 0);
    QCOMPARE(dlg->backupList->count(), 0);
    QCOMPARE(dlg->result, 0);
    QVERIFY(!dlg->openCollectionReplaced);
    win->show();
    // None of these keys closes the window.
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(win.get(), Qt::Key(key));
    QVERIFY(win->isVisible());
}

void tst_BackupManagerDlg::loadDBInfoFixtures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    // Version 535 and the older 512 load, 536 is refused, and the first int is not checked.
    QTest::newRow("written header") << header(21, goodMagic, 535, "Coins", "U1", 1, "secret", 7, 42) << true;
    QTest::newRow("first int ignored") << header(-99, goodMagic, 535, "Coins", "U1", 0, "", 7, 42) << true;
    QTest::newRow("older version") << header(21, goodMagic, 512, "Coins", "U1", 0, "", 7, 42) << true;
    QTest::newRow("version 536") << header(21, goodMagic, 536, "Coins", "U1", 0, "", 7, 42) << false;
    // These rows each change one of the 21 magic bytes, the trailing zero included.
    QTest::newRow("21st byte not zero")
        << header(21, QByteArray("DumarovistelleFile->X"), 535, "Coins", "U1", 0, "", 7, 42) << false;
    QTest::newRow("zero inside the magic")
        << header(21, QByteArray("Dumarovistelle\0ile->", 20) + QByteArray(1, '\0'), 535, "Coins", "U1", 0, "", 7, 42)
        << false;
    QTest::newRow("other magic") << header(21, QByteArray("DumarovistelleFile-]", 20) + QByteArray(1, '\0'), 535,
                                           "Coins", "U1", 0, "", 7, 42)
                                 << false;
    QTest::newRow("null texts") << header(21, goodMagic, 535, QString(), QString(), 0, QString(), 0, 0) << true;
    QByteArray odd = header(21, goodMagic, 535, "Coins", "U1", 0, "", 7, 42);
    // The title's 4-byte length starts at 4 + 21 + 4 = 29; setting the low bit of its last byte
    // gives a length that is not two bytes per character.
    odd[32] = char(odd.at(32) | 1); // title length made odd
    QTest::newRow("odd text length") << odd << false;
    QByteArray huge = header(21, goodMagic, 535, "Coins", "U1", 0, "", 7, 42);
    huge[29] = char(0x7F); // title claims nearly 2 GB
    QTest::newRow("text longer than the file") << huge << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void tst_BackupManagerDlg::loadDBInfoFixtures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    Record record;
    QCOMPARE(readBytes(bytes, record), ok);
    // A refused read must leave the record at its defaults, so no partly read field shows through.
    if (!ok) {
        QVERIFY(record.title.isEmpty());
        QVERIFY(!record.date.isValid());
        return;
    }
    QCOMPARE(record.date, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    if (QTest::currentDataTag() == QByteArray("written header")) {
        QCOMPARE(record.title, QStringLiteral("Coins"));
        QCOMPARE(record.uniqueId, QStringLiteral("U1"));
        QCOMPARE(record.passwordFlag, 1);
        QCOMPARE(record.password, QStringLiteral("secret"));
        QCOMPARE(record.typeId, 7);
        QCOMPARE(record.itemCount, 42);
    }
}

void tst_BackupManagerDlg::headerCutInsideEachFieldIsRefused()
{
    const QByteArray full = header(21, goodMagic, 535, "Coins", "U1", 1, "pw", 7, 42);
    // Offsets inside: first int, magic, version, title, unique ID, flag, password, type, count.
    const int title = 4 + 21 + 4;
    const int uid = title + 4 + 10;
    const int flag = uid + 4 + 4;
    const int password = flag + 4;
    const int type = password + 4 + 4;
    const int count = type + 4;
    QCOMPARE(full.size(), count + 4);
    // Each cut falls inside a different field, in a length or in a text; every one must fail and
    // leave the title as it was.
    for (int cut : {2, 10, 27, title + 2, title + 6, uid + 1, uid + 6, flag + 3, password + 2, password + 6, type + 1,
                    count + 3}) {
        Record record;
        record.title = QStringLiteral("kept");
        QVERIFY2(!readBytes(full.left(cut), record), qPrintable(QString::number(cut)));
        QCOMPARE(record.title, QStringLiteral("kept"));
    }
    Record record;
    QVERIFY(readBytes(full, record));
}

void tst_BackupManagerDlg::loadDBInfoFromAFile()
{
    const QString path = col("A");
    QVERIFY(writeCollection(path, "Alpha", "U1"));
    Record record;
    // The path overload stores the path and a valid date; a missing file gives false.
    QVERIFY(CBackupManagerDlg::loadDBInfo(path, record));
    QCOMPARE(record.filePath, path);
    QCOMPARE(record.title, QStringLiteral("Alpha"));
    QVERIFY(record.date.isValid());
    QVERIFY(!CBackupManagerDlg::loadDBInfo(folders->path("missing.zr"), record));
}

void tst_BackupManagerDlg::scanFindsGenerationsAndGroupsThem()
{
    QVERIFY(writeCollection(col("A"), "Alpha", "U1"));
    QVERIFY(writeCollection(col("B"), "Beta", "U2"));
    // The missing gone/X.zr is dropped, so two known collections remain.
    settings->knownDatabases = QStringList{col("A"), folders->path("gone/X.zr"), col("B")};

    QVERIFY(writeCollection(bk("A.zr0", "A.zr"), "Alpha gen 0", "U1"));
    QVERIFY(writeCollection(bk("A.zr9", "A.zr"), "Alpha gen 9", "U1"));
    QVERIFY(writeCollection(bk("A.zr10", "A.zr"), "Alpha gen 10", "U1"));
    QVERIFY(writeCollection(bk("A_65f1a2b3.zr0", "A_65f1a2b3.zr"), "Alpha manual", "U1"));
    QVERIFY(writeCollection(bk("C.zr0", "C.zr"), "Same id, other name", "U1"));
    QVERIFY(writeCollection(bk("A.zr5", "A.zr"), "Same name, other id", "U7"));
    QVERIFY(writeCollection(bk("B.zr1", "B.zr"), "Beta gen 1", "U2"));
    QVERIFY(writeCollection(bk("My.Coins.zr0", "My.zr"), "Dotted", "U3"));
    QVERIFY(writeCollection(bk("Other.Thing.zr1", "Other.Thing.zr"), "Dotted without file", "U4"));
    QVERIFY(writeCollection(folders->path("elsewhere/L.zr"), "Linked", "U1"));
    QVERIFY(QFile::link(folders->path("elsewhere"), folders->path("bk/L.zr0")));
    QFile plain(folders->path("bk/F.zr0"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QVERIFY(writeCollection(bk("Bad.zr2", "Bad.zr"), "Damaged", "U9"));
    QFile damaged(bk("Bad.zr2", "Bad.zr"));
    QVERIFY(damaged.resize(30));

    open();
    dlg->checkDir(QString());
    QCOMPARE(dlg->knownCollections.size(), 2);
    QStringList entries;
    QList<int> data;
    for (int i = 0; i < dlg->collectionBox->count(); ++i) {
        entries << dlg->collectionBox->itemText(i);
        data << dlg->collectionBox->itemData(i).toInt();
    }
    QCOMPARE(entries, (QStringList{"Alpha", "Beta", "All"}));
    // Item data is the index into knownCollections; 1000 marks "All", the entry chosen after every
    // scan.
    QCOMPARE(data, (QList<int>{0, 1, 1000}));
    QCOMPARE(dlg->collectionBox->currentText(), QStringLiteral("All"));

    // Not listed: A.zr10, Other.Thing.zr1 although it holds Other.Thing.zr (My.Coins.zr0 holding
    // My.zr is listed), the linked L.zr0, the plain file F.zr0 and Bad.zr2, cut to 30 bytes.
    QStringList all = rows(dlg->backupList);
    all.sort();
    QCOMPARE(all, (QStringList{"Alpha gen 0", "Alpha gen 9", "Alpha manual", "Beta gen 1", "Dotted",
                               "Same id, other name", "Same name, other id"}));
    // Row data indexes dlg->backups; the text is the title followed by the date in parentheses.
    const QListWidgetItem* first = dlg->backupList->item(0);
    const Record& shown = dlg->backups.at(first->data(Qt::UserRole).toInt());
    QCOMPARE(first->text(), shown.title + "(" + shown.date.toString() + ")");
    QCOMPARE(first->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);

    // A collection shows only backups matching both its file name and unique ID, so Alpha manual,
    // C.zr0 and A.zr5 appear only under All.
    dlg->setCurrentCat(0);
    QStringList alpha = rows(dlg->backupList);
    alpha.sort();
    QCOMPARE(alpha, (QStringList{"Alpha gen 0", "Alpha gen 9"}));
    dlg->setCurrentCat(1);
    QCOMPARE(rows(dlg->backupList), QStringList{"Beta gen 1"});
    // An unknown value keeps the current entry; an index past the collections or a negative one
    // lists nothing.
    dlg->setCurrentCat(77);
    QCOMPARE(dlg->collectionBox->currentIndex(), 1);
    dlg->setCategories(5);
    QCOMPARE(dlg->backupList->count(), 0);
    dlg->setCategories(-1);
    QCOMPARE(dlg->backupList->count(), 0);

    // A later scan replaces both lists and shows "All" again.
    settings->knownDatabases = QStringList{col("B")};
    dlg->checkDir(folders->path("bk"));
    QCOMPARE(dlg->collectionBox->count(), 2);
    QCOMPARE(dlg->collectionBox->currentText(), QStringLiteral("All"));
    QCOMPARE(dlg->backupList->count(), 7);
}

void tst_BackupManagerDlg::noKnownCollectionsGivesOnlyAll()
{
    QVERIFY(writeCollection(bk("A.zr0", "A.zr"), "Alpha gen 0", "U1"));
    open();
    dlg->checkDir(QString());
    QCOMPARE(dlg->collectionBox->count(), 1);
    QCOMPARE(dlg->collectionBox->itemText(0), QStringLiteral("All"));
    QCOMPARE(rows(dlg->backupList), QStringList{"Alpha gen 0"});
}

void tst_BackupManagerDlg::scanAlsoListsTheFolderLastUsed_data()
{
    QTest::addColumn<QString>("lastUsed");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("another folder") << "manual" << QStringList{"Alpha gen 0", "Alpha manual"};
    // A last-used folder equal to the backup folder, however spelt, is scanned once; an unset or
    // missing one adds nothing.
    QTest::newRow("the backup folder itself, listed once") << "bk" << QStringList{"Alpha gen 0"};
    QTest::newRow("the same, spelt otherwise") << "bk/../bk/" << QStringList{"Alpha gen 0"};
    QTest::newRow("none yet") << "" << QStringList{"Alpha gen 0"};
    QTest::newRow("gone since") << "gone" << QStringList{"Alpha gen 0"};
}

void tst_BackupManagerDlg::scanAlsoListsTheFolderLastUsed()
{
    QFETCH(QString, lastUsed);
    QFETCH(QStringList, listed);
    QVERIFY(writeCollection(bk("A.zr0", "A.zr"), "Alpha gen 0", "U1"));
    QVERIFY(writeCollection(folders->path("manual/A_65f1a2b3.zr0/A_65f1a2b3.zr"), "Alpha manual", "U1"));
    if (!lastUsed.isEmpty())
        settings->namedValues.insert(QStringLiteral("lastBackupFolder"), folders->path(lastUsed));
    open();
    dlg->checkDir(QString());
    QStringList all = rows(dlg->backupList);
    all.sort();
    QCOMPARE(all, listed);

    // A folder the person chose is scanned alone.
    dlg->checkDir(folders->path("bk"));
    QCOMPARE(rows(dlg->backupList), QStringList{"Alpha gen 0"});
}

void tst_BackupManagerDlg::restoreFromCustomPathScansTheChosenFolder()
{
    QVERIFY(writeCollection(folders->path("custom/A.zr3/A.zr"), "Custom gen 3", "U1"));
    open();
    QString caption, start;
    QString answer = folders->path("custom");
    // Stands in for the folder chooser, recording caption and start folder and returning answer,
    // which changes between the clicks.
    CModalSeam::hooks().folder = [&](QWidget*, const QString& cap, const QString& dir, QFileDialog::Options) {
        caption = cap;
        start = dir;
        return answer;
    };
    dlg->restorePathButton->click();
    QCOMPARE(caption, QStringLiteral("Restore from custom path"));
    QCOMPARE(start, settings->backupFolder);
    QCOMPARE(rows(dlg->backupList), QStringList{"Custom gen 3"});
    // An empty answer, as from a cancelled chooser, keeps the earlier list.
    answer = QString();
    dlg->restorePathButton->click();
    QCOMPARE(rows(dlg->backupList), QStringList{"Custom gen 3"});
}

void tst_BackupManagerDlg::restoreResults_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("flag");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("replacedOpen");
    // Two known collections sharing the backup's unique ID stop with an Information box, yet the
    // window still hides with result 0; a backup without a unique ID is not restored and the
    // window stays.
    QTest::newRow("restored") << "one" << true << 1 << QStringList{"Warning"} << false;
    QTest::newRow("restored over the open collection") << "open" << true << 1 << QStringList{"Warning"} << true;
    QTest::newRow("several copies") << "two" << true << 0 << QStringList{"Warning", "Information"} << false;
    QTest::newRow("failed") << "noid" << false << 0 << QStringList{"Warning"} << false;
}

void tst_BackupManagerDlg::restoreResults()
{
    QFETCH(QString, kind);
    QFETCH(bool, closes);
    QFETCH(int, flag);
    QFETCH(QStringList, boxes);
    QFETCH(bool, replacedOpen);
    QVERIFY(writeCollection(col("A"), "Alpha", "U1"));
    settings->knownDatabases = QStringList{col("A")};
    if (kind == "open") {
        // The collection the window has open is the one the backup belongs to.
        CStorageSettings open;
        // Only this row gives the window a storage, with images inside col/A.zr; it alone expects
        // openCollectionReplaced.
        open.imagesFolder = folders->path("col/A.zr/A/");
        storage.reset(new CStorage(nullptr, open));
        c->file.reset(new CDataFile(storage.get(), settings.get(), false));
    }
    if (kind == "two") {
        QVERIFY(writeCollection(col("A2"), "Alpha copy", "U1"));
        settings->knownDatabases << col("A2");
    }
    // The backup's A folder holds a picture, which a restore must copy into the collection's A
    // folder.
    QVERIFY(writeCollection(bk("A.zr0", "A.zr"), "Alpha restored", kind == "noid" ? QString() : "U1"));
    QVERIFY(QDir().mkpath(bk("A.zr0", "A")));
    QFile picture(bk("A.zr0", "A/1.jpg"));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.write("x");
    picture.close();

    open();
    win->show();
    dlg->checkDir(QString());
    dlg->backupList->setCurrentRow(0);
    // The second yes answers the multiple-copies box when it appears.
    ScriptedAnswers answers;
    answers.yes().yes();
    dlg->restoreButton->click();
    QStringList titles;
    for (const auto& s : answers.seen)
        titles << s.title;
    QCOMPARE(titles, boxes);
    QCOMPARE(answers.seen.at(0).text, QStringLiteral("Your current database will be overwritten!\r\nWould you like "
                                                     "to proceed with previous DB restoration?"));
    if (kind == "two")
        QCOMPARE(answers.seen.at(1).text, QStringLiteral("Multiple Copies of same database detected!\nSelect/Open "
                                                         "your database before restoring DB!"));
    // Only restored rows overwrite col/A.zr with the backup's title and picture; the list keeps
    // its one row either way.
    QCOMPARE(win->isVisible(), !closes);
    QCOMPARE(dlg->result, flag);
    QCOMPARE(dlg->openCollectionReplaced, replacedOpen);
    Record now;
    QVERIFY(CBackupManagerDlg::loadDBInfo(col("A"), now));
    const bool restored = kind == "one" || kind == "open";
    QCOMPARE(now.title, restored ? QStringLiteral("Alpha restored") : QStringLiteral("Alpha"));
    QCOMPARE(QFile::exists(folders->path("col/A.zr/A/1.jpg")), restored);
    QCOMPARE(dlg->backupList->count(), 1);
}

void tst_BackupManagerDlg::noAnswerOrNoSelectionDoesNothing()
{
    QVERIFY(writeCollection(col("A"), "Alpha", "U1"));
    settings->knownDatabases = QStringList{col("A")};
    QVERIFY(writeCollection(bk("A.zr0", "A.zr"), "Alpha restored", "U1"));
    open();
    win->show();
    dlg->checkDir(QString());
    ScriptedAnswers answers;
    answers.no();
    // With no row selected a click shows no box; with one, the warning appears and "no" stops the
    // restore.
    dlg->restoreButton->click();
    QVERIFY(answers.seen.isEmpty());
    dlg->backupList->setCurrentRow(0);
    dlg->restoreButton->click();
    QCOMPARE(answers.seen.size(), 1);
    QVERIFY(win->isVisible());
    QCOMPARE(dlg->result, 0);
    Record now;
    QVERIFY(CBackupManagerDlg::loadDBInfo(col("A"), now));
    QCOMPARE(now.title, QStringLiteral("Alpha"));
}

QTEST_MAIN(tst_BackupManagerDlg)
#include "tst_backupmanagerdlg.moc"
