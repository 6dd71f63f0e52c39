/*
 * Builds the Preferences page that sits inside a host dialog window and stores its choices. The
 * constructor selects each combo row and checkbox from CAppSettings and from the open collection's
 * option map, styles every control, lays them out at fixed positions and sizes and places the
 * host. paintEvent draws the styled background and then the translated captions above the
 * controls. OnOk turns each chosen row back into a stored value through the same tables, writes
 * the settings file, puts the two delete confirmations into the collection's options and closes
 * the host; OnCancel only closes it.
 */
#include "settingsdlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "datafile.h"
#include "dialogplacement.h"
#include "diskutils.h"
#include "infodlg.h"
#include "modalseam.h"
#include "translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int dialogWidth = 333;
constexpr int dialogHeight = 470;
constexpr int columnX = 16;

// Minutes stored for each auto save row, in combo order; the last entry, 0, belongs to the
// "AutoSave OFF" row, so this table, the rows added in the constructor and autoSaveRow must keep
// the same order.
const int autoSaveMinutes[] = {1, 3, 5, 15, 30, 60, 120, 0};
// Stored update check code for each updateCombo row, from "Everyday" (row 0, code 1) to "Don't
// check" (row 3, code 0); updateRow is the inverse.
const int updateCodes[] = {1, 2, 3, 0};
// Stored backup count for each backupCountCombo row; the last entry, 0, is the "Backup OFF" row.
const int backupCounts[] = {10, 7, 5, 3, 2, 1, 0};
// Option value that turns a delete confirmation off; an absent option or any other text keeps it
// on.
const QString skipAsk = QStringLiteral("skip_ask");

// A caption as its untranslated key and the top of its 20-pixel-high strip at columnX.
struct Caption {
    const char* text;
    int y;
};
// Captions painted above their controls.
const Caption captions[] = {{"Auto Save Timeout", 8},  {"Check for Updates", 60}, {"Save Window Geometry", 112},
                            {"Language", 164},          {"Scale Text", 246},        {"Copy files inside DB", 298}};

// Picks the row for a stored number of minutes: each limit is the largest value that still picks
// that row, so 10 passes 2, 4 and 9 and stops at 19, row 3 (15 min); 0 is the off row, and
// anything above 89 shows 120 min.
int autoSaveRow(int minutes)
{
    if (minutes == 0)
        return 7;
    const int limits[] = {2, 4, 9, 19, 44, 89};
    for (int row = 0; row < 6; ++row) {
        if (minutes <= limits[row])
            return row;
    }
    return 6;
}

// Row for a stored update code; any code other than 0, 1 and 2 shows "Once a month".
int updateRow(int code)
{
    switch (code) {
    case 1:
        return 0;
    case 0:
        return 3;
    case 2:
        return 1;
    default:
        return 2;
    }
}

// Row for a stored backup count, matching the order of backupCounts: 1 to 3 pick their own rows, 4
// shows "5", 8 shows "7", 12 shows "10", and zero or less shows "Backup OFF".
int backupRow(int count)
{
    if (count <= 0)
        return 6;
    if (count <= 3)
        return 6 - count;
    if (count <= 5)
        return 2;
    if (count <= 8)
        return 1;
    return 0;
}

} // namespace

CSettingsDlg::CSettingsDlg(CAppSettings* settings, CDataFile* file, QWidget* parent)
    : QWidget(parent)
{
    this->settings = settings;
    this->file = file;
    translator = settings->translator;
    // Translates an ASCII key through the settings' translator.
    auto t = [this](const char* text) { return translator->t(QLatin1String(text)); };

    autoSaveCombo = new QComboBox(this);
    for (int i = 0; i < 7; ++i)
        autoSaveCombo->addItem(QString::number(autoSaveMinutes[i]) + QLatin1Char(' ') + t("min"));
    autoSaveCombo->addItem(t("AutoSave OFF"));
    // Any stored value maps to one of the eight rows, so a row is always selected.
    autoSaveCombo->setCurrentIndex(autoSaveRow(settings->autoSaveMinutes));

    updateCombo = new QComboBox(this);
    updateCombo->addItems({t("Everyday"), t("Once a week"), t("Once a month"), t("Don't check")});
    updateCombo->setCurrentIndex(updateRow(settings->updateCheckPeriod));

    savePositionCheck = new QCheckBox(t("Save Position"), this);
    savePositionCheck->setChecked(settings->savePosition);

    languageCombo = new QComboBox(this);
    languageCombo->addItems(settings->langNames);
    // The language is matched by exact name; an unknown name selects the first row.
    const int language = settings->langNames.indexOf(settings->language);
    languageCombo->setCurrentIndex(language >= 0 ? language : 0);

    hidePathCheck = new QCheckBox(t("Hide database path"), this);
    hidePathCheck->setChecked(settings->hideDatabasePath);

    // Each scale row carries its factor as item data; a stored factor that equals none of them
    // exactly leaves "Normal" selected.
    scaleCombo = new QComboBox(this);
    scaleCombo->addItem(t("Normal"), 1.0);
    scaleCombo->addItem(t("Large"), 1.5);
    scaleCombo->addItem(t("Big"), 2.0);
    scaleCombo->setCurrentIndex(0);
    for (int i = 0; i < scaleCombo->count(); ++i) {
        if (scaleCombo->itemData(i).toDouble() == settings->sizeFactor) {
            scaleCombo->setCurrentIndex(i);
            break;
        }
    }

    attachCombo = new QComboBox(this);
    attachCombo->addItems({t("Ask customer"), t("Copy"), t("Shortcut")});
    // A mode outside the list would otherwise select nothing and store -1 into the 8-bit field.
    const int mode = settings->attachMode;
    attachCombo->setCurrentIndex(mode >= 0 && mode <= 2 ? mode : 0);

    // Without an open collection both boxes read an empty map and start ticked; OnOk then writes
    // nothing back for them.
    const QMap<QString, QString> noOptions;
    const QMap<QString, QString>& options = file ? file->doc.options : noOptions;
    askDeleteItemCheck = new QCheckBox(t("Ask before deleting items"), this);
    askDeleteItemCheck->setChecked(options.value(QStringLiteral("askDeleteItemDB")) != skipAsk);
    askDeleteImageCheck = new QCheckBox(t("Ask before deleting image"), this);
    askDeleteImageCheck->setChecked(options.value(QStringLiteral("askDeleteImage")) != skipAsk);

    backupCountCombo = new QComboBox(this);
    backupCountCombo->addItems({QStringLiteral("10"), QStringLiteral("7"), QStringLiteral("5"), QStringLiteral("3"),
                                QStringLiteral("2"), QStringLiteral("1"), t("Backup OFF")});
    // The hidden backup controls are still filled, so OnOk writes back the same count and folder
    // unless they are changed.
    backupCountCombo->setCurrentIndex(backupRow(settings->backupCount));
    backupCountCombo->hide();
    backupFolderEdit = new QLineEdit(settings->backupFolder, this);
    backupFolderEdit->hide();
    browseButton = new QPushButton(QStringLiteral("..."), this);
    browseButton->hide();

    okButton = new QPushButton(t("Ok"), this);
    cancelButton = new QPushButton(t("Cancel"), this);
    connect(okButton, &QPushButton::clicked, this, &CSettingsDlg::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CSettingsDlg::OnCancel);
    connect(browseButton, &QPushButton::clicked, this, &CSettingsDlg::OnBrowse);

    CAppStyle* style = settings->style;
    style->setWidgetStyle(this, DLG_EDITOR, WT_DIALOG);
    for (QComboBox* box : {autoSaveCombo, updateCombo, languageCombo, scaleCombo, attachCombo, backupCountCombo})
        style->setWidgetStyle(box, DLG_EDITOR, WT_COMBO);
    for (QCheckBox* box : {savePositionCheck, hidePathCheck, askDeleteItemCheck, askDeleteImageCheck})
        style->setWidgetStyle(box, DLG_EDITOR, WT_CHECKBOX);
    style->setWidgetStyle(backupFolderEdit, DLG_EDITOR, WT_EDIT);
    style->setWidgetStyle(browseButton, DLG_EDITOR, WT_BUTTON);
    style->setWidgetStyle(okButton, DLG_EDITOR, WT_OK_BUTTON);
    style->setWidgetStyle(cancelButton, DLG_EDITOR, WT_CANCEL_BUTTON);

    // Each control sits 20 pixels below its caption in captions (8 to 28, 60 to 80, and so on);
    // moving a caption means moving its control too.
    autoSaveCombo->setGeometry(columnX, 28, 300, 22);
    updateCombo->setGeometry(columnX, 80, 300, 22);
    savePositionCheck->setGeometry(columnX, 132, 300, 22);
    languageCombo->setGeometry(columnX, 184, 300, 22);
    hidePathCheck->setGeometry(columnX, 216, 200, 22);
    scaleCombo->setGeometry(columnX, 266, 300, 22);
    attachCombo->setGeometry(columnX, 318, 300, 22);
    askDeleteItemCheck->setGeometry(columnX, 350, 200, 22);
    askDeleteImageCheck->setGeometry(columnX, 376, 200, 22);
    backupCountCombo->setGeometry(columnX, 400, 300, 22);
    backupFolderEdit->setGeometry(columnX, 400, 260, 22);
    browseButton->setGeometry(columnX + 266, 400, 34, 22);
    // With a width of 333 the centre is 166, so Ok starts at 176 and Cancel at 76, both 80 wide
    // with a 20-pixel gap between them.
    okButton->setGeometry(dialogWidth / 2 + 10, dialogHeight - 30, 80, 20);
    cancelButton->setGeometry(dialogWidth / 2 - 90, dialogHeight - 30, 80, 20);
    resize(dialogWidth, dialogHeight);

    // Title, frame flags and placement go on the host window, and only when there is one.
    if (QWidget* host = parentWidget()) {
        host->setWindowTitle(t("Preferences"));
        host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
        placeSettingsDialog(host, dialogWidth, dialogHeight);
    }
}

void CSettingsDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    settings->style->drawMainDlg(painter, this, DLG_EDITOR, false);
    settings->style->setTextStyle(painter, DLG_EDITOR);
    // Captions are translated on every paint, so they follow the translator's current language.
    for (const Caption& c : captions)
        painter.drawText(QRect(columnX, c.y, 300, 20), Qt::AlignLeft | Qt::AlignVCenter, translator->t(QLatin1String(c.text)));
}

void CSettingsDlg::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
}

void CSettingsDlg::OnOk()
{
    // qBound turns an empty selection (-1) into row 0 and keeps any index inside its table.
    settings->autoSaveMinutes = autoSaveMinutes[qBound(0, autoSaveCombo->currentIndex(), 7)];
    settings->backupCount = backupCounts[qBound(0, backupCountCombo->currentIndex(), 6)];
    settings->updateCheckPeriod = updateCodes[qBound(0, updateCombo->currentIndex(), 3)];
    settings->savePosition = savePositionCheck->isChecked();
    settings->hideDatabasePath = hidePathCheck->isChecked();
    settings->backupFolder = backupFolderEdit->text();

    // An empty language becomes "English" before the comparison, so choosing English then brings
    // no restart notice.
    if (settings->language.isEmpty())
        settings->language = QStringLiteral("English");
    // Without a language list there is nothing to choose; the name stays.
    if (languageCombo->count() > 0) {
        const QString chosen = languageCombo->currentText();
        // The notice appears only when the choice differs; the new name is stored either way.
        if (chosen != settings->language)
            CInfoDlgWin::showInfoMessageBox(translator->t(QStringLiteral("Information")),
                                            translator->t(QStringLiteral("Please RESTART to change Language")),
                                            settings, this);
        settings->language = chosen;
    }

    // Without a current row the item data reads as 0, which is replaced by the normal factor 1.0.
    settings->sizeFactor = scaleCombo->currentData().toDouble();
    if (settings->sizeFactor <= 0)
        settings->sizeFactor = 1.0;
    // qMax turns an empty selection into mode 0, so the 8-bit field only gets modes 0 to 2.
    settings->attachMode = qint8(qMax(0, attachCombo->currentIndex()));
    settings->saveSettings();

    if (file) {
        // A ticked box stores an empty text and an unticked one stores skipAsk, which the
        // constructor reads back the same way.
        file->doc.options.insert(QStringLiteral("askDeleteItemDB"), askDeleteItemCheck->isChecked() ? QString() : skipAsk);
        file->doc.options.insert(QStringLiteral("askDeleteImage"), askDeleteImageCheck->isChecked() ? QString() : skipAsk);
    }
    closeHost();
}

void CSettingsDlg::OnCancel()
{
    closeHost();
}

// Lets the user pick a backup folder starting from the current text; an empty result from
// duCheckDir, such as after cancelling, leaves the field as it was. Separators become forward
// slashes and a trailing slash is added, so "C:\Backups" becomes "C:/Backups/".
void CSettingsDlg::OnBrowse()
{
    QString folder = CModalSeam::getExistingDirectory(this, translator->t(QStringLiteral("Backup folder")),
                                                      backupFolderEdit->text(),
                                                      QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    folder = duCheckDir(folder);
    if (folder.isEmpty())
        return;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    backupFolderEdit->setText(folder);
}

// Closing the host window ends the dialog; without a parent nothing happens.
void CSettingsDlg::closeHost()
{
    if (QWidget* host = parentWidget())
        host->close();
}

// The page is created inside the host and placed at its origin; the page's constructor then sets
// the host's title, flags and placement.
CSettingsDlgWin::CSettingsDlgWin(CAppSettings* settings, CDataFile* file, QWidget* parent)
    : CHostDialog(parent)
{
    ASCreateWindow(this);
    settingsDlg = new CSettingsDlg(settings, file, this);
    settingsDlg->move(0, 0);
}
