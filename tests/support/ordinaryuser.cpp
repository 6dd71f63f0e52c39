/*
 * Prepares, as root, a temporary folder holding a "shared" subfolder that anyone may write and a
 * home owned by userId(), then checks that other users can pass through every folder above it and
 * that setpriv can switch to that user here; the first reason it cannot ends up in m_why.
 * runCurrentRow then starts this same test program again under that user through setpriv, naming
 * the current row, with the shared folder in an environment variable that makes isChild() true
 * there. The child's verdict is read from the lines QtTest prints.
 */
#include "ordinaryuser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace ZRTest {

namespace {

const char kFolderVariable[] = "ZR_ORDINARY_USER_FOLDER";

QStringList asUser(const QStringList& command)
{
    // Real and effective user and group ids all become userId() and supplementary groups are
    // cleared, so the child keeps none of root's groups; "--" stops setpriv from reading the
    // command's own arguments as options.
    return QStringList{QStringLiteral("--reuid=%1").arg(OrdinaryUser::userId()),
                       QStringLiteral("--regid=%1").arg(OrdinaryUser::userId()), QStringLiteral("--clear-groups"),
                       QStringLiteral("--")}
           + command;
}

// The first folder from `path` up that other users may not pass through; empty when there is none.
QString closedFolderAbove(const QString& path)
{
    QDir dir(path);
    // The path itself is checked first, then each parent until cdUp() fails at the root. A folder
    // that stat() cannot read counts as closed: with /tmp/x at mode 0700, /tmp/x/shared yields
    // /tmp/x.
    do {
        struct stat st;
        if (::stat(QFile::encodeName(dir.absolutePath()).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return dir.absolutePath();
    } while (dir.cdUp());
    return QString();
}

} // namespace

OrdinaryUser::OrdinaryUser()
{
    // In the child m_why is set at once, so its own runCurrentRow() returns Skipped instead of
    // starting a grandchild.
    if (isChild()) {
        m_why = QStringLiteral("the child of a row does not start another");
        return;
    }
    if (::geteuid() != 0) {
        m_why = QStringLiteral("another user's file can be made only by root: this row runs when the tests run as root");
        return;
    }
    m_setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (m_setpriv.isEmpty()) {
        m_why = QStringLiteral("setpriv (util-linux) is not installed");
        return;
    }
    if (!m_dir.isValid()) {
        m_why = QStringLiteral("no temporary folder: ") + m_dir.errorString();
        return;
    }
    m_folder = m_dir.path() + QStringLiteral("/shared");
    m_home = m_dir.path() + QStringLiteral("/home");
    QDir().mkpath(m_folder);
    QDir().mkpath(m_home);
    // The temporary folder becomes 0755 so that the child can reach the shared folder and its home
    // inside it.
    const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                          | QFileDevice::ExeOther;
    if (!QFile::setPermissions(m_dir.path(), open)
        || ::chmod(QFile::encodeName(m_folder).constData(), 0777) != 0
        || ::chown(QFile::encodeName(m_home).constData(), userId(), userId()) != 0) {
        m_why = QStringLiteral("the shared folder could not be made");
        return;
    }
    const QString closed = closedFolderAbove(m_folder);
    if (!closed.isEmpty()) {
        m_why = QStringLiteral("other users may not pass through %1").arg(closed);
        return;
    }
    // A container may keep root from changing its user id.
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    // Running "true" as the user shows whether the switch works; merged output puts setpriv's own
    // error text into m_why.
    probe.start(m_setpriv, asUser({QStringLiteral("true")}));
    if (!probe.waitForFinished(-1) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        m_why = QStringLiteral("setpriv cannot change to user %1 here: %2")
                    .arg(userId())
                    .arg(QString::fromLocal8Bit(probe.readAll()).trimmed());
}

OrdinaryUser::~OrdinaryUser() = default;

QString OrdinaryUser::childFolder()
{
    return qEnvironmentVariable(kFolderVariable);
}

OrdinaryUser::Result OrdinaryUser::runCurrentRow(QString* output)
{
    output->clear();
    if (!m_why.isEmpty())
        return Skipped;
    const QString function = QString::fromLatin1(QTest::currentTestFunction());
    const QString tag = QTest::currentDataTag() ? QString::fromUtf8(QTest::currentDataTag()) : QString();
    // QtTest takes "function:tag" on its command line to run one data row; with no tag the whole
    // function runs.
    const QString row = tag.isEmpty() ? function : function + QLatin1Char(':') + tag;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kFolderVariable), m_folder);
    // Root's own folders are closed to the child.
    environment.insert(QStringLiteral("HOME"), m_home);
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(m_setpriv, asUser({QCoreApplication::applicationFilePath(), row}));
    // However long a loaded machine takes: the test's own time-out bounds the wait.
    const bool finished = child.waitForFinished(-1);
    *output = QString::fromLocal8Bit(child.readAll());
    // A crash, a failed start or a nonzero exit counts as a failure; the output is kept in each
    // case.
    if (!finished || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return Failed;
    // Matched against QtTest result lines such as "PASS   : Class::writes(shared)" for function
    // "writes" and tag "shared"; the first matching line decides.
    const QString ran = QStringLiteral("::%1(%2)").arg(function, tag);
    for (const QString& line : output->split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("SKIP   : ")) && line.contains(ran))
            return Skipped;
        if (line.startsWith(QLatin1String("PASS   : ")) && line.contains(ran))
            return Passed;
    }
    // A row name the child does not know runs nothing.
    return Failed;
}

} // namespace ZRTest
