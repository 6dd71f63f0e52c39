#include "collector.h"

#include "appsettings.h"
#include "appstyle.h"
#include "categorylist.h"
#include "cprogressdialog.h"
#include "datagrid.h"
#include "dbcreatormanager.h"
#include "infodlg.h"
#include "itempreview.h"
#include "listwidget.h"
#include "modalseam.h"
#include "openfiledlg.h"
#include "optionkeys.h"
#include "stats.h"
#include "statuswidget.h"
#include "storage.h"
#include "translate.h"

#include <QAction>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QSlider>
#include <QSplitter>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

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
    }
    return true;
}

void CCollector::OnOpenDoc(bool given)
{
    stopTmr();

    // A failed save of the changes keeps the open collection: replacing it would lose them.
    if (!given && !askSaveChanges()) {
        startTmr();
        updateControlStatus(false);
        return;
    }

    int result = -1;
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
    } else if (given || result == 2) {
        if (!given) {
            const QFileInfo info(chosen);
            dataFile->docFolder = info.absolutePath();
            dataFile->fileName = info.fileName();
        }
        if (loadDocument(true)) {
            restoreViewState();
        } else {
            // The views must not go on showing items the collection no longer holds.
            itemPreview->clearCurrentItem();
            itemPreview->setCurrentItem(dataFile, nullptr);
            UpdateList(false);
            categoryList->updateMenu(dataFile);
            localRes->modified = false;
        }
    } else {
        // A pair that matches no category: the next choice in the tree refreshes the views.
        selectedCategory = QStringLiteral("[1dm55mddd9zkc56]");
        selectedCategoryIndex = -2;
    }

    update();
    startTmr();
    itemPreview->setDefaulText();
    localRes->currentItem = -1;
    OnChectDBToUStaticID();
    delete startWindow;
    setFocus();
    if (!selectFirsItem())
        listWidget->grid->setCurrentIndex(QModelIndex());
    updateControlStatus(false);
}

void CCollector::refreshLayoutStrings()
{
    dataFile->checkOldSetLay();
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

    OnApplyStyle(options.value(OptionKeys::styleId).toInt());

    // The kept entry dialog was built for the old structure.
    rebuildEntryDlg();

    statusWidget->updateLastStatus(translator->t(QStringLiteral("Loading database...")) +
                                   translator->t(QStringLiteral("done")));

    if (hasPair(options, OptionKeys::filterId, OptionKeys::lastFilterId)) {
        localRes->previousFilterMode = options.value(OptionKeys::lastFilterId).toInt();
        localRes->filterMode = options.value(OptionKeys::filterId).toInt();
    }

    categoryList->updateMenu(dataFile);
    const int categoryFields = categoryList->fieldActions.size();
    if (categoryFields > 0)
        categoryList->fieldActions.at(qMin(qMax(docRecord->categoryField, 0), categoryFields - 1))->trigger();

    // Loading started the caches afresh.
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
        const int column = qMin(docRecord->sortState & 0xffff, columns - 1);
        const Qt::SortOrder order =
            (docRecord->sortState & kDescendingBit) ? Qt::DescendingOrder : Qt::AscendingOrder;
        grid->sortByColumn(column, order);
    }

    // The commands above record their own choices as changes; the collection is as read.
    localRes->modified = false;
}

void CCollector::restoreTagFilter()
{
    const QMap<QString, QString>& options = docRecord->options;
    const QString enaKey = OptionKeys::tagFilterEna;
    const QString valKey = OptionKeys::filterEnaAndVal;
    if (!hasPair(options, enaKey, valKey))
        return;
    docRecord->tagFilterOn = options.value(enaKey) == QLatin1String("true");
    if (!docRecord->tagFilterOn)
        return;
    const QStringList records = options.value(valKey).split(QLatin1Char('#'));
    if (records.size() != docRecord->fields.size())
        return;
    for (int i = 0; i < records.size(); ++i) {
        const QStringList parts = records.at(i).split(QStringLiteral("[|]"));
        if (parts.size() < 2)
            continue;
        CDataFile::sdtype& field = docRecord->fields[i];
        field.tagSelected = parts.at(0) == QLatin1String("true");
        field.tagValues.clear();
        const QString values = parts.at(1);
        if (values.contains(QStringLiteral("[,]")))
            field.tagValues = values.split(QStringLiteral("[,]"), Qt::SkipEmptyParts);
        else if (!values.isEmpty())
            field.tagValues.append(values);
    }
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
    localRes->modified = false;
    dataFile->savePending = false;
}

bool CCollector::loadDocument(bool showProgress)
{
    CProgressDialog progress(translator->t(QStringLiteral("Loading database...")),
                             translator->t(QStringLiteral("Cancel")), 0, 100, this,
                             Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    progress.hideCancelButton();
    progress.setWindowModality(Qt::WindowModal);

    const QString path = dataFile->docFolder + QLatin1Char('/') + dataFile->fileName;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        CInfoDlgWin::showInfoMessageBox(translator->t(QStringLiteral("Error")),
                                        translator->t(QStringLiteral("Can't open file!")), appSettings, this);
        forgetUnreadFile();
        updateControlStatus(false);
        return false;
    }

    // The choice belongs to the collection being replaced.
    categoryList->OnItemChanged(QModelIndex(), 0);

    if (showProgress) {
        progress.show();
        progress.setValue(0);
    }
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_4_8);
    const QFileInfo info(path);
    const int result = dataFile->load(stream, info.absolutePath() + QLatin1Char('/'), dataFile->fileName,
                                      showProgress ? &progress : nullptr);
    if (showProgress)
        progress.setValue(100);

    const bool ok = result == CDataFile::LOAD_OK && stream.status() == QDataStream::Ok;
    if (!ok) {
        // A foreign, damaged or newer file stays as it is.
        forgetUnreadFile();
        QString text = translator->t(QStringLiteral("Can't open file!"));
        if (result == CDataFile::LOAD_NEWER_VERSION)
            text = translator->t(QStringLiteral("The collection was saved by a newer version of the program."));
        else if (result == CDataFile::LOAD_DAMAGED || stream.status() != QDataStream::Ok)
            text = translator->t(QStringLiteral("The collection file is damaged."));
        CInfoDlgWin::showInfoMessageBox(translator->t(QStringLiteral("Error")), text, appSettings, this);
        updateControlStatus(false);
        return false;
    }

    localRes->modified = false;
    gridRowHeight = clampRowHeight(docRecord->rowHeight);
    if (listWidget->rowHeightSlider)
        listWidget->rowHeightSlider->setValue(gridRowHeight);
    updateControlStatus(false);
    categoryList->expandState.clear();
    return true;
}

void CCollector::OnSaveDoc()
{
    saveWithStatus();
}

bool CCollector::saveWithStatus()
{
    if (dataFile->isDocEmpty())
        return true;
    // The fast-edit form holds the user's latest edit of the current item; a save or a close
    // without it would drop what was typed there.
    if (itemPreview->isFastEditActive())
        commitFastEdit();
    statusWidget->addStatus(translator->t(QStringLiteral("Saving database...")));
    const bool ok = saveDocument(false);
    statusWidget->updateLastStatus(translator->t(QStringLiteral("Saving database...")) +
                                   translator->t(QStringLiteral("done")));
    return ok;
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
    docRecord->categoryField = qMax(categoryList->chosenMenuIndex, 0);
    const QHeaderView* header = listWidget->grid->horizontalHeader();
    int sortWord = header->sortIndicatorSection() & 0xffff;
    if (header->sortIndicatorSection() < 0)
        sortWord = 0;
    if (header->sortIndicatorOrder() == Qt::DescendingOrder)
        sortWord += kDescendingBit;
    docRecord->sortState = sortWord;
}

bool CCollector::saveDocument(bool asTemplate)
{
    if (dataFile->docFolder.isEmpty() || dataFile->fileName.isEmpty())
        return true;
    const QString folder = dataFile->docFolder + QLatin1Char('/');
    const QString finalPath = folder + dataFile->fileName;
    const QString tmpPath = finalPath + QStringLiteral(".tmp");
    const QString previousPath = finalPath + QStringLiteral(".000");
    QDir().mkpath(QFileInfo(tmpPath).absolutePath());

    auto fail = [this](QFile* partial) {
        if (partial) {
            partial->close();
            partial->remove();
        }
        CInfoDlgWin::showInfoMessageBox(translator->t(QStringLiteral("Error")),
                                        translator->t(QStringLiteral("Can't save DB!")), appSettings, this);
        updateControlStatus(false);
        return false;
    };

    QFile file(tmpPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(nullptr);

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
        if (!written || stream.status() != QDataStream::Ok || !file.flush() || ::fsync(file.handle()) != 0)
            return fail(&file);
    }
    file.close();
    if (file.error() != QFileDevice::NoError)
        return fail(&file);

    // The collection file never goes missing: N is linked to N.000 before N.tmp replaces N, so N
    // is always the old or the new whole file.
    if (QFileInfo::exists(previousPath) && !QFile::remove(previousPath))
        return fail(&file);
    if (QFileInfo::exists(finalPath) && !keepPrevious(finalPath, previousPath))
        return fail(&file);
    if (!replaceFile(tmpPath, finalPath))
        return fail(&file);

    if (!asTemplate && !dataFile->docFolder.isEmpty())
        dataFile->updateDB();

    if (asTemplate) {
        dataFile->fileName = keptFileName;
        dataFile->docFolder = keptFolder;
        docRecord->uniqueId = keptUniqueId;
        docRecord->title = keptTitle;
    } else {
        localRes->modified = false;
    }
    updateControlStatus(false);
    return true;
}

void CCollector::OnExit()
{
    exitRefused = false;
    if (!dataFile->isDocEmpty() && localRes->modified) {
        if (CInfoDlgWin::showAskMessageBox(translator->t(QStringLiteral("Warning")),
                                           translator->t(QStringLiteral("Save changes?")), appSettings, this,
                                           nullptr)
                == 0
            && !saveWithStatus()) {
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
    if (autosaveSuspended)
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
