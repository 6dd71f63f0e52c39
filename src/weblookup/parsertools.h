#pragma once

#include "datafile.h"
#include "scriptstruct.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

class CAppSettings;

// Base of the content widgets of the web look-up dialogs (add from the web, Colnect import). It
// holds what both share: the open collection, the details of the item found, the item built from
// them, the result rows and the loaded parser file.
//
// How a dialog uses it:
//  1. set `file` (and `parser` from loadParsers) in its constructor;
//  2. once a parser delivered an item, fill `parsedValues` (display name -> text, e.g. "Title",
//     "Year", "Links") and `parsedImages` (decoded pictures, in arrival order), usually from
//     Script::getPres();
//  3. call getFields(keyList): `newItem` then points to a new item converted through the
//     collection's field mapping, with its pictures already in the image store, and the parsed
//     values and images are empty again;
//  4. take `newItem`: it is not in the collection yet, and whoever takes it appends or frees it.
class CParserTools : public QWidget
{
    Q_OBJECT
public:
    explicit CParserTools(QWidget* parent = nullptr);
    // Deletes nothing the pointers point to: `newItem` belongs to whoever took it.
    ~CParserTools() override;

    // The parser file in the data folder's "VarnelZR"; an empty record when there is none.
    static scriptStruct loadParsers(CAppSettings* settings);

    // Builds `newItem` from `parsedValues` and `parsedImages` through the collection's field
    // mapping (CParserSettings over "parserSetting"; `keyList` only chooses the field set it is
    // merged with, see CParserSettings). The item starts from the collection's default values and
    // gets the next item number. Each mapped row's text is converted by the receiving field's
    // entry type; an Image List field that a row reaches receives every parsed picture, stored
    // anew in the image store. Afterwards `parsedValues` and `parsedImages` are empty, and the
    // stored mapping is rewritten (an option write: the modified flag stays as it was). An earlier
    // `newItem` is overwritten, not freed. `picturesPlaced` says whether the mapping led the
    // pictures into a field at all.
    void getFields(QString keyList);

    // The name of the record a page walk found; no live search sets one.
    virtual QString getRecName();

    CDataFile::slinedata* newItem = nullptr;
    bool picturesPlaced = false;
    QList<QImage> parsedImages;
    QMap<QString, QString> parsedValues;
    CDataFile* file = nullptr; // the open collection, not owned

    // The result rows of the last search, parallel lists: identifiers handed back for the detail
    // request, thumbnail addresses, row texts and the fetched thumbnails.
    QStringList resultIds;
    QStringList resultImages;
    QStringList resultTexts;
    QList<QPixmap> resultThumbs;

    // Copy of the loaded parser file.
    scriptStruct parser;

protected:
    // A new item holding the collection's default values and the next item number.
    CDataFile::slinedata* makeDefaultItem() const;

private:
    void placeValue(int field, const QString& value);
    void placeImages(int field);
};
