/*
 * Makes a folder fail on write in one of four ways chosen at construction. For the three disk
 * causes, the constructor mounts a SmallFileSystem on the folder with size 512, room / 1024 + 4096
 * or 4096, and block() then fills the disk or makes it read-only. For ReadOnly, block() drops the
 * owner's write bit, which takes effect only under PermissionsEnforced. The destructor ends that
 * enforcement first, restores the owner's permissions and removes the filler file.
 */
#include "failingfolder.h"

#include "permissionsenforced.h"
#include "smallfilesystem.h"

#include <QDir>
#include <QFile>

#include <sys/statvfs.h>

namespace ZRTest {

namespace {

qint64 freeBytes(const QString& folder)
{
    struct statvfs st;
    if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return -1;
    // The space an unprivileged writer may use is the available blocks times the fragment size; -1
    // is returned when statvfs fails.
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

} // namespace

FailingFolder::FailingFolder(const QString& folder, Cause cause, qint64 room)
    : folder(folder), cause(cause), room(room)
{
    QDir().mkpath(folder);
    if (cause == FullDisk)
        disk.reset(new SmallFileSystem(folder, 512));
    else if (cause == FillingDisk)
        disk.reset(new SmallFileSystem(folder, int(room / 1024) + 4096));
    else if (cause == ReadOnlyDisk)
        disk.reset(new SmallFileSystem(folder, 4096));
}

FailingFolder::~FailingFolder()
{
    enforced.reset();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::remove(folder + QLatin1Char('/') + fillerName());
}

bool FailingFolder::block()
{
    if (cause == FullDisk) {
        if (!disk->active())
            return false;
        // Every free block taken: the next write of any size fails.
        QFile filler(folder + QLatin1Char('/') + fillerName());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        // Whole blocks are written first, then single bytes, so the last free space smaller than a
        // block is taken too.
        while (filler.write(block.left(1)) == 1) {
        }
        return true;
    }
    if (cause == FillingDisk) {
        if (!disk->active())
            return false;
        QFile filler(folder + QLatin1Char('/') + fillerName());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        // Unbuffered writes reach the disk before free space is read again; with room 8192,
        // writing stops once at most 8192 bytes stay free.
        while (freeBytes(folder) > room)
            if (filler.write(block) != block.size())
                return false;
        return freeBytes(folder) <= room;
    }
    if (cause == ReadOnlyDisk)
        return disk->active() && disk->makeReadOnly();
    // The enforcement is created before the permissions change and kept until the destructor,
    // which resets it before making the folder writable again.
    enforced.reset(new PermissionsEnforced);
    if (!enforced->active())
        return false;
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
}

} // namespace ZRTest
