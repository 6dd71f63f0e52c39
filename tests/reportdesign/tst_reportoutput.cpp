/*
 * Checks the report manager's Print and PDF output end to end: each test builds a collection whose
 * records are titled Coin 1, Coin 2 and so on, writes a report layout beside it, opens the manager
 * and starts an output. Output swaps the modal-dialog runner and the save-file dialog for hooks,
 * so message boxes are answered from a queue of button texts, their titles and texts are recorded,
 * and the print dialog is scripted per test. Written PDFs are read back with pdfinfo, pdftoppm and
 * a barcode decoder; failure cases check that an older file survives byte for byte.
 */
#include "barcodedecoder.h"
#include "modalanswerer.h"
#include "ordinaryuser.h"
#include "cprogressdialog.h"
#include "customreport.h"
#include "diskutils.h"
#include "failingfolder.h"
#include "papersizedlg.h"
#include "printedpdf.h"
#include "reportcreator.h"
#include "repage.h"
#include "repageitem.h"
#include "reportfixture.h"
#include "reportpe.h"
#include "urlcatcher.h"
#include "../report/reportframes.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTreeWidget>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace ReportFixture;

namespace {

// The layouts the output tests print, in page units (a Letter page is 863.6 x 1117.6): every
// record-bound frame is a QR Code of the item's title, so that the printed pages can be read back.
enum Layout { RepeatingPage, RepeatTwice, CoverThenList, FourBlocks, SmallPage };

// Returns the tool's standard output, or a sentence saying the tool is missing; callers parse that
// text, so a missing tool shows up as a failed match, such as pdfPages' -1. The wait is capped at
// 60 seconds, after which whatever output has arrived is returned.
QString runTool(const QString& tool, const QStringList& arguments)
{
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty())
        return QStringLiteral("%1 (poppler-utils) is not installed; run scripts/deps").arg(tool);
    QProcess p;
    p.start(path, arguments);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Creates the parent folders first; true only when the file opens and every byte is written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing or unreadable file reads as empty bytes, which no expected content here equals.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// pdfinfo reports a line like "Pages:          5", which gives 5; without that line, as when the
// tool is missing, the result is -1.
int pdfPages(const QString& path)
{
    const QString info = runTool(QStringLiteral("pdfinfo"), {path});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The QR Codes of each page of a PDF, sorted within the page.
QList<QStringList> pdfCodes(const QString& path, const QString& scratch)
{
    QDir().mkpath(scratch);
    // pdftoppm renders each page at 100 dpi to a page-N.png file in the scratch folder, padding N
    // to the width of the last page number, so sorting by name keeps page order.
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"), path,
                                        scratch + QStringLiteral("/page")});
    QList<QStringList> pages;
    const QStringList files = QDir(scratch).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        // The decoder may overlook one of several symbols on a page: each quarter is read too.
        const QImage page(scratch + QLatin1Char('/') + file);
        // Quarters are cut at integer halves; a last odd row or column left out of them is still
        // in the whole page, which is read first.
        const int w = page.width() / 2;
        const int h = page.height() / 2;
        // A set keeps a symbol found both on the whole page and in a quarter only once; sorting
        // then makes the order within a page irrelevant, with "Coin 10" coming before "Coin 9".
        QSet<QString> found;
        for (const QImage& part : {page, page.copy(0, 0, w, h), page.copy(w, 0, w, h), page.copy(0, h, w, h),
                                   page.copy(w, h, w, h)})
            for (const ZRTest::DecodedSymbol& symbol : ZRTest::decodeBarcodes(part))
                found.insert(QString::fromUtf8(symbol.data));
        QStringList codes(found.cbegin(), found.cend());
        codes.sort();
        pages << codes;
    }
    return pages;
}

// Holds one test's collection, manager window and dialog answers. The hooks it installs capture
// this, so an Output must outlive every output it scripts; its destructor resets them, so a later
// test's dialogs do not reach a destroyed object.
struct Output {
    Collection c;
    // Index of the Title field, set by the constructor.
    int title = -1;
    std::unique_ptr<CCustomReportWin> host;
    ZRTest::UrlCatcher urls;
    QStringList boxes;       // titles of the boxes shown, in order
    QStringList texts;       // texts of the message boxes shown, in order
    QStringList answers;     // buttons clicked in them, in order; an empty one closes the box
    // By default the print dialog is rejected, as a Cancel there would be.
    std::function<int(QPrintDialog*)> printDialog = [](QPrintDialog*) { return int(QDialog::Rejected); };
    // Returned by the save-file hook as the chosen path; an empty one stands for a cancelled save
    // dialog, as the "no path" row expects.
    QString savePath;

    explicit Output(int items)
    {
        title = c.addField(CDataFile::ET_STRING, QStringLiteral("Title"), QStringLiteral("TITLE"));
        // Record i, counted from 0, is titled "Coin i + 1"; the decoded codes of the printed pages
        // are checked against these titles.
        for (int i = 1; i <= items; ++i)
            c.value<QString>(c.addItem(), title) = QStringLiteral("Coin %1").arg(i);
        // Every modal dialog the manager opens comes here instead of running. Print dialogs are
        // recorded and answered by printDialog. Any other box has its title recorded, and an info
        // box its text as well; it then takes the next queued answer, or none when the queue is
        // empty, and returns 0.
        CModalSeam::hooks().exec = [this](QDialog* dialog) {
            if (auto* print = qobject_cast<QPrintDialog*>(dialog)) {
                boxes << dialog->windowTitle();
                return printDialog(print);
            }
            boxes << dialog->windowTitle();
            if (auto* box = qobject_cast<CInfoDlgWin*>(dialog))
                texts << box->infoDlg->textLabel->text();
            const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
            // The box is not shown yet: its buttons are found by text among those not hidden.
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                // isHidden rather than isVisible: in a dialog not yet shown every button reports
                // not visible, while only buttons hidden on purpose report hidden.
                if (!answer.isEmpty() && !button->isHidden() && button->text() == answer) {
                    button->click();
                    return 0;
                }
            }
            // With no answer, or with none matching a button, the box is closed, as by its title
            // bar.
            dialog->close();
            return 0;
        };
        // The save dialog is skipped: savePath is the answer whatever the caption, folder or
        // filter.
        CModalSeam::hooks().saveFile = [this](QWidget*, const QString&, const QString&, const QString&) { return savePath; };
    }
    ~Output() { CModalSeam::resetHooks(); }

    QString folder() const { return c.storage->settings.imagesFolder; }
    CCustomReport* d() const { return host->dlg; }

    // Writes the layout as report1.zrr and opens the manager on it.
    void writeReport(Layout layout)
    {
        // Page units are quarter millimetres: Letter's 215.9 mm width is 863.6, and A4 across,
        // used further down, is 1188 x 840.
        CReportPE doc(c.data.get(), c.settings.get());
        doc.reportName = QStringLiteral("Output");
        CREPage* first = doc.sequences.first()->pages.first();
        auto qr = [](CREPage* page, QRectF box) { ReportFrames::addFrame(page, CREPageItem::KIND_BARCODE, box, QStringLiteral("TITLE")); };
        auto pageNumber = [](CREPage* page, QRectF box) {
            ReportFrames::addFrame(page, CREPageItem::KIND_LABEL, box, QStringLiteral("#pagenumber"))->fixedText = true;
        };
        switch (layout) {
        case RepeatingPage:
        case RepeatTwice:
            qr(first, QRectF(100, 100, 300, 300));
            pageNumber(first, QRectF(100, 1000, 200, 50));
            // A repeat count of 0 lets the page repeat for every record in the print list; 2 stops
            // after two pages, as the pagination rows expect for five records.
            first->repeatCount = layout == RepeatTwice ? 2 : 0;
            break;
        case CoverThenList: {
            ReportFrames::addFrame(first, CREPageItem::KIND_TEXT, QRectF(100, 100, 400, 60))->text = QStringLiteral("Cover");
            pageNumber(first, QRectF(100, 1000, 200, 50));
            // The list page takes the cover's size; only the list page holds a QR Code, so the
            // cover prints once without a record.
            CREPage* list = doc.addPage(QSizeF(first->width, first->height), QStringLiteral("List"));
            qr(list, QRectF(100, 100, 300, 300));
            pageNumber(list, QRectF(100, 1000, 200, 50));
            break;
        }
        case SmallPage:
            // A page of 5 x 5 cm: its PDF is a few kilobytes.
            first->setPageSize(QSizeF(200, 200));
            pageNumber(first, QRectF(20, 20, 150, 50));
            break;
        case FourBlocks: {
            CREPage* block = doc.addBlock(QSizeF(400, 400), QStringLiteral("Row"));
            qr(block, QRectF(50, 50, 300, 300));
            // One per quarter of the page, drawn out of their block order: the slots still fill
            // 0, 1, 2, 3.
            for (int order : {3, 1, 2, 0}) {
                // x is 10 or 430 and y is 10 or 610: order 3 lands at (430, 610), the bottom
                // right, so each 400 x 400 box sits in its own quarter of the Letter page.
                const QRectF box(order % 2 * 420 + 10, order / 2 * 600 + 10, 400, 400);
                CREPageItem* ref = ReportFrames::addFrame(first, CREPageItem::KIND_BLOCK, box, block->blockKey);
                ref->block = block;
                // The frame refers to its block both by key and by pointer.
                ref->blockOrder = order;
            }
            break;
        }
        }
        // The manager is built only after the file is written and closed, so its list holds
        // exactly this one report.
        QFile file(folder() + QStringLiteral("report1.zrr"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QDataStream s(&file);
        QCOMPARE(doc.save(s), 0);
        file.close();
        host.reset(new CCustomReportWin(c.data.get(), c.settings.get(), nullptr));
        QCOMPARE(d()->list->count(), 1);
    }
    // Queues every record by item index, in the collection's order.
    void printAll()
    {
        d()->printList.clear();
        for (int i = 0; i < c.data->doc.items.size(); ++i)
            d()->printList << i;
    }
    // Print, sent by the print dialog to the file `path` with the choices `choose` makes there.
    void printToFile(const QString& path, const std::function<void(QPrinter*)>& choose)
    {
        // PDF output and the file name are set before choose runs, so a test's choices apply on
        // top of them; accepting lets the manager go on to print.
        printDialog = [path, choose](QPrintDialog* dialog) {
            dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog->printer()->setOutputFileName(path);
            choose(dialog->printer());
            return int(QDialog::Accepted);
        };
        d()->printButton->click();
    }
};

} // namespace

class tst_ReportOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void pagesThatNeedARecord_data();
    void pagesThatNeedARecord();
    void pdfPagination_data();
    void pdfPagination();
    void pageNumbersCountPrintedPages();
    void printListFromTheGrid_data();
    void printListFromTheGrid();
    void pdfPathGetsItsSuffix_data();
    void pdfPathGetsItsSuffix();
    void emptyPrintListStillWritesAPdf();
    void cancelKeepsTheOlderFile();
    void failedWriteKeepsTheOlderFile_data();
    void failedWriteKeepsTheOlderFile();
    void pdfTakesEachPagesPaper_data();
    void pdfTakesEachPagesPaper();
    void printDialogOpensOnTheReportsPaper();
    void outputsEndingWithoutFile_data();
    void outputsEndingWithoutFile();
    void printerPath_data();
    void printerPath();
    void printToFileKeepsTheDialogsChoices_data();
    void printToFileKeepsTheDialogsChoices();
    void printToFileKeepsPaperAndMargins_data();
    void printToFileKeepsPaperAndMargins();
    void managerEnablesPrintAndPdf();
    void screenshots();
};

// Each row adds frames of the listed kinds, given as kind numbers, to a bare page and says whether
// such a page must be bound to a record; a null page never needs one.
void tst_ReportOutput::pagesThatNeedARecord_data()
{
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<bool>("needs");
    QTest::newRow("no items") << QList<int>{} << false;
    QTest::newRow("text, label, shape, picture") << QList<int>{3, 6, 4, 2} << false;
    QTest::newRow("block reference only") << QList<int>{8} << false;
    QTest::newRow("field value") << QList<int>{3, 5} << true;
    QTest::newRow("record image") << QList<int>{7} << true;
    QTest::newRow("barcode") << QList<int>{6, 10} << true;
}

void tst_ReportOutput::pagesThatNeedARecord()
{
    QFETCH(QList<int>, kinds);
    QFETCH(bool, needs);
    CREPage page(nullptr, nullptr);
    for (int kind : kinds)
        ReportFrames::addFrame(&page, kind, QRectF(0, 0, 10, 10));
    QCOMPARE(CCustomReport::preparePrintReportBlock(&page), needs);
    QVERIFY(!CCustomReport::preparePrintReportBlock(nullptr));
}

void tst_ReportOutput::pdfPagination_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("items");
    QTest::addColumn<QList<QStringList>>("pages");
    // Sorted the way pdfCodes sorts its result, so the comparison does not depend on where each
    // code stands on its page.
    auto coins = [](std::initializer_list<int> n) {
        QStringList l;
        for (int i : n)
            l << QStringLiteral("Coin %1").arg(i);
        l.sort();
        return l;
    };
    // Each expected page lists its decoded titles: five records give five pages on a repeating
    // page and two pages with a repeat count of 2, a cover with no code comes before one list page
    // per record, and with four blocks per page ten records fill 4 + 4 + 2 over three pages.
    QTest::newRow("repeating data page, 5 records")
        << int(RepeatingPage) << 5
        << QList<QStringList>{coins({1}), coins({2}), coins({3}), coins({4}), coins({5})};
    QTest::newRow("repeat count 2") << int(RepeatTwice) << 5 << QList<QStringList>{coins({1}), coins({2})};
    QTest::newRow("cover then list")
        << int(CoverThenList) << 3 << QList<QStringList>{{}, coins({1}), coins({2}), coins({3})};
    QTest::newRow("4 block references over 10 records")
        << int(FourBlocks) << 10
        << QList<QStringList>{coins({1, 2, 3, 4}), coins({5, 6, 7, 8}), coins({9, 10})};
}

void tst_ReportOutput::pdfPagination()
{
    QFETCH(int, layout);
    QFETCH(int, items);
    QFETCH(QList<QStringList>, pages);
    Output t(items);
    t.writeReport(Layout(layout));
    t.printAll();
    t.savePath = t.c.folders.path(QStringLiteral("out.pdf"));
    // Only the margins box is expected, and it is answered Ok; the save path comes from the hook.
    t.answers = QStringList{QStringLiteral("Ok")};
    t.d()->pdfButton->click();
    QCOMPARE(t.boxes, QStringList{QStringLiteral("Margin")});
    // The URL catcher must have seen the saved file opened, once.
    QCOMPARE(t.urls.urls, QList<QUrl>{QUrl::fromLocalFile(t.savePath)});
    // The page count is checked first, so a wrong number of pages is reported as such before the
    // codes are compared.
    QCOMPARE(pdfPages(t.savePath), pages.size());
    QCOMPARE(pdfCodes(t.savePath, t.c.folders.path(QStringLiteral("pages"))), pages);
}

void tst_ReportOutput::pageNumbersCountPrintedPages()
{
    Output t(3);
    t.writeReport(CoverThenList);
    CReportPE* doc = nullptr;
    // The designer window serves only to provide a report canvas for the saved file to load into.
    CReportCreatorWin holder(t.c.data.get(), t.c.settings.get(), nullptr, 0);
    doc = holder.dlg->canvas;
    QFile file(t.folder() + QStringLiteral("report1.zrr"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDataStream s(&file);
    QCOMPARE(doc->load(s), 0);

    QStringList seen;
    QImage image(100, 130, QImage::Format_ARGB32);
    // Draws with records in print-list order 2, 0, 1. The callback notes each page's name, its
    // page-number label's text and, for pages that need one, the record index: the cover comes
    // first with no record, then the list page repeats once per record, its page number counting
    // every printed page from 2 to 4.
    const int drawn = CCustomReport::drawPages(
        doc, {2, 0, 1}, image,
        [&](const CReportWalk::SOutputPage& page) {
            QString numbers;
            for (CREPageItem* frame : page.page->items)
                if (frame->child->type == CREPageItem::KIND_LABEL)
                    numbers = frame->child->text;
            seen << page.page->name + QLatin1Char(' ') + numbers
                    + (page.needsRecord ? QStringLiteral(" r%1").arg(page.recordIndex) : QString());
            return true;
        },
        nullptr);
    // One cover plus three records makes four drawn pages.
    QCOMPARE(drawn, 4);
    QCOMPARE(seen, (QStringList{QStringLiteral("Untitled 1"), QStringLiteral("List 2 r2"), QStringLiteral("List 3 r0"),
                                QStringLiteral("List 4 r1")}));
}

void tst_ReportOutput::printListFromTheGrid_data()
{
    // selected holds the model rows picked in the grid, answer is the button of the question box
    // that is asked only when rows are selected, and breakRow clears the item reference of row 2.
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("breakRow");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QList<int>>("printList"); // empty: no output
    const QStringList question{QStringLiteral("Question")};
    const QStringList margin{QStringLiteral("Margin")};
    // Displayed order: rows 3, 0, 1, 2, 4 (row 3 moved to the top).
    QTest::newRow("selected rows in displayed order")
        << QList<int>{0, 3} << QStringLiteral("Selected") << false << question + margin << QList<int>{3, 0};
    QTest::newRow("visible rows") << QList<int>{1} << QStringLiteral("Visible") << false << question + margin
                                  << QList<int>{3, 0, 1, 2, 4};
    // An empty answer closes the question box: nothing is printed, and no margins box follows.
    QTest::newRow("question closed") << QList<int>{1} << QString() << false << question << QList<int>{};
    QTest::newRow("no selection: all rows, no question")
        << QList<int>{} << QString() << false << margin << QList<int>{3, 0, 1, 2, 4};
    // A row whose item reference was cleared stops the output before any box is shown.
    QTest::newRow("a row without an item") << QList<int>{} << QString() << true << QStringList{} << QList<int>{};
}

void tst_ReportOutput::printListFromTheGrid()
{
    QFETCH(QList<int>, selected);
    QFETCH(QString, answer);
    QFETCH(bool, breakRow);
    QFETCH(QStringList, boxes);
    QFETCH(QList<int>, printList);
    Output t(5);
    t.writeReport(RepeatingPage);
    Grid grid(t.c.data.get(), {t.title});
    // Moving the section changes only the displayed order; model rows keep their record indexes,
    // so row 3 stays Coin 4 while it is shown first.
    grid.view.verticalHeader()->moveSection(3, 0);
    grid.selectRows(selected);
    if (breakRow)
        grid.model.item(2, 0)->setData(QVariant(), Qt::UserRole);
    // The manager takes its rows and its selection from this view.
    t.d()->itemArea = &grid.view;
    t.savePath = t.c.folders.path(QStringLiteral("grid.pdf"));
    t.answers = QStringList{QStringLiteral("Ok")};
    // The question is asked only when rows are selected, so its answer must be queued ahead of the
    // margins box's Ok.
    if (!selected.isEmpty())
        t.answers.prepend(answer);
    t.d()->OnPDF();
    QCOMPARE(t.boxes, boxes);
    QCOMPARE(t.d()->printList, printList);
    // A file is expected exactly when some record was queued.
    QCOMPARE(QFile::exists(t.savePath), !printList.isEmpty());
    if (printList.isEmpty()) {
        QVERIFY(t.urls.urls.isEmpty());
        return;
    }
    QList<QStringList> expected;
    // Each printed page holds one record, decoded as the title of item position + 1.
    for (int position : printList)
        expected << QStringList{QStringLiteral("Coin %1").arg(position + 1)};
    QCOMPARE(pdfCodes(t.savePath, t.c.folders.path(QStringLiteral("pages"))), expected);
}

void tst_ReportOutput::pdfPathGetsItsSuffix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    // The .pdf suffix is added only to a name without a suffix; any other suffix is kept.
    QTest::newRow("no suffix") << QStringLiteral("list") << QStringLiteral("list.pdf");
    QTest::newRow("another suffix") << QStringLiteral("list.txt") << QStringLiteral("list.txt");
    QTest::newRow("pdf") << QStringLiteral("list.pdf") << QStringLiteral("list.pdf");
}

void tst_ReportOutput::pdfPathGetsItsSuffix()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    Output t(1);
    t.writeReport(RepeatingPage);
    t.printAll();
    t.savePath = t.c.folders.path(typed);
    t.answers = QStringList{QStringLiteral("Ok")};
    t.d()->OnPDF();
    const QString path = t.c.folders.path(written);
    QCOMPARE(t.urls.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
    QFile pdf(path);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // The file must start with a PDF header, and the listing that follows includes hidden files,
    // so a temporary sibling left by the write would be found.
    QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
    // Nothing else is left beside it.
    QCOMPARE(QDir(t.c.folders.root()).entryList({QStringLiteral("*list*")}, QDir::Files | QDir::Hidden),
             QStringList{written});
}

void tst_ReportOutput::emptyPrintListStillWritesAPdf()
{
    Output t(3);
    t.writeReport(RepeatingPage);
    t.savePath = t.c.folders.path(QStringLiteral("empty.pdf"));
    t.answers = QStringList{QStringLiteral("Ok")};
    // Nothing is queued in the print list, yet a non-empty file must be written and opened.
    t.d()->OnPDF();
    QCOMPARE(t.urls.urls, QList<QUrl>{QUrl::fromLocalFile(t.savePath)});
    QVERIFY(QFileInfo(t.savePath).size() > 0);
}

void tst_ReportOutput::cancelKeepsTheOlderFile()
{
    Output t(5);
    t.writeReport(RepeatingPage);
    t.printAll();
    t.savePath = t.c.folders.path(QStringLiteral("older.pdf"));
    {
        QFile older(t.savePath);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("older content");
    }
    t.answers = QStringList{QStringLiteral("Ok")};
    // Cancel as soon as the first page is under way, as a user's click would arrive.
    int pagesSeen = -1;
    // A zero-interval timer fires whenever the output lets events be processed; it clicks Cancel
    // the first time the progress bar shows at least one page.
    QTimer clicker;
    clicker.setInterval(0);
    connect(&clicker, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<CProgressDialog*>(w);
            if (progress && progress->isVisible() && progress->bar->value() >= 1) {
                pagesSeen = progress->bar->value();
                static_cast<QAbstractButton*>(ZRTest::findButtonByText(progress, QStringLiteral("Cancel")))->click();
                clicker.stop();
            }
        }
    });
    clicker.start();
    t.d()->OnPDF();
    // Cancel must arrive after exactly one page and then stop the output: stopFlag is set, nothing
    // is opened, the older file is untouched and no leftover lies beside it.
    QCOMPARE(pagesSeen, 1);
    QVERIFY(t.d()->stopFlag);
    QVERIFY(t.urls.urls.isEmpty());
    QFile older(t.savePath);
    QVERIFY(older.open(QIODevice::ReadOnly));
    QCOMPARE(older.readAll(), QByteArray("older content"));
    QCOMPARE(QDir(t.c.folders.root()).entryList({QStringLiteral("*older*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("older.pdf")});
}

// A full disk refuses a small PDF's bytes only at the flush that finishes the file; a disk that
// fills while the pages are written takes a page's picture only in part. The message names the file
// and the system's reason.
void tst_ReportOutput::failedWriteKeepsTheOlderFile_data()
{
    QTest::addColumn<int>("cause");
    QTest::addColumn<int>("layout");
    QTest::addColumn<qint64>("room");
    QTest::addColumn<QString>("reason");
    const QString full = QStringLiteral("No space left on device");
    QTest::newRow("read-only folder") << int(ZRTest::FailingFolder::ReadOnly) << int(RepeatingPage) << qint64(0)
                                      << QStringLiteral("Permission denied");
    // The full-disk rows give no room; for the filling disk, 160 KiB is 163,840 bytes, less than
    // one page of about 170 KB, so the write fails while the first page's picture is being
    // written.
    QTest::newRow("full disk") << int(ZRTest::FailingFolder::FullDisk) << int(RepeatingPage) << qint64(0) << full;
    QTest::newRow("full disk, small page") << int(ZRTest::FailingFolder::FullDisk) << int(SmallPage) << qint64(0)
                                           << full;
    // Three pages of about 170 KB each.
    QTest::newRow("disk filling midway") << int(ZRTest::FailingFolder::FillingDisk) << int(RepeatingPage)
                                         << qint64(160 * 1024) << full;
}

void tst_ReportOutput::failedWriteKeepsTheOlderFile()
{
    QFETCH(int, cause);
    QFETCH(int, layout);
    QFETCH(qint64, room);
    QFETCH(QString, reason);
    Output t(3);
    t.writeReport(Layout(layout));
    t.printAll();
    const QString folder = t.c.folders.path(QStringLiteral("out"));
    ZRTest::FailingFolder failing(folder, ZRTest::FailingFolder::Cause(cause), room);
    t.savePath = folder + QStringLiteral("/older.pdf");
    {
        QFile older(t.savePath);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("older content");
    }
    // block() makes the folder fail only after the older file is in place; where that cannot be
    // done here, the row is skipped.
    if (!failing.block())
        QSKIP("the failing folder cannot be made here");
    // One Ok for the margins box, and one for the error box that follows it.
    t.answers = QStringList{QStringLiteral("Ok"), QStringLiteral("Ok")};
    t.d()->OnPDF();
    QCOMPARE(t.boxes, (QStringList{QStringLiteral("Margin"), QStringLiteral("Error")}));
    // The message is three lines joined by CR LF: the fixed sentence, the path as duPathForMessage
    // shows it, and the system's reason.
    QCOMPARE(t.texts.last(), QStringLiteral("Can't save report!\r\n%1\r\n%2").arg(duPathForMessage(t.savePath), reason));
    QVERIFY(t.urls.urls.isEmpty());
    QFile older(t.savePath);
    QVERIFY(older.open(QIODevice::ReadOnly));
    QCOMPARE(older.readAll(), QByteArray("older content"));
    // The failing folder's own filler entry is not counted.
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    entries.removeAll(ZRTest::FailingFolder::fillerName());
    QCOMPARE(entries, QStringList{QStringLiteral("older.pdf")});
}

// Each printed page takes its report page's paper: its size and whether it stands upright.
void tst_ReportOutput::pdfTakesEachPagesPaper_data()
{
    QTest::addColumn<QList<QSizeF>>("pages");
    QTest::addColumn<QStringList>("papers");
    // 1188 x 840 page units are A4 across, 297 x 210 mm, which pdfinfo reports as 842 x 595
    // points; Letter's 863.6 x 1117.6 is 612 x 792 points.
    QTest::newRow("A4 across") << QList<QSizeF>{{1188, 840}} << QStringList{QStringLiteral("842 x 595 pts (A4)")};
    QTest::newRow("Letter") << QList<QSizeF>{{863.6, 1117.6}} << QStringList{QStringLiteral("612 x 792 pts (letter)")};
    QTest::newRow("A4 cover, then Letter across")
        << QList<QSizeF>{{840, 1188}, {1117.6, 863.6}}
        << QStringList{QStringLiteral("595 x 842 pts (A4)"), QStringLiteral("792 x 612 pts (letter)")};
}

void tst_ReportOutput::pdfTakesEachPagesPaper()
{
    QFETCH(QList<QSizeF>, pages);
    QFETCH(QStringList, papers);
    Output t(1);
    {
        // The scope closes the file before the manager opens it.
        CReportPE doc(t.c.data.get(), t.c.settings.get());
        // A new report already has its first page; later pages are added with their size, and
        // every page gets a text frame so that it prints something.
        for (int i = 0; i < pages.size(); ++i) {
            CREPage* page = i == 0 ? doc.sequences.first()->pages.first()
                                   : doc.addPage(pages[i], QStringLiteral("Page %1").arg(i + 1));
            page->setPageSize(pages[i]);
            ReportFrames::addFrame(page, CREPageItem::KIND_TEXT, QRectF(100, 100, 400, 60))->text = QStringLiteral("Page");
        }
        QFile file(t.folder() + QStringLiteral("report1.zrr"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QDataStream s(&file);
        QCOMPARE(doc.save(s), 0);
    }
    t.host.reset(new CCustomReportWin(t.c.data.get(), t.c.settings.get(), nullptr));
    t.printAll();
    t.savePath = t.c.folders.path(QStringLiteral("paper.pdf"));
    t.answers = QStringList{QStringLiteral("Ok")};
    t.d()->OnPDF();
    QCOMPARE(t.urls.urls.size(), 1);
    // -f and -l ask pdfinfo for one "Page N size:" line per page, and the text after the colon is
    // compared, e.g. "842 x 595 pts (A4)".
    const QString info = runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                           QString::number(pages.size()), t.savePath});
    QStringList found;
    for (auto m = QRegularExpression(QStringLiteral("Page +\\d+ size: +([^\\n]+)")).globalMatch(info); m.hasNext();)
        found << m.next().captured(1).trimmed();
    QCOMPARE(found, papers);
}

// The print dialog opens on the report's paper, so that a report across the page prints across.
void tst_ReportOutput::printDialogOpensOnTheReportsPaper()
{
    Output t(1);
    t.writeReport(RepeatingPage);
    {
        QFile file(t.folder() + QStringLiteral("report1.zrr"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        CReportPE doc(t.c.data.get(), t.c.settings.get());
        QDataStream in(&file);
        QCOMPARE(doc.load(in), 0);
        file.close();
        // The saved report is reloaded, its page turned to A4 across, and saved again over the
        // same file.
        doc.currentPage->setPageSize(QSizeF(1188, 840));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QDataStream out(&file);
        QCOMPARE(doc.save(out), 0);
    }
    t.printAll();
    QPageLayout offered;
    // The dialog is read, not answered: its page layout is kept and the print is rejected, so
    // nothing is printed.
    t.printDialog = [&](QPrintDialog* dialog) {
        offered = dialog->printer()->pageLayout();
        return int(QDialog::Rejected);
    };
    t.d()->OnPrint();
    QCOMPARE(offered.orientation(), QPageLayout::Landscape);
    QCOMPARE(offered.pageSize().id(), QPageSize::A4);
}

void tst_ReportOutput::outputsEndingWithoutFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("boxes");
    const QStringList margin{QStringLiteral("Margin")};
    // Rows that end before the margins box show no box at all: no report selected, or an empty
    // save path.
    QTest::newRow("no report selected") << QStringLiteral("unselected") << QStringList{};
    QTest::newRow("save dialog cancelled") << QStringLiteral("no path") << QStringList{};
    // Damaged after the listing: found out by the output and said.
    QTest::newRow("report does not load") << QStringLiteral("damaged") << QStringList{QStringLiteral("Error")};
    QTest::newRow("margins cancelled") << QStringLiteral("margins cancelled") << margin;
    QTest::newRow("margins closed") << QStringLiteral("margins closed") << margin;
    // Settings margins of 150 mm on each side leave no width on Letter or A4 paper, so an error
    // follows the margins box.
    QTest::newRow("margins leave no page") << QStringLiteral("oversized") << margin + QStringList{QStringLiteral("Error")};
}

void tst_ReportOutput::outputsEndingWithoutFile()
{
    QFETCH(QString, how);
    QFETCH(QStringList, boxes);
    Output t(3);
    t.writeReport(RepeatingPage);
    t.printAll();
    t.savePath = t.c.folders.path(QStringLiteral("none.pdf"));
    t.answers = QStringList{QStringLiteral("Ok"), QStringLiteral("Ok")};
    // how picks which step fails; the answers start as Ok for the margins box and the error box.
    if (how == QLatin1String("unselected"))
        t.d()->list->setCurrentItem(nullptr);
    else if (how == QLatin1String("no path"))
        t.savePath.clear();
    else if (how == QLatin1String("damaged"))
        QVERIFY(QFile::resize(t.folder() + QStringLiteral("report1.zrr"), 600));
    else if (how == QLatin1String("margins cancelled"))
        t.answers = QStringList{QStringLiteral("Cancel")};
    else if (how == QLatin1String("margins closed"))
        t.answers = QStringList{QString()};
    else if (how == QLatin1String("oversized"))
        t.c.settings->printMarginLeft = t.c.settings->printMarginRight = 150.0;
    t.d()->printReport(CCustomReport::ToPdf);
    QCOMPARE(t.boxes, boxes);
    QVERIFY(t.urls.urls.isEmpty());
    // No file with the target's name may be left, hidden temporary ones included.
    QCOMPARE(QDir(t.c.folders.root()).entryList({QStringLiteral("*none*")}, QDir::Files | QDir::Hidden), QStringList{});
}

// The print dialog's file output over an older file, whose overwrite the dialog has already let
// through: the job stands whole, or the older file stays as it was with a message that names the
// file and the system's reason, and nothing is left beside it. A file that stood private stays
// private, and a symbolic link stays a link, to the file that now holds the job.
void tst_ReportOutput::printerPath_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");
    const QString full = QStringLiteral("No space left on device");
    // reason is empty for rows that must print; otherwise it is the system's message that the
    // error box must end with.
    QTest::newRow("print dialog rejected") << QStringLiteral("rejected") << QString();
    QTest::newRow("to a file, room enough") << QStringLiteral("room") << QString();
    QTest::newRow("to a private file") << QStringLiteral("private") << QString();
    QTest::newRow("to a file through a symbolic link") << QStringLiteral("link") << QString();
    QTest::newRow("to a file, read-only folder") << QStringLiteral("read-only") << QStringLiteral("Permission denied");
    // An ordinary user, in a folder that everyone may write; root could replace the file.
    QTest::newRow("to another user's file in a shared folder")
        << QStringLiteral("shared") << QStringLiteral("Permission denied");
    QTest::newRow("to a file, full disk") << QStringLiteral("full") << full;
    // Three pages of about 170 KB each.
    QTest::newRow("to a file, disk filling midway") << QStringLiteral("filling") << full;
}

void tst_ReportOutput::printerPath()
{
    QFETCH(QString, how);
    QFETCH(QString, reason);
    const QByteArray older = "%PDF- the job printed before";
    const bool shared = how == QLatin1String("shared");
    // In the parent process the shared row is run again in a child as an ordinary user; the parent
    // then checks, with its own rights, that its file stayed as written and is alone in the
    // folder.
    if (shared && !ZRTest::OrdinaryUser::isChild()) {
        // Root's file in the shared folder; a child process prints to it as an ordinary user.
        ZRTest::OrdinaryUser user;
        if (!user.whyNotPossible().isEmpty())
            QSKIP(qPrintable(user.whyNotPossible()));
        const QString path = user.folder() + QStringLiteral("/job.pdf");
        QVERIFY(writeFile(path, older));
        QString output;
        const ZRTest::OrdinaryUser::Result result = user.runCurrentRow(&output);
        if (result == ZRTest::OrdinaryUser::Skipped)
            QSKIP(qPrintable(output));
        QVERIFY2(result == ZRTest::OrdinaryUser::Passed, qPrintable(output));
        QCOMPARE(readFile(path), older);
        QCOMPARE(QDir(user.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("job.pdf")});
        return;
    }
    Output t(3);
    t.writeReport(RepeatingPage);
    t.printAll();
    // In the child the folder is the shared one the parent prepared; otherwise it is a fresh
    // printer folder.
    const QString folder = shared ? ZRTest::OrdinaryUser::childFolder() : t.c.folders.path(QStringLiteral("printer"));
    std::unique_ptr<ZRTest::FailingFolder> failing;
    if (how == QLatin1String("read-only"))
        failing.reset(new ZRTest::FailingFolder(folder, ZRTest::FailingFolder::ReadOnly));
    else if (how == QLatin1String("full"))
        failing.reset(new ZRTest::FailingFolder(folder, ZRTest::FailingFolder::FullDisk));
    else if (how == QLatin1String("filling"))
        failing.reset(new ZRTest::FailingFolder(folder, ZRTest::FailingFolder::FillingDisk, 160 * 1024));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/job.pdf");
    // The file that a link at the target's name points to, in a folder of its own.
    const QString linked = t.c.folders.path(QStringLiteral("kept/job.pdf"));
    const QString written = how == QLatin1String("link") ? linked : path;
    // In the shared row the parent has already written the older file.
    if (!shared)
        QVERIFY(writeFile(written, older));
    if (how == QLatin1String("link"))
        QVERIFY(QFile::link(QStringLiteral("../kept/job.pdf"), path));
    const QFileDevice::Permissions privately = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (how == QLatin1String("private"))
        QVERIFY(QFile::setPermissions(path, privately));
    // As for the PDF button, a folder that cannot be made to fail skips the row.
    if (failing && !failing->block())
        QSKIP("the failing folder cannot be made here");
    t.printDialog = [&](QPrintDialog* dialog) {
        if (how == QLatin1String("rejected"))
            return int(QDialog::Rejected);
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(path);
        return int(QDialog::Accepted);
    };
    t.answers = QStringList{QStringLiteral("Ok")};
    t.d()->printButton->click();
    // The print dialog's own title is recorded first; an error box follows only on rows with a
    // reason.
    const QStringList error = reason.isEmpty() ? QStringList() : QStringList{QStringLiteral("Error")};
    QCOMPARE(t.boxes, QStringList{QStringLiteral("Print Report")} + error);
    if (!reason.isEmpty())
        QCOMPARE(t.texts.last(), QStringLiteral("Can't save report!\r\n%1\r\n%2").arg(duPathForMessage(path), reason));
    // A printed job is not opened.
    QVERIFY(t.urls.urls.isEmpty());
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    entries.removeAll(ZRTest::FailingFolder::fillerName());
    QCOMPARE(entries, QStringList{QStringLiteral("job.pdf")});
    // Rows that print must hold all three records, read through the link in the link row; every
    // other row must leave the older bytes at the target path.
    if (how == QLatin1String("room") || how == QLatin1String("private") || how == QLatin1String("link")) {
        QCOMPARE(pdfCodes(written, t.c.folders.path(QStringLiteral("pages"))),
                 (QList<QStringList>{{QStringLiteral("Coin 1")}, {QStringLiteral("Coin 2")}, {QStringLiteral("Coin 3")}}));
    } else {
        QCOMPARE(readFile(path), older);
    }
    // The link itself must remain, and its target folder must hold only the new job.
    if (how == QLatin1String("link")) {
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(QDir(QFileInfo(linked).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("job.pdf")});
    }
    // The bits of the owner, the group and the others; Qt adds those of the user who asks.
    const QFileDevice::Permissions user = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    if (how == QLatin1String("private"))
        QCOMPARE(QFile::permissions(path) & ~user, privately);
}

// Qt's printer, writing a PDF file itself, honours the colour mode and the paper and leaves copies,
// page range and page order to the program: a print to a file has the paper and colours of that
// printer's own file for the same job, and the pages the dialog chose, in the order it chose.
void tst_ReportOutput::printToFileKeepsTheDialogsChoices_data()
{
    QTest::addColumn<ZRTest::PrintChoices>("choices");
    QTest::addColumn<QStringList>("colours");
    QTest::addColumn<QList<int>>("pages"); // the report's pages, from 1, as the file holds them
    // grey is reused by the next rows, each of which changes one or two of its choices.
    ZRTest::PrintChoices grey;
    grey.colour = QPrinter::GrayScale;
    grey.copies = 2;
    grey.collate = true;
    grey.order = QPrinter::LastPageFirst;
    grey.fromPage = 2;
    grey.toPage = 3;
    // With two copies collated and the last page first, pages 3 and 2 are written twice in that
    // order; uncollated, each page's copies come together.
    QTest::newRow("grey, pages 2 to 3, two copies, last page first")
        << grey << QStringList{QStringLiteral("gray")} << QList<int>{3, 2, 3, 2};
    grey.collate = false;
    QTest::newRow("grey, pages 2 to 3, two copies uncollated, last page first")
        << grey << QStringList{QStringLiteral("gray")} << QList<int>{3, 3, 2, 2};
    ZRTest::PrintChoices colour;
    colour.paper = QPageSize::Letter;
    colour.orientation = QPageLayout::Landscape;
    QTest::newRow("colour, Letter across") << colour << QStringList{QStringLiteral("rgb")} << QList<int>{1, 2, 3};
    // Qt would write one blank page: the older file stays, and a message says why.
    grey.fromPage = 4;
    grey.toPage = 5;
    QTest::newRow("pages beyond the last") << grey << QStringList() << QList<int>{};
}

void tst_ReportOutput::printToFileKeepsTheDialogsChoices()
{
    QFETCH(ZRTest::PrintChoices, choices);
    QFETCH(QStringList, colours);
    QFETCH(QList<int>, pages);
    Output t(3);
    t.writeReport(RepeatingPage);
    t.printAll();
    const QString path = t.c.folders.path(QStringLiteral("job.pdf"));
    const QByteArray older = "%PDF- printed before";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(older);
    }
    t.printToFile(path, [&](QPrinter* printer) { choices.applyTo(printer); });
    // Nothing is printed: the error names the cause, the older bytes stay, and no temporary
    // job.pdf sibling is left.
    if (pages.isEmpty()) {
        QCOMPARE(t.boxes, (QStringList{QStringLiteral("Print Report"), QStringLiteral("Error")}));
        QCOMPARE(t.texts, QStringList{QStringLiteral("The chosen pages lie beyond the last page.")});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), older);
        QCOMPARE(QFileInfo(path).dir().entryList(QStringList{QStringLiteral("job.pdf*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("job.pdf")});
        return;
    }
    QCOMPARE(t.boxes, QStringList{QStringLiteral("Print Report")});
    // Paper and colour as the printer makes them; the pages as the dialog chose them.
    const ZRTest::PdfFacts own = ZRTest::printersOwnPdf(choices, 3, t.c.folders.path(QStringLiteral("own.pdf")));
    const ZRTest::PdfFacts job = ZRTest::readPdf(path);
    QCOMPARE(job.pages, pages.size());
    QVERIFY(!own.papers.isEmpty());
    // A list of n copies of that paper, one per expected page.
    QCOMPARE(job.papers, QVector<QString>(pages.size(), own.papers.first()).toList());
    QCOMPARE(job.imageColours, own.imageColours);
    QCOMPARE(job.imageColours, colours);
    // The report's page n holds record n.
    QList<QStringList> records;
    for (int page : qAsConst(pages))
        records << QStringList{QStringLiteral("Coin %1").arg(page)};
    QCOMPARE(pdfCodes(path, t.c.folders.path(QStringLiteral("pages"))), records);
}

// A report across A4 printed to a file comes out across A4 within the margins the dialog shows or
// was given: the report's page, black all over, fills the paper less the margins as far as its
// proportions let it, centred.
void tst_ReportOutput::printToFileKeepsPaperAndMargins_data()
{
    QTest::addColumn<QList<double>>("dialogMargins"); // left, top, right, bottom mm; empty: as it opens
    QTest::newRow("margins as the dialog opens") << QList<double>{};
    QTest::newRow("margins changed in the dialog") << QList<double>{12, 25, 35, 8};
}

void tst_ReportOutput::printToFileKeepsPaperAndMargins()
{
    QFETCH(QList<double>, dialogMargins);
    Output t(1);
    {
        CReportPE doc(t.c.data.get(), t.c.settings.get());
        CREPage* page = doc.sequences.first()->pages.first();
        // 1188 x 840 page units are A4 across, and the black rectangle fills the page with no
        // outline, so the inked area is exactly the drawn page.
        page->setPageSize(QSizeF(1188, 840));
        CREPageItem* ink = ReportFrames::addFrame(page, CREPageItem::KIND_SHAPE, QRectF(0, 0, 1188, 840));
        ink->setShape(ReportFrames::rectPath(1188, 840));
        ink->color = Qt::black;
        ink->outlineWidth = 0;
        QFile file(t.folder() + QStringLiteral("report1.zrr"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QDataStream s(&file);
        QCOMPARE(doc.save(s), 0);
    }
    t.host.reset(new CCustomReportWin(t.c.data.get(), t.c.settings.get(), nullptr));
    t.printAll();
    CAppSettings* settings = t.c.settings.get();
    // Settings margins are millimetres; when a row gives dialog margins, those replace them as the
    // margins to expect.
    settings->printMarginLeft = 30;
    settings->printMarginTop = 20;
    settings->printMarginRight = 10;
    settings->printMarginBottom = 15;
    QList<double> margins{30, 20, 10, 15};
    const QString path = t.c.folders.path(QStringLiteral("across.pdf"));
    t.printToFile(path, [&](QPrinter* printer) {
        if (!dialogMargins.isEmpty()) {
            printer->setPageMargins(QMarginsF(dialogMargins[0], dialogMargins[1], dialogMargins[2], dialogMargins[3]),
                                    QPageLayout::Millimeter);
            margins = dialogMargins;
        }
    });
    QCOMPARE(ZRTest::readPdf(path).papers, QStringList{QStringLiteral("842 x 595 pts (A4)")});

    // At 72 dpi a pixel is a point.
    const QString prefix = t.c.folders.path(QStringLiteral("across"));
    // -singlefile writes one image named prefix.png with no page number; A4 across at 72 dpi is
    // 842 x 595 pixels.
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-singlefile"), path, prefix});
    const QImage sheet(prefix + QStringLiteral(".png"));
    QCOMPARE(sheet.size(), QSize(842, 595));
    QRect ink;
    // ink becomes the bounding box of every pixel darker than mid-grey.
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x)
            if (qGray(sheet.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    // Worked through with the settings' margins 30, 20, 10, 15: the room is 257 x 175 mm and the
    // scale min(0.865, 0.833) = 0.833, so the page is drawn 247.5 x 175 mm at 34.75, 20 mm, which
    // is about 701.6 x 496.1 points at 98.5, 56.7 points.
    const double w = 297 - margins[0] - margins[2];
    const double h = 210 - margins[1] - margins[3];
    const double scale = qMin(w / 297, h / 210);
    const double pointsPerMm = 72 / 25.4;
    const QRectF expected(QPointF(margins[0] + (w - 297 * scale) / 2, margins[1] + (h - 210 * scale) / 2) * pointsPerMm,
                          QSizeF(297 * scale, 210 * scale) * pointsPerMm);
    // Two points of tolerance allow for rasterisation rounding at each edge.
    auto near = [](double a, double b) { return qAbs(a - b) <= 2; };
    // QRect's right and bottom are the last pixels inside it, hence the + 1 for the far edges.
    QVERIFY2(near(ink.left(), expected.left()) && near(ink.top(), expected.top())
                 && near(ink.right() + 1, expected.right()) && near(ink.bottom() + 1, expected.bottom()),
             qPrintable(QStringLiteral("page drawn at %1,%2 %3x%4, expected %5,%6 %7x%8")
                            .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())
                            .arg(expected.x(), 0, 'f', 1).arg(expected.y(), 0, 'f', 1)
                            .arg(expected.width(), 0, 'f', 1).arg(expected.height(), 0, 'f', 1)));
}

void tst_ReportOutput::managerEnablesPrintAndPdf()
{
    Output t(1);
    t.writeReport(RepeatingPage);
    // With the one report listed and current, both outputs are offered; clearing the selection
    // must take both away.
    QVERIFY(t.d()->printButton->isEnabled());
    QVERIFY(t.d()->pdfButton->isEnabled());
    t.d()->list->setCurrentItem(nullptr);
    QVERIFY(!t.d()->printButton->isEnabled());
    QVERIFY(!t.d()->pdfButton->isEnabled());
}

// A new report as a user makes it: New, two fields and the page number dropped, saved, then PDF.
void tst_ReportOutput::screenshots()
{
    const QString folder = qEnvironmentVariable("ZR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("set ZR_SCREENSHOT_DIR to write the output's pictures");
    Output t(0);
    // Twelve records, titled Coin 1 to Coin 12 with years 1990 to 2001, so the PDF has twelve
    // pages.
    const int year = t.c.addField(CDataFile::ET_INTEGER, QStringLiteral("Year"), QStringLiteral("YEAR"));
    for (int i = 0; i < 12; ++i) {
        CDataFile::slinedata* item = t.c.addItem();
        t.c.value<QString>(item, t.title) = QStringLiteral("Coin %1").arg(i + 1);
        t.c.value<int>(item, year) = 1990 + i;
    }
    t.host.reset(new CCustomReportWin(t.c.data.get(), t.c.settings.get(), nullptr));
    t.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.host.get()));

    // Output's answering hook is kept and restored after New, while this test's own hook fills in
    // the paper-size dialog and lays out the designer.
    const auto answers = CModalSeam::hooks().exec;
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        if (auto* paper = qobject_cast<CPaperSizeDlgWin*>(dialog)) {
            paper->dlg->nameEdit->setText(QStringLiteral("Coins by year"));
            paper->dlg->OnOk();
        } else if (auto* designer = qobject_cast<CReportCreatorWin*>(dialog)) {
            designer->resize(1200, 800);
            designer->show();
            CReportCreator* d = designer->dlg;
            // drop selects the tree row whose id matches, then adds the element at a report point
            // mapped through the canvas's view transform to widget coordinates.
            auto drop = [d](int id, QPointF at) {
                for (QTreeWidgetItem* row : d->draggableElements)
                    if (row->data(0, Qt::UserRole).toInt() == id)
                        d->elementTree->setCurrentItem(row);
                d->OnAddField(d->canvas->calcDocViewTransform().map(at).toPoint());
            };
            drop(1, QPointF(80, 80));
            drop(year + 1, QPointF(80, 140));
            drop(CReportCreator::ElementPageNumber, QPointF(600, 1050));
            // The short wait lets the designer paint before it is grabbed.
            QTest::qWait(100);
            designer->grab().save(folder + QStringLiteral("/issue72-designer.png"));
            d->OnOk();
        }
        return 0;
    };
    t.d()->newButton->click();
    QCOMPARE(t.d()->list->count(), 1);
    CModalSeam::hooks().exec = answers;

    t.printAll();
    t.savePath = t.c.folders.path(QStringLiteral("coins.pdf"));
    t.answers = QStringList{QStringLiteral("Ok")};
    // Like the cancel test's timer, this one runs during the output and grabs the progress dialog
    // once its bar reaches 5.
    QTimer grabber;
    grabber.setInterval(0);
    bool grabbed = false;
    connect(&grabber, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<CProgressDialog*>(w);
            if (!grabbed && progress && progress->isVisible() && progress->bar->value() >= 5) {
                grabbed = progress->grab().save(folder + QStringLiteral("/issue72-progress.png"));
                grabber.stop();
            }
        }
    });
    grabber.start();
    t.d()->pdfButton->click();
    QVERIFY(grabbed);
    // Twelve pages, one per record; page 3 is then rendered at 60 dpi into a single picture.
    QCOMPARE(pdfPages(t.savePath), 12);
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"), QStringLiteral("-f"),
                                        QStringLiteral("3"), QStringLiteral("-l"), QStringLiteral("3"), QStringLiteral("-singlefile"),
                                        t.savePath, folder + QStringLiteral("/issue72-pdfpage")});
    QVERIFY(QFile::exists(folder + QStringLiteral("/issue72-pdfpage.png")));
}

QTEST_MAIN(tst_ReportOutput)
#include "tst_reportoutput.moc"
