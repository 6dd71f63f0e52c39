#include "savefile.h"

#include <QFile>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

CSaveFile::CSaveFile(const QString& name) : QSaveFile(name)
{
}

CSaveFile::~CSaveFile() = default;

QString CSaveFile::refusalToReplace(const QString& path)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) == 0 && !S_ISDIR(st.st_mode) && ::access(name.constData(), W_OK) != 0)
        return qt_error_string(errno);
#else
    Q_UNUSED(path);
#endif
    return QString();
}

QString CSaveFile::notWrittenWhole()
{
    return QStringLiteral("The file was not written completely");
}

bool CSaveFile::open(OpenMode mode)
{
    if (QSaveFile::open(mode))
        return true;
    // Qt refuses an existing file that the system says is not writable before it tries anything,
    // in words of its own; the system's answer to the same question is the reason.
    const QString refusal = refusalToReplace(fileName());
    if (!refusal.isEmpty())
        setErrorString(refusal);
    return false;
}

qint64 CSaveFile::writeData(const char* data, qint64 len)
{
    end = qMax(end, pos() + len);
    errno = 0;
    const qint64 written = QSaveFile::writeData(data, len);
    if (written != len && !shortWrite) {
        shortWrite = true;
        shortWriteErrno = errno;
        // A write the system took only in part sets no error of the file's own; a caller that
        // stops at the short write and asks errorString() gets the reason all the same.
        setErrorString(shortWriteErrno != 0 ? qt_error_string(shortWriteErrno)
                                            : notWrittenWhole());
    }
    return written;
}

bool CSaveFile::commit()
{
    if (!isOpen())
        return QSaveFile::commit();
    errno = 0;
    bool whole = !shortWrite && flush() && error() == QFileDevice::NoError;
    int reason = shortWrite ? shortWriteErrno : errno;
    if (whole) {
        // Single bytes (QDataStream's qint8 and bool) reach the buffer without writeData; pos()
        // counts them.
        const qint64 expected = qMax(end, pos());
        qint64 onDisk = -1;
#ifdef Q_OS_UNIX
        struct stat st;
        if (handle() >= 0 && ::fstat(handle(), &st) == 0)
            onDisk = st.st_size;
#endif
        if (onDisk < 0)
            onDisk = size();
        whole = onDisk == expected;
    }
    if (whole)
        return QSaveFile::commit();
    const QString why = reason != 0 ? qt_error_string(reason) : notWrittenWhole();
    cancelWriting();
    QSaveFile::commit();
    setErrorString(why);
    return false;
}
