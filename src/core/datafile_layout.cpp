/*
 * Reads and writes the card layouts kept as text in doc.layoutStrings. Each layout string is a
 * name, '&', blocks joined by '#', '&', and a frame name; each block is a list of parts joined by
 * '|'. loadLayTemplList parses these strings into layoutType and layoutBlock values, and
 * saveLayTemplList writes them back. checkOldSetLay builds a "Default" layout from per-field card
 * settings when no default layout exists, then convertAndSyncLaySet adds and drops blocks to match
 * the fields and widens four-part blocks. Loading drops four-part blocks, so old layouts survive
 * only if the sync has widened them first.
 */
#include "datafile.h"

#include <QColor>
#include <QFont>

namespace {

// Three nesting levels: '&' splits a layout, '#' splits its block list, '|' splits a block.
const QChar LAYOUT_SEP = QLatin1Char('&');
const QChar BLOCK_SEP = QLatin1Char('#');
const QChar PART_SEP = QLatin1Char('|');

const QString& defaultFrame()
{
    static const QString frame = QStringLiteral("default");
    return frame;
}

bool isCardField(int type)
{
    // Icon and ET_NONE12 fields get no card block; every other type counts as a card field.
    return type != CDataFile::ET_ICON && type != CDataFile::ET_NONE12;
}

// The layout string has no escaping: a separator inside a text would shift every part after it.
QString stripSeparators(QString text, bool allThree)
{
    // With allThree false only '&' goes, which is enough for the name and frame: they sit at the
    // outer level, where '#' and '|' are never split on.
    text.remove(LAYOUT_SEP);
    if (allThree) {
        text.remove(BLOCK_SEP);
        text.remove(PART_SEP);
    }
    return text;
}

QString carriable(const QString& text)
{
    return stripSeparators(text, true);
}

// The frame name comes from the collection file and later names a file in the template folder,
// so only a bare file name may pass.
QString safeFrameName(const QString& name)
{
    // Empty, ".", anything holding ".." or a slash or backslash falls back, so "../x" becomes
    // "default".
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String(".."))
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return defaultFrame();
    for (const QChar c : name) {
        // Control characters below 0x20 also force the default frame.
        if (c.unicode() < 0x20)
            return defaultFrame();
    }
    return name;
}

bool toFieldIndex(const QString& part, int* index)
{
    // Base-10 parse: "12" gives 12, and "title" gives false and leaves *index untouched. A field
    // id made only of digits is therefore read as an index.
    bool ok = false;
    const int n = part.toInt(&ok, 10);
    if (ok)
        *index = n;
    return ok;
}

QString colorPart(const QColor& color)
{
    // QColor::name gives "#000000" for an invalid colour, so an unset colour reads back as black.
    return color.name().mid(1);
}

QColor readColor(const QString& part)
{
    // "ff0000" becomes "#ff0000"; text that is not a colour leaves the QColor invalid.
    QColor color;
    color.setNamedColor(QLatin1Char('#') + part);
    return color;
}

QFont readFont(const QString& part)
{
    QFont font;
    // A failed parse yields a default font rather than one that is half set.
    if (!font.fromString(part))
        return QFont();
    return font;
}

// Colours of the oldest card style, by the code in bits 28-31.
const char* const CARD_STYLE_COLORS[16] = {
    "000000", "000000", "a0a0a4", "0000ff", "00ffff", "000080", "00ff00", "808000",
    "00ff00", "ff0000", "800000", "ffa500", "800080", "ff00ff", "ffff00", "ffffff",
};

void applyFamilyAndSize(QFont* font, quint32 style)
{
    // Bits 16-19 pick the family; codes 0 and 1 are both Arial, and codes above 4 keep the default
    // family.
    switch ((style >> 16) & 0xF) {
    case 0:
    case 1:
        font->setFamily(QStringLiteral("Arial"));
        break;
    case 2:
        font->setFamily(QStringLiteral("Courier New"));
        break;
    case 3:
        font->setFamily(QStringLiteral("Times New Roman"));
        break;
    case 4:
        font->setFamily(QStringLiteral("Verdana"));
        break;
    default:
        break;
    }
    // Bits 20-23 pick the size. For example, style 0x00320000 gives family code 2 (Courier New)
    // and size code 3, which is 12 points. Codes 8-15 leave the size alone.
    static const int sizes[8] = {14, 8, 10, 12, 14, 16, 24, 36};
    const quint32 sizeCode = (style >> 20) & 0xF;
    if (sizeCode < 8)
        font->setPointSize(sizes[sizeCode]);
}

// Reads the visibility and font style of one half of a packed style byte (title or value).
bool applyHalfStyle(QFont* font, quint32 bits)
{
    // Bit 0 hides this half, and the style bits are then not applied; 0x20, 0x40 and 0x80 add
    // underline, italic and bold.
    if (bits & 0x01)
        return false;
    if (bits & 0x20)
        font->setUnderline(true);
    if (bits & 0x40)
        font->setItalic(true);
    if (bits & 0x80)
        font->setWeight(QFont::Bold);
    return true;
}

void growFont(QFont* font, int points)
{
    // Grows whichever unit the font uses; a font with neither a point nor a pixel size is left
    // unchanged.
    if (font->pointSizeF() > 0)
        font->setPointSizeF(font->pointSizeF() + points);
    else if (font->pixelSize() > 0)
        font->setPixelSize(font->pixelSize() + points);
}

QString visibilityText(bool visible)
{
    return visible ? QStringLiteral("visible") : QStringLiteral("hidden");
}

// The style is written as a signed int, but a hand-made or foreign file may hold it unsigned.
quint32 readCardStyle(const QString& part)
{
    bool ok = false;
    // Truncating to 32 bits makes "-1" and "4294967295" the same style. Unparsable text gives 0:
    // Arial at 14 points, both halves visible, no empty line, black.
    const qlonglong value = part.toLongLong(&ok);
    return ok ? quint32(value) : 0u;
}

// Turns a four-part block (slot, packed style, field reference, static field number) into the
// twelve-part form.
QStringList widenOldBlock(const QStringList& old, const QVector<CDataFile::sdtype>& fields)
{
    // The appended parts follow encodeBlock's order: fonts, visibilities, empty line, value
    // colour, align "none", image mode "hide".
    QStringList parts = old;
    const quint32 style = readCardStyle(parts.at(1));
    QFont titleFont;
    QFont valueFont;
    applyFamilyAndSize(&titleFont, style);
    applyFamilyAndSize(&valueFont, style);

    bool titleVisible = true;
    if (parts.at(0) == QLatin1String("1000000")) {
        // The oldest cards kept their heading in this pseudo slot, always with a bold title.
        parts[0] = QStringLiteral("2");
        titleFont.setWeight(QFont::Bold);
    } else {
        // The low byte styles the title and the next byte styles the value.
        titleVisible = applyHalfStyle(&titleFont, style & 0xFF);
    }
    const bool valueVisible = applyHalfStyle(&valueFont, (style >> 8) & 0xFF);

    // Slots 4 and 5 are the heading row of the built-in frame.
    if (parts.at(0) == QLatin1String("4") || parts.at(0) == QLatin1String("5")) {
        growFont(&titleFont, 10);
        growFont(&valueFont, 10);
    }

    QString emptyLine = QStringLiteral("none");
    // Bits 24-27: 1 puts an empty line above, 2 below, and any other code none.
    switch ((style >> 24) & 0xF) {
    case 1:
        emptyLine = QStringLiteral("above");
        break;
    case 2:
        emptyLine = QStringLiteral("below");
        break;
    default:
        break;
    }
    // Bits 28-31 index the colour table; the title and the value share that one colour.
    const QString color = QLatin1String(CARD_STYLE_COLORS[(style >> 28) & 0xF]);

    parts[1] = color;
    int index = -1;
    // A reference that is not an in-range index is kept as written.
    if (toFieldIndex(parts.at(2), &index) && index >= 0 && index < fields.size())
        parts[2] = carriable(fields.at(index).fieldID);
    parts << carriable(titleFont.toString()) << carriable(valueFont.toString()) << visibilityText(titleVisible)
          << visibilityText(valueVisible) << emptyLine << color << QStringLiteral("none")
          << QStringLiteral("hide");
    return parts;
}

bool blockMatchesField(const QStringList& parts, int fieldIndex, const QString& fieldId)
{
    // A block with fewer than three parts names no field.
    if (parts.size() < 3)
        return false;
    const QString& ref = parts.at(2);
    // A block matches by stored id or by a numeric index equal to the field's position.
    if (ref == fieldId)
        return true;
    int index = -1;
    return toFieldIndex(ref, &index) && index == fieldIndex;
}

bool blockMatchesAnyField(const QStringList& parts, const QVector<CDataFile::sdtype>& fields)
{
    for (int k = 0; k < fields.size(); ++k) {
        // Ids are compared in stripped form, because blocks store them that way.
        if (isCardField(fields.at(k).type) && blockMatchesField(parts, k, carriable(fields.at(k).fieldID)))
            return true;
    }
    return false;
}

QString encodeBlock(const CDataFile::layoutBlock& block)
{
    QStringList parts;
    parts.reserve(12);
    // Positions must match those decodeBlock reads; changing the order shifts every part.
    parts << QString::number(block.pos) << colorPart(block.titleColor) << carriable(block.fieldID)
          << QString::number(block.fieldCode) << carriable(block.titleFont.toString())
          << carriable(block.valueFont.toString()) << visibilityText(block.titleVisible)
          << visibilityText(block.valueVisible) << carriable(block.emptyLine) << colorPart(block.valueColor)
          << carriable(block.align) << carriable(block.imageMode);
    return parts.join(PART_SEP);
}

// Returns false when the block is left out of the layout: a block of another form is skipped on its
// own so that one damaged block cannot cost the collection all of its layouts.
bool decodeBlock(CDataFile* file, const QString& text, CDataFile::layoutBlock* block)
{
    // Empty parts are kept, so an empty text still holds its position.
    const QStringList parts = text.split(PART_SEP, Qt::KeepEmptyParts);
    // The encoder writes exactly twelve parts and older writers eleven; more means a separator
    // slipped into a text and every later part is shifted.
    if (parts.size() != 11 && parts.size() != 12)
        return false;

    block->pos = parts.at(0).toInt();
    block->titleColor = readColor(parts.at(1));
    block->fieldID = parts.at(2);
    int index = -1;
    // A numeric reference is replaced by that field's id; an index out of range drops the block.
    if (toFieldIndex(parts.at(2), &index)) {
        if (index < 0 || index >= file->doc.fields.size())
            return false;
        block->fieldID = file->doc.fields.at(index).fieldID;
    }
    // An id that names no field keeps the block; only blocks naming icon or ET_NONE12 fields are
    // dropped.
    const int fieldIndex = file->indexByFieldID(block->fieldID);
    if (fieldIndex >= 0 && !isCardField(file->doc.fields.at(fieldIndex).type))
        return false;
    block->fieldCode = parts.at(3).toInt();
    block->titleFont = readFont(parts.at(4));
    block->valueFont = readFont(parts.at(5));
    // Any text other than "hidden" counts as visible.
    block->titleVisible = parts.at(6) != QLatin1String("hidden");
    block->valueVisible = parts.at(7) != QLatin1String("hidden");
    block->emptyLine = parts.at(8);
    block->valueColor = readColor(parts.at(9));
    block->align = parts.at(10);
    // Eleven-part blocks get the image mode "hide".
    block->imageMode = parts.size() > 11 ? parts.at(11) : QStringLiteral("hide");
    return true;
}

} // namespace

bool CDataFile::loadLayTemplList(CDataFile* file, QList<CDataFile::layoutType>* layouts)
{
    if (!layouts)
        return false;
    // The list is cleared before the file check, so a null file leaves it empty as well as
    // returning false.
    layouts->clear();
    if (!file)
        return false;

    for (const QString& layoutText : qAsConst(file->doc.layoutStrings)) {
        const QStringList parts = layoutText.split(LAYOUT_SEP, Qt::KeepEmptyParts);
        // One layout string without '&' fails the whole load and empties the list, not just that
        // layout.
        if (parts.size() < 2) {
            layouts->clear();
            return false;
        }
        layoutType layout;
        layout.name = parts.at(0);
        // Empty block texts are skipped, so "Name&&frame" loads as a layout with no blocks.
        const QStringList blockTexts = parts.at(1).split(BLOCK_SEP, Qt::SkipEmptyParts);
        for (const QString& blockText : blockTexts) {
            layoutBlock block;
            if (decodeBlock(file, blockText, &block))
                layout.blocks.append(block);
        }
        // A string with only two parts gets the default frame.
        layout.htmlFrame = parts.size() > 2 ? safeFrameName(parts.at(2)) : defaultFrame();
        layouts->append(layout);
    }
    return true;
}

void CDataFile::saveLayTemplList(CDataFile* file, QList<CDataFile::layoutType>* layouts)
{
    if (!file || !layouts)
        return;
    file->doc.layoutStrings.clear();
    for (const layoutType& layout : qAsConst(*layouts)) {
        // Block texts need no stripping here, because encodeBlock already made every text part
        // carriable.
        QString text = stripSeparators(layout.name, false);
        text += LAYOUT_SEP;
        for (int i = 0; i < layout.blocks.size(); ++i) {
            if (i > 0)
                text += BLOCK_SEP;
            text += encodeBlock(layout.blocks.at(i));
        }
        // Three parts are always written, even when the frame is empty.
        text += LAYOUT_SEP;
        text += stripSeparators(layout.htmlFrame, false);
        file->doc.layoutStrings.append(text);
    }
}

void CDataFile::checkOldSetLay()
{
    bool hasDefault = false;
    for (const QString& text : qAsConst(doc.layoutStrings)) {
        const int sep = text.indexOf(LAYOUT_SEP);
        // The name before the first '&' is compared case-insensitively, so "Default" written below
        // counts next time.
        if (sep >= 0 && text.left(sep).toLower() == QLatin1String("default")) {
            hasDefault = true;
            break;
        }
    }
    // convertOldLaySet clears every existing layout before adding "Default".
    if (!hasDefault)
        convertOldLaySet();
    convertAndSyncLaySet(false);
}

void CDataFile::convertOldLaySet()
{
    doc.layoutStrings.clear();
    QStringList blocks;
    blocks.reserve(doc.fields.size());
    for (const sdtype& field : qAsConst(doc.fields)) {
        // Every field, icons included, gets a four-part block: group, style, id, code. The sync
        // below removes non-card blocks when the counts differ.
        blocks << QString::number(field.cardGroup) + PART_SEP + QString::number(field.cardStyle) + PART_SEP
                      + carriable(field.fieldID) + PART_SEP + QString::number(field.fieldCode);
    }
    doc.layoutStrings.append(QStringLiteral("Default&") + blocks.join(BLOCK_SEP));
}

void CDataFile::convertAndSyncLaySet(bool force)
{
    const QVector<sdtype>& fields = doc.fields;
    int cardFieldCount = 0;
    for (const sdtype& field : fields) {
        if (isCardField(field.type))
            ++cardFieldCount;
    }

    for (QString& layoutText : doc.layoutStrings) {
        const QStringList parts = layoutText.split(LAYOUT_SEP, Qt::KeepEmptyParts);
        if (parts.size() < 2)
            continue;
        QString rebuilt = parts.at(0) + LAYOUT_SEP;
        // Empty block texts hold no block; counting them would hide a new field from a layout
        // that has no blocks yet.
        const QStringList blockTexts = parts.at(1).split(BLOCK_SEP, Qt::SkipEmptyParts);
        QVector<QStringList> blocks;
        blocks.reserve(blockTexts.size());
        for (const QString& blockText : blockTexts)
            blocks.append(blockText.split(PART_SEP, Qt::KeepEmptyParts));

        // The sync runs only when forced or when the counts differ. For example, 5 card fields and
        // 5 blocks are left alone, even if one block names a deleted field while a new field has
        // none.
        if (force || cardFieldCount != blocks.size()) {
            for (int k = 0; k < fields.size(); ++k) {
                const sdtype& field = fields.at(k);
                if (!isCardField(field.type))
                    continue;
                const QString id = carriable(field.fieldID);
                bool found = false;
                for (const QStringList& block : qAsConst(blocks)) {
                    if (blockMatchesField(block, k, id)) {
                        found = true;
                        break;
                    }
                }
                if (!found) {
                    // New blocks are four-part with style 0, so the loop below widens them at
                    // once.
                    blocks.append(QStringList{QString::number(field.cardGroup), QStringLiteral("0"), id,
                                              QString::number(field.fieldCode)});
                }
            }
            // Removal runs backwards so that removing one block does not skip the next.
            for (int b = blocks.size() - 1; b >= 0; --b) {
                if (!blockMatchesAnyField(blocks.at(b), fields))
                    blocks.remove(b);
            }
        }

        QStringList newBlocks;
        newBlocks.reserve(blocks.size());
        for (const QStringList& block : qAsConst(blocks)) {
            // Four-part blocks are widened; longer blocks only get a numeric field reference
            // turned into an id.
            if (block.size() == 4) {
                newBlocks << widenOldBlock(block, fields).join(PART_SEP);
                continue;
            }
            int index = -1;
            if (block.size() > 2 && toFieldIndex(block.at(2), &index) && index >= 0 && index < fields.size()) {
                QStringList named = block;
                named[2] = carriable(fields.at(index).fieldID);
                newBlocks << named.join(PART_SEP);
            } else {
                newBlocks << block.join(PART_SEP);
            }
        }
        rebuilt += newBlocks.join(BLOCK_SEP);
        // The frame is copied as it stands; any parts after the third are dropped.
        if (parts.size() > 2)
            rebuilt += LAYOUT_SEP + parts.at(2);
        layoutText = rebuilt;
    }
}
