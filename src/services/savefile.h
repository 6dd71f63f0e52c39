#pragma once

#include <QSaveFile>

// A QSaveFile that puts its file in place only when the file holds every byte it was handed.
// Qt's file classes take a write that the system accepted only in part (the disk filled up in the
// middle of it) as a success, and QSaveFile renames a file whose last buffered bytes could not be
// written: either way a cut file would replace a whole one. Every file the program writes for the
// user goes through one of these.
class CSaveFile : public QSaveFile
{
public:
    explicit CSaveFile(const QString& name);
    ~CSaveFile() override;

    // A target that may not be replaced is refused with the system's reason ("Permission denied",
    // "Read-only file system"), not Qt's own words for it.
    bool open(OpenMode mode) override;

    // Hides QSaveFile::commit: flushes, and renames only when nothing was refused and the file
    // on disk is as long as what was written; otherwise the file is dropped, the target keeps its
    // older content, errorString() gives the reason, and the result is false. After a write that
    // the system took only in part, errorString() gives the reason at once.
    bool commit();

    // The system's reason why the existing file at this path may not be replaced ("Permission
    // denied", "Read-only file system"); empty when nothing speaks against it. Whatever else
    // replaces a file for the user asks the same question.
    static QString refusalToReplace(const QString& path);
    // The reason given for a file that stopped short without a word from the system.
    static QString notWrittenWhole();

protected:
    qint64 writeData(const char* data, qint64 len) override;

private:
    qint64 end = 0;
    bool shortWrite = false;
    int shortWriteErrno = 0;
};
