/*
 * Tests the collection manager window (COpenFileDlgWin and its inner COpenFileDlg) against real
 * collection files written into temporary folders. Before each test, init builds fresh folders,
 * settings, storage and a document. It also installs a modal hook that answers password prompts
 * from passwordAnswers, records every other box's title and text, and clicks OK or Cancel by
 * askAnswer. The helpers write collection files through CDataFile, read back tile captions and
 * stored indexes, and compare colours. Each test writes the files it needs and lists them in
 * knownDatabases before opening the window, because the window reads that list when built. It then
 * drives the dialog through slots, keys or buttons and checks resultCode, chosenFile, summaries
 * and the settings.
 */
#include "appsettings.h"
#include "datafile.h"
#include "elistwidget.h"
#include "infodlg.h"
#include "modalseam.h"
#include "openfiledlg.h"
#include "predefinedtypes.h"
#include "storage.h"
#include "testfolders.h"

#include <QBuffer>
#include <QDataStream>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// When ZR_RESOURCES_DIR is unset the result is just "/images/".
QString resourceImages()
{
    return qEnvironmentVariable("ZR_RESOURCES_DIR") + QStringLiteral("/images/");
}

// Writes a collection file of the given title and item count, with a password when one is given.
void writeCollection(CAppSettings* settings, const QString& path, const QString& title, int items,
                     const QString& password = QString())
{
    CDataFile doc(nullptr, settings, false);
    CPredefinedTypes::constructBaseFile(&doc, title, QIcon(), 15, resourceImages());
    // Each item is a line built by the document itself, so the saved file reports this count; the
    // tiles show it as "Items: N".
    for (int i = 0; i < items; ++i) {
        auto* item = new CDataFile::slinedata;
        doc.construcDataLine(item);
        doc.doc.items.append(item);
    }
    // The document keeps the file name and its folder apart, both taken from the target path.
    doc.fileName = QFileInfo(path).fileName();
    doc.docFolder = QFileInfo(path).absolutePath();
    if (!password.isEmpty())
        QVERIFY(doc.setPassword(password));
    // Collections live in their own folder ("x.zr/x.zr"), which must exist before the file can be
    // opened for writing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_4_8);
    // A failing QVERIFY in this helper returns only from the helper and marks the test failed; the
    // calling test goes on.
    QVERIFY(doc.save(out, QString(), QString(), false, true));
}

// Plants a file whose content is not a collection.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Caption of each tile, in row order.
QStringList captions(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Index each tile keeps under Qt::UserRole; after loading or reordering the tests expect 0, 1, 2 …
// in row order.
QList<int> storedIndexes(const QListWidget* list)
{
    QList<int> indexes;
    for (int i = 0; i < list->count(); ++i)
        indexes << list->item(i)->data(Qt::UserRole).toInt();
    return indexes;
}

// Summary titles in the dialog's own order, to compare against the tile order.
QStringList titles(const QList<CDataFile::sDBFile>& summaries)
{
    QStringList list;
    for (const CDataFile::sDBFile& summary : summaries)
        list << summary.title;
    return list;
}

// Compares red, green and blue separately and ignores alpha; e.g. qRgb(80,81,92) is near
// QColor(79,81,92) at the default 3 but not at 0.
bool near(QRgb a, QColor b, int tolerance = 3)
{
    return qAbs(qRed(a) - b.red()) <= tolerance && qAbs(qGreen(a) - b.green()) <= tolerance
           && qAbs(qBlue(a) - b.blue()) <= tolerance;
}

} // namespace

// Records the addresses handed to the desktop instead of opening them.
class UrlSink : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // setUrlHandler calls this slot by its name "open", so the name must stay.
    void open(const QUrl& url) { urls << url; }
};

class TestOpenFileDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowAndButtons();
    void backupManagerDisabledWithOpenCollection();
    void knownCollectionsBecomeTiles();
    void currentRowPointsTheEmptyCollectionAtIt();
    void sameTitlesAreToldApart();
    void cutToLength_data();
    void cutToLength();
    void reorder_data();
    void reorder();
    void open_data();
    void open();
    void emptyListOnlyCreates();
    void removeKeepsTheFiles_data();
    void removeKeepsTheFiles();
    void addExistingKeepsOnlyCollectionFiles();
    void helpAndHoverPictures();
    void painting();

private:
    // Each call builds a new window over the shared doc and settings; the caller owns it.
    std::unique_ptr<COpenFileDlgWin> openWindow();
    // "coins" gives "<root>/coins.zr/coins.zr", a file inside a folder of the same name.
    QString collectionPath(const QString& name) const
    {
        return folders->path(name + QStringLiteral(".zr/") + name + QStringLiteral(".zr"));
    }
    // Five collections "c0" … "c4" with 0 … 4 items, known in that order.
    void knowFive();

    std::unique_ptr<ZRTest::TestFolders> folders;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> doc;
    // "Title|text" of each box other than the password prompt, in the order shown.
    QStringList messages;
    QStringList passwordAnswers; // "-" cancels the prompt
    // Number of password prompts shown so far.
    int prompts = 0;
    // 0 clicks OK on other boxes; any other value clicks Cancel.
    int askAnswer = 0;
};

void TestOpenFileDlg::init()
{
    folders.reset(new ZRTest::TestFolders);
    settings.reset(new CAppSettings);
    // Every test starts with no known collections, whatever the constructor put there.
    settings->knownDatabases.clear();
    storage.reset(new CStorage(nullptr, CStorageSettings()));
    doc.reset(new CDataFile(storage.get(), settings.get(), false));
    messages.clear();
    passwordAnswers.clear();
    prompts = 0;
    askAnswer = 0;
    // Replaces running the modal loop, so no box blocks the test; dialogs that are not info boxes
    // are left alone and return -1.
    CModalSeam::hooks().exec = [this](QDialog* dialog) {
        auto* box = qobject_cast<CInfoDlgWin*>(dialog);
        if (!box)
            return -1;
        if (box->windowTitle() == QLatin1String("Password request")) {
            ++prompts;
            // Once the prepared answers run out, a further prompt is cancelled.
            const QString answer = passwordAnswers.isEmpty() ? QStringLiteral("-") : passwordAnswers.takeFirst();
            if (answer == QLatin1String("-")) {
                box->infoDlg->cancelButton->click();
            } else {
                // The password goes into the box's line edit before OK is clicked.
                box->findChild<QLineEdit*>()->setText(answer);
                box->infoDlg->okButton->click();
            }
            return 0;
        }
        messages << box->windowTitle() + QLatin1Char('|') + box->infoDlg->textLabel->text();
        (askAnswer == 0 ? box->infoDlg->okButton : box->infoDlg->cancelButton)->click();
        return 0;
    };
}

void TestOpenFileDlg::cleanup()
{
    // Default modal behaviour comes back first. The document is released before storage and
    // settings because it was built over them.
    CModalSeam::resetHooks();
    doc.reset();
    storage.reset();
    settings.reset();
    folders.reset();
}

std::unique_ptr<COpenFileDlgWin> TestOpenFileDlg::openWindow()
{
    return std::unique_ptr<COpenFileDlgWin>(new COpenFileDlgWin(doc.get(), settings.get(), nullptr));
}

void TestOpenFileDlg::knowFive()
{
    for (int i = 0; i < 5; ++i) {
        const QString path = collectionPath(QStringLiteral("c%1").arg(i));
        writeCollection(settings.get(), path, QStringLiteral("c%1").arg(i), i);
        // Appended in order, so row i, summary i and known path i all refer to "c<i>".
        settings->knownDatabases << path;
    }
}

void TestOpenFileDlg::windowAndButtons()
{
    auto win = openWindow();
    COpenFileDlg* dlg = win->openFileDlg;
    win->show();
    // Geometry and visibility are only meaningful once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    QCOMPARE(win->windowTitle(), QStringLiteral("DataBase Manager"));
    QCOMPARE(win->size(), QSize(800, 530));
    QCOMPARE(win->minimumSize(), QSize(800, 530));
    QCOMPARE(dlg->size(), QSize(800, 530));

    // Expected text, parent panel, geometry and visibility for one button.
    struct Row {
        CToolButton* button;
        QString text;
        QWidget* panel;
        QRect geometry;
        bool visible;
    };
    const QList<Row> rows = {
        {dlg->m_pNew, "Create New", dlg->rightPanel, QRect(25, 10, 100, 100), true},
        {dlg->m_pOpen, "Open", dlg->bottomPanel, QRect(480, 7, 80, 90), true},
        {dlg->m_pBrowse, "Add Existing", dlg->rightPanel, QRect(25, 120, 100, 100), true},
        {dlg->m_pDelete, "Remove", dlg->bottomPanel, QRect(565, 7, 80, 90), true},
        {dlg->m_pBckManager, "Backup Manager", dlg->rightPanel, QRect(25, 238, 100, 100), false},
        {dlg->m_pBackupNow, "Backup Now", dlg->rightPanel, QRect(22, 333, 100, 20), false},
        {dlg->m_pHelp, "Help", dlg->rightPanel, QRect(25, 368, 100, 100), true},
    };
    for (const Row& row : rows) {
        QCOMPARE(row.button->text(), row.text);
        QCOMPARE(row.button->parentWidget(), row.panel);
        QCOMPARE(row.button->geometry(), row.geometry);
        QCOMPARE(row.button->isVisible(), row.visible);
        QVERIFY(!row.button->icon().isNull());
    }
    // The list takes x 0 to 650 and the right panel x 650 to 800. The list spans y 32 to 435, so
    // it overlaps the bottom panel, which starts at 430, by 5 pixels.
    QCOMPARE(dlg->rightPanel->geometry(), QRect(650, 0, 150, 530));
    QCOMPARE(dlg->bottomPanel->geometry(), QRect(0, 430, 650, 100));
    QCOMPARE(dlg->listWidget->geometry(), QRect(0, 32, 650, 403));
    QCOMPARE(dlg->listWidget->gridSize(), QSize(106, 134));
    QCOMPARE(dlg->listWidget->iconSize(), QSize(96, 96));

    // Escape does not end the window.
    QTest::keyClick(win.get(), Qt::Key_Escape);
    QVERIFY(win->isVisible());
    // -1 means nothing has been chosen yet.
    QCOMPARE(dlg->resultCode, -1);
}

void TestOpenFileDlg::backupManagerDisabledWithOpenCollection()
{
    QVERIFY(openWindow()->openFileDlg->m_pBckManager->isEnabled());
    // A collection counts as open once the document has a base structure, a file name and a
    // folder; only a window built after that sees it.
    CPredefinedTypes::constructBaseFile(doc.get(), QStringLiteral("Open"), QIcon(), 15, resourceImages());
    doc->fileName = QStringLiteral("open.zr");
    doc->docFolder = folders->path(QStringLiteral("open.zr"));
    QVERIFY(!openWindow()->openFileDlg->m_pBckManager->isEnabled());
}

void TestOpenFileDlg::knownCollectionsBecomeTiles()
{
    const QString good = collectionPath(QStringLiteral("coins"));
    const QString other = collectionPath(QStringLiteral("stamps"));
    const QString badMagic = folders->path(QStringLiteral("bad.zr"));
    const QString newer = folders->path(QStringLiteral("newer.zr"));
    writeCollection(settings.get(), good, QStringLiteral("Coins"), 3);
    writeCollection(settings.get(), other, QStringLiteral("Stamps"), 0);
    writeBytes(badMagic, "definitely not a collection file");
    QFile::copy(good, newer);
    {
        QFile file(newer);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The version follows the 25 bytes of the magic.
        file.seek(25);
        QDataStream out(&file);
        // Overwrites the version field with a value the reader rejects, so this copy must drop out
        // like the broken ones.
        out << qint32(536);
    }
    // Good file, missing path, wrong magic, rejected version, then another good file; only the
    // first and last are expected to survive.
    settings->knownDatabases = QStringList{good, folders->path(QStringLiteral("missing.zr")), badMagic, newer, other};

    auto win = openWindow();
    COpenFileDlg* dlg = win->openFileDlg;
    QCOMPARE(captions(dlg->listWidget), (QStringList{"Coins\nItems: 3", "Stamps\nItems: 0"}));
    // Unreadable entries are also removed from the settings, and the stored indexes are
    // renumbered: "Stamps" was fifth but stores 1.
    QCOMPARE(settings->knownDatabases, (QStringList{good, other}));
    QCOMPARE(storedIndexes(dlg->listWidget), (QList<int>{0, 1}));
    QCOMPARE(dlg->listWidget->currentRow(), 0);
    QVERIFY(dlg->listWidget->item(0)->flags() & Qt::ItemIsDropEnabled);
    QCOMPARE(dlg->listWidget->item(0)->font().pixelSize(), 13);
    // The first tile is current on opening, so its file's date is shown.
    QCOMPARE(dlg->modificationText, QFileInfo(good).lastModified().toString(QStringLiteral("MM/dd/yyyy")));
}

void TestOpenFileDlg::currentRowPointsTheEmptyCollectionAtIt()
{
    knowFive();
    auto win = openWindow();
    COpenFileDlg* dlg = win->openFileDlg;
    // Choosing a row loads that collection into the document and points the image store at
    // "<collection folder>/c2/".
    dlg->listWidget->setCurrentRow(2);
    QCOMPARE(doc->fileName, QStringLiteral("c2.zr"));
    QCOMPARE(storage->settings.imagesFolder, folders->path(QStringLiteral("c2.zr/c2/")));

    // The date format is read from the document each time a row is chosen.
    doc->doc.format.dateFormat = QStringLiteral("dd.MM.yyyy");
    dlg->listWidget->setCurrentRow(3);
    QCOMPARE(dlg->modificationText,
             QFileInfo(collectionPath(QStringLiteral("c3"))).lastModified().toString(QStringLiteral("dd.MM.yyyy")));

    QVERIFY(QFile::remove(collectionPath(QStringLiteral("c4"))));
    // c4's file is gone, so its date shows as "......" and the document keeps c3.
    dlg->listWidget->setCurrentRow(4);
    QCOMPARE(dlg->modificationText, QStringLiteral("......"));
    QCOMPARE(doc->fileName, QStringLiteral("c3.zr"));
    // A vanished file still opens by its path; the main window reports the failure.
    dlg->OnOpen();
    // 2 is the result for opening the chosen file.
    QCOMPARE(dlg->resultCode, 2);
    QCOMPARE(dlg->chosenFile, collectionPath(QStringLiteral("c4")));
}

void TestOpenFileDlg::sameTitlesAreToldApart()
{
    const QString first = collectionPath(QStringLiteral("Movies"));
    const QString renamed = collectionPath(QStringLiteral("v1.2.3"));
    const QString elsewhere = folders->path(QStringLiteral("old/Movies.zr/Movies.zr"));
    const QString books = collectionPath(QStringLiteral("Books"));
    writeCollection(settings.get(), first, QStringLiteral("Movies"), 1);
    writeCollection(settings.get(), renamed, QStringLiteral("Movies"), 2);
    writeCollection(settings.get(), elsewhere, QStringLiteral("Movies"), 3);
    writeCollection(settings.get(), books, QStringLiteral("Books"), 4);
    settings->knownDatabases = QStringList{first, renamed, elsewhere, books};

    auto win = openWindow();
    COpenFileDlg* dlg = win->openFileDlg;
    QFont font = dlg->listWidget->font();
    // The file's name where it differs, else the folder that holds the collection's folder.
    const QString root = COpenFileDlg::cutToLength(QFileInfo(folders->root()).fileName(), 82, font);
    // The first "Movies" file is named like its title, so the root folder's name is shown. The
    // renamed one shows "v1.2.3" and the one elsewhere shows "old". "Books" has a unique title and
    // gets no extra line.
    QCOMPARE(captions(dlg->listWidget), (QStringList{"Movies\n" + root + "\nItems: 1", "Movies\nv1.2.3\nItems: 2",
                                                      "Movies\nold\nItems: 3", "Books\nItems: 4"}));
    // The tooltip is the title followed by the full path.
    QCOMPARE(dlg->listWidget->item(1)->toolTip(), "Movies\n" + renamed);
    QCOMPARE(dlg->listWidget->item(3)->toolTip(), "Books\n" + books);
    // The third caption line gets room in the tiles.
    QVERIFY(dlg->listWidget->gridSize().height() > 134);

    // The chosen tile points the image store at the folder the file format names: "v1/".
    dlg->listWidget->setCurrentRow(1);
    QCOMPARE(storage->settings.imagesFolder, folders->path(QStringLiteral("v1.2.3.zr/v1/")));
}

void TestOpenFileDlg::cutToLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxWidth");

    const QString longName = QStringLiteral("A collection of very old and very rare coins from everywhere");
    // The rows cover a text that fits, texts cut short or long, a width nothing fits in, empty
    // text, and two- and three-character texts that reach the keep-whole rule.
    QTest::newRow("fits") << QStringLiteral("Coins") << 400;
    QTest::newRow("far too wide") << longName << 120;
    QTest::newRow("just too wide") << longName << 300;
    QTest::newRow("nothing fits") << longName << 1;
    QTest::newRow("empty") << QString() << 10;
    QTest::newRow("two characters") << QStringLiteral("Ab") << 1;
    QTest::newRow("three characters") << QStringLiteral("Abc") << 1;
}

void TestOpenFileDlg::cutToLength()
{
    QFETCH(QString, text);
    QFETCH(int, maxWidth);
    QFont font;
    font.setPixelSize(14);
    const QFontMetrics metrics(font);
    const QString dots = QStringLiteral("...");

    // The first n whose prefix with "..." is too wide; the text's length when there is none.
    int firstTooWide = text.size();
    for (int n = 0; n < text.size(); ++n) {
        if (metrics.horizontalAdvance(text.left(n) + dots) > maxWidth) {
            firstTooWide = n;
            break;
        }
    }
    const QString result = COpenFileDlg::cutToLength(text, maxWidth, font);
    if (result == text) {
        // Whole: nothing is too wide, or cutting would drop a single character.
        QVERIFY(text.size() <= firstTooWide + 1);
    } else {
        QVERIFY(result.endsWith(dots));
        const QString kept = result.left(result.size() - dots.size());
        QVERIFY(text.startsWith(kept));
        // kept has exactly firstTooWide characters: with them, kept and the dots no longer fit,
        // while one character fewer still fits.
        QVERIFY(metrics.horizontalAdvance(kept + dots) > maxWidth);
        if (!kept.isEmpty())
            QVERIFY(metrics.horizontalAdvance(kept.left(kept.size() - 1) + dots) <= maxWidth);
        // At least two characters are dropped. For "Abc" at width 1, "..." alone is too wide, so
        // firstTooWide is 0; 3 <= 1 fails, so the result must be "...".
        QVERIFY(text.size() >= kept.size() + 2);
    }
    // Cutting a text that would lose exactly one character keeps it whole.
    if (firstTooWide == text.size() - 1)
        QCOMPARE(result, text);
}

void TestOpenFileDlg::reorder_data()
{
    QTest::addColumn<int>("pressed");
    QTest::addColumn<QString>("drop"); // "onto N", "empty", "insert before N"
    QTest::addColumn<QStringList>("order");

    // The pressed summary moves to the target's row and the ones between shift up: c1 onto row 3
    // gives c0 c2 c3 c1 c4.
    QTest::newRow("second onto fourth") << 1 << "onto 3" << QStringList{"c0", "c2", "c3", "c1", "c4"};
    QTest::newRow("fourth onto first") << 3 << "onto 0" << QStringList{"c3", "c0", "c1", "c2", "c4"};
    // A drop on empty space and an inserted copy both leave the order unchanged.
    QTest::newRow("dropped on empty space") << 1 << "empty" << QStringList{"c0", "c1", "c2", "c3", "c4"};
    QTest::newRow("inserted in front") << 3 << "insert before 1" << QStringList{"c0", "c1", "c2", "c3", "c4"};
}

void TestOpenFileDlg::reorder()
{
    QFETCH(int, pressed);
    QFETCH(QString, drop);
    QFETCH(QStringList, order);

    knowFive();
    const QStringList paths = settings->knownDatabases;
    auto win = openWindow();
    COpenFileDlg* dlg = win->openFileDlg;
    QListWidget* list = dlg->listWidget;
    // Choosing a row records it as the pressed row for the coming move.
    list->setCurrentRow(pressed);
    QCOMPARE(dlg->pressedRow, pressed);

    // What the list does with a drop, as the view leaves it.
    const int target = drop.section(QLatin1Char(' '), -1).toInt();
    if (drop.startsWith(QLatin1String("onto"))) {
        // After this the target tile carries the pressed tile's index and text, so two tiles share
        // one index until OnMoved rebuilds the list.
        list->item(target)->setData(Qt::UserRole, list->item(pressed)->data(Qt::UserRole));
        list->item(target)->setText(list->item(pressed)->text());
    } else if (drop.startsWith(QLatin1String("insert"))) {
        // The list now holds six tiles; the checks below expect five again after OnMoved.
        list->insertItem(target, list->item(pressed)->clone());
    }
    dlg->OnMoved();

    QCOMPARE(titles(dlg->summaries), order);
    QStringList expectedPaths;
    for (const QString& name : order)
        expectedPaths << paths.at(name.mid(1).toInt());
    QCOMPARE(settings->knownDatabases, expectedPaths);
    QCOMPARE(storedIndexes(list), (QList<int>{0, 1, 2, 3, 4}));
    // The pressed row is cleared after each move.
    QCOMPARE(dlg->pressedRow, -1);
    // Every tile opens the collection it shows.
    for (int row = 0; row < list->count(); ++row) {
        const QString name = order.at(row);
        QCOMPARE(list->item(row)->text(), name + QStringLiteral("\nItems: ") + name.mid(1));
        list->setCurrentRow(row);
        // Opening each row must yield the path of the collection that row shows.
        dlg->OnOpen();
        QCOMPARE(dlg->chosenFile, paths.at(name.mid(1).toInt()));
    }
}

void TestOpenFileDlg::open_data()
{
    QTest::addColumn<QStringList>("answers"); // password prompt answers, one per Open
    QTest::addColumn<int>("opens");
    QTest::addColumn<int>("resultCode");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("prompts");

    const QString wrong = QStringLiteral("Error|Wrong password!");
    // "asked again at every Open": the first Open gets "guess" and an error, the second prompts
    // again and opens with "secret", giving 2 prompts, one message and result 2.
    QTest::newRow("right password") << QStringList{"secret"} << 1 << 2 << QStringList() << 1;
    QTest::newRow("wrong password") << QStringList{"guess"} << 1 << -1 << QStringList{wrong} << 1;
    // A cancelled prompt shows no message and opens nothing.
    QTest::newRow("cancelled prompt") << QStringList{"-"} << 1 << -1 << QStringList() << 1;
    // An empty password is reported as wrong rather than treated as a cancel.
    QTest::newRow("empty password") << QStringList{""} << 1 << -1 << QStringList{wrong} << 1;
    QTest::newRow("asked again at every Open") << QStringList{"guess", "secret"} << 2 << 2 << QStringList{wrong} << 2;
}

void TestOpenFileDlg::open()
{
    QFETCH(QStringList, answers);
    QFETCH(int, opens);
    QFETCH(int, resultCode);
    QFETCH(QStringList, shown);
    QFETCH(int, prompts);

    const QString plain = collectionPath(QStringLiteral("plain"));
    const QString locked = collectionPath(QStringLiteral("locked"));
    writeCollection(settings.get(), plain, QStringLiteral("Plain"), 1);
    writeCollection(settings.get(), locked, QStringLiteral("Locked"), 2, QStringLiteral("secret"));
    settings->knownDatabases = QStringList{plain, locked};

    {
        // Without a password Open needs no prompt; Return opens too.
        auto win = openWindow();
        // The first row is current on opening, so Return opens "plain" without any prompt.
        QTest::keyClick(win->openFileDlg->listWidget, Qt::Key_Return);
        QCOMPARE(win->openFileDlg->resultCode, 2);
        QCOMPARE(win->openFileDlg->chosenFile, plain);
        QCOMPARE(this->prompts, 0);
    }

    auto win = openWindow();
    COpenFileDlg* dlg = win->openFileDlg;
    win->show();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    dlg->listWidget->setCurrentRow(1);
    passwordAnswers = answers;
    for (int i = 0; i < opens; ++i)
        dlg->m_pOpen->click();
    QCOMPARE(this->prompts, prompts);
    QCOMPARE(messages, shown);
    QCOMPARE(dlg->resultCode, resultCode);
    // chosenFile is only set when the open succeeds.
    QCOMPARE(dlg->chosenFile, resultCode == 2 ? locked : QString());
    // The window hides only on a successful open.
    QCOMPARE(win->isVisible(), resultCode != 2);
}

void TestOpenFileDlg::emptyListOnlyCreates()
{
    auto win = openWindow();
    COpenFileDlg* dlg = win->openFileDlg;
    win->show();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    QCOMPARE(dlg->listWidget->count(), 0);
    // With no tiles, Open, Remove, Return and Enter all do nothing: no box appears and the result
    // stays -1.
    dlg->m_pOpen->click();
    dlg->m_pDelete->click();
    QTest::keyClick(dlg, Qt::Key_Return);
    QTest::keyClick(dlg, Qt::Key_Enter);
    QVERIFY(win->isVisible());
    QVERIFY(messages.isEmpty());
    QCOMPARE(dlg->resultCode, -1);

    // Closing the window is not a choice: the result stays -1 and no file is chosen.
    win->close();
    QCOMPARE(dlg->resultCode, -1);
    QVERIFY(dlg->chosenFile.isEmpty());

    auto again = openWindow();
    again->show();
    // Create New needs no tile; it gives result 1 and hides the window.
    again->openFileDlg->m_pNew->click();
    QCOMPARE(again->openFileDlg->resultCode, 1);
    QVERIFY(!again->isVisible());
}

void TestOpenFileDlg::removeKeepsTheFiles_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("left");
    // Answer 0 clicks OK and removes c2; -1 clicks Cancel and keeps all five.
    QTest::newRow("yes") << 0 << QStringList{"c0", "c1", "c3", "c4"};
    QTest::newRow("no") << -1 << QStringList{"c0", "c1", "c2", "c3", "c4"};
}

void TestOpenFileDlg::removeKeepsTheFiles()
{
    QFETCH(int, answer);
    QFETCH(QStringList, left);
    knowFive();
    askAnswer = answer;
    auto win = openWindow();
    COpenFileDlg* dlg = win->openFileDlg;
    dlg->listWidget->setCurrentRow(2);
    dlg->OnDelete();
    QCOMPARE(messages, QStringList{QStringLiteral("Question|Are You sure?\r\nDo You want to delete?")});
    QCOMPARE(titles(dlg->summaries), left);
    QCOMPARE(dlg->listWidget->count(), left.size());
    QCOMPARE(settings->knownDatabases.size(), left.size());
    // Either way, the collection file itself stays on disk.
    QVERIFY(QFileInfo::exists(collectionPath(QStringLiteral("c2"))));
}

void TestOpenFileDlg::addExistingKeepsOnlyCollectionFiles()
{
    const QString shelf = folders->path(QStringLiteral("shelf"));
    writeCollection(settings.get(), shelf + QStringLiteral("/a.zr/a.zr"), QStringLiteral("A"), 1);
    QString caption;
    QString answer = shelf;
    // Replaces the folder picker; an empty answer stands for a cancelled picker.
    CModalSeam::hooks().folder = [&](QWidget*, const QString& title, const QString&, QFileDialog::Options) {
        caption = title;
        return answer;
    };
    auto win = openWindow();
    COpenFileDlg* dlg = win->openFileDlg;
    answer.clear();
    // A cancelled picker adds nothing.
    dlg->OnBrowse();
    QVERIFY(settings->knownDatabases.isEmpty());

    answer = shelf;
    dlg->OnBrowse();
    QCOMPARE(caption, QStringLiteral("Add DataBase"));
    // The collection one folder below the chosen folder is found and added with its full path.
    QCOMPARE(settings->knownDatabases, QStringList{shelf + QStringLiteral("/a.zr/a.zr")});
    QCOMPARE(captions(dlg->listWidget), QStringList{QStringLiteral("A\nItems: 1")});
}

void TestOpenFileDlg::helpAndHoverPictures()
{
    UrlSink sink;
    // https links go to the sink instead of the desktop browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &sink, "open");
    auto win = openWindow();
    COpenFileDlg* dlg = win->openFileDlg;
    dlg->m_pHelp->click();
    // Unset before the checks, so the handler is gone even if one of them fails.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(sink.urls, QList<QUrl>{QUrl(settings->userGuideUrl)});
    QVERIFY(sink.urls.first().scheme() == QLatin1String("https"));

    // Icons are compared as 64×64 images.
    auto picture = [](const QIcon& icon) { return icon.pixmap(64, 64).toImage(); };
    const QImage normal = picture(QIcon(resourceImages() + QStringLiteral("od-new.png")));
    const QImage hover = picture(QIcon(resourceImages() + QStringLiteral("od-newh.png")));
    QVERIFY(normal != hover);
    QCOMPARE(picture(dlg->m_pNew->icon()), normal);
    // Hover swaps in the "h" picture, and leaving restores the normal one.
    emit dlg->m_pNew->signalEnterEvent();
    QCOMPARE(picture(dlg->m_pNew->icon()), hover);
    emit dlg->m_pNew->signalLeaveEvent();
    QCOMPARE(picture(dlg->m_pNew->icon()), normal);
    emit dlg->m_pHelp->signalEnterEvent();
    QCOMPARE(picture(dlg->m_pHelp->icon()), picture(QIcon(resourceImages() + QStringLiteral("od-helph.png"))));
}

void TestOpenFileDlg::painting()
{
    knowFive();
    auto win = openWindow();
    COpenFileDlg* dlg = win->openFileDlg;
    dlg->listWidget->setCurrentRow(1);
    const int w = dlg->width();
    const int h = dlg->height();
    auto paint = [&] {
        // Filled black first, so any pixel the dialog leaves unpainted stays black.
        QImage image(dlg->size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        // Only the window background flag is passed, so child widgets are not drawn; the probes
        // see the dialog's own painting.
        dlg->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return image;
    };
    const QImage shown = paint();
    QVERIFY(near(shown.pixel(w - 75, 150), QColor(70, 72, 83), 0));
    QVERIFY(near(shown.pixel(10, 0), QColor(79, 81, 92)));
    QVERIFY(near(shown.pixel(10, 31), QColor(32, 33, 45), 6));
    QVERIFY(near(shown.pixel(10, h - 1), QColor(79, 81, 92), 6));
    // A one-pixel dark edge at x = w - 150, the right panel's left border, with lighter colour
    // from the next column.
    QVERIFY(near(shown.pixel(w - 150, 100), QColor(33, 34, 41), 0));
    QVERIFY(near(shown.pixel(w - 149, 100), QColor(98, 101, 116), 0));
    QVERIFY(near(shown.pixel(10, h - 95), QColor(126, 129, 142), 0));
    // The same dark-then-light pair appears at y 228 and 359 inside the right panel.
    for (int y : {228, 359}) {
        QVERIFY(near(shown.pixel(w - 50, y), QColor(33, 34, 41), 0));
        QVERIFY(near(shown.pixel(w - 50, y + 1), QColor(98, 101, 116), 0));
    }
    QVERIFY(near(shown.pixel(200, 200), Qt::white, 0));

    // Hiding the path must change only the path line.
    settings->hideDatabasePath = true;
    const QImage hidden = paint();
    // The path line is the bottom 24 rows from x 95, with width w - 411; the name block is 50 rows
    // from h - 79, with width w - 421.
    const QRect pathLine(95, h - 24, w - 316 - 95, 24);
    const QRect nameLines(95, h - 79, w - 326 - 95, 50);
    QVERIFY(shown.copy(pathLine) != hidden.copy(pathLine));
    QCOMPARE(shown.copy(nameLines), hidden.copy(nameLines));
    // The name, item count and date are still written in white.
    int whitePixels = 0;
    const QImage names = hidden.copy(nameLines);
    for (int y = 0; y < names.height(); ++y)
        for (int x = 0; x < names.width(); ++x)
            whitePixels += near(names.pixel(x, y), Qt::white, 10) ? 1 : 0;
    // Enough near-white pixels show that text is still drawn in the name block.
    QVERIFY(whitePixels > 20);
}

QTEST_MAIN(TestOpenFileDlg)
#include "tst_openfiledlg.moc"
