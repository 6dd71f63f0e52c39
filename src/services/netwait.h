#pragma once

#include <QString>
#include <QtGlobal>

class QNetworkReply;
class QObject;

// The one way the program waits for the network on the GUI thread: a local event loop ended by
// the awaited event or by a timer. Every time-out passes through one time scale so that tests can
// run the real waiting paths in milliseconds instead of seconds.
class CNetWait
{
public:
    enum Outcome {
        Succeeded = 0, // finished without error with an HTTP 2xx status
        Failed,        // finished, but with a network error or a status outside 2xx
        TimedOut       // not finished in time; the reply was aborted
    };

    // Waits until the reply has finished or timeoutMs (scaled) has passed; a reply still running
    // then is aborted, so that nothing arrives later. A null reply fails at once.
    static Outcome waitReply(QNetworkReply* reply, int timeoutMs);
    // The same, true only for Succeeded.
    static bool waitOk(QNetworkReply* reply, int timeoutMs) { return waitReply(reply, timeoutMs) == Succeeded; }
    // True when the reply finished without a network error and with an HTTP status 2xx.
    static bool replySucceeded(const QNetworkReply* reply);
    // What a server sends is held in memory: a reply that announces or delivers more than maxBytes
    // is aborted, and replyTooLarge says so afterwards.
    static void boundReply(QNetworkReply* reply, qint64 maxBytes);
    static bool replyTooLarge(const QNetworkReply* reply);
    // Why a finished reply did not succeed, in a few words for a message: too large, the HTTP
    // status with its reason phrase, or the network layer's error text. Empty for a success.
    static QString failureText(const QNetworkReply* reply);

    // Waits until the sender emits the signal (given as SIGNAL(name(args))) or timeoutMs (scaled)
    // has passed; true when the signal came. A null sender returns false at once.
    static bool waitSignal(const QObject* sender, const char* signal, int timeoutMs);

    // Factor applied to every time-out of the program's network waits and of the script time
    // limit; 1.0 in the program, lowered by tests.
    static double timeScale();
    static void setTimeScale(double scale);
    static int scaled(int ms);

    // Waits in progress (nested waits count each) and the total time spent waiting so far, so that
    // a caller measuring its own running time can leave network waits out.
    static int activeWaits();
    static qint64 totalWaitedMs();
};
