/*
 * Paints each cell of the item grid and keeps what it laid out for later paints. paint cuts the
 * cell's text to its box and adds the search highlight. Text that markup would leave unchanged
 * goes to drawPlain, which lays it out with a QTextLayout; the rest is styled as HTML and goes to
 * drawHtml, which uses a QTextDocument. Both draw into the cell less 5 pixels of width and 6 of
 * height. Both keep their layouts in `cells` through remembered, which stamps every use and, when
 * full, drops the entries used longest ago.
 */
#include "griddelegate.h"

#include "appsettings.h"
#include "appstyle.h"
#include "datagrid.h"
#include "gridmodel.h"
#include "textfit.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

namespace {

// The alignment of the cell's HTML: 1 left, 2 right, 4 centred.
int htmlAlignment(int role)
{
    // Only both centring bits count as centred. Qt::AlignCenter (0x84) gives 4, while right
    // alignment with AlignVCenter (0x82) fails this test and gives 2. Anything else gives 1,
    // including an invalid role read as 0.
    if ((role & Qt::AlignCenter) == Qt::AlignCenter)
        return 4;
    if (role & Qt::AlignRight)
        return 2;
    return 1;
}

Qt::Alignment textAlignment(int role)
{
    // Derived from htmlAlignment so that the plain path aligns a cell as its HTML would; drawPlain
    // centres the lines vertically itself.
    switch (htmlAlignment(role)) {
    case 4:
        return Qt::AlignHCenter;
    case 2:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

} // namespace

CGridDelegate::CGridDelegate(CDataFile* collection, CDataGrid* grid, CDataFile::sFormulaElement* searchCondition,
                             QObject* parent)
    : QItemDelegate(parent)
    , collection(collection)
    , grid(grid)
    , searchCondition(searchCondition)
{
}

CGridDelegate::~CGridDelegate() = default;

QFont CGridDelegate::cellFont(const QModelIndex& index) const
{
    // The grid font follows the collection's size factor, or 1.0 without settings. A font from the
    // model keeps its face and style but takes the grid font's pixel size.
    const double scale = collection && collection->settings ? collection->settings->sizeFactor : 1.0;
    const QFont grid = CAppStyle::gridFont(scale);
    const QVariant role = index.data(Qt::FontRole);
    if (!role.canConvert<QFont>())
        return grid;
    QFont font = role.value<QFont>();
    font.setPixelSize(grid.pixelSize());
    return font;
}

QString CGridDelegate::truncated(const QString& text, const QFont& font, int width, int height, int lineSpacing)
{
    return fitTextToBox(text, font, width, height, lineSpacing);
}

bool CGridDelegate::highlights(const QString& fieldId) const
{
    // A cell is highlighted when the search lists its field id (case-sensitively), or when the
    // search's field index is in range and names that id.
    if (!searchCondition || fieldId.isEmpty())
        return false;
    if (searchCondition->fieldIds.contains(fieldId, Qt::CaseSensitive))
        return true;
    const int f = searchCondition->field;
    return collection && f >= 0 && f < collection->doc.fields.size() && collection->doc.fields[f].fieldID == fieldId;
}

QString CGridDelegate::cellText(const QModelIndex& index, const QRect& cell, const QFont& font,
                                const QFontMetrics& painterMetrics) const
{
    // The margins match the box that drawPlain and drawHtml draw into. The line spacing comes from
    // the painter's font, not from `font`.
    return truncated(index.data(Qt::DisplayRole).toString(), font, cell.width() - 5, cell.height() - 6,
                     painterMetrics.lineSpacing());
}

QString CGridDelegate::cellHtml(const QModelIndex& index, const QRect& cell, const QFontMetrics& painterMetrics) const
{
    const QFont font = cellFont(index);
    // A value is text: markup in it is shown, not obeyed.
    QString text = cellText(index, cell, font, painterMetrics).toHtmlEscaped();
    // Escaped before highlighting, so the highlight's own markup stays markup.
    if (highlights(index.data(FieldIdRole).toString()))
        text = CDataFile::addFilterSelectBackground(collection, text, QStringLiteral("#F6CA29"));
    return CDataFile::styleToHtml(text, font, QColor(Qt::black), htmlAlignment(index.data(Qt::TextAlignmentRole).toInt()));
}

bool CGridDelegate::drawsPlain(const QString& text, const QFont& font)
{
    // The markup collapses and drops spaces, picks the direction from the letters and makes any
    // heavier weight bold: text on which none of that acts is drawn as it stands, the rest goes
    // through the document.
    if (font.weight() > QFont::Normal || font.style() != QFont::StyleNormal || font.underline()
        || QGuiApplication::layoutDirection() != Qt::LeftToRight || text.endsWith(QLatin1Char('\n')))
        return false;
    // Starting as if after a line break makes a leading space fail. For example, "a b\nc" is
    // plain, while " a", "a  b" and "a \nb" are not.
    QChar previous = QLatin1Char('\n');
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (c == QLatin1Char(' ')) {
            if (previous == QLatin1Char(' ') || previous == QLatin1Char('\n'))
                return false;
        } else if (c == QLatin1Char('\n')) {
            if (previous == QLatin1Char(' '))
                return false;
        } else if (u < 0x20 || u == 0x7f) {
            return false;
        } else if (u >= 0x80) {
            // Past ASCII, these are left to the document: whitespace other than the no-break
            // space, surrogates, a few listed code points and, below, characters of the listed
            // bidirectional classes.
            if ((c.isSpace() && u != 0x00a0) || c.isSurrogate() || u == 0xfffc || u == 0xfdd0 || u == 0xfdd1)
                return false;
            switch (c.direction()) {
            case QChar::DirR:
            case QChar::DirAL:
            case QChar::DirAN:
            case QChar::DirRLE:
            case QChar::DirRLO:
            case QChar::DirLRE:
            case QChar::DirLRO:
            case QChar::DirPDF:
            case QChar::DirRLI:
            case QChar::DirLRI:
            case QChar::DirFSI:
            case QChar::DirPDI:
                return false;
            default:
                break;
            }
        }
        previous = c;
    }
    // A trailing space fails too. Empty text passes, and drawPlain then draws nothing.
    return previous != QLatin1Char(' ');
}

void CGridDelegate::drawPlain(QPainter* painter, const QRect& cell, const QString& text, const QFont& font,
                              int alignmentRole) const
{
    if (text.isEmpty())
        return;
    const QSizeF box(cell.width() - 5, cell.height() - 6);
    const Qt::Alignment alignment = textAlignment(alignmentRole);
    // The box height is not part of the key, so rows of different heights share one layout; the
    // height only sets the vertical offset below.
    LaidOut& laid = remembered(QLatin1String("plain\n") + font.key() + QLatin1Char('\n') + QString::number(box.width())
                               + QLatin1Char('\n') + QString::number(int(alignment)) + QLatin1Char('\n') + text);
    if (!laid.layout) {
        QString shown = text;
        // Each '\n' becomes a line separator, so the lines break inside one paragraph.
        shown.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
        QTextOption option(alignment);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(Qt::LeftToRight);
        auto layout = std::make_shared<QTextLayout>(shown, font);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        // Placed as the document places the lines of a block: each next one whole pixels further
        // down, the last one as high as it is.
        qreal y = 0;
        qreal used = 0;
        layout->beginLayout();
        // For example, lines of height 15.4 sit at 0, 16 and 32, and `used` ends at 32 + 15.4 =
        // 47.4.
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(box.width());
            line.setPosition(QPointF(0, y));
            used = y + line.height();
            y += qCeil(line.ascent() + line.descent() + line.leading());
        }
        layout->endLayout();
        laid.layout = layout;
        laid.height = used;
    }
    // Centred, but never above the top of the box. In a 40 pixel box, 15.4 pixels of lines start
    // at floor(12.3) = 12, while 47.4 pixels of lines start at 0 and the clip cuts their end.
    const int top = qFloor(qMax((box.height() - laid.height) / 2, qreal(0)));

    painter->save();
    // 3 pixels above the text. There is no left offset, so the 5 spare pixels of width lie at the
    // right.
    painter->translate(cell.left(), cell.top() + 3);
    painter->setClipRect(QRectF(QPointF(0, 0), box), Qt::IntersectClip);
    painter->setPen(Qt::black);
    laid.layout->draw(painter, QPointF(0, top));
    painter->restore();
}

CGridDelegate::LaidOut& CGridDelegate::remembered(const QString& key) const
{
    auto it = cells.find(key);
    if (it == cells.end()) {
        // When the cache is full, every entry last used at or before the median stamp goes. With
        // stamps 1 to 1024, the element at index 512 is 513, so 513 entries go and 511 stay.
        if (cells.size() >= maxLaidOut) {
            QVector<quint64> uses;
            uses.reserve(cells.size());
            for (const LaidOut& laid : qAsConst(cells))
                uses.append(laid.used);
            std::nth_element(uses.begin(), uses.begin() + uses.size() / 2, uses.end());
            const quint64 median = uses.at(uses.size() / 2);
            for (auto old = cells.begin(); old != cells.end();)
                old = old->used <= median ? cells.erase(old) : old + 1;
        }
        it = cells.insert(key, LaidOut());
    }
    // Hits and new entries alike take the next stamp, so whatever was just drawn is evicted last.
    it->used = ++draws;
    return *it;
}

QTextDocument* CGridDelegate::laidOut(const QString& html, const QFont& font, qreal width) const
{
    LaidOut& laid = remembered(font.key() + QLatin1Char('\n') + QString::number(width) + QLatin1Char('\n') + html);
    // Built once per key, without undo history or margin. The cache owns the document, so the
    // returned pointer lasts only until an eviction erases its entry.
    if (!laid.document) {
        auto document = std::make_shared<QTextDocument>();
        document->setUndoRedoEnabled(false);
        document->setDefaultFont(font);
        document->setDocumentMargin(0);
        document->setHtml(html);
        document->setTextWidth(width);
        laid.document = document;
    }
    return laid.document.get();
}

void CGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A row with neither an item id nor display text is left blank; one example is a CGridModel
    // row whose item is gone.
    if (!index.isValid() || !index.model()
        || (!index.data(ItemIdRole).isValid() && !index.data(Qt::DisplayRole).isValid()))
        return;
    // The selection fill is painted first, in the colour the collection's style makes of the base
    // one.
    if (option.state & QStyle::State_Selected) {
        QColor fill(143, 186, 231);
        if (collection && collection->settings && collection->settings->style)
            fill = collection->settings->style->updateColor(fill);
        painter->fillRect(option.rect, fill);
    }

    const QRect cell = option.rect;
    const QFont font = cellFont(index);
    const int alignmentRole = index.data(Qt::TextAlignmentRole).toInt();
    const QString text = cellText(index, cell, font, painter->fontMetrics());
    const QString escaped = text.toHtmlEscaped();
    QString html = escaped;
    if (highlights(index.data(FieldIdRole).toString()))
        html = CDataFile::addFilterSelectBackground(collection, escaped, QStringLiteral("#F6CA29"));
    // Most cells are plain text, unmarked by the search: laying out a rich-text document for each
    // newly shown one was most of the time of every action that brings other rows into view.
    if (html.size() == escaped.size() && drawsPlain(text, font)) {
        // An unchanged length is taken to mean that no highlight was added.
        drawPlain(painter, cell, text, font, alignmentRole);
        return;
    }
    drawHtml(painter, cell, CDataFile::styleToHtml(html, font, QColor(Qt::black), htmlAlignment(alignmentRole)), font);
}

void CGridDelegate::drawHtml(QPainter* painter, const QRect& cell, const QString& html, const QFont& font) const
{
    const QSizeF box(cell.width() - 5, cell.height() - 6);
    QTextDocument* document = laidOut(html, font, box.width());

    // Drawn as a word-wrapped label of the box would: vertically centred, clipped to the box.
    const qreal used = document->documentLayout()->documentSize().height();
    // Centred as in drawPlain. The translate after clipping moves the text but not the clip.
    const int top = qFloor(qMax((box.height() - used) / 2, qreal(0)));

    painter->save();
    painter->translate(cell.left(), cell.top() + 3);
    painter->setClipRect(QRectF(QPointF(0, 0), box), Qt::IntersectClip);
    painter->translate(0, top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    document->documentLayout()->draw(painter, context);
    painter->restore();
}
