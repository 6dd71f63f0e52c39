#include "datagrid.h"

#include "gridmodel.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QSignalBlocker>

CCustomHeaderView::CCustomHeaderView(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent)
{
}

CCustomHeaderView::~CCustomHeaderView() = default;

void CCustomHeaderView::mousePressEvent(QMouseEvent* event)
{
    QHeaderView::mousePressEvent(event);
    emit mousePressEventSignal(event);
}

CDataGrid::CDataGrid(QWidget* parent)
    : QTableView(parent)
    , header(new CCustomHeaderView(Qt::Horizontal))
{
    // The table view takes ownership of a header it is given.
    setHorizontalHeader(header);
    // Columns may be made as narrow as the main window stores them (8 pixels). A header leaves a
    // title that does not fit cut at the section's edge, which reads as a different word; like the
    // cells, it shows an ellipsis instead.
    header->setMinimumSectionSize(8);
    header->setTextElideMode(Qt::ElideRight);
    // One fixed height for every row keeps a grid of many thousand rows as cheap as a short one.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    connect(this, &QAbstractItemView::doubleClicked, this, &CDataGrid::itemDoubleClicked);
}

CDataGrid::~CDataGrid() = default;

void CDataGrid::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    if (QItemSelectionModel* selection = selectionModel()) {
        connect(selection, &QItemSelectionModel::currentChanged, this, &CDataGrid::currentItemChanged);
        connect(selection, &QItemSelectionModel::selectionChanged, this, &CDataGrid::itemSelectionChanged);
    }
}

int CDataGrid::rowCount() const
{
    return model() ? model()->rowCount() : 0;
}

int CDataGrid::columnCount() const
{
    return model() ? model()->columnCount() : 0;
}

void CDataGrid::setRowsHeight(int height)
{
    verticalHeader()->setDefaultSectionSize(qMax(1, height));
}

void CDataGrid::sortRows(int column, Qt::SortOrder order)
{
    QHeaderView* h = horizontalHeader();
    const bool unchanged = h->sortIndicatorSection() == column && h->sortIndicatorOrder() == order;
    // With sorting enabled a changed indicator sorts through the header's signal.
    h->setSortIndicator(column, order);
    if ((unchanged || !isSortingEnabled()) && model())
        model()->sort(column, order);
}

void CDataGrid::sortRows(int column, Qt::SortOrder order, int subColumn, Qt::SortOrder subOrder)
{
    auto* rows = qobject_cast<CGridModel*>(model());
    if (!rows) {
        sortRows(subColumn, subOrder);
        sortRows(column, order);
        return;
    }
    QHeaderView* h = horizontalHeader();
    {
        // The view would sort once more on its own when the indicator moves.
        const QSignalBlocker quiet(h);
        h->setSortIndicator(column, order);
    }
    h->viewport()->update();
    rows->sortRows(column, order, subColumn, subOrder);
}

int CDataGrid::rowsHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void CDataGrid::mousePressEvent(QMouseEvent* event)
{
    pressedCell = indexAt(event->pos());
    {
        const QScopedValueRollback<bool> selecting(mouseSelecting, true);
        QTableView::mousePressEvent(event);
    }
    emit mousePressEventSignal(event);
}

void CDataGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The first press decides which row is double-clicked: what it set off (storing an edit)
    // may have sorted the rows again, and the second press then lands on another item. The
    // clicked row stays highlighted and is the one opened.
    const QModelIndex under = indexAt(event->pos());
    if (event->button() == Qt::LeftButton && pressedCell.isValid()
        && (!under.isValid() || pressedCell.row() != under.row())) {
        const QModelIndex clicked = pressedCell;
        event->accept();
        if (QItemSelectionModel* selection = selectionModel())
            selection->setCurrentIndex(clicked, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        emit doubleClicked(clicked);
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void CDataGrid::mouseMoveEvent(QMouseEvent* event)
{
    const QScopedValueRollback<bool> selecting(mouseSelecting, true);
    QTableView::mouseMoveEvent(event);
}

QItemSelectionModel::SelectionFlags CDataGrid::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    // Control with a movement key would move the current row and leave the highlight behind; the
    // card follows the current row while Delete, Edit and Copy take the highlighted rows, so both
    // move together, as with the plain key.
    if (event && event->type() == QEvent::KeyPress && selectionMode() == ExtendedSelection) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if (modifiers == Qt::ControlModifier)
                return QItemSelectionModel::ClearAndSelect
                    | (selectionBehavior() == SelectRows ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
            break;
        default:
            break;
        }
    }
    return QTableView::selectionCommand(index, event);
}

QModelIndex CDataGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    if ((cursorAction != MoveHome && cursorAction != MoveEnd) || !model())
        return QTableView::moveCursor(cursorAction, modifiers);
    // The grid selects whole rows, so Home and End go to the first and last row. A table view would
    // also go to the first or last column and scroll the grid sideways, away from the titles.
    const QModelIndex target = QTableView::moveCursor(cursorAction, modifiers | Qt::ControlModifier);
    const QModelIndex current = currentIndex();
    if (!target.isValid() || !current.isValid())
        return target;
    return model()->index(target.row(), current.column(), target.parent());
}

void CDataGrid::selectAll()
{
    emit signalSelectAllStart();
    QTableView::selectAll();
    emit signalSelectAllEnd();
}

MyTableWidgetItem::MyTableWidgetItem()
    : QTableWidgetItem(0)
{
}

MyTableWidgetItem::~MyTableWidgetItem() = default;

bool MyTableWidgetItem::operator<(const QTableWidgetItem& other) const
{
    const QVariant a = data(SortKeyRole);
    const QVariant b = other.data(SortKeyRole);
    return gridLessThan(CGridSortKey::make(a, text(), CGridSortKey::NeedAll),
                        CGridSortKey::make(b, other.text(), CGridSortKey::NeedAll));
}
