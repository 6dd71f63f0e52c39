#include "failingfolder.h"

#include "permissionsenforced.h"
#include "smallfilesystem.h"

#include <QDir>
#include <QFile>

namespace ZRTest {

FailingFolder::FailingFolder(const QString& folder, Cause cause) : folder(folder), cause(cause)
{
    QDir().mkpath(folder);
    if (cause == FullDisk)
        disk.reset(new SmallFileSystem(folder, 512));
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
        while (filler.write(block.left(1)) == 1) {
        }
        return true;
    }
    enforced.reset(new PermissionsEnforced);
    if (!enforced->active())
        return false;
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
}

} // namespace ZRTest
