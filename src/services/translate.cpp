/*
 * Loads one language file of "source##translation" lines into a table and two lookup hashes. t
 * maps a source text to its translation and tb maps back; a text with no entry comes back
 * unchanged.
 */
#include "translate.h"

#include <QFile>
#include <QTextStream>

void CTranslate::setLang(QString path)
{
    table.clear();
    bySource.clear();
    byTranslation.clear();

    QFile file(path);
    // A file that cannot be opened leaves all three tables empty, so t and tb pass every text
    // through.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    in.setCodec("UTF-16");
    // A byte-order mark chooses the encoding; without one the stream reads UTF-16.
    in.setAutoDetectUnicode(true);
    const QString separator = QStringLiteral("##");
    QString line;
    // Reading in bounded pieces keeps one huge line from being held whole; a longer line is
    // handled as several.
    while (in.readLineInto(&line, 4096)) {
        const QStringList parts = line.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
        // Only lines with exactly one separator and text on both sides count: "a##b##c" and "##b"
        // are skipped.
        if (parts.size() != 2 || parts.at(0).isEmpty() || parts.at(1).isEmpty())
            continue;
        table.append({parts.at(0), parts.at(1)});
        if (!bySource.contains(parts.at(0)))
            bySource.insert(parts.at(0), parts.at(1));
        if (!byTranslation.contains(parts.at(1)))
            byTranslation.insert(parts.at(1), parts.at(0));
    }
}

QString CTranslate::t(QString text)
{
    const auto it = bySource.constFind(text);
    return it == bySource.constEnd() ? text : it.value();
}

QString CTranslate::tb(QString text)
{
    const auto it = byTranslation.constFind(text);
    return it == byTranslation.constEnd() ? text : it.value();
}
