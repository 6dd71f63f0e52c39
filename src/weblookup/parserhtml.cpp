/*
 * Loads one page at a time into an off-screen web page through a read-only access manager, notes
 * the outcome of each main-frame reply, and stops the load when a timer runs out. When the load
 * ends, it runs the chosen part of the parser script. The part walks the document through the
 * PTools wrapper and hands back records with setRequest. Elements the part has found are kept as a
 * stack of levels, addressed by level (id) and position within the level (subId). Compiled parts
 * are cached by section and part.
 */
#include "parserhtml.h"

#include "netwait.h"
#include "scriptrunner.h"
#include "webaccessmanager.h"

#include <QNetworkReply>
#include <QScriptEngine>
#include <QWebElementCollection>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

namespace {

// What scripts see as "PTools": exactly the page parser's script members.
class ParserHtmlTools : public QObject
{
    Q_OBJECT
public:
    // Parented to the parser, so the wrapper is deleted with it and m_p never outlives its target.
    explicit ParserHtmlTools(ParserHtml* parser)
        : QObject(parser)
        , m_p(parser)
    {
    }
    Q_INVOKABLE int findAllElements(QString tag, QString atr = QString(), QString atrValue = QString())
    {
        return m_p->findAllElements(tag, atr, atrValue);
    }
    // Searches inside an element found earlier and pushes the matches as a new level, where the
    // one-tag overload clears all levels.
    Q_INVOKABLE int findAllElements(int id, int subId, QString tag, QString atr = QString(),
                                    QString atrValue = QString())
    {
        return m_p->findAllElements(id, subId, tag, atr, atrValue);
    }
    Q_INVOKABLE QStringList getElements(int id, int subId, QString tag, QString atr = QString(),
                                        QString atrValue = QString())
    {
        return m_p->getElements(id, subId, tag, atr, atrValue);
    }
    Q_INVOKABLE QString getAtribute(int id, int subId, QString tag, QString atr)
    {
        return m_p->getAtribute(id, subId, tag, atr);
    }
    Q_INVOKABLE void arrRemoveLast() { m_p->arrRemoveLast(); }
    Q_INVOKABLE void setRequest(QVariant value) { m_p->setRequest(value); }

private:
    ParserHtml* m_p;
};

} // namespace

ParserHtml::ParserHtml(QObject* parent)
    : QObject(parent)
    , m_page(new QWebPage(this))
    , m_frame(m_page->mainFrame())
    , m_engine(new QScriptEngine(this))
{
    // Every reply of the page, including pictures and style sheets, reaches noteReply, which
    // filters them.
    CWebAccessManager* manager = CWebAccessManager::makeReadOnly(m_page);
    manager->setReplyLimit(CWebAccessManager::MaxAnswerBytes);
    connect(manager, &QNetworkAccessManager::finished, this, &ParserHtml::noteReply);

    // Scripts get the wrapper, not the parser, so they can call only the members it forwards.
    m_tools = CScriptRunner::installTools(m_engine, new ParserHtmlTools(this));
    CScriptRunner::prepareEngine(m_engine);

    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &ParserHtml::giveUp);
    connect(m_frame, &QWebFrame::loadFinished, this, &ParserHtml::loadFinish);
}

ParserHtml::~ParserHtml() = default;

void ParserHtml::setPage(const QString& url, const scriptStruct& parser, int section, int part)
{
    // -1 means setType was never called, so there is no way to tell how setRequest should shape
    // the answer.
    if (m_requestType == -1)
        return;
    const QUrl address = QUrl::fromEncoded(url.toUtf8());
    if (!CWebAccessManager::isAllowed(address))
        return;
    m_parser = parser;
    m_section = section;
    m_part = part;
    m_stopped = false;
    // A load still under way ends, as failed, inside the call that replaces it; that end belongs
    // to the superseded request, and running the new part then would fill the list from a page
    // that is not the new answer.
    m_replacing = true;
    m_frame->load(address);
    m_replacing = false;
    // Outcomes noted so far belong to the load that was replaced.
    m_replies.clear();
    m_timedOut = false;
    // Started after load() returns, so the timer belongs to the new load alone.
    m_timeout.start(CNetWait::scaled(PageTimeoutMs));
}

void ParserHtml::noteReply(QNetworkReply* reply)
{
    // Pictures and style sheets of the page do not decide whether the page itself arrived.
    if (!reply || reply->request().originatingObject() != m_frame)
        return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A redirection is no failure: its target is noted when it arrives.
    const bool failed = CNetWait::replyTooLarge(reply) || (status.isValid() && status.toInt() >= 400)
                        || (!status.isValid() && reply->error() != QNetworkReply::NoError);
    // Keyed by the reply's address: each hop of a redirection gets its own entry, and a later
    // reply to the same address overwrites an earlier one.
    m_replies.insert(reply->url(), failed ? CNetWait::failureText(reply) : QString());
}

void ParserHtml::stop()
{
    // The time-out runs exactly while a load is under way.
    if (!m_timeout.isActive())
        return;
    m_timeout.stop();
    // loadFinish will see m_stopped and drop the end of this load; the next setPage clears it.
    m_stopped = true;
    m_page->triggerAction(QWebPage::Stop);
}

void ParserHtml::giveUp()
{
    // Unlike stop, m_stopped stays false, so loadFinish still runs and reports the time-out
    // through loadFailure.
    m_timedOut = true;
    m_page->triggerAction(QWebPage::Stop);
}

QString ParserHtml::loadFailure(bool ok) const
{
    if (m_timedOut)
        return QStringLiteral("No answer in time");
    // The frame's address is the page it shows after any redirection; a load that failed before
    // it showed anything leaves the earlier page's address there, and its own is the requested one.
    auto it = m_replies.constFind(m_frame->url());
    if (it == m_replies.constEnd())
        it = m_replies.constFind(m_frame->requestedUrl());
    if (it != m_replies.constEnd())
        return it.value();
    // No noted reply and ok from the frame counts as success, so a null text is returned.
    return ok ? QString() : QStringLiteral("The page could not be loaded");
}

void ParserHtml::loadFinish(bool ok)
{
    if (m_replacing || m_stopped)
        return;
    m_timeout.stop();
    const QString failure = loadFailure(ok);
    // Cleared before any signal, so a slot that starts a new request at once begins without the
    // old time-out flag.
    m_timedOut = false;
    if (!failure.isEmpty()) {
        emit pageFailed(failure);
        return;
    }
    // setRequest sets this during the run. If callScript refuses bad indices or the part never
    // delivers, the flag stays false.
    m_delivered = false;
    callScript(m_section, m_part);
    if (!m_delivered)
        emit nothingDelivered();
}

bool ParserHtml::callScript(int section, int part)
{
    if (section < 0 || section >= m_parser.sections.size())
        return false;
    const QStringList& parts = m_parser.sections.at(section).parts;
    if (part < 0 || part >= parts.size())
        return false;
    const QPair<int, int> key(section, part);
    auto it = m_programs.find(key);
    // A cached program is recompiled when the parser now holds different text for the same section
    // and part.
    if (it == m_programs.end() || it.value().sourceCode() != parts.at(part))
        it = m_programs.insert(key, QScriptProgram(parts.at(part), QString(), 1));
    CScriptRunner::ensureTools(m_engine, m_tools);
    CScriptRunner::run(m_engine, it.value());
    return true;
}

const QWebElement* ParserHtml::element(int id, int subId) const
{
    // -1 picks the newest level. With no levels it becomes 0, which then fails the range check
    // below.
    if (id == -1)
        id = m_levels.isEmpty() ? 0 : m_levels.size() - 1;
    if (id < 0 || id >= m_levels.size())
        return nullptr;
    const QList<QWebElement>& level = m_levels.at(id);
    if (subId < 0 || subId >= level.size())
        return nullptr;
    // Points into m_levels, so it is valid only until the next push or pop.
    return &level.at(subId);
}

QList<QWebElement> ParserHtml::filtered(const QList<QWebElement>& found, const QString& atr,
                                        const QString& atrValue)
{
    // An empty attribute name means no filter.
    if (atr.isEmpty())
        return found;
    QList<QWebElement> out;
    for (const QWebElement& e : found)
        if (e.attribute(atr) == atrValue)
            out.append(e);
    return out;
}

int ParserHtml::findAllElements(const QString& tag, const QString& atr, const QString& atrValue)
{
    // A page-wide search starts over. For example, 3 matching tags leave exactly one level (id 0)
    // holding 3 elements.
    m_levels.clear();
    const QList<QWebElement> found = filtered(m_frame->findAllElements(tag).toList(), atr, atrValue);
    if (!found.isEmpty())
        m_levels.append(found);
    return found.size();
}

int ParserHtml::findAllElements(int id, int subId, const QString& tag, const QString& atr,
                                const QString& atrValue)
{
    const QWebElement* e = element(id, subId);
    if (!e)
        return 0;
    const QList<QWebElement> found = filtered(e->findAll(tag).toList(), atr, atrValue);
    // An empty result pushes no level, so the part must check the returned count before it
    // addresses a new id.
    if (!found.isEmpty())
        m_levels.append(found);
    return found.size();
}

QStringList ParserHtml::getElements(int id, int subId, const QString& tag, const QString& atr,
                                    const QString& atrValue)
{
    const QWebElement* e = element(id, subId);
    if (!e)
        return QStringList();
    QStringList texts;
    for (const QWebElement& m : filtered(e->findAll(tag).toList(), atr, atrValue))
        texts.append(m.toPlainText());
    return texts;
}

QString ParserHtml::getAtribute(int id, int subId, const QString& tag, const QString& atr)
{
    const QWebElement* e = element(id, subId);
    if (!e)
        return QString();
    // Only the first match inside the element is read; a null result gives a null text.
    const QWebElement first = e->findFirst(tag);
    return first.isNull() ? QString() : first.attribute(atr);
}

void ParserHtml::arrRemoveLast()
{
    // Pops the newest level, undoing the push of the last search that found something.
    if (!m_levels.isEmpty())
        m_levels.removeLast();
}

void ParserHtml::setRequest(const QVariant& value)
{
    m_delivered = true;
    // For a list request, each array element becomes one record of text values; any other value
    // becomes a single detail record.
    if (m_requestType == REQUEST_LIST) {
        QList<QMap<QString, QString>> records;
        for (const QVariant& element : value.toList()) {
            QMap<QString, QString> record;
            const QVariantMap map = element.toMap();
            for (auto it = map.constBegin(); it != map.constEnd(); ++it)
                record.insert(it.key(), it.value().toString());
            records.append(record);
        }
        emit finishParserCommon(records);
    } else {
        QMap<QString, QString> record;
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            record.insert(it.key(), it.value().toString());
        emit finishParserDetail(record);
    }
}

#include "parserhtml.moc"
