/*
 * Builds and runs the new-collection form inside its host window. The constructor lays out one
 * page of fixed-position controls, proposes a free file name, fills the type box last so the icon
 * list gets its first entries, and only then reveals the page. The texts beside the controls are
 * painted rather than placed as widgets, and paintedLabels gives each rectangle for the current
 * mode. Create runs validateDB, which checks the names and paths and, once they pass, stores
 * newCollectionPath. Only then, outside mode 2, does constructBaseFile write the chosen name, icon
 * and type into the caller's collection, and resultCode becomes 0. Every way out closes the host
 * window, and the caller reads the members afterwards.
 */
#include "newfiledlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "datafile.h"
#include "diskutils.h"
#include "hostdialog.h"
#include "infodlg.h"
#include "modalseam.h"
#include "storage.h"
#include "translate.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

// This dialog keeps fixed pixel positions whatever the user's scale factor.
constexpr int kWidth = 800;
constexpr int kHeight = 580;
// Height of the mode 2 window, which shows only the name and folder rows.
constexpr int kShortHeight = 150;
// Top-left of the page in dialog coordinates; painted labels add it to page positions so they line
// up with the page's controls.
constexpr QPoint kPageOrigin(16, 15);
constexpr int kIconSide = 96;

// Both the collection file and its folder carry this extension; validateDB appends it when the
// typed name lacks it.
const QString kExtension = QStringLiteral(".zr");
// Base of the proposed file name in modes 0 and 1; numbers are appended to it when it is taken.
const QString kProposedName = QStringLiteral("mycollection");
// Numbers tried after a taken proposal; past them the proposal carries this number untested.
constexpr int kLastProposalNumber = 999999;

// Whether anything is at the path: file, folder, or a link even when it points nowhere.
bool pathTaken(const QString& path)
{
    // A link that points nowhere reports exists() as false, hence the extra isSymLink test.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Ends a folder path with a separator and accepts either slash, so a native path is not given a
// second one; e.g. "/docs" becomes "/docs/", and "/docs/" stays as it is.
QString withSeparator(const QString& folder)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

// A name handed in from elsewhere (a remote collection) must stay one entry inside the chosen
// folder.
bool isPlainName(const QString& name)
{
    // The two dot names would point at the folder itself or its parent instead of a new entry.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        // Either slash would add a folder level; control characters are refused as well.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace

CNewFileDlg::CNewFileDlg(CDataFile* file, CAppSettings* settings, QWidget* parent, int mode,
                         QByteArray* templateBytes)
    : QWidget(parent)
{
    // The mode decides which controls show and whether Create builds anything; the class comment
    // lists modes 0, 1 and 2.
    this->mode = mode;
    this->templateBytes = templateBytes;
    dataFile = file;
    this->settings = settings;
    translator = settings->translator;
    // Stays -1 unless Create passes its checks, so closing in any other way reports nothing
    // created.
    resultCode = -1;

    // The type list must be filled before the type box is filled further down.
    initVals();

    // The alpha mask shapes the type and custom icons; when the picture cannot be read, alphaMask
    // stays null and icons are used unmasked.
    QImage mask;
    if (CStorage::readImage(settings->resourceImagesFolder + QStringLiteral("aimg.png"), &mask))
        alphaMask = mask.convertToFormat(QImage::Format_ARGB32);

    // The page and its children let the painted dialog background and labels show through.
    const QString pageSheet = QStringLiteral("QWidget { background: transparent; border: none; }");
    firstPage = new QWidget(this);
    firstPage->setGeometry(kPageOrigin.x(), kPageOrigin.y(), 768, 540);
    firstPage->setStyleSheet(pageSheet);
    // The page stays hidden while it is built; paintEvent draws the labels only once it is
    // visible, at the end of construction.
    firstPage->hide();

    createButton = new QPushButton(t("Create"), this);
    createButton->resize(80, 20);
    connect(createButton, &QPushButton::clicked, this, &CNewFileDlg::OnOk);
    cancelButton = new QPushButton(t("Cancel"), this);
    cancelButton->resize(80, 20);
    connect(cancelButton, &QPushButton::clicked, this, &CNewFileDlg::OnCancel);

    browseButton = new QPushButton(QStringLiteral("..."), firstPage);
    browseButton->resize(40, 20);
    connect(browseButton, &QPushButton::clicked, this, &CNewFileDlg::OnBrowse);

    // The folder is created up front, so the name proposal below tests paths in a folder that
    // exists.
    const QString defaultFolder = CAppSettings::getDefaultDocFolder(QString());
    QDir().mkpath(defaultFolder);
    folderEdit = new QLineEdit(firstPage);
    folderEdit->resize(500, 22);
    // Read-only: the folder changes only through the browse button, which always adds a trailing
    // separator.
    folderEdit->setReadOnly(true);
    folderEdit->setText(defaultFolder);

    fileNameEdit = new QLineEdit(firstPage);
    fileNameEdit->resize(200, 22);
    // Proposes a name that is free in the default folder.
    initDBName();

    collectionNameEdit = new QLineEdit(firstPage);
    collectionNameEdit->resize(760, 22);

    typeBox = new QComboBox(firstPage);
    typeBox->resize(200, 22);
    connect(typeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CNewFileDlg::OnColTypeChanged);
    // Kept hidden during layout and shown again below only in mode 0: mode 1 hides it again and
    // mode 2 never shows it.
    typeBox->hide();

    iconList = new QListWidget(firstPage);
    iconList->resize(760, 300);
    iconList->setViewMode(QListView::IconMode);
    iconList->setIconSize(QSize(kIconSide, kIconSide));
    iconList->setMovement(QListView::Static);
    iconList->setFlow(QListView::LeftToRight);
    iconList->setSelectionMode(QAbstractItemView::SingleSelection);
    iconList->setSpacing(2);
    iconList->setResizeMode(QListView::Adjust);
    iconList->setWrapping(true);
    // Mode 2 builds nothing, so it needs neither icon choices nor preview settings.
    if (mode == 2)
        iconList->hide();

    customIconButton = new QPushButton(t("Custom Icon"), firstPage);
    customIconButton->resize(180, 20);
    connect(customIconButton, &QPushButton::clicked, this, &CNewFileDlg::OnCustomIcon);
    if (mode == 2)
        customIconButton->hide();
    showAllButton = new QPushButton(t("Show All"), firstPage);
    showAllButton->resize(180, 20);
    connect(showAllButton, &QPushButton::clicked, this, &CNewFileDlg::slotShowAllIcon);
    showAllButton->hide();

    previewImagesBox = new QComboBox(firstPage);
    previewImagesBox->resize(50, 22);
    // The index is the image count minus one; mode 1 sets it from the template's own count.
    previewImagesBox->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    previewImagesBox->setCurrentIndex(0);
    if (mode == 2)
        previewImagesBox->hide();
    previewQualityBox = new QComboBox(firstPage);
    previewQualityBox->resize(75, 22);
    // Each quality carries the preview size it stands for as item data; e.g. Medium is 384 by 384.
    previewQualityBox->addItem(t("Low"), QSize(256, 256));
    previewQualityBox->addItem(t("Medium"), QSize(384, 384));
    previewQualityBox->addItem(t("High"), QSize(512, 512));
    previewQualityBox->setCurrentIndex(1);

    initStyle();
    // Layout follows styling, because placeControls measures the quality box once its style is
    // set.
    placeControls();

    if (mode != 2)
        typeBox->show();
    // Filled last: the first entry makes the box report a change, and the icon list that change
    // fills must already exist.
    for (const sColTypeNames& type : qAsConst(typeList))
        typeBox->addItem(type.name, type.id);
    // After the first addItem, index 0 is already current, so this call raises no second change
    // and OnColTypeChanged runs once.
    typeBox->setCurrentIndex(0);

    firstPage->show();
    createButton->show();
    // Mode 1 takes its type from the template, so the type box gives way to the button that lists
    // every icon.
    if (mode == 1) {
        typeBox->hide();
        showAllButton->show();
        previewImagesBox->show();
    }
}

CNewFileDlg::~CNewFileDlg() = default;

QString CNewFileDlg::t(const char* text) const
{
    // Texts are looked up by their English source, so callers pass the exact source string.
    return translator->t(QString::fromLatin1(text));
}

void CNewFileDlg::initVals()
{
    // typeBox rows are added in this list's order, which OnColTypeChanged relies on to name the
    // icons by index.
    typeList = CPredefinedTypes::typeList();
}

void CNewFileDlg::initStyle()
{
    CAppStyle* style = settings->style;
    style->setWidgetStyle(this, DLG_START, WT_DIALOG);
    style->setWidgetStyle(createButton, DLG_START, WT_OK_BUTTON);
    style->setWidgetStyle(cancelButton, DLG_START, WT_CANCEL_BUTTON);
    style->setWidgetStyle(browseButton, DLG_START, WT_BUTTON);
    style->setWidgetStyle(customIconButton, DLG_START, WT_BUTTON);
    style->setWidgetStyle(showAllButton, DLG_START, WT_BUTTON);
    style->setWidgetStyle(typeBox, DLG_START, WT_COMBO);
    style->setWidgetStyle(previewImagesBox, DLG_START, WT_COMBO);
    style->setWidgetStyle(previewQualityBox, DLG_START, WT_COMBO);
    style->setWidgetStyle(fileNameEdit, DLG_START, WT_EDIT);
    style->setWidgetStyle(folderEdit, DLG_START, WT_EDIT);
    style->setWidgetStyle(collectionNameEdit, DLG_START, WT_EDIT);
    style->setWidgetStyle(iconList, DLG_START, WT_LIST);

    const int w = kWidth;
    // Mode 2 gets the short window of 800 by 150; the other modes get 800 by 580.
    const int h = mode == 2 ? kShortHeight : kHeight;
    resize(w, h);
    QWidget* host = parentWidget();
    if (!host)
        return;
    host->setWindowTitle(t("New Collection"));
    host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    host->resize(w, h);
    // The size is fixed because every control sits at a fixed pixel position.
    host->setFixedSize(w, h);
    centreOverOwner(host);
}

void CNewFileDlg::placeControls()
{
    // Positions are in page coordinates, since these controls are the page's children.
    fileNameEdit->move(0, 20);
    folderEdit->move(210, 20);
    browseButton->move(720, 20);
    collectionNameEdit->move(0, 70);
    typeBox->move(0, 115);
    iconList->move(0, 163);
    previewImagesBox->move(710, 470);
    customIconButton->move(0, 490);
    showAllButton->move(190, 490);
    // 75 pixels cut "Medium" to "Mediun" (and longer translations more): the box keeps its right
    // edge and grows to the left as far as its longest entry needs.
    previewQualityBox->ensurePolished();
    const int qualityWidth = std::max(75, previewQualityBox->sizeHint().width());
    // The right edge stays at 760: at the minimum width of 75 the box spans 685 to 760, and a hint
    // of 90 moves its left edge to 670.
    previewQualityBox->setGeometry(760 - qualityWidth, 500, qualityWidth, 22);

    const int w = width();
    const int y = height() - 30;
    // Placed around the centre in dialog coordinates: at width 800 Create starts at 410 and Cancel
    // at 210, with y at 550, or 120 in the mode 2 window.
    createButton->move(w / 2 + 10, y);
    cancelButton->move(w / 2 - 190, y);
}

QVector<CNewFileDlg::sPaintedLabel> CNewFileDlg::paintedLabels() const
{
    // Rectangles are in dialog coordinates, that is page positions plus kPageOrigin.
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    const int right = Qt::AlignRight | Qt::AlignVCenter;
    const QPoint o = kPageOrigin;
    QVector<sPaintedLabel> labels;
    labels.append({QRect(o.x(), o.y(), kWidth, 20), t("Choose database location"), left});
    labels.append({QRect(o.x(), o.y() + 50, kWidth, 20), t("Enter Collection Name"), left});
    // Mode 2 needs only the two name labels.
    if (mode == 2)
        return labels;
    // Mode 1 hides the type box, so its label is drawn only in mode 0.
    if (mode == 0)
        labels.append({QRect(o.x(), o.y() + 95, kWidth, 20), t("Select Collection Type"), left});
    labels.append({QRect(o.x() + 465, o.y() + 470, 240, 20), t("Images for preview:"), right});
    // Placed from the box's measured position so that it ends 5 pixels short of the box: with the
    // box at 685 the label spans 456 to 696 and the box starts at 701.
    labels.append({QRect(o.x() + previewQualityBox->x() - 245, o.y() + 500, 240, 20), t("Preview quality:"), right});
    labels.append({QRect(o.x(), o.y() + 140, kWidth, 20), t("Choose Icon"), left});
    return labels;
}

void CNewFileDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The background is drawn before the visibility check, so it shows even while the page is
    // hidden.
    settings->style->drawMainDlg(painter, this, DLG_EDITOR, false);
    if (!firstPage->isVisible())
        return;
    settings->style->setTextStyle(painter, DLG_START);
    for (const sPaintedLabel& label : paintedLabels())
        painter.drawText(label.rect, label.alignment, label.text);
}

void CNewFileDlg::resizeEvent(QResizeEvent* event)
{
    // Controls are placed again after a resize so that the buttons follow the bottom edge.
    ASProcessResizeEvent(this, event);
    placeControls();
}

void CNewFileDlg::initDBName()
{
    QString base;
    // In mode 2 the caller's name is the base and is always checked; in the other modes a name
    // already in the box is kept as it is.
    if (mode == 2) {
        base = fileNameEdit->text();
    } else {
        if (!fileNameEdit->text().isEmpty())
            return;
        base = kProposedName;
    }
    const QString folder = withSeparator(folderEdit->text());
    // The plain base is used when free, and only its .zr entry is tested.
    if (!pathTaken(folder + base + kExtension)) {
        fileNameEdit->setText(base);
        return;
    }
    // e.g. with mycollection.zr taken, mycollection1 is tried next; it is used only when neither
    // mycollection1.zr nor an entry named mycollection1 exists.
    for (int n = 1; n <= kLastProposalNumber; ++n) {
        const QString numbered = base + QString::number(n);
        if (!pathTaken(folder + numbered + kExtension) && !pathTaken(folder + numbered)) {
            fileNameEdit->setText(numbered);
            return;
        }
    }
    // Beyond the last number, the base followed by 1000000 is proposed without a check; validateDB
    // still refuses it if it is taken.
    fileNameEdit->setText(base + QString::number(kLastProposalNumber + 1));
}

void CNewFileDlg::refuse(const QString& text)
{
    // Every refusal goes through one error box titled with the translated "Error".
    CInfoDlgWin::showInfoMessageBox(t("Error"), text, settings, this);
}

bool CNewFileDlg::validateDB()
{
    const QString name = fileNameEdit->text();
    const QString folder = folderEdit->text();
    // The collection is a folder holding a file of the same name: with folder /docs/ and name
    // stamps, the folder is /docs/stamps.zr and the file is /docs/stamps.zr/stamps.zr.
    const QString fullName = name.endsWith(kExtension) ? name : name + kExtension;
    const QString collectionFolder = folder + fullName;
    const QString collectionFile = collectionFolder + QLatin1Char('/') + fullName;
    const QString imagesFolder = CDataFile::imagesFolderOf(collectionFile);
    const QString useAnother = QStringLiteral("\r\n") + t("Use another file name!");

    // Only mode 2 names, which arrive from elsewhere, must be a single plain entry; an empty name
    // is refused in every mode.
    if (name.isEmpty() || (mode == 2 && !isPlainName(name))) {
        refuse(t("Wrong database file name!"));
        return false;
    }
    QString title = collectionNameEdit->text();
    // Spaces are stripped from a copy, so a name made only of spaces is refused while the box
    // keeps its text.
    if (title.remove(QLatin1Char(' ')).isEmpty()) {
        refuse(t("Wrong collection name!"));
        return false;
    }
    // Nothing may exist yet at the collection folder, its file or its images folder, so a new
    // collection never mixes with an older one.
    if (pathTaken(collectionFolder) || pathTaken(collectionFile) || pathTaken(imagesFolder)) {
        refuse(t("Files or folders for new collection already exists!") + useAnother);
        return false;
    }
    // Whatever the file system refuses for the folder's name is refused here; the probe never
    // replaces anything, since only a path that does not exist yet is opened.
    QFile probe(collectionFolder);
    const bool writable = probe.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    probe.close();
    if (writable)
        probe.remove();
    if (!writable) {
        refuse(t("Bad DB name or destination folder is write-protected!") + useAnother);
        return false;
    }

    // Set only once every check has passed; a refused Create leaves it unchanged.
    newCollectionPath = collectionFile;
    if (mode != 2)
        folderEdit->setText(collectionFolder + QLatin1Char('/'));
    return true;
}

void CNewFileDlg::constructBaseFile()
{
    QIcon icon;
    // With no icon selected, a null icon is passed.
    if (QListWidgetItem* item = iconList->currentItem())
        icon = item->icon();
    // The type id comes from the box's item data; in mode 1 the box is hidden but still filled, so
    // the first type's id is passed.
    CPredefinedTypes::constructBaseFile(dataFile, collectionNameEdit->text(), icon, typeBox->currentData().toInt(),
                                        settings->resourceImagesFolder);
}

void CNewFileDlg::closeHost()
{
    // Ends the run by closing the host window; a widget without a host stays open.
    if (QWidget* host = parentWidget())
        host->close();
}

void CNewFileDlg::OnOk()
{
    // The caller's collection is rebuilt only for a Create that goes through, so a refused Create
    // followed by Cancel leaves the open collection as it was.
    if (!validateDB())
        return;
    // Mode 2 only checks the names and builds nothing.
    if (mode != 2)
        constructBaseFile();
    resultCode = 0;
    closeHost();
}

void CNewFileDlg::OnCancel()
{
    // resultCode is left as it is, which is -1, because a successful Create closes the window at
    // once.
    closeHost();
}

void CNewFileDlg::OnExit()
{
    // Unlike Cancel, this resets resultCode to -1 explicitly before closing.
    resultCode = -1;
    closeHost();
}

void CNewFileDlg::OnBrowse()
{
    // An empty result means no folder was chosen, and the folder box keeps its text.
    const QString chosen = duCheckDir(CModalSeam::getExistingDirectory(this, t("Add DataBase"), QString()));
    if (chosen.isEmpty())
        return;
    // The separator matters because validateDB joins the folder and the file name without adding
    // one.
    folderEdit->setText(withSeparator(chosen));
}

CNewFileDlgWin::CNewFileDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent, int mode,
                               QByteArray* templateBytes)
    : CHostDialog(parent)
{
    // The dialog sizes, titles and centres this host itself in initStyle.
    newFileDlg = new CNewFileDlg(file, settings, this, mode, templateBytes);
}
