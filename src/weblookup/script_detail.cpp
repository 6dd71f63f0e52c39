/*
 * Completes one item detail. A parser part calls setFields with the fields and up to two picture
 * addresses. setFields strips backslashes, adds the "Links" entry, and fetches the item page when
 * country or themes are missing or when the parser supplied a description or watermark field. It
 * then fills only the empty fields from the values that the "Colnect" item-page part passes back
 * through setCountry, setTheme, setDescription and setWatermark. Pictures download synchronously
 * through waitFor, so endRequests can cut each wait short. The reason each picture failed is kept
 * in m_imageFailures.
 */
#include "script.h"

#include "netwait.h"
#include "parserparts.h"
#include "storage.h"
#include "webaccessmanager.h"

#include <QBuffer>
#include <QNetworkReply>
#include <QTextDocument>

using namespace ParserParts;

void Script::setFields(QVariant field, QString imgUrl, QString imgUrl2)
{
    // Each call starts a fresh item: the previous item's fields, pictures and picture failures are
    // dropped.
    m_itemFields.clear();
    m_itemImages.clear();
    m_imageFailures.clear();
    const QVariantMap map = field.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        m_itemFields.insert(it.key(), it.value().toString().remove(QLatin1Char('\\')));
    // Inserted after the parser's map, so a "Links" key from the parser is replaced.
    m_itemFields.insert(QStringLiteral("Links"), getLinks(QString()));

    // operator[] adds an empty Country or Themes entry when the parser gave none. Description and
    // Watermark count only when the parser supplied the key.
    const bool needPage = m_itemFields[QStringLiteral("Country")].isEmpty()
                          || m_itemFields[QStringLiteral("Themes")].isEmpty()
                          || m_itemFields.contains(QStringLiteral("Description"))
                          || m_itemFields.contains(QStringLiteral("Watermark"));
    if (needPage) {
        // The item-page part may call setCountry, setTheme, setDescription or setWatermark. Their
        // values below only fill fields that are still empty.
        getCountry(m_url2 + m_itemId);
        if (m_itemFields.value(QStringLiteral("Country")).isEmpty() && !m_pageCountry.isEmpty())
            m_itemFields.insert(QStringLiteral("Country"), m_pageCountry);
        if (m_itemFields.value(QStringLiteral("Themes")).isEmpty() && !m_pageThemes.isEmpty())
            m_itemFields.insert(QStringLiteral("Themes"), m_pageThemes);
        const QString description = QStringLiteral("Description");
        if (m_itemFields.contains(description) && m_itemFields.value(description).isEmpty()
            && !m_pageDescription.isEmpty())
            m_itemFields.insert(description, m_pageDescription);
        const QString watermark = QStringLiteral("Watermark");
        if (m_itemFields.contains(watermark) && m_itemFields.value(watermark).isEmpty() && !m_pageWatermark.isEmpty())
            m_itemFields.insert(watermark, m_pageWatermark);
    }
    // Each picture may wait up to 30 s, so fieldsClose comes only after both downloads have ended.
    getImg(imgUrl);
    getImg2(imgUrl2);
    // Only the sync loop in setCheckedLink waits for this signal.
    if (m_colnectListMode)
        emit fieldsClose();
    emit blockInterface(false);
}

QString Script::getLinks(const QString& link)
{
    const QString id = link.isEmpty() ? m_itemId : link;
    // For example, "parser(coins)(en):" followed by m_url2 and the item id.
    return QStringLiteral("%1(%2)(%3):%4").arg(m_parserName, m_searchIndex, m_lang, m_url2 + id);
}

void Script::getCountry(const QString& address)
{
    if (address.isEmpty() || m_ended)
        return;
    CWebAccessManager manager;
    QNetworkRequest request(QUrl::fromEncoded(address.toLatin1()));
    request.setRawHeader("User-Agent", "MyOwnBrowser 1.0");
    QUrl target;
    {
        QNetworkReply* first = manager.get(request);
        // The item page sits behind exactly one redirection; Qt follows none by itself.
        if (waitFor(first, 30000) != CNetWait::TimedOut) {
            const QUrl location = first->header(QNetworkRequest::LocationHeader).toUrl();
            if (location.isValid() && !location.isEmpty())
                target = first->url().resolved(location);
        }
        delete first;
    }
    QByteArray page;
    if (!target.isEmpty() && !m_ended) {
        request.setUrl(target);
        QNetworkReply* second = manager.get(request);
        if (waitFor(second, 30000) == CNetWait::Succeeded)
            page = second->readAll();
        delete second;
    }
    // The part runs even when no page came, and then reads an empty text through getHtmlPage.
    m_itemPage = QString::fromUtf8(page);
    runPart(colnectSection(), ColnectItemPage);
}

QString Script::getHtmlPage()
{
    return m_itemPage;
}

void Script::setCountry(QVariant country)
{
    m_pageCountry = plainText(country.toString());
}

void Script::setTheme(QVariant theme)
{
    m_pageThemes = plainText(theme.toStringList().join(QStringLiteral(", ")));
}

QString Script::ddText(const QVariant& value, bool* set)
{
    *set = false;
    if (!value.isValid())
        return QString();
    const QStringList list = value.toStringList();
    if (list.isEmpty())
        return QString();
    QString text = list.first();
    text.remove(QLatin1String("<dd>"));
    text.remove(QLatin1String("</dd>"));
    text.remove(QLatin1Char('\n'));
    *set = true;
    return text.split(QLatin1String("<br />")).join(QLatin1Char('\n'));
}

void Script::setDescription(QVariant des)
{
    bool set = false;
    const QString text = ddText(des, &set);
    if (set)
        m_pageDescription = text;
}

void Script::setWatermark(QVariant wat)
{
    bool set = false;
    const QString text = ddText(wat, &set);
    if (set)
        m_pageWatermark = text;
}

void Script::getImg(const QString& address)
{
    downloadImage(address, &Script::imreplyFinished);
}

void Script::getImg2(const QString& address)
{
    downloadImage(address, &Script::imreplyFinished2);
}

void Script::downloadImage(QString address, void (Script::*handler)(QNetworkReply*))
{
    if (address.isEmpty() || m_ended)
        return;
    address.replace(QLatin1String("\\/"), QLatin1String("-"));
    CWebAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl::fromEncoded(address.toLatin1())));
    // Only a picture that arrived whole counts: a stalled, failed or ended download is left out,
    // and, unless the window went, the person is told why the item comes without it.
    const CNetWait::Outcome outcome = waitFor(reply, 30000);
    QString failure;
    if (outcome == CNetWait::TimedOut) {
        failure = t(QStringLiteral("No answer in time"));
    } else if (outcome == CNetWait::Failed) {
        failure = CNetWait::failureText(reply);
    } else if (CStorage::pictureCutShort(reply->peek(reply->bytesAvailable()))) {
        // The decoder would take it and paint the missing part grey.
        failure = t(QStringLiteral("The picture arrived incomplete"));
    } else {
        const int before = m_itemImages.size();
        (this->*handler)(reply);
        // The handler reports success only by adding an image, so an unchanged count means the
        // bytes did not decode.
        if (m_itemImages.size() == before)
            failure = t(QStringLiteral("The answer is not a picture"));
    }
    delete reply;
    // After endRequests no message is kept, since its dialog's window has already closed.
    if (!failure.isEmpty() && !m_ended)
        m_imageFailures.append(t(QStringLiteral("The picture could not be fetched")) + QStringLiteral(" (") + failure
                               + QStringLiteral(")."));
}

namespace {

// The picture reader checks the size before decoding and needs to seek, which a reply cannot.
// A camera's photo comes lying as the sensor took it; it is turned as a viewer shows it. Read at
// its own size: the store brings it within the collection's limit when it is added.
QImage decodedReply(QNetworkReply* reply)
{
    QByteArray bytes = reply->readAll();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    PictureSize size;
    size.upright = true;
    QImage image;
    CStorage::readImageSized(&buffer, &image, size);
    return image;
}

} // namespace

void Script::imreplyFinished(QNetworkReply* reply)
{
    const QImage image = decodedReply(reply);
    if (!image.isNull())
        m_itemImages.append(image);
}

void Script::imreplyFinished2(QNetworkReply* reply)
{
    // The second picture goes through the same decoding and joins the same list as the first.
    imreplyFinished(reply);
}

QPixmap Script::getImagePixmap(const QString& address)
{
    if (m_ended)
        return QPixmap();
    CWebAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(address, QUrl::TolerantMode)));
    QImage image;
    // A thumbnail waits only 5 s. Any outcome but success, or bytes that do not decode, give a
    // null pixmap.
    if (waitFor(reply, 5000) == CNetWait::Succeeded)
        image = decodedReply(reply);
    delete reply;
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}
