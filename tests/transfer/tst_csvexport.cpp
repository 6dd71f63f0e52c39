/*
 * Tests the CSV export from its cell texts up to the files it leaves on disk. exportCellText is
 * checked per field type; runExport is driven through the Seam, which answers the options dialog,
 * the file chooser and the message boxes, while Setup supplies a collection with the Penny and
 * Plain items and a CReportContext pointing at it. The cases cover byte-exact output per
 * ExportScope, readback by a Python CSV reader for every delimiter and encoding, picture copies
 * beside the file, runs that end without a choice, a cancel midway, and failed writes, each judged
 * by the messages noted and the files left behind.
 */
#include "cprogressdialog.h"
#include "csvfixture.h"
#include "csvtransfer.h"
#include "diskutils.h"
#include "failingfolder.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace CsvFixture;

namespace {

// Receives the export's stop through stopSlot; the same flag is given to the export as
// context.stopReport, so the test can see afterwards whether the run was stopped.
class StopSink : public QObject
{
    Q_OBJECT
public:
    bool stop = false;
public slots:
    void onStopReport() { stop = true; }
};

// The context points at members of this struct, so a Setup must outlive each runExport;
// context.grid is left unset unless a test supplies a view.
struct Setup {
    Collection c;
    StopSink sink;
    CReportContext context;
    Setup()
    {
        c.addTwoItems();
        context.collection = c.data.get();
        context.settings = c.settings.get();
        context.stopReceiver = &sink;
        context.stopSlot = SLOT(onStopReport());
        context.stopReport = &sink.stop;
    }
    // Paths inside the fixture's test folders.
    QString file(const QString& name) const { return c.folders.path(name); }
};

// The black star U+2605, written once per rating point when RatingMarks::Stars is chosen.
const QString star(QChar(0x2605));

// The first header row holds the field ids in field order, the second the titles.
QStringList headerIds()
{
    return {"title", "thumb", "price", "count", "bought", "notes", "pictures", "kind", "country", "tags", "rating",
            "authors", "total", "place", "time"};
}
QStringList headerTitles()
{
    return {"Title", "Picture", "Price", "Count", "Bought", "Notes", "Pictures", "Kind", "Country", "Tags", "Rating",
            "Authors", "Total", "Place", "Time"};
}
// What a CSV reader should give back for Penny: Bought 2020-03-07 reads "03/07/2020", Time 13h45
// reads "13:45", the tag values 0, 7 and 2 give "Red; Blue; " (7 names none of the three tags),
// rating 3 gives the mark three times, and the picture, pictures and authors cells are empty.
QStringList pennyCells(const QString& mark)
{
    return {"Penny \"old\", 1901", "", "1234567", "-5", "03/07/2020", "line1\nline2\r\nend;\t", "", "Coins",
            QStringLiteral("\u041c\u0438\u0440"), "Red; Blue; ", mark.repeated(3), "", "2.5", "-33.86; 151.2", "13:45"};
}
// Plain: Bought and Time of -1 and rating 0 give empty cells, while Total still shows 0 and Place
// "0; 0".
QStringList plainCells()
{
    return {"\"", "", "0.1", "0", "", "", "", "", "", "", "", "", "0", "0; 0", ""};
}

// Rows as written by hand, so that a fault in the quoting shows in the comparison.
QByteArray pennyRow(const QString& mark)
{
    // Every cell is quoted, inner quotes are doubled, line breaks and tabs stay inside the quotes,
    // rows end in CRLF and the bytes are UTF-8.
    return QStringLiteral("\"Penny \"\"old\"\", 1901\",\"\",\"1234567\",\"-5\",\"03/07/2020\",\"line1\nline2\r\nend;\t\","
                          "\"\",\"Coins\",\"\u041c\u0438\u0440\",\"Red; Blue; \",\"%1\",\"\",\"2.5\",\"-33.86; 151.2\","
                          "\"13:45\"\r\n")
        .arg(mark.repeated(3))
        .toUtf8();
}
// A title of one quote character becomes four: the opening quote, the doubled quote and the
// closing quote.
const QByteArray plainRow = "\"\"\"\",\"\",\"0.1\",\"0\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"0\",\"0; 0\",\"\"\r\n";
// Third has only its title set, so its other cells show the template item's defaults: 01/01/2000,
// 00:00 and one rating mark.
QByteArray thirdRow(const QString& mark)
{
    return QStringLiteral("\"Third\",\"\",\"0\",\"0\",\"01/01/2000\",\"\",\"\",\"\",\"\",\"\",\"%1\",\"\",\"0\",\"0; 0\","
                          "\"00:00\"\r\n")
        .arg(mark)
        .toUtf8();
}
// Both header rows are quoted and end in CRLF like the item rows.
const QByteArray headerRows = "\"title\",\"thumb\",\"price\",\"count\",\"bought\",\"notes\",\"pictures\",\"kind\","
                              "\"country\",\"tags\",\"rating\",\"authors\",\"total\",\"place\",\"time\"\r\n"
                              "\"Title\",\"Picture\",\"Price\",\"Count\",\"Bought\",\"Notes\",\"Pictures\",\"Kind\","
                              "\"Country\",\"Tags\",\"Rating\",\"Authors\",\"Total\",\"Place\",\"Time\"\r\n";

// Keeps files from growing past `bytes` while it lives, as a full disk would.
struct FileSizeLimit {
    // Holds the limit found at construction, which the destructor puts back.
    rlimit saved{};
    explicit FileSizeLimit(rlim_t bytes)
    {
        // With SIGXFSZ ignored, a write past the limit fails with "File too large" instead of
        // ending the test process.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        // Only the soft limit is lowered; the hard limit stays, so the saved value can be
        // restored.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }
};

} // namespace

class tst_CsvExport : public QObject
{
    Q_OBJECT
private slots:
    // The cancel tests stop at a known row: the export looks at Cancel after every row.
    void initTestCase() { CsvTransfer::exportEventInterval = 0; }
    // Runs before every test so that settings and paths use QStandardPaths test locations.
    void init() { QStandardPaths::setTestModeEnabled(true); }

    void cellTextByType_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("stars");
        QTest::addColumn<QString>("expected");
        QTest::newRow("number plain") << int(Price) << QVariant(1234.5) << false << "1234.5";
        QTest::newRow("number large, no exponent") << int(Price) << QVariant(1234567.0) << false << "1234567";
        QTest::newRow("number negative") << int(Price) << QVariant(-5.0) << false << "-5";
        // 0.1 + 0.2 needs 17 significant digits to read back as the same double, so the text must
        // not be rounded.
        QTest::newRow("number needing all digits") << int(Price) << QVariant(0.1 + 0.2) << false << "0.30000000000000004";
        QTest::newRow("integer negative") << int(Count) << QVariant(-42) << false << "-42";
        QTest::newRow("date") << int(Bought) << QVariant(packedDate(2020, 3, 7)) << false << "03/07/2020";
        // A zero month and day are written as "-", giving "-/-/2020".
        QTest::newRow("date, year only") << int(Bought) << QVariant(packedDate(2020, 0, 0)) << false << "-/-/2020";
        QTest::newRow("no date") << int(Bought) << QVariant(-1) << false << "";
        QTest::newRow("rating asterisks") << int(Rating) << QVariant(3) << false << "***";
        QTest::newRow("rating stars") << int(Rating) << QVariant(3) << true << star.repeated(3);
        QTest::newRow("rating zero") << int(Rating) << QVariant(0) << true << "";
        QTest::newRow("rating negative") << int(Rating) << QVariant(-2) << false << "";
        // The mark count is capped: a rating of 2000000000 yields 100 asterisks.
        QTest::newRow("rating forged huge") << int(Rating) << QVariant(2000000000) << false << QString(100, '*');
        // Hour 9, minute 5, second 59: the seconds are not written, giving "09:05".
        QTest::newRow("time") << int(Time) << QVariant(9 * 65536 + 5 * 256 + 59) << false << "09:05";
        QTest::newRow("time invalid") << int(Time) << QVariant(25 * 65536) << false << "";
    }
    void cellTextByType()
    {
        QFETCH(int, field);
        QFETCH(QVariant, value);
        QFETCH(bool, stars);
        QFETCH(QString, expected);
        Collection c;
        CDataFile::slinedata* item = c.addItem();
        // Price is the only field here stored as a double; the others hold ints.
        if (field == Price)
            c.value<double>(item, field) = value.toDouble();
        else
            c.value<int>(item, field) = value.toInt();
        const auto marks = stars ? CsvTransfer::RatingMarks::Stars : CsvTransfer::RatingMarks::Asterisks;
        QCOMPARE(CsvTransfer::exportCellText(c.data.get(), item, field, marks, nullptr), expected);
    }

    void goldenBytes_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("count");
        // Grid rows Penny, Plain, Third with Third moved to the top and Plain's row pointing at
        // an item that no longer exists.
        QTest::newRow("all items: stored order, asterisks, every item")
            << int(CsvTransfer::ExportScope::AllItems) << QList<int>()
            << headerRows + pennyRow("*") + plainRow + thirdRow("*") << 3;
        // Third is first on screen, and Plain's row is dropped because it names no item, leaving 2
        // items.
        QTest::newRow("visible: screen order, stars, lost row skipped")
            << int(CsvTransfer::ExportScope::VisibleRows) << QList<int>() << headerRows + thirdRow(star) + pennyRow(star)
            << 2;
        // Rows 0 and 1 are Penny and Plain's lost row, so only Penny is written.
        QTest::newRow("selected: only the selected rows")
            << int(CsvTransfer::ExportScope::SelectedRows) << QList<int>{0, 1} << headerRows + pennyRow(star) << 1;
        QTest::newRow("selected, nothing selected: header rows only")
            << int(CsvTransfer::ExportScope::SelectedRows) << QList<int>() << headerRows << 0;
    }
    void goldenBytes()
    {
        QFETCH(int, scope);
        QFETCH(QList<int>, selected);
        QFETCH(QByteArray, expected);
        QFETCH(int, count);
        Setup s;
        CDataFile::slinedata* third = s.c.addItem();
        s.c.value<QString>(third, Title) = QStringLiteral("Third");
        ReportFixture::Grid grid(s.c.data.get(), {Title, Price});
        // Column 0 of Plain's row now carries 999 as its item link.
        grid.model.item(1, 0)->setData(999, Qt::UserRole);
        // Only the view's order changes: visual row 2, Third, moves to the top while the model
        // keeps Penny, Plain, Third.
        grid.view.verticalHeader()->moveSection(2, 0);
        grid.selectRows(selected);
        // The scopes that follow the grid read their rows from this view.
        s.context.grid = &grid.view;

        Seam seam;
        seam.path = s.file(QStringLiteral("out"));
        CsvTransfer::runExport(s.context, CsvTransfer::ExportScope(scope));
        // Each run opens the options dialog exactly once.
        QCOMPARE(seam.optionDialogs, 1);
        // No suffix: ".csv" is added.
        QCOMPARE(readAll(seam.path + QStringLiteral(".csv")), expected);
        // The end says how many items went where, as the import does.
        QCOMPARE(seam.messages, QStringList{QStringLiteral("Export: %1 items exported to\r\n%2")
                                                .arg(count)
                                                .arg(duPathForMessage(seam.path + QStringLiteral(".csv")))});
    }

    void pythonReadsItBack_data()
    {
        QTest::addColumn<int>("delimiterIndex");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("pythonCodec");
        // Three delimiters times three encodings give nine rows; the delimiter index matches the
        // export dialog's order ",", ";" and Tab.
        const QStringList delimiters{",", ";", "\t"};
        const QStringList codecs{"UTF-8", "UTF-16", "Windows-1251"};
        const QStringList pythonCodecs{"utf-8", "utf-16", "cp1251"};
        for (int d = 0; d < delimiters.size(); ++d) {
            for (int e = 0; e < codecs.size(); ++e) {
                const QString name = QStringLiteral("%1 %2").arg(d == 2 ? QStringLiteral("tab") : delimiters[d], codecs[e]);
                QTest::newRow(qPrintable(name)) << d << delimiters[d] << codecs[e] << pythonCodecs[e];
            }
        }
    }
    void pythonReadsItBack()
    {
        QFETCH(int, delimiterIndex);
        QFETCH(QString, delimiter);
        QFETCH(QString, codec);
        QFETCH(QString, pythonCodec);
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        // scripts/deps installs it: a missing tool is a broken set-up, not a reason to check less.
        QVERIFY2(!python.isEmpty(), "python3 is not installed; run scripts/deps");
        Setup s;
        Seam seam;
        seam.delimiterIndex = delimiterIndex;
        seam.codecName = codec;
        seam.path = s.file(QStringLiteral("out.txt"));
        CsvTransfer::runExport(s.context, CsvTransfer::ExportScope::AllItems);

        QProcess reader;
        // The script gets the file, the encoding in Python's spelling and the delimiter; its
        // standard output is parsed as a JSON array of rows of strings.
        reader.start(python, {qEnvironmentVariable("ZR_TESTDATA_DIR") + QStringLiteral("/transfer/csvreadback.py"),
                              seam.path, pythonCodec, delimiter});
        // Waits up to 30 seconds for the reader.
        QVERIFY(reader.waitForFinished(30000));
        QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
        const QJsonArray rows = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
        // A chosen name that already has a suffix ("out.txt") is used as it is; AllItems writes
        // asterisks, so Penny's rating reads "***".
        const QList<QStringList> expected{headerIds(), headerTitles(), pennyCells("*"), plainCells()};
        QCOMPARE(rows.size(), expected.size());
        for (int r = 0; r < rows.size(); ++r) {
            QStringList cells;
            for (const QJsonValue& cell : rows[r].toArray())
                cells << cell.toString();
            QCOMPARE(cells, expected[r]);
        }
    }

    void picturesCopiedBesideTheFileNeverReplaced()
    {
        Setup s;
        s.c.storeImage(161, Qt::red);
        s.c.storeImage(162, Qt::blue);
        // Ids 161 and 162 are 0xa1 and 0xa2, so the copies are named img000000a1.jpg and
        // img000000a2.jpg.
        s.c.value<CDataFile::SDTImageList>(s.c.data->doc.items[0], Pictures).images = {{161, "a.jpg"}, {162, "b.jpg"}};
        QDir().mkpath(s.file(QStringLiteral("out")));
        const QString kept = s.file(QStringLiteral("out/img000000a2.jpg"));
        // A file already stands under the second picture's name.
        writeAll(kept, "already here");

        Seam seam;
        seam.path = s.file(QStringLiteral("out/list.txt"));
        CsvTransfer::runExport(s.context, CsvTransfer::ExportScope::AllItems);
        const QByteArray written = readAll(seam.path);
        // The pictures cell lists both names, each followed by CRLF, inside one quoted cell.
        QVERIFY2(written.contains(",\"img000000a1.jpg\r\nimg000000a2.jpg\r\n\","), written.constData());
        QCOMPARE(readAll(s.file(QStringLiteral("out/img000000a1.jpg"))),
                 readAll(s.c.storage->getNamebyID(161, false)));
        // The file that stood there before keeps its content even though the cell names it.
        QCOMPARE(readAll(kept), QByteArray("already here"));
    }

    void endsQuietlyWithoutChoice_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("choosers");
        // Closing the options never reaches the file chooser; with Ok the chooser is asked once
        // and gets back the Seam's empty path.
        QTest::newRow("options closed") << false << 0;
        QTest::newRow("no file chosen") << true << 1;
    }
    void endsQuietlyWithoutChoice()
    {
        QFETCH(bool, confirm);
        QFETCH(int, choosers);
        Setup s;
        Seam seam;
        seam.confirm = confirm;
        CsvTransfer::runExport(s.context, CsvTransfer::ExportScope::AllItems);
        QCOMPARE(seam.fileChoosers, choosers);
        QCOMPARE(seam.messages, QStringList());
        // Neither way leaves a .csv file behind.
        QCOMPARE(QDir(s.c.folders.root()).entryList({"*.csv"}, QDir::Files), QStringList());
    }

    void cancelAfterThirdOfTenKeepsFourRows()
    {
        Setup s;
        // Eight added items plus Penny and Plain make ten.
        for (int i = 0; i < 8; ++i)
            s.c.addItem();
        QCOMPARE(s.c.data->doc.items.size(), 10);
        bool clicked = false;
        QTimer poll;
        poll.setInterval(0);
        // Runs from the event loop the export yields to after every row; once the progress bar
        // reaches 30, three rows of ten, it clicks each push button of the dialog except the one
        // held in cancelButton, and only once.
        connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* progress = qobject_cast<CProgressDialog*>(w);
                if (clicked || !progress || !progress->isVisible() || progress->bar->value() < 30)
                    continue;
                clicked = true;
                for (QPushButton* button : progress->findChildren<QPushButton*>()) {
                    if (button != progress->cancelButton)
                        button->click();
                }
            }
        });
        poll.start();
        Seam seam;
        seam.path = s.file(QStringLiteral("stopped.csv"));
        CsvTransfer::runExport(s.context, CsvTransfer::ExportScope::AllItems);
        QVERIFY(clicked);
        QVERIFY(s.sink.stop);
        // Count CRLFs followed by a quote: 2 header rows plus 4 item rows make 6 row starts, less
        // 1 because the first row has no CRLF before it. Penny's inner CRLF is followed by "end",
        // not a quote, so it is not counted.
        QCOMPARE(readAll(seam.path).count("\r\n\""), 2 + 4 - 1);
        // The file ends with a whole row, not a cut one.
        QVERIFY(readAll(seam.path).endsWith("\r\n"));
        QCOMPARE(seam.messages, QStringList{QStringLiteral("Export: 4 items exported to\r\n%1\r\nThe export was stopped.")
                                                .arg(duPathForMessage(seam.path))});
    }

    // The message names the file and the system's reason.
    void failedWritesReportAndKeepTheOldFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
        const QString full = QStringLiteral("No space left on device");
        // The missing folder gets no FailingFolder and no older file; "limit" uses FileSizeLimit
        // on a plain folder.
        QTest::newRow("folder missing") << QStringLiteral("missing/out.csv") << QString()
                                        << QStringLiteral("No such file or directory");
        QTest::newRow("disk full after the open") << QStringLiteral("full.csv") << QStringLiteral("limit")
                                                  << QStringLiteral("File too large");
        QTest::newRow("read-only folder") << QStringLiteral("locked/out.csv") << QStringLiteral("read-only")
                                          << QStringLiteral("Permission denied");
        QTest::newRow("read-only disk") << QStringLiteral("disk/out.csv") << QStringLiteral("read-only disk")
                                        << QStringLiteral("Read-only file system");
        QTest::newRow("full disk") << QStringLiteral("disk/full.csv") << QStringLiteral("full") << full;
        QTest::newRow("disk filling midway") << QStringLiteral("disk/full.csv") << QStringLiteral("filling") << full;
    }
    void failedWritesReportAndKeepTheOldFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, how);
        QFETCH(QString, reason);
        Setup s;
        // Enough text to pass the limits below.
        s.c.value<QString>(s.c.data->doc.items[0], Notes) = QString(how == QLatin1String("filling") ? 200000 : 20000,
                                                                    QLatin1Char('x'));
        Seam seam;
        seam.path = s.file(name);
        std::unique_ptr<ZRTest::FailingFolder> disk;
        const QString folder = QFileInfo(seam.path).path();
        if (how == QLatin1String("filling"))
            disk.reset(new ZRTest::FailingFolder(folder, ZRTest::FailingFolder::FillingDisk, 65536));
        else if (how == QLatin1String("full"))
            disk.reset(new ZRTest::FailingFolder(folder, ZRTest::FailingFolder::FullDisk));
        else if (how == QLatin1String("read-only"))
            disk.reset(new ZRTest::FailingFolder(folder, ZRTest::FailingFolder::ReadOnly));
        else if (how == QLatin1String("read-only disk"))
            disk.reset(new ZRTest::FailingFolder(folder, ZRTest::FailingFolder::ReadOnlyDisk));
        // The older file is written before block(), since a blocked folder refuses writes.
        if (!how.isEmpty())
            writeAll(seam.path, "old content");
        if (disk && !disk->block())
            QSKIP("the failing folder cannot be made here");
        {
            // The limit lasts only for the export, so the reads and writes after it are not
            // limited.
            std::unique_ptr<FileSizeLimit> limit(how == QLatin1String("limit") ? new FileSizeLimit(4096) : nullptr);
            CsvTransfer::runExport(s.context, CsvTransfer::ExportScope::AllItems);
        }
        QCOMPARE(seam.messages, QStringList{QStringLiteral("Error: Can't create file!\r\n%1\r\n%2")
                                                .arg(duPathForMessage(seam.path), reason)});
        // The older file is left as it was; with the folder missing, readAll finds no file and
        // returns empty bytes.
        QCOMPARE(readAll(seam.path), QByteArray(how.isEmpty() ? "" : "old content"));
    }

    // The file and every picture its cells name stand beside each other, or the export fails with
    // the reason and the path, the older file as it was and none of this run's pictures left; a
    // picture that stood there before stays.
    void exportStandsWholeOrFails_data()
    {
        QTest::addColumn<int>("cause"); // a FailingFolder::Cause, -1 for a plain folder
        QTest::addColumn<int>("pictureBytes");
        QTest::addColumn<int>("notesChars");
        QTest::addColumn<bool>("pictureMissing");
        QTest::addColumn<QString>("reason"); // empty: the export stands
        const int plain = -1;
        const QString noSpace = QStringLiteral("No space left on device");
        QTest::newRow("room enough") << plain << 24000 << 100 << false << QString();
        QTest::newRow("disk full from the start") << int(ZRTest::FailingFolder::FullDisk) << 24000 << 100 << false
                                                  << noSpace;
        // Two copies fit (the second picture stood there), the third copy does not; the file is
        // still in its buffer.
        QTest::newRow("disk filling during the pictures")
            << int(ZRTest::FailingFolder::FillingDisk) << 24000 << 100 << false
            << QStringLiteral("The picture img00000130.jpg could not be copied.\r\n") + noSpace;
        // The first item's picture is copied, then its long notes fill the disk.
        QTest::newRow("disk filling during the file") << int(ZRTest::FailingFolder::FillingDisk) << 2000 << 300000
                                                      << false << noSpace;
        QTest::newRow("read-only folder") << int(ZRTest::FailingFolder::ReadOnly) << 2000 << 100 << false
                                          << QStringLiteral("Permission denied");
        QTest::newRow("picture missing from the store")
            << plain << 2000 << 100 << true
            << QStringLiteral("The picture img00000130.jpg is missing from the collection's image folder.");
    }
    void exportStandsWholeOrFails()
    {
        QFETCH(int, cause);
        QFETCH(int, pictureBytes);
        QFETCH(int, notesChars);
        QFETCH(bool, pictureMissing);
        QFETCH(QString, reason);
        Setup s;
        // Six added items plus Penny and Plain make eight, the count in the success message.
        for (int i = 0; i < 6; ++i)
            s.c.addItem();
        s.c.value<QString>(s.c.data->doc.items[0], Notes) = QString(notesChars, QLatin1Char('n'));
        // One picture on each of the first six items, 301 to 306; the copy reads bytes, not images.
        QStringList names;
        // Ids 301 to 306 are hex 12d to 132; id 304 is img00000130.jpg, the name in the failure
        // messages.
        for (int i = 0; i < 6; ++i) {
            const int id = 301 + i;
            QByteArray bytes(pictureBytes, Qt::Uninitialized);
            for (int b = 0; b < bytes.size(); ++b)
                bytes[b] = char((b * 7919 + i * 104729) >> 3);
            // For the missing-picture case the fourth picture, id 304, never reaches the store.
            if (!(pictureMissing && i == 3))
                writeAll(s.c.storage->getNamebyID(id, false), bytes);
            s.c.value<CDataFile::SDTImageList>(s.c.data->doc.items[i], Pictures).images = {{id, "p.jpg"}};
            names << QStringLiteral("img%1.jpg").arg(id, 8, 16, QLatin1Char('0'));
        }

        const QString folder = s.file(QStringLiteral("out"));
        std::unique_ptr<ZRTest::FailingFolder> failing;
        // cause -1 leaves the folder as a plain one.
        if (cause >= 0)
            failing.reset(new ZRTest::FailingFolder(folder, ZRTest::FailingFolder::Cause(cause), 64 * 1024));
        QVERIFY(QDir().mkpath(folder));
        Seam seam;
        seam.path = folder + QStringLiteral("/old.csv");
        const QByteArray older = "\"an older export\"\r\n";
        writeAll(seam.path, older);
        // A picture of the same name that stood there before is never replaced.
        const QString kept = folder + QLatin1Char('/') + names.at(1);
        writeAll(kept, "already here");
        if (failing && !failing->block())
            QSKIP("the failing folder cannot be made here");

        CsvTransfer::runExport(s.context, CsvTransfer::ExportScope::AllItems);

        QCOMPARE(seam.messages.size(), 1);
        const QString message = seam.messages.at(0);
        // The FailingFolder's filler is not part of the export, so it is removed before comparing.
        QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        entries.removeAll(ZRTest::FailingFolder::fillerName());
        entries.sort();
        QCOMPARE(readAll(kept), QByteArray("already here"));
        // On success the folder holds old.csv, now overwritten, and all six pictures.
        if (reason.isEmpty()) {
            QCOMPARE(message, QStringLiteral("Export: 8 items exported to\r\n") + duPathForMessage(seam.path));
            QStringList expected = names;
            expected << QStringLiteral("old.csv");
            expected.sort();
            QCOMPARE(entries, expected);
            const QByteArray written = readAll(seam.path);
            for (int i = 0; i < names.size(); ++i) {
                QVERIFY2(written.contains(",\"" + names.at(i).toLatin1() + "\r\n\","), written.constData());
                // The second picture is skipped: it keeps "already here" rather than the stored
                // bytes.
                if (i != 1)
                    QCOMPARE(readAll(folder + QLatin1Char('/') + names.at(i)),
                             readAll(s.c.storage->getNamebyID(301 + i, false)));
            }
            return;
        }
        QVERIFY2(message.startsWith(QStringLiteral("Error: Can't create file!\r\n") + duPathForMessage(seam.path)
                                    + QStringLiteral("\r\n")),
                 qPrintable(message));
        QVERIFY2(message.endsWith(reason), qPrintable(message));
        QCOMPARE(readAll(seam.path), older);
        // On failure only the picture that stood there before and the older old.csv remain; none
        // of this run's copies are left.
        QCOMPARE(entries, QStringList({names.at(1), QStringLiteral("old.csv")}));
    }
};

QTEST_MAIN(tst_CsvExport)
#include "tst_csvexport.moc"
