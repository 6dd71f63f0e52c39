/*
 * Tests the HTML site export of HtmlSite: the index page built from the grid's visible columns and
 * rows, item pages filled from a card template's %%%VAR placeholders, and the copying of pictures,
 * thumbnails and frame folders into the site. Setup builds one collection, its grid and a report
 * context. page and index drive a CSiteFolder directly, opening it, building, then committing,
 * while run goes through genHTMLReport with its boxes and folder choice answered by Answers. The
 * later tests write sites over earlier ones and check, file by file and byte by byte, what an
 * export replaces, keeps or removes after cancels, failures and deleted items.
 */
#include "cprogressdialog.h"
#include "diskutils.h"
#include "failingfolder.h"
#include "permissionsenforced.h"
#include "htmlsite.h"
#include "locationwidget.h"
#include "reportfixture.h"
#include "reportrun.h"

#include <QProgressBar>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace ReportFixture;

namespace {

// Receives the progress window's stop through the context's stopSlot. stop is also the flag the
// context's stopReport points to, so a test can read whether the run was stopped.
class StopSink : public QObject
{
    Q_OBJECT
public:
    bool stop = false;
public slots:
    void onStopReport() { stop = true; }
};

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<unreadable>");
    return file.readAll();
}

QString readText(const QString& path)
{
    return QString::fromUtf8(readBytes(path));
}

void writeText(const QString& path, const QByteArray& bytes)
{
    // Makes every missing parent folder first. A failed open ends only this helper, through
    // QVERIFY's return, while the test records the failure.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList treeOf(const QString& folder)
{
    QStringList list;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        list << it.next().mid(folder.size() + 1);
    list.sort();
    return list;
}

// Clicks the progress window's added Cancel once `when` holds, at an event-loop turn of the run.
void cancelWhen(std::function<bool()> when)
{
    // The timer has no parent and fires at every event-loop turn while the export's progress
    // window runs modally.
    auto* timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, when] {
        // Before the window is open, or while when() is false, the turn does nothing.
        auto* progress = qobject_cast<CProgressDialog*>(QApplication::activeModalWidget());
        if (!progress || !when())
            return;
        // Every button except the dialog's own cancelButton is clicked, which reaches the added
        // Cancel.
        for (QPushButton* b : progress->findChildren<QPushButton*>())
            if (b != progress->cancelButton)
                b->click();
        // Deleted after the one click, so later turns of the run click nothing more.
        timer->deleteLater();
    });
    timer->start();
}

// The fixed start of every index page up to the opening of its head row; the index tests append
// the expected cells to it.
const QString header = QStringLiteral(
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\"> \t\t\t\r\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\"> \t\t\t\r\n"
    "<head> <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\r\n<title>Coins</title>\r\n"
    "<style type=\"text/css\">\r\ntd {\r\npadding: 4px 4px 4px 4px; }\r\nth {\r\npadding: 4px 4px 4px 4px; } "
    "</style></head>\r\n<body>\r\n<table rules=\"all\" border=\"1\" align=\"center\"><thead>\r\n<tr>");

// Item pages that show the item's pictures.
const QString withPictures = QStringLiteral("<p>%%%VARtitle,1%%%</p>%%%VARpics,1,1,200,200,,none,|%%%");

} // namespace

class tst_HtmlSite : public QObject
{
    Q_OBJECT
private:
    // Fields: thumb (Icon), title, title2, price, rating, notes (Text), tags, date, place,
    // time, authors, pics (Image List). Three items; the grid shows title, thumb, rating, price.
    struct Setup {
        Collection c;
        std::unique_ptr<Grid> grid;
        StopSink sink;
        CReportContext context;
        // Field indices as addField returned them; every Setup has the same twelve fields in this
        // order.
        int thumb, title, title2, price, rating, notes, tags, date, place, time, authors, pics;
        // Only a path; nothing exists there until an export or a test writes into it, which
        // questionClosedLeavesNothing relies on.
        QString site;
        Setup()
        {
            thumb = c.addField(CDataFile::ET_ICON, QStringLiteral("Picture"), QStringLiteral("thumb"));
            title = c.addField(CDataFile::ET_STRING, QStringLiteral("Title"), QStringLiteral("title"));
            title2 = c.addField(CDataFile::ET_STRING, QStringLiteral("Subtitle"), QStringLiteral("title2"));
            price = c.addField(CDataFile::ET_NUMBER, QStringLiteral("Price"), QStringLiteral("price"));
            rating = c.addField(CDataFile::ET_RATING, QStringLiteral("Rating"), QStringLiteral("rating"));
            notes = c.addField(CDataFile::ET_TEXT, QStringLiteral("Notes"), QStringLiteral("notes"));
            tags = c.addField(CDataFile::ET_TAGS, QStringLiteral("Tags"), QStringLiteral("tags"),
                              {QStringLiteral("gold"), QStringLiteral("rare"), QStringLiteral("old")});
            date = c.addField(CDataFile::ET_DATE, QStringLiteral("Bought"), QStringLiteral("date"));
            place = c.addField(CDataFile::ET_LOCATION, QStringLiteral("Found"), QStringLiteral("place"));
            time = c.addField(CDataFile::ET_TIME, QStringLiteral("At"), QStringLiteral("time"));
            authors = c.addField(CDataFile::ET_AUTHORS, QStringLiteral("Minters"), QStringLiteral("authors"));
            pics = c.addField(CDataFile::ET_IMAGELIST, QStringLiteral("Pictures"), QStringLiteral("pics"));
            for (int i = 0; i < 3; ++i) {
                CDataFile::slinedata* item = c.addItem();
                c.value<QString>(item, title) = QStringLiteral("Coin %1").arg(i);
                c.value<QString>(item, title2) = QStringLiteral("Sub %1").arg(i);
                // Prices 0.25, 1.25 and 2.25 and ratings 0, 1 and 2 for items 0 to 2.
                c.value<double>(item, price) = i + 0.25;
                c.value<int>(item, rating) = i;
            }
            // One thumbnail for item 1, which the site names thumb10.jpg and the index writes at
            // 80 x 60.
            c.addThumbs(1, 1, QSize(160, 120));
            // The grid shows the columns in this order; moveSection in a test changes only the
            // visual order.
            grid.reset(new Grid(c.data.get(), {title, thumb, rating, price}));
            context.collection = c.data.get();
            context.settings = c.settings.get();
            context.grid = &grid->view;
            // Receiver, slot and flag all lead to sink, so a cancel sets sink.stop.
            context.stopReceiver = &sink;
            context.stopSlot = SLOT(onStopReport());
            context.stopReport = &sink.stop;
            site = c.folders.path(QStringLiteral("site"));
            // A single layout, Default, whose htmlFrame the frame tests replace.
            CDataFile::layoutType layout;
            layout.name = QStringLiteral("Default");
            layout.htmlFrame = QStringLiteral("default");
            c.data->layouts.append(layout);
        }
        CDataFile::slinedata* item(int i) { return c.data->doc.items[i]; }
        // A picture put into the image store and at the end of item i's image list; its file name
        // in the store, which is also its name in the site. Empty when it could not be stored.
        QString addPicture(int i, const QString& name = QStringLiteral("p.jpg"))
        {
            const QString source = c.folders.path(QStringLiteral("pic%1.png").arg(i));
            QImage image(20, 10, QImage::Format_RGB32);
            image.fill(Qt::green);
            // An empty result tells the caller the picture could not be stored; the callers check
            // for it.
            if (!image.save(source))
                return QString();
            idNameImg ref = c.storage->addImage(source);
            // A negative id means the store refused the file.
            if (ref.id < 0)
                return QString();
            // The name pages show is set after storing; the store keeps its own file name, which
            // is what is returned.
            ref.name = name;
            c.value<CDataFile::SDTImageList>(item(i), pics).images.append(ref);
            return QFileInfo(c.storage->getNamebyID(ref.id, false)).fileName();
        }
        // Gives every item a picture and the first and last item thumbnails; the pictures' names.
        QStringList addPicturesAndThumbs()
        {
            // Item 0 gets thumb00, item 2 thumb20 and thumb21, next to item 1's thumb10 from the
            // constructor.
            c.addThumbs(0, 1, QSize(16, 12));
            c.addThumbs(2, 2, QSize(16, 12));
            QStringList names;
            for (int i = 0; i < 3; ++i)
                names << addPicture(i);
            return names;
        }
        // The site of every item with pictures on its pages; false when a box came up.
        bool writeWholeSite()
        {
            // No answers are queued, so any box the run shows lands in seen.
            Answers a({});
            a.chooseFolder(site);
            run(false, {}, withPictures);
            return a.seen.isEmpty();
        }
        // Deletes the items at these positions, as the main window does, and shows the rest.
        void deleteItems(QList<int> positions)
        {
            // Highest position first, so a removal never shifts the positions still to go: {1, 2}
            // removes 2, then 1.
            std::sort(positions.begin(), positions.end(), std::greater<int>());
            for (int i : positions) {
                // freeDataLine releases the item's values before the item itself is deleted.
                c.data->freeDataLine(item(i));
                delete item(i);
                c.data->doc.items.removeAt(i);
            }
            // A new grid of the remaining items, so row r is again item r.
            grid.reset(new Grid(c.data.get(), {title, thumb, rating, price}));
            context.grid = &grid->view;
        }
        // One item page; the pictures it copied are moved into the site.
        QString page(int i, const QString& cardTemplate)
        {
            // open must succeed before itemPage copies anything into the folder; commit then moves
            // the copies into the site.
            HtmlSite::CSiteFolder folder(site);
            if (!folder.open())
                return QStringLiteral("<no site folder>");
            const QString html = HtmlSite::itemPage(c.data.get(), item(i),
                                                    HtmlSite::parseTemplate(c.data.get(), cardTemplate), &folder);
            if (!folder.commit())
                return QStringLiteral("<site failed>");
            return html;
        }
        // The index page of the rows; its thumbnails are moved into the site.
        QString index(const QList<int>& rows)
        {
            HtmlSite::CSiteFolder folder(site);
            QString html;
            if (!folder.open() || !HtmlSite::buildIndex(c.data.get(), &grid->view, rows, &folder, &html, nullptr, nullptr))
                return QStringLiteral("<no index>");
            folder.commit();
            return html;
        }
        void run(bool chosen = false, QList<int> rows = {}, const QString& cardTemplate = QStringLiteral(
                                                                  "<p>%%%VARtitle,1%%%</p>"))
        {
            // chosen true exports exactly rows. With chosen false genHTMLReport works from the
            // grid, asking when rows are selected, as siteOfSelectedRows shows.
            HtmlSite::genHTMLReport(context, chosen, rows, cardTemplate);
        }
    };

private slots:
    void init() { QStandardPaths::setTestModeEnabled(true); }

    void savedTextIsUtf8AndReplacesFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.html"));
        // A long text first, so the shorter second one must truncate the file rather than only
        // overwrite its start.
        QVERIFY(saveQStringToFile(path, QStringLiteral("a much longer first text")));
        QVERIFY(saveQStringToFile(path, QStringLiteral("\u2605 x")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // E2 98 85 is the UTF-8 form of U+2605, with no byte order mark before it.
        QCOMPARE(file.readAll(), QByteArray("\xE2\x98\x85 x"));
        // A missing parent folder makes the save fail rather than being created.
        QVERIFY(!saveQStringToFile(dir.filePath(QStringLiteral("missing/a.html")), QStringLiteral("x")));
    }

    void indexPageFollowsTheGrid()
    {
        Setup s;
        // Moves Price from visual position 3 to 0; the index follows the visual order.
        s.grid->view.horizontalHeader()->moveSection(3, 0); // Price first
        // An empty title cell is written as &nbsp;, like item 0's rating of 0.
        s.grid->model.item(0, 0)->setText(QString());
        // Without a cell the row writes an empty td and the link moves to the next column, Coin 2.
        s.grid->model.setItem(2, 3, nullptr); // a row without a price cell
        const QString html = s.index({0, 1, 2});
        const QString noImage = QStringLiteral("<img src=\"items/images/thumb-noimage.png\" hspace=\"1\" vspace=\"1\" />");
        // Rating n shows n &#9734; marks. Items 0 and 2 have no thumbnail and show
        // thumb-noimage.png.
        const QString expected = header
            + QStringLiteral("<th>Price</th><th>Title</th><th>Picture</th><th>Rating</th></tr></thead>\r\n<tbody>"
                             "<tr><td><a href=\"items/item0.html\">0.25</a></td><td>&nbsp;</td><td>")
            + noImage
            + QStringLiteral("</td><td>&nbsp;</td></tr>"
                             "<tr><td><a href=\"items/item1.html\">1.25</a></td><td>Coin 1</td><td>"
                             "<img src=\"items/images/thumb10.jpg\" hspace=\"1\" vspace=\"1\" /></td>"
                             "<td>&#9734;</td></tr>"
                             "<tr><td></td><td><a href=\"items/item2.html\">Coin 2</a></td><td>")
            + noImage
            + QStringLiteral("</td><td>&#9734;&#9734;</td></tr>\r\n</tbody></table>\r\n</body>\r\n</html>");
        QCOMPARE(html, expected);
        QImage thumb(s.site + QStringLiteral("/items/images/thumb10.jpg"));
        // The 160 x 120 thumbnail is halved to 80 x 60.
        QCOMPARE(thumb.size(), QSize(80, 60));
        QImage none(s.site + QStringLiteral("/items/images/thumb-noimage.png"));
        QCOMPARE(none.size(), QSize(80, 40));
    }

    void linkCellEnclosesThumbnailsWhenFirst()
    {
        Setup s;
        // Thumb first: the link wraps the thumbnail image.
        s.grid->view.horizontalHeader()->moveSection(1, 0);
        const QString html = s.index({1});
        QVERIFY2(html.contains(QStringLiteral("<tr><td><a href=\"items/item1.html\"><img src=\"items/images/"
                                              "thumb10.jpg\" hspace=\"1\" vspace=\"1\" /></a></td><td>Coin 1</td>")),
                 qPrintable(html));
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("cardTemplate");
        QTest::addColumn<QString>("expected");
        // Mode 0 gives the field's title and mode 1 its value, here for item 2.
        QTest::newRow("title and value") << QStringLiteral("<b>%%%VARtitle,0%%%</b>%%%VARtitle,1%%%")
                                         << QStringLiteral("<b>Title</b>Coin 2");
        // title2 begins with title's ID, yet each placeholder finds its own field.
        QTest::newRow("id and id2 each take their own field")
            << QStringLiteral("%%%VARtitle2,1%%%/%%%VARtitle,1%%%/%%%VARtitle2,0%%%")
            << QStringLiteral("Sub 2/Coin 2/Subtitle");
        QTest::newRow("number") << QStringLiteral("%%%VARprice,1%%%") << QStringLiteral("2.25");
        QTest::newRow("rating as asterisks") << QStringLiteral("[%%%VARrating,1%%%]") << QStringLiteral("[**]");
        // Tag indices 0, 7, 2: 7 is outside the list of three and skipped, and each name is
        // followed by a semicolon and a blank.
        QTest::newRow("tags, unknown index skipped") << QStringLiteral("%%%VARtags,1%%%")
                                                     << QStringLiteral("gold; old; ");
        QTest::newRow("date in the collection's format") << QStringLiteral("%%%VARdate,1%%%")
                                                         << QStringLiteral("03/07/2020");
        // The value links to genLocationURL, escaped for the attribute.
        QTest::newRow("location link")
            << QStringLiteral("%%%VARplace,1%%%")
            << QStringLiteral("<a href=\"") + CLocationWidget::genLocationURL(48.5, 2.25).toHtmlEscaped()
                + QStringLiteral("\">48.5; 2.25</a>");
        QTest::newRow("time") << QStringLiteral("%%%VARtime,1%%%") << QStringLiteral("14:05");
        QTest::newRow("authors as the card shows them") << QStringLiteral("%%%VARauthors,0%%%: %%%VARauthors,1%%%")
                                                        << QStringLiteral("Minters: Ann; Bob");
        // A placeholder that gives nothing loses only its %%% marks: an icon field, an unknown ID,
        // a mode other than 0 and 1, or an ID differing in case.
        QTest::newRow("icon stays") << QStringLiteral("%%%VARthumb,1%%%") << QStringLiteral("VARthumb,1");
        QTest::newRow("unknown field stays") << QStringLiteral("%%%VARnope,1%%%") << QStringLiteral("VARnope,1");
        QTest::newRow("other mode stays") << QStringLiteral("%%%VARtitle,2%%%") << QStringLiteral("VARtitle,2");
        QTest::newRow("case-sensitive ids") << QStringLiteral("%%%VARTitle,1%%%") << QStringLiteral("VARTitle,1");
        // Line breaks become <br /> and addresses become links, as textLinks checks on its own.
        QTest::newRow("text links and breaks") << QStringLiteral("%%%VARnotes,1%%%")
                                               << QStringLiteral("a<br /><a href=\"http://x.org\">http://x.org</a>");
        QTest::newRow("markup in values is text")
            << QStringLiteral("%%%VARtitle2,1%%%") << QStringLiteral("&lt;i&gt;&amp;&quot;");
    }
    void placeholders()
    {
        QFETCH(QString, cardTemplate);
        QFETCH(QString, expected);
        Setup s;
        CDataFile::slinedata* item = s.item(2);
        s.c.value<CDataFile::SDTCategorySet>(item, s.tags).values = {0, 7, 2};
        // Packed as year * 65536 + month * 256 + day and shown in the collection's format as
        // 03/07/2020.
        s.c.value<int>(item, s.date) = 2020 * 65536 + 3 * 256 + 7;
        s.c.value<CDataFile::SDTLocation>(item, s.place) = {48.5, 2.25};
        // 14:05 packed the same way with no seconds: 14 * 65536 + 5 * 256.
        s.c.value<int>(item, s.time) = 14 * 65536 + 5 * 256;
        s.c.value<CDataFile::SDTStringList>(item, s.authors).values = QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")};
        s.c.value<QString>(item, s.notes) = QStringLiteral("a\nhttp://x.org");
        // Only this row gives title2 markup, so the other rows keep Sub 2.
        if (QTest::currentDataTag() == QByteArray("markup in values is text"))
            s.c.value<QString>(item, s.title2) = QStringLiteral("<i>&\"");
        QCOMPARE(s.page(2, cardTemplate), expected);
    }

    void textLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Ampersands are escaped and line feeds become <br />.
        QTest::newRow("plain") << QStringLiteral("a & b\nc") << QStringLiteral("a &amp; b<br />c");
        // A scheme starts a link even inside a word, and the link ends at the next blank.
        QTest::newRow("link in a word") << QStringLiteral("seehttp://a.b now")
                                        << QStringLiteral("see<a href=\"http://a.b\">http://a.b</a> now");
        // Schemes match in any case.
        QTest::newRow("link at the end") << QStringLiteral("go HTTPS://a.b/c")
                                         << QStringLiteral("go <a href=\"HTTPS://a.b/c\">HTTPS://a.b/c</a>");
        QTest::newRow("line feed after a link") << QStringLiteral("ftp://h/x\nnext")
                                                << QStringLiteral("<a href=\"ftp://h/x\">ftp://h/x</a><br />next");
        // A file link shows only the file name, in brackets.
        QTest::newRow("file link shows its name") << QStringLiteral("see file:///tmp/doc.pdf ok")
                                                  << QStringLiteral("see <a href=\"file:///tmp/doc.pdf\">[doc.pdf]</a> ok");
        // The quote is escaped in both the href and the text, so it cannot end the attribute.
        QTest::newRow("quote in a link stays in the attribute")
            << QStringLiteral("http://a\"onclick=x")
            << QStringLiteral("<a href=\"http://a&quot;onclick=x\">http://a&quot;onclick=x</a>");
        // Each address becomes its own anchor.
        QTest::newRow("two links") << QStringLiteral("http://a http://b")
                                   << QStringLiteral("<a href=\"http://a\">http://a</a> <a href=\"http://b\">http://b</a>");
    }
    void textLinks()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(HtmlSite::linkedText(text), expected);
    }

    void imageMarkup_data()
    {
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<bool>("withImages");
        QTest::addColumn<bool>("inStore");
        QTest::addColumn<QString>("expected");
        // The markup for one picture. %1 stands for the picture's file name in the store and is
        // filled in by expected.arg.
        const QString box = QStringLiteral(
            "<div class=\"thumbnail\"><span><img style=\"max-width: 550px; max-height: 350px;\" "
            "src=\"images/%1\" /></span><a target=\"_blank\" href=\"images/%1\"><img style=\"max-width: 200px; "
            "max-height: 150px;\" src=\"images/%1\" /></a></div>");
        // The escaped name goes before the box, followed by the separator, and the separator also
        // ends the box.
        QTest::newRow("names on top") << QStringLiteral("VARpics,1,1,200,150,,top,<br>") << true << true
                                      << QStringLiteral("a&amp;b.jpg<br>") + box + QStringLiteral("<br>");
        // bottom puts the name after the box; mode 2 of the same field writes nothing.
        QTest::newRow("names below, mode 2 empty")
            << QStringLiteral("VARpics,1,1,200,150,,bottom,<br>%%%VARpics,2%%%") << true << true
            << box + QStringLiteral("a&amp;b.jpg<br><br>");
        QTest::newRow("names nowhere") << QStringLiteral("VARpics,1,1,200,150,,none,|") << true << true
                                       << box + QStringLiteral("|");
        // The page is still written; only the picture is not copied.
        QTest::newRow("picture missing from the store") << QStringLiteral("VARpics,1,1,200,150,,none,|") << true
                                                        << false << box + QStringLiteral("|");
        // No pictures, or too few placeholder parts, give nothing; mode 0 gives the field's title.
        QTest::newRow("no images") << QStringLiteral("VARpics,1,1,200,150,,top,<br>") << false << true << QString();
        QTest::newRow("short placeholder") << QStringLiteral("VARpics,1") << true << true << QString();
        QTest::newRow("title") << QStringLiteral("VARpics,0") << true << true << QStringLiteral("Pictures");
    }
    void imageMarkup()
    {
        QFETCH(QString, placeholder);
        QFETCH(bool, withImages);
        QFETCH(bool, inStore);
        QFETCH(QString, expected);
        Setup s;
        QString file;
        if (withImages) {
            file = s.addPicture(0, QStringLiteral("a&b.jpg"));
            QVERIFY(!file.isEmpty());
            if (!inStore)
                QVERIFY(QFile::remove(s.c.storage->settings.imagesFolder + file));
        }
        // The placeholder alone in %%% marks is the whole template; arg fills the box's %1 and
        // leaves a text without %1 as it is.
        QCOMPARE(s.page(0, QStringLiteral("%%%") + placeholder + QStringLiteral("%%%")), expected.arg(file));
        // Only rows whose markup refers to images/ check whether the file was copied.
        if (withImages && expected.contains(QStringLiteral("images/")))
            QCOMPARE(QFile::exists(s.site + QStringLiteral("/items/images/") + file), inStore);
    }

    void siteOfSelectedRows_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("pages");
        // No selected row: every item, without a question.
        QTest::newRow("all without asking") << QList<int>() << QString()
                                            << QStringList{"item0.html", "item1.html", "item2.html"};
        // With a row selected the export asks; Selected keeps only that item, Visible every row
        // the grid shows.
        QTest::newRow("selected") << QList<int>{2} << QStringLiteral("Selected") << QStringList{"item2.html"};
        QTest::newRow("visible") << QList<int>{2} << QStringLiteral("Visible")
                                 << QStringList{"item0.html", "item1.html", "item2.html"};
    }
    void siteOfSelectedRows()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QString, answer);
        QFETCH(QStringList, pages);
        Setup s;
        s.grid->selectRows(selected);
        Answers a({answer});
        a.chooseFolder(s.site);
        s.run();
        QCOMPARE(QDir(s.site + QStringLiteral("/items")).entryList({QStringLiteral("*.html")}), pages);
        // mid(4, 1) takes the digit after item in the last page's name, so item2.html must hold
        // Coin 2.
        QCOMPARE(readText(s.site + QStringLiteral("/items/") + pages.last()),
                 QStringLiteral("<p>Coin %1</p>").arg(pages.last().mid(4, 1)));
        QVERIFY(readText(s.site + QStringLiteral("/index.html")).endsWith(QStringLiteral("</html>")));
    }

    // The site is asked for as a folder; a file name chosen in a file chooser used to become a
    // folder of that name.
    void siteGoesIntoTheChosenFolder()
    {
        Setup s;
        Answers a({});
        int fileChoosers = 0;
        // Counts file chooser calls; the export must never reach it.
        CModalSeam::hooks().saveFile = [&](QWidget*, const QString&, const QString&, const QString&) {
            ++fileChoosers;
            return s.site + QStringLiteral("/index.html");
        };
        QFileDialog::Options options;
        // Records the options the folder chooser gets and returns the site folder.
        CModalSeam::hooks().folder = [&](QWidget*, const QString&, const QString&, QFileDialog::Options o) {
            options = o;
            return s.site;
        };
        s.run(true, {0});
        QCOMPARE(fileChoosers, 0);
        QVERIFY(options.testFlag(QFileDialog::ShowDirsOnly));
        QVERIFY(QFileInfo(s.site + QStringLiteral("/index.html")).isFile());
        QVERIFY(QFileInfo::exists(s.site + QStringLiteral("/items/item0.html")));
    }

    void chosenRowsAreTakenAsGiven()
    {
        Setup s;
        // A selection that differs from the rows given, which must not change them.
        s.grid->selectRows({0});
        Answers a({});
        a.chooseFolder(s.site);
        // Rows are exported in the order given, 2 before 0, without a question.
        s.run(true, {2, 0});
        QVERIFY(a.seen.isEmpty());
        const QString index = readText(s.site + QStringLiteral("/index.html"));
        QVERIFY(index.indexOf(QStringLiteral("item2.html")) < index.indexOf(QStringLiteral("item0.html")));
        QVERIFY(!QFile::exists(s.site + QStringLiteral("/items/item1.html")));
    }

    void emptyGridStillWritesIndexAndNoImage()
    {
        Setup s;
        // With no rows the index has an empty body, and the site still carries the no-image
        // thumbnail.
        s.grid->model.setRowCount(0);
        Answers a({});
        a.chooseFolder(s.site);
        s.run();
        QVERIFY(readText(s.site + QStringLiteral("/index.html")).contains(QStringLiteral("<tbody>\r\n</tbody>")));
        QCOMPARE(treeOf(s.site + QStringLiteral("/items")),
                 (QStringList{QStringLiteral("images"), QStringLiteral("images/thumb-noimage.png")}));
    }

    void questionClosedLeavesNothing()
    {
        Setup s;
        s.grid->selectRows({1});
        // An empty answer closes the question without a choice; the export then writes nothing,
        // not even the folder.
        Answers a({QString()});
        a.chooseFolder(s.site);
        s.run();
        QVERIFY(!QFileInfo::exists(s.site));
    }

    void unwritableIndexIsReported()
    {
        Setup s;
        // A folder where index.html should go makes writing it fail.
        QDir().mkpath(s.site + QStringLiteral("/index.html"));
        Answers a({QStringLiteral("Ok")});
        a.chooseFolder(s.site);
        s.run();
        QCOMPARE(a.seen, QStringList{QStringLiteral("Error")});
        // The message gives the path as duPathForMessage shows it, then the system's reason.
        QCOMPARE(a.texts, QStringList{QStringLiteral("Can't create file!\r\n%1\r\nIs a directory")
                                          .arg(duPathForMessage(s.site + QStringLiteral("/index.html")))});
        // No item page is left written after the failure.
        QVERIFY(!QFile::exists(s.site + QStringLiteral("/items/item0.html")));
    }

    // An export that does not complete leaves the site of an earlier one as it was, byte for byte,
    // and nothing of its own. A failure names the file (the folder, when the site could not even
    // begin) as it would stand in the site, and the system's reason.
    void unfinishedExportLeavesTheEarlierSite_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("failedAt");
        QTest::addColumn<QString>("reason");
        const QString full = QStringLiteral("No space left on device");
        QTest::newRow("cancel during index rows") << QStringLiteral("cancel rows") << QString() << QString();
        QTest::newRow("cancel during item pages") << QStringLiteral("cancel pages") << QString() << QString();
        // An empty failedAt names the site folder itself, where the export could not begin.
        QTest::newRow("read-only folder") << QStringLiteral("read-only") << QString() << QStringLiteral("Permission denied");
        // A full disk fails on the first file, thumb-noimage.png; a filling disk fails at the
        // first item page.
        QTest::newRow("full disk") << QStringLiteral("full") << QStringLiteral("/items/images/thumb-noimage.png") << full;
        QTest::newRow("disk filling midway") << QStringLiteral("filling") << QStringLiteral("/items/item0.html") << full;
    }
    void unfinishedExportLeavesTheEarlierSite()
    {
        QFETCH(QString, how);
        QFETCH(QString, failedAt);
        QFETCH(QString, reason);
        Setup s;
        std::unique_ptr<ZRTest::FailingFolder> failing;
        if (how == QLatin1String("filling")) {
            // Titles long enough that one item page needs several times the room left.
            for (int i = 0; i < 3; ++i)
                s.c.value<QString>(s.item(i), s.title) = QString(100000, QLatin1Char('a' + i));
            // 64 KiB of room against titles of 100000 characters each.
            failing.reset(new ZRTest::FailingFolder(s.site, ZRTest::FailingFolder::FillingDisk, 64 * 1024));
        }
        if (how == QLatin1String("read-only") || how == QLatin1String("full"))
            failing.reset(new ZRTest::FailingFolder(s.site, how == QLatin1String("full") ? ZRTest::FailingFolder::FullDisk
                                                                                          : ZRTest::FailingFolder::ReadOnly));
        // The earlier site and a file of the person's own, written before the folder is blocked.
        writeText(s.site + QStringLiteral("/index.html"), "earlier index");
        writeText(s.site + QStringLiteral("/items/item0.html"), "earlier page");
        writeText(s.site + QStringLiteral("/keep.txt"), "mine");
        const QStringList earlier{QStringLiteral("index.html"), QStringLiteral("items"),
                                  QStringLiteral("items/item0.html"), QStringLiteral("keep.txt")};
        // block makes the folder fail as set up; where it cannot, the case is skipped.
        if (failing && !failing->block())
            QSKIP("the failing folder cannot be made here");
        Answers a({QStringLiteral("Ok")});
        a.chooseFolder(s.site);
        if (how == QLatin1String("cancel rows"))
            cancelWhen([] { return true; });
        else if (how == QLatin1String("cancel pages"))
            cancelWhen([] {
                auto* progress = qobject_cast<CProgressDialog*>(QApplication::activeModalWidget());
                return progress && progress->bar->value() > 30;
            });
        s.run();
        // A cancel shows no box; each failure shows one Error box.
        QCOMPARE(a.seen, failing ? QStringList{QStringLiteral("Error")} : QStringList());
        if (failing)
            QCOMPARE(a.texts, QStringList{QStringLiteral("Can't create file!\r\n%1\r\n%2")
                                              .arg(duPathForMessage(s.site + failedAt), reason)});
        // Only a cancel sets the stop flag; a failure ends the run without it.
        QCOMPARE(s.sink.stop, !failing);
        QStringList tree = treeOf(s.site);
        // FailingFolder's own filler file is left out of the comparison.
        tree.removeAll(ZRTest::FailingFolder::fillerName());
        QCOMPARE(tree, earlier);
        QCOMPARE(readText(s.site + QStringLiteral("/index.html")), QStringLiteral("earlier index"));
        QCOMPARE(readText(s.site + QStringLiteral("/items/item0.html")), QStringLiteral("earlier page"));
        QCOMPARE(readText(s.site + QStringLiteral("/keep.txt")), QStringLiteral("mine"));
    }

    // A site folder made for an export that does not complete goes whole.
    void cancelledExportTakesItsNewFolder()
    {
        Setup s;
        Answers a({});
        // A folder two levels below any that exists.
        const QString fresh = s.c.folders.path(QStringLiteral("fresh/site"));
        a.chooseFolder(fresh);
        cancelWhen([] { return true; });
        s.run();
        QVERIFY(s.sink.stop);
        // Both new levels are removed, not just site.
        QVERIFY(!QFileInfo::exists(s.c.folders.path(QStringLiteral("fresh"))));
    }

    // A second export replaces the pages of the first and keeps the pictures already copied.
    void secondExportReplacesTheFirst()
    {
        Setup s;
        // An earlier page and a picture that only the earlier site has.
        writeText(s.site + QStringLiteral("/items/item0.html"), "earlier page");
        writeText(s.site + QStringLiteral("/items/images/old.jpg"), "old");
        Answers a({});
        a.chooseFolder(s.site);
        s.run();
        QCOMPARE(readText(s.site + QStringLiteral("/items/item0.html")), QStringLiteral("<p>Coin 0</p>"));
        QCOMPARE(readText(s.site + QStringLiteral("/items/images/old.jpg")), QStringLiteral("old"));
        QVERIFY(readText(s.site + QStringLiteral("/index.html")).endsWith(QStringLiteral("</html>")));
        // Nothing of the export's own stays hidden in the folder.
        QCOMPARE(QDir(s.site).entryList({QStringLiteral(".zr*")}, QDir::AllEntries | QDir::Hidden), QStringList());
    }

    // An export of some of the items into the folder of the whole site replaces the index and the
    // pages it writes; every other page and picture stays as it was, byte for byte, also those of
    // an item deleted since: only a site of every item tells what the older one wrote for nothing.
    void partialSiteKeepsTheOtherItems_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("one item saved") << QStringLiteral("one item");
        QTest::newRow("selected") << QStringLiteral("selected");
        QTest::newRow("visible with a filter") << QStringLiteral("filtered");
        QTest::newRow("one item after a deletion") << QStringLiteral("deleted");
    }
    void partialSiteKeepsTheOtherItems()
    {
        QFETCH(QString, how);
        Setup s;
        // Every picture must have been stored; an empty name would mean one was not.
        QVERIFY(!s.addPicturesAndThumbs().contains(QString()));
        QVERIFY(s.writeWholeSite());
        // A file of the person's own among the site's pictures.
        writeText(s.site + QStringLiteral("/items/images/mine.jpg"), "mine");
        const QStringList before = treeOf(s.site);
        // thumb21.jpg shows the whole site wrote item 2's second thumbnail.
        QVERIFY(before.contains(QStringLiteral("items/images/thumb21.jpg")));
        // A byte copy of every file, to compare after the partial export.
        QMap<QString, QByteArray> earlier;
        for (const QString& file : before)
            earlier.insert(file, readBytes(s.site + QLatin1Char('/') + file));

        QStringList answers;
        QList<int> chosen;
        // Four ways to export only item 1: given directly; selected and answered Selected; the
        // only selection in a grid without item 0's row, answered Visible; given directly after
        // item 2 was deleted.
        if (how == QLatin1String("one item")) {
            chosen = {1};
        } else if (how == QLatin1String("selected")) {
            s.grid->selectRows({1});
            answers << QStringLiteral("Selected");
        } else if (how == QLatin1String("filtered")) {
            // After model row 0 is removed, the grid's row 0 is item 1.
            s.grid->model.removeRow(0); // the filter hides the first item
            s.grid->selectRows({0});
            answers << QStringLiteral("Visible");
        } else {
            s.deleteItems({2});
            chosen = {1};
        }
        Answers a(answers);
        a.chooseFolder(s.site);
        s.run(!chosen.isEmpty(), chosen, withPictures);
        // Every queued answer was used.
        QVERIFY(a.pending.isEmpty());
        // Only the ways through the selection ask a question.
        QCOMPARE(a.seen, answers.isEmpty() ? QStringList() : QStringList{QStringLiteral("Question")});

        // No file is added or removed, not even item 2's page after its deletion.
        QCOMPARE(treeOf(s.site), before);
        const QString index = readText(s.site + QStringLiteral("/index.html"));
        QVERIFY2(index.contains(QStringLiteral("items/item1.html")) && !index.contains(QStringLiteral("items/item0.html")),
                 qPrintable(index));
        // Only the index may differ; every other file, item 1's rewritten page included, must
        // match byte for byte.
        earlier.remove(QStringLiteral("index.html"));
        for (auto file = earlier.cbegin(); file != earlier.cend(); ++file)
            QVERIFY2(readBytes(s.site + QLatin1Char('/') + file.key()) == file.value(), qPrintable(file.key()));
    }

    // A site of every item written over an older one of the same collection after two items were
    // deleted: what the older site wrote for them goes (their pages, their pictures, the
    // thumbnails the new index no longer links), and only that. Files of the site's names outside
    // the site's own folders or near its names, links and folders named like them, and the picture
    // of an item still there that no page shows stay; so does all of it when the export fails or a
    // folder of the site is a link.
    void completeSiteDropsWhatItWroteForDeletedItems_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("after deletions") << QStringLiteral("written");
        QTest::newRow("pages without pictures") << QStringLiteral("no pictures");
        QTest::newRow("write failing") << QStringLiteral("failing");
        QTest::newRow("items folder a link") << QStringLiteral("items linked");
        QTest::newRow("pictures folder a link") << QStringLiteral("pictures linked");
    }
    void completeSiteDropsWhatItWroteForDeletedItems()
    {
        QFETCH(QString, how);
        Setup s;
        const QStringList pictures = s.addPicturesAndThumbs();
        QVERIFY(!pictures.contains(QString()));
        const QString elsewhere = s.c.folders.path(QStringLiteral("elsewhere"));
        const QString items = s.site + QStringLiteral("/items/");
        const QString images = items + QStringLiteral("images/");
        // items linked makes the site's items folder a link to a folder elsewhere; pictures linked
        // does the same for its images folder.
        if (how == QLatin1String("items linked")) {
            QDir().mkpath(elsewhere + QStringLiteral("/items"));
            QDir().mkpath(s.site);
            QVERIFY(QFile::link(elsewhere + QStringLiteral("/items"), s.site + QStringLiteral("/items")));
        } else if (how == QLatin1String("pictures linked")) {
            QDir().mkpath(elsewhere + QStringLiteral("/images"));
            QDir().mkpath(items);
            QVERIFY(QFile::link(elsewhere + QStringLiteral("/images"), items + QStringLiteral("images")));
        }
        QVERIFY(s.writeWholeSite());
        // The whole site first wrote a page for each of the three items.
        QCOMPARE(QDir(items).entryList({QStringLiteral("item*.html")}),
                 (QStringList{QStringLiteral("item0.html"), QStringLiteral("item1.html"), QStringLiteral("item2.html")}));
        // Four thumbnails and the no-image one, plus one stored picture per item.
        QStringList written = QStringList{QStringLiteral("thumb-noimage.png"), QStringLiteral("thumb00.jpg"),
                                          QStringLiteral("thumb10.jpg"), QStringLiteral("thumb20.jpg"),
                                          QStringLiteral("thumb21.jpg")}
            + pictures;
        written.sort();
        QCOMPARE(QDir(images).entryList(QDir::Files), written);

        // The person's own files, some named nearly like the site's or like them in another
        // folder, and a folder and links named like the site's.
        const QString upper = pictures[1].toUpper().replace(QStringLiteral(".JPG"), QStringLiteral(".jpg"));
        // Names near the page names, a page name in a subfolder, and a thumbnail and a picture
        // name in the items folder, where the site never puts them.
        const QStringList own{QStringLiteral("item02.html"), QStringLiteral("Item1.html"), QStringLiteral("item1.htm"),
                              QStringLiteral("item1.html.bak"), QStringLiteral("item-1.html"), QStringLiteral("itemx.html"),
                              QStringLiteral("notes.txt"), QStringLiteral("old/item1.html"), QStringLiteral("thumb10.jpg"),
                              pictures[1]};
        // Names near the thumbnail and picture names, and a page name in the images folder.
        const QStringList ownPictures{QStringLiteral("mine.jpg"), QStringLiteral("thumb1.jpg"),
                                      QStringLiteral("thumb-old.jpg"), QStringLiteral("thumb10.png"),
                                      QStringLiteral("Thumb10.jpg"), QStringLiteral("thumb10.jpg.bak"),
                                      QStringLiteral("thumbx0.jpg"), QStringLiteral("img1234.jpg"),
                                      QStringLiteral("img0000000g.jpg"), QStringLiteral("img000000001.jpg"), upper,
                                      QStringLiteral("item1.html")};
        for (const QString& name : own)
            writeText(items + name, "mine");
        for (const QString& name : ownPictures)
            writeText(images + name, "mine");
        // Folders named like a page and a thumbnail.
        QDir().mkpath(items + QStringLiteral("item5.html"));
        QDir().mkpath(images + QStringLiteral("thumb30.jpg"));
        writeText(elsewhere + QStringLiteral("/page.html"), "outside");
        writeText(elsewhere + QStringLiteral("/picture.jpg"), "outside");
        // Links named like a page and a picture, pointing outside the site.
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/page.html"), items + QStringLiteral("item7.html")));
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/picture.jpg"), images + QStringLiteral("img000000ff.jpg")));
        // Site names at the top of the site, outside its own folders.
        writeText(s.site + QStringLiteral("/item1.html"), "mine");
        writeText(s.site + QStringLiteral("/thumb10.jpg"), "mine");

        // Items 1 and 2 go; only item 0 remains for the new site.
        s.deleteItems({1, 2});
        if (how == QLatin1String("failing")) {
            // Replacing index.html by a folder makes the new export fail.
            QVERIFY(QFile::remove(s.site + QStringLiteral("/index.html")));
            QDir().mkpath(s.site + QStringLiteral("/index.html"));
        }
        Answers a({QStringLiteral("Ok")});
        a.chooseFolder(s.site);
        s.run(false, {}, how == QLatin1String("no pictures") ? QStringLiteral("<p>%%%VARtitle,1%%%</p>") : withPictures);
        QCOMPARE(a.seen, how == QLatin1String("failing") ? QStringList{QStringLiteral("Error")} : QStringList());

        // Pages go unless the export fails or the items folder is a link. Pictures also stay when
        // the images folder is a link.
        const bool pagesGo = how == QLatin1String("written") || how == QLatin1String("no pictures")
            || how == QLatin1String("pictures linked");
        const bool picturesGo = how == QLatin1String("written") || how == QLatin1String("no pictures");
        QStringList pages{QStringLiteral("item0.html")};
        if (!pagesGo)
            pages << QStringLiteral("item1.html") << QStringLiteral("item2.html");
        // What must stay in items: item 0's page, any kept pages, the own files, the folder
        // item5.html and the link item7.html.
        QStringList expected = pages + own;
        expected << QStringLiteral("item5.html") << QStringLiteral("item7.html");
        // entryList does not recurse, so the folder old stands in for old/item1.html, and images
        // is checked separately.
        QStringList left = QDir(items).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        left.removeAll(QStringLiteral("images"));
        left.removeAll(QStringLiteral("old"));
        left << QStringLiteral("old/item1.html");
        expected.sort();
        left.sort();
        QCOMPARE(left, expected);

        // When pictures go, only the no-image thumbnail and item 0's thumbnail and picture remain
        // of what the site wrote. thumb10, thumb20, thumb21 and the pictures of items 1 and 2 are
        // removed.
        QStringList expectedPictures = picturesGo ? QStringList{QStringLiteral("thumb-noimage.png"),
                                                                QStringLiteral("thumb00.jpg"), pictures[0]}
                                                  : written;
        expectedPictures << ownPictures << QStringLiteral("thumb30.jpg") << QStringLiteral("img000000ff.jpg");
        expectedPictures.sort();
        QStringList leftPictures =
            QDir(images).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        leftPictures.sort();
        QCOMPARE(leftPictures, expectedPictures);

        for (const QString& name : own)
            QCOMPARE(readText(items + name), QStringLiteral("mine"));
        for (const QString& name : ownPictures)
            QCOMPARE(readText(images + name), QStringLiteral("mine"));
        QVERIFY(QFileInfo(items + QStringLiteral("item5.html")).isDir());
        QVERIFY(QFileInfo(images + QStringLiteral("thumb30.jpg")).isDir());
        QVERIFY(QFileInfo(items + QStringLiteral("item7.html")).isSymLink());
        QVERIFY(QFileInfo(images + QStringLiteral("img000000ff.jpg")).isSymLink());
        QCOMPARE(readText(elsewhere + QStringLiteral("/page.html")), QStringLiteral("outside"));
        QCOMPARE(readText(elsewhere + QStringLiteral("/picture.jpg")), QStringLiteral("outside"));
        QCOMPARE(readText(s.site + QStringLiteral("/item1.html")), QStringLiteral("mine"));
        QCOMPARE(readText(s.site + QStringLiteral("/thumb10.jpg")), QStringLiteral("mine"));
        // Item 0's picture is still a readable 20 x 10 image.
        QVERIFY(QImage(images + pictures[0]).size() == QSize(20, 10));
        // Only a completed export is expected to have written item 0's page.
        if (how != QLatin1String("failing"))
            QVERIFY(readText(items + QStringLiteral("item0.html")).startsWith(QStringLiteral("<p>Coin 0</p>")));
        // The links themselves are left in place.
        if (how == QLatin1String("items linked"))
            QVERIFY(QFileInfo(s.site + QStringLiteral("/items")).isSymLink());
        if (how == QLatin1String("pictures linked"))
            QVERIFY(QFileInfo(items + QStringLiteral("images")).isSymLink());
    }

    // What the site wrote for a deleted item and cannot remove is said: it would stay published.
    void staleFileThatStaysIsReported_data()
    {
        QTest::addColumn<QString>("file");
        // Files of an item the three-item collection does not have, as a deleted item would leave
        // them.
        QTest::newRow("page") << QStringLiteral("items/item9.html");
        QTest::newRow("picture") << QStringLiteral("items/images/img00000099.jpg");
        QTest::newRow("thumbnail") << QStringLiteral("items/images/thumb90.jpg");
    }
    void staleFileThatStaysIsReported()
    {
        QFETCH(QString, file);
        Setup s;
        const QString path = s.site + QLatin1Char('/') + file;
        const QString folder = QFileInfo(path).path();
        writeText(path, "deleted item");
        // A shared folder where only a file's owner may remove it.
        QVERIFY(::chown(QFile::encodeName(path).constData(), 4321, 4321) == 0 || geteuid() != 0);
        QVERIFY(::chown(QFile::encodeName(folder).constData(), 4321, 4321) == 0 || geteuid() != 0);
        // The sticky bit with full rights on the folder: only a file's owner may remove it from
        // there.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 01777) == 0);
        ZRTest::PermissionsEnforced enforced;
        // Without root, or where PermissionsEnforced cannot make the rules hold, the case is
        // skipped.
        if (geteuid() != 0 || !enforced.active())
            QSKIP("the files cannot be given to another user here");
        Answers a({QStringLiteral("Ok")});
        a.chooseFolder(s.site);
        s.run();
        // The file that stays is named, with the system's reason.
        QCOMPARE(a.texts, QStringList{QStringLiteral("Can't delete file!\r\n%1\r\nOperation not permitted")
                                          .arg(duPathForMessage(path))});
        // The rest of the site is still written.
        QCOMPARE(readText(s.site + QStringLiteral("/items/item0.html")), QStringLiteral("<p>Coin 0</p>"));
        QVERIFY(QFile::exists(path));
    }

    void downloadedFrameFolderIsCopiedBeside()
    {
        Setup s;
        // The folder under the data folder where the frame and its folder sit.
        const QString templates = s.c.settings->dataFolder + QStringLiteral("/VarnelZR/templatePreview.zr/");
        writeText(templates + QStringLiteral("myframe/pic.png"), "png");
        // A frame named myframe.html brings the folder myframe with it.
        s.c.data->layouts[0].htmlFrame = QStringLiteral("myframe.html");
        // The template folder as a fully encoded file URL, the form the template refers to it by.
        const QString absolute = QUrl::fromLocalFile(templates).toString(QUrl::FullyEncoded);
        Answers a({});
        a.chooseFolder(s.site);
        s.run(false, {}, QStringLiteral("<img src=\"") + absolute + QStringLiteral("myframe/pic.png\">%%%VARtitle,1%%%"));
        // The absolute prefix is cut, leaving a reference relative to the item page.
        QCOMPARE(readText(s.site + QStringLiteral("/items/item1.html")),
                 QStringLiteral("<img src=\"myframe/pic.png\">Coin 1"));
        // The frame folder is copied into items, where that relative reference points.
        QCOMPARE(readText(s.site + QStringLiteral("/items/myframe/pic.png")), QStringLiteral("png"));
    }

    void unsafeFrameNamesCopyNothing_data()
    {
        QTest::addColumn<QString>("frame");
        // Frame names whose folder would be images, empty, a dot, or reach out of or below the
        // templates folder.
        QTest::newRow("images") << QStringLiteral("images.html");
        QTest::newRow("empty") << QStringLiteral(".html");
        QTest::newRow("dot") << QStringLiteral("..html");
        QTest::newRow("parent") << QStringLiteral("../x.html");
        QTest::newRow("nested") << QStringLiteral("a/b.html");
    }
    void unsafeFrameNamesCopyNothing()
    {
        QFETCH(QString, frame);
        Setup s;
        // Files that a copied frame folder named images or x could overwrite.
        writeText(s.site + QStringLiteral("/items/images/old.jpg"), "old");
        writeText(s.site + QStringLiteral("/x/keep.txt"), "x");
        s.c.data->layouts[0].htmlFrame = frame;
        Answers a({});
        a.chooseFolder(s.site);
        const QString absolute = QStringLiteral("file:///elsewhere/");
        // The reference stays absolute, since nothing was copied.
        s.run(false, {}, QStringLiteral("<img src=\"") + absolute + QStringLiteral("images/p.png\">"));
        QCOMPARE(readText(s.site + QStringLiteral("/items/images/old.jpg")), QStringLiteral("old"));
        QCOMPARE(readText(s.site + QStringLiteral("/x/keep.txt")), QStringLiteral("x"));
        // The export itself still completes.
        QVERIFY(QFile::exists(s.site + QStringLiteral("/items/images/thumb10.jpg")));
        QCOMPARE(readText(s.site + QStringLiteral("/items/item0.html")),
                 QStringLiteral("<img src=\"file:///elsewhere/images/p.png\">"));
    }

    void valuesNeverBecomeMarkupInABrowser()
    {
        Setup s;
        // Markup in a title, and a quote in a note that would close an href.
        const QString evil = QStringLiteral("<script>document.title='owned'</script><img src=x>");
        const QString link = QStringLiteral("http://a.b/\"><script>x()</script>");
        s.c.value<QString>(s.item(0), s.title) = evil;
        s.c.value<QString>(s.item(0), s.notes) = link;
        // The grid's first column shows the same text, so the index cell carries it too.
        s.grid->model.item(0, 0)->setText(evil);
        // With the thumbnail column hidden, any img in the index would have come from a value.
        s.grid->view.setColumnHidden(1, true);
        Answers a({});
        a.chooseFolder(s.site);
        s.run(true, {0}, QStringLiteral("<p id=\"t\">%%%VARtitle,1%%%</p><p id=\"n\">%%%VARnotes,1%%%</p>"));

        QWebPage page;
        auto load = [&page](const QString& path) {
            // The spy exists before setHtml, and the wait runs only if loading did not already
            // finish during it.
            QSignalSpy loaded(page.mainFrame(), &QWebFrame::loadFinished);
            page.mainFrame()->setHtml(readText(path), QUrl::fromLocalFile(path));
            if (loaded.isEmpty())
                QVERIFY(loaded.wait(60000));
        };
        load(s.site + QStringLiteral("/index.html"));
        QWebFrame* frame = page.mainFrame();
        // Parsed by WebKit, neither page has script or img elements, and the texts read back
        // exactly as given.
        QCOMPARE(frame->findAllElements(QStringLiteral("script")).count(), 0);
        QCOMPARE(frame->findAllElements(QStringLiteral("img")).count(), 0);
        QCOMPARE(frame->findFirstElement(QStringLiteral("td")).toPlainText(), evil);

        load(s.site + QStringLiteral("/items/item0.html"));
        QCOMPARE(frame->findAllElements(QStringLiteral("script")).count(), 0);
        QCOMPARE(frame->findAllElements(QStringLiteral("img")).count(), 0);
        QCOMPARE(frame->findFirstElement(QStringLiteral("#t")).toPlainText(), evil);
        const QWebElement anchor = frame->findFirstElement(QStringLiteral("#n a"));
        QCOMPARE(anchor.attribute(QStringLiteral("href")), QStringLiteral("http://a.b/\"><script>x()</script>"));
        QCOMPARE(frame->findFirstElement(QStringLiteral("#n")).toPlainText(), link);
    }
};

// QTEST_MAIN supplies main; the moc include provides the Q_OBJECT code of the classes in this
// file.
QTEST_MAIN(tst_HtmlSite)
#include "tst_htmlsite.moc"
