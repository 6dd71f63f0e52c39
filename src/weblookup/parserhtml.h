#pragma once

#include "scriptstruct.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QScriptProgram>
#include <QScriptValue>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWebElement>

class QNetworkReply;
class QScriptEngine;
class QWebFrame;
class QWebPage;

// Loads one web page off-screen and lets a part of the current parser walk its document with CSS
// selectors; the part hands back result records (a search) or one item's fields (a detail) with
// setRequest. Scripts reach it as "PTools" through a wrapper that shows only the script members.
//
// Every request ends in one signal: a page that could not be had (no connection, an HTTP error,
// no answer in time, an answer past the size bound) runs no part and says why, and a part that
// hands nothing back (it threw, ran out of time, never called setRequest) says that too, so that
// no request is left waiting for an answer that will never come.
class ParserHtml : public QObject
{
    Q_OBJECT
public:
    // A page that has not loaded after this long (scaled like every network wait) is given up.
    static constexpr int PageTimeoutMs = 30000;

    explicit ParserHtml(QObject* parent = nullptr);
    ~ParserHtml() override;

    void setType(REQUEST_TYPE type) { m_requestType = type; }
    int requestType() const { return m_requestType; }
    // Loads the page (an already encoded address) and runs the part when it has loaded; nothing
    // while no request type was set, nor for an address the web access rule refuses.
    void setPage(const QString& url, const scriptStruct& parser, int section, int part);
    // Ends a load under way without a signal: nobody waits for its answer any more.
    void stop();

    // Script members.
    int findAllElements(const QString& tag, const QString& atr = QString(), const QString& atrValue = QString());
    int findAllElements(int id, int subId, const QString& tag, const QString& atr = QString(),
                        const QString& atrValue = QString());
    QStringList getElements(int id, int subId, const QString& tag, const QString& atr = QString(),
                            const QString& atrValue = QString());
    QString getAtribute(int id, int subId, const QString& tag, const QString& atr);
    void arrRemoveLast();
    void setRequest(const QVariant& value);

    QWebPage* page() const { return m_page; }
    QScriptEngine* engine() const { return m_engine; }
    int levelCount() const { return m_levels.size(); }

signals:
    void finishParserCommon(QList<QMap<QString, QString>> records);
    void finishParserDetail(QMap<QString, QString> record);
    // The page could not be had; reason says why in a few words. No part ran.
    void pageFailed(QString reason);
    // The part ran on the page but handed nothing back.
    void nothingDelivered();

private slots:
    void loadFinish(bool ok);

private:
    void noteReply(QNetworkReply* reply);
    void giveUp();
    // Why the load that just finished failed; a null text when it did not.
    QString loadFailure(bool ok) const;

    bool callScript(int section, int part);
    const QWebElement* element(int id, int subId) const;
    static QList<QWebElement> filtered(const QList<QWebElement>& found, const QString& atr,
                                       const QString& atrValue);

    QWebPage* m_page;
    QWebFrame* m_frame;
    int m_requestType = -1;
    QList<QList<QWebElement>> m_levels;
    scriptStruct m_parser;
    QScriptEngine* m_engine;
    QScriptValue m_tools;
    int m_section = -1;
    int m_part = -1;
    bool m_replacing = false;
    bool m_stopped = false;
    QHash<QPair<int, int>, QScriptProgram> m_programs;
    // The outcome of each reply the main frame got for the running request, by address: empty for
    // a success, else the reason it failed.
    QHash<QUrl, QString> m_replies;
    QTimer m_timeout;
    bool m_timedOut = false;
    bool m_delivered = false;
};
