#include "collector.h"

#include "appsettings.h"
#include "appstyle.h"
#include "catmanagerdlg.h"
#include "categorylist.h"
#include "entrydlg.h"
#include "infodlg.h"
#include "itempreview.h"
#include "listwidget.h"
#include "modalseam.h"
#include "optionkeys.h"
#include "statuswidget.h"
#include "translate.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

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
    localRes->modified = true;
    delete dialog;
    statusWidget->addStatus(translator->t(QStringLiteral("Default values set")));
    startTmr();
}

void CCollector::OnCategoryManager()
{
    stopTmr();
    auto* dialog = new CCatManagerDlgWin(dataFile, appSettings, this);
    CModalSeam::exec(dialog);
    delete dialog;
    localRes->modified = true;

    UpdateList(true);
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
    // Edits the formula in the script editor, which the program does not have yet.
    auto* editButton = new QPushButton(translator->t(QStringLiteral("Edit")), content);
    editButton->setObjectName(QStringLiteral("calcEditButton"));
    editButton->setGeometry(275, 60, 60, 25);
    style->setWidgetStyle(editButton, DLG_MAIN, WT_BUTTON);
    editButton->setEnabled(false);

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
    localRes->modified = true;
    UpdateList(true);
    if (listWidget->cardsView->isVisible())
        OnThumb();
    itemPreview->updateDetails();
    itemPreview->slotStatsRefresh();
    CInfoDlgWin::showInfoMessageBox(translator->t(QStringLiteral("Message")),
                                    translator->t(QStringLiteral("Recalculation completed")), appSettings, this);
    formulaEditor = nullptr;
    delete box;
}
