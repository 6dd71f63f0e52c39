/*
 * Sends the look-up's search and detail requests and routes their replies. setNameAndCode runs the
 * current section's request part, which fills m_url. The amazonSection and colnectSection then
 * send that address through the search manager, and every other section hands it to the HTML
 * parser; addWebId does the same for one item's detail. XML replies go to m_xml and colnectSection
 * replies go to further script parts. The parsers answer through finishParserCommon and
 * finishParserDetail. Each request kind carries a serial number, so a reply made stale by a newer
 * request or by endRequests is dropped when it arrives.
 */
#include "script.h"

#include "netwait.h"
#include "parserhtml.h"
#include "parserparts.h"
#include "webaccessmanager.h"
#include "xmlsaxhandler.h"

#include <QNetworkReply>
#include <QRegExp>
#include <QTextDocument>

using namespace ParserParts;

namespace {

// Takes the address as already percent-encoded. The text goes through toLatin1, so characters
// outside Latin-1 do not survive as themselves.
QUrl encodedUrl(const QString& address)
{
    return QUrl::fromEncoded(address.toLatin1());
}

} // namespace

void Script::setRequest(QString url, QString url2, QString url3)
{
    m_url = url;
    m_url2 = url2;
    m_url3 = url3;
}

void Script::setRequestAmazonCommon(QString url)
{
    m_url = url;
}

void Script::setRequestAmazonDetail(QString url)
{
    m_url = url;
}

// Reads data as hex digits, base64-encodes the bytes and percent-encodes '+', '=' and '/' so the
// result can go into a query. Example: "4869" is the bytes "Hi", base64 "SGk=", returned as
// "SGk%3D".
QString Script::toBase64(QString data)
{
    QString s = QString::fromLatin1(QByteArray::fromHex(data.toLatin1()).toBase64());
    s.replace(QLatin1Char('+'), QLatin1String("%2B"));
    s.replace(QLatin1Char('='), QLatin1String("%3D"));
    s.replace(QLatin1Char('/'), QLatin1String("%2F"));
    return s;
}

void Script::setReg(QString reg, QString reg2)
{
    m_reg = reg;
    m_reg2 = reg2;
}

// Uses m_clock when one is set, otherwise the system clock, both in UTC. Each ':' of the ISO text
// becomes %3A, and the value is also kept in m_timestamp.
QString Script::timestamp()
{
    const QDateTime now = m_clock ? m_clock().toUTC() : QDateTime::currentDateTimeUtc();
    m_timestamp = now.toString(Qt::ISODate).replace(QLatin1Char(':'), QLatin1String("%3A"));
    return m_timestamp;
}

void Script::setNameAndCode(const QString& name, const QString& code, const QString& parser,
                            const QString& index, const QString& language)
{
    m_colnectListMode = false;
    m_stop = false;
    m_ended = false;
    // Without an init section nothing is sent; the three flags above are reset even then.
    if (sectionIndex(initSection()) < 0)
        return;
    m_searchName = name;
    m_searchCode = code;
    m_lang = language;
    m_parserName = parser;
    m_searchIndex = index;
    setTypeOperation(parser);

    // The request part fills m_url: with a code it is an ISBN search and m_itemId is set,
    // otherwise a title search.
    if (m_currentSection == amazonSection()) {
        if (!code.isEmpty()) {
            m_idType = QStringLiteral("ISBN");
            m_itemId = code;
            runPart(amazonSection(), AmazonCodeRequest);
        } else {
            runPart(amazonSection(), AmazonTitleRequest);
        }
        sendSearch();
        return;
    }
    if (m_currentSection == colnectSection()) {
        runPart(colnectSection(), ColnectSearchRequest);
        sendSearch();
        return;
    }
    // A search by code alone passes the code to the page search as the name.
    if (!code.isEmpty() && name.isEmpty())
        m_searchName = code;
    const int section = sectionIndex(m_currentSection);
    if (section < 0 || !m_html)
        return;
    // The HTML parser fetches m_url itself and runs the PageSearchRead part on the page.
    runPart(m_currentSection, PageSearchRequest);
    m_html->setType(REQUEST_LIST);
    m_html->setPage(m_url, m_parser, section, PageSearchRead);
}

void Script::sendSearch()
{
    // A reply still out for an earlier search no longer has anyone waiting for it.
    const quint64 serial = ++m_searchSerial;
    // The serial is raised before the abort, so the aborted reply's handler already sees itself
    // superseded.
    if (m_searchReply)
        m_searchReply->abort();
    // An empty address sends nothing and leaves m_requestPending unchanged.
    if (m_url.isEmpty())
        return;
    QNetworkReply* reply = m_searchManager->get(QNetworkRequest(encodedUrl(m_url)));
    m_searchReply = reply;
    m_requestPending = true;
    // The serial is captured by value, so the handler can compare it with m_searchSerial when the
    // reply ends.
    connect(reply, &QNetworkReply::finished, this, [this, reply, serial] { onFinishedSearchRec(reply, serial); });
}

void Script::onFinishedSearchRec(QNetworkReply* reply, quint64 serial)
{
    reply->deleteLater();
    // A reply from an older search, or one arriving with m_file unset, is only scheduled for
    // deletion.
    if (!m_file || serial != m_searchSerial)
        return;
    m_resImage = QString::fromUtf8(reply->readAll());
    m_requestPending = false;
    if (!CNetWait::replySucceeded(reply)) {
        // A failed request is no empty list: the caller must not delete anything on it.
        if (m_colnectListMode)
            emit error(t(QStringLiteral("Unable to connect and get data!")));
        else
            failRequest(true, unreachable(CNetWait::failureText(reply)));
        return;
    }

    if (m_currentSection == amazonSection()) {
        m_xml->setData(m_resImage.toUtf8(), REQUEST_LIST);
    } else if (m_currentSection == colnectSection()) {
        // An empty body, "[]", or a text starting with "No" or "Collector Not Found" all count as
        // not found. In list mode "[]" is reported as an empty list and the other cases as a wrong
        // login.
        const bool listEmpty = m_resImage == QLatin1String("[]");
        if (m_resImage.startsWith(QLatin1String("No")) || m_resImage.startsWith(QLatin1String("Collector Not Found"))
            || m_resImage.isEmpty() || listEmpty) {
            emit searchResult(QStringList(), QStringList(), QStringList());
            emit statusMes(t(QStringLiteral("Not found")));
            if (m_colnectListMode)
                emit error(listEmpty ? t(QStringLiteral("List is empty")) : t(QStringLiteral("Wrong login")));
            return;
        }
        // The body stays in m_resImage for the ColnectSearchReply part to read.
        runPart(colnectSection(), ColnectSearchReply);
    }
}

QString Script::unreachable(const QString& reason) const
{
    // Example: reason "timeout" gives the translated message followed by " (timeout)".
    return t(QStringLiteral("Unable to connect and get data!")) + QStringLiteral(" (") + reason + QLatin1Char(')');
}

void Script::endRequests()
{
    m_ended = true;
    m_stop = true;
    m_requestPending = false;
    // New numbers first: the aborts below end their replies at once, and the handlers must find
    // them superseded.
    ++m_searchSerial;
    // Both serials rise, so a reply still under way for either kind is dropped whenever it
    // finishes.
    ++m_detailSerial;
    for (QNetworkReply* r : {m_searchReply.data(), m_detailReply.data()})
        if (r)
            r->abort();
    if (m_html)
        m_html->stop();
    // Works on a copy, since m_waiting may change while its replies are aborted.
    const QList<QPointer<QNetworkReply>> waiting = m_waiting;
    for (const QPointer<QNetworkReply>& r : waiting)
        if (r)
            r->abort();
}

// Records the reply so endRequests can abort it while CNetWait::waitReply blocks. Afterwards it
// removes that entry and every entry whose reply has already been deleted.
CNetWait::Outcome Script::waitFor(QNetworkReply* reply, int timeoutMs)
{
    m_waiting.append(reply);
    const CNetWait::Outcome outcome = CNetWait::waitReply(reply, timeoutMs);
    // Compared by address: a reply deleted meanwhile must not be touched.
    for (int i = m_waiting.size() - 1; i >= 0; --i)
        if (m_waiting.at(i).isNull() || m_waiting.at(i).data() == reply)
            m_waiting.removeAt(i);
    return outcome;
}

// A failed search emits an empty searchResult and shows message as the status; a failed detail
// emits detailFailed instead.
void Script::failRequest(bool search, const QString& message)
{
    if (search) {
        emit searchResult(QStringList(), QStringList(), QStringList());
        emit statusMes(message);
    } else {
        emit detailFailed(message);
    }
}

void Script::pageFailed(const QString& reason)
{
    // Whether this was a list or a detail is taken from the HTML parser's current request type.
    failRequest(m_html->requestType() == REQUEST_LIST, unreachable(reason));
}

QString Script::unreadable() const
{
    return t(QStringLiteral("The catalogue's answer could not be read."));
}

void Script::nothingDelivered()
{
    // The parser could make nothing of the page: no list, not even an empty one. "Not found" is
    // kept for a list the catalogue really sent empty.
    failRequest(m_html->requestType() == REQUEST_LIST, unreadable());
}

// Builds three parallel lists, entry i from record i, with an empty string wherever a record lacks
// the key.
void Script::finishParserCommon(QList<QMap<QString, QString>> records)
{
    QStringList images;
    QStringList names;
    QStringList ids;
    for (const auto& r : qAsConst(records)) {
        images.append(r.value(QStringLiteral("image")));
        names.append(r.value(QStringLiteral("name")));
        ids.append(r.value(QStringLiteral("id")));
    }
    emit searchResult(images, names, ids);
    emit statusMes(records.isEmpty() ? t(QStringLiteral("Not found")) : QString());
}

void Script::setSearchResult(QStringList images, QStringList names, QStringList ids)
{
    if (m_colnectListMode) {
        // The user's own list, read for the synchronisation, is no search result.
        m_listTotal = ids.size();
        // Example: 12 ids emit progress 0 with "0/12", and the ids go on to checkLinks.
        emit progress(0, QStringLiteral("0/%1").arg(m_listTotal));
        emit checkLinks(ids);
        return;
    }
    emit searchResult(images, names, ids);
    emit statusMes(images.isEmpty() ? t(QStringLiteral("Not found")) : QString());
}

void Script::addWebId(const QString& id)
{
    // Clears m_ended so a detail can run again after endRequests. Both amazonSection and
    // colnectSection fetch through getDetailDataAmazon; only the former uses "ASIN" as the id
    // kind.
    m_ended = false;
    if (m_currentSection == amazonSection() || m_currentSection == colnectSection())
        getDetailDataAmazon(id, QStringLiteral("ASIN"));
    else
        getDetailData(id);
}

void Script::getDetailData(const QString& id)
{
    m_itemId = id;
    const int section = sectionIndex(m_currentSection);
    if (section < 0 || !m_html)
        return;
    runPart(m_currentSection, PageDetailRequest);
    m_html->setType(REQUEST_DETAIL);
    // The HTML parser reads the m_requestDetail address and runs PageDetailRead on the page.
    m_html->setPage(m_requestDetail, m_parser, section, PageDetailRead);
}

void Script::getDetailDataAmazon(const QString& id, const QString& idKind)
{
    // Nothing is sent without an init section; in that case the interface is not blocked either.
    if (sectionIndex(initSection()) < 0)
        return;
    m_itemId = id;
    if (!m_colnectListMode)
        emit blockInterface(true);
    QUrl address;
    if (m_currentSection == amazonSection()) {
        m_idType = idKind;
        runPart(amazonSection(), AmazonCodeRequest);
        address = encodedUrl(m_url);
    } else {
        // For colnectSection the address is m_url3 with the id appended, parsed strictly instead
        // of taken as encoded.
        address = QUrl(m_url3 + id, QUrl::StrictMode);
    }
    // Uses the same serial scheme as sendSearch, but on m_detailSerial.
    const quint64 serial = ++m_detailSerial;
    if (m_detailReply)
        m_detailReply->abort();
    QNetworkReply* reply = m_searchManager->get(QNetworkRequest(address));
    m_detailReply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, serial] { parseAndAddF(reply, serial); });
}

void Script::parseAndAddF(QNetworkReply* reply, quint64 serial)
{
    reply->deleteLater();
    if (!m_file || serial != m_detailSerial)
        return;
    // In list mode a failed reply is still read and passed on to the script part.
    if (!CNetWait::replySucceeded(reply) && !m_colnectListMode) {
        failRequest(false, unreachable(CNetWait::failureText(reply)));
        return;
    }
    const QString text = QString::fromUtf8(reply->readAll());
    if (m_currentSection == amazonSection()) {
        m_xml->setData(text.toUtf8(), REQUEST_DETAIL);
    } else if (m_currentSection == colnectSection()) {
        // The body is split into rows for the ColnectDetailReply part, which reads them from
        // m_rowsData.
        m_rowsData = splitDetailCells(text);
        runPart(colnectSection(), ColnectDetailReply);
    }
}

void Script::finishParserDetail(QMap<QString, QString> map)
{
    // Nothing read from the answer is no item: an empty one would reach the entry form and,
    // confirmed there, the collection.
    if (map.isEmpty()) {
        failRequest(false, unreadable());
        return;
    }
    if (m_currentSection == amazonSection())
        parserDetailAmazon(map);
    else
        parserDetail(map);
    // The interface is released only after a detail has been filed; the failure path above does
    // not emit this.
    emit blockInterface(false);
    emit fieldsClose();
}

void Script::parserDetail(QMap<QString, QString> map)
{
    // The PageDetailRewrite part may change the fields through m_detail before they are filed.
    m_detail = map;
    runPart(m_currentSection, PageDetailRewrite);
    map = m_detail;
    m_itemFields.clear();
    m_itemImages.clear();
    m_imageFailures.clear();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // An imgUrl value is fetched through getImg instead of being stored as a field.
        if (it.key() == QLatin1String("imgUrl"))
            getImg(it.value());
        else
            m_itemFields.insert(it.key(), it.value());
    }
}

void Script::parserDetailAmazon(QMap<QString, QString> map)
{
    m_itemFields.clear();
    m_itemImages.clear();
    m_imageFailures.clear();
    if (map.isEmpty())
        return;
    // The rating is fetched only when HasReviews is exactly "true".
    if (map[QStringLiteral("HasReviews")] == QLatin1String("true"))
        map[QStringLiteral("Rating")] = getRating(map[QStringLiteral("IFrameURL")]);
    for (auto it = map.begin(); it != map.end(); ++it) {
        // Any key containing imgUrl is fetched as a picture and kept out of the fields.
        if (it.key().contains(QLatin1String("imgUrl"))) {
            getImg(it.value());
            continue;
        }
        if (it.key() == QLatin1String("Links")) {
            // The link is cut before its first encoded '?', so "p%3Fq" keeps "p". It is then
            // prefixed with the search index and the language, and an index of All or empty is
            // left out.
            const int cut = it.value().indexOf(QLatin1String("%3F"));
            const QString address = cut < 0 ? it.value() : it.value().left(cut);
            if (m_searchIndex != QLatin1String("All") && !m_searchIndex.isEmpty())
                it.value() = QStringLiteral("Amazon(%1)(%2):%3").arg(m_searchIndex, m_lang, address);
            else
                it.value() = QStringLiteral("Amazon(%1):%2").arg(m_lang, address);
        } else if (it.key() == QLatin1String("Description")) {
            // The description's HTML is reduced to plain text through QTextDocument.
            it.value() = plainText(it.value());
        }
        m_itemFields.insert(it.key(), it.value());
    }
}

QString Script::getRating(const QString& address)
{
    // With no address the rating is "1", as it is when the first expression finds nothing.
    if (address.isEmpty())
        return QStringLiteral("1");
    runPart(otherSection(), OtherRatingExpressions);
    QByteArray bytes;
    // After endRequests nothing is fetched; the empty text then makes the first expression fail
    // unless it can match an empty string.
    if (!m_ended) {
        CWebAccessManager manager;
        QNetworkReply* reply = manager.get(QNetworkRequest(encodedUrl(address)));
        if (waitFor(reply, 30000) == CNetWait::Succeeded)
            bytes = reply->readAll();
        delete reply;
    }
    const QString text = QString::fromUtf8(bytes.constData());
    QRegExp first(m_reg, Qt::CaseSensitive, QRegExp::RegExp);
    if (first.indexIn(text) < 0)
        return QStringLiteral("1");
    QRegExp second(m_reg2, Qt::CaseSensitive, QRegExp::RegExp);
    // m_reg2 is applied only to m_reg's whole match, and its own whole match is read as the
    // number.
    second.indexIn(first.cap(0));
    const double value = second.cap(0).toDouble();
    const double whole = double(qint64(value));
    // Rounds half up: 4.5 gives 5 and 4.4 gives 4. 'g' with 6 digits prints 5 as "5".
    const double rating = value - whole >= 0.5 ? whole + 1 : whole;
    return QString::number(rating, 'g', 6);
}

QString Script::plainText(const QString& html)
{
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

void Script::setFieldsColnect(QString index)
{
    m_searchIndex = index;
    m_listFields.clear();
    m_keyList.clear();
    runPart(colnectSection(), ColnectFieldListRequest);
    // If no fields address is set after the request part, nothing is sent and both lists stay
    // cleared.
    if (m_fieldsUrl.isEmpty())
        return;
    QNetworkReply* reply = m_fieldsManager->get(QNetworkRequest(encodedUrl(m_fieldsUrl)));
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        const QString text = QString::fromUtf8(reply->readAll());
        // An answer under 4 bytes of UTF-8 is dropped: no field list is built and nothing is
        // emitted.
        if (text.toUtf8().size() < 4)
            return;
        m_listFields = splitFieldList(text);
        runPart(colnectSection(), ColnectFieldListReply);
        // The "Name En" column is kept only when the language is empty or English.
        if (!m_lang.isEmpty() && m_lang != QLatin1String("English"))
            m_listFields.removeOne(QStringLiteral("Name En"));
        setParserSel(m_listFields);
        emit finishParserFieldColnect();
    });
}
