#pragma once

#include "datafile.h"
#include "reportrun.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class CProgressDialog;

// Writes the text as UTF-8 (no byte-order mark), creating or replacing the file. False when the
// file cannot be opened or written.
bool saveQStringToFile(const QString& path, const QString& text);

namespace HtmlSite {

// What this run made, so that a cancel takes away only that and never what the chosen folder
// held before.
class CCreatedPaths
{
public:
    // Records a folder made (with its missing parents) or a file about to be written, when it
    // does not exist yet.
    bool makeFolder(const QString& path);
    void noteFile(const QString& path);
    void noteTree(const QString& path); // a folder this run filled whole
    void removeAll();

private:
    QStringList files;
    QStringList folders;
    QStringList trees;
};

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

// One item page from the parsed template; images of image lists are copied into
// siteFolder + "/items/images/".
QString itemPage(CDataFile* collection, CDataFile::slinedata* item, const CPageTemplate& page,
                 const QString& siteFolder, CCreatedPaths* created);

// A Text value as page markup: web and file addresses as links, line feeds as breaks, every
// character of the value escaped.
QString linkedText(const QString& text);

// The index page of the given rows; writes the thumbnails. False when stopped.
bool buildIndex(CDataFile* collection, const QTableView* grid, const QList<int>& rows, const QString& siteFolder,
                QString* html, CCreatedPaths* created, const bool* stop, CProgressDialog* progress);

// Points the template's references at a copy of its frame's folder beside the item pages; false
// (and nothing copied) when the frame's name could lead anywhere else.
bool copyFrameFolder(CDataFile* collection, QString* cardTemplate, const QString& siteFolder,
                     CCreatedPaths* created);

// The whole command. With `useChosen` the rows are `chosenRows` as given; otherwise they are
// asked for. `cardTemplate` is the item card template of the current card layout.
void genHTMLReport(const CReportContext& context, bool useChosen, const QList<int>& chosenRows,
                   const QString& cardTemplate);

} // namespace HtmlSite
