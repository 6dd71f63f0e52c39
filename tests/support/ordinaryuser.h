#pragma once

#include <QString>
#include <QTemporaryDir>

namespace ZRTest {

// Root may write every file, even with the capabilities that override permissions dropped (the
// system's access check then asks for root's full set), so a test run as root cannot see what an
// ordinary user meets in a folder shared with others. A row that needs it makes the shared folder
// and the other user's files as root through this object, then runs itself again in a child
// process under the unprivileged user id of "nobody": the child, where isChild() is true, does the
// user's part in childFolder() and passes or fails for the row.
class OrdinaryUser
{
public:
    enum Result { Passed, Failed, Skipped };

    // Makes the shared folder: everyone may write it, and pass through every folder above it.
    OrdinaryUser();
    ~OrdinaryUser();
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    static uint userId() { return 65534; }
    // True in the child process.
    static bool isChild() { return !childFolder().isEmpty(); }
    // In the child, the shared folder of its parent; empty elsewhere.
    static QString childFolder();

    QString folder() const { return m_folder; }
    // Empty when a child can run here; otherwise why not: another user's file needs root to be
    // made, and root to hand the work to another user; setpriv of util-linux starts the child.
    QString whyNotPossible() const { return m_why; }
    // Runs the current test function with the current row in the child and waits for it.
    // `output`: what the child printed.
    Result runCurrentRow(QString* output);

private:
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_home;
    QString m_setpriv;
    QString m_why;
};

} // namespace ZRTest
