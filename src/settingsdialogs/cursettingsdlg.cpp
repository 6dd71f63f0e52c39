/*
 * Edits the document's currency symbol, currency position, number format and date format. The
 * constructor loads the current values from file->doc.format into four combo boxes. OnOk writes
 * the choices back and sets result to 1, while OnExit closes without writing and leaves result at
 * 0. The position and number-format boxes map row to stored integer directly, and the date box
 * maps by row to datePatterns, the Qt format strings behind the displayed dateTexts.
 */
#include "cursettingsdlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "datafile.h"
#include "dialogplacement.h"
#include "translate.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int dialogWidth = 400;
constexpr int dialogHeight = 190;

// An index outside the box leaves it without a selection: a stored numberFormat of 5 with two
// entries leaves formatCombo unselected, and OnOk then stores 0.
void selectIndex(QComboBox* box, int index)
{
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

} // namespace

// Cuts the symbol to maxSymbolLength UTF-16 code units. When the cut would keep only the high half
// of a surrogate pair, that half is dropped too, so the result can be one unit shorter than the
// limit.
QString CCurSettingsDlg::cutSymbol(const QString& symbol)
{
    if (symbol.size() <= maxSymbolLength)
        return symbol;
    QString cut = symbol.left(maxSymbolLength);
    if (cut.at(cut.size() - 1).isHighSurrogate())
        cut.chop(1);
    return cut;
}

CCurSettingsDlg::CCurSettingsDlg(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : QWidget(parent)
{
    this->file = file;
    this->settings = settings;
    translator = settings->translator;
    result = 0;

    // The two lists run in parallel: the box shows dateTexts, and row i stands for
    // datePatterns[i], the Qt date format that gets stored.
    datePatterns = QStringList{QStringLiteral("MM/dd/yyyy"), QStringLiteral("dd/MM/yyyy"),
                               QStringLiteral("yyyy/MM/dd"), QStringLiteral("yyyy/dd/MM")};
    dateTexts = QStringList{QStringLiteral("MM/DD/YYYY"), QStringLiteral("DD/MM/YYYY"), QStringLiteral("YYYY/MM/DD"),
                            QStringLiteral("YYYY/DD/MM")};

    positionLabel = new QLabel(translator->t(QStringLiteral("Position")), this);
    formatLabel = new QLabel(translator->t(QStringLiteral("Format")), this);
    currencyLabel = new QLabel(translator->t(QStringLiteral("Currency")), this);
    dateFormatLabel = new QLabel(translator->t(QStringLiteral("Date Format")), this);

    positionCombo = new QComboBox(this);
    positionCombo->addItems({translator->t(QStringLiteral("Hidden")), translator->t(QStringLiteral("Left")),
                             translator->t(QStringLiteral("Right"))});
    formatCombo = new QComboBox(this);
    formatCombo->addItems({translator->t(QStringLiteral("Float")) + QStringLiteral(" (12.3)"),
                           translator->t(QStringLiteral("Fixed")) + QStringLiteral(" (12.30)")});
    currencyCombo = new QComboBox(this);
    currencyCombo->setEditable(true);
    // Editable, so any symbol can be typed. NoInsert keeps typed text out of the item list, while
    // currentText still returns it.
    currencyCombo->setInsertPolicy(QComboBox::NoInsert);
    currencyCombo->addItems({QStringLiteral("$"), QString(QChar(0x20AC)), QString(QChar(0x00A3)),
                             QString(QChar(0x00A5)), QStringLiteral("Fr"), QStringLiteral("USD"), QStringLiteral("EUR"),
                             QStringLiteral("GBP"), QStringLiteral("CAD"), QStringLiteral("AUD"), QStringLiteral("JPY"),
                             QStringLiteral("CHF")});
    dateFormatCombo = new QComboBox(this);
    dateFormatCombo->addItems(dateTexts);

    okButton = new QPushButton(translator->t(QStringLiteral("Ok")), this);
    cancelButton = new QPushButton(translator->t(QStringLiteral("Cancel")), this);
    connect(okButton, &QPushButton::clicked, this, &CCurSettingsDlg::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CCurSettingsDlg::OnExit);

    const CDataFile::sDocSettings& format = file->doc.format;
    // setEditText shows the stored symbol even when it is not a listed item. A stored date format
    // that is not in datePatterns gives index -1, so no date row is selected.
    currencyCombo->setEditText(format.currencySymbol);
    selectIndex(formatCombo, format.numberFormat);
    selectIndex(positionCombo, format.currencyPosition);
    selectIndex(dateFormatCombo, datePatterns.indexOf(format.dateFormat));

    initStyle();
}

void CCurSettingsDlg::initStyle()
{
    CAppStyle* style = settings->style;
    style->setWidgetStyle(this, DLG_MANAGER, WT_DIALOG);
    style->setWidgetStyle(okButton, DLG_MANAGER, WT_OK_BUTTON);
    style->setWidgetStyle(cancelButton, DLG_MANAGER, WT_CANCEL_BUTTON);
    QLabel* labels[] = {positionLabel, formatLabel, currencyLabel, dateFormatLabel};
    QComboBox* boxes[] = {positionCombo, formatCombo, currencyCombo, dateFormatCombo};
    for (int row = 0; row < 4; ++row) {
        style->setWidgetStyle(labels[row], DLG_MANAGER, WT_LABEL);
        style->setWidgetStyle(boxes[row], DLG_MANAGER, WT_COMBO);
        // Rows are 32 pixels apart, at y = 15, 47, 79 and 111.
        const int y = 15 + row * 32;
        labels[row]->setGeometry(20, y, 130, 22);
        boxes[row]->setGeometry(160, y, 220, 22);
    }
    // OK sits right of centre at x = 210 and Cancel left of it at x = 110, both 35 pixels above
    // the bottom.
    okButton->setGeometry(dialogWidth / 2 + 10, dialogHeight - 35, 80, 22);
    cancelButton->setGeometry(dialogWidth / 2 - 90, dialogHeight - 35, 80, 22);
    resize(dialogWidth, dialogHeight);

    QWidget* host = parentWidget();
    if (!host)
        return;
    host->setWindowTitle(translator->t(QStringLiteral("Currency, Date Settings")));
    host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    placeSettingsDialog(host, dialogWidth, dialogHeight);
}

void CCurSettingsDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    settings->style->drawMainDlg(painter, this, DLG_EDITOR, false);
}

void CCurSettingsDlg::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
}

void CCurSettingsDlg::OnOk()
{
    CDataFile::sDocSettings& format = file->doc.format;
    format.currencySymbol = cutSymbol(currencyCombo->currentText());
    // qMax turns a missing selection (-1) into 0, the first entry.
    format.numberFormat = qMax(0, formatCombo->currentIndex());
    format.currencyPosition = qMax(0, positionCombo->currentIndex());
    const int date = dateFormatCombo->currentIndex();
    // With no date row selected, the first pattern is stored.
    format.dateFormat = date >= 0 && date < datePatterns.size() ? datePatterns.at(date) : datePatterns.first();
    // result becomes 1 only here; OnExit leaves it at 0 and the document untouched.
    result = 1;
    if (QWidget* host = parentWidget())
        host->close();
}

void CCurSettingsDlg::OnExit()
{
    if (QWidget* host = parentWidget())
        host->close();
}

CCurSettingsDlgWin::CCurSettingsDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : CHostDialog(parent)
{
    ASCreateWindow(this);
    dlg = new CCurSettingsDlg(file, settings, this);
    dlg->move(0, 0);
}
