#pragma once

#include <QPoint>
#include <QSize>

class CDataFile;
class QFont;
class CREPage;
class CREPageItem;
class CReportPE;

namespace FieldPlacement {

// The kinds whose value reads as text: the "Field" choices of labels and bar codes, and with
// ratings the fields that generated cards and lists offer.
bool isValueType(int type);

// Places one collection field that a dialog generates (wizards, quick cards, the cards view's
// default card): a fixed frame of the given size at a viewport point of doc, mapped through the
// current page's view and kept inside page, which receives it (the current page or a block).
// The content shows the field's value under its title; an Image List field becomes a record
// image of the given image number, centred. Returns the content item for the caller's own
// settings, or null when fieldIndex names no field of the collection (a default that points
// past a collection's fields places nothing).
CREPageItem* placeField(CReportPE* doc, CREPage* page, CDataFile* collection, QPoint viewPoint, int fieldIndex,
                        QSize size, int imageNumber);

// The height a frame needs for one line of text in this font, with the few units a label keeps
// free around its text. Measured as the page is drawn for output, where a page unit is a pixel of
// the page image.
int oneLineHeight(const QFont& font);
// Makes a text item's frame (placed on page) as tall as one line of its font needs, pulled back
// inside the page if the growth takes it past the bottom; a frame tall enough stays as it is.
// The wizards and the designer make their text items so; stored reports keep their sizes.
void fitOneLine(CREPageItem* content, CREPage* page);

} // namespace FieldPlacement
