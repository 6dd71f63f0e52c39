/*
 * Checks how CPrintPages turns a QPrinter's settings into the list of zero-based page indices to
 * paint, in order, with copies included. choicesOf reads the printer into SChoices, and sequence
 * works either from those choices or straight from the printer; the two must agree. isEachPageOnce
 * tells whether a list paints every page exactly once in order, and mayChangePages whether the
 * choices alter the plain list at all. Each row sets up a PDF printer and may then alter one
 * choice by hand.
 */
#include "printpages.h"

#include <QtTest>

class tst_PrintPages : public QObject
{
    Q_OBJECT
private slots:
    void sequenceOfAJob_data();
    void sequenceOfAJob();
};

using Pages = QVector<int>;

void tst_PrintPages::sequenceOfAJob_data()
{
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<int>("fromPage");
    QTest::addColumn<int>("toPage");
    QTest::addColumn<bool>("lastFirst");
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("collate");
    QTest::addColumn<QString>("override"); // "": the PDF printer as it is
    QTest::addColumn<Pages>("pages");
    QTest::newRow("all") << 4 << 0 << 0 << false << 1 << false << QString() << Pages{0, 1, 2, 3};
    // setFromTo counts pages from 1, so pages 2 to 4 become indices 1, 2 and 3.
    QTest::newRow("range") << 5 << 2 << 4 << false << 1 << false << QString() << Pages{1, 2, 3};
    // A range running past the last page is cut at that page; a range starting past it gives no
    // pages at all.
    QTest::newRow("range past the end") << 3 << 2 << 9 << false << 1 << false << QString() << Pages{1, 2};
    QTest::newRow("range beyond the end") << 3 << 4 << 6 << true << 2 << true << QString() << Pages{};
    QTest::newRow("no pages") << 0 << 0 << 0 << false << 2 << true << QString() << Pages{};
    QTest::newRow("last page first") << 3 << 0 << 0 << true << 1 << false << QString() << Pages{2, 1, 0};
    // Collated copies repeat the whole reversed range; uncollated copies repeat each page before
    // moving to the next.
    QTest::newRow("copies collated") << 3 << 2 << 3 << true << 2 << true << QString() << Pages{2, 1, 2, 1};
    QTest::newRow("copies uncollated") << 3 << 2 << 3 << true << 2 << false << QString() << Pages{2, 2, 1, 1};
    QTest::newRow("three copies in order, uncollated")
        << 2 << 0 << 0 << false << 3 << false << QString() << Pages{0, 0, 0, 1, 1, 1};
    // When the printer makes the copies, the range and order still apply but each page goes out
    // once.
    QTest::newRow("printer makes the copies") << 3 << 2 << 3 << true << 2 << true << QStringLiteral("makesCopies")
                                              << Pages{2, 1};
    // With toPdf off, everything is left to the driver: all pages once, in order, whatever the
    // range, order and copies.
    QTest::newRow("native printer: all once") << 3 << 2 << 3 << true << 2 << true << QStringLiteral("native")
                                              << Pages{0, 1, 2};
}

void tst_PrintPages::sequenceOfAJob()
{
    QFETCH(int, pageCount);
    QFETCH(int, fromPage);
    QFETCH(int, toPage);
    QFETCH(bool, lastFirst);
    QFETCH(int, copies);
    QFETCH(bool, collate);
    QFETCH(QString, override);
    QFETCH(Pages, pages);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // 0 and 0 mean the whole document, so a print range is set only when a page is named.
    if (fromPage || toPage) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(fromPage, toPage);
    }
    printer.setPageOrder(lastFirst ? QPrinter::LastPageFirst : QPrinter::FirstPageFirst);
    printer.setCopyCount(copies);
    printer.setCollateCopies(collate);
    // Qt's PDF output makes no copies: they are the program's to paint.
    QVERIFY(!printer.supportsMultipleCopies());
    CPrintPages::SChoices choices = CPrintPages::choicesOf(printer);
    QVERIFY(choices.toPdf);
    QCOMPARE(choices.copies, copies);
    if (override == QLatin1String("makesCopies"))
        choices.printerMakesCopies = true;
    // A printer here may be missing; what a printer's driver is left to do is all the choices.
    if (override == QLatin1String("native"))
        choices.toPdf = false;
    QCOMPARE(CPrintPages::sequence(choices, pageCount), pages);
    if (override.isEmpty())
        QCOMPARE(CPrintPages::sequence(printer, pageCount), pages);
    // Only a job whose pages go once, in order, may be painted as it comes.
    const bool asItComes = pages == Pages{0, 1, 2, 3} || pageCount == 0 || override == QLatin1String("native");
    // The "range" row gives pages 1, 2, 3 of five and so is not each page once. An empty list
    // counts only when there are no pages, not when the range lies beyond them.
    QCOMPARE(CPrintPages::isEachPageOnce(pages, pageCount), asItComes);
    // A job that paints as it goes must never be one whose pages the choices change.
    if (!CPrintPages::mayChangePages(choices))
        QVERIFY(asItComes);
    const bool plain = QByteArray(QTest::currentDataTag()) == "all" || override == QLatin1String("native");
    QCOMPARE(CPrintPages::mayChangePages(choices), !plain);
}

QTEST_MAIN(tst_PrintPages)
#include "tst_printpages.moc"
