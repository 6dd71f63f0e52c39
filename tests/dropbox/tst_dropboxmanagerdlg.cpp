/*
 * Drives the Dropbox manager window against a local fake service, with every modal dialog answered
 * by a hook rather than shown. init builds fresh settings, a fake holding two stored streams, an
 * empty collection and a recording main window, then routes each modal exec through answer().
 * answer() records what every box, new-file chooser or sign-in panel showed, then clicks the reply
 * that askAnswer, createInNewFileDialog, panelAllows or onPanel set. Each test queues faults on
 * the fake by request name and opens the window through makeDialog, which waits for the first
 * listing to end. The tests then compare the recorded modals, the requests the fake received, the
 * table and the files on disk; cleanup destroys the window before the objects it was built with.
 */
#include "appsettings.h"
#include "cdropboxmanager.h"
#include "collectorbase.h"
#include "cprogressdialog.h"
#include "datafile.h"
#include "datagrid.h"
#include "dropboxmanagerdlg.h"
#include "fakedropbox.h"
#include "infodlg.h"
#include "modalseam.h"
#include "netwait.h"
#include "newfiledlg.h"
#include "predefinedtypes.h"
#include "restorefixture.h"
#include "storage.h"
#include "testfolders.h"
#include "urlcatcher.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTcpServer>
#include <QtTest>

#include <memory>

using namespace RestoreFixture;
using ZRTest::FakeDropbox;

namespace {
// Unique id given to the open collection and written into the own stream's collection;
// kOwnStream's name ends in the same id.
const QString kUid = QStringLiteral("5eed");
// The stream whose collection carries kUid, so with a collection open it is the row the window
// marks and preselects; kOtherStream never matches it.
const QString kOwnStream = QStringLiteral("/Dumarovistelle/Coins_Stream_title_5eed.zrsync");
const QString kOtherStream = QStringLiteral("/Dumarovistelle/Books_Shelf_77.zrsync");
// Bare box text: tests prepend the "box:Message|" prefix that answer() records, whereas
// kDownloadRefused below already holds the whole record.
const QString kWithdrawn =
    QStringLiteral("Access to your Dropbox folder was withdrawn.\nSign in to Dropbox again to continue.");
const QString kDownloadRefused =
    QStringLiteral("box:Message|The collection could not be downloaded from Dropbox: the service answered with an "
                   "error (HTTP 500 Internal Server Error: fault).");
// What the state line over the empty table says while a listing, or a token exchange, waits for
// its answer.
const QString kListing = QStringLiteral("Listing the Dropbox folder...");
const QString kSigningIn = QStringLiteral("Signing in to Dropbox...");
// State line text, and the box text, left after Cancel on the sign-in panel.
const QString kSignInCancelled = QStringLiteral("Dropbox sign-in was cancelled.");

// The main window as the dialog sees it: records what is asked of it.
class FakeCollector : public QWidget, public CCollectorBase
{
public:
    // Records each open and each save question as folder/file paths that tests compare with the
    // path they expect; file is read at each call, so it must outlive the collector.
    explicit FakeCollector(CDataFile* file) : file(file) {}
    void OnNewDoc(bool) override {}
    void OnLoadTemplate() override {}
    // Recorded as "given:folder/fileName"; arg() takes the bool as an int and prints 1 or 0, so an
    // open with a given path reads "1:" plus the path.
    void OnOpenDoc(bool given) override
    {
        opened << QStringLiteral("%1:%2/%3").arg(given).arg(file->docFolder, file->fileName);
    }
    // Records the path of the collection it would save and reports saveSucceeds, which one test
    // sets to false to make the save fail.
    bool askSaveChanges() override
    {
        asked << file->docFolder + QLatin1Char('/') + file->fileName;
        return saveSucceeds;
    }
    CDataFile* file;
    QStringList opened;
    QStringList asked;
    bool saveSucceeds = true;
};
} // namespace

// QtTest runs each private slot as a test function, with init before and cleanup after each one; a
// slot with a matching _data slot runs once per data row.
class TestDropboxManagerDlg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rowsAndPreselection_data();
    void rowsAndPreselection();
    void refusedTokenShowsThePanel_data();
    void refusedTokenShowsThePanel();
    void doneAfterAnImportRepeatsTheImport();
    void panelDuringARunningImportStartsNoSecond();
    void tokenRefusedDuringTheDownloadAfterALogOut();
    void failedListingSaysWhy_data();
    void failedListingSaysWhy();
    void importAfterACancelledSignInSaysSo();
    void cancelledSignInIsSaidOverTheEmptyTable();
    void logoutAfterAnEndedSignInOrListingSignsInAgain_data();
    void logoutAfterAnEndedSignInOrListingSignsInAgain();
    void closeStopsAListingThatGetsNoAnswer();
    void oneCloudOperationAtATime_data();
    void oneCloudOperationAtATime();
    void deleteKey_data();
    void deleteKey();
    void otherKeysDoNothing_data();
    void otherKeysDoNothing();
    void cancelledPlaceStartsNothing();
    void fullImportIntoANewPlace();
    void successWithALeftoverCopyClosesTheWindow();
    void openCollectionUnchangedAfterAFailedRestore();
    void restoredFileIsNeverOverwrittenFromMemory_data();
    void restoredFileIsNeverOverwrittenFromMemory();
    void panelLinkIsTextAndOnlySafeAddressesOpen();
    void shortPathsAreNotAdded();
    void screenshots();

private:
    // Gives the empty collection a base structure, the uid kUid and the given folder and file
    // name, so the window treats it as open; the file itself need not exist on disk.
    void openCollection(const QString& path);
    // Opens the window and returns only after its first listing has ended.
    void makeDialog();
    // The dialog inside the window that host owns.
    CDropBoxManagerDlg* dlg() const { return host->dropBoxManagerDlg; }
    // Texts of one table column, top row first, read from the model.
    QStringList column(int c) const;
    void selectRow(int row);
    // Number of requests the fake received under a given request name.
    int requestsNamed(const QString& name) const;
    // Hook for every modal exec: records the dialog and answers it.
    int answer(QDialog* dialog);

    std::unique_ptr<ZRTest::TestFolders> folders;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<FakeDropbox> fake;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> collection;
    std::unique_ptr<FakeCollector> collector;
    // Destroyed first in cleanup, because the window was built with collection, settings and
    // collector.
    std::unique_ptr<CDropBoxManagerDlgWin> host;
    // Collection bytes stored in kOwnStream; a restore must leave exactly these bytes in the local
    // file.
    QByteArray streamCollection;

    // How the modal windows are answered, and what they showed.
    QStringList modals;
    // Reply to a box that has a Cancel button: "Yes" clicks OK, anything else clicks Cancel; boxes
    // without Cancel are always confirmed.
    QString askAnswer = QStringLiteral("Yes");
    // Whether the new-file chooser is answered with Create or with Cancel.
    bool createInNewFileDialog = true;
    QList<bool> panelAllows; // one entry per panel: allow access before Done; none left: Cancel
    // When set, takes over every sign-in panel instead of panelAllows.
    std::function<void(QDialog*)> onPanel;
    // Enabled state of the progress window at each box shown while the dialog has one.
    QList<bool> progressEnabledAtBox;
};

void TestDropboxManagerDlg::init()
{
    // Restore file operations are process-wide; a test that replaces one would otherwise leave it
    // replaced for the next test.
    CDropBoxManager::resetRestoreFileOps();
    folders.reset(new ZRTest::TestFolders);
    settings.reset(new CAppSettings);
    fake.reset(new FakeDropbox);
    // The settings passed here are the ones the window later uses to reach the fake.
    QVERIFY(startService(*fake, settings.get()));
    storage.reset(new CStorage(nullptr, CStorageSettings()));
    collection.reset(new CDataFile(storage.get(), settings.get(), false));
    collector.reset(new FakeCollector(collection.get()));
    // Same uid as the open collection and the title "Stream title", which the new-file chooser
    // later shows as the proposed collection name.
    streamCollection = collectionBytes(settings.get(), kUid, QStringLiteral("Stream title"));
    // The own stream carries one picture besides the collection, which a full restore unpacks into
    // a folder beside the collection file.
    fake->putFile(kOwnStream, streamOf(QStringLiteral("Coins.zr"), streamCollection, {{"img00000001.jpg", "picture"}}));
    fake->putFile(kOtherStream, streamOf(QStringLiteral("Books.zr"), "other", {}));

    // Answers are per-test state, reset so each test function and each data row starts with Yes,
    // Create and no panel answers.
    modals.clear();
    askAnswer = QStringLiteral("Yes");
    createInNewFileDialog = true;
    panelAllows.clear();
    onPanel = nullptr;
    progressEnabledAtBox.clear();
    // From here every modal exec in the window returns at once through answer(), so no test blocks
    // on a dialog.
    CModalSeam::hooks().exec = [this](QDialog* d) { return answer(d); };
}

void TestDropboxManagerDlg::cleanup()
{
    // Restores the real modal exec and the full wait limits, which several tests change, before
    // anything is destroyed.
    CModalSeam::resetHooks();
    CNetWait::setTimeScale(1.0);
    // The window goes first, then what it was built with, in the reverse of init's order.
    host.reset();
    collector.reset();
    collection.reset();
    storage.reset();
    fake.reset();
    settings.reset();
    folders.reset();
}

int TestDropboxManagerDlg::answer(QDialog* dialog)
{
    // Message and question boxes are recorded as "box:title|text".
    if (auto* box = qobject_cast<CInfoDlgWin*>(dialog)) {
        modals << QStringLiteral("box:%1|%2").arg(box->windowTitle(), box->infoDlg->textLabel->text());
        // host is still null while CDropBoxManagerDlgWin's constructor runs, because reset assigns
        // only after new returns; a box raised from the constructor records no progress state.
        if (host && dlg()->progressWindow)
            progressEnabledAtBox << dlg()->progressWindow->isEnabled();
        // A box without Cancel only informs and is confirmed; a question follows askAnswer.
        const bool yes = box->infoDlg->cancelButton->isHidden() || askAnswer == QLatin1String("Yes");
        (yes ? box->infoDlg->okButton : box->infoDlg->cancelButton)->click();
        return 0;
    }
    if (auto* chooser = qobject_cast<CNewFileDlgWin*>(dialog)) {
        CNewFileDlg* d = chooser->newFileDlg;
        // The last two fields come from bools and print as 1 or 0: "newfile:Stream
        // title|Coins|0|1" means the name edit was disabled and the folder was the default
        // documents folder.
        modals << QStringLiteral("newfile:%1|%2|%3|%4")
                      .arg(d->collectionNameEdit->text(), d->fileNameEdit->text())
                      .arg(d->collectionNameEdit->isEnabled())
                      .arg(d->folderEdit->text() == CAppSettings::getDefaultDocFolder(QString()));
        (createInNewFileDialog ? d->createButton : d->cancelButton)->click();
        return 0;
    }
    const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
    // Any other dialog is taken to be the sign-in panel and recorded by its title.
    modals << QStringLiteral("panel:") + dialog->windowTitle();
    if (onPanel) {
        onPanel(dialog);
        return 0;
    }
    // Trace: {false, true} clicks Done without allowing (the exchange is refused and the panel
    // comes again), then allows and clicks Done; {true} allows and clicks Done; an empty list
    // clicks Cancel.
    const bool allow = !panelAllows.isEmpty() && panelAllows.takeFirst();
    // Accepts the pending request token at the fake before Done is clicked.
    if (allow)
        fake->allowRequestToken();
    const QString button = panelAllows.isEmpty() && !allow ? QStringLiteral("Cancel") : QStringLiteral("Done");
    // Buttons are found by their text, so a panel whose buttons read otherwise is left unanswered.
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        if (b->text() == button) {
            b->click();
            break;
        }
    }
    return 0;
}

void TestDropboxManagerDlg::openCollection(const QString& path)
{
    // A base collection makes isDocEmpty() false, which the check at the end requires.
    CPredefinedTypes::constructBaseFile(collection.get(), QStringLiteral("Coins"), QIcon(), 0,
                                        settings->resourceImagesFolder);
    collection->doc.uniqueId = kUid;
    collection->docFolder = QFileInfo(path).absolutePath();
    collection->fileName = QFileInfo(path).fileName();
    QVERIFY(!collection->isDocEmpty());
}

void TestDropboxManagerDlg::makeDialog()
{
    // The collector is shown first and is given to the window as its main window.
    collector->show();
    host.reset(new CDropBoxManagerDlgWin(collection.get(), settings.get(), collector.get()));
    // The window says what it is doing before the service has been asked anything.
    QVERIFY(dlg()->isListing());
    QVERIFY(!dlg()->stateLine->isHidden());
    QCOMPARE(dlg()->stateLine->text(), kListing);
    QVERIFY(!dlg()->logoutButton->isEnabled());
    // QTRY_VERIFY processes events until the listing ends, for up to its default 5 s.
    QTRY_VERIFY(!dlg()->isListing());
    QVERIFY(dlg()->logoutButton->isEnabled());
}

QStringList TestDropboxManagerDlg::column(int c) const
{
    QStringList out;
    for (int row = 0; row < dlg()->rows->rowCount(); ++row)
        out << dlg()->rows->item(row, c)->text();
    return out;
}

void TestDropboxManagerDlg::selectRow(int row)
{
    // Sets the current row and also emits clicked, as a mouse click would, since setCurrentIndex
    // alone emits no clicked signal.
    const QModelIndex index = dlg()->rows->index(row, 0);
    dlg()->grid->setCurrentIndex(index);
    emit dlg()->grid->clicked(index);
}

int TestDropboxManagerDlg::requestsNamed(const QString& name) const
{
    int n = 0;
    for (const auto& r : fake->server().requests())
        n += FakeDropbox::requestName(r.path) == name;
    return n;
}

void TestDropboxManagerDlg::rowsAndPreselection_data()
{
    QTest::addColumn<bool>("open");
    QTest::newRow("its collection open: cyan and chosen") << true;
    QTest::newRow("no collection open: white, nothing chosen") << false;
}

void TestDropboxManagerDlg::rowsAndPreselection()
{
    QFETCH(bool, open);
    if (open)
        openCollection(folders->path(QStringLiteral("D/Coins.zr/Coins.zr")));
    makeDialog();

    QCOMPARE(host->windowTitle(), QStringLiteral("Dropbox Manager"));
    QCOMPARE(host->size(), QSize(580, 400));
    // The other stream comes first and the own stream second, so row 1 is the open collection's
    // own.
    QCOMPARE(column(0), (QStringList{kOtherStream, kOwnStream}));
    QVERIFY(!column(1).contains(QString()));
    QCOMPARE(dlg()->rows->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QCOMPARE(dlg()->rows->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Data"));
    // Rows are white unless they belong to the open collection, which is cyan in both columns.
    QCOMPARE(dlg()->rows->item(0, 0)->background().color(), QColor(Qt::white));
    QCOMPARE(dlg()->rows->item(1, 0)->background().color(), open ? QColor(Qt::cyan) : QColor(Qt::white));
    QCOMPARE(dlg()->rows->item(1, 1)->background().color(), open ? QColor(Qt::cyan) : QColor(Qt::white));
    QVERIFY(!(dlg()->rows->item(1, 0)->flags() & Qt::ItemIsEditable));
    // -1: no current index when no collection is open, and Import stays off until a row is chosen.
    QCOMPARE(dlg()->grid->currentIndex().row(), open ? 1 : -1);
    QCOMPARE(dlg()->importButton->isEnabled(), open);

    // Choosing any row, even another collection's, enables Import without asking anything.
    selectRow(0);
    QVERIFY(dlg()->importButton->isEnabled());
    QCOMPARE(modals, QStringList());
}

void TestDropboxManagerDlg::refusedTokenShowsThePanel_data()
{
    QTest::addColumn<QList<bool>>("allows");
    // Rows: the panel answers, whether the exchange is answered, how many panels appear, the rows
    // listed and the state line left.
    QTest::addColumn<bool>("answered"); // whether the token exchange gets an answer
    QTest::addColumn<int>("panels");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("line");
    QTest::newRow("Done with access allowed lists") << QList<bool>{true} << true << 1 << 2 << QString();
    // {false, true}: the first Done comes without access, so the exchange is refused and a second
    // panel follows; two exchanges, both announced as signing in.
    QTest::newRow("Done without access shows the panel again") << QList<bool>{false, true} << true << 2 << 2
                                                               << QString();
    QTest::newRow("Cancel leaves the table empty and says why") << QList<bool>{} << true << 1 << 0 << kSignInCancelled;
    QTest::newRow("Done, no answer: the table says why")
        << QList<bool>{true} << false << 1 << 0
        << QStringLiteral("Dropbox sign-in failed: the service gave no answer within 30 s.");
}

void TestDropboxManagerDlg::refusedTokenShowsThePanel()
{
    QFETCH(QList<bool>, allows);
    QFETCH(bool, answered);
    QFETCH(int, panels);
    QFETCH(int, rows);
    QFETCH(QString, line);
    // A token the fake does not know, so the first listing is refused and the sign-in starts.
    settings->dropboxToken = QStringLiteral("stale");
    panelAllows = allows;
    // The withheld exchange never gets an answer; the 0.01 scale makes its limit run out quickly
    // while the message still names 30 s.
    if (!answered) {
        FakeDropbox::Fault silent;
        silent.withhold = true;
        fake->addFault(QStringLiteral("access_token"), silent);
        CNetWait::setTimeScale(0.01);
    }
    // What the empty table says while each token exchange waits, and while each listing does.
    QStringList whileSigningIn;
    QStringList whileListing;
    // Context object: the connection ends when this function returns, before the locals the lambda
    // captures by reference are gone.
    QObject watching;
    // Runs as each request arrives, so it reads the state line while that request still waits.
    connect(&fake->server(), &ZRTest::LocalHttpServer::requestReceived, &watching, [&] {
        const QString name = FakeDropbox::requestName(fake->server().requests().last().path);
        const QString shown = dlg()->stateLine->isHidden() ? QString() : dlg()->stateLine->text();
        if (name == QLatin1String("access_token"))
            whileSigningIn << shown;
        else if (name == QLatin1String("metadata"))
            whileListing << shown;
    });
    makeDialog();

    // The request token arrives after the window is built; the panel follows it.
    QTRY_COMPARE(modals.filter(QStringLiteral("panel:Dropbox")).size(), panels);
    QTRY_COMPARE(dlg()->rows->rowCount(), rows);
    QTRY_VERIFY(!dlg()->isListing());
    // One exchange per panel answer: none after Cancel, two for {false, true}.
    QCOMPARE(whileSigningIn, QVector<QString>(allows.size(), kSigningIn).toList());
    // The token has come once the folder is listed: the listing after Done says that it lists.
    QCOMPARE(whileListing, QVector<QString>(requestsNamed(QStringLiteral("metadata")), kListing).toList());
    // After the box, the table keeps saying why it is empty.
    if (!answered)
        QCOMPARE(modals.last(), QStringLiteral("box:Message|") + line);
    QCOMPARE(dlg()->stateLine->isHidden() ? QString() : dlg()->stateLine->text(), line);
    QVERIFY(dlg()->listMode);
    // A successful listing means the exchanged token was stored in the settings.
    if (rows > 0)
        QCOMPARE(settings->dropboxToken, fake->accessToken);
}

void TestDropboxManagerDlg::doneAfterAnImportRepeatsTheImport()
{
    // The known copy that the Import replaces.
    const QString known = folders->path(QStringLiteral("D/Coins.zr/Coins.zr"));
    // A collection with the stream's uid but the title "Old", registered as known, so the Import
    // targets this file without the chooser.
    writeFile(known, collectionBytes(settings.get(), kUid, QStringLiteral("Old")));
    settings->knownDatabases << known;
    makeDialog();
    selectRow(1);
    FakeDropbox::Fault failing;
    failing.status = 500;
    // Faults queue per request name: the empty first one lets the header download through, and the
    // second fails the full download with 500.
    fake->addFault(QStringLiteral("files"), FakeDropbox::Fault());
    fake->addFault(QStringLiteral("files"), failing);
    dlg()->importButton->click();
    QCOMPARE(modals, QStringList{kDownloadRefused});

    // The service refuses the token: the engine starts the authorisation, the panel follows, and
    // Done repeats the Import on the same stream after the exchange has listed the folder again.
    panelAllows = {true};
    // requestToken is invoked by name; the panel's Done then repeats the Import on the same
    // stream.
    QVERIFY(QMetaObject::invokeMethod(dlg()->manager, "requestToken"));
    QTRY_COMPARE(modals.size(), 3);
    QCOMPARE(modals, (QStringList{kDownloadRefused, "panel:Dropbox", "box:Message|Synchronization successful"}));
    QCOMPARE(settings->dropboxToken, fake->accessToken);
    // The known file now holds the stream's collection bytes.
    QCOMPARE(snapshot(QFileInfo(known).absolutePath()).value(QStringLiteral("Coins.zr")), streamCollection);
    QCOMPARE(collector->opened, QStringList{QStringLiteral("1:") + known});
    // Success closes the window.
    QVERIFY(!host->isVisible());
}

void TestDropboxManagerDlg::panelDuringARunningImportStartsNoSecond()
{
    const QString known = folders->path(QStringLiteral("D/Coins.zr/Coins.zr"));
    writeFile(known, collectionBytes(settings.get(), kUid, QStringLiteral("Old")));
    settings->knownDatabases << known;
    makeDialog();
    selectRow(1);
    // The remote file's metadata request after the header download is refused; the download itself
    // went through, so the Import goes on while the authorisation runs.
    FakeDropbox::Fault refused;
    refused.status = 401;
    // Only the metadata request is refused; the single panel's Done must not start another Import,
    // so the fake sees exactly two files requests, for header and stream.
    fake->addFault(QStringLiteral("metadata"), refused);
    panelAllows = {true};

    dlg()->importButton->click();
    QCOMPARE(modals, (QStringList{"panel:Dropbox", "box:Message|Synchronization successful"}));
    QCOMPARE(requestsNamed(QStringLiteral("files")), 2);
    QCOMPARE(snapshot(QFileInfo(known).absolutePath()).value(QStringLiteral("Coins.zr")), streamCollection);
    QCOMPARE(collector->opened, QStringList{QStringLiteral("1:") + known});
}

void TestDropboxManagerDlg::tokenRefusedDuringTheDownloadAfterALogOut()
{
    // The open collection's known copy, which the Import would replace.
    const QString known = folders->path(QStringLiteral("D/Coins.zr/Coins.zr"));
    writeFile(known, collectionBytes(settings.get(), kUid, QStringLiteral("Old")));
    settings->knownDatabases << known;
    openCollection(known);
    const QString title = collection->doc.title;
    const QString place = folders->path(QStringLiteral("D"));
    // Snapshot of the whole place, compared after the refused Import.
    const auto before = snapshot(place);

    // Log out, refuse the panel that the listing brings, close the window.
    makeDialog();
    QCOMPARE(dlg()->rows->rowCount(), 2);
    // Log-out empties the token pair; the listing that follows is refused and brings the panel,
    // which the empty panelAllows answers with Cancel.
    dlg()->logoutButton->click();
    QTRY_COMPARE(modals, QStringList{QStringLiteral("panel:Dropbox")});
    dlg()->closeButton->click();
    host.reset();

    // A second Import: allow access, choose the stream; the service refuses the token once the
    // header is read, in the middle of the whole stream's download.
    modals.clear();
    // The first entry answers the sign-in after the log-out, the second the sign-in after the
    // withdrawal.
    panelAllows = {true, true};
    makeDialog();
    QTRY_COMPARE(dlg()->rows->rowCount(), 2);
    QCOMPARE(modals, QStringList{QStringLiteral("panel:Dropbox")});
    modals.clear();
    selectRow(1);
    FakeDropbox::Fault refused;
    refused.status = 401;
    // The header download passes; the full download is refused with 401.
    fake->addFault(QStringLiteral("files"), FakeDropbox::Fault());
    fake->addFault(QStringLiteral("files"), refused);
    dlg()->importButton->click();

    // The person is told what happened, and nothing changed on either side.
    QCOMPARE(modals, QStringList{QStringLiteral("box:Message|") + kWithdrawn});
    // Counted at the box, before the sign-in: header and refused download.
    QCOMPARE(requestsNamed(QStringLiteral("files")), 2);
    QCOMPARE(snapshot(place).keys(), before.keys());
    QCOMPARE(snapshot(place), before);
    QCOMPARE(fake->file(kOwnStream), streamOf(QStringLiteral("Coins.zr"), streamCollection, {{"img00000001.jpg", "picture"}}));
    QCOMPARE(collector->opened, QStringList());
    QCOMPARE(collection->docFolder + QLatin1Char('/') + collection->fileName, known);
    QCOMPARE(collection->doc.title, title);
    // The open collection keeps its path, title and unmodified state.
    QVERIFY(!collection->local.modified);

    // Then the sign-in panel, once and on its own; signing in runs the Import again.
    QTRY_COMPARE(modals.size(), 3);
    QCOMPARE(modals, (QStringList{QStringLiteral("box:Message|") + kWithdrawn, "panel:Dropbox",
                                  "box:Message|Synchronization successful"}));
    QCOMPARE(snapshot(QFileInfo(known).absolutePath()).value(QStringLiteral("Coins.zr")), streamCollection);
}

void TestDropboxManagerDlg::failedListingSaysWhy_data()
{
    // -1 withholds the answer; 0 adds a fault only when a body is given.
    QTest::addColumn<int>("status"); // -1: no answer at all
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("serviceThere");
    QTest::addColumn<bool>("streamsStored");
    QTest::addColumn<QString>("said");
    const QString failed = QStringLiteral("The Dropbox folder could not be listed: ");
    QTest::newRow("no answer") << -1 << QByteArray() << true << true
                               << failed + "the service gave no answer within 30 s.";
    QTest::newRow("service error") << 500 << QByteArray() << true << true
                                   << failed + "the service answered with an error (HTTP 500 Internal Server Error: fault).";
    // The service's words end in a stop of their own; the sentence still ends in one.
    QTest::newRow("service error in a sentence")
        << 500 << QByteArray("{\"error\": \"Internal Server Error (injected fault).\"}") << true << true
        << failed + "the service answered with an error (HTTP 500 Internal Server Error: Internal Server Error "
                    "(injected fault)).";
    QTest::newRow("service busy") << 503 << QByteArray() << true << true
                                  << failed + "the service answered with an error (HTTP 503 Service Unavailable: fault).";
    // Status 0 with a cut JSON body: a fault that only changes the answer's body.
    QTest::newRow("broken answer") << 0 << QByteArray("{\"contents\": [{\"path\": ") << true << true
                                   << failed + "its answer could not be read.";
    // No fault here: the API host points at a port where nothing listens.
    QTest::newRow("connection refused") << 0 << QByteArray() << false << true
                                        << failed + "the network failed (Connection refused).";
    // What is true says nothing: an empty folder, or none yet.
    QTest::newRow("nothing stored") << 0 << QByteArray() << true << false << QString();
    QTest::newRow("no folder yet") << 404 << QByteArray() << true << true << QString();
}

void TestDropboxManagerDlg::failedListingSaysWhy()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, serviceThere);
    QFETCH(bool, streamsStored);
    QFETCH(QString, said);
    openCollection(folders->path(QStringLiteral("D/Coins.zr/Coins.zr")));
    FakeDropbox::Fault fault;
    // qMax keeps -1 from becoming a status; -1 withholds the answer instead.
    fault.status = qMax(status, 0);
    fault.withhold = status < 0;
    fault.body = body;
    // Status 0 with no body adds no fault, as in "nothing stored" and "connection refused".
    const bool faulted = status != 0 || !body.isEmpty();
    if (faulted)
        fake->addFault(QStringLiteral("metadata"), fault);
    // Only the unanswered request waits for the time limit.
    if (fault.withhold)
        CNetWait::setTimeScale(0.01);
    if (!streamsStored) {
        // The fake made by init holds two streams; a new one holds none.
        fake.reset(new FakeDropbox);
        QVERIFY(startService(*fake, settings.get()));
    }
    if (!serviceThere) {
        // Listens only to obtain a free local port; it is destroyed at the closing brace, so a
        // connection to that port is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // Points the window's API requests at that port.
        settings->namedValues.insert(QStringLiteral("dropbox.apiHost"), QStringLiteral("127.0.0.1:%1").arg(closed.serverPort()));
    }

    makeDialog();

    // Each failure is told once in a box; the empty and the missing folder say nothing.
    QCOMPARE(modals, said.isEmpty() ? QStringList() : QStringList{QStringLiteral("box:Message|") + said});
    QCOMPARE(dlg()->rows->rowCount(), 0);
    // Once the box is gone, the empty table still says why.
    QCOMPARE(dlg()->stateLine->isHidden() ? QString() : dlg()->stateLine->text(), said);
    QVERIFY(!dlg()->importButton->isEnabled());
    // A failed listing leaves the stored token as it was, and the fake refused no token.
    QCOMPARE(settings->dropboxToken, fake->accessToken);
    QVERIFY(fake->refused.isEmpty());

    // A later listing that fails leaves no Import behind that the earlier one enabled. (A wait
    // that ran out leaves the client stopped until the window is opened again.)
    if (serviceThere && streamsStored && !fault.withhold) {
        modals.clear();
        // The fault was used up by the first listing, so this one lists both rows.
        dlg()->manager->getDataList();
        QCOMPARE(dlg()->rows->rowCount(), 2);
        selectRow(1);
        QVERIFY(dlg()->importButton->isEnabled());
        // Queued again, the fault fails the next listing; a failed listing empties the table and
        // leaves Import off though a row had been chosen.
        if (faulted)
            fake->addFault(QStringLiteral("metadata"), fault);
        dlg()->manager->getDataList();
        QCOMPARE(dlg()->rows->rowCount(), faulted ? 0 : 2);
        QCOMPARE(dlg()->importButton->isEnabled(), false);
    }
}

void TestDropboxManagerDlg::importAfterACancelledSignInSaysSo()
{
    const QString known = folders->path(QStringLiteral("D/Coins.zr/Coins.zr"));
    writeFile(known, collectionBytes(settings.get(), kUid, QStringLiteral("Old")));
    settings->knownDatabases << known;
    const auto before = snapshot(folders->path(QStringLiteral("D")));
    makeDialog();
    selectRow(1);

    // The service refuses the token of the Import; the person cancels the sign-in that follows.
    FakeDropbox::Fault refused;
    refused.status = 401;
    // The first files request is refused with 401; the panel that follows finds panelAllows empty
    // and is cancelled.
    fake->addFault(QStringLiteral("files"), refused);
    dlg()->importButton->click();
    QTRY_COMPARE(modals, (QStringList{QStringLiteral("box:Message|") + kWithdrawn, "panel:Dropbox"}));

    // A new Import meets the refusal of a sign-in that never happened: it says so, and offers the
    // sign-in again; this time the person signs in and the Import runs.
    modals.clear();
    // This time the panel allows access; the box differs because the sign-in was cancelled rather
    // than access withdrawn.
    panelAllows = {true};
    QVERIFY(dlg()->importButton->isEnabled());
    dlg()->importButton->click();
    QTRY_COMPARE(modals.size(), 3);
    QCOMPARE(modals, (QStringList{QStringLiteral("box:Message|Dropbox sign-in was cancelled.\nSign in to Dropbox again to continue."),
                                  "panel:Dropbox", "box:Message|Synchronization successful"}));
    QCOMPARE(settings->dropboxToken, fake->accessToken);
    // The restore changed the place this time.
    QVERIFY(snapshot(folders->path(QStringLiteral("D"))) != before);

    // Signed in, a refusal is a withdrawal again.
    host.reset();
    modals.clear();
    panelAllows.clear();
    makeDialog();
    selectRow(1);
    fake->addFault(QStringLiteral("files"), refused);
    dlg()->importButton->click();
    QTRY_COMPARE(modals, (QStringList{QStringLiteral("box:Message|") + kWithdrawn, "panel:Dropbox"}));
}

void TestDropboxManagerDlg::cancelledSignInIsSaidOverTheEmptyTable()
{
    // Signed out: the listing needs a sign-in, which the person cancels.
    settings->dropboxToken.clear();
    settings->dropboxTokenSecret.clear();
    makeDialog();
    // panelAllows is empty, so the panel is cancelled.
    QTRY_COMPARE(modals, QStringList{QStringLiteral("panel:Dropbox")});
    QCOMPARE(dlg()->rows->rowCount(), 0);
    QVERIFY(!dlg()->stateLine->isHidden());
    QCOMPARE(dlg()->stateLine->text(), kSignInCancelled);

    // Closed and opened again, the window needs the sign-in as before: the panel comes back, and
    // the person who signs in now sees the folder, with no word of the earlier cancel.
    dlg()->closeButton->click();
    host.reset();
    modals.clear();
    panelAllows = {true};
    makeDialog();
    QTRY_COMPARE(dlg()->rows->rowCount(), 2);
    QCOMPARE(modals, QStringList{QStringLiteral("panel:Dropbox")});
    QVERIFY(dlg()->stateLine->isHidden());
    QCOMPARE(settings->dropboxToken, fake->accessToken);

    // In one window: a log-out whose sign-in is cancelled says so over the emptied table. Offered the
    // sign-in again there, the person signs in, to a folder that holds nothing by now: the empty
    // table says nothing of the cancel.
    modals.clear();
    // Log-out's panel is cancelled, so the table is emptied and says so.
    dlg()->logoutButton->click();
    QTRY_COMPARE(modals, QStringList{QStringLiteral("panel:Dropbox")});
    QTRY_VERIFY(!dlg()->isListing());
    QCOMPARE(dlg()->rows->rowCount(), 0);
    QCOMPARE(dlg()->stateLine->text(), kSignInCancelled);
    // Empties the remote folder before the next sign-in.
    fake->remove(kOwnStream);
    fake->remove(kOtherStream);
    modals.clear();
    panelAllows = {true};
    // Called directly, tokenExpired shows the panel for the given address; this time it allows
    // access.
    dlg()->tokenExpired(QStringLiteral("https://www.dropbox.com/1/oauth/authorize?oauth_token=again"));
    QTRY_VERIFY(!dlg()->isListing());
    QCOMPARE(modals, QStringList{QStringLiteral("panel:Dropbox")});
    QCOMPARE(settings->dropboxToken, fake->accessToken);
    QCOMPARE(dlg()->rows->rowCount(), 0);
    // An empty folder listed after signing in leaves the state line blank, without the earlier
    // cancel.
    QCOMPARE(dlg()->stateLine->isHidden() ? QString() : dlg()->stateLine->text(), QString());
}

void TestDropboxManagerDlg::logoutAfterAnEndedSignInOrListingSignsInAgain_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QStringList>("said"); // what the window showed as the sign-in or listing ended
    QTest::newRow("Cancel on the panel") << "cancel" << QStringList{"panel:Dropbox"};
    QTest::newRow("sign-in silent 30 s")
        << "sign-in silent"
        << QStringList{"panel:Dropbox", "box:Message|Dropbox sign-in failed: the service gave no answer within 30 s."};
    QTest::newRow("listing silent 30 s")
        << "listing silent"
        << QStringList{"box:Message|The Dropbox folder could not be listed: the service gave no answer within 30 s."};
    QTest::newRow("access withdrawn, then Cancel")
        << "withdrawn" << QStringList{QStringLiteral("box:Message|") + kWithdrawn, "panel:Dropbox"};
}

// A cancel or a wait that ran out stops every request of the window's engine. Logout still signs
// in anew: it reaches the service and brings the panel, and Done lists the folder, with no word
// left over from the sign-in or the listing that ended.
void TestDropboxManagerDlg::logoutAfterAnEndedSignInOrListingSignsInAgain()
{
    QFETCH(QString, ending);
    QFETCH(QStringList, said);
    FakeDropbox::Fault silent;
    silent.withhold = true;
    // Signed out, so the first listing brings the panel, which Cancel ends ("cancel") or whose
    // exchange gets no answer ("sign-in silent").
    if (ending == QLatin1String("cancel") || ending == QLatin1String("sign-in silent")) {
        settings->dropboxToken.clear();
        settings->dropboxTokenSecret.clear();
    }
    if (ending == QLatin1String("sign-in silent")) {
        panelAllows = {true};
        fake->addFault(QStringLiteral("access_token"), silent);
    }
    // "listing silent" keeps the stored token and withholds the first listing's answer.
    if (ending == QLatin1String("listing silent"))
        fake->addFault(QStringLiteral("metadata"), silent);
    // Only the wait that is meant to run out is short.
    if (ending.endsWith(QLatin1String("silent")))
        CNetWait::setTimeScale(0.01);
    makeDialog();
    // "withdrawn": an Import refused with 401 gives the withdrawal box, then a panel cancelled
    // because panelAllows is empty.
    if (ending == QLatin1String("withdrawn")) {
        selectRow(1);
        FakeDropbox::Fault refused;
        refused.status = 401;
        fake->addFault(QStringLiteral("files"), refused);
        dlg()->importButton->click();
    }
    QTRY_COMPARE(modals, said);
    QTRY_VERIFY(!dlg()->isBusy());
    // Full limits again, so the new sign-in and listing cannot run out.
    CNetWait::setTimeScale(1.0);

    modals.clear();
    panelAllows = {true};
    // Only requests sent from the log-out on are checked.
    const int before = fake->server().requests().size();
    QVERIFY(dlg()->logoutButton->isEnabled());
    dlg()->logoutButton->click();
    QTRY_COMPARE(modals, QStringList{QStringLiteral("panel:Dropbox")});
    QTRY_COMPARE(dlg()->rows->rowCount(), 2);
    QTRY_VERIFY(!dlg()->isBusy());

    QStringList sent;
    const auto requests = fake->server().requests();
    for (int i = before; i < requests.size(); ++i)
        sent << FakeDropbox::requestName(requests.at(i).path);
    // The refusal of the emptied pair brings the panel; Done exchanges the token and lists.
    QCOMPARE(sent.mid(0, 4), (QStringList{"metadata", "request_token", "access_token", "metadata"}));
    QCOMPARE(sent.count(QStringLiteral("request_token")), 1);
    QCOMPARE(column(0), (QStringList{kOtherStream, kOwnStream}));
    QCOMPARE(dlg()->stateLine->isHidden() ? QString() : dlg()->stateLine->text(), QString());
    QCOMPARE(modals, QStringList{QStringLiteral("panel:Dropbox")});
    QCOMPARE(settings->dropboxToken, fake->accessToken);
}

void TestDropboxManagerDlg::closeStopsAListingThatGetsNoAnswer()
{
    // The full time limit: Close must end the wait, not the limit.
    FakeDropbox::Fault silent;
    // No scale here: the wait is the full 30 s, longer than QTRY_VERIFY's default 5 s, so only
    // Close can end it within the test.
    silent.withhold = true;
    fake->addFault(QStringLiteral("metadata"), silent);
    collector->show();
    host.reset(new CDropBoxManagerDlgWin(collection.get(), settings.get(), collector.get()));
    // Shown, so the check below proves that Close hid it.
    host->show();
    connect(&fake->server(), &ZRTest::LocalHttpServer::requestReceived, this, [this] {
        // Queued with the dialog as context, so the click runs after the request signal returns
        // and is dropped if the dialog is gone.
        QTimer::singleShot(0, dlg(), [this] { dlg()->closeButton->click(); });
    });
    QTRY_VERIFY(!dlg()->isListing());
    QVERIFY(!host->isVisible());
    // One listing request, not retried, and no box saying the listing failed.
    QCOMPARE(requestsNamed(QStringLiteral("metadata")), 1);
    QCOMPARE(modals, QStringList());
}

void TestDropboxManagerDlg::oneCloudOperationAtATime_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("waitsOn"); // the request whose answer is late
    QTest::newRow("deletion") << "deletion" << "delete";
    QTest::newRow("Import") << "Import" << "files";
    QTest::newRow("listing after a log-out") << "log-out" << "metadata";
    QTest::newRow("sign-in") << "sign-in" << "access_token";
}

// While one operation waits for the service, nothing starts another inside its wait, which would
// take the first one's answer: Import and Logout are disabled, the Delete key does nothing, and
// choosing a row offers no Import. Close stays.
void TestDropboxManagerDlg::oneCloudOperationAtATime()
{
    QFETCH(QString, operation);
    QFETCH(QString, waitsOn);
    const QString known = folders->path(QStringLiteral("D/Coins.zr/Coins.zr"));
    writeFile(known, collectionBytes(settings.get(), kUid, QStringLiteral("Old")));
    settings->knownDatabases << known;
    if (operation == QLatin1String("sign-in")) {
        settings->dropboxToken.clear();
        settings->dropboxTokenSecret.clear();
        panelAllows = {true};
    }
    FakeDropbox::Fault late;
    // One second late: the checks queued below run well before the answer.
    late.delayMs = 1000;
    // The sign-in happens while the window is built, so its fault is queued first; the others are
    // queued after the first listing so that listing is not delayed.
    if (operation == QLatin1String("sign-in"))
        fake->addFault(waitsOn, late);

    // Tried at once when the late request arrives, before any answer can come.
    QStringList during;
    QObject watching;
    bool tried = false;
    connect(&fake->server(), &ZRTest::LocalHttpServer::requestReceived, &watching, [&] {
        // Only the first request of the late kind triggers the checks.
        if (tried || FakeDropbox::requestName(fake->server().requests().last().path) != waitsOn)
            return;
        tried = true;
        // Deferred to the event loop, so the checks run outside the server's signal while the
        // request still waits.
        QTimer::singleShot(0, &watching, [&] {
            during << QStringLiteral("Import %1, Logout %2, Close %3")
                          .arg(dlg()->importButton->isEnabled())
                          .arg(dlg()->logoutButton->isEnabled())
                          .arg(dlg()->closeButton->isEnabled());
            // A row chosen offers no Import; the Delete key asks nothing (a No would end a
            // deletion it started, which would take the running operation's answer).
            const int shown = modals.size();
            if (dlg()->rows->rowCount() > 0)
                selectRow(0);
            askAnswer = QStringLiteral("No");
            dlg()->dellCurSync();
            askAnswer = QStringLiteral("Yes");
            during << QStringLiteral("Import %1, %2 boxes").arg(dlg()->importButton->isEnabled()).arg(modals.size() - shown);
        });
    });
    makeDialog();
    if (operation == QLatin1String("sign-in"))
        QTRY_COMPARE(dlg()->rows->rowCount(), 2);
    // Both rows are listed before the operation starts, also after the sign-in.
    QCOMPARE(dlg()->rows->rowCount(), 2);
    if (operation != QLatin1String("sign-in"))
        fake->addFault(waitsOn, late);

    if (operation == QLatin1String("deletion")) {
        selectRow(0);
        dlg()->dellCurSync();
    } else if (operation == QLatin1String("Import")) {
        selectRow(1);
        dlg()->importButton->click();
    } else if (operation == QLatin1String("log-out")) {
        dlg()->logoutButton->click();
    }
    QTRY_VERIFY(tried);
    QTRY_COMPARE(during.size(), 2);
    // Import and Logout off, Close on; neither choosing a row nor the Delete key changed that or
    // showed a box.
    QCOMPARE(during, (QStringList{"Import 0, Logout 0, Close 1", "Import 0, 0 boxes"}));

    // The operation itself ends as it would alone.
    QTRY_VERIFY(!dlg()->isListing() && !dlg()->importRunning);
    QCOMPARE(requestsNamed(QStringLiteral("delete")), operation == QLatin1String("deletion") ? 1 : 0);
    // An Import sends two files requests, for header and stream.
    QCOMPARE(requestsNamed(QStringLiteral("files")), operation == QLatin1String("Import") ? 2 : 0);
    if (operation == QLatin1String("deletion")) {
        // Deleting row 0 removed the other stream and its row.
        QVERIFY(!fake->exists(kOtherStream));
        QCOMPARE(column(0), QStringList{kOwnStream});
    } else if (operation == QLatin1String("Import")) {
        QCOMPARE(modals.last(), QStringLiteral("box:Message|Synchronization successful"));
        QCOMPARE(snapshot(QFileInfo(known).absolutePath()).value(QStringLiteral("Coins.zr")), streamCollection);
    } else if (operation == QLatin1String("log-out")) {
        // Log-out: the refusal of the emptied pair brings one panel, cancelled because panelAllows
        // is empty.
        QTRY_COMPARE(modals.filter(QStringLiteral("panel:Dropbox")).size(), 1);
    } else {
        QCOMPARE(settings->dropboxToken, fake->accessToken);
    }
}

void TestDropboxManagerDlg::deleteKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("removed");
    // Delete and Backspace both ask; No keeps the stream; with no row chosen nothing is asked.
    QTest::newRow("Delete, Yes") << int(Qt::Key_Delete) << true << "Yes" << true;
    QTest::newRow("Backspace, Yes") << int(Qt::Key_Backspace) << true << "Yes" << true;
    QTest::newRow("Delete, No") << int(Qt::Key_Delete) << true << "No" << false;
    QTest::newRow("Delete without a chosen row") << int(Qt::Key_Delete) << false << "Yes" << false;
}

void TestDropboxManagerDlg::deleteKey()
{
    QFETCH(int, key);
    QFETCH(bool, chosen);
    QFETCH(QString, reply);
    QFETCH(bool, removed);
    askAnswer = reply;
    makeDialog();
    host->show();
    if (chosen)
        selectRow(0);

    // The key goes to the window, which must stay open in every row.
    QTest::keyClick(host.get(), Qt::Key(key));
    QCOMPARE(modals, chosen ? QStringList{QStringLiteral("box:Warning|Are You sure?\r\nDo You want to delete?")}
                            : QStringList());
    QCOMPARE(fake->exists(kOtherStream), !removed);
    // Removing row 0 leaves only the own stream; Import stays on only while the chosen row
    // remains.
    QCOMPARE(column(0), removed ? QStringList{kOwnStream} : (QStringList{kOtherStream, kOwnStream}));
    QCOMPARE(dlg()->importButton->isEnabled(), chosen && !removed);
    QVERIFY(host->isVisible());
}

void TestDropboxManagerDlg::otherKeysDoNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void TestDropboxManagerDlg::otherKeysDoNothing()
{
    QFETCH(int, key);
    // A collection is open, so its row is chosen and Import enabled; Return or Enter must still
    // not start it, and Escape must not close the window.
    openCollection(folders->path(QStringLiteral("D/Coins.zr/Coins.zr")));
    makeDialog();
    host->show();
    QTest::keyClick(host.get(), Qt::Key(key));
    QVERIFY(host->isVisible());
    QCOMPARE(modals, QStringList());
    QCOMPARE(requestsNamed(QStringLiteral("files")), 0);
}

void TestDropboxManagerDlg::cancelledPlaceStartsNothing()
{
    createInNewFileDialog = false;
    makeDialog();
    selectRow(1);
    // The new-collection dialog makes the documents folder when it is missing; that is its own.
    QVERIFY(QDir().mkpath(CAppSettings::getDefaultDocFolder(QString())));
    const auto before = snapshot(folders->root());
    dlg()->importButton->click();

    // The chooser showed the stream's title, file name Coins, a disabled name edit and the default
    // folder; Cancel was clicked.
    QCOMPARE(modals, QStringList{QStringLiteral("newfile:Stream title|Coins|0|1")});
    // Only the request made before the chooser; Cancel starts no full download.
    QCOMPARE(requestsNamed(QStringLiteral("files")), 1);
    QCOMPARE(snapshot(folders->root()), before);
    QCOMPARE(settings->knownDatabases, QStringList());
    QVERIFY(!dlg()->progressWindow->isVisible());
}

void TestDropboxManagerDlg::fullImportIntoANewPlace()
{
    // A name already taken in the documents folder makes the proposal "Coins1".
    const QString docs = QDir::cleanPath(CAppSettings::getDefaultDocFolder(QString()));
    // Coins.zr is taken in the documents folder, so the proposal becomes Coins1.
    QVERIFY(QDir().mkpath(docs + QStringLiteral("/Coins.zr")));
    QStringList titles;
    makeDialog();
    host->show();
    // Records the progress window's label and visibility each time the manager emits a new title.
    connect(dlg()->manager, &CDropBoxManager::setProgresTitle, this, [&] {
        titles << dlg()->progressWindow->label->text() + QStringLiteral("/") + QString::number(dlg()->progressWindow->isVisible());
    });
    selectRow(1);
    dlg()->importButton->click();

    const QString restored = docs + QStringLiteral("/Coins1.zr/Coins1.zr");
    QCOMPARE(modals, (QStringList{"newfile:Stream title|Coins1|0|1", "box:Message|Synchronization successful"}));
    QCOMPARE(titles, (QStringList{"Get info/1", "Downloading/1"}));
    // One box was shown, the success box, while the progress window was disabled.
    QCOMPARE(progressEnabledAtBox, QList<bool>{false});
    QCOMPARE(snapshot(docs + QStringLiteral("/Coins1.zr")),
             (QMap<QString, QByteArray>{{"Coins1.zr", streamCollection}, {"Coins1", "<dir>"}, {"Coins1/img00000001.jpg", "picture"}}));
    QCOMPARE(settings->knownDatabases, QStringList{restored});
    // A fresh settings object reads the list back, so the new path was saved, not only kept in
    // memory.
    CAppSettings reread;
    QVERIFY(reread.knownDatabases.contains(restored));
    QCOMPARE(collector->opened, QStringList{QStringLiteral("1:") + restored});
    QVERIFY(!host->isVisible());
    QVERIFY(!dlg()->progressWindow->isVisible());
}

void TestDropboxManagerDlg::successWithALeftoverCopyClosesTheWindow()
{
    const QString known = folders->path(QStringLiteral("D/Coins.zr/Coins.zr"));
    writeFile(known, collectionBytes(settings.get(), kUid, QStringLiteral("Old")));
    settings->knownDatabases << known;
    const QString backup = folders->path(QStringLiteral("D/Coins.zr/backUp"));
    // The ops are process-wide; init restores the real ones for the next test.
    CDropBoxManager::RestoreFileOps& ops = CDropBoxManager::restoreFileOps();
    const CDropBoxManager::RestoreFileOps real = ops;
    // Removing the backup folder fails; every other folder goes through the real operation.
    ops.removeFolder = [real, backup](const QString& f) { return f != backup && real.removeFolder(f); };
    makeDialog();
    host->show();
    selectRow(1);
    dlg()->importButton->click();

    // Success is still told, followed by the path that could not be removed, in native separators.
    QCOMPARE(modals, QStringList{QStringLiteral("box:Message|Synchronization successful\n"
                                                "A leftover copy could not be removed:\n")
                                 + QDir::toNativeSeparators(backup)});
    QCOMPARE(collector->opened, QStringList{QStringLiteral("1:") + known});
    // The restored file is opened and the window closes despite the leftover.
    QVERIFY(!host->isVisible());
}

void TestDropboxManagerDlg::openCollectionUnchangedAfterAFailedRestore()
{
    const QString open = folders->path(QStringLiteral("D/Open.zr/Open.zr"));
    openCollection(open);
    // A different uid: the own stream is not the open collection's, so the Import goes through the
    // chooser.
    collection->doc.uniqueId = QStringLiteral("another");
    // Unsaved changes, which a failed restore must keep.
    collection->local.modified.set();
    const QString title = collection->doc.title;
    const int fields = collection->doc.fields.size();
    FakeDropbox::Fault failing;
    failing.status = 500;
    // The header passes and the full download fails with 500.
    fake->addFault(QStringLiteral("files"), FakeDropbox::Fault());
    fake->addFault(QStringLiteral("files"), failing);
    makeDialog();
    selectRow(1);
    dlg()->importButton->click();

    QCOMPARE(modals, (QStringList{"newfile:Stream title|Coins|0|1", kDownloadRefused}));
    QCOMPARE(collection->docFolder + QLatin1Char('/') + collection->fileName, open);
    QCOMPARE(collection->doc.title, title);
    QCOMPARE(collection->doc.uniqueId, QStringLiteral("another"));
    QCOMPARE(collection->doc.fields.size(), fields);
    QVERIFY(collection->local.modified);
    QCOMPARE(collector->opened, QStringList());
    // Nothing was created in the documents folder for the proposed Coins place.
    QVERIFY(!QFileInfo::exists(CAppSettings::getDefaultDocFolder(QString()) + QStringLiteral("/Coins.zr")));
}

void TestDropboxManagerDlg::restoredFileIsNeverOverwrittenFromMemory_data()
{
    QTest::addColumn<bool>("restoredIsOpen");
    QTest::addColumn<bool>("saveSucceeds");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("opened");
    // Trace: restored file open: no save question, reloaded; another open: saved first, then the
    // restored file opens; its save fails: nothing opens.
    QTest::newRow("the open collection was restored: reloaded unsaved") << true << true << false << true;
    QTest::newRow("another collection: saved to its own file first") << false << true << true << true;
    QTest::newRow("another collection whose save fails stays open") << false << false << true << false;
}

void TestDropboxManagerDlg::restoredFileIsNeverOverwrittenFromMemory()
{
    QFETCH(bool, restoredIsOpen);
    QFETCH(bool, saveSucceeds);
    QFETCH(bool, asked);
    QFETCH(bool, opened);
    const QString restored = folders->path(QStringLiteral("D/Coins.zr/Coins.zr"));
    const QString other = folders->path(QStringLiteral("D/Other.zr/Other.zr"));
    writeFile(restored, streamCollection);
    writeFile(other, "other");
    openCollection(restoredIsOpen ? restored : other);
    // Unsaved changes in whichever collection is open.
    collection->local.modified.set();
    collector->saveSucceeds = saveSucceeds;
    makeDialog();

    // openDoc on the restored path never saves the open restored collection over the file; another
    // collection is saved first, and a failed save keeps it open.
    dlg()->openDoc(restored);
    QCOMPARE(collector->asked, asked ? QStringList{other} : QStringList());
    QCOMPARE(collector->opened, opened ? QStringList{QStringLiteral("1:") + restored} : QStringList());
    QCOMPARE(collection->docFolder + QLatin1Char('/') + collection->fileName, opened ? restored : other);
    if (restoredIsOpen)
        QVERIFY(!collection->local.modified);
}

void TestDropboxManagerDlg::panelLinkIsTextAndOnlySafeAddressesOpen()
{
    // Collects the addresses the window asks to open instead of opening them.
    ZRTest::UrlCatcher catcher;
    makeDialog();
    // A link with markup appended, which the panel must show as text.
    const QString link = QStringLiteral("https://127.0.0.1/a?b=1&c=\"><img src=x>");
    QString shown;
    onPanel = [&](QDialog* panel) {
        // The panel's label holds the explanation and the link.
        QLabel* label = panel->findChild<QLabel*>();
        shown = label->text();
        for (const QString& target : {QStringLiteral("http://example.org/authorize"), QStringLiteral("javascript:alert(1)"),
                                      QStringLiteral("https://example.org/authorize"), QStringLiteral("http://127.0.0.1:8/a")})
            emit label->linkActivated(target);
        // Ends the panel without Done.
        panel->reject();
    };
    // Shows the panel for the given authorisation link.
    dlg()->tokenExpired(link);

    QCOMPARE(modals, QStringList{QStringLiteral("panel:Dropbox")});
    QVERIFY2(!shown.contains(QStringLiteral("<img")), qPrintable(shown));
    // The link appears escaped, for example & as &amp; and < as &lt;.
    QVERIFY(shown.contains(link.toHtmlEscaped()));
    QVERIFY(shown.contains(QStringLiteral("Allow access to your Dropbox")));
    QCOMPARE(catcher.urls, (QList<QUrl>{QUrl("https://example.org/authorize"), QUrl("http://127.0.0.1:8/a")}));
}

void TestDropboxManagerDlg::shortPathsAreNotAdded()
{
    makeDialog();
    // A bare file name is not added to the known databases; a path starting with a slash is.
    dlg()->OnAddDB(QStringLiteral("a.zr"));
    QCOMPARE(settings->knownDatabases, QStringList());
    dlg()->OnAddDB(QStringLiteral("/b.zr"));
    QCOMPARE(settings->knownDatabases, QStringList{QStringLiteral("/b.zr")});
}

void TestDropboxManagerDlg::screenshots()
{
    // Runs only when ZR_SCREENSHOT_DIR names a folder; otherwise the test is skipped.
    const QString folder = qEnvironmentVariable("ZR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("set ZR_SCREENSHOT_DIR to write the window's pictures");
    openCollection(folders->path(QStringLiteral("D/Coins.zr/Coins.zr")));
    // A third stream, so the table shows three rows in the picture.
    fake->putFile(QStringLiteral("/Dumarovistelle/Stamps_Europe_9a1.zrsync"), "S");
    // Real modal exec again for the window's own pictures; the panel below gets a hook of its own.
    CModalSeam::resetHooks();
    makeDialog();
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    QVERIFY(host->grab().save(folder + QStringLiteral("/issue81-manager.png")));
    selectRow(0);
    QVERIFY(host->grab().save(folder + QStringLiteral("/issue81-manager-other-row.png")));

    // A progress value and a title bring up the progress window for its picture; 100 is sent after
    // the picture.
    dlg()->progress(42);
    dlg()->setProgresTitle(QStringLiteral("Downloading"));
    QVERIFY(QTest::qWaitForWindowExposed(dlg()->progressWindow));
    QVERIFY(dlg()->progressWindow->grab().save(folder + QStringLiteral("/issue81-progress.png")));
    dlg()->progress(100);

    CModalSeam::hooks().exec = [&](QDialog* panel) {
        panel->show();
        // Wrapped in a lambda because QVERIFY returns void on failure, which an int-returning hook
        // cannot do.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(panel)); }();
        panel->grab().save(folder + QStringLiteral("/issue81-panel.png"));
        return 0;
    };
    dlg()->tokenExpired(QStringLiteral("https://www.dropbox.com/1/oauth/authorize?oauth_token=reqtok1x"));
}

// Creates the application object the widgets need and runs every test slot.
QTEST_MAIN(TestDropboxManagerDlg)
#include "tst_dropboxmanagerdlg.moc"
