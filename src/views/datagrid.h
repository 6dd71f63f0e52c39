#pragma once

#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QTableView>
#include <QTableWidgetItem>

class QMouseEvent;

// The grid's horizontal header: it reports every mouse press after handling it, so that the main
// window can open its column menus.
class CCustomHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit CCustomHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~CCustomHeaderView() override;

signals:
    void mousePressEventSignal(QMouseEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The item grid: a table view over a model (the collection's CGridModel, or any plain model such as
// the Dropbox dialog's). All rows share one height, the vertical header's default section size.
// The item-based signals of a table widget are given here with model indexes.
class CDataGrid : public QTableView
{
    Q_OBJECT
public:
    explicit CDataGrid(QWidget* parent = nullptr);
    ~CDataGrid() override;

    void setModel(QAbstractItemModel* model) override;
    int rowCount() const;
    int columnCount() const;
    void setRowsHeight(int height);
    // Sorts the rows once. QTableView::sortByColumn sorts twice while sorting is enabled, which
    // doubles the work on a large collection.
    void sortRows(int column, Qt::SortOrder order);
    // Sorts by `column` with equal rows in `subColumn` order, in one pass where the model can: the
    // order that sorting by the sub column and then by the column leaves. The indicator ends on
    // `column`, as after the two sorts.
    void sortRows(int column, Qt::SortOrder order, int subColumn, Qt::SortOrder subOrder);
    int rowsHeight() const;
    // While the grid handles a press or drag of the mouse: it makes the row under the pointer
    // current first and selects what lies under the pointer afterwards.
    bool selectingWithMouse() const { return mouseSelecting; }

    CCustomHeaderView* header;

public slots:
    void selectAll() override;

signals:
    void mousePressEventSignal(QMouseEvent* event);
    void signalSelectAllStart();
    void signalSelectAllEnd();
    void itemDoubleClicked(const QModelIndex& index);
    void currentItemChanged(const QModelIndex& current, const QModelIndex& previous);
    void itemSelectionChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    bool mouseSelecting = false;
    // The cell the last press landed on; it moves with its row when the rows are sorted again.
    QPersistentModelIndex pressedCell;
};

// A table cell that sorts like the item grid. The grid itself keeps no cell objects; this class
// serves plain table widgets that want the grid's order.
class MyTableWidgetItem : public QTableWidgetItem
{
public:
    MyTableWidgetItem();
    ~MyTableWidgetItem() override;
    bool operator<(const QTableWidgetItem& other) const override;
};
