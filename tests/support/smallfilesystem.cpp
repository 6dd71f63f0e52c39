#include "smallfilesystem.h"

#include <QDir>
#include <QFile>

#include <sys/mount.h>

namespace ZRTest {

SmallFileSystem::SmallFileSystem(const QString& folder, int kilobytes)
{
    QDir().mkpath(folder);
    where = QFile::encodeName(folder);
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
    mounted = ::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
}

bool SmallFileSystem::makeReadOnly()
{
    return mounted
           && ::mount("tmpfs", where.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

SmallFileSystem::~SmallFileSystem()
{
    // Detached, so that a file a test left open cannot keep the mount alive.
    if (mounted)
        ::umount2(where.constData(), MNT_DETACH);
}

} // namespace ZRTest
