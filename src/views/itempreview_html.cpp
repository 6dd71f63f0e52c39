/*
 * Turns one collection item into the HTML of its preview card. genItemHTML splits the card
 * template on "%%%" markers and finds each "VAR<field id>,<mode>,..." piece. It replaces that
 * piece with the field's title (mode 0) or its value (mode 1, or the image-list parameters),
 * escaped and then passed through the collection's filter highlighting. When the collection hides
 * empty fields, an empty value takes out its whole <div> row through removeHtmRow. Free text goes
 * through attachedFilesUrl, which points custom-files addresses at the collection's own folder,
 * and then through linkedText, which turns bare addresses into links.
 */
#include "itempreview.h"

#include "appsettings.h"
#include "locationwidget.h"
#include "storage.h"
#include "translate.h"

#include <QFileInfo>
#include <QUrl>

namespace {

// Background colour handed to the collection's filter highlighting for every value and title on
// the card.
const QString highlightColour = QStringLiteral("#F6CA29");
const QChar blackStar(0x2605);
// Ratings are a handful of stars; a forged value must not make a text of gigabytes.
const int maxRatingStars = 100;

bool startsWithAt(const QString& text, int p, QLatin1String prefix)
{
    return text.midRef(p, prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

bool quotedUrlAt(const QString& text, int p)
{
    if (text.at(p) != QLatin1Char('"'))
        return false;
    return startsWithAt(text, p, QLatin1String("\"http://")) || startsWithAt(text, p, QLatin1String("\"https://"))
           || startsWithAt(text, p, QLatin1String("\"ftp://")) || startsWithAt(text, p, QLatin1String("\"file://"));
}

// The first character is tested alone, so most positions are rejected before any substring
// comparison.
bool urlAt(const QString& text, int p)
{
    const QChar c = text.at(p).toLower();
    if (c != QLatin1Char('h') && c != QLatin1Char('f'))
        return false;
    return startsWithAt(text, p, QLatin1String("http://")) || startsWithAt(text, p, QLatin1String("https://"))
           || startsWithAt(text, p, QLatin1String("ftp://")) || startsWithAt(text, p, QLatin1String("file://"));
}

// Values are text: what they hold is shown, never obeyed as markup.
QString escapedChar(QChar c)
{
    switch (c.unicode()) {
    case '<': return QStringLiteral("&lt;");
    case '>': return QStringLiteral("&gt;");
    case '&': return QStringLiteral("&amp;");
    case '"': return QStringLiteral("&quot;");
    default: return QString(c);
    }
}

} // namespace

// Drops the last three characters of the collection's file name and appends "/custom-files/" under
// the document folder, so "books.zr" gives the encoded file URL of
// "<docFolder>/books/custom-files/". Empty without a collection.
QString CItemPreview::attachedFilesUrl() const
{
    if (!collection)
        return QString();
    QString base = collection->fileName;
    base.chop(3);
    const QString folder = collection->docFolder + QLatin1Char('/') + base + QStringLiteral("/custom-files/");
    return QString::fromLatin1(QUrl::fromLocalFile(folder).toEncoded());
}

QString CItemPreview::linkedText(const QString& t) const
{
    const int n = t.size();
    QVector<int> starts;
    QVector<int> ends;
    int p = 0;
    while (p < n) {
        // Equal counts mean no address is open, so a new one is looked for; otherwise the open
        // address ends at the last character of the text or just before the first whitespace.
        if (starts.size() == ends.size()) {
            if (quotedUrlAt(t, p)) {
                // A quoted address is already the value of an attribute in the user's own markup.
                p += 2;
                // Skipping the quote and the scheme's first letter leaves no position inside the
                // scheme that urlAt accepts; continue also skips the ++p below.
                continue;
            }
            if (urlAt(t, p))
                starts.append(p);
        } else {
            if (p == n - 1)
                ends.append(p);
            else if (t.at(p).isSpace())
                ends.append(p - 1);
        }
        ++p;
    }

    QString out;
    // Room for the text plus about 32 characters of markup per link; only a capacity hint.
    out.reserve(n + starts.size() * 32);
    int k = 0;
    bool inFileLink = false;
    for (p = 0; p < n; ++p) {
        const QChar c = t.at(p);
        // k walks the start/end pairs in order, and only pairs with both ends recorded become
        // links.
        const bool isStart = k < starts.size() && k < ends.size() && p == starts[k];
        const bool isEnd = k < starts.size() && k < ends.size() && p == ends[k];
        if (isStart) {
            const QString u = t.mid(starts[k], ends[k] - starts[k] + 1);
            out += QStringLiteral("<a href=\"") + u.toHtmlEscaped() + QStringLiteral("\">");
            inFileLink = u.startsWith(QLatin1String("file://"), Qt::CaseInsensitive);
            if (inFileLink)
                out += QLatin1Char('[') + QFileInfo(QUrl(u).toLocalFile()).fileName().toHtmlEscaped() + QLatin1Char(']');
            else
                out += escapedChar(c);
        }
        // The end character is written before "</a>" unless it was already written as the start or
        // belongs to a file link. The continue skips the newline handling, which an end never
        // needs because whitespace never lies inside an address.
        if (isEnd) {
            if (!isStart && !inFileLink)
                out += escapedChar(c);
            out += QStringLiteral("</a>");
            inFileLink = false;
            ++k;
            continue;
        }
        if (isStart)
            continue;
        if (c == QLatin1Char('\n'))
            out += QStringLiteral("<br />");
        else if (!inFileLink)
            out += escapedChar(c);
    }
    return out;
}

// Removes the whole <div> block around the placeholder at index. Going backward, parts are cleared
// until one holds "<div", which is cut just before it; going forward, parts are cleared until one
// holds "</div>", which loses everything through it (6 characters). A title placeholder in the
// same block goes with it, and later placeholders cleared here no longer start with "VAR", so they
// are skipped. With no "<div" before index, every part down to the first is cleared. An
// out-of-range index does nothing.
void CItemPreview::removeHtmRow(QStringList& parts, int index)
{
    if (index < 0 || index >= parts.size())
        return;
    for (int i = index; i >= 0; --i) {
        const int at = parts[i].indexOf(QLatin1String("<div"));
        if (at >= 0) {
            parts[i].truncate(at);
            break;
        }
        parts[i].clear();
    }
    for (int i = index; i < parts.size(); ++i) {
        const int at = parts[i].indexOf(QLatin1String("</div>"));
        if (at >= 0) {
            parts[i].remove(0, at + 6);
            break;
        }
        parts[i].clear();
    }
}

// Appends the card to html without clearing it; a null item or collection adds nothing.
void CItemPreview::genItemHTML(QString& html, CDataFile* collection, CDataFile::slinedata* item)
{
    if (!item || !collection)
        return;
    // Each placeholder becomes a piece of its own, such as "VARab,1" from "%%%VARab,1%%%"; the
    // pieces are joined without markers at the end.
    QStringList parts = cardTemplate.split(QStringLiteral("%%%"), Qt::KeepEmptyParts);
    const bool hideEmpty = collection->hideEmptyFields;
    // Scale for image sizes, 1 when the collection has no settings.
    const double s = collection->settings ? collection->settings->sizeFactor : 1.0;
    // Bounded by both lists, so f indexes fields and values alike.
    const int fieldCount = qMin(collection->doc.fields.size(), item->values.size());
    // Every value and title goes into the card escaped, and is then marked where the filter finds it.
    auto highlighted = [collection](const QString& text) {
        return CDataFile::addFilterSelectBackground(collection, text.toHtmlEscaped(), highlightColour);
    };
    auto marked = [collection](const QString& html) {
        return CDataFile::addFilterSelectBackground(collection, html, highlightColour);
    };

    for (int i = 0; i < parts.size(); ++i) {
        const QString& piece = parts[i];
        if (!piece.startsWith(QLatin1String("VAR")))
            continue;
        int f = -1;
        for (int j = 0; j < fieldCount; ++j) {
            const QString& id = collection->doc.fields[j].fieldID;
            // The id must be followed by a comma, so field "a" does not claim "VARab,1".
            if (piece.size() > 3 + id.size() && piece.midRef(3, id.size()) == id && piece.at(3 + id.size()) == QLatin1Char(',')) {
                f = j;
                break;
            }
        }
        if (f < 0)
            continue;
        const CDataFile::sdtype& field = collection->doc.fields[f];
        const void* value = item->values[f];
        if (!value)
            continue;
        const QStringList params = piece.split(QLatin1Char(','), Qt::KeepEmptyParts);
        const QString mode = params.value(1);

        // Mode 0 is the field title; for the three listed types the piece is left unchanged.
        if (mode == QLatin1String("0")) {
            switch (field.type) {
            case CDataFile::ET_NONE5:
            case CDataFile::ET_ICON:
            case CDataFile::ET_NONE12:
                break;
            default:
                parts[i] = field.title.toHtmlEscaped();
                break;
            }
            continue;
        }
        // Image lists are handled before the mode test. A full placeholder has eight comma parts,
        // e.g. "VARid,1,1,200,200,,top,<br>": [3] and [4] are the maximum width and height, scaled
        // (200 at size factor 1.5 gives "300"). [5] goes before each box and its inner span, [6]
        // puts the image name at "top" or "bottom", and [7] follows each image. Any other count,
        // like the "VARid,2" after a bottom caption, leaves an empty string.
        if (field.type == CDataFile::ET_IMAGELIST) {
            const auto* list = static_cast<const CDataFile::SDTImageList*>(value);
            QString boxes;
            if (!list->images.isEmpty() && params.size() == 8) {
                const QString w = QString::number(params[3].toInt() * s, 'g', 6);
                const QString h = QString::number(params[4].toInt() * s, 'g', 6);
                for (const idNameImg& image : list->images) {
                    const QString path =
                        collection->storage ? collection->storage->previewNameMade(image.id) : QString();
                    // The preview file's path becomes a localhost file URL, escaped for the
                    // attribute.
                    const QString src = (QStringLiteral("file://localhost") + path).toHtmlEscaped();
                    if (params[6] == QLatin1String("top"))
                        boxes += image.name.toHtmlEscaped() + QStringLiteral("<br>");
                    boxes += params[5] + QStringLiteral("<div class=\"thumbnail\">");
                    // A thumbnail left empty beside a picture file stands for a file that cannot be
                    // read (damaged, or larger than a picture may decode to): the card names it
                    // where the picture would be.
                    const QString picture =
                        collection->storage ? collection->storage->getNamebyID(image.id, false) : QString();
                    if (!path.isEmpty() && QFileInfo(path).isFile() && QFileInfo(path).size() == 0
                        && QFileInfo(picture).isFile()) {
                        const QString text = QStringLiteral("The file %1 corrupted or is too large!");
                        CTranslate* translator = collection->settings ? collection->settings->translator : nullptr;
                        // A block of its own: the frames hide the spans of a thumbnail box until hovered.
                        boxes += QStringLiteral("<div class=\"unreadable\" style=\"max-width: ") + w
                                 + QStringLiteral("px;\">")
                                 + (translator ? translator->t(text) : text).arg(picture).toHtmlEscaped()
                                 + QStringLiteral("</div>");
                    } else {
                        // The hidden span holds a copy of the picture that the frame's thumbnail
                        // hover rules enlarge; the second img is the thumbnail itself, kept within
                        // the scaled width and height.
                        boxes += params[5] + QStringLiteral("<span><img width = 1 ") + QStringLiteral("src=\"") + src
                                 + QStringLiteral("\" /></span>");
                        boxes += QStringLiteral("<img style=\"max-width: ") + w + QStringLiteral("px; max-height: ")
                                 + h + QStringLiteral("px;\" ") + QStringLiteral("src=\"") + src
                                 + QStringLiteral("\" />");
                    }
                    boxes += QStringLiteral("</div>");
                    if (params[6] == QLatin1String("bottom"))
                        boxes += image.name.toHtmlEscaped() + QStringLiteral("<br>");
                    boxes += params[7];
                }
            }
            parts[i] = boxes;
            continue;
        }
        // Every other type fills only mode 1 placeholders.
        if (mode != QLatin1String("1"))
            continue;

        switch (field.type) {
        case CDataFile::ET_NUMBER:
        case CDataFile::ET_INTEGER:
            parts[i] = highlighted(collection->fieldToText(item, f, true));
            break;
        case CDataFile::ET_DATE: {
            const QString text =
                CDataFile::packedDateText(*static_cast<const int*>(value), collection->doc.format.dateFormat);
            // With hidden empty fields, a date that renders empty or as "-/-/-" removes its whole
            // row.
            if (hideEmpty && (text.isEmpty() || text == QLatin1String("-/-/-")))
                removeHtmRow(parts, i);
            else
                parts[i] = highlighted(text);
            break;
        }
        case CDataFile::ET_STRING:
        case CDataFile::ET_CATEGORY:
        case CDataFile::ET_FIXEDCATEGORY: {
            const QString& text = *static_cast<const QString*>(value);
            if (hideEmpty && text.isEmpty())
                removeHtmRow(parts, i);
            else
                parts[i] = highlighted(text);
            break;
        }
        case CDataFile::ET_TEXT: {
            QString text = *static_cast<const QString*>(value);
            text.replace(QStringLiteral("custom-files:///"), attachedFilesUrl());
            if (hideEmpty && text.isEmpty())
                removeHtmRow(parts, i);
            else
                parts[i] = marked(linkedText(text));
            break;
        }
        case CDataFile::ET_TAGS: {
            QString text;
            // Tag indexes outside the field's value list are dropped; each kept tag is followed by
            // "; ", e.g. "red; blue; ".
            for (int index : static_cast<const CDataFile::SDTCategorySet*>(value)->values) {
                if (index >= 0 && index < field.values.size())
                    text += field.values[index] + QStringLiteral("; ");
            }
            if (hideEmpty && text.isEmpty())
                removeHtmRow(parts, i);
            else
                parts[i] = highlighted(text);
            break;
        }
        case CDataFile::ET_RATING: {
            // Stars need no escaping; zero or a negative rating gives an empty text.
            const int r = qMin(*static_cast<const int*>(value), maxRatingStars);
            parts[i] = r > 0 ? QString(r, blackStar) : QString();
            break;
        }
        case CDataFile::ET_AUTHORS: {
            const QString text = collection->fieldToText(item, f, true);
            if (hideEmpty && text.isEmpty())
                removeHtmRow(parts, i);
            else
                parts[i] = highlighted(text);
            break;
        }
        case CDataFile::ET_FORMULA: {
            const QString text = collection->fieldToText(item, f, true);
            // "nan" counts as empty for a formula.
            if (hideEmpty && (text.isEmpty() || text == QLatin1String("nan")))
                removeHtmRow(parts, i);
            else
                parts[i] = highlighted(text);
            break;
        }
        case CDataFile::ET_LOCATION: {
            const auto* place = static_cast<const CDataFile::SDTLocation*>(value);
            // The link and its visible text are escaped separately, so marked only adds
            // highlighting.
            parts[i] = marked(QStringLiteral("<a href=\"")
                              + CLocationWidget::genLocationURL(place->latitude, place->longitude).toHtmlEscaped()
                              + QStringLiteral("\">") + collection->fieldToText(item, f, false).toHtmlEscaped()
                              + QStringLiteral("</a>"));
            break;
        }
        case CDataFile::ET_TIME:
            parts[i] = highlighted(collection->fieldToText(item, f, false));
            break;
        default:
            break;
        }
    }
    // Pieces that were not placeholders keep the template's own markup.
    html += parts.join(QString());
}
