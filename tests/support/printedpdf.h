#pragma once

#include <QMetaType>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QString>
#include <QStringList>

namespace ZRTest {

// The choices of the print dialog that a job sent to a PDF file carries.
struct PrintChoices {
    QPrinter::ColorMode colour = QPrinter::Color;
    int copies = 1;
    bool collate = false;
    QPrinter::PageOrder order = QPrinter::FirstPageFirst;
    // A range of pages; 0 and 0 for all pages.
    int fromPage = 0;
    int toPage = 0;
    QPageSize::PageSizeId paper = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;

    // Sets them on a printer, as the dialog does when it is accepted.
    void applyTo(QPrinter* printer) const;
};

// What poppler's tools read in a PDF file; pages -1 when the file does not read.
struct PdfFacts {
    int pages = -1;
    QStringList papers;       // of each page, as pdfinfo names them: "842 x 595 pts (A4)"
    QStringList imageColours; // the colour spaces its pictures use, once each, sorted: "gray", "rgb"
    QStringList pageTexts;    // the text of each page, trimmed
};
PdfFacts readPdf(const QString& path);

// The file that Qt's printer writes itself for a job with these choices of `pages` pages, each
// holding its number ("Page 2") and a coloured picture: what a print to a file must agree with.
PdfFacts printersOwnPdf(const PrintChoices& choices, int pages, const QString& path);

} // namespace ZRTest

Q_DECLARE_METATYPE(ZRTest::PrintChoices)
