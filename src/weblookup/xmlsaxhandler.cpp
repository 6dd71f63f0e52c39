/*
 * Feeds an XML reply through a SAX reader whose callbacks track the stack of open elements. For
 * each text chunk they run part 0 (list) or part 1 (detail) of the chosen section in one script
 * engine. Scripts read the stack and the text through XmlSaxTools and file values with addData. In
 * a list each closing Item moves the record into the results, and endDocument emits the results or
 * the single record. setScript must precede setData, which does nothing while the section is -1.
 */
#include "xmlsaxhandler.h"

#include "scriptrunner.h"
#include "weblookuplog.h"

#include <QScriptEngine>

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

namespace {

// What scripts see as "PTools": exactly the reply parser's script members.
class XmlSaxTools : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentData READ currentData)
public:
    // The wrapper is a child of the handler, so it is deleted along with it.
    explicit XmlSaxTools(XmlSaxHandler* handler)
        : QObject(handler)
        , m_h(handler)
    {
    }
    QString currentData() const { return m_h->currentData(); }
    Q_INVOKABLE QString nameXml(int index) { return m_h->nameXml(index); }
    Q_INVOKABLE QString attrXmlValue(int index, QString attr) { return m_h->attrXmlValue(index, attr); }
    Q_INVOKABLE void addData(QString key, QString data) { m_h->addData(key, data); }
    Q_INVOKABLE void setBlockItem(QString block) { m_h->setBlockItem(block); }
    Q_INVOKABLE bool isIsbn() { return m_h->isIsbn(); }
    Q_INVOKABLE void setCurrentIsbn(QString isbn) { m_h->setCurrentIsbn(isbn); }
    Q_INVOKABLE void scriptLog(QVariant str) { m_h->scriptLog(str); }

private:
    XmlSaxHandler* m_h;
};

} // namespace

XmlSaxHandler::XmlSaxHandler(QObject* parent)
    : QObject(parent)
    , m_engine(new QScriptEngine(this))
{
    m_tools = CScriptRunner::installTools(m_engine, new XmlSaxTools(this));
    CScriptRunner::prepareEngine(m_engine);
}

XmlSaxHandler::~XmlSaxHandler() = default;

void XmlSaxHandler::setScript(const scriptStruct& parser, int section)
{
    m_parser = parser;
    m_section = section;
    m_programs.clear();
}

void XmlSaxHandler::setData(const QByteArray& data, REQUEST_TYPE type)
{
    if (m_section == -1)
        return;
    QXmlInputSource source;
    source.setData(data);
    m_results.clear();
    m_record.clear();
    m_open.clear();
    m_requestType = type;
    // A fresh reader per reply: the reader keeps the entity declarations of every document it
    // has read, so one reused across replies grows without bound.
    m_reader.reset(new QXmlSimpleReader);
    m_reader->setContentHandler(this);
    m_reader->setErrorHandler(this);
    // With incremental parsing off, the whole reply is read within this call.
    if (!m_reader->parse(&source, false))
        emit replyUnreadable();
}

void XmlSaxHandler::setEtalonIsbn(const QString& isbn)
{
    m_etalonIsbn = isbn;
}

bool XmlSaxHandler::startElement(const QString&, const QString&, const QString& qName,
                                 const QXmlAttributes& atts)
{
    ItemXml item;
    item.name = qName;
    // Attributes are stored under their local names.
    for (int i = 0; i < atts.count(); ++i) {
        const QString local = atts.localName(i);
        item.attributes.insert(local, atts.value(local));
    }
    m_open.append(item);
    return true;
}

bool XmlSaxHandler::endElement(const QString&, const QString&, const QString& qName)
{
    if (!m_open.isEmpty())
        m_open.removeLast();
    // Only list replies move the record at each closing Item; a detail fills one record across the
    // whole document.
    if (m_requestType == REQUEST_LIST && qName == QLatin1String("Item")) {
        m_results.append(m_record);
        m_record.clear();
    }
    return true;
}

bool XmlSaxHandler::characters(const QString& ch)
{
    // Every chunk the reader reports replaces the current text and runs the part once.
    m_currentData = ch;
    callScript(m_section, m_requestType == REQUEST_LIST ? 0 : 1);
    return true;
}

bool XmlSaxHandler::fatalError(const QXmlParseException&)
{
    // Returning false stops the parse, so parse in setData fails.
    return false;
}

bool XmlSaxHandler::endDocument()
{
    // The reference ISBN applies to one document only.
    m_etalonIsbn.clear();
    if (m_requestType == REQUEST_LIST)
        emit finishParserCommon(m_results);
    else
        emit finishParserDetail(m_record);
    return true;
}

QString XmlSaxHandler::nameXml(int index) const
{
    if (index < 0 || index >= m_open.size())
        return QString();
    // Index 0 is the innermost open element and 1 its parent; inside a/b/c, nameXml(2) is "a". An
    // index out of range gives an empty string.
    return m_open.at(m_open.size() - 1 - index).name;
}

QString XmlSaxHandler::attrXmlValue(int index, const QString& attr) const
{
    if (index < 0 || index >= m_open.size())
        return QString();
    return m_open.at(m_open.size() - 1 - index).attributes.value(attr);
}

void XmlSaxHandler::addData(const QString& key, const QString& data)
{
    m_record.insert(key, data);
}

bool XmlSaxHandler::isIsbn() const
{
    // With no reference ISBN set, every item counts as a match.
    return m_etalonIsbn.isEmpty() || m_etalonIsbn == m_currentIsbn;
}

void XmlSaxHandler::scriptLog(const QVariant& str) const
{
    qCDebug(lcWebLookup) << "Log:" << str;
}

bool XmlSaxHandler::callScript(int section, int part)
{
    if (section < 0 || section >= m_parser.sections.size())
        return false;
    const QStringList& parts = m_parser.sections.at(section).parts;
    if (part < 0 || part >= parts.size())
        return false;
    // In uncompiled mode the text is evaluated afresh at every call. ensureTools first restores
    // PTools in case a part replaced it.
    if (!m_compiled) {
        CScriptRunner::ensureTools(m_engine, m_tools);
        CScriptRunner::run(m_engine, parts.at(part));
        return true;
    }
    // Programs are keyed by section and part, compiled on first use and discarded by setScript.
    const QPair<int, int> key(section, part);
    auto it = m_programs.find(key);
    if (it == m_programs.end())
        it = m_programs.insert(key, QScriptProgram(parts.at(part), QString(), 1));
    CScriptRunner::ensureTools(m_engine, m_tools);
    CScriptRunner::run(m_engine, it.value());
    return true;
}

QT_WARNING_POP

#include "xmlsaxhandler.moc"
