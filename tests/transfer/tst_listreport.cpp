/*
 * Tests the PDF list report from the grid on screen to the finished file: the progress window's
 * Cancel wiring, which rows a run takes and in what order, lookup of items by number, the HTML
 * table built from the grid, and each way a run can end with or without a file. Most tests build a
 * Setup that fills a Collection and a Grid and points a CReportContext at them. They then queue
 * dialog answers and a save path through Answers and call genPDFReport. Afterwards they compare
 * the boxes Answers recorded, the file on disk and the URLs UrlCatcher received. Written PDFs are
 * read back with the pdftotext and pdfimages tools found on PATH.
 */
#include "cprogressdialog.h"
#include "diskutils.h"
#include "failingfolder.h"
#include "pdflistreport.h"
#include "reportfixture.h"
#include "reportrun.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

using namespace ReportFixture;

namespace {

// Catches what the report hands to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Every URL handed to the desktop for the file scheme while this catcher lives, in the order
    // it arrived.
    QList<QUrl> urls;
    // Registering for the "file" scheme makes opening a local path call open() here instead of
    // launching a viewer. The destructor unregisters, so a catcher affects only the test that
    // creates it.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
public slots:
    // Must stay a slot named "open", because setUrlHandler names the method as a string and it is
    // invoked by that name.
    void open(const QUrl& url) { urls << url; }
};

// Sets the stop flag like the main window's slot does.
class StopSink : public QObject
{
    Q_OBJECT
public:
    // The flag the report reads through context.stopReport. Tests preset or check it to see when
    // the report sets or clears it.
    bool stop = false;
    // Counts every call of the slot. The progress test expects a single click to reach it twice.
    int calls = 0;
public slots:
    void onStopReport()
    {
        stop = true;
        ++calls;
    }
};

// Bytes of the file already at the target path. Failed and cancelled runs must leave exactly these
// bytes behind.
const QByteArray olderPdf = "%PDF- the list the user kept";

// QVERIFY in a helper returns from the helper alone. A failure is recorded, but the calling test
// goes on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Gives "<missing>" when the file can't be opened, so a comparison with olderPdf fails with a
// readable value instead of an empty array.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// What the folder holds besides a full disk's filler.
QStringList entriesOf(const QString& folder)
{
    // Hidden is included so that a leftover dot-file beside the target counts as an entry.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Drops the file FailingFolder may use to fill the disk, so only what the report wrote is
    // compared.
    names.removeAll(ZRTest::FailingFolder::fillerName());
    return names;
}

} // namespace

// Each private slot is one test, and most build their own Setup. init() runs before every test.
class tst_ListReport : public QObject
{
    Q_OBJECT
private:
    // Fields: thumb (Icon), Title, Rating, Price, Secret; eight items, the last with two
    // thumbnails. Grid: Title, thumb, Rating, Price, Secret with Price moved to the front and
    // Secret hidden.
    struct Setup {
        // Collection that owns the data file and settings the context points into.
        Collection c;
        // Built only after the fields exist, since the Grid takes the field list in its
        // constructor.
        std::unique_ptr<Grid> grid;
        // Receives the report's stop signal. Its flag is the one context.stopReport points at.
        StopSink sink;
        // Holds raw pointers into c, grid and sink, so it is valid only while this Setup lives.
        CReportContext context;
        // Fields get indices 0 to 4 in the order they are added here, and items are numbered in
        // creation order from 0.
        Setup()
        {
            const int thumb = c.addField(CDataFile::ET_ICON, QStringLiteral("Picture"), QStringLiteral("thumb"));
            const int title = c.addField(CDataFile::ET_STRING, QStringLiteral("Title"), QStringLiteral("title"));
            const int rating = c.addField(CDataFile::ET_RATING, QStringLiteral("Rating"), QStringLiteral("rating"));
            const int price = c.addField(CDataFile::ET_NUMBER, QStringLiteral("Price"), QStringLiteral("price"));
            const int secret = c.addField(CDataFile::ET_STRING, QStringLiteral("Secret"), QStringLiteral("secret"));
            for (int i = 0; i < 8; ++i) {
                CDataFile::slinedata* item = c.addItem();
                // Item 3 gets an empty title, which the expected HTML shows as &nbsp;.
                c.value<QString>(item, title) = i == 3 ? QString() : QStringLiteral("Coin %1").arg(i);
                // Item 7 rates 3 and the others 1, giving three stars and one star in the table.
                c.value<int>(item, rating) = i == 7 ? 3 : 1;
                // Gives, for example, 30.5 for item 3 and 70.5 for item 7, the prices in the
                // expected HTML.
                c.value<double>(item, price) = i * 10 + 0.5;
                c.value<QString>(item, secret) = QStringLiteral("hidden %1").arg(i);
            }
            // Item 7 gets two 160x120 thumbnails. The report stores them as 80x60 resources and
            // draws them at 40x30.
            c.addThumbs(7, 2, QSize(160, 120));
            // Grid columns in logical order: 0 title, 1 thumb, 2 rating, 3 price, 4 secret.
            grid.reset(new Grid(c.data.get(), {title, thumb, rating, price, secret}));
            // moveSection takes visual positions. Moving position 3 (Price) to 0 gives the screen
            // order Price, Title, Picture, Rating, Secret.
            grid->view.horizontalHeader()->moveSection(3, 0);
            // Hides logical column 4 (Secret), so no "hidden N" value may reach any output.
            grid->view.setColumnHidden(4, true);
            // Wires the report to this fixture's data, grid and stop handling.
            context.collection = c.data.get();
            context.settings = c.settings.get();
            context.grid = &grid->view;
            context.stopReceiver = &sink;
            // SLOT() builds the string form of the signature, which the report connects to
            // stopReceiver.
            context.stopSlot = SLOT(onStopReport());
            context.stopReport = &sink.stop;
        }
    };

private slots:
    // Test mode redirects QStandardPaths to test locations, so runs do not read or write the
    // user's real folders.
    void init() { QStandardPaths::setTestModeEnabled(true); }

    void progressWindowCancelReachesStopSlot()
    {
        Setup s;
        // Preset to true so the next check proves that opening the progress window clears the
        // flag.
        s.sink.stop = true;
        std::unique_ptr<CProgressDialog> progress(ReportRun::openProgress(s.context, QStringLiteral("Working")));
        QVERIFY(!s.sink.stop);
        QVERIFY(progress->isVisible());
        QVERIFY(progress->isModal());
        // The added button sits at x 160 to 240 and y 82 to 105 of the 250x110 window, leaving 10
        // px at the right and 5 px at the bottom.
        QCOMPARE(progress->size(), QSize(250, 110));
        QCOMPARE(progress->windowTitle(), QStringLiteral("Working"));
        QCOMPARE(progress->value(), 0);
        QPushButton* added = nullptr;
        // The added button is the one pushbutton that is not the dialog's own cancelButton.
        for (QPushButton* b : progress->findChildren<QPushButton*>()) {
            if (b != progress->cancelButton)
                added = b;
        }
        QVERIFY(added);
        QVERIFY(added->isVisible());
        QVERIFY(progress->cancelButton->isHidden());
        QCOMPARE(added->geometry(), QRect(160, 82, 80, 23));
        QCOMPARE(added->text(), QStringLiteral("Cancel"));
        added->click();
        QVERIFY(s.sink.stop);
        QVERIFY(progress->cancelFlag);
        // One click reaches the slot twice, and cancelFlag is set as well.
        QCOMPARE(s.sink.calls, 2);

        // The window's own cancel path reaches the slot as well.
        s.sink.stop = false;
        // The dialog's own cancel() also sets the stop flag, not only the added button.
        progress->cancel();
        QVERIFY(s.sink.stop);
    }

    void rowsFollowChoiceAndScreenOrder_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QList<int>>("rows");
        // asked is how many Question boxes appear, at most one per run.
        QTest::addColumn<int>("asked");
        // Rows 5 and 1 are swapped on screen.
        QTest::newRow("no selection, nothing asked")
            << QList<int>() << QString() << true << QList<int>{0, 5, 2, 3, 4, 1, 6, 7} << 0;
        // Selected items 1, 2 and 5 come out in screen order. Position 1 holds item 5, so the
        // result is 5, 2, 1.
        QTest::newRow("selected") << QList<int>{1, 2, 5} << QStringLiteral("Selected") << true
                                  << QList<int>{5, 2, 1} << 1;
        QTest::newRow("visible") << QList<int>{1} << QStringLiteral("Visible") << true
                                 << QList<int>{0, 5, 2, 3, 4, 1, 6, 7} << 1;
        // Closing the question gives an empty answer, so chooseRows returns false and no rows.
        QTest::newRow("question closed") << QList<int>{1} << QString() << false << QList<int>() << 1;
    }
    void rowsFollowChoiceAndScreenOrder()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QString, answer);
        QFETCH(bool, chosen);
        QFETCH(QList<int>, rows);
        QFETCH(int, asked);
        Setup s;
        // swapSections exchanges visual positions 1 and 5, so the screen reads 0, 5, 2, 3, 4, 1,
        // 6, 7.
        s.grid->view.verticalHeader()->swapSections(1, 5);
        s.grid->selectRows(selected);
        // One queued answer for the Question box. An empty string stands for closing the box.
        Answers answers({answer});
        QList<int> got;
        QCOMPARE(ReportRun::chooseRows(s.context, &got), chosen);
        QCOMPARE(answers.seen.size(), asked);
        if (asked)
            QCOMPARE(answers.seen.first(), QStringLiteral("Question"));
        QCOMPARE(got, rows);
    }

    // Item numbers normally rise along the items and are looked up by halving; out of order they
    // come from a table. Either way a number held twice answers with its first item.
    void itemPositionsFindEveryNumber_data()
    {
        // Each row lists item numbers in item order. The expected position of a number is its
        // first index in this list.
        QTest::addColumn<QList<int>>("numbers");
        QTest::newRow("rising") << QList<int>{2, 3, 7, 10, 11};
        QTest::newRow("out of order") << QList<int>{10, 3, 7, 2, 11};
        QTest::newRow("held twice, rising") << QList<int>{2, 3, 3, 7};
        // 7 is held at positions 0 and 3 and 3 at positions 1 and 4. Lookups must give 0 and 1.
        QTest::newRow("held twice, apart") << QList<int>{7, 3, 2, 7, 3};
        QTest::newRow("one item") << QList<int>{5};
    }
    void itemPositionsFindEveryNumber()
    {
        QFETCH(QList<int>, numbers);
        Collection c;
        c.addField(CDataFile::ET_STRING, QStringLiteral("Title"), QStringLiteral("title"));
        for (int number : numbers)
            c.addItem()->number = number;
        // Built once from the data file's items, then queried without changing them.
        const ReportRun::ItemPositions positions(c.data.get());
        // Probes include numbers some tables lack, such as 0, 1, 4 and 12. These must give the
        // default -1, as indexOf does.
        for (int number : {0, 1, 2, 3, 4, 5, 7, 10, 11, 12})
            QCOMPARE(positions.value(number, -1), numbers.indexOf(number));
    }

    void tableHtmlFollowsTheGrid()
    {
        Setup s;
        QTextDocument document;
        QString html;
        // Only items 3 and 7 are rendered, in that order.
        QVERIFY(PdfListReport::buildHtml(s.c.data.get(), &s.grid->view, {3, 7}, &document, &html, nullptr,
                                         nullptr));
        // Headers follow the screen order and leave out the hidden Secret column. Item 3 has no
        // thumbnails, so its Picture cell is empty.
        const QString expected = QStringLiteral(
            "<head><style type=\"text/css\">\r\ntd {\r\npadding: 4px 4px 4px 4px; }\r\nth {\r\n"
            "padding: 4px 4px 4px 4px; } </style> </head> <body> <table rules=\"all\" border=\"1\"> <thead>"
            "<tr><th>Price</th><th>Title</th><th>Picture</th><th>Rating</th></tr></thead><tbody>"
            "<tr><td>30.5</td><td>&nbsp;</td><td></td><td>&#9734;</td></tr>"
            "<tr><td>70.5</td><td>Coin 7</td><td>"
            "<img border=\"1\" width=\"40\" height=\"30\" src=\"mydata://i70.jpg\" />"
            "<img border=\"1\" width=\"40\" height=\"30\" src=\"mydata://i71.jpg\" />"
            "</td><td>&#9734;&#9734;&#9734;</td></tr></tbody></table>");
        QCOMPARE(html, expected);
        // Each thumbnail is added to the document as an image resource under the same mydata URL
        // the img tag names.
        const QImage resource =
            document.resource(QTextDocument::ImageResource, QUrl(QStringLiteral("mydata://i71.jpg"))).value<QImage>();
        // 80x60 is half the 160x120 source, while the tag draws it at 40x30.
        QCOMPARE(resource.size(), QSize(80, 60));
    }

    void valuesAreTextNotMarkup()
    {
        Setup s;
        const QString evil = QStringLiteral("<img src=\"/etc/passwd\">&amp;");
        // Column 0 of the model is logical column 0, the Title of item 0.
        s.grid->model.item(0, 0)->setText(evil);
        s.grid->model.horizontalHeaderItem(0)->setText(QStringLiteral("<b>T</b>"));
        QTextDocument document;
        QString html;
        QVERIFY(PdfListReport::buildHtml(s.c.data.get(), &s.grid->view, {0}, &document, &html, nullptr, nullptr));
        // The cell text must be escaped, so no live img element appears in the HTML.
        QVERIFY(!html.contains(QStringLiteral("<img src=\"/etc")));
        document.setHtml(html);
        // After parsing, the literal strings survive as text, showing both cell values and header
        // labels are escaped.
        QVERIFY(document.toPlainText().contains(evil));
        QVERIFY(document.toPlainText().contains(QStringLiteral("<b>T</b>")));
    }

    void emptyGridGivesHeaderOnly()
    {
        Setup s;
        // Clearing the model's rows leaves the columns and their headers in place.
        s.grid->model.setRowCount(0);
        QTextDocument document;
        QString html;
        QVERIFY(PdfListReport::buildHtml(s.c.data.get(), &s.grid->view, {}, &document, &html, nullptr, nullptr));
        QVERIFY(html.endsWith(QStringLiteral("</tr></thead><tbody></tbody></table>")));
    }

    void reportWritesPdfAndOpensIt_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        // A name without a suffix gains .pdf, and any existing suffix is kept as chosen.
        QTest::newRow("no suffix") << QStringLiteral("list") << QStringLiteral("list.pdf");
        QTest::newRow("other suffix kept") << QStringLiteral("list.txt") << QStringLiteral("list.txt");
    }
    void reportWritesPdfAndOpensIt()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        Setup s;
        // The selection makes the Question box appear. Answering Visible then writes all eight
        // items in screen order anyway.
        s.grid->selectRows({7, 0});
        // Visible answers the Question box and Ok accepts the margins.
        Answers answers({QStringLiteral("Visible"), QStringLiteral("Ok")});
        answers.saveAs(s.c.folders.path(chosen));
        UrlCatcher catcher;
        QTextDocument* document = new QTextDocument; // a previous run's document goes
        // The document pointer is passed by address so the run can delete it and leave it null.
        PdfListReport::genPDFReport(s.context, &document);
        QCOMPARE(answers.seen, (QStringList{QStringLiteral("Question"), QStringLiteral("Margin")}));
        QVERIFY(!document);
        const QString path = s.c.folders.path(written);
        QFile pdf(path);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        // Exactly one open request goes to the desktop, for the written file's path.
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(path)});

        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // scripts/deps installs it: a missing tool is a broken set-up, not a reason to check less.
        QVERIFY2(!pdftotext.isEmpty(), "pdftotext (poppler-utils) is not installed; run scripts/deps");
        QProcess p;
        // -layout keeps each table row on one text line, so cells read left to right. "-" sends
        // the text to standard output.
        p.start(pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        // Every Secret value begins with "hidden", so any match means the hidden column was
        // written.
        QVERIFY2(!text.contains(QStringLiteral("hidden")), qPrintable(text));
        // Grid order: rows top to bottom, columns as moved on screen.
        int at = 0;
        // Each search starts after the previous match, so the cells must appear in this order as
        // well as exist.
        for (const QString& cell : {QStringLiteral("Price"), QStringLiteral("Title"), QStringLiteral("Rating"),
                                    QStringLiteral("0.5"), QStringLiteral("Coin 0"), QStringLiteral("10.5"),
                                    QStringLiteral("Coin 1"), QStringLiteral("70.5"), QStringLiteral("Coin 7")}) {
            const int found = text.indexOf(cell, at);
            QVERIFY2(found >= 0, qPrintable(cell + QStringLiteral(" missing or out of order in:\n") + text));
            at = found + cell.size();
        }

        // The thumbnails reach the PDF as the pictures themselves, not as stand-ins: item 7's two,
        // each at the size of its resource.
        const QString pdfimages = QStandardPaths::findExecutable(QStringLiteral("pdfimages"));
        QVERIFY2(!pdfimages.isEmpty(), "pdfimages (poppler-utils) is not installed; run scripts/deps");
        // -list prints a table of the images in the file instead of extracting them.
        p.start(pdfimages, {QStringLiteral("-list"), path});
        QVERIFY(p.waitForFinished(30000));
        QStringList sizes;
        // After two heading lines, one line per image: page, number, type, width, height, ...
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
        // Skips the two heading lines. The blank line after the final newline has too few columns
        // and is skipped too.
        for (const QString& line : lines.mid(2)) {
            // simplified() collapses the padding spaces, so column 3 is the width and column 4 the
            // height.
            const QStringList columns = line.simplified().split(QLatin1Char(' '));
            if (columns.size() > 4)
                sizes << columns.at(3) + QLatin1Char('x') + columns.at(4);
        }
        // Only item 7's two thumbnails are embedded, each at its 80x60 resource size, not the
        // 40x30 size drawn.
        QCOMPARE(sizes, (QStringList{QStringLiteral("80x60"), QStringLiteral("80x60")}));
    }

    void runsEndingWithoutFile_data()
    {
        QTest::addColumn<QStringList>("answers");
        // With a selection the Question box is asked first. Without one the run goes straight to
        // the Margin box.
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("documentKept");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("selection question closed")
            << QStringList{QString()} << true << true << QStringList{QStringLiteral("Question")};
        QTest::newRow("margins declined")
            << QStringList{QStringLiteral("Cancel")} << false << true << QStringList{QStringLiteral("Margin")};
        // An empty answer closes the box, which ends the run just as declining does.
        QTest::newRow("margins closed") << QStringList{QString()} << false << true
                                        << QStringList{QStringLiteral("Margin")};
    }
    void runsEndingWithoutFile()
    {
        QFETCH(QStringList, answers);
        QFETCH(bool, selection);
        QFETCH(bool, documentKept);
        QFETCH(QStringList, boxes);
        Setup s;
        if (selection)
            s.grid->selectRows({1});
        Answers a(answers);
        a.saveAs(s.c.folders.path(QStringLiteral("out.pdf")));
        UrlCatcher catcher;
        QTextDocument* document = nullptr;
        PdfListReport::genPDFReport(s.context, &document);
        QCOMPARE(a.seen, boxes);
        // None of these endings writes the file or asks the desktop to open anything.
        QVERIFY(!QFile::exists(s.c.folders.path(QStringLiteral("out.pdf"))));
        QVERIFY(catcher.urls.isEmpty());
        // In every row the run leaves a document behind, and this test deletes it.
        QCOMPARE(document != nullptr, documentKept);
        delete document;
    }

    void noFileChosenDoesNothing()
    {
        Setup s;
        Answers a({});
        // An empty save path ends the run before any box or document is created.
        a.saveAs(QString());
        QTextDocument* document = nullptr;
        PdfListReport::genPDFReport(s.context, &document);
        QVERIFY(a.seen.isEmpty());
        QVERIFY(!document);
    }

    void refusedMarginsEndWithError()
    {
        Setup s;
        // The margin setting is made wider than the page so that the page setup refuses it.
        s.c.settings->printMarginLeft = 400; // wider than the page
        Answers a({QStringLiteral("Ok"), QStringLiteral("Ok")});
        a.saveAs(s.c.folders.path(QStringLiteral("wide.pdf")));
        QTextDocument* document = nullptr;
        PdfListReport::genPDFReport(s.context, &document);
        // The Margin box is accepted and then an Error box is shown. No file is written and no
        // document is left.
        QCOMPARE(a.seen, (QStringList{QStringLiteral("Margin"), QStringLiteral("Error")}));
        QVERIFY(!QFile::exists(s.c.folders.path(QStringLiteral("wide.pdf"))));
        QVERIFY(!document);
    }

    void cancelLeavesNoFileAndNextRunStartsClear()
    {
        Setup s;
        Answers a({QStringLiteral("Ok")});
        a.saveAs(s.c.folders.path(QStringLiteral("stopped.pdf")));
        // The click arrives while the rows are being processed.
        QTimer::singleShot(0, [] {
            auto* progress = qobject_cast<CProgressDialog*>(QApplication::activeModalWidget());
            if (!progress)
                return;
            for (QPushButton* b : progress->findChildren<QPushButton*>())
                if (b != progress->cancelButton)
                    b->click();
        });
        QTextDocument* document = nullptr;
        PdfListReport::genPDFReport(s.context, &document);
        QVERIFY(s.sink.stop);
        // The cancel ends the run before the Margin box appears.
        QVERIFY(a.seen.isEmpty());
        QVERIFY(!document);
        QVERIFY(!QFile::exists(s.c.folders.path(QStringLiteral("stopped.pdf"))));

        UrlCatcher catcher;
        // The queued Ok was not used by the first run, so this second run gets it. Its stop flag
        // starts cleared even though the first run left it set.
        PdfListReport::genPDFReport(s.context, &document);
        QVERIFY(!s.sink.stop);
        QVERIFY(QFile::exists(s.c.folders.path(QStringLiteral("stopped.pdf"))));
    }

    // A run that does not complete never costs the user the file of that name, and leaves
    // nothing beside it; the message names the file and the system's reason. Without its
    // thumbnails and rating stars the list's PDF (about 15 KB) waits in the file's buffer until the
    // flush that finishes the file, which a full disk then refuses.
    void failedWriteKeepsTheOlderFile_data()
    {
        QTest::addColumn<int>("cause");
        QTest::addColumn<bool>("textOnly");
        // Bytes the FillingDisk cause allows before writing fails. 8192 lets part of the file be
        // written first.
        QTest::addColumn<qint64>("room");
        QTest::addColumn<QString>("reason");
        const QString denied = QStringLiteral("Permission denied");
        const QString full = QStringLiteral("No space left on device");
        QTest::newRow("read-only folder") << int(ZRTest::FailingFolder::ReadOnly) << false << qint64(0) << denied;
        QTest::newRow("full disk") << int(ZRTest::FailingFolder::FullDisk) << false << qint64(0) << full;
        QTest::newRow("full disk, text only") << int(ZRTest::FailingFolder::FullDisk) << true << qint64(0) << full;
        QTest::newRow("disk filling midway") << int(ZRTest::FailingFolder::FillingDisk) << false << qint64(8192) << full;
    }
    void failedWriteKeepsTheOlderFile()
    {
        QFETCH(int, cause);
        QFETCH(bool, textOnly);
        QFETCH(qint64, room);
        QFETCH(QString, reason);
        Setup s;
        if (textOnly) {
            // Hides logical columns 1 (thumb) and 2 (rating), leaving a text-only table.
            s.grid->view.setColumnHidden(1, true);
            s.grid->view.setColumnHidden(2, true);
        }
        const QString folder = s.c.folders.path(QStringLiteral("out"));
        ZRTest::FailingFolder failing(folder, ZRTest::FailingFolder::Cause(cause), room);
        const QString path = folder + QStringLiteral("/list.pdf");
        // The older file is written before the folder is blocked, so it already exists when the
        // run fails.
        writeBytes(path, olderPdf);
        if (!failing.block())
            QSKIP("the failing folder cannot be made here");
        Answers a({QStringLiteral("Ok"), QStringLiteral("Ok")});
        a.saveAs(path);
        UrlCatcher catcher;
        QTextDocument* document = nullptr;
        PdfListReport::genPDFReport(s.context, &document);
        QCOMPARE(a.seen, (QStringList{QStringLiteral("Margin"), QStringLiteral("Error")}));
        // The Error text joins "Can't create file!", the path as duPathForMessage formats it and
        // the system's reason with CRLF.
        QCOMPARE(a.texts.last(), QStringLiteral("Can't create file!\r\n%1\r\n%2").arg(duPathForMessage(path), reason));
        QCOMPARE(bytesOf(path), olderPdf);
        // Only list.pdf remains, so no partial or temporary file is left beside it.
        QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("list.pdf")});
        QVERIFY(catcher.urls.isEmpty());
        QVERIFY(!document);
    }

    // Five thousand rows: the pages are written with the progress moving, and Cancel during the
    // writing ends the run at once, the older file as it was and nothing beside it.
    void longListWritesWithProgressAndCancels()
    {
        Collection c;
        const int title = c.addField(CDataFile::ET_STRING, QStringLiteral("Title"), QStringLiteral("title"));
        const int year = c.addField(CDataFile::ET_INTEGER, QStringLiteral("Year"), QStringLiteral("year"));
        const int notes = c.addField(CDataFile::ET_TEXT, QStringLiteral("Notes"), QStringLiteral("notes"));
        for (int i = 0; i < 5000; ++i) {
            CDataFile::slinedata* item = c.addItem();
            c.value<QString>(item, title) = QStringLiteral("Crowned Lion Shilling %1").arg(i);
            // Keeps every year within 1800 to 1999.
            c.value<int>(item, year) = 1800 + i % 200;
            c.value<QString>(item, notes) = QStringLiteral("A note of some length about coin %1").arg(i);
        }
        Grid grid(c.data.get(), {title, year, notes});
        StopSink sink;
        CReportContext context;
        context.collection = c.data.get();
        context.settings = c.settings.get();
        context.grid = &grid.view;
        context.stopReceiver = &sink;
        context.stopSlot = SLOT(onStopReport());
        context.stopReport = &sink.stop;
        const QString path = c.folders.path(QStringLiteral("out/list.pdf"));
        QDir().mkpath(QFileInfo(path).path());
        writeBytes(path, olderPdf);
        // With no selection no Question is asked, so the one Ok answers the Margin box.
        Answers a({QStringLiteral("Ok")});
        a.saveAs(path);

        // The writing follows the rows (a fifth of the bar): Cancel comes when it is under way. The
        // bar is watched on after it: the run ends at once, so it moves no further.
        QList<int> writing;
        // Both values stay -1 until Cancel is clicked and the bar is sampled after it.
        int atCancel = -1;
        int afterCancel = -1;
        QTimer clicker;
        // An interval of 0 fires on each pass of the event loop, sampling the bar while the run
        // processes events.
        clicker.setInterval(0);
        connect(&clicker, &QTimer::timeout, [&] {
            auto* progress = qobject_cast<CProgressDialog*>(QApplication::activeModalWidget());
            // Waits for the Margin box, so that every value sampled belongs to the run proper.
            if (!progress || a.seen.isEmpty())
                return;
            const int value = progress->bar->value();
            // After Cancel only the highest value seen is kept, to check the bar stopped.
            if (atCancel >= 0) {
                afterCancel = qMax(afterCancel, value);
                return;
            }
            // Values above 20 lie in the writing part of the bar. Each new distinct value is
            // recorded.
            if (value > 20 && (writing.isEmpty() || writing.last() != value))
                writing << value;
            // Cancel is clicked only after three distinct writing values, proving the bar moved
            // while pages were written.
            if (writing.size() < 3)
                return;
            atCancel = value;
            for (QPushButton* b : progress->findChildren<QPushButton*>())
                if (b != progress->cancelButton)
                    b->click();
        });
        clicker.start();
        QTextDocument* document = nullptr;
        PdfListReport::genPDFReport(context, &document);
        clicker.stop();
        QVERIFY2(atCancel >= 0, "the writing showed no progress");
        // afterCancel stays -1 when no sample follows Cancel, which still passes.
        QVERIFY2(afterCancel <= atCancel,
                 qPrintable(QStringLiteral("the bar went from %1 to %2 after Cancel").arg(atCancel).arg(afterCancel)));
        // The writing never reached the end of the bar.
        QVERIFY(writing.last() < 100);
        QVERIFY(sink.stop);
        QCOMPARE(bytesOf(path), olderPdf);
        QCOMPARE(entriesOf(QFileInfo(path).path()), QStringList{QStringLiteral("list.pdf")});
        QVERIFY(!document);
    }

    // Every page shows the header row and its columns where the first page has them, and every
    // row is printed once.
    void pagesShareTheHeaderAndColumns()
    {
        Collection c;
        const int title = c.addField(CDataFile::ET_STRING, QStringLiteral("Title"), QStringLiteral("title"));
        const int notes = c.addField(CDataFile::ET_TEXT, QStringLiteral("Notes"), QStringLiteral("notes"));
        for (int i = 0; i < 400; ++i) {
            CDataFile::slinedata* item = c.addItem();
            // Pads to three digits, for example 7 gives Row007. Every name is then one word and
            // sorts in row order.
            c.value<QString>(item, title) = QStringLiteral("Row%1").arg(i, 3, 10, QLatin1Char('0'));
            // Now and then a note long enough to wrap, so that rows differ in height.
            c.value<QString>(item, notes) = i % 7 ? QStringLiteral("short") : QString(60, QLatin1Char('w')) + QLatin1Char(' ') + QString(60, QLatin1Char('w'));
        }
        Grid grid(c.data.get(), {title, notes});
        CReportContext context;
        context.collection = c.data.get();
        context.settings = c.settings.get();
        context.grid = &grid.view;
        const QString path = c.folders.path(QStringLiteral("pages.pdf"));
        Answers a({QStringLiteral("Ok")});
        a.saveAs(path);
        UrlCatcher catcher;
        QTextDocument* document = nullptr;
        PdfListReport::genPDFReport(context, &document);
        QCOMPARE(catcher.urls.size(), 1);

        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        QVERIFY2(!tool.isEmpty(), "pdftotext (poppler-utils) is not installed; run scripts/deps");
        QProcess p;
        // -bbox prints each word as a <word> element with its coordinates and starts each page
        // with a <page element.
        p.start(tool, {QStringLiteral("-bbox"), path, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(60000));
        const QString boxes = QString::fromUtf8(p.readAllStandardOutput());
        // Each page: where its words "Title" and "Notes" and its first row's name stand.
        const QRegularExpression word(QStringLiteral("<page |xMin=\"([\\d.]+)\"[^>]*>([^<]*)</word>"));
        QStringList rows;
        QList<double> titleX;
        QList<double> notesX;
        QList<double> rowX;
        int pages = 0;
        for (auto m = word.globalMatch(boxes); m.hasNext();) {
            const QRegularExpressionMatch w = m.next();
            if (w.captured(0).startsWith(QLatin1String("<page"))) {
                ++pages;
                continue;
            }
            const double x = w.captured(1).toDouble();
            const QString text = w.captured(2);
            // "Title" and "Notes" occur only in the header, since rows hold RowNNN, "short" or
            // runs of w.
            if (text == QLatin1String("Title"))
                titleX << x;
            else if (text == QLatin1String("Notes"))
                notesX << x;
            else if (text.startsWith(QLatin1String("Row"))) {
                rows << text;
                rowX << x;
            }
        }
        // More than three pages ensure the header and columns are really compared across page
        // breaks.
        QVERIFY(pages > 3);
        // One Title and one Notes per page means the header row repeats on every page.
        QCOMPARE(titleX.size(), pages);
        QCOMPARE(notesX.size(), pages);
        for (int i = 1; i < pages; ++i) {
            // Within half a point of the first page's position.
            QVERIFY(qAbs(titleX[i] - titleX[0]) < 0.5);
            QVERIFY(qAbs(notesX[i] - notesX[0]) < 0.5);
        }
        // Row names start at the same x on every page, so the column does not shift.
        for (double x : qAsConst(rowX))
            QVERIFY(qAbs(x - rowX.first()) < 0.5);
        QCOMPARE(rows.size(), 400);
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(rows[i], QStringLiteral("Row%1").arg(i, 3, 10, QLatin1Char('0')));
        delete document;
    }

    void previewPrintsOnlyWithDocument()
    {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        QTemporaryDir dir;
        printer.setOutputFileName(dir.filePath(QStringLiteral("p.pdf")));
        // Without a document nothing is printed, so no file is created.
        PdfListReport::printReportPreview(nullptr, &printer);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("p.pdf"))));
        QTextDocument document;
        document.setHtml(QStringLiteral("<p>x</p>"));
        PdfListReport::printReportPreview(&document, &printer);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("p.pdf"))));
    }
};

// QTEST_MAIN creates the application and runs each private slot in turn. The .moc include supplies
// the meta-object code for the Q_OBJECT classes declared in this file.
QTEST_MAIN(tst_ListReport)
#include "tst_listreport.moc"
