#include "propertieswidget.h"

#include "appsettings.h"
#include "appstyle.h"
#include "ccolordialog.h"
#include "modalseam.h"
#include "textdlg.h"
#include "translate.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QTableWidget>

#include <memory>

namespace {

constexpr int rowHeight = 22;

// Entries of the alignment drop-down and the flags they stand for.
constexpr int alignmentFlags[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};

int alignmentEntry(int alignment)
{
    if (alignment == Qt::AlignRight)
        return 2;
    if (alignment == Qt::AlignHCenter)
        return 1;
    return 0;
}

} // namespace

CPWItem::CPWItem(QString label, QString text)
    : kind(KindText), label(std::move(label)), text(std::move(text))
{
}

CPWItem::CPWItem(QString label, QColor color)
    : kind(KindColor), label(std::move(label)), color(color)
{
}

CPWItem::CPWItem(QString label, Qt::GlobalColor color)
    : CPWItem(std::move(label), QColor(color))
{
}

CPWItem::CPWItem(QString label, QFont font)
    : kind(KindFont), label(std::move(label)), font(std::move(font))
{
}

CPWItem::CPWItem(QString label, int kind)
    : kind(kind), label(std::move(label))
{
}

void CPWItem::OnItemButton()
{
    emit itemButtonClicked(this);
}

void CPWItem::OnItemCombo(int)
{
    emit itemButtonClicked(this);
}

// ---------------------------------------------------------------------------------------------

CPropertiesWidget::CPropertiesWidget(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : QWidget(parent), dataFile(file), settings(settings), translator(settings->translator)
{
    table = new QTableWidget(this);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setColumnCount(2);
    table->setRowCount(0);
    table->verticalHeader()->hide();
    // The style's default minimum would make the rows taller than the editors need.
    table->verticalHeader()->setMinimumSectionSize(rowHeight);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    clear();
}

CPropertiesWidget::~CPropertiesWidget()
{
    // The table and its editors die with this widget; only the rows are ours to free, and nothing
    // of theirs can be emitting once the grid itself is going.
    disconnect(table, &QTableWidget::itemChanged, this, &CPropertiesWidget::OnItemsChanged);
    qDeleteAll(items);
    items.clear();
}

void CPropertiesWidget::clear()
{
    disconnect(table, &QTableWidget::itemChanged, this, &CPropertiesWidget::OnItemsChanged);
    // The owner rebuilds the rows from inside a row's own signal (a choice that rebinds an item),
    // so the combo box that is emitting may be one of these: nothing may die before control
    // returns to the event loop.
    for (CPWItem* item : qAsConst(items)) {
        item->disconnect(this);
        QWidget* editors[] = {item->button, item->combo};
        for (QWidget* editor : editors) {
            if (!editor)
                continue;
            editor->disconnect(item);
            editor->hide();
            editor->deleteLater();
        }
        item->button = nullptr;
        item->combo = nullptr;
        item->deleteLater();
    }
    items.clear();
    // Dropping the rows makes the view release its cell widgets; they are already on their way.
    table->clear();
    table->setRowCount(0);
    table->setHorizontalHeaderLabels({translator->t(QStringLiteral("Property")), translator->t(QStringLiteral("Value"))});
}

void CPropertiesWidget::setList(QVector<CPWItem*> list)
{
    clear();
    items = std::move(list);
    table->setRowCount(items.size());
    for (int row = 0; row < items.size(); ++row) {
        CPWItem* item = items.at(row);
        table->setRowHeight(row, rowHeight);
        auto* labelCell = new QTableWidgetItem(item->label);
        labelCell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        table->setItem(row, 0, labelCell);

        switch (item->kind) {
        case CPWItem::KindText: {
            auto* valueCell = new QTableWidgetItem(item->text);
            valueCell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
            table->setItem(row, 1, valueCell);
            break;
        }
        case CPWItem::KindColor:
        case CPWItem::KindFont: {
            item->button = new QPushButton(QStringLiteral("..."));
            connect(item->button, &QPushButton::clicked, item, &CPWItem::OnItemButton);
            connect(item, &CPWItem::itemButtonClicked, this, &CPropertiesWidget::OnItemsActions);
            table->setCellWidget(row, 1, item->button);
            break;
        }
        case CPWItem::KindAlignment: {
            QComboBox* combo = makeCombo(item, row);
            combo->addItems({translator->t(QStringLiteral("Left")), translator->t(QStringLiteral("Center")),
                             translator->t(QStringLiteral("Right"))});
            combo->setCurrentIndex(alignmentEntry(item->alignment));
            break;
        }
        case CPWItem::KindChoice:
        case CPWItem::KindEditableChoice: {
            QComboBox* combo = makeCombo(item, row);
            combo->addItems(item->choices);
            combo->setCurrentIndex(item->index >= 0 && item->index < item->choices.size() ? item->index : 0);
            if (item->kind == CPWItem::KindEditableChoice) {
                combo->setEditable(true);
                combo->setEditText(item->text);
            }
            break;
        }
        default:
            break;
        }
        // The current entries are in place; only now may a drop-down report a choice.
        if (item->combo) {
            connect(item->combo, QOverload<int>::of(&QComboBox::currentIndexChanged), item, &CPWItem::OnItemCombo);
            connect(item, &CPWItem::itemButtonClicked, this, &CPropertiesWidget::OnItemsActions);
        }
    }
    connect(table, &QTableWidget::itemChanged, this, &CPropertiesWidget::OnItemsChanged);
}

QComboBox* CPropertiesWidget::makeCombo(CPWItem* item, int row)
{
    item->combo = new QComboBox;
    settings->style->setWidgetStyle(item->combo, DLG_EDITOR, WT_COMBO);
    table->setCellWidget(row, 1, item->combo);
    return item->combo;
}

void CPropertiesWidget::OnItemsActions(CPWItem* item)
{
    if (items.contains(item)) {
        switch (item->kind) {
        case CPWItem::KindColor:
            editColor(item);
            break;
        case CPWItem::KindFont:
            editFont(item);
            break;
        case CPWItem::KindAlignment: {
            const int entry = item->combo ? item->combo->currentIndex() : -1;
            item->alignment = entry >= 0 && entry < 3 ? alignmentFlags[entry] : int(Qt::AlignLeft);
            break;
        }
        case CPWItem::KindChoice: {
            const int entry = item->combo ? item->combo->currentIndex() : -1;
            item->index = entry >= 0 && entry < item->choices.size() ? entry : 0;
            break;
        }
        case CPWItem::KindEditableChoice:
            if (item->combo)
                item->text = item->combo->currentText();
            break;
        default:
            break;
        }
    }
    OnItemsChanged(nullptr);
}

void CPropertiesWidget::editColor(CPWItem* item)
{
    std::unique_ptr<CColorDialog> dialog(new CColorDialog(settings, true, nullptr));
    dialog->slotSetColor(item->color);
    dialog->slotUpdate();
    dialog->setWindowModality(Qt::ApplicationModal);
    CModalSeam::exec(dialog.get());
    // Only Ok leaves a mode other than "cancelled"; Escape and the close button do not.
    if (dialog->ground.mode != 255)
        item->color = dialog->ground.color;
    dialog->hide();
}

void CPropertiesWidget::editFont(CPWItem* item)
{
    // In the designer the third ancestor is the designer itself, which the dialog is centred on.
    QWidget* owner = parentWidget();
    for (int up = 0; up < 2 && owner; ++up)
        owner = owner->parentWidget();
    std::unique_ptr<CTextDlgWin> dialog(new CTextDlgWin(dataFile, settings, owner));
    CTextDlg* content = dialog->textDlg;
    content->SetFont(item->font);
    const bool firstHasText = !items.isEmpty() && !items.first()->text.isEmpty();
    content->SetText(firstHasText ? item->text : translator->t(QStringLiteral("Text")));
    CModalSeam::exec(dialog.get());
    if (content->result == 0)
        item->font = content->GetFont();
}

void CPropertiesWidget::commitEdit()
{
    // The view commits the editor of the cell it leaves.
    table->setCurrentIndex(QModelIndex());
}

void CPropertiesWidget::OnItemsChanged(QTableWidgetItem*)
{
    for (int row = 0; row < items.size(); ++row) {
        CPWItem* item = items.at(row);
        if (item->kind != CPWItem::KindText)
            continue;
        if (QTableWidgetItem* cell = table->item(row, 1))
            item->text = cell->text();
    }
    emit dataChanged();
}

void CPropertiesWidget::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int h = height();
    table->setGeometry(3, 2, w - 5, h - 4);
    table->setColumnWidth(0, int(0.4 * w - 5));
    table->setColumnWidth(1, int(0.6 * w - 15));
}

void CPropertiesWidget::paintEvent(QPaintEvent*)
{
    // Lets a style sheet set on the grid paint its background.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
