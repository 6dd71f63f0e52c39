#include "collector.h"

#include "appsettings.h"
#include "appstyle.h"
#include "categorylist.h"
#include "cprogressdialog.h"
#include "cursettingsdlg.h"
#include "datagrid.h"
#include "entrydlg.h"
#include "itempreview.h"
#include "listwidget.h"
#include "modalseam.h"
#include "settingsdlg.h"
#include "stats.h"
#include "statuswidget.h"
#include "storage.h"
#include "translate.h"

#include <QAction>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>

#include <cmath>

namespace {

QString number(double value)
{
    return QString::number(value, 'g', 6);
}

// Each side rounded to the nearest pixel, halves upwards.
QPixmap scaledIcon(const QString& path, double scale)
{
    const QImage image(path);
    if (image.isNull())
        return QPixmap();
    const int w = int(std::floor(image.width() * scale + 0.5));
    const int h = int(std::floor(image.height() * scale + 0.5));
    return QPixmap::fromImage(image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// Setting a style sheet repolishes the widget and everything inside it even when the text is the
// one it already wears, and opening a collection restyles the whole window with the theme it
// usually already has: a sheet is set only when it differs.
void setSheet(QWidget* widget, const QString& sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

// The theme's styling for `type` with `sheet` (the type's sheet, adapted), unless the widget wears
// it already.
void restyle(const CAppStyle* style, QWidget* widget, WidgetType type, const QString& sheet)
{
    if (widget->styleSheet() == sheet)
        return;
    style->setWidgetStyle(widget, DLG_MAIN, type, sheet);
}

void restyle(const CAppStyle* style, QWidget* widget, WidgetType type)
{
    restyle(style, widget, type, *style->sheetOf(type));
}

// The pane arrangements of the "Layout" submenu, by index.
struct PaneLayout {
    Qt::Orientation inner;
    int outerFirst;  // category pane; -1: keep the sum of the current sizes for the rest
    int outerSecond;
    int topOffset;
    int heightReduction;
};
const PaneLayout kLayouts[] = {
    {Qt::Horizontal, 100, 600, 7, 4},
    {Qt::Vertical, 150, 600, 0, -3},
    {Qt::Horizontal, 0, -1, 7, 4},
    {Qt::Vertical, 0, 300, 0, -3},
};

} // namespace

void CCollector::initStyle()
{
    const double scale = appSettings->sizeFactor;
    CAppStyle* style = appSettings->style;
    const QString fontSize = QStringLiteral("font-size: ") + number(12 * scale) + QStringLiteral("px;");

    // 1. The theme sheets select on these properties.
    const QList<QWidget*> paneParts = {listWidget, categoryList, itemPreview, itemPreview->statsView,
                                       listWidget->grid, listWidget->cardsView, listWidget->sliderPanel,
                                       categoryList->tree};
    for (QWidget* widget : paneParts) {
        if (widget)
            widget->setProperty("isPLayout", true);
    }
    for (QWidget* button : QList<QWidget*>{categoryList->fieldButton, categoryList->expandButton, categoryList->collapseButton})
        button->setProperty("isRectButton", true);

    // 2. The download progress window keeps one Cancel button, restyled on every pass.
    setSheet(downloadProgress, QString());
    if (!downloadCancelButton) {
        downloadProgress->hideCancelButton();
        downloadCancelButton = new QPushButton(downloadProgress);
        connect(downloadCancelButton, &QPushButton::clicked, downloadProgress, &CProgressDialog::cancel);
        connect(downloadCancelButton, &QPushButton::clicked, this, &CCollector::slotDownloadDataClose);
    }
    downloadCancelButton->setText(translator->t(QStringLiteral("Cancel")));
    downloadCancelButton->setGeometry(160, 82, 80, 23);
    restyle(style, downloadCancelButton, WT_CANCEL_BUTTON);
    downloadProgress->setFixedSize(250, 110);

    // 3. The window's own sheet takes the scaled font size.
    const QString scaled = QStringLiteral("/*FONT_SCALE_12PX*/");
    restyle(style, this, WT_DIALOG, QString(*style->sheetOf(WT_DIALOG)).replace(scaled, fontSize));
    restyle(style, outerSplitter, WT_PANE);
    restyle(style, innerSplitter, WT_PANE);
    restyle(style, listWidget, WT_PANE);
    restyle(style, categoryList, WT_PANE_LIST);
    restyle(style, itemPreview, WT_PREVIEW);

    // 4.
    const QString bottomSheet = QStringLiteral(
        "QToolButton { background: transparent; border: none; color: #111111; font-size: 12px; }"
        "            QToolButton:disabled {color: #888888;}            QToolButton:hover {color: #dddddd;}");
    setSheet(btnDelete, bottomSheet);
    restyle(style, btnAdd, WT_BUTTON, bottomSheet);
    restyle(style, btnAddWeb, WT_BUTTON, bottomSheet);

    // 5.
    if (itemPreview->statsView)
        style->setWidgetStyle(itemPreview->statsView, DLG_MAIN, WT_VIEW);
    style->setWidgetStyle(listWidget->cardsView, DLG_MAIN, WT_VIEW);
    style->setWidgetStyle(listWidget->grid, DLG_MAIN, WT_VIEW);
    setSheet(listWidget->grid, fontSize);
    listWidget->grid->horizontalHeader()->setMinimumHeight(int(25 * scale));

    // 6.
    restyle(style, listWidget->sliderPanel, WT_PANEL);

    // 7.
    restyle(style, categoryList->fieldButton, WT_PANE_BUTTON,
            QString(*style->sheetOf(WT_PANE_BUTTON)).replace(scaled, fontSize));
    restyle(style, categoryList->expandButton, WT_PANE_BUTTON);
    restyle(style, categoryList->collapseButton, WT_PANE_BUTTON);

    // 8.
    const QPixmap expand = scaledIcon(appSettings->resourceImagesFolder + QStringLiteral("expand.png"), scale);
    const QPixmap collapse = scaledIcon(appSettings->resourceImagesFolder + QStringLiteral("collapse.png"), scale);
    categoryList->expandButton->setIcon(expand);
    categoryList->expandButton->setIconSize(expand.size());
    categoryList->collapseButton->setIcon(collapse);
    categoryList->collapseButton->setIconSize(collapse.size());

    // 9.
    restyle(style, categoryList->tree, WT_TREE,
            QString(*style->sheetOf(WT_TREE))
                .replace(scaled, fontSize)
                .replace(QStringLiteral("/*TREE_ITEM_HEIGHT_22PX*/"),
                         QStringLiteral("height: ") + number(22 * scale) + QStringLiteral("px;")));

    // 11.
    setSheet(itemPreview->fastEditArea, QStringLiteral("QScrollArea {background: ")
                                            + style->updateColor(QStringLiteral("#9f9f9f")) + QStringLiteral(";}"));

    // 12. Row heights follow the scale.
    OnRowList(false);
}

void CCollector::OnStyleChange()
{
    for (int i = 0; i < styleActions.size(); ++i) {
        if (styleActions.at(i)->isChecked()) {
            OnApplyStyle(i);
            return;
        }
    }
}

void CCollector::OnApplyStyle(int index)
{
    CAppStyle* style = appSettings->style;
    // An index outside the theme list falls back to the first theme, which is then the checked one.
    if (index < 0 || index >= styleActions.size())
        index = 0;
    if (index < styleActions.size())
        styleActions.at(index)->setChecked(true);
    style->setGlobalStyle(index);
    initStyle();
    update();
    rebuildEntryDlg();
    itemPreview->OnTemplateChange(nullptr);
    // The next save records the theme in the collection.
    localRes->modified.set();
    fastEditFollowUp();
}

void CCollector::OnLayoutChange()
{
    int index = -1;
    for (int i = 0; i < layoutActions.size(); ++i) {
        if (layoutActions.at(i)->isChecked()) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;
    appSettings->layoutIndex = index;
    const PaneLayout& layout = kLayouts[index];
    innerSplitter->setOrientation(layout.inner);
    innerSplitter->setSizes({300, 300});
    int second = layout.outerSecond;
    if (second < 0) {
        const QList<int> sizes = outerSplitter->sizes();
        int sum = 0;
        for (int size : sizes)
            sum += size;
        second = sum == 0 ? 300 : sum;
    }
    outerSplitter->setSizes({layout.outerFirst, second});
    itemPreview->topOffset = layout.topOffset;
    itemPreview->heightReduction = layout.heightReduction;
    if (index >= 2)
        itemPreview->update();
    update();
}

void CCollector::OnSettings()
{
    // The pane's "Settings" menu has no entries; an empty menu is not worth popping up.
    QMenu* menu = itemPreview->settingsMenu;
    if (menu->actions().isEmpty())
        return;
    menu->popup(btnLayoutManager->mapToGlobal(QPoint(0, 28)));
}

void CCollector::OnPreferences()
{
    // Autosave stays suspended while the dialog runs; re-arming it afterwards also starts a timer
    // that was off and makes a save that fell due meanwhile.
    stopTmr();
    auto* dialog = new CSettingsDlgWin(appSettings, dataFile, this);
    CModalSeam::exec(dialog);
    delete dialog;

    if (itemPreview->statsView) {
        itemPreview->statsView->updateStat();
        itemPreview->statsView->viewport()->update();
    }
    rebuildEntryDlg();
    initStyle();
    itemPreview->loadMenuTemplates();
    itemPreview->updateSize();
    categoryList->sizeUpdate();
    update();
    startTmr();
    fastEditFollowUp();
}

void CCollector::OnCurSettings()
{
    stopTmr();
    auto* dialog = new CCurSettingsDlgWin(dataFile, appSettings, this);
    CModalSeam::exec(dialog);
    const int result = dialog->dlg->result;
    delete dialog;

    if (result > 0) {
        rebuildEntryDlg();
        statusWidget->addStatus(translator->t(QStringLiteral("Currency, Date Settings updated...")));
        // The card of the current item shows prices and dates: it is drawn again in the new form.
        localRes->currentItem = -1;
        itemPreview->clearCurrentItem();
        OnGridItemChanged(listWidget->grid->currentIndex(), QModelIndex());
        localRes->modified.set();
        // Formats change what the items show, not what a formula reads.
        UpdateList(true, Changed::Texts);
        if (itemPreview->statsView) {
            itemPreview->statsView->updateStat();
            itemPreview->statsView->viewport()->update();
        }
    }
    startTmr();
    fastEditFollowUp();
}

void CCollector::OnRefreshAll()
{
    storage->fullRemoveCahce();
    // The refill works every formula out again, once.
    OnChangeStructure(true);
    itemPreview->slotStatsRefresh();
}

void CCollector::rebuildEntryDlg()
{
    // The fast-edit form goes with the dialog: what it holds is stored first, whichever command
    // rebuilds it. A collection being left has made the form let go of its item already.
    if (itemPreview->isFastEditActive())
        commitFastEdit();
    delete entryDlg;
    entryDlg = nullptr;
    itemPreview->fastEditWidget = nullptr;
    entryDlgWanted = true;
    // The fast-edit pane shows the form itself.
    if (itemPreview->isFastEditActive())
        entryDialog();
}

CEntryDlgWin* CCollector::entryDialog()
{
    if (!entryDlg && entryDlgWanted) {
        entryDlgWanted = false;
        entryDlg = new CEntryDlgWin(this, storage, appSettings);
        entryDlg->entryDlg->updateLayout(dataFile);
        // What the form holds counts toward the changed mark while it sits in the pane.
        const auto heldEditChanged = [this] { localRes->modified.heldEditChanged(); };
        connect(entryDlg->entryDlg, &CEntryDlg::edited, this, heldEditChanged);
        connect(entryDlg->entryDlg, &CEntryDlg::editTakenBack, this, heldEditChanged);
        connect(entryDlg->entryDlg, &CEntryDlg::dropEditAsked, this, &CCollector::dropFastEditByKey);
        connect(entryDlg->entryDlg, &CEntryDlg::storeEditAsked, this, &CCollector::takeInFastEditForm);
    }
    return entryDlg;
}

void CCollector::onExport()
{
}

void CCollector::onImport()
{
}

void CCollector::onLayout()
{
}

void CCollector::onStyle()
{
}
