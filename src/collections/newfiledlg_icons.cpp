/*
 * Fills the new-collection dialog's icon list and handles its icon buttons. Each type or custom
 * picture is fitted to a 96-pixel square, cut by the alpha mask, wrapped as an icon and appended
 * with a label numbered by the list's row count. A change of type replaces the list with that
 * type's icons. Mode 1 is the exception: it adds the template's own picture and sets the
 * images-per-item box from the template. Show All lists the template picture followed by the icons
 * of every kind, and Custom Icon appends a picture the user picks and selects it.
 */
#include "newfiledlg.h"

#include "appsettings.h"
#include "datafile.h"
#include "infodlg.h"
#include "modalseam.h"
#include "storage.h"
#include "translate.h"
#include "typeicons.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDataStream>
#include <QIcon>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>


namespace {

// The same side the dialog gives its icon list.
constexpr int kIconSide = 96;

// The mask's alpha multiplies the picture's own alpha, so a transparent picture stays transparent.
QImage masked(const QImage& picture, const QImage& mask)
{
    // The picture is converted to a format the painter can composite on; with a null mask it comes
    // back unmasked.
    QImage out = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull() || out.isNull())
        return out;
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    // The mask is stretched over the picture's rectangle, so mask and picture need not share a
    // size.
    painter.drawImage(out.rect(), mask);
    return out;
}

QImage iconSized(const QImage& picture)
{
    if (picture.size() == QSize(kIconSide, kIconSide))
        return picture;
    // Stretched to the square without keeping the aspect ratio; a picture already 96 by 96 is
    // returned untouched.
    return picture.scaled(kIconSide, kIconSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QIcon iconOf(const QImage& picture)
{
    // A null picture gives an empty icon.
    if (picture.isNull())
        return QIcon();
    return QIcon(QPixmap::fromImage(picture));
}

} // namespace

QStringList CNewFileDlg::allTypeIconFiles()
{
    return ::allTypeIconFiles();
}

QStringList CNewFileDlg::typeIconFiles(int typeId)
{
    return typeIconFilesOf(typeId);
}

QString CNewFileDlg::typeIconFolder() const
{
    return settings->resourceImagesFolder;
}

void CNewFileDlg::addTypeIcon(const QString& fileName, const QString& labelPrefix, const QImage& mask)
{
    QImage picture;
    // A file that cannot be read adds nothing.
    if (!CStorage::readImage(typeIconFolder() + fileName, &picture))
        return;
    // Labels count the list, not the files, so a missing file leaves no gap in the numbers.
    const QString label = labelPrefix + QString::number(iconList->count() + 1);
    // e.g. the prefix "Type " with two rows already listed gives "Type 3".
    iconList->addItem(new QListWidgetItem(iconOf(masked(iconSized(picture), mask)), label));
    iconList->update();
    iconList->repaint();
}

void CNewFileDlg::OnColTypeChanged(int index)
{
    if (mode == 1) {
        // A scratch collection that reads the template bytes only for its picture and
        // images-per-item count; missing or unopenable bytes leave its defaults.
        CDataFile preview(nullptr, nullptr, true);
        if (templateBytes) {
            QBuffer buffer(templateBytes);
            if (buffer.open(QIODevice::ReadOnly)) {
                QDataStream stream(&buffer);
                stream.setVersion(QDataStream::Qt_4_8);
                if (preview.load(stream, QString(), QString(), nullptr) != CDataFile::LOAD_OK)
                    preview.doc.picture = QImage();
            }
        }
        // A template from a damaged or forged file may hold any count; only 1 to 3 are offered.
        const int count = qBound(1, int(preview.doc.imagesPerItem), 3);
        // e.g. a count of 0 becomes 1 and index 0; a count of 7 becomes 3 and index 2.
        previewImagesBox->setCurrentIndex(count - 1);
        iconList->addItem(new QListWidgetItem(iconOf(preview.doc.picture), QString()));
        if (iconList->count() > 0)
            iconList->setCurrentRow(0);
        return;
    }

    // Rows were added from typeList in order, so the index gives both the type id and the name;
    // index -1 gives an empty name.
    const int typeId = typeBox->itemData(index, Qt::UserRole).toInt();
    const QString prefix = (index >= 0 && index < typeList.size() ? typeList.at(index).name : QString())
                           + QLatin1Char(' ');
    iconList->clear();
    for (const QString& file : typeIconFiles(typeId))
        addTypeIcon(file, prefix, alphaMask);
    if (iconList->count() > 0)
        iconList->setCurrentRow(0);
}

void CNewFileDlg::slotShowAllIcon()
{
    // Disabled after one use, since each call clears and refills the whole list.
    showAllButton->setEnabled(false);
    QImage mask;
    if (CStorage::readImage(typeIconFolder() + QStringLiteral("aimg.png"), &mask))
        mask = mask.convertToFormat(QImage::Format_ARGB32);
    iconList->clear();

    CDataFile::sDBFile head;
    QImage picture;
    // The first row holds the template's picture, the noimage picture when the template has none,
    // or an empty icon when there are no readable template bytes.
    if (templateBytes && CDataFile::loadDBPreview(QString(), head, QString(), templateBytes)) {
        picture = head.picture;
        if (picture.isNull())
            CStorage::readImage(typeIconFolder() + QStringLiteral("noimage.png"), &picture);
    }
    iconList->addItem(new QListWidgetItem(iconOf(picture), QString()));

    const QString prefix = QStringLiteral("Custom ");
    // Numbering continues from the row count, so with the template row first the type icons become
    // Custom 2, Custom 3 and so on.
    for (const QString& file : allTypeIconFiles())
        addTypeIcon(file, prefix, mask);
    if (iconList->count() > 0)
        iconList->setCurrentRow(0);
}

void CNewFileDlg::OnCustomIcon()
{
    const QString path = CModalSeam::getOpenFileName(
        this, t("Open Image"), QString(), t("Image Files") + QStringLiteral(" (*.png *.jpg *.jpeg *.gif *.bmp)"));
    // A shorter path, including the empty one from a cancelled dialog, counts as no choice.
    if (path.size() < 4)
        return;
    // Read straight at the icon's size: a photo is decoded at a fraction of its size where its
    // reader can, instead of whole and then scaled down; upright, as the person sees it.
    PictureSize size = CStorage::chosenFileSize(QSize(kIconSide, kIconSide));
    size.aspect = Qt::IgnoreAspectRatio;
    size.enlarge = true;
    QImage picture;
    PictureFailure failure;
    if (!CStorage::readChosenFile(path, &picture, size, &failure)) {
        CInfoDlgWin::showInfoMessageBox(QApplication::applicationName(),
                                        CStorage::failureMessage(translator, path, failure), settings, this);
        return;
    }
    const QImage icon = masked(picture, alphaMask);
    // Numbered from the row count like the other icons, and made current so that Create uses it.
    auto* item = new QListWidgetItem(iconOf(icon), QStringLiteral("Custom ") + QString::number(iconList->count() + 1));
    iconList->addItem(item);
    iconList->setCurrentItem(item);
}
