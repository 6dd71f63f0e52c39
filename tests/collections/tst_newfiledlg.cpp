/*
 * Checks the new-collection window CNewFileDlgWin in its three modes, 0 for a new collection of a
 * chosen type, 1 for one from template bytes and 2 for only a name and folder: the layout of each
 * mode, the type and icon lists, the proposed file name, the checks of validateDB and their
 * messages, what Create writes into the caller's CDataFile, the folder chooser, custom icons and
 * the template's picture. Each test opens a window through open(), which sets the folder field to
 * a fresh target folder and, outside mode 2, empties the file name field. Info boxes reach
 * messages as "title|text" through the modal seam's exec hook. cleanup sets the decode budget back
 * to CStorage::maxDecodedPixels, since unreadableCustomIconIsNamed lowers it, and then resets the
 * hooks.
 */
#include "appsettings.h"
#include "chosenpicturerows.h"
#include "datafile.h"
#include "infodlg.h"
#include "modalseam.h"
#include "newfiledlg.h"
#include "permissionsenforced.h"
#include "picturefiles.h"
#include "predefinedtypes.h"
#include "storage.h"
#include "testfolders.h"

#include <QBuffer>
#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

QString resourceImages()
{
    // The shipped pictures folder, taken from ZR_RESOURCES_DIR and ending in "/".
    return qEnvironmentVariable("ZR_RESOURCES_DIR") + QStringLiteral("/images/");
}

// Creates the entries under root: a name ending in "/" is a folder, any other an empty file.
void makeEntries(const QString& root, const QStringList& entries)
{
    for (const QString& entry : entries) {
        if (entry.endsWith(QLatin1Char('/'))) {
            // mkpath also makes intermediate folders, as in "other/untitled/".
            QDir().mkpath(root + QLatin1Char('/') + entry);
        } else {
            QFile f(root + QLatin1Char('/') + entry);
            // Opening for writing creates the empty file; its folder must already exist, so an
            // entry such as "x\\mycollection.zr" only works where the backslash is part of the
            // name.
            f.open(QIODevice::WriteOnly);
        }
    }
}

QStringList entriesOf(const QString& folder)
{
    // Hidden entries are included, so a dot-named probe file left behind would show; sorting by
    // name keeps before and after lists comparable.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QStringList labelsOf(const QListWidget* list)
{
    QStringList labels;
    for (int i = 0; i < list->count(); ++i)
        labels << list->item(i)->text();
    return labels;
}

// Both ends included: numbered("Watch ", 1, 8) gives "Watch 1" to "Watch 8".
QStringList numbered(const QString& prefix, int from, int to)
{
    QStringList labels;
    for (int n = from; n <= to; ++n)
        labels << prefix + QString::number(n);
    return labels;
}

QImage iconImage(const QListWidgetItem* item)
{
    // Renders the icon at 96x96 and in ARGB32, so pixels and alpha can be compared directly.
    return item->icon().pixmap(96, 96).toImage().convertToFormat(QImage::Format_ARGB32);
}

// A picture as an icon shows it: through a pixmap, which rounds half-transparent pixels.
QImage asShown(const QImage& picture)
{
    return QPixmap::fromImage(picture).toImage().convertToFormat(QImage::Format_ARGB32);
}

QByteArray savedBytes(CDataFile& doc)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_4_8);
    // An empty array when saving fails, so a failed save never compares equal to real bytes.
    if (!doc.save(out, QString(), QString(), false, true))
        return QByteArray();
    return bytes;
}

QImage solidPicture(int w, int h, QColor colour)
{
    QImage picture(w, h, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

// A template collection file: a small Books collection with the given picture and preview count.
QByteArray templateFile(const QImage& picture, int previewCount)
{
    CDataFile doc(nullptr, nullptr, false);
    // Type 15 with an empty icon; the picture and the preview count are then set by hand.
    CPredefinedTypes::constructBaseFile(&doc, QStringLiteral("Template"), QIcon(), 15, resourceImages());
    doc.doc.picture = picture;
    // quint8 keeps only the low eight bits, which is enough for the counts 1 to 3 used here.
    doc.doc.imagesPerItem = quint8(previewCount);
    return savedBytes(doc);
}

} // namespace

class TestNewFileDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void modesShowTheirControls_data();
    void modesShowTheirControls();
    void typeBoxListsEveryTypeAndStartsWithItsIcons();
    void proposedName_data();
    void proposedName();
    void checks_data();
    void checks();
    void unwritableParentIsRefused();
    void createBuildsTheChosenType();
    void callerCollectionKeptUnlessCreateSucceeds_data();
    void callerCollectionKeptUnlessCreateSucceeds();
    void keysDoNotEndTheWindow();
    void browseSetsTheFolder_data();
    void browseSetsTheFolder();
    void typeIcons_data();
    void typeIcons();
    void typeWithoutIconsGivesDefaultPicture();
    void customIcon();
    void unreadableCustomIconIsNamed_data();
    void unreadableCustomIconIsNamed();
    void customIconIsUpright_data();
    void customIconIsUpright();
    void templatePictureAndShowAll_data();
    void templatePictureAndShowAll();

private:
    std::unique_ptr<CNewFileDlgWin> open(int mode, QByteArray* bytes = nullptr);

    std::unique_ptr<ZRTest::TestFolders> folders;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<CDataFile> doc;
    QString target; // the folder the new collection goes into, with its trailing separator
    QStringList messages;
};

void TestNewFileDlg::init()
{
    folders.reset(new ZRTest::TestFolders);
    // Stops at once if the test root could not be made.
    QVERIFY(folders->isValid());
    settings.reset(new CAppSettings);
    doc.reset(new CDataFile(nullptr, settings.get(), false));
    // Kept with its trailing separator, so paths can be joined as target + "album.zr/album.zr".
    target = folders->path(QStringLiteral("target/"));
    QVERIFY(QDir().mkpath(target));
    messages.clear();
    CModalSeam::hooks().exec = [this](QDialog* dialog) {
        if (auto* box = qobject_cast<CInfoDlgWin*>(dialog))
            messages << box->windowTitle() + QLatin1Char('|') + box->infoDlg->textLabel->text();
        return 0;
    };
}

void TestNewFileDlg::cleanup()
{
    CStorage::setDecodeBudget(CStorage::maxDecodedPixels);
    CModalSeam::resetHooks();
    doc.reset();
    settings.reset();
    folders.reset();
}

std::unique_ptr<CNewFileDlgWin> TestNewFileDlg::open(int mode, QByteArray* bytes)
{
    // No parent: the returned unique_ptr alone owns the window; the template bytes are passed only
    // for mode 1.
    std::unique_ptr<CNewFileDlgWin> win(new CNewFileDlgWin(doc.get(), settings.get(), nullptr, mode, bytes));
    win->newFileDlg->folderEdit->setText(target);
    // Outside mode 2 the name field starts empty, so tests see only what they type or what
    // initDBName proposes.
    if (mode != 2)
        win->newFileDlg->fileNameEdit->clear();
    return win;
}

void TestNewFileDlg::modesShowTheirControls_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("height");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("labels");

    const QStringList top = {"Choose database location", "Enter Collection Name"};
    const QStringList lower = {"Images for preview:", "Preview quality:", "Choose Icon"};
    // Modes 0 and 1 are 580 high, mode 2 only 150, where just the quality box remains of the
    // optional controls.
    QTest::newRow("new collection") << 0 << 580
                                    << QStringList{"type", "icons", "custom", "previews", "quality"}
                                    << top + QStringList{"Select Collection Type"} + lower;
    QTest::newRow("from a template") << 1 << 580
                                     << QStringList{"icons", "custom", "showall", "previews", "quality"}
                                     << top + lower;
    QTest::newRow("name and folder") << 2 << 150 << QStringList{"quality"} << top;
}

void TestNewFileDlg::modesShowTheirControls()
{
    QFETCH(int, mode);
    QFETCH(int, height);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, labels);

    // Used only in mode 1; other modes get a null pointer.
    QByteArray bytes = templateFile(solidPicture(96, 96, Qt::red), 1);
    auto win = open(mode, mode == 1 ? &bytes : nullptr);
    CNewFileDlg* dlg = win->newFileDlg;

    QCOMPARE(win->windowTitle(), QStringLiteral("New Collection"));
    QCOMPARE(win->size(), QSize(800, height));
    // Minimum equal to maximum: the size is fixed.
    QCOMPARE(win->minimumSize(), win->maximumSize());
    QVERIFY(!(win->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(win->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(dlg->size(), QSize(800, height));

    // Both buttons sit 30 px above the bottom, at y = 550 for a height of 580 or 120 for 150.
    QCOMPARE(dlg->createButton->geometry(), QRect(410, height - 30, 80, 20));
    QCOMPARE(dlg->cancelButton->geometry(), QRect(210, height - 30, 80, 20));
    QCOMPARE(dlg->createButton->text(), QStringLiteral("Create"));
    QCOMPARE(dlg->cancelButton->text(), QStringLiteral("Cancel"));
    QVERIFY(dlg->createButton->isVisibleTo(win.get()));
    QVERIFY(dlg->cancelButton->isVisibleTo(win.get()));
    QCOMPARE(dlg->firstPage->geometry(), QRect(16, 15, 768, 540));

    // Always there: location and names.
    QCOMPARE(dlg->fileNameEdit->geometry(), QRect(0, 20, 200, 22));
    QCOMPARE(dlg->folderEdit->geometry(), QRect(210, 20, 500, 22));
    QVERIFY(dlg->folderEdit->isReadOnly());
    QCOMPARE(dlg->browseButton->geometry(), QRect(720, 20, 40, 20));
    QCOMPARE(dlg->collectionNameEdit->geometry(), QRect(0, 70, 760, 22));
    for (QWidget* w : QList<QWidget*>{dlg->fileNameEdit, dlg->folderEdit, dlg->browseButton, dlg->collectionNameEdit})
        QVERIFY(w->isVisibleTo(win.get()));

    const QList<QPair<QString, QWidget*>> optional = {{"type", dlg->typeBox},
                                                      {"icons", dlg->iconList},
                                                      {"custom", dlg->customIconButton},
                                                      {"showall", dlg->showAllButton},
                                                      {"previews", dlg->previewImagesBox},
                                                      {"quality", dlg->previewQualityBox}};
    // Each optional control must be visible exactly when its key is listed for the mode.
    for (const auto& entry : optional)
        QVERIFY2(entry.second->isVisibleTo(win.get()) == shown.contains(entry.first), qPrintable(entry.first));
    QCOMPARE(dlg->typeBox->geometry(), QRect(0, 115, 200, 22));
    QCOMPARE(dlg->iconList->geometry(), QRect(0, 163, 760, 300));
    QCOMPARE(dlg->customIconButton->geometry(), QRect(0, 490, 180, 20));
    QCOMPARE(dlg->showAllButton->geometry(), QRect(190, 490, 180, 20));
    QCOMPARE(dlg->previewImagesBox->geometry(), QRect(710, 470, 50, 22));
    // The quality box ends where the preview count box ends and is wide enough for every entry;
    // its caption stays just left of it.
    const QRect quality = dlg->previewQualityBox->geometry();
    // 759 is also the right edge of the preview count box: 710 + 50 - 1.
    QCOMPARE(quality.right(), 759);
    QCOMPARE(quality.top(), 500);
    QCOMPARE(quality.height(), 22);
    QVERIFY(quality.width() >= 75);
    // Asks the style for the box's text area at its actual size, so the check below holds for
    // whatever style the run uses.
    QStyleOptionComboBox boxOption;
    boxOption.initFrom(dlg->previewQualityBox);
    boxOption.rect = QRect(QPoint(0, 0), quality.size());
    const QRect textRoom = dlg->previewQualityBox->style()->subControlRect(
        QStyle::CC_ComboBox, &boxOption, QStyle::SC_ComboBoxEditField, dlg->previewQualityBox);
    const QFontMetrics boxMetrics(dlg->previewQualityBox->font());
    for (int i = 0; i < dlg->previewQualityBox->count(); ++i)
        QVERIFY2(boxMetrics.horizontalAdvance(dlg->previewQualityBox->itemText(i)) <= textRoom.width(),
                 qPrintable(dlg->previewQualityBox->itemText(i)));

    QStringList painted;
    for (const CNewFileDlg::sPaintedLabel& label : dlg->paintedLabels())
        painted << label.text;
    QCOMPARE(painted, labels);
    for (const CNewFileDlg::sPaintedLabel& label : dlg->paintedLabels()) {
        if (label.text == QLatin1String("Preview quality:"))
            QCOMPARE(label.rect.right() + 5, dlg->firstPage->x() + quality.left() - 1);
    }
    // Before any Create the result is -1 and no path is set.
    QCOMPARE(dlg->resultCode, -1);
    QVERIFY(dlg->newCollectionPath.isEmpty());
}

void TestNewFileDlg::typeBoxListsEveryTypeAndStartsWithItsIcons()
{
    auto win = open(0);
    CNewFileDlg* dlg = win->newFileDlg;
    const QList<CPredefinedTypes::sColTypeNames> types = CPredefinedTypes::typeList();
    // Every one of the 45 types, in typeList order, each with its id as item data.
    QCOMPARE(dlg->typeBox->count(), 45);
    for (int i = 0; i < types.size(); ++i) {
        QCOMPARE(dlg->typeBox->itemText(i), types.at(i).name);
        QCOMPARE(dlg->typeBox->itemData(i).toInt(), types.at(i).id);
    }
    QCOMPARE(dlg->typeBox->currentIndex(), 0);
    QCOMPARE(dlg->typeBox->currentText(), QStringLiteral("Empty Template"));
    // The first type shows 182 icons, labelled "Empty Template 1" to "Empty Template 182", with
    // the first selected.
    QCOMPARE(labelsOf(dlg->iconList), numbered(QStringLiteral("Empty Template "), 1, 182));
    QCOMPARE(dlg->iconList->currentRow(), 0);
    QCOMPARE(dlg->iconList->iconSize(), QSize(96, 96));
    QCOMPARE(dlg->iconList->viewMode(), QListView::IconMode);

    QCOMPARE(dlg->previewImagesBox->currentText(), QStringLiteral("1"));
    QCOMPARE(dlg->previewImagesBox->count(), 3);
    QCOMPARE(dlg->previewQualityBox->currentText(), QStringLiteral("Medium"));
    // Each quality entry carries its picture size, from 256x256 to 512x512.
    QCOMPARE(dlg->previewQualityBox->itemData(0).toSize(), QSize(256, 256));
    QCOMPARE(dlg->previewQualityBox->itemData(1).toSize(), QSize(384, 384));
    QCOMPARE(dlg->previewQualityBox->itemData(2).toSize(), QSize(512, 512));

    // The default documents folder is made and offered until the caller sets its own.
    const QString documents = CAppSettings::getDefaultDocFolder(QString());
    // Built without open(), so the folder field keeps the window's own default.
    CNewFileDlgWin fresh(doc.get(), settings.get(), nullptr, 0, nullptr);
    QCOMPARE(fresh.newFileDlg->folderEdit->text(), documents);
    // Offering the documents folder also creates it.
    QVERIFY(QFileInfo(documents).isDir());
}

void TestNewFileDlg::proposedName_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("folderSuffix");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty folder") << QStringList() << 0 << "" << "" << "mycollection";
    // The name counts as taken when "<name>.zr" exists, as a folder or as a file.
    QTest::newRow("collection folder taken") << QStringList{"mycollection.zr/"} << 0 << "" << "" << "mycollection1";
    QTest::newRow("collection file taken") << QStringList{"mycollection.zr"} << 1 << "" << "" << "mycollection1";
    QTest::newRow("numbered taken with extension")
        << QStringList{"mycollection.zr/", "mycollection1.zr/"} << 0 << "" << "" << "mycollection2";
    // For a numbered candidate even a bare "mycollection1" counts as taken, while for the base
    // name a plain folder does not.
    QTest::newRow("numbered taken without extension")
        << QStringList{"mycollection.zr/", "mycollection1"} << 0 << "" << "" << "mycollection2";
    QTest::newRow("only a plain folder of that name") << QStringList{"mycollection/"} << 0 << "" << ""
                                                      << "mycollection";
    // Modes 0 and 1 keep a name already typed; only mode 2 numbers it when taken.
    QTest::newRow("typed name kept though taken") << QStringList{"album.zr/"} << 0 << "" << "album" << "album";
    QTest::newRow("typed name kept in template mode") << QStringList{"album.zr/"} << 1 << "" << "album" << "album";
    QTest::newRow("given name numbered when taken") << QStringList{"album.zr/"} << 2 << "" << "album" << "album1";
    QTest::newRow("given name kept when free") << QStringList{"other.zr/"} << 2 << "" << "album" << "album";
    // The folder text "…/x\" is used as it stands, so the taken path is the file "x\mycollection.zr".
    QTest::newRow("folder ending in backslash") << QStringList{"x\\mycollection.zr"} << 0 << "x\\" << ""
                                                << "mycollection1";
}

void TestNewFileDlg::proposedName()
{
    QFETCH(QStringList, entries);
    QFETCH(int, mode);
    QFETCH(QString, folderSuffix);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    makeEntries(target, entries);
    auto win = open(mode);
    CNewFileDlg* dlg = win->newFileDlg;
    // The suffix is appended without a separator, so "x\\" becomes part of the folder text.
    dlg->folderEdit->setText(target + folderSuffix);
    dlg->fileNameEdit->setText(typed);
    // Proposes the name only now, after the folder and any typed name are set.
    dlg->initDBName();
    QCOMPARE(dlg->fileNameEdit->text(), expected);
}

void TestNewFileDlg::checks_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message"); // empty: the check passes
    QTest::addColumn<QString>("path");    // relative to the target folder

    const QString wrongFile = QStringLiteral("Wrong database file name!");
    const QString wrongTitle = QStringLiteral("Wrong collection name!");
    const QString exists = QStringLiteral("Files or folders for new collection already exists!\r\nUse another file name!");
    const QString protectedText =
        QStringLiteral("Bad DB name or destination folder is write-protected!\r\nUse another file name!");
    const QStringList none;

    QTest::newRow("plain name") << 0 << none << "album" << "Albums" << "" << "album.zr/album.zr";
    QTest::newRow("name with extension") << 0 << none << "album.zr" << "Albums" << "" << "album.zr/album.zr";
    // Only a lower-case ".zr" is taken as the extension; "album.ZR" gets ".zr" appended.
    QTest::newRow("capital extension is not ours") << 1 << none << "album.ZR" << "Albums" << ""
                                                   << "album.ZR.zr/album.ZR.zr";
    QTest::newRow("tabs make a title") << 0 << none << "album" << "\t\t" << "" << "album.zr/album.zr";
    // In mode 0 ".." is accepted and becomes "...zr", whereas mode 2 refuses it.
    QTest::newRow("dots make a name here") << 0 << none << ".." << "Albums" << "" << "...zr/...zr";
    QTest::newRow("slash into an existing subfolder") << 0 << QStringList{"a/"} << "a/b" << "Albums" << ""
                                                      << "a/b.zr/a/b.zr";
    QTest::newRow("empty file name") << 0 << none << "" << "Albums" << wrongFile << "";
    // Both the name and the title are wrong here, yet only the first message appears.
    QTest::newRow("only the first failure") << 0 << QStringList{".zr/"} << "" << "   " << wrongFile << "";
    QTest::newRow("title of spaces") << 0 << none << "album" << "   " << wrongTitle << "";
    QTest::newRow("existing empty collection folder") << 0 << QStringList{"album.zr/"} << "album" << "Albums"
                                                      << exists << "";
    QTest::newRow("existing file in its place") << 1 << QStringList{"album.zr"} << "album" << "Albums" << exists
                                                << "";
    // A name leading into a folder that does not exist is refused with the write-protected
    // message.
    QTest::newRow("slash into a missing subfolder") << 0 << none << "a/b" << "Albums" << protectedText << "";
    QTest::newRow("given plain name") << 2 << none << "album" << "Albums" << "" << "album.zr/album.zr";
    // In mode 2 any separator in the name is refused, even one leading into an existing folder.
    QTest::newRow("given name with slash") << 2 << QStringList{"a/"} << "a/b" << "Albums" << wrongFile << "";
    QTest::newRow("given name with backslash") << 2 << none << "a\\b" << "Albums" << wrongFile << "";
    QTest::newRow("given name with a control character") << 2 << none << "al\nbum" << "Albums" << wrongFile << "";
    QTest::newRow("given name dot") << 2 << none << "." << "Albums" << wrongFile << "";
    QTest::newRow("given name dots") << 2 << none << ".." << "Albums" << wrongFile << "";
}

void TestNewFileDlg::checks()
{
    QFETCH(int, mode);
    QFETCH(QStringList, entries);
    QFETCH(QString, fileName);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, path);

    makeEntries(target, entries);
    // Taken before the window exists, so anything validateDB leaves in the target folder shows up.
    const QStringList before = entriesOf(target);
    auto win = open(mode);
    CNewFileDlg* dlg = win->newFileDlg;
    dlg->fileNameEdit->setText(fileName);
    dlg->collectionNameEdit->setText(title);

    // validateDB is called directly, without Create, so nothing beyond the check runs.
    const bool passed = dlg->validateDB();
    QCOMPARE(entriesOf(target), before); // no probe left behind, nothing created
    if (message.isEmpty()) {
        QVERIFY2(passed, qPrintable(messages.join(QLatin1Char('\n'))));
        QVERIFY(messages.isEmpty());
        QCOMPARE(dlg->newCollectionPath, target + path);
        // Worked: "a/b" becomes "a/b.zr" (6 characters); the path "a/b.zr/a/b.zr" (13) minus 6
        // leaves "a/b.zr/", the folder the field must now show.
        const QString fullName = fileName.endsWith(QLatin1String(".zr")) ? fileName : fileName + QStringLiteral(".zr");
        const QString collectionFolder = target + path.left(path.size() - fullName.size());
        // Mode 2 leaves the folder field at the target; other modes move it into the new
        // collection folder.
        QCOMPARE(dlg->folderEdit->text(), mode == 2 ? target : collectionFolder);
    } else {
        QVERIFY(!passed);
        QCOMPARE(messages, QStringList{QStringLiteral("Error|") + message});
        QVERIFY(dlg->newCollectionPath.isEmpty());
        // A refused check changes neither field.
        QCOMPARE(dlg->folderEdit->text(), target);
        QCOMPARE(dlg->fileNameEdit->text(), fileName);
    }
}

void TestNewFileDlg::unwritableParentIsRefused()
{
    auto win = open(0);
    CNewFileDlg* dlg = win->newFileDlg;
    dlg->fileNameEdit->setText(QStringLiteral("album"));
    dlg->collectionNameEdit->setText(QStringLiteral("Albums"));
    // Read and enter only, so nothing can be created in the folder.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    bool passed = true;
    {
        ZRTest::PermissionsEnforced enforced;
        // Where folder permissions are ignored, write rights are given back before skipping, so
        // the folder can still be removed.
        if (!enforced.active()) {
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QSKIP("running with rights that ignore folder permissions");
        }
        passed = dlg->validateDB();
    }
    // Rights are given back before any assertion, so a failing check still leaves a removable
    // folder.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!passed);
    QCOMPARE(messages, QStringList{QStringLiteral(
                           "Error|Bad DB name or destination folder is write-protected!\r\nUse another file name!")});
    QVERIFY(entriesOf(target).isEmpty());
}

void TestNewFileDlg::createBuildsTheChosenType()
{
    auto win = open(0);
    CNewFileDlg* dlg = win->newFileDlg;
    // In the empty target this proposes "mycollection".
    dlg->initDBName();
    // The Coins entry; the expected file below is built with type 22.
    dlg->typeBox->setCurrentIndex(dlg->typeBox->findText(QStringLiteral("Coins")));
    // The third icon, whose picture the built collection must carry.
    dlg->iconList->setCurrentRow(2);
    dlg->collectionNameEdit->setText(QStringLiteral("My coins"));
    const QIcon chosen = dlg->iconList->currentItem()->icon();

    dlg->OnOk();
    QVERIFY(messages.isEmpty());
    QCOMPARE(dlg->resultCode, 0);
    QCOMPARE(dlg->newCollectionPath, target + QStringLiteral("mycollection.zr/mycollection.zr"));
    QCOMPARE(dlg->folderEdit->text(), target + QStringLiteral("mycollection.zr/"));
    QVERIFY(entriesOf(target).isEmpty()); // the caller writes the files

    CDataFile expected(nullptr, settings.get(), false);
    CPredefinedTypes::constructBaseFile(&expected, QStringLiteral("My coins"), chosen, 22, resourceImages());
    QCOMPARE(doc->doc.typeId, 22);
    QCOMPARE(doc->doc.title, QStringLiteral("My coins"));
    QVERIFY(!doc->doc.uniqueId.isEmpty());
    // The unique id and the template's last change differ between two builds, so they are copied
    // over; the byte comparison then checks everything else against constructBaseFile with the
    // chosen icon.
    expected.doc.uniqueId = doc->doc.uniqueId;
    expected.doc.templateItem->lastChange = doc->doc.templateItem->lastChange;
    QCOMPARE(savedBytes(*doc), savedBytes(expected));
}

void TestNewFileDlg::callerCollectionKeptUnlessCreateSucceeds_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("resultCode");

    QTest::newRow("refused Create, then Cancel") << 0 << "refuse" << -1;
    QTest::newRow("refused Create in template mode, then closing") << 1 << "refuse-close" << -1;
    // Even a successful Create in mode 2 must leave the caller's collection as it was.
    QTest::newRow("Create of a name and folder") << 2 << "create" << 0;
}

void TestNewFileDlg::callerCollectionKeptUnlessCreateSucceeds()
{
    QFETCH(int, mode);
    QFETCH(QString, how);
    QFETCH(int, resultCode);

    // The caller's document stands for an open, modified collection in its own folder.
    CPredefinedTypes::constructBaseFile(doc.get(), QStringLiteral("Open one"), QIcon(), 15, resourceImages());
    doc->fileName = QStringLiteral("open.zr");
    doc->docFolder = folders->path(QStringLiteral("open.zr"));
    doc->local.modified.set();
    const QByteArray before = savedBytes(*doc);

    QByteArray bytes = templateFile(QImage(), 1);
    auto win = open(mode, mode == 1 ? &bytes : nullptr);
    CNewFileDlg* dlg = win->newFileDlg;
    dlg->fileNameEdit->setText(QStringLiteral("album"));
    if (how == QLatin1String("create")) {
        dlg->collectionNameEdit->setText(QStringLiteral("Remote"));
        dlg->OnOk();
        QVERIFY(messages.isEmpty());
    } else {
        // A title of spaces makes Create refuse with one message.
        dlg->collectionNameEdit->setText(QStringLiteral("  "));
        dlg->OnOk();
        QCOMPARE(messages.size(), 1);
        if (how == QLatin1String("refuse"))
            dlg->OnCancel();
        else
            win->close();
    }
    QCOMPARE(dlg->resultCode, resultCode);
    // Same bytes, modified flag, file name and folder as before, whichever way the window ended.
    QCOMPARE(savedBytes(*doc), before);
    QVERIFY(doc->local.modified);
    QCOMPARE(doc->fileName, QStringLiteral("open.zr"));
    QCOMPARE(doc->docFolder, folders->path(QStringLiteral("open.zr")));
}

void TestNewFileDlg::keysDoNotEndTheWindow()
{
    auto win = open(0);
    CNewFileDlg* dlg = win->newFileDlg;
    dlg->collectionNameEdit->setText(QStringLiteral("Albums"));
    win->show();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    // Each key goes to both edits; none may end the window, set a result, show a box or create
    // anything.
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(dlg->fileNameEdit, Qt::Key(key));
        QTest::keyClick(dlg->collectionNameEdit, Qt::Key(key));
    }
    QVERIFY(win->isVisible());
    QCOMPARE(dlg->resultCode, -1);
    QVERIFY(messages.isEmpty());
    QVERIFY(entriesOf(target).isEmpty());
}

void TestNewFileDlg::browseSetsTheFolder_data()
{
    QTest::addColumn<QString>("answer"); // relative to the test root; "-" for a cancelled chooser
    QTest::addColumn<QString>("expected");

    QTest::newRow("cancelled") << "-" << "target/";
    QTest::newRow("existing folder") << "picked" << "picked/";
    QTest::newRow("existing folder with separator") << "picked/" << "picked/";
    // A chosen folder named untitled that does not exist yields its parent; an existing one is
    // kept.
    QTest::newRow("new folder named untitled") << "picked/untitled" << "picked/";
    QTest::newRow("existing folder named untitled") << "other/untitled" << "other/untitled/";
}

void TestNewFileDlg::browseSetsTheFolder()
{
    QFETCH(QString, answer);
    QFETCH(QString, expected);
    // Both answer folders exist under the test root, but "picked/untitled" does not.
    makeEntries(folders->root(), {QStringLiteral("picked/"), QStringLiteral("other/untitled/")});

    QString caption = QStringLiteral("not asked");
    // Replaces the folder chooser: records its caption and answers null for "-" or a path under
    // the test root.
    CModalSeam::hooks().folder = [&](QWidget*, const QString& title, const QString&, QFileDialog::Options) {
        caption = title;
        return answer == QLatin1String("-") ? QString() : folders->path(answer);
    };
    auto win = open(0);
    win->newFileDlg->OnBrowse();
    QCOMPARE(caption, QStringLiteral("Add DataBase"));
    QCOMPARE(win->newFileDlg->folderEdit->text(), folders->path(expected));
}

void TestNewFileDlg::typeIcons_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QStringList>("labels");

    QTest::newRow("watch") << "Watch" << "" << numbered(QStringLiteral("Watch "), 1, 8);
    QTest::newRow("wine with its third icon missing") << "Wine" << "ctwine03.png" << numbered(QStringLiteral("Wine "), 1, 4);
    QTest::newRow("herbarium") << "Herbarium" << "" << QStringList{QStringLiteral("Herbarium 1")};
    // Custom and Simple Template show the same 182 icons as Empty Template, each labelled with its
    // own type name.
    QTest::newRow("custom") << "Custom" << "" << numbered(QStringLiteral("Custom "), 1, 182);
    QTest::newRow("simple template") << "Simple Template" << "" << numbered(QStringLiteral("Simple Template "), 1, 182);
}

void TestNewFileDlg::typeIcons()
{
    QFETCH(QString, type);
    QFETCH(QString, missing);
    QFETCH(QStringList, labels);

    // A copy of the pictures in which the first watch icon is small and one file may be missing.
    const QString images = folders->path(QStringLiteral("images/"));
    QDir().mkpath(images);
    // Copies every shipped picture except the one the row leaves out.
    for (const QString& name : QDir(resourceImages()).entryList(QDir::Files))
        if (name != missing)
            QFile::copy(resourceImages() + name, images + name);
    QFile::remove(images + QStringLiteral("ctwatch01.png"));
    // ctwatch01.png becomes a 48x48 blue square, so the first Watch icon shows how a small picture
    // is stretched.
    QVERIFY(solidPicture(48, 48, Qt::blue).save(images + QStringLiteral("ctwatch01.png")));
    // The window reads its icons from this copy instead of the shipped folder.
    settings->resourceImagesFolder = images;

    auto win = open(0);
    CNewFileDlg* dlg = win->newFileDlg;
    dlg->typeBox->setCurrentIndex(dlg->typeBox->findText(type));
    QCOMPARE(labelsOf(dlg->iconList), labels);
    QCOMPARE(dlg->iconList->currentRow(), 0);

    if (type == QLatin1String("Watch")) {
        // Stretched to the icon size, with the corners of the mask cut away.
        const QListWidgetItem* first = dlg->iconList->item(0);
        // Only a 96x96 pixmap: the small picture is scaled up, not kept at 48x48.
        QCOMPARE(first->icon().availableSizes(), QList<QSize>{QSize(96, 96)});
        const QImage shown = iconImage(first);
        // The corner is transparent from the mask while the centre keeps the picture's blue.
        QCOMPARE(qAlpha(shown.pixel(0, 0)), 0);
        QCOMPARE(shown.pixel(48, 48), qRgb(0, 0, 255));
    }
}

void TestNewFileDlg::typeWithoutIconsGivesDefaultPicture()
{
    auto win = open(0);
    CNewFileDlg* dlg = win->newFileDlg;
    // Gives entry 4 the type id 45, for which the list gets no icons, as the next assertions show.
    dlg->typeBox->setItemData(4, 45);
    dlg->typeBox->setCurrentIndex(4);
    QCOMPARE(dlg->iconList->count(), 0);
    QVERIFY(!dlg->iconList->currentItem());

    dlg->fileNameEdit->setText(QStringLiteral("album"));
    dlg->collectionNameEdit->setText(QStringLiteral("Albums"));
    // Create still succeeds with no icon selected; the picture then comes from ctdef.png.
    dlg->OnOk();
    QCOMPARE(dlg->resultCode, 0);
    QImage fallback;
    QVERIFY(CStorage::readImage(resourceImages() + QStringLiteral("ctdef.png"), &fallback));
    QCOMPARE(doc->doc.picture.convertToFormat(QImage::Format_ARGB32), fallback.convertToFormat(QImage::Format_ARGB32));
}

void TestNewFileDlg::customIcon()
{
    const QString picture = folders->path(QStringLiteral("mine.png"));
    // A 300x20 green strip: stretched to 96x96, its centre is green.
    QVERIFY(solidPicture(300, 20, Qt::green).save(picture));

    QString answer;
    QString caption;
    QString filter;
    CModalSeam::hooks().openFile = [&](QWidget*, const QString& title, const QString&, const QString& f) {
        caption = title;
        filter = f;
        // The chooser returns whatever answer holds at the moment of each call.
        return answer;
    };
    auto win = open(0);
    CNewFileDlg* dlg = win->newFileDlg;

    // A cancelled choice adds nothing, without a word (unreadable ones: unreadableCustomIconIsNamed).
    answer.clear();
    dlg->OnCustomIcon();
    // Still the 182 icons of the first type.
    QCOMPARE(dlg->iconList->count(), 182);
    QVERIFY(messages.isEmpty());
    QCOMPARE(caption, QStringLiteral("Open Image"));
    QCOMPARE(filter, QStringLiteral("Image Files (*.png *.jpg *.jpeg *.gif *.bmp)"));

    answer = picture;
    dlg->OnCustomIcon();
    // The custom icon is appended as the 183rd entry, labelled by its position, and selected.
    QCOMPARE(dlg->iconList->count(), 183);
    QCOMPARE(dlg->iconList->currentRow(), 182);
    QCOMPARE(dlg->iconList->currentItem()->text(), QStringLiteral("Custom 183"));
    const QImage shown = iconImage(dlg->iconList->currentItem());
    QCOMPARE(shown.size(), QSize(96, 96));
    QCOMPARE(shown.pixel(48, 48), qRgb(0, 255, 0));
    // Masked like the type icons: transparent corner.
    QCOMPARE(qAlpha(shown.pixel(0, 0)), 0);

    // Changing the type rebuilds the list, and the custom icon is gone.
    dlg->typeBox->setCurrentIndex(dlg->typeBox->findText(QStringLiteral("Watch")));
    QCOMPARE(labelsOf(dlg->iconList), numbered(QStringLiteral("Watch "), 1, 8));
}

void TestNewFileDlg::unreadableCustomIconIsNamed_data()
{
    // Adds the bytes, budget and message columns and their rows; the row below adds an empty file
    // with the normal budget.
    ZRTest::addChosenPictureRows();
    QTest::newRow("empty file") << QByteArray() << CStorage::maxDecodedPixels
                                << QStringLiteral("The file %1 corrupted or is too large!");
}

// A picture chosen as custom icon that cannot be read is named in a box; the list stays as it was.
void TestNewFileDlg::unreadableCustomIconIsNamed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, budget);
    QFETCH(QString, message);
    const QString path = folders->path(QStringLiteral("chosen picture"));
    {
        // Scoped so the file is closed before the window reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }
    CModalSeam::hooks().openFile = [&](QWidget*, const QString&, const QString&, const QString&) { return path; };
    auto win = open(0);
    CNewFileDlg* dlg = win->newFileDlg;
    const int count = dlg->iconList->count();
    QListWidgetItem* current = dlg->iconList->currentItem();
    QVERIFY(count > 0 && current);

    // The budget is lowered only around the call and set back at once, before any assertion can
    // stop the test.
    CStorage::setDecodeBudget(budget);
    dlg->OnCustomIcon();
    CStorage::setDecodeBudget(CStorage::maxDecodedPixels);

    // An empty message means the picture is readable and must be appended as a masked 96x96 icon.
    if (message.isEmpty()) {
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
        QCOMPARE(dlg->iconList->count(), count + 1);
        QListWidgetItem* item = dlg->iconList->item(count);
        QCOMPARE(dlg->iconList->currentItem(), item);
        QCOMPARE(item->text(), QStringLiteral("Custom %1").arg(count + 1));
        // The icon is of the size it always had, masked as before.
        QCOMPARE(item->icon().availableSizes(), QList<QSize>{QSize(96, 96)});
        const QImage shown = iconImage(item);
        QCOMPARE(qAlpha(shown.pixel(0, 0)), 0);
        // Allows 8 levels either way around red 200 and green 40, since the icon is scaled and
        // masked.
        QVERIFY2(qAbs(qRed(shown.pixel(48, 48)) - 200) <= 8 && qAbs(qGreen(shown.pixel(48, 48)) - 40) <= 8,
                 qPrintable(QColor(shown.pixel(48, 48)).name()));
        return;
    }
    // The box's title is the application name and %1 is the chosen path; the list and its
    // selection stay as they were.
    QCOMPARE(messages, QStringList{QApplication::applicationName() + QLatin1Char('|') + message.arg(path)});
    QCOMPARE(dlg->iconList->count(), count);
    QCOMPARE(dlg->iconList->currentItem(), current);
}

void TestNewFileDlg::customIconIsUpright_data()
{
    // Adds one row per orientation value.
    ZRTest::addOrientationRows();
}

// A phone's photo chosen as custom icon stands as the phone shows it.
void TestNewFileDlg::customIconIsUpright()
{
    QFETCH(int, orientation);
    const QString path = folders->path(QStringLiteral("photo.jpg"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A 90x60 picture of four distinct quarters saved as JPEG with the row's orientation tag.
        file.write(ZRTest::PictureFiles::jpegWithOrientation(ZRTest::PictureFiles::fourQuarters(QSize(90, 60)),
                                                             orientation));
    }
    CModalSeam::hooks().openFile = [&](QWidget*, const QString&, const QString&, const QString&) { return path; };
    auto win = open(0);
    CNewFileDlg* dlg = win->newFileDlg;
    const int count = dlg->iconList->count();
    dlg->OnCustomIcon();
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    QCOMPARE(dlg->iconList->count(), count + 1);
    const QImage icon = iconImage(dlg->iconList->item(count));
    QCOMPARE(icon.size(), QSize(96, 96));
    // Empty when every quarter sits where an upright picture puts it; otherwise names the
    // misplaced ones.
    const QString misplaced = ZRTest::PictureFiles::quartersDiffer(icon);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
}

void TestNewFileDlg::templatePictureAndShowAll_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QImage>("first");      // null: an empty icon
    QTest::addColumn<QImage>("showAllFirst");
    QTest::addColumn<int>("previewIndex");

    QImage noImage;
    // The picture expected as first icon after Show All for a template without a picture.
    QVERIFY(CStorage::readImage(resourceImages() + QStringLiteral("noimage.png"), &noImage));
    const QImage red = solidPicture(96, 96, Qt::red);
    // Three previews select index 2 and two select index 1; an unreadable template leaves index 0.
    QTest::newRow("template with picture and three previews") << templateFile(red, 3) << red << red << 2;
    QTest::newRow("template without picture") << templateFile(QImage(), 2) << QImage() << noImage << 1;
    QTest::newRow("unreadable template") << QByteArray("not a collection at all") << QImage() << QImage() << 0;
}

void TestNewFileDlg::templatePictureAndShowAll()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QImage, first);
    QFETCH(QImage, showAllFirst);
    QFETCH(int, previewIndex);

    auto win = open(1, &bytes);
    CNewFileDlg* dlg = win->newFileDlg;
    // Template mode starts with a single unlabelled icon, selected, made from the template's
    // picture.
    QCOMPARE(dlg->iconList->count(), 1);
    QCOMPARE(dlg->iconList->currentRow(), 0);
    QCOMPARE(dlg->iconList->item(0)->text(), QString());
    QCOMPARE(dlg->iconList->item(0)->icon().isNull(), first.isNull());
    if (!first.isNull())
        QCOMPARE(iconImage(dlg->iconList->item(0)), asShown(first));
    QCOMPARE(dlg->previewImagesBox->currentIndex(), previewIndex);

    QVERIFY(dlg->showAllButton->isEnabled());
    // Show All can be used only once: the button is disabled afterwards.
    dlg->slotShowAllIcon();
    QVERIFY(!dlg->showAllButton->isEnabled());
    // The template's icon stays first and the 182 custom icons follow, labelled "Custom 2" to
    // "Custom 183".
    QCOMPARE(labelsOf(dlg->iconList), QStringList{QString()} + numbered(QStringLiteral("Custom "), 2, 183));
    QCOMPARE(dlg->iconList->currentRow(), 0);
    // After Show All a template without a picture gets noimage.png as first icon, while an
    // unreadable one still has an empty icon.
    QCOMPARE(dlg->iconList->item(0)->icon().isNull(), showAllFirst.isNull());
    if (!showAllFirst.isNull())
        QCOMPARE(iconImage(dlg->iconList->item(0)), asShown(showAllFirst));
}

QTEST_MAIN(TestNewFileDlg)
#include "tst_newfiledlg.moc"
