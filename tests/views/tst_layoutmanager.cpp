/*
 * Tests the layout manager dialog over a collection of four fields with two layouts. Manager
 * builds the collection, opens the dialog window and records every layout sent on previewData.
 * Tests select tiles, change the dialog's controls, drag tiles between zones with DragDriver, and
 * compare the dialog's working copy (layouts, edited()) with the collection's own layouts, which
 * change only on Ok. Name prompts, messages, and the font and colour choosers pass through
 * CModalSeam::hooks().exec, whose lambdas answer them. cleanup clears those and the drag hooks
 * after each test. controlsAtTheirPlaces reuses one Manager, kept in placed, across all its rows.
 */
#include "appsettings.h"
#include "ccolordialog.h"
#include "infodlg.h"
#include "layoutmanagerdlg.h"
#include "lmcontainer.h"
#include "lmdragdriver.h"
#include "lmitem.h"
#include "modalseam.h"
#include "textdlg.h"
#include "viewsfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace ViewsFixture;
using ZRTest::DragDriver;

namespace {

// Wraps ready-made blocks in a named layout; the frame defaults to the built-in "default".
DF::layoutType layout(const QString& name, const QList<DF::layoutBlock>& blocks,
                      const QString& frame = QStringLiteral("default"))
{
    DF::layoutType l;
    l.name = name;
    l.blocks = blocks;
    l.htmlFrame = frame;
    return l;
}

// Zone and field of every block, in order: "0:name 0:year 1:photos".
QString order(const DF::layoutType& l)
{
    QStringList parts;
    // Each block becomes zone:field, so "2:notes" is field notes in zone 2. Tests compare these
    // strings to see the order after the dialog sorts or moves blocks.
    for (const DF::layoutBlock& b : l.blocks)
        parts << QString::number(b.pos) + QLatin1Char(':') + b.fieldID;
    return parts.join(QLatin1Char(' '));
}

// A collection of four fields with two layouts, and the layout manager over it.
struct Manager {
    // Data folder of the collection, removed along with the Manager.
    QTemporaryDir dir;
    CAppSettings settings;
    // Built after settings, whose address it keeps.
    DF df{nullptr, &settings, false};
    // Owns the dialog window; dlg points into it and is valid only while win holds it.
    std::unique_ptr<CLayoutManagerDlgWin> win;
    CLayoutManagerDlg* dlg = nullptr;
    // Every layout the dialog sent through previewData. Tests compare these pointers by address
    // with edited() to show that the preview is the dialog's working copy.
    QList<const DF::layoutType*> previews;

    Manager()
    {
        settings.dataFolder = dir.path();
        df.doc.fields = {field(DF::ET_STRING, QStringLiteral("name"), QStringLiteral("Name")),
                         field(DF::ET_INTEGER, QStringLiteral("year"), QStringLiteral("Year")),
                         field(DF::ET_IMAGELIST, QStringLiteral("photos"), QStringLiteral("Photos")),
                         field(DF::ET_TEXT, QStringLiteral("notes"), QStringLiteral("Notes"))};
        DF::layoutBlock name = cardBlock(QStringLiteral("name"), 0);
        // A caption on a field that shows no pictures: the dialog must leave it alone.
        name.imageMode = QStringLiteral("top");
        DF::layoutBlock photos = cardBlock(QStringLiteral("photos"), 1);
        photos.imageMode = QStringLiteral("bottom");
        photos.emptyLine = QStringLiteral("below");
        photos.align = QStringLiteral("center");
        // Compact is stored with year (zone 4) before name (zone 3); opening it must give "3:name
        // 4:year".
        df.layouts = {layout(QStringLiteral("Default"), {name, cardBlock(QStringLiteral("year"), 0), photos,
                                                         cardBlock(QStringLiteral("notes"), 2)}),
                      layout(QStringLiteral("Compact"), {cardBlock(QStringLiteral("year"), 4),
                                                         cardBlock(QStringLiteral("name"), 3)})};
        df.doc.currentLayout = 0;
    }
    // Clears the modal hooks, since NamePrompts and test lambdas capture objects that die with the
    // test.
    ~Manager() { CModalSeam::resetHooks(); }

    void open()
    {
        // The window is built before the connection is made, so previews sent during its
        // construction are not recorded; those from show() onward are.
        win.reset(new CLayoutManagerDlgWin(&df, &settings, nullptr));
        dlg = win->layoutManagerDlg;
        QObject::connect(dlg, &CLayoutManagerDlg::previewData,
                         [this](const DF::layoutType* l) { previews.append(l); });
        win->show();
    }
    // Container widget of zone z, numbered as in controlsAtTheirPlaces: 0 Center, 1 Right, 2
    // Bottom, 3 Left, 4 Header, 5 Header R.
    CLMContainerWidget* zone(int z) { return dlg->zones.at(z)->zoneWidget; }
    CLMItem* tile(const QString& title)
    {
        // Returns the first tile with this field title, or null.
        for (CLMItem* item : dlg->tiles()) {
            if (item->fieldTitle == title)
                return item;
        }
        return nullptr;
    }
    // The dialog's copy of the layout in the list's current row, not the collection's.
    const DF::layoutType& edited() { return dlg->layouts.at(dlg->layoutList->currentRow()); }
    const DF::layoutBlock* editedBlock(const QString& id)
    {
        // Returns a pointer into the working copy, or null when the layout has no block with this
        // id.
        for (const DF::layoutBlock& b : edited().blocks) {
            if (b.fieldID == id)
                return &b;
        }
        return nullptr;
    }
    // Selects by calling OnItemSelected directly with the tile.
    void select(const QString& title) { dlg->OnItemSelected(tile(title)); }
};

// Answers the name prompt with the typed texts in turn (Cancel when they run out) and records
// the texts of the message boxes in between.
struct NamePrompts {
    QStringList typed;
    QStringList messages;

    NamePrompts()
    {
        // Dialogs that are not CInfoDlgWin are answered 0 and left alone. An info dialog with a
        // line edit is the name prompt: it gets the next typed text and Ok, or Cancel once the
        // list is empty. One without a line edit is a message: its text is recorded and it is
        // closed with Ok.
        CModalSeam::hooks().exec = [this](QDialog* dialog) {
            auto* box = qobject_cast<CInfoDlgWin*>(dialog);
            if (!box)
                return 0;
            if (auto* edit = dialog->findChild<QLineEdit*>()) {
                if (typed.isEmpty()) {
                    box->infoDlg->OnCancel();
                } else {
                    edit->setText(typed.takeFirst());
                    box->infoDlg->OnOk();
                }
                return 0;
            }
            messages << box->infoDlg->textLabel->text();
            box->infoDlg->OnOk();
            return 0;
        };
    }
};

} // namespace

class tst_LayoutManager : public QObject
{
    Q_OBJECT
private slots:
    // Both modal and drag hooks are cleared after each test function.
    void cleanup()
    {
        CModalSeam::resetHooks();
        CLMContainerWidget::resetDragHooks();
    }
    void controlsAtTheirPlaces_data();
    void controlsAtTheirPlaces();
    void loadsCurrentLayoutInZoneOrder_data();
    void loadsCurrentLayoutInZoneOrder();
    void blockOrderFollowsZonesAfterMove_data();
    void blockOrderFollowsZonesAfterMove();
    void selectionDrivesControls_data();
    void selectionDrivesControls();
    void editsReachTheLayout_data();
    void editsReachTheLayout();
    void fontAndColorDialogs_data();
    void fontAndColorDialogs();
    void fontSampleMarkup();
    void okStoresLayouts();
    void cancelLeavesCollectionAlone();
    void hideEmptyFieldsLiveUntilClosed_data();
    void hideEmptyFieldsLiveUntilClosed();
    void newLayoutNames_data();
    void newLayoutNames();
    void deleteLayouts_data();
    void deleteLayouts();
    void frameBoxListsUsableFrames();
    // The Manager shared by controlsAtTheirPlaces lives until all tests end.
    void cleanupTestCase() { placed.reset(); }

private:
    // Made by the first row of controlsAtTheirPlaces and kept for the others.
    std::unique_ptr<Manager> placed;
};

void tst_LayoutManager::controlsAtTheirPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shown");
    // place is the control's geometry in the dialog. text is a button's or label's text, or, for a
    // combo box, each item as text/data joined by "|".
    QTest::newRow("Ok") << "ok" << QRect(410, 560, 80, 20) << "Ok" << true;
    QTest::newRow("Cancel") << "cancel" << QRect(310, 560, 80, 20) << "Cancel" << true;
    QTest::newRow("title Hidden") << "titleHidden" << QRect(720, 10, 80, 25) << "Hidden" << true;
    QTest::newRow("title Font") << "titleFont" << QRect(610, 39, 80, 25) << "Font" << true;
    QTest::newRow("title Color") << "titleColor" << QRect(700, 39, 80, 25) << "Color" << true;
    QTest::newRow("value Hidden") << "valueHidden" << QRect(720, 70, 80, 25) << "Hidden" << true;
    QTest::newRow("value Font") << "valueFont" << QRect(610, 100, 80, 25) << "Font" << true;
    QTest::newRow("value Color") << "valueColor" << QRect(700, 100, 80, 25) << "Color" << true;
    QTest::newRow("alignment") << "align" << QRect(610, 160, 170, 25)
                               << "None/none|Left/left|Right/right|Center/center" << true;
    QTest::newRow("image caption") << "imageCaption" << QRect(610, 196, 170, 25) << "Hide/hide|Top/top|Bottom/bottom"
                                   << true;
    // The separator items carry empty data.
    QTest::newRow("separator") << "separator" << QRect(610, 271, 170, 25) << "None/|Above/|Below/" << true;
    QTest::newRow("frame") << "frame" << QRect(610, 339, 170, 25) << "Default/default" << true;
    // Empty, because nothing is selected when the dialog opens.
    QTest::newRow("font sample") << "sample" << QRect(260, 400, 300, 120) << "" << true;
    // These three exist and are placed but are expected not to be visible to the dialog.
    QTest::newRow("layout list") << "layouts" << QRect(611, 409, 170, 100) << "Default|Compact" << false;
    QTest::newRow("New") << "new" << QRect(610, 520, 80, 20) << "New" << false;
    QTest::newRow("Delete") << "delete" << QRect(702, 520, 80, 20) << "Delete" << false;
    QTest::newRow("Hide Empty Fields") << "hideEmpty" << QRect(15, 550, 280, 25) << "Hide Empty Fields" << true;
    // Zones sit 1 pixel inside the pictures behind them.
    QTest::newRow("zone 0 Center") << "zone0" << QRect(216, 166, 178, 188) << "" << true;
    QTest::newRow("zone 1 Right") << "zone1" << QRect(416, 166, 178, 188) << "" << true;
    QTest::newRow("zone 2 Bottom") << "zone2" << QRect(16, 381, 178, 158) << "" << true;
    QTest::newRow("zone 3 Left") << "zone3" << QRect(16, 166, 178, 188) << "" << true;
    QTest::newRow("zone 4 Header") << "zone4" << QRect(16, 41, 178, 98) << "" << true;
    QTest::newRow("zone 5 Header R") << "zone5" << QRect(416, 41, 178, 98) << "" << true;
}

void tst_LayoutManager::controlsAtTheirPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    QFETCH(bool, shown);
    // One dialog serves every row: only its controls are looked at.
    if (!placed) {
        placed.reset(new Manager);
        placed->open();
    }
    Manager& m = *placed;
    // The window is fixed at 800 × 590, since its minimum and maximum sizes are equal.
    QCOMPARE(m.win->windowTitle(), QStringLiteral("Layout Manager"));
    QCOMPARE(m.win->minimumSize(), QSize(800, 590));
    QCOMPARE(m.win->maximumSize(), QSize(800, 590));
    QCOMPARE(m.dlg->size(), QSize(800, 590));

    // Controls are found by object name, taken from the name column.
    QWidget* control = m.dlg->findChild<QWidget*>(name);
    QVERIFY2(control, qPrintable(name));
    QCOMPARE(control->geometry(), place);
    QCOMPARE(control->isVisibleTo(m.dlg), shown);
    QString seen;
    // A widget of none of these kinds, such as a zone, reads as empty text.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        seen = button->text();
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i) + QLatin1Char('/') + combo->itemData(i).toString();
        seen = items.join(QLatin1Char('|'));
    } else if (auto* list = qobject_cast<QListWidget*>(control)) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        seen = items.join(QLatin1Char('|'));
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        seen = label->text();
    }
    QCOMPARE(seen, text);
}

void tst_LayoutManager::loadsCurrentLayoutInZoneOrder_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("blocks");
    QTest::newRow("first") << 0 << 0 << "0:name 0:year 1:photos 2:notes";
    QTest::newRow("second") << 1 << 1 << "3:name 4:year";
    // A stored index past the end or below zero falls back to the first layout.
    QTest::newRow("beyond the list") << 2 << 0 << "0:name 0:year 1:photos 2:notes";
    QTest::newRow("negative") << -1 << 0 << "0:name 0:year 1:photos 2:notes";
}

void tst_LayoutManager::loadsCurrentLayoutInZoneOrder()
{
    QFETCH(int, stored);
    QFETCH(int, row);
    QFETCH(QString, blocks);
    Manager m;
    m.df.doc.currentLayout = stored;
    m.open();
    QCOMPARE(m.dlg->layoutList->currentRow(), row);
    QCOMPARE(order(m.edited()), blocks);
    // One tile per block, and nothing selected right after opening.
    QCOMPARE(m.dlg->tiles().size(), m.edited().blocks.size());
    QVERIFY(!m.dlg->selectedItem);

    // Ok gives result 1 and writes the row back, so an out-of-range index is replaced by 0.
    m.dlg->OnOk();
    QCOMPARE(m.dlg->result, 1);
    QCOMPARE(m.df.doc.currentLayout, row);
}

void tst_LayoutManager::blockOrderFollowsZonesAfterMove_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("toZone");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("blocks");
    // The drop point inside the target zone picks the place. At y 0, Notes goes ahead of Name and
    // Year; at y 40, Name goes after Year; a move to zone 5 puts Name after every lower zone.
    QTest::newRow("to the top of another zone") << "Notes" << 0 << QPoint(30, 0) << "0:notes 0:name 0:year 1:photos";
    QTest::newRow("to a later zone") << "Name" << 5 << QPoint(30, 10) << "0:year 1:photos 2:notes 5:name";
    QTest::newRow("down within its zone") << "Name" << 0 << QPoint(30, 40) << "0:year 0:name 1:photos 2:notes";
}

void tst_LayoutManager::blockOrderFollowsZonesAfterMove()
{
    QFETCH(QString, title);
    QFETCH(int, toZone);
    QFETCH(QPoint, at);
    QFETCH(QString, blocks);
    Manager m;
    // Stored out of zone order, with blocks the layout manager cannot show.
    m.df.layouts[0].blocks = {cardBlock(QStringLiteral("notes"), 2), cardBlock(QStringLiteral("gone"), 0),
                              cardBlock(QStringLiteral("name"), 0), cardBlock(QStringLiteral("photos"), 1),
                              cardBlock(QStringLiteral("name"), 6), cardBlock(QStringLiteral("name"), -1),
                              cardBlock(QStringLiteral("year"), 0)};
    // The spare integer rides along with the tile wherever it goes.
    m.df.layouts[0].blocks[2].fieldCode = 77;
    m.open();
    // Opening keeps one block per known field, ordered by zone. "gone" and the name blocks in
    // zones 6 and -1 are dropped, and the kept name is the zone-0 one, as its fieldCode 77 shows.
    QCOMPARE(order(m.edited()), QStringLiteral("0:name 0:year 1:photos 2:notes"));
    QCOMPARE(m.editedBlock(QStringLiteral("name"))->fieldCode, 77);

    CLMItem* moving = m.tile(title);
    CLMContainerWidget* from = qobject_cast<CLMContainerWidget*>(moving->parentWidget());
    // Selecting first lets the test check that the drop clears the selection.
    m.select(title);
    DragDriver driver;
    driver.target = m.zone(toZone);
    driver.at = at;
    const int before = m.previews.size();
    // The drag starts from the tile's centre in its own container; the driver's target and point
    // describe where it lands.
    from->pressPos = moving->geometry().center();
    from->startDrag();
    // Pending deferred deletions are processed now, so tiles scheduled for deletion by the drop
    // are gone before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The drop left nothing selected before the dragged tile went away.
    QVERIFY(!m.dlg->selectedItem);
    QCOMPARE(order(m.edited()), blocks);
    // The move sent at least one preview, the last one of the working copy, and fieldCode 77
    // stayed with the name block.
    QVERIFY(m.previews.size() > before);
    QCOMPARE(m.previews.last(), &m.edited());
    QCOMPARE(m.editedBlock(QStringLiteral("name"))->fieldCode, 77);
}

void tst_LayoutManager::selectionDrivesControls_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("captionOn");
    QTest::addColumn<int>("caption");
    QTest::addColumn<int>("align");
    QTest::addColumn<int>("separator");
    // Indexes follow the box items: align 1 is Left and 3 Center, separator 2 is Below, caption 2
    // is Bottom. Name's block says "top", but a field without pictures shows index 0 with the box
    // off.
    QTest::newRow("text field") << "Name" << false << 0 << 1 << 0;
    QTest::newRow("image list field") << "Photos" << true << 2 << 3 << 2;
    QTest::newRow("nothing selected") << "" << false << 0 << 0 << 0;
}

void tst_LayoutManager::selectionDrivesControls()
{
    QFETCH(QString, title);
    QFETCH(bool, captionOn);
    QFETCH(int, caption);
    QFETCH(int, align);
    QFETCH(int, separator);
    Manager m;
    m.open();
    // Another tile first, so every box has to move.
    m.select(QStringLiteral("Year"));
    if (title.isEmpty())
        m.dlg->OnItemSelected(nullptr);
    else
        m.select(title);

    CLayoutManagerDlg* d = m.dlg;
    QCOMPARE(d->selectedItem, title.isEmpty() ? nullptr : m.tile(title));
    for (const CLMItem* item : d->tiles())
        QCOMPARE(item->selected, item == d->selectedItem);
    // Every editing control is enabled exactly when a tile is selected; the caption box also needs
    // the image-list field.
    for (QWidget* control : QList<QWidget*>{d->titleFontButton, d->valueFontButton, d->titleColorButton,
                                            d->valueColorButton, d->titleHiddenBox, d->valueHiddenBox, d->alignBox,
                                            d->separatorBox})
        QCOMPARE(control->isEnabled(), !title.isEmpty());
    QCOMPARE(d->imageCaptionBox->isEnabled(), captionOn);
    QCOMPARE(d->imageCaptionBox->currentIndex(), caption);
    QCOMPARE(d->alignBox->currentIndex(), align);
    QCOMPARE(d->separatorBox->currentIndex(), separator);
    // The font sample is empty exactly when nothing is selected.
    QCOMPARE(d->fontSample->text().isEmpty(), title.isEmpty());

    // A disabled caption box changes nothing, whatever it is set to.
    d->imageCaptionBox->setCurrentIndex(1);
    QCOMPARE(m.editedBlock(QStringLiteral("name"))->imageMode, QStringLiteral("top"));
    // Only an enabled caption box writes: with Photos selected, index 1 turns its mode to "top".
    QCOMPARE(m.editedBlock(QStringLiteral("photos"))->imageMode, captionOn ? QStringLiteral("top")
                                                                             : QStringLiteral("bottom"));
}

void tst_LayoutManager::editsReachTheLayout_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("expected");
    // Expected: title and value visibility, then the year block's align, separator and caption
    // mode.
    QTest::newRow("title hidden") << "titleHidden" << "hidden-visible right none hide";
    QTest::newRow("value hidden") << "valueHidden" << "visible-hidden right none hide";
    QTest::newRow("alignment") << "align" << "visible-visible center none hide";
    QTest::newRow("separator") << "separator" << "visible-visible right above hide";
    QTest::newRow("alignment none") << "alignNone" << "visible-visible none none hide";
}

void tst_LayoutManager::editsReachTheLayout()
{
    QFETCH(QString, edit);
    QFETCH(QString, expected);
    Manager m;
    // Set in the collection before opening, so the working copy starts at "right" and the
    // collection can be checked unchanged at the end.
    m.df.layouts[0].blocks[1].align = QStringLiteral("right");
    m.open();
    m.select(QStringLiteral("Year"));
    CLayoutManagerDlg* d = m.dlg;
    const int before = m.previews.size();
    // Index 3 of the alignment box is Center and 0 is None; index 1 of the separator box is Above.
    if (edit == QLatin1String("titleHidden"))
        d->titleHiddenBox->setChecked(true);
    else if (edit == QLatin1String("valueHidden"))
        d->valueHiddenBox->setChecked(true);
    else if (edit == QLatin1String("align"))
        d->alignBox->setCurrentIndex(3);
    else if (edit == QLatin1String("alignNone"))
        d->alignBox->setCurrentIndex(0);
    else if (edit == QLatin1String("separator"))
        d->separatorBox->setCurrentIndex(1);

    const DF::layoutBlock* b = m.editedBlock(QStringLiteral("year"));
    auto shown = [](bool on) { return on ? QStringLiteral("visible") : QStringLiteral("hidden"); };
    QCOMPARE(shown(b->titleVisible) + QLatin1Char('-') + shown(b->valueVisible) + QLatin1Char(' ') + b->align
                 + QLatin1Char(' ') + b->emptyLine + QLatin1Char(' ') + b->imageMode,
             expected);
    QVERIFY(m.previews.size() > before);
    QCOMPARE(m.previews.last(), &m.edited());
    // Only the working copy changed.
    QCOMPARE(m.df.layouts.at(0).blocks.at(1).align, QStringLiteral("right"));
    QVERIFY(m.df.layouts.at(0).blocks.at(1).titleVisible);
}

void tst_LayoutManager::fontAndColorDialogs_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("confirm");
    QTest::newRow("title font, Ok") << "titleFont" << true;
    QTest::newRow("value font, Cancel") << "valueFont" << false;
    QTest::newRow("title colour, Ok") << "titleColor" << true;
    QTest::newRow("value colour, Cancel") << "valueColor" << false;
}

void tst_LayoutManager::fontAndColorDialogs()
{
    QFETCH(QString, button);
    QFETCH(bool, confirm);
    Manager m;
    m.open();
    // Away from the screen's middle, where a dialog placed by the screen would land as well.
    m.win->move(40, 30);
    const QFont chosenFont(QStringLiteral("Liberation Serif"), 20, QFont::Bold);
    const QColor chosenColor(200, 10, 90);
    QStringList seen;
    QFont offeredFont;
    QString offeredText;
    QColor offeredColor;
    QRect fontDialogAt;
    // Records each dialog's class. The font dialog gives its place, offered font and text, then
    // takes the chosen font and Ok or Cancel. The colour chooser gives its offered colour, then
    // takes the chosen colour and its Ok or Cancel button is clicked.
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        seen << QString::fromLatin1(dialog->metaObject()->className());
        if (auto* fonts = qobject_cast<CTextDlgWin*>(dialog)) {
            fontDialogAt = fonts->geometry();
            offeredFont = fonts->textDlg->GetFont();
            offeredText = fonts->textDlg->GetText();
            fonts->textDlg->SetFont(chosenFont);
            if (confirm)
                fonts->textDlg->OnOk();
            else
                fonts->textDlg->OnCancel();
        } else if (auto* colors = qobject_cast<CColorDialog*>(dialog)) {
            // The offered colour is rebuilt from the chooser's hue, saturation and value.
            offeredColor = QColor::fromHsv(colors->hue, colors->sat, colors->val);
            colors->slotSetColor(chosenColor);
            colors->slotUpdate();
            (confirm ? colors->okButton : colors->cancelButton)->click();
        }
        return 0;
    };

    // Without a selected field the buttons do nothing.
    m.dlg->findChild<QPushButton*>(button)->click();
    QVERIFY(seen.isEmpty());

    m.select(QStringLiteral("Notes"));
    // A copy of the block before any dialog, to compare with afterwards.
    const DF::layoutBlock stored = *m.editedBlock(QStringLiteral("notes"));
    m.dlg->findChild<QPushButton*>(button)->click();
    const DF::layoutBlock* b = m.editedBlock(QStringLiteral("notes"));
    if (button.endsWith(QLatin1String("Font"))) {
        QCOMPARE(seen, QStringList{"CTextDlgWin"});
        // Over the manager, centred on it.
        const QPoint offset = fontDialogAt.center() - m.win->frameGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 4,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
        // Both font buttons offer a font in the block's title-font family, with the sample text
        // "Example Text".
        QCOMPARE(offeredFont.family(), stored.titleFont.family());
        QCOMPARE(offeredText, QStringLiteral("Example Text"));
        const QFont& changed = button == QLatin1String("titleFont") ? b->titleFont : b->valueFont;
        const QFont& other = button == QLatin1String("titleFont") ? b->valueFont : b->titleFont;
        QCOMPARE(changed.family(), confirm ? chosenFont.family() : stored.titleFont.family());
        // On Cancel the size stays at the stored 12 points.
        QCOMPARE(changed.pointSize(), confirm ? 20 : 12);
        QCOMPARE(changed.bold(), confirm);
        // The block's other font is untouched.
        QCOMPARE(other, stored.valueFont);
    } else {
        QCOMPARE(seen, QStringList{"CColorDialog"});
        const QColor& original = button == QLatin1String("titleColor") ? stored.titleColor : stored.valueColor;
        // The chooser works in hue, saturation and value.
        auto throughHsv = [](const QColor& c) {
            int h, s, v;
            c.getHsv(&h, &s, &v);
            return QColor::fromHsv(h, s, v);
        };
        // The offered colour equals the stored one after a round trip through HSV. On Ok the block
        // holds the chosen colour after the same trip; on Cancel it keeps the original exactly.
        QCOMPARE(offeredColor, throughHsv(original));
        const QColor& changed = button == QLatin1String("titleColor") ? b->titleColor : b->valueColor;
        QCOMPARE(changed, confirm ? throughHsv(chosenColor) : original);
    }
}

void tst_LayoutManager::fontSampleMarkup()
{
    Manager m;
    // Index 3 of the Default layout is the notes block.
    DF::layoutBlock& notes = m.df.layouts[0].blocks[3];
    notes.titleFont = QFont(QStringLiteral("Liberation Sans"), 12, QFont::Bold);
    notes.valueFont = QFont(QStringLiteral("Liberation Serif"), 9, QFont::Normal, true);
    notes.valueFont.setUnderline(true);
    notes.titleColor = QColor(0x10, 0x20, 0x30);
    notes.valueColor = QColor(0xc8, 0x64, 0x32);
    notes.align = QStringLiteral("right");
    notes.emptyLine = QStringLiteral("above");
    m.open();
    m.select(QStringLiteral("Notes"));
    // The sample is a fixed heading and a plain line, then a div with the block's alignment.
    // "above" opens the div with a line break, the title is bold in its family, pixel size and
    // colour, and the value is italic and underlined. A last line lists both fonts as family, size
    // and styles.
    QCOMPARE(m.dlg->fontSample->text(),
             QStringLiteral("<div align=\"center\"><b><font size=\"4\" >Preview</font></b></div><br><br>"
                            "<font size=\"4\" >Title: Value</font><wbr>"
                            "<div align=\"right\"><br>"
                            "<b><font style=\"font-family: 'Liberation Sans'; font-size:12px;\" color=#102030>"
                            "Title: </font></b>"
                            "<i><u><font style=\"font-family: 'Liberation Serif'; font-size:9px;\" color=#c86432>"
                            "Value</font></i></u>"
                            "</div><wbr><font size=\"4\">Liberation Sans, 12, Bold: Liberation Serif, 9, Italic, "
                            "Underline</font>"));

    // Hidden parts leave the block; a separator below closes it with a line break.
    m.dlg->titleHiddenBox->setChecked(true);
    // Index 2 is Below.
    m.dlg->separatorBox->setCurrentIndex(2);
    QVERIFY(m.dlg->fontSample->text().contains(
        QStringLiteral("<div align=\"right\"><i><u><font style=\"font-family: 'Liberation Serif'")));
    QVERIFY(m.dlg->fontSample->text().contains(QStringLiteral("</i></u><br></div>")));
}

void tst_LayoutManager::okStoresLayouts()
{
    Manager m;
    // Layout 1 is Compact.
    m.df.doc.currentLayout = 1;
    m.open();
    m.select(QStringLiteral("Year"));
    m.dlg->valueHiddenBox->setChecked(true);
    // The working copy at the moment of Ok, to compare the saved layouts against.
    QList<DF::layoutType> expected = m.dlg->layouts;
    m.dlg->okButton->click();

    QCOMPARE(m.dlg->result, 1);
    QCOMPARE(m.df.doc.currentLayout, 1);
    QList<DF::layoutType> reread;
    // The layouts are read back through DF::loadLayTemplList. Compact was stored year before name,
    // so index 1 being year shows the saved order follows the zones, and only year's value is
    // hidden.
    QVERIFY(DF::loadLayTemplList(&m.df, &reread));
    QCOMPARE(reread.size(), 2);
    QCOMPARE(order(reread.at(1)), order(expected.at(1)));
    QCOMPARE(reread.at(1).blocks.at(1).fieldID, QStringLiteral("year"));
    QVERIFY(!reread.at(1).blocks.at(1).valueVisible);
    QVERIFY(reread.at(1).blocks.at(0).valueVisible);
}

void tst_LayoutManager::cancelLeavesCollectionAlone()
{
    Manager m;
    m.df.doc.currentLayout = 1;
    // A marker showing that Cancel leaves the stored layout strings as they were.
    m.df.doc.layoutStrings = QStringList{QStringLiteral("stored strings")};
    m.open();
    m.select(QStringLiteral("Year"));
    m.dlg->titleHiddenBox->setChecked(true);
    m.dlg->alignBox->setCurrentIndex(2);
    // The flag changes at once while the dialog is open.
    m.dlg->hideEmptyBox->setChecked(true);
    QVERIFY(m.df.hideEmptyFields);
    m.dlg->cancelButton->click();

    QCOMPARE(m.dlg->result, 0);
    // The window is destroyed before the checks, so whatever it does on closing is included.
    m.win.reset();
    QCOMPARE(m.df.doc.layoutStrings, QStringList{QStringLiteral("stored strings")});
    QCOMPARE(m.df.doc.currentLayout, 1);
    // Cancel restores the flag, and none of the edits reach the collection.
    QVERIFY(!m.df.hideEmptyFields);
    QVERIFY(m.df.layouts.at(1).blocks.at(0).titleVisible);
    QCOMPARE(m.df.layouts.at(1).blocks.at(0).align, QStringLiteral("left"));
}

void tst_LayoutManager::hideEmptyFieldsLiveUntilClosed_data()
{
    QTest::addColumn<bool>("startsOn");
    QTest::addColumn<bool>("ok");
    QTest::newRow("switched on, Ok") << false << true;
    QTest::newRow("switched on, closed") << false << false;
    QTest::newRow("switched off, closed") << true << false;
}

void tst_LayoutManager::hideEmptyFieldsLiveUntilClosed()
{
    QFETCH(bool, startsOn);
    QFETCH(bool, ok);
    Manager m;
    m.df.hideEmptyFields = startsOn;
    m.open();
    QCOMPARE(m.dlg->hideEmptyBox->isChecked(), startsOn);
    const int before = m.previews.size();
    // Toggling writes the flag to the collection at once and sends exactly one preview.
    m.dlg->hideEmptyBox->setChecked(!startsOn);
    // The card reads the flag while the dialog is open.
    QCOMPARE(m.df.hideEmptyFields, !startsOn);
    QCOMPARE(m.previews.size(), before + 1);
    if (ok)
        m.dlg->OnOk();
    else
        m.win->close();
    m.win.reset();
    // Only Ok keeps the toggled value; closing the window restores the earlier one.
    QCOMPARE(m.df.hideEmptyFields, ok ? !startsOn : startsOn);
}

void tst_LayoutManager::newLayoutNames_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("added");
    const QString forbidden = QStringLiteral("The characters \"&, #, |\" and \"default\" are forbidden!");
    // Runs of white space become single spaces, and the ends are trimmed.
    QTest::newRow("white space tidied") << QStringList{"  My \t  Layout "} << QStringList{} << "My Layout";
    // "default" is refused anywhere in the name, in any letter case. Each refusal shows the
    // message and asks again, and the prompt is cancelled once the typed texts run out.
    QTest::newRow("default in any case") << QStringList{"Default2", "myDEFAULTs"} << QStringList{forbidden, forbidden}
                                         << "";
    QTest::newRow("separators") << QStringList{"a&b", "x#", "p|q"} << QStringList{forbidden, forbidden, forbidden}
                                << "";
    // A name equal to an existing layout's in another letter case counts as taken.
    QTest::newRow("taken in another case") << QStringList{"compact"} << QStringList{"Name is occupied!"} << "";
    QTest::newRow("empty") << QStringList{"", "   "} << QStringList{"Wrong name!", "Wrong name!"} << "";
    // " Compact " is trimmed before the check, so it is taken too; "Shelf" then passes.
    QTest::newRow("asked again until good") << QStringList{"", " Compact ", "Shelf"}
                                            << QStringList{"Wrong name!", "Name is occupied!"} << "Shelf";
}

void tst_LayoutManager::newLayoutNames()
{
    QFETCH(QStringList, typed);
    QFETCH(QStringList, messages);
    QFETCH(QString, added);
    Manager m;
    // Compact gets an unknown frame and is current, so the new layout copies Compact.
    m.df.layouts[1].htmlFrame = QStringLiteral("missing.html");
    m.df.doc.currentLayout = 1;
    m.open();
    NamePrompts prompts;
    prompts.typed = typed;
    // Asks for a name through the prompt hook until it gets a good one or Cancel.
    m.dlg->slotAddSetting();

    QCOMPARE(prompts.messages, messages);
    // Every typed text was used, so the prompt came back after each refusal.
    QVERIFY(prompts.typed.isEmpty());
    if (added.isEmpty()) {
        // Nothing was added: there are still two layouts, and Compact's row stays current.
        QCOMPARE(m.dlg->layouts.size(), 2);
        QCOMPARE(m.dlg->layoutList->currentRow(), 1);
        return;
    }
    QCOMPARE(m.dlg->layouts.size(), 3);
    QCOMPARE(m.dlg->layoutList->count(), 3);
    QCOMPARE(m.dlg->layoutList->item(2)->text(), added);
    // The new layout is appended, named, selected and previewed.
    QCOMPARE(m.dlg->layoutList->currentRow(), 2);
    const DF::layoutType& made = m.dlg->layouts.at(2);
    QCOMPARE(made.name, added);
    // A copy of the layout it was made from, now loaded in the zones; the unknown frame became
    // the built-in one when that layout was loaded.
    QCOMPARE(order(made), QStringLiteral("3:name 4:year"));
    QCOMPARE(made.htmlFrame, QStringLiteral("default"));
    QCOMPARE(m.dlg->tiles().size(), 2);
    QCOMPARE(m.previews.last(), &made);
    // Delete is enabled because the new layout is not the first.
    QVERIFY(m.dlg->deleteButton->isEnabled());
}

void tst_LayoutManager::deleteLayouts_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("rowAfter");
    QTest::addColumn<QString>("names");
    // The first layout cannot be deleted, so the list stays whole and row 0 stays current.
    // Deleting the middle one selects the layout that moved into its row; deleting the last
    // selects the row before it.
    QTest::newRow("first") << 0 << 0 << "Default|Compact|Shelf";
    QTest::newRow("middle") << 1 << 1 << "Default|Shelf";
    QTest::newRow("last") << 2 << 1 << "Default|Compact";
}

void tst_LayoutManager::deleteLayouts()
{
    QFETCH(int, row);
    QFETCH(int, rowAfter);
    QFETCH(QString, names);
    Manager m;
    // A third layout, so the first, middle and last cases can each be tried.
    m.df.layouts.append(layout(QStringLiteral("Shelf"), {cardBlock(QStringLiteral("notes"), 5)}));
    m.df.doc.currentLayout = row;
    m.open();
    // Delete is disabled only on the first row.
    QCOMPARE(m.dlg->deleteButton->isEnabled(), row != 0);
    // Called directly, so the first-row case runs even though its button is disabled.
    m.dlg->slotDelSetting();

    QStringList listed;
    for (int i = 0; i < m.dlg->layoutList->count(); ++i)
        listed << m.dlg->layoutList->item(i)->text();
    QCOMPARE(listed.join(QLatin1Char('|')), names);
    QCOMPARE(m.dlg->layouts.size(), listed.size());
    QCOMPARE(m.dlg->layoutList->currentRow(), rowAfter);
    // The zones now hold the blocks of the layout in the new current row.
    QCOMPARE(m.dlg->tiles().size(), m.dlg->layouts.at(rowAfter).blocks.size());
    // A layout that stays is previewed again.
    QCOMPARE(m.previews.isEmpty(), row == 0);
    if (row != 0)
        QCOMPARE(m.previews.last(), &m.edited());
    QCOMPARE(m.dlg->deleteButton->isEnabled(), rowAfter != 0);
    // The collection keeps its layouts until "Ok".
    QCOMPARE(m.df.layouts.size(), 3);
}

void tst_LayoutManager::frameBoxListsUsableFrames()
{
    Manager m;
    // Frame files are looked for in this folder under the data folder.
    const QString folder = m.dir.path() + QStringLiteral("/VarnelZR/templatePreview.zr/");
    // A directory whose name ends in .html, which must not be listed.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("folder.html")));
    for (const char* name : {"Blue.html", "amber.html", "Coral.HTML", "a&b.html", "x#y.html", "p|q.html",
                             "two..dots.html", "notes.txt", "Shelf.htm"}) {
        QFile file(folder + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    m.df.layouts[0].htmlFrame = QStringLiteral("Blue.html");
    m.open();

    QComboBox* box = m.dlg->frameBox;
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i) + QLatin1Char('/') + box->itemData(i).toString();
    // Default comes first, then each regular file ending in .html in any letter case, shown
    // without its extension. They are in the order amber, Blue, Coral, regardless of case. Names
    // with &, # or |, "two..dots.html", the .txt and .htm files and the directory are left out.
    QCOMPARE(items, (QStringList{"Default/default", "amber/amber.html", "Blue/Blue.html", "Coral/Coral.HTML"}));
    // The stored frame Blue.html is preselected.
    QCOMPARE(box->currentIndex(), 2);
    QCOMPARE(m.edited().htmlFrame, QStringLiteral("Blue.html"));

    const int before = m.previews.size();
    // Choosing amber writes its file name into the working copy and sends one preview.
    box->setCurrentIndex(1);
    QCOMPARE(m.edited().htmlFrame, QStringLiteral("amber.html"));
    QCOMPARE(m.previews.size(), before + 1);
}

QTEST_MAIN(tst_LayoutManager)
#include "tst_layoutmanager.moc"
