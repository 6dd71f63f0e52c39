#include "collector.h"

#include "camwidget.h"
#include "categorylist.h"
#include "datafile.h"
#include "datagrid.h"
#include "entrydlg.h"
#include "appsettings.h"
#include "gridmodel.h"
#include "itempreview.h"
#include "layoutmanagerdlg.h"
#include "listwidget.h"
#include "managerthumbnaildlg.h"
#include "menutext.h"
#include "modalseam.h"
#include "optionkeys.h"
#include "statuswidget.h"
#include "translate.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSlider>
#include <QLabel>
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
    // Leaving fast edit keeps what its form shows, and the card shows the item as stored.
    if (itemPreview->isFastEditActive()) {
        commitFastEdit();
        showCurrentRow();
    }
    dataFile->doc.options[OptionKeys::details] = QStringLiteral("Details");
    checkOnly(btnDetails, {btnDetails, btnStatistic, btnFastEdit});
    itemPreview->OnDetails();
    dataFile->local.modified.set();
    startTmr();
}

void CCollector::OnStat()
{
    // The card or statistics take the place of the entry form's pages, and the camera with them.
    if (entryDlg && entryDlg->entryDlg->camWidget)
        entryDlg->entryDlg->camWidget->OnStopCam();
    // Leaving fast edit keeps what its form shows; the card shown later is the item as stored.
    if (itemPreview->isFastEditActive()) {
        commitFastEdit();
        showCurrentRow();
    }
    dataFile->doc.options[OptionKeys::details] = QStringLiteral("Stat");
    checkOnly(btnStatistic, {btnDetails, btnStatistic, btnFastEdit});
    itemPreview->OnStat();
    dataFile->local.modified.set();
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
    // Entry 0 is "Default"; the others carry their design's place in the collection, which
    // differs from the entry's when a design before it could not be read.
    int checked = -1;
    for (int k = 0; k < cardSetActions.size() && checked < 0; ++k) {
        if (cardSetActions.at(k)->isChecked())
            checked = k;
    }
    if (checked >= 0) {
        const QVariant place = cardSetActions.at(checked)->data();
        const int design = checked == 0 ? -1 : place.isValid() ? place.toInt() : checked - 1;
        const QString choice = QString::number(design);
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
        localRes->modified.set();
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

void CCollector::OnThumb()
{
    docRecord->options[OptionKeys::dataViewer] = QStringLiteral("Thumb");
    listWidget->scaleSlider->show();
    listWidget->scaleLabel->show();
    listWidget->rowHeightSlider->hide();
    listWidget->rowHeightLabel->hide();
    listWidget->sliderPanel->setPixmap(QPixmap::fromImage(listWidget->markImage));
    btnList->setChecked(false);
    btnCards->setChecked(true);
    listWidget->cardsView->show();
    listWidget->updateThumbs(dataFile);
    listWidget->grid->clearFocus();
    listWidget->grid->hide();
    listWidget->gridFrame->hide();
    slotUpdateThumbsSelect();
    localRes->modified.set();
}

void CCollector::OnList()
{
    listWidget->grid->setFocus();
    docRecord->options[OptionKeys::dataViewer] = QStringLiteral("List");
    listWidget->scaleSlider->hide();
    listWidget->scaleLabel->hide();
    listWidget->rowHeightSlider->show();
    listWidget->rowHeightLabel->show();
    listWidget->sliderPanel->setPixmap(QPixmap());
    btnList->setChecked(true);
    btnCards->setChecked(false);
    listWidget->grid->show();
    listWidget->gridFrame->show();
    listWidget->cardsView->hide();
    localRes->modified.set();
}

void CCollector::slotScaledThumbs(int value)
{
    // Near 100 % the slider snaps there, so that the natural size is easy to find again.
    if (value >= 91 && value <= 109 && value != 100) {
        QSlider* slider = listWidget->scaleSlider;
        disconnect(slider, &QSlider::valueChanged, this, &CCollector::slotScaledThumbs);
        slider->setValue(100);
        connect(slider, &QSlider::valueChanged, this, &CCollector::slotScaledThumbs, Qt::UniqueConnection);
        value = 100;
    }
    *listWidget->cardScale = value / 100.0;
    // New sizes for every card; the records and the selection stay.
    listWidget->cardsView->doItemsLayout();
    listWidget->cardsView->viewport()->update();
    CListWidget::saveScaled(CListWidget::cardSet(dataFile), value, dataFile);
    listWidget->scaleLabel->setText(QString::number(value) + QLatin1Char('%'));
    localRes->modified.set();
}

void CCollector::slotScaledGrid(int value)
{
    gridRowHeight = value;
    OnRowList(false);
    listWidget->rowHeightLabel->setText(QString::number(value * appSettings->sizeFactor, 'g', 6)
                                        + translator->t(QStringLiteral("px")));
    localRes->modified.set();
}

void CCollector::OnLayoutSettings()
{
    // Rebuilding the menu empties it first, so the card templates are appended once.
    itemPreview->loadMenuTemplates();
    QMenu* menu = itemPreview->layoutMenu;
    menu->addSeparator();
    menu->addMenu(cardTemplateMenu);
    menu->popup(btnLayoutSettings->mapToGlobal(QPoint(0, 23)));
}

void CCollector::OnThumbSelSet()
{
    const QList<CManagerThumbnailDlg::sDBFile> designs = CManagerThumbnailDlg::getThimbSet(dataFile);
    const QList<QByteArray>& stored = docRecord->cardDesigns;
    int choice = CListWidget::cardSet(dataFile);
    if (choice < 0 || choice >= stored.size())
        choice = -1;

    for (QAction* action : qAsConst(cardSetActions)) {
        disconnect(action, nullptr, this, nullptr);
        delete action;
    }
    cardSetActions.clear();
    delete cardSetOwner;
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    cardSetOwner = group;
    cardSetMenu->clear();

    auto add = [&](const QString& text, bool checked) {
        auto* action = new QAction(text, group);
        action->setCheckable(true);
        action->setChecked(checked);
        cardSetMenu->addAction(action);
        cardSetActions.append(action);
        connect(action, &QAction::triggered, this, &CCollector::OnCatChange);
        return action;
    };
    add(translator->t(QStringLiteral("Default")), choice == -1);
    // A design whose header does not read is not offered; each entry names its stored place.
    for (const CManagerThumbnailDlg::sDBFile& design : designs)
        add(menuText(design.name), design.position == choice)->setData(design.position);
    cardSetMenu->popup(btnCardSet->mapToGlobal(QPoint(0, 23)));
}

void CCollector::onThumbnailsMade(int done, int total)
{
    listWidget->grid->viewport()->update();
    if (listWidget->cardsView->isVisible())
        listWidget->cardsView->viewport()->update();
    const QString what = translator->t(QStringLiteral("Making thumbnails..."));
    const QString text = done < total ? what + QStringLiteral(" %1 / %2").arg(done).arg(total)
                                      : what + translator->t(QStringLiteral("done"));
    // The line of the same work is brought up to date; another message keeps its place.
    const QVector<CStatusWidget::stexts>& shown = statusWidget->messages();
    if (!shown.isEmpty() && shown.first().text.startsWith(what))
        statusWidget->updateLastStatus(text);
    else
        statusWidget->addStatus(text);
}
