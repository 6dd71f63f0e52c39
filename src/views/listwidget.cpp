#include "listwidget.h"

#include "appsettings.h"
#include "datagrid.h"
#include "griddelegate.h"
#include "gridmodel.h"
#include "icondelegate.h"
#include "repage.h"
#include "reportpe.h"
#include "thumbnailsetting.h"
#include "translate.h"
#include "viewlistmodel.h"

#include <QDataStream>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QSlider>

namespace {

const QString scaleSeparator = QStringLiteral("[,]");
// Card pictures are page units shown at this many units to the pixel.
constexpr double unitsPerPixel = 1.334;

} // namespace

CListView::CListView(QWidget* parent)
    : QListView(parent)
{
}

void CListView::selectAll()
{
    emit signalSelectAllStart();
    QListView::selectAll();
    emit signalSelectAllEnd();
}

int CListView::itemOfCard(const QModelIndex& card) const
{
    const itemView* record = card.isValid() ? card.data().value<itemView*>() : nullptr;
    return record ? record->itemId : -1;
}

void CListView::mousePressEvent(QMouseEvent* event)
{
    // Read before the press is handled: the selection it makes may have the cards built anew.
    pressedItem = itemOfCard(indexAt(event->pos()));
    QListView::mousePressEvent(event);
}

void CListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The first press decides which card is double-clicked: what it set off (storing an edit) may
    // have built the cards anew, in another order, and the second press then lands on another
    // item, or on a card the view no longer knows it pressed.
    QAbstractItemModel* cards = model();
    if (event->button() == Qt::LeftButton && pressedItem >= 0 && cards) {
        for (int row = 0; row < cards->rowCount(); ++row) {
            const QModelIndex card = cards->index(row, 0);
            if (itemOfCard(card) != pressedItem)
                continue;
            event->accept();
            QItemSelectionModel* selection = selectionModel();
            if (selection && (currentIndex() != card || selection->selectedIndexes() != QModelIndexList{card}))
                selection->setCurrentIndex(card, QItemSelectionModel::ClearAndSelect);
            emit doubleClicked(card);
            return;
        }
    }
    QListView::mouseDoubleClickEvent(event);
}

CListWidget::CListWidget(CStorage* store_, CAppSettings* settings_, CDataFile* collection_,
                         CDataFile::sFormulaElement* searchCondition_, QWidget* parent)
    : QWidget(parent)
    , collection(collection_)
    , settings(settings_)
    , store(store_)
    , searchCondition(searchCondition_)
{
    // Card records keep these addresses, so a new size or scale reaches every card at once.
    cardWidth = new int(0);
    cardHeight = new int(0);
    cardScale = new double(1.0);

    gridFrame = new QWidget(this);
    gridFrame->move(0, 7);
    gridFrame->show();

    grid = new CDataGrid(this);
    grid->verticalHeader()->hide();
    grid->move(2, 8);
    grid->setAlternatingRowColors(true);
    grid->setShowGrid(false);
    gridModel = new CGridModel(collection, this);
    grid->setModel(gridModel);
    textDelegate = new CGridDelegate(collection, grid, searchCondition, this);
    thumbDelegate = new iconDelegate(collection, grid, store, this);
    grid->setItemDelegate(textDelegate);
    connect(gridModel, &QAbstractItemModel::columnsInserted, this, &CListWidget::placeThumbnailColumn);
    connect(gridModel, &QAbstractItemModel::columnsRemoved, this, &CListWidget::placeThumbnailColumn);
    connect(gridModel, &QAbstractItemModel::modelReset, this, &CListWidget::placeThumbnailColumn);

    cardsView = new CListView(this);
    cardsView->hide();
    cardsView->move(0, 7);
    cardsView->setMovement(QListView::Static);
    cardsView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cardsView->setViewMode(QListView::IconMode);
    cardsView->setResizeMode(QListView::Adjust);
    cardsView->setSpacing(2);
    cardsView->setContextMenuPolicy(Qt::CustomContextMenu);
    cardDelegate = new viewItemDelegate(this);
    cardsView->setItemDelegate(cardDelegate);

    // The panel lives in the main window's tool bar; the menu only gives it an owner there.
    sliderMenu = new QMenu(parent ? parent->parentWidget() : nullptr);
    sliderPanel = new QLabel(sliderMenu);
    sliderPanel->move(0, 0);
    sliderPanel->setFixedSize(145, 22);
    sliderPanel->setWindowFlags(sliderPanel->windowFlags() | Qt::FramelessWindowHint);

    scaleSlider = new QSlider(Qt::Horizontal, sliderPanel);
    scaleSlider->setStyleSheet(QStringLiteral("background: transparent;"));
    scaleSlider->setGeometry(0, 0, 100, 22);
    scaleSlider->setRange(25, 400);
    scaleSlider->setValue(100);
    // The panel's sheet frames its labels, and a framed label indents its text by half a
    // character: "100%" would lose its last glyph in the 40 pixels it has.
    scaleLabel = new QLabel(QStringLiteral("100%"), sliderPanel);
    scaleLabel->setGeometry(105, 0, 40, 22);
    scaleLabel->setIndent(0);
    scaleLabel->setAlignment(Qt::AlignCenter);

    rowHeightSlider = new QSlider(Qt::Horizontal, sliderPanel);
    rowHeightSlider->setStyleSheet(QStringLiteral("background: transparent;"));
    rowHeightSlider->setGeometry(0, 0, 100, 22);
    rowHeightSlider->setRange(22, 176);
    rowHeightSlider->setValue(22);
    rowHeightLabel = new QLabel(sliderPanel);
    rowHeightLabel->setGeometry(105, 0, 45, 22);
    rowHeightLabel->setIndent(0);
    rowHeightLabel->setAlignment(Qt::AlignCenter);
    rowHeightLabel->setText(QString::number(22 * settings->sizeFactor, 'g', 6) + settings->translator->t(QStringLiteral("px")));
    rowHeightSlider->hide();
    rowHeightLabel->hide();

    // A small mark with a widening foot under the scale slider's 100 % position.
    markImage = QImage(145, 22, QImage::Format_ARGB32);
    markImage.fill(Qt::transparent);
    {
        QPainter painter(&markImage);
        const int h = markImage.height();
        painter.drawLine(25, 0, 25, h - 1);
        painter.drawLine(26, 0, 26, h - 1);
        painter.drawLine(24, h - 3, 24, h - 1);
        painter.drawLine(27, h - 3, 27, h - 1);
        painter.drawLine(23, h - 2, 23, h - 1);
        painter.drawLine(28, h - 2, 28, h - 1);
        painter.drawPoint(22, h - 1);
        painter.drawPoint(29, h - 1);
    }
    sliderPanel->setPixmap(QPixmap::fromImage(markImage));

    noImageIcon = new QIcon(settings->resourceImagesFolder + QStringLiteral("noimage.png"));
    cardModel = new viewListModel(this);
    cardsView->setModel(cardModel);
}

CListWidget::~CListWidget()
{
    // The view may still ask its model while it goes; the cards point into the designer.
    cardsView->setModel(nullptr);
    delete cardDesigner;
    delete noImageIcon;
    delete cardWidth;
    delete cardHeight;
    delete cardScale;
}

int CListWidget::cardSet(const CDataFile* collection)
{
    const QStringList& view = collection->doc.cardViewSettings;
    // A choice that is no number reads as design 0.
    return view.isEmpty() ? -2 : view.first().toInt();
}

int CListWidget::getScaled(int cardSet, CDataFile* collection)
{
    const QStringList& view = collection->doc.cardViewSettings;
    if (view.size() < 2)
        return 100;
    const QStringList parts = view.at(1).split(scaleSeparator, Qt::KeepEmptyParts);
    // A stored choice may be any number, the largest included.
    const qint64 at = qint64(cardSet) + 1;
    if (at < 0 || at >= parts.size())
        return 100;
    bool ok = false;
    const int value = parts.at(int(at)).toInt(&ok);
    return ok ? value : 100;
}

void CListWidget::saveScaled(int cardSet, int value, CDataFile* collection)
{
    QStringList& view = collection->doc.cardViewSettings;
    const int sets = collection->doc.cardDesigns.size() + 1;
    if (view.isEmpty())
        view.append(QStringLiteral("-1"));
    QStringList parts;
    if (view.size() >= 2)
        parts = view.at(1).split(scaleSeparator, Qt::KeepEmptyParts);
    while (parts.size() < sets)
        parts.append(QStringLiteral("100"));
    const qint64 at = qint64(cardSet) + 1;
    if (at >= 0 && at < parts.size())
        parts[int(at)] = QString::number(value);
    if (view.size() < 2)
        view.append(parts.join(scaleSeparator));
    else
        view[1] = parts.join(scaleSeparator);
}

void CListWidget::updateThumbs(CDataFile* file)
{
    collection = file;
    if (!collection || collection->isDocEmpty())
        return;
    const QList<QByteArray>& designs = collection->doc.cardDesigns;
    const int set = cardSet(collection);
    const bool useDesign = set >= 0 && set < designs.size();

    const int scale = getScaled(set, collection);
    scaleSlider->setValue(scale);
    scaleLabel->setText(QString::number(scale) + QLatin1Char('%'));

    const itemViewParam card = CThumbnailSetting::loadSettings(collection);
    bottomFields.clear();
    rightFields.clear();
    for (uint f : card.bottomFields)
        bottomFields << int(f);
    for (uint f : card.rightFields)
        rightFields << int(f);
    cardIconSize = card.iconSize;
    cardSize = card.cardSize;

    cardModel->beginRebuild();
    cardModel->cards.clear();
    delete cardDesigner;
    cardDesigner = new CReportPE(collection, collection->settings);
    if (useDesign) {
        QByteArray bytes = designs.at(set);
        QDataStream stream(&bytes, QIODevice::ReadOnly);
        // A design that does not load leaves an empty page: blank cards, as the design says.
        cardDesigner->load(stream);
    } else {
        CREPage* page = cardDesigner->currentPage;
        page->setPageSize(QSizeF(150, 150));
        page->name = QStringLiteral("Cards");
        cardDesigner->updateView();
        const QPoint t = cardDesigner->calcDocViewTranslate().toPoint();
        // The picture: the thumbnails of the first Icon field wherever that field stands, else the
        // first picture of the first image list; a collection with neither keeps its second field there.
        reourtParamSet picture;
        picture.alignment = 1;
        int pictureField = collection->indexByFieldType(CDataFile::ET_ICON);
        if (pictureField < 0) {
            pictureField = collection->indexByFieldType(CDataFile::ET_IMAGELIST);
            picture.imageNumber = 0;
        }
        CThumbnailSetting::addField(t + QPoint(2, 2), pictureField >= 0 ? pictureField : 1, page, cardDesigner,
                                    collection, QSize(144, 75), picture);
        reourtParamSet title;
        title.alignment = 4;
        CThumbnailSetting::addField(t + QPoint(2, 60), 0, page, cardDesigner, collection, QSize(144, 60), title);
    }
    if (const CREPage* page = cardDesigner->currentPage) {
        *cardWidth = int(page->width / unitsPerPixel);
        *cardHeight = int(page->height / unitsPerPixel);
    }

    QAbstractItemModel* rows = grid->model();
    const int rowCount = rows ? rows->rowCount() : 0;
    const int fieldCount = collection->doc.fields.size();
    const QVector<CDataFile::slinedata*>& items = collection->doc.items;
    cardModel->cards.reserve(rowCount);
    itemView record;
    record.iconSize = cardIconSize;
    record.cardHeight = cardHeight;
    record.cardWidth = cardWidth;
    record.scale = cardScale;
    record.collection = collection;
    record.designer = cardDesigner;
    record.searchCondition = searchCondition;
    for (int row = 0; row < rowCount; ++row) {
        int position = -1;
        if (rows == gridModel) {
            position = gridModel->itemIndex(row);
        } else {
            bool ok = false;
            const int id = rows->index(row, 0).data(ItemIdRole).toInt(&ok);
            position = ok ? collection->getIndex(id) : -1;
        }
        // The cards follow the grid as far as its rows name items.
        if (position < 0 || position >= items.size())
            break;
        CDataFile::slinedata* item = items.at(position);
        record.bottomTexts.clear();
        record.rightTexts.clear();
        for (int f : qAsConst(bottomFields)) {
            if (f < fieldCount)
                record.bottomTexts << collection->fieldToText(item, f, true);
        }
        for (int f : qAsConst(rightFields)) {
            if (f < fieldCount)
                record.rightTexts << collection->fieldToText(item, f, true);
        }
        record.itemIndex = position;
        record.itemId = item->number;
        cardModel->cards.append(record);
    }
    cardModel->endRebuild();
}

void CListWidget::slotPopupScaleThumbs()
{
}

void CListWidget::slotPopupScaleGrid()
{
}

void CListWidget::placeThumbnailColumn()
{
    if (thumbnailColumn >= 0)
        grid->setItemDelegateForColumn(thumbnailColumn, nullptr);
    thumbnailColumn = -1;
    const int iconField = collection ? collection->indexByFieldType(CDataFile::ET_ICON) : -1;
    for (int c = 0; iconField >= 0 && c < gridModel->columnCount(); ++c) {
        if (gridModel->column(c)->fieldIndex == iconField) {
            thumbnailColumn = c;
            grid->setItemDelegateForColumn(c, thumbDelegate);
            break;
        }
    }
}

void CListWidget::resizeEvent(QResizeEvent* event)
{
    const int w = event->size().width();
    const int h = event->size().height();
    gridFrame->resize(w, h - 8);
    grid->resize(w - 4, h - 10);
    cardsView->resize(w, h - 8);
}
