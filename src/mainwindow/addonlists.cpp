/*
 * Parses the add-on server's listings into records and checks every name they carry before that
 * name can become a path. Both parsers read the body through listText, which caps its length and
 * removes NUL bytes. isBareName and isFrameName share one character rule, and pathInside and
 * acceptedBase limit where files are written and which servers they are fetched from.
 */
#include "addonlists.h"

#include "diskutils.h"

#include <QDir>
#include <QHostAddress>
#include <QRegularExpression>

namespace AddOnLists {

namespace {

const QString kHtml = QStringLiteral(".html");

bool bareCharacters(const QString& name)
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9 _.\\-]+$"));
    // The pattern allows dots, so ".." is refused separately; "a..b" is refused too, not only
    // "..".
    return allowed.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

} // namespace

QString listText(const QByteArray& body)
{
    // Bytes past MaxListBytes are dropped, not refused.
    QByteArray bytes = body.left(int(MaxListBytes));
    bytes.replace('\0', QByteArray());
    return QString::fromLatin1(bytes);
}

ParserRecord parseParserList(const QByteArray& body)
{
    ParserRecord record;
    // Records are separated by "[n]" and fields by "[,]". Only the first record is read, and its
    // field 0 is never used.
    const QString first = listText(body).split(QStringLiteral("[n]")).first();
    const QStringList fields = first.split(QStringLiteral("[,]"));
    if (fields.size() < 4)
        return record;
    record.valid = true;
    record.version = fields.at(1);
    record.name = fields.at(2);
    // A refused file name leaves fileName empty while valid stays true.
    if (isBareName(fields.at(3)))
        record.fileName = fields.at(3);
    return record;
}

QList<TemplateRecord> parseTemplateList(const QByteArray& body)
{
    QList<TemplateRecord> records;
    const QStringList entries = listText(body).split(QStringLiteral("[#]"));
    for (const QString& entry : entries) {
        if (entry.isEmpty())
            continue;
        const QStringList fields = entry.split(QStringLiteral("[,]"));
        // split always returns at least one piece, so field 0 is always there.
        if (!isFrameName(fields.at(0)))
            continue;
        TemplateRecord record;
        record.frame = fields.at(0);
        // Example: "card.html" gives the name "card".
        record.name = record.frame.left(record.frame.size() - kHtml.size());
        if (fields.size() > 1) {
            const QStringList pictures = fields.at(1).split(QStringLiteral("[|]"));
            for (const QString& picture : pictures) {
                if (isBareName(picture))
                    record.pictures.append(picture);
            }
        }
        records.append(record);
    }
    return records;
}

bool isFrameName(const QString& name)
{
    return name.size() > kHtml.size() && name.endsWith(kHtml) && bareCharacters(name);
}

bool isBareName(const QString& name)
{
    return bareCharacters(name) && duIsPlainName(name);
}

QString pathInside(const QString& folder, const QString& name)
{
    const QString root = QDir::cleanPath(folder);
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + name);
    // Both paths are cleaned before the prefix test, so "../x" yields empty. A name that cleans to
    // the folder itself also fails, because the prefix includes the trailing slash: folder "/t"
    // with name "." gives "/t".
    if (name.isEmpty() || !path.startsWith(root + QLatin1Char('/')))
        return QString();
    return path;
}

bool acceptedBase(const QUrl& base)
{
    if (!base.isValid() || base.host().isEmpty())
        return false;
    const QString scheme = base.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    if (base.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(base.host());
    return !address.isNull() && address.isLoopback();
}

} // namespace AddOnLists
