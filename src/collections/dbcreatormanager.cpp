/*
 * Builds the "Create New" chooser panel with three buttons. Each button closes the host window and
 * hands over to a command of the main window, which is found as the host window's parent. The
 * existing-database choice first reads a chosen collection file and the jpg pictures beside it
 * into the main window's template buffers, and then starts a new document from them. Without a
 * main window, the first two buttons only close the window, and the third does nothing.
 */
#include "dbcreatormanager.h"

#include "appsettings.h"
#include "appstyle.h"
#include "collectorbase.h"
#include "datafile.h"
#include "hostdialog.h"
#include "infodlg.h"
#include "modalseam.h"
#include "translate.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QToolButton>

namespace {

// The buttons sit at x 16, 212 and 408 and are 180 wide, so the last one ends at 588, leaving a
// 16-pixel margin on each side of the 604-wide panel.
constexpr int kWidth = 604;
constexpr int kHeight = 180;
const QString kExtension = QStringLiteral(".zr");

} // namespace

CDBCreatorManager::CDBCreatorManager(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : QWidget(parent)
{
    this->settings = settings;
    translator = settings->translator;
    dataFile = file;
    // The panel's parent is the host dialog, and the main window is that dialog's parent;
    // dynamic_cast yields null when the dialog's parent is not a CCollectorBase.
    collector = parent ? dynamic_cast<CCollectorBase*>(parent->parentWidget()) : nullptr;

    onlineButton = addChoice("Browse On-line Templates", "new-web.png", 16);
    standardButton = addChoice("Generate standard Template", "new-gen.png", 212);
    existingButton = addChoice("Use existing DB as Template", "new-db.png", 408);
    connect(onlineButton, &QToolButton::clicked, this, &CDBCreatorManager::OnLoadTemplate);
    connect(standardButton, &QToolButton::clicked, this, &CDBCreatorManager::OnNewDoc);
    connect(existingButton, &QToolButton::clicked, this, &CDBCreatorManager::slotOpenTemplate);

    initStyle();
}

QString CDBCreatorManager::t(const char* text) const
{
    return translator->t(QString::fromLatin1(text));
}

// Each button is 180 by 128 at y 35, below the heading that paintEvent draws between y 5 and 30.
// The icon is loaded by file name from the resource images folder.
QToolButton* CDBCreatorManager::addChoice(const char* text, const char* picture, int x)
{
    auto* button = new QToolButton(this);
    button->setText(t(text));
    button->setIcon(QIcon(settings->resourceImagesFolder + QString::fromLatin1(picture)));
    button->setIconSize(QSize(64, 64));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setGeometry(x, 35, 180, 128);
    return button;
}

void CDBCreatorManager::initStyle()
{
    CAppStyle* style = settings->style;
    style->setWidgetStyle(this, DLG_EDITOR, WT_DIALOG);
    for (QToolButton* button : {onlineButton, standardButton, existingButton})
        style->setWidgetStyle(button, DLG_EDITOR, WT_BUTTON);

    // The panel takes its size even without a host; the title, flags and fixed size are applied
    // only when a host window exists.
    resize(kWidth, kHeight);
    QWidget* host = parentWidget();
    if (!host)
        return;
    host->setWindowTitle(t("Create New"));
    host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    host->resize(kWidth, kHeight);
    host->setFixedSize(kWidth, kHeight);
    centreOverOwner(host);
}

// The heading is drawn on every paint rather than held in a label, so it takes the dialog's text
// style.
void CDBCreatorManager::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    settings->style->drawMainDlg(painter, this, DLG_EDITOR, false);
    settings->style->setTextStyle(painter, DLG_MANAGER);
    painter.drawText(QRect(16, 5, 300, 25), Qt::AlignLeft | Qt::AlignVCenter, t("Choose Template for New Database:"));
}

void CDBCreatorManager::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
}

// Closes the whole host dialog, not just the panel.
void CDBCreatorManager::closeHost()
{
    if (QWidget* host = parentWidget())
        host->close();
}

void CDBCreatorManager::OnLoadTemplate()
{
    closeHost();
    if (collector)
        collector->OnLoadTemplate();
}

void CDBCreatorManager::OnNewDoc()
{
    closeHost();
    if (collector)
        collector->OnNewDoc(false);
}

void CDBCreatorManager::slotOpenTemplate()
{
    if (!collector)
        return;
    // An earlier template must not survive into this one, whatever happens next.
    collector->templateBytes.clear();
    collector->templateImages.clear();

    const QString path = CModalSeam::getOpenFileName(
        this, t("Add DataBase"), CAppSettings::getDefaultDocFolder(QString()),
        t("Dumarovistelle Files") + QStringLiteral("(*") + kExtension + QLatin1Char(')'));
    // A cancelled dialog gives an empty path, which stops here, as does any path shorter than 5
    // characters.
    if (path.size() < 5)
        return;

    QByteArray bytes;
    QFile file(path);
    CDataFile::sDBFile head;
    // A file that cannot be opened leaves bytes empty, which takes the error branch below.
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (bytes.isEmpty() || !CDataFile::loadDBPreview(path, head, QString(), &bytes)) {
        // Handing on a file that is not a collection would leave the user with an emptied one.
        CInfoDlgWin::showInfoMessageBox(t("Error"), t("Template load ERROR!"), settings, this);
        return;
    }

    // Only *.jpg files in the template's images folder are read, sorted by name and read whole. A
    // picture that fails to open is skipped without notice, and a missing folder gives an empty
    // list.
    QList<CCollectorBase::imgFields> images;
    const QString imagesFolder = CDataFile::imagesFolderOf(path);
    QDir folder(imagesFolder);
    folder.setNameFilters({QStringLiteral("*.jpg")});
    folder.setFilter(QDir::Files);
    folder.setSorting(QDir::Name);
    for (const QString& entry : folder.entryList()) {
        QFile picture(imagesFolder + QLatin1Char('/') + entry);
        if (picture.open(QIODevice::ReadOnly))
            images.append({entry, picture.readAll()});
    }
    // Both buffers are filled before the window closes, so OnNewDoc(true) finds them. If the user
    // then declines the save question, they stay filled.
    collector->templateBytes = bytes;
    collector->templateImages = images;

    closeHost();
    // The new collection replaces the open one: its changes are offered for saving first.
    if (!collector->askSaveChanges())
        return;
    collector->OnNewDoc(true);
}

// The dialog builds the panel as its child; the panel then reaches the main window through this
// dialog's parent.
CDBCreatorManagerWin::CDBCreatorManagerWin(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : CHostDialog(parent)
{
    creatorManager = new CDBCreatorManager(file, settings, this);
}
