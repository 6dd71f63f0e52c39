/*
 * Helpers for files and folders used across the program. getTmpPath builds a per-user temporary
 * folder under the cache location and caches it in sTmpPath, so every later caller sees the same
 * folder for the run; clearTmpFolder makes that folder owner-only and removes its files.
 * copyFolder copies a tree recursively, skipping links and files that already exist. On Linux,
 * duCopyFile writes under a temporary name and renames it into place without replacing anything.
 * duFailureText and duPathForMessage build message text with long paths wrapped at separators, and
 * debug_out appends Latin-1 text to a file in the current folder.
 */
#include "diskutils.h"

#include "savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

QString sTmpPath;
QString globDefFolder = QStringLiteral("ZR");

QString getTmpPath()
{
    // Computed once, so later calls return the cached string even if the cache location changes.
    // Example: base "/c" gets a slash and becomes "/c/zrtemp-files", with no trailing slash.
    if (sTmpPath.isEmpty()) {
        // A fixed name in the shared /tmp could be pre-created or linked by another user, so the
        // folder lives under the user's own cache location and is kept private.
        QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        if (base.isEmpty())
            base = QDir::homePath() + QStringLiteral("/.cache");
        if (!base.endsWith(QLatin1Char('/')))
            base += QLatin1Char('/');
        sTmpPath = base + QStringLiteral("zrtemp-files");
    }
    return sTmpPath;
}

static void makePrivateFolder(const QString& path)
{
    // mkpath also creates missing parent folders. The owner-only rights (0700) are set on every
    // call, so a folder that already existed with wider rights is narrowed too; only the last
    // folder gets them, not its parents.
    QDir().mkpath(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void clearTmpFolder()
{
    const QString path = getTmpPath();
    // Both branches make the folder private, but only a folder that already existed can have files
    // to clear. The slash is added because getTmpPath returns none.
    if (QFileInfo(path).isDir()) {
        makePrivateFolder(path);
        clearFolder(path + QLatin1Char('/'));
    } else {
        makePrivateFolder(path);
    }
}

void clearTmpFolder(QString path)
{
    // Unlike the overload above, this neither creates the folder nor makes it private.
    clearFolder(path);
}

void clearFolder(QString path)
{
    QDir dir(path);
    // A missing folder stays missing: nothing is created.
    if (!dir.exists())
        return;
    // Entries are removed as files only: sub-folders stay, and a link is removed itself, never
    // its target.
    const QFileInfoList entries = dir.entryInfoList(QStringList() << QStringLiteral("*"));
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        QFile::remove(entry.absoluteFilePath());
    }
}

void copyFolder(QString source, QString target)
{
    QDir src(source);
    if (!src.exists())
        return;
    QDir dst(target);
    // mkdir makes only the last level, so the target's parent must already exist for any copy
    // below to succeed.
    if (!dst.exists())
        QDir().mkdir(target);

    // Links are skipped: following them could copy (or recurse into) anything on the disk.
    const QStringList files = src.entryList(QDir::Files | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : files) {
        const QString to = target + QLatin1Char('/') + name;
        // An existing target is never replaced. QFileInfo::exists follows links, so a dangling
        // link at the target reads as absent; isSymLink catches that case, and nothing is copied
        // through the link.
        if (!QFileInfo::exists(to) && !QFileInfo(to).isSymLink())
            QFile::copy(source + QLatin1Char('/') + name, to);
    }
    const QStringList folders = src.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                               QDir::Name | QDir::IgnoreCase);
    // Each sub-folder is copied by a recursive call, which creates the same-named folder under the
    // target.
    for (const QString& name : folders)
        copyFolder(source + QLatin1Char('/') + name, target + QLatin1Char('/') + name);
}

QString duCheckDir(QString path)
{
    // An existing path comes back unchanged. For a missing one, a trailing "untitled" part is
    // dropped: "/home/a/untitled/" (9 characters cut, with the slash) and "/home/a/untitled" (8
    // cut) both give "/home/a/".
    if (QFileInfo::exists(path))
        return path;
    if (path.endsWith(QLatin1String("untitled/")))
        return path.left(path.length() - 9);
    if (path.endsWith(QLatin1String("untitled")))
        return path.left(path.length() - 8);
    return path;
}

QString duFailureText(const QString& what, const QString& path, const QString& reason)
{
    QString text = what;
    // Parts are joined with CR LF and empty parts are skipped, so with neither a path nor a reason
    // the text is just `what`. The path itself may hold line breaks from duPathForMessage.
    if (!path.isEmpty())
        text += QStringLiteral("\r\n") + duPathForMessage(path);
    if (!reason.isEmpty())
        text += QStringLiteral("\r\n") + reason;
    return text;
}

QString getDefaultDocFolder(QString)
{
    return QString();
}

bool getFreeTotalSpace(QString, double&, double&)
{
    return true;
}

bool getFreeTmpTotalSpace(double&, double&)
{
    getTmpPath();
    return true;
}

static void appendDebugBytes(const QByteArray& bytes)
{
    // The name is relative, so the file lands in the process's current folder.
    QFile file(QStringLiteral("deb.txt"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(bytes);
}

void debug_out(QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    // Each character becomes one byte. Code points up to 0xFF keep their Latin-1 value, so "é"
    // (0xE9) stays 0xE9, while "€" becomes '?'.
    for (const QChar c : qAsConst(text))
        bytes.append(c.unicode() > 0xFF ? '?' : char(c.unicode()));
    appendDebugBytes(bytes);
}

void debug_out(const char* text)
{
    if (text)
        appendDebugBytes(QByteArray(text));
}

bool duWriteWhole(const QString& path, const QByteArray& bytes)
{
    CSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write counts as failure and calls cancelWriting instead of commit, so commit runs
    // only after every byte was accepted.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool duIsPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

bool duCopyFile(const QString& source, const QString& target)
{
#if defined(Q_OS_LINUX)
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st;
    const bool known = ::fstat(in, &st) == 0;
    // Only regular files are copied: a folder, device or pipe fails with EINVAL. errno is saved
    // before close, which may overwrite it.
    if (!known || !S_ISREG(st.st_mode)) {
        const int error = known ? EINVAL : errno;
        ::close(in);
        errno = error;
        return false;
    }
    // Written under a name of its own beside the target, then given the target's name.
    QByteArray part = to + ".XXXXXX";
    // mkostemp replaces the six X's with a unique suffix and creates the file exclusively.
    // Example: target "/p/a.jpg" gets a part file like "/p/a.jpg.k3Zq9w".
    const int out = ::mkostemp(part.data(), O_CLOEXEC);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        return false;
    }
    // The copy takes the source's permission bits, masked with 0777 so set-id and sticky bits are
    // dropped. If this call fails, no data is copied.
    bool ok = ::fchmod(out, st.st_mode & 0777) == 0;
    // copy_file_range runs in chunks of up to 1 GiB (1 << 30) until it returns 0 at end of file.
    // Every path other than a copied chunk ends at the break at the bottom, after the fallback if
    // there was one.
    while (ok) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n > 0)
            continue;
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        // Any other error ends the copy as a failure. The four listed errors mean the kernel call
        // cannot serve these two files, so plain reads and writes take over.
        if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL)
            ok = false;
        else {
            // Across file systems or where the call is missing: plain reads and writes.
            char buffer[1 << 16];
            for (;;) {
                const ssize_t got = ::read(in, buffer, sizeof buffer);
                if (got == 0)
                    break;
                if (got < 0) {
                    if (errno == EINTR)
                        continue;
                    ok = false;
                    break;
                }
                // write may take fewer bytes than asked, so the rest of the buffer goes out in
                // further turns; EINTR retries the same piece.
                for (ssize_t done = 0; ok && done < got;) {
                    const ssize_t put = ::write(out, buffer + done, size_t(got - done));
                    if (put < 0 && errno != EINTR)
                        ok = false;
                    else if (put > 0)
                        done += put;
                }
                if (!ok)
                    break;
            }
        }
        break;
    }
    // errno is captured before the closes, which could change it.
    int error = ok ? 0 : errno;
    ::close(in);
    // A failing close on the written file also counts as failure, since a write error can show up
    // only there. It sets the error only when none was recorded before.
    if (::close(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // Never over an existing file: the rename refuses one, as a link would where the file
    // system has no such rename.
    bool renamed = false;
    if (ok) {
        // RENAME_NOREPLACE makes the rename fail if the target exists. EINVAL or ENOSYS mean the
        // file system or kernel lacks the flag; link() then keeps the same rule, because it fails
        // on an existing name.
        renamed = ::renameat2(AT_FDCWD, part.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0;
        if (!renamed) {
            ok = (errno == EINVAL || errno == ENOSYS) && ::link(part.constData(), to.constData()) == 0;
            if (!ok)
                error = errno;
        }
    }
    // The part name is removed whenever the rename did not happen. That covers every failure, and
    // also a successful link, where the target name already holds the data.
    if (!renamed)
        ::unlink(part.constData());
    // errno is set last so callers can read the reason; it is 0 on success.
    errno = error;
    return ok;
#else
    // Off Linux, Qt's own copy is used as it is.
    return QFile::copy(source, target);
#endif
}

QString duPathForMessage(const QString& path, int lineLength)
{
    // A path has no spaces to wrap at: a message box would cut a long one off at both sides.
    const QString shown = QDir::toNativeSeparators(path);
    const QChar separator = QDir::separator();
    QStringList lines;
    QString line;
    int start = 0;
    // The path is cut into parts that each end after a separator, and the parts are packed
    // greedily into lines. Example with lineLength 12 and "/home/user/pictures/file.jpg":
    // "/home/user/" fills 11; adding "pictures/" would make 20, so it starts a new line, and
    // "file.jpg" (17 with it) starts a third.
    while (start < shown.size()) {
        const int found = shown.indexOf(separator, start);
        const int end = found < 0 ? shown.size() : found + 1;
        const QString part = shown.mid(start, end - start);
        // A part is never split: on an empty line it goes in whole, even when it is longer than
        // lineLength.
        if (!line.isEmpty() && line.size() + part.size() > lineLength) {
            lines << line;
            line.clear();
        }
        line += part;
        start = end;
    }
    if (!line.isEmpty())
        lines << line;
    return lines.join(QLatin1Char('\n'));
}
