/*
 * Runs poppler's command-line tools on a PDF and parses their text output into PdfFacts. It also
 * writes a reference PDF with Qt's own printer to compare against. run finds a tool on PATH and
 * returns its standard output. readPdf calls pdfinfo, pdfimages and pdftotext in that order.
 * printersOwnPdf applies PrintChoices to a printer, paints the pages, lets the printer go out of
 * scope and only then reads the file back.
 */
#include "printedpdf.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace ZRTest {

namespace {

QString run(const QString& tool, const QStringList& arguments)
{
    // A missing tool gives empty output, so readPdf finds no "Pages:" line and returns pages -1.
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty())
        return QString();
    QProcess process;
    process.start(path, arguments);
    // Waits at most a minute; whatever the tool printed by then is returned, finished or not.
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

void PrintChoices::applyTo(QPrinter* printer) const
{
    printer->setColorMode(colour);
    printer->setCopyCount(copies);
    printer->setCollateCopies(collate);
    printer->setPageOrder(order);
    // A fromPage of 0 selects all pages, and the from/to pair is reset to 0 so a range set earlier
    // on the same printer does not carry over.
    if (fromPage > 0) {
        printer->setPrintRange(QPrinter::PageRange);
        printer->setFromTo(fromPage, toPage);
    } else {
        printer->setPrintRange(QPrinter::AllPages);
        printer->setFromTo(0, 0);
    }
    printer->setPageSize(QPageSize(paper));
    printer->setPageOrientation(orientation);
}

PdfFacts readPdf(const QString& path)
{
    PdfFacts facts;
    // Asking for pages 1 to 100000 makes pdfinfo print a "Page N size:" line for every page, which
    // the loop below collects in page order.
    const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                         QStringLiteral("100000"), path});
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    if (!pages.hasMatch())
        return facts;
    facts.pages = pages.captured(1).toInt();
    for (auto m = QRegularExpression(QStringLiteral("Page +\\d+ size: +([^\\n]+)")).globalMatch(info); m.hasNext();)
        facts.papers << m.next().captured(1).trimmed();
    // page, num, type, width, height, colour, ...; a picture's transparency is listed as an
    // "smask" of its own, always grey.
    const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QStringList columns = line.simplified().split(QLatin1Char(' '));
        // Column 2 is the type and column 5 the colour space; only "image" rows count, which skips
        // the header and mask rows, and a colour already listed is not added again. Rows rgb,
        // smask gray, rgb give ["rgb"].
        if (columns.size() > 5 && columns.at(2) == QLatin1String("image") && !facts.imageColours.contains(columns.at(5)))
            facts.imageColours << columns.at(5);
    }
    facts.imageColours.sort();
    // pdftotext writes "-" to standard output and ends each page with a form feed, so splitting on
    // it gives one text per page.
    QStringList texts = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
                            .split(QLatin1Char('\f'));
    // The text ends with a page break.
    if (!texts.isEmpty() && texts.last().trimmed().isEmpty())
        texts.removeLast();
    // simplified() collapses the spacing that -layout adds, so "  Page   2\n" becomes "Page 2".
    for (const QString& text : qAsConst(texts))
        facts.pageTexts << text.simplified();
    return facts;
}

PdfFacts printersOwnPdf(const PrintChoices& choices, int pages, const QString& path)
{
    {
        // The inner block ends the painter and printer before readPdf runs, because the file is
        // finished only when painting ends.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        choices.applyTo(&printer);
        QImage picture(200, 100, QImage::Format_ARGB32);
        picture.fill(QColor(30, 90, 200));
        QPainter painter(&printer);
        for (int page = 1; page <= pages; ++page) {
            if (page > 1)
                printer.newPage();
            // The picture sits at the top left and the number at y 400, in the printer's
            // high-resolution device pixels.
            painter.drawImage(QPoint(0, 0), picture);
            painter.drawText(QPoint(0, 400), QStringLiteral("Page %1").arg(page));
        }
    }
    return readPdf(path);
}

} // namespace ZRTest
