#include "collector.h"

#include "appsettings.h"
#include "appstyle.h"
#include "categorylist.h"
#include "datagrid.h"
#include "dbcreatormanager.h"
#include "diskutils.h"
#include "infodlg.h"
#include "itempreview.h"
#include "listwidget.h"
#include "loadtemplatedlg.h"
#include "modalseam.h"
#include "newfiledlg.h"
#include "optionkeys.h"
#include "predefinedtypes.h"
#include "statuswidget.h"
#include "storage.h"
#include "translate.h"

#include <QBuffer>
#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryFile>

#include <cerrno>

namespace {

const QString kExtension = QStringLiteral(".zr");

// A new collection from a predefined type starts with this grid row height.
constexpr int kNewRowHeight = 64;
constexpr int kIconSide = 96;


// The same folder, or one inside the other, once links and dots are resolved; a folder that does
// not exist yet is compared by its cleaned absolute path.
QString resolvedFolder(const QString& folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

bool foldersOverlap(const QString& a, const QString& b)
{
    const QString x = resolvedFolder(a) + QLatin1Char('/');
    const QString y = resolvedFolder(b) + QLatin1Char('/');
    return x.startsWith(y) || y.startsWith(x);
}

} // namespace

void CCollector::slotCreatDBDialog()
{
    auto* chooser = new CDBCreatorManagerWin(dataFile, appSettings, this);
    CModalSeam::exec(chooser);
    delete chooser;
}

void CCollector::OnNewDoc(bool fromTemplate)
{
    // Changes that could not be written stay open rather than be replaced by the new collection.
    // A template's filler has already asked.
    if (!fromTemplate && !askSaveChanges())
        return;

    finishRunningSave();
    stopTmr();
    if (newCollector(fromTemplate)) {
        saveDocument(false);
        OnOpenDoc(true);
        if (!dataFile->isDocEmpty())
            statusWidget->addStatus(QStringLiteral("New document created"));
        itemPreview->setCurrentItem(dataFile, nullptr);
        localRes->currentItem = -1;
        itemPreview->loadMenuTemplates();
        listWidget->grid->setCurrentIndex(QModelIndex());
        itemPreview->slotStatsRefresh();
        update();
    }
    startTmr();
}

bool CCollector::newCollector(bool fromTemplate)
{
    auto t = [this](const char* text) { return translator->t(QString::fromLatin1(text)); };

    QString folder = CModalSeam::getExistingDirectory(this, t("Add DataBase"),
                                                      CAppSettings::getDefaultDocFolder(QString()),
                                                      QFileDialog::ShowDirsOnly);
    if (folder.size() < 2)
        return false;
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');

    // The dialog builds the chosen type into a collection of its own: the open one stays as it is
    // until the new one is whole on disk.
    CDataFile scratch(nullptr, appSettings, false);
    auto* dialog = new CNewFileDlgWin(&scratch, appSettings, this, fromTemplate ? 1 : 0, &templateBytes);
    CNewFileDlg* form = dialog->newFileDlg;
    form->folderEdit->setText(folder);
    form->fileNameEdit->clear();
    form->initDBName();
    CModalSeam::exec(dialog);

    const bool accepted = form->resultCode == 0;
    QString path = form->newCollectionPath;
    const int imagesPerItem = form->previewImagesBox->currentIndex() + 1;
    const int previewQuality = form->previewQualityBox->currentIndex() + 1;
    const QString title = form->collectionNameEdit->text();
    QImage picture;
    if (QListWidgetItem* icon = form->iconList->currentItem())
        picture = icon->icon().pixmap(QSize(kIconSide, kIconSide)).toImage();
    delete dialog;
    if (!accepted || path.isEmpty())
        return false;
    if (!path.endsWith(kExtension))
        path += kExtension;

    const QFileInfo target(path);
    const QString collectionFolder = target.absolutePath();
    const QString imagesFolder = CDataFile::imagesFolderOf(path);

    // Whatever goes wrong before the switch removes what this command made (the dialog made sure
    // the collection's folder did not exist) and leaves the open collection as it was.
    auto fail = [&](const QString& text) {
        CDataFile::removeDir(collectionFolder, nullptr, nullptr);
        CInfoDlgWin::showInfoMessageBox(t("Error"), text, appSettings, this);
        return false;
    };
    auto failSave = [&](const QString& reason) {
        CDataFile::removeDir(collectionFolder, nullptr, nullptr);
        showSaveFailure(path, reason);
        return false;
    };
    // The reason of a folder that could not be made, taken before anything else can change it.
    auto makeFolder = [](const QString& folder, QString* reason) {
        if (QDir().mkpath(folder))
            return true;
        *reason = qt_error_string(errno);
        return false;
    };
    QString reason;

    if (!fromTemplate) {
        scratch.doc.imagesPerItem = quint8(imagesPerItem);
        scratch.doc.previewQuality = quint8(previewQuality);
        scratch.doc.rowHeight = kNewRowHeight;
        // The theme the user works in stays: opening applies the collection's stored one.
        scratch.doc.options.insert(OptionKeys::styleId, QString::number(appSettings->style->currentTheme));
        if (!makeFolder(imagesFolder, &reason)
            || !scratch.saveToFile(collectionFolder + QLatin1Char('/'), path, false, true, &reason))
            return failSave(reason);

        appSettings->addDatabase(path, true);
        dataFile->docFolder = collectionFolder;
        dataFile->fileName = target.fileName();
        gridRowHeight = kNewRowHeight;
        OnOpenDoc(true);
        if (dataFile->isDocEmpty())
            return false; // the open reported it

        dataFile->genLocalData();
        localRes->modified.clear();
        // The open worked the formulas out; localizing translates the texts of categories.
        const bool localized = OnLocalize();
        UpdateList(true, localized ? Changed::Values : Changed::Texts);
        categoryList->updateMenu(dataFile);
        if (listWidget->cardsView && listWidget->cardsView->isVisible())
            OnThumb();
        updateControlStatus(false);
        rebuildEntryDlg();
        return true;
    }

    // From a template: its bytes go to disk as they came, with its pictures beside them; the
    // new collection's own name, picture, preview settings and id are then written over them.
    {
        QBuffer buffer(&templateBytes);
        buffer.open(QIODevice::ReadOnly);
        QDataStream stream(&buffer);
        stream.setVersion(QDataStream::Qt_4_8);
        if (templateBytes.isEmpty() || scratch.load(stream, QString(), QString(), nullptr) != CDataFile::LOAD_OK
            || stream.status() != QDataStream::Ok)
            return fail(t("Template load ERROR!"));
    }
    if (!makeFolder(collectionFolder, &reason))
        return failSave(reason);
    if (!duWriteWhole(path, templateBytes))
        return failSave(qt_error_string(errno));
    if (!makeFolder(imagesFolder, &reason))
        return failSave(reason);
    for (const imgFields& image : qAsConst(templateImages)) {
        if (!duIsPlainName(image.fileName))
            continue;
        // A picture that cannot be written is left out; the collection works without it.
        duWriteWhole(imagesFolder + QLatin1Char('/') + image.fileName, image.data);
    }

    if (!picture.isNull())
        scratch.doc.picture = picture;
    scratch.doc.title = title;
    scratch.doc.imagesPerItem = quint8(imagesPerItem);
    scratch.doc.previewQuality = quint8(previewQuality);
    scratch.doc.uniqueId = CPredefinedTypes::newUniqueId();
    if (!scratch.saveToFile(collectionFolder + QLatin1Char('/'), path, false, true, &reason))
        return failSave(reason);

    appSettings->addDatabase(path, true);
    dataFile->docFolder = collectionFolder;
    dataFile->fileName = target.fileName();
    OnOpenDoc(true);
    if (dataFile->isDocEmpty())
        return false;

    const bool localized = OnLocalize();
    UpdateList(true, localized ? Changed::Values : Changed::Texts);
    categoryList->updateMenu(dataFile);
    if (listWidget->cardsView && listWidget->cardsView->isVisible())
        OnThumb();
    updateControlStatus(false);
    if (!templateImages.isEmpty())
        OnChangeStructure(true);
    templateImages.clear();
    templateBytes.clear();
    saveDocument(false);
    return true;
}

void CCollector::OnLoadTemplate()
{
    if (!askSaveChanges())
        return;
    auto* browser = new CLoadTemplateDlgWin(dataFile, this);
    CModalSeam::exec(browser);
    delete browser;
}

void CCollector::OnSaveTemplate()
{
    OnSaveCopy(true);
}

void CCollector::OnSaveCopy(bool asTemplate)
{
    finishRunningSave();
    auto t = [this](const char* text) { return translator->t(QString::fromLatin1(text)); };
    if (dataFile->isDocEmpty())
        return;

    QString documents = CAppSettings::getDefaultDocFolder(QString());
    documents.chop(1);
    const QString chosen =
        CModalSeam::getSaveFileName(this, asTemplate ? t("Save Template") : t("Save as"), documents,
                                    t("Dumarovistelle Files") + QStringLiteral(" (*") + kExtension + QLatin1Char(')'));
    if (chosen.size() < 3)
        return;
    const QFileInfo chosenInfo(chosen);
    const QString name = chosenInfo.fileName();
    if (!duIsPlainName(name))
        return;
    const QString newFolder = chosenInfo.absolutePath() + QLatin1Char('/') + name;
    QString path = newFolder + QLatin1Char('/') + name;
    if (path.size() < 4)
        return;
    if (!path.endsWith(kExtension))
        path += kExtension;
    const QString newImages = CDataFile::imagesFolderOf(path);

    const QString oldFolder = dataFile->docFolder;
    const QString oldFile = dataFile->fileName;
    const QString oldPath = oldFolder + QLatin1Char('/') + oldFile;
    const QString oldImages = CDataFile::imagesFolderOf(oldPath);

    // Onto the open collection itself the copy would empty its own images folder before copying
    // from it, and a template would replace the collection file by one without items.
    const bool sameFile = resolvedFolder(path) == resolvedFolder(oldPath);
    if (sameFile || (!asTemplate && foldersOverlap(newImages, oldImages))) {
        CInfoDlgWin::showInfoMessageBox(
            t("Error"), t("The collection can't be saved over itself or into its own pictures folder!"),
            appSettings, this);
        return;
    }

    // The copy takes the item the fast-edit form shows with every picture it was given: the
    // images folder is copied once they are all in it.
    takeInPendingEdits();

    // Everything the save changes, so that a failure leaves the open collection as it was.
    const QString oldUniqueId = docRecord->uniqueId;
    const QString oldTitle = docRecord->title;
    const QString oldName = docRecord->name;
    const QString oldLocalFolder = localRes->folder;
    const QString oldStoreImages = storage->settings.imagesFolder;
    const QString oldStoreCache = storage->settings.cacheFolder;
    auto restore = [&]() {
        dataFile->fileName = oldFile;
        dataFile->docFolder = oldFolder;
        docRecord->uniqueId = oldUniqueId;
        docRecord->title = oldTitle;
        docRecord->name = oldName;
        localRes->folder = oldLocalFolder;
        storage->settings.imagesFolder = oldStoreImages;
        storage->settings.cacheFolder = oldStoreCache;
    };
    const bool folderExisted = QFileInfo::exists(newFolder);

    if (asTemplate) {
        keptFileName = oldFile;
        keptFolder = oldFolder;
        keptUniqueId = oldUniqueId;
        keptTitle = oldTitle;
    }

    const QFileInfo target(path);
    dataFile->fileName = target.fileName();
    dataFile->docFolder = target.absolutePath();
    docRecord->uniqueId = CPredefinedTypes::newUniqueId();
    docRecord->title += QLatin1Char(' ') + (asTemplate ? t("Template") : t("New"));

    statusWidget->addStatus(t("Saving database..."));
    bool ok = QDir().mkpath(newFolder);
    if (ok && asTemplate)
        ok = QDir().mkpath(newImages);
    else if (ok)
        ok = CDataFile::cpDir(oldImages, newImages, nullptr, nullptr);
    if (!ok) {
        // The copy's own calls leave no dependable errno; a file the folder refuses says why.
        QString reason = qt_error_string(errno);
        QTemporaryFile probe(newFolder + QStringLiteral("/XXXXXX"));
        if (!probe.open())
            reason = probe.errorString();
        showSaveFailure(path, reason);
    } else {
        ok = saveDocument(asTemplate); // reports its own failure
    }

    if (!ok) {
        restore();
        if (!folderExisted)
            CDataFile::removeDir(newFolder, nullptr, nullptr);
        statusWidget->updateLastStatus(t("Saving database..."));
        updateControlStatus(false);
        return;
    }
    if (asTemplate)
        restore(); // the template's names must not stay with the open collection or its image store
    statusWidget->updateLastStatus(t("Saving database...") + t("done"));
    update();
    if (!asTemplate)
        appSettings->addDatabase(path, true);
}
