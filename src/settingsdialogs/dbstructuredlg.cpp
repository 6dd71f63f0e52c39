/*
 * A two-step settings window for the open collection. Step 1 edits its name, icon and largest
 * stored image size and shows the preview count and quality; step 2 is a table for renaming
 * fields. Both pages exist at once and OnStep1 and OnStep2 swap them; Finish appears on step 2, or
 * on step 1 while the localize box is ticked. Nothing is written until OnOk, which copies the
 * name, icon, image size and field titles into the collection and sets result to 0. It raises
 * refreshRequest when the icon choice, the name or a field title changed. Cancel and the host's
 * close leave result at -1.
 */
#include "dbstructuredlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "datafile.h"
#include "dialogplacement.h"
#include "infodlg.h"
#include "modalseam.h"
#include "storage.h"
#include "translate.h"
#include "typeicons.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace {

constexpr int dialogWidth = 700;
constexpr int dialogHeight = 600;

// Each entry becomes a square size such as 4096x4096, with its QSize as item data. The first entry
// is preselected when no entry matches the stored size.
const int maxSizes[] = {4096, 320, 640, 800, 1024, 1280, 1600, 2048, 3072};

// Where step 1 paints its labels.
const QRect nameLabelRect(16, 8, 450, 20);
const QRect sizeLabelRect(534, 8, 150, 20);
const QRect iconLabelRect(16, 60, 450, 20);
const QRect countLabelRect(290, 521, 140, 22);
const QRect qualityLabelRect(488, 521, 112, 22);

// Sets only the size; initStyle assigns the positions.
QPushButton* makeButton(QWidget* parent, const QString& text, int w, int h)
{
    auto* button = new QPushButton(text, parent);
    button->resize(w, h);
    return button;
}

// Scales to an iconSide square, ignoring aspect ratio; a picture that already has that size is
// returned as it is.
QImage iconSized(const QImage& picture)
{
    const QSize side(CDBStructureDlg::iconSide, CDBStructureDlg::iconSide);
    if (picture.size() == side)
        return picture;
    return picture.scaled(side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// Gives each pixel the mask's alpha at the same position and keeps its colour, so a mask pixel
// with alpha 0 makes that pixel fully transparent. Both images are converted to ARGB32 so that
// each scan line reads as an array of QRgb. A null mask, or one of a different size, leaves the
// picture only converted.
QImage applyIconMask(const QImage& picture, const QImage& mask)
{
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    if (mask.isNull() || mask.size() != out.size())
        return out;
    const QImage alpha = mask.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const auto* maskLine = reinterpret_cast<const QRgb*>(alpha.constScanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), qAlpha(maskLine[x]));
    }
    return out;
}

CDBStructureDlg::CDBStructureDlg(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : QWidget(parent)
{
    this->file = file;
    this->settings = settings;
    translator = settings->translator;
    // Stays -1 unless OnOk runs.
    result = -1;
    refreshRequest = false;

    stepOnePage = new QWidget(this);
    stepOnePage->hide();
    stepTwoPage = new QWidget(this);
    stepTwoPage->hide();

    finishButton = makeButton(this, translator->t(QStringLiteral("Finish")), 80, 20);
    cancelButton = makeButton(this, translator->t(QStringLiteral("Cancel")), 80, 20);
    backButton = makeButton(this, translator->t(QStringLiteral("Back")), 80, 20);
    backButton->hide();
    nextButton = makeButton(this, translator->t(QStringLiteral("Next")), 80, 20);
    connect(finishButton, &QPushButton::clicked, this, &CDBStructureDlg::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CDBStructureDlg::OnCancel);
    connect(backButton, &QPushButton::clicked, this, &CDBStructureDlg::OnStep1);
    connect(nextButton, &QPushButton::clicked, this, &CDBStructureDlg::OnStep2);

    nameEdit = new QLineEdit(stepOnePage);
    maxSizeCombo = new QComboBox(stepOnePage);
    maxSizeCombo->setEditable(false);
    previewCountCombo = new QComboBox(stepOnePage);
    previewCountCombo->setEditable(false);
    previewQualityCombo = new QComboBox(stepOnePage);
    previewQualityCombo->setEditable(false);
    localizeCheck = new QCheckBox(translator->t(QStringLiteral("Localize to Current Language ?")), stepOnePage);
    iconList = new QListWidget(stepOnePage);
    iconList->setViewMode(QListView::IconMode);
    iconList->setIconSize(QSize(128, 128));
    iconList->setFlow(QListView::LeftToRight);
    iconList->setWrapping(true);
    iconList->setResizeMode(QListView::Adjust);
    iconList->setMovement(QListView::Static);
    iconList->setSelectionMode(QAbstractItemView::SingleSelection);
    iconList->setSpacing(2);
    customIconButton = makeButton(stepOnePage, translator->t(QStringLiteral("Custom Icon")), 180, 20);
    showAllButton = makeButton(stepOnePage, translator->t(QStringLiteral("Show All")), 100, 20);
    fieldsTable = new QTableWidget(stepTwoPage);

    connect(localizeCheck, &QCheckBox::toggled, this, &CDBStructureDlg::OnCurLang);
    const QString language = settings->language;
    // The localize box is shown only for a language other than English, and only when the
    // collection is not already marked localized.
    const bool localized = file->doc.options.value(QStringLiteral("localized")) == QLatin1String("true");
    localizeCheck->setChecked(false);
    localizeCheck->setVisible(!(language.isEmpty() || language == QLatin1String("English") || localized));

    previewCountCombo->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    // A stored value outside 1..3 would select nothing and hand the caller 0, which no thumbnail
    // size covers: show the nearest valid one.
    previewCountCombo->setCurrentIndex(qBound(0, int(file->doc.imagesPerItem) - 1, 2));
    previewQualityCombo->addItems({translator->t(QStringLiteral("Low")), translator->t(QStringLiteral("Medium")),
                                   translator->t(QStringLiteral("High"))});
    previewQualityCombo->setCurrentIndex(qBound(0, int(file->doc.previewQuality) - 1, 2));
    connect(customIconButton, &QPushButton::clicked, this, &CDBStructureDlg::OnCustomIcon);
    connect(showAllButton, &QPushButton::clicked, this, &CDBStructureDlg::OnShowAll);

    initStyle();

    for (int side : maxSizes)
        maxSizeCombo->addItem(QStringLiteral("%1x%2").arg(side).arg(side), QSize(side, side));
    maxSizeCombo->setCurrentIndex(0);
    // Selects the stored maximum size; if no entry equals it, the first entry stays chosen.
    for (int i = 0; i < maxSizeCombo->count(); ++i) {
        if (maxSizeCombo->itemData(i).toSize() == file->doc.maxImageSize) {
            maxSizeCombo->setCurrentIndex(i);
            break;
        }
    }

    // Row 0 always holds the collection's current picture; updateBaseFile treats choosing row 0 as
    // no change of icon.
    iconList->addItem(new QListWidgetItem(QIcon(QPixmap::fromImage(file->doc.picture)), QString()));
    iconList->setCurrentRow(0);
    nameEdit->setText(file->doc.title);
    // genTableList fills step 2 from the fields now, while OnStep1 opens on step 1.
    genTableList();
    OnStep1();
}

void CDBStructureDlg::initStyle()
{
    CAppStyle* style = settings->style;
    style->setWidgetStyle(this, DLG_EDITOR, WT_DIALOG);
    style->setWidgetStyle(stepOnePage, DLG_EDITOR, WT_TRANSPARENT);
    style->setWidgetStyle(stepTwoPage, DLG_EDITOR, WT_TRANSPARENT);
    style->setWidgetStyle(nameEdit, DLG_EDITOR, WT_EDIT);
    for (QComboBox* box : {maxSizeCombo, previewCountCombo, previewQualityCombo})
        style->setWidgetStyle(box, DLG_EDITOR, WT_COMBO);
    style->setWidgetStyle(localizeCheck, DLG_EDITOR, WT_CHECKBOX);
    style->setWidgetStyle(iconList, DLG_EDITOR, WT_LIST);
    style->setWidgetStyle(customIconButton, DLG_EDITOR, WT_BUTTON);
    style->setWidgetStyle(showAllButton, DLG_EDITOR, WT_BUTTON);
    style->setWidgetStyle(fieldsTable, DLG_EDITOR, WT_LIST);
    // The added rule styles the editor that opens inside a cell when a name is edited.
    fieldsTable->setStyleSheet(fieldsTable->styleSheet()
                               + QStringLiteral("\nQLineEdit { color: black; background-color: white; }"));
    style->setWidgetStyle(finishButton, DLG_EDITOR, WT_OK_BUTTON);
    style->setWidgetStyle(nextButton, DLG_EDITOR, WT_OK_BUTTON);
    style->setWidgetStyle(backButton, DLG_EDITOR, WT_BUTTON);
    style->setWidgetStyle(cancelButton, DLG_EDITOR, WT_CANCEL_BUTTON);

    resize(dialogWidth, dialogHeight);
    stepOnePage->setGeometry(0, 0, dialogWidth, dialogHeight - 40);
    stepTwoPage->setGeometry(0, 0, dialogWidth, dialogHeight - 40);
    nameEdit->setGeometry(16, 30, 450, 22);
    maxSizeCombo->setGeometry(534, 30, 150, 22);
    iconList->setGeometry(16, 80, 668, 400);
    customIconButton->move(16, 488);
    showAllButton->move(204, 488);
    previewCountCombo->setGeometry(434, 521, 50, 22);
    previewQualityCombo->setGeometry(604, 521, 80, 22);
    localizeCheck->setGeometry(16, 522, 250, 22);
    fieldsTable->setGeometry(15, 15, 670, 500);

    const int centre = dialogWidth / 2;
    const int top = dialogHeight - 30;
    cancelButton->move(centre - 135, top);
    backButton->move(centre - 40, top);
    nextButton->move(centre + 50, top);
    // Next and Finish share one position; OnStep1, OnStep2 and OnCurLang keep exactly one of them
    // visible.
    finishButton->move(centre + 50, top);

    QWidget* host = parentWidget();
    if (!host)
        return;
    host->setWindowTitle(translator->t(QStringLiteral("Database Settings")));
    host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    placeSettingsDialog(host, dialogWidth, dialogHeight);
}

// The background is always drawn; the step 1 labels are drawn only while that page is shown.
void CDBStructureDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CAppStyle* style = settings->style;
    style->drawMainDlg(painter, this, DLG_EDITOR, false);
    if (!stepOnePage->isVisible())
        return;
    style->setTextStyle(painter, DLG_EDITOR);
    painter.drawText(nameLabelRect, Qt::AlignLeft | Qt::AlignVCenter, translator->t(QStringLiteral("Collection Name")));
    painter.drawText(sizeLabelRect, Qt::AlignLeft | Qt::AlignVCenter, translator->t(QStringLiteral("Max Image Size")));
    painter.drawText(iconLabelRect, Qt::AlignLeft | Qt::AlignVCenter, translator->t(QStringLiteral("Choose Icon")));
    painter.drawText(countLabelRect, Qt::AlignRight | Qt::AlignVCenter,
                     translator->t(QStringLiteral("Images for preview:")));
    painter.drawText(qualityLabelRect, Qt::AlignRight | Qt::AlignVCenter,
                     translator->t(QStringLiteral("Preview quality:")));
}

void CDBStructureDlg::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
}

void CDBStructureDlg::genTableList()
{
    fieldsTable->clear();
    fieldsTable->setRowCount(0);
    fieldsTable->setColumnCount(3);
    fieldsTable->setColumnWidth(0, 120);
    fieldsTable->setColumnWidth(1, 380);
    fieldsTable->setColumnWidth(2, 120);
    fieldsTable->setHorizontalHeaderLabels({translator->t(QStringLiteral("ID")), translator->t(QStringLiteral("Name")),
                                            translator->t(QStringLiteral("Type"))});
    fieldsTable->clearSelection();
    const Qt::ItemFlags fixed = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    for (const CDataFile::sdtype& field : qAsConst(file->doc.fields)) {
        if (field.page == 0)
            continue;
        const int row = fieldsTable->rowCount();
        fieldsTable->insertRow(row);
        auto* id = new QTableWidgetItem(field.fieldID);
        id->setFlags(fixed);
        auto* name = new QTableWidgetItem(field.title);
        name->setFlags(fixed | Qt::ItemIsEditable);
        auto* type = new QTableWidgetItem(CDataFile::dtypeName(CDataFile::EntryTypes(field.type)));
        type->setFlags(fixed);
        fieldsTable->setItem(row, 0, id);
        fieldsTable->setItem(row, 1, name);
        fieldsTable->setItem(row, 2, type);
    }
}

void CDBStructureDlg::OnStep1()
{
    stepOnePage->show();
    stepTwoPage->hide();
    nextButton->show();
    backButton->hide();
    finishButton->hide();
    // While the localize box is ticked, step 1 ends the dialog.
    if (localizeCheck->isChecked())
        OnCurLang(true);
    update();
}

void CDBStructureDlg::OnStep2()
{
    stepOnePage->hide();
    stepTwoPage->show();
    nextButton->hide();
    backButton->show();
    finishButton->show();
    update();
}

// Ticking the box swaps Next for Finish, so step 2 cannot be reached while it is ticked.
void CDBStructureDlg::OnCurLang(bool checked)
{
    nextButton->setVisible(!checked);
    finishButton->setVisible(checked);
}

// Returns a null image when the file cannot be read or is not an iconSide square; applyIconMask
// treats a null image as no mask.
QImage CDBStructureDlg::loadMask() const
{
    QImage mask;
    if (!CStorage::readImage(settings->resourceImagesFolder + QStringLiteral("aimg.png"), &mask))
        return QImage();
    if (mask.size() != QSize(iconSide, iconSide))
        return QImage();
    return mask;
}

// Rebuilds the list with the current picture at row 0, followed by every type icon file that can
// be read; unreadable files are skipped. Each label numbers the row the icon is about to take,
// counting from 1, so the first added icon is "Custom 2".
void CDBStructureDlg::OnShowAll()
{
    const QStringList names = allTypeIconFiles();
    const QImage mask = loadMask();
    iconList->clear();
    iconList->addItem(new QListWidgetItem(QIcon(QPixmap::fromImage(file->doc.picture)), QString()));
    for (const QString& name : names) {
        QImage picture;
        if (!CStorage::readImage(settings->resourceImagesFolder + name, &picture))
            continue;
        const QImage icon = applyIconMask(iconSized(picture), mask);
        const QString label = QStringLiteral("Custom ") + QString::number(iconList->count() + 1);
        iconList->addItem(new QListWidgetItem(QIcon(QPixmap::fromImage(icon)), label));
        // Repainting inside the loop shows each icon as soon as it loads, instead of all of them
        // at the end.
        iconList->update();
        iconList->repaint();
    }
    if (iconList->count() > 0)
        iconList->setCurrentRow(0);
    // Disabled afterwards, so this rebuild, which clears the list, runs once per dialog.
    showAllButton->setEnabled(false);
}

void CDBStructureDlg::OnCustomIcon()
{
    const QString path = CModalSeam::getOpenFileName(
        this, translator->t(QStringLiteral("Open Image")), QString(),
        translator->t(QStringLiteral("Image Files")) + QStringLiteral(" (*.png *.jpg *.jpeg *.gif *.bmp)"));
    // An empty path from a cancelled dialog, or any path shorter than five characters, is ignored.
    if (path.size() < 5)
        return;
    // Read straight at the icon's size: a photo is decoded at a fraction of its size where its
    // reader can, instead of whole and then scaled down; upright, as the person sees it.
    PictureSize size = CStorage::chosenFileSize(QSize(iconSide, iconSide));
    size.aspect = Qt::IgnoreAspectRatio;
    size.enlarge = true;
    QImage picture;
    PictureFailure failure;
    if (!CStorage::readChosenFile(path, &picture, size, &failure)) {
        CInfoDlgWin::showInfoMessageBox(QApplication::applicationName(),
                                        CStorage::failureMessage(translator, path, failure), settings, this);
        return;
    }
    // The picture was read at exactly iconSide square, so a mask of the right size always fits it.
    const QImage icon = applyIconMask(picture, loadMask());
    auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(icon)), QString());
    iconList->addItem(item);
    iconList->setCurrentItem(item);
    item->setSelected(true);
}

// A name made only of spaces shows an error and returns before the icon, size or title is touched.
// Choosing any icon other than row 0 counts as a change even if the image is the same, and the
// icon is stored as an iconSide pixmap image.
void CDBStructureDlg::updateBaseFile()
{
    if (nameEdit->text().remove(QLatin1Char(' ')).isEmpty()) {
        CInfoDlgWin::showInfoMessageBox(translator->t(QStringLiteral("Error")),
                                        translator->t(QStringLiteral("Wrong collection name!")), settings, this);
        return;
    }
    if (QListWidgetItem* current = iconList->currentItem()) {
        if (iconList->row(current) != 0)
            refreshRequest = true;
        file->doc.picture =
            current->icon().pixmap(QSize(iconSide, iconSide), QIcon::Normal, QIcon::Off).toImage();
    }
    if (maxSizeCombo->currentIndex() >= 0) {
        const QSize size = maxSizeCombo->currentData().toSize();
        file->doc.maxImageSize = size;
        // Keeps an attached storage's setting equal to the collection's setting.
        if (file->storage)
            file->storage->settings.maxImageSize = size;
    }
    if (file->doc.title != nameEdit->text())
        refreshRequest = true;
    file->doc.title = nameEdit->text();
}

// Walks the fields in the same order, with the same page 0 rule, as genTableList, so table row k
// belongs to the k-th field with a nonzero page. A missing cell gives an empty title, and the walk
// stops when the table runs out of rows.
void CDBStructureDlg::updateDataFromTable()
{
    int row = 0;
    for (CDataFile::sdtype& field : file->doc.fields) {
        if (field.page == 0)
            continue;
        if (row >= fieldsTable->rowCount())
            break;
        const QTableWidgetItem* cell = fieldsTable->item(row, 1);
        const QString title = cell ? cell->text() : QString();
        if (field.title != title)
            refreshRequest = true;
        field.title = title;
        ++row;
    }
}

// result is set before the copies, so the caller sees 0 whenever Finish was pressed.
void CDBStructureDlg::OnOk()
{
    result = 0;
    updateBaseFile();
    updateDataFromTable();
    closeHost();
}

void CDBStructureDlg::OnCancel()
{
    closeHost();
}

void CDBStructureDlg::OnExit()
{
    closeHost();
}

// Closing the host ends the window; this widget has no close of its own.
void CDBStructureDlg::closeHost()
{
    if (QWidget* host = parentWidget())
        host->close();
}

// The editor fills the host from its top-left corner, after ASCreateWindow has prepared the host.
CDBStructureDlgWin::CDBStructureDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : CHostDialog(parent)
{
    ASCreateWindow(this);
    dlg = new CDBStructureDlg(file, settings, this);
    dlg->move(0, 0);
}
