/*
 * Manages an entry's list of pictures: adding them from a file dialog or a drop, deleting,
 * clearing, moving one first, renaming, reordering by drag, and editing in the image adjuster.
 * images holds each row's id and name in list order, and each row's UserRole carries the same id.
 * Files go to the storage, which may go on storing large ones in the background. added tracks
 * those pending pictures together with the other pictures of the same choice, so the first failure
 * in a choice drops it and every file chosen after it. pictureStored settles each pending picture,
 * and showBusy keeps a busy cursor up while any remain.
 */
#include "imagemanager.h"

#include "appsettings.h"
#include "appstyle.h"
#include "datafile.h"
#include "elistwidget.h"
#include "imgadj.h"
#include "infodlg.h"
#include "modalseam.h"
#include "translate.h"
#include "waitcursor.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QStyleOption>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

const QString openImageKey = QStringLiteral("openImage");
const QString askDeleteKey = QStringLiteral("askDeleteImage");
const QString skipAsk = QStringLiteral("skip_ask");

// Matches by the name's ending only, ignoring case, so "a.JPG" passes; the file itself is not
// opened.
bool isImageFileName(const QString& path)
{
    static const char* const endings[] = {"bmp", "gif", "png", "jpg", "jpeg", "tif", "tiff"};
    for (const char* ending : endings) {
        if (path.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

CImageManager::CImageManager(bool* modifierFlag, QWidget* parent, int maxCount, CStorage* storage,
                             CAppSettings* settings, QWidget* owner, double scale)
    : QWidget(parent)
{
    this->scale = scale;
    ownerDialog = owner;
    this->maxCount = maxCount;
    this->storage = storage;
    this->settings = settings;
    translator = settings->translator;
    this->modifierFlag = modifierFlag;
    // Thumbnails are square, 80 pixels times scale: a scale of 1.5 gives 120.
    thumbWidth = thumbHeight = int(80 * scale);
    // -1 means no press has been seen; OnSelected sets it and OnMoved resets it.
    pressedRow = -1;
    // -1 means no icon size is set; addFile uses these only in icon mode and when both are
    // positive.
    iconWidth = iconHeight = -1;
    iconMode = false;
    dataFile = nullptr;

    // Buttons start in a column at fixed, scaled heights; resizeEvent lays them out again for the
    // widget's shape.
    addButton = makeButton(QStringLiteral("Add"), QStringLiteral("edit-add12.png"), 4);
    editButton = makeButton(QStringLiteral("Edit Image"), QStringLiteral("edit12.png"), int(79 * scale));
    deleteButton = makeButton(QStringLiteral("Del"), QStringLiteral("remove12.png"), int(29 * scale));
    moveFirstButton = makeButton(QStringLiteral("Move to First"), QStringLiteral("nav-left12.png"), int(104 * scale));
    clearButton = makeButton(QStringLiteral("Clear"), QStringLiteral("delete-all12.png"), int(54 * scale));
    connect(addButton, &QPushButton::clicked, this, &CImageManager::OnAddImage);
    connect(editButton, &QPushButton::clicked, this, &CImageManager::OnChangeImage);
    connect(deleteButton, &QPushButton::clicked, this, &CImageManager::OnDeleteImage);
    connect(moveFirstButton, &QPushButton::clicked, this, &CImageManager::OnMoveFirst);
    connect(clearButton, &QPushButton::clicked, this, &CImageManager::OnClearAll);
    // With room for one picture there is no order to change, and Del does what Clear would.
    if (maxCount == 1) {
        clearButton->hide();
        moveFirstButton->hide();
    }

    imageList = new CEListWidget(this);
    imageList->setIconSize(QSize(thumbWidth, thumbHeight));
    // A click on the selected item starts renaming, and the finished edit reaches OnEditImageName
    // through signalEdited.
    imageList->setEditTriggers(QAbstractItemView::SelectedClicked);
    imageList->setMovement(QListView::Snap);
    imageList->setFlow(QListView::LeftToRight);
    imageList->setViewMode(QListView::IconMode);
    imageList->setSelectionMode(QAbstractItemView::SingleSelection);
    imageList->setSpacing(2);
    imageList->setResizeMode(QListView::Adjust);
    // Each grid cell leaves 8 pixels beside the thumbnail and 32 below it for the name: at scale
    // 1, 88 by 112.
    imageList->setGridSize(QSize(thumbWidth + 8, thumbHeight + 32));
    imageList->move(int(30 * scale) + 4, 4);
    connect(imageList, &QListWidget::itemDoubleClicked, this, &CImageManager::OnItemDoubleClicked);
    connect(imageList, &CEListWidget::signalEdited, this, &CImageManager::OnEditImageName);
    connect(imageList, &CEListWidget::signalMoved, this, &CImageManager::OnMoved);
    // itemPressed records the row a drag starts from, which OnMoved needs.
    connect(imageList, &QListWidget::itemPressed, this, &CImageManager::OnSelected);

    separator = new QLabel(this);
    updateStates();
    setAcceptDrops(true);
    // The storage reports each finished background store to pictureStored, with its success.
    if (storage)
        connect(storage, &CStorage::imageStored, this, &CImageManager::pictureStored);
}

CImageManager::~CImageManager()
{
    // Pictures of an entry left without Ok are not kept; the store drops those it has not written.
    if (storage) {
        for (const Added& picture : qAsConst(added)) {
            if (picture.storing)
                storage->cancelStoring(picture.id);
        }
    }
    added.clear();
    // With added emptied, showBusy takes back the busy cursor if this manager had set it.
    showBusy();
}

// Makes a square button 20 times scale wide at x 4 and the given y, with a translated tooltip.
QPushButton* CImageManager::makeButton(const QString& tip, const QString& icon, int y)
{
    auto* button = new QPushButton(this);
    button->setToolTip(translator->t(tip));
    button->setIcon(QIcon(settings->resourceImagesFolder + icon));
    button->setGeometry(4, y, int(20 * scale), int(20 * scale));
    return button;
}

QIcon CImageManager::thumbnailOf(int id)
{
    // From the stored thumbnail, or the picture read at the thumbnail's size: not the whole picture.
    // A picture still being stored has none yet.
    if (!storage || storage->isStoring(id))
        return QIcon();
    const QImage thumb = storage->getScaledThumbImage(id, 0, thumbWidth, thumbHeight);
    return thumb.isNull() ? QIcon() : QIcon(QPixmap::fromImage(thumb));
}

// A given thumbnail is scaled to fit the box, keeping its proportions; a null one falls back to
// the stored thumbnail for the id.
QIcon CImageManager::iconOf(const QImage& thumbnail, int id)
{
    if (thumbnail.isNull())
        return thumbnailOf(id);
    return QIcon(QPixmap::fromImage(
        thumbnail.scaled(thumbWidth, thumbHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// The new row is editable for renaming, accepts drops, carries the id under UserRole and becomes
// the selected current row.
void CImageManager::appendRow(int id, const QString& name, const QIcon& icon)
{
    auto* row = new QListWidgetItem(icon, name);
    row->setData(Qt::UserRole, id);
    row->setFlags(row->flags() | Qt::ItemIsEditable | Qt::ItemIsDropEnabled);
    imageList->addItem(row);
    row->setSelected(true);
    imageList->setCurrentItem(row);
}

// Linear search by the UserRole id; -1 when no row holds it.
int CImageManager::rowOf(int id) const
{
    for (int row = 0; row < imageList->count(); ++row) {
        if (imageList->item(row)->data(Qt::UserRole).toInt() == id)
            return row;
    }
    return -1;
}

// Index of the id in added, or -1 when it is not tracked.
int CImageManager::addedAt(int id) const
{
    for (int i = 0; i < added.size(); ++i) {
        if (added.at(i).id == id)
            return i;
    }
    return -1;
}

bool CImageManager::isStoring() const
{
    return std::any_of(added.cbegin(), added.cend(), [](const Added& picture) { return picture.storing; });
}

void CImageManager::showBusy()
{
    // The window goes on while pictures are stored; the pointer says that work is under way.
    const bool busy = isStoring();
    // busyShown keeps override pushes and restores paired, since only a change between busy and
    // idle touches the cursor stack.
    if (busy == busyShown)
        return;
    busyShown = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Removes a picture from every place it may be: added (cancelling a pending store), the list rows
// and images; any of them may already lack it.
void CImageManager::dropPicture(int id)
{
    const int at = addedAt(id);
    if (at >= 0) {
        if (added.at(at).storing)
            storage->cancelStoring(id);
        added.removeAt(at);
    }
    const int row = rowOf(id);
    if (row >= 0)
        delete imageList->takeItem(row);
    for (int k = 0; k < images.size(); ++k) {
        if (images.at(k).id == id) {
            images.removeAt(k);
            break;
        }
    }
}

// Keeps only the entries of choices that still have a picture being stored, since a fully settled
// choice can no longer lose pictures to a failure. A choice with both entries done is dropped
// whole; one with a single entry pending is kept whole.
void CImageManager::forgetSettledChoices()
{
    QSet<int> unsettled;
    for (const Added& picture : qAsConst(added)) {
        if (picture.storing)
            unsettled.insert(picture.choice);
    }
    added.erase(std::remove_if(added.begin(), added.end(),
                               [&unsettled](const Added& picture) { return !unsettled.contains(picture.choice); }),
                added.end());
}

// Drops every picture still pending, list row included, and forgets the rest; pictures already
// stored stay in the list.
void CImageManager::stopStoring()
{
    if (storage) {
        // Ids are gathered first because dropPicture removes entries from added while it runs.
        QList<int> storing;
        for (const Added& picture : qAsConst(added)) {
            if (picture.storing)
                storing.append(picture.id);
        }
        for (int id : qAsConst(storing))
            dropPicture(id);
    }
    added.clear();
    showBusy();
    updateStates();
    update();
}

void CImageManager::pictureStored(int id, bool stored)
{
    const int at = addedAt(id);
    // Ids that are untracked or already settled are ignored, such as pictures dropped in the
    // meantime.
    if (at < 0 || !added.at(at).storing)
        return;
    if (stored) {
        // On success, the row takes the storage's freshly made thumbnail, and the choice may now
        // be settled.
        added[at].storing = false;
        const int row = rowOf(id);
        if (row >= 0)
            imageList->item(row)->setIcon(iconOf(storage->storedThumbnail, id));
        forgetSettledChoices();
        showBusy();
        updateStates();
        update();
        return;
    }
    // The storage's failure details are copied before the drops below go through it; storeFailure
    // is put back before showStoreFailure reads it from the storage.
    const PictureFailure failure = storage->readFailure;
    const QString reason = storage->storeFailure;
    const QString path = added.at(at).path;
    const int choice = added.at(at).choice;
    // The files chosen after it are not added, as the first failure ends a choice; nor is this
    // one. The pictures of other choices go on.
    QList<int> dropped {id};
    QStringList notAdded;
    // Only later entries of the same choice count as files chosen after it. With files A, B and C
    // in one choice and B failing, B and C are dropped, C is named as not added, and A stays.
    for (int i = at + 1; i < added.size(); ++i) {
        if (added.at(i).choice == choice) {
            dropped.append(added.at(i).id);
            notAdded.append(added.at(i).path);
        }
    }
    for (int droppedId : qAsConst(dropped))
        dropPicture(droppedId);
    forgetSettledChoices();
    showBusy();
    updateStates();
    update();
    // A read failure names the file and those not added; otherwise the reading went well and the
    // folder refused the picture.
    if (failure.kind != PictureFailure::None) {
        showUnreadable(path, failure, notAdded);
    } else {
        storage->storeFailure = reason;
        showStoreFailure();
    }
}

void CImageManager::showMaxReached()
{
    CInfoDlgWin::showInfoMessageBox(translator->t(QStringLiteral("Error")),
                                    translator->t(QStringLiteral("You have added max number of images!")),
                                    settings, ownerDialog);
}

void CImageManager::showUnreadable(const QString& path, const PictureFailure& failure, const QStringList& notAdded)
{
    // Appends the file names of the skipped files: one name, or a count with a comma list, such as
    // "The 2 files chosen after it were not added: b.jpg, c.png".
    QString text = CStorage::failureMessage(translator, path, failure);
    if (!notAdded.isEmpty()) {
        QStringList names;
        for (const QString& file : notAdded)
            names.append(QFileInfo(file).fileName());
        text += QStringLiteral("\n")
            + (notAdded.size() == 1
                   ? translator->t(QStringLiteral("The file chosen after it was not added: %1")).arg(names.first())
                   : translator->t(QStringLiteral("The %1 files chosen after it were not added: %2"))
                         .arg(notAdded.size())
                         .arg(names.join(QStringLiteral(", "))));
    }
    CInfoDlgWin::showInfoMessageBox(QApplication::applicationName(), text, settings, ownerDialog);
}

void CImageManager::showStoreFailure()
{
    CInfoDlgWin::showInfoMessageBox(translator->t(QStringLiteral("Error")), storage->storeFailureMessage(translator),
                                    settings, ownerDialog);
}

bool CImageManager::addImage(QString path)
{
    // A single path is a choice of its own, so its failure affects no other picture.
    return addFile(path, ++lastChoice, QStringList());
}

void CImageManager::addFiles(const QStringList& files)
{
    // All the files share one choice number. Adding stops at the first refused file, whose message
    // lists the remaining files as not added.
    const int choice = ++lastChoice;
    for (int i = 0; i < files.size(); ++i) {
        if (!addFile(files.at(i), choice, files.mid(i + 1)))
            break;
    }
}

// Returns false when the list is full, there is no storage or the store fails. A path of 3
// characters or fewer adds nothing yet returns true.
bool CImageManager::addFile(const QString& path, int choice, const QStringList& chosenAfter)
{
    {
        // The block ends the wait cursor before showBusy runs.
        CWaitCursor wait;
        if (imageList->count() >= maxCount) {
            showMaxReached();
            updateStates();
            return false;
        }
        if (path.length() > 3) {
            if (!storage)
                return false;
            // Read straight at the size it is stored at, and upright; a large photo goes on beside
            // the window once its headers are looked at.
            PictureSize size = storage->storedSize();
            // In icon mode the picture is fitted to the icon size and enlarged if it is smaller.
            if (iconMode && iconWidth > 0 && iconHeight > 0) {
                size.box = QSize(iconWidth, iconHeight);
                size.enlarge = true;
            }
            const int id = storage->storeImageFile(path, size);
            // A negative id means nothing was stored; readFailure tells whether the reading or the
            // storing failed.
            if (id < 0) {
                if (storage->readFailure.kind != PictureFailure::None)
                    showUnreadable(path, storage->readFailure, chosenAfter);
                else
                    showStoreFailure(); // the picture read well: the collection's folder refused it
                return false;
            }
            const QString name = QFileInfo(path).baseName();
            images.append({id, name});
            // A photo still being stored shows its name until its thumbnail comes.
            const bool storing = storage->isStoring(id);
            // A picture stored at once is remembered while its choice has pictures being stored:
            // it leaves the list with them when one before it fails.
            if (storing || std::any_of(added.cbegin(), added.cend(),
                                       [choice](const Added& picture) { return picture.choice == choice; }))
                added.append({id, path, choice, storing});
            // A pending picture's row gets an empty icon, which pictureStored fills in later.
            appendRow(id, name, storing ? QIcon() : iconOf(storage->storedThumbnail, id));
        }
        updateStates();
        update();
    }
    showBusy();
    return true;
}

// Adds a picture the storage already holds. It is not tracked in added, and maxCount is not
// checked.
void CImageManager::addImage(idNameImg image, bool unused)
{
    Q_UNUSED(unused);
    CWaitCursor wait;
    images.append(image);
    const QImage thumb = storage ? storage->getScaledThumbImage(image.id, 0, thumbWidth, thumbHeight) : QImage();
    appendRow(image.id, image.name, thumb.isNull() ? QIcon() : QIcon(QPixmap::fromImage(thumb)));
    updateStates();
    update();
}

// Does what OnClearAll does, without asking.
void CImageManager::clearAll()
{
    stopStoring();
    imageList->clear();
    images.clear();
    updateStates();
    update();
}

void CImageManager::updateStates()
{
    const int count = imageList->count();
    // Add stays enabled below maxCount; the other buttons need at least one picture.
    addButton->setEnabled(count < maxCount);
    editButton->setEnabled(count > 0);
    deleteButton->setEnabled(count > 0);
    clearButton->setEnabled(count > 0);
    moveFirstButton->setEnabled(count > 0);
}

void CImageManager::OnAddImage()
{
    // Checked before the dialog opens, so a full list shows the message without asking for files.
    if (imageList->count() >= maxCount) {
        showMaxReached();
        updateStates();
        return;
    }
    const QStringList files = CModalSeam::getOpenFileNames(
        this, translator->t(QStringLiteral("Open Image")), settings->namedValues.value(openImageKey),
        translator->t(QStringLiteral("Image Files")) + QStringLiteral(" (*.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff)"));
    if (files.isEmpty())
        return;
    const QString& first = files.first();
    // Keeps the first file's folder, with its trailing separator, as the next starting folder. A
    // backslash is looked for first, then a slash; with neither, cut is -1 and an empty folder is
    // kept.
    int cut = first.lastIndexOf(QLatin1Char('\\'));
    if (cut < 0)
        cut = first.lastIndexOf(QLatin1Char('/'));
    settings->namedValues[openImageKey] = first.left(cut + 1);
    addFiles(files);
}

void CImageManager::OnDeleteImage()
{
    const QString text = translator->t(QStringLiteral("Are You sure?")) + QStringLiteral("\r\n")
        + translator->t(QStringLiteral("Do You want to Delete selected Image?"));
    const QString title = translator->t(QStringLiteral("Question"));
    // With a data file, a ticked don't-ask box is kept in its options and later deletions skip the
    // question; an unticked box clears it again. Without a data file the question is always asked.
    if (dataFile) {
        if (dataFile->doc.options.value(askDeleteKey) != skipAsk) {
            bool dontAsk = false;
            // A nonzero answer means the deletion was declined.
            if (CInfoDlgWin::showAskMessageBox(title, text, settings, this, &dontAsk) != 0) {
                updateStates();
                update();
                return;
            }
            dataFile->doc.options[askDeleteKey] = dontAsk ? skipAsk : QString();
        }
    } else if (CInfoDlgWin::showAskMessageBox(title, text, settings, this) != 0) {
        updateStates();
        update();
        return;
    }
    const int row = imageList->currentRow();
    // The row must be valid in both images and the list, which are meant to match row for row.
    if (row >= 0 && row < images.size() && row < imageList->count()) {
        const int id = images.at(row).id;
        images.removeAt(row);
        delete imageList->takeItem(row);
        const int at = addedAt(id);
        if (at >= 0) {
            if (added.at(at).storing)
                storage->cancelStoring(id);
            added.removeAt(at);
            // Dropping the entry may settle its choice.
            forgetSettledChoices();
        }
        showBusy();
    }
    updateStates();
    update();
}

void CImageManager::OnChangeImage()
{
    if (!storage)
        return;
    std::unique_ptr<CImgAdjWin> win;
    int id = -1;
    {
        CWaitCursor wait;
        int row = imageList->currentRow();
        if (row < 0 || row >= images.size() || row >= imageList->count())
            return;
        id = images.at(row).id;
        // A picture still being stored is edited once it is in place. Only it is waited for, and
        // the pictures chosen before it with it, one of which may take it out of the list by
        // failing; the later ones go on being stored.
        const int at = addedAt(id);
        // Finishes the latest pending store at or before this entry in the same choice. When the
        // picture is not tracked, at is -1 and nothing is waited for.
        for (int i = at; i >= 0; --i) {
            if (added.at(i).choice == added.at(at).choice && added.at(i).storing) {
                storage->finishStoring(added.at(i).id);
                break;
            }
        }
        // The wait may have let a failure drop the picture, so its row is looked up again.
        row = rowOf(id);
        if (row < 0)
            return;
        QImage* image = storage->getImage(id);
        if (!image || image->isNull()) {
            // A picture file that is there but cannot be read (damaged, or larger than a picture may
            // decode to) is named, as one added from outside would be; the item keeps its entry.
            const QString path = storage->getNamebyID(id, false);
            if (QFileInfo(path).isFile())
                showUnreadable(path, storage->readFailure);
            return;
        }
        win.reset(new CImgAdjWin(parentWidget(), storage, settings));
        CImgAdj* editor = win->imgAdj;
        editor->setImage(image);
        // The adjuster opens on its crop page.
        editor->changePage(editor->cropEntry, editor->cropEntry);
    }
    CImgAdj* editor = win->imgAdj;
    CModalSeam::exec(win.get());
    // Pictures went on being stored while the editor was open: the row is found again.
    const int row = rowOf(id);
    // A result of 0 means the edit was accepted; the row must still exist and lie within images.
    if (editor->result == 0 && row >= 0 && row < images.size()) {
        CWaitCursor wait;
        // The QImage shares the editor's buffer, so it is stored before the window goes.
        std::unique_ptr<QImage> edited(editor->workImage.toQImage());
        if (edited) {
            // The edited picture is stored under a new id, and the row is switched to that id.
            const idNameImg stored = storage->addImage(edited.get(), QString());
            if (stored.id < 0) {
                showStoreFailure();
            } else {
                // The thumbnail comes from the picture just stored, not from reading it back.
                const QImage thumb = storage->saveThumbnailOf(stored.id, *storage->workImage);
                images[row].id = stored.id;
                QListWidgetItem* item = imageList->item(row);
                item->setIcon(iconOf(thumb, stored.id));
                // The row carries the id too: a later drag finds the row by it.
                item->setData(Qt::UserRole, stored.id);
                imageList->setGridSize(QSize(thumbWidth + 8, thumbHeight + 32));
                // The row holds another picture now, which no failure of its choice takes away.
                const int at = addedAt(id);
                if (at >= 0)
                    added.removeAt(at);
            }
        }
    }
    win.reset();
    updateStates();
    update();
}

// Unlike the single delete, this question is asked over ownerDialog and offers no don't-ask
// choice.
void CImageManager::OnClearAll()
{
    const QString text = translator->t(QStringLiteral("Are You sure?")) + QStringLiteral("\r\n")
        + translator->t(QStringLiteral("Do You want to Delete All Images?"));
    if (CInfoDlgWin::showAskMessageBox(translator->t(QStringLiteral("Question")), text, settings, ownerDialog) != 0)
        return;
    // Pending stores are cancelled before the rows go, leaving nothing for pictureStored to fill
    // in.
    stopStoring();
    imageList->clear();
    images.clear();
    updateStates();
    update();
}

void CImageManager::OnMoveFirst()
{
    const int row = imageList->currentRow();
    // Row 0 or no selection leaves the order as it is; images and the list are moved in step.
    if (row < 1 || row >= images.size() || row >= imageList->count())
        return;
    images.move(row, 0);
    QListWidgetItem* item = imageList->takeItem(row);
    imageList->insertItem(0, item);
    imageList->setCurrentItem(item);
}

void CImageManager::OnEditImageName()
{
    // Does nothing when the list and images differ in size. Otherwise the first row whose text
    // differs from its stored name takes the new text.
    if (imageList->count() != images.size())
        return;
    for (int i = 0; i < images.size(); ++i) {
        const QString text = imageList->item(i)->text();
        if (text != images.at(i).name) {
            images[i].name = text;
            imageList->reset();
            return;
        }
    }
}

void CImageManager::OnMoved()
{
    // After a drag the list may hold extra rows at its end; they are removed first, so the list
    // matches images again.
    while (imageList->count() > images.size())
        delete imageList->takeItem(imageList->count() - 1);
    const int count = imageList->count();
    if (pressedRow >= 0 && pressedRow < count) {
        const int id = imageList->item(pressedRow)->data(Qt::UserRole).toInt();
        int target = -1;
        // The dragged id found at a row other than pressedRow marks the target.
        for (int i = 0; i < count; ++i) {
            if (i != pressedRow && imageList->item(i)->data(Qt::UserRole).toInt() == id) {
                target = i;
                break;
            }
        }
        if (target >= 0) {
            // images is moved, and every row is rewritten from it, so text, icon and id follow the
            // new order. With pressedRow 0 and the id found at row 2, images A, B, C become B, C,
            // A.
            images.move(pressedRow, target);
            for (int j = 0; j < count; ++j) {
                QListWidgetItem* item = imageList->item(j);
                item->setText(images.at(j).name);
                item->setIcon(thumbnailOf(images.at(j).id));
                item->setData(Qt::UserRole, images.at(j).id);
            }
        }
    }
    imageList->reset();
    pressedRow = -1;
}

void CImageManager::OnSelected()
{
    // Remembers the row that was pressed, where a drag may start.
    pressedRow = imageList->currentRow();
}

void CImageManager::OnItemDoubleClicked(QListWidgetItem* item)
{
    Q_UNUSED(item);
    // Makes the double-clicked row current afresh, then edits it as the Edit button would.
    const int row = imageList->currentRow();
    imageList->setCurrentItem(nullptr);
    imageList->setCurrentRow(row);
    OnChangeImage();
}

void CImageManager::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    // The isMassEdit property is copied to the list, and its style sheet is set again so rules on
    // that property take effect.
    const QString own = property("isMassEdit").toString();
    if (imageList->property("isMassEdit").toString() != own) {
        imageList->setProperty("isMassEdit", own);
        imageList->setStyleSheet(imageList->styleSheet());
    }
    // Paints the style-sheet background, which a plain QWidget subclass does not draw by itself.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CImageManager::resizeEvent(QResizeEvent* event)
{
    Q_UNUSED(event);
    const int w = width();
    const int h = height();
    const int v = int(25 * scale);
    const QColor line = settings->style->updateColor(QColor(190, 190, 190));
    separator->setStyleSheet(QStringLiteral("background: %1;").arg(line.name()));
    addButton->move(4, 4);
    // Wider than tall by more than 40 times scale: buttons go in a column with a vertical
    // separator; otherwise in a row on top with a horizontal one. Buttons are 25 times scale
    // apart, so at scale 1 they sit at 4, 29, 54, 79 and 104.
    if (w - int(40 * scale) > h) {
        deleteButton->move(4, v + 4);
        clearButton->move(4, 2 * v + 4);
        editButton->move(4, 3 * v + 4);
        moveFirstButton->move(4, 4 * v + 4);
        // At scale 1 the list starts at x 39, past the separator at 28.
        imageList->setGeometry(int((4 * scale + 35) * scale), 4, w - int(43 * scale), h - 10);
        separator->setGeometry(int(28 * scale), 4, 1, h - 9);
    } else {
        deleteButton->move(v + 4, 4);
        clearButton->move(2 * v + 4, 4);
        editButton->move(3 * v + 4, 4);
        moveFirstButton->move(4 * v + 4, 4);
        imageList->setGeometry(4, int(39 * scale), w - 8, h - int(43 * scale));
        separator->setGeometry(4, int(28 * scale), w - 9, 1);
    }
}

void CImageManager::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that carry URLs are accepted; the names are filtered on the drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CImageManager::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void CImageManager::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
}

void CImageManager::dropEvent(QDropEvent* event)
{
    event->acceptProposedAction();
    QStringList files;
    // Names that are not images are skipped, and the rest are added as one choice, as from the
    // file dialog.
    for (const QUrl& url : event->mimeData()->urls()) {
        const QString path = url.toLocalFile();
        if (isImageFileName(path))
            files.append(path);
    }
    addFiles(files);
}
