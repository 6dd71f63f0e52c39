#include "parserfile.h"

#include <QDataStream>
#include <QDir>
#include <QFile>

namespace ParserFile {

namespace {

bool readString(QDataStream& in, QString& s)
{
    // Qt reads a string's bytes in bounded steps, so a forged length fails at the end of the data
    // instead of allocating it.
    in >> s;
    return in.status() == QDataStream::Ok;
}

bool readCount(QDataStream& in, qint32& count)
{
    in >> count;
    return in.status() == QDataStream::Ok;
}

} // namespace

Status parse(const QByteArray& bytes, scriptStruct& out)
{
    out = scriptStruct();
    if (bytes.size() > MaxFileBytes)
        return NotParserFile;
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_8);
    qint32 magic = 0;
    qint32 version = 0;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != Magic || version != FormatVersion)
        return NotParserFile;

    scriptStruct result;
    if (!readString(in, result.parserVersion) || !readString(in, result.parserName)) {
        out = result;
        return CutShort;
    }
    qint32 sectionCount = 0;
    if (!readCount(in, sectionCount)) {
        out = result;
        return CutShort;
    }
    // Counts are not trusted: each section and each part is read one by one until the data ends,
    // so a forged count costs nothing. A section cut short is dropped whole.
    Status status = Read;
    for (qint32 i = 0; i < sectionCount; ++i) {
        scrLangLevel section;
        qint32 partCount = 0;
        if (!readString(in, section.name) || !readCount(in, partCount)) {
            status = CutShort;
            break;
        }
        bool complete = true;
        for (qint32 p = 0; p < partCount; ++p) {
            QString part;
            if (!readString(in, part)) {
                complete = false;
                break;
            }
            section.parts.append(part);
        }
        if (!complete) {
            status = CutShort;
            break;
        }
        result.sections.append(section);
    }
    out = result;
    return status;
}

scriptStruct readFolder(const QString& folder, const QString& separator, Status* status)
{
    Status dummy;
    Status& st = status ? *status : dummy;
    st = NoFile;
    if (!QFile::exists(folder))
        return scriptStruct();
    const QDir dir(folder, QStringLiteral("parser") + QStringLiteral(".prm"));
    const QStringList entries = dir.entryList();
    if (entries.isEmpty())
        return scriptStruct();

    const QString entry = entries.first();
    QFile file(folder + separator + entry);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) {
        if (file.size() > MaxFileBytes) {
            st = NotParserFile;
            return scriptStruct();
        }
        bytes = file.read(MaxFileBytes + 1);
    }
    scriptStruct result;
    st = parse(bytes, result);
    if (st == NotParserFile && bytes.isEmpty())
        st = NoFile;
    if (st == Read || st == CutShort)
        result.fileName = entry;
    return result;
}

} // namespace ParserFile
