#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

class QWebPage;

// The network access manager of the web look-up. Addresses come from downloaded scripts and web
// pages, so only http and https addresses with a host are sent; any other request (file:, qrc:,
// data:, ftp: ...) gets a reply that has already failed, and nothing outside the network is read.
class CWebAccessManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    explicit CWebAccessManager(QObject* parent = nullptr);

    // Prepares an off-screen page that only reads the HTML a site serves: it runs no code of its
    // own, opens nothing, loads no pictures, keeps no storage and reaches no address outside http
    // and https (through a manager of this kind that the page owns, which it returns).
    static CWebAccessManager* makeReadOnly(QWebPage* page);

    static bool isAllowed(const QUrl& url);
    // Replies of this manager past this many bytes are cut off (CNetWait::replyTooLarge); 0 bounds
    // nothing. A search of twenty rows or an item's details is some kilobytes; the web engine lays
    // out a reply of one long line in one piece, so an answer at the bound holds the window for
    // under a second, and one of 4 MB for several.
    void setReplyLimit(qint64 bytes) { m_replyLimit = bytes; }
    static constexpr qint64 MaxAnswerBytes = 1024 * 1024;
    // An address as it may appear in the debug log: scheme, host, port and path, never the query,
    // the fragment or user information, which can carry keys and signatures.
    static QString logText(const QUrl& url);
    static QString logText(const QString& address);

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData = nullptr) override;

private:
    qint64 m_replyLimit = 0;
};

// A reply that fails at once with ProtocolUnknownError; it announces the failure through the
// event loop, as real replies do.
class CRefusedReply : public QNetworkReply
{
    Q_OBJECT
public:
    CRefusedReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request, QObject* parent);

    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
};
