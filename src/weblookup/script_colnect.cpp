/*
 * Synchronises a user's list with the collectors' service. setSyncColnect puts the host into list
 * mode, lets the parser's "Colnect" user-list part fill the request address and sends it.
 * setCheckedLink then asks for each chosen entry's detail in turn through addWebId, waiting for
 * fieldsClose (which setFields emits in list mode) or a timeout before moving on, and reports
 * progress against m_listTotal. keyColnectLinks takes the item number out of a stored link with an
 * expression cached per site and category, and the two static splitters cut the service's
 * bracketed, quoted replies into strings.
 */
#include "script.h"

#include "appsettings.h"
#include "datafile.h"
#include "netwait.h"
#include "parserparts.h"
#include "webaccessmanager.h"

#include <QNetworkReply>

using namespace ParserParts;

namespace {

// How long one entry's detail (with its item page and pictures) may take before the loop moves on.
constexpr int EntryWaitMs = 30000;

} // namespace

void Script::setSyncColnect(const QString& parser, const QString& index, const QString& language,
                            const QString& user, bool wishList)
{
    m_typeCollect = wishList ? QStringLiteral("wish_list") : QStringLiteral("collection");
    m_colnectListMode = true;
    m_stop = false;
    m_ended = false;
    m_currentSection = colnectSection();
    m_lang = language;
    m_parserName = parser;
    m_searchIndex = index;
    m_login = user;
    // Cleared first so that, when the part sets no address, nothing is sent rather than an earlier
    // search's address.
    m_url.clear();
    runPart(colnectSection(), ColnectUserListRequest);
    if (m_url.isEmpty())
        return;
    sendSearch();
}

void Script::setCheckedLink(const QStringList& links)
{
    // The loop spins local event loops; the owner must not delete the host until it has returned.
    ++m_running;
    const qint32 total = m_listTotal;
    // Entries outside this batch count as already done: with a total of 10 and 4 links, done is 6
    // and step is 10, so progress starts at 60 with "6/10".
    const qint32 done = total - links.size();
    const double step = total > 0 ? 100.0 / total : 0.0;
    double position = done * step;
    emit progress(int(position), QStringLiteral("%1/%2").arg(done).arg(total));
    for (int i = 0; i < links.size(); ++i) {
        addWebId(links.at(i));
        // waitSignal returns false when 30 s pass without fieldsClose for this entry.
        if (!CNetWait::waitSignal(this, SIGNAL(fieldsClose()), EntryWaitMs)) {
            // The entry is given up: its reply, should it still come, belongs to no later entry.
            ++m_detailSerial;
            if (m_detailReply)
                m_detailReply->abort();
        }
        // Checked only after the wait, so a stop takes effect once the current entry has ended or
        // timed out.
        if (m_stop)
            break;
        position += step;
        // Only values strictly between 0 and 100 are shown here; the final 100 is sent after the
        // loop, even when the loop was stopped early.
        if (position > 0 && position < 100)
            emit progress(int(position), QStringLiteral("%1/%2").arg(done + i + 1).arg(total));
    }
    emit progress(100, QStringLiteral("%1/%2").arg(total).arg(total));
    --m_running;
    emit messageSuccessful(t(QStringLiteral("Synchronization was successful")));
}

QString Script::keyColnectLinks(const QString& link)
{
    const QString category = catName();
    QString site = m_file && m_file->settings ? m_file->settings->colnectSiteUrl : QString();
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    const QString cacheKey = site + QLatin1Char('\n') + category;
    if (cacheKey != m_keyCacheKey) {
        // Site and category are data, not patterns: a "+" or "(" in them must match itself.
        const QString singular = category.left(category.size() - 1);
        m_keyExpression = QRegularExpression(QStringLiteral("(%1/\\w{2}/%2/%3/\\d+)")
                                                 .arg(QRegularExpression::escape(site),
                                                      QRegularExpression::escape(category),
                                                      QRegularExpression::escape(singular)));
        m_keyCacheKey = cacheKey;
    }
    const QRegularExpressionMatch match = m_keyExpression.match(link);
    if (!match.hasMatch())
        return QString();
    const QString whole = match.captured(0);
    // The item number is whatever follows the last slash of the match, e.g. "123".
    return whole.mid(whole.lastIndexOf(QLatin1Char('/')) + 1);
}

QStringList Script::splitFieldList(const QString& reply)
{
    // Drops the two leading and two trailing characters, e.g. ["a","","b"] becomes a","","b and
    // splits into "a", "" and "b".
    return reply.mid(2, reply.size() - 4).split(QStringLiteral("\",\""));
}

QStringList Script::splitDetailCells(const QString& reply)
{
    QStringList cells;
    // For ["a","b",null,"c"] the groups are a","b and c, giving the cells "a", "b", "" and "c".
    const QStringList groups = reply.mid(2, reply.size() - 4).split(QStringLiteral("\",null,\""));
    for (int i = 0; i < groups.size(); ++i) {
        if (i > 0)
            cells.append(QString());
        cells.append(groups.at(i).split(QStringLiteral("\",\"")));
    }
    return cells;
}
