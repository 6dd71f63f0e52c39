/*
 * Tests for CReportWalk, which steps through sequences of pages against a list of record indexes
 * and yields one output page at a time, with page number, page record and a record for each block
 * slot. Layout builds the pages and blocks from short text, build reads a row's layout strings,
 * and describe turns each output page back into text so a row can list its expected output. next
 * returns false once the walk ends or after stop, and apply writes an output page's numbers onto
 * the document's page and content items.
 */
#include "repage.h"
#include "repageitem.h"
#include "reportwalk.h"

#include <QtTest>

#include <memory>

namespace {

// Pages and blocks described by small strings, so that each table row reads as a layout:
// "F" a field value (takes a record), "T" a static text, "B<block>:<order>" a block reference.
struct Layout {
    QVector<CREPage*> blocks;
    QVector<CReportPE::SPReport*> sequences;

    // Deletes each sequence's pages, then the sequence, then the blocks.
    ~Layout()
    {
        for (CReportPE::SPReport* s : qAsConst(sequences)) {
            qDeleteAll(s->pages);
            delete s;
        }
        qDeleteAll(blocks);
    }

    // The content carries the block it refers to and its order among that block's references; both
    // are ignored by content kinds that do not refer to a block.
    static void addContent(CREPage* page, int kind, CREPage* block = nullptr, int order = 0)
    {
        auto* frame = new CREPageItem(nullptr);
        frame->type = CREPageItem::KIND_FRAME;
        auto* content = new CREPageItem(nullptr);
        content->type = kind;
        content->block = block;
        content->blockOrder = order;
        content->parent = frame;
        frame->child = content;
        page->items.append(frame);
    }

    // Tokens are split on spaces and any token not listed adds nothing.
    CREPage* page(const QString& layout, int repeat)
    {
        auto* p = new CREPage(nullptr, nullptr);
        p->repeatCount = repeat;
        for (const QString& part : layout.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (part == QLatin1String("F"))
                addContent(p, CREPageItem::KIND_FIELD);
            else if (part == QLatin1String("I"))
                addContent(p, CREPageItem::KIND_RECORD_IMAGE);
            else if (part == QLatin1String("C"))
                addContent(p, CREPageItem::KIND_BARCODE);
            else if (part == QLatin1String("T"))
                addContent(p, CREPageItem::KIND_TEXT);
            else if (part.startsWith(QLatin1Char('B'))) {
                const QStringList ref = part.mid(1).split(QLatin1Char(':'));
                const int index = ref.at(0).toInt();
                // "B-1" gives a reference with no block, and a token without ":" gets order 0,
                // since value(1) returns an empty string there.
                addContent(p, CREPageItem::KIND_BLOCK, index >= 0 ? blocks.at(index) : nullptr, ref.value(1).toInt());
            }
        }
        return p;
    }
};

// Builds the layout of a row: blocks separated by ';' then sequences of pages "items@repeat", pages by
// '|', sequences by '/'.
void build(Layout& layout, const QString& blocks, const QString& pages)
{
    // Blocks are built with repeat 0 and are indexed by position for "B<index>".
    for (const QString& b : blocks.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        layout.blocks.append(layout.page(b, 0));
    // Sequences are split without skipping empty parts, so an empty string still yields one
    // sequence, possibly without pages.
    for (const QString& sequence : pages.split(QLatin1Char('/'))) {
        auto* s = new CReportPE::SPReport;
        for (const QString& p : sequence.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            // A page without "@" gets repeat 0, since the empty value converts to 0.
            const QStringList specAndRepeat = p.split(QLatin1Char('@'));
            s->pages.append(layout.page(specAndRepeat.at(0), specAndRepeat.value(1).toInt()));
        }
        layout.sequences.append(s);
    }
}

// One output page as text: "p<page>#<number>:r<record>[ <block records>]", a block slot
// shown as its strip record, "-" when it stays empty.
QString describe(const Layout& layout, const CReportWalk::SOutputPage& out)
{
    QVector<const CREPage*> all;
    for (const CReportPE::SPReport* s : layout.sequences)
        for (const CREPage* p : s->pages)
            all.append(p);
    // Pages are numbered across all sequences in order, so the second sequence's first page after
    // a one-page sequence is p1.
    const int pageIndex = all.indexOf(out.page);
    QString d = QStringLiteral("p%1#%2").arg(pageIndex).arg(out.pageNumber);
    // Only pages that take a record show ":r"; a block slot whose imageNumber is negative shows
    // "-".
    if (out.needsRecord)
        d += QStringLiteral(":r%1").arg(out.recordIndex);
    for (const CReportWalk::SBlockSlot& slot : out.blocks) {
        d += slot.imageNumber < 0 ? QStringLiteral(" -") : QStringLiteral(" %1").arg(slot.stripRecordIndex);
    }
    return d;
}

} // namespace

class tst_ReportWalk : public QObject
{
    Q_OBJECT

private slots:
    void walk_data();
    void walk();
    void applyHandsRecordsToTheDocument();
    void stopEndsAfterTheCurrentPage();
};

void tst_ReportWalk::walk_data()
{
    QTest::addColumn<QString>("blocks");
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QList<int>>("records");
    QTest::addColumn<QStringList>("output");

    const QList<int> five = {10, 11, 12, 13, 14};
    QList<int> ten;
    for (int i = 0; i < 10; ++i)
        ten << 20 + i;

    // Repeat 0 repeats the page until records run out, while repeat 2 caps it at two pages.
    QTest::newRow("5 records, repeat 0") << "" << "F@0" << five
                                         << QStringList{"p0#1:r10", "p0#2:r11", "p0#3:r12", "p0#4:r13", "p0#5:r14"};
    QTest::newRow("5 records, repeat 2") << "" << "F@2" << five << QStringList{"p0#1:r10", "p0#2:r11"};
    QTest::newRow("cover and list") << "" << "T@0|F@0" << QList<int>{1, 2, 3}
                                    << QStringList{"p0#1", "p1#2:r1", "p1#3:r2", "p1#4:r3"};
    // Each page's four slots take four records, so ten records give three pages, the last with two
    // empty slots.
    QTest::newRow("4 references x 10 records")
        << "F" << "B0:0 B0:1 B0:2 B0:3@0" << ten
        << QStringList{"p0#1 20 21 22 23", "p0#2 24 25 26 27", "p0#3 28 29 - -"};
    // Slots fill by block order, not position: orders 2, 0, 1, 0 give the two order-0 slots
    // records 1 and 2, order 1 gets 3 and order 2 gets 4, hence "4 1 3 2"; record 5 then goes to
    // the first order-0 slot.
    QTest::newRow("references in block order")
        << "F" << "B0:2 B0:0 B0:1 B0:0@0" << QList<int>{1, 2, 3, 4, 5}
        << QStringList{"p0#1 4 1 3 2", "p0#2 - 5 - -"};
    // A block with no record content shows the first record on every page while the page's own
    // field moves on.
    QTest::newRow("record-free block shows the first record")
        << "T" << "F B0:0@0" << QList<int>{7, 8, 9} << QStringList{"p0#1:r7 7", "p0#2:r8 7", "p0#3:r9 7"};
    QTest::newRow("page record and block slots") << "I" << "C B0:0@0" << QList<int>{1, 2, 3}
                                                 << QStringList{"p0#1:r1 2", "p0#2:r3 -"};
    QTest::newRow("unlinked reference is record-free") << "" << "F B-1:0@0" << QList<int>{4, 5}
                                                       << QStringList{"p0#1:r4 4", "p0#2:r5 4"};
    // A page with a negative repeat yields nothing, but page numbers still start at 1 on the next
    // page.
    QTest::newRow("negative repeat skipped") << "" << "F@-1|F@1" << five << QStringList{"p1#1:r10"};
    QTest::newRow("empty list") << "" << "T@0|F@0" << QList<int>{} << QStringList{};
    QTest::newRow("one record") << "" << "T@0|F@0|F@0" << QList<int>{42} << QStringList{"p0#1", "p1#2:r42"};
    QTest::newRow("sequences in order") << "" << "F@1/F@0" << QList<int>{1, 2, 3}
                                        << QStringList{"p0#1:r1", "p1#2:r2", "p1#3:r3"};
    // Static pages come out once whatever their repeat, and records left when the last page is
    // done are dropped.
    QTest::newRow("records left after the last page") << "" << "T@0|F@1" << five << QStringList{"p0#1", "p1#2:r10"};
    QTest::newRow("static pages only") << "" << "T@0|T@5" << five << QStringList{"p0#1", "p1#2"};
}

void tst_ReportWalk::walk()
{
    QFETCH(QString, blocks);
    QFETCH(QString, pages);
    QFETCH(QList<int>, records);
    QFETCH(QStringList, output);
    Layout layout;
    build(layout, blocks, pages);
    CReportWalk walk(layout.sequences, records);
    QStringList got;
    CReportWalk::SOutputPage out;
    // Capped at 100 pages so a walk that never ends fails instead of hanging.
    while (walk.next(out) && got.size() < 100)
        got << describe(layout, out);
    QCOMPARE(got, output);
    QVERIFY(!walk.next(out));
}

void tst_ReportWalk::applyHandsRecordsToTheDocument()
{
    Layout layout;
    // Block 0 holds a field and block 1 only text, so the page takes record 5, the two block 0
    // references take 6 and 7, and the block 1 reference shows the first record, 5.
    build(layout, "F;T", "F B0:0 B1:0 B0:1@0");
    CReportWalk walk(layout.sequences, {5, 6, 7});
    CReportWalk::SOutputPage out;
    QVERIFY(walk.next(out));
    out.apply();
    CREPage* page = layout.sequences.first()->pages.first();
    QCOMPARE(page->recordIndex, 5);
    QCOMPARE(page->pageNumber, 1);
    // Item 0 is the page's field frame; items 1 to 3 are the block reference frames in layout
    // order.
    const CREPageItem* first = page->items.at(1)->child;
    const CREPageItem* free = page->items.at(2)->child;
    const CREPageItem* second = page->items.at(3)->child;
    QCOMPARE(first->stripRecordIndex, 6);
    QCOMPARE(second->stripRecordIndex, 7);
    QCOMPARE(free->stripRecordIndex, 5);
    for (const CREPageItem* ref : {first, free, second}) {
        QCOMPARE(ref->stripPageNumber, 1);
        QCOMPARE(ref->imageNumber, 0);
    }
    QVERIFY(!walk.next(out));
}

void tst_ReportWalk::stopEndsAfterTheCurrentPage()
{
    Layout layout;
    build(layout, "", "F@0");
    CReportWalk walk(layout.sequences, {1, 2, 3, 4});
    CReportWalk::SOutputPage out;
    QVERIFY(walk.next(out));
    QVERIFY(walk.next(out));
    // After two pages of one record each, the cursor stands at 2; stop then ends the walk although
    // records 3 and 4 remain.
    QCOMPARE(out.cursor, 2);
    walk.stop();
    QVERIFY(!walk.next(out));
}

// Runs the tests without a GUI application, since these cases build no widgets.
QTEST_GUILESS_MAIN(tst_ReportWalk)
#include "tst_reportwalk.moc"
