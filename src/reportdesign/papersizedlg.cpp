/*
 * Lets the user name a report, page, block or card design and set its size. The size comes either
 * from a standard paper or from a typed width and height in inches or millimetres, with an upright
 * or turned orientation. The constructor builds the widgets for one of three forms (report,
 * sizeOnly page or block, card) and connects the slots only at the end, so its own initial choices
 * run none of them. Every slot that rewrites a field or a combo brackets the change with
 * disconnectUI and connectUI, then calls the follow-up slot by hand: a paper choice writes the
 * size, then runs the orientation swap. OnOk turns the fields into inches, clamps them, reads the
 * repeat count and closes the host with result 0.
 */
#include "papersizedlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "hostclose.h"
#include "dialogplacement.h"
#include "translate.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QtMath>

namespace {

// The fixed width of both the content and its host; the height comes from dialogHeight.
constexpr int dialogWidth = 400;
constexpr int reportHeight = 230;
constexpr int cardHeight = 200;
constexpr double mmPerInch = 25.4;
// Sizes this close to a paper's, in inches, are taken for that paper: two decimals of an inch
// or of a millimetre never round further off than this.
constexpr double paperTolerance = 0.02;
// Decimal texts such as "11.02" read a hair below their value; a size exactly 0.02 inch off
// must still count as off.
constexpr double roundingSlack = 1e-9;
// Bounds that OnOk clamps width and height to, in inches: an empty or unreadable field reads 0 and
// becomes 0.1, and 1500 mm (59.06 inches) becomes 50.
constexpr double smallestSide = 0.1;
constexpr double largestSide = 50.0;
// Upper bound on the repeat count; larger typed counts are clamped to it and negative ones to 0.
constexpr qlonglong largestRepeat = 100000;

// Builds a real paper row. placeholder is cleared here because a default row counts as a
// placeholder, which the separators rely on.
CPaperSizeDlg::SPageSizes paper(const QString& name, double width, double height, int units)
{
    CPaperSizeDlg::SPageSizes row;
    row.name = name;
    row.width = width;
    row.height = height;
    row.units = units;
    row.placeholder = false;
    return row;
}

// Millimetres are divided by 25.4, so 297 mm gives 11.69 inches; any other units value is taken as
// inches.
double toInches(double value, int units)
{
    return units == CPaperSizeDlg::Millimetres ? value / mmPerInch : value;
}

// Always two decimals, so 8.5 is written as "8.50" and 148.5 as "148.50".
QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

CPaperSizeDlg::CPaperSizeDlg(CAppSettings* settings, QWidget* parent, bool sizeOnly, int mode)
    : QWidget(parent), mode(mode), sizeOnly(sizeOnly), settings(settings), translator(settings->translator)
{
    okButton = new QPushButton(translator->t(QStringLiteral("Ok")), this);
    cancelButton = new QPushButton(translator->t(QStringLiteral("Cancel")), this);
    okButton->resize(80, 20);
    cancelButton->resize(80, 20);
    connect(okButton, &QPushButton::clicked, this, &CPaperSizeDlg::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CPaperSizeDlg::OnCancel);

    // The paper names are shown as they stand in every language; only "Custom" is translated.
    SPageSizes custom;
    custom.name = translator->t(QStringLiteral("Custom"));
    // A default row with an empty name that counts as a placeholder, so choosing it falls back to
    // Custom in OnPSCombo. The rows are: 0 Custom, 1 and 7 separators, 2 to 6 inch papers, 8 to 11
    // A sizes.
    const SPageSizes separator;
    pageSizes = {custom,
                 separator,
                 paper(QStringLiteral("Letter (8.5\" x 11\")"), 8.5, 11, Inches),
                 paper(QStringLiteral("Legal (8.5\" x 14\")"), 8.5, 14, Inches),
                 paper(QStringLiteral("Junior Legal (8\" x 5\")"), 8, 5, Inches),
                 paper(QStringLiteral("Ledger (17\" x 11\")"), 17, 11, Inches),
                 paper(QStringLiteral("Tabloid (11\" x 17\")"), 11, 17, Inches),
                 separator,
                 paper(QStringLiteral("A3 (297mm x 420mm)"), 297, 420, Millimetres),
                 paper(QStringLiteral("A4 (210mm x 297mm)"), 210, 297, Millimetres),
                 paper(QStringLiteral("A5 (148.5mm x 210mm)"), 148.5, 210, Millimetres),
                 paper(QStringLiteral("A6 (105mm x 148.5mm)"), 105, 148.5, Millimetres)};

    titleLabel = new QLabel(translator->t(QStringLiteral("Title")), this);
    titleLabel->setGeometry(10, 20, 100, 20);
    sizeLabel = new QLabel(translator->t(sizeOnly ? QStringLiteral("Size") : QStringLiteral("Paper size")), this);
    sizeLabel->setGeometry(10, 70, 100, 20);
    xLabel = new QLabel(QStringLiteral("X"), this);
    xLabel->resize(20, 20);
    xLabel->setAlignment(Qt::AlignCenter);

    nameEdit = new QLineEdit(translator->t(QStringLiteral("Untitled")), this);
    nameEdit->setGeometry(10, 40, 380, 25);

    // Kept in step with the texts written into the fields below, so width and height hold the
    // form's initial size until Ok.
    width = sizeOnly ? 3.0 : 8.5;
    height = sizeOnly ? 2.0 : 11.0;
    widthEdit = new QLineEdit(sizeOnly ? QStringLiteral("3") : QStringLiteral("8.5"), this);
    heightEdit = new QLineEdit(sizeOnly ? QStringLiteral("2") : QStringLiteral("11"), this);
    widthEdit->resize(80, 25);
    heightEdit->resize(80, 25);

    paperCombo = new QComboBox(this);
    for (const SPageSizes& row : qAsConst(pageSizes))
        paperCombo->addItem(row.name);
    paperCombo->setCurrentIndex(0);
    paperCombo->setGeometry(10, 90, 250, 25);

    orientationCombo = new QComboBox(this);
    orientationCombo->addItems({translator->t(QStringLiteral("Vertical")), translator->t(QStringLiteral("Horizontal"))});
    orientationCombo->setCurrentIndex(0);
    orientationCombo->setGeometry(265, 90, 125, 25);

    unitsCombo = new QComboBox(this);
    unitsCombo->addItems({translator->t(QStringLiteral("inches")), translator->t(QStringLiteral("mm"))});
    unitsCombo->setCurrentIndex(Inches);
    units = Inches;

    // Set while nothing is connected yet, so the turned orientation does not swap the fields.
    if (isCard()) {
        sizeLabel->setText(translator->t(QStringLiteral("Card Size")));
        paperCombo->hide();
        orientationCombo->setCurrentIndex(1);
        orientationCombo->hide();
    }
    if (sizeOnly) {
        paperCombo->hide();
        orientationCombo->hide();
    }

    const bool sizeOnTop = sizeOnly || isCard();
    const int sizeY = sizeOnTop ? 90 : 125;
    widthEdit->move(10, sizeY);
    xLabel->move(90, sizeY + 5);
    heightEdit->move(110, sizeY);
    unitsCombo->setGeometry(200, sizeOnly ? 90 : 125, 120, 25);
    // Card sizes are entered in millimetres. The units combo is hidden so they cannot be switched,
    // and OnUnitsCombo ignores the card form anyway.
    if (isCard()) {
        unitsCombo->hide();
        unitsCombo->setCurrentIndex(Millimetres);
        units = Millimetres;
    }

    // Connected only now, because the index changes above must not run OnUnitsCombo or
    // OnOrientationCombo, which would convert or swap the initial texts.
    connectUI();

    if (isCard())
        title = translator->t(QStringLiteral("Card Properties"));
    else
        title = translator->t(sizeOnly ? QStringLiteral("Properties") : QStringLiteral("Report Properties"));

    CAppStyle* style = settings->style;
    style->setWidgetStyle(this, DLG_MESSAGE, WT_DIALOG);
    style->setWidgetStyle(okButton, DLG_MESSAGE, WT_BUTTON);
    style->setWidgetStyle(cancelButton, DLG_MESSAGE, WT_BUTTON);
    for (QLineEdit* edit : {nameEdit, widthEdit, heightEdit})
        style->setWidgetStyle(edit, DLG_MESSAGE, WT_EDIT);
    for (QComboBox* combo : {paperCombo, orientationCombo, unitsCombo})
        style->setWidgetStyle(combo, DLG_MESSAGE, WT_COMBO);
    for (QLabel* label : {titleLabel, sizeLabel, xLabel})
        style->setWidgetStyle(label, DLG_MESSAGE, WT_LABEL);

    const int h = dialogHeight();
    resize(dialogWidth, h);
    okButton->move(dialogWidth / 2 + 10, h - 30);
    cancelButton->move(dialogWidth / 2 - 90, h - 30);

    // Only when the content sits in a host, as CPaperSizeDlgWin builds it, is that host titled,
    // fixed to the dialog's size and centred.
    if (QWidget* host = parentWidget()) {
        host->setWindowTitle(title);
        host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
        host->resize(dialogWidth, h);
        host->setFixedSize(dialogWidth, h);
        centreOverOwner(host);
    }
}

int CPaperSizeDlg::dialogHeight() const
{
    return isCard() ? cardHeight : reportHeight;
}

void CPaperSizeDlg::connectUI()
{
    // Unique connections: a slot that runs another slot's tail reconnects without doubling up.
    connect(paperCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CPaperSizeDlg::OnPSCombo,
            Qt::UniqueConnection);
    connect(widthEdit, &QLineEdit::editingFinished, this, &CPaperSizeDlg::OnTextChanged, Qt::UniqueConnection);
    connect(heightEdit, &QLineEdit::editingFinished, this, &CPaperSizeDlg::OnTextChanged, Qt::UniqueConnection);
    connect(orientationCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CPaperSizeDlg::OnOrientationCombo, Qt::UniqueConnection);
    connect(unitsCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CPaperSizeDlg::OnUnitsCombo,
            Qt::UniqueConnection);
}

void CPaperSizeDlg::disconnectUI()
{
    disconnect(paperCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CPaperSizeDlg::OnPSCombo);
    disconnect(widthEdit, &QLineEdit::editingFinished, this, &CPaperSizeDlg::OnTextChanged);
    disconnect(heightEdit, &QLineEdit::editingFinished, this, &CPaperSizeDlg::OnTextChanged);
    disconnect(orientationCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &CPaperSizeDlg::OnOrientationCombo);
    disconnect(unitsCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CPaperSizeDlg::OnUnitsCombo);
}

// Surrounding spaces are ignored. Text that is no number, or that is infinite or NaN, reads as 0,
// so callers never get a non-finite size.
double CPaperSizeDlg::fieldValue(QLineEdit* edit) const
{
    bool ok = false;
    const double value = edit->text().trimmed().toDouble(&ok);
    return ok && qIsFinite(value) ? value : 0.0;
}

void CPaperSizeDlg::setSizeEnabled(bool enabled)
{
    widthEdit->setEnabled(enabled);
    heightEdit->setEnabled(enabled);
    unitsCombo->setEnabled(enabled);
}

// Runs once; a second call returns at once and keeps the first drop-down.
void CPaperSizeDlg::addSeqCombo()
{
    if (seqCombo)
        return;
    seqCombo = new QComboBox(this);
    seqCombo->setEditable(true);
    seqCombo->addItem(translator->t(QStringLiteral("All")));
    for (int n = 1; n <= 10; ++n)
        seqCombo->addItem(QString::number(n));
    settings->style->setWidgetStyle(seqCombo, DLG_MESSAGE, WT_COMBO);
    seqCombo->setGeometry(10, 90, 200, 25);
    seqCombo->show();

    sizeLabel->setText(translator->t(QStringLiteral("Pages")));
    widthEdit->hide();
    heightEdit->hide();
    unitsCombo->hide();
    xLabel->hide();

    // A stored count is shown as typed text, even past 10. A count of 0 selects "All", which OnOk
    // reads back as 0 because it is no number.
    if (repeatCount > 0)
        seqCombo->setEditText(QString::number(repeatCount));
    else
        seqCombo->setCurrentIndex(0);
}

void CPaperSizeDlg::selPaperCombo()
{
    // The paper table is hidden in these forms; rewriting and locking the fields there would
    // leave the user a size they can neither see as a paper nor change back.
    if (sizeOnly || isCard())
        return;
    units = unitsCombo->currentIndex() == Millimetres ? Millimetres : Inches;
    const double w = toInches(fieldValue(widthEdit), units);
    const double h = toInches(fieldValue(heightEdit), units);

    // Returns the first row whose two sides both lie within the tolerance, or -1; placeholders
    // carry no size and are skipped.
    auto find = [this](double w, double h) {
        for (int row = 0; row < pageSizes.size(); ++row) {
            const SPageSizes& p = pageSizes.at(row);
            if (p.placeholder)
                continue;
            if (qAbs(toInches(p.width, p.units) - w) < paperTolerance - roundingSlack
                && qAbs(toInches(p.height, p.units) - h) < paperTolerance - roundingSlack)
                return row;
        }
        return -1;
    };
    // Both orders are tried. For example, 11 x 8.5 inches matches no row as written, but matches
    // Letter on the turned try.
    int row = find(w, h);
    if (row < 0)
        row = find(h, w);
    if (row < 0)
        return;

    disconnectUI();
    paperCombo->setCurrentIndex(row);
    connectUI();
    // Rewrites the fields with the paper's own listed size, such as 8.50 x 11.00 for Letter, and
    // locks them.
    OnPSCombo(row);
    // The orientation follows the size that was written in, so that Ok without edits gives it
    // back as it came, upright or turned, whichever way the paper itself is listed.
    const int orientation = w > h ? 1 : 0;
    disconnectUI();
    orientationCombo->setCurrentIndex(orientation);
    connectUI();
    OnOrientationCombo(orientation);
}

void CPaperSizeDlg::OnPSCombo(int)
{
    if (isCard())
        return;
    disconnectUI();
    const int row = paperCombo->currentIndex();
    // Placeholders and out-of-range rows reset the list to Custom and unlock the fields, so a
    // separator never stays selected.
    if (row < 0 || row >= pageSizes.size() || pageSizes.at(row).placeholder) {
        paperCombo->setCurrentIndex(0);
        setSizeEnabled(true);
    } else {
        const SPageSizes& p = pageSizes.at(row);
        units = p.units;
        // Set while disconnected, so OnUnitsCombo does not convert anything: the paper's numbers
        // are already in its own units, such as 210 and 297 mm for A4.
        unitsCombo->setCurrentIndex(units);
        widthEdit->setText(twoDecimals(p.width));
        heightEdit->setText(twoDecimals(p.height));
        orientationCombo->setCurrentIndex(p.width > p.height ? 1 : 0);
        setSizeEnabled(false);
    }
    connectUI();
    // Runs after reconnecting, so its own disconnect and connect pair leaves the slots connected.
    OnOrientationCombo(orientationCombo->currentIndex());
}

void CPaperSizeDlg::OnOrientationCombo(int)
{
    if (isCard())
        return;
    disconnectUI();
    if (!sizeOnly) {
        const double w = fieldValue(widthEdit);
        const double h = fieldValue(heightEdit);
        const bool horizontal = orientationCombo->currentIndex() == 1;
        // Swaps the texts, not the numbers, when the shape disagrees with the choice: 8.50 x 11.00
        // with Horizontal becomes 11.00 x 8.50. Equal sides are never swapped.
        if ((horizontal && h > w) || (!horizontal && w > h)) {
            const QString text = widthEdit->text();
            widthEdit->setText(heightEdit->text());
            heightEdit->setText(text);
        }
    }
    connectUI();
}

void CPaperSizeDlg::OnUnitsCombo(int)
{
    const int chosen = unitsCombo->currentIndex();
    // Nothing to do for the card form, for a repeated choice or for an emptied list (-1).
    if (isCard() || chosen == units || chosen < 0)
        return;
    disconnectUI();
    units = chosen;
    for (QLineEdit* edit : {widthEdit, heightEdit}) {
        const double value = fieldValue(edit);
        // Rounds to two decimals each way, so 210 mm becomes 8.27 inches, and switching back gives
        // 210.06 mm.
        edit->setText(twoDecimals(units == Millimetres ? value * mmPerInch : value / mmPerInch));
    }
    connectUI();
}

void CPaperSizeDlg::OnTextChanged()
{
    // Enforces the orientation again after typing: with Vertical chosen, typing 11 by 8.5 is
    // swapped to 8.5 by 11.
    OnOrientationCombo(orientationCombo->currentIndex());
}

void CPaperSizeDlg::OnOk()
{
    // Units come from the combo, since the texts were last converted to match it.
    units = unitsCombo->currentIndex() == Millimetres ? Millimetres : Inches;
    width = qBound(smallestSide, toInches(fieldValue(widthEdit), units), largestSide);
    height = qBound(smallestSide, toInches(fieldValue(heightEdit), units), largestSide);
    if (seqCombo) {
        bool ok = false;
        const qlonglong count = seqCombo->currentText().trimmed().toLongLong(&ok);
        // Unreadable text, including "All", gives 0; "250000" is kept as 100000 and "-3" as 0.
        repeatCount = ok ? int(qBound(0LL, count, largestRepeat)) : 0;
    }
    // Set before closing, so the caller reads 0 once the host has ended.
    result = 0;
    closeHost(true);
}

void CPaperSizeDlg::OnCancel()
{
    // result stays -1, which tells the caller to read nothing back.
    closeHost(false);
}

void CPaperSizeDlg::OnExit()
{
    // Closing the window counts as Cancel.
    OnCancel();
}

void CPaperSizeDlg::closeHost(bool accepted)
{
    closeContentHost(this, accepted);
}

void CPaperSizeDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The shared style draws the whole background as a message dialog.
    settings->style->drawMainDlg(painter, this, DLG_MESSAGE, false);
}

void CPaperSizeDlg::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
}

// ---------------------------------------------------------------------------------------------

CPaperSizeDlgWin::CPaperSizeDlgWin(CAppSettings* settings, QWidget* parent, bool sizeOnly, int mode)
    : CHostDialog(parent)
{
    // The host is the content's parent, so the constructor's parentWidget branch titles, sizes and
    // centres this host.
    dlg = new CPaperSizeDlg(settings, this, sizeOnly, mode);
    dlg->move(0, 0);
}
