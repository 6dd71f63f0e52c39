/*
 * Serialises the header fields and then each section's name and parts through Fixture::Bytes, in
 * that fixed order, and saves them with one commit. The fixture helpers read text from
 * ZR_TESTDATA_DIR/weblookup, put the server's address in place of "@SERVER@" and split the parser
 * text into sections and parts.
 */
#include "parserfilewriter.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace ZRTest {

QByteArray ParserFileWriter::bytes() const
{
    Fixture::Bytes b;
    b.i32(magic).i32(formatVersion).str(version).str(name);
    // Setting sectionCount to 5 with two sections writes 5 and then the two sections, so a count
    // that disagrees with the data can be tested.
    b.i32(sectionCount != -1 ? sectionCount : sections.size());
    for (const Section& s : sections)
        b.str(s.name).strings(s.parts);
    return b.data;
}

bool ParserFileWriter::writeTo(const QString& folder, const QString& fileName) const
{
    if (!QDir().mkpath(folder))
        return false;
    // QSaveFile replaces the target only in commit(), which fails if any write failed, so no
    // partial file is left.
    QSaveFile file(folder + QLatin1Char('/') + fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes());
    return file.commit();
}

QByteArray ParserFileWriter::fixtureFile(const QString& name, const QUrl& server)
{
    const QString dir = QString::fromLocal8Bit(qgetenv("ZR_TESTDATA_DIR"));
    QFile file(dir + QStringLiteral("/weblookup/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data file %s", qPrintable(file.fileName()));
    QByteArray data = file.readAll();
    QString base = server.toString();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return data.replace("@SERVER@", base.toUtf8());
}

// Layout of the text file: "=== name" opens a section, "--- part" opens its next part; lines
// before the first marker are comments.
ParserFileWriter ParserFileWriter::fixtureParser(const QUrl& server)
{
    ParserFileWriter w;
    w.version = QStringLiteral("2024.1");
    w.name = QStringLiteral("Test Parsers");
    const QString text = QString::fromUtf8(fixtureFile(QStringLiteral("fixture-parser.txt"), server));
    Section* section = nullptr;
    QString* part = nullptr;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("=== "))) {
            w.sections.append({line.mid(4).trimmed(), {}});
            section = &w.sections.last();
            // Lines after a new section header and before its first "--- part" marker are dropped.
            part = nullptr;
        } else if (line.startsWith(QLatin1String("--- part"))) {
            if (!section)
                qFatal("fixture parser: part outside a section");
            section->parts.append(QString());
            part = &section->parts.last();
        } else if (part) {
            // Each kept line gets its newline back; a file ending in a newline gives its last part
            // one more "\n".
            part->append(line).append(QLatin1Char('\n'));
        }
    }
    return w;
}

} // namespace ZRTest
