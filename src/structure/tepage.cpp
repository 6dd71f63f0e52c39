/*
 * Draws the structure editor's page and the boxes placed on it. CTEPage paints a grid every
 * gridStep pixels. A CTEPageItem is one box showing a field's title or a preview of its value: it
 * builds an unparented editor of the field's type, renders it into `picture`, and paints that
 * image under its own frame and text. Each box owns eight CTEPageItemHandle children of the
 * canvas, shown only while the box is selected. Dragging an active handle resizes the box in
 * 8-pixel steps. setImageTransparency and fieldStyleFont are helpers.
 */
#include "tepage.h"

#include "appsettings.h"
#include "appstyle.h"
#include "categorymanager.h"
#include "combobox.h"
#include "datafile.h"
#include "dateedit.h"
#include "elistwidget.h"
#include "formulawidget.h"
#include "imagemanager.h"
#include "lineedit.h"
#include "locationwidget.h"
#include "ratingwidget.h"
#include "textedit.h"
#include "timeedit.h"
#include "translate.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// ---- CTEPage ----

const QColor CTEPage::gridColor = QColor(180, 180, 180);

CTEPage::CTEPage(QWidget* parent)
    : QWidget(parent)
{
}

// Lines stop at the last whole multiple of gridStep; with a step of 10, a width of 205 draws the
// last vertical line at x = 200.
void CTEPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(gridColor);
    const int right = (width() / gridStep) * gridStep;
    const int bottom = (height() / gridStep) * gridStep;
    for (int x = 0; x <= right; x += gridStep)
        painter.drawLine(x, 0, x, bottom);
    for (int y = 0; y <= bottom; y += gridStep)
        painter.drawLine(0, y, right, y);
}

void CTEPage::mouseMoveEvent(QMouseEvent* event)
{
    // The editor tracks the pointer for its drags; the canvas only draws.
    event->ignore();
}

// ---- CTEPageItem ----

CTEPageItem::CTEPageItem(QWidget* parent, CAppSettings* settings, CDataFile* collection, bool isTitle)
    : QWidget(parent)
    , isTitle(isTitle)
    , settings(settings)
    , collection(collection)
{
    // One handle per position, with Type(place) for place 0 to 7. Each starts hidden.
    for (int place = 0; place < 8; ++place)
        handles[place] = new CTEPageItemHandle(this, CTEPageItemHandle::Type(place));
}

CTEPageItem::~CTEPageItem()
{
    // The handles live on the canvas beside the box, so the box's own children would not take them.
    for (QPointer<CTEPageItemHandle>& handle : handles)
        delete handle.data();
    // An entryType of zero or more means setType has created a sample editor for that type.
    if (entryType >= 0)
        deleteWidgetByType(sampleWidget, entryType);
}

// Setting the same type again returns at once, keeping the old editor and picture. Alignment,
// style text and colour changes therefore take effect only through a new item or a different type.
void CTEPageItem::setType(int type)
{
    if (type == entryType)
        return;
    if (entryType >= 0) {
        deleteWidgetByType(sampleWidget, entryType);
        picture = QImage();
    }
    sampleWidget = nullptr;
    entryType = type;
    sampleWidget = createWidgetFromType(type);
    // Unknown types, and tags, formula or location without settings, leave no editor and an empty
    // picture; drawItem then shows only the text.
    if (!sampleWidget)
        return;

    QString sheet = sampleWidget->styleSheet();
    sheet.replace(QStringLiteral("/*STYLE_MOD*/"), styleText, Qt::CaseSensitive);
    sampleWidget->setStyleSheet(sheet);

    // The stored int is read as Qt::Alignment flags and applied only to editors with one text
    // line.
    const Qt::Alignment align(alignment);
    switch (type) {
    case CDataFile::ET_NUMBER:
    case CDataFile::ET_INTEGER:
    case CDataFile::ET_STRING:
    case CDataFile::ET_DATE:
        static_cast<QLineEdit*>(sampleWidget)->setAlignment(align);
        break;
    case CDataFile::ET_CATEGORY:
    case CDataFile::ET_FIXEDCATEGORY:
        static_cast<CComboBox*>(sampleWidget)->textPart()->setAlignment(align);
        break;
    case CDataFile::ET_FORMULA:
        static_cast<CFormulaWidget*>(sampleWidget)->resultLine->setAlignment(align);
        break;
    case CDataFile::ET_TIME:
        static_cast<CTimeEdit*>(sampleWidget)->setAlignment(align);
        break;
    default:
        break;
    }
    picture = genWidgetPreview(sampleWidget, type);
}

// Creates an editor with no parent for `type`, bound to sampleModified and filled with sample
// content, then sizes it to this item and styles it with the matching widget kind. Line, date,
// text, formula, location and time editors keep the WT_EDIT kind.
QWidget* CTEPageItem::createWidgetFromType(int type)
{
    CAppStyle* style = settings ? settings->style : nullptr;
    QWidget* widget = nullptr;
    WidgetType kind = WT_EDIT;
    switch (type) {
    case CDataFile::ET_NUMBER:
    case CDataFile::ET_INTEGER:
    case CDataFile::ET_STRING: {
        auto* line = new CLineEdit(&sampleModified, nullptr, nullptr);
        line->setText(type == CDataFile::ET_NUMBER    ? QStringLiteral("1.1")
                      : type == CDataFile::ET_INTEGER ? QStringLiteral("1")
                                                      : QStringLiteral("Text"));
        widget = line;
        break;
    }
    case CDataFile::ET_DATE: {
        auto* date = new CDateEdit(settings ? settings->resourcesFolder : QString(), nullptr);
        if (collection)
            date->setDisplayFormat(collection->doc.format.dateFormat);
        widget = date;
        break;
    }
    case CDataFile::ET_TEXT: {
        auto* text = new CTextEdit(&sampleModified, nullptr, collection);
        text->insertPlainText(QStringLiteral("Multiline text\r\nWith external hyperlinks"));
        widget = text;
        break;
    }
    case CDataFile::ET_IMAGELIST: {
        auto* images = new CImageManager(&sampleModified, nullptr, 50, collection ? collection->storage : nullptr,
                                         settings, nullptr, 1.0);
        if (style)
            style->setWidgetStyle(images->imageList, DLG_EDITOR, WT_LIST);
        kind = WT_IMAGELIST;
        widget = images;
        break;
    }
    case CDataFile::ET_CATEGORY:
    case CDataFile::ET_FIXEDCATEGORY: {
        auto* combo = new CComboBox(&sampleModified, nullptr, nullptr);
        combo->setEditText(QStringLiteral("Category"));
        kind = WT_COMBO;
        widget = combo;
        break;
    }
    case CDataFile::ET_TAGS: {
        if (!settings)
            return nullptr;
        auto* tags = new CCategoryManager(&sampleModified, collection, settings, -1, nullptr, 1.0);
        const QString tag = settings->translator->t(QStringLiteral("Tag"));
        tags->setCategories({tag + QStringLiteral(" 1"), tag + QStringLiteral(" 2"), tag + QStringLiteral(" 3")},
                            {0, 2});
        if (style)
            style->setWidgetStyle(tags->list, DLG_EDITOR, WT_TRANSPARENT);
        kind = WT_LISTBOX;
        widget = tags;
        break;
    }
    case CDataFile::ET_RATING: {
        auto* rating = new CRatingWidget(&sampleModified, nullptr);
        rating->starColor = color;
        rating->defaultColor = defaultColor;
        rating->rating = 10;
        kind = WT_RATING;
        widget = rating;
        break;
    }
    case CDataFile::ET_FORMULA:
        if (!settings)
            return nullptr;
        widget = new CFormulaWidget(&sampleModified, collection, settings, nullptr, -1);
        break;
    case CDataFile::ET_LOCATION:
        if (!settings)
            return nullptr;
        widget = new CLocationWidget(&sampleModified, settings, nullptr);
        break;
    case CDataFile::ET_TIME: {
        auto* time = new CTimeEdit(&sampleModified, nullptr);
        time->setDisplayFormat(QStringLiteral("HH:mm"));
        widget = time;
        break;
    }
    default:
        return nullptr;
    }
    widget->resize(size());
    if (style)
        style->setWidgetStyle(widget, DLG_EDITOR, kind);
    return widget;
}

// Deletes the editor only for the listed types, and clears sampleWidget when it was the one
// deleted.
void CTEPageItem::deleteWidgetByType(QWidget* widget, int type)
{
    if (!widget)
        return;
    switch (type) {
    case CDataFile::ET_NUMBER:
    case CDataFile::ET_INTEGER:
    case CDataFile::ET_DATE:
    case CDataFile::ET_STRING:
    case CDataFile::ET_TEXT:
    case CDataFile::ET_IMAGELIST:
    case CDataFile::ET_CATEGORY:
    case CDataFile::ET_FIXEDCATEGORY:
    case CDataFile::ET_TAGS:
    case CDataFile::ET_RATING:
    case CDataFile::ET_AUTHORS:
    case CDataFile::ET_FORMULA:
    case CDataFile::ET_LOCATION:
    case CDataFile::ET_TIME:
        delete widget;
        if (widget == sampleWidget)
            sampleWidget = nullptr;
        break;
    default:
        break;
    }
}

// Returns an empty image for no editor or a zero size, for example before the item has been
// resized. Otherwise it renders the editor and its children onto a transparent 32-bit ARGB image.
QImage CTEPageItem::genWidgetPreview(QWidget* widget, int type)
{
    if (!widget || widget->size().isEmpty())
        return QImage();
    // A multi-line text box shows its own paper; every other editor is drawn over the page grid.
    if (type != CDataFile::ET_TEXT)
        widget->setAttribute(Qt::WA_TranslucentBackground);
    widget->setAutoFillBackground(false);
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

// Does nothing when the state is unchanged. Selecting shows the handles and raises them above the
// box; handles already deleted are skipped through their QPointer.
void CTEPageItem::setSelected(bool value)
{
    if (value == selected)
        return;
    selected = value;
    for (const QPointer<CTEPageItemHandle>& handle : handles) {
        if (!handle)
            continue;
        if (selected) {
            handle->show();
            handle->raise();
        } else {
            handle->hide();
        }
    }
    update();
}

// Showing the box brings its handles back only if it is selected; hiding hides the handles too,
// since they are not its children.
void CTEPageItem::setItemShown(bool shown)
{
    if (shown) {
        show();
        if (!selected)
            return;
        for (const QPointer<CTEPageItemHandle>& handle : handles) {
            if (handle) {
                handle->show();
                handle->raise();
            }
        }
        return;
    }
    for (const QPointer<CTEPageItemHandle>& handle : handles) {
        if (handle)
            handle->hide();
    }
    hide();
}

// Places each handle centred on a corner or an edge midpoint, in canvas coordinates. The array
// runs clockwise from the top-left corner, and handle i was created with Type(i), so the Type
// values must follow the same order.
void CTEPageItem::updateGeometry()
{
    const int x = this->x();
    const int y = this->y();
    const int w = width();
    const int h = height();
    const int half = CTEPageItemHandle::side / 2;
    const QPoint places[8] = {
        {x - half, y - half},         {x + w / 2 - half, y - half}, {x + w - half, y - half},
        {x + w - half, y + h / 2 - half}, {x + w - half, y + h - half}, {x + w / 2 - half, y + h - half},
        {x - half, y + h - half},     {x - half, y + h / 2 - half},
    };
    for (int place = 0; place < 8; ++place) {
        if (handles[place])
            handles[place]->move(places[place]);
    }
}

// Red pen when selected; blue for an unselected value box; the painter's own pen for an unselected
// title. The frame is drawn only when both drawFrame and selected are set. A title is drawn in the
// item's alignment and centred vertically, over white when fillTitle is set. A value box shows its
// title in a centred rounded tag 8 pixels wider than the text: at a width of 200 and a text width
// of 50, the tag spans x 71 to 129.
void CTEPageItem::drawItem(QPainter* painter, bool drawFrame, bool fillTitle)
{
    const int w = width();
    const int h = height();
    painter->save();
    if (selected)
        painter->setPen(QColor(255, 50, 50));
    else if (!isTitle)
        painter->setPen(QColor(50, 50, 255));

    if (sampleWidget)
        painter->drawImage(0, 0, picture);
    if (drawFrame && selected) {
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(0, 0, w - 2, h - 2);
    }

    const QRect textRect(QPoint(1, 1), QPoint(w - 2, h - 2));
    if (isTitle) {
        if (fillTitle)
            painter->fillRect(rect(), Qt::white);
        painter->drawText(textRect, int(Qt::Alignment(alignment) | Qt::AlignVCenter), title);
    } else {
        const int tw = painter->fontMetrics().horizontalAdvance(title);
        painter->setBrush(QColor(220, 220, 255, 200));
        painter->drawRoundedRect(QRect((w - tw) / 2 - 4, h / 2 - 8, tw + 8, 16), 4, 4);
        painter->drawText(textRect, Qt::AlignCenter, title);
    }
    painter->restore();
}

void CTEPageItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawItem(&painter, true, false);
}

// Re-renders the picture at the new size and moves the handles to the new corners.
void CTEPageItem::resizeEvent(QResizeEvent*)
{
    if (sampleWidget) {
        sampleWidget->resize(size());
        picture = genWidgetPreview(sampleWidget, entryType);
    }
    updateGeometry();
}

// ---- CTEPageItemHandle ----

namespace {

Qt::CursorShape cursorOf(CTEPageItemHandle::Type place)
{
    switch (place) {
    case CTEPageItemHandle::TopLeft:
    case CTEPageItemHandle::BottomRight:
        return Qt::SizeFDiagCursor;
    case CTEPageItemHandle::TopRight:
    case CTEPageItemHandle::BottomLeft:
        return Qt::SizeBDiagCursor;
    case CTEPageItemHandle::Top:
    case CTEPageItemHandle::Bottom:
        return Qt::SizeVerCursor;
    case CTEPageItemHandle::Right:
    case CTEPageItemHandle::Left:
        return Qt::SizeHorCursor;
    }
    return Qt::ArrowCursor;
}

// Down to the grid; C++'s remainder is taken toward zero, so a negative size moves up to it.
int snap(int v)
{
    // Examples: 23 gives 16, and -13 gives -8, since -13 % 8 is -5.
    return v - v % 8;
}

} // namespace

// Handles are children of the target's parent, the canvas, so they can extend beyond the box's
// edges. Each is a fixed side-by-side square.
CTEPageItemHandle::CTEPageItemHandle(QWidget* target, Type place)
    : QWidget(target ? target->parentWidget() : nullptr)
    , target(target)
    , place(place)
{
    hide();
    setMouseTracking(false);
    setAutoFillBackground(true);
    setFixedSize(side, side);
    updateCursor();
}

// An inactive handle shows the arrow cursor and ignores drags.
void CTEPageItemHandle::updateCursor()
{
    setCursor(active ? cursorOf(place) : Qt::ArrowCursor);
}

void CTEPageItemHandle::setActive(bool value)
{
    active = value;
    updateCursor();
}

void CTEPageItemHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(active ? Qt::blue : Qt::red);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

// Records the pointer in canvas coordinates and the box's geometry; each drag step is measured
// from these. Presses with other buttons, or on inactive handles, are still accepted and go no
// further.
void CTEPageItemHandle::mousePressEvent(QMouseEvent* event)
{
    // A press on a handle is the handle's alone: it must not reach the canvas and change the
    // selection.
    event->accept();
    if (!target || !target->parentWidget() || event->button() != Qt::LeftButton || !active)
        return;
    pressPoint = target->parentWidget()->mapFromGlobal(event->globalPos());
    pressGeometry = target->geometry();
    trackGeometry = pressGeometry;
}

// Each move is computed from the press state rather than from the previous move, so snapping does
// not accumulate.
void CTEPageItemHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!target || !target->parentWidget() || !active || !(event->buttons() & Qt::LeftButton))
        return;
    event->accept();
    const QPoint p = target->parentWidget()->mapFromGlobal(event->globalPos());
    resizeTo(p.x(), p.y());
}

void CTEPageItemHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && active)
        event->accept();
    else
        event->ignore();
}

// Top and left handles change the size by -dx or -dy and move the box so that its opposite edge
// stays put. Example: a box at x 100, 80 wide, dragged left by 21 gets snap(101) = 96, so x
// becomes 100 + 80 - 96 = 84. A move is applied only while the pointer is at least `margin` from
// the canvas edge it moves toward.
void CTEPageItemHandle::resizeTo(int x, int y)
{
    const int dx = x - pressPoint.x();
    const int dy = y - pressPoint.y();
    trackGeometry.setRight(pressGeometry.right() + dx);
    trackGeometry.setBottom(pressGeometry.bottom() + dy);

    const int w0 = pressGeometry.width();
    const int h0 = pressGeometry.height();
    const QRect now = target->geometry();
    const int bx = now.x();
    const int by = now.y();
    const int bw = now.width();
    const int bh = now.height();
    const int cw = target->parentWidget()->width();
    const int ch = target->parentWidget()->height();
    // Twice the handle's size: the pointer must stay far enough from the far edges that the
    // handle itself remains on the canvas.
    const int margin = 2 * side;

    switch (place) {
    case TopLeft:
        if (x <= cw - margin && y <= ch - margin) {
            const int w = snap(w0 - dx);
            const int h = snap(h0 - dy);
            trySetGeometry(target, bx + bw - w, by + bh - h, w, h);
        }
        break;
    case Top:
        if (y <= ch - margin) {
            const int h = snap(h0 - dy);
            trySetGeometry(target, bx, by + bh - h, bw, h);
        }
        break;
    case TopRight:
        if (x >= margin && y <= ch - margin) {
            const int w = snap(w0 + dx);
            const int h = snap(h0 - dy);
            trySetGeometry(target, bx, by + bh - h, w, h);
        }
        break;
    case Right:
        if (x >= margin)
            tryResize(target, snap(w0 + dx), bh);
        break;
    case BottomRight:
        if (x >= margin && y >= margin)
            tryResize(target, snap(w0 + dx), snap(h0 + dy));
        break;
    case Bottom:
        if (y >= margin)
            tryResize(target, bw, snap(h0 + dy));
        break;
    case BottomLeft:
        if (x <= cw - margin && y >= margin) {
            const int w = snap(w0 - dx);
            const int h = snap(h0 + dy);
            trySetGeometry(target, bx + bw - w, by, w, h);
        }
        break;
    case Left:
        if (x <= cw - margin) {
            const int w = snap(w0 - dx);
            trySetGeometry(target, bx + bw - w, by, w, bh);
        }
        break;
    }
}

// The smallest size is the widget's minimum, but at least two steps of stepX or stepY. A size
// above the widget's maximum leaves the geometry unchanged.
void CTEPageItemHandle::trySetGeometry(QWidget* widget, int x, int y, int w, int h)
{
    const int minW = std::max(widget->minimumWidth(), 2 * stepX);
    const int w2 = std::max(w, minW);
    if (w2 > widget->maximumWidth())
        return;
    const int minH = std::max(widget->minimumHeight(), 2 * stepY);
    const int h2 = std::max(h, minH);
    if (h2 > widget->maximumHeight())
        return;
    // A box dragged past its smallest size stops there with its far edge where it was.
    if (w < minW && x != widget->x())
        x = x + w - minW;
    if (h < minH && y != widget->y())
        y = y + h - minH;
    widget->setGeometry(x, y, w2, h2);
}

// Right and bottom drags use twice the handle size, or the widget's minimum if larger, as the
// floor, and keep the box's position.
void CTEPageItemHandle::tryResize(QWidget* widget, int w, int h)
{
    const int least = 2 * side;
    widget->resize(std::max({w, least, widget->minimumWidth()}), std::max({h, least, widget->minimumHeight()}));
}

// Gives every pixel the low byte of `alpha` as its alpha and keeps its colour: 128 turns
// 0xFF336699 into 0x80336699. Images that are not 32-bit are left unchanged.
void setImageTransparency(QImage& image, int alpha)
{
    if (image.depth() != 32)
        return;
    const QRgb a = QRgb(alpha & 0xFF) << 24;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = a | (line[x] & 0xFFFFFF);
    }
}

// An empty stored text gives a default font with an empty family, which pickFont takes as "nothing
// stored". Any other text is parsed with QFont::fromString, matching the toString form pickFont
// stores.
QFont fieldStyleFont(const QString& stored)
{
    QFont font;
    if (stored.isEmpty())
        font.setFamily(QString());
    else
        font.fromString(stored);
    return font;
}
