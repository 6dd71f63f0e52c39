#include "griddelegate.h"

#include "appsettings.h"
#include "appstyle.h"
#include "datagrid.h"
#include "gridmodel.h"
#include "textfit.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>
#include <QtMath>

#include <algorithm>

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
    if (!searchCondition || fieldId.isEmpty())
        return false;
    if (searchCondition->fieldIds.contains(fieldId, Qt::CaseSensitive))
        return true;
    const int f = searchCondition->field;
    return collection && f >= 0 && f < collection->doc.fields.size() && collection->doc.fields[f].fieldID == fieldId;
}

QString CGridDelegate::cellHtml(const QModelIndex& index, const QRect& cell, const QFontMetrics& painterMetrics) const
{
    const int alignmentRole = index.data(Qt::TextAlignmentRole).toInt();
    int alignment = 1;
    if ((alignmentRole & Qt::AlignCenter) == Qt::AlignCenter)
        alignment = 4;
    else if (alignmentRole & Qt::AlignRight)
        alignment = 2;

    const QFont font = cellFont(index);
    // A value is text: markup in it is shown, not obeyed.
    QString text = truncated(index.data(Qt::DisplayRole).toString(), font, cell.width() - 5, cell.height() - 6,
                             painterMetrics.lineSpacing())
                       .toHtmlEscaped();
    if (highlights(index.data(FieldIdRole).toString()))
        text = CDataFile::addFilterSelectBackground(collection, text, QStringLiteral("#F6CA29"));
    return CDataFile::styleToHtml(text, font, QColor(Qt::black), alignment);
}

QTextDocument* CGridDelegate::laidOut(const QString& html, const QFont& font, qreal width) const
{
    const QString key = font.key() + QLatin1Char('\n') + QString::number(width) + QLatin1Char('\n') + html;
    auto it = cells.find(key);
    if (it == cells.end()) {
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
        auto document = std::make_shared<QTextDocument>();
        document->setUndoRedoEnabled(false);
        document->setDefaultFont(font);
        document->setDocumentMargin(0);
        document->setHtml(html);
        document->setTextWidth(width);
        it = cells.insert(key, {document, 0});
    }
    it->used = ++draws;
    return it->document.get();
}

void CGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid() || !index.model()
        || (!index.data(ItemIdRole).isValid() && !index.data(Qt::DisplayRole).isValid()))
        return;
    if (option.state & QStyle::State_Selected) {
        QColor fill(143, 186, 231);
        if (collection && collection->settings && collection->settings->style)
            fill = collection->settings->style->updateColor(fill);
        painter->fillRect(option.rect, fill);
    }

    const QRect cell = option.rect;
    const QSizeF box(cell.width() - 5, cell.height() - 6);
    QTextDocument* document = laidOut(cellHtml(index, cell, painter->fontMetrics()), cellFont(index), box.width());

    // Drawn as a word-wrapped label of the box would: vertically centred, clipped to the box.
    const qreal used = document->documentLayout()->documentSize().height();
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
