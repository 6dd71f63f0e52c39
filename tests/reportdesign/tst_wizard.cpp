/*
 * Tests the report wizard dialog in its checklist (mode 0) and cards (mode 1) forms against a
 * fixture collection of eight fields. The Wizard fixture owns scratch folders, settings, a storage
 * whose images folder receives the reports, the collection and the dialog window. It also replaces
 * the modal seam's exec hook so dialogs return at once and message boxes are recorded. Tests drag
 * field tiles from the available list into the order list, then either call generate on a fresh
 * CReportPE as Ok does, or run OnOk or the Ok button and reload the saved file. Frames are turned
 * into strings of kind, field id, image number and place, so whole documents compare as string
 * lists.
 */
#include "appsettings.h"
#include "customreport.h"
#include "datafile.h"
#include "diskutils.h"
#include "failingfolder.h"
#include "fieldplacement.h"
#include "fixturefields.h"
#include "fieldtilelist.h"
#include "infodlg.h"
#include "modalseam.h"
#include "papersizedlg.h"
#include "repage.h"
#include "repageitem.h"
#include "reportpe.h"
#include "storage.h"
#include "testfolders.h"
#include "wizard.h"
#include "../report/reportframes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

using ZRTest::fieldDefinition;

// Field indices of the fixture collection.
enum { Title = 0, Photos = 1, Price = 2, Authors = 3, Icon = 4, Scans = 5, Rating = 6, Hidden = 7 };

// A collection with a report folder and fields of the kinds the wizard treats differently, and a
// wizard over it. Boxes are answered at once and recorded as "title|text".
struct Wizard {
    // Gives the scratch paths used for the reports folder and for drawn PDFs.
    ZRTest::TestFolders folders;
    CAppSettings settings;
    // Members are destroyed in reverse order, so the dialog goes first, then the collection, then
    // the storage and settings both of them point at.
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> collection;
    std::unique_ptr<CWizardContentListWin> host;
    // Each message box that passes through the seam adds one "title|text" entry; an empty list
    // means no box was shown.
    QStringList messages;

    // With withImageFields false, Photos and Scans become text fields, so the collection has no
    // Image List field at all, as the "no image field" cards row needs.
    explicit Wizard(int mode, bool withImageFields = true)
    {
        CStorageSettings s;
        // The trailing slash matters: tests build report paths by appending file names straight to
        // folder().
        s.imagesFolder = folders.path(QStringLiteral("reports/"));
        // The folder must exist before a report is written into it; mkpath also creates any
        // missing parents.
        QDir().mkpath(s.imagesFolder);
        storage.reset(new CStorage(nullptr, s));
        collection.reset(new CDataFile(storage.get(), &settings, false));
        const int imageList = withImageFields ? int(CDataFile::ET_IMAGELIST) : int(CDataFile::ET_TEXT);
        // This order must match the enum above, because choose() finds tiles by field index.
        // Authors, Icon and Hidden are the kinds that neither mode offers in the first test.
        collection->doc.fields = {
            fieldDefinition(CDataFile::ET_STRING, QStringLiteral("Title"), QStringLiteral("TITLE")),
            fieldDefinition(imageList, QStringLiteral("Photos"), QStringLiteral("PHOTOS")),
            fieldDefinition(CDataFile::ET_NUMBER, QStringLiteral("Price"), QStringLiteral("PRICE")),
            fieldDefinition(CDataFile::ET_AUTHORS, QStringLiteral("Authors"), QStringLiteral("AUTH")),
            fieldDefinition(CDataFile::ET_ICON, QStringLiteral("Icon"), QStringLiteral("ICON")),
            fieldDefinition(imageList, QStringLiteral("Scans"), QStringLiteral("SCANS")),
            fieldDefinition(CDataFile::ET_RATING, QStringLiteral("Rating"), QStringLiteral("RATING")),
            fieldDefinition(CDataFile::ET_NONE12, QStringLiteral("Hidden"), QStringLiteral("H12"))};
        // The window is built only after the fields are in place, since the first test reads the
        // offered tiles straight after construction.
        host.reset(new CWizardContentListWin(collection.get(), &settings, mode, nullptr));
        // Every modal dialog ends at once with 0. Only info boxes are recorded; any other dialog,
        // such as the paper size dialog, is skipped unless a test installs its own hook.
        CModalSeam::hooks().exec = [this](QDialog* dialog) {
            if (auto* box = qobject_cast<CInfoDlgWin*>(dialog))
                messages << box->windowTitle() + QLatin1Char('|') + box->infoDlg->textLabel->text();
            return 0;
        };
    }
    // Restores the seam so a hook capturing this fixture, or one a test set, never outlives it.
    ~Wizard() { CModalSeam::resetHooks(); }

    CWizardContentList* d() const { return host->dlg; }
    // List 0 is "Field order" and list 1 is "Available fields", matching the comment on choose().
    CFieldTileList* order() const { return d()->lists.at(0)->tileList(); }
    CFieldTileList* available() const { return d()->lists.at(1)->tileList(); }
    // Reads the setting live, so after a test moves imagesFolder this returns the new folder.
    QString folder() const { return storage->settings.imagesFolder; }

    // Drags the "Available fields" tile of each field to the end of "Field order".
    void choose(const QList<int>& fields)
    {
        for (int index : fields) {
            CFieldTile* from = nullptr;
            // There is no break, so if two tiles shared an index the last one would be taken.
            for (CFieldTile* tile : available()->items)
                if (tile->fieldIndex == index)
                    from = tile;
            // On failure QVERIFY2 returns only from choose; the calling test goes on, already
            // marked failed.
            QVERIFY2(from, qPrintable(QStringLiteral("field %1 is not offered").arg(index)));
            // The drag payload is deleted here once the drop has taken it.
            std::unique_ptr<QMimeData> data(available()->payload(from));
            // Tiles are taken to be 24 pixels tall, so this point lands just below the last tile,
            // which appends. Example: with two tiles in the order list the drop is at y 58.
            QVERIFY(order()->dropAt(data.get(), available(), QPoint(40, 24 * order()->items.size() + 10)));
        }
    }
    QStringList titles(const CFieldTileList* list) const
    {
        QStringList all;
        for (const CFieldTile* tile : list->items)
            all << tile->text;
        return all;
    }
    // The report the dialog's choices give, built as Ok builds it.
    std::unique_ptr<CReportPE> generated() const
    {
        // const_cast is needed because generated() is const but the report takes a non-const
        // settings pointer.
        std::unique_ptr<CReportPE> doc(new CReportPE(collection.get(), const_cast<CAppSettings*>(&settings)));
        // Gives each generated document the same view size before generate runs.
        doc->resize(550, 500);
        d()->generate(doc.get());
        return doc;
    }
    // Returns nullptr when the file cannot be opened or load reports a nonzero result; callers
    // check the pointer with QVERIFY.
    std::unique_ptr<CReportPE> load(const QString& path) const
    {
        std::unique_ptr<CReportPE> doc(new CReportPE(collection.get(), const_cast<CAppSettings*>(&settings)));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        QDataStream stream(&file);
        if (doc->load(stream) != 0)
            return nullptr;
        return doc;
    }
};

QRectF placeOf(const CREPageItem* frame)
{
    // Frame places are read only through this helper, so every comparison uses the same bound
    // rectangle.
    return frame->getBoundRect();
}

// Kind, field id, image number and place of every frame, for comparing a document with its reload.
QStringList describe(const CREPage* page)
{
    QStringList all;
    for (const CREPageItem* frame : page->items) {
        const QRectF r = placeOf(frame);
        // x and y get two decimals, while width and height use default formatting, e.g. "5 PRICE 0
        // 130.67,0.00 130x30". Block references print an empty field id.
        all << QStringLiteral("%1 %2 %3 %4,%5 %6x%7")
                   .arg(frame->child->type)
                   .arg(frame->child->type == CREPageItem::KIND_BLOCK ? QString() : frame->child->fieldId)
                   .arg(frame->child->imageNumber)
                   .arg(r.x(), 0, 'f', 2)
                   .arg(r.y(), 0, 'f', 2)
                   .arg(r.width())
                   .arg(r.height());
    }
    return all;
}

// Keeps the page's own frame order, so indices match the order in which frames were placed.
QList<const CREPageItem*> framesOfKind(const CREPage* page, int kind)
{
    QList<const CREPageItem*> found;
    for (const CREPageItem* frame : page->items)
        if (frame->child->type == kind)
            found << frame;
    return found;
}

} // namespace

// Each slot builds its own Wizard, so tests share nothing except the seam's hooks, which each
// fixture resets when it is destroyed.
class tst_Wizard : public QObject
{
    Q_OBJECT
private slots:
    void modesOfferTheirFieldsAndControls_data();
    void modesOfferTheirFieldsAndControls();
    void checklistOnLetter();
    void checklistShowsWholeLettersAndEllipses();
    void header_data();
    void header();
    void cardsPlaceImagesAndTexts_data();
    void cardsPlaceImagesAndTexts();
    void smallCardPagesKeepCellsOfOneGrid();
    void okWritesTheFirstFreeNumberAndReloads();
    void reportsAreNamedApartFromTheFolders();
    void failedSaveKeepsTheDialogAndRetryKeepsTheImageCount_data();
    void failedSaveKeepsTheDialogAndRetryKeepsTheImageCount();
    void everyNumberTakenRefusesInsteadOfOverwriting();
    void okWithoutFieldsEndsLikeCancel();
    void pageSettings_data();
    void pageSettings();
    void selectionIsOneHighlight();
};

// Columns give the expected window title, fixed size, offered tile titles, picture field index and
// default line height for each mode.
void tst_Wizard::modesOfferTheirFieldsAndControls_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<int>("imageField");
    QTest::addColumn<int>("lineHeight");
    // A checklist offers Image List fields as ordinary tiles and has no picture field (index 0).
    QTest::newRow("checklist") << 0 << "Checklist Wizard" << QSize(580, 285)
                               << QStringList{"Title", "Photos", "Price", "Scans", "Rating"} << 0 << 3;
    // The last Image List field gives the card's pictures and is not offered as a tile.
    QTest::newRow("cards") << 1 << "Cards Wizard" << QSize(580, 385) << QStringList{"Title", "Price", "Rating"}
                           << int(Scans) << 4;
}

void tst_Wizard::modesOfferTheirFieldsAndControls()
{
    QFETCH(int, mode);
    QFETCH(QString, title);
    QFETCH(QSize, size);
    QFETCH(QStringList, offered);
    QFETCH(int, imageField);
    QFETCH(int, lineHeight);

    Wizard w(mode);
    CWizardContentList* d = w.d();
    // The window must be exposed before isVisible can be true for its child widgets, which the
    // layout and image checks below rely on.
    w.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.host.get()));
    QCOMPARE(w.host->windowTitle(), title);
    // Minimum and maximum equal the size, so the window cannot be resized.
    QCOMPARE(w.host->size(), size);
    QCOMPARE(w.host->minimumSize(), size);
    QCOMPARE(w.host->maximumSize(), size);
    QCOMPARE(w.titles(w.available()), offered);
    // Tiles are permanent: they stay in the available list after being dragged, which is why a
    // field can be chosen twice.
    for (const CFieldTile* tile : w.available()->items)
        QVERIFY(tile->permanent);
    QVERIFY(w.order()->items.isEmpty());
    QCOMPARE(d->imageField, imageField);
    QCOMPARE(d->lineHeightSpin->value(), lineHeight);
    QCOMPARE(d->layoutCombo->isVisible(), mode == 1);
    QCOMPARE(d->imagesSpin->isVisible(), mode == 1);
    QCOMPARE(d->rowsSpin != nullptr, mode == 1);
    // Buttons sit 30 pixels above the bottom edge; for the checklist's height of 285 that is y
    // 255.
    QCOMPARE(d->okButton->geometry(), QRect(300, size.height() - 30, 80, 20));
    QCOMPARE(d->cancelButton->geometry(), QRect(200, size.height() - 30, 80, 20));
    // The lists sit a pixel inside their frames.
    QCOMPARE(d->lists.at(0)->geometry(), QRect(16, 26, 178, 188));
    QCOMPARE(d->lists.at(1)->geometry(), QRect(206, 26, 178, 188));
    // Letter is shown as 8.50 x 11.00 in the page dialog, which gives 101.6 units per inch (8.5 x
    // 101.6 = 863.6).
    QCOMPARE(d->pageWidth, 863.6);
    QCOMPARE(d->pageHeight, 1117.6);
    QCOMPARE(d->reportName, mode == 1 ? QStringLiteral("Cards") : QStringLiteral("Checklist"));

    // The counts divide the page: they stop at 1.
    d->columnsSpin->setValue(0);
    QCOMPARE(d->columnsSpin->value(), 1);
    // Only cards mode has a rows spin box, so that check is guarded.
    if (d->rowsSpin) {
        d->rowsSpin->setValue(0);
        QCOMPARE(d->rowsSpin->value(), 1);
    }

    // Date and page numbers belong to a header.
    QVERIFY(!d->dateCheck->isEnabled());
    QVERIFY(!d->pageNumbersCheck->isEnabled());
    // Both checks follow the title combo: any shown title enables them, and hiding it disables
    // them again.
    d->titleCombo->setCurrentIndex(CWizardContentList::TitleBottom);
    QVERIFY(d->dateCheck->isEnabled());
    QVERIFY(d->pageNumbersCheck->isEnabled());
    d->titleCombo->setCurrentIndex(CWizardContentList::TitleHide);
    QVERIFY(!d->dateCheck->isEnabled());
}

void tst_Wizard::checklistOnLetter()
{
    Wizard w(0);
    // Photos is appended last, so the image frame ends up at the right end of the line.
    w.choose({Title, Price, Photos});
    QCOMPARE(w.titles(w.order()), (QStringList{"Title", "Price", "Photos"}));
    std::unique_ptr<CReportPE> doc = w.generated();
    QCOMPARE(doc->calcDocViewTranslate(), QPointF(10, 10));
    QCOMPARE(doc->gridStepX, 10.0);
    QCOMPARE(doc->reportName, QStringLiteral("Checklist"));
    QCOMPARE(doc->currentPage->width, 863.6);

    // A checklist makes one block holding one line of the chosen fields; the page repeats it
    // through references.
    QCOMPARE(doc->blocks.size(), 1);
    const CREPage* block = doc->blocks.first();
    // A row is the line height's 30 units, or more where a line of the fields' font needs more.
    const int row = qMax(30, FieldPlacement::oneLineHeight(CREPageItem::defaultFont()));
    QCOMPARE(QSizeF(block->width, block->height), QSizeF(390, row));
    // Side by side in the user's order, each a third of the block; the last is pulled back
    // inside the block's right edge.
    QCOMPARE(describe(block), (QStringList{QStringLiteral("5 TITLE 0 0.00,0.00 130x%1").arg(row),
                                           QStringLiteral("5 PRICE 0 130.67,0.00 130x%1").arg(row),
                                           // An Image List field in a checklist is a record image.
                                           QStringLiteral("7 PHOTOS -1 259.00,0.00 130x%1").arg(row)}));
    QCOMPARE(block->items.at(2)->child->alignment, 4);

    // Two columns at x 40 and 440, rows from y 60 down; 24 rows of 40 units when the font fits the
    // line height, never overlapping nor past the page. Taller rows share the 720 units that the
    // line height's 24 rows take (22 rows of 32).
    const int rows = w.d()->rowsPerPage();
    QCOMPARE(rows, qMin(24, 720 / row));
    const QList<const CREPageItem*> references = framesOfKind(doc->currentPage, CREPageItem::KIND_BLOCK);
    QCOMPARE(references.size(), 2 * rows);
    // The page holds nothing but block references; with the title hidden by default no header
    // frame is added.
    QCOMPARE(doc->currentPage->items.size(), 2 * rows);
    for (int i = 0; i < references.size(); ++i) {
        const QRectF place = placeOf(references.at(i));
        QCOMPARE(references.at(i)->child->block, block);
        // References count down the first column and then the second; i / rows picks the column.
        QCOMPARE(references.at(i)->child->blockOrder, i);
        // Example with 24 rows: reference 30 is in column 1, so its x is 440.
        QCOMPARE(place.x(), double(40 + 400 * (i / rows)));
        QCOMPARE(place.size(), QSizeF(390, row));
        if (i % rows == 0)
            QCOMPARE(place.y(), 60.0);
        else
            QVERIFY(place.y() >= placeOf(references.at(i - 1)).bottom());
        if (row == 30)
            QCOMPARE(place.y(), double(60 + 40 * (i % rows)));
        QVERIFY(place.bottom() <= doc->currentPage->height);
    }
}

// A generated checklist shows its header and every value on its line in whole letters, and a
// value longer than its column ends in an ellipsis rather than at its first word.
void tst_Wizard::checklistShowsWholeLettersAndEllipses()
{
    Wizard w(0);
    // The long title cannot fit a third of the line. The short one has g, y, p, j and q, whose
    // tails hang below the baseline and would show a frame that is too short.
    for (const char* title : {"Crowned Lion Shilling of King George the Third", "Gypsy jig quay"}) {
        auto* record = new CDataFile::slinedata;
        w.collection->construcDataLine(record);
        *static_cast<QString*>(record->values[Title]) = QLatin1String(title);
        *static_cast<double*>(record->values[Price]) = 12.5;
        w.collection->doc.items.append(record);
    }
    // Title is chosen twice, which works because available tiles are permanent.
    w.choose({Title, Price, Title});
    // A top header with date and page numbers adds header frames, which the page check below
    // covers.
    w.d()->titleCombo->setCurrentIndex(CWizardContentList::TitleTop);
    w.d()->dateCheck->setChecked(true);
    w.d()->pageNumbersCheck->setChecked(true);
    std::unique_ptr<CReportPE> doc = w.generated();
    CREPage* block = doc->blocks.first();
    for (int record : {0, 1}) {
        // Each record draws its own line, and every frame's rectangle is checked; cutLetters
        // returns an empty string when nothing is cut.
        const QImage line = ReportFrames::drawnPage(block, doc->style, w.collection.get(), record);
        for (const CREPageItem* frame : block->items) {
            const QString why = ReportFrames::cutLetters(line, placeOf(frame));
            QVERIFY2(why.isEmpty(), qPrintable(QStringLiteral("%1 of item %2: %3").arg(frame->child->fieldId).arg(record).arg(why)));
        }
    }
    // Block references are skipped here because their contents were checked line by line above.
    const QImage page = ReportFrames::drawnPage(doc->currentPage, doc->style, w.collection.get(), 0);
    for (const CREPageItem* frame : doc->currentPage->items) {
        if (frame->child->type == CREPageItem::KIND_BLOCK)
            continue;
        const QString why = ReportFrames::cutLetters(page, placeOf(frame));
        QVERIFY2(why.isEmpty(), qPrintable(frame->child->fieldId + QStringLiteral(": ") + why));
    }
    // The block is drawn to a PDF in the scratch folder and its text is read back.
    const QString text = ReportFrames::drawnText(w.folders.path(QStringLiteral("line.pdf")), block, doc->style,
                                                 w.collection.get(), 0);
    // Passes only if the first word is kept, an ellipsis (U+2026) appears and the last word is
    // gone, so the text is elided rather than wrapped or cut at a word.
    QVERIFY2(text.contains(QStringLiteral("Crowned")) && text.contains(QChar(0x2026))
                 && !text.contains(QStringLiteral("Third")),
             qPrintable(text));
}

void tst_Wizard::header_data()
{
    // %H and %B in the expected strings are filled in by the test, because they depend on the
    // default font and on rowsPerPage.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("title");
    QTest::addColumn<double>("pageHeight");
    QTest::addColumn<QStringList>("header");
    // A hidden title adds no header frames, whatever the date and page number boxes say.
    QTest::newRow("hidden") << 0 << int(CWizardContentList::TitleHide) << 1117.6 << QStringList();
    // Each header item is the line height's cells high, or a line of its font where that is more
    // (%H); "Bottom" puts the line three rows above the last row (%B).
    // The page number ends one unit before the right edge: 863.6 - 160 - 1.
    QTest::newRow("top") << 0 << int(CWizardContentList::TitleTop) << 1117.6
                         << QStringList{"6 #text 401.33,9.33 160x%H Checklist own",
                                        "6 #date 40.00,9.33 160x%H DATE fixed",
                                        "6 #pagenumber 702.60,9.33 160x%H PAGE # fixed"};
    QTest::newRow("bottom") << 0 << int(CWizardContentList::TitleBottom) << 1117.6
                            << QStringList{"6 #text 401.33,%B 160x%H Checklist own",
                                           "6 #date 40.00,%B 160x%H DATE fixed",
                                           "6 #pagenumber 702.60,%B 160x%H PAGE # fixed"};
    // A page of one row puts the line above the page's top; the items come down onto it.
    QTest::newRow("bottom above the page") << 0 << int(CWizardContentList::TitleBottom) << 410.0
                                           << QStringList{"6 #text 401.33,0.00 160x%H Checklist own",
                                                          "6 #date 40.00,0.00 160x%H DATE fixed",
                                                          "6 #pagenumber 702.60,0.00 160x%H PAGE # fixed"};
    // Cards start the header at the view offset itself; their default line height is 4.
    QTest::newRow("cards top") << 1 << int(CWizardContentList::TitleTop) << 1117.6
                               << QStringList{"6 #text 361.33,9.33 160x%H Cards own",
                                              "6 #date 0.00,9.33 160x%H DATE fixed",
                                              "6 #pagenumber 702.60,9.33 160x%H PAGE # fixed"};
}

void tst_Wizard::header()
{
    QFETCH(int, mode);
    QFETCH(int, title);
    QFETCH(double, pageHeight);
    QFETCH(QStringList, header);

    Wizard w(mode);
    w.choose({Title});
    // The page height is set on the dialog directly, without the page settings dialog.
    w.d()->pageHeight = pageHeight;
    w.d()->titleCombo->setCurrentIndex(title);
    w.d()->dateCheck->setChecked(true);
    w.d()->pageNumbersCheck->setChecked(true);
    std::unique_ptr<CReportPE> doc = w.generated();
    QStringList seen;
    for (const CREPageItem* frame : doc->currentPage->items) {
        const CREPageItem* c = frame->child;
        if (c->type == CREPageItem::KIND_BLOCK)
            continue;
        const QRectF r = placeOf(frame);
        seen << QStringLiteral("%1 %2 %3,%4 %5x%6 %7 %8")
                    .arg(c->type)
                    .arg(c->fieldId)
                    .arg(r.x(), 0, 'f', 2)
                    .arg(r.y(), 0, 'f', 2)
                    .arg(r.width())
                    .arg(r.height())
                    .arg(c->text)
                    .arg(c->ownText ? "own" : (c->fixedText ? "fixed" : "none"));
    }
    // Truncating cast: the default 3 gives 22 (22.5 truncated) and 4 gives 30.
    const int lineHeight = int(w.d()->lineHeightSpin->value() * 7.5);
    const QString height = QString::number(qMax(lineHeight, FieldPlacement::oneLineHeight(CREPageItem::defaultFont())));
    // The product is computed in int before dividing. Example: a line height of 22 and 24 rows
    // give 22 * 21 / 0.75 = 616.00.
    const QString bottom = QString::number(lineHeight * (w.d()->rowsPerPage() - 3) / 0.75, 'f', 2);
    for (QString& line : header)
        line.replace(QStringLiteral("%H"), height).replace(QStringLiteral("%B"), bottom);
    QCOMPARE(seen, header);
}

void tst_Wizard::cardsPlaceImagesAndTexts_data()
{
    // Layout 0 stacks the pictures down the left side with texts to their right; layout 1 puts
    // them in a row across the top with texts below.
    QTest::addColumn<int>("layout");
    QTest::addColumn<bool>("imageFields");
    QTest::addColumn<QStringList>("items");
    // Letter, 2 x 5 cards: cells of 53 x 25, blocks 397 x 187.
    QTest::newRow("vertical") << 0 << true
                              << QStringList{"5 TITLE 0 164.00,20.00 232x32", "5 PRICE 0 164.00,60.00 232x32",
                                             "7 SCANS 0 0.00,0.00 157x52", "7 SCANS 1 0.00,60.00 157x52",
                                             "7 SCANS 2 0.00,120.00 157x52"};
    QTest::newRow("horizontal") << 1 << true
                                << QStringList{"5 TITLE 0 9.33,100.00 285x32", "5 PRICE 0 9.33,140.00 285x32",
                                               "7 SCANS 0 0.00,0.00 120x75", "7 SCANS 1 120.00,0.00 120x75",
                                               "7 SCANS 2 249.33,0.00 120x75"};
    // Without an Image List field the picture places show the first field.
    QTest::newRow("no image field") << 0 << false
                                    << QStringList{"5 TITLE 0 164.00,20.00 232x32", "5 PRICE 0 164.00,60.00 232x32",
                                                   "5 TITLE 0 0.00,0.00 157x52", "5 TITLE 0 0.00,60.00 157x52",
                                                   "5 TITLE 0 0.00,120.00 157x52"};
}

void tst_Wizard::cardsPlaceImagesAndTexts()
{
    QFETCH(int, layout);
    QFETCH(bool, imageFields);
    QFETCH(QStringList, items);

    // Three images are asked for, so the block holds two text frames and three picture frames.
    Wizard w(1, imageFields);
    w.choose({Title, Price});
    w.d()->layoutCombo->setCurrentIndex(layout);
    w.d()->imagesSpin->setValue(3);
    std::unique_ptr<CReportPE> doc = w.generated();
    QCOMPARE(doc->blocks.size(), 1);
    const CREPage* block = doc->blocks.first();
    QCOMPARE(QSizeF(block->width, block->height), QSizeF(397, 187));
    QCOMPARE(describe(block), items);
    for (const CREPageItem* frame : block->items) {
        const QRectF r = placeOf(frame);
        // Right and bottom edges must be strictly inside the block, not on its edge.
        QVERIFY(r.left() >= 0 && r.top() >= 0 && r.right() < block->width && r.bottom() < block->height);
    }
    // The images exist only in the document, never in the user's order.
    QCOMPARE(w.titles(w.order()), (QStringList{"Title", "Price"}));

    // Ten references: two columns at x 20 and 420, five rows each.
    QStringList references;
    for (const CREPageItem* frame : doc->currentPage->items)
        references << QStringLiteral("%1,%2").arg(placeOf(frame).x()).arg(placeOf(frame).y());
    // The row step snaps to the 7.5 grid of the viewport, so rows lie unevenly apart on the page.
    QCOMPARE(references, (QStringList{"20,60", "20,240", "20,429.333", "20,620", "20,809.333", "420,60", "420,240",
                                      "420,429.333", "420,620", "420,809.333"}));
}

void tst_Wizard::smallCardPagesKeepCellsOfOneGrid()
{
    Wizard w(1);
    w.choose({Title, Price, Rating});
    // A 50 x 60 page split into 10 columns and 20 rows leaves blocks of only 7 x 7.
    w.d()->pageWidth = 50;
    w.d()->pageHeight = 60;
    w.d()->columnsSpin->setValue(10);
    w.d()->rowsSpin->setValue(20);
    w.d()->imagesSpin->setValue(4);
    for (int layout : {0, 1}) {
        w.d()->layoutCombo->setCurrentIndex(layout);
        std::unique_ptr<CReportPE> doc = w.generated();
        const CREPage* block = doc->blocks.first();
        // The blocks still hold 7 frames (three fields and four images), and none of them may get
        // a negative size.
        QCOMPARE(QSizeF(block->width, block->height), QSizeF(7, 7));
        QCOMPARE(block->items.size(), 7);
        for (const CREPageItem* frame : block->items)
            QVERIFY2(frame->boundSize.width() >= 0 && frame->boundSize.height() >= 0,
                     qPrintable(describe(block).join(QLatin1Char('\n'))));
        // 10 columns times 20 rows give 200 references.
        QCOMPARE(framesOfKind(doc->currentPage, CREPageItem::KIND_BLOCK).size(), 200);
    }
}

void tst_Wizard::okWritesTheFirstFreeNumberAndReloads()
{
    Wizard w(0);
    // A gap left by a deleted report is filled first.
    for (const char* name : {"wizard_report1.zrr", "wizard_report3.zrr"}) {
        QFile file(w.folder() + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    w.choose({Rating, Title});
    w.d()->titleCombo->setCurrentIndex(CWizardContentList::TitleTop);
    w.d()->pageNumbersCheck->setChecked(true);
    // Shown so the dialog's accept result can be checked after the click.
    w.host->show();
    w.d()->okButton->click();
    QVERIFY(w.messages.isEmpty());
    // result 0 means the report was written; the window also ends as Accepted.
    QCOMPARE(w.d()->result, 0);
    QCOMPARE(w.host->result(), int(QDialog::Accepted));
    QCOMPARE(w.d()->reportPath, w.folder() + QStringLiteral("wizard_report2.zrr"));

    // Generated again from the same choices, so the reloaded file can be compared frame by frame.
    std::unique_ptr<CReportPE> expected = w.generated();
    std::unique_ptr<CReportPE> saved = w.load(w.d()->reportPath);
    QVERIFY(saved);
    QCOMPARE(saved->reportName, QStringLiteral("Checklist"));
    QCOMPARE(saved->blocks.size(), 1);
    QCOMPARE(describe(saved->blocks.first()), describe(expected->blocks.first()));
    QCOMPARE(describe(saved->currentPage), describe(expected->currentPage));

    // The next report takes the next free number.
    Wizard again(0);
    again.storage->settings.imagesFolder = w.folder();
    again.choose({Title});
    // OnOk works without the window being shown.
    again.d()->OnOk();
    QCOMPARE(again.d()->reportPath, w.folder() + QStringLiteral("wizard_report4.zrr"));
    QVERIFY(again.load(again.d()->reportPath));
}

// Each wizard report is named for its kind, with the first number that no report of the folder
// has with it.
void tst_Wizard::reportsAreNamedApartFromTheFolders()
{
    Wizard first(0);
    first.choose({Title});
    // The first report in an empty folder is named "Checklist" with no number.
    first.d()->OnOk();
    QCOMPARE(first.d()->result, 0);
    for (const int mode : {0, 0, 1}) {
        Wizard next(mode);
        next.storage->settings.imagesFolder = first.folder();
        // The window is rebuilt after the folder change, so it is built against the shared folder.
        next.host.reset(new CWizardContentListWin(next.collection.get(), &next.settings, mode, nullptr));
        next.choose({Title});
        next.d()->OnOk();
        QCOMPARE(next.d()->result, 0);
    }
    // Names are sorted so the comparison does not depend on the order reportNames returns them in.
    QStringList names = CCustomReport::reportNames(first.folder(), &first.settings);
    names.sort();
    // A second checklist gets "2" and a third "3", while the first cards report is plain "Cards".
    QCOMPARE(names, (QStringList{QStringLiteral("Cards"), QStringLiteral("Checklist"), QStringLiteral("Checklist 2"),
                                 QStringLiteral("Checklist 3")}));
}

// A new report of a few kilobytes waits in the file's buffer: a full disk refuses it only at the
// flush that finishes the file. The message names the file and the system's reason.
void tst_Wizard::failedSaveKeepsTheDialogAndRetryKeepsTheImageCount_data()
{
    QTest::addColumn<int>("cause");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only folder") << int(ZRTest::FailingFolder::ReadOnly) << QStringLiteral("Permission denied");
    QTest::newRow("full disk") << int(ZRTest::FailingFolder::FullDisk) << QStringLiteral("No space left on device");
}

void tst_Wizard::failedSaveKeepsTheDialogAndRetryKeepsTheImageCount()
{
    QFETCH(int, cause);
    QFETCH(QString, reason);
    Wizard w(1);
    w.choose({Title});
    w.d()->imagesSpin->setValue(2);
    const QString readOnly = w.folders.path(QStringLiteral("locked/"));
    // block() returns false when the failing folder cannot be set up on this machine, and the test
    // is then skipped.
    ZRTest::FailingFolder failing(readOnly, ZRTest::FailingFolder::Cause(cause));
    if (!failing.block())
        QSKIP("the failing folder cannot be made here");
    const QString writable = w.folder();
    // The wizard is pointed at the failing folder; the writable one is kept for the retry.
    w.storage->settings.imagesFolder = readOnly;
    w.host->show();
    w.d()->OnOk();
    // The first try names wizard_report1.zrr. Its path and the system's reason are joined to the
    // message with CRLF.
    QCOMPARE(w.messages, QStringList{QStringLiteral("Error|Can't save report!\r\n%1\r\n%2")
                                         .arg(duPathForMessage(readOnly + QStringLiteral("wizard_report1.zrr")), reason)});
    // A failed save leaves result at -1 and keeps the dialog open for another try.
    QCOMPARE(w.d()->result, -1);
    QVERIFY(w.host->isVisible());
    // No partial file is left behind in the failing folder.
    QVERIFY(QDir(readOnly).entryList(QDir::Files).isEmpty());

    w.storage->settings.imagesFolder = writable;
    w.d()->OnOk();
    QCOMPARE(w.d()->result, 0);
    QVERIFY(!w.host->isVisible());
    std::unique_ptr<CReportPE> saved = w.load(w.d()->reportPath);
    QVERIFY(saved);
    // The two images set before the failure are still in the retried report.
    QCOMPARE(framesOfKind(saved->blocks.first(), CREPageItem::KIND_RECORD_IMAGE).size(), 2);
    QCOMPARE(framesOfKind(saved->blocks.first(), CREPageItem::KIND_FIELD).size(), 1);
}

void tst_Wizard::everyNumberTakenRefusesInsteadOfOverwriting()
{
    Wizard w(0);
    // With the highest number set to 3 and files 1 to 3 present, no number is free.
    w.d()->lastReportNumber = 3;
    for (int n = 1; n <= 3; ++n) {
        QFile file(w.folder() + QStringLiteral("wizard_report%1.zrr").arg(n));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    w.choose({Title});
    w.host->show();
    w.d()->OnOk();
    // With no free number the message has no path or reason lines.
    QCOMPARE(w.messages, QStringList{"Error|Can't save report!"});
    QCOMPARE(w.d()->result, -1);
    QVERIFY(w.host->isVisible());
    QFile last(w.folder() + QStringLiteral("wizard_report3.zrr"));
    QVERIFY(last.open(QIODevice::ReadOnly));
    // The existing file keeps its bytes, and no fourth file appears.
    QCOMPARE(last.readAll(), QByteArray("kept"));
    QCOMPARE(QDir(w.folder()).entryList(QDir::Files).size(), 3);
}

void tst_Wizard::okWithoutFieldsEndsLikeCancel()
{
    Wizard w(1);
    w.host->show();
    // With no field in the order list, Ok ends like Cancel: Rejected, hidden, no box and no file.
    w.d()->OnOk();
    QCOMPARE(w.d()->result, -1);
    QCOMPARE(w.host->result(), int(QDialog::Rejected));
    QVERIFY(!w.host->isVisible());
    QVERIFY(w.messages.isEmpty());
    QVERIFY(QDir(w.folder()).entryList(QDir::Files).isEmpty());
}

void tst_Wizard::pageSettings_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    // A4 is 210 x 297 mm, stored at 4 units per mm as 840 x 1188.
    QTest::newRow("A4") << true << "Shelf list" << 840.0 << 1188.0;
    QTest::newRow("cancelled") << false << "Checklist" << 863.6 << 1117.6;
}

void tst_Wizard::pageSettings()
{
    QFETCH(bool, accept);
    QFETCH(QString, name);
    QFETCH(double, width);
    QFETCH(double, height);

    Wizard w(0);
    QStringList shown;
    // Replaces the fixture's hook for this test. It records what the paper dialog shows, changes
    // the name and paper, then clicks Ok or Cancel.
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        auto* win = qobject_cast<CPaperSizeDlgWin*>(dialog);
        if (!win)
            return 0;
        CPaperSizeDlg* paper = win->dlg;
        shown << win->windowTitle() << paper->nameEdit->text() << paper->widthEdit->text()
              << paper->heightEdit->text() << paper->paperCombo->currentText();
        paper->nameEdit->setText(QStringLiteral("Shelf list"));
        paper->paperCombo->setCurrentIndex(paper->paperCombo->findText(QStringLiteral("A4 (210mm x 297mm)")));
        (accept ? paper->okButton : paper->cancelButton)->click();
        return 0;
    };
    // The button opens the paper dialog through the seam, so the hook above runs before click()
    // returns.
    w.d()->pageSettingsButton->click();
    // Defaults: Letter size shown in inches and the mode's report name.
    QCOMPARE(shown, (QStringList{"Report Properties", "Checklist", "8.50", "11.00", "Letter (8.5\" x 11\")"}));
    QCOMPARE(w.d()->reportName, name);
    // Compared within 0.01, with the actual value printed on failure.
    QVERIFY2(qAbs(w.d()->pageWidth - width) < 0.01, qPrintable(QString::number(w.d()->pageWidth)));
    QVERIFY2(qAbs(w.d()->pageHeight - height) < 0.01, qPrintable(QString::number(w.d()->pageHeight)));
}

void tst_Wizard::selectionIsOneHighlight()
{
    Wizard w(0);
    w.choose({Title, Price});
    w.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.host.get()));
    CFieldTile* first = w.order()->items.at(0);
    CFieldTile* second = w.order()->items.at(1);
    // A real mouse click goes through the tile's own event handling, so the window must be exposed
    // first.
    QTest::mouseClick(first, Qt::LeftButton);
    QCOMPARE(w.d()->selectedTile, first);
    QVERIFY(first->selected);
    // Selecting another tile moves the single highlight, clearing the first tile.
    w.d()->OnItemSelected(second);
    QCOMPARE(w.d()->selectedTile, second);
    QVERIFY(!first->selected);
    QVERIFY(second->selected);
    // A pointer no list holds only clears.
    w.d()->OnItemSelected(this);
    QCOMPARE(w.d()->selectedTile, nullptr);
    QVERIFY(!second->selected);

    w.d()->OnItemSelected(second);
    // The tile is removed from the list before it is deleted, so checkCurItem no longer finds it
    // and drops the stale selection.
    w.order()->items.removeAll(second);
    delete second;
    w.d()->checkCurItem();
    QCOMPARE(w.d()->selectedTile, nullptr);
}

// Creates the application object and runs every private slot, with each _data slot feeding its
// test.
QTEST_MAIN(tst_Wizard)
#include "tst_wizard.moc"
