#pragma once

#include <QColor>
#include <QImage>

class CDataFile;

// The look handed to page drawing: the boundary colour and the pictures of the editor's handles
// and design-view marks, copied from the application style by the document that owns it.
class CStyle
{
public:
    struct SPage {
        QColor color; // invalid until set
        QImage scaleS;
        QImage rotateS;
        QImage moveS;
        QImage scaleI;
        QImage scaleResI;
        QImage dataFieldI;
        QImage dataFieldTitleI;
        QImage repImage;
    };

    SPage page;
};

// How a page is drawn. The editor draws the design view (showData false); thumbnails and card
// tiles are previews; printing shows the records at full layout size.
struct CDrawMode {
    bool preview = false;  // field values laid out at the page's render factor and cut to what fits
    bool showData = false; // record content instead of field titles, icons and placeholders
    bool boundaries = true;
    double gridX = 0; // the grid is drawn only when both spacings are above 1
    double gridY = 0;
    CDataFile* collection = nullptr;
};
