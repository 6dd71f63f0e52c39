#include "collector.h"

#include "datafile.h"
#include "itempreview.h"
#include "optionkeys.h"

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
    dataFile->doc.options[OptionKeys::details] = QStringLiteral("Details");
    checkOnly(btnDetails, {btnDetails, btnStatistic, btnFastEdit});
    itemPreview->OnDetails();
    dataFile->local.modified = true;
    startTmr();
}

void CCollector::OnStat()
{
    dataFile->doc.options[OptionKeys::details] = QStringLiteral("Stat");
    checkOnly(btnStatistic, {btnDetails, btnStatistic, btnFastEdit});
    itemPreview->OnStat();
    dataFile->local.modified = true;
    startTmr();
}
