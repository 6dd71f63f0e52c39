#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// The plain-text listings of the add-on server and the checks that keep what they name inside our
// own folders. Listed names become file paths and layout strings, so only bare names of a small
// character set are taken.
namespace AddOnLists {

// Far above any real listing; a longer body is not a listing of ours.
constexpr qint64 MaxListBytes = 1024 * 1024;
// A card frame is read back with the same bound (CItemPreview::maxFrameBytes); pictures are small.
constexpr qint64 MaxPictureBytes = 16 * 1024 * 1024;

// The first record of the parser list. Only a record with all four fields counts; any other leaves
// `valid` false and nothing to fetch.
struct ParserRecord {
    bool valid = false;
    QString version;  // compared with the stored file's version text
    QString name;     // compared with the stored file's name
    QString fileName; // the file to fetch; empty when it is not a bare name
};

// One template of the template list, its names already checked.
struct TemplateRecord {
    QString frame;         // "<name>.html"
    QString name;          // the frame less ".html": the picture subfolder
    QStringList pictures;  // bare picture names; refused ones are left out
};

// NUL bytes removed, the rest read as 8-bit characters.
QString listText(const QByteArray& body);

ParserRecord parseParserList(const QByteArray& body);
// Records whose frame name is refused are left out.
QList<TemplateRecord> parseTemplateList(const QByteArray& body);

// A frame file name: letters, digits, space, "_", "." and "-", ending ".html", no "..", and a name
// in front of the ending.
bool isFrameName(const QString& name);
// A picture or parser file name: the same characters, no "..", not empty.
bool isBareName(const QString& name);
// `folder` + `name`, or empty when the result would not lie inside `folder`.
QString pathInside(const QString& folder, const QString& name);

// A server base the program may fetch from: https, or http to a loopback host only.
bool acceptedBase(const QUrl& base);

} // namespace AddOnLists
