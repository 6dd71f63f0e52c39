#pragma once

#include "scriptstruct.h"

#include <QByteArray>
#include <QString>

// Reads the downloaded parser file "parser.prm". Both public readers (CParserTools::loadParsers and
// Script::loadParsers) come here; they differ only in how they name the folder.
namespace ParserFile {

constexpr qint32 Magic = 0x00707273;
constexpr qint32 FormatVersion = 2;
// Far above any real parser file; a larger file is refused rather than read into memory.
constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;

enum Status {
    Read = 0,      // header accepted; every section the count promised was read
    NoFile,        // folder missing, no "parser.prm" in it, or the entry cannot be read
    NotParserFile, // wrong magic or format version, or too large
    CutShort       // header accepted, but the data ended or broke before the last section
};

// Parses the bytes of a parser file into `out` (which starts empty). On NotParserFile `out` stays
// empty; on CutShort it holds the header and every section read completely.
Status parse(const QByteArray& bytes, scriptStruct& out);

// Lists `folder` for "parser.prm" (name matched without regard to case, entries sorted by name),
// reads the first entry found at `folder` + `separator` + entry name, and sets fileName when the
// header was accepted.
scriptStruct readFolder(const QString& folder, const QString& separator, Status* status = nullptr);

} // namespace ParserFile
