#pragma once

#include <QList>
#include <QString>

class CDataFile;
class QIcon;

// The predefined collection types and the structure that a new collection of each type starts with.
class CPredefinedTypes
{
public:
    struct sColTypeNames {
        int id;
        QString name;
    };

    // The 45 types in the order the new-collection dialog offers them, which is not the order of
    // their ids. Names are kept in English: they also name the collection's kind in stored files.
    static QList<sColTypeNames> typeList();
    // The name of a type id, or an empty text for an id that is no predefined type.
    static QString typeName(int typeId);

    // Rebuilds `doc` from nothing as a new collection of the given type: title, picture, type id,
    // a fresh unique ID, the entry pages, the field definitions and the template item. `icon` is the
    // icon chosen in the dialog; without one the picture is "ctdef.png" of `imagesFolder`, which also
    // supplies the page icons. Titles, page names and value lists stay in English whatever the
    // interface language, so the collection file reads the same everywhere. Building again gives
    // the same structure; only the unique ID differs.
    static void constructBaseFile(CDataFile* doc, const QString& title, const QIcon& icon, int typeId,
                                  const QString& imagesFolder);

    // A random collection ID as lower-case hexadecimal text without leading zeros (1 to 8 digits).
    static QString newUniqueId();
};
