#pragma once

#include <QPoint>
#include <QSize>

class CDataFile;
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

} // namespace FieldPlacement
