#pragma once

#include <QByteArray>
#include <QString>

namespace ZRTest {

// A file system of a few kilobytes mounted on a folder while the object lives: what a full disk
// looks like to the program. Only root may mount one; active() says whether it is there.
class SmallFileSystem
{
public:
    SmallFileSystem(const QString& folder, int kilobytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool active() const { return mounted; }
    // Mounts it again read-only, as a disk that takes no writes at all, from root as well.
    bool makeReadOnly();

private:
    QByteArray where;
    bool mounted = false;
};

} // namespace ZRTest
