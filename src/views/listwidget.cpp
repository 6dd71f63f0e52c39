#include "listwidget.h"

#include "appsettings.h"
#include "datagrid.h"
#include "griddelegate.h"
#include "gridmodel.h"
#include "icondelegate.h"
#include "translate.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QSlider>

CListView::CListView(QWidget* parent)
    : QListView(parent)
{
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
    grid->setItemDelegateForColumn(1, thumbDelegate);

    cardsView = new CListView(this);
    cardsView->hide();
    cardsView->move(0, 7);
    cardsView->setMovement(QListView::Static);
    cardsView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cardsView->setViewMode(QListView::IconMode);
    cardsView->setResizeMode(QListView::Adjust);
    cardsView->setSpacing(2);
    cardsView->setContextMenuPolicy(Qt::CustomContextMenu);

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
}

CListWidget::~CListWidget()
{
    delete cardWidth;
    delete cardHeight;
    delete cardScale;
}

void CListWidget::slotPopupScaleThumbs()
{
}

void CListWidget::slotPopupScaleGrid()
{
}

void CListWidget::resizeEvent(QResizeEvent* event)
{
    const int w = event->size().width();
    const int h = event->size().height();
    gridFrame->resize(w, h - 8);
    grid->resize(w - 4, h - 10);
    cardsView->resize(w, h - 8);
}
