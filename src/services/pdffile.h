#pragma once

#include "savefile.h"

#include <QString>

#include <memory>

class QPagedPaintDevice;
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
    // and cut the older one at its first byte. The printer still writes the job, so that every
    // choice of the dialog (colour mode, paper, margins, resolution, ...) comes out as the
    // printer makes it, but into a file beside the target, which commit() puts in its place.
    // Null for a job that goes to a printer or into a preview. The printer must outlive the
    // object; it is pointed back at its own file when the object goes.
    static std::unique_ptr<CPdfFile> forPrintToFile(QPrinter* printer);

    // The device the pages are painted on: the writer, or the printer of a print to a file. Its
    // paper, margins and resolution may be set before open(); painting needs the file open.
    QPagedPaintDevice* device() const;
    // The PDF writer of a file the program writes itself; null for a print to a file.
    QPdfWriter* writer() const { return pdf.get(); }
    // Makes the file beside the target; false when the folder takes no new file.
    bool open();
    // After the painter on device() has ended: true when every byte was written and the file now
    // stands at the target. Otherwise the target is untouched and the partial file gone.
    bool commit();
    // The system's reason when open() or commit() failed.
    QString errorString() const;

private:
    explicit CPdfFile(QPrinter* printer);
    bool openBesidePrinted();
    bool commitPrinted();
    void dropPrinted();

    std::unique_ptr<CSaveFile> file;
    std::unique_ptr<QPdfWriter> pdf;

    // A print to a file: the printer, the file it was pointed at, the file it writes instead, and
    // the reason of a failure.
    QPrinter* printer = nullptr;
    QString target;
    QString besideTarget;
    QString printedError;
};
