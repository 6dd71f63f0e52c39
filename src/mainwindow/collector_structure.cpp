#include "collector.h"

#include "appsettings.h"
#include "appstyle.h"
#include "categorylist.h"
#include "catmanagerdlg.h"
#include "cprogressdialog.h"
#include "ctmpleditor.h"
#include "datagrid.h"
#include "dbstructuredlg.h"
#include "entrydlg.h"
#include "fieldremap.h"
#include "infodlg.h"
#include "itempreview.h"
#include "listwidget.h"
#include "modalseam.h"
#include "optionkeys.h"
#include "scriptdlg.h"
#include "sdlitem.h"
#include "stats.h"
#include "statuswidget.h"
#include "storage.h"
#include "tagsdlg.h"
#include "translate.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QUrl>

// Commands that change what a collection is rather than what it holds: its structure, default
// values, categories, password, attached files and language.

void CCollector::OnDataDefValues()
{
    stopTmr();
    // A form of its own: the kept one may hold a half-edited item in the preview pane.
    auto* dialog = new CEntryDlgWin(this, storage, appSettings);
    CEntryDlg* form = dialog->entryDlg;
    form->updateLayout(dataFile);
    if (CDataFile::slinedata* defaults = docRecord->templateItem) {
        // Lets date fields offer "Current date" as their default.
        defaults->isTemplate = true;
        form->updateLayout(dataFile, defaults, false, form->itemRow, false, true);
    }
    dialog->setWindowTitle(QStringLiteral("Default Fields Values"));
    CModalSeam::exec(dialog);
    localRes->modified.set();
    delete dialog;
    statusWidget->addStatus(translator->t(QStringLiteral("Default values set")));
    startTmr();
}

void CCollector::OnCategoryManager()
{
    // The form is built anew afterwards: what the fast-edit form shows is stored first.
    takeInPendingEdits();
    stopTmr();
    auto* dialog = new CCatManagerDlgWin(dataFile, appSettings, this);
    CModalSeam::exec(dialog);
    delete dialog;
    localRes->modified.set();

    // The manager changes Tags fields only, which no formula reads.
    UpdateList(true, Changed::Texts);
    categoryList->updateMenu(dataFile);
    if (listWidget->cardsView->isVisible())
        OnThumb();
    // The kept form's tag editors list the old values.
    rebuildEntryDlg();
    statusWidget->addStatus(translator->t(QStringLiteral("Categories updated")));
    startTmr();
    fastEditFollowUp();
}

void CCollector::OnFieldCalculator()
{
    // The formula reads the item the fast-edit form shows as the form shows it, and the form
    // must not store its old value over the result afterwards.
    takeInPendingEdits();
    waitForSavedItems();
    const QString warning = translator->t(QStringLiteral("Recalculation makes irreversible actions.")) +
                            QLatin1Char('\n') + translator->t(QStringLiteral("Do You want to continue?"));
    if (CInfoDlgWin::showAskMessageBox(translator->t(QStringLiteral("Warning")), warning, appSettings, this) != 0)
        return;

    CAppStyle* style = appSettings->style;
    QMap<QString, QString>& options = docRecord->options;
    // The calculator keeps its size whatever the user's scale factor.
    QPointer<CInfoDlgWin> box = new CInfoDlgWin(appSettings, this, 1.0, 400);
    CInfoDlg* content = box->infoDlg;
    box->setWindowTitle(translator->t(QStringLiteral("Field Calculator")));
    content->okButton->setText(translator->t(QStringLiteral("Apply")));
    content->cancelButton->setText(translator->t(QStringLiteral("Close")));

    auto* formulaLabel = new QLabel(translator->t(QStringLiteral("Formula")), content);
    formulaLabel->setStyleSheet(QStringLiteral("font-size: 12px;"));
    formulaLabel->adjustSize();
    formulaLabel->move(75, 40);
    formulaEditor = new QLineEdit(content);
    formulaEditor->setReadOnly(true);
    formulaEditor->setGeometry(70, 60, 200, 25);
    formulaEditor->setText(options.value(OptionKeys::calcFieldScript));
    auto* editButton = new QPushButton(translator->t(QStringLiteral("Edit")), content);
    editButton->setObjectName(QStringLiteral("calcEditButton"));
    editButton->setGeometry(275, 60, 60, 25);
    style->setWidgetStyle(editButton, DLG_MAIN, WT_BUTTON);
    connect(editButton, &QPushButton::clicked, this, &CCollector::OnShowFormulaEditor);

    auto* fieldLabel = new QLabel(translator->t(QStringLiteral("Destination Field")), content);
    fieldLabel->setStyleSheet(QStringLiteral("font-size: 12px;"));
    fieldLabel->adjustSize();
    fieldLabel->move(75, 90);
    auto* fieldBox = new QComboBox(content);
    fieldBox->setObjectName(QStringLiteral("calcFieldBox"));
    fieldBox->setGeometry(70, 110, 263, 25);
    style->setWidgetStyle(fieldBox, DLG_MAIN, WT_COMBO);
    const int stored = dataFile->indexByFieldID(options.value(OptionKeys::calcFieldId));
    int current = 0;
    for (int i = 0; i < docRecord->fields.size(); ++i) {
        const CDataFile::sdtype& field = docRecord->fields.at(i);
        if (field.type != CDataFile::ET_NUMBER && field.type != CDataFile::ET_INTEGER
            && field.type != CDataFile::ET_RATING)
            continue;
        if (i == stored)
            current = fieldBox->count();
        fieldBox->addItem(field.title, field.fieldID);
    }
    fieldBox->setCurrentIndex(fieldBox->count() > 0 ? current : -1);

    content->result = -1;
    CModalSeam::exec(box);
    if (!box) {
        formulaEditor = nullptr;
        return;
    }
    if (content->result != 0) {
        formulaEditor = nullptr;
        delete box;
        return;
    }

    // The box stays in view while the items are recalculated.
    box->show();
    options.insert(OptionKeys::calcFieldId, fieldBox->currentData().toString());
    dataFile->calcFormulaField(options.value(OptionKeys::calcFieldScript), options.value(OptionKeys::calcFieldId));
    localRes->modified.set();
    UpdateList(true);
    if (listWidget->cardsView->isVisible())
        OnThumb();
    itemPreview->updateDetails();
    itemPreview->slotStatsRefresh();
    // The form shows the result, which it would otherwise store its old value over.
    reloadFastEditForm();
    CInfoDlgWin::showInfoMessageBox(translator->t(QStringLiteral("Message")),
                                    translator->t(QStringLiteral("Recalculation completed")), appSettings, this);
    formulaEditor = nullptr;
    delete box;
}

void CCollector::OnShowFormulaEditor()
{
    QMap<QString, QString>& options = docRecord->options;
    // The editor works on a statistics tile; a formula-kind tile of our own carries the text there and back.
    CSDLItem carrier(appSettings);
    carrier.kind = CStats::KIND_FORMULA;
    carrier.script = options.value(OptionKeys::calcFieldScript);
    QPointer<CScriptDlgWin> editor = new CScriptDlgWin(dataFile, appSettings, &carrier, this);
    CModalSeam::exec(editor);
    const int result = editor ? editor->dlg->result : 0;
    delete editor;
    if (result != 0)
        return;
    // Only "Ok" changes the tile, so after "Cancel" this stores the formula it started with.
    if (carrier.script != options.value(OptionKeys::calcFieldScript))
        localRes->modified.set();
    options.insert(OptionKeys::calcFieldScript, carrier.script);
    if (formulaEditor)
        formulaEditor->setText(carrier.script);
}

namespace {

// Store, its settings record and the collection agree on how many thumbnails an item has and how
// large they are made.
void applyPreviewSettings(CDataFile::sdoc* doc, CStorageSettings* settings, CStorage* storage, int perItem,
                          int quality)
{
    doc->imagesPerItem = quint8(perItem);
    doc->previewQuality = quint8(quality);
    settings->imagesPerItem = perItem;
    settings->previewQuality = quality;
    storage->settings.imagesPerItem = perItem;
    storage->settings.previewQuality = quality;
}

} // namespace

void CCollector::OnChangeStructure(bool silent)
{
    // The form is built anew and the thumbnails made again from the images folder: what the
    // fast-edit form shows, pictures and all, is stored first.
    takeInPendingEdits();
    stopTmr();
    CDBStructureDlgWin* dialog = nullptr;
    bool refreshViews = false;
    bool rebuildForm = true;

    // Refresh DB works every formula out again; the structure settings change values only where
    // localizing translates the texts of categories.
    bool valuesChanged = silent;
    if (silent) {
        localRes->modified.set();
        applyPreviewSettings(docRecord, storageSettings, storage, docRecord->imagesPerItem, docRecord->previewQuality);
        addThumbToCash(false);
        refreshViews = true;
    } else {
        dialog = new CDBStructureDlgWin(dataFile, appSettings, this);
        CModalSeam::exec(dialog);
        CDBStructureDlg* settings = dialog->dlg;
        const int perItem = settings->previewCountCombo->currentIndex() + 1;
        const int quality = settings->previewQualityCombo->currentIndex() + 1;
        const bool previewChanged =
            perItem != storageSettings->imagesPerItem || quality != storageSettings->previewQuality;
        const bool qualityChanged = quality != storageSettings->previewQuality;
        const bool localize = settings->localizeCheck->isChecked();

        if (settings->result != 0) {
            rebuildForm = false;
        } else {
            statusWidget->addStatus(translator->t(QStringLiteral("Structure changed")));
            localRes->modified.set();
            if (previewChanged) {
                applyPreviewSettings(docRecord, storageSettings, storage, perItem, quality);
                if (localize)
                    valuesChanged = OnLocalize();
                addThumbToCash(qualityChanged);
                refreshViews = true;
            } else if (localize) {
                valuesChanged = OnLocalize();
                refreshViews = true;
            } else {
                // A new name, picture or field title shows in the grid header and the card.
                refreshViews = settings->refreshRequest;
            }
        }
    }

    if (refreshViews) {
        UpdateList(true, valuesChanged ? Changed::Values : Changed::Texts);
        categoryList->updateMenu(dataFile);
        if (listWidget->cardsView && listWidget->cardsView->isVisible())
            OnThumb();
        updateControlStatus(false);
    }
    if (rebuildForm)
        rebuildEntryDlg();

    delete dialog;
    startTmr();
    fastEditFollowUp();
}

void CCollector::clearTagChoicesOf(const QStringList& fieldIds)
{
    for (const QString& id : fieldIds) {
        const int j = dataFile->indexByFieldID(id);
        if (j < 0)
            continue;
        docRecord->fields[j].tagSelected = false;
        docRecord->fields[j].tagValues.clear();
    }
    bool chosen = false;
    for (const CDataFile::sdtype& field : qAsConst(docRecord->fields))
        chosen = chosen || field.tagSelected;
    docRecord->tagFilterOn = docRecord->tagFilterOn && chosen;
    // The stored choice names fields by position; where one is stored it follows the new fields,
    // so that the next open shows what the window shows now.
    if (docRecord->options.contains(OptionKeys::tagFilterEna))
        CTagsDlg::storeTagFilter(dataFile);
}

void CCollector::OnEditTemplate()
{
    stopTmr();
    // The fast-edit form holds its values by the old field positions.
    if (itemPreview->isFastEditActive())
        commitFastEdit();
    // What the views show now is what must follow the fields.
    storeSortAndCategory();
    const QVector<CDataFile::sdtype> oldFields = docRecord->fields;
    const QVector<CDataFile::snames> oldColumns = localRes->columns;

    auto* dialog = new CTmplEditorWin(dataFile, appSettings, this);
    dialog->editor->init();
    CModalSeam::exec(dialog);
    const int result = dialog->editor->result;
    delete dialog;
    if (result != 0) {
        startTmr();
        fastEditFollowUp();
        return;
    }

    localRes->modified.set();
    // The form was built on the fields as they were: its edit is stored above, and it must not
    // read its editors by the new fields before it is built anew below.
    if (entryDlg)
        entryDlg->entryDlg->currentItem = nullptr;
    // Filters, the category pane, the quick search and the sort name fields by position.
    const CFieldRemap remap(oldFields, docRecord->fields);
    QVector<CDataFile::sFilter>& filters = docRecord->filters;
    for (int k = filters.size() - 1; k >= 0; --k) {
        if (remap.dropsAllConditions(filters[k].conditions))
            removeSavedFilter(k);
        else
            remap.remapConditions(filters[k].conditions);
    }
    remap.remapConditions(localRes->activeFilter.conditions);
    docRecord->categoryField = remap.categoryPosition(docRecord->categoryField);
    const QString quickField = docRecord->options.value(OptionKeys::fastSearchFieldId);
    if (!quickField.isEmpty() && !quickField.contains(QStringLiteral("[,]")))
        docRecord->options.insert(OptionKeys::fastSearchFieldId,
                                  QString::number(qMax(0, remap.fieldIndex(quickField.toInt()))));
    if (fastSearchParam.fieldIds.isEmpty())
        fastSearchParam.field = qMax(0, remap.fieldIndex(fastSearchParam.field));

    // Formula results follow the new fields at once, as the next open works them out: one that
    // reads a field that went or changed its type shows now what it will show then. The refill
    // below works them out.
    dataFile->forgetFormulaVariables(remap.goneOrRetypedIds());
    clearTagChoicesOf(remap.goneOrRetypedIds());

    dataFile->genLocalData();
    const int sortColumn = remap.gridColumn(docRecord->sortState & 0xffff, oldColumns, localRes->columns);
    const int sortWord = (docRecord->sortState & ~0xffff) | sortColumn;
    dataFile->convertAndSyncLaySet(false);
    CDataFile::loadLayTemplList(dataFile, &dataFile->layouts);

    rebuildEntryDlg();
    categoryList->updateMenu(dataFile);
    const int categoryFields = categoryList->fieldActions.size();
    if (categoryFields > 0)
        categoryList->fieldActions.at(qMin(docRecord->categoryField, categoryFields - 1))->trigger();
    // The chosen category names its field by position; the tree no longer shows that choice.
    clearCategoryChoice();

    docRecord->sortState = sortWord;
    UpdateList(false);
    slotSubSortingList(true);
    if (listWidget->grid->horizontalHeader()->count() > 0)
        listWidget->grid->sortByColumn(sortColumn, (sortWord & 0x10000) ? Qt::DescendingOrder : Qt::AscendingOrder);
    if (listWidget->cardsView->isVisible())
        OnThumb();
    // The card's markup is made per field.
    itemPreview->OnTemplateChange(nullptr);
    itemPreview->updateDetails();
    refreshStatistics();
    updateControlStatus(false);
    startTmr();
    fastEditFollowUp();
}

void CCollector::removeSavedFilter(int index)
{
    docRecord->filters.removeAt(index);
    // Modes 0 (none) and 1 (quick search) come before the saved filters.
    const int removed = index + 2;
    for (int* mode : {&localRes->filterMode, &localRes->previousFilterMode}) {
        if (*mode == removed)
            *mode = 0;
        else if (*mode > removed)
            --*mode;
    }
    docRecord->options.insert(OptionKeys::filterId, QString::number(localRes->filterMode));
    docRecord->options.insert(OptionKeys::lastFilterId, QString::number(localRes->previousFilterMode));
}

void CCollector::addThumbToCash(bool renewStamps)
{
    const int iconField = dataFile->indexByFieldType(CDataFile::ET_ICON);
    CProgressDialog progress(translator->t(QStringLiteral("Updating Icons...")) + QStringLiteral("..."), QString(), 0,
                             101, this, Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    progress.hideCancelButton();
    progress.setStyleSheet(appSettings->style->sheetProgress);
    progress.setWindowModality(Qt::WindowModal);
    progress.show();

    storage->clearThumbImage();
    const QVector<CDataFile::slinedata*>& items = docRecord->items;
    const double step = items.isEmpty() ? 0 : 100.0 / items.size();
    double done = 0;
    for (CDataFile::slinedata* item : items) {
        if (renewStamps && iconField >= 0 && iconField < item->values.size() && item->values.at(iconField)) {
            // A new stamp tells every view that holds the old thumbnails to fetch them again.
            const qint64 noise = qint64(QRandomGenerator::global()->bounded(0x80000000u)) << 24;
            static_cast<CDataFile::SDTIcon*>(item->values[iconField])->stamp =
                QDateTime::currentMSecsSinceEpoch() + noise;
        }
        rebuildThumbnails(item, false);
        done += step;
        progress.setValue(int(done));
        QCoreApplication::processEvents();
    }
    progress.setValue(100);
    progress.hide();
}

void CCollector::OnSetPassword()
{
    if (dataFile->isDocEmpty())
        return;
    auto t = [this](const char* text) { return translator->t(QString::fromLatin1(text)); };
    QString oldText;
    QString newText;
    QString repeatText;
    if (CInfoDlgWin::showReqNewPasswordDlg(appSettings, oldText, newText, repeatText, this) != 0)
        return;
    if (newText != repeatText) {
        CInfoDlgWin::showInfoMessageBox(t("Error"), t("Your new password didn't match confirmation!"), appSettings,
                                        this);
        return;
    }
    if (!dataFile->checkPassword(oldText, QString())) {
        CInfoDlgWin::showInfoMessageBox(t("Error"), t("Wrong old password!"), appSettings, this);
        return;
    }
    if (!dataFile->setPassword(newText)) {
        // Stored as it is, such a password could never be typed back: the collection would be locked.
        CInfoDlgWin::showInfoMessageBox(
            t("Error"), t("The password contains characters that can't be stored. Please use other characters."),
            appSettings, this);
        return;
    }
    saveWithStatus();
}

void CCollector::OnShowUserFiles()
{
    // Without a collection the path would start at the file system's root.
    if (dataFile->isDocEmpty())
        return;
    const QString name = dataFile->fileName.left(dataFile->fileName.size() - 3);
    const QString path = dataFile->docFolder + QLatin1Char('/') + name + QStringLiteral("/custom-files/");
    QDir().mkpath(path);
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool CCollector::OnLocalize()
{
    const QString language = appSettings->language;
    if (dataFile->isDocEmpty() || language.isEmpty() || language == QLatin1String("English"))
        return false;
    if (CInfoDlgWin::showAskMessageBox(translator->t(QStringLiteral("Localize")),
                                       translator->t(QStringLiteral("Localize to Current Language ?")), appSettings,
                                       this)
        != 0)
        return false;

    QVector<CDataFile::sdtype>& fields = docRecord->fields;
    for (int f = 0; f < fields.size(); ++f) {
        CDataFile::sdtype& field = fields[f];
        field.title = translator->t(field.title);
        for (QString& value : field.values)
            value = translator->t(value);
        if (field.type != CDataFile::ET_CATEGORY && field.type != CDataFile::ET_FIXEDCATEGORY)
            continue;
        // The default values too, so that a new item starts with a text of the translated list.
        QVector<CDataFile::slinedata*> items = docRecord->items;
        items.append(docRecord->templateItem);
        for (CDataFile::slinedata* item : qAsConst(items)) {
            if (!item || f >= item->values.size() || !item->values.at(f))
                continue;
            QString* text = static_cast<QString*>(item->values[f]);
            *text = translator->t(*text);
        }
    }
    dataFile->genLocalData();
    slotSubSortingList(true);
    docRecord->options.insert(OptionKeys::localized, QStringLiteral("true"));
    return true;
}
