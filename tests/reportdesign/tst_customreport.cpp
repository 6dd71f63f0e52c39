/*
 * Exercises the report manager over a folder of report files. Manager builds a storage whose
 * images folder serves as that folder. It writes complete reports through CReportPE::save or bare
 * headers through writeHeader, and only then opens the manager window, which reads the folder.
 * Commands are driven by button clicks or slots, while CModalSeam hooks answer the question and
 * error boxes, the paper-size dialog, the designer and the file dialogs. Checks read the list
 * rows, the enabled buttons, preview sizes, and the folder's files and bytes; hooks are reset when
 * Manager is destroyed.
 */
#include "appsettings.h"
#include "customreport.h"
#include "datafile.h"
#include "diskutils.h"
#include "failingfolder.h"
#include "infodlg.h"
#include "modalanswerer.h"
#include "modalseam.h"
#include "papersizedlg.h"
#include "repage.h"
#include "repageitem.h"
#include "reportcreator.h"
#include "reportpe.h"
#include "storage.h"
#include "testfolders.h"

#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// The magic that writeHeader writes first by default; the wrong-magic cases write or patch a
// different one.
const QByteArray reportMagic("DumarovistelleReportFile->");

// Only the header the manager reads: no body, so the designer cannot load such a file.
void writeHeader(const QString& path, const QString& name, int version = 262, const QImage& preview = QImage(),
                 const QByteArray& magic = reportMagic)
{
    // Writes the magic, version, name, a 32-bit 1 and the preview image in that order. The file
    // closes when it goes out of scope, before the test reads it.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QDataStream s(&file);
    // The stream version is pinned so the byte layout does not follow the Qt in use.
    s.setVersion(QDataStream::Qt_4_8);
    // QDataStream writes the const char* as a 32-bit length that counts the terminating null,
    // followed by the bytes.
    s << magic.constData() << qint32(version) << name << qint32(1) << preview;
}

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as a fixed marker, so a comparison with earlier bytes
    // fails instead of matching an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A report folder of a collection with no items, and the manager over it.
struct Manager {
    ZRTest::TestFolders folders;
    CAppSettings settings;
    // storage is declared before collection, which takes its address, and host after both, so
    // destruction runs window, then collection, then storage.
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> collection;
    std::unique_ptr<CCustomReportWin> host;

    // The report folder is the storage's images folder, created here. open() is left to the test
    // so that files can be written first.
    Manager()
    {
        CStorageSettings s;
        s.imagesFolder = folders.path(QStringLiteral("Coins/"));
        QDir().mkpath(s.imagesFolder);
        storage.reset(new CStorage(nullptr, s));
        collection.reset(new CDataFile(storage.get(), &settings, false));
    }
    ~Manager() { CModalSeam::resetHooks(); }

    QString folder() const { return storage->settings.imagesFolder; }
    // folder() ends with a slash, so names are appended directly.
    QString path(const QString& name) const { return folder() + name; }
    CCustomReport* d() const { return host->dlg; }
    // Replaces any earlier window, so calling it again rereads the folder.
    void open() { host.reset(new CCustomReportWin(collection.get(), &settings, nullptr)); }

    // A complete report drawn by the engine, with its own preview.
    void writeDocument(const QString& name, const QString& reportName, const QStringList& texts = {},
                       QSizeF pageSize = QSizeF())
    {
        CReportPE document(collection.get(), &settings);
        document.reportName = reportName;
        if (pageSize.isValid())
            document.currentPage->setPageSize(pageSize);
        // Each text goes in at x 60, starting at y 60 and moving 120 further down each time. The
        // point is mapped through the document's view transform before addTextItem receives it.
        int y = 60;
        for (const QString& text : texts) {
            document.addTextItem(text, document.calcDocViewTransform().map(QPointF(60, y)).toPoint());
            y += 120;
        }
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QDataStream s(&file);
        // save() must return 0, so a failed save stops the test.
        QCOMPARE(document.save(s), 0);
    }

    // The names as the list shows them, top to bottom.
    QStringList shown() const
    {
        QStringList names;
        for (int r = 0; r < d()->list->count(); ++r)
            names << d()->list->item(r)->text();
        return names;
    }
    QStringList names() const
    {
        QStringList names;
        for (int r = 0; r < d()->list->count(); ++r)
            names << d()->list->item(r)->text();
        names.sort();
        return names;
    }
    QStringList files() const
    {
        return QDir(folder()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }
    void select(const QString& name)
    {
        // Selects the row whose entry has this path; the name is printed if no row became current.
        d()->setCurentToPath(path(name));
        QVERIFY2(d()->list->currentItem(), qPrintable(name));
    }
    QList<bool> enabled() const
    {
        // Order: Delete, Copy, Edit, Print, PDF, New, Add.
        return {d()->deleteButton->isEnabled(), d()->copyButton->isEnabled(), d()->editButton->isEnabled(),
                d()->printButton->isEnabled(),  d()->pdfButton->isEnabled(),  d()->newButton->isEnabled(),
                d()->addButton->isEnabled()};
    }
};

} // namespace

class tst_CustomReport : public QObject
{
    Q_OBJECT

private slots:
    // Test mode points QStandardPaths at test locations, so the documents folder and settings used
    // here stay apart from the user's.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void emptyFolderLeavesOnlyNewAndAdd();
    void listsEveryReportFileInNameOrder();
    void damagedReportSaysSoAndCanBeDeleted_data();
    void damagedReportSaysSoAndCanBeDeleted();
    void selectionShowsPreviewAndEnablesCommands();
    void newAddAndCopyTakeTheFirstFreeName_data();
    void newAddAndCopyTakeTheFirstFreeName();
    void newReportsGetFreeNames();
    void noFreeNameLeft();
    void cancelledPaperDialogWritesNothing();
    void cancelledAddCopiesNothing();
    void failedCopySaysWhy_data();
    void failedCopySaysWhy();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void editOpensTheDesignerOnTheFile();
    void editOfDamagedReportOpensNoDesigner();
    void doneClosesTheWindow();
    void screenshots();
};

void tst_CustomReport::emptyFolderLeavesOnlyNewAndAdd()
{
    Manager t;
    t.open();
    QCOMPARE(t.host->windowTitle(), QStringLiteral("Choose Report"));
    QCOMPARE(t.host->size(), QSize(650, 590));
    QCOMPARE(t.host->maximumSize(), QSize(650, 590));
    QCOMPARE(t.d()->list->count(), 0);
    // With no report, only New and Add, the last two, are enabled.
    QCOMPARE(t.enabled(), (QList<bool>{false, false, false, false, false, true, true}));
    // Commands on the selected report do nothing without one.
    t.d()->OnCopy();
    t.d()->OnDelete();
    t.d()->OnEdit();
    QVERIFY(t.files().isEmpty());
}

void tst_CustomReport::listsEveryReportFileInNameOrder()
{
    Manager t;
    // Listing order is by report name, ignoring case and comparing numbers as numbers, so
    // "Checklist 2" comes before "checklist 10".
    t.writeDocument(QStringLiteral("b.zrr"), QStringLiteral("checklist 10"));
    t.writeDocument(QStringLiteral("a.zrr"), QStringLiteral("Checklist 2"));
    t.writeDocument(QStringLiteral("c.zrr"), QStringLiteral("Album"));
    // Files that do not read are listed by their file names.
    writeHeader(t.path(QStringLiteral("header.zrr")), QStringLiteral("Only a header"));
    // Version 263 counts as newer than the reader takes, as the damaged-report test shows.
    writeHeader(t.path(QStringLiteral("newer.zrr")), QStringLiteral("Newer"), 263);
    writeHeader(t.path(QStringLiteral("magic.zrr")), QStringLiteral("Wrong magic"), 262, QImage(),
                QByteArray("DumarovistelleReportFile-<"));
    // A zero-byte file is listed as damaged too.
    writeBytes(t.path(QStringLiteral("empty.zrr")), QByteArray());
    // Not report files of the folder.
    writeHeader(t.path(QStringLiteral("report.txt")), QStringLiteral("Other suffix"));
    // A link to a.zrr and a folder named like a report are both left out of the list.
    QVERIFY(QFile::link(t.path(QStringLiteral("a.zrr")), t.path(QStringLiteral("x.zrr"))));
    QVERIFY(QDir().mkpath(t.path(QStringLiteral("folder.zrr"))));
    // Every file's bytes are kept so they can be compared after the listing.
    QMap<QString, QByteArray> before;
    for (const QString& file : t.files())
        before.insert(file, bytesOf(t.path(file)));

    t.open();
    QCOMPARE(t.shown(), (QStringList{QStringLiteral("Album"), QStringLiteral("Checklist 2"), QStringLiteral("checklist 10"),
                                     QStringLiteral("empty.zrr"), QStringLiteral("header.zrr"), QStringLiteral("magic.zrr"),
                                     QStringLiteral("newer.zrr")}));
    // The picture shown for reports that cannot be read.
    const QImage standBy = CREPage::noImage(&t.settings);
    QVERIFY(!standBy.isNull());
    for (const CCustomReport::sDBFile& entry : qAsConst(t.d()->reports)) {
        QCOMPARE(QFileInfo(entry.path).path() + QLatin1Char('/'), t.folder());
        // Unreadable entries are the ones shown by file name, hence the .zrr suffix. Only they are
        // not Readable, and only they show the no-image picture.
        const bool damaged = entry.name.endsWith(QLatin1String(".zrr"));
        QCOMPARE(entry.reading == CCustomReport::sDBFile::Readable, !damaged);
        QCOMPARE(entry.preview == standBy, damaged);
    }
    // Rows carry their entry's position + 1.
    for (int r = 0; r < t.d()->list->count(); ++r) {
        // A row's data is its entry's index in reports plus one.
        const int number = t.d()->list->item(r)->data(Qt::UserRole).toInt();
        QCOMPARE(t.d()->reports.at(number - 1).name, t.d()->list->item(r)->text());
    }
    // Reading changed no file.
    for (auto f = before.cbegin(); f != before.cend(); ++f)
        QCOMPARE(bytesOf(t.path(f.key())), f.value());
}

void tst_CustomReport::damagedReportSaysSoAndCanBeDeleted_data()
{
    // Each row names a way to damage the second report and the error text expected for every
    // command on it.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    const QString damaged = QStringLiteral("The report file is damaged and cannot be opened.");
    QTest::newRow("only its header") << QStringLiteral("header") << damaged;
    QTest::newRow("cut in its pages") << QStringLiteral("cut") << damaged;
    QTest::newRow("bytes flipped in its pages") << QStringLiteral("flipped pages") << damaged;
    QTest::newRow("byte flipped in its preview") << QStringLiteral("flipped preview") << damaged;
    QTest::newRow("wrong magic") << QStringLiteral("magic") << damaged;
    QTest::newRow("empty") << QStringLiteral("empty") << damaged;
    QTest::newRow("newer version") << QStringLiteral("newer")
                                   << QStringLiteral("The report was saved by a newer version of the program.");
}

void tst_CustomReport::damagedReportSaysSoAndCanBeDeleted()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    Manager t;
    t.writeDocument(QStringLiteral("good.zrr"), QStringLiteral("Good"), {QStringLiteral("Top shelf")});
    const QString name = QStringLiteral("A damaged one");
    t.writeDocument(QStringLiteral("broken.zrr"), name, {QStringLiteral("Coin labels")});
    // A complete report with one text, damaged below in the way the row names.
    QByteArray bytes = bytesOf(t.path(QStringLiteral("broken.zrr")));
    // Where the header ends and its preview picture starts.
    int headerEnd = 0;
    {
        // readHeader runs over the intact bytes only to learn where the header, preview included,
        // ends.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QDataStream s(&buffer);
        QString stored;
        QImage preview;
        QCOMPARE(CReportPE::readHeader(s, stored, preview, &t.settings), 0);
        headerEnd = int(buffer.pos());
    }
    // The bytes before the preview picture, counted from the start: for the 13-character name, 4 +
    // 27 + 4 + 4 + 26 + 4 + 4 = 73.
    const int previewStart = 4 + 27 + 4 + 4 + 2 * name.size() + 4 + 4;
    // True when a fresh document loads the bytes without error.
    auto loads = [&t](const QByteArray& data) {
        CReportPE document(t.collection.get(), &t.settings);
        QDataStream s(data);
        return document.load(s) == 0;
    };
    if (damage == QLatin1String("header")) {
        bytes.truncate(headerEnd);
    } else if (damage == QLatin1String("cut")) {
        // Truncated halfway between the header's end and the file's end.
        bytes.truncate(headerEnd + (bytes.size() - headerEnd) / 2);
    } else if (damage == QLatin1String("flipped pages")) {
        // The first place in the pages where four flipped bytes break the report.
        QByteArray flipped;
        // At each position from the header's end, four consecutive bytes are inverted, stopping at
        // the first copy that fails to load. If no copy fails, the row fails.
        for (int at = headerEnd; at + 4 <= bytes.size() && flipped.isEmpty(); ++at) {
            QByteArray candidate = bytes;
            for (int k = 0; k < 4; ++k)
                candidate[at + k] = char(~candidate[at + k]);
            if (!loads(candidate))
                flipped = candidate;
        }
        QVERIFY(!flipped.isEmpty());
        bytes = flipped;
    } else if (damage == QLatin1String("flipped preview")) {
        // One byte halfway between the preview's start and the header's end is inverted.
        const int at = (previewStart + headerEnd) / 2;
        bytes[at] = char(~bytes[at]);
    } else if (damage == QLatin1String("magic")) {
        // Byte 7 lies within the magic, after its 32-bit length.
        bytes[4 + 3] = 'X';
    } else if (damage == QLatin1String("empty")) {
        bytes.clear();
    } else if (damage == QLatin1String("newer")) {
        // The byte at 34 is raised by one, which is expected to make the stored version newer than
        // the reader accepts.
        bytes[34] = char(bytes[34] + 1);
    }
    // Every kind of damage must really stop the report from loading; otherwise the row would test
    // nothing.
    QVERIFY(!loads(bytes));
    writeBytes(t.path(QStringLiteral("broken.zrr")), bytes);
    const QByteArray good = bytesOf(t.path(QStringLiteral("good.zrr")));

    QStringList boxes;
    bool designerOpened = false;
    int fileDialogs = 0;
    // Info boxes are recorded as title|text and closed with OK; a designer is only flagged, never
    // worked.
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        if (auto* box = qobject_cast<CInfoDlgWin*>(dialog)) {
            boxes << box->windowTitle() + QLatin1Char('|') + box->infoDlg->textLabel->text();
            box->infoDlg->okButton->click();
        } else if (qobject_cast<CReportCreatorWin*>(dialog)) {
            designerOpened = true;
        }
        return 0;
    };
    // Counts save-file dialogs and returns an empty path for each; none is expected, since Print
    // and PDF stop at the error.
    CModalSeam::hooks().saveFile = [&](QWidget*, const QString&, const QString&, const QString&) {
        ++fileDialogs;
        return QString();
    };
    t.open();
    // The damaged report is listed by its file name, before Good.
    QCOMPARE(t.shown(), (QStringList{QStringLiteral("broken.zrr"), QStringLiteral("Good")}));
    t.select(QStringLiteral("broken.zrr"));
    // All commands stay enabled on a damaged report and report the damage when used.
    QCOMPARE(t.enabled(), (QList<bool>{true, true, true, true, true, true, true}));
    // The preview is the no-image picture, compared after converting it to the label's pixel
    // format.
    QCOMPARE(t.d()->previewLabel->pixmap()->toImage(), CREPage::noImage(&t.settings).convertToFormat(
                                                            t.d()->previewLabel->pixmap()->toImage().format()));
    t.d()->editButton->click();
    t.d()->printButton->click();
    t.d()->pdfButton->click();
    const QString said = QStringLiteral("Error|") + message;
    // Edit, Print and PDF each show the same error once. No designer opens, no save dialog appears
    // and neither file changes.
    QCOMPARE(boxes, (QStringList{said, said, said}));
    QVERIFY(!designerOpened);
    QCOMPARE(fileDialogs, 0);
    QCOMPARE(bytesOf(t.path(QStringLiteral("broken.zrr"))), bytes);
    QCOMPARE(bytesOf(t.path(QStringLiteral("good.zrr"))), good);

    boxes.clear();
    // Delete still works on the damaged file: one question, ending with its file name, after which
    // the file and its row are gone.
    t.d()->deleteButton->click();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().endsWith(QStringLiteral("broken.zrr")), qPrintable(boxes.first()));
    QCOMPARE(t.files(), QStringList{QStringLiteral("good.zrr")});
    QCOMPARE(t.shown(), QStringList{QStringLiteral("Good")});
}

void tst_CustomReport::selectionShowsPreviewAndEnablesCommands()
{
    Manager t;
    // Pages of other shapes give previews of other sizes.
    t.writeDocument(QStringLiteral("a.zrr"), QStringLiteral("A"), {}, QSizeF(400, 300));
    t.writeDocument(QStringLiteral("b.zrr"), QStringLiteral("B"), {}, QSizeF(600, 200));
    t.open();
    // The first row is selected at once.
    QVERIFY(t.d()->list->currentItem());
    QCOMPARE(t.enabled(), (QList<bool>{true, true, true, true, true, true, true}));

    t.select(QStringLiteral("b.zrr"));
    QCOMPARE(t.d()->list->currentItem()->text(), QStringLiteral("B"));
    // These landscape previews are scaled to 256 wide, keeping the page's shape. 600 x 200 gives
    // 256 x 85 (200 x 256 / 600 = 85.3), and 400 x 300 gives 256 x 192.
    QCOMPARE(t.d()->previewLabel->pixmap()->size(), QSize(256, 85));
    t.select(QStringLiteral("a.zrr"));
    QCOMPARE(t.d()->previewLabel->pixmap()->size(), QSize(256, 192));
    const int current = t.d()->currentIndex;
    QCOMPARE(t.d()->reports.at(current).name, QStringLiteral("A"));

    // An unknown path changes nothing; the choice survives a reread.
    t.d()->setCurentToPath(t.path(QStringLiteral("missing.zrr")));
    QCOMPARE(t.d()->list->currentItem()->text(), QStringLiteral("A"));
    t.d()->loadDBPreviews();
    t.d()->updateList();
    // The reread keeps A selected, with its row equal to its index in reports.
    QCOMPARE(t.d()->currentIndex, current);
    QCOMPARE(t.d()->list->currentRow(), current);
}

void tst_CustomReport::newAddAndCopyTakeTheFirstFreeName_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("New") << QStringLiteral("new");
    QTest::newRow("Add") << QStringLiteral("add");
    QTest::newRow("Copy") << QStringLiteral("copy");
}

// report1 and report3 exist, so each command must use report2.zrr, the first free file name.
void tst_CustomReport::newAddAndCopyTakeTheFirstFreeName()
{
    QFETCH(QString, command);
    Manager t;
    t.writeDocument(QStringLiteral("report1.zrr"), QStringLiteral("First"));
    t.writeDocument(QStringLiteral("report3.zrr"), QStringLiteral("Third"));
    t.open();

    QString made;
    if (command == QLatin1String("new")) {
        QString seenName;
        QString seenFile;
        QSizeF seenSize;
        // The paper dialog is given a name and OK. The designer records what it was opened with
        // and then saves.
        CModalSeam::hooks().exec = [&](QDialog* dialog) {
            if (auto* paper = qobject_cast<CPaperSizeDlgWin*>(dialog)) {
                paper->dlg->nameEdit->setText(QStringLiteral("Shelf list"));
                paper->dlg->OnOk();
            } else if (auto* designer = qobject_cast<CReportCreatorWin*>(dialog)) {
                CReportPE* document = designer->dlg->canvas;
                seenName = document->reportName;
                seenFile = document->fileName;
                seenSize = QSizeF(document->currentPage->width, document->currentPage->height);
                designer->dlg->OnOk(); // the user saves
            }
            return 0;
        };
        t.d()->newButton->click();
        QCOMPARE(seenName, QStringLiteral("Shelf list"));
        // The document's file name is the bare file name, without the folder.
        QCOMPARE(seenFile, QStringLiteral("report2.zrr"));
        // Letter, 8.5 x 11 inches, in quarter millimetres.
        QCOMPARE(seenSize, QSizeF(8.5 * 101.6, 11 * 101.6));
        made = QStringLiteral("Shelf list");
    } else if (command == QLatin1String("add")) {
        // The file to add is written in the report folder, then moved out to the documents folder.
        const QString outside = t.folders.documentsFolder() + QStringLiteral("/shared.zrr");
        t.writeDocument(QStringLiteral("shared.zrr"), QStringLiteral("Shared"));
        QVERIFY(QFile::rename(t.path(QStringLiteral("shared.zrr")), outside));
        // Reread so that the moved file is no longer listed before Add.
        t.d()->loadDBPreviews();
        QString seenFilter;
        CModalSeam::hooks().openFile = [&](QWidget*, const QString&, const QString&, const QString& filter) {
            seenFilter = filter;
            return outside;
        };
        t.d()->addButton->click();
        QCOMPARE(seenFilter, QStringLiteral("Report files(*.zrr)"));
        // Add copies, so the source file is still where it was.
        QVERIFY(QFile::exists(outside));
        made = QStringLiteral("Shared");
    } else {
        t.select(QStringLiteral("report1.zrr"));
        t.d()->copyButton->click();
        // The copy is told apart from its original by its name.
        made = QStringLiteral("First 2");
    }
    // Whatever the command, the new file is report2.zrr, filling the gap.
    QCOMPARE(t.files(), (QStringList{QStringLiteral("report1.zrr"), QStringLiteral("report2.zrr"), QStringLiteral("report3.zrr")}));
    // The list goes by name, and what the command made is selected.
    QStringList expected{QStringLiteral("First"), made, QStringLiteral("Third")};
    QCOMPARE(t.shown(), expected);
    QCOMPARE(t.d()->list->currentItem()->text(), made);
    // The selected row's entry is the new file, report2.zrr.
    QCOMPARE(t.d()->reports.at(t.d()->list->currentItem()->data(Qt::UserRole).toInt() - 1).path,
             t.path(QStringLiteral("report2.zrr")));
}

// New offers a name that no listed report has.
void tst_CustomReport::newReportsGetFreeNames()
{
    Manager t;
    t.writeDocument(QStringLiteral("report1.zrr"), QStringLiteral("Untitled"));
    t.writeDocument(QStringLiteral("report2.zrr"), QStringLiteral("Untitled 2"));
    t.open();
    QString offered;
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        if (auto* paper = qobject_cast<CPaperSizeDlgWin*>(dialog)) {
            offered = paper->dlg->nameEdit->text();
            paper->dlg->OnCancel();
        }
        return 0;
    };
    t.d()->newButton->click();
    QCOMPARE(offered, QStringLiteral("Untitled 3"));
    // Names compare ignoring case. "cards" takes "Cards" and "Cards 2" is taken, so the result is
    // "Cards 3". With only "Cards 2" taken, the bare name is free.
    QCOMPARE(CCustomReport::freeName(QStringLiteral("Cards"), {QStringLiteral("cards"), QStringLiteral("Cards 2")}),
             QStringLiteral("Cards 3"));
    QCOMPARE(CCustomReport::freeName(QStringLiteral("Cards"), {QStringLiteral("Cards 2")}), QStringLiteral("Cards"));
}

void tst_CustomReport::noFreeNameLeft()
{
    Manager t;
    for (const char* name : {"report1.zrr", "report3.zrr"})
        writeHeader(t.path(QLatin1String(name)), QStringLiteral("Taken"));
    // Any entry takes the name: a copy never lands on a folder or a link.
    QVERIFY(QDir().mkpath(t.path(QStringLiteral("report2.zrr"))));
    // With 3 as the second argument no name is found. With 4, or with no second argument,
    // report4.zrr is found.
    QCOMPARE(CCustomReport::firstFreeReportName(t.folder(), 3), QString());
    QCOMPARE(CCustomReport::firstFreeReportName(t.folder(), 4), QStringLiteral("report4.zrr"));
    QCOMPARE(CCustomReport::firstFreeReportName(t.folder()), QStringLiteral("report4.zrr"));
}

void tst_CustomReport::cancelledPaperDialogWritesNothing()
{
    Manager t;
    t.open();
    bool designerOpened = false;
    // The paper dialog is cancelled, so no designer opens and no file is written.
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        if (auto* paper = qobject_cast<CPaperSizeDlgWin*>(dialog))
            paper->dlg->OnCancel();
        if (qobject_cast<CReportCreatorWin*>(dialog))
            designerOpened = true;
        return 0;
    };
    t.d()->OnNew();
    QVERIFY(!designerOpened);
    QVERIFY(t.files().isEmpty());

    // A designer closed without saving leaves no file either.
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        if (auto* paper = qobject_cast<CPaperSizeDlgWin*>(dialog))
            paper->dlg->OnOk();
        if (qobject_cast<CReportCreatorWin*>(dialog))
            designerOpened = true;
        return 0;
    };
    t.d()->OnNew();
    // This time the designer opens, but the hook does not save, so the folder and the list stay
    // empty.
    QVERIFY(designerOpened);
    QVERIFY(t.files().isEmpty());
    QCOMPARE(t.d()->list->count(), 0);
}

void tst_CustomReport::cancelledAddCopiesNothing()
{
    Manager t;
    t.open();
    // A file dialog that returns an empty path, and then a path to no existing file, both copy
    // nothing.
    CModalSeam::hooks().openFile = [](QWidget*, const QString&, const QString&, const QString&) { return QString(); };
    t.d()->OnAdd();
    CModalSeam::hooks().openFile = [](QWidget*, const QString&, const QString&, const QString&) { return QStringLiteral("a.z"); };
    t.d()->OnAdd();
    QVERIFY(t.files().isEmpty());
}

// Copy and Add into a report folder that takes no new file say so, with the file and the
// system's reason, and the list stays as it was.
void tst_CustomReport::failedCopySaysWhy_data()
{
    QTest::addColumn<int>("cause");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("reason");
    // The expected reasons are the system's messages for a read-only folder and for a full disk.
    const QList<QPair<int, QString>> causes{{int(ZRTest::FailingFolder::ReadOnly), QStringLiteral("Permission denied")},
                                            {int(ZRTest::FailingFolder::FullDisk), QStringLiteral("No space left on device")}};
    for (const auto& cause : causes) {
        const char* where = cause.first == ZRTest::FailingFolder::ReadOnly ? "read-only folder" : "full disk";
        // Three commands for each cause make six rows.
        for (const char* command : {"Copy", "Copy of a damaged report", "Add"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(command), QLatin1String(where))))
                << cause.first << QString::fromLatin1(command) << cause.second;
    }
}

void tst_CustomReport::failedCopySaysWhy()
{
    QFETCH(int, cause);
    QFETCH(QString, command);
    QFETCH(QString, reason);
    Manager t;
    // The folder is made to refuse new files only after the source reports are written; where that
    // cannot be arranged, the row is skipped.
    ZRTest::FailingFolder failing(t.folder(), ZRTest::FailingFolder::Cause(cause));
    const QString outside = t.folders.documentsFolder() + QStringLiteral("/shared.zrr");
    if (command == QLatin1String("Add")) {
        // For Add, the source is written here, copied to the documents folder and removed, so the
        // report folder starts empty.
        t.writeDocument(QStringLiteral("shared.zrr"), QStringLiteral("Shared"));
        QVERIFY(QFile::copy(t.path(QStringLiteral("shared.zrr")), outside));
        QVERIFY(QFile::remove(t.path(QStringLiteral("shared.zrr"))));
    } else if (command == QLatin1String("Copy")) {
        t.writeDocument(QStringLiteral("report1.zrr"), QStringLiteral("First"), {QStringLiteral("Top shelf")});
    } else {
        // A header-only file, so that copying a damaged report must fail the same way.
        writeHeader(t.path(QStringLiteral("report1.zrr")), QStringLiteral("First"));
    }
    const QStringList before = t.files();
    if (!failing.block())
        QSKIP("the failing folder cannot be made here");
    t.open();
    const QStringList shownBefore = t.shown();
    QStringList texts;
    // Info boxes are only recorded, not clicked.
    CModalSeam::hooks().exec = [&texts](QDialog* dialog) {
        if (auto* box = qobject_cast<CInfoDlgWin*>(dialog))
            texts << box->windowTitle() + QLatin1Char('|') + box->infoDlg->textLabel->text();
        return 0;
    };
    QString target;
    if (command == QLatin1String("Add")) {
        CModalSeam::hooks().openFile = [&](QWidget*, const QString&, const QString&, const QString&) { return outside; };
        t.d()->addButton->click();
        // Add into the empty folder targets report1.zrr; Copy of report1 targets report2.zrr.
        target = t.path(QStringLiteral("report1.zrr"));
    } else {
        t.select(QStringLiteral("report1.zrr"));
        t.d()->copyButton->click();
        target = t.path(QStringLiteral("report2.zrr"));
    }
    // Exactly one error is expected, naming the target as duPathForMessage formats it, together
    // with the system's reason. Files and rows stay unchanged.
    QCOMPARE(texts, QStringList{QStringLiteral("Error|Can't create file!\r\n%1\r\n%2").arg(duPathForMessage(target), reason)});
    QCOMPARE(t.files(), before);
    QCOMPARE(t.shown(), shownBefore);
}

void tst_CustomReport::deleteAsksFirst_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("removed");
    QTest::newRow("Yes") << QStringLiteral("Yes") << true;
    QTest::newRow("No") << QStringLiteral("No") << false;
}

void tst_CustomReport::deleteAsksFirst()
{
    QFETCH(QString, answer);
    QFETCH(bool, removed);
    Manager t;
    t.writeDocument(QStringLiteral("keep.zrr"), QStringLiteral("Keep"));
    t.writeDocument(QStringLiteral("gone.zrr"), QStringLiteral("Old checklist"));
    t.open();
    t.select(QStringLiteral("gone.zrr"));

    // The answerer presses the named button on the next question box and records its title and
    // texts.
    ZRTest::ModalAnswerer* answerer = ZRTest::ModalAnswerer::clickButton(answer);
    t.d()->deleteButton->click();
    QVERIFY(answerer->answered());
    QCOMPARE(answerer->seenTitle(), QStringLiteral("Question"));
    QVERIFY2(answerer->seenTexts().join(QLatin1Char('\n')).contains(QStringLiteral("Old checklist")),
             qPrintable(answerer->seenTexts().join(QLatin1Char('|'))));
    // The answerer is released through the event loop.
    answerer->deleteLater();

    QCOMPARE(QFile::exists(t.path(QStringLiteral("gone.zrr"))), !removed);
    // Yes removes the file and its row; No keeps both.
    QCOMPARE(t.d()->list->count(), removed ? 1 : 2);
    // The current index falls back to the first row when its entry is gone.
    QVERIFY(t.d()->list->currentItem());
}

void tst_CustomReport::editOpensTheDesignerOnTheFile()
{
    Manager t;
    t.writeDocument(QStringLiteral("report7.zrr"), QStringLiteral("Shelf list"), {QStringLiteral("Top shelf")});
    t.writeDocument(QStringLiteral("other.zrr"), QStringLiteral("Other"));
    t.open();
    t.select(QStringLiteral("report7.zrr"));

    QString seenName;
    QString seenFile;
    int seenItems = -1;
    // The designer's document is recorded, renamed and saved.
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        auto* designer = qobject_cast<CReportCreatorWin*>(dialog);
        if (!designer)
            return 0;
        CReportPE* document = designer->dlg->canvas;
        seenName = document->reportName;
        seenFile = document->fileName;
        seenItems = document->currentPage ? document->currentPage->items.size() : -1;
        document->reportName = QStringLiteral("Renamed");
        designer->dlg->OnOk();
        return 0;
    };
    t.d()->editButton->click();
    QCOMPARE(seenName, QStringLiteral("Shelf list"));
    QCOMPARE(seenFile, QStringLiteral("report7.zrr"));
    // The single text written becomes the page's only item.
    QCOMPARE(seenItems, 1);
    // The list is reread: the new name shows at once, and the same report stays selected.
    QCOMPARE(t.names(), (QStringList{QStringLiteral("Other"), QStringLiteral("Renamed")}));
    QCOMPARE(t.d()->list->currentItem()->text(), QStringLiteral("Renamed"));
}

void tst_CustomReport::editOfDamagedReportOpensNoDesigner()
{
    Manager t;
    t.writeDocument(QStringLiteral("report1.zrr"), QStringLiteral("Shelf list"), {QStringLiteral("Top shelf")});
    t.open();
    t.select(QStringLiteral("report1.zrr"));
    // Damaged after the listing: Edit finds it out, says so and opens nothing.
    QVERIFY(QFile::resize(t.path(QStringLiteral("report1.zrr")), 300));
    // Kept to show that Edit leaves the damaged file untouched.
    const QByteArray before = bytesOf(t.path(QStringLiteral("report1.zrr")));
    QStringList boxes;
    bool designerOpened = false;
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        if (auto* box = qobject_cast<CInfoDlgWin*>(dialog)) {
            boxes << box->infoDlg->textLabel->text();
            box->infoDlg->okButton->click();
        } else if (auto* designer = qobject_cast<CReportCreatorWin*>(dialog)) {
            designerOpened = true;
            designer->dlg->OnOk();
        }
        return 0;
    };
    t.d()->OnEdit();
    QVERIFY(!designerOpened);
    QCOMPARE(boxes, QStringList{QStringLiteral("The report file is damaged and cannot be opened.")});
    QCOMPARE(bytesOf(t.path(QStringLiteral("report1.zrr"))), before);
    // After the failed Edit the row shows the file name, as for any unreadable report.
    QCOMPARE(t.shown(), QStringList{QStringLiteral("report1.zrr")});

    // A file that went away since the listing opens nothing either.
    QVERIFY(QFile::remove(t.path(QStringLiteral("report1.zrr"))));
    t.d()->OnEdit();
    QVERIFY(!designerOpened);
}

void tst_CustomReport::doneClosesTheWindow()
{
    Manager t;
    t.open();
    t.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.host.get()));
    // Escape must not close the manager; only its OK button does.
    QTest::keyClick(t.host.get(), Qt::Key_Escape);
    QVERIFY(t.host->isVisible());
    t.d()->okButton->click();
    QVERIFY(!t.host->isVisible());
}

void tst_CustomReport::screenshots()
{
    // The pictures are written only when this variable names a folder.
    const QString folder = qEnvironmentVariable("ZR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("set ZR_SCREENSHOT_DIR to write the manager's picture");
    Manager t;
    t.writeDocument(QStringLiteral("report1.zrr"), QStringLiteral("Shelf list"),
                    {QStringLiteral("Books on the second shelf"), QStringLiteral("Title"), QStringLiteral("Author")});
    t.writeDocument(QStringLiteral("report2.zrr"), QStringLiteral("Coin labels"), {QStringLiteral("Coin labels")});
    writeHeader(t.path(QStringLiteral("report3.zrr")), QStringLiteral("Insurance inventory"));
    // Listed by its file name: only its header was written.
    t.open();
    t.select(QStringLiteral("report1.zrr"));
    t.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.host.get()));
    // Short waits let the window paint before each grab.
    QTest::qWait(100);
    QVERIFY(t.host->grab().save(folder + QStringLiteral("/issue71-manager.png")));
    // report3 is header-only, so its preview is the no-image picture.
    t.select(QStringLiteral("report3.zrr"));
    QTest::qWait(50);
    QVERIFY(t.host->grab().save(folder + QStringLiteral("/issue71-manager-noimage.png")));
}

// Generates main() for this test class.
QTEST_MAIN(tst_CustomReport)
#include "tst_customreport.moc"
