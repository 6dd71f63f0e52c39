#include "htmlsite.h"

#include "appsettings.h"
#include "cprogressdialog.h"
#include "infodlg.h"
#include "locationwidget.h"
#include "modalseam.h"
#include "storage.h"
#include "translate.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTableView>
#include <QUrl>

#include <cstdio>
#include <memory>

bool saveQStringToFile(const QString& path, const QString& text)
{
    // Temporary file + rename rather than QSaveFile: a site has thousands of pages and QSaveFile
    // syncs every one to disk, which made an export several times slower; the rename still
    // keeps a page either old or complete.
    const QFileInfo target(path);
    if (!target.dir().exists() || target.isDir())
        return false;
    QTemporaryFile file(target.absolutePath() + QStringLiteral("/.zrpageXXXXXX"));
    if (!file.open())
        return false;
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush())
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    file.close();
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    file.setAutoRemove(false);
    return true;
}

namespace HtmlSite {

namespace {

const QChar blackStar(0x2605);
const QString whiteStarEntity = QStringLiteral("&#9734;");

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

template <typename T>
const T* valueOf(CDataFile::slinedata* item, int field)
{
    if (!item || field < 0 || field >= item->values.size())
        return nullptr;
    return static_cast<const T*>(item->values[field]);
}

QString imageListHtml(CDataFile* collection, CDataFile::slinedata* item, int field, const QStringList& args,
                      CSiteFolder* site)
{
    const auto* list = valueOf<CDataFile::SDTImageList>(item, field);
    if (!list || list->images.isEmpty() || args.size() != 8 || !collection->storage)
        return QString();
    const QString& prefix = args[5];
    const QString& namePlace = args[6];
    QString html;
    for (const idNameImg& image : list->images) {
        const QString source = collection->storage->getNamebyID(image.id, false);
        const QString file = QFileInfo(source).fileName();
        const QString copy = QStringLiteral("items/images/") + file;
        // A picture missing from the store is left out; one that cannot be written fails the site.
        if (!site->holds(copy) && QFileInfo(source).isFile())
            site->note(QFile::copy(source, site->staged(copy)));
        const QString name = escaped(image.name);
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
    if (!item || field >= item->values.size() || !item->values[field])
        return QString();
    switch (def.type) {
    case CDataFile::ET_NUMBER:
    case CDataFile::ET_INTEGER:
    case CDataFile::ET_FORMULA:
        return escaped(collection->fieldToText(item, field, true));
    case CDataFile::ET_DATE: {
        return escaped(CDataFile::packedDateText(*valueOf<int>(item, field), collection->doc.format.dateFormat));
    }
    case CDataFile::ET_STRING:
    case CDataFile::ET_CATEGORY:
    case CDataFile::ET_FIXEDCATEGORY:
        return escaped(*valueOf<QString>(item, field));
    case CDataFile::ET_TEXT:
        return linkedText(*valueOf<QString>(item, field));
    case CDataFile::ET_TAGS: {
        QString text;
        for (int index : valueOf<CDataFile::SDTCategorySet>(item, field)->values) {
            if (index >= 0 && index < def.values.size())
                text += def.values[index] + QStringLiteral("; ");
        }
        return escaped(text);
    }
    case CDataFile::ET_RATING: {
        const int stars = *valueOf<int>(item, field);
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
    if (!staging.isEmpty())
        CDataFile::removeDir(staging, nullptr, nullptr);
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
        madeFolders.prepend(level);
        const QString up = QFileInfo(level).path();
        if (up == level)
            break;
        level = up;
    }
    if (!QDir().mkpath(target) || !QFileInfo(target).isDir())
        return false;
    QTemporaryDir hidden(target + QStringLiteral("/.zrsite-XXXXXX"));
    if (!hidden.isValid())
        return false;
    hidden.setAutoRemove(false);
    staging = hidden.path();
    return QDir().mkpath(staging + QStringLiteral("/items/images"));
}

QString CSiteFolder::staged(const QString& relative) const
{
    return staging + QLatin1Char('/') + relative;
}

bool CSiteFolder::holds(const QString& relative) const
{
    return QFileInfo::exists(staged(relative)) || QFileInfo::exists(target + QLatin1Char('/') + relative);
}

void CSiteFolder::replaceWhole(const QString& relative)
{
    wholeFolders.append(relative);
}

void CSiteFolder::note(bool written)
{
    if (!written)
        writeFailed = true;
}

bool CSiteFolder::commit()
{
    if (staging.isEmpty() || writeFailed)
        return false;
    committed = true;
    auto moveInto = [](const QString& from, const QString& to) {
        QDir().mkpath(QFileInfo(to).path());
        return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    };
    // A folder replaced whole trades places with the earlier one, which then goes with the
    // hidden folder.
    for (int i = 0; i < wholeFolders.size(); ++i) {
        const QString fresh = staged(wholeFolders[i]);
        const QString inPlace = target + QLatin1Char('/') + wholeFolders[i];
        if (!QFileInfo(fresh).isDir())
            continue;
        if (QFileInfo::exists(inPlace) && !moveInto(inPlace, staging + QStringLiteral("/.earlier") + QString::number(i)))
            return false;
        if (!moveInto(fresh, inPlace))
            return false;
    }
    QDirIterator entries(staging, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    QStringList written;
    while (entries.hasNext()) {
        const QString path = entries.next();
        if (path.startsWith(staging + QStringLiteral("/.earlier")))
            continue;
        // Folders are made in place (an empty one too); files move there.
        if (entries.fileInfo().isDir())
            QDir().mkpath(target + path.mid(staging.size()));
        else
            written.append(path);
    }
    for (const QString& path : qAsConst(written)) {
        if (!moveInto(path, target + path.mid(staging.size())))
            return false;
    }
    return true;
}

// ---- Text values ----

QString linkedText(const QString& text)
{
    const int size = text.size();
    QVector<QPair<int, int>> links;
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
            if (i != links[next].second)
                continue;
        }
        if (inLink) {
            if (i == links[next].second) {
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
    for (const CDataFile::sdtype& field : fields)
        heads.append(QStringLiteral("VAR") + field.fieldID + QLatin1Char(','));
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
        if (piece.field < 0 || piece.args.size() < 2) {
            html += piece.text;
            continue;
        }
        const CDataFile::sdtype& def = collection->doc.fields[piece.field];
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

    if (!collection->noImage.isNull())
        site->note(collection->noImage.scaled(80, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       .save(site->staged(imagesFolder + QStringLiteral("thumb-noimage.png")), "PNG"));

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
                const int position = positions.value(number, -1);
                if (position >= 0) {
                    const QList<QImage*> thumbs = collection->storage
                        ? collection->storage->getThumbImage(position)
                        : QList<QImage*>();
                    QStringList names;
                    for (int j = 0; j < thumbs.size(); ++j) {
                        const QString name = QStringLiteral("thumb") + QString::number(position)
                            + QString::number(j) + QStringLiteral(".jpg");
                        if (thumbs[j] && !thumbs[j]->isNull())
                            site->note(thumbs[j]
                                           ->scaled(80, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                           .save(site->staged(imagesFolder + name), "JPG"));
                        names.append(name);
                    }
                    if (names.isEmpty())
                        names.append(QStringLiteral("thumb-noimage.png"));
                    for (const QString& name : qAsConst(names))
                        content += QStringLiteral("<img src=\"items/images/") + name
                            + QStringLiteral("\" hspace=\"1\" vspace=\"1\" />");
                }
            } else {
                content = escaped(model->index(row, column).data(Qt::DisplayRole).toString());
                if (content.isEmpty())
                    content = QStringLiteral("&nbsp;");
                content.replace(blackStar, whiteStarEntity);
            }
            if (!linked) {
                linked = true;
                content = QStringLiteral("<a href=\"items/item") + QString::number(number) + QStringLiteral(".html\">")
                    + content + QStringLiteral("</a>");
            }
            *html += content + QStringLiteral("</td>");
        }
        *html += QStringLiteral("</tr>");
        if (stop && *stop)
            return false;
        if (progress) {
            done += step;
            progress->setValue(done);
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }
    *html += QStringLiteral("\r\n</tbody></table>\r\n</body>\r\n</html>");
    return true;
}

// ---- Card frame folder ----

bool copyFrameFolder(CDataFile* collection, QString* cardTemplate, CSiteFolder* site)
{
    const QString dataFolder = collection->settings ? collection->settings->dataFolder : QString();
    const QString templateFolder = dataFolder + QStringLiteral("/VarnelZR/templatePreview") + QStringLiteral(".zr")
        + QLatin1Char('/');
    const int current = collection->doc.currentLayout;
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
    if (!target.startsWith(itemsFolder + QLatin1Char('/')))
        return false;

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

void genHTMLReport(const CReportContext& context, bool useChosen, const QList<int>& chosenRows,
                   const QString& cardTemplate)
{
    CTranslate* tr = context.settings->translator;
    CDataFile* collection = context.collection;
    // A folder chooser: a file chooser lets the user pick "index.html" and get the site inside a
    // folder of that name.
    const QString siteFolder = CModalSeam::getExistingDirectory(
        context.parent, tr->t(QStringLiteral("Save folder")), CAppSettings::getDefaultDocFolder(QString()));
    if (siteFolder.isEmpty())
        return;

    std::unique_ptr<CProgressDialog> progress(
        ReportRun::openProgress(context, tr->t(QStringLiteral("Generating report..."))));
    CSiteFolder site(siteFolder);
    auto cantCreate = [&] {
        progress.reset();
        CInfoDlgWin::showInfoMessageBox(tr->t(QStringLiteral("Error")), tr->t(QStringLiteral("Can't create file!")),
                                        context.settings, context.parent);
    };
    if (!site.open()) {
        cantCreate();
        return;
    }

    QList<int> rows;
    if (useChosen)
        rows = chosenRows;
    else if (!ReportRun::chooseRows(context, &rows))
        return;

    QString index;
    if (!buildIndex(collection, context.grid, rows, &site, &index, context.stopReport, progress.get()))
        return;
    site.note(saveQStringToFile(site.staged(QStringLiteral("index.html")), index));
    if (site.failed()) {
        cantCreate();
        return;
    }

    QString pageTemplate = cardTemplate;
    const int current = collection->doc.currentLayout;
    if (current >= 0 && current < collection->layouts.size()
        && collection->layouts[current].htmlFrame != QLatin1String("default"))
        copyFrameFolder(collection, &pageTemplate, &site);
    const CPageTemplate page = parseTemplate(collection, pageTemplate);

    const ReportRun::ItemPositions positions(collection);
    const double step = rows.isEmpty() ? 0 : 70.0 / rows.size();
    double done = 30;
    for (int row : rows) {
        const int number = ReportRun::itemNumberOfRow(context.grid, row);
        const int position = positions.value(number, -1);
        if (position < 0)
            continue;
        const QString path = site.staged(QStringLiteral("items/item") + QString::number(number) + QStringLiteral(".html"));
        site.note(saveQStringToFile(path, itemPage(collection, collection->doc.items[position], page, &site)));
        if (site.failed()) {
            cantCreate();
            return;
        }
        if (context.stopReport && *context.stopReport)
            return;
        done += step;
        progress->setValue(done);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    if (!site.commit())
        cantCreate();
}

} // namespace HtmlSite
