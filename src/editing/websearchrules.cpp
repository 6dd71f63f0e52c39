/*
 * Builds the web image search's request addresses, picks picture addresses out of a loaded result
 * page by one rule per site, and writes the small HTML pages the view shows. The site addresses
 * come from named settings through fromSettings, with public defaults. requestAddress appends the
 * percent-encoded phrase to a site's base address. collect walks a page's element tree, asks
 * pictureOf about each element and gathers what passes, and resultsPage lays those addresses out
 * four to a row. Every function is static and keeps no state.
 */
#include "websearchrules.h"

#include "appsettings.h"

#include <QRandomGenerator>
#include <QUrl>
#include <QWebElement>

namespace {

// A null settings object, a missing key and a value of only blanks all give the fallback; a value
// that is found comes back trimmed.
QString namedOr(const CAppSettings* settings, const char* key, const char* fallback)
{
    const QString value =
        settings ? settings->namedValues.value(QString::fromLatin1(key)).trimmed() : QString();
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

QString withoutTrailingSlash(QString address)
{
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

const QString& imgTag()
{
    // Compared with tag names that pictureOf has lowercased, so it must stay lowercase.
    static const QString tag = QStringLiteral("img");
    return tag;
}

} // namespace

CWebSearchSites CWebSearchSites::fromSettings(const CAppSettings* settings)
{
    CWebSearchSites s;
    s.eBay = withoutTrailingSlash(namedOr(settings, "websearch.eBay", "https://www.ebay.com"));
    s.amazon = withoutTrailingSlash(namedOr(settings, "websearch.amazon", "https://www.amazon.com"));
    s.delcampe = withoutTrailingSlash(namedOr(settings, "websearch.delcampe", "https://www.delcampe.net"));
    s.colnect = withoutTrailingSlash(namedOr(settings, "websearch.colnect", "https://colnect.com"));
    // Picture server names keep any slashes, because pictureOf matches them inside addresses as
    // they stand.
    s.delcampeImages = namedOr(settings, "websearch.delcampeImages", "delcampe-static.net");
    s.colnectImages = namedOr(settings, "websearch.colnectImages", "i.colnect.net");
    s.startPage = namedOr(settings, "websearch.startPage", "https://www.google.com");
    return s;
}

QStringList CWebSearchRules::words(const QString& phrase)
{
    return phrase.split(QLatin1Char(' '), Qt::KeepEmptyParts);
}

QString CWebSearchRules::joinedWords(const QString& phrase)
{
    // Example: "red  car" splits into "red", "" and "car"; the empty middle piece is skipped,
    // giving "red+car". An empty first word is still written, so " car" gives "+car".
    const QStringList list = words(phrase);
    QString joined = QString::fromLatin1(QUrl::toPercentEncoding(list.value(0)));
    for (int i = 1; i < list.size(); ++i) {
        if (list[i].isEmpty())
            continue;
        joined += QLatin1Char('+');
        joined += QString::fromLatin1(QUrl::toPercentEncoding(list[i]));
    }
    return joined;
}

QString CWebSearchRules::eBayTracking(QRandomGenerator* random)
{
    // Each part is below its modulus: 0 to 9998, 0 to 998 and 0 to 9998.
    const quint32 a = random->generate() % 9999;
    const quint32 b = random->generate() % 999;
    const quint32 c = random->generate() % 9999;
    return QStringLiteral("&_trksid=p%1.c0.m%2.l%3").arg(a).arg(b).arg(c);
}

QString CWebSearchRules::requestAddress(int site, const QString& phrase, const CWebSearchSites& sites,
                                        const QString& colnectKind, QRandomGenerator* random)
{
    // The phrase is encoded once for every site. Only the eBay case reads the generator, and an
    // unknown site number gives an empty address.
    const QString joined = joinedWords(phrase);
    switch (site) {
    case EBay:
        return sites.eBay + QStringLiteral("/sch/i.html?_nkw=") + joined
               + QStringLiteral("&_sacat=See-All-Categories") + eBayTracking(random);
    case Amazon:
        return sites.amazon + QStringLiteral("/s/ref=nb_sb_noss?url=search-alias%3Daps&field-keywords=") + joined;
    case Delcampe:
        return sites.delcampe + QStringLiteral("/items?searchString=") + joined;
    case Colnect:
        // The kind comes from our own menu, never from the user or a page.
        return sites.colnect + QStringLiteral("/en/") + colnectKind + QStringLiteral("/list/item_name/") + joined;
    default:
        return QString();
    }
}

bool CWebSearchRules::pictureOf(int site, const QWebElement& element, const CWebSearchSites& sites, QString& address)
{
    // The address is written on some failing paths as well (eBay, Delcampe, Colnect), so a caller
    // may read it only after a true result.
    const QString tag = element.tagName().toLower();
    switch (site) {
    case EBay:
        if (tag != imgTag())
            return false;
        address = element.attribute(QStringLiteral("src"));
        // For eBay, only an image whose source address contains "thumbs" counts.
        return address.contains(QLatin1String("thumbs"));
    case Amazon:
        if (tag != imgTag()
            || !element.attribute(QStringLiteral("class")).contains(QLatin1String("productimage"), Qt::CaseInsensitive))
            return false;
        address = element.attribute(QStringLiteral("src"));
        return true;
    case Delcampe:
        if (tag != QLatin1String("a"))
            return false;
        address = element.attribute(QStringLiteral("href"));
        // Delcampe's pictures are taken from links, not images. The leading "." means the
        // configured server name must follow a dot in the address.
        return address.contains(QLatin1Char('.') + sites.delcampeImages + QLatin1String("/img_large/auction/"),
                                Qt::CaseInsensitive);
    case Colnect:
        if (tag != imgTag())
            return false;
        address = element.attribute(QStringLiteral("src"));
        if (!address.contains(QLatin1String("http://") + sites.colnectImages + QLatin1String("/images/t/"),
                              Qt::CaseInsensitive))
            return false;
        // The thumbnail's address with "/f/" is the full-size picture.
        address.replace(QLatin1String("/t/"), QLatin1String("/f/"));
        return true;
    default:
        return false;
    }
}

void CWebSearchRules::collect(int site, const QWebElement& root, const CWebSearchSites& sites, QList<QString>& found)
{
    // Depth first in document order, without recursion: a page from outside may nest deeply.
    QWebElement element = root.firstChild();
    while (!element.isNull()) {
        QString picture;
        if (pictureOf(site, element, sites, picture))
            found.append(picture);
        QWebElement next = element.firstChild();
        if (next.isNull()) {
            for (;;) {
                // With no child left, this climbs to the nearest ancestor that has a next sibling.
                // Example: root > A > B: after B there is no sibling, the walk climbs to A, which
                // has no sibling either, then reaches root and stops with next null.
                next = element.nextSibling();
                if (!next.isNull())
                    break;
                element = element.parent();
                if (element.isNull() || element == root)
                    break;
            }
        }
        element = next;
    }
}

QString CWebSearchRules::resultsPage(const QList<QString>& found)
{
    const int n = found.size();
    // Rounds the cell count up to a multiple of four, so the last row is padded with empty cells:
    // 5 addresses give 8 cells in two rows. An empty list gives no cells and a single empty row.
    const int cells = (n + 3) / 4 * 4;
    QString page = QStringLiteral("<html><body><table><tr>");
    for (int i = 0; i < cells; ++i) {
        // A new row starts before cells 4, 8 and so on.
        if (i != 0 && i % 4 == 0)
            page += QLatin1String("</tr><tr>");
        page += QLatin1String("<td width=\"140px\" align=\"center\">");
        if (i < n) {
            // Addresses come from outside pages; a quote in one must not end the attribute in a
            // view that runs scripts.
            page += QLatin1String("<img class=\"img\" width=\"220px\" src=\"") + found[i].toHtmlEscaped()
                    + QLatin1String("\" alt=\"Item image\" i=\"i\" itemprop=\"image\"></img><br />");
        }
        page += QLatin1String("</td>");
    }
    page += QLatin1String("</tr></table></body></html>");
    return page;
}

QString CWebSearchRules::processingPage(int site, const QString& label, const QString& phrase)
{
    // Amazon's page gets a point size; every other site gets HTML font size 5. Both texts are
    // escaped.
    const QString font = site == Amazon ? QStringLiteral("<font style=\"font-size: 15pt\">")
                                        : QStringLiteral("<font size=\"5\">");
    return QStringLiteral("<html><body>") + font + label.toHtmlEscaped() + QStringLiteral(": \"")
           + phrase.toHtmlEscaped() + QStringLiteral("\"</font></body></html>");
}

QString CWebSearchRules::failurePage(const QString& text)
{
    // Escaped, so the text shows exactly as written and is never read as markup.
    return QStringLiteral("<html><body>") + text.toHtmlEscaped() + QStringLiteral("</body></html>");
}

QString CWebSearchRules::emptyPage()
{
    return QStringLiteral("<html><body></body></html>");
}
