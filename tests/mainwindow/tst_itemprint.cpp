/*
 * Tests the main window's print, PDF, HTML, statistics and report commands from end to end. Each
 * test opens a DocumentFixture with titled items, drives the collector's actions or slots, and
 * answers every modal dialog through CModalSeam hooks that PdfSeam, ReportSeam or DocBoxes
 * install. Results are read back with the external pdfinfo, pdftotext and pdftoppm programs, or by
 * loading HTML into a QWebPage with scripts off. FailingFolder turns the output folder read-only,
 * full or filling, to check that a failed write keeps the older file. A PDF run is asynchronous,
 * so most tests wait with QTRY_VERIFY until the collector clears pdfPainter, which marks the end
 * of the run.
 */
#include "documentfixture.h"

#include "cprogressdialog.h"
#include "cstats.h"
#include "customreport.h"
#include "datagrid.h"
#include "diskutils.h"
#include "fieldtilelist.h"
#include "griddelegate.h"
#include "failingfolder.h"
#include "itempreview.h"
#include "listwidget.h"
#include "printedpdf.h"
#include "reportcreator.h"
#include "reportdlg.h"
#include "repage.h"
#include "repageitem.h"
#include "reportpe.h"
#include "reportstyle.h"
#include "reportwalk.h"
#include "wizard.h"
#include "../report/reportframes.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QtTest>

using namespace ZRTest;

namespace {

// Maps a grid row to its item's title. Column 0's UserRole holds an item id, and getIndex turns
// that id into a position in doc.items. The title value is stored as a QString behind a pointer.
// The row must exist and the document must have a "title" field.
QString titleOfRow(DocumentFixture& f, int row)
{
    CDataFile* df = f.file();
    // The row number is a view position, so sorting or filtering the grid changes which item a row
    // names; the id in UserRole is the only stable link to the item.
    const int position = df->getIndex(f.collector->listWidget->grid->model()->index(row, 0).data(Qt::UserRole).toInt());
    return *static_cast<QString*>(df->doc.items[position]->values[df->indexByFieldID(QStringLiteral("title"))]);
}

// Returns the item's own number, which the HTML export uses in file names such as
// item<number>.html. The first item with the title wins, and -1 means no item has that title.
int numberOfTitle(DocumentFixture& f, const QString& title)
{
    CDataFile* df = f.file();
    const int field = df->indexByFieldID(QStringLiteral("title"));
    for (CDataFile::slinedata* item : df->doc.items)
        if (*static_cast<QString*>(item->values[field]) == title)
            return item->number;
    return -1;
}

// A linear scan of every grid row; -1 when no shown row has the title, for example when a search
// filter hides it.
int rowOfTitle(DocumentFixture& f, const QString& title)
{
    for (int row = 0; row < f.collector->listWidget->grid->model()->rowCount(); ++row)
        if (titleOfRow(f, row) == title)
            return row;
    return -1;
}

// The titles in the order the grid shows them.
QStringList inScreenOrder(DocumentFixture& f, QStringList titles)
{
    // Each comparison rescans the grid twice, which is fine for the handful of items here.
    // Example: after sortTitlesDescending, {"Item 0","Item 1","Item 2"} comes back as "Item
    // 2","Item 1","Item 0".
    std::sort(titles.begin(), titles.end(),
              [&](const QString& a, const QString& b) { return rowOfTitle(f, a) < rowOfTitle(f, b); });
    return titles;
}

void selectTitles(DocumentFixture& f, const QStringList& titles)
{
    CDataGrid* grid = f.collector->listWidget->grid;
    // Clearing first makes the selection exactly the given titles, whatever an earlier call left
    // selected.
    grid->selectionModel()->clearSelection();
    for (const QString& title : titles)
        grid->selectionModel()->select(grid->model()->index(rowOfTitle(f, title), 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Refreshes the collector's command states from the new selection; itemCommandsAreBuilt reads
    // the enabled state that this call sets.
    f.collector->updateControlStatus(false);
}

// The header's UserRole holds a document field index, so the loop finds the title field's column
// wherever the grid shows it.
void sortTitlesDescending(DocumentFixture& f)
{
    CDataGrid* grid = f.collector->listWidget->grid;
    const int title = f.file()->indexByFieldID(QStringLiteral("title"));
    for (int column = 0; column < grid->model()->columnCount(); ++column)
        if (grid->model()->headerData(column, Qt::Horizontal, Qt::UserRole).toInt() == title)
            grid->sortByColumn(column, Qt::DescendingOrder);
}

// Returns only the program's standard output, decoded as UTF-8. If the program is missing or still
// runs after 30 seconds, the caller gets whatever had arrived, possibly nothing.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// -1 when pdfinfo prints no "Pages:" line, for instance when the file is missing or the program is
// not installed.
int pdfPages(const QString& path)
{
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The "Item N" titles in the order the PDF's text holds them.
QStringList pdfTitles(const QString& path)
{
    QStringList titles;
    const QString text = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("Item \\d+")).globalMatch(text);
    while (it.hasNext()) {
        const QString title = it.next().captured(0);
        // Runs of the same title are collapsed, so a card that shows its title twice still counts
        // once: "Item 1","Item 1","Item 2" gives "Item 1","Item 2". A title that comes back after
        // another card is kept again.
        if (titles.isEmpty() || titles.last() != title)
            titles << title;
    }
    return titles;
}

// Answers the PDF file chooser with `path` and counts it; the margin prompt gets Ok.
struct PdfSeam {
    // Answers the message boxes that the command raises; only the margin prompt is expected to
    // ask.
    DocBoxes boxes;
    QString path;
    // Counts calls to the save-file hook, so a test can prove that a command with nothing to print
    // never asks for a file.
    int fileDialogs = 0;
    PdfSeam()
    {
        // The hook captures this, so the seam must outlive the command it answers; the test's
        // cleanup resets the hooks after each test.
        CModalSeam::hooks().saveFile = [this](QWidget*, const QString&, const QString&, const QString&) {
            ++fileDialogs;
            return path;
        };
        boxes.answers = QStringList{QStringLiteral("Ok")};
    }
};

// Answers the report chooser with `choice` and records every window other than a message box and
// every file or folder chooser that the command then runs; the windows are closed at once, the
// choosers answered with savePath, the message boxes from boxes.answers.
struct ReportSeam {
    DocBoxes boxes;
    // Closed by default, so a test that sets no choice sees the chooser end without output.
    int choice = CReportDlg::Closed;
    QStringList windows;
    QStringList captions;
    QString savePath;
    std::function<void(QDialog*)> onWindow;
    ReportSeam()
    {
        // The dialog is not run: its class name is recorded, and a report chooser gets its result
        // set before the hook returns 0 in place of exec, so the command reads the test's choice
        // as if the user had made it.
        boxes.otherDialog = [this](QDialog* dialog) {
            windows << QString::fromLatin1(dialog->metaObject()->className());
            if (auto* chooser = qobject_cast<CReportDlgWin*>(dialog))
                chooser->dlg->result = choice;
            // Lets a test read a window's state while it is still open, for example the wizard's
            // mode or the manager's item area.
            if (onWindow)
                onWindow(dialog);
            return 0;
        };
        // File and folder choosers record into the same captions list, so a test compares one
        // caption whether the chosen output asks for a file or for a folder.
        CModalSeam::hooks().saveFile = [this](QWidget*, const QString& caption, const QString&, const QString&) {
            captions << caption;
            return savePath;
        };
        CModalSeam::hooks().folder = [this](QWidget*, const QString& caption, const QString&, QFileDialog::Options) {
            captions << caption;
            return savePath;
        };
    }
};

// The text a browser shows of an HTML page, with the number of script and image elements it made.
struct ShownPage {
    QString text;
    // Counted from the DOM; a script element that the page creates counts even though JavaScript
    // is off and never runs it.
    int scripts = 0;
};

// The spy is made before setHtml so that a loadFinished emitted during setHtml is not missed; only
// if none came yet does it wait, for up to 60 seconds. The base URL lets relative links in an
// exported page resolve against the site folder.
ShownPage showPage(const QString& html, const QUrl& base = QUrl())
{
    QWebPage page;
    // With scripts disabled, a stored "<script>" cannot change the shown text, yet it still shows
    // in the script count if it became an element.
    page.settings()->setAttribute(QWebSettings::JavascriptEnabled, false);
    QSignalSpy loaded(page.mainFrame(), &QWebFrame::loadFinished);
    page.mainFrame()->setHtml(html, base);
    if (loaded.isEmpty())
        loaded.wait(60000);
    return {page.mainFrame()->toPlainText(), page.mainFrame()->findAllElements(QStringLiteral("script")).count()};
}

QString withoutSpaces(QString text)
{
    // Removes every whitespace character, so line breaks and wrapping that a layout adds do not
    // matter: "A <b>bold" becomes "A<b>bold".
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// Cards with a large picture each, so that their PDF is several times larger than the room a
// filling disk leaves; saved and opened again, which makes the pictures' previews.
void giveEveryCardALargePicture(DocumentFixture& f)
{
    CDataFile* df = f.file();
    const int images = df->indexByFieldID(QStringLiteral("images"));
    for (int i = 0; i < df->doc.items.size(); ++i) {
        // Each picture is 480 by 360 pixels, and every pixel is set separately below.
        QImage noise(480, 360, QImage::Format_RGB32);
        // A different seed per card gives every card its own noise, so no two pictures are alike.
        quint32 seed = 7 + i;
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x) {
                // The seed is stepped once per pixel and its upper bits become the pixel value, so
                // the picture is noise that does not compress well.
                seed = seed * 1103515245u + 12345u;
                noise.setPixel(x, y, seed >> 8);
            }
        // The storage keeps the picture under a per-card name; an id below 0 means it was not
        // added.
        const idNameImg picture = df->storage->addImage(&noise, QStringLiteral("noise%1").arg(i));
        QVERIFY(picture.id >= 0);
        // The card's image list holds only this picture, replacing any earlier ones.
        static_cast<CDataFile::SDTImageList*>(df->doc.items[i]->values[images])->images = {picture};
    }
    f.saveAndReopen();
}

} // namespace

class tst_ItemPrint : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function and every data row; it removes the hooks that seams
    // installed, since those hooks capture locals that are gone by then.
    void cleanup() { CModalSeam::resetHooks(); }

    void itemCommandsAreBuilt();
    void savePdfPrintsTheSelectedCardsInScreenOrder();
    void fullReportWithoutSelectionTakesEveryRow();
    void nothingToPrintAsksForNoFile();
    void unfinishedPdfKeepsTheOlderFile_data();
    void unfinishedPdfKeepsTheOlderFile();
    void cardPictureIsDrawnIntoThePdf();
    void printPreviewPaintsEveryCardBeforeReturning_data();
    void printPreviewPaintsEveryCardBeforeReturning();
    void previewDialogOpensOverTheWindow();
    void printToFileFromThePreview_data();
    void printToFileFromThePreview();
    void saveToHtmlExportsTheSelectedRows();
    void storedCharactersComeOutLiterally_data();
    void storedCharactersComeOutLiterally();
    void statisticsOfSelectedAndVisibleItems();
    void reportChoiceReachesItsOutput_data();
    void reportChoiceReachesItsOutput();
    void wizardReportOpensInTheManager();
    void reportWithNothingOpenDoesNoHarm();
    void screenshots();
};

void tst_ItemPrint::itemCommandsAreBuilt()
{
    DocumentFixture f;
    f.openWithTitledItems(2);
    CCollector* c = f.collector;
    // A single selected row is enough for every item command to be on.
    selectTitles(f, {QStringLiteral("Item 1")});
    // The loop reads "enabled" as a property, so the QActions and the QToolButton are checked the
    // same way.
    for (QObject* command : QList<QObject*>{c->actItemPrint, c->actItemPdf, c->actItemHtml, c->actStatSelected,
                                            c->actStatVisible, c->btnPrintSelected}) {
        // The failure message names the command that stayed off.
        QVERIFY2(command->property("enabled").toBool(), qPrintable(command->objectName()));
    }
    // The print button needs a selection.
    c->listWidget->grid->selectionModel()->clearSelection();
    c->updateControlStatus(false);
    QVERIFY(!c->btnPrintSelected->isEnabled());
    // The off-screen page lays out cards without scripts.
    QVERIFY(!c->cardPrintPage()->settings()->testAttribute(QWebSettings::JavascriptEnabled));
    QVERIFY(!c->cardPrintPage()->settings()->testAttribute(QWebSettings::PluginsEnabled));
}

void tst_ItemPrint::savePdfPrintsTheSelectedCardsInScreenOrder()
{
    DocumentFixture f;
    f.openWithTitledItems(10);
    // The grid is sorted descending before selecting, so a PDF in screen order differs from one in
    // item order.
    sortTitlesDescending(f);
    selectTitles(f, {QStringLiteral("Item 1"), QStringLiteral("Item 2"), QStringLiteral("Item 3")});
    PdfSeam seam;
    // The answer has no extension; the file is then expected at this path with ".pdf" appended.
    seam.path = f.folders.path(QStringLiteral("cards"));
    f.collector->actItemPdf->trigger();
    // The run goes on after trigger returns; it ends when the collector drops its painter.
    QTRY_VERIFY(!f.collector->pdfPainter);
    const QString file = seam.path + QStringLiteral(".pdf");
    QVERIFY(QFile::exists(file));
    QCOMPARE(seam.fileDialogs, 1);
    // The one message box is the margin prompt; nothing else may ask during a normal run.
    QCOMPARE(seam.boxes.seen.size(), 1);
    QCOMPARE(seam.boxes.seen.first().title, QStringLiteral("Margin"));
    // Three selected cards take at least three pages.
    QVERIFY(pdfPages(file) >= 3);
    // With the descending sort, the screen shows Item 3 above Item 2 above Item 1, and the PDF
    // must follow that order.
    QCOMPARE(pdfTitles(file), (QStringList{"Item 3", "Item 2", "Item 1"}));
    // A finished PDF opens in the desktop's viewer.
    QCOMPARE(f.urls.urls, QList<QUrl>{QUrl::fromLocalFile(file)});
    // The progress window is gone once the run has finished.
    QVERIFY(!f.collector->pdfProgress);
}

void tst_ItemPrint::fullReportWithoutSelectionTakesEveryRow()
{
    DocumentFixture f;
    f.openWithTitledItems(3);
    f.collector->listWidget->grid->selectionModel()->clearSelection();
    PdfSeam seam;
    // The path already ends in ".pdf", and the file is read at exactly this path.
    seam.path = f.folders.path(QStringLiteral("all.pdf"));
    f.collector->OnGenFullPDFReport();
    QTRY_VERIFY(!f.collector->pdfPainter);
    // Only the margin prompt: without a selection nothing asks which items.
    QCOMPARE(seam.boxes.seen.size(), 1);
    // No sort was set here, so the expected order is whatever the grid shows, taken from
    // inScreenOrder.
    QCOMPARE(pdfTitles(seam.path), inScreenOrder(f, {"Item 0", "Item 1", "Item 2"}));
}

void tst_ItemPrint::nothingToPrintAsksForNoFile()
{
    DocumentFixture f;
    f.openWithTitledItems(3);
    PdfSeam seam;
    seam.path = f.folders.path(QStringLiteral("none.pdf"));
    f.collector->listWidget->grid->selectionModel()->clearSelection();
    // No selection: the command returns before any chooser.
    f.collector->OnSavePDFItem();
    QCOMPARE(seam.fileDialogs, 0);

    // A selected row whose item is gone prints nothing at all, not even the other rows.
    selectTitles(f, {QStringLiteral("Item 0"), QStringLiteral("Item 2")});
    // Taking the last item out leaves a selected row whose id names no item. It is put back right
    // after the call, so the fixture ends with every item it made.
    CDataFile::slinedata* gone = f.file()->doc.items.takeLast();
    f.collector->OnSavePDFItem();
    f.file()->doc.items.append(gone);
    QCOMPARE(seam.fileDialogs, 0);
    // No card was queued for printing.
    QVERIFY(f.collector->reportItems.isEmpty());
    // The chooser was never asked, so no file was written.
    QVERIFY(!QFile::exists(seam.path));
}

// A PDF written over a file the user kept: a cancel or a failed write leaves that file as it was
// and nothing beside it. A disk that fills while the cards are written cuts the PDF in the middle
// of a write the system takes only in part; a full disk refuses the buffered bytes of a small PDF
// only when the file is finished. A failure names the file and the system's reason.
void tst_ItemPrint::unfinishedPdfKeepsTheOlderFile_data()
{
    // How the run ends: cancel, read-only, full or filling.
    QTest::addColumn<QString>("how");
    // True runs the full report with no selection; false saves the selected cards.
    QTest::addColumn<bool>("fullReport");
    QTest::newRow("cancel after the first card") << QStringLiteral("cancel") << false;
    QTest::newRow("read-only folder") << QStringLiteral("read-only") << false;
    QTest::newRow("full disk") << QStringLiteral("full") << false;
    QTest::newRow("disk filling midway") << QStringLiteral("filling") << false;
    QTest::newRow("full report, disk filling midway") << QStringLiteral("filling") << true;
}

void tst_ItemPrint::unfinishedPdfKeepsTheOlderFile()
{
    QFETCH(QString, how);
    QFETCH(bool, fullReport);
    DocumentFixture f;
    f.openWithTitledItems(5);
    const QString folder = f.folders.path(QStringLiteral("out"));
    const bool filling = how == QLatin1String("filling");
    if (filling)
        giveEveryCardALargePicture(f);
    // Both paths print all five cards: the full report takes every row when nothing is selected,
    // and the other path has all five selected.
    if (fullReport)
        f.collector->listWidget->grid->selectionModel()->clearSelection();
    else
        selectTitles(f, {"Item 0", "Item 1", "Item 2", "Item 3", "Item 4"});
    // Stays empty for the cancel row, which needs a working folder.
    std::unique_ptr<FailingFolder> failing;
    if (filling)
        failing.reset(new FailingFolder(folder, FailingFolder::FillingDisk, 160 * 1024));
    else if (how != QLatin1String("cancel"))
        failing.reset(new FailingFolder(folder, how == QLatin1String("full") ? FailingFolder::FullDisk
                                                                            : FailingFolder::ReadOnly));
    QDir().mkpath(folder);
    PdfSeam seam;
    seam.path = folder + QStringLiteral("/cards.pdf");
    // The older file's bytes are compared exactly at the end, so any partial overwrite or
    // truncation shows.
    const QByteArray older = "%PDF- the cards the user kept";
    {
        QFile file(seam.path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(older);
    }
    // block() runs after the older file is written, so the file exists before the folder starts to
    // fail; where the folder cannot be made to fail, the row is skipped.
    if (failing && !failing->block())
        QSKIP("the failing folder cannot be made here");
    CCollector* c = f.collector;
    int rendered = 0;
    // After the renderer has painted the first card, Cancel is pressed.
    QMetaObject::Connection cancelAfterFirst = connect(c->cardPrintPage(), &QWebPage::loadFinished, c, [&] {
        if (++rendered == 1 && c->pdfProgress && !failing)
            c->pdfProgress->cancel();
    });
    if (fullReport)
        c->OnGenFullPDFReport();
    else
        c->OnSavePDFItem();
    QTRY_VERIFY(!c->pdfPainter);
    disconnect(cancelAfterFirst);
    // Read-only fails before any card is laid out (0); full and filling lay out all five cards and
    // fail on writing (5); a cancel after the first card still sees a second load before the run
    // stops (2).
    QCOMPARE(rendered, failing ? (how == QLatin1String("read-only") ? 0 : 5) : 2);
    QFile file(seam.path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), older);
    // Hidden entries are listed too, so a leftover temporary file beside cards.pdf fails the test.
    // Only FailingFolder's filler file is allowed.
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    entries.removeAll(FailingFolder::fillerName());
    QCOMPARE(entries, QStringList{QStringLiteral("cards.pdf")});
    // A failed or cancelled PDF is never opened in the viewer.
    QVERIFY(f.urls.urls.isEmpty());
    // The message names the file and the system's reason.
    const QString reason = how == QLatin1String("read-only") ? QStringLiteral("Permission denied")
                                                             : QStringLiteral("No space left on device");
    const QStringList expected = failing ? QStringList{QStringLiteral("Can't create file!\r\n%1\r\n%2")
                                                           .arg(duPathForMessage(seam.path), reason)}
                                         : QStringList();
    // The first box is the margin prompt and is skipped. After it, a failure adds exactly one
    // message with the path and the reason, and a cancel adds none.
    QCOMPARE(seam.boxes.texts().mid(1), expected);
}

void tst_ItemPrint::cardPictureIsDrawnIntoThePdf()
{
    DocumentFixture f;
    f.openWithTitledItems(1);
    CDataFile* df = f.file();
    // A solid red picture, so red pixels on the rendered page can only come from it.
    QImage red(240, 180, QImage::Format_RGB32);
    red.fill(Qt::red);
    const idNameImg picture = df->storage->addImage(&red, QStringLiteral("red"));
    QVERIFY(picture.id >= 0);
    static_cast<CDataFile::SDTImageList*>(df->doc.items[0]->values[df->indexByFieldID(QStringLiteral("images"))])
        ->images = {picture};
    selectTitles(f, {QStringLiteral("Item 0")});
    // The card shows the picture's preview, which opening the collection makes.
    f.saveAndReopen();
    PdfSeam seam;
    seam.path = f.folders.path(QStringLiteral("red.pdf"));
    f.collector->OnSavePDFItem();
    QTRY_VERIFY(!f.collector->pdfPainter);
    const QString prefix = f.folders.path(QStringLiteral("page"));
    // Renders only page 1, at 40 dpi, as PNG files named after the prefix; the entryList below
    // finds the rendered page.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"),
                                     QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                     QStringLiteral("1"), seam.path, prefix});
    const QStringList pages = QDir(f.folders.path(QString())).entryList({QStringLiteral("page*.png")});
    QCOMPARE(pages.size(), 1);
    const QImage page(f.folders.path(pages.first()));
    int redPixels = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Loose thresholds accept red that was smoothed or colour-converted while still
            // rejecting white paper and black text.
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                ++redPixels;
        }
    // At 40 dpi a picture of 240 x 180 card pixels covers well over a hundred page pixels.
    QVERIFY2(redPixels > 100, qPrintable(QString::number(redPixels)));
}

void tst_ItemPrint::printPreviewPaintsEveryCardBeforeReturning_data()
{
    // The value is cast back to QPrinter::PrinterMode.
    QTest::addColumn<int>("mode");
    QTest::newRow("high resolution") << int(QPrinter::HighResolution);
    // Paper under 1260 pixels across once divided by a scale of 0.
    QTest::newRow("96 dpi") << int(QPrinter::ScreenResolution);
}

void tst_ItemPrint::printPreviewPaintsEveryCardBeforeReturning()
{
    QFETCH(int, mode);
    DocumentFixture f;
    f.openWithTitledItems(4);
    selectTitles(f, {QStringLiteral("Item 0"), QStringLiteral("Item 3")});
    QPrinter printer{QPrinter::PrinterMode(mode)};
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString file = f.folders.path(QStringLiteral("preview.pdf"));
    printer.setOutputFileName(file);
    // printPreview returns only after painting, so the checks below run at once without waiting.
    f.collector->printPreview(&printer);
    QVERIFY(!f.collector->pdfPainter);
    QVERIFY(!f.collector->pdfPrinter);
    // reportPos counts the cards painted: two selected, two painted.
    QCOMPARE(f.collector->reportPos, 2);
    QCOMPARE(pdfTitles(file), inScreenOrder(f, {"Item 0", "Item 3"}));
    // The end of a print run opens nothing: the preview's pages are its own.
    QVERIFY(f.urls.urls.isEmpty());
}

void tst_ItemPrint::previewDialogOpensOverTheWindow()
{
    DocumentFixture f;
    f.openWithTitledItems(2);
    selectTitles(f, {QStringLiteral("Item 0"), QStringLiteral("Item 1")});
    DocBoxes boxes;
    boxes.answers = QStringList{QStringLiteral("Ok")};
    QSize shownSize;
    int painted = -1;
    // Only the preview is run for real; every other dialog is answered at once with 0, and the
    // margin prompt is answered "Ok" by boxes.
    boxes.otherDialog = [&](QDialog* dialog) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(dialog);
        if (!preview)
            return 0;
        // The size is read as the preview is about to be shown.
        shownSize = preview->size();
        // Closed once it shows the pages of both cards; the progress window of the run is modal
        // too, so the answer waits for the run's end rather than for the first modal window.
        QTimer poll;
        QElapsedTimer waited;
        waited.start();
        // Polls every 20 ms inside the preview's own event loop. It closes the preview once both
        // cards are painted and the run has ended, or after 20 seconds so the test cannot hang,
        // and records reportPos as it was when closing.
        connect(&poll, &QTimer::timeout, preview, [&] {
            const bool done = !f.collector->pdfPainter && f.collector->reportPos == 2;
            if (preview->isVisible() && (done || waited.elapsed() > 20000)) {
                painted = f.collector->reportPos;
                preview->close();
            }
        });
        poll.start(20);
        // The real exec gives the preview a nested event loop, in which the poll timer and the
        // print run both proceed.
        return preview->exec();
    };
    f.collector->btnPrintSelected->click();
    // The preview must open at 350 by 480.
    QCOMPARE(shownSize, QSize(350, 480));
    // Both cards had been painted before the preview closed.
    QCOMPARE(painted, 2);
    QVERIFY(!f.collector->pdfPainter);
}

// The preview's print button, and the print dialog's file output over an older file whose
// overwrite the dialog has already let through: the cards stand whole in the file, or the older
// file stays as it was, with a message that names the file and the system's reason unless the
// run was cancelled; nothing is left beside it, and nothing is opened, as nothing printed is.
// The file has the paper and colour mode of the one Qt's printer makes itself of the dialog's
// choices, which leaves copies, page range and page order to the program: the file holds the
// chosen pages, in the chosen order, as many times as chosen. The next job of the window, whatever
// this one chose or however it ended, prints every card once.
void tst_ItemPrint::printToFileFromThePreview_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<PrintChoices>("choices");
    // Empty means the cards carry no pictures unless the row fills the disk.
    QTest::addColumn<QStringList>("colours"); // of the cards' pictures; none: cards without pictures
    // Page numbers index the cards in screen order, counting from 1; an empty list means the check
    // uses pdfTitles in place of page facts.
    QTest::addColumn<QList<int>>("pages");    // with pictures, a card a page: the cards, from 1, page by page
    const QString full = QStringLiteral("No space left on device");
    const PrintChoices asOpened;
    // Default choices keep the printer as the preview opened it.
    QTest::newRow("room enough") << QStringLiteral("room") << QString() << asOpened << QStringList() << QList<int>{};
    PrintChoices grey;
    grey.colour = QPrinter::GrayScale;
    grey.copies = 2;
    grey.collate = true;
    grey.order = QPrinter::LastPageFirst;
    grey.fromPage = 2;
    grey.toPage = 3;
    QTest::newRow("room enough, grey, pages 2 to 3, two copies, last page first")
        << QStringLiteral("room") << QString() << grey << QStringList{QStringLiteral("gray")} << QList<int>{3, 2, 3, 2};
    grey.collate = false;
    // Uncollated, each page is repeated before the next: 3,3,2,2.
    QTest::newRow("room enough, grey, pages 2 to 3, two copies uncollated, last page first")
        << QStringLiteral("room") << QString() << grey << QStringList{QStringLiteral("gray")} << QList<int>{3, 3, 2, 2};
    PrintChoices colour;
    colour.paper = QPageSize::Letter;
    colour.orientation = QPageLayout::Landscape;
    QTest::newRow("room enough, colour, Letter across")
        << QStringLiteral("room") << QString() << colour << QStringList{QStringLiteral("rgb")} << QList<int>{1, 2, 3};
    // Qt would write one blank page: the older file stays, and a message says why.
    grey.fromPage = 4;
    grey.toPage = 5;
    QTest::newRow("pages beyond the last") << QStringLiteral("beyond") << QString() << grey
                                           << QStringList{QStringLiteral("gray")} << QList<int>{};
    QTest::newRow("cancel after the first card")
        << QStringLiteral("cancel") << QString() << asOpened << QStringList() << QList<int>{};
    QTest::newRow("read-only folder") << QStringLiteral("read-only") << QStringLiteral("Permission denied") << asOpened
                                      << QStringList() << QList<int>{};
    QTest::newRow("full disk") << QStringLiteral("full") << full << asOpened << QStringList() << QList<int>{};
    QTest::newRow("disk filling midway") << QStringLiteral("filling") << full << asOpened << QStringList()
                                         << QList<int>{};
}

void tst_ItemPrint::printToFileFromThePreview()
{
    QFETCH(QString, how);
    QFETCH(QString, reason);
    QFETCH(PrintChoices, choices);
    QFETCH(QStringList, colours);
    QFETCH(QList<int>, pages);
    DocumentFixture f;
    f.openWithTitledItems(3);
    // Pictures are added when the disk fills, to make the file large, and when colours are
    // checked, so that each card takes one page.
    if (how == QLatin1String("filling") || !colours.isEmpty())
        giveEveryCardALargePicture(f);
    selectTitles(f, {QStringLiteral("Item 0"), QStringLiteral("Item 1"), QStringLiteral("Item 2")});
    const QString folder = f.folders.path(QStringLiteral("out"));
    std::unique_ptr<FailingFolder> failing;
    if (how == QLatin1String("read-only"))
        failing.reset(new FailingFolder(folder, FailingFolder::ReadOnly));
    else if (how == QLatin1String("full"))
        failing.reset(new FailingFolder(folder, FailingFolder::FullDisk));
    else if (how == QLatin1String("filling"))
        failing.reset(new FailingFolder(folder, FailingFolder::FillingDisk, 160 * 1024));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/cards.pdf");
    // Compared byte for byte later, whenever the run must leave the file as it was.
    const QByteArray older = "%PDF- the cards printed before";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(older);
    }
    if (failing && !failing->block())
        QSKIP("the failing folder cannot be made here");

    CCollector* c = f.collector;
    DocBoxes boxes;
    boxes.answers = QStringList{QStringLiteral("Ok")};
    bool printing = false;
    // Counts card loads from the moment the print button is pressed, so the preview's own painting
    // is not counted.
    int printed = 0;
    // Cancel is pressed after the first card of the print job, not the preview's.
    QMetaObject::Connection cancelAfterFirst = connect(c->cardPrintPage(), &QWebPage::loadFinished, c, [&] {
        if (printing && ++printed == 1 && c->pdfProgress && how == QLatin1String("cancel"))
            c->pdfProgress->cancel();
    });
    boxes.otherDialog = [&](QDialog* dialog) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(dialog);
        if (!preview)
            return 0;
        QAction* print = nullptr;
        // The Print action is found by its text with the mnemonic ampersand removed; if several
        // match, the last one is used.
        for (QAction* action : preview->findChildren<QAction*>())
            if (action->text().remove(QLatin1Char('&')) == QLatin1String("Print"))
                print = action;
        // Once the preview shows the cards, its print button; the print dialog it opens sends the
        // job to the file.
        QTimer poll;
        QElapsedTimer waited;
        waited.start();
        connect(&poll, &QTimer::timeout, preview, [&] {
            // Once the print dialog is the active modal window, the job is sent to the PDF path
            // with the row's choices and accepted. The tick returns here so that no other branch
            // runs while the dialog is up.
            if (auto* printDialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
                if (printDialog->isVisible()) {
                    printDialog->printer()->setOutputFormat(QPrinter::PdfFormat);
                    printDialog->printer()->setOutputFileName(path);
                    choices.applyTo(printDialog->printer());
                    printDialog->done(QDialog::Accepted);
                }
                return;
            }
            // Prints once the preview has painted all three cards and its run has ended. The
            // trigger is queued through the event loop, so the print dialog's exec does not start
            // inside this poll callback.
            if (!printing && print && preview->isVisible() && !c->pdfPainter && c->reportPos == 3) {
                printing = true;
                QTimer::singleShot(0, print, &QAction::trigger);
            } else if (preview->isVisible() && !printing && waited.elapsed() > 60000) {
                preview->close();
            }
        });
        poll.start(20);
        return preview->exec();
    };
    c->btnPrintSelected->click();
    QTRY_VERIFY(!c->pdfPainter);
    disconnect(cancelAfterFirst);
    // The print button was reached, so the checks below concern a real print job.
    QVERIFY(printing);
    // A job of chosen pages lays every card out to count the pages, then loads the cards it paints.
    const bool chosenPages = !pages.isEmpty() && pages != QList<int>{1, 2, 3};
    if (chosenPages)
        QVERIFY2(printed > 3, qPrintable(QString::number(printed)));
    else
        QCOMPARE(printed, how == QLatin1String("read-only") ? 0 : how == QLatin1String("cancel") ? 2 : 3);
    QVERIFY(f.urls.urls.isEmpty());
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    entries.removeAll(FailingFolder::fillerName());
    QCOMPARE(entries, QStringList{QStringLiteral("cards.pdf")});
    // Only rows that name a reason expect the file error; the "beyond" row adds its own message
    // instead.
    QStringList expected = reason.isEmpty() ? QStringList()
                                            : QStringList{QStringLiteral("Can't create file!\r\n%1\r\n%2")
                                                              .arg(duPathForMessage(path), reason)};
    if (how == QLatin1String("beyond"))
        expected << QStringLiteral("The chosen pages lie beyond the last page.");
    QCOMPARE(boxes.texts().mid(1), expected);
    if (how == QLatin1String("room")) {
        const QStringList shown = inScreenOrder(f, {"Item 0", "Item 1", "Item 2"});
        if (pages.isEmpty()) {
            QCOMPARE(pdfTitles(path), shown);
        } else {
            // A reference PDF that Qt's printer makes from the same choices for three pages gives
            // the paper and colour mode that the job's file must match.
            const PdfFacts own = printersOwnPdf(choices, 3, f.folders.path(QStringLiteral("own.pdf")));
            const PdfFacts job = readPdf(path);
            QCOMPARE(job.pages, pages.size());
            QVERIFY(!own.papers.isEmpty());
            // Every page of the job has the reference's paper.
            QCOMPARE(job.papers, QVector<QString>(pages.size(), own.papers.first()).toList());
            QCOMPARE(job.imageColours, own.imageColours);
            QCOMPARE(job.imageColours, colours);
            QStringList cards;
            // Turns page numbers into the expected cards: pages {3,2,3,2} over shown ["Item
            // 0","Item 1","Item 2"] give "Item 2","Item 1","Item 2","Item 1".
            for (int page : qAsConst(pages))
                cards << shown.value(page - 1);
            QStringList cardOfEachPage;
            for (const QString& text : job.pageTexts)
                cardOfEachPage << QRegularExpression(QStringLiteral("Item \\d+")).match(text).captured(0);
            QCOMPARE(cardOfEachPage, cards);
        }
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), older);
    }

    // A fresh default printer, so any copies, range or order left over from the earlier job would
    // show in this file.
    QPrinter next(QPrinter::HighResolution);
    next.setOutputFormat(QPrinter::PdfFormat);
    const QString nextPath = f.folders.path(QStringLiteral("next.pdf"));
    next.setOutputFileName(nextPath);
    c->printPreview(&next);
    QVERIFY(!c->pdfPainter);
    // Every card once, in screen order, whatever the earlier job chose or however it ended.
    QCOMPARE(pdfTitles(nextPath), inScreenOrder(f, {"Item 0", "Item 1", "Item 2"}));
}

void tst_ItemPrint::saveToHtmlExportsTheSelectedRows()
{
    DocumentFixture f;
    f.openWithTitledItems(4);
    CCollector* c = f.collector;
    const QString site = f.folders.path(QStringLiteral("site"));
    int asked = 0;
    // Counts how often a folder is asked for and always answers with the site folder.
    CModalSeam::hooks().folder = [&](QWidget*, const QString&, const QString&, QFileDialog::Options) {
        ++asked;
        return site;
    };
    c->listWidget->grid->selectionModel()->clearSelection();
    // With no selection the export returns before asking for a folder.
    c->actItemHtml->trigger();
    QCOMPARE(asked, 0);

    selectTitles(f, {QStringLiteral("Item 1"), QStringLiteral("Item 3")});
    c->actItemHtml->trigger();
    QCOMPARE(asked, 1);
    // Only the selected items get pages in the items subfolder.
    QStringList pages = QDir(site + QStringLiteral("/items")).entryList({QStringLiteral("*.html")}, QDir::Files);
    // Both lists are sorted, so neither the directory's listing order nor the selection order
    // matters.
    pages.sort();
    QStringList expected{QStringLiteral("item%1.html").arg(numberOfTitle(f, QStringLiteral("Item 1"))),
                         QStringLiteral("item%1.html").arg(numberOfTitle(f, QStringLiteral("Item 3")))};
    expected.sort();
    QCOMPARE(pages, expected);
}

// One title with markup, quotes, an ampersand, an accent and a script goes through every output;
// each shows exactly the stored characters and obeys none of them.
void tst_ItemPrint::storedCharactersComeOutLiterally_data()
{
    QTest::addColumn<QString>("output");
    // One row per output the stored title passes through.
    for (const char* output : {"grid", "item card", "cards view", "checklist", "list PDF", "HTML site", "Save to HTML"})
        QTest::newRow(output) << QString::fromLatin1(output);
}

void tst_ItemPrint::storedCharactersComeOutLiterally()
{
    QFETCH(QString, output);
    const QString stored = QStringLiteral("A <b>bold</b> & \"quoted\" caf\u00e9 <script>x()</script>");
    DocumentFixture f;
    // A single item is made and its title replaced, then the collection is saved and reopened, so
    // every output reads the value back from the saved file.
    f.create(1);
    CDataFile* df = f.file();
    const int title = df->indexByFieldID(QStringLiteral("title"));
    *static_cast<QString*>(df->doc.items[0]->values[title]) = stored;
    f.saveAndReopen();
    CCollector* c = f.collector;
    CDataGrid* grid = c->listWidget->grid;
    // The row is found by comparing against the stored title itself.
    selectTitles(f, {stored});
    int titleColumn = -1;
    for (int column = 0; column < grid->model()->columnCount(); ++column)
        if (grid->model()->headerData(column, Qt::Horizontal, Qt::UserRole).toInt() == title)
            titleColumn = column;
    QVERIFY(titleColumn >= 0);

    QString shown;
    int scripts = 0;
    if (output == QLatin1String("grid")) {
        // A delegate set for the title column wins; otherwise the view's default delegate must be
        // a CGridDelegate.
        auto* delegate = qobject_cast<CGridDelegate*>(grid->itemDelegateForColumn(titleColumn));
        if (!delegate)
            delegate = qobject_cast<CGridDelegate*>(grid->itemDelegate());
        QVERIFY(delegate);
        QTextDocument cell;
        // The cell's HTML is rendered by QTextDocument, so any markup that was not escaped would
        // become formatting and drop out of the plain text.
        cell.setHtml(delegate->cellHtml(grid->model()->index(0, titleColumn), QRect(0, 0, 4000, 60),
                                        QFontMetrics(grid->font())));
        shown = cell.toPlainText();
    } else if (output == QLatin1String("item card")) {
        QString html;
        c->itemPreview->genItemHTML(html, df, df->doc.items[0]);
        const ShownPage page = showPage(html);
        shown = page.text;
        scripts = page.scripts;
    } else if (output == QLatin1String("cards view")) {
        // OnThumb sets up the cards view; its designer page is drawn into a PDF and its text read
        // back.
        c->OnThumb();
        CReportPE* cards = c->listWidget->cardDesigner;
        QVERIFY(cards && cards->currentPage);
        shown = ReportFrames::drawnText(f.folders.path(QStringLiteral("card.pdf")), cards->currentPage, cards->style,
                                        df, 0, true);
    } else if (output == QLatin1String("checklist")) {
        CWizardContentListWin wizard(df, c->appSettings, 0, nullptr);
        // The wizard's first list gets a single tile for the title field, so the generated
        // checklist has exactly one block.
        wizard.dlg->lists.at(0)->tileList()->addTile(title, df->doc.fields[title].title, df->doc.fields[title].type, false);
        CReportPE document(df, c->appSettings);
        document.resize(550, 500);
        wizard.dlg->generate(&document);
        QCOMPARE(document.blocks.size(), 1);
        // A checklist's line ends a long value with an ellipsis: the line is made wide.
        CREPageItem* frame = document.blocks.first()->items.first();
        // The frame, its child and the page are all widened together to 3000, so no part clips or
        // elides the value.
        QPainterPath wide;
        wide.addRect(0, 0, 3000, frame->getBoundSize().height());
        frame->setShape(wide);
        frame->setBoundSize(wide.boundingRect().size());
        frame->child->setBoundSize(wide.boundingRect().size());
        document.blocks.first()->setPageSize(wide.boundingRect().size());
        shown = ReportFrames::drawnText(f.folders.path(QStringLiteral("checklist.pdf")), document.blocks.first(),
                                        document.style, df, 0);
    } else if (output == QLatin1String("list PDF")) {
        PdfSeam seam;
        seam.path = f.folders.path(QStringLiteral("list.pdf"));
        // The first answer picks the visible rows; the second accepts the margin prompt.
        seam.boxes.answers = QStringList{QStringLiteral("Visible"), QStringLiteral("Ok")};
        c->genPDFReport();
        shown = run(QStringLiteral("pdftotext"), {seam.path, QStringLiteral("-")});
    } else {
        const QString site = f.folders.path(QStringLiteral("site"));
        CModalSeam::hooks().folder = [&](QWidget*, const QString&, const QString&, QFileDialog::Options) { return site; };
        DocBoxes boxes;
        boxes.answers = QStringList{QStringLiteral("Visible")};
        if (output == QLatin1String("HTML site"))
            c->genHTMLReport(false);
        else
            c->OnSaveHTMLItem();
        // Both the site's index and the item's own page must show the stored text when a browser
        // renders them.
        for (const QString& page : {QStringLiteral("/index.html"),
                                    QStringLiteral("/items/item%1.html").arg(df->doc.items[0]->number)}) {
            QFile file(site + page);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(page));
            const ShownPage seen = showPage(QString::fromUtf8(file.readAll()), QUrl::fromLocalFile(site + page));
            QVERIFY2(seen.text.contains(stored), qPrintable(page + QLatin1Char(':') + seen.text));
            scripts += seen.scripts;
        }
        // The per-page checks above already compared the text, so only the script count remains
        // for the common check below.
        shown = stored;
    }
    // A card's frame may end the value in an ellipsis; up to it, the characters are the stored ones.
    QString seen = withoutSpaces(shown);
    // U+2026 marks where a frame elided the value.
    const int ellipsis = seen.indexOf(QChar(0x2026));
    if (ellipsis >= 0) {
        seen.truncate(ellipsis);
        const QString start = withoutSpaces(stored).left(seen.size());
        // The shown text before the ellipsis must end with the same number of stored characters,
        // and those must reach past the markup and quotes, so an elision cannot hide escaping that
        // failed early in the value.
        QVERIFY2(seen.endsWith(start) && start.contains(QStringLiteral("<b>bold</b>&\"quoted\"")), qPrintable(shown));
    } else {
        QVERIFY2(seen.contains(withoutSpaces(stored)), qPrintable(shown));
    }
    // The stored script tag never became a script element in any page.
    QCOMPARE(scripts, 0);
}

void tst_ItemPrint::statisticsOfSelectedAndVisibleItems()
{
    DocumentFixture f;
    // The window is shown because the test checks that the statistics view becomes visible.
    f.top->resize(1200, 800);
    f.top->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.top.get()));
    f.openWithTitledItems(6);
    CCollector* c = f.collector;
    c->OnStat();
    CStats* stats = c->itemPreview->statsView;
    QVERIFY(stats->isVisible());
    // The first result is the item count.
    QCOMPARE(stats->results.at(0).valueText, QStringLiteral("6"));

    selectTitles(f, {QStringLiteral("Item 1"), QStringLiteral("Item 4")});
    c->actStatSelected->trigger();
    QCOMPARE(stats->results.at(0).valueText, QStringLiteral("2"));
    // Counting the selected items leaves the view with no rows.
    QVERIFY(stats->rows.isEmpty());
    // The restriction lasts one update.
    c->itemPreview->slotStatsRefresh();
    QCOMPARE(stats->results.at(0).valueText, QStringLiteral("6"));

    // Without a selection every item counts; "visible" takes the rows a filtered grid shows.
    c->listWidget->grid->selectionModel()->clearSelection();
    c->actStatSelected->trigger();
    QCOMPARE(stats->results.at(0).valueText, QStringLiteral("6"));
    // The fast search looks only at the title field.
    c->fastSearchParam.field = f.file()->indexByFieldID(QStringLiteral("title"));
    c->slotOnSearch(QStringLiteral("Item 2"));
    // The search runs from a timer, and searchTimerId goes back to -1 once it has run.
    QTRY_COMPARE(c->searchTimerId, -1);
    const int shown = c->listWidget->grid->model()->rowCount();
    // The filter must leave some but not all rows, or "visible" would not differ from "all".
    QVERIFY(shown > 0 && shown < 6);
    c->actStatVisible->trigger();
    QCOMPARE(stats->results.at(0).valueText, QString::number(shown));
}

void tst_ItemPrint::reportChoiceReachesItsOutput_data()
{
    QTest::addColumn<int>("choice");
    // The classes of the windows the command opens, in order; the report chooser comes first in
    // every row.
    QTest::addColumn<QStringList>("windows");
    // The one chooser caption expected, or empty when no file or folder is asked for.
    QTest::addColumn<QString>("caption");
    QTest::newRow("closed") << int(CReportDlg::Closed) << QStringList{"CReportDlgWin"} << QString();
    QTest::newRow("pdf list") << int(CReportDlg::PdfList) << QStringList{"CReportDlgWin"}
                              << QStringLiteral("Save Report to PDF");
    QTest::newRow("html") << int(CReportDlg::Html) << QStringList{"CReportDlgWin"} << QStringLiteral("Save folder");
    QTest::newRow("advanced") << int(CReportDlg::Advanced) << QStringList{"CReportDlgWin", "CCustomReportWin"}
                              << QString();
    QTest::newRow("full report") << int(CReportDlg::FullReport) << QStringList{"CReportDlgWin"}
                                 << QStringLiteral("Save Report to PDF");
    QTest::newRow("checklist cancelled")
        << int(CReportDlg::ChecklistWizard) << QStringList{"CReportDlgWin", "CWizardContentListWin"} << QString();
    QTest::newRow("cards cancelled") << int(CReportDlg::CardsWizard)
                                     << QStringList{"CReportDlgWin", "CWizardContentListWin"} << QString();
}

void tst_ItemPrint::reportChoiceReachesItsOutput()
{
    QFETCH(int, choice);
    QFETCH(QStringList, windows);
    QFETCH(QString, caption);
    DocumentFixture f;
    f.openWithTitledItems(3);
    CCollector* c = f.collector;
    // With nothing selected, each report takes every item.
    c->listWidget->grid->selectionModel()->clearSelection();
    QVERIFY(c->actReport->isEnabled());
    ReportSeam seam;
    seam.choice = choice;
    int wizardMode = -1;
    QAbstractItemView* managerArea = nullptr;
    seam.onWindow = [&](QDialog* dialog) {
        if (auto* wizard = qobject_cast<CWizardContentListWin*>(dialog))
            wizardMode = wizard->dlg->mode;
        if (auto* manager = qobject_cast<CCustomReportWin*>(dialog))
            managerArea = manager->dlg->itemArea;
    };
    seam.boxes.answers = QStringList{QStringLiteral("Ok")};
    c->actReport->trigger();
    // Some choices start an asynchronous PDF run, so the test waits for its end before comparing.
    QTRY_VERIFY(!c->pdfPainter);
    QCOMPARE(seam.windows, windows);
    QCOMPARE(seam.captions, caption.isEmpty() ? QStringList() : QStringList{caption});
    if (choice == CReportDlg::Advanced)
        QCOMPARE(managerArea, static_cast<QAbstractItemView*>(c->listWidget->grid));
    if (choice == CReportDlg::ChecklistWizard || choice == CReportDlg::CardsWizard)
        QCOMPARE(wizardMode, choice == CReportDlg::ChecklistWizard ? 0 : 1);
}

void tst_ItemPrint::wizardReportOpensInTheManager()
{
    DocumentFixture f;
    f.openWithTitledItems(5);
    sortTitlesDescending(f);
    CCollector* c = f.collector;
    CDataGrid* grid = c->listWidget->grid;
    // Hiding Item 2 checks that the manager's print list takes only the shown rows.
    grid->setRowHidden(rowOfTitle(f, QStringLiteral("Item 2")), true);
    // Reports are saved in the collection's images folder; the slash keeps the joined paths below
    // correct.
    QString folder = f.file()->storage->settings.imagesFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QVERIFY(QDir().mkpath(folder));
    auto writeReport = [&](const QString& path) {
        CReportPE doc(f.file(), c->appSettings, nullptr);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QDataStream stream(&file);
        // save returns 0 when the report was written.
        QCOMPARE(doc.save(stream), 0);
    };
    // An older report already exists, so the manager must make the new one current rather than
    // just the only one.
    writeReport(folder + QStringLiteral("report1.zrr"));
    const QString saved = folder + QStringLiteral("report2.zrr");

    ReportSeam seam;
    seam.choice = CReportDlg::ChecklistWizard;
    QString currentInDesigner;
    bool managerShownUnderDesigner = false;
    QString currentInManager;
    QList<int> printList;
    seam.onWindow = [&](QDialog* dialog) {
        if (auto* wizard = qobject_cast<CWizardContentListWin*>(dialog)) {
            writeReport(saved);
            // The wizard ends as accepted with the newly saved report, which then opens in the
            // designer.
            wizard->dlg->reportPath = saved;
            wizard->dlg->result = 0;
        }
        if (qobject_cast<CReportCreatorWin*>(dialog)) {
            // The designer's parent is the manager, which must already be on screen behind it.
            auto* manager = qobject_cast<CCustomReport*>(dialog->parentWidget());
            QVERIFY(manager);
            managerShownUnderDesigner = manager->window()->isVisible();
            currentInDesigner = manager->reports.value(manager->list->currentRow()).path;
        }
        if (auto* manager = qobject_cast<CCustomReportWin*>(dialog)) {
            currentInManager = manager->dlg->reports.value(manager->dlg->list->currentRow()).path;
            printList = manager->dlg->printList;
        }
    };
    c->OnReport();
    QCOMPARE(seam.windows,
             (QStringList{"CReportDlgWin", "CWizardContentListWin", "CReportCreatorWin", "CCustomReportWin"}));
    QVERIFY(managerShownUnderDesigner);
    QCOMPARE(currentInDesigner, saved);
    QCOMPARE(currentInManager, saved);
    QStringList printed;
    const int title = f.file()->indexByFieldID(QStringLiteral("title"));
    // printList holds positions in doc.items.
    for (int position : printList)
        printed << *static_cast<QString*>(f.file()->doc.items.at(position)->values[title]);
    // The descending sort gives 4, 3, 1, 0; Item 2 is missing because its row is hidden.
    QCOMPARE(printed, (QStringList{"Item 4", "Item 3", "Item 1", "Item 0"}));

    // A row that names no item ends the command before the manager.
    seam.windows.clear();
    // As before, the last item is removed only around the call, so a row names no item while the
    // command runs.
    CDataFile::slinedata* gone = f.file()->doc.items.takeLast();
    c->slotOnCards();
    f.file()->doc.items.append(gone);
    QCOMPARE(seam.windows, QStringList{"CWizardContentListWin"});
}

void tst_ItemPrint::reportWithNothingOpenDoesNoHarm()
{
    DocumentFixture f;
    CCollector* c = f.collector;
    QVERIFY(f.file()->isDocEmpty());
    QVERIFY(c->actReport->isEnabled());
    // Walks every choice from PdfList to CardsWizard in enum order, with an empty document.
    for (int choice = CReportDlg::PdfList; choice <= CReportDlg::CardsWizard; ++choice) {
        ReportSeam seam;
        seam.choice = choice;
        c->OnReport();
        QTRY_VERIFY(!c->pdfPainter);
        // At least the report chooser opened each time, and the command came back without a crash.
        QVERIFY(!seam.windows.isEmpty());
    }
}

void tst_ItemPrint::screenshots()
{
    // Screenshots are written only when the environment names a folder.
    const QString folder = qEnvironmentVariable("ZR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("set ZR_SCREENSHOT_DIR to write the windows' pictures");
    DocumentFixture f;
    f.top->resize(1200, 760);
    f.top->show();
    f.openWithTitledItems(4);
    CCollector* c = f.collector;
    QString reportFolder = f.file()->storage->settings.imagesFolder;
    if (!reportFolder.endsWith(QLatin1Char('/')))
        reportFolder += QLatin1Char('/');
    const QString saved = reportFolder + QStringLiteral("report1.zrr");
    // Unlike the other tests, each dialog is really shown and exposed, photographed, then closed,
    // and 0 stands in for exec's result.
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        dialog->show();
        // QVERIFY returns from the function it is in, so it is wrapped in a void lambda inside
        // this hook, which must return an int.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(dialog)); }();
        QString name = QString::fromLatin1(dialog->metaObject()->className()).toLower();
        if (auto* chooser = qobject_cast<CReportDlgWin*>(dialog))
            chooser->dlg->result = CReportDlg::ChecklistWizard;
        if (auto* wizard = qobject_cast<CWizardContentListWin*>(dialog)) {
            CReportPE doc(f.file(), c->appSettings, nullptr);
            QFile file(saved);
            if (file.open(QIODevice::WriteOnly)) {
                QDataStream stream(&file);
                doc.save(stream);
            }
            // The wizard ends accepted with a saved report, so the command goes on to the designer
            // and the manager.
            wizard->dlg->reportPath = saved;
            wizard->dlg->result = 0;
        }
        // Each picture is named after the dialog's class in lower case.
        dialog->grab().save(folder + QStringLiteral("/issue74-") + name + QStringLiteral(".png"));
        dialog->close();
        return 0;
    };
    c->actReport->trigger();
}

// Creates the application and runs every private slot as a test, calling cleanup after each one.
QTEST_MAIN(tst_ItemPrint)
#include "tst_itemprint.moc"
