#pragma once

#include "fixturebytes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace ZRTest {

// Builds parser files ("parser.prm") byte by byte from their layout, so that the reader is tested
// against the format rather than against a writer of the program.
class ParserFileWriter
{
public:
    struct Section {
        QString name;
        QStringList parts;
    };

    qint32 magic = 0x00707273;
    qint32 formatVersion = 2;
    QString version = QStringLiteral("1.0");
    QString name = QStringLiteral("Parsers");
    QList<Section> sections;
    qint32 sectionCount = -1; // written in place of the real count when not -1

    ParserFileWriter& add(const QString& section, const QStringList& parts)
    {
        sections.append({section, parts});
        return *this;
    }
    QByteArray bytes() const;
    // Writes the bytes to folder + "/" + fileName, creating the folder.
    bool writeTo(const QString& folder, const QString& fileName = QStringLiteral("parser.prm")) const;

    // The test parser of tests/data/weblookup/fixture-parser.txt with "@SERVER@" replaced by the
    // server's base address (no trailing slash). Sections are written in the file's order.
    static ParserFileWriter fixtureParser(const QUrl& server);
    // A file of tests/data/weblookup with "@SERVER@" replaced.
    static QByteArray fixtureFile(const QString& name, const QUrl& server);
};

} // namespace ZRTest
