/*
 * Exports a collection as an HTML site: index.html holds a table of the chosen grid rows, each
 * listed item gets items/itemN.html, and pictures go to items/images. CSiteFolder stages every
 * write in a hidden folder inside the target. note() keeps only the first failure, and commit()
 * moves staged files into place only when none failed; it removes stale site files if every item
 * got a page. genHTMLReport opens the site, saves the index, copies any layout frame folder,
 * parses the card template once, writes each page, then commits. Progress runs 0–30 for the index
 * and 30–100 for pages.
 */
#include "htmlsite.h"

#include "appsettings.h"
#include "cprogressdialog.h"
#include "diskutils.h"
#include "infodlg.h"
#include "locationwidget.h"
#include "modalseam.h"
#include "storage.h"
#include "translate.h"

#include <QAbstractItemModel>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTableView>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

// Temporary file + rename rather than QSaveFile: a site has thousands of pages and QSaveFile
// syncs every one to disk, which made an export several times slower; the rename still keeps a
// file either old or complete.
bool writeWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    // Stores the reason only when the caller passed somewhere to put it, and always yields false,
    // so each check below can return it directly.
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QFileInfo target(path);
    // Checked up front so a folder in the way, or a missing parent folder, reports a plain system
    // reason rather than a temporary-file error.
    if (target.isDir())
        return fail(qt_error_string(EISDIR));
    if (!target.dir().exists())
        return fail(qt_error_string(ENOENT));
    // The temporary file lies in the target's own folder, so the final rename stays within one
    // file system; the dot prefix keeps it hidden meanwhile.
    QTemporaryFile file(target.absolutePath() + QStringLiteral("/.zrpageXXXXXX"));
    if (!file.open())
        return fail(file.errorString());
    // Cleared first so that a value left by some earlier call is not reported as this write's
    // reason.
    errno = 0;
    const qint64 written = file.write(bytes);
    const int writeErrno = errno;
    // A write the disk took only in part leaves no error on the file: the system's word for it
    // is in errno.
    if (written != bytes.size())
        return fail(file.error() != QFileDevice::NoError ? file.errorString()
                    : writeErrno != 0                     ? qt_error_string(writeErrno)
                                                          : QStringLiteral("The file was not written completely"));
    if (!file.flush())
        return fail(file.errorString());
    // QTemporaryFile creates its file readable by the owner alone; this widens it to owner
    // read/write and read for group and others, as a finished page needs.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    file.close();
    // rename swaps the new file in over any existing one at path in a single step, so readers see
    // either the old file or the complete new one.
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(qt_error_string(errno));
    // Reached only after a successful rename; on every earlier failure the temporary file is
    // deleted when file leaves scope.
    file.setAutoRemove(false);
    return true;
}

} // namespace

bool saveQStringToFile(const QString& path, const QString& text, QString* error)
{
    // Text is always written as UTF-8, the charset the index page declares.
    return writeWhole(path, text.toUtf8(), error);
}

namespace HtmlSite {

namespace {

// In the index, each black star from the grid's headers and cells is replaced by this white-star
// entity.
const QChar blackStar(0x2605);
const QString whiteStarEntity = QStringLiteral("&#9734;");

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// An item page as the site names it, relative to the site folder; the index links it so too.
QString pagePath(int number)
{
    // e.g. number 42 gives items/item42.html; isItemPageName accepts exactly the file-name part of
    // such paths.
    return QStringLiteral("items/item") + QString::number(number) + QStringLiteral(".html");
}

// A picture as the site names it: a copy from the image store under the store's name ("img",
// eight lower-case hexadecimal digits of the picture's id, ".jpg"), or an index thumbnail
// ("thumb", the item's position and the thumbnail's number in decimal, ".jpg").
bool isSitePictureName(const QString& name)
{
    // \A and \z anchor the whole name. A thumbnail for position 5, number 0 is thumb50.jpg and
    // matches; thumb-noimage.png never matches, so it is never removed as stale.
    static const QRegularExpression pattern(QStringLiteral("\\A(img[0-9a-f]{8}|thumb[0-9]{2,20})\\.jpg\\z"));
    return pattern.match(name).hasMatch();
}

// A picture of the site, encoded first so that a full disk shows as a failed write with its reason
// rather than as a cut file.
void saveImage(CSiteFolder* site, const QImage& image, const QString& relative, const char* format)
{
    // The image is encoded into memory first. A failed encoding is noted with the writer's own
    // error, and a failed disk write with the reason writeWhole reports.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    const QString path = site->staged(relative);
    if (!writer.write(image)) {
        site->note(false, path, writer.errorString());
        return;
    }
    QString error;
    site->note(writeWhole(path, bytes, &error), path, error);
}

template <typename T>
const T* valueOf(CDataFile::slinedata* item, int field)
{
    // Null for a missing item, a field outside the item's values, or an unset value, so callers
    // can test one pointer.
    if (!item || field < 0 || field >= item->values.size())
        return nullptr;
    return static_cast<const T*>(item->values[field]);
}

QString imageListHtml(CDataFile* collection, CDataFile::slinedata* item, int field, const QStringList& args,
                      CSiteFolder* site)
{
    const auto* list = valueOf<CDataFile::SDTImageList>(item, field);
    // Needs exactly eight template arguments: args[3] and args[4] are the thumbnail's maximum
    // width and height, args[5] a prefix, args[6] top or bottom for the name, args[7] text after
    // each picture.
    if (!list || list->images.isEmpty() || args.size() != 8 || !collection->storage)
        return QString();
    const QString& prefix = args[5];
    const QString& namePlace = args[6];
    QString html;
    for (const idNameImg& image : list->images) {
        // The copy keeps the store's file name, so a picture shared by several items is copied
        // once; holds() looks in both the staging folder and the existing site.
        const QString source = collection->storage->getNamebyID(image.id, false);
        const QString file = QFileInfo(source).fileName();
        const QString copy = QStringLiteral("items/images/") + file;
        // A picture missing from the store is left out; one that cannot be written fails the site.
        if (!site->holds(copy) && QFileInfo(source).isFile()) {
            const QString staged = site->staged(copy);
            const bool copied = duCopyFile(source, staged);
            // errno is read at once, before any other call can change it.
            const int copyErrno = errno;
            site->note(copied, staged, copied ? QString() : qt_error_string(copyErrno));
        }
        const QString name = escaped(image.name);
        // Relative to the item page, which lies in items/, so images/ reaches items/images.
        const QString src = QStringLiteral("images/") + escaped(file);
        if (namePlace == QLatin1String("top"))
            html += name + QStringLiteral("<br>");
        html += prefix + QStringLiteral("<div class=\"thumbnail\">");
        html += prefix + QStringLiteral("<span><img style=\"max-width: 550px; max-height: 350px;\" src=\"") + src
            + QStringLiteral("\" /></span>");
        html += QStringLiteral("<a target=\"_blank\" href=\"") + src + QStringLiteral("\"><img style=\"max-width: ")
            + args[3] + QStringLiteral("px; max-height: ") + args[4] + QStringLiteral("px;\" src=\"") + src
            + QStringLiteral("\" /></a>");
        html += QStringLiteral("</div>");
        if (namePlace == QLatin1String("bottom"))
            html += name + QStringLiteral("<br>");
        html += args[7];
    }
    return html;
}

QString valueHtml(CDataFile* collection, CDataFile::slinedata* item, int field)
{
    const CDataFile::sdtype& def = collection->doc.fields[field];
    // An absent item or unset value gives empty text; past this check each valueOf below finds a
    // value to dereference.
    if (!item || field >= item->values.size() || !item->values[field])
        return QString();
    switch (def.type) {
    case CDataFile::ET_NUMBER:
    case CDataFile::ET_INTEGER:
    case CDataFile::ET_FORMULA:
        return escaped(collection->fieldToText(item, field, true));
    case CDataFile::ET_DATE: {
        // Dates are stored packed in an int and formatted with the collection's own date format.
        return escaped(CDataFile::packedDateText(*valueOf<int>(item, field), collection->doc.format.dateFormat));
    }
    case CDataFile::ET_STRING:
    case CDataFile::ET_CATEGORY:
    case CDataFile::ET_FIXEDCATEGORY:
        return escaped(*valueOf<QString>(item, field));
    case CDataFile::ET_TEXT:
        // Only long text goes through linkedText, so its URLs become links and its newlines become
        // line breaks.
        return linkedText(*valueOf<QString>(item, field));
    case CDataFile::ET_TAGS: {
        QString text;
        for (int index : valueOf<CDataFile::SDTCategorySet>(item, field)->values) {
            // Indexes outside the field's value list are skipped, and each kept value is followed
            // by "; ", e.g. {0, 2} over [a, b, c] gives "a; c; ".
            if (index >= 0 && index < def.values.size())
                text += def.values[index] + QStringLiteral("; ");
        }
        return escaped(text);
    }
    case CDataFile::ET_RATING: {
        const int stars = *valueOf<int>(item, field);
        // e.g. a rating of 3 gives "***"; zero or below gives nothing.
        return stars > 0 ? QString(stars, QLatin1Char('*')) : QString();
    }
    case CDataFile::ET_LOCATION: {
        const auto* place = valueOf<CDataFile::SDTLocation>(item, field);
        return QStringLiteral("<a href=\"")
            + escaped(CLocationWidget::genLocationURL(place->latitude, place->longitude)) + QStringLiteral("\">")
            + escaped(collection->fieldToText(item, field, false)) + QStringLiteral("</a>");
    }
    case CDataFile::ET_TIME:
    case CDataFile::ET_AUTHORS:
        return escaped(collection->fieldToText(item, field, false));
    default:
        return QString();
    }
}

bool keptAsIs(int type)
{
    // Field types whose marker is copied into the page unchanged: icons, the two ET_NONE types,
    // and any type below zero or above ET_TIME.
    return type == CDataFile::ET_ICON || type == CDataFile::ET_NONE5 || type == CDataFile::ET_NONE12 || type < 0
        || type > CDataFile::ET_TIME;
}

bool isLinkStart(const QString& text, int i)
{
    static const char* const prefixes[] = {"http://", "https://", "ftp://", "file://"};
    const QStringRef head = text.midRef(i, 8);
    for (const char* prefix : prefixes) {
        if (head.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

// ---- The site folder ----

CSiteFolder::CSiteFolder(const QString& target) : target(QDir::cleanPath(QDir(target).absolutePath())) {}

CSiteFolder::~CSiteFolder()
{
    // The staging folder goes whether or not the export committed; after a commit it holds only
    // emptied folders and the earlier copies of folders that were replaced whole.
    if (!staging.isEmpty())
        CDataFile::removeDir(staging, nullptr, nullptr);
    // After a commit, the folders that open() made hold the site and must stay.
    if (committed)
        return;
    // Only empty folders go: one that holds something now was not all this export's.
    for (int i = madeFolders.size() - 1; i >= 0; --i)
        QDir().rmdir(madeFolders[i]);
}

bool CSiteFolder::open()
{
    // Every missing level is recorded, outermost first, so that a failed export takes them away
    // innermost first.
    QString level = target;
    while (!level.isEmpty() && !QFileInfo::exists(level)) {
        // prepend keeps the outermost level first, e.g. for /a/b/c with only /a existing,
        // madeFolders becomes [/a/b, /a/b/c].
        madeFolders.prepend(level);
        const QString up = QFileInfo(level).path();
        // At a root, path() returns the same string, which ends the walk.
        if (up == level)
            break;
        level = up;
    }
    errno = 0;
    if (!QDir().mkpath(target) || !QFileInfo(target).isDir()) {
        // When errno is unset, ENOTDIR is reported, which covers a target that exists but is not a
        // folder.
        note(false, target, qt_error_string(errno ? errno : ENOTDIR));
        return false;
    }
    // The staging folder sits inside the target so the later renames stay on one file system; its
    // dot prefix hides it.
    QTemporaryDir hidden(target + QStringLiteral("/.zrsite-XXXXXX"));
    if (!hidden.isValid()) {
        note(false, target, hidden.errorString());
        return false;
    }
    // Kept beyond this scope on purpose; the destructor removes it.
    hidden.setAutoRemove(false);
    staging = hidden.path();
    errno = 0;
    // items/images is made up front, so pages and picture copies can be written straight into it.
    if (!QDir().mkpath(staging + QStringLiteral("/items/images"))) {
        note(false, target, qt_error_string(errno));
        return false;
    }
    return true;
}

QString CSiteFolder::staged(const QString& relative) const
{
    return staging + QLatin1Char('/') + relative;
}

bool CSiteFolder::holds(const QString& relative) const
{
    // A file counts as present when this export staged it or when it already lies in the existing
    // site.
    return QFileInfo::exists(staged(relative)) || QFileInfo::exists(target + QLatin1Char('/') + relative);
}

void CSiteFolder::replaceWhole(const QString& relative)
{
    wholeFolders.append(relative);
}

void CSiteFolder::keep(const QString& relative)
{
    kept.insert(relative);
}

// e.g. staging/items/item3.html becomes target/items/item3.html; paths outside the staging folder
// come back unchanged.
QString CSiteFolder::finalPath(const QString& path) const
{
    // The hidden folder is the export's own business: the person is told of the file it was to
    // become.
    if (!staging.isEmpty() && path.startsWith(staging + QLatin1Char('/')))
        return target + path.mid(staging.size());
    return path;
}

void CSiteFolder::note(bool written, const QString& path, const QString& reason)
{
    // Only the first failure is recorded, so the message names the write that stopped the export;
    // later notes change nothing.
    if (written || writeFailed)
        return;
    writeFailed = true;
    failurePath = finalPath(path);
    failureReason = reason;
}

bool CSiteFolder::commit(bool everyItem)
{
    // Nothing moves if any write failed, so the existing site is left exactly as it was.
    if (staging.isEmpty() || writeFailed)
        return false;
    // Set before any move, so the destructor keeps the folders open() made even if a move fails
    // partway.
    committed = true;
    auto moveInto = [this](const QString& from, const QString& to) {
        // mkpath's result is not checked; a missing parent shows up as the rename's failure.
        QDir().mkpath(QFileInfo(to).path());
        if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
            return true;
        note(false, to, qt_error_string(errno));
        return false;
    };
    // A folder replaced whole trades places with the earlier one, which then goes with the
    // hidden folder.
    for (int i = 0; i < wholeFolders.size(); ++i) {
        const QString fresh = staged(wholeFolders[i]);
        const QString inPlace = target + QLatin1Char('/') + wholeFolders[i];
        if (!QFileInfo(fresh).isDir())
            continue;
        // The earlier folder is parked as .earlierN inside the staging folder, so the destructor
        // deletes it along with staging.
        if (QFileInfo::exists(inPlace) && !moveInto(inPlace, staging + QStringLiteral("/.earlier") + QString::number(i)))
            return false;
        if (!moveInto(fresh, inPlace))
            return false;
    }
    // Hidden entries are included, so dot files inside a copied frame folder move as well.
    QDirIterator entries(staging, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    QStringList files;
    QSet<QString> written;
    while (entries.hasNext()) {
        const QString path = entries.next();
        // Skips the parked earlier folders and everything inside them.
        if (path.startsWith(staging + QStringLiteral("/.earlier")))
            continue;
        // Folders are made in place (an empty one too); files move there.
        if (entries.fileInfo().isDir()) {
            QDir().mkpath(target + path.mid(staging.size()));
        } else {
            files.append(path);
            // written holds site-relative paths such as items/item3.html, the same form
            // removeStale compares against.
            written.insert(path.mid(staging.size() + 1));
        }
    }
    for (const QString& path : qAsConst(files)) {
        if (!moveInto(path, target + path.mid(staging.size())))
            return false;
    }
    // Only now that the new site stands whole: a failed export never leaves fewer files than
    // there were.
    if (everyItem)
        removeStale(written);
    return true;
}

// Runs only when every item of the collection got a page; after a partial export every earlier
// file stays.
void CSiteFolder::removeStale(const QSet<QString>& written)
{
    // The site's own folders only as they stand: one that is a link, or lies inside one, leads
    // elsewhere, and nothing there is this export's to remove.
    auto ownFolder = [this](const QString& relative) {
        // Walks each level from the target down; a symlink or a non-folder at any level rules the
        // folder out.
        QString level = target;
        for (const QString& part : relative.split(QLatin1Char('/'))) {
            level += QLatin1Char('/') + part;
            const QFileInfo info(level);
            if (info.isSymLink() || !info.isDir())
                return false;
        }
        return true;
    };
    struct SiteFolder {
        QString relative;
        bool (*siteNamed)(const QString&);
    };
    // Each folder is paired with the name test that marks a file as one the site writes; other
    // files there are never touched.
    const SiteFolder folders[] = {{QStringLiteral("items"), isItemPageName},
                                  {QStringLiteral("items/images"), isSitePictureName}};
    for (const SiteFolder& folder : folders) {
        if (!ownFolder(folder.relative))
            continue;
        const QString path = target + QLatin1Char('/') + folder.relative;
        const QStringList names = QDir(path).entryList(QDir::Files | QDir::NoDotAndDotDot);
        for (const QString& name : names) {
            const QString relative = folder.relative + QLatin1Char('/') + name;
            // Files written now, or kept because they belong to an item of the collection, stay.
            if (!folder.siteNamed(name) || written.contains(relative) || kept.contains(relative))
                continue;
            const QString file = path + QLatin1Char('/') + name;
            // A link of a site file's name is not a file this program wrote.
            const QFileInfo info(file);
            if (info.isSymLink() || !info.isFile())
                continue;
            // A failed delete is recorded rather than fatal: every path left is listed, but only
            // the first reason is kept.
            if (::unlink(QFile::encodeName(file).constData()) != 0) {
                if (filesLeft.isEmpty())
                    filesLeftReason = qt_error_string(errno);
                filesLeft.append(file);
            }
        }
    }
}

bool isItemPageName(const QString& name)
{
    // e.g. item0.html and item42.html match, but item042.html does not; the number has at most ten
    // digits.
    static const QRegularExpression pattern(QStringLiteral("\\Aitem(0|[1-9][0-9]{0,9})\\.html\\z"));
    return pattern.match(name).hasMatch();
}

// ---- Text values ----

QString linkedText(const QString& text)
{
    const int size = text.size();
    QVector<QPair<int, int>> links;
    // The first pass finds links as inclusive [first, last] spans, each running from its prefix to
    // the character before the next whitespace, or to the text's end.
    int start = -1;
    for (int i = 0; i < size; ++i) {
        if (start < 0) {
            if (isLinkStart(text, i))
                start = i;
            continue;
        }
        if (i == size - 1) {
            links.append(qMakePair(start, i));
            start = -1;
        } else if (text.at(i).isSpace()) {
            links.append(qMakePair(start, i - 1));
            start = -1;
        }
    }

    QString html;
    html.reserve(size + size / 4);
    int next = 0;
    bool inLink = false;
    bool fileLink = false;
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        // Opening a link: a file link shows only its bracketed file name, and any other link shows
        // its own text, escaped character by character.
        if (next < links.size() && i == links[next].first) {
            const QString target = text.mid(links[next].first, links[next].second - links[next].first + 1);
            html += QStringLiteral("<a href=\"") + escaped(target) + QStringLiteral("\">");
            fileLink = target.startsWith(QLatin1String("file://"), Qt::CaseInsensitive);
            if (fileLink)
                html += QLatin1Char('[') + escaped(QFileInfo(QUrl(target).toLocalFile()).fileName())
                    + QLatin1Char(']');
            else
                html += escaped(QString(c));
            inLink = true;
            // A span one character long also ends here; otherwise the loop moves on into the
            // link's body.
            if (i != links[next].second)
                continue;
        }
        if (inLink) {
            if (i == links[next].second) {
                // For a one-character span that character was written when the link opened, and
                // file links never show their raw text.
                if (!fileLink && i != links[next].first)
                    html += escaped(QString(c));
                html += QStringLiteral("</a>");
                inLink = false;
                ++next;
            } else if (!fileLink) {
                html += escaped(QString(c));
            }
            continue;
        }
        // Outside links, newlines become <br /> and every other character is escaped.
        if (c == QLatin1Char('\n'))
            html += QStringLiteral("<br />");
        else
            html += escaped(QString(c));
    }
    return html;
}

// ---- Item pages ----

CPageTemplate parseTemplate(CDataFile* collection, const QString& cardTemplate)
{
    CPageTemplate page;
    const QVector<CDataFile::sdtype>& fields = collection->doc.fields;
    QStringList heads;
    heads.reserve(fields.size());
    // Each marker is VAR, the field's ID and a comma, so field ID 1 does not match a piece written
    // for field ID 12.
    for (const CDataFile::sdtype& field : fields)
        heads.append(QStringLiteral("VAR") + field.fieldID + QLatin1Char(','));
    // Splitting on %%% yields literal parts and marker parts. A part that starts with a field's
    // marker becomes a field piece, and its args are the comma-separated values, e.g. VAR7,1 gives
    // [VAR7, 1].
    const QStringList parts = cardTemplate.split(QStringLiteral("%%%"), Qt::KeepEmptyParts);
    page.pieces.reserve(parts.size());
    for (const QString& part : parts) {
        CPageTemplate::Piece piece;
        piece.text = part;
        if (part.startsWith(QLatin1String("VAR"))) {
            for (int f = 0; f < heads.size(); ++f) {
                if (part.startsWith(heads[f])) {
                    piece.field = f;
                    piece.args = part.split(QLatin1Char(','), Qt::KeepEmptyParts);
                    // The first field whose marker matches wins.
                    break;
                }
            }
        }
        page.pieces.append(piece);
    }
    return page;
}

QString itemPage(CDataFile* collection, CDataFile::slinedata* item, const CPageTemplate& page, CSiteFolder* site)
{
    QString html;
    for (const CPageTemplate::Piece& piece : page.pieces) {
        // Literal parts, and markers without a mode argument, are copied as written.
        if (piece.field < 0 || piece.args.size() < 2) {
            html += piece.text;
            continue;
        }
        const CDataFile::sdtype& def = collection->doc.fields[piece.field];
        // Mode 0 inserts the field's title and mode 1 its value. Picture lists render for any mode
        // except 0, and any other mode keeps the marker text.
        const QString& mode = piece.args[1];
        if (keptAsIs(def.type)) {
            html += piece.text;
        } else if (mode == QLatin1String("0")) {
            html += escaped(def.title);
        } else if (def.type == CDataFile::ET_IMAGELIST) {
            html += imageListHtml(collection, item, piece.field, piece.args, site);
        } else if (mode == QLatin1String("1")) {
            html += valueHtml(collection, item, piece.field);
        } else {
            html += piece.text;
        }
    }
    return html;
}

// ---- Index page ----

bool buildIndex(CDataFile* collection, const QTableView* grid, const QList<int>& rows, CSiteFolder* site,
                QString* html, const bool* stop, CProgressDialog* progress)
{
    const QAbstractItemModel* model = grid->model();
    // thumbColumn marks the one shown column that is drawn as pictures rather than as text.
    const CReportColumns shown = ReportRun::columns(grid, collection);
    const ReportRun::ItemPositions positions(collection);
    const QString imagesFolder = QStringLiteral("items/images/");

    *html = QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                           "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">");
    *html += QStringLiteral(" \t\t\t\r\n<html xmlns=\"http://www.w3.org/1999/xhtml\"> \t\t\t\r\n");
    *html += QStringLiteral("<head> <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />");
    *html += QStringLiteral("\r\n<title>") + escaped(collection->doc.title) + QStringLiteral("</title>");
    *html += QStringLiteral("\r\n<style type=\"text/css\">\r\ntd {\r\npadding: 4px 4px 4px 4px; }\r\nth {\r\n"
                            "padding: 4px 4px 4px 4px; } </style>");
    *html += QStringLiteral("</head>\r\n<body>\r\n<table rules=\"all\" border=\"1\" align=\"center\"><thead>");
    *html += QStringLiteral("\r\n<tr>");
    for (int column : shown.columns) {
        *html += QStringLiteral("<th>");
        const QVariant title = model->headerData(column, Qt::Horizontal, Qt::DisplayRole);
        if (title.isValid())
            *html += escaped(title.toString()).replace(blackStar, whiteStarEntity);
        *html += QStringLiteral("</th>");
    }
    *html += QStringLiteral("</tr></thead>\r\n<tbody>");

    // The placeholder picture is written once; rows without thumbnails refer to it.
    if (!collection->noImage.isNull())
        saveImage(site, collection->noImage.scaled(80, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation),
                  imagesFolder + QStringLiteral("thumb-noimage.png"), "PNG");

    // The index fills progress from 0 to 30, split evenly over rows, e.g. 60 rows advance it by
    // 0.5 each.
    const double step = rows.isEmpty() ? 0 : 30.0 / rows.size();
    double done = 0;
    for (int row : rows) {
        *html += QStringLiteral("<tr>");
        const int number = ReportRun::itemNumberOfRow(grid, row);
        bool linked = false;
        for (int column : shown.columns) {
            *html += QStringLiteral("<td>");
            if (!ReportRun::hasCell(grid, row, column)) {
                *html += QStringLiteral("</td>");
                continue;
            }
            QString content;
            if (column == shown.thumbColumn) {
                // An item with no position in the collection gets an empty thumbnail cell.
                const int position = positions.value(number, -1);
                if (position >= 0) {
                    const QList<QImage*> thumbs = collection->storage
                        ? collection->storage->getThumbImage(position)
                        : QList<QImage*>();
                    QStringList names;
                    for (int j = 0; j < thumbs.size(); ++j) {
                        // The position and the thumbnail number are joined in decimal: position
                        // 12, thumbnail 3 gives thumb123.jpg.
                        const QString name = QStringLiteral("thumb") + QString::number(position)
                            + QString::number(j) + QStringLiteral(".jpg");
                        // A null or empty thumbnail is not written, but its name is still listed
                        // in the cell.
                        if (thumbs[j] && !thumbs[j]->isNull())
                            saveImage(site, thumbs[j]->scaled(80, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation),
                                      imagesFolder + name, "JPG");
                        names.append(name);
                    }
                    if (names.isEmpty())
                        names.append(QStringLiteral("thumb-noimage.png"));
                    for (const QString& name : qAsConst(names)) {
                        // Kept so that removeStale never deletes a picture this row shows, even
                        // one not rewritten now.
                        site->keep(imagesFolder + name);
                        content += QStringLiteral("<img src=\"") + imagesFolder + name
                            + QStringLiteral("\" hspace=\"1\" vspace=\"1\" />");
                    }
                }
            } else {
                content = escaped(model->index(row, column).data(Qt::DisplayRole).toString());
                if (content.isEmpty())
                    content = QStringLiteral("&nbsp;");
                content.replace(blackStar, whiteStarEntity);
            }
            // Only the first cell present in each row links to the item's page.
            if (!linked) {
                linked = true;
                content = QStringLiteral("<a href=\"") + pagePath(number) + QStringLiteral("\">") + content
                    + QStringLiteral("</a>");
            }
            *html += content + QStringLiteral("</td>");
        }
        *html += QStringLiteral("</tr>");
        // Checked once per row; returning false abandons the export before anything is committed.
        if (stop && *stop)
            return false;
        if (progress) {
            done += step;
            progress->setValue(done);
            // Lets pending events run between rows so the progress dialog can repaint.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }
    *html += QStringLiteral("\r\n</tbody></table>\r\n</body>\r\n</html>");
    return true;
}

// ---- Card frame folder ----

bool copyFrameFolder(CDataFile* collection, QString* cardTemplate, CSiteFolder* site)
{
    // Without settings the data folder is empty and the template path starts at "/".
    const QString dataFolder = collection->settings ? collection->settings->dataFolder : QString();
    const QString templateFolder = dataFolder + QStringLiteral("/VarnelZR/templatePreview") + QStringLiteral(".zr")
        + QLatin1Char('/');
    const int current = collection->doc.currentLayout;
    // Without a valid current layout there is no frame folder to copy.
    if (current < 0 || current >= collection->layouts.size())
        return false;
    QString name = collection->layouts[current].htmlFrame;
    name.remove(QStringLiteral(".html"));
    // The name comes from the collection file: only a bare name may become a folder of the
    // site, and never the pictures folder, which cpDir would first delete.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name == QLatin1String("images") || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    const QString itemsFolder = QDir::cleanPath(QDir(site->staged(QStringLiteral("items"))).absolutePath());
    const QString target = QDir::cleanPath(itemsFolder + QLatin1Char('/') + name);
    // cleanPath has already folded any "..", so this confirms the result still lies inside items.
    if (!target.startsWith(itemsFolder + QLatin1Char('/')))
        return false;

    // Registered before the copy, so commit swaps the whole frame folder in rather than merging it
    // with an earlier one.
    site->replaceWhole(QStringLiteral("items/") + name);
    if (!CDataFile::cpDir(templateFolder + name, target, nullptr, nullptr))
        return false;
    // The card view made the frame's references absolute; cut them back to "name/..." so they
    // resolve against the items folder, where the copy lies.
    cardTemplate->remove(QUrl::fromLocalFile(templateFolder).toString(QUrl::FullyEncoded));
    cardTemplate->remove(QStringLiteral("file:///") + templateFolder);
    return true;
}

// ---- The command ----

namespace {

// Keeps the pages and pictures of every item of the collection, whether this export wrote them or
// not; true when it wrote the page of each, which is what lets the site drop the rest.
bool keepItemFiles(CDataFile* collection, const QSet<int>& paged, CSiteFolder* site)
{
    QList<int> pictureFields;
    for (int f = 0; f < collection->doc.fields.size(); ++f) {
        if (collection->doc.fields[f].type == CDataFile::ET_IMAGELIST)
            pictureFields.append(f);
    }
    bool everyItem = true;
    for (CDataFile::slinedata* item : qAsConst(collection->doc.items)) {
        // Stays true only while every item's number is in paged; one item without a page makes it
        // false.
        everyItem = everyItem && paged.contains(item->number);
        // Every item keeps its page and pictures, so files of items outside this export's rows are
        // never removed.
        site->keep(pagePath(item->number));
        for (int f : qAsConst(pictureFields)) {
            const auto* list = valueOf<CDataFile::SDTImageList>(item, f);
            if (!list || !collection->storage)
                continue;
            for (const idNameImg& image : list->images)
                site->keep(QStringLiteral("items/images/")
                           + QFileInfo(collection->storage->getNamebyID(image.id, false)).fileName());
        }
    }
    return everyItem;
}

} // namespace

void genHTMLReport(const CReportContext& context, bool useChosen, const QList<int>& chosenRows,
                   const QString& cardTemplate)
{
    CTranslate* tr = context.settings->translator;
    CDataFile* collection = context.collection;
    // A folder chooser: a file chooser lets the user pick "index.html" and get the site inside a
    // folder of that name.
    const QString siteFolder = CModalSeam::getExistingDirectory(
        context.parent, tr->t(QStringLiteral("Save folder")), CAppSettings::getDefaultDocFolder(QString()));
    // An empty result means the chooser was cancelled, and nothing is written.
    if (siteFolder.isEmpty())
        return;

    std::unique_ptr<CProgressDialog> progress(
        ReportRun::openProgress(context, tr->t(QStringLiteral("Generating report..."))));
    CSiteFolder site(siteFolder);
    // The progress dialog closes before the failure message appears.
    auto cantCreate = [&] {
        progress.reset();
        CInfoDlgWin::showFailureMessageBox(QStringLiteral("Can't create file!"), site.failedPath(), site.failedReason(),
                                           context.settings, context.parent);
    };
    if (!site.open()) {
        cantCreate();
        return;
    }

    QList<int> rows;
    // Declining the row chooser ends without committing; site's destructor removes what open()
    // made.
    if (useChosen)
        rows = chosenRows;
    else if (!ReportRun::chooseRows(context, &rows))
        return;

    QString index;
    // A stop during the index returns before anything is committed, and the staged files go with
    // site.
    if (!buildIndex(collection, context.grid, rows, &site, &index, context.stopReport, progress.get()))
        return;
    QString error;
    const QString indexPath = site.staged(QStringLiteral("index.html"));
    // note() gets the write's result, and failed() then tells whether any write so far has failed.
    site.note(saveQStringToFile(indexPath, index, &error), indexPath, error);
    if (site.failed()) {
        cantCreate();
        return;
    }

    QString pageTemplate = cardTemplate;
    const int current = collection->doc.currentLayout;
    // The default frame needs no folder; copyFrameFolder's result is not checked, and pages are
    // written either way.
    if (current >= 0 && current < collection->layouts.size()
        && collection->layouts[current].htmlFrame != QLatin1String("default"))
        copyFrameFolder(collection, &pageTemplate, &site);
    // Parsed once and reused for every page.
    const CPageTemplate page = parseTemplate(collection, pageTemplate);

    const ReportRun::ItemPositions positions(collection);
    // The pages fill progress from 30 to 100.
    const double step = rows.isEmpty() ? 0 : 70.0 / rows.size();
    double done = 30;
    QSet<int> paged;
    for (int row : rows) {
        const int number = ReportRun::itemNumberOfRow(context.grid, row);
        const int position = positions.value(number, -1);
        // A row whose item number has no position in the collection gets no page.
        if (position < 0)
            continue;
        const QString path = site.staged(pagePath(number));
        site.note(saveQStringToFile(path, itemPage(collection, collection->doc.items[position], page, &site), &error),
                  path, error);
        if (site.failed()) {
            cantCreate();
            return;
        }
        paged.insert(number);
        // A stop between pages abandons the whole site; nothing staged is moved.
        if (context.stopReport && *context.stopReport)
            return;
        done += step;
        progress->setValue(done);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // keepItemFiles runs first, so the keep set is complete before commit removes stale files.
    if (!site.commit(keepItemFiles(collection, paged, &site))) {
        cantCreate();
        return;
    }
    // The site stands; what it wrote for a deleted item and could not remove would stay published.
    const QStringList left = site.staleFilesLeft();
    if (!left.isEmpty()) {
        progress.reset();
        CInfoDlgWin::showFailureMessageBox(QStringLiteral("Can't delete file!"), left.first(), site.staleFilesReason(),
                                           context.settings, context.parent);
    }
}

} // namespace HtmlSite
