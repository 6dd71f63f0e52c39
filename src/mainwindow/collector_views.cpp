#include "collector.h"

#include "camwidget.h"
#include "categorylist.h"
#include "datafile.h"
#include "datagrid.h"
#include "entrydlg.h"
#include "gridmodel.h"
#include "itempreview.h"
#include "layoutmanagerdlg.h"
#include "listwidget.h"
#include "managerthumbnaildlg.h"
#include "modalseam.h"
#include "optionkeys.h"
#include "statuswidget.h"
#include "translate.h"

#include <QAction>
#include <QPointer>
#include <QToolButton>

namespace {

// "Item Details", "Statistic" and "Fast edit" show which mode the preview pane is in.
void checkOnly(QToolButton* chosen, const QList<QToolButton*>& buttons)
{
    for (QToolButton* button : buttons) {
        if (button)
            button->setChecked(button == chosen);
    }
}

} // namespace

void CCollector::OnDetails()
{
    // The card or statistics take the place of the entry form's pages, and the camera with them.
    if (entryDlg && entryDlg->entryDlg->camWidget)
        entryDlg->entryDlg->camWidget->OnStopCam();
    // Leaving fast edit keeps what its form shows.
    if (itemPreview->isFastEditActive())
        commitFastEdit();
    dataFile->doc.options[OptionKeys::details] = QStringLiteral("Details");
    checkOnly(btnDetails, {btnDetails, btnStatistic, btnFastEdit});
    itemPreview->OnDetails();
    dataFile->local.modified = true;
    startTmr();
}

void CCollector::OnStat()
{
    // The card or statistics take the place of the entry form's pages, and the camera with them.
    if (entryDlg && entryDlg->entryDlg->camWidget)
        entryDlg->entryDlg->camWidget->OnStopCam();
    // Leaving fast edit keeps what its form shows.
    if (itemPreview->isFastEditActive())
        commitFastEdit();
    dataFile->doc.options[OptionKeys::details] = QStringLiteral("Stat");
    checkOnly(btnStatistic, {btnDetails, btnStatistic, btnFastEdit});
    itemPreview->OnStat();
    dataFile->local.modified = true;
    startTmr();
}

void CCollector::OnCatItemSelected(int itemId)
{
    // The same choice again leaves the shown rows, their order and the selection alone.
    if (categoryList->chosenValue != selectedCategory || categoryList->chosenField != selectedCategoryIndex) {
        selectedCategory = categoryList->chosenValue;
        selectedCategoryIndex = categoryList->chosenField;
        refreshRows(true);
        updateControlStatus(false);
    }
    if (itemId == -1)
        return;
    onSelectItem(dataFile->getIndex(itemId));
}

void CCollector::OnCatChange()
{
    // Entry 0 is "Default"; the others are the collection's card designs in order.
    int checked = -1;
    for (int k = 0; k < cardSetActions.size() && checked < 0; ++k) {
        if (cardSetActions.at(k)->isChecked())
            checked = k;
    }
    if (checked >= 0) {
        const QString choice = QString::number(checked == 0 ? -1 : checked - 1);
        if (docRecord->cardViewSettings.isEmpty())
            docRecord->cardViewSettings.append(choice);
        else
            docRecord->cardViewSettings[0] = choice;
    }
    OnThumb();
}

void CCollector::OnLayoutManager()
{
    stopTmr();
    QPointer<CLayoutManagerDlgWin> win = new CLayoutManagerDlgWin(dataFile, appSettings, this);
    CLayoutManagerDlg* dlg = win->layoutManagerDlg;
    // Every edit redraws the card at once, from the layout being edited.
    connect(dlg, &CLayoutManagerDlg::previewData, itemPreview, &CItemPreview::OnTemplateChange);
    CModalSeam::exec(win);
    const int result = win ? dlg->result : 0;
    delete win;

    if (result > 0) {
        loadLayoutsOrConvert();
        statusWidget->addStatus(translator->t(QStringLiteral("Layout updated...")));
        // Forgetting the shown item makes the card build anew even for the same row.
        localRes->currentItem = -1;
        itemPreview->clearCurrentItem();
        OnGridItemChanged(listWidget->grid->currentIndex(), QModelIndex());
        localRes->modified = true;
        itemPreview->setDefaulText();
    }
    // The card goes back to the collection's own current layout; after Cancel this replaces the
    // layout that was previewed.
    itemPreview->loadMenuTemplates();
    startTmr();
}

void CCollector::slotOnThumbSet()
{
    // An autosave while designs are being replaced would store a collection half edited.
    stopTmr();
    QPointer<CCManagerThumbnailDlgWin> win = new CCManagerThumbnailDlgWin(dataFile, appSettings, this);
    CModalSeam::exec(win);
    const bool changed = win && win->dlg->modified;
    delete win;
    if (changed && listWidget->cardsView->isVisible())
        OnThumb();
    startTmr();
}
