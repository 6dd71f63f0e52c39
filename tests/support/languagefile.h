#pragma once

#include <QString>
#include <QStringList>

namespace ZRTest {

// Writes a language file as the program reads it (UTF-16 with a byte order mark, one
// "source##translation" line per pair) so that a test can load it with CTranslate::setLang.
bool writeLanguageFile(const QString& path, const QStringList& lines);

} // namespace ZRTest
