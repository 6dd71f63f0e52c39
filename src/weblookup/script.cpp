/*
 * Hosts a parser file's scripts in a QScriptEngine. The host indexes the parser's sections by
 * name, runs numbered parts of them, and keeps what the scripts call back with: parser lists,
 * indexes, languages, key lists, a field-set template and a detail map. The XML handler and, when
 * one is built, the page parser report their results through signals forwarded to this object.
 * setScript must come first, since it builds the section index and runs the Init list part.
 * m_running counts running parts so the destructor can catch a deletion during one.
 */
#include "script.h"

#include "appsettings.h"
#include "datafile.h"
#include "parserfile.h"
#include "parserhtml.h"
#include "parserparts.h"
#include "scriptrunner.h"
#include "translate.h"
#include "webaccessmanager.h"
#include "weblookuplog.h"
#include "xmlsaxhandler.h"

#include <QNetworkReply>
#include <QScriptEngine>

// This constructor builds a page parser, and translations go through the collection's settings.
Script::Script(CDataFile* file, QObject* parent)
    : QObject(parent)
    , m_file(file)
{
    construct(true);
}

// This constructor builds no page parser; its argument is not used, and the object gets no parent.
Script::Script(QObject*)
    : QObject(nullptr)
{
    construct(false);
}

void Script::construct(bool withPageParser)
{
    // Both managers and the engine are children of this object and go with it.
    m_searchManager = new CWebAccessManager(this);
    m_fieldsManager = new CWebAccessManager(this);
    m_xml.reset(new XmlSaxHandler);
    if (withPageParser)
        m_html.reset(new ParserHtml);

    m_engine = new QScriptEngine(this);
    m_tools = CScriptRunner::installTools(m_engine, this);
    CScriptRunner::prepareEngine(m_engine);

    m_operation = QStringLiteral("ItemSearch");
    m_responseGroup = QStringLiteral("Small%2CImages");

    connect(m_xml.get(), &XmlSaxHandler::finishParserCommon, this, &Script::finishParserCommon);
    connect(m_xml.get(), &XmlSaxHandler::finishParserDetail, this, &Script::finishParserDetail);
    // An unreadable XML reply fails the list request when one was pending, otherwise the detail
    // request.
    connect(m_xml.get(), &XmlSaxHandler::replyUnreadable, this,
            [this] { failRequest(m_xml->requestType() == REQUEST_LIST, unreadable()); });
    if (m_html) {
        connect(m_html.get(), &ParserHtml::finishParserCommon, this, &Script::finishParserCommon);
        connect(m_html.get(), &ParserHtml::finishParserDetail, this, &Script::finishParserDetail);
        connect(m_html.get(), &ParserHtml::pageFailed, this, &Script::pageFailed);
        connect(m_html.get(), &ParserHtml::nothingDelivered, this, &Script::nothingDelivered);
    }
    // A search or an item detail is a few kilobytes; an answer past the bound would hold the
    // window while it is read.
    m_searchManager->setReplyLimit(CWebAccessManager::MaxAnswerBytes);
}

Script::~Script()
{
    // Parts let events through while they run, so a dialog slot could try to end the host under
    // a running part; the dialogs delete it only after their own loop has returned.
    Q_ASSERT_X(m_running == 0, "Script", "host deleted while one of its parts runs");
    // Outstanding replies go with their managers; their handlers must not run on a host being
    // destroyed.
    for (QNetworkReply* r : {m_searchReply.data(), m_detailReply.data()})
        if (r)
            r->disconnect(this);
    // The parsers go after this body; a page load they end then must not reach the host either.
    m_xml->disconnect(this);
    // The page parser exists only for objects built by the constructor that takes a collection.
    if (m_html)
        m_html->disconnect(this);
}

scriptStruct Script::loadParsers(QString folder)
{
    // A folder with or without a trailing slash reaches readFolder as the same text, e.g.
    // "d/VarnelZR/" and "d/VarnelZR" both become "d/VarnelZR".
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return ParserFile::readFolder(folder, QStringLiteral("/"));
}

void Script::setScript(const scriptStruct& parser)
{
    m_parser = parser;
    initData();
}

void Script::initData()
{
    // Inserting by name means that, of sections with equal names, the last one is the one found.
    m_sections.clear();
    for (int i = 0; i < m_parser.sections.size(); ++i)
        m_sections.insert(m_parser.sections.at(i).name, i);
    // The Init list part calls setParserList. The XML handler receives the parser only when the
    // file has a "ParserXml" section.
    runPart(ParserParts::initSection(), ParserParts::InitParserList);
    const int xml = sectionIndex(ParserParts::xmlSection());
    if (xml >= 0)
        m_xml->setScript(m_parser, xml);
}

int Script::sectionIndex(const QString& name) const
{
    return m_sections.value(name, -1);
}

// Fixed names ("Init", "Amazon", "Colnect", "Other", the current section) are looked up first: a
// parser that lacks one runs nothing rather than the part of that number of its first section.
bool Script::runPart(const QString& section, int part)
{
    const int index = sectionIndex(section);
    if (index < 0)
        return false;
    return callScript(index, part);
}

bool Script::callScript(int section, int part)
{
    // A section or part number outside the loaded parser returns false without running anything.
    if (section < 0 || section >= m_parser.sections.size())
        return false;
    const QStringList& parts = m_parser.sections.at(section).parts;
    if (part < 0 || part >= parts.size())
        return false;
    // Nested runs from a callback raise the count further; it returns to zero only once the
    // outermost part has finished.
    ++m_running;
    CScriptRunner::ensureTools(m_engine, m_tools);
    CScriptRunner::run(m_engine, parts.at(part));
    --m_running;
    return true;
}

QString Script::t(const QString& text) const
{
    if (m_file && m_file->settings && m_file->settings->translator)
        return m_file->settings->translator->t(text);
    return text;
}

void Script::setTypeOperation(QString type)
{
    // An unknown name leaves "ERROR" as the current section, and the parts later run by this name
    // then find no section.
    if (sectionIndex(type) >= 0) {
        m_currentSection = type;
        runPart(type, ParserParts::ChooseParser);
    } else {
        m_currentSection = QStringLiteral("ERROR");
    }
}

void Script::abort()
{
    m_stop = true;
}

void Script::setLang(QString lang)
{
    m_lang = lang;
    // The Colnect field list is asked for again in the new language only once a search index is
    // known.
    if (!m_searchIndex.isEmpty() && m_currentSection == ParserParts::colnectSection())
        setFieldsColnect(m_searchIndex);
}

QString Script::utf16ToString(QString text)
{
    return CDataFile::utf16ToString(text);
}

void Script::setParserList(QVariant list)
{
    m_parserList = list.toStringList();
}

void Script::setIndexList(const QVariant& listIndex)
{
    // Entries are read through a QVariantMap, so the index list comes out sorted by key, not in
    // the script's order.
    m_indexList.clear();
    m_catNames.clear();
    const QVariantMap map = listIndex.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        m_indexList.append(it.key());
        m_catNames.insert(it.key(), it.value().toString());
    }
}

void Script::setParserIndex(QVariant listIndex)
{
    setIndexList(listIndex);
}

void Script::setParserListColnect(QVariant listIndex)
{
    setIndexList(listIndex);
}

void Script::setParserListAmazon(QVariant listIndex)
{
    setIndexList(listIndex);
}

void Script::addLanguages(const QVariant& listLang, const QVariant& firstLang, bool hasFirst)
{
    // The language codes are not cleared here, so codes from earlier calls remain. The first
    // language is prepended only when its map holds exactly one entry.
    m_langList.clear();
    const QVariantMap map = listLang.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        m_langList.append(it.key());
        m_langCodes.insert(it.key(), it.value().toString());
    }
    if (!hasFirst)
        return;
    const QVariantMap first = firstLang.toMap();
    if (first.size() == 1) {
        m_langList.prepend(first.firstKey());
        m_langCodes.insert(first.firstKey(), first.first().toString());
    }
}

void Script::setParserLang(QVariant listLang, QVariant firstLang)
{
    addLanguages(listLang, firstLang, true);
}

void Script::setParserLang(QVariant listLang)
{
    addLanguages(listLang, QVariant(), false);
}

void Script::setParserLangColnect(QVariant firstLang, QVariant listLang)
{
    addLanguages(listLang, firstLang, true);
}

void Script::setParserLangAmazon(QVariant langAmazon)
{
    // Unlike addLanguages, this call also clears the codes, so only Amazon's languages remain.
    m_langList.clear();
    m_langCodes.clear();
    const QVariantMap map = langAmazon.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        m_langList.append(it.key());
        m_langCodes.insert(it.key(), it.value().toString());
    }
}

void Script::setParserSel(QStringList data)
{
    // Builds the keyList form that CParserSettings reads; e.g. ["Title","Year"] gives
    // "NEW_SCRIPT;Title;Year;". For Colnect, the extra keys are appended unless already listed.
    m_keyList = QStringLiteral("NEW_SCRIPT;");
    for (const QString& key : qAsConst(data))
        m_keyList += key + QLatin1Char(';');
    m_listFields = data;
    if (m_currentSection == ParserParts::colnectSection()) {
        for (const QString& key : qAsConst(m_extraKeys))
            if (!m_keyList.contains(QLatin1Char(';') + key + QLatin1Char(';')))
                m_keyList += key + QLatin1Char(';');
    }
}

QString Script::getParserSel(const QString& parser)
{
    // Without an Init section this returns nothing. For Colnect no part runs, and the key list
    // left by earlier calls is returned.
    if (sectionIndex(ParserParts::initSection()) < 0)
        return QString();
    if (parser == ParserParts::amazonSection())
        runPart(ParserParts::amazonSection(), ParserParts::AmazonKeyList);
    else if (parser != ParserParts::colnectSection())
        runPart(parser, ParserParts::ParserKeyList);
    return m_keyList;
}

QList<dataType> Script::getFieldSetTmp()
{
    runPart(ParserParts::initSection(), ParserParts::InitFieldSet);
    return m_fieldSetTmp;
}

void Script::setFieldsSetTmp(QVariant data)
{
    m_fieldSetTmp.clear();
    // Maps the script's type names to row kinds. TYPE_YEAR shares kind 0 with numbers, and an
    // unknown name becomes -1, for which the settings dialog offers no field.
    static const QMap<QString, int> kinds = {
        {QStringLiteral("TYPE_NUMBER"), 0}, {QStringLiteral("TYPE_RATING"), 1},
        {QStringLiteral("TYPE_STRING"), 2}, {QStringLiteral("TYPE_IMAGE"), 3},
        {QStringLiteral("TYPE_STRING_LIST"), 4}, {QStringLiteral("TYPE_CATEGORY"), 5},
        {QStringLiteral("TYPE_YEAR"), 0}, {QStringLiteral("TYPE_DATE"), 7}};
    for (const QVariant& element : data.toList()) {
        const QVariantMap map = element.toMap();
        dataType d;
        d.name = map.value(QStringLiteral("name")).toString();
        d.idName = map.value(QStringLiteral("idName")).toString();
        d.isHide = map.value(QStringLiteral("isHide")).toBool();
        d.type = kinds.value(map.value(QStringLiteral("type")).toString(), -1);
        m_fieldSetTmp.append(d);
    }
}

presStruct Script::getPres() const
{
    presStruct p;
    p.images = m_itemImages;
    p.fields = m_itemFields;
    p.imageFailures = m_imageFailures;
    return p;
}

void Script::scriptLog(QVariant str)
{
    qCDebug(lcWebLookup) << "Log:" << str;
}

QVariant Script::detailData() const
{
    QVariantMap map;
    for (auto it = m_detail.constBegin(); it != m_detail.constEnd(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

void Script::setDetailData(const QVariant& value)
{
    // A null value leaves the detail map untouched, while a value that is not a map clears it.
    if (value.isNull())
        return;
    m_detail.clear();
    const QVariantMap map = value.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        m_detail.insert(it.key(), it.value().toString());
}

void Script::setListFields(const QStringList& list)
{
    if (list != m_listFields)
        m_listFields = list;
}

void Script::setExtraKeys(const QStringList& list)
{
    if (list != m_extraKeys)
        m_extraKeys = list;
}

void Script::setRequestDetail(const QString& address)
{
    if (address != m_requestDetail)
        m_requestDetail = address;
}

void Script::setFieldsRequest(QString url)
{
    m_fieldsUrl = url;
}
