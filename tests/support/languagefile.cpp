/*
 * Writes the lines to a file as UTF-16 text with a byte order mark, each line ending in a bare
 * newline.
 */
#include "languagefile.h"

#include <QFile>
#include <QTextStream>

namespace ZRTest {

bool writeLanguageFile(const QString& path, const QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    out.setCodec("UTF-16");
    out.setGenerateByteOrderMark(true);
    for (const QString& line : lines)
        out << line << "\n";
    out.flush();
    // False when the file cannot be opened or a write fails.
    return out.status() == QTextStream::Ok && file.error() == QFile::NoError;
}

} // namespace ZRTest
