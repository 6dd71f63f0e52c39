#pragma once

#include <QString>

#include <memory>

namespace ZRTest {

class PermissionsEnforced;
class SmallFileSystem;

// A folder where writing fails the way it does for a user: the folder is read-only, its disk is
// mounted read-only, its disk is full, or its disk has room for only part of what comes (the disk
// fills in the middle of the writes). The test fills the folder as it needs (a disk of its own is
// mounted at once, so the folder starts empty), then calls block(); the destructor makes the
// folder writable again.
class FailingFolder
{
public:
    enum Cause { ReadOnly, FullDisk, FillingDisk, ReadOnlyDisk };

    // `room`: the bytes a FillingDisk leaves free, in whole blocks of 4 KB.
    FailingFolder(const QString& folder, Cause cause, qint64 room = 0);
    ~FailingFolder();
    FailingFolder(const FailingFolder&) = delete;
    FailingFolder& operator=(const FailingFolder&) = delete;

    // False where the condition cannot be made (a disk of its own needs root, a read-only folder
    // a process that respects permissions).
    bool block();

    // The file that takes a full disk's last free bytes; it is not the program's.
    static QString fillerName() { return QStringLiteral(".zrfiller"); }

private:
    QString folder;
    Cause cause;
    qint64 room;
    std::unique_ptr<SmallFileSystem> disk;
    std::unique_ptr<PermissionsEnforced> enforced;
};

} // namespace ZRTest
