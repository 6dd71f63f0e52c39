/*
 * Installs handlers for five fault signals that write a plain-text crash report (signal, code,
 * fault address, backtrace) to a path fixed at installation, then either exit with
 * CrashHandler::crashExitStatus or hand the signal back to the system's default action.
 * CrashHandler is a function-static singleton. Init creates the single ReportFileBackend, which
 * sets up an alternate signal stack and saves the previous signal actions so that its destructor
 * can restore them. writeMinidump writes a report on demand and passes it to DumpCallback, which
 * reads the file back and sends it over TCP when a report host is set.
 */
#include "crashhandler.h"

#include <QByteArray>
#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QUuid>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace Breakpad {

// Stays null until Init runs and also serves as the "installed" flag, so a second Init with
// another path is ignored.
CrashReportBackend* CrashHandlerPrivate::pHandler = nullptr;
bool CrashHandlerPrivate::bReportCrashesToSystem = false;
QString CrashHandlerPrivate::reportHost;
// Used only when reportHost is non-empty.
quint16 CrashHandlerPrivate::reportPort = 80;

namespace {

// Signals outside this list print as "none"; writeReportNow passes 0, which gives "signal 0 none".
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalCount = int(sizeof(kSignals) / sizeof(kSignals[0]));
constexpr int kMaxFrames = 64;
// DumpCallback refuses a larger file outright rather than sending part of it.
constexpr qint64 kMaxReportBytes = 16 * 1024 * 1024;
// Applies to each wait separately, so connecting, each write step and disconnecting can each take
// this long.
constexpr int kNetWaitMs = 30000;

// Everything the signal handler needs is prepared at installation: in a crashed process only
// open, write, close, backtrace and the signal calls run.
char reportPath[4096];
// Handlers are installed with SA_ONSTACK, so a fault caused by stack overflow still has room to
// run the handler.
char* altStack = nullptr;
struct sigaction previousActions[kSignalCount];
// Set on the first entry; a fault raised while a report is being written goes straight to the
// default action instead of recursing.
volatile sig_atomic_t handling = 0;

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "none";
    }
}

bool writeAll(int fd, const char* text, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, text, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text += n;
        length -= size_t(n);
    }
    return true;
}

bool writeText(int fd, const char* text)
{
    return writeAll(fd, text, strlen(text));
}

// Decimal or hexadecimal digits without the C library's formatting, which is not signal-safe.
bool writeNumber(int fd, unsigned long long value, unsigned base)
{
    // Digits are collected lowest first and reversed into out. For example, 255 in base 16 gives
    // "ff" and is written as "0xff"; the do-loop runs at least once, so 0 prints "0" or "0x0".
    char digits[32];
    int n = 0;
    do {
        const unsigned d = unsigned(value % base);
        digits[n++] = char(d < 10 ? '0' + d : 'a' + d - 10);
        value /= base;
    } while (value > 0 && n < int(sizeof(digits)));
    char out[34];
    int k = 0;
    if (base == 16) {
        out[k++] = '0';
        out[k++] = 'x';
    }
    while (n > 0)
        out[k++] = digits[--n];
    return writeAll(fd, out, size_t(k));
}

bool writeSignedNumber(int fd, long long value)
{
    if (value < 0)
        return writeText(fd, "-") && writeNumber(fd, 0ULL - (unsigned long long)value, 10);
    return writeNumber(fd, (unsigned long long)value, 10);
}

// The report: signal, code, fault address and the stack, never any memory of the process.
bool writeReport(const char* path, int sig, int code, const void* address)
{
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Each write comes before `&& ok`, so later fields are still attempted after an earlier
    // failure and ok records whether any write failed.
    bool ok = writeText(fd, "Crash report\nsignal ");
    ok = writeSignedNumber(fd, sig) && ok;
    ok = writeText(fd, " ") && ok;
    ok = writeText(fd, signalName(sig)) && ok;
    ok = writeText(fd, "\ncode ") && ok;
    ok = writeSignedNumber(fd, code) && ok;
    ok = writeText(fd, "\naddress ") && ok;
    ok = writeNumber(fd, (unsigned long long)(quintptr)address, 16) && ok;
    ok = writeText(fd, "\nstack\n") && ok;
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    // Writes the symbol lines straight to fd without allocating; its result is not folded into ok.
    backtrace_symbols_fd(frames, count, fd);
    ok = ::close(fd) == 0 && ok;
    return ok;
}

// The signal is blocked while its own handler runs, so the default action is restored and the
// signal unblocked before raise delivers it with the original number.
void restoreDefaultAndRaise(int sig)
{
    struct sigaction dfl;
    memset(&dfl, 0, sizeof(dfl));
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(sig);
    // A fault signal raised by hand may be ignored by nothing; should it return, end here.
    _exit(128 + sig);
}

void crashSignalHandler(int sig, siginfo_t* info, void*)
{
    // The second entry skips the report entirely.
    if (handling)
        restoreDefaultAndRaise(sig);
    handling = 1;
    bool written = false;
    if (FilterCallback(nullptr))
        written = writeReport(reportPath, sig, info ? info->si_code : 0, info ? info->si_addr : nullptr);
    // The rule of DumpCallback, without its sending: an unwritten report leaves the crash to the
    // system; a written one counts as handled unless the system should see it too.
    const bool handled = written;
    // _exit skips atexit handlers and destructors, which must not run in a crashed process.
    if (handled && !CrashHandlerPrivate::bReportCrashesToSystem)
        _exit(CrashHandler::crashExitStatus);
    restoreDefaultAndRaise(sig);
}

QString newReportId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

class ReportFileBackend : public CrashReportBackend
{
public:
    explicit ReportFileBackend(const QString& dumpPath)
        : folder(QDir::cleanPath(dumpPath))
    {
        prepareCrashPath();
        // The first call loads the unwinder; later calls inside a crash then allocate nothing.
        void* frames[4];
        backtrace(frames, 4);

        // SIGSTKSZ can be small; backtrace needs at least 64 KiB.
        const size_t stackSize = size_t(qMax<long>(SIGSTKSZ, 64 * 1024));
        altStack = new char[stackSize];
        stack_t ss;
        memset(&ss, 0, sizeof(ss));
        ss.ss_sp = altStack;
        ss.ss_size = stackSize;
        sigaltstack(&ss, nullptr);

        struct sigaction action;
        memset(&action, 0, sizeof(action));
        action.sa_sigaction = crashSignalHandler;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        // The old actions are kept so the destructor can put them back.
        for (int i = 0; i < kSignalCount; ++i)
            sigaction(kSignals[i], &action, &previousActions[i]);
    }

    ~ReportFileBackend() override
    {
        for (int i = 0; i < kSignalCount; ++i)
            sigaction(kSignals[i], &previousActions[i], nullptr);
    }

    bool writeReportNow(QString& dumpDir, QString& reportId) override
    {
        dumpDir = folder;
        reportId = newReportId();
        // Each manual report gets a fresh id, leaving reportPath reserved for a real crash.
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + reportId + QStringLiteral(".dmp"));
        return writeReport(path.constData(), 0, 0, nullptr);
    }

private:
    void prepareCrashPath()
    {
        // The path is built here because QString and UUID work allocates memory, which the signal
        // handler must not do.
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + newReportId() + QStringLiteral(".dmp"));
        // Rejects a path of 4096 bytes or more, since reportPath must also hold the terminating
        // zero.
        if (size_t(path.size()) >= sizeof(reportPath)) {
            reportPath[0] = '\0';
            return;
        }
        memcpy(reportPath, path.constData(), size_t(path.size()) + 1);
    }

    QString folder;
};

} // namespace

void CrashHandlerPrivate::InitCrashHandler(const QString& dumpPath)
{
    if (pHandler)
        return;
    pHandler = new ReportFileBackend(dumpPath);
}

CrashHandler::CrashHandler()
    : d(new CrashHandlerPrivate)
{
}

CrashHandler::~CrashHandler()
{
    // Deleting the backend restores the earlier signal actions; this runs during static
    // destruction.
    delete d;
    delete CrashHandlerPrivate::pHandler;
    CrashHandlerPrivate::pHandler = nullptr;
}

CrashHandler* CrashHandler::instance()
{
    static CrashHandler globalHandler;
    return &globalHandler;
}

void CrashHandler::Init(const QString& dumpPath)
{
    d->InitCrashHandler(dumpPath);
}

void CrashHandler::setReportCrashesToSystem(bool report)
{
    CrashHandlerPrivate::bReportCrashesToSystem = report;
}

void CrashHandler::setReportServer(const QString& host, quint16 port)
{
    CrashHandlerPrivate::reportHost = host;
    CrashHandlerPrivate::reportPort = port;
}

bool CrashHandler::writeMinidump()
{
    if (!CrashHandlerPrivate::pHandler) {
        qWarning("BreakpadQt: writeMinidump() failed.");
        return false;
    }
    QString dumpDir;
    QString reportId;
    const bool written = CrashHandlerPrivate::pHandler->writeReportNow(dumpDir, reportId);
    if (written)
        qDebug("BreakpadQt: writeMinidump() successed.");
    else
        qWarning("BreakpadQt: writeMinidump() failed.");
    // Called whether or not the write succeeded; the outcome is passed through as succeeded.
    DumpCallback(QFile::encodeName(dumpDir).constData(), reportId.toLatin1().constData(), nullptr, written);
    return written;
}

bool FilterCallback(void*)
{
    return true;
}

bool DumpCallback(const char* dumpDir, const char* minidumpId, void*, bool succeeded)
{
    const bool toSystem = CrashHandlerPrivate::bReportCrashesToSystem;
    const QString path = QFile::decodeName(dumpDir) + QLatin1Char('/') + QString::fromLatin1(minidumpId)
                         + QStringLiteral(".dmp");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxReportBytes) {
        qDebug("DumpCallBack crash not open file");
        return false;
    }
    const QByteArray data = file.read(kMaxReportBytes);
    file.close();

    const QString host = CrashHandlerPrivate::reportHost;
    if (!host.isEmpty()) {
        QByteArray block;
        QDataStream out(&block, QIODevice::WriteOnly);
        // Writes a qint64 length followed by the QByteArray, which carries its own quint32 length,
        // so the receiver reads the size twice.
        out.setVersion(QDataStream::Qt_4_8);
        out << qint64(data.size()) << data;
        QTcpSocket socket;
        socket.connectToHost(host, CrashHandlerPrivate::reportPort);
        if (socket.waitForConnected(kNetWaitMs)) {
            socket.write(block);
            // Keeps waiting until everything is flushed or a wait fails or times out.
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kNetWaitMs)) {
            }
            const bool sent = socket.bytesToWrite() == 0;
            socket.disconnectFromHost();
            if (socket.state() != QAbstractSocket::UnconnectedState)
                socket.waitForDisconnected(kNetWaitMs);
            qDebug() << "DumpCallBack sent" << block.size() << "bytes:" << sent;
        } else {
            qDebug() << "DumpCallBack no connection:" << socket.errorString();
        }
    }
    // The outcome of sending never affects the result; with system reporting on, the result is the
    // write's success, otherwise true.
    return toSystem ? succeeded : true;
}

} // namespace Breakpad
