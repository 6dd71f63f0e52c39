#include "newfiledlg.h"

#include "appsettings.h"
#include "datafile.h"
#include "modalseam.h"
#include "storage.h"
#include "translate.h"

#include <QBuffer>
#include <QComboBox>
#include <QDataStream>
#include <QIcon>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>


namespace {

constexpr int kIconSide = 96;

struct IconKind {
    const char* kind;
    int count;
};

// Icon kinds by type id 0..44; ids 0, 41 and 44 offer every kind.
const IconKind kKindsById[] = {
    {nullptr, 0},     {"watch", 8},  {"wine", 5},   {"car", 5},     {"moto", 3},    {"insects", 5},
    {"bot", 4},       {"caps", 2},   {"cam", 6},    {"antiq", 7},   {"cactus", 4},  {"plant", 6},
    {"keys", 2},      {"herb", 1},   {"canister", 1}, {"book", 3},  {"comics", 3},  {"duck", 3},
    {"gnome", 2},     {"rock", 4},   {"model", 10}, {"money", 2},   {"coin", 4},    {"stamp", 7},
    {"movie", 3},     {"music", 5},  {"record", 5}, {"marble", 2},  {"medal", 3},   {"shell", 6},
    {"sign", 2},      {"globe", 3},  {"gun", 4},    {"weapon", 4},  {"barbie", 2},  {"bear", 3},
    {"toy", 3},       {"pnt", 3},    {"clt", 11},   {"spi", 5},     {"spc", 4},     {nullptr, 0},
    {"soft", 6},      {"games", 11}, {nullptr, 0},
};
constexpr int kLastTypeId = 44;

// The order of the kinds in the full list: herbarium comes before keys, as the list has always
// shown them.
const int kAllKindsOrder[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 13, 12, 14, 15, 16, 17, 18, 19, 20, 21,
                              22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 42, 43};

QStringList kindFiles(const IconKind& kind)
{
    QStringList files;
    for (int n = 1; n <= kind.count; ++n)
        files << QStringLiteral("ct%1%2.png").arg(QLatin1String(kind.kind)).arg(n, 2, 10, QLatin1Char('0'));
    return files;
}

// The mask's alpha multiplies the picture's own alpha, so a transparent picture stays transparent.
QImage masked(const QImage& picture, const QImage& mask)
{
    QImage out = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull() || out.isNull())
        return out;
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(out.rect(), mask);
    return out;
}

QImage iconSized(const QImage& picture)
{
    if (picture.size() == QSize(kIconSide, kIconSide))
        return picture;
    return picture.scaled(kIconSide, kIconSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QIcon iconOf(const QImage& picture)
{
    if (picture.isNull())
        return QIcon();
    return QIcon(QPixmap::fromImage(picture));
}

} // namespace

QStringList CNewFileDlg::allTypeIconFiles()
{
    QStringList files;
    for (int id : kAllKindsOrder)
        files << kindFiles(kKindsById[id]);
    return files;
}

QStringList CNewFileDlg::typeIconFiles(int typeId)
{
    if (typeId < 0 || typeId > kLastTypeId)
        return QStringList();
    if (!kKindsById[typeId].kind)
        return allTypeIconFiles();
    return kindFiles(kKindsById[typeId]);
}

QString CNewFileDlg::typeIconFolder() const
{
    return settings->resourceImagesFolder;
}

void CNewFileDlg::addTypeIcon(const QString& fileName, const QString& labelPrefix, const QImage& mask)
{
    QImage picture;
    if (!CStorage::readImage(typeIconFolder() + fileName, &picture))
        return;
    // Labels count the list, not the files, so a missing file leaves no gap in the numbers.
    const QString label = labelPrefix + QString::number(iconList->count() + 1);
    iconList->addItem(new QListWidgetItem(iconOf(masked(iconSized(picture), mask)), label));
    iconList->update();
    iconList->repaint();
}

void CNewFileDlg::OnColTypeChanged(int index)
{
    if (mode == 1) {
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
        previewImagesBox->setCurrentIndex(count - 1);
        iconList->addItem(new QListWidgetItem(iconOf(preview.doc.picture), QString()));
        if (iconList->count() > 0)
            iconList->setCurrentRow(0);
        return;
    }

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
    showAllButton->setEnabled(false);
    QImage mask;
    if (CStorage::readImage(typeIconFolder() + QStringLiteral("aimg.png"), &mask))
        mask = mask.convertToFormat(QImage::Format_ARGB32);
    iconList->clear();

    CDataFile::sDBFile head;
    QImage picture;
    if (templateBytes && CDataFile::loadDBPreview(QString(), head, QString(), templateBytes)) {
        picture = head.picture;
        if (picture.isNull())
            CStorage::readImage(typeIconFolder() + QStringLiteral("noimage.png"), &picture);
    }
    iconList->addItem(new QListWidgetItem(iconOf(picture), QString()));

    const QString prefix = QStringLiteral("Custom ");
    for (const QString& file : allTypeIconFiles())
        addTypeIcon(file, prefix, mask);
    if (iconList->count() > 0)
        iconList->setCurrentRow(0);
}

void CNewFileDlg::OnCustomIcon()
{
    const QString path = CModalSeam::getOpenFileName(
        this, t("Open Image"), QString(), t("Image Files") + QStringLiteral(" (*.png *.jpg *.jpeg *.gif *.bmp)"));
    if (path.size() < 4)
        return;
    QImage picture;
    if (!CStorage::readImage(path, &picture))
        return;
    const QImage icon = masked(
        picture.scaled(kIconSide, kIconSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), alphaMask);
    auto* item = new QListWidgetItem(iconOf(icon), QStringLiteral("Custom ") + QString::number(iconList->count() + 1));
    iconList->addItem(item);
    iconList->setCurrentItem(item);
}
