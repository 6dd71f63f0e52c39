// The cloud commands of the main window ("Import from Dropbox", "Send to Dropbox") against the
// fake service with its fault switches: what the person sees while a request is under way and
// what they are told when it fails.
#include "documentfixture.h"

#include "cdropboxmanager.h"
#include "cprogressdialog.h"
#include "datagrid.h"
#include "dropboxmanagerdlg.h"
#include "fakedropbox.h"
#include "netwait.h"
#include "newfiledlg.h"
#include "../dropbox/restorefixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTcpServer>
#include <QtTest>

using namespace ZRTest;

Q_DECLARE_METATYPE(FakeDropbox::Fault)

class tst_CloudFailures : public QObject
{
    Q_OBJECT
private slots:
    void init() { CModalSeam::resetHooks(); }
    void cleanup()
    {
        CModalSeam::resetHooks();
        CNetWait::setTimeScale(1.0);
    }
    void eachFailureSaysItsCause_data();
    void eachFailureSaysItsCause();
};

namespace {
// The program's windows that a person sees at this moment: the Dropbox manager with the line
// over its table, and progress windows by title and text.
QString visibleWindows()
{
    QStringList shown;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        if (auto* host = qobject_cast<CDropBoxManagerDlgWin*>(w)) {
            const QLabel* line = host->dropBoxManagerDlg->stateLine;
            shown << QStringLiteral("manager") + (line->isVisible() ? QStringLiteral(":") + line->text() : QString());
        } else if (auto* progress = qobject_cast<CProgressDialog*>(w)) {
            shown << QStringLiteral("progress:%1|%2").arg(progress->windowTitle(), progress->label->text());
        }
    }
    shown.sort();
    return shown.join(QStringLiteral(" + "));
}

QMap<QString, QByteArray> remoteFiles(const FakeDropbox& fake)
{
    QMap<QString, QByteArray> files;
    for (const QString& path : fake.paths())
        files.insert(path, fake.file(path));
    return files;
}

// What the program writes to stderr while it is installed: Qt's warnings, among them the network
// layer's complaint about a reply given two errors. The offscreen platform's notes on window
// features it lacks are no part of the program's output on a real screen.
class StderrRecorder
{
public:
    StderrRecorder()
    {
        current = this;
        previous = qInstallMessageHandler(&StderrRecorder::handle);
    }
    ~StderrRecorder()
    {
        qInstallMessageHandler(previous);
        current = nullptr;
    }
    StderrRecorder(const StderrRecorder&) = delete;
    StderrRecorder& operator=(const StderrRecorder&) = delete;
    QStringList said;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (current && type != QtDebugMsg && type != QtInfoMsg
            && !text.startsWith(QLatin1String("This plugin does not support")))
            current->said.append(text);
        if (previous)
            previous(type, context, text);
    }
    static StderrRecorder* current;
    static QtMessageHandler previous;
};
StderrRecorder* StderrRecorder::current = nullptr;
QtMessageHandler StderrRecorder::previous = nullptr;

// A cut where the collection file inside the stream ends: the header read has all it wants at the
// moment the connection closes.
constexpr int kCutWhereTheHeaderEnds = -2;
} // namespace

void tst_CloudFailures::eachFailureSaysItsCause_data()
{
    QTest::addColumn<QString>("command"); // "import": list only; "import+download": also Import a row; "send"
    QTest::addColumn<QString>("request"); // the request that fails; "" when no service answers at all
    QTest::addColumn<int>("passing");     // requests of that name that pass before it
    QTest::addColumn<FakeDropbox::Fault>("fault");
    QTest::addColumn<QStringList>("seen"); // the windows shown when the manager opens and when the request arrives
    QTest::addColumn<QString>("message");

    FakeDropbox::Fault silent;
    silent.withhold = true;
    FakeDropbox::Fault failing;
    failing.status = 500;
    FakeDropbox::Fault broken;
    broken.body = "{\"contents\": [{\"path\": ";
    FakeDropbox::Fault cut;
    cut.cutAfter = 200; // inside the collection file, after the header part the Import reads first
    FakeDropbox::Fault cutAtHeader;
    cutAtHeader.cutAfter = kCutWhereTheHeaderEnds;
    cutAtHeader.times = 2; // the header read, and the download that follows it
    // A chunk's answer of a known length, of which the connection brings the first bytes only.
    FakeDropbox::Fault cutAnswer;
    cutAnswer.body = "{\"upload_id\": \"upl1\", \"offset\": 5, \"expires\": \"Sat, 01 Jan 2000 00:00:00 +0000\"}";
    cutAnswer.cutAfter = 10;
    const QString listing = QStringLiteral("manager:Listing the Dropbox folder...");
    const QString notListed = QStringLiteral("The Dropbox folder could not be listed: ");
    const QString serverError = QStringLiteral("the service answered with an error (HTTP 500 Internal Server Error: fault).");
    const QString sending = QStringLiteral("progress:Uploading...|Uploading...");
    const QString notSent = QStringLiteral("The collection could not be sent to Dropbox: ");

    QTest::newRow("listing stalled") << "import" << "metadata" << 0 << silent << QStringList{listing, listing}
                                     << notListed + "the service gave no answer within 30 s.";
    QTest::newRow("listing refused") << "import" << "" << 0 << FakeDropbox::Fault() << QStringList{listing}
                                     << notListed + "the network failed (Connection refused).";
    QTest::newRow("listing answered 500") << "import" << "metadata" << 0 << failing << QStringList{listing, listing}
                                          << notListed + serverError;
    QTest::newRow("listing with broken JSON") << "import" << "metadata" << 0 << broken << QStringList{listing, listing}
                                              << notListed + "its answer could not be read.";
    // %1 and %2: the bytes of the stream sent and its whole length.
    const QString downloadCut = QStringLiteral(
        "The collection could not be downloaded from Dropbox: the network failed (Answer ended after %1 of %2 bytes).");
    QTest::newRow("download cut short")
        << "import+download" << "files" << 1 << cut
        << QStringList{listing, "manager + progress:Downloading...|Downloading"} << downloadCut;
    QTest::newRow("download cut where the header part ends")
        << "import+download" << "files" << 0 << cutAtHeader
        << QStringList{listing, "manager + progress:Downloading...|Get info"} << downloadCut;
    QTest::newRow("send answer cut short")
        << "send" << "chunked_upload" << 0 << cutAnswer << QStringList{sending}
        << notSent + QStringLiteral("the network failed (Answer ended after 10 of %1 bytes).").arg(cutAnswer.body.size());
    QTest::newRow("send answered 500") << "send" << "chunked_upload" << 0 << failing << QStringList{sending}
                                       << notSent + serverError;
    QTest::newRow("send stalled") << "send" << "metadata" << 0 << silent << QStringList{sending}
                                  << notSent + "the service gave no answer within 30 s.";
}

// Every failure of the cloud commands shows its window at once and names its cause; neither the
// collection on disk nor the copy in the cloud changes, and nothing goes to stderr.
void tst_CloudFailures::eachFailureSaysItsCause()
{
    QFETCH(QString, command);
    QFETCH(QString, request);
    QFETCH(int, passing);
    QFETCH(FakeDropbox::Fault, fault);
    QFETCH(QStringList, seen);
    QFETCH(QString, message);
    FakeDropbox fake;
    DocumentFixture f;
    CCollector* c = f.collector;
    QVERIFY(RestoreFixture::startService(fake, c->appSettings));
    f.openWithTitles({QStringLiteral("Silver Dollar 1921"), QStringLiteral("Gold Sovereign")});
    const QByteArray collection = DocumentFixture::bytes(f.path());
    const QByteArray stream = RestoreFixture::streamOf(QStringLiteral("Coins.zr"), collection,
                                                       {{"img00000001.jpg", QByteArray(500, 'p')}});
    fake.putFile(QStringLiteral("/Dumarovistelle/Coins_Coins_77.zrsync"), stream);
    if (fault.cutAfter == kCutWhereTheHeaderEnds) // magic, file name, file
        fault.cutAfter = 4 + 4 + 2 * QStringLiteral("Coins.zr").size() + 4 + collection.size();
    if (request == QLatin1String("files") && fault.cutAfter >= 0)
        message = message.arg(fault.cutAfter).arg(stream.size());
    // The place of the open collection's own stream, which a failed send must leave alone.
    const CDataFile* open = c->dataFile;
    fake.putFile(QStringLiteral("/Dumarovistelle/%1_%2_%3.zrsync")
                     .arg(QString(open->doc.name).remove(QLatin1Char(' ')),
                          QString(open->doc.title).replace(QRegularExpression(QStringLiteral("[^\\w]+")), QStringLiteral("_")),
                          open->doc.uniqueId),
                 "the copy sent earlier");
    QTcpServer closed;
    if (request.isEmpty()) {
        // A port that nobody listens on any more: the connection is refused.
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        c->appSettings->namedValues.insert(QStringLiteral("dropbox.apiHost"), QStringLiteral("127.0.0.1:%1").arg(port));
    }
    for (int i = 0; i < passing; ++i)
        fake.addFault(request, FakeDropbox::Fault());
    if (!request.isEmpty())
        fake.addFault(request, fault);
    if (fault.withhold)
        CNetWait::setTimeScale(0.01); // only the unanswered request waits for the 30 s limit

    const QString openPath = f.path();
    const QString docs = CAppSettings::getDefaultDocFolder(QString());
    const auto localBefore = RestoreFixture::snapshot(f.folders.path(QStringLiteral("docs")));
    const auto documentsBefore = RestoreFixture::snapshot(docs);
    const auto remoteBefore = remoteFiles(fake);

    QStringList windows;
    int arrived = 0;
    connect(&fake.server(), &LocalHttpServer::requestReceived, this, [&] {
        if (FakeDropbox::requestName(fake.server().requests().last().path) == request && arrived++ == passing)
            windows << visibleWindows();
    });
    DocBoxes boxes;
    boxes.answers = QStringList{QStringLiteral("Yes")};
    boxes.otherDialog = [&](QDialog* dialog) {
        if (auto* host = qobject_cast<CDropBoxManagerDlgWin*>(dialog)) {
            host->show();
            windows << visibleWindows();
            CDropBoxManagerDlg* d = host->dropBoxManagerDlg;
            [&] { QTRY_VERIFY(!d->isListing()); }();
            if (command == QLatin1String("import+download")) {
                const QList<QStandardItem*> found = d->rows->findItems(QStringLiteral("_77.zrsync"), Qt::MatchEndsWith);
                [&] { QVERIFY(!found.isEmpty()); }();
                const QModelIndex row = found.value(0) ? found.first()->index() : QModelIndex();
                d->grid->setCurrentIndex(row);
                emit d->grid->clicked(row);
                d->importButton->click();
            }
            host->close();
        } else if (auto* place = qobject_cast<CNewFileDlgWin*>(dialog)) {
            place->newFileDlg->createButton->click();
        } else {
            dialog->close();
        }
        return 0;
    };
    StderrRecorder stderrOutput;
    if (command == QLatin1String("send"))
        c->OnSendDropBox();
    else
        c->actImportDropbox->trigger();
    // The command's windows and their network objects are gone with it; what they had queued was
    // delivered inside it or went with them.
    QCoreApplication::processEvents();
    const QString printed = stderrOutput.said.join(QLatin1Char('\n'));

    QCOMPARE(windows, seen);
    QStringList said = boxes.texts();
    if (command != QLatin1String("send"))
        QCOMPARE(said.takeFirst(), QStringLiteral("Your current database will be overwritten!\r\n"
                                                  "Would you like to proceed with previous DB restoration?"));
    QCOMPARE(said, QStringList{message});
    QCOMPARE(f.path(), openPath);
    QCOMPARE(RestoreFixture::snapshot(f.folders.path(QStringLiteral("docs"))), localBefore);
    QCOMPARE(RestoreFixture::snapshot(docs), documentsBefore);
    QCOMPARE(remoteFiles(fake), remoteBefore);
    QVERIFY(!c->autosaveSuspended);
    QCOMPARE(printed, QString());
}

QTEST_MAIN(tst_CloudFailures)
#include "tst_cloudfailures.moc"
