#pragma once

#include "datafile.h"
#include "reportrun.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

class CProgressDialog;

// Writes the text as UTF-8 (no byte-order mark), creating or replacing the file. False when the
// file cannot be opened or written; `error`, when given, then receives the system's reason.
bool saveQStringToFile(const QString& path, const QString& text, QString* error = nullptr);

namespace HtmlSite {

// A site is written into a hidden folder inside the chosen one and moved into place only when it
// is complete: a cancelled or failed export leaves what the folder held before as it was, and
// takes away the folders it made for itself.
class CSiteFolder
{
public:
    explicit CSiteFolder(const QString& target);
    // Without a commit, everything this export wrote and the folders it made go.
    ~CSiteFolder();
    CSiteFolder(const CSiteFolder&) = delete;
    CSiteFolder& operator=(const CSiteFolder&) = delete;

    // Makes the site folder when it is missing and the hidden folder the site is written into.
    bool open();
    // Where the file or folder at this path below the site folder is written while the export
    // runs; its folder exists.
    QString staged(const QString& relative) const;
    // Whether the site holds that file: written by this export, or in place from an earlier one.
    bool holds(const QString& relative) const;
    // A folder that this export replaces whole (a copied frame folder) rather than file by file.
    void replaceWhole(const QString& relative);
    // Records whether the write of a file (at its staged() path) succeeded; one failed write fails
    // the export, and the first one's file and reason are kept for the message.
    void note(bool written, const QString& path, const QString& reason);
    bool failed() const { return writeFailed; }
    // The file or folder of the first failure, as it stands in the site folder, and the system's
    // reason.
    QString failedPath() const { return failurePath; }
    QString failedReason() const { return failureReason; }
    // A file of the site that a site of every item keeps although this export may not write it:
    // a page or a picture of an item still in the collection, a thumbnail the new index links.
    void keep(const QString& relative);
    // Moves what was written into place, a file replacing the one of its name in one step. With
    // `everyItem` (the export covered every item of the collection) the new site then replaces
    // what the earlier one wrote: in "items", an item page "item<number>.html", and in
    // "items/images", a copied picture "img<eight hexadecimal digits>.jpg" or an index thumbnail
    // "thumb<digits>.jpg", that this export neither wrote nor keeps, goes. Nothing else is
    // touched. A site of some of the items removes nothing: its index links the thumbnails of
    // those items only, so it cannot tell which of the others are still of use.
    bool commit(bool everyItem = false);
    // Files of the earlier site that stayed because they could not be removed.
    QStringList staleFilesLeft() const { return filesLeft; }
    QString staleFilesReason() const { return filesLeftReason; }

private:
    QString finalPath(const QString& path) const;
    void removeStale(const QSet<QString>& written);

    QString target;
    QString staging;
    QStringList madeFolders; // missing levels of the site folder made by open(), outermost first
    QStringList wholeFolders;
    bool writeFailed = false;
    bool committed = false;
    QString failurePath;
    QString failureReason;
    QSet<QString> kept;
    QStringList filesLeft;
    QString filesLeftReason;
};

// True for the name of an item page as the site names them: "item", the item number in decimal
// without sign or leading zeros, ".html".
bool isItemPageName(const QString& name);

// The card template split once at its placeholders, with the field each one names.
struct CPageTemplate {
    struct Piece {
        QString text;
        int field = -1; // -1: markup kept as it is
        QStringList args;
    };
    QVector<Piece> pieces;
};
CPageTemplate parseTemplate(CDataFile* collection, const QString& cardTemplate);

// One item page from the parsed template; images of image lists are copied into the site's
// "items/images/" unless the site holds them already.
QString itemPage(CDataFile* collection, CDataFile::slinedata* item, const CPageTemplate& page, CSiteFolder* site);

// A Text value as page markup: web and file addresses as links, line feeds as breaks, every
// character of the value escaped.
QString linkedText(const QString& text);

// The index page of the given rows; writes the thumbnails into the site. False when stopped.
bool buildIndex(CDataFile* collection, const QTableView* grid, const QList<int>& rows, CSiteFolder* site,
                QString* html, const bool* stop, CProgressDialog* progress);

// Points the template's references at a copy of its frame's folder beside the item pages; false
// (and nothing copied) when the frame's name could lead anywhere else.
bool copyFrameFolder(CDataFile* collection, QString* cardTemplate, CSiteFolder* site);

// The whole command. With `useChosen` the rows are `chosenRows` as given; otherwise they are
// asked for. `cardTemplate` is the item card template of the current card layout.
void genHTMLReport(const CReportContext& context, bool useChosen, const QList<int>& chosenRows,
                   const QString& cardTemplate);

} // namespace HtmlSite
