#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

namespace ZRTest {

// Gives a test its own home, data and documents folders: HOME points into a fresh temporary
// folder and QStandardPaths runs in test mode, so nothing touches the real user's files.
// The environment is restored when the object goes away.
class TestFolders
{
public:
    TestFolders();
    ~TestFolders();
    TestFolders(const TestFolders&) = delete;
    TestFolders& operator=(const TestFolders&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path(); }
    QString home() const;
    QString dataFolder() const;      // QStandardPaths::AppDataLocation, created
    QString documentsFolder() const; // QStandardPaths::DocumentsLocation, created
    QString path(const QString& relative) const { return root() + QLatin1Char('/') + relative; }

private:
    void setEnv(const char* name, const QByteArray& value);

    QTemporaryDir m_dir;
    QHash<QByteArray, QByteArray> m_saved;
    QHash<QByteArray, bool> m_wasSet;
};

} // namespace ZRTest
