/*
 * Tests the report and card designer, CReportCreatorWin and its inner CReportCreator. The Designer
 * fixture builds a report folder, storage and a collection with seven fields, then opens a
 * designer in report mode (0) or card mode (1). It also installs an exec hook that logs every info
 * box as "title|text" and answers it according to answer. Tests place elements with drop(), which
 * selects the tree row and calls OnAddField at a page point mapped into view coordinates. They
 * then inspect the page items, the element tree, the widget geometry, the saved report file or
 * card design, the property dialogs and the unsaved flag behind the "Save changes?" question.
 * cleanup puts back the picture decode budget that some tests lower.
 */
#include "appsettings.h"
#include "appstyle.h"
#include "ccolordialog.h"
#include "datafile.h"
#include "diskutils.h"
#include "failingfolder.h"
#include "fieldplacement.h"
#include "chosenpicturerows.h"
#include "fixturefields.h"
#include "iconlist.h"
#include "infodlg.h"
#include "modalseam.h"
#include "papersizedlg.h"
#include "permissionsenforced.h"
#include "picturefiles.h"
#include "propertieswidget.h"
#include "repage.h"
#include "repageitem.h"
#include "reportcreator.h"
#include "../report/reportframes.h"
#include "reportpe.h"
#include "reportpepages.h"
#include "storage.h"
#include "testfolders.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QMimeData>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

#include <csignal>
#include <sys/resource.h>

namespace {

using ZRTest::fieldDefinition;

// A collection with a report folder and fields of every kind the tree treats differently, and a
// designer over it.
struct Designer {
    // Members are destroyed in reverse order of declaration. host therefore goes first, before the
    // collection, storage, settings and folders it was built over.
    ZRTest::TestFolders folders;
    CAppSettings settings;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> collection;
    std::unique_ptr<CReportCreatorWin> host;
    QStringList messages; // "title|text" of every box shown
    int answer = 0;       // 0 Yes, -1 No to questions

    // mode 0 builds the report designer and mode 1 the card designer, whose title is "Cards
    // Creator".
    explicit Designer(int mode)
    {
        CStorageSettings s;
        // The folder path ends with a slash because reportPath glues it straight onto fileName.
        s.imagesFolder = folders.path(QStringLiteral("reports/"));
        QDir().mkpath(s.imagesFolder);
        storage.reset(new CStorage(nullptr, s));
        collection.reset(new CDataFile(storage.get(), &settings, false));
        // The tree lists these under Data with ids 2 to 6 in this order (Title=2 up to Price=6).
        // Authors and Hidden are left out, Photos appears only in report mode and Icon only in
        // card mode, as elementTree_data shows.
        collection->doc.fields = {
            fieldDefinition(CDataFile::ET_AUTHORS, QStringLiteral("Authors"), QStringLiteral("AUTH")),
            fieldDefinition(CDataFile::ET_STRING, QStringLiteral("Title"), QStringLiteral("TITLE")),
            fieldDefinition(CDataFile::ET_IMAGELIST, QStringLiteral("Photos"), QStringLiteral("PHOTOS")),
            fieldDefinition(CDataFile::ET_ICON, QStringLiteral("Icon"), QStringLiteral("ICON")),
            fieldDefinition(CDataFile::ET_RATING, QStringLiteral("Rating"), QStringLiteral("RATING")),
            fieldDefinition(CDataFile::ET_NUMBER, QStringLiteral("Price"), QStringLiteral("PRICE")),
            fieldDefinition(CDataFile::ET_NONE12, QStringLiteral("Hidden"), QStringLiteral("H12"))};
        host.reset(new CReportCreatorWin(collection.get(), &settings, nullptr, mode));
        // Dialogs other than info boxes return 0 untouched. Each info box is logged, then closed
        // with Ok when answer is 0 and with Cancel otherwise.
        CModalSeam::hooks().exec = [this](QDialog* dialog) {
            auto* box = qobject_cast<CInfoDlgWin*>(dialog);
            if (!box)
                return 0;
            messages << box->windowTitle() + QLatin1Char('|') + box->infoDlg->textLabel->text();
            (answer == 0 ? box->infoDlg->okButton : box->infoDlg->cancelButton)->click();
            return 0;
        };
    }
    // The hook captures this, so it is cleared before the fixture goes away.
    ~Designer() { CModalSeam::resetHooks(); }

    CReportCreator* d() const { return host->dlg; }
    CReportPE* canvas() const { return host->dlg->canvas; }
    CREPage* page() const { return canvas()->currentPage; }
    // The report file's full path: the storage folder followed by the canvas's bare file name.
    QString reportPath() const { return storage->settings.imagesFolder + canvas()->fileName; }

    // Finds the draggable tree row whose UserRole id matches, or null when no row has that id.
    QTreeWidgetItem* row(int id) const
    {
        for (QTreeWidgetItem* r : d()->draggableElements)
            if (r->data(0, Qt::UserRole).toInt() == id)
                return r;
        return nullptr;
    }
    // Drops the element at a page point, as the canvas reports a drop from the tree.
    QList<CREPageItem*> drop(int id, QPointF pagePoint, bool alt = false)
    {
        // The item count is taken first so the result holds only what this drop appended: one
        // frame, or a value frame and its caption when alt is set.
        const int before = page()->items.size();
        if (QTreeWidgetItem* r = row(id))
            d()->elementTree->setCurrentItem(r);
        // captionOption is set only for this drop and then cleared, as holding Alt would.
        d()->captionOption = alt;
        // OnAddField takes a viewport point, so the page point goes through the document-to-view
        // transform. toPoint rounds, so a frame can land up to a pixel off.
        d()->OnAddField(canvas()->calcDocViewTransform().map(pagePoint).toPoint());
        d()->captionOption = false;
        return page()->items.mid(before).toList();
    }
    void setCardProperties(const QString& width, const QString& height, QStringList* shown = nullptr)
    {
        // Captured by value because the hook stays installed after this method returns; references
        // to width and height would dangle.
        CModalSeam::hooks().exec = [=](QDialog* dialog) {
            auto* win = qobject_cast<CPaperSizeDlgWin*>(dialog);
            if (!win)
                return 0;
            // The values the dialog opened with are recorded before they are overwritten.
            if (shown)
                *shown << win->dlg->widthEdit->text() << win->dlg->heightEdit->text();
            win->dlg->widthEdit->setText(width);
            win->dlg->heightEdit->setText(height);
            // OnOk is called directly rather than through a button, which applies the typed size.
            win->dlg->OnOk();
            return 0;
        };
        d()->OnProperties();
    }
};

// Gives a frame made by a drop another size, as dragging its handles would.
void resizeFrame(CREPageItem* frame, QSizeF size)
{
    // The outline path, the frame's box and the child's box are all set, so drawing and hit tests
    // agree on the new size.
    frame->setShape(ReportFrames::rectPath(size.width(), size.height()));
    frame->setBoundSize(size);
    frame->child->setBoundSize(size);
}

// Flattens the tree into one line per group and one indented "  name=id" line per child, so a
// whole tree compares as one list.
QStringList treeRows(QTreeWidget* tree)
{
    QStringList rows;
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = tree->topLevelItem(g);
        rows << group->text(0);
        for (int c = 0; c < group->childCount(); ++c)
            rows << QStringLiteral("  %1=%2").arg(group->child(c)->text(0)).arg(group->child(c)->data(0, Qt::UserRole).toInt());
    }
    return rows;
}

} // namespace

class tst_ReportCreator : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void elementTree_data();
    void elementTree();
    void addField_data();
    void addField();
    void captionAbove();
    void droppedTextShowsWholeLetters();
    void dropFromTree();
    void pictures();
    void unreadablePictureIsNamed_data();
    void unreadablePictureIsNamed();
    void pictureIsPlacedUpright_data();
    void pictureIsPlacedUpright();
    void updateStates();
    void keys();
    void layout_data();
    void layout();
    void saveReport();
    void saveReportUnwritable_data();
    void saveReportUnwritable();
    void saveCardTwice();
    void cardProperties_data();
    void cardProperties();
    void reportProperties();
    void closing();
    void editsAfterSaveAreAskedFor_data();
    void editsAfterSaveAreAskedFor();
    void failedReplaceKeepsTheOldReport();
    void screenshots();
};

void tst_ReportCreator::cleanup()
{
    // Restored here as well as inside the tests, because a failed QVERIFY returns before a test's
    // own restore line would run.
    CStorage::setDecodeBudget(CStorage::maxDecodedPixels);
}

void tst_ReportCreator::elementTree_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("valueFields");
    QTest::addColumn<QStringList>("barcodeFields");
    const QStringList values{QStringLiteral("TITLE"), QStringLiteral("RATING"), QStringLiteral("PRICE")};
    const QStringList codes{QStringLiteral("TITLE"), QStringLiteral("PRICE")};
    // Report mode lists Photos and Page number; card mode lists Icon and has no page number. Both
    // modes offer the same value fields and bar code fields.
    QTest::newRow("report") << 0
                            << QStringList{"Data", "  Title=2", "  Photos=3", "  Rating=5", "  Price=6",
                                           "Variables", "  Page number=1000", "  Date=1001", "  DB Name=1002",
                                           "Objects", "  Text=2000", "  Image=2001", "  Bar Code=2002"}
                            << values << codes;
    QTest::newRow("card") << 1
                          << QStringList{"Data", "  Title=2", "  Icon=4", "  Rating=5", "  Price=6",
                                         "Variables", "  Date=1001", "  DB Name=1002",
                                         "Objects", "  Text=2000", "  Image=2001", "  Bar Code=2002"}
                          << values << codes;
}

void tst_ReportCreator::elementTree()
{
    QFETCH(int, mode);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, valueFields);
    QFETCH(QStringList, barcodeFields);
    Designer t(mode);
    QCOMPARE(treeRows(t.d()->elementTree), rows);
    QCOMPARE(t.d()->valueFields, valueFields);
    QCOMPARE(t.d()->barcodeFields, barcodeFields);
    QCOMPARE(t.host->windowTitle(), mode ? QStringLiteral("Cards Creator") : QStringLiteral("Report Creator"));
    // The draggable rows are the Data children, the Variables children and the three Objects rows.
    QCOMPARE(t.d()->draggableElements.size(), t.d()->elementTree->topLevelItem(0)->childCount()
                                                   + t.d()->elementTree->topLevelItem(1)->childCount() + 3);
    // Group rows cannot be dragged, their children can.
    QVERIFY(!(t.d()->elementTree->topLevelItem(0)->flags() & Qt::ItemIsDragEnabled));
    QVERIFY(t.d()->elementTree->topLevelItem(0)->child(0)->flags() & Qt::ItemIsDragEnabled);
    // A designer built only to hold a document has a document to hold.
    QVERIFY(t.page());
    QCOMPARE(t.page()->width, 840.0);
    QCOMPARE(t.d()->pagesPanel->isHidden(), false);
    // The pages pane w1 sits in the splitter only in report mode.
    QCOMPARE(t.d()->w1->parentWidget() == t.d()->splitter, mode == 0);
}

void tst_ReportCreator::addField_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("element");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fieldId");
    QTest::addColumn<bool>("fixedText");
    QTest::addColumn<bool>("ownText");
    const QSizeF line(150, 25);
    const QSizeF small(120, 25);
    // Columns: mode, tree id, expected child kind, expected frame size, font size (16 points in
    // report mode, 12 in card mode), text, field id and the two text flags.
    QTest::newRow("string") << 0 << 2 << 5 << line << 16 << "Title" << "TITLE" << false << false;
    QTest::newRow("string card") << 1 << 2 << 5 << line << 12 << "Title" << "TITLE" << false << false;
    QTest::newRow("rating") << 0 << 5 << 5 << line << 16 << "Rating" << "RATING" << false << false;
    QTest::newRow("image list") << 0 << 3 << 7 << QSizeF(120, 120) << 16 << "Photos" << "PHOTOS" << false << false;
    QTest::newRow("icon") << 1 << 4 << 9 << QSizeF(120, 120) << 12 << "Icon" << "ICON" << false << false;
    QTest::newRow("page number") << 0 << 1000 << 6 << small << 16 << "PAGE #" << "#pagenumber" << true << false;
    QTest::newRow("date") << 0 << 1001 << 6 << small << 16 << "DATE" << "#date" << true << false;
    QTest::newRow("db name") << 1 << 1002 << 6 << small << 12 << "DB NAME" << "#dbname" << true << false;
    QTest::newRow("text") << 0 << 2000 << 6 << small << 16 << "Text" << "#text" << false << true;
    // A bar code keeps its own text and has an empty field id.
    QTest::newRow("bar code") << 0 << 2002 << 10 << small << 16 << "Bar Code" << "" << false << true;
}

void tst_ReportCreator::addField()
{
    QFETCH(int, mode);
    QFETCH(int, element);
    QFETCH(int, kind);
    QFETCH(QSizeF, size);
    QFETCH(int, points);
    QFETCH(QString, text);
    QFETCH(QString, fieldId);
    QFETCH(bool, fixedText);
    QFETCH(bool, ownText);
    Designer t(mode);
    const QList<CREPageItem*> added = t.drop(element, QPointF(200, 300));
    QCOMPARE(added.size(), 1);
    // The frame returned by drop holds the element in child, which carries the kind, font and
    // text.
    CREPageItem* item = added.first()->child;
    QCOMPARE(item->type, kind);
    const QSizeF box = added.first()->getBoundRect().size();
    // A text item is at least a line of its font high, so that its descenders are not cut.
    if (kind == CREPageItem::KIND_FIELD || kind == CREPageItem::KIND_LABEL)
        size.setHeight(qMax(size.height(), double(FieldPlacement::oneLineHeight(item->font))));
    // Sizes are doubles, so they are compared within 0.01 rather than exactly.
    QVERIFY2(qAbs(box.width() - size.width()) < 0.01 && qAbs(box.height() - size.height()) < 0.01,
             qPrintable(QStringLiteral("%1 x %2").arg(box.width()).arg(box.height())));
    QCOMPARE(item->font.pointSize(), points);
    QCOMPARE(item->text, text);
    QCOMPARE(item->fieldId, fieldId);
    QCOMPARE(item->fixedText, fixedText);
    QCOMPARE(item->ownText, ownText);
    if (item->type == CREPageItem::KIND_BARCODE)
        QCOMPARE(item->barcodeType, 0);
    // A drop neither selects nor counts as a save.
    QList<CREPageItem*> selected;
    t.page()->getSelected(selected, false);
    QVERIFY(selected.isEmpty());
    // A drop leaves unsaved at -1, the same value a failed save leaves. Only a successful save
    // sets 0.
    QCOMPARE(t.d()->unsaved, -1);
}

// A field, its caption, a text and the date dropped at 16 points show whole letters for a value
// with descenders, and a value longer than its frame ends in an ellipsis.
void tst_ReportCreator::droppedTextShowsWholeLetters()
{
    Designer t(0);
    // The titles mix descenders, a long phrase, markup, many slashes, digits and a single word
    // wider than its frame.
    const char* const titles[] = {"Gypsy jig quay", "Crowned Lion Shilling of King George the Third",
                                  "Web <script>alert(1)</script> result", "a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r",
                                  "Coin 999 of a long series", "Unbreakablewordwiderthanitsframeisendedtoo"};
    for (const char* title : titles) {
        auto* record = new CDataFile::slinedata;
        t.collection->construcDataLine(record);
        *static_cast<QString*>(record->values[1]) = QLatin1String(title);
        t.collection->doc.items.append(record);
    }
    // Title with its caption gives two frames; then a text and a date, four in all.
    QList<CREPageItem*> frames = t.drop(2, QPointF(100, 200), true);
    frames += t.drop(CReportCreator::ElementText, QPointF(100, 400));
    frames.last()->child->text = QStringLiteral("Typography");
    frames += t.drop(CReportCreator::ElementDate, QPointF(100, 500));
    QCOMPARE(frames.size(), 4);
    // Every value shows whole letters in its one line, however it is cut short.
    for (int record = 0; record < t.collection->doc.items.size(); ++record) {
        // Each record's page is drawn, and every frame's area must show no cut-off letters.
        const QImage page = ReportFrames::drawnPage(t.page(), t.canvas()->style, t.collection.get(), record);
        for (const CREPageItem* frame : qAsConst(frames)) {
            const QString why = ReportFrames::cutLetters(page, frame->getBoundRect());
            QVERIFY2(why.isEmpty(), qPrintable(QStringLiteral("%1, item %2: %3").arg(frame->child->fieldId).arg(record).arg(why)));
        }
    }
    // Record 1 is the long "Crowned Lion..." title. The PDF text must keep its start, end in the
    // U+2026 ellipsis and lose the final word.
    const QString text = ReportFrames::drawnText(t.folders.path(QStringLiteral("page.pdf")), t.page(),
                                                 t.canvas()->style, t.collection.get(), 1);
    QVERIFY2(text.contains(QStringLiteral("Crowned")) && text.contains(QChar(0x2026)) && !text.contains(QStringLiteral("Third")),
             qPrintable(text));
}

void tst_ReportCreator::captionAbove()
{
    Designer t(0);
    // Group rows and unknown identifiers add nothing.
    t.d()->elementTree->setCurrentItem(t.d()->elementTree->topLevelItem(0));
    t.d()->OnAddField(QPoint(100, 100));
    QVERIFY(t.page()->items.isEmpty());
    // Row 2 is given an id the designer does not know, dropped, and then given back its id so the
    // later drops still find it.
    t.row(2)->setData(0, Qt::UserRole, 2500);
    QVERIFY(t.drop(2500, QPointF(200, 300)).isEmpty());
    t.row(2500)->setData(0, Qt::UserRole, 2);

    QList<CREPageItem*> added = t.drop(2, QPointF(200, 300), true);
    QCOMPARE(added.size(), 2);
    // The value frame is appended first and its caption second. The caption is a label with the
    // field's id, fixed text and the field's name as its text.
    CREPageItem* value = added[0];
    CREPageItem* caption = added[1];
    QCOMPARE(caption->child->type, int(CREPageItem::KIND_LABEL));
    QCOMPARE(caption->child->fieldId, QStringLiteral("TITLE"));
    QVERIFY(caption->child->fixedText);
    QCOMPARE(caption->child->text, QStringLiteral("Title"));
    // The caption stands right above the value.
    QCOMPARE(caption->getBoundRect().bottom(), value->getBoundRect().top());
    QCOMPARE(caption->getBoundRect().left(), value->getBoundRect().left());

    // At the top edge the caption stays on the page.
    added = t.drop(2, QPointF(300, 0), true);
    QCOMPARE(added.size(), 2);
    QCOMPARE(added[0]->getBoundRect().top(), 0.0);
    QVERIFY(added[1]->getBoundRect().top() >= 0.0);
}

void tst_ReportCreator::dropFromTree()
{
    Designer t(0);
    // The drag carries the tree's own row data; the element comes from the tree's selection.
    QAbstractItemModel* model = t.d()->elementTree->model();
    // Row 3 under Data is Price (Title, Photos, Rating, Price).
    const QModelIndex price = model->index(3, 0, model->index(0, 0));
    QCOMPARE(price.data().toString(), QStringLiteral("Price"));
    // The element comes from the tree's current row, so Price is selected before the drag data is
    // used.
    t.d()->elementTree->setCurrentItem(t.row(6));
    std::unique_ptr<QMimeData> data(model->mimeData({price}));
    QWidget* viewport = t.canvas()->viewport();
    const QPoint at = t.canvas()->calcDocViewTransform().map(QPointF(300, 400)).toPoint();
    // The canvas must accept the enter event before a drop is meaningful.
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    QCOMPARE(t.page()->items.size(), 1);
    CREPageItem* frame = t.page()->items.first();
    QCOMPARE(frame->child->fieldId, QStringLiteral("PRICE"));
    // Allows 2 pixels because the view point was rounded to whole pixels.
    QVERIFY(qAbs(frame->getBoundRect().left() - 300) < 2 && qAbs(frame->getBoundRect().top() - 400) < 2);
}

void tst_ReportCreator::pictures()
{
    Designer t(1);
    QStringList asked;
    QString answer;
    // Records the file dialog's caption, folder and filter and returns answer. An empty answer
    // means nothing was chosen, so nothing is added.
    CModalSeam::hooks().openFile = [&](QWidget*, const QString& caption, const QString& dir, const QString& filter) {
        asked << caption << dir << filter;
        return answer;
    };
    QVERIFY(t.drop(2001, QPointF(100, 100)).isEmpty());
    QCOMPARE(asked, (QStringList{"Open Image", "", "Image Files (*.png *.jpg *.jpeg *.gif *.bmp)"}));

    // A file that is no picture adds nothing either (the box that names it: unreadablePictureIsNamed).
    answer = t.folders.path(QStringLiteral("broken.png"));
    QFile broken(answer);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    QVERIFY(t.drop(2001, QPointF(100, 100)).isEmpty());

    answer = t.folders.path(QStringLiteral("red.png"));
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(answer));
    const QList<CREPageItem*> added = t.drop(2001, QPointF(100, 100));
    QCOMPARE(added.size(), 1);
    QCOMPARE(added[0]->child->type, int(CREPageItem::KIND_PICTURE));
    QCOMPARE(added[0]->child->fieldId, QStringLiteral("#image"));
    // In card mode the picture element takes the 12-point card font.
    QCOMPARE(added[0]->child->font.pointSize(), 12);
    QCOMPARE(added[0]->child->image.size(), QSize(40, 30));
}

void tst_ReportCreator::unreadablePictureIsNamed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("budget");
    QTest::addColumn<QString>("message"); // %1 the path; empty: the picture is placed
    QTest::addColumn<QSize>("placed");    // the size of the picture placed
    QByteArray png;
    {
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(ZRTest::PictureFiles::fourQuarters(QSize(300, 100)).save(&buffer, "PNG"));
    }
    const QString damaged = QStringLiteral("The file %1 corrupted or is too large!");
    // Bytes that no image reader accepts.
    QTest::newRow("damaged file") << QByteArray("\xFF\xD8 this is no picture") << CStorage::maxDecodedPixels
                                  << damaged << QSize();
    // The reader would paint its one small frame onto a screen of a gigabyte.
    QTest::newRow("a GIF of a few bytes claiming a huge screen")
        << ZRTest::PictureFiles::gif(QSize(16000, 16000), QSize(11308, 192)) << CStorage::maxDecodedPixels << damaged
        << QSize();
    // 300 x 100 = 30,000 pixels exceeds the 20,000 budget, so the box names the picture's size.
    QTest::newRow("too large") << png << qint64(20 * 1000)
                               << QStringLiteral("The picture %1 is too large: 300 x 100 pixels!") << QSize();
    // The same PNG under the default budget is placed at full size.
    QTest::newRow("picture that reads") << png << CStorage::maxDecodedPixels << QString() << QSize(300, 100);
    // Decoded whole, a photo of 3000 x 2000 takes three times the budget; the page keeps 1024 pixels
    // of it, which libjpeg decodes at three eighths of its size within the budget.
    QByteArray photo;
    {
        QBuffer buffer(&photo);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(ZRTest::PictureFiles::fourQuarters(QSize(3000, 2000)).save(&buffer, "JPEG"));
    }
    QTest::newRow("JPEG beyond the budget whole, within it at the page's size")
        << photo << qint64(2 * 1000 * 1000) << QString() << QSize(1024, 682);
    // The decoder would paint the missing half grey.
    QTest::newRow("JPEG cut short") << photo.left(photo.size() / 2) << CStorage::maxDecodedPixels << damaged
                                    << QSize();
}

// A picture chosen for the Image object that cannot be read is named in a box, and the page
// stays as it was.
void tst_ReportCreator::unreadablePictureIsNamed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, budget);
    QFETCH(QString, message);
    QFETCH(QSize, placed);
    Designer t(0);
    // One Title frame makes the page non-empty, so a rejected picture must leave exactly that one
    // item.
    t.drop(2, QPointF(100, 100));
    const QString path = t.folders.path(QStringLiteral("chosen picture"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }
    CModalSeam::hooks().openFile = [&](QWidget*, const QString&, const QString&, const QString&) { return path; };
    // Serialises the canvas, so the document can be compared byte for byte before and after the
    // failed drop.
    auto document = [&] {
        QByteArray saved;
        QDataStream out(&saved, QIODevice::WriteOnly);
        t.canvas()->save(out);
        return saved;
    };
    const QByteArray before = document();
    const int unsaved = t.d()->unsaved;

    // The budget is lowered only around the drop. cleanup also restores it if a check returns
    // early.
    CStorage::setDecodeBudget(budget);
    const QList<CREPageItem*> added = t.drop(CReportCreator::ElementImage, QPointF(300, 300));
    CStorage::setDecodeBudget(CStorage::maxDecodedPixels);

    if (message.isEmpty()) {
        QVERIFY2(t.messages.isEmpty(), qPrintable(t.messages.join(QLatin1Char('\n'))));
        QCOMPARE(added.size(), 1);
        QCOMPARE(added[0]->child->type, int(CREPageItem::KIND_PICTURE));
        QCOMPARE(added[0]->child->image.size(), placed);
        const QString misplaced = ZRTest::PictureFiles::quartersDiffer(added[0]->child->image);
        QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
        return;
    }
    // Each box carries the application name as its title and names the chosen file's path.
    QCOMPARE(t.messages, QStringList{QApplication::applicationName() + QLatin1Char('|') + message.arg(path)});
    QVERIFY(added.isEmpty());
    QCOMPARE(t.page()->items.size(), 1);
    QCOMPARE(document(), before);
    QCOMPARE(t.d()->unsaved, unsaved);
}

void tst_ReportCreator::pictureIsPlacedUpright_data()
{
    // Supplies the orientation column that pictureIsPlacedUpright fetches.
    ZRTest::addOrientationRows();
}

// A phone's photo placed on a page stands as the phone shows it.
void tst_ReportCreator::pictureIsPlacedUpright()
{
    QFETCH(int, orientation);
    Designer t(0);
    const QString path = t.folders.path(QStringLiteral("photo.jpg"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A 90 x 60 picture in four quarters, saved as JPEG with the given orientation value.
        file.write(ZRTest::PictureFiles::jpegWithOrientation(ZRTest::PictureFiles::fourQuarters(QSize(90, 60)),
                                                             orientation));
    }
    CModalSeam::hooks().openFile = [&](QWidget*, const QString&, const QString&, const QString&) { return path; };
    const QList<CREPageItem*> added = t.drop(CReportCreator::ElementImage, QPointF(300, 300));
    QVERIFY2(t.messages.isEmpty(), qPrintable(t.messages.join(QLatin1Char('\n'))));
    QCOMPARE(added.size(), 1);
    const QImage& placed = added[0]->child->image;
    // The placed picture must be 90 x 60 whatever orientation it was saved with, and
    // quartersDiffer must find nothing to report.
    QCOMPARE(placed.size(), QSize(90, 60));
    const QString misplaced = ZRTest::PictureFiles::quartersDiffer(placed);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
}

void tst_ReportCreator::updateStates()
{
    Designer t(0);
    CReportCreator* d = t.d();
    CReportPEPages* panel = d->pagesPanel;
    t.drop(2, QPointF(100, 100));
    // A second page and a block, with init rebuilding the page and block tiles from them.
    t.canvas()->addPage(QSizeF(840, 1188), QStringLiteral("Second"));
    t.canvas()->addBlock(QSizeF(400, 300), QStringLiteral("Block"));
    d->init();

    // The expected enabled state of each button for one selection; what names the case in failure
    // messages.
    struct Row {
        const char* what;
        bool itemSelected;
        bool front;
        bool deletePages;
        bool pageProperties;
        bool blockButtons;
    };
    auto check = [&](const Row& r) {
        QCOMPARE(d->deleteButton->isEnabled(), r.itemSelected);
        QCOMPARE(d->frontButton->isEnabled(), r.front);
        QCOMPARE(d->backButton->isEnabled(), r.front);
        QCOMPARE(panel->deletePagesButton->isEnabled(), r.deletePages);
        QCOMPARE(panel->pagesPropertiesButton->isEnabled(), r.pageProperties);
        QCOMPARE(panel->deleteBlockButton->isEnabled(), r.blockButtons);
        QCOMPARE(panel->blockPropertiesButton->isEnabled(), r.blockButtons);
        // These buttons stay enabled in every case checked.
        for (QPushButton* b : {d->saveButton, d->closeButton, d->zoomInButton, d->propertiesButton, panel->addBlockButton})
            QVERIFY2(b->isEnabled(), r.what);
    };

    // init selects the current page's tile.
    QCOMPARE(panel->pagesList->tiles().size(), 2);
    QCOMPARE(panel->blocksList->tiles().size(), 1);
    QCOMPARE(panel->pagesList->getSelectedItem()->pData, static_cast<void*>(t.page()));
    // The first page tile's count text is the single character U+221E.
    QCOMPARE(panel->pagesList->tiles().first()->countText, QString(QChar(0x221E)));
    check({"page tile, two pages", false, false, true, true, false});

    // Selection is set by hand, so selectionChanged is emitted to make the designer update its
    // buttons.
    t.page()->items.first()->selected = true;
    emit t.canvas()->selectionChanged();
    check({"item selected", true, true, true, true, false});

    // With no page tile and the block tile selected, the page buttons go off and the block buttons
    // come on.
    panel->pagesList->clearSel();
    panel->blocksList->setCurrentItemByPData(t.canvas()->blocks.first(), true);
    d->updateStates();
    check({"block tile", true, true, false, false, true});

    // One page left: the only page cannot be deleted.
    CREPage* second = t.canvas()->sequences.first()->pages.takeLast();
    delete second;
    d->init();
    check({"one page", true, true, false, true, false});

    // With no item and no tile selected, delete, front and back go off.
    t.page()->unselectAll();
    d->OnPageSelectionChanged();
    check({"nothing selected", false, false, false, true, false});
}

void tst_ReportCreator::keys()
{
    Designer t(0);
    // Holding Shift turns off dragging from the tree and releasing it turns dragging back on. Alt
    // likewise sets and clears captionOption.
    QTest::keyPress(t.d(), Qt::Key_Shift);
    QVERIFY(!t.d()->elementTree->dragEnabled());
    QTest::keyRelease(t.d(), Qt::Key_Shift);
    QVERIFY(t.d()->elementTree->dragEnabled());
    QTest::keyPress(t.d(), Qt::Key_Alt);
    QVERIFY(t.d()->captionOption);
    QTest::keyRelease(t.d(), Qt::Key_Alt);
    QVERIFY(!t.d()->captionOption);
    // The window cannot be ended by Escape or Return.
    t.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.host.get()));
    // Both keys are sent to the shown window, which must stay visible.
    QTest::keyClick(t.host.get(), Qt::Key_Escape);
    QTest::keyClick(t.host.get(), Qt::Key_Return);
    QVERIFY(t.host->isVisible());
}

void tst_ReportCreator::layout_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("size");
    QTest::newRow("report 1000x640") << 0 << QSize(1000, 640);
    QTest::newRow("report 1400x900") << 0 << QSize(1400, 900);
    QTest::newRow("card 1000x640") << 1 << QSize(1000, 640);
    QTest::newRow("card smallest") << 1 << QSize(800, 500);
}

void tst_ReportCreator::layout()
{
    QFETCH(int, mode);
    QFETCH(QSize, size);
    Designer t(mode);
    CReportCreator* d = t.d();
    // The minimum and opening sizes do not depend on mode.
    QCOMPARE(t.host->minimumSize(), QSize(800, 500));
    QCOMPARE(t.host->size(), QSize(1000, 640));
    // Styles are applied when the window is first shown: a designer kept only as a document
    // holder never pays for them.
    QVERIFY(d->deleteButton->styleSheet().isEmpty());
    QVERIFY(d->pagesPanel->addBlockButton->styleSheet().isEmpty());
    // The pages pane's timer does not run until the window is shown. After showing, it runs only
    // in report mode.
    QCOMPARE(d->pagesPanel->timerId, 0);
    t.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.host.get()));
    const CAppStyle* style = t.settings.style;
    QCOMPARE(d->deleteButton->styleSheet(), style->sheetGeneral);
    QCOMPARE(d->saveButton->styleSheet(), style->sheetOkButton);
    QCOMPARE(d->closeButton->styleSheet(), style->sheetCancelButton);
    QCOMPARE(d->elementTree->styleSheet(), style->sheetTree);
    QCOMPARE(d->pagesPanel->addBlockButton->styleSheet(), mode == 0 ? style->sheetGeneral : QString());
    QCOMPARE(d->pagesPanel->timerId != 0, mode == 0);
    t.host->resize(size);
    QTRY_COMPARE(d->size(), size);
    // The splitter is inset 5 pixels at the left and 10 at the top, and is 10 pixels narrower and
    // shorter than the window.
    QCOMPARE(d->splitter->geometry(), QRect(5, 10, size.width() - 10, size.height() - 10));

    const QSize w2 = d->w2->size();
    // The save and close buttons sit either side of (width − 10) / 2. With w2 700 wide, that is
    // 345, so save is at x 355 and close at x 255.
    QCOMPARE(d->canvas->geometry(), QRect(0, 30, w2.width(), w2.height() - 75));
    QCOMPARE(d->saveButton->geometry(), QRect((w2.width() - 10) / 2 + 10, w2.height() - 30, 80, 20));
    QCOMPARE(d->closeButton->geometry(), QRect((w2.width() - 10) / 2 - 90, w2.height() - 30, 80, 20));
    QCOMPARE(d->backButton->geometry(), QRect(485, 0, 35, 26));

    const int w = d->w3->width();
    const int h = d->w3->height();
    // j splits the tools column. With h 600: 600/8 + 85 = 160, so j = 440, the tree is 385 high,
    // the label is at y 405 and the grid is at y 425 with height 160.
    const int j = h - (h / 8 + 85);
    QVERIFY(w >= 100 && w <= 300);
    QCOMPARE(d->elementTree->geometry(), QRect(0, 20, w, j - 55));
    QCOMPARE(d->propertiesLabel->pos(), QPoint(0, j - 35));
    QCOMPARE(d->propertiesGrid->geometry(), QRect(0, j - 15, w, h / 8 + 85));
    if (mode == 0) {
        // In report mode the pages pane fills w1, which is 100 pixels wide.
        QCOMPARE(d->w1->width(), 100);
        QCOMPARE(d->pagesPanel->geometry(), QRect(QPoint(0, 0), d->w1->size()));
    } else {
        QVERIFY(d->w1->isHidden());
        QCOMPARE(d->splitter->count(), 2);
    }
}

void tst_ReportCreator::saveReport()
{
    Designer t(0);
    t.canvas()->fileName = QStringLiteral("report1.zrr");
    t.canvas()->reportName = QStringLiteral("Shelf list");
    t.drop(2, QPointF(100, 100));
    t.drop(2002, QPointF(100, 300));
    // A successful save shows no box, sets unsaved to 0 and leaves no ".000" file beside the
    // report.
    t.d()->OnOk();
    QVERIFY(t.messages.isEmpty());
    QCOMPARE(t.d()->unsaved, 0);
    QVERIFY(!QFile::exists(t.reportPath() + QStringLiteral(".000")));

    QFile file(t.reportPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // A separate reader with its own settings loads the file, so the check rests only on the
    // written bytes.
    CAppSettings settings;
    CReportPE other(t.collection.get(), &settings);
    QDataStream in(written);
    QCOMPARE(other.load(in), 0);
    QCOMPARE(other.reportName, QStringLiteral("Shelf list"));
    QCOMPARE(other.currentPage->items.size(), 2);
    QCOMPARE(other.currentPage->items[1]->child->type, int(CREPageItem::KIND_BARCODE));
    // Saved again, the loaded document gives the same bytes.
    QByteArray again;
    QDataStream out(&again, QIODevice::WriteOnly);
    QCOMPARE(other.save(out), 0);
    // Reloading and saving again must reproduce the file byte for byte.
    QCOMPARE(again, written);

    // A file name that is not a bare name is refused rather than written elsewhere.
    t.canvas()->fileName = QStringLiteral("../escape.zrr");
    t.d()->OnOk();
    QCOMPARE(t.messages, QStringList{QStringLiteral("Error|Can't save report!")});
    QVERIFY(!QFile::exists(t.folders.path(QStringLiteral("escape.zrr"))));
}

// A report of a few kilobytes waits in the file's buffer: a full disk refuses it only at the flush
// that finishes the file. The message names the file and the system's reason.
void tst_ReportCreator::saveReportUnwritable_data()
{
    QTest::addColumn<int>("cause");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only folder") << int(ZRTest::FailingFolder::ReadOnly) << QStringLiteral("Permission denied");
    QTest::newRow("full disk") << int(ZRTest::FailingFolder::FullDisk) << QStringLiteral("No space left on device");
}

void tst_ReportCreator::saveReportUnwritable()
{
    QFETCH(int, cause);
    QFETCH(QString, reason);
    Designer t(0);
    t.canvas()->fileName = QStringLiteral("report1.zrr");
    const QString folder = t.storage->settings.imagesFolder;
    // FailingFolder makes writes into the folder fail for the chosen cause. block returns false
    // when it cannot be arranged here, and the test is then skipped.
    ZRTest::FailingFolder failing(folder, ZRTest::FailingFolder::Cause(cause));
    // An old report is written before the folder is blocked, so the test can show it survives.
    QFile old(t.reportPath());
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("the old report");
    old.close();
    t.drop(2, QPointF(100, 100));
    if (!failing.block())
        QSKIP("the failing folder cannot be made here");
    t.d()->OnOk();
    // The box gives the error, then the path formatted by duPathForMessage, then the system's
    // reason, joined by CRLF.
    const QString failed = QStringLiteral("Error|Can't save report!\r\n%1\r\n%2").arg(duPathForMessage(t.reportPath()), reason);
    QCOMPARE(t.messages, QStringList{failed});
    QCOMPARE(t.d()->unsaved, -1);

    // Yes to "Save changes?" whose save fails keeps the window open.
    t.messages.clear();
    t.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.host.get()));
    // Yes to "Save changes?" runs the failing save, which adds its own error box.
    t.d()->OnCancel();
    QCOMPARE(t.messages, (QStringList{"Warning|Save changes?", failed}));
    QVERIFY(t.host->isVisible());

    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("the old report"));
    // Only the old report remains in the folder.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("report1.zrr")});
}

// The new report does not fit on the disk: the write stops part way (a file size limit stands in
// for a full disk, and holds for every user). The old report stays as it was and the user is told.
void tst_ReportCreator::failedReplaceKeepsTheOldReport()
{
    Designer t(0);
    t.canvas()->fileName = QStringLiteral("report1.zrr");
    const QString folder = t.storage->settings.imagesFolder;
    const QByteArray old("the old report");
    {
        QFile file(t.reportPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), qint64(old.size()));
    }
    t.drop(2, QPointF(100, 100));
    t.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.host.get()));

    // The soft file-size limit drops to 64 bytes. SIGXFSZ is ignored so that the oversized write
    // fails with "File too large" instead of ending the process.
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 64;
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Results are stored in locals and checked only after the limit and signal handler are put
    // back. A failed check returns at once and would otherwise leave them in force.
    t.d()->OnOk();
    const int savedFlag = t.d()->unsaved;
    const QStringList onSave = t.messages;
    t.messages.clear();
    // Yes to "Save changes?" whose save fails keeps the window open with its edits.
    t.d()->OnCancel();
    const bool stillOpen = t.host->isVisible();
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldHandler);

    QCOMPARE(savedFlag, -1);
    const QString failed =
        QStringLiteral("Error|Can't save report!\r\n%1\r\nFile too large").arg(duPathForMessage(t.reportPath()));
    QCOMPARE(onSave, QStringList{failed});
    QCOMPARE(t.messages, (QStringList{"Warning|Save changes?", failed}));
    QVERIFY(stillOpen);
    QFile file(t.reportPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
    // QDir::Hidden also lists hidden files, so no partly written file is left behind either.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report1.zrr")});
}

void tst_ReportCreator::saveCardTwice()
{
    Designer t(1);
    // One design already exists, so the first save appends at index 1 and sets cardIndex to 1. The
    // second save must replace index 1, not append again.
    t.collection->doc.cardDesigns = {QByteArray("first design")};
    t.drop(2, QPointF(50, 50));
    t.d()->OnOk();
    QCOMPARE(t.collection->doc.cardDesigns.size(), 2);
    QCOMPARE(t.d()->cardIndex, 1);
    QCOMPARE(t.d()->unsaved, 0);
    const QByteArray once = t.collection->doc.cardDesigns[1];

    t.drop(1001, QPointF(50, 100));
    t.d()->OnOk();
    QCOMPARE(t.collection->doc.cardDesigns.size(), 2);
    QCOMPARE(t.collection->doc.cardDesigns[0], QByteArray("first design"));
    QVERIFY(t.collection->doc.cardDesigns[1] != once);
    QDataStream in(t.collection->doc.cardDesigns[1]);
    CAppSettings settings;
    CReportPE other(t.collection.get(), &settings);
    QCOMPARE(other.load(in), 0);
    QCOMPARE(other.currentPage->items.size(), 2);
    // The collection is marked modified by the cards manager, not here.
    QVERIFY(t.messages.isEmpty());
}

void tst_ReportCreator::cardProperties_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QSizeF>("size");
    // Page size = dialog value × 1.18: the 200 x 150 page shows as 169 x 127, and 169 × 1.18 =
    // 199.42 and 100.5 × 1.18 = 118.59. Surrounding spaces are accepted. Text that is not a
    // number, zero, a negative value or 5000 leaves the page at 200 x 150.
    QTest::newRow("as shown") << "169" << "127" << QSizeF(199.42, 149.86);
    QTest::newRow("decimals") << "100.5" << " 50 " << QSizeF(118.59, 59.0);
    QTest::newRow("not a number") << "abc" << "127" << QSizeF(200, 150);
    QTest::newRow("zero") << "0" << "127" << QSizeF(200, 150);
    QTest::newRow("negative") << "169" << "-5" << QSizeF(200, 150);
    QTest::newRow("too large") << "5000" << "127" << QSizeF(200, 150);
}

void tst_ReportCreator::cardProperties()
{
    Designer t(1);
    t.page()->setPageSize(QSizeF(200, 150));
    QStringList shown;
    QFETCH(QString, width);
    QFETCH(QString, height);
    t.setCardProperties(width, height, &shown);
    // The dialog always opens with the current size, whatever is then typed.
    QCOMPARE(shown, (QStringList{"169", "127"}));
    QFETCH(QSizeF, size);
    QVERIFY2(qAbs(t.page()->width - size.width()) < 1e-6 && qAbs(t.page()->height - size.height()) < 1e-6,
             qPrintable(QStringLiteral("%1 x %2").arg(t.page()->width).arg(t.page()->height)));
}

void tst_ReportCreator::reportProperties()
{
    Designer t(0);
    t.canvas()->reportName = QStringLiteral("Old name");
    QStringList shown;
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        auto* win = qobject_cast<CPaperSizeDlgWin*>(dialog);
        if (!win)
            return 0;
        shown << win->dlg->nameEdit->text() << win->dlg->widthEdit->text() << win->dlg->heightEdit->text()
              << win->dlg->paperCombo->currentText();
        win->dlg->nameEdit->setText(QStringLiteral("New name"));
        win->dlg->OnOk();
        return 0;
    };
    t.d()->OnProperties();
    // The A4 page of 840 x 1188 shows as 210 x 297 in the dialog. Confirming maps those back to
    // 840 and 1188.
    QCOMPARE(shown.mid(0, 3).join(QLatin1Char('|')), QStringLiteral("Old name|210.00|297.00"));
    QVERIFY2(shown.at(3).startsWith(QStringLiteral("A4")), qPrintable(shown.at(3)));
    QCOMPARE(t.canvas()->reportName, QStringLiteral("New name"));
    // The page's 8.27 x 11.69 inches were recognised as A4, which the dialog shows in its own
    // millimetres; confirmed, the page is A4 again.
    QVERIFY2(qAbs(t.page()->width - 840) < 0.01 && qAbs(t.page()->height - 1188) < 0.01,
             qPrintable(QStringLiteral("%1 x %2").arg(t.page()->width).arg(t.page()->height)));

    // The card background chosen in the colour dialog reaches the page only on Ok.
    Designer c(1);
    c.page()->setPageSize(QSizeF(200, 150));
    QStringList folders;
    QList<QRect> buttons;
    bool applicationModal = false;
    QColor colourWhileOpen;
    QColor chosen;
    bool confirm = false;
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        if (auto* colours = qobject_cast<CColorDialog*>(dialog)) {
            // The colour dialog opens on resourcesFolder + "cards/" and must be application-modal.
            folders << colours->imageFolder;
            applicationModal = colours->windowModality() == Qt::ApplicationModal;
            colours->slotSetColor(QColor(10, 200, 30));
            colours->okButton->click();
            chosen = colours->ground.color;
            return 0;
        }
        auto* win = qobject_cast<CPaperSizeDlgWin*>(dialog);
        if (!win)
            return 0;
        // The "Set Background" button in the size dialog opens the colour dialog. Its geometry is
        // recorded and it is clicked once.
        for (QPushButton* b : win->findChildren<QPushButton*>()) {
            if (b->text() != QStringLiteral("Set Background"))
                continue;
            buttons << b->geometry();
            b->click();
        }
        // Read while the size dialog is still open, to show the chosen colour is not applied yet.
        colourWhileOpen = c.page()->bgColor;
        if (confirm)
            win->dlg->OnOk();
        else
            win->dlg->OnCancel();
        return 0;
    };
    // Cancelled: the choice is remembered, the page keeps its background and size.
    c.d()->OnProperties();
    QCOMPARE(buttons, QList<QRect>{QRect(10, 130, 120, 20)});
    QCOMPARE(folders, QStringList{c.settings.resourcesFolder + QStringLiteral("cards/")});
    QVERIFY(applicationModal);
    // A cancelled size dialog still remembers the background mode chosen in the colour dialog, but
    // the page keeps its white background and 200 width.
    QVERIFY(c.d()->backgroundMode != 255);
    QCOMPARE(c.page()->bgColor, QColor(255, 255, 255));
    QCOMPARE(c.page()->width, 200.0);
    // Confirmed: the remembered background and the shown size (169 x 127 back) are applied.
    confirm = true;
    c.d()->OnProperties();
    QCOMPARE(colourWhileOpen, QColor(255, 255, 255));
    QCOMPARE(c.page()->bgColor, chosen);
    QVERIFY(qAbs(chosen.green() - 200) <= 2 && qAbs(chosen.blue() - 30) <= 2);
    // On Ok the page takes the remembered colour and mode. Its width becomes 169 × 1.18 = 199.42,
    // since the dialog shows the rounded 169.
    QCOMPARE(int(c.page()->bgMode), int(c.d()->backgroundMode));
    QVERIFY(qAbs(c.page()->width - 199.42) < 1e-6);
}

void tst_ReportCreator::closing()
{
    // Right after opening, Close asks; No closes without saving.
    Designer t(0);
    t.canvas()->fileName = QStringLiteral("report1.zrr");
    t.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.host.get()));
    // answer -1 answers No: the window closes and no report file appears.
    t.answer = -1;
    t.d()->OnCancel();
    QCOMPARE(t.messages, QStringList{QStringLiteral("Warning|Save changes?")});
    QVERIFY(!t.host->isVisible());
    QVERIFY(!QFile::exists(t.reportPath()));

    // Yes saves, then closes.
    t.messages.clear();
    t.answer = 0;
    // answer 0 answers Yes: the report is written, then the window closes.
    t.host->show();
    t.d()->OnCancel();
    QCOMPARE(t.messages, QStringList{QStringLiteral("Warning|Save changes?")});
    QVERIFY(QFile::exists(t.reportPath()));
    QVERIFY(!t.host->isVisible());

    // Saved and not edited since: Close asks nothing.
    t.messages.clear();
    t.host->show();
    // A save just before Close leaves nothing to ask about.
    t.d()->OnOk();
    t.d()->OnCancel();
    QVERIFY(t.messages.isEmpty());
    QVERIFY(!t.host->isVisible());
}

void tst_ReportCreator::editsAfterSaveAreAskedFor_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("edit");
    QTest::newRow("property grid") << 0 << "property grid";
    QTest::newRow("frame dragged on the canvas") << 0 << "drag";
    QTest::newRow("frame deleted") << 0 << "delete";
    QTest::newRow("element dropped") << 0 << "drop";
    QTest::newRow("frame sent to the back") << 0 << "back";
    QTest::newRow("page added") << 0 << "page";
    QTest::newRow("grid switched off") << 0 << "grid";
    QTest::newRow("card: property grid") << 1 << "property grid";
    QTest::newRow("card: frame dragged on the canvas") << 1 << "drag";
}

// Save, edit, Close: the question comes; No leaves what was saved, Yes stores the edit.
void tst_ReportCreator::editsAfterSaveAreAskedFor()
{
    QFETCH(int, mode);
    QFETCH(QString, edit);

    Designer t(mode);
    t.canvas()->fileName = QStringLiteral("report1.zrr");
    // Starts from an empty page, so the two drops below make the whole saved document.
    t.d()->init();
    t.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.host.get()));
    CREPageItem* first = t.drop(2, QPointF(100, 100)).first();
    t.drop(6, QPointF(100, 300));
    t.d()->OnOk();
    QVERIFY(t.messages.isEmpty());
    // Card mode stores the design as card 0 in the collection; report mode reads the report file.
    auto stored = [&] {
        if (mode == CReportCreator::CardMode)
            return t.collection->doc.cardDesigns.value(0);
        QFile file(t.reportPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    auto current = [&] {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        t.canvas()->save(out);
        return bytes;
    };
    const QByteArray saved = stored();
    QVERIFY(!saved.isEmpty());
    // The stored bytes must equal the canvas's own serialisation, so any later edit shows as a
    // byte difference.
    QCOMPARE(current(), saved);

    auto select = [&](CREPageItem* frame) {
        t.page()->unselectAll();
        frame->selected = true;
        emit t.canvas()->selectionChanged();
    };
    if (edit == QLatin1String("property grid")) {
        select(first);
        // Alignment of the value: centred.
        t.d()->propertiesGrid->rows().at(2)->combo->setCurrentIndex(1);
        QCOMPARE(first->child->alignment, int(Qt::AlignHCenter));
    } else if (edit == QLatin1String("drag")) {
        const QTransform view = t.canvas()->calcDocViewTransform();
        const QPoint from = view.map(first->getShapeBoundRect().center()).toPoint();
        const QPoint to = from + QPoint(40, 30);
        QWidget* viewport = t.canvas()->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
        // Two moves with the left button held carry the frame 40 to the right and 30 down before
        // release.
        for (const QPoint& p : {(from + to) / 2, to}) {
            QMouseEvent move(QEvent::MouseMove, p, viewport->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
    } else if (edit == QLatin1String("delete")) {
        select(first);
        t.d()->OnDelete();
        QCOMPARE(t.page()->items.size(), 1);
    } else if (edit == QLatin1String("drop")) {
        t.drop(1001, QPointF(300, 500));
    } else if (edit == QLatin1String("back")) {
        // The last item is the Price frame. Sending it to the back moves it to the start, so the
        // Title frame becomes last.
        select(t.page()->items.last());
        t.d()->backButton->click();
        QCOMPARE(t.page()->items.last(), first);
    } else if (edit == QLatin1String("page")) {
        t.d()->OnAddPage();
        QCOMPARE(t.canvas()->sequences.first()->pages.size(), 2);
    } else if (edit == QLatin1String("grid")) {
        t.d()->gridButton->click();
    }
    const QByteArray edited = current();
    QVERIFY2(edited != saved, "the edit changes the document");

    t.messages.clear();
    t.answer = -1;
    t.d()->OnCancel();
    QCOMPARE(t.messages, QStringList{QStringLiteral("Warning|Save changes?")});
    QVERIFY(!t.host->isVisible());
    // After No, the stored document is still the earlier save.
    QCOMPARE(stored(), saved);

    t.messages.clear();
    t.answer = 0;
    t.host->show();
    t.d()->OnCancel();
    QCOMPARE(t.messages, QStringList{QStringLiteral("Warning|Save changes?")});
    QVERIFY(!t.host->isVisible());
    const QByteArray written = stored();
    QCOMPARE(written, edited);
    if (mode == CReportCreator::CardMode)
        QCOMPARE(t.collection->doc.cardDesigns.size(), 1);
    // The report reader reads back the edited document.
    CAppSettings settings;
    // A new reader must load the edited bytes and save them back unchanged.
    CReportPE reread(t.collection.get(), &settings);
    QDataStream in(written);
    QCOMPARE(reread.load(in), 0);
    QByteArray again;
    QDataStream out(&again, QIODevice::WriteOnly);
    QCOMPARE(reread.save(out), 0);
    QCOMPARE(again, written);
    if (edit == QLatin1String("property grid"))
        QCOMPARE(reread.currentPage->items.first()->child->alignment, int(Qt::AlignHCenter));

    // Nothing edited since that save: no question.
    t.messages.clear();
    t.host->show();
    t.d()->OnCancel();
    QVERIFY(t.messages.isEmpty());
    QVERIFY(!t.host->isVisible());
}

void tst_ReportCreator::screenshots()
{
    // Runs only when the environment variable names a folder for the pictures.
    const QString folder = qEnvironmentVariable("ZR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("set ZR_SCREENSHOT_DIR to write the designer's pictures");

    Designer t(0);
    t.canvas()->reportName = QStringLiteral("Shelf list");
    t.canvas()->fileName = QStringLiteral("shelf.zrr");
    t.canvas()->addBlock(QSizeF(600, 300), QStringLiteral("Item row"));
    t.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.host.get()));
    // init rebuilds the tiles after the block above is added.
    t.d()->init();
    t.d()->elementTree->topLevelItem(0)->setExpanded(true);
    t.drop(2, QPointF(60, 80), true);
    t.drop(6, QPointF(60, 200), true);
    t.drop(1000, QPointF(600, 1100));
    CREPageItem* text = t.drop(2000, QPointF(60, 320)).first();
    text->child->text = QStringLiteral("Books on the second shelf");
    resizeFrame(text, QSizeF(300, 30));
    const QString picture = t.folders.path(QStringLiteral("cover.png"));
    QImage cover(160, 220, QImage::Format_RGB32);
    cover.fill(QColor(70, 110, 170));
    QVERIFY(cover.save(picture));
    CModalSeam::hooks().openFile = [&](QWidget*, const QString&, const QString&, const QString&) { return picture; };
    CREPageItem* coverItem = t.drop(2001, QPointF(520, 80)).first();
    CREPageItem* code = t.drop(2002, QPointF(520, 420)).first();
    code->child->text = QStringLiteral("https://example.org/shelf/2");
    resizeFrame(code, QSizeF(160, 160));
    // A selected picture frame makes the property grid show its rows in the picture.
    coverItem->selected = true;
    emit t.canvas()->selectionChanged();
    t.d()->elementTree->setCurrentItem(t.row(2));
    QTest::qWait(100);
    QVERIFY(t.host->grab().save(folder + QStringLiteral("/issue67-report.png")));

    Designer c(1);
    c.page()->setPageSize(QSizeF(400, 250));
    c.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(c.host.get()));
    c.d()->init();
    // The card canvas is set to its normal zoom before the picture is taken.
    c.canvas()->OnZoomNormal();
    c.drop(2, QPointF(20, 40), true);
    c.drop(4, QPointF(260, 20));
    c.drop(5, QPointF(20, 120));
    c.page()->items.first()->selected = true;
    emit c.canvas()->selectionChanged();
    QTest::qWait(100);
    QVERIFY(c.host->grab().save(folder + QStringLiteral("/issue67-card.png")));
}

QTEST_MAIN(tst_ReportCreator)
#include "tst_reportcreator.moc"
