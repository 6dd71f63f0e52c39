// The sync stream read while it arrives: every complete field is taken from the receive buffer
// and the collection file and each image are written the moment they are complete.
#include "cdropboxmanager.h"

#include "datafile.h"
#include "diskutils.h"
#include "qdropboxfile.h"

#include <QDir>
#include <QtEndian>

namespace {
const QString kCorrupted = QStringLiteral("Data is corrupted!");

// Consumed bytes are skipped by an offset; the buffer is compacted only once the consumed part
// is at least this large and at least half the buffer, so each byte is moved a bounded number
// of times however small the pieces are.
constexpr int kCompactBytes = 64 * 1024;

quint32 readBigEndian32(const QByteArray& bytes, int at)
{
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData() + at));
}

bool liesInside(const QString& path, const QString& folder)
{
    const QString base = QDir::cleanPath(folder) + QLatin1Char('/');
    return QDir::cleanPath(path).startsWith(base);
}
} // namespace

bool CDropBoxManager::isPlainName(const QString& name)
{
    return duIsPlainName(name);
}

void CDropBoxManager::resetParser()
{
    parseState = 0;
    imagesLeft = 0;
    pendingLength = -1;
    baseSize = 0;
    baseData.clear();
    receiveBuffer.clear();
    receiveOffset = 0;
}

void CDropBoxManager::getData(QByteArray piece)
{
    Busy busy(this);
    watchdog.stop();
    if (!dropboxFile)
        return;
    // The header-only read ends after the collection bytes; anything delivered later is not ours.
    if (headerOnly && parseState == 2 && !baseData.isEmpty() && !dropboxFile->aborted) {
        receiveBuffer.clear();
        receiveOffset = 0;
        return;
    }
    if (receiveBuffer.size() - receiveOffset > kSyncFieldLimit) {
        emit error(kCorrupted);
        dropboxFile->abortOperation();
    }
    if (dropboxFile->aborted) {
        receiveBuffer.clear();
        receiveOffset = 0;
        return;
    }

    if (receiveOffset >= kCompactBytes && receiveOffset >= receiveBuffer.size() / 2) {
        receiveBuffer.remove(0, receiveOffset);
        receiveOffset = 0;
    }
    receiveBuffer.append(piece);

    const auto available = [this] { return receiveBuffer.size() - receiveOffset; };
    const auto stopped = [this] { return dropboxFile->aborted; };
    bool ok = false;

    if (parseState == 0) {
        if (available() < 4)
            return;
        if (qint32(readBigEndian32(receiveBuffer, receiveOffset)) != kSyncStreamMagic) {
            dropboxFile->abortOperation();
            emit error(kCorrupted);
            return;
        }
        receiveOffset += 4;
        pendingLength = -1;
        parseState = 1;
    }
    if (parseState == 1) {
        if (available() < 4)
            return;
        const QVariant name = parseStream(ok, true);
        if (stopped() || !ok)
            return;
        // Only the file name itself is of use; a path in its place is cut to its last segment.
        QString plain = name.toString();
        plain = plain.mid(qMax(plain.lastIndexOf(QLatin1Char('/')), plain.lastIndexOf(QLatin1Char('\\'))) + 1);
        plain.remove(QChar(0));
        baseFileName = isPlainName(plain) ? plain : QString();
        parseState = 2;
    }
    if (parseState == 2) {
        if (available() < 4)
            return;
        const QVariant bytes = parseStream(ok, false);
        if (stopped())
            return;
        if (baseSize <= 0)
            baseSize = pendingLength;
        if (!ok)
            return;
        baseData = bytes.toByteArray();
        if (headerOnly) {
            // Stopping the transfer here is the normal end of a header read, not a failure.
            dropboxFile->abortOperation();
            dropboxFile->aborted = false;
            return;
        }
        saveBaseData();
        if (stopped())
            return;
        parseState = 3;
    }
    if (parseState == 3) {
        if (available() < 4)
            return;
        imagesLeft = qint32(readBigEndian32(receiveBuffer, receiveOffset));
        receiveOffset += 4;
        if (imagesLeft < 0) {
            dropboxFile->abortOperation();
            emit error(kCorrupted);
            return;
        }
        parseState = 4;
        createSubdir();
        if (stopped())
            return;
    }
    while (parseState >= 4 && available() >= 4 && imagesLeft > 0 && !stopped()) {
        if (parseState == 4) {
            const QVariant name = parseStream(ok, true);
            if (!ok)
                return;
            imageName = name.toString();
            parseState = 5;
        } else {
            const QVariant bytes = parseStream(ok, false);
            if (!ok)
                return;
            parseState = 4;
            --imagesLeft;
            saveImage(bytes.toByteArray(), imageName);
        }
    }
}

QVariant CDropBoxManager::parseStream(bool& ok, bool isText)
{
    ok = false;
    if (pendingLength == -1) {
        pendingLength = readBigEndian32(receiveBuffer, receiveOffset);
        // A null text or block (0xFFFFFFFF) lands here too; a UTF-16 text has an even length.
        if (pendingLength > kSyncFieldLimit || (isText && pendingLength % 2 != 0)) {
            dropboxFile->abortOperation();
            emit error(kCorrupted);
            return QVariant();
        }
    }
    if (pendingLength < 0 || receiveBuffer.size() - receiveOffset < pendingLength + 4)
        return QVariant();

    const int start = receiveOffset + 4;
    const int length = int(pendingLength);
    QVariant value;
    if (isText) {
        QString text(length / 2, Qt::Uninitialized);
        qFromBigEndian<ushort>(receiveBuffer.constData() + start, length / 2, text.data());
        value = text;
    } else {
        value = receiveBuffer.mid(start, length);
    }
    receiveOffset = start + length;
    pendingLength = -1;
    ok = true;
    return value;
}

void CDropBoxManager::saveBaseData()
{
    if (baseData.isEmpty()) {
        dropboxFile->abortOperation();
        return;
    }
    if (duWriteWhole(targetFolder.absoluteFilePath() + QLatin1Char('/') + targetName + QStringLiteral(".zr"), baseData))
        baseData.clear();
    else
        dropboxFile->abortOperation();
}

QString CDropBoxManager::downloadImagesFolder() const
{
    return CDataFile::imagesFolderOf(targetFolder.absoluteFilePath() + QLatin1Char('/') + targetName + QStringLiteral(".zr"));
}

void CDropBoxManager::createSubdir()
{
    if (QDir().mkpath(downloadImagesFolder()))
        return;
    CDataFile::removeDir(targetFolder.absoluteFilePath(), nullptr, nullptr);
    dropboxFile->abortOperation();
}

void CDropBoxManager::saveImage(QByteArray bytes, QString name)
{
    const QString images = downloadImagesFolder();
    // "x.jpg\a\b" is the file x.jpg in the subfolder a/b of the images folder. Every part must
    // be a plain name: the stream comes from outside and must not reach beyond that folder.
    QStringList parts = name.split(QLatin1Char('\\'));
    const QString fileName = parts.takeFirst();
    bool plain = isPlainName(fileName);
    for (const QString& segment : qAsConst(parts))
        plain = plain && isPlainName(segment);
    QDir folder(images);
    const QString subfolder = parts.join(QLatin1Char('/'));
    const QString path = QDir::cleanPath(folder.filePath(subfolder.isEmpty() ? fileName : subfolder + QLatin1Char('/') + fileName));
    if (!plain || !liesInside(path, images)) {
        emit error(kCorrupted);
        CDataFile::removeDir(targetFolder.absoluteFilePath(), nullptr, nullptr);
        dropboxFile->abortOperation();
        return;
    }
    // Every missing level is made: an images folder nested deeper than one level is restored whole.
    const bool written = (subfolder.isEmpty() || folder.mkpath(subfolder)) && duWriteWhole(path, bytes);
    if (!written) {
        CDataFile::removeDir(targetFolder.absoluteFilePath(), nullptr, nullptr);
        dropboxFile->abortOperation();
    }
}
