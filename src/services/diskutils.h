#pragma once

#include <QByteArray>
#include <QString>

// The program's private temporary folder; filled on first use and kept for the run.
extern QString sTmpPath;
// A default folder word kept for callers that expect it; nothing reads it.
extern QString globDefFolder;

QString getTmpPath();
void clearTmpFolder();
void clearTmpFolder(QString path);
void clearFolder(QString path);
void copyFolder(QString source, QString target);
QString duCheckDir(QString path);
// Writes the bytes as the file's whole new content, or leaves an existing file as it was.
bool duWriteWhole(const QString& path, const QByteArray& bytes);
// True for a single entry name that can only name something inside the folder it is joined to:
// not empty, not "." or "..", no separator and no NUL. Names from files and servers pass here
// before they become paths.
bool duIsPlainName(const QString& name);
// Copies a file as QFile::copy does: never over an existing file, with the source's permissions,
// and the copy appears whole under its name or not at all; but without forcing each file to the
// disk, which made copying thousands of pictures crawl. False with errno set on failure.
bool duCopyFile(const QString& source, const QString& target);
// A path as a message box shows it: native separators, and lines of at most `lineLength`
// characters that end after a separator (a part longer than that keeps a line of its own).
QString duPathForMessage(const QString& path, int lineLength = 44);
// The text of a box that says a file could not be written: what failed ("Can't save report!"),
// the file or folder, and the system's reason ("No space left on device") when there is one. A
// full disk and a folder without rights then read apart.
QString duFailureText(const QString& what, const QString& path, const QString& reason);
QString getDefaultDocFolder(QString);
bool getFreeTotalSpace(QString path, double& freeSpace, double& totalSpace);
bool getFreeTmpTotalSpace(double& freeSpace, double& totalSpace);
void debug_out(QString& text);
void debug_out(const char* text);
