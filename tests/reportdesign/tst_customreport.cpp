#include "appsettings.h"
#include "customreport.h"
#include "datafile.h"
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

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

const QByteArray reportMagic("DumarovistelleReportFile->");

// Only the header the manager reads: no body, so the designer cannot load such a file.
void writeHeader(const QString& path, const QString& name, int version = 262, const QImage& preview = QImage(),
                 const QByteArray& magic = reportMagic)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QDataStream s(&file);
    s.setVersion(QDataStream::Qt_4_8);
    s << magic.constData() << qint32(version) << name << qint32(1) << preview;
}

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// A report folder of a collection with no items, and the manager over it.
struct Manager {
    ZRTest::TestFolders folders;
    CAppSettings settings;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> collection;
    std::unique_ptr<CCustomReportWin> host;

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
    QString path(const QString& name) const { return folder() + name; }
    CCustomReport* d() const { return host->dlg; }
    void open() { host.reset(new CCustomReportWin(collection.get(), &settings, nullptr)); }

    // A complete report drawn by the engine, with its own preview.
    void writeDocument(const QString& name, const QString& reportName, const QStringList& texts = {})
    {
        CReportPE document(collection.get(), &settings);
        document.reportName = reportName;
        int y = 60;
        for (const QString& text : texts) {
            document.addTextItem(text, document.calcDocViewTransform().map(QPointF(60, y)).toPoint());
            y += 120;
        }
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QDataStream s(&file);
        QCOMPARE(document.save(s), 0);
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
        d()->setCurentToPath(path(name));
        QVERIFY2(d()->list->currentItem(), qPrintable(name));
    }
    QList<bool> enabled() const
    {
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
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void emptyFolderLeavesOnlyNewAndAdd();
    void listsReadableReportsOfTheFolderOnly();
    void selectionShowsPreviewAndEnablesCommands();
    void newAddAndCopyTakeTheFirstFreeName_data();
    void newAddAndCopyTakeTheFirstFreeName();
    void noFreeNameLeft();
    void cancelledPaperDialogWritesNothing();
    void cancelledAddCopiesNothing();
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
    QCOMPARE(t.enabled(), (QList<bool>{false, false, false, false, false, true, true}));
    // Commands on the selected report do nothing without one.
    t.d()->OnCopy();
    t.d()->OnDelete();
    t.d()->OnEdit();
    QVERIFY(t.files().isEmpty());
}

void tst_CustomReport::listsReadableReportsOfTheFolderOnly()
{
    Manager t;
    writeHeader(t.path(QStringLiteral("current.zrr")), QStringLiteral("Current"), 262, filled(QSize(40, 30), Qt::red));
    writeHeader(t.path(QStringLiteral("nopreview.zrr")), QStringLiteral("No preview"));
    writeHeader(t.path(QStringLiteral("old.zrr")), QStringLiteral("Old"), 256, filled(QSize(10, 10), Qt::blue));
    writeHeader(t.path(QStringLiteral("newer.zrr")), QStringLiteral("Newer"), 263);
    writeHeader(t.path(QStringLiteral("magic.zrr")), QStringLiteral("Wrong magic"), 262, QImage(),
                QByteArray("DumarovistelleReportFile-<"));
    writeHeader(t.path(QStringLiteral("report.txt")), QStringLiteral("Other suffix"));
    QVERIFY(QFile::link(t.path(QStringLiteral("current.zrr")), t.path(QStringLiteral("x.zrr"))));
    QVERIFY(QDir().mkpath(t.path(QStringLiteral("folder.zrr"))));
    QFile empty(t.path(QStringLiteral("empty.zrr")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();

    t.open();
    QCOMPARE(t.names(), (QStringList{QStringLiteral("Current"), QStringLiteral("No preview"), QStringLiteral("Old")}));
    for (const CCustomReport::sDBFile& entry : qAsConst(t.d()->reports)) {
        QCOMPARE(QFileInfo(entry.path).path() + QLatin1Char('/'), t.folder());
        if (entry.name == QLatin1String("Current"))
            QCOMPARE(entry.preview.pixelColor(5, 5), QColor(Qt::red));
        if (entry.name == QLatin1String("No preview")) {
            const QImage standBy = CREPage::noImage(&t.settings);
            QVERIFY(!standBy.isNull());
            QCOMPARE(entry.preview, standBy);
        }
    }
    // Rows carry their entry's position + 1.
    for (int r = 0; r < t.d()->list->count(); ++r) {
        const int number = t.d()->list->item(r)->data(Qt::UserRole).toInt();
        QCOMPARE(t.d()->reports.at(number - 1).name, t.d()->list->item(r)->text());
    }
}

void tst_CustomReport::selectionShowsPreviewAndEnablesCommands()
{
    Manager t;
    writeHeader(t.path(QStringLiteral("a.zrr")), QStringLiteral("A"), 262, filled(QSize(40, 30), Qt::red));
    writeHeader(t.path(QStringLiteral("b.zrr")), QStringLiteral("B"), 262, filled(QSize(60, 20), Qt::green));
    t.open();
    // The first row is selected at once.
    QVERIFY(t.d()->list->currentItem());
    QCOMPARE(t.enabled(), (QList<bool>{true, true, true, true, true, true, true}));

    t.select(QStringLiteral("b.zrr"));
    QCOMPARE(t.d()->list->currentItem()->text(), QStringLiteral("B"));
    QCOMPARE(t.d()->previewLabel->pixmap()->size(), QSize(60, 20));
    t.select(QStringLiteral("a.zrr"));
    QCOMPARE(t.d()->previewLabel->pixmap()->size(), QSize(40, 30));
    const int current = t.d()->currentIndex;
    QCOMPARE(t.d()->reports.at(current).name, QStringLiteral("A"));

    // An unknown path changes nothing; the choice survives a reread.
    t.d()->setCurentToPath(t.path(QStringLiteral("missing.zrr")));
    QCOMPARE(t.d()->list->currentItem()->text(), QStringLiteral("A"));
    t.d()->loadDBPreviews();
    t.d()->updateList();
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

void tst_CustomReport::newAddAndCopyTakeTheFirstFreeName()
{
    QFETCH(QString, command);
    Manager t;
    writeHeader(t.path(QStringLiteral("report1.zrr")), QStringLiteral("First"));
    writeHeader(t.path(QStringLiteral("report3.zrr")), QStringLiteral("Third"));
    t.open();

    if (command == QLatin1String("new")) {
        QString seenName;
        QString seenFile;
        QSizeF seenSize;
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
        QCOMPARE(seenFile, QStringLiteral("report2.zrr"));
        // Letter, 8.5 x 11 inches, in quarter millimetres.
        QCOMPARE(seenSize, QSizeF(8.5 * 101.6, 11 * 101.6));
        QCOMPARE(t.names(), (QStringList{QStringLiteral("First"), QStringLiteral("Shelf list"), QStringLiteral("Third")}));
    } else if (command == QLatin1String("add")) {
        const QString outside = t.folders.documentsFolder() + QStringLiteral("/shared.zrr");
        writeHeader(outside, QStringLiteral("Shared"));
        QString seenFilter;
        CModalSeam::hooks().openFile = [&](QWidget*, const QString&, const QString&, const QString& filter) {
            seenFilter = filter;
            return outside;
        };
        t.d()->addButton->click();
        QCOMPARE(seenFilter, QStringLiteral("Report files(*.zrr)"));
        QVERIFY(QFile::exists(outside));
        QCOMPARE(t.names(), (QStringList{QStringLiteral("First"), QStringLiteral("Shared"), QStringLiteral("Third")}));
    } else {
        t.select(QStringLiteral("report1.zrr"));
        t.d()->copyButton->click();
        // The copy keeps its stored name.
        QCOMPARE(t.names(), (QStringList{QStringLiteral("First"), QStringLiteral("First"), QStringLiteral("Third")}));
    }
    QCOMPARE(t.files(), (QStringList{QStringLiteral("report1.zrr"), QStringLiteral("report2.zrr"), QStringLiteral("report3.zrr")}));
}

void tst_CustomReport::noFreeNameLeft()
{
    Manager t;
    for (const char* name : {"report1.zrr", "report3.zrr"})
        writeHeader(t.path(QLatin1String(name)), QStringLiteral("Taken"));
    // Any entry takes the name: a copy never lands on a folder or a link.
    QVERIFY(QDir().mkpath(t.path(QStringLiteral("report2.zrr"))));
    QCOMPARE(CCustomReport::firstFreeReportName(t.folder(), 3), QString());
    QCOMPARE(CCustomReport::firstFreeReportName(t.folder(), 4), QStringLiteral("report4.zrr"));
    QCOMPARE(CCustomReport::firstFreeReportName(t.folder()), QStringLiteral("report4.zrr"));
}

void tst_CustomReport::cancelledPaperDialogWritesNothing()
{
    Manager t;
    t.open();
    bool designerOpened = false;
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
    QVERIFY(designerOpened);
    QVERIFY(t.files().isEmpty());
    QCOMPARE(t.d()->list->count(), 0);
}

void tst_CustomReport::cancelledAddCopiesNothing()
{
    Manager t;
    t.open();
    CModalSeam::hooks().openFile = [](QWidget*, const QString&, const QString&, const QString&) { return QString(); };
    t.d()->OnAdd();
    CModalSeam::hooks().openFile = [](QWidget*, const QString&, const QString&, const QString&) { return QStringLiteral("a.z"); };
    t.d()->OnAdd();
    QVERIFY(t.files().isEmpty());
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
    writeHeader(t.path(QStringLiteral("keep.zrr")), QStringLiteral("Keep"));
    writeHeader(t.path(QStringLiteral("gone.zrr")), QStringLiteral("Old checklist"));
    t.open();
    t.select(QStringLiteral("gone.zrr"));

    ZRTest::ModalAnswerer* answerer = ZRTest::ModalAnswerer::clickButton(answer);
    t.d()->deleteButton->click();
    QVERIFY(answerer->answered());
    QCOMPARE(answerer->seenTitle(), QStringLiteral("Question"));
    QVERIFY2(answerer->seenTexts().join(QLatin1Char('\n')).contains(QStringLiteral("Old checklist")),
             qPrintable(answerer->seenTexts().join(QLatin1Char('|'))));
    answerer->deleteLater();

    QCOMPARE(QFile::exists(t.path(QStringLiteral("gone.zrr"))), !removed);
    QCOMPARE(t.d()->list->count(), removed ? 1 : 2);
    // The current index falls back to the first row when its entry is gone.
    QVERIFY(t.d()->list->currentItem());
}

void tst_CustomReport::editOpensTheDesignerOnTheFile()
{
    Manager t;
    t.writeDocument(QStringLiteral("report7.zrr"), QStringLiteral("Shelf list"), {QStringLiteral("Top shelf")});
    writeHeader(t.path(QStringLiteral("other.zrr")), QStringLiteral("Other"));
    t.open();
    t.select(QStringLiteral("report7.zrr"));

    QString seenName;
    QString seenFile;
    int seenItems = -1;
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
    QCOMPARE(seenItems, 1);
    // The list is reread: the new name shows at once, and the same report stays selected.
    QCOMPARE(t.names(), (QStringList{QStringLiteral("Other"), QStringLiteral("Renamed")}));
    QCOMPARE(t.d()->list->currentItem()->text(), QStringLiteral("Renamed"));
}

void tst_CustomReport::editOfDamagedReportOpensNoDesigner()
{
    Manager t;
    // Its header reads, so it is listed; its body is missing.
    writeHeader(t.path(QStringLiteral("damaged.zrr")), QStringLiteral("Damaged"));
    const QByteArray before = [&] {
        QFile f(t.path(QStringLiteral("damaged.zrr")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    t.open();
    QCOMPARE(t.names(), QStringList{QStringLiteral("Damaged")});
    bool designerOpened = false;
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        if (auto* designer = qobject_cast<CReportCreatorWin*>(dialog)) {
            designerOpened = true;
            designer->dlg->OnOk();
        }
        return 0;
    };
    t.d()->OnEdit();
    QVERIFY(!designerOpened);
    QFile f(t.path(QStringLiteral("damaged.zrr")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);

    // A file that went away since the listing opens nothing either.
    QVERIFY(QFile::remove(t.path(QStringLiteral("damaged.zrr"))));
    t.d()->OnEdit();
    QVERIFY(!designerOpened);
}

void tst_CustomReport::doneClosesTheWindow()
{
    Manager t;
    t.open();
    t.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.host.get()));
    QTest::keyClick(t.host.get(), Qt::Key_Escape);
    QVERIFY(t.host->isVisible());
    t.d()->okButton->click();
    QVERIFY(!t.host->isVisible());
}

void tst_CustomReport::screenshots()
{
    const QString folder = qEnvironmentVariable("ZR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("set ZR_SCREENSHOT_DIR to write the manager's picture");
    Manager t;
    t.writeDocument(QStringLiteral("report1.zrr"), QStringLiteral("Shelf list"),
                    {QStringLiteral("Books on the second shelf"), QStringLiteral("Title"), QStringLiteral("Author")});
    t.writeDocument(QStringLiteral("report2.zrr"), QStringLiteral("Coin labels"), {QStringLiteral("Coin labels")});
    writeHeader(t.path(QStringLiteral("report3.zrr")), QStringLiteral("Insurance inventory"));
    t.open();
    t.select(QStringLiteral("report1.zrr"));
    t.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.host.get()));
    QTest::qWait(100);
    QVERIFY(t.host->grab().save(folder + QStringLiteral("/issue71-manager.png")));
    t.select(QStringLiteral("report3.zrr"));
    QTest::qWait(50);
    QVERIFY(t.host->grab().save(folder + QStringLiteral("/issue71-manager-noimage.png")));
}

QTEST_MAIN(tst_CustomReport)
#include "tst_customreport.moc"
