#include "parserhtml.h"

#include "scriptrunner.h"
#include "webaccessmanager.h"

#include <QDebug>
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
    explicit ParserHtmlTools(ParserHtml* parser)
        : QObject(parser)
        , m_p(parser)
    {
    }
    Q_INVOKABLE int findAllElements(QString tag, QString atr = QString(), QString atrValue = QString())
    {
        return m_p->findAllElements(tag, atr, atrValue);
    }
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
    CWebAccessManager::makeReadOnly(m_page);

    m_tools = CScriptRunner::installTools(m_engine, new ParserHtmlTools(this));
    CScriptRunner::prepareEngine(m_engine);

    connect(m_frame, &QWebFrame::loadStarted, this, &ParserHtml::loadStart);
    connect(m_frame, &QWebFrame::loadFinished, this, &ParserHtml::loadFinish);
}

ParserHtml::~ParserHtml() = default;

void ParserHtml::setPage(const QString& url, const scriptStruct& parser, int section, int part)
{
    if (m_requestType == -1)
        return;
    const QUrl address = QUrl::fromEncoded(url.toUtf8());
    if (!CWebAccessManager::isAllowed(address)) {
        qDebug() << "page refused:" << CWebAccessManager::logText(address);
        return;
    }
    m_parser = parser;
    m_section = section;
    m_part = part;
    // A load still under way ends, as failed, inside the call that replaces it; that end belongs
    // to the superseded request, and running the new part then would fill the list from a page
    // that is not the new answer.
    m_replacing = true;
    m_frame->load(address);
    m_replacing = false;
}

void ParserHtml::loadStart()
{
    qDebug() << "start";
}

void ParserHtml::loadFinish(bool ok)
{
    qDebug() << "finish: " << ok;
    if (m_replacing)
        return;
    callScript(m_section, m_part);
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
    if (it == m_programs.end() || it.value().sourceCode() != parts.at(part))
        it = m_programs.insert(key, QScriptProgram(parts.at(part), QString(), 1));
    CScriptRunner::ensureTools(m_engine, m_tools);
    CScriptRunner::run(m_engine, it.value());
    return true;
}

const QWebElement* ParserHtml::element(int id, int subId) const
{
    if (id == -1)
        id = m_levels.isEmpty() ? 0 : m_levels.size() - 1;
    if (id < 0 || id >= m_levels.size())
        return nullptr;
    const QList<QWebElement>& level = m_levels.at(id);
    if (subId < 0 || subId >= level.size())
        return nullptr;
    return &level.at(subId);
}

QList<QWebElement> ParserHtml::filtered(const QList<QWebElement>& found, const QString& atr,
                                        const QString& atrValue)
{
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
    if (!found.isEmpty())
        m_levels.append(found);
    qDebug() << "findAllElements: " << found.size();
    return found.size();
}

QStringList ParserHtml::getElements(int id, int subId, const QString& tag, const QString& atr,
                                    const QString& atrValue)
{
    qDebug() << "getElement";
    const QWebElement* e = element(id, subId);
    if (!e)
        return QStringList();
    QStringList texts;
    for (const QWebElement& m : filtered(e->findAll(tag).toList(), atr, atrValue))
        texts.append(m.toPlainText());
    qDebug() << "val: " << texts;
    return texts;
}

QString ParserHtml::getAtribute(int id, int subId, const QString& tag, const QString& atr)
{
    const QWebElement* e = element(id, subId);
    if (!e)
        return QString();
    const QWebElement first = e->findFirst(tag);
    return first.isNull() ? QString() : first.attribute(atr);
}

void ParserHtml::arrRemoveLast()
{
    if (!m_levels.isEmpty())
        m_levels.removeLast();
}

void ParserHtml::setRequest(const QVariant& value)
{
    // Only the shape: values are page data and may hold addresses with keys.
    qDebug() << "value: " << value.typeName() << (value.canConvert<QVariantList>() ? value.toList().size() : value.toMap().size());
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
