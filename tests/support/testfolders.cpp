/*
 * Gives each test a private home by pointing HOME into a fresh temporary folder and clearing the
 * XDG variables, so QStandardPaths in test mode resolves inside it. The first time a variable is
 * changed, its old value and whether it was set are recorded. The destructor restores every
 * recorded variable.
 */
#include "testfolders.h"

#include <QDir>
#include <QStandardPaths>

namespace ZRTest {

TestFolders::TestFolders()
{
    QStandardPaths::setTestModeEnabled(true);
    const QString home = m_dir.path() + QStringLiteral("/home");
    QDir().mkpath(home);
    // HOME must be set before dataFolder() and documentsFolder() run, because writableLocation
    // reads the environment at call time.
    setEnv("HOME", QFile::encodeName(home));
    // Explicit XDG folders would win over HOME; test mode rebases the data and config ones.
    setEnv("XDG_DATA_HOME", QByteArray());
    setEnv("XDG_CONFIG_HOME", QByteArray());
    setEnv("XDG_CACHE_HOME", QByteArray());
    setEnv("XDG_DOCUMENTS_DIR", QByteArray());
    QDir().mkpath(dataFolder());
    QDir().mkpath(documentsFolder());
}

TestFolders::~TestFolders()
{
    for (auto it = m_saved.constBegin(); it != m_saved.constEnd(); ++it) {
        // qgetenv returns an empty value both for unset and for empty variables, so the separate
        // flag decides between restoring and unsetting.
        if (m_wasSet.value(it.key()))
            qputenv(it.key().constData(), it.value());
        else
            qunsetenv(it.key().constData());
    }
}

void TestFolders::setEnv(const char* name, const QByteArray& value)
{
    // Only the first change is recorded, so a variable set twice is still restored to its value
    // from before the object.
    if (!m_saved.contains(name)) {
        m_wasSet.insert(name, qEnvironmentVariableIsSet(name));
        m_saved.insert(name, qgetenv(name));
    }
    // An empty value removes the variable rather than setting it to an empty string.
    if (value.isEmpty())
        qunsetenv(name);
    else
        qputenv(name, value);
}

QString TestFolders::home() const
{
    return m_dir.path() + QStringLiteral("/home");
}

QString TestFolders::dataFolder() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString TestFolders::documentsFolder() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace ZRTest
