#include "pdffile.h"

#include <QPdfWriter>

CPdfFile::CPdfFile(const QString& target) : file(target), pdf(new QPdfWriter(&file))
{
    // Writing straight into the target would destroy the older file at the first byte.
    file.setDirectWriteFallback(false);
}

CPdfFile::~CPdfFile()
{
    // The writer refers to the file, so it goes first; a file never committed takes its partial
    // copy with it.
    pdf.reset();
}

bool CPdfFile::open()
{
    return file.isOpen() || file.open(QIODevice::WriteOnly);
}

bool CPdfFile::commit()
{
    if (!file.isOpen())
        return false;
    pdf.reset();
    // QSaveFile refuses a commit after a failed write, but not after a failure of the flush that
    // its own commit makes, which is all there is for a small PDF: the last bytes are flushed and
    // checked here, so that a PDF that lost any of its bytes (a full disk) never replaces a whole one.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}
