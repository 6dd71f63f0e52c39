#include "pdffile.h"

#include <QPaintEngine>
#include <QPdfWriter>
#include <QPrinter>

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

std::unique_ptr<CPdfFile> CPdfFile::forPrintToFile(QPrinter* printer)
{
    // A preview paints through a picture engine of its own, whatever the output chosen.
    if (!printer || printer->outputFormat() != QPrinter::PdfFormat || printer->outputFileName().isEmpty()
        || !printer->paintEngine() || printer->paintEngine()->type() != QPaintEngine::Pdf)
        return nullptr;
    std::unique_ptr<CPdfFile> file(new CPdfFile(printer->outputFileName()));
    QPdfWriter* writer = file->writer();
    writer->setPdfVersion(printer->pdfVersion());
    writer->setResolution(printer->resolution());
    writer->setPageLayout(printer->pageLayout());
    writer->setTitle(printer->docName());
    writer->setCreator(printer->creator());
    return file;
}
