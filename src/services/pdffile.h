#pragma once

#include "savefile.h"

#include <QString>

#include <memory>

class QPdfWriter;
class QPrinter;

// A PDF written beside the file it is meant to become, and put in that file's place only when it
// is whole: a cancelled or failed output leaves an older file of the same name as it was, byte for
// byte, and nothing beside it. Every output of the program that writes a PDF goes through one.
class CPdfFile
{
public:
    explicit CPdfFile(const QString& target);
    ~CPdfFile();
    CPdfFile(const CPdfFile&) = delete;
    CPdfFile& operator=(const CPdfFile&) = delete;

    // A job that the print dialog sends to a PDF file: the printer would write that file itself
    // and cut the older one at its first byte. Gives the file of that name, with the printer's
    // paper, margins, resolution and title on its writer, to be painted instead of the printer;
    // null for a job that goes to a printer or into a preview.
    static std::unique_ptr<CPdfFile> forPrintToFile(QPrinter* printer);

    // The device the pages are painted on. Its paper, margins and resolution may be set before
    // open(); painting needs the file open.
    QPdfWriter* writer() const { return pdf.get(); }
    // Makes the file beside the target; false when the folder takes no new file.
    bool open();
    // After the painter on writer() has ended: true when every byte was written and the file now
    // stands at the target. Otherwise the target is untouched and the partial file gone.
    bool commit();
    // The system's reason when open() or commit() failed.
    QString errorString() const { return file.errorString(); }

private:
    CSaveFile file;
    std::unique_ptr<QPdfWriter> pdf;
};
