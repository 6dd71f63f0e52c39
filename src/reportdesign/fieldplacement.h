#pragma once

#include <QPoint>
#include <QSize>

class CDataFile;
class CREPage;
class CREPageItem;
class CReportPE;

// One collection field placed by a generator (the checklist and cards wizard, the quick cards
// creator, the cards view's default card): a frame of the given size at a viewport point of
// doc, mapped through the current page's view and kept inside page, showing the field's value.
// An Image List field becomes a centred record image of the given image number. The content
// item comes back for the caller's own touches; null when fieldIndex is not a field of the
// collection, and then nothing is added.
CREPageItem* placeFieldItem(CReportPE* doc, CDataFile* collection, CREPage* page, QPoint viewPoint, int fieldIndex,
                            QSize size, int imageNumber);
