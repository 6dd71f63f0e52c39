/*
 * Lets the user pick the delimiter and text encoding for a CSV export or import, inside a
 * CCSVTransferDlgWin host dialog. The constructor fills the two combo boxes. Each entry carries
 * data separate from its label, and delimiter() and codecName() return that data. initStyle() then
 * styles and positions the widgets and titles and places the host window. OK sets accepted to 1
 * and closes the host, while Cancel only closes it, so the caller tells the two apart by reading
 * accepted after the host has closed.
 */
#include "csvtransferdlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "dialogplacement.h"
#include "translate.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

// Fixed panel size, used both by resize() and when placing the host window, so the two always
// agree.
constexpr int dialogWidth = 400;
constexpr int dialogHeight = 120;

} // namespace

// Four Unicode names come first, then the eight Windows code pages 1251 through 1258, twelve
// entries in all; UTF-8, added first, becomes the box's initial choice.
QStringList CCSVTransferDlg::codecNames()
{
    QStringList names{QStringLiteral("UTF-8"), QStringLiteral("UTF-16"), QStringLiteral("UTF-16BE"),
                      QStringLiteral("UTF-16LE")};
    for (int page = 1251; page <= 1258; ++page)
        names << QStringLiteral("Windows-%1").arg(page);
    return names;
}

CCSVTransferDlg::CCSVTransferDlg(CDataFile* file, CAppSettings* settings, QWidget* parent, int mode)
    : QWidget(parent)
{
    this->mode = mode;
    dataFile = file;
    this->settings = settings;
    translator = settings->translator;
    // Stays 0 unless OnOk runs, so Cancel and the host's own close button both leave it at 0.
    accepted = 0;

    okButton = new QPushButton(translator->t(QStringLiteral("Ok")), this);
    okButton->resize(80, 20);
    connect(okButton, &QPushButton::clicked, this, &CCSVTransferDlg::OnOk);
    cancelButton = new QPushButton(translator->t(QStringLiteral("Cancel")), this);
    cancelButton->resize(80, 20);
    connect(cancelButton, &QPushButton::clicked, this, &CCSVTransferDlg::OnExit);

    delimiterBox = new QComboBox(this);
    delimiterBox->resize(250, 22);
    // Auto is offered only for import; in export mode the comma is the first entry and so the
    // default.
    if (mode == ImportMode)
        delimiterBox->addItem(translator->t(QStringLiteral("Auto")), QStringLiteral("Auto"));
    delimiterBox->addItem(QStringLiteral(","), QStringLiteral(","));
    delimiterBox->addItem(QStringLiteral(";"), QStringLiteral(";"));
    // Labelled with the word Tab, but its data is a real tab character, which is what delimiter()
    // returns.
    delimiterBox->addItem(QStringLiteral("Tab"), QStringLiteral("\t"));

    encodingBox = new QComboBox(this);
    encodingBox->resize(250, 22);
    for (const QString& codec : codecNames()) {
        // The single-byte code pages are shown as the Windows "ANSI" pages users know them as.
        const QString shown = codec.startsWith(QLatin1String("Windows-")) ? QStringLiteral("ANSI(%1)").arg(codec) : codec;
        // The label may be the ANSI(...) form while the data keeps the bare codec name, e.g. label
        // ANSI(Windows-1252), data Windows-1252.
        encodingBox->addItem(shown, codec);
    }

    delimiterLabel = new QLabel(translator->t(QStringLiteral("Delimiter")), this);
    delimiterLabel->resize(150, 22);
    encodingLabel = new QLabel(translator->t(QStringLiteral("Encoding")), this);
    encodingLabel->resize(150, 22);

    initStyle();
}

QString CCSVTransferDlg::delimiter() const
{
    // Returns the item data, not the label: "\t" for Tab, and the untranslated "Auto" even when
    // the label is translated.
    return delimiterBox->currentData().toString();
}

QString CCSVTransferDlg::codecName() const
{
    return encodingBox->currentData().toString();
}

void CCSVTransferDlg::initStyle()
{
    CAppStyle* style = settings->style;
    style->setWidgetStyle(this, DLG_MANAGER, WT_DIALOG);
    style->setWidgetStyle(okButton, DLG_MANAGER, WT_OK_BUTTON);
    style->setWidgetStyle(cancelButton, DLG_MANAGER, WT_CANCEL_BUTTON);
    style->setWidgetStyle(delimiterLabel, DLG_MANAGER, WT_LABEL);
    style->setWidgetStyle(encodingLabel, DLG_MANAGER, WT_LABEL);
    style->setWidgetStyle(delimiterBox, DLG_MANAGER, WT_COMBO);
    style->setWidgetStyle(encodingBox, DLG_MANAGER, WT_COMBO);

    // The buttons are placed from height(), so this resize must come first: at height 120 both
    // buttons sit at y 90.
    resize(dialogWidth, dialogHeight);
    okButton->move(220, height() - 30);
    cancelButton->move(310, height() - 30);
    delimiterLabel->move(25, 15);
    delimiterBox->move(130, 15);
    encodingLabel->move(25, 45);
    encodingBox->move(130, 45);

    // With no parent there is no window to title or place, so only the panel's own layout is done.
    QWidget* host = parentWidget();
    if (!host)
        return;
    host->setWindowTitle(translator->t(mode == ImportMode ? QStringLiteral("Import") : QStringLiteral("Export")));
    host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    placeSettingsDialog(host, dialogWidth, dialogHeight);
}

void CCSVTransferDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    settings->style->drawMainDlg(painter, this, DLG_EDITOR, false);
}

void CCSVTransferDlg::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
}

void CCSVTransferDlg::OnOk()
{
    // Set before closing, so the value is already in place when the caller resumes after the host
    // closes.
    accepted = 1;
    if (QWidget* host = parentWidget())
        host->close();
}

void CCSVTransferDlg::OnExit()
{
    if (QWidget* host = parentWidget())
        host->close();
}

CCSVTransferDlgWin::CCSVTransferDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent, int mode)
    : CHostDialog(parent)
{
    content = new CCSVTransferDlg(file, settings, this, mode);
    content->move(0, 0);
}
