#pragma once

#include "datafile.h"

#include <QHash>
#include <QItemDelegate>
#include <memory>

class CDataGrid;
class QTextDocument;
class QTextLayout;

// Draws the text cells of the item grid as rich text: the collection's text style, lines cut to
// the row height with an ellipsis, and the quick-search match highlighted.
class CGridDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    CGridDelegate(CDataFile* collection, CDataGrid* grid, CDataFile::sFormulaElement* searchCondition,
                  QObject* parent = nullptr);
    ~CGridDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The HTML a cell shows, before it is drawn into the cell's box.
    QString cellHtml(const QModelIndex& index, const QRect& cell, const QFontMetrics& painterMetrics) const;
    // Draws `html` as the cell's rich text into the box of `cell` less its margins.
    void drawHtml(QPainter* painter, const QRect& cell, const QString& html, const QFont& font) const;
    // Cuts the text to the lines that fit the height; the last kept line ends in an ellipsis when
    // text was cut.
    static QString truncated(const QString& text, const QFont& font, int width, int height, int lineSpacing);
    bool highlights(const QString& fieldId) const;
    QFont cellFont(const QModelIndex& index) const;

    CDataFile* collection;
    CDataGrid* grid;
    CDataFile::sFormulaElement* searchCondition;

private:
    // The cell's text cut to its box.
    QString cellText(const QModelIndex& index, const QRect& cell, const QFont& font,
                     const QFontMetrics& painterMetrics) const;
    // Draws text that needs no markup straight into the box, as its HTML would be drawn.
    static bool drawsPlain(const QString& text, const QFont& font);
    void drawPlain(QPainter* painter, const QRect& cell, const QString& text, const QFont& font,
                   int alignmentRole) const;
    // The document of a cell's HTML in `font`, laid out `width` wide.
    QTextDocument* laidOut(const QString& html, const QFont& font, qreal width) const;

    // The entry of a cell in `cells`, empty when new; makes room first.
    struct LaidOut;
    LaidOut& remembered(const QString& key) const;

    // The cells of the last paints, laid out, by font, width and HTML (or plain text): the same
    // rows painted again (the window repainted, another row selected) are drawn without being
    // laid out anew, which was most of a repaint. The least recently drawn go first.
    struct LaidOut {
        std::shared_ptr<QTextDocument> document;
        std::shared_ptr<QTextLayout> layout; // plain text, its lines placed
        qreal height = 0;                     // of the layout's lines
        quint64 used = 0;
    };
    static constexpr int maxLaidOut = 1024;
    mutable QHash<QString, LaidOut> cells;
    mutable quint64 draws = 0;
};
