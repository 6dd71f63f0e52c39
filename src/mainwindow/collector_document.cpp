#include "collector.h"

#include "appsettings.h"
#include "appstyle.h"
#include "categorylist.h"
#include "cprogressdialog.h"
#include "datagrid.h"
#include "dbcreatormanager.h"
#include "diskutils.h"
#include "gridmodel.h"
#include "infodlg.h"
#include "itempreview.h"
#include "listwidget.h"
#include "modalseam.h"
#include "openfiledlg.h"
#include "optionkeys.h"
#include "stats.h"
#include "statuswidget.h"
#include "storage.h"
#include "tagsdlg.h"
#include "translate.h"

#include <QAction>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QLockFile>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSlider>
#include <QSplitter>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <future>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

int CCollector::lockRetryMs = 1000;

namespace {

constexpr int kMinRowHeight = 16;
constexpr int kMaxRowHeight = 176;
constexpr int kDefaultRowHeight = 22;
constexpr int kDescendingBit = 65536;

// Both keys present and holding something: only then does a stored pair replace the loaded state.
bool hasPair(const QMap<QString, QString>& options, const QString& a, const QString& b)
{
    return !options.value(a).isEmpty() && !options.value(b).isEmpty();
}

// Keeps the current file as the previous version without a moment where neither name holds it:
// a second name for the same bytes where the file system allows, else a copy.
bool keepPrevious(const QString& current, const QString& previous)
{
    if (::link(QFile::encodeName(current).constData(), QFile::encodeName(previous).constData()) == 0)
        return true;
    return QFile::copy(current, previous);
}

// Puts the new file in place in one step: the name holds the old or the new file, never neither.
bool replaceFile(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Makes the written temporary file the collection, the current one kept as the previous version.
// The collection file never goes missing: N is linked to N.000 before N.tmp replaces N, so N is
// always the old or the new whole file. Empty when done, else the system's reason.
QString putInPlace(const QString& tmpPath, const QString& finalPath, const QString& previousPath)
{
    QFile previous(previousPath);
    if (previous.exists() && !previous.remove())
        return previous.errorString();
    if (QFileInfo::exists(finalPath) && !keepPrevious(finalPath, previousPath))
        return qt_error_string(errno);
    if (!replaceFile(tmpPath, finalPath))
        return qt_error_string(errno);
    return QString();
}

// One spelling per file, so that a path given with dots or a trailing slash names the same file.
QString cleanedPath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Beside the collection file, where the pictures folder (the name without ".zr") and the saved
// versions (".tmp", ".000") cannot take it.
QString lockPathOf(const QString& collectionPath)
{
    return collectionPath + QStringLiteral(".lock");
}

// How long the reading waits for the window system to show its progress box.
constexpr int kExposeWaitMs = 200;

void showBeforeReading(QWidget* progress)
{
    // The window system shows a new window a moment after it is asked to: the box and the window
    // under it are drawn before the reading starts, not at the reading's first pause. Only the
    // window system's events are taken here; timers wait for the reading's own pauses.
    const auto flags = QEventLoop::ProcessEventsFlags(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
    QElapsedTimer waited;
    waited.start();
    QWindow* box = progress->windowHandle();
    while (box && !box->isExposed() && waited.elapsed() < kExposeWaitMs) {
        QCoreApplication::processEvents(flags);
        QThread::msleep(1);
    }
    QCoreApplication::processEvents(flags);
}

} // namespace

int CCollector::clampRowHeight(int stored)
{
    return qMin(stored >= kMinRowHeight ? stored : kDefaultRowHeight, kMaxRowHeight);
}

bool CCollector::askSaveChanges()
{
    if (!dataFile->isDocEmpty() && localRes->modified) {
        if (CInfoDlgWin::showAskMessageBox(translator->t(QStringLiteral("Warning")),
                                           translator->t(QStringLiteral("Would you like to save changes?")),
                                           appSettings, this, nullptr)
            == 0)
            return saveWithStatus();
        dropFastEditEdit();
    }
    return true;
}

void CCollector::OnOpenDoc(bool given)
{
    finishRunningSave();
    stopTmr();

    // A failed save of the changes keeps the open collection: replacing it would lose them.
    if (!given && !askSaveChanges()) {
        startTmr();
        updateControlStatus(false);
        return;
    }

    int result = -1;
    bool restored = false;
    QString chosen;
    COpenFileDlgWin* startWindow = nullptr;
    if (!given) {
        if (appSettings->firstRun)
            OnPreferences();
        startWindow = new COpenFileDlgWin(dataFile, appSettings, this);
        CModalSeam::exec(startWindow);
        result = startWindow->openFileDlg->resultCode;
        chosen = startWindow->openFileDlg->chosenFile;
        if (result == 2)
            itemPreview->statsView->calcPending = true;
        appSettings->firstRun = false;
    }

    if (!given && result == 1) {
        auto* chooser = new CDBCreatorManagerWin(dataFile, appSettings, this);
        CModalSeam::exec(chooser);
        delete chooser;
        refreshLayoutStrings();
        itemPreview->loadMenuTemplates();
    } else if ((given || result == 2)
               && !claimCollection(given ? dataFile->docFolder + QLatin1Char('/') + dataFile->fileName : chosen,
                                   true)) {
        // The collection in memory stays; a caller that named another file gets the name back.
        itemPreview->statsView->calcPending = false;
        if (given && !ownFilePath.isEmpty()) {
            const QFileInfo own(ownFilePath);
            dataFile->docFolder = own.absolutePath();
            dataFile->fileName = own.fileName();
        } else if (given) {
            forgetUnreadFile();
            itemPreview->clearCurrentItem();
            itemPreview->setCurrentItem(dataFile, nullptr);
            UpdateList(false);
            categoryList->updateMenu(dataFile);
        }
    } else if (given || result == 2) {
        if (!given) {
            const QFileInfo info(chosen);
            dataFile->docFolder = info.absolutePath();
            dataFile->fileName = info.fileName();
        }
        if (loadDocument(true)) {
            const QScopedValueRollback<bool> held(cardHeld, true);
            restoreViewState();
            restored = true;
        } else {
            // The views must not go on showing items the collection no longer holds.
            itemPreview->clearCurrentItem();
            itemPreview->setCurrentItem(dataFile, nullptr);
            UpdateList(false);
            categoryList->updateMenu(dataFile);
            localRes->modified.clear();
        }
    } else {
        // A pair that matches no category: the next choice in the tree refreshes the views.
        selectedCategory = QStringLiteral("[1dm55mddd9zkc56]");
        selectedCategoryIndex = -2;
    }

    update();
    startTmr();
    // A collection just restored shows no card yet: the welcome text is for one without items.
    if (!restored)
        itemPreview->setDefaulText();
    localRes->currentItem = -1;
    OnChectDBToUStaticID();
    delete startWindow;
    setFocus();
    bool selected = false;
    {
        // The card of the first row waits for the rows: laying it out (and, the first time, starting
        // the web engine) takes longer than drawing them, and the grid is what an open is waited for.
        const QScopedValueRollback<bool> held(cardHeld, restored);
        selected = selectFirsItem();
    }
    if (!selected) {
        if (restored)
            itemPreview->setDefaulText();
        listWidget->grid->setCurrentIndex(QModelIndex());
    }
    updateControlStatus(false);
    if (restored && selected) {
        repaint();
        showCurrentRow();
    }
}

void CCollector::refreshLayoutStrings()
{
    dataFile->checkOldSetLay();
    loadLayoutsOrConvert();
}

void CCollector::loadLayoutsOrConvert()
{
    if (!CDataFile::loadLayTemplList(dataFile, &dataFile->layouts)) {
        dataFile->convertOldLaySet();
        dataFile->convertAndSyncLaySet(false);
        CDataFile::loadLayTemplList(dataFile, &dataFile->layouts);
    }
}

void CCollector::restoreViewState()
{
    QMap<QString, QString>& options = docRecord->options;
    statusWidget->addStatus(translator->t(QStringLiteral("Loading database...")));

    // The old collection's items are gone; the card must not point at them.
    itemPreview->clearCurrentItem();
    refreshLayoutStrings();

    if (docRecord->cardViewSettings.isEmpty())
        docRecord->cardViewSettings.append(QStringLiteral("-1"));
    else
        docRecord->cardViewSettings[0] = QStringLiteral("-1");
    docRecord->currentLayout = 0;

    restoreTagFilter();

    localRes->currentItem = -1;
    itemPreview->setCurrentItem(dataFile, nullptr);

    // Applying the theme drops the entry dialog; the next use builds it for the structure just
    // read. A fast-edit form it showed on the way belongs to no item of this collection: that one
    // is built anew.
    OnApplyStyle(options.value(OptionKeys::styleId).toInt());
    if (itemPreview->isFastEditActive())
        rebuildEntryDlg();

    statusWidget->updateLastStatus(translator->t(QStringLiteral("Loading database...")) +
                                   translator->t(QStringLiteral("done")));

    if (hasPair(options, OptionKeys::filterId, OptionKeys::lastFilterId)) {
        localRes->previousFilterMode = options.value(OptionKeys::lastFilterId).toInt();
        localRes->filterMode = options.value(OptionKeys::filterId).toInt();
    }

    categoryList->updateMenu(dataFile, qMax(docRecord->categoryField, 0));

    // Loading started the caches afresh.
    indicateStoredSort();
    refreshRows(false);

    OnList();
    if (options.value(OptionKeys::dataViewer) == QLatin1String("Thumb"))
        OnThumb();

    restoreQuickSearch();
    restoreSplitters();

    CStats* stats = itemPreview->statsView;
    stats->loadItemsDiagram();
    stats->calcPending = false;
    stats->clearCache(false);
    stats->updateStat();

    const QString details = options.value(OptionKeys::details);
    if (details.isEmpty() || details == QLatin1String("Details"))
        OnDetails();
    else if (details == QLatin1String("Stat"))
        OnStat();

    storageSettings->previewQuality = docRecord->previewQuality;
    storageSettings->imagesPerItem = docRecord->imagesPerItem;
    storage->settings.previewQuality = docRecord->previewQuality;
    storage->settings.imagesPerItem = docRecord->imagesPerItem;

    if (dataFile->isOldVersionBD())
        OnChangeStructure(true);

    slotSubSortingList(true);

    CDataGrid* grid = listWidget->grid;
    const int columns = grid->horizontalHeader()->count();
    if (columns > 0) {
        Qt::SortOrder order = Qt::AscendingOrder;
        const int column = storedSortColumn(columns, &order);
        grid->sortByColumn(column, order);
    }

    // The commands above record their own choices as changes; the collection is as read.
    localRes->modified.clear();
}

void CCollector::restoreTagFilter()
{
    CTagsDlg::restoreTagFilter(dataFile);
}

void CCollector::restoreQuickSearch()
{
    // A collection that never had the quick search set up takes the current choice.
    if (hasPair(docRecord->options, OptionKeys::fastSearchFieldId, OptionKeys::fastSearchOp))
        readQuickSearchOptions();
    else
        storeQuickSearchOptions();
}

void CCollector::restoreSplitters()
{
    const QStringList parts = docRecord->options.value(OptionKeys::geometry).split(QLatin1Char('#'));
    if (parts.size() != 4 || docRecord->options.value(OptionKeys::geometry).isEmpty())
        return;
    const int layout = appSettings->layoutIndex;
    if (layout >= 0 && layout < layoutActions.size()) {
        layoutActions.at(layout)->setChecked(true);
        layoutActions.at(layout)->trigger();
    }
    outerSplitter->setSizes({parts.at(0).toInt(), parts.at(1).toInt()});
    innerSplitter->setSizes({parts.at(2).toInt(), parts.at(3).toInt()});
}

void CCollector::forgetUnreadFile()
{
    // The collection object names a file it did not read: it is emptied and loses the name, so
    // that no save or autosave writes the previous content, or half of this one, over that file.
    dataFile->clearDoc();
    dataFile->fileName.clear();
    dataFile->docFolder.clear();
    localRes->modified.clear();
    dataFile->savePending = false;
    ownFilePath.clear();
    ownFileStamp = FileStamp();
    collectionLock.reset();
    collectionLockPath.clear();
    awaitCollectionLock(QString());
}

bool CCollector::loadDocument(bool showProgress)
{
    CProgressDialog progress(translator->t(QStringLiteral("Loading database...")),
                             translator->t(QStringLiteral("Cancel")), 0, 100, this,
                             Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    progress.hideCancelButton();
    progress.setWindowModality(Qt::WindowModal);

    const QString path = dataFile->docFolder + QLatin1Char('/') + dataFile->fileName;
    // Every message names the file: the user may not know which one the desktop handed over.
    auto refuse = [this, &path](const QString& text, const QString& reason = QString()) {
        forgetUnreadFile();
        QString shown = translator->t(text) + QStringLiteral("\r\n") + duPathForMessage(path);
        if (!reason.isEmpty())
            shown += QStringLiteral("\r\n") + reason;
        CInfoDlgWin::showInfoMessageBox(translator->t(QStringLiteral("Error")), shown, appSettings, this);
        updateControlStatus(false);
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(path))
            return refuse(QStringLiteral("The collection file is missing."));
        return refuse(QStringLiteral("Can't open file!"), file.errorString());
    }

    // The file as it is read, not as it is after the load: a save landing meanwhile is another's.
    const FileStamp readStamp = stampOfHandle(file.handle());

    // The choice belongs to the collection being replaced.
    categoryList->OnItemChanged(QModelIndex(), 0);

    if (showProgress) {
        progress.show();
        progress.setValue(0);
        showBeforeReading(&progress);
    }
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_4_8);
    const QFileInfo info(path);
    const int result = dataFile->load(stream, info.absolutePath() + QLatin1Char('/'), dataFile->fileName,
                                      showProgress ? &progress : nullptr);
    if (showProgress)
        progress.setValue(100);
    // Done reading: the window goes before any message, so nothing of it outlives the load.
    progress.close();

    const bool ok = result == CDataFile::LOAD_OK && stream.status() == QDataStream::Ok;
    if (!ok) {
        // A foreign, damaged or newer file stays as it is. An empty file, random bytes and a file
        // cut short are all no readable collection: one word for all of them.
        if (result == CDataFile::LOAD_NEWER_VERSION)
            return refuse(QStringLiteral("The collection was saved by a newer version of the program."));
        return refuse(QStringLiteral("The collection file is damaged."));
    }

    rememberOwnFile(path, readStamp);
    localRes->modified.clear();
    gridRowHeight = clampRowHeight(docRecord->rowHeight);
    if (listWidget->rowHeightSlider)
        listWidget->rowHeightSlider->setValue(gridRowHeight);
    updateControlStatus(false);
    categoryList->expandState.clear();
    return true;
}

void CCollector::OnSaveDoc()
{
    OnSaveInBackground();
}

bool CCollector::saveWithStatus()
{
    if (dataFile->isDocEmpty())
        return true;
    finishRunningSave();
    // The fast-edit form holds the user's latest edit of the current item; a save or a close
    // without it would drop what was typed there.
    if (itemPreview->isFastEditActive())
        commitFastEdit();
    statusWidget->addStatus(translator->t(QStringLiteral("Saving database...")));
    const bool ok = saveDocument(false);
    reportSave(ok);
    return ok;
}

void CCollector::OnSaveInBackground()
{
    if (dataFile->isDocEmpty())
        return;
    finishRunningSave();
    if (itemPreview->isFastEditActive())
        commitFastEdit();
    statusWidget->addStatus(translator->t(QStringLiteral("Saving database...")));
    bool result = true;
    // A save that ends at once (nothing to write, refused, written elsewhere) says so now; one
    // that runs says so when it ends.
    if (!startSave(SaveKind::ByHand, &result))
        reportSave(result);
}

void CCollector::storeViewState()
{
    const QList<int> outer = outerSplitter->sizes();
    const QList<int> inner = innerSplitter->sizes();
    if (outer.size() == 2 && inner.size() == 2)
        docRecord->options.insert(OptionKeys::geometry,
                                  QStringLiteral("%1#%2#%3#%4")
                                      .arg(outer.at(0))
                                      .arg(outer.at(1))
                                      .arg(inner.at(0))
                                      .arg(inner.at(1)));
    docRecord->options.insert(OptionKeys::styleId, QString::number(appSettings->style->currentTheme));
    docRecord->rowHeight = gridRowHeight;
    storeSortAndCategory();
}

void CCollector::storeSortAndCategory()
{
    docRecord->categoryField = qMax(categoryList->chosenMenuIndex, 0);
    const QHeaderView* header = listWidget->grid->horizontalHeader();
    int sortWord = header->sortIndicatorSection() & 0xffff;
    if (header->sortIndicatorSection() < 0)
        sortWord = 0;
    if (header->sortIndicatorOrder() == Qt::DescendingOrder)
        sortWord += kDescendingBit;
    docRecord->sortState = sortWord;
}

int CCollector::storedSortColumn(int columns, Qt::SortOrder* order) const
{
    *order = (docRecord->sortState & kDescendingBit) ? Qt::DescendingOrder : Qt::AscendingOrder;
    return qMin(docRecord->sortState & 0xffff, columns - 1);
}

int CCollector::storedSubSortColumn(Qt::SortOrder* order) const
{
    const QString id = docRecord->options.value(OptionKeys::subSortingId);
    *order = docRecord->options.value(OptionKeys::subSortingIdAZ) == QLatin1String("true") ? Qt::AscendingOrder
                                                                                            : Qt::DescendingOrder;
    if (id.isEmpty())
        return -1;
    const QVector<CDataFile::snames>& columns = localRes->columns;
    for (int c = 0; c < columns.size() && c < listWidget->gridModel->columnCount(); ++c) {
        if (columns.at(c).fieldID == id)
            return c;
    }
    return -1;
}

bool CCollector::writeDocumentNow(bool asTemplate)
{
    if (dataFile->docFolder.isEmpty() || dataFile->fileName.isEmpty())
        return true;
    // A picture still being written must be in place before unused pictures are looked for.
    if (storage)
        storage->finishStoring();
    const QString folder = dataFile->docFolder + QLatin1Char('/');
    const QString finalPath = folder + dataFile->fileName;
    const QString tmpPath = finalPath + QStringLiteral(".tmp");
    const QString previousPath = finalPath + QStringLiteral(".000");
    QDir().mkpath(QFileInfo(tmpPath).absolutePath());

    // The reason is taken before the clean-up, whose own calls would overwrite it.
    auto fail = [this, &finalPath](QFile* partial, const QString& reason) {
        if (partial) {
            partial->close();
            partial->remove();
        }
        showSaveFailure(finalPath, reason);
        updateControlStatus(false);
        return false;
    };
    auto systemReason = [] { return qt_error_string(errno); };

    FileStamp accepted;
    switch (choiceForChangedFile(finalPath, &accepted)) {
    case DiskChoice::Refuse:
        return false;
    case DiskChoice::SaveElsewhere:
        return saveUnderAnotherName();
    case DiskChoice::Write:
        break;
    }

    QFile file(tmpPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(nullptr, file.errorString());

    storeViewState();
    {
        QDataStream stream(&file);
        stream.setVersion(QDataStream::Qt_4_8);
        // Pictures that no item uses are removed only once the new file is in place: until then
        // the old file may still refer to them.
        const bool written = dataFile->save(stream, QFileInfo(tmpPath).absolutePath() + QLatin1Char('/'),
                                            dataFile->fileName, asTemplate, true);
        // The bytes reach the disk before the rename makes them the collection: after a power
        // loss the name must not point at a file the system never wrote out.
        if (!written || stream.status() != QDataStream::Ok || !file.flush())
            return fail(&file, file.error() != QFileDevice::NoError ? file.errorString() : systemReason());
        if (::fsync(file.handle()) != 0)
            return fail(&file, systemReason());
    }
    const FileStamp written = stampOfHandle(file.handle());
    file.close();
    if (file.error() != QFileDevice::NoError)
        return fail(&file, file.errorString());

    // A large collection takes a while to write: another window may have saved meanwhile.
    const DiskChoice late = choiceForChangedFile(finalPath, &accepted);
    if (late != DiskChoice::Write) {
        file.remove();
        updateControlStatus(false);
        return late == DiskChoice::SaveElsewhere && saveUnderAnotherName();
    }

    const QString unplaced = putInPlace(tmpPath, finalPath, previousPath);
    if (!unplaced.isEmpty())
        return fail(&file, unplaced);

    if (!asTemplate && !dataFile->docFolder.isEmpty())
        dataFile->updateDB();

    if (asTemplate) {
        dataFile->fileName = keptFileName;
        dataFile->docFolder = keptFolder;
        docRecord->uniqueId = keptUniqueId;
        docRecord->title = keptTitle;
    } else {
        localRes->modified.clear();
        rememberOwnFile(finalPath, written);
        claimCollection(finalPath, false);
    }
    updateControlStatus(false);
    return true;
}

// ---- Saving on another thread ----
//
// The window thread takes what is small (view state, head, fields, pages, default values,
// filters, trailer) as bytes at once; a worker thread turns the items into bytes and writes,
// flushes and syncs the temporary file while the window goes on. Commands that change items
// wait first for the items to be written (waitForSavedItems); opening, closing, quitting and
// another save wait for the whole save (finishRunningSave). The question about a file changed
// on disk, the link to .000 and the rename happen back on the window thread, and so does the
// removal of unused pictures, after the folders were read on another thread.

struct CCollector::SaveRun {
    struct Written {
        bool ok = false;
        QString reason;
        FileStamp stamp;
        CDataFile::UsedPictures used;
    };
    quint64 serial = 0;
    SaveKind kind = SaveKind::Plain;
    QString finalPath;
    QString tmpPath;
    QString previousPath;
    FileStamp accepted;
    bool wasModified = false;
    CDataFile::PictureFolders folders;
    std::shared_future<void> itemsWritten;
    std::future<Written> written;
    bool ended = false;
    bool ok = false;
    bool cleaning = false;
    std::future<CDataFile::UnusedPictures> unused;
};

bool CCollector::saveDocument(bool asTemplate)
{
    // One save at a time, in the order they were asked for.
    finishRunningSave();
    if (asTemplate)
        return writeDocumentNow(true);
    bool result = true;
    if (startSave(SaveKind::Plain, &result)) {
        finishRunningSave();
        result = lastSaveOk;
    }
    return result;
}

std::function<void()> CCollector::beforeItemsWritten;

bool CCollector::saveRunning() const
{
    return saveRun != nullptr;
}

void CCollector::waitForSavedItems()
{
    if (saveRun && !saveRun->ended)
        saveRun->itemsWritten.wait();
}

void CCollector::finishRunningSave()
{
    const std::shared_ptr<SaveRun> run = saveRun;
    if (!run)
        return;
    if (!run->ended)
        endSave(run->serial);
    if (saveRun == run && run->cleaning)
        endCleanUp(run->serial);
}

bool CCollector::startSave(SaveKind kind, bool* result)
{
    *result = true;
    if (dataFile->docFolder.isEmpty() || dataFile->fileName.isEmpty())
        return false;
    // An item missing from the list is written as a fresh one, which only this thread may make.
    if (std::any_of(docRecord->items.constBegin(), docRecord->items.constEnd(),
                    [](const CDataFile::slinedata* item) { return item == nullptr; })) {
        *result = writeDocumentNow(false);
        return false;
    }
    auto run = std::make_shared<SaveRun>();
    run->kind = kind;
    run->serial = ++saveSerial;
    run->finalPath = dataFile->docFolder + QLatin1Char('/') + dataFile->fileName;
    run->tmpPath = run->finalPath + QStringLiteral(".tmp");
    run->previousPath = run->finalPath + QStringLiteral(".000");
    QDir().mkpath(QFileInfo(run->tmpPath).absolutePath());

    {
        const QScopedValueRollback<bool> asAutosave(autosaving, kind == SaveKind::Auto);
        switch (choiceForChangedFile(run->finalPath, &run->accepted)) {
        case DiskChoice::Refuse:
            *result = false;
            return false;
        case DiskChoice::SaveElsewhere:
            *result = saveUnderAnotherName();
            return false;
        case DiskChoice::Write:
            break;
        }
    }

    if (storage)
        storage->finishStoring();
    storeViewState();
    CDataFile::SaveParts parts = dataFile->takeSaveParts(
        QFileInfo(run->tmpPath).absolutePath() + QLatin1Char('/'), dataFile->fileName, false);
    CDataFile::UsedPictures used = dataFile->usedPicturesOutsideItems();
    run->folders = dataFile->picturesFolders();
    if (storage)
        storage->markPictures();
    // Changes made while the file is written are not in it: the collection counts as changed
    // again as soon as one is made, and when the save fails.
    run->wasModified = localRes->modified.changedInMemory();
    localRes->modified.clear();

    auto itemsWritten = std::make_shared<std::promise<void>>();
    run->itemsWritten = itemsWritten->get_future().share();
    const quint64 serial = run->serial;
    QPointer<CCollector> self(this);
    run->written = std::async(std::launch::async, [self, serial, itemsWritten, parts = std::move(parts),
                                                   used = std::move(used), tmpPath = run->tmpPath]() mutable {
        SaveRun::Written out;
        bool released = false;
        auto release = [&] {
            if (!released)
                itemsWritten->set_value();
            released = true;
        };
        auto tellWindow = [&] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, serial] {
                    if (self)
                        self->endSave(serial);
                },
                Qt::QueuedConnection);
        };
        QFile file(tmpPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            out.reason = file.errorString();
            release();
            tellWindow();
            return out;
        }
        auto fail = [&](const QString& reason) {
            out.reason = reason;
            file.close();
            file.remove();
            release();
            tellWindow();
            return out;
        };
        QDataStream stream(&file);
        stream.setVersion(QDataStream::Qt_4_8);
        stream.writeRawData(parts.head.constData(), parts.head.size());
        if (beforeItemsWritten)
            beforeItemsWritten();
        CDataFile::saveItemLines(stream, parts.items, parts.fields);
        CDataFile::addUsedPictures(&used, parts.items, parts.fields);
        release();
        stream.writeRawData(parts.tail.constData(), parts.tail.size());
        // The bytes reach the disk before the rename makes them the collection: after a power
        // loss the name must not point at a file the system never wrote out.
        if (stream.status() != QDataStream::Ok || !file.flush())
            return fail(file.error() != QFileDevice::NoError ? file.errorString() : qt_error_string(errno));
        if (::fsync(file.handle()) != 0)
            return fail(qt_error_string(errno));
        out.stamp = stampOfHandle(file.handle());
        file.close();
        if (file.error() != QFileDevice::NoError)
            return fail(file.errorString());
        out.ok = true;
        out.used = std::move(used);
        tellWindow();
        return out;
    });
    saveRun = run;
    return true;
}

void CCollector::endSave(quint64 serial)
{
    const std::shared_ptr<SaveRun> run = saveRun;
    if (!run || run->serial != serial || run->ended)
        return;
    run->ended = true;
    SaveRun::Written written = run->written.get();
    const QScopedValueRollback<bool> asAutosave(autosaving, run->kind == SaveKind::Auto);
    autosaveRefused = false;
    bool ok = false;
    bool placed = false;
    if (!written.ok) {
        showSaveFailure(run->finalPath, written.reason);
    } else {
        // A large collection takes a while to write: another window may have saved meanwhile.
        const DiskChoice late = choiceForChangedFile(run->finalPath, &run->accepted);
        if (late != DiskChoice::Write) {
            QFile::remove(run->tmpPath);
            ok = late == DiskChoice::SaveElsewhere && saveUnderAnotherName();
        } else {
            const QString reason = putInPlace(run->tmpPath, run->finalPath, run->previousPath);
            placed = reason.isEmpty();
            if (!placed) {
                QFile::remove(run->tmpPath);
                showSaveFailure(run->finalPath, reason);
            } else {
                ok = true;
                rememberOwnFile(run->finalPath, written.stamp);
                claimCollection(run->finalPath, false);
            }
        }
    }
    if (!ok && run->wasModified)
        localRes->modified.set();
    run->ok = ok;
    lastSaveOk = ok;
    updateControlStatus(false);
    if (run->kind == SaveKind::Auto)
        reportAutosave();
    else if (run->kind == SaveKind::ByHand)
        reportSave(ok);

    if (!placed || saveRun != run) {
        if (saveRun == run)
            saveRun.reset();
        return;
    }
    // Pictures that no item uses are removed only once the new file is in place: until then the
    // old file may still refer to them. Reading the folders is the long part.
    run->cleaning = true;
    const CDataFile::PictureFolders folders = run->folders;
    QPointer<CCollector> self(this);
    run->unused = std::async(std::launch::async, [self, serial, folders, used = std::move(written.used)] {
        CDataFile::UnusedPictures unused = CDataFile::unusedPictureFiles(used, folders);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, serial] {
                if (self)
                    self->endCleanUp(serial);
            },
            Qt::QueuedConnection);
        return unused;
    });
}

void CCollector::endCleanUp(quint64 serial)
{
    const std::shared_ptr<SaveRun> run = saveRun;
    if (!run || run->serial != serial || !run->cleaning)
        return;
    run->cleaning = false;
    const CDataFile::UnusedPictures unused = run->unused.get();
    saveRun.reset();
    if (storage)
        dataFile->removeUnusedPictures(unused, storage->picturesMadeSinceMark());
}

void CCollector::reportSave(bool ok)
{
    // A save the person cancelled, or one that failed, wrote nothing: "done" would say otherwise.
    statusWidget->updateLastStatus(translator->t(QStringLiteral("Saving database...")) +
                                   translator->t(ok ? QStringLiteral("done") : QStringLiteral("not saved")));
}

void CCollector::reportAutosave()
{
    if (autosaveRefused)
        statusWidget->updateLastStatus(
            translator->t(QStringLiteral("Autosave skipped: the collection file was changed on disk")));
    else
        statusWidget->updateLastStatus(translator->t(QStringLiteral("Auto saving...")) + QStringLiteral("done"));
    update();
}

namespace {

template <class Stamp>
Stamp stampOfInfo(const struct stat& info)
{
    Stamp stamp;
    stamp.exists = true;
    stamp.device = quint64(info.st_dev);
    stamp.inode = quint64(info.st_ino);
    stamp.size = qint64(info.st_size);
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

} // namespace

CCollector::FileStamp CCollector::stampOfPath(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return FileStamp();
    return stampOfInfo<FileStamp>(info);
}

CCollector::FileStamp CCollector::stampOfHandle(int handle)
{
    struct stat info {};
    if (handle < 0 || ::fstat(handle, &info) != 0)
        return FileStamp();
    return stampOfInfo<FileStamp>(info);
}

void CCollector::rememberOwnFile(const QString& path, const FileStamp& stamp)
{
    ownFilePath = cleanedPath(path);
    ownFileStamp = stamp;
    reportedStamp = FileStamp();
}

CCollector::DiskChoice CCollector::choiceForChangedFile(const QString& path, FileStamp* accepted)
{
    // Another file (a copy, a template, a new collection) was chosen by the person for this save.
    if (ownFilePath.isEmpty() || cleanedPath(path) != ownFilePath)
        return DiskChoice::Write;
    const FileStamp now = stampOfPath(path);
    // A file that is gone loses nothing by being written again.
    if (!now.exists || now == ownFileStamp || now == *accepted)
        return DiskChoice::Write;

    auto t = [this](const char* text) { return translator->t(QString::fromLatin1(text)); };
    const QString changed = t("The collection file was changed on disk since this window opened or saved it, "
                              "perhaps by another window of the program.")
                            + QStringLiteral("\r\n") + duPathForMessage(path) + QStringLiteral("\r\n");
    if (autosaving) {
        autosaveRefused = true;
        // Once per change: a box on every tick would stand between the person and the window.
        if (now != reportedStamp) {
            reportedStamp = now;
            CInfoDlgWin::showInfoMessageBox(
                t("Warning"),
                changed + t("Autosave did not write over it. Open the collection again to see those changes, "
                            "or use Save to choose what to keep."),
                appSettings, this);
        }
        return DiskChoice::Refuse;
    }
    const int answer = CInfoDlgWin::showChoiceMessageBox(
        t("Warning"), changed + t("Saving now would overwrite those changes."), t("Overwrite"), t("Save as"),
        t("Cancel"), appSettings, this);
    if (answer == 0) {
        *accepted = now;
        return DiskChoice::Write;
    }
    return answer == 1 ? DiskChoice::SaveElsewhere : DiskChoice::Refuse;
}

bool CCollector::saveUnderAnotherName()
{
    const QString before = cleanedPath(dataFile->docFolder + QLatin1Char('/') + dataFile->fileName);
    OnSaveCopy(false);
    // The copy names the collection after itself once it is written, and only then.
    return cleanedPath(dataFile->docFolder + QLatin1Char('/') + dataFile->fileName) != before;
}

bool CCollector::claimCollection(const QString& path, bool ask)
{
    const QString lockPath = lockPathOf(cleanedPath(path));
    if (collectionLock && collectionLockPath == lockPath)
        return true;
    auto lock = std::make_unique<QLockFile>(lockPath);
    // Held for as long as the collection is open, so never stale by age: only a holder that is
    // no longer running (killed, crashed, the computer restarted) leaves a lock that goes away.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (ask && lock->error() == QLockFile::LockFailedError) {
            auto t = [this](const char* text) { return translator->t(QString::fromLatin1(text)); };
            const int answer = CInfoDlgWin::showCustomMessageBox(
                t("Warning"),
                t("This collection is open in another window of the program.") + QStringLiteral("\r\n")
                    + duPathForMessage(path) + QStringLiteral("\r\n") + t("Open it anyway?"),
                t("Open"), appSettings, this);
            if (answer != 0)
                return false;
            // The holder's state cannot be seen from another computer, so its lock would ask on
            // every open for good; the person has just said it is not in the way.
            qint64 pid = 0;
            QString host;
            QString application;
            if (lock->getLockInfo(&pid, &host, &application) && !host.isEmpty()
                && host != QSysInfo::machineHostName() && lock->removeStaleLockFile() && lock->tryLock(0)) {
                collectionLock = std::move(lock);
                collectionLockPath = lockPath;
                awaitCollectionLock(QString());
                return true;
            }
        }
        // Opened without a lock: held by another copy, whose lock this window takes over once it
        // is let go, or a folder where none can be written.
        const bool heldElsewhere = lock->error() == QLockFile::LockFailedError;
        lock.reset();
        collectionLock.reset();
        collectionLockPath.clear();
        awaitCollectionLock(heldElsewhere ? lockPath : QString());
        return true;
    }
    collectionLock = std::move(lock);
    collectionLockPath = lockPath;
    awaitCollectionLock(QString());
    return true;
}

void CCollector::awaitCollectionLock(const QString& lockPath)
{
    if (lockPath == awaitedLockPath)
        return;
    if (!awaitedLockPath.isEmpty()) {
        if (!lockWatcher->directories().isEmpty())
            lockWatcher->removePaths(lockWatcher->directories());
        lockRetryTimer->stop();
    }
    awaitedLockPath = lockPath;
    if (lockPath.isEmpty())
        return;
    if (!lockWatcher) {
        lockWatcher = new QFileSystemWatcher(this);
        connect(lockWatcher, &QFileSystemWatcher::directoryChanged, this, &CCollector::retakeCollectionLock);
        lockRetryTimer = new QTimer(this);
        connect(lockRetryTimer, &QTimer::timeout, this, &CCollector::retakeCollectionLock);
    }
    lockWatcher->addPath(QFileInfo(lockPath).absolutePath());
    lockRetryTimer->start(lockRetryMs);
}

void CCollector::retakeCollectionLock()
{
    if (awaitedLockPath.isEmpty())
        return;
    auto lock = std::make_unique<QLockFile>(awaitedLockPath);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return;
    collectionLock = std::move(lock);
    collectionLockPath = awaitedLockPath;
    awaitCollectionLock(QString());
}

void CCollector::showSaveFailure(const QString& path, const QString& reason)
{
    // The path and the system's reason tell a full disk, a folder without rights and a folder that
    // went away apart.
    CInfoDlgWin::showFailureMessageBox(QStringLiteral("Can't save DB!"), path, reason, appSettings, this);
}

void CCollector::OnExit()
{
    finishRunningSave();
    exitRefused = false;
    if (!dataFile->isDocEmpty() && localRes->modified) {
        if (CInfoDlgWin::showAskMessageBox(translator->t(QStringLiteral("Warning")),
                                           translator->t(QStringLiteral("Save changes?")), appSettings, this,
                                           nullptr)
            != 0) {
            dropFastEditEdit();
        } else if (!saveWithStatus()) {
            // The changes could not be written: stay open rather than lose them.
            exitRefused = true;
            return;
        }
    }
    // Geometry and settings are written by the destructor once the loop has ended.
    QCoreApplication::exit(0);
}

void CCollector::listenUPDParam(const QString& uri)
{
    // A running command owns the collection; a request arriving meanwhile is dropped.
    if (autosaveSuspended && !fastEditHoldsAutosave)
        return;
    const QUrl url(uri);
    QString path = url.isLocalFile() ? url.toLocalFile() : uri;
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        const QString name = info.fileName();
        const QString parentName = QFileInfo(info.path()).fileName();
        // The desktop may hand over the collection's folder D/N.zr; the file inside is meant.
        const QString inner = path + QLatin1Char('/') + name;
        if (!name.isEmpty() && name != parentName && QFileInfo(inner).isFile())
            path = inner;
    }
    if (!uri.endsWith(QStringLiteral(".zr")))
        return;
    if (!askSaveChanges())
        return;
    const QFileInfo file(path);
    if (!passwordAccepted(file.absoluteFilePath()))
        return;
    appSettings->addDatabase(file.absoluteFilePath(), true);
    dataFile->fileName = file.fileName();
    dataFile->docFolder = file.absolutePath();
    OnOpenDoc(true);
}

bool CCollector::passwordAccepted(const QString& path)
{
    CDataFile::sDBFile summary;
    if (!CDataFile::loadDBPreview(path, summary, QString(), nullptr))
        return true; // the open itself reports what is wrong with the file
    if (summary.passwordFlag == 0)
        return true;
    QString typed;
    if (CInfoDlgWin::showReqPasswordDlg(appSettings, typed, this) != 0)
        return false;
    if (dataFile->checkPassword(typed, summary.password))
        return true;
    CInfoDlgWin::showInfoMessageBox(translator->t(QStringLiteral("Error")),
                                    translator->t(QStringLiteral("Wrong password!")), appSettings, this);
    return false;
}
