/*
 * Turns a printer's dialog choices into the list of page indexes a job paints: choicesOf copies
 * the choices once, sequence applies range, order and copies only for PDF output, and the two
 * checks tell a caller whether it may paint pages as it goes.
 */
#include "printpages.h"

#include <algorithm>

CPrintPages::SChoices CPrintPages::choicesOf(const QPrinter& printer)
{
    SChoices c;
    c.toPdf = printer.outputFormat() == QPrinter::PdfFormat;
    c.range = printer.printRange();
    c.fromPage = printer.fromPage();
    c.toPage = printer.toPage();
    c.order = printer.pageOrder();
    c.copies = printer.copyCount();
    c.collate = printer.collateCopies();
    c.printerMakesCopies = printer.supportsMultipleCopies();
    return c;
}

QVector<int> CPrintPages::sequence(const SChoices& choices, int pageCount)
{
    QVector<int> pages;
    if (pageCount <= 0)
        return pages;
    int first = 0;
    int last = pageCount - 1;
    if (!choices.toPdf) {
        pages.reserve(pageCount);
        for (int p = first; p <= last; ++p)
            pages.append(p);
        return pages;
    }
    // Selection and current page name no page numbers; the dialogs never offer them.
    if (choices.range == QPrinter::PageRange && (choices.fromPage > 0 || choices.toPage > 0)) {
        // Example: fromPage 3 and toPage 10 on a 5-page job give first 2 and last 4, so indexes 2
        // to 4; fromPage 0 with toPage 2 starts at index 0.
        first = qMax(1, choices.fromPage) - 1;
        if (choices.toPage > 0)
            last = qMin(last, choices.toPage - 1);
    }
    if (first > last)
        return pages;
    QVector<int> once;
    once.reserve(last - first + 1);
    for (int p = first; p <= last; ++p)
        once.append(p);
    if (choices.order == QPrinter::LastPageFirst)
        std::reverse(once.begin(), once.end());
    // The dialog bounds the copies; a value set otherwise must not make the job endless.
    const int copies = choices.printerMakesCopies ? 1 : qBound(1, choices.copies, 999);
    pages.reserve(once.size() * copies);
    // Example: pages 0 and 1 with two copies give 0,1,0,1 when collated and 0,0,1,1 otherwise.
    if (choices.collate) {
        for (int c = 0; c < copies; ++c)
            pages += once;
    } else {
        for (int p : qAsConst(once))
            for (int c = 0; c < copies; ++c)
                pages.append(p);
    }
    return pages;
}

bool CPrintPages::mayChangePages(const SChoices& choices)
{
    if (!choices.toPdf)
        return false;
    // A fromPage of 1 with no toPage starts where the whole job starts, so it changes nothing.
    const bool range = choices.range == QPrinter::PageRange && (choices.fromPage > 1 || choices.toPage > 0);
    return range || choices.order == QPrinter::LastPageFirst || (!choices.printerMakesCopies && choices.copies > 1);
}

bool CPrintPages::isEachPageOnce(const QVector<int>& pages, int pageCount)
{
    if (pages.size() != pageCount)
        return false;
    for (int i = 0; i < pages.size(); ++i)
        if (pages.at(i) != i)
            return false;
    return true;
}
