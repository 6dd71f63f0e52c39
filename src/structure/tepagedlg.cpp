/*
 * Builds the page dialog at fixed positions inside a host window, styles each control through the
 * application style for the editor dialog, and ends it through that host. Ok sets result to 0 and
 * Cancel sets it to -1, then each closes the parent window. The resize handler keeps both buttons
 * centred along the bottom edge. The window class only creates the dialog at its own top-left
 * corner.
 */
#include "tepagedlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "dialogplacement.h"
#include "translate.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

CTEPageDlg::CTEPageDlg(CDataFile* collection, CAppSettings* settings, QWidget* parent)
    : QWidget(parent)
    , collection(collection)
    , settings(settings)
    , translator(settings->translator)
{
    // Every caption is passed through the translator taken from the settings.
    auto t = [this](const char* text) { return translator->t(QString::fromLatin1(text)); };

    okButton = new QPushButton(t("Ok"), this);
    okButton->resize(80, 20);
    connect(okButton, &QPushButton::clicked, this, &CTEPageDlg::OnOk);
    cancelButton = new QPushButton(t("Cancel"), this);
    cancelButton->resize(80, 20);
    connect(cancelButton, &QPushButton::clicked, this, &CTEPageDlg::OnCancel);

    titleLabel = new QLabel(t("Title") + QLatin1Char(':'), this);
    titleLabel->setGeometry(10, 10, 140, 20);
    titleEdit = new QLineEdit(this);
    titleEdit->setGeometry(10, 30, 230, 28);
    iconLabel = new QLabel(t("Icon") + QLatin1Char(':'), this);
    iconLabel->setGeometry(10, 60, 140, 20);
    iconList = new QListWidget(this);
    iconList->setGeometry(10, 80, 230, 100);
    iconList->setViewMode(QListView::IconMode);
    iconList->setIconSize(QSize(64, 64));
    iconList->setFlow(QListView::TopToBottom);
    iconList->setMovement(QListView::Static);
    iconList->setSelectionMode(QAbstractItemView::SingleSelection);

    CAppStyle* style = settings->style;
    style->setWidgetStyle(this, DLG_EDITOR, WT_DIALOG);
    style->setWidgetStyle(okButton, DLG_EDITOR, WT_OK_BUTTON);
    style->setWidgetStyle(cancelButton, DLG_EDITOR, WT_CANCEL_BUTTON);
    style->setWidgetStyle(titleEdit, DLG_EDITOR, WT_EDIT);
    style->setWidgetStyle(iconList, DLG_EDITOR, WT_PANE_LIST);
    style->setWidgetStyle(titleLabel, DLG_EDITOR, WT_LABEL);
    style->setWidgetStyle(iconLabel, DLG_EDITOR, WT_LABEL);

    resize(dialogWidth, dialogHeight);
    if (QWidget* host = parentWidget()) {
        host->setWindowTitle(t("Edit"));
        // CustomizeWindowHint with only the title and close hints leaves a title bar with a close
        // button and no minimize or maximize buttons.
        host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
        placeSettingsDialog(host, dialogWidth, dialogHeight);
    }
}

void CTEPageDlg::OnOk()
{
    result = 0;
    closeHost();
}

void CTEPageDlg::OnCancel()
{
    result = -1;
    closeHost();
}

void CTEPageDlg::closeHost()
{
    // Without a parent window nothing closes, but result still records the choice.
    if (QWidget* host = parentWidget())
        host->close();
}

void CTEPageDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    settings->style->drawMainDlg(painter, this, DLG_EDITOR, false);
}

void CTEPageDlg::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
    // At the 250-pixel width, the 80-pixel Cancel button spans x 35 to 115 and Ok spans 135 to
    // 215. That leaves a 20-pixel gap around the centre, with both buttons 30 pixels above the
    // bottom.
    cancelButton->move(width() / 2 - 90, height() - 30);
    okButton->move(width() / 2 + 10, height() - 30);
}

// ---- CTEPageDlgWin ----

CTEPageDlgWin::CTEPageDlgWin(CDataFile* collection, CAppSettings* settings, QWidget* parent)
    : CHostDialog(parent)
{
    pageDlg = new CTEPageDlg(collection, settings, this);
    pageDlg->move(0, 0);
}
