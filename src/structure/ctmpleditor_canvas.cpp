// The structure editor's canvas: showing a page's boxes, selecting them with the mouse, keeping
// the field list in step, and dragging boxes onto the grid.

#include "ctmpleditor.h"

#include "appstyle.h"
#include "tepage.h"

#include <QApplication>
#include <QBitmap>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

// Marks drags that startDrag begins; the payload is empty, and dragEnterEvent and dragMoveEvent
// accept this format only while dragItems is non-empty, so only a drag started by this editor is
// taken.
const QString itemMimeType = QStringLiteral("int/x-tm-item");

// Rows of the field list, row 0 included.
constexpr int maxListRows = 100;

// To the nearest multiple of the 8-pixel grid, halves upward.
int snapToGrid(int v)
{
    // Adding 4 and then clearing the low three bits rounds to the nearest multiple of 8, halves
    // upward: 11 becomes 15 & ~7 = 8, 12 becomes 16. The mask also drops bits above the 16th,
    // which does not matter for coordinates kept inside the canvas.
    return (v + 4) & 0xFFF8;
}

} // namespace

// Builds one canvas child for a field, either its title box or its editor box, placed and sized
// from the field's packed cell values through unpackCells.
CTEPageItem* CTmplEditor::makeBox(const CDataFile::sdtype& field, bool title)
{
    auto* box = new CTEPageItem(canvas, settings, collection, title);
    box->title = field.title;
    box->fieldId = field.fieldID;
    box->alignment = int(CAppStyle::getAlignment(field.props, title));
    const QPoint place = unpackCells(title ? field.titlePos : field.editorPos);
    const QPoint size = unpackCells(title ? field.titleSize : field.editorSize);
    // The minimum and maximum sizes are set before setGeometry, so a stored size outside them is
    // clamped when it is applied.
    box->setMinimumSize(16, 8);
    if (title) {
        box->setStyleSheet(CAppStyle::genStyleToItem(fieldStyleFont(field.props.value(QStringLiteral("Title/Font"))),
                                                     QColor(field.props.value(QStringLiteral("Title/Color"))), 1.0));
        // A title box may be at most 64 pixels high and 8 pixels narrower than the canvas.
        box->setMaximumSize(canvas->width() - 8, 64);
    } else {
        const QString colourName = field.props.value(QStringLiteral("Edit/Color"));
        QColor colour;
        // An empty Edit/Color leaves `colour` invalid and marks the box to use the default colour
        // instead.
        if (colourName.isEmpty())
            box->defaultColor = true;
        else
            colour.setNamedColor(colourName);
        box->color = colour;
        box->styleText = CAppStyle::genStyleToItem(fieldStyleFont(field.props.value(QStringLiteral("Edit/Font"))),
                                                   colour, 1.0);
        box->setMaximumSize(canvas->width() - 8, canvas->height() - 16);
    }
    box->setGeometry(place.x(), place.y(), size.x(), size.y());
    // Only editor boxes get the entry type; title boxes show just the title.
    if (!title)
        box->setType(field.type);
    box->show();
    return box;
}

// Does nothing when the page is already shown; OnPageChanged(-1) resets shownPage to force a
// rebuild.
void CTmplEditor::setPageData(int page)
{
    if (page < 0)
        page = pageCombo->currentIndex();
    if (page == shownPage)
        return;
    shownPage = page;
    // applyItems runs while the old page's boxes still exist, so their moved places reach
    // workFields before qDeleteAll frees the boxes.
    applyItems();
    qDeleteAll(items);
    items.clear();
    if (workFields.isEmpty())
        return;
    for (const CDataFile::sdtype& field : qAsConst(workFields)) {
        // Field pages are 1-based while combo indexes are 0-based. ET_ICON fields get no boxes.
        // Each other field adds its title box and then its editor box, in workFields order, which
        // finishNewField relies on.
        if (field.page != page + 1 || field.type == CDataFile::ET_ICON)
            continue;
        items.append(makeBox(field, true));
        items.append(makeBox(field, false));
    }
}

// Clears the selection first. A negative index forces the canvas to rebuild, and an out-of-range
// current index leaves the canvas as it is.
void CTmplEditor::OnPageChanged(int index)
{
    selItem(-1, true);
    if (index < 0)
        shownPage = -1;
    const int current = pageCombo->currentIndex();
    if (current >= 0 && current < workPages.size())
        setPageData(current);
    updateStates();
    update();
}

bool CTmplEditor::isOnItem(int x, int y, int index) const
{
    if (index < 0 || index >= items.size())
        return false;
    const QRect g = items.at(index)->geometry();
    // The comparisons are strict, so a point exactly on the left or top edge (x == g.x()) misses
    // the box.
    return g.x() < x && x < g.x() + g.width() && g.y() < y && y < g.y() + g.height();
}

int CTmplEditor::isOnItem(int x, int y) const
{
    // Scans from the last box because later-created children of the canvas lie above earlier ones,
    // so the first hit is the topmost box.
    for (int i = items.size() - 1; i >= 0; --i) {
        if (isOnItem(x, y, i))
            return i;
    }
    return -1;
}

// Returns the box index itself, not its position in `indexes`; the list is scanned from its end.
int CTmplEditor::isOnItems(int x, int y, const QList<int>& indexes) const
{
    for (int i = indexes.size() - 1; i >= 0; --i) {
        if (isOnItem(x, y, indexes.at(i)))
            return indexes.at(i);
    }
    return -1;
}

bool CTmplEditor::rectIntersects(int x1, int y1, int w1, int h1, int x2, int y2, int w2, int h2)
{
    // Empty rectangles never meet, and touching edges do not count: for x1 = 0, w1 = 16 and x2 =
    // 16, the test 16 < 16 fails.
    if (w1 <= 0 || h1 <= 0 || w2 <= 0 || h2 <= 0)
        return false;
    return x1 < x2 + w2 && x2 < x1 + w1 && y1 < y2 + h2 && y2 < y1 + h1;
}

int CTmplEditor::topmostAt(const QPoint& canvasPoint) const
{
    return isOnItem(canvasPoint.x(), canvasPoint.y());
}

QList<int> CTmplEditor::getSelected() const
{
    QList<int> selected;
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i)->selected)
            selected.append(i);
    }
    return selected;
}

void CTmplEditor::selItem(int index, bool updateList)
{
    // An index past the end only refreshes the buttons and leaves the selection as it was.
    if (index >= items.size()) {
        updateStates();
        return;
    }
    for (CTEPageItem* box : qAsConst(items))
        box->setSelected(false);
    if (index >= 0)
        items.at(index)->setSelected(true);
    if (updateList)
        updateFieldsSel();
}

int CTmplEditor::currentWorkField() const
{
    const QListWidgetItem* row = fieldList->currentItem();
    // Each field row stores its workFields index under Qt::UserRole.
    return row ? row->data(Qt::UserRole).toInt() : -1;
}

void CTmplEditor::setListRowQuietly(int row)
{
    if (fieldList->currentRow() == row)
        return;
    // Without the disconnect, setCurrentRow would run OnFieldChanged, which may switch pages or
    // reduce the selection to the field's editor box.
    disconnect(fieldList, &QListWidget::itemSelectionChanged, this, &CTmplEditor::OnFieldChanged);
    fieldList->setCurrentRow(row);
    connect(fieldList, &QListWidget::itemSelectionChanged, this, &CTmplEditor::OnFieldChanged);
}

void CTmplEditor::updateFieldsSel()
{
    // Row 0 is not a field row; it is the fallback when nothing is selected or the selected box's
    // ID is not listed. The row change here is not quiet: OnFieldChanged answers it and keeps the
    // selection, because a box of that field is already selected.
    int row = 0;
    const QList<int> selected = getSelected();
    if (!selected.isEmpty()) {
        const QString id = items.at(selected.first())->fieldId;
        for (int r = 1; r < fieldList->count(); ++r) {
            const int field = fieldList->item(r)->data(Qt::UserRole).toInt();
            if (field >= 0 && field < workFields.size() && workFields.at(field).fieldID == id) {
                row = r;
                break;
            }
        }
    }
    if (fieldList->count() > 0 && fieldList->currentRow() != row)
        fieldList->setCurrentRow(row);
    updateStates();
}

void CTmplEditor::OnFieldChanged()
{
    const int index = currentWorkField();
    // Row 0 or an invalid index clears the selection on the canvas.
    if (index < 0 || index >= workFields.size()) {
        for (CTEPageItem* box : qAsConst(items))
            box->setSelected(false);
        updateStates();
        update();
        return;
    }
    const CDataFile::sdtype& field = workFields.at(index);
    const QString id = field.fieldID;
    if (field.page - 1 != pageCombo->currentIndex()) {
        setPageData(field.page - 1);
        // The combo's own signal would clear the selection that follows.
        pageCombo->blockSignals(true);
        pageCombo->setCurrentIndex(field.page - 1);
        pageCombo->blockSignals(false);
    }

    // If any box of the field is already selected, the selection is left alone, so a multiple
    // selection survives. Otherwise only the field's editor box is selected, or nothing for an
    // ET_ICON field, which has no boxes.
    bool keep = false;
    int editorBox = -1;
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i)->fieldId != id)
            continue;
        keep = keep || items.at(i)->selected;
        if (!items.at(i)->isTitle)
            editorBox = i;
    }
    if (!keep)
        selItem(editorBox, false);
    updateStates();
    update();
}

void CTmplEditor::OnFieldDoubleClicked(QListWidgetItem*)
{
    // Editing works on the list's current row, so it runs only when boxes on the canvas are
    // selected.
    if (!getSelected().isEmpty())
        OnEditField();
}

void CTmplEditor::updateStates()
{
    const int row = fieldList->currentRow();
    const int field = currentWorkField();
    // Deleting a field needs a field row (row 0 excluded) whose ID is not protected. Adding stays
    // enabled up to 100 rows. The first page can never be deleted, and at most maxPages pages are
    // allowed.
    delFieldButton->setEnabled(row >= 1 && field >= 0 && field < workFields.size()
                               && !protectedIds.contains(workFields.at(field).fieldID));
    editFieldButton->setEnabled(row >= 1);
    addFieldButton->setEnabled(fieldList->count() <= maxListRows);
    const int pages = pageCombo->count();
    delPageButton->setEnabled(pages >= 2 && pageCombo->currentIndex() != 0);
    addPageButton->setEnabled(pages < maxPages);
    editPageButton->setEnabled(true);
}

void CTmplEditor::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->pos();
    pressX = pos.x();
    pressY = pos.y();
    // pressPoint stays null unless the press falls strictly inside the canvas; presses elsewhere
    // only record pressX and pressY.
    pressPoint = QPoint();
    const QRect area = canvas->geometry();
    if (!(area.x() < pos.x() && pos.x() < area.x() + area.width() && area.y() < pos.y()
          && pos.y() < area.y() + area.height()))
        return;
    pressPoint = pos;
    const QPoint point = pos - canvas->pos();
    const int under = topmostAt(point);

    // A right press adds the box under the pointer to the selection without clearing the others,
    // then opens the context menu.
    if (event->button() == Qt::RightButton) {
        if (under < 0)
            return;
        items.at(under)->setSelected(true);
        updateFieldsSel();
        contextMenu->popup(event->globalPos());
    } else if (event->button() == Qt::LeftButton) {
        const QList<int> selected = getSelected();
        if (event->modifiers() & Qt::ControlModifier) {
            if (under >= 0)
                items.at(under)->setSelected(!items.at(under)->selected);
            updateFieldsSel();
        } else if (event->modifiers() & Qt::ShiftModifier) {
            // Shift selects the topmost box under the point that is not yet selected, so repeated
            // Shift presses reach boxes lower in the stack.
            for (int i = items.size() - 1; i >= 0; --i) {
                if (isOnItem(point.x(), point.y(), i) && !items.at(i)->selected) {
                    items.at(i)->setSelected(true);
                    break;
                }
            }
            updateFieldsSel();
        } else if (selected.isEmpty()) {
            selItem(under, true);
        } else if (isOnItems(point.x(), point.y(), selected) < 0) {
            // A press on a selected box keeps the selection, so that a drag moves all of it.
            selItem(-1, true);
            if (under >= 0)
                selItem(under, true);
        }
    }

    // Moves the list row to the field of the pressed box quietly, so OnFieldChanged cannot replace
    // the selection just made.
    if (under < 0)
        return;
    const QString id = items.at(under)->fieldId;
    for (int r = 1; r < fieldList->count(); ++r) {
        const int field = fieldList->item(r)->data(Qt::UserRole).toInt();
        if (field >= 0 && field < workFields.size() && workFields.at(field).fieldID == id) {
            setListRowQuietly(r);
            break;
        }
    }
}

void CTmplEditor::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // A drag starts only after the pointer has moved startDragDistance from a press that was
    // recorded inside the canvas.
    if ((event->pos() - pressPoint).manhattanLength() >= QApplication::startDragDistance()
        && canvas->geometry().contains(pressPoint))
        startDrag();
}

void CTmplEditor::mouseReleaseEvent(QMouseEvent*)
{
    releaseMouse();
    setCursor(Qt::ArrowCursor);
    // Resetting pressPoint keeps a later move without a new press from dragging.
    pressPoint = QPoint();
}

void CTmplEditor::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (canvas->geometry().contains(event->pos()) && event->button() == Qt::LeftButton)
        OnFieldDoubleClicked(nullptr);
}

void CTmplEditor::startDrag()
{
    // Drags every selected box; with nothing selected, the box under the press is selected and
    // dragged alone.
    dragItems = getSelected();
    const int under = topmostAt(pressPoint - canvas->pos());
    if (dragItems.isEmpty()) {
        if (under < 0)
            return;
        selItem(under, true);
        dragItems = {under};
    }

    // The picture covers the union of the dragged boxes, and each box is painted at its offset
    // from that union's top-left corner.
    QRect bounds;
    for (int index : qAsConst(dragItems))
        bounds = bounds.united(items.at(index)->geometry());
    QImage image(bounds.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        for (int index : qAsConst(dragItems)) {
            CTEPageItem* box = items.at(index);
            painter.save();
            painter.translate(box->pos() - bounds.topLeft());
            box->drawItem(&painter, false, true);
            painter.restore();
        }
    }
    QPixmap picture = QPixmap::fromImage(image);
    picture.setMask(QBitmap::fromImage(image.createAlphaMask()));

    auto* data = new QMimeData;
    data->setData(itemMimeType, QByteArray());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(picture);
    // The hot spot is the press relative to the picture: for a union starting at (40, 16) and a
    // press at canvas point (50, 20), it is (10, 4), so the picture keeps its place under the
    // pointer.
    drag->setHotSpot(pressPoint - canvas->pos() - bounds.topLeft());

    for (int index : qAsConst(dragItems))
        items.at(index)->setItemShown(false);
    drag->exec(Qt::MoveAction);
    // The drop may have rebuilt nothing, but a command run meanwhile could have: only boxes still
    // on the canvas come back.
    for (int index : qAsConst(dragItems)) {
        if (index < items.size())
            items.at(index)->setItemShown(true);
    }
    dragItems.clear();
}

void CTmplEditor::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(itemMimeType) && !dragItems.isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CTmplEditor::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(itemMimeType) && !dragItems.isEmpty()) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CTmplEditor::dragLeaveEvent(QDragLeaveEvent*)
{
}

void CTmplEditor::dropEvent(QDropEvent* event)
{
    // Both points are in editor coordinates, so the offset is the pointer's travel since the
    // press. Drops outside the canvas are accepted too; moveDraggedItems keeps the boxes inside
    // it.
    moveDraggedItems(event->pos() - pressPoint);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void CTmplEditor::moveDraggedItems(const QPoint& offset)
{
    for (int index : qAsConst(dragItems)) {
        if (index < 0 || index >= items.size())
            continue;
        CTEPageItem* box = items.at(index);
        // The box is clamped before snapping: for a canvas 657 wide, a box 80 wide at x = 600
        // moved by +100 is bounded to 577 and then snapped to 576.
        const int x = qBound(0, box->x() + offset.x(), qMax(0, canvas->width() - box->width()));
        const int y = qBound(0, box->y() + offset.y(), qMax(0, canvas->height() - box->height()));
        box->move(snapToGrid(x), snapToGrid(y));
        box->updateGeometry();
    }
}
