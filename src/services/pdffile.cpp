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
    // The writer refers to the file, so it goes first. The file then refuses the rename unless it
    // holds every byte the writer handed over: the writer's stream stops at the first write the
    // disk takes only in part and never says so.
    pdf.reset();
    return file.commit();
}
