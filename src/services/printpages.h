#pragma once

#include <QPrinter>
#include <QVector>

// The pages a job sends to a PDF file, in the order they go there. Qt's PDF output leaves the
// print dialog's page range, page order and copies to the program; a printer's driver applies
// them itself, and applying them twice would print the wrong pages, so for any other output every
// page goes once, in order.
class CPrintPages
{
public:
    struct SChoices {
        bool toPdf = false;
        QPrinter::PrintRange range = QPrinter::AllPages;
        int fromPage = 0; // 1-based; 0 and 0 for all pages
        int toPage = 0;
        QPrinter::PageOrder order = QPrinter::FirstPageFirst;
        int copies = 1;
        bool collate = false;
        bool printerMakesCopies = false;
    };
    static SChoices choicesOf(const QPrinter& printer);

    // 0-based indexes of a job of pageCount pages: the range (cut at the last page), last page
    // first when chosen, and each copy the printer does not make itself, the whole run again when
    // collated, else each page again in a row. Empty when the range starts after the last page.
    static QVector<int> sequence(const SChoices& choices, int pageCount);
    static QVector<int> sequence(const QPrinter& printer, int pageCount) { return sequence(choicesOf(printer), pageCount); }

    // False when every job of these choices goes each page once, in order, whatever its length:
    // a job that learns its length only as it paints may then paint as it goes.
    static bool mayChangePages(const SChoices& choices);

    // True when the sequence is every page once, in order, as the job paints them anyway.
    static bool isEachPageOnce(const QVector<int>& pages, int pageCount);
};
