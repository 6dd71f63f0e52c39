/*
 * Builds the card template that genItemHTML fills. OnTemplateChange picks a layout and takes the
 * page frame either from a user .html file in the template folder or from builtInFrame. It then
 * replaces each "%%POSn%%" slot with the markup genTemplateField makes for the layout's blocks in
 * zone n. That markup holds "%%%VAR<id>,<mode>%%%" placeholders and inline styles scaled by
 * scale(). The result is kept in cardTemplate, with cardBaseUrl, and the current item is rendered
 * again.
 */
#include "itempreview.h"

#include "appsettings.h"
#include "fonttags.h"

#include <QAction>
#include <QFile>

namespace {

// Six significant digits, e.g. 350 at scale 1.25 gives "437.5".
QString scaled(double value, double scale)
{
    return QString::number(value * scale, 'g', 6);
}

// Inline style for a block's title or value. The point size, or the pixel size when none is set,
// is written as px after scaling, so a 10 point font at scale 1.5 becomes "font-size:15px".
QString styleOf(const QFont& font, const QColor& colour, double scale)
{
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
    return QStringLiteral("font-family:") + QStringLiteral(" '") + font.family() + QStringLiteral("';")
           + QStringLiteral(" font-size:") + scaled(size, scale) + QStringLiteral("px;") + QStringLiteral(" color:")
           + colour.name();
}

} // namespace

// Frame used when a layout names "default" or its own frame cannot be used. POS4 and POS5 are the
// header left and right; POS3, POS0 and POS1 are the left, centre and right columns; POS2 is the
// full-width bottom row, matching the layout manager's zone numbers. The thumbnail rules hide each
// thumbnail's span until hovered, then show it fixed with its image scale × 350 px wide.
QString CItemPreview::builtInFrame(double scale)
{
    return QStringLiteral(
               "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
               "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
               "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n"
               "<head>\r\n"
               "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\r\n"
               "<style type=\"text/css\">\r\n"
               "body { font-family: Arial, Helvetica, sans-serif; font-size: 14px; color: #222222; }\r\n"
               "h2 { font-size: 24px; line-height: 20px; color: #111122; margin-left: 16px; }\r\n"
               ".ratingstyle { font-family: 'Arial Unicode MS'; color: #337711; }\r\n"
               ".thumbnail {position: relative; z-index: 0;}\r\n"
               ".thumbnail:hover{background-color: transparent;z-index: 10;}\r\n"
               ".thumbnail span {position: absolute; background-color: #F0F0F0; padding: 1px; "
               "border: 1px dashed gray; visibility: hidden; color: black; text-decoration: none; }\r\n"
               ".thumbnail span img{ border-width: 0; padding: 1px; }\r\n"
               ".thumbnail:hover span img{ width: ")
           + scaled(350, scale)
           + QStringLiteral(
               "px; }\r\n"
               ".thumbnail:hover span{ position: fixed; visibility: visible; top: 1%; left: 250px; }\r\n"
               "</style>\r\n"
               "</head>\r\n"
               "<body>\r\n"
               "<table width=\"100%\"><tr><td>%%POS4%%</td><td align=\"right\">%%POS5%%</td></tr></table>\r\n"
               "<hr>\r\n"
               "<table width=\"100%\" cellspacing=\"7\">\r\n"
               "<tr valign=\"top\"><td>%%POS3%%</td><td width=\"50%\">%%POS0%%</td>"
               "<td align=\"right\" nowrap=\"nowrap\">%%POS1%%</td></tr>\r\n"
               "<tr><td colspan=\"3\">%%POS2%%</td></tr>\r\n"
               "</table>\r\n"
               "</body>\r\n"
               "</html>\r\n");
}

QString CItemPreview::templateFolder() const
{
    return templateFolder(collection ? collection->settings : nullptr);
}

// Ends with a slash so a frame name can be appended; without settings the path starts at
// "/VarnelZR".
QString CItemPreview::templateFolder(const CAppSettings* settings)
{
    const QString data = settings ? settings->dataFolder : QString();
    return data + QStringLiteral("/VarnelZR/templatePreview") + QStringLiteral(".zr") + QLatin1Char('/');
}

// A frame name read from a collection file names a file in the template folder and nothing else.
bool CItemPreview::isBareFrameName(const QString& name)
{
    // More than five characters leaves at least one before a ".html" ending, though the extension
    // itself is not checked; with no separators or "..", the name stays inside the template
    // folder.
    if (name.size() <= 5 || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1String("..")))
        return false;
    // Control characters are refused too.
    for (const QChar c : name) {
        if (c.unicode() < 0x20)
            return false;
    }
    return true;
}

// opened tells whether the file could be opened, apart from the text: an opened file can still
// give an empty text, which the caller treats like a missing frame. At most maxFrameBytes are
// read, the text is cut at the first NUL byte, and each byte becomes one character.
QString CItemPreview::readFrame(const QString& frameName, bool* opened) const
{
    *opened = false;
    if (!isBareFrameName(frameName))
        return QString();
    QFile file(templateFolder() + frameName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    *opened = true;
    QByteArray bytes = file.read(maxFrameBytes);
    const int end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    return QString::fromLatin1(bytes);
}

// Makes the markup for the blocks of one zone, in the layout's block order. Without a layout the
// collection's current one is used, and an out-of-range current index gives an empty string.
// Blocks whose field id is unknown, or that sit in another zone, are skipped.
QString CItemPreview::genTemplateField(int zone, bool heading, const CDataFile::layoutType* layout)
{
    QString out;
    if (!collection)
        return out;
    if (!layout) {
        const int current = collection->doc.currentLayout;
        if (current < 0 || current >= collection->layouts.size())
            return out;
        layout = &collection->layouts[current];
    }
    const double s = scale();
    const QString crlf = QStringLiteral("\r\n");
    for (const CDataFile::layoutBlock& block : layout->blocks) {
        const int f = collection->indexByFieldID(block.fieldID);
        if (f < 0 || block.pos != zone)
            continue;
        const CDataFile::sdtype& field = collection->doc.fields[f];
        const QString ts = styleOf(block.titleFont, block.titleColor, s);
        const QString vs = styleOf(block.valueFont, block.valueColor, s);
        const QString id = field.fieldID;

        // Each block is one div, which is what lets removeHtmRow drop it whole when its value is
        // empty.
        out += QStringLiteral("<div align=\"") + block.align + QStringLiteral("\">");
        out += QStringLiteral("<span style=\"") + vs + QStringLiteral("\">");
        out += QStringLiteral("<span style=\"") + ts + QStringLiteral("\">");
        if (block.emptyLine == QLatin1String("above"))
            out += QStringLiteral("<br>") + crlf;
        // Icon fields get no title or value placeholder, only the spacing lines.
        if (field.type != CDataFile::ET_ICON) {
            const bool rating = field.type == CDataFile::ET_RATING;
            QString headingEnd;
            if (heading) {
                out += QStringLiteral("<h2 class=\"title\" style=\"") + ts + QStringLiteral("\">");
                headingEnd = QStringLiteral("</h2>") + crlf;
            }
            if (block.titleVisible) {
                // The ",0" placeholder becomes the field title, followed by ": " (two spaces after
                // a rating).
                out += fontOpenTags(block.titleFont) + QStringLiteral("%%%VAR") + id
                       + (rating ? QStringLiteral(",0%%%:  ") : QStringLiteral(",0%%%: ")) + fontCloseTags(block.titleFont);
            }
            out += QStringLiteral("</span>") + QStringLiteral("<span style=\"") + vs + QStringLiteral("\">");
            if (block.valueVisible) {
                QString value;
                if (rating) {
                    value = QStringLiteral("<span class=\"ratingstyle\">%%%VAR") + id + QStringLiteral(",1%%%</span>");
                } else if (field.type == CDataFile::ET_IMAGELIST) {
                    // Thumbnails up to 200 by 200 before scaling, nothing before each box, the
                    // caption mode, and "<br>" after each image. A bottom caption adds a ",2"
                    // placeholder, which genItemHTML turns into an empty string.
                    value = QStringLiteral("%%%VAR") + id + QStringLiteral(",1,1,200,200,,") + block.imageMode
                            + QStringLiteral(",<br>%%%") + crlf;
                    if (block.imageMode == QLatin1String("bottom"))
                        value += QStringLiteral("<br>%%%VAR") + id + QStringLiteral(",2%%%");
                } else {
                    value = QStringLiteral("%%%VAR") + id + QStringLiteral(",1%%%");
                }
                out += fontOpenTags(block.valueFont) + value + fontCloseTags(block.valueFont);
            }
            // A heading closes its h2; otherwise a line break ends the block.
            if (block.titleVisible || block.valueVisible)
                out += heading ? headingEnd : QStringLiteral("<br />") + crlf;
        }
        if (block.emptyLine == QLatin1String("below"))
            out += QStringLiteral("<br>") + crlf;
        out += QStringLiteral("</span>") + QStringLiteral("</div>");
    }
    return out;
}

// Rebuilds cardTemplate and redraws the current item. A null layout means the one checked in
// layoutActions, stored as the collection's current layout. A given layout, as the layout manager
// sends while editing, is previewed without touching that choice. Nothing happens for a missing
// collection or one without fields.
void CItemPreview::OnTemplateChange(const CDataFile::layoutType* layout)
{
    if (!collection || collection->doc.fields.isEmpty())
        return;
    emit signalLoadTemplate();

    if (!layout) {
        for (int i = 0; i < layoutActions.size(); ++i) {
            if (layoutActions[i]->isChecked()) {
                collection->doc.currentLayout = i;
                break;
            }
        }
    }
    const QString frame = builtInFrame(scale());
    // Cleared first, so a frame that fails to open or reads empty leaves it empty and the built-in
    // frame is used below.
    cardTemplate.clear();
    cardBaseUrl = QUrl();

    if (!layout) {
        if (collection->doc.currentLayout < 0 || collection->doc.currentLayout >= collection->layouts.size())
            collection->doc.currentLayout = 0;
        if (collection->layouts.isEmpty())
            return;
    }
    const CDataFile::layoutType* chosen = layout ? layout : &collection->layouts[collection->doc.currentLayout];

    if (chosen->htmlFrame != QLatin1String("default")) {
        bool opened = false;
        const QString text = readFrame(chosen->htmlFrame, &opened);
        if (opened) {
            // Frame "cards.html" gives the prefix "cards/", the folder that holds its pictures.
            const QString prefix = chosen->htmlFrame.left(chosen->htmlFrame.size() - 5) + QLatin1Char('/');
            cardBaseUrl = QUrl::fromLocalFile(templateFolder());
            cardTemplate = text;
            // The frame's pictures lie in its own folder beside it; absolute addresses let the card
            // find them whatever base the page is shown with.
            cardTemplate.replace(QStringLiteral("=\"") + prefix,
                                 QStringLiteral("=\"") + cardBaseUrl.toString(QUrl::FullyEncoded) + prefix);
        }
    }
    if (cardTemplate.isEmpty())
        cardTemplate = frame;

    // Each slot present is replaced wherever it occurs; a frame that lacks a slot does not show
    // that zone.
    static const int order[] = {4, 5, 3, 0, 1, 2};
    for (int zone : order) {
        const QString slot = QStringLiteral("%%POS") + QString::number(zone) + QStringLiteral("%%");
        if (cardTemplate.contains(slot))
            cardTemplate.replace(slot, genTemplateField(zone, false, layout));
    }
    // Renders the current item again with the new template.
    setCurrentItem(collection, currentItem());
}
