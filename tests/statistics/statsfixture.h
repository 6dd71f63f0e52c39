/*
 * Builds a collection in memory for statistics tests, made of a temporary folder, its own settings
 * and a data file tied to both. It has helpers to add fields and items and to reach an item's
 * value by field ID. open() and addItem both run construcDataLine on the file, so fields are added
 * before either is called. translate() writes the given pairs to a UTF-16 file with a byte order
 * mark in the temporary folder and points the translator at it.
 */
#pragma once

#include "appsettings.h"
#include "datafile.h"
#include "translate.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

namespace StatsFixture {

using DF = CDataFile;

// An open collection in memory, with its own settings and a translator that knows a few texts.
struct Collection {
    QTemporaryDir dir;
    CAppSettings settings;
    DF file{nullptr, &settings, false};

    Collection()
    {
        file.fileName = QStringLiteral("stats.zr");
        file.docFolder = dir.path();
    }

    void translate(const QString& pairs)
    {
        const QString path = dir.path() + QStringLiteral("/lang.txt");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return;
        QTextStream out(&f);
        out.setCodec("UTF-16");
        out.setGenerateByteOrderMark(true);
        out << pairs;
        out.flush();
        f.close();
        settings.translator->setLang(path);
    }

    int addField(int type, const QString& id, const QVector<QString>& values = {}, int flags = 0)
    {
        DF::sdtype f;
        f.type = type;
        f.fieldID = id;
        f.title = id;
        f.values = values;
        f.flags = flags;
        file.doc.fields.append(f);
        return file.doc.fields.size() - 1;
    }

    // Call once the fields are complete.
    void open() { file.construcDataLine(file.doc.templateItem); }

    DF::slinedata* addItem()
    {
        auto* item = new DF::slinedata;
        file.construcDataLine(item);
        file.doc.items.append(item);
        return item;
    }

    template <typename T>
    T& value(DF::slinedata* item, const QString& id)
    {
        // indexByFieldID picks the value slot, and the cast is unchecked, so T must match the
        // value type the field's type stores.
        return *static_cast<T*>(item->values[file.indexByFieldID(id)]);
    }
};

} // namespace StatsFixture
