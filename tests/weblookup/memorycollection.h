#pragma once

#include "appsettings.h"
#include "datafile.h"
#include "storage.h"

#include <QTemporaryDir>

#include <memory>

// One field of a test collection: entry type, title and text id.
struct FieldDef {
    int type;
    const char* title;
    const char* id;
};

// A collection in memory over a real image store in a temporary folder, with the given fields
// (on entry page 1) and default values of their types.
struct MemoryCollection {
    QTemporaryDir dir;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> file;

    template <typename Fields>
    MemoryCollection(CAppSettings* settings, const Fields& fields)
    {
        CStorageSettings s;
        s.imagesFolder = dir.path() + QStringLiteral("/images/");
        storage.reset(new CStorage(nullptr, s));
        file.reset(new CDataFile(storage.get(), settings, false));
        file->fileName = QStringLiteral("fixture.zr");
        file->docFolder = dir.path();
        for (const FieldDef& def : fields) {
            CDataFile::sdtype field;
            field.type = def.type;
            field.title = QLatin1String(def.title);
            field.fieldID = QLatin1String(def.id);
            field.page = 1;
            file->doc.fields.append(field);
        }
        file->freeDataLine(file->doc.templateItem);
        file->construcDataLine(file->doc.templateItem);
    }

    int field(const QString& title) const
    {
        for (int i = 0; i < file->doc.fields.size(); ++i)
            if (file->doc.fields.at(i).title == title)
                return i;
        return -1;
    }
};
