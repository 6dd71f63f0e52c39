/*
 * Blocks a caller on a network reply or a signal by running a local event loop with a time-out,
 * and tallies the time spent waiting. Every time-out passes through scaled(), so setTimeScale
 * stretches or shrinks all waits at once. boundReply and replyTooLarge cooperate through a
 * property on the reply: the first marks and aborts an oversized download, the second reads the
 * mark. failureText turns a reply's state into a short untranslated reason.
 */
#include "netwait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace {

// Multiplier for every time-out; setTimeScale keeps it positive.
double g_timeScale = 1.0;
int g_activeWaits = 0;
qint64 g_totalWaitedMs = 0;
QElapsedTimer g_outerWait; // runs while the outermost wait runs

// Counts a wait while it runs; nested waits add their time only once, at the outermost level.
class WaitScope
{
public:
    WaitScope()
    {
        if (g_activeWaits++ == 0)
            g_outerWait.start();
    }
    ~WaitScope()
    {
        if (--g_activeWaits == 0)
            g_totalWaitedMs += g_outerWait.elapsed();
    }
};

// Runs a local loop until quit or the time-out; true when it was quit before the time-out.
bool runLoop(QEventLoop& loop, int timeoutMs)
{
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    // A time-out of 0 or less becomes 0, so the timer fires as soon as the loop processes events.
    timer.start(CNetWait::scaled(timeoutMs));
    // User input stays live: a progress window's Cancel must still work during a download.
    loop.exec();
    return !timedOut;
}

} // namespace

CNetWait::Outcome CNetWait::waitReply(QNetworkReply* reply, int timeoutMs)
{
    if (!reply)
        return Failed;
    if (!reply->isFinished()) {
        WaitScope scope;
        QPointer<QNetworkReply> guard(reply);
        QEventLoop loop;
        // Finishing, or the reply being destroyed, ends the wait before the time-out.
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QObject::connect(reply, &QObject::destroyed, &loop, &QEventLoop::quit);
        runLoop(loop, timeoutMs);
        // The reply was deleted while waiting and must not be touched.
        if (!guard)
            return Failed;
        // Still unfinished means the time-out ended the loop; the reply is aborted before
        // returning.
        if (!reply->isFinished()) {
            reply->abort();
            return TimedOut;
        }
    }
    // An already finished reply skips the loop and is judged at once.
    return replySucceeded(reply) ? Succeeded : Failed;
}

bool CNetWait::replySucceeded(const QNetworkReply* reply)
{
    if (!reply || !reply->isFinished() || reply->error() != QNetworkReply::NoError)
        return false;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A missing status code counts as failure even with NoError.
    if (!status.isValid())
        return false;
    const int code = status.toInt();
    return code >= 200 && code <= 299;
}

namespace {
const char kTooLargeProperty[] = "zrReplyTooLarge";
} // namespace

void CNetWait::boundReply(QNetworkReply* reply, qint64 maxBytes)
{
    if (!reply)
        return;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        // The flag makes the abort happen once, although progress signals may keep arriving. A
        // total of -1, meaning unknown size, leaves the received count to decide.
        if ((received > maxBytes || total > maxBytes) && !reply->property(kTooLargeProperty).toBool()) {
            reply->setProperty(kTooLargeProperty, true);
            // Queued: the reply is inside its own signal.
            QMetaObject::invokeMethod(reply, "abort", Qt::QueuedConnection);
        }
    });
}

bool CNetWait::replyTooLarge(const QNetworkReply* reply)
{
    return reply && reply->property(kTooLargeProperty).toBool();
}

QString CNetWait::failureText(const QNetworkReply* reply)
{
    if (!reply)
        return QStringLiteral("No answer");
    // Checked before the other cases, so a size abort reads as too large rather than as stopped.
    if (replyTooLarge(reply))
        return QStringLiteral("The answer is too large");
    if (replySucceeded(reply))
        return QString();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Only a status outside 200 to 299 gives an HTTP text, e.g. 404 with the phrase "Not Found"
    // gives "HTTP 404 Not Found".
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        const QString phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
        return phrase.isEmpty() ? QStringLiteral("HTTP %1").arg(status.toInt())
                                : QStringLiteral("HTTP %1 %2").arg(status.toInt()).arg(phrase);
    }
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return QStringLiteral("The request was stopped");
    return reply->errorString();
}

bool CNetWait::waitSignal(const QObject* sender, const char* signal, int timeoutMs)
{
    if (!sender || !signal)
        return false;
    QEventLoop loop;
    bool came = false;
    // A string-based connect lets any signal be named; if it fails, for example for an unknown
    // signal, the call returns false at once.
    QMetaObject::Connection c = QObject::connect(sender, signal, &loop, SLOT(quit()));
    if (!c)
        return false;
    QObject::connect(sender, &QObject::destroyed, &loop, &QEventLoop::quit);
    WaitScope scope;
    QPointer<const QObject> guard(sender);
    // True only if the signal came in time and the sender still exists; a destroyed sender also
    // quits the loop but yields false.
    came = runLoop(loop, timeoutMs) && guard;
    QObject::disconnect(c);
    return came;
}

double CNetWait::timeScale()
{
    return g_timeScale;
}

void CNetWait::setTimeScale(double scale)
{
    g_timeScale = scale > 0 ? scale : 1.0;
}

int CNetWait::scaled(int ms)
{
    if (ms <= 0)
        return 0;
    // Rounds up and never below 1 ms: 5 ms at scale 0.1 gives 1 and 3 ms at 0.5 gives 2. Products
    // beyond the int range clamp to 2147483647.
    const double v = std::ceil(ms * g_timeScale);
    return v < 1 ? 1 : (v > 2147483647.0 ? 2147483647 : int(v));
}

int CNetWait::activeWaits()
{
    return g_activeWaits;
}

qint64 CNetWait::totalWaitedMs()
{
    // During a wait, adds the outer wait's running time so the total is current.
    return g_activeWaits > 0 ? g_totalWaitedMs + g_outerWait.elapsed() : g_totalWaitedMs;
}
