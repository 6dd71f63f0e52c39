/*
 * Exercises the CSV import of CsvTransfer: splitting text into records and cells, choosing a
 * delimiter, decoding bytes by their byte order mark or a chosen code page, converting each cell
 * by its field's type, reading the picture files a cell names, and the import and export commands
 * end to end. Most cases build a fixture collection and pass its data and settings as an
 * ImportTarget to importText or convertCell. They then read the stored values back as text through
 * describe. A Seam is set up before each command, picture or failure case; it collects the
 * messages shown and carries the path, code page, delimiter and confirmation the commands use.
 */
#include "csvfixture.h"
#include "csvtransfer.h"
#include "picturefiles.h"
#include "storage.h"

#include <QScopeGuard>
#include <QStandardPaths>
#include <QTextCodec>
#include <QtTest>

#include <sys/stat.h>

using namespace CsvFixture;

// Lets QVariant and QTest data columns hold CsvTransfer::RatingMarks values.
Q_DECLARE_METATYPE(CsvTransfer::RatingMarks)

namespace {

// The titles and counts of the items a text gives on a collection with the fields "title" and
// "count", as "title|count".
QStringList importTitles(const QString& text, QChar delimiter, int* added = nullptr)
{
    // Fields are added in this order, so index 0 is title and index 1 count in the loop below. The
    // IDs, not the titles, are what the first header row of the text must name.
    ReportFixture::Collection c;
    c.addField(CDataFile::ET_STRING, QStringLiteral("Title"), QStringLiteral("title"));
    c.addField(CDataFile::ET_INTEGER, QStringLiteral("Count"), QStringLiteral("count"));
    // Returns the number of items added, which recordsAndLineEnds compares with the size of the
    // list.
    const int count = CsvTransfer::importText({c.data.get(), c.settings.get(), nullptr}, text, delimiter, QString());
    if (added)
        *added = count;
    QStringList result;
    // Items follow the rows' order in doc.items, so the list keeps the text's order.
    for (CDataFile::slinedata* item : qAsConst(c.data->doc.items))
        result << c.value<QString>(item, 0) + QLatin1Char('|') + QString::number(c.value<int>(item, 1));
    return result;
}

// Renders one stored value as text by the field's type, so tests compare values of any type as
// strings. Numbers go through numberText, a location as latitude and longitude split by a blank
// (-33.86 151.2), tags as their indices joined by commas, pictures as their names, and any type
// not listed as the int it is read as.
QString describe(CDataFile* data, CDataFile::slinedata* item, int field)
{
    const void* v = item->values[field];
    switch (data->doc.fields[field].type) {
    case CDataFile::ET_NUMBER:
        return CsvTransfer::numberText(*static_cast<const double*>(v));
    case CDataFile::ET_LOCATION: {
        const auto* l = static_cast<const CDataFile::SDTLocation*>(v);
        return CsvTransfer::numberText(l->latitude) + QLatin1Char(' ') + CsvTransfer::numberText(l->longitude);
    }
    case CDataFile::ET_TAGS: {
        QStringList tags;
        for (int i : static_cast<const CDataFile::SDTCategorySet*>(v)->values)
            tags << QString::number(i);
        return tags.join(QLatin1Char(','));
    }
    case CDataFile::ET_ICON:
        return QString::number(static_cast<const CDataFile::SDTIcon*>(v)->iconId);
    case CDataFile::ET_STRING:
    case CDataFile::ET_TEXT:
    case CDataFile::ET_CATEGORY:
    case CDataFile::ET_FIXEDCATEGORY:
        return *static_cast<const QString*>(v);
    case CDataFile::ET_IMAGELIST: {
        QStringList names;
        for (const idNameImg& image : static_cast<const CDataFile::SDTImageList*>(v)->images)
            names << image.name;
        return names.join(QLatin1Char(','));
    }
    case CDataFile::ET_AUTHORS:
        return static_cast<const CDataFile::SDTStringList*>(v)->values.join(QLatin1Char(','));
    case CDataFile::ET_FORMULA:
        return QString::number(static_cast<const CDataFile::SDTFormula*>(v)->result);
    default:
        return QString::number(*static_cast<const int*>(v));
    }
}

// codecForName returns null for a name Qt does not know, so only known code page names may be
// passed.
QByteArray encoded(const QString& text, const char* codec)
{
    return QTextCodec::codecForName(codec)->fromUnicode(text);
}

} // namespace

class tst_CsvImport : public QObject
{
    Q_OBJECT
private slots:
    // Test mode points QStandardPaths at test-only locations, so the fixtures' folders stay apart
    // from the user's own.
    void init() { QStandardPaths::setTestModeEnabled(true); }

    void recordsAndLineEnds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        const QStringList two{"a|1", "b|2"};
        // Two header rows: field IDs, then field titles; data starts with the third record.
        const QString head = QStringLiteral("\"title\",\"count\"\r\n\"Title\",\"Count\"\r\n");
        QTest::newRow("CR LF") << head + "\"a\",\"1\"\r\n\"b\",\"2\"\r\n" << two;
        QTest::newRow("LF") << "title,count\nTitle,Count\na,1\nb,2\n" << two;
        QTest::newRow("CR") << "title,count\rTitle,Count\ra,1\rb,2\r" << two;
        // A line feed followed by a carriage return ends a record the same way.
        QTest::newRow("LF CR") << "title,count\n\rTitle,Count\n\ra,1\n\rb,2\n\r" << two;
        // Empty records between rows are skipped rather than treated as ragged rows.
        QTest::newRow("blank lines between") << head + "a,1\r\n\r\n\n\nb,2\r\n\r\n" << two;
        QTest::newRow("no final line end") << head + "a,1\r\nb,2" << two;
        // Inside quotes, the delimiter and every kind of line break belong to the cell.
        QTest::newRow("quoted delimiter and line breaks")
            << head + "\"x, y\r\nz\nw\",\"3\"\r\n" << QStringList{"x, y\r\nz\nw|3"};
        QTest::newRow("quoted quotes") << head + "\"say \"\"hi\"\"\",4\r\n\"\"\"\",5\r\n\"\",6\r\n"
                                       << QStringList{"say \"hi\"|4", "\"|5", "|6"};
        // Outside quotes a lone quote is dropped and a doubled one gives one quote: a"b"c becomes
        // abc, c""d becomes c"d.
        QTest::newRow("unquoted stray quotes") << head + "a\"b\"c,7\r\nc\"\"d,8\r\n" << QStringList{"abc|7", "c\"d|8"};
        // The quote opened after a never closes, so the rest of the text forms one unfinished
        // record and no row is added.
        QTest::newRow("open quote runs on past the line end") << head + "a\"b,7\r\nc,8\r\n" << QStringList();
        // The ID row is matched against field IDs in any order; the unknown column extra is read
        // and dropped, so the cells 9,x,n give n|9.
        QTest::newRow("columns by field ID, unknown ignored")
            << "count,extra,title\r\nC,E,T\r\n9,x,n\r\n" << QStringList{"n|9"};
        // A row whose cell count differs from the header's, short or b,2,3, is skipped; the rows
        // around it are still added.
        QTest::newRow("ragged rows skipped") << head + "a,1\r\nshort\r\nb,2,3\r\nc,4\r\n" << QStringList{"a|1", "c|4"};
        QTest::newRow("header only") << head << QStringList();
        // The second record is taken as the titles row, here a,1, so only b|2 remains.
        QTest::newRow("one header row: first data row is the titles") << "title,count\r\na,1\r\nb,2\r\n"
                                                                        << QStringList{"b|2"};
        // With the blank first record as the ID row no column names a field, and a|1 adds nothing.
        QTest::newRow("leading blank line: nothing matches") << "\r\n" + head + "a,1\r\n" << QStringList();
        // The titles row is the last, unended line; no data follows and the count stays 0.
        QTest::newRow("last line of the titles without end") << "title,count\r\nTitle,Count" << QStringList();
        QTest::newRow("empty text") << QString() << QStringList();
    }
    void recordsAndLineEnds()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        // Starts at -1 so a call that never writes the count fails the second check.
        int added = -1;
        QCOMPARE(importTitles(text, QLatin1Char(','), &added), items);
        QCOMPARE(added, items.size());
    }

    void autoDelimiter_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("delimiter");
        // Each candidate is counted on the line: three commas against three semicolons tie, and
        // the tie goes to the semicolon.
        QTest::newRow("semicolon wins a tie with the comma") << QByteArray("a,b,c,d;e;f;g\r\n") << ";";
        // Two tabs and two commas tie, and the tab wins.
        QTest::newRow("tab wins a tie") << QByteArray("a\tb\tc,d,e\r\n") << "\t";
        // With no candidate at all the tab is returned.
        QTest::newRow("none gives the tab") << QByteArray("abc\r\n") << "\t";
        // Two commas outrank one semicolon.
        QTest::newRow("commas") << QByteArray("a,b,c;d\r\n") << ",";
        // As UTF-16LE bytes each character is followed by a zero byte; two semicolons still beat
        // one comma.
        QTest::newRow("UTF-16 bytes") << encoded("\"a\";\"b\";\"c\",d\r\n", "UTF-16LE") << ";";
    }
    void autoDelimiter()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, delimiter);
        // detectDelimiter returns one character; wrapping it in QString lets a tab compare with
        // the data's string.
        QCOMPARE(QString(CsvTransfer::detectDelimiter(line)), delimiter);
    }

    void conversions_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("value");
        // Each row converts one cell into a fresh item of the CsvFixture collection; the field
        // enum is the column index, and value is what describe makes of the result.
        QTest::newRow("number plain") << int(Price) << "1234.5" << "1234.5";
        QTest::newRow("number negative keeps its sign") << int(Price) << "-5" << "-5";
        // The exponent form is read as a double: 1.23457e+06 gives 1234570.
        QTest::newRow("number exponent") << int(Price) << "1.23457e+06" << "1234570";
        // A single comma is taken as the decimal point.
        QTest::newRow("number decimal comma") << int(Price) << "1,5" << "1.5";
        // A currency sign and the blank after it are dropped before the number is read.
        QTest::newRow("number with currency") << int(Price) << "$ 12.50" << "12.5";
        // Comma and point together make the text unreadable, which stores 0, as the empty text and
        // nan do below.
        QTest::newRow("number two points") << int(Price) << "1,234.50" << "0";
        QTest::newRow("number empty") << int(Price) << "" << "0";
        QTest::newRow("number nan") << int(Price) << "nan" << "0";
        QTest::newRow("integer negative") << int(Count) << "-5" << "-5";
        // Blanks between digit groups are removed; a point, or a value beyond the int range,
        // stores 0.
        QTest::newRow("integer blank-grouped") << int(Count) << "1 000" << "1000";
        QTest::newRow("integer with point") << int(Count) << "12.5" << "0";
        QTest::newRow("integer too large") << int(Count) << "99999999999" << "0";
        // Three slash-separated parts map to packedDate(2020, 3, 7).
        QTest::newRow("date") << int(Bought) << "03/07/2020" << QString::number(packedDate(2020, 3, 7));
        // A dash leaves its part 0.
        QTest::newRow("date unset parts") << int(Bought) << "-/-/2020" << QString::number(packedDate(2020, 0, 0));
        // 255/255/-0001 and the empty cell both store -1.
        QTest::newRow("date empty, as older versions wrote it") << int(Bought) << "255/255/-0001" << "-1";
        QTest::newRow("date empty") << int(Bought) << "" << "-1";
        // A cell with only two parts is not taken as a date: the item keeps the value it had,
        // packedDate(2000, 1, 1).
        QTest::newRow("date two parts keeps default") << int(Bought) << "03/2020"
                                                      << QString::number(packedDate(2000, 1, 1));
        // A year past its range becomes 0 without spilling into month and day, which stay 3 and 7.
        QTest::newRow("date wild year stays in its part") << int(Bought) << "03/07/99999999"
                                                           << QString::number(packedDate(0, 3, 7));
        QTest::newRow("text as is") << int(Notes) << "a\r\nb" << "a\r\nb";
        // A fixed category accepts a value outside its list as it stands.
        QTest::newRow("fixed category outside its values") << int(Country) << "Atlantis" << "Atlantis";
        // Tags are looked up by name ignoring case and surrounding blanks; a name given twice adds
        // its index twice, so red and RED both give 0.
        QTest::newRow("tags by name, any case, twice") << int(Tags) << "red;RED;blue ;  green" << "0,0,2,1";
        // An unknown name and an empty part add nothing.
        QTest::newRow("tags unknown dropped") << int(Tags) << "Purple; " << "";
        QTest::newRow("rating number") << int(Rating) << "4" << "4";
        // A rating that is no number counts its characters other than blanks: three asterisks,
        // three stars and a b c each give 3.
        QTest::newRow("rating asterisks") << int(Rating) << "***" << "3";
        QTest::newRow("rating stars") << int(Rating) << QString(3, QChar(0x2605)) << "3";
        QTest::newRow("rating letters") << int(Rating) << "a b c" << "3";
        QTest::newRow("rating empty") << int(Rating) << "" << "0";
        // Icon, Authors and Formula cells leave the field as it was: icon id 0, no authors,
        // formula result 0.
        QTest::newRow("icon") << int(Thumb) << "anything" << "0";
        QTest::newRow("authors ignored") << int(Authors) << "Someone" << "";
        QTest::newRow("formula ignored") << int(Total) << "7" << "0";
        // Two numbers split by a semicolon keep their signs.
        QTest::newRow("location as exported") << int(Place) << "-33.86; 151.2" << "-33.86 151.2";
        // Other forms read only the numbers, so S and E give no sign.
        QTest::newRow("location other forms drop signs") << int(Place) << "S 33.86, E 151.2" << "33.86 151.2";
        // A single number leaves the location at 0 0.
        QTest::newRow("location one number keeps default") << int(Place) << "12" << "0 0";
        // Times pack as hours * 65536 + minutes * 256: 13:45 gives 851968 + 11520 = 863488.
        QTest::newRow("time") << int(Time) << "13:45" << QString::number(13 * 65536 + 45 * 256);
        // An invalid time stores -1 - 256 - 65536 = -65793, which is -1 in each of three packed
        // parts. Hours need two digits, so 9:05 is invalid as well.
        QTest::newRow("time invalid") << int(Time) << "25:00" << QString::number(-1 - 256 - 65536);
        QTest::newRow("time one-digit hour") << int(Time) << "9:05" << QString::number(-1 - 256 - 65536);
        // Midnight packs to 0, distinct from the invalid value.
        QTest::newRow("time midnight") << int(Time) << "00:00" << "0";
    }
    void conversions()
    {
        QFETCH(int, field);
        QFETCH(QString, cell);
        QFETCH(QString, value);
        Collection c;
        // addItem gives an item holding the fixture's starting values, which is what the rows for
        // ignored cells expect to find.
        CDataFile::slinedata* item = c.addItem();
        CsvTransfer::convertCell({c.data.get(), c.settings.get(), nullptr}, item, field, cell, QString());
        QCOMPARE(describe(c.data.get(), item, field), value);
    }

    // A new item starts from the collection's default values: a column the file lacks leaves them,
    // a column it has replaces them, also with an empty cell.
    void unfilledFieldsKeepTheDefaultValues()
    {
        Collection c;
        // templateItem is what a new item's values are copied from; each default set here differs
        // from what the import writes.
        CDataFile::slinedata* defaults = c.data->doc.templateItem;
        c.value<int>(defaults, Count) = 3;
        c.value<QString>(defaults, Kind) = QStringLiteral("Coins");
        c.value<CDataFile::SDTCategorySet>(defaults, Tags).values = {1};
        c.value<int>(defaults, Rating) = 2;
        c.value<int>(defaults, Bought) = packedDate(2001, 2, 3);
        c.value<QString>(defaults, Notes) = QStringLiteral("default note");
        const QString text = QStringLiteral("title,count,notes\r\nTitle,Count,Notes\r\nPenny,7,\r\n");
        QCOMPARE(CsvTransfer::importText({c.data.get(), c.settings.get(), nullptr}, text, QLatin1Char(','),
                                         QString()),
                 1);
        QCOMPARE(c.data->doc.items.size(), 1);
        CDataFile::slinedata* item = c.data->doc.items.first();
        // The imported item is a new one, not the template itself.
        QVERIFY(item != defaults);
        QCOMPARE(describe(c.data.get(), item, Title), QStringLiteral("Penny"));
        QCOMPARE(describe(c.data.get(), item, Count), QStringLiteral("7"));
        QCOMPARE(describe(c.data.get(), item, Notes), QString());
        QCOMPARE(describe(c.data.get(), item, Kind), QStringLiteral("Coins"));
        QCOMPARE(describe(c.data.get(), item, Tags), QStringLiteral("1"));
        QCOMPARE(describe(c.data.get(), item, Rating), QStringLiteral("2"));
        QCOMPARE(describe(c.data.get(), item, Bought), QString::number(packedDate(2001, 2, 3)));
    }

    void byteOrderMarks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("chosen");
        // The same three records in every row. The third record's title holds letters outside
        // ASCII, which come back right only from a correct decoding.
        const QString text = QStringLiteral("\"title\",\"count\"\r\n\"T\",\"C\"\r\n\"\u041c\u0438\u0440\",\"1\"\r\n");
        // A UTF-8 mark wins over the chosen code page, so Windows-1252 in the next row still reads
        // the text as UTF-8.
        QTest::newRow("UTF-8 mark, UTF-8 chosen") << "\xEF\xBB\xBF" + text.toUtf8() << "UTF-8";
        QTest::newRow("UTF-8 mark, ANSI chosen") << "\xEF\xBB\xBF" + text.toUtf8() << "Windows-1252";
        QTest::newRow("UTF-16 LE mark") << encoded(text, "UTF-16") << "UTF-16LE";
        // FE FF marks big-endian bytes and overrides the chosen UTF-16LE.
        QTest::newRow("UTF-16 BE mark, LE chosen")
            << QByteArray("\xFE\xFF") + encoded(text, "UTF-16BE") << "UTF-16LE";
        // Without a mark the chosen code page decodes the bytes.
        QTest::newRow("no mark, UTF-16LE") << encoded(text, "UTF-16LE") << "UTF-16LE";
        QTest::newRow("no mark, Windows-1251") << encoded(text, "Windows-1251") << "Windows-1251";
    }
    void byteOrderMarks()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, chosen);
        // decode turns the bytes into text, which then imports like any other.
        QCOMPARE(importTitles(CsvTransfer::decode(bytes, chosen), QLatin1Char(',')),
                 QStringList{QStringLiteral("\u041c\u0438\u0440|1")});
    }

    void pictures()
    {
        Collection c;
        // Pictures to read: one beside the CSV in a sub-folder, one by absolute path elsewhere.
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::green);
        // The trailing slash makes folder end in one, so names are joined to it directly.
        const QString folder = c.folders.path(QStringLiteral("csv/"));
        QDir().mkpath(folder + QStringLiteral("sub"));
        QVERIFY(image.save(folder + QStringLiteral("sub/x.jpg")));
        const QString absolute = c.folders.path(QStringLiteral("elsewhere.PNG"));
        QVERIFY(image.save(absolute, "PNG"));
        // The save result is not required. Whether or not TIFF writing is available, pic.tif ends
        // up neither in the list nor among the messages.
        QVERIFY(image.save(folder + QStringLiteral("pic.tif"), "TIFF") || true);
        // Neither a pipe nor a folder is read: both would otherwise hang or fail the import.
        QCOMPARE(mkfifo(QFile::encodeName(folder + QStringLiteral("pipe.jpg")).constData(), 0600), 0);
        QDir().mkpath(folder + QStringLiteral("dir.jpg"));

        // Seam is created before the conversion so the message about missing.jpg is caught.
        Seam seam;
        const CsvTransfer::ImportTarget target{c.data.get(), c.settings.get(), nullptr};
        CDataFile::slinedata* item = c.addItem();
        // One name per line: relative names are resolved against folder, and the absolute path is
        // used as given.
        const QString cell = QStringLiteral("pic.tif\r\npipe.jpg\r\ndir.jpg\r\nsub/x.jpg\r\n") + absolute
                             + QStringLiteral("\r\nmissing.jpg\r\n");
        CsvTransfer::convertCell(target, item, Pictures, cell, folder);
        // Only the two readable pictures are kept, each under its file name without folders:
        // sub/x.jpg becomes x.jpg.
        QCOMPARE(describe(c.data.get(), item, Pictures), QStringLiteral("x.jpg,elsewhere.PNG"));
        // Only the missing file draws a message, and the message holds its full path.
        QCOMPARE(seam.messages.size(), 1);
        QVERIFY2(seam.messages[0].endsWith((folder + QStringLiteral("missing.jpg corrupted or is too large!"))),
                 qPrintable(seam.messages[0]));
        // Field 1 is an Icon field: it shows the first picture.
        const auto& pictures = c.value<CDataFile::SDTImageList>(item, Pictures).images;
        QCOMPARE(c.value<CDataFile::SDTIcon>(item, Thumb).iconId, pictures.first().id);
        QVERIFY(c.value<CDataFile::SDTIcon>(item, Thumb).stamp != 0);
        QImage stored;
        // The first picture was copied into the collection's store and reads back as an image.
        QVERIFY(CStorage::readImage(c.storage->getNamebyID(pictures.first().id, false), &stored));
    }

    void picturesStandUprightAndTooLargeOnesAreNamed()
    {
        Collection c;
        const QString folder = c.folders.path(QStringLiteral("csv/"));
        QDir().mkpath(folder);
        using namespace ZRTest::PictureFiles;
        // A phone's photo, lying as it was taken, and a picture over a lowered budget.
        QFile photo(folder + QStringLiteral("phone.jpg"));
        QVERIFY(photo.open(QIODevice::WriteOnly));
        // Orientation 6 is the EXIF value for a picture to be turned a quarter turn clockwise to
        // stand upright.
        photo.write(jpegWithOrientation(fourQuarters(QSize(60, 30)), 6));
        photo.close();
        QImage wide(300, 100, QImage::Format_RGB32);
        wide.fill(Qt::blue);
        QVERIFY(wide.save(folder + QStringLiteral("wide.png"), "PNG"));

        // A budget of 20000 pixels: wide.png has 300 * 100 = 30000 and is refused, while the 60 *
        // 30 = 1800 photo passes.
        CStorage::setDecodeBudget(20000);
        // The guard restores the default budget on every exit, also when a check fails, so later
        // tests decode as usual.
        const auto restore = qScopeGuard([] { CStorage::setDecodeBudget(CStorage::maxDecodedPixels); });
        Seam seam;
        const CsvTransfer::ImportTarget target{c.data.get(), c.settings.get(), nullptr};
        CDataFile::slinedata* item = c.addItem();
        CsvTransfer::convertCell(target, item, Pictures, QStringLiteral("phone.jpg\r\nwide.png\r\n"), folder);
        QCOMPARE(describe(c.data.get(), item, Pictures), QStringLiteral("phone.jpg"));
        QCOMPARE(seam.messages.size(), 1);
        QVERIFY2(seam.messages[0].endsWith(folder + QStringLiteral("wide.png is too large: 300 x 100 pixels!")),
                 qPrintable(seam.messages[0]));
        QImage stored;
        const int id = c.value<CDataFile::SDTImageList>(item, Pictures).images.first().id;
        QVERIFY(CStorage::readImage(c.storage->getNamebyID(id, false), &stored));
        // The stored picture has the 60 x 30 size fourQuarters was given, and quartersDiffer
        // returns an empty text when each quarter is where it was drawn, so the orientation tag
        // was applied.
        QCOMPARE(stored.size(), QSize(60, 30));
        const QString misplaced = quartersDiffer(stored);
        QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
    }

    void picturesCutShortAreNamed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("cut"); // bytes taken off the end; -2: half the file
        QTest::newRow("JPEG cut at half") << "cut.jpg" << -2;
        // Two bytes is the JPEG end-of-image marker.
        QTest::newRow("JPEG without its end marker") << "cut.jpg" << 2;
        QTest::newRow("PNG cut at half") << "cut.png" << -2;
        // Twelve bytes is the whole PNG IEND chunk: length, type and CRC.
        QTest::newRow("PNG without its end chunk") << "cut.png" << 12;
    }
    void picturesCutShortAreNamed()
    {
        QFETCH(QString, name);
        QFETCH(int, cut);
        Collection c;
        const QString folder = c.folders.path(QStringLiteral("csv/"));
        QDir().mkpath(folder);
        QImage quarters = ZRTest::PictureFiles::fourQuarters(QSize(300, 200));
        QVERIFY(quarters.save(folder + QStringLiteral("whole.jpg")));
        QVERIFY(quarters.save(folder + name));
        const qint64 size = QFileInfo(folder + name).size();
        // For a file of 1000 bytes, -2 resizes it to 500 and 12 to 988.
        QVERIFY(QFile::resize(folder + name, cut < 0 ? size / -cut : size - cut));

        Seam seam;
        CDataFile::slinedata* item = c.addItem();
        // The cut file comes first, so a failure that stopped the whole cell would also lose
        // whole.jpg.
        CsvTransfer::convertCell({c.data.get(), c.settings.get(), nullptr}, item, Pictures,
                                 name + QStringLiteral("\r\nwhole.jpg\r\n"), folder);
        // The cut file is named as a damaged one and left out; the whole one after it is read.
        QCOMPARE(describe(c.data.get(), item, Pictures), QStringLiteral("whole.jpg"));
        QCOMPARE(seam.messages.size(), 1);
        QVERIFY2(seam.messages[0].endsWith(folder + name + QStringLiteral(" corrupted or is too large!")),
                 qPrintable(seam.messages[0]));
    }

    void atMostFiftyPictures()
    {
        Collection c;
        const QString folder = c.folders.path(QStringLiteral("csv/"));
        QDir().mkpath(folder);
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QStringList names;
        for (int i = 0; i < 60; ++i) {
            names << QStringLiteral("p%1.png").arg(i);
            QVERIFY(image.save(folder + names.last()));
        }
        CDataFile::slinedata* item = c.addItem();
        // One picture comes from the default values.
        c.value<CDataFile::SDTImageList>(item, Pictures).images.append({1, QStringLiteral("default.jpg")});
        CsvTransfer::convertCell({c.data.get(), c.settings.get(), nullptr}, item, Pictures,
                                 names.join(QStringLiteral("\r\n")), folder);
        const auto& images = c.value<CDataFile::SDTImageList>(item, Pictures).images;
        // One picture was there and 60 are named, so the list stops at 50: the default plus p0 to
        // p48, while p49 to p59 are left out.
        QCOMPARE(images.size(), 50);
        QCOMPARE(images.last().name, QStringLiteral("p48.png"));
    }

    void exportImportRoundTrip_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("delimiterIndex");
        // One row per code page the dialog offers; i % 3 cycles the export through delimiter
        // indices 0, 1 and 2.
        const QStringList codecs = CCSVTransferDlg::codecNames();
        for (int i = 0; i < codecs.size(); ++i)
            QTest::newRow(qPrintable(codecs[i])) << codecs[i] << i % 3;
    }
    void exportImportRoundTrip()
    {
        QFETCH(QString, codec);
        QFETCH(int, delimiterIndex);
        Collection source;
        source.addTwoItems();
        // A red picture under id 161 in the source store, which item 0's list then refers to.
        source.storeImage(161, Qt::red);
        source.value<CDataFile::SDTImageList>(source.data->doc.items[0], Pictures).images = {{161, "a.jpg"}};
        // Only what every code page carries.
        source.value<QString>(source.data->doc.items[0], Country) = QStringLiteral("Ink");
        CReportContext context;
        context.collection = source.data.get();
        context.settings = source.settings.get();
        Seam seam;
        seam.path = source.folders.path(QStringLiteral("trip.csv"));
        seam.codecName = codec;
        seam.delimiterIndex = delimiterIndex;
        // runExport shows one message when done; it is cleared so the import's message is compared
        // alone.
        CsvTransfer::runExport(context, CsvTransfer::ExportScope::AllItems);
        QCOMPARE(seam.messages.size(), 1);
        seam.messages.clear();

        Collection target;
        context.collection = target.data.get();
        context.settings = target.settings.get();
        seam.delimiterIndex = 0; // "Auto"
        // The import reads seam.path, the file just exported, with the same code page, and detects
        // the delimiter itself.
        QCOMPARE(CsvTransfer::runImport(context), 2);
        QCOMPARE(seam.messages, QStringList{"Import: 2 items successfully imported"});
        QCOMPARE(target.data->doc.items.size(), 2);
        for (int i = 0; i < 2; ++i) {
            CDataFile::slinedata* was = source.data->doc.items[i];
            CDataFile::slinedata* now = target.data->doc.items[i];
            for (int f = 0; f < FieldCount; ++f) {
                // Icon, Authors and Formula cells are not imported, and Pictures is checked
                // separately below.
                if (f == Thumb || f == Authors || f == Total || f == Pictures)
                    continue;
                if (f == Time) {
                    // Hours and minutes; a stored time that is no time stays one.
                    QCOMPARE(target.data->fieldToText(now, f, false), source.data->fieldToText(was, f, false));
                    continue;
                }
                // The tag index outside the value list is not written.
                const QString expected = f == Tags && i == 0 ? QStringLiteral("0,2") : describe(source.data.get(), was, f);
                QCOMPARE(describe(target.data.get(), now, f), expected);
            }
        }
        // The picture came back under a new id of the other store.
        const auto& images = target.value<CDataFile::SDTImageList>(target.data->doc.items[0], Pictures).images;
        QCOMPARE(images.size(), 1);
        QCOMPARE(images[0].name, QStringLiteral("img000000a1.jpg"));
        QImage picture;
        // The imported picture exists in the target's store and decodes.
        QVERIFY(CStorage::readImage(target.storage->getNamebyID(images[0].id, false), &picture));
    }

    void commandFailures_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("messages");
        // confirm false stops before any file is read, with no message.
        QTest::newRow("options closed") << QByteArray("x") << "a.csv" << false << -1 << QStringList();
        // An empty name leaves seam.path unset, as when no file is chosen.
        QTest::newRow("no file chosen") << QByteArray() << "" << true << -1 << QStringList();
        QTest::newRow("missing file") << QByteArray() << "missing.csv" << true << -1
                                      << QStringList{"Error: Can't open file!"};
        // "." is the fixture folder itself, which cannot be opened as a file.
        QTest::newRow("folder") << QByteArray() << "." << true << -1 << QStringList{"Error: Can't open file!"};
        // An empty file fails without a message, while a header-only file succeeds with 0 items.
        QTest::newRow("empty file") << QByteArray("") << "empty.csv" << true << -1 << QStringList();
        QTest::newRow("header only") << QByteArray("\"title\"\r\n\"Title\"\r\n") << "h.csv" << true << 0
                                     << QStringList{"Import: 0 items successfully imported"};
    }
    void commandFailures()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(bool, confirm);
        QFETCH(int, result);
        QFETCH(QStringList, messages);
        Collection c;
        CReportContext context;
        context.collection = c.data.get();
        context.settings = c.settings.get();
        Seam seam;
        seam.confirm = confirm;
        // A null content writes no file, so missing.csv stays missing; QByteArray("") is not null
        // and writes a zero-length file.
        if (!name.isEmpty())
            seam.path = c.folders.path(name);
        if (!content.isNull())
            writeAll(seam.path, content);
        QCOMPARE(CsvTransfer::runImport(context), result);
        QCOMPARE(seam.messages, messages);
        // No case adds an item.
        QCOMPARE(c.data->doc.items.size(), 0);
    }

    void iconRefreshRenewsEveryStamp_data()
    {
        QTest::addColumn<bool>("withIcon");
        QTest::addColumn<bool>("withImages");
        QTest::newRow("icon and image list") << true << true;
        QTest::newRow("no icon field") << false << true;
        QTest::newRow("no image list field") << true << false;
    }
    void iconRefreshRenewsEveryStamp()
    {
        QFETCH(bool, withIcon);
        QFETCH(bool, withImages);
        ReportFixture::Collection c;
        c.addField(CDataFile::ET_STRING, QStringLiteral("Title"), QStringLiteral("title"));
        // -1 marks a field left out; otherwise addField returns the new field's index.
        const int icon = withIcon ? c.addField(CDataFile::ET_ICON, QStringLiteral("Icon"), QStringLiteral("thumb")) : -1;
        const int images = withImages ? c.addField(CDataFile::ET_IMAGELIST, QStringLiteral("Pics"), QStringLiteral("p"))
                                      : -1;
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        // A picture under id 5 in the store, shared by the three items' lists.
        QVERIFY(image.save(c.storage->getNamebyID(5, false), "JPG"));
        for (int i = 0; i < 3; ++i) {
            CDataFile::slinedata* item = c.addItem();
            if (images >= 0)
                c.value<CDataFile::SDTImageList>(item, images).images = {{5, QStringLiteral("x.jpg")}};
        }
        // A thumbnail name under a key no item owns, which refreshIcons must remove.
        c.storage->thumbNames.insert(7, QStringLiteral("stale"));
        CsvTransfer::refreshIcons(c.data.get(), c.settings.get(), nullptr);
        QVERIFY(!c.storage->thumbNames.contains(7));
        for (int i = 0; i < 3; ++i) {
            if (icon >= 0)
                QVERIFY(c.value<CDataFile::SDTIcon>(c.data->doc.items[i], icon).stamp != 0);
            // Keys 0 to 2 are item positions: each item gets a thumbnail name only when an image
            // list field gives it a picture.
            QCOMPARE(c.storage->thumbNames.contains(i), withImages);
        }
    }
};

// QTEST_MAIN supplies main and runs the private slots in order, with init before each.
QTEST_MAIN(tst_CsvImport)
#include "tst_csvimport.moc"
