#pragma once

#include "datafile.h"

#include <QItemDelegate>
#include <memory>

class CDataGrid;
class QTextDocument;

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
    // Cuts the text to the lines that fit the height; the last kept line ends in an ellipsis when
    // text was cut.
    static QString truncated(const QString& text, const QFont& font, int width, int height, int lineSpacing);
    bool highlights(const QString& fieldId) const;
    QFont cellFont(const QModelIndex& index) const;

    CDataFile* collection;
    CDataGrid* grid;
    CDataFile::sFormulaElement* searchCondition;

private:
    // One document serves every cell: a widget per painted cell would pile up for the run.
    std::unique_ptr<QTextDocument> document;
};
