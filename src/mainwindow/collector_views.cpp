#include "collector.h"

#include "categorylist.h"
#include "datafile.h"
#include "datagrid.h"
#include "gridmodel.h"
#include "itempreview.h"
#include "listwidget.h"
#include "optionkeys.h"

#include <QAction>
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

// Both commands would first stop the camera of the kept item entry dialog; that dialog has no
// camera yet.

void CCollector::OnDetails()
{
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
        UpdateList(true);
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
