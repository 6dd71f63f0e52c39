/*
 * Runs the crash handler in real crashing child processes and calls its dump callback directly,
 * then checks the outcome. The child is this same executable started with "--crash-child". It
 * installs the handler, then crashes by a null write, abort or stack overflow, and the parent
 * reads its exit status and any .dmp files in the folder. The callback tests feed a ready-made
 * .dmp file and check the framed bytes a local TCP server receives. The handler is a process-wide
 * singleton, so each in-process test resets the report server and system flag it set.
 */
#include "crashhandler.h"

#include <QtNetwork>
#include <QtTest>

#include <csignal>
#include <cstdlib>
#include <cstring>

// The crash children run this same executable in a crash mode; they crash on purpose, so the
// sanitizers must not see the faults.
namespace {

#if defined(__clang__) || defined(__GNUC__)
// Tells clang and GCC to leave these functions uninstrumented, so the deliberate fault reaches the
// handler as a plain signal.
#define ZR_NO_SANITIZE __attribute__((no_sanitize("address", "undefined")))
#else
#define ZR_NO_SANITIZE
#endif

// Both the pointer and its target are volatile, so the compiler cannot prove the pointer is null
// and drop or fold the write.
volatile int* volatile nullTarget = nullptr;

ZR_NO_SANITIZE void writeThroughNull()
{
    *nullTarget = 1;
}

// Each level keeps a 2048-byte frame, and frame[0] is read after the call returns, so the call
// cannot become a loop and the stack runs out quickly.
ZR_NO_SANITIZE int recurseForever(int depth)
{
    volatile char frame[2048];
    frame[0] = char(depth);
    return recurseForever(depth + 1) + frame[0];
}

// Only the first Init is expected to take effect. A second folder, when given and non-empty,
// checks that a later Init leaves the first one in place. An unknown mode falls through and
// returns 3, which no test accepts as a crash.
int runCrashChild(const char* mode, const char* folder, const char* toSystem, const char* secondFolder)
{
    Breakpad::CrashHandler* hook = Breakpad::CrashHandler::instance();
    hook->Init(QString::fromLocal8Bit(folder));
    if (secondFolder && *secondFolder)
        hook->Init(QString::fromLocal8Bit(secondFolder));
    hook->setReportCrashesToSystem(std::strcmp(toSystem, "system") == 0);
    if (std::strcmp(mode, "null") == 0)
        writeThroughNull();
    else if (std::strcmp(mode, "abort") == 0)
        std::abort();
    else if (std::strcmp(mode, "overflow") == 0)
        return recurseForever(0);
    return 3;
}

QString childSanitizerOptions()
{
    // Switches off the sanitizer's own handling of each fatal signal and its alternate stack, so
    // the handler under test installs and runs its own.
    return QStringLiteral("detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_abort=0:handle_sigill=0:"
                          "handle_sigfpe=0:allow_user_segv_handler=1:use_sigaltstack=0");
}

struct ChildOutcome {
    QProcess::ExitStatus status;
    int code;
    QStringList reports;
};

// Passes five arguments after the program name even when second is empty, so the child sees argc 6
// with an empty argv[5]; runCrashChild treats that as no second folder. A child still running
// after 60 seconds is killed, and whatever .dmp files exist are still collected.
ChildOutcome runChild(const QString& mode, const QString& folder, bool toSystem, const QString& second = QString())
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), childSanitizerOptions());
    env.insert(QStringLiteral("UBSAN_OPTIONS"), QStringLiteral("handle_segv=0:handle_sigbus=0:handle_abort=0"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--crash-child"), mode, folder, toSystem ? QStringLiteral("system") : QStringLiteral("handled"), second});
    ChildOutcome out{QProcess::NormalExit, -1, {}};
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
    }
    out.status = child.exitStatus();
    out.code = child.exitCode();
    out.reports = QDir(folder).entryList({QStringLiteral("*.dmp")}, QDir::Files);
    return out;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class tst_CrashHandler : public QObject
{
    Q_OBJECT

private slots:
    void crashLeavesReport_data();
    void crashLeavesReport();
    void secondInitKeepsFirstFolder();
    void unwritableFolderLeavesCrashToSystem();
    void dumpCallbackSendsTheFile_data();
    void dumpCallbackSendsTheFile();
    void dumpCallbackWithoutHostSendsNothing_data();
    void dumpCallbackWithoutHostSendsNothing();
    void dumpCallbackWithoutFileFails();
};

void tst_CrashHandler::crashLeavesReport_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("toSystem");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");
    QTest::newRow("null write, handled") << "null" << false << int(SIGSEGV) << "SIGSEGV";
    QTest::newRow("null write, to system") << "null" << true << int(SIGSEGV) << "SIGSEGV";
    QTest::newRow("abort, handled") << "abort" << false << int(SIGABRT) << "SIGABRT";
    QTest::newRow("abort, to system") << "abort" << true << int(SIGABRT) << "SIGABRT";
    QTest::newRow("stack overflow, handled") << "overflow" << false << int(SIGSEGV) << "SIGSEGV";
}

void tst_CrashHandler::crashLeavesReport()
{
    QFETCH(QString, mode);
    QFETCH(bool, toSystem);
    QFETCH(int, signal);
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // In handled mode the handler ends the process normally with crashExitStatus. In system mode
    // it lets the signal kill the process, and QProcess reports CrashExit with the signal as the
    // code.
    const ChildOutcome out = runChild(mode, dir.path(), toSystem);
    if (toSystem) {
        QCOMPARE(out.status, QProcess::CrashExit);
        QCOMPARE(out.code, signal);
    } else {
        QCOMPARE(out.status, QProcess::NormalExit);
        QCOMPARE(out.code, Breakpad::CrashHandler::crashExitStatus);
    }
    QCOMPARE(out.reports.size(), 1);
    const QString path = dir.path() + QLatin1Char('/') + out.reports.first();
    const QByteArray report = readAll(path);
    // The report names the signal by number and name, for example "signal <SIGSEGV's number>
    // SIGSEGV" followed by a newline.
    QVERIFY2(report.contains(QStringLiteral("signal %1 %2\n").arg(signal).arg(name).toLatin1()), report.constData());
    const QByteArray stack = report.mid(report.indexOf("stack\n") + 6);
    // At least three frames after the "stack" marker, one of them naming this test binary, show
    // the trace was really walked.
    QVERIFY2(stack.count('\n') >= 3, report.constData());
    QVERIFY2(stack.contains("tst_crashhandler"), report.constData());
    // The report must be readable and writable by its owner alone.
    QCOMPARE(int(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                              | QFileDevice::WriteOther)),
             0);
}

void tst_CrashHandler::secondInitKeepsFirstFolder()
{
    QTemporaryDir first;
    QTemporaryDir second;
    const ChildOutcome out = runChild(QStringLiteral("null"), first.path(), false, second.path());
    QCOMPARE(out.code, Breakpad::CrashHandler::crashExitStatus);
    QCOMPARE(out.reports.size(), 1);
    QVERIFY(QDir(second.path()).entryList(QDir::Files).isEmpty());
}

void tst_CrashHandler::unwritableFolderLeavesCrashToSystem()
{
    QTemporaryDir dir;
    const QString plainFile = dir.path() + QStringLiteral("/plain");
    QFile f(plainFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // The requested folder lies below a regular file, so it can never be created; with nowhere to
    // write, the crash is expected to reach the system even in handled mode.
    const ChildOutcome out = runChild(QStringLiteral("null"), plainFile + QStringLiteral("/below"), false);
    QCOMPARE(out.status, QProcess::CrashExit);
    QCOMPARE(out.code, int(SIGSEGV));
}

void tst_CrashHandler::dumpCallbackSendsTheFile_data()
{
    QTest::addColumn<bool>("toSystem");
    QTest::addColumn<bool>("succeeded");
    QTest::addColumn<bool>("result");
    // The rows expect the callback to return true unless the crash goes to the system and the dump
    // write failed. The file is sent in every row.
    QTest::newRow("handled, write failed") << false << false << true;
    QTest::newRow("to system, written") << true << true << true;
    QTest::newRow("to system, write failed") << true << false << false;
}

void tst_CrashHandler::dumpCallbackSendsTheFile()
{
    QFETCH(bool, toSystem);
    QFETCH(bool, succeeded);
    QFETCH(bool, result);
    QTemporaryDir dir;
    QByteArray content;
    // 7 is odd, so i*7 taken modulo 256 runs through all 256 byte values, and the stream cannot
    // hide mistakes in binary data.
    for (int i = 0; i < 3000; ++i)
        content.append(char(i * 7));
    QFile f(dir.path() + QStringLiteral("/abc.dmp"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();

    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QByteArray received;
    QTcpSocket* peer = nullptr;
    // peer is captured by reference and set before its readyRead is connected, so the inner lambda
    // reads the socket that just connected.
    connect(&server, &QTcpServer::newConnection, [&]() {
        peer = server.nextPendingConnection();
        connect(peer, &QTcpSocket::readyRead, [&]() { received += peer->readAll(); });
    });
    Breakpad::CrashHandler* hook = Breakpad::CrashHandler::instance();
    hook->setReportCrashesToSystem(toSystem);
    hook->setReportServer(QStringLiteral("127.0.0.1"), server.serverPort());
    // The callback blocks on the socket; the server side is served from another thread.
    bool callbackResult = false;
    QThread* sender = QThread::create([&]() {
        callbackResult = Breakpad::DumpCallback(QFile::encodeName(dir.path()).constData(), "abc", nullptr, succeeded);
    });
    sender->start();
    // The QTRY macros spin the event loop while waiting, and that is what delivers newConnection
    // and readyRead to the server here.
    QTRY_VERIFY_WITH_TIMEOUT(sender->isFinished(), 60000);
    delete sender;
    // The frame is an 8-byte qint64 size, then the QByteArray's 4-byte length prefix, then the
    // 3000 bytes themselves.
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 8 + 4 + content.size(), 60000);
    QCOMPARE(callbackResult, result);
    QDataStream in(received);
    in.setVersion(QDataStream::Qt_4_8);
    qint64 size = 0;
    QByteArray bytes;
    in >> size >> bytes;
    QCOMPARE(size, qint64(content.size()));
    QCOMPARE(bytes, content);
    // Resets the singleton so that later tests in this process start with no server and handled
    // mode.
    hook->setReportServer(QString());
    hook->setReportCrashesToSystem(false);
}

void tst_CrashHandler::dumpCallbackWithoutHostSendsNothing_data()
{
    dumpCallbackSendsTheFile_data();
}

void tst_CrashHandler::dumpCallbackWithoutHostSendsNothing()
{
    QFETCH(bool, toSystem);
    QFETCH(bool, succeeded);
    QFETCH(bool, result);
    QTemporaryDir dir;
    QFile f(dir.path() + QStringLiteral("/abc.dmp"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("report");
    f.close();
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    Breakpad::CrashHandler* hook = Breakpad::CrashHandler::instance();
    hook->setReportServer(QString(), server.serverPort());
    hook->setReportCrashesToSystem(toSystem);
    // With an empty host the return value still follows the same rows, but no connection may be
    // opened.
    QCOMPARE(Breakpad::DumpCallback(QFile::encodeName(dir.path()).constData(), "abc", nullptr, succeeded), result);
    // Gives any stray connection attempt 50 ms to arrive before the server is checked.
    QTest::qWait(50);
    QVERIFY(!server.hasPendingConnections());
    hook->setReportCrashesToSystem(false);
}

void tst_CrashHandler::dumpCallbackWithoutFileFails()
{
    QTemporaryDir dir;
    Breakpad::CrashHandler::instance()->setReportCrashesToSystem(false);
    // A missing "missing.dmp" makes the callback fail even though the dump is reported as written.
    QVERIFY(!Breakpad::DumpCallback(QFile::encodeName(dir.path()).constData(), "missing", nullptr, true));
}

int main(int argc, char** argv)
{
    // The crash mode is checked before any QCoreApplication exists, so the child does only what
    // runCrashChild needs before it crashes.
    if (argc >= 5 && std::strcmp(argv[1], "--crash-child") == 0)
        return runCrashChild(argv[2], argv[3], argv[4], argc >= 6 ? argv[5] : nullptr);
    QCoreApplication app(argc, argv);
    tst_CrashHandler test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashhandler.moc"
