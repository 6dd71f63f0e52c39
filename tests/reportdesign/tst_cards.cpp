/*
 * Exercises the quick cards creator, the cards manager and card rendering against collections that
 * Collection builds in memory. A card design is stored as the saved bytes of a CReportPE, kept in
 * doc.cardDesigns. Each test drives the dialogs by calling their slots or setting their widgets
 * directly. A CModalSeam exec hook receives every nested dialog (designer, question box, creator)
 * and answers it in place of the user. Outcomes are read back from the frames describe() lists,
 * from preview pixmap sizes and cache keys, and from cardDesigns and cardViewSettings. Hooks stay
 * installed until they are reset, so cleanup() and ~Collection both reset them.
 */
#include "appsettings.h"
#include "datafile.h"
#include "fieldtilelist.h"
#include "infodlg.h"
#include "managerthumbnaildlg.h"
#include "modalseam.h"
#include "repage.h"
#include "repageitem.h"
#include "reportcreator.h"
#include "reportpe.h"
#include "storage.h"
#include "testfolders.h"
#include "thumbnailsetting.h"

#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// One field for Collection to create: a CDataFile field type and a Latin-1 title, from which the
// field ID is derived by upper-casing.
struct FieldRow {
    int type;
    const char* title;
};

// A collection with the given fields and items whose text fields name the item.
struct Collection {
    ZRTest::TestFolders folders;
    CAppSettings settings;
    // Declared after settings, whose address the CDataFile constructor receives, so the file is
    // destroyed before the settings it points at.
    std::unique_ptr<CDataFile> file;

    // Field IDs are the upper-cased titles, so standardFields gives IDs such as TITLE, ICON and
    // PRICE, which the expected frame strings in the tests spell out.
    Collection(const QList<FieldRow>& fields, int items)
    {
        file.reset(new CDataFile(nullptr, &settings, false));
        for (const FieldRow& row : fields) {
            CDataFile::sdtype field;
            field.type = row.type;
            field.title = QString::fromLatin1(row.title);
            field.fieldID = field.title.toUpper();
            file->doc.fields.append(field);
        }
        // Every item first gets one value slot per field from construcDataLine. Only string fields
        // are then filled, with the title and the one-based item number, e.g. "Title 1" or
        // "Country 2".
        for (int i = 0; i < items; ++i) {
            auto* item = new CDataFile::slinedata;
            file->construcDataLine(item);
            for (int f = 0; f < fields.size(); ++f) {
                // The value is cast to QString only for ET_STRING fields; every other field keeps
                // the value construcDataLine gave it.
                if (fields.at(f).type == CDataFile::ET_STRING)
                    *static_cast<QString*>(item->values[f]) = QStringLiteral("%1 %2").arg(QLatin1String(fields.at(f).title)).arg(i + 1);
            }
            file->doc.items.append(item);
        }
    }
    // Resets the modal hooks even when a test fails midway, so a hook installed for this
    // collection is not left in place for later tests.
    ~Collection() { CModalSeam::resetHooks(); }

    // A stored card design named name whose page is w x h units.
    QByteArray design(const QString& name, double w = 240, double h = 180)
    {
        // Builds a throwaway document on this collection, names it and sizes its page (240 x 180
        // by default). It is saved into a byte array in the same form cardDesigns holds, and those
        // bytes are returned.
        CReportPE doc(file.get(), &settings);
        doc.reportName = name;
        doc.currentPage->setPageSize(QSizeF(w, h));
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        doc.save(out);
        return bytes;
    }
};

// Field indices used throughout: 0 Title (string), 1 Photos (image list), 2 Icon, 3 Country
// (string), 4 Price (number). For example, dropField(dlg, 1, 3) puts Country on the right.
const QList<FieldRow> standardFields = {{CDataFile::ET_STRING, "Title"},
                                        {CDataFile::ET_IMAGELIST, "Photos"},
                                        {CDataFile::ET_ICON, "Icon"},
                                        {CDataFile::ET_STRING, "Country"},
                                        {CDataFile::ET_NUMBER, "Price"}};

// The frames of a page as "field@x,y wxh kind".
QStringList describe(const CREPage* page)
{
    QStringList rows;
    // One row per top-level frame in page order, with the field ID and kind taken from the frame's
    // child, e.g. "F2@0,0 91x91 k9". QString::arg prints doubles in their shortest form, so whole
    // coordinates show without decimals.
    for (const CREPageItem* frame : page->items) {
        const QRectF r = frame->getShapeBoundRect();
        rows << QStringLiteral("%1@%2,%3 %4x%5 k%6")
                    .arg(frame->child->fieldId)
                    .arg(r.x())
                    .arg(r.y())
                    .arg(r.width())
                    .arg(r.height())
                    .arg(frame->child->type);
    }
    return rows;
}

// Runs `inside` on every designer the code under test runs modally.
void onDesigner(const std::function<void(CReportCreator*)>& inside)
{
    // Assigning the hook replaces any earlier one. Dialogs that are not designers are passed over,
    // and the hook returns 0 for every dialog.
    CModalSeam::hooks().exec = [inside](QDialog* dialog) {
        if (auto* designer = qobject_cast<CReportCreatorWin*>(dialog))
            inside(designer->dlg);
        return 0;
    };
}

// Drops a copy of the "Available fields" tile of fieldIndex onto list (0 bottom, 1 right) at its end.
void dropField(CThumbnailSetting* dlg, int list, int fieldIndex)
{
    // Lists 0 and 1 take the bottom and right fields; list 2 holds the tiles offered for dragging.
    CFieldTileList* available = dlg->lists.at(2)->tileList();
    CFieldTile* source = nullptr;
    // If several tiles carry the index, the last one wins. A failing QVERIFY here returns only
    // from dropField, so the caller goes on with the failure already recorded.
    for (CFieldTile* tile : available->items) {
        if (tile->fieldIndex == fieldIndex)
            source = tile;
    }
    QVERIFY(source);
    // payload() yields mime data that the unique_ptr deletes when the helper returns.
    std::unique_ptr<QMimeData> data(available->payload(source));
    CFieldTileList* target = dlg->lists.at(list)->tileList();
    // The drop point is 10 pixels in and 2 pixels above the target list's bottom edge, so the copy
    // lands after the tiles already there.
    QVERIFY(target->dropAt(data.get(), available, QPoint(10, target->height() - 2)));
}

// Gives the cache key of the shown preview pixmap, or 0 when none is shown. A test therefore sees
// a repaint as a changed non-zero key.
qint64 previewKey(CThumbnailSetting* dlg)
{
    const QPixmap* shown = dlg->previewLabel->pixmap();
    return shown && !shown->isNull() ? shown->cacheKey() : 0;
}

} // namespace

class tst_Cards : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls cleanup() after every test function, so hooks set by one test are reset before
    // the next one runs.
    void cleanup() { CModalSeam::resetHooks(); }

    void printReportRendersTheDesignersDocument();

    void defaultCardLayout_data();
    void defaultCardLayout();
    void loadSettingsIsTheDefaultCard();
    void addFieldKinds_data();
    void addFieldKinds();
    void previewFollowsEveryChange();
    void okWithoutItemsUsesTheListsAsArranged();
    void savedCardGivesResultOne();

    void emptyCollectionListsNothingAndNewWorks();
    void deleteKeepsScalesAndChoiceInStep_data();
    void deleteKeepsScalesAndChoiceInStep();
    void editMarksModifiedAndReplacesItsDesign();
    void unreadableDesignsKeepRowsOnTheirDesigns();
    void previewShowsTheDesignForTheFirstItem();
    void previewsShowTheStoredThumbnails_data();
    void previewsShowTheStoredThumbnails();

    void screenshots();
};

void tst_Cards::printReportRendersTheDesignersDocument()
{
    Collection c(standardFields, 2);
    // A designer in report mode; its canvas is the document the card is printed from.
    CReportCreatorWin designer(c.file.get(), &c.settings, nullptr, CReportCreator::ReportMode);
    CReportPE* doc = designer.dlg->canvas;
    doc->currentPage->setPageSize(QSizeF(300, 200));
    doc->updateView();
    // Field 0 (Title) is placed at the page origin, which calcDocViewTranslate gives in view
    // coordinates, with a size of 200 x 40.
    CThumbnailSetting::addField(doc->calcDocViewTranslate().toPoint(), 0, doc->currentPage, doc, c.file.get(),
                                QSize(200, 40), reourtParamSet());

    // For item 1 of the two, the image is the page size divided by 1.334 and truncated: 300 /
    // 1.334 = 224.9 gives 224, and 200 / 1.334 = 149.9 gives 149.
    const QImage card = CManagerThumbnailDlg::slotPrintReport(1, c.file.get(), &designer);
    QCOMPARE(card.size(), QSize(int(300 / 1.334), int(200 / 1.334)));
    // The printed card must be pixel-equal to what renderCard draws for the same item at scale
    // 1.0.
    QCOMPARE(card, doc->renderCard(1, 1.0, false));
    // A scale of 0.5 is applied before truncating: 224.9 x 0.5 = 112.4 gives 112, and 149.9 x 0.5
    // = 74.96 gives 74.
    QCOMPARE(CManagerThumbnailDlg::slotPrintReport(1, c.file.get(), &designer, 0.5).size(),
             QSize(int(300 / 1.334 * 0.5), int(200 / 1.334 * 0.5)));

    // Past the items: the small white picture.
    for (const QImage& blank : {CManagerThumbnailDlg::slotPrintReport(2, c.file.get(), &designer),
                                CManagerThumbnailDlg::slotPrintReport(0, c.file.get(), nullptr)}) {
        // Item 2, past the two items, and a call with no designer both give a 10 x 10 image that
        // must be white at its centre.
        QCOMPARE(blank.size(), QSize(10, 10));
        QCOMPARE(blank.pixel(5, 5), qRgb(255, 255, 255));
    }
}

void tst_Cards::defaultCardLayout_data()
{
    // Each row gives the field types to create, the field indices dropped onto the right list
    // before OK, and the frames expected on the designer's page.
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QList<int>>("rightFields");
    QTest::addColumn<QStringList>("frames");

    const QList<int> standard = {CDataFile::ET_STRING, CDataFile::ET_IMAGELIST, CDataFile::ET_ICON,
                                 CDataFile::ET_STRING, CDataFile::ET_NUMBER};
    // Fields stand 20 apart and are 24 high; a right field is pulled back from 100 to end one
    // unit before the page's right edge.
    QTest::newRow("defaults") << standard << QList<int>{}
                              << QStringList{"F2@0,0 91x91 k9", "F0@0,100 208x24 k5"};
    // Right fields stack from the top at x 99, each 20 below the last: F3 at y 0 and F4 at y 20.
    // Each is 136 wide, so it ends at 99 + 136 = 235.
    QTest::newRow("two right fields") << standard << QList<int>{3, 4}
                                      << QStringList{"F2@0,0 91x91 k9", "F0@0,100 208x24 k5", "F3@99,0 136x24 k5",
                                                     "F4@99,20 136x24 k5"};
    // Without an icon field no kind-9 frame is placed, yet the bottom and right frames keep their
    // positions.
    QTest::newRow("no icon field") << QList<int>{CDataFile::ET_STRING, CDataFile::ET_STRING} << QList<int>{1}
                                   << QStringList{"F0@0,100 208x24 k5", "F1@99,0 136x24 k5"};
    // The default bottom field is shown even when the first field is not offered as a tile.
    QTest::newRow("first field an image list") << QList<int>{CDataFile::ET_IMAGELIST, CDataFile::ET_STRING}
                                               << QList<int>{} << QStringList{"F0@0,100 208x24 k7"};
    // No fields give an empty page.
    QTest::newRow("no fields") << QList<int>{} << QList<int>{} << QStringList{};
}

void tst_Cards::defaultCardLayout()
{
    QFETCH(QList<int>, types);
    QFETCH(QList<int>, rightFields);
    QFETCH(QStringList, frames);

    // Fields are added by hand so their IDs run F0, F1 and so on by index, matching the expected
    // strings. A single empty item is added after them.
    Collection c({}, 0);
    for (int i = 0; i < types.size(); ++i) {
        CDataFile::sdtype field;
        field.type = types.at(i);
        field.title = QStringLiteral("Field %1").arg(i);
        field.fieldID = QStringLiteral("F%1").arg(i);
        c.file->doc.fields.append(field);
    }
    auto* item = new CDataFile::slinedata;
    c.file->construcDataLine(item);
    c.file->doc.items.append(item);

    // The creator window is built and the right-field drops are made before OK builds the card.
    CThumbnailSettingWin win(c.file.get(), &c.settings, nullptr);
    for (int f : rightFields)
        dropField(win.dlg, 1, f);

    QSizeF pageSize;
    QStringList placed;
    QString name;
    int imageNumber = 0;
    // The hook records what the designer shows when the creator opens it; the checks run
    // afterwards, outside the hook.
    onDesigner([&](CReportCreator* designer) {
        CREPage* page = designer->canvas->currentPage;
        pageSize = QSizeF(page->width, page->height);
        placed = describe(page);
        name = designer->canvas->reportName;
        for (CREPageItem* frame : page->items) {
            if (frame->child->type == CREPageItem::KIND_RECORD_IMAGE)
                imageNumber = frame->child->imageNumber;
        }
        // A card built by the creator opens in the designer with no stored design index. Edit in
        // the manager, by contrast, passes the design's position.
        QCOMPARE(designer->cardIndex, -1);
    });
    win.dlg->OnOk();
    QCOMPARE(placed, frames);
    QCOMPARE(pageSize.width(), 236.0);
    // 236 / 1.3333 is 177.0004, not a whole number, so the height is compared within a tolerance.
    QVERIFY(qAbs(pageSize.height() - 236 / 1.3333) < 1e-9);
    QCOMPARE(name, QStringLiteral("Cards"));
    // imageNumber is set only when a record-image frame (k7) is present, as in the image-list row.
    if (frames.join(QString()).contains(QLatin1String("k7")))
        QCOMPARE(imageNumber, -1);
    // The hook never calls the designer's OnOk, so nothing is saved and the result stays 0.
    QCOMPARE(win.dlg->result, 0);
}

void tst_Cards::loadSettingsIsTheDefaultCard()
{
    Collection c(standardFields, 1);
    // A real collection and a null file are both expected to give the same default settings.
    for (CDataFile* file : {c.file.get(), static_cast<CDataFile*>(nullptr)}) {
        const itemViewParam p = CThumbnailSetting::loadSettings(file);
        QCOMPARE(p.bottomFields, QList<uint>{0});
        QVERIFY(p.rightFields.isEmpty());
        QCOMPARE(p.iconSize, 70);
        QCOMPARE(p.cardSize, 200);
    }
}

void tst_Cards::addFieldKinds_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("shownAlignment");
    QTest::addColumn<int>("imageNumber");
    // Columns: the field index passed to addField, the alignment in its parameters, the expected
    // content kind (-1 for no frame), the alignment shown, and the record image number expected.
    QTest::newRow("text keeps its alignment") << 0 << 2 << int(CREPageItem::KIND_FIELD) << 2 << 0;
    // An image-list field becomes a record image that takes imageNumber 3 from the parameters and
    // alignment 4 rather than the 2 asked for.
    QTest::newRow("image list: centred record image") << 1 << 2 << int(CREPageItem::KIND_RECORD_IMAGE) << 4 << 3;
    QTest::newRow("icon: centred strip") << 2 << 1 << int(CREPageItem::KIND_STRIP) << 4 << 0;
    // Index 5 is one past the five standard fields and -1 is below them; neither adds a frame.
    QTest::newRow("past the fields: nothing") << 5 << 1 << -1 << 0 << 0;
    QTest::newRow("negative: nothing") << -1 << 1 << -1 << 0 << 0;
}

void tst_Cards::addFieldKinds()
{
    QFETCH(int, field);
    QFETCH(int, alignment);
    QFETCH(int, kind);
    QFETCH(int, shownAlignment);
    QFETCH(int, imageNumber);

    // As the cards view builds its default card: a bare document, no dialog.
    Collection c(standardFields, 1);
    // A bare CReportPE with a 150 x 150 page, with no dialog around it.
    CReportPE doc(c.file.get(), &c.settings);
    doc.currentPage->setPageSize(QSizeF(150, 150));
    doc.updateView();
    reourtParamSet param;
    param.alignment = alignment;
    param.imageNumber = 3;
    const QPointF t = doc.calcDocViewTranslate();
    // The point is 30, 15 past the page origin in view coordinates. The frame is expected at 40,
    // 20 in page units, with the 60 x 30 size kept as given.
    CThumbnailSetting::addField(QPoint(int(t.x()) + 30, int(t.y()) + 15), field, doc.currentPage, &doc,
                                c.file.get(), QSize(60, 30), param);
    // Rows with kind -1 only check that the page stayed empty.
    if (kind < 0) {
        QVERIFY(doc.currentPage->items.isEmpty());
        return;
    }
    QCOMPARE(doc.currentPage->items.size(), 1);
    const CREPageItem* frame = doc.currentPage->items.first();
    const CREPageItem* content = frame->child;
    // Each added field is a fixed frame whose child holds the content. The child has the expected
    // kind and alignment, the field's ID, the field title as text, a 12-point font, strip image
    // number 0 and editable text.
    QVERIFY(frame->fixedFrame);
    QCOMPARE(frame->getShapeBoundRect(), QRectF(40, 20, 60, 30));
    QCOMPARE(content->type, kind);
    QCOMPARE(content->alignment, shownAlignment);
    QCOMPARE(content->fieldId, c.file->doc.fields.at(field).fieldID);
    QCOMPARE(content->text, c.file->doc.fields.at(field).title);
    QCOMPARE(content->font.pointSize(), 12);
    QCOMPARE(content->stripImageNumber, 0);
    QVERIFY(!content->fixedText);
    // The record image number is checked only for record images; param.imageNumber is 3 in every
    // row.
    if (kind == CREPageItem::KIND_RECORD_IMAGE)
        QCOMPARE(content->imageNumber, imageNumber);
}

void tst_Cards::previewFollowsEveryChange()
{
    Collection c(standardFields, 3);
    CThumbnailSettingWin win(c.file.get(), &c.settings, nullptr);
    CThumbnailSetting* dlg = win.dlg;
    // The initial preview is for the 236-wide default card: 236 / 1.334 = 176.9 gives 176, and 236
    // / 1.3333 / 1.334 = 132.7 gives 132.
    QCOMPARE(dlg->previewLabel->pixmap()->size(), QSize(int(236 / 1.334), int(236 / 1.3333 / 1.334)));

    qint64 last = previewKey(dlg);
    QVERIFY(last != 0);
    // True only when a preview is shown and its key differs from the previous check's. last is
    // updated on each call, so every step is compared with the one before.
    auto renewed = [&] {
        const qint64 now = previewKey(dlg);
        const bool changed = now != 0 && now != last;
        last = now;
        return changed;
    };
    dlg->cardSizeSpin->stepUp();
    QVERIFY(renewed());
    // Stepping the card size from 200 to 201 widens the preview to int(201 x 1.18 / 1.334) =
    // int(177.8) = 177.
    QCOMPARE(dlg->previewLabel->pixmap()->width(), int(201 * 1.18 / 1.334));
    dlg->iconSizeSpin->stepDown();
    QVERIFY(renewed());
    // Choosing the last background, dropping Country on the right and dropping Price on the bottom
    // must each repaint the preview.
    dlg->backgroundCombo->setCurrentIndex(dlg->backgroundCombo->count() - 1);
    QVERIFY(renewed());
    dropField(dlg, 1, 3);
    QVERIFY(renewed());
    QCOMPARE(dlg->rightFields, QList<uint>{3});
    dropField(dlg, 0, 4);
    QVERIFY(renewed());
    // The dropped Price (4) is appended after the default bottom field 0.
    QCOMPARE(dlg->bottomFields, (QList<uint>{0, 4}));

    // The backgrounds come from the resources, "None" first.
    QVERIFY(dlg->backgroundFiles.size() >= 2);
    QCOMPARE(dlg->backgroundCombo->itemText(0), QStringLiteral("None"));
    // The combo's row 1 is backgroundFiles[0] without its .png suffix. It sits one row below that
    // index because "None" comes first.
    QCOMPARE(dlg->backgroundCombo->itemText(1) + QStringLiteral(".png"), dlg->backgroundFiles.first());
}

void tst_Cards::okWithoutItemsUsesTheListsAsArranged()
{
    Collection c(standardFields, 0);
    CThumbnailSettingWin win(c.file.get(), &c.settings, nullptr);
    CThumbnailSetting* dlg = win.dlg;
    // With no items there is nothing to draw, so no preview is shown, even after a field is
    // dropped.
    QVERIFY(previewKey(dlg) == 0);
    dropField(dlg, 1, 4);
    QVERIFY(previewKey(dlg) == 0);
    // Row 1 picks the first background file.
    dlg->backgroundCombo->setCurrentIndex(1);

    QStringList placed;
    qint8 backgroundMode = -1;
    bool backgroundRead = false;
    onDesigner([&](CReportCreator* designer) {
        placed = describe(designer->canvas->currentPage);
        backgroundMode = designer->canvas->currentPage->bgMode;
        backgroundRead = !designer->canvas->currentPage->bgImage.isNull();
    });
    dlg->OnOk();
    // The card is built from the lists as arranged: the default icon and Title frames, plus Price
    // on the right at x 99. The IDs are the upper-cased titles.
    QCOMPARE(placed, (QStringList{"ICON@0,0 91x91 k9", "TITLE@0,100 208x24 k5", "PRICE@99,0 136x24 k5"}));
    // Background mode 2 is expected once a background is chosen, and its image must have been
    // read.
    QCOMPARE(backgroundMode, qint8(2));
    QVERIFY(backgroundRead);
}

void tst_Cards::savedCardGivesResultOne()
{
    Collection c(standardFields, 1);
    // Each saved card is named apart from the designs before it.
    c.file->doc.cardDesigns << c.design(QStringLiteral("Cards"));
    // In the first pass the designer closes without saving, so the result is 0 and one design
    // remains. In the second pass the designer saves, giving result 1 and a second design.
    for (const bool save : {false, true}) {
        CThumbnailSettingWin win(c.file.get(), &c.settings, nullptr);
        onDesigner([save](CReportCreator* designer) {
            if (save)
                designer->OnOk();
        });
        win.dlg->OnOk();
        QCOMPARE(win.dlg->result, save ? 1 : 0);
        QCOMPARE(c.file->doc.cardDesigns.size(), save ? 2 : 1);
    }
    // getThimbSet lists the stored designs. The saved card is named "Cards 2" because "Cards" is
    // already taken; it has no text and carries a preview.
    QList<CManagerThumbnailDlg::sDBFile> set = CManagerThumbnailDlg::getThimbSet(c.file.get());
    QCOMPARE(set.size(), 2);
    QCOMPARE(set.last().name, QStringLiteral("Cards 2"));
    QVERIFY(set.last().text.isEmpty());
    QVERIFY(!set.last().preview.isNull());
}

void tst_Cards::emptyCollectionListsNothingAndNewWorks()
{
    Collection c(standardFields, 0);
    CCManagerThumbnailDlgWin win(c.file.get(), &c.settings, nullptr);
    CManagerThumbnailDlg* dlg = win.dlg;
    // The manager window has a fixed title and a 460 x 570 size.
    QCOMPARE(win.windowTitle(), QStringLiteral("Cards Manager"));
    QCOMPARE(win.size(), QSize(460, 570));
    QCOMPARE(dlg->designList->count(), 0);
    QVERIFY(!dlg->previewLabel->pixmap() || dlg->previewLabel->pixmap()->isNull());
    // Edit with no designs does nothing and leaves the dialog unmodified.
    dlg->OnEdit();
    QVERIFY(!dlg->modified);

    // New: the quick cards creator, whose designer saves.
    CModalSeam::hooks().exec = [](QDialog* dialog) {
        // On seeing the creator, the outer hook installs an inner one before calling the creator's
        // OnOk. The designer that OnOk opens therefore meets the inner hook and saves.
        if (auto* creator = qobject_cast<CThumbnailSettingWin*>(dialog)) {
            CModalSeam::hooks().exec = [](QDialog* inner) {
                if (auto* designer = qobject_cast<CReportCreatorWin*>(inner))
                    designer->dlg->OnOk();
                return 0;
            };
            creator->dlg->OnOk();
        }
        return 0;
    };
    dlg->OnNew();
    // New stores one design, lists and selects it at row 0, and marks both the dialog and the
    // collection modified.
    QCOMPARE(c.file->doc.cardDesigns.size(), 1);
    QCOMPARE(dlg->designList->count(), 1);
    QCOMPARE(dlg->designList->currentRow(), 0);
    QVERIFY(dlg->modified);
    QVERIFY(c.file->local.modified);
    // Without items the card is the small white picture.
    QCOMPARE(dlg->previewLabel->pixmap()->size(), QSize(10, 10));
}

void tst_Cards::deleteKeepsScalesAndChoiceInStep_data()
{
    // chosen is the first cardViewSettings entry: the index of the design in use, or -1 for the
    // default card. scales is the second entry, joined with "[,]".
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("chosenAfter");
    QTest::addColumn<QString>("scalesAfter");
    QTest::addColumn<int>("selectedAfter");
    QTest::addColumn<QStringList>("namesAfter");
    // The scale string holds one more value than there are designs: the first value stays and
    // design i uses value i + 1. Deleting B (row 1) therefore removes 120, leaving 100[,]80[,]150.
    QTest::newRow("the chosen design") << "1" << 1 << "-1" << "100[,]80[,]150" << 1 << QStringList{"A", "C"};
    // A chosen design after the deleted one moves down by one (2 becomes 1). One before it keeps
    // its index, and the deleted one itself falls back to -1.
    QTest::newRow("a design after it") << "2" << 1 << "1" << "100[,]80[,]150" << 1 << QStringList{"A", "C"};
    QTest::newRow("a design before it") << "0" << 1 << "0" << "100[,]80[,]150" << 1 << QStringList{"A", "C"};
    QTest::newRow("the default card") << "-1" << 1 << "-1" << "100[,]80[,]150" << 1 << QStringList{"A", "C"};
    // Deleting the last row, C, removes its scale 150.
    QTest::newRow("the last row") << "0" << 2 << "0" << "100[,]80[,]120" << 1 << QStringList{"A", "B"};
    QTest::newRow("no valid row") << "2" << -1 << "2" << "100[,]80[,]120[,]150" << -1
                                  << QStringList{"A", "B", "C"};
}

void tst_Cards::deleteKeepsScalesAndChoiceInStep()
{
    QFETCH(QString, chosen);
    QFETCH(int, row);
    QFETCH(QString, chosenAfter);
    QFETCH(QString, scalesAfter);
    QFETCH(int, selectedAfter);
    QFETCH(QStringList, namesAfter);

    Collection c(standardFields, 1);
    c.file->doc.cardDesigns = {c.design(QStringLiteral("A")), c.design(QStringLiteral("B")),
                               c.design(QStringLiteral("C"))};
    // Design i's scale is entry i + 1 of the joined string: A 80, B 120, C 150.
    c.file->doc.cardViewSettings = QStringList{chosen, QStringLiteral("100[,]80[,]120[,]150")};
    CCManagerThumbnailDlgWin win(c.file.get(), &c.settings, nullptr);
    CManagerThumbnailDlg* dlg = win.dlg;
    // The manager selects the first row when it opens.
    QCOMPARE(dlg->designList->currentRow(), 0);
    dlg->designList->setCurrentRow(row);

    QStringList asked;
    int answer = 0;
    // Each question box is recorded as title|text and answered with OK when answer is 0, or Cancel
    // otherwise; other dialogs are ignored.
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        auto* box = qobject_cast<CInfoDlgWin*>(dialog);
        if (!box)
            return 0;
        asked << box->windowTitle() + QLatin1Char('|') + box->infoDlg->textLabel->text();
        (answer == 0 ? box->infoDlg->okButton : box->infoDlg->cancelButton)->click();
        return 0;
    };
    // The first Delete is refused, so all three designs stay and nothing is marked modified; the
    // second Delete is accepted.
    answer = -1;
    dlg->OnDelete();
    QCOMPARE(c.file->doc.cardDesigns.size(), 3);
    QVERIFY(!dlg->modified);
    answer = 0;
    dlg->OnDelete();

    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.first(), QStringLiteral("Question|Are You sure?\r\nDo You want to delete selected item?"));
    QStringList names;
    for (const CManagerThumbnailDlg::sDBFile& entry : CManagerThumbnailDlg::getThimbSet(c.file.get()))
        names << entry.name;
    QCOMPARE(names, namesAfter);
    QCOMPARE(c.file->doc.cardViewSettings, (QStringList{chosenAfter, scalesAfter}));
    QCOMPARE(dlg->designList->currentRow(), selectedAfter);
    QVERIFY(dlg->modified);
    QVERIFY(c.file->local.modified);
}

void tst_Cards::editMarksModifiedAndReplacesItsDesign()
{
    Collection c(standardFields, 1);
    c.file->doc.cardDesigns = {c.design(QStringLiteral("A")), c.design(QStringLiteral("B"))};
    CCManagerThumbnailDlgWin win(c.file.get(), &c.settings, nullptr);
    CManagerThumbnailDlg* dlg = win.dlg;
    dlg->designList->setCurrentRow(1);

    // Closed without saving: nothing stored, yet the collection counts as modified.
    int opened = 0;
    // The designer opens in card mode on design index 1, with no file name, and is named after the
    // stored design.
    onDesigner([&](CReportCreator* designer) {
        ++opened;
        QCOMPARE(designer->mode, int(CReportCreator::CardMode));
        QCOMPARE(designer->cardIndex, 1);
        QVERIFY(designer->canvas->fileName.isEmpty());
        QCOMPARE(designer->canvas->reportName, QStringLiteral("B"));
    });
    // A copy of the stored bytes, to show that closing without saving leaves them as they were.
    const QByteArray before = c.file->doc.cardDesigns.at(1);
    dlg->OnEdit();
    QCOMPARE(opened, 1);
    QCOMPARE(c.file->doc.cardDesigns.at(1), before);
    QVERIFY(dlg->modified);
    QVERIFY(c.file->local.modified);
    QCOMPARE(dlg->designList->currentRow(), 1);

    // Saved under another name: the same entry is replaced.
    onDesigner([](CReportCreator* designer) {
        designer->canvas->reportName = QStringLiteral("B2");
        designer->OnOk();
    });
    // Saving under a new name keeps the design count at 2, and the list shows the new name in row
    // 1 beside A.
    dlg->OnEdit();
    QCOMPARE(c.file->doc.cardDesigns.size(), 2);
    QCOMPARE(dlg->designList->item(1)->text(), QStringLiteral("B2"));
    QCOMPARE(dlg->designList->item(0)->text(), QStringLiteral("A"));
}

void tst_Cards::unreadableDesignsKeepRowsOnTheirDesigns()
{
    Collection c(standardFields, 1);
    QByteArray damaged = c.design(QStringLiteral("Damaged"));
    damaged.chop(8); // the header reads, the body does not
    // Bytes that are no card design at all; they must not be listed.
    const QByteArray foreign = QByteArrayLiteral("not a card design at all");
    c.file->doc.cardDesigns = {c.design(QStringLiteral("A")), foreign, c.design(QStringLiteral("C")), damaged};
    // Chosen "2" names C. The scales are 100 followed by one value per design: A 80, the foreign
    // bytes 90, C 120, Damaged 110.
    c.file->doc.cardViewSettings = QStringList{QStringLiteral("2"), QStringLiteral("100[,]80[,]90[,]120[,]110")};
    CCManagerThumbnailDlgWin win(c.file.get(), &c.settings, nullptr);
    CManagerThumbnailDlg* dlg = win.dlg;
    QStringList rows;
    for (int r = 0; r < dlg->designList->count(); ++r)
        rows << dlg->designList->item(r)->text();
    // The foreign design gets no row while the damaged one is listed under its name, so rows no
    // longer match positions in cardDesigns.
    QCOMPARE(rows, (QStringList{"A", "C", "Damaged"}));
    // entries maps rows to positions: row 1 is C at position 2.
    QCOMPARE(dlg->entries.at(1).position, 2);

    // Row 1 is design 2 for Edit ...
    QString edited;
    int cardIndex = -1;
    onDesigner([&](CReportCreator* designer) {
        edited = designer->canvas->reportName;
        cardIndex = designer->cardIndex;
    });
    dlg->designList->setCurrentRow(1);
    dlg->OnEdit();
    QCOMPARE(edited, QStringLiteral("C"));
    QCOMPARE(cardIndex, 2);

    // ... a damaged design is not opened, so nothing can be saved over it ...
    edited.clear();
    // Cleared so that an Edit which opens nothing is seen not to mark the dialog modified.
    dlg->modified = false;
    dlg->designList->setCurrentRow(2);
    dlg->OnEdit();
    QVERIFY(edited.isEmpty());
    QVERIFY(!dlg->modified);

    // ... and for Delete, with its scale and the choice that named it.
    CModalSeam::hooks().exec = [](QDialog* dialog) {
        if (auto* box = qobject_cast<CInfoDlgWin*>(dialog))
            box->infoDlg->okButton->click();
        return 0;
    };
    // Deleting row 1 removes cardDesigns[2] (C), and the foreign bytes stay at position 1. C's
    // scale 120 is removed, and the choice "2" that named it becomes "-1".
    dlg->designList->setCurrentRow(1);
    dlg->OnDelete();
    QCOMPARE(c.file->doc.cardDesigns.size(), 3);
    QCOMPARE(c.file->doc.cardDesigns.at(1), foreign);
    QCOMPARE(c.file->doc.cardViewSettings, (QStringList{"-1", "100[,]80[,]90[,]110"}));
}

void tst_Cards::previewShowsTheDesignForTheFirstItem()
{
    Collection c(standardFields, 2);
    // Two designs of different page sizes; the preview follows the selected row.
    c.file->doc.cardDesigns = {c.design(QStringLiteral("Small"), 120, 90), c.design(QStringLiteral("Big"), 400, 300)};
    CCManagerThumbnailDlgWin win(c.file.get(), &c.settings, nullptr);
    CManagerThumbnailDlg* dlg = win.dlg;
    // Row 0 is selected on opening: 120 / 1.334 = 89.95 gives 89 and 90 / 1.334 = 67.5 gives 67.
    // Row 1 gives 400 / 1.334 = 299.85, so 299, and 300 / 1.334 = 224.9, so 224.
    QCOMPARE(dlg->previewLabel->pixmap()->size(), QSize(int(120 / 1.334), int(90 / 1.334)));
    dlg->designList->setCurrentRow(1);
    QCOMPARE(dlg->previewLabel->pixmap()->size(), QSize(int(400 / 1.334), int(300 / 1.334)));
}

void tst_Cards::previewsShowTheStoredThumbnails_data()
{
    // Runs the same check through the quick cards creator's preview and through the cards
    // manager's preview.
    QTest::addColumn<bool>("manager");
    QTest::newRow("quick cards creator") << false;
    QTest::newRow("cards manager") << true;
}

// The first item has a picture and its thumbnail in the store, but nothing in its Icon value, as
// in a collection whose thumbnails were made on opening it: its card shows the picture, in the
// previews as in the cards view.
void tst_Cards::previewsShowTheStoredThumbnails()
{
    QFETCH(bool, manager);
    // The store outlives the collection that points at it.
    ZRTest::TestFolders folders;
    CStorageSettings where;
    where.imagesFolder = folders.path(QStringLiteral("pictures/"));
    where.cacheFolder = folders.path(QStringLiteral("cache/"));
    QVERIFY(QDir().mkpath(where.imagesFolder) && QDir().mkpath(where.cacheFolder));
    // Storage over the two folders just created.
    CStorage store(nullptr, where);
    Collection c(standardFields, 2);
    // The collection is given this store after construction, since Collection builds its file
    // without one.
    c.file->storage = &store;
    QImage red(60, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    // A 60 x 40 solid red picture is stored, and a positive id is expected.
    const idNameImg front = store.addImage(&red, QStringLiteral("front"));
    QVERIFY(front.id > 0);
    // Value 1 of item 0 is its Photos list; the stored picture becomes its only image.
    auto* pictures = static_cast<CDataFile::SDTImageList*>(c.file->doc.items.at(0)->values.at(1));
    pictures->images = {front};
    QList<QImage> madeNow;
    // A thumbnail is made for item 0 from the Photos list. Its Icon value (index 2) stays empty,
    // and the store reports one shown thumbnail.
    store.loadThumbIcon(0, madeNow, 0, pictures->images, false, false);
    QVERIFY(static_cast<CDataFile::SDTIcon*>(c.file->doc.items.at(0)->values.at(2))->icons.isEmpty());
    QCOMPARE(store.getShownThumbImage(0).size(), 1);

    // Counts strongly red pixels (red above 200, green and blue below 60) in the label's pixmap,
    // or 0 when none is shown.
    auto reds = [](const QLabel* label) {
        const QImage card = label->pixmap() ? label->pixmap()->toImage() : QImage();
        int count = 0;
        for (int y = 0; y < card.height(); ++y) {
            for (int x = 0; x < card.width(); ++x) {
                const QColor colour = card.pixelColor(x, y);
                count += colour.red() > 200 && colour.green() < 60 && colour.blue() < 60;
            }
        }
        return count;
    };
    int shown = 0;
    if (manager) {
        // A card of the Icon field alone, as the quick cards creator places it.
        CReportPE doc(c.file.get(), &c.settings);
        doc.reportName = QStringLiteral("Pictures");
        doc.currentPage->setPageSize(QSizeF(240, 180));
        doc.updateView();
        const QPoint origin = doc.calcDocViewTranslate().toPoint();
        // Field 2 (Icon) at the page origin, 120 x 120.
        CThumbnailSetting::addField(origin, 2, doc.currentPage, &doc, c.file.get(), QSize(120, 120), reourtParamSet());
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        doc.save(out);
        c.file->doc.cardDesigns = {bytes};
        CCManagerThumbnailDlgWin win(c.file.get(), &c.settings, nullptr);
        shown = reds(win.dlg->previewLabel);
    } else {
        CThumbnailSettingWin win(c.file.get(), &c.settings, nullptr);
        shown = reds(win.dlg->previewLabel);
    }
    // More than 100 red pixels shows that the stored thumbnail was drawn; the count is printed on
    // failure.
    QVERIFY2(shown > 100, qPrintable(QString::number(shown)));
}

void tst_Cards::screenshots()
{
    // Pictures are written only when this variable names a folder; otherwise the test is skipped.
    const QString folder = qEnvironmentVariable("ZR_SHOTS_DIR");
    if (folder.isEmpty())
        QSKIP("ZR_SHOTS_DIR names the folder for the pictures");
    Collection c(standardFields, 2);
    {
        CThumbnailSettingWin win(c.file.get(), &c.settings, nullptr);
        // Country and Price go on the right and the first background is chosen, so the picture
        // shows a filled card.
        dropField(win.dlg, 1, 3);
        dropField(win.dlg, 1, 4);
        win.dlg->backgroundCombo->setCurrentIndex(1);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        QTest::qWait(400); // the tiles glide to their places
        QVERIFY(win.grab().save(folder + QStringLiteral("/issue69-quickcards.png")));

        // The designer saves, so the creator stores its card before the manager is opened.
        onDesigner([](CReportCreator* designer) { designer->OnOk(); });
        win.dlg->OnOk();
    }
    // A second, plain design of 300 x 200, so the manager lists two.
    c.file->doc.cardDesigns.append(c.design(QStringLiteral("Plain card"), 300, 200));
    // The designer hook is removed before the manager window is built and shown.
    CModalSeam::resetHooks();
    CCManagerThumbnailDlgWin win(c.file.get(), &c.settings, nullptr);
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    QVERIFY(win.grab().save(folder + QStringLiteral("/issue69-cardsmanager.png")));
}

// Generates main(), which creates the application object and runs the test class's slots.
QTEST_MAIN(tst_Cards)
#include "tst_cards.moc"
