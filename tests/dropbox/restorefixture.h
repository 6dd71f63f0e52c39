#pragma once

// Fixtures of the restore tests: collection files with a given ID and title, sync streams built
// independently of the writer, and snapshots of what lies on disk.

#include "appsettings.h"
#include "datafile.h"
#include "fakedropbox.h"
#include "storage.h"

#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QPair>
#include <QTemporaryDir>

namespace RestoreFixture {

using Images = QList<QPair<QString, QByteArray>>;

// A stream as the upload writes it; count < 0 announces exactly the images given.
inline QByteArray streamOf(const QString& fileName, const QByteArray& collection, const Images& images, int count = -1)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_4_8);
    s << qint32(0x73796E63) << fileName << collection << qint32(count < 0 ? images.size() : count);
    for (const auto& image : images)
        s << image.first << image.second;
    return out;
}

// The bytes of a real collection file whose header carries this ID and title.
inline QByteArray collectionBytes(CAppSettings* settings, const QString& uniqueId, const QString& title)
{
    QTemporaryDir dir;
    CStorage store(nullptr, CStorageSettings());
    CDataFile file(&store, settings, false);
    file.doc.uniqueId = uniqueId;
    file.doc.title = title;
    const QString path = dir.path() + QStringLiteral("/c.zr");
    if (!file.saveToFile(dir.path() + QLatin1Char('/'), path, false, true))
        return QByteArray();
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every entry below root by relative path: a file's bytes, "<dir>" for a folder.
inline QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString key = QDir(root).relativeFilePath(path);
        if (QFileInfo(path).isDir()) {
            out.insert(key, "<dir>");
        } else {
            QFile f(path);
            out.insert(key, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
        }
    }
    return out;
}

// Points the settings at the fake service and gives them its access pair.
inline void useFake(CAppSettings* settings, const ZRTest::FakeDropbox& fake)
{
    for (const char* key : {"dropbox.apiHost", "dropbox.contentHost", "dropbox.webHost"})
        settings->namedValues.insert(QString::fromLatin1(key), fake.host());
    settings->namedValues.insert(QStringLiteral("dropbox.appKey"), fake.appKey);
    settings->namedValues.insert(QStringLiteral("dropbox.appSecret"), fake.appSecret);
    settings->dropboxToken = fake.accessToken;
    settings->dropboxTokenSecret = fake.accessTokenSecret;
}

// Starts the fake service with an empty application folder and an access pair that the settings
// hold; the settings know no collections.
inline bool startService(ZRTest::FakeDropbox& fake, CAppSettings* settings)
{
    if (!fake.start())
        return false;
    fake.makeFolder(QStringLiteral("/Dumarovistelle"));
    fake.setAccessPair(QStringLiteral("acctok"), QStringLiteral("accsec"));
    useFake(settings, fake);
    settings->knownDatabases.clear();
    return true;
}

} // namespace RestoreFixture
