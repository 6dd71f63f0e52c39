/*
 * Reads and writes the report file and reads its header on its own. A file holds the magic as a
 * length-prefixed C string, a version, the report name, a constant 1, the first page's preview,
 * the grid settings, the blocks and the page sequences; fields that came with later versions are
 * read only when the stored version is at least theirs. Loading shares one budget of decoded
 * pixels across all pictures of a file, bounds every count by the bytes left, and relinks block
 * references by their position in the block list once everything is read. A failed load leaves a
 * new report.
 */
#include "reportpe.h"

#include "boundedstream.h"
#include "repage.h"
#include "repageitem.h"
#include "reportstyle.h"
#include "storage.h"

#include <QDataStream>

#include <cmath>
#include <cstring>

using namespace BoundedStream;

namespace {

// Stored as a C string: its length including the closing zero, then the 27 bytes.
const char reportMagic[] = "DumarovistelleReportFile->";
const int magicBytes = 27;
static_assert(sizeof(reportMagic) == magicBytes, "the stored magic carries its closing zero");

// Smallest sizes of the records in a file, used to bound the counts read before them. An element
// record holds at least its fixed fields (transform, sizes, colours, numbers) and empty texts.
const qint64 minElementBytes = 200;
const qint64 minFrameBytes = minElementBytes + 1;
// A page record takes at least 20 bytes, which bounds the page and block counts read below.
const qint64 minPageBytes = 8 + 8 + 4;

// Pictures of one file (preview, pictures, backgrounds) share one budget of decoded pixels, so a
// small crafted file cannot make the loader hold gigabytes.
const qint64 filePixelBudget = CStorage::maxDecodedPixels;

// load turns NotReport and Newer into -1 and Damaged into -2; readHeader turns Newer into -3 and
// the others into -1.
enum class Head { Ok, NotReport, Newer, Damaged };

Head readHead(QDataStream& s, int& version)
{
    // The length prefix is read and ignored; the 27 bytes after it, closing zero included, must
    // match exactly. Data too short or different is not a report, while a matching magic with no
    // version after it is a damaged report.
    quint32 declaredLength = 0;
    s >> declaredLength;
    char bytes[magicBytes];
    if (!streamOk(s) || s.readRawData(bytes, magicBytes) != magicBytes
        || std::memcmp(bytes, reportMagic, magicBytes) != 0)
        return Head::NotReport;
    qint32 stored = 0;
    s >> stored;
    if (!streamOk(s))
        return Head::Damaged;
    // version is set even for a newer file: with fileVersion 262, a stored 263 gives Newer, 262 or
    // below gives Ok.
    version = stored;
    return stored > CReportPE::fileVersion ? Head::Newer : Head::Ok;
}

} // namespace

int CReportPE::save(QDataStream& s)
{
    // The layout is pinned first so that doubles and images go out exactly as load, which pins the
    // same layout, reads them.
    s.setVersion(QDataStream::Qt_4_8);
    if (sequences.isEmpty() || sequences.first()->pages.isEmpty())
        return -1;
    CREPage* first = sequences.first()->pages.first();
    // The first page's thumbnail is made with true only for the header, then made with false
    // again, the form loadBody gives every page.
    first->generateThumbnail(true);
    // The constant 1 after the name is read back by loadBody and readHeader and then ignored.
    s << reportMagic << qint32(fileVersion) << reportName << qint32(1) << *first->thumbnail;
    first->generateThumbnail(false);
    s << qint32(gridOn) << qint32(snapOn) << qint32(drawMode->boundaries ? 1 : 0) << gridStepX << gridStepY;

    // References store the position of their block in the block list.
    for (SPReport* sequence : qAsConst(sequences))
        for (CREPage* page : qAsConst(sequence->pages))
            for (CREPageItem* frame : qAsConst(page->items)) {
                // Each reference's imageNumber is overwritten with its block's position, the only
                // link stored: a reference to blocks[2] saves 2. A reference whose block is not in
                // the list keeps its old number.
                CREPageItem* content = frame->child;
                if (!content || content->type != CREPageItem::KIND_BLOCK)
                    continue;
                const int index = blocks.indexOf(content->block);
                if (index >= 0)
                    content->imageNumber = index;
            }

    s << qint32(blocks.size());
    for (const CREPage* block : qAsConst(blocks))
        block->save(s);
    s << qint32(sequences.size());
    for (const SPReport* sequence : qAsConst(sequences)) {
        s << qint32(sequence->pages.size());
        for (const CREPage* page : sequence->pages)
            page->save(s);
    }
    // Stream errors during writing show only here, as -1.
    return s.status() == QDataStream::Ok ? 0 : -1;
}

int CReportPE::load(QDataStream& s)
{
    s.setVersion(QDataStream::Qt_4_8);
    const LoadedDeviceScope sizeOnce(s.device());
    int version = 0;
    const Head head = readHead(s, version);
    // The document is replaced by a new report on any bad header, so it never keeps a half-read
    // state.
    if (head != Head::Ok) {
        newReport();
        return head == Head::Damaged ? -2 : -1;
    }
    // loadBody appends each block, sequence and page before reading it, so after a failure the
    // clear() inside newReport frees everything read so far.
    clear();
    if (loadBody(s, version) != 0) {
        newReport();
        return -2;
    }
    // A loaded report always opens at zoom 0.75, like a new one.
    zoom = 0.75;
    updateView();
    return 0;
}

int CReportPE::loadBody(QDataStream& s, int version)
{
    // Passed by pointer to every picture read, so the preview and all pictures of blocks and pages
    // draw on this one budget.
    qint64 budget = filePixelBudget;
    QString name;
    qint32 constant = 0;
    QImage preview;
    // Here name, constant and preview only move the stream past the header; the preview is thrown
    // away and the name is taken once the whole body has been read.
    s >> name >> constant;
    readImage(s, preview, CStorage::maxDecodedSide, &budget);

    // Files before version 257 hold no grid settings, and the document keeps the ones it had,
    // since clear() leaves them alone.
    if (version >= 257) {
        qint32 grid = 0;
        qint32 snap = 0;
        s >> grid >> snap;
        qint32 boundaries = 1;
        if (version >= 262)
            s >> boundaries;
        double stepX = 0;
        double stepY = 0;
        s >> stepX >> stepY;
        // Non-finite grid steps make the file damaged before any setting is changed.
        if (!streamOk(s) || !std::isfinite(stepX) || !std::isfinite(stepY))
            return -2;
        gridOn = grid;
        snapOn = snap;
        if (version >= 262)
            drawMode->boundaries = boundaries != 0;
        gridStepX = stepX;
        gridStepY = stepY;
    }

    if (version >= 258) {
        // Blocks exist from version 258 on; each gets a fresh key in reading order, "1", "2", "3"
        // ..., since clear() restarted the counter.
        const int count = readCount(s, minPageBytes);
        for (int i = 0; i < count && streamOk(s); ++i) {
            auto* block = new CREPage(style, collection);
            block->blockKey = newBlockKey();
            blocks.append(block);
            if (!block->load(s, version, &budget))
                return -2;
            // The block's thumbnail is made here, before the references that copy it are relinked.
            block->generateThumbnail(false);
        }
    }
    // Each sequence holds at least its 4-byte page count, which bounds how many sequences the
    // count may claim.
    const int sequenceCount = readCount(s, 4);
    for (int i = 0; i < sequenceCount && streamOk(s); ++i) {
        auto* sequence = new SPReport;
        sequences.append(sequence);
        const int pageCount = readCount(s, minPageBytes);
        for (int p = 0; p < pageCount && streamOk(s); ++p) {
            auto* page = new CREPage(style, collection);
            sequence->pages.append(page);
            if (!page->load(s, version, &budget))
                return -2;
        }
    }
    // A count or record cut short only stops the loops above; this check turns it into -2.
    if (!streamOk(s))
        return -2;

    // Block references point at their block again; an index outside the block list (only a
    // damaged file holds one) leaves the reference unlinked, and it draws nothing.
    for (SPReport* sequence : qAsConst(sequences))
        for (CREPage* page : qAsConst(sequence->pages)) {
            for (CREPageItem* frame : qAsConst(page->items)) {
                CREPageItem* content = frame->child;
                if (!content || content->type != CREPageItem::KIND_BLOCK)
                    continue;
                const int index = content->imageNumber;
                // With three blocks, a stored 2 links blocks.at(2) and gives the reference that
                // block's key; 3 or -1 leaves block and blockThumb null and fieldId as read.
                CREPage* block = index >= 0 && index < blocks.size() ? blocks.at(index) : nullptr;
                content->block = block;
                content->blockThumb = block ? block->thumbnail : nullptr;
                if (block)
                    content->fieldId = block->blockKey;
            }
            // Pages get their thumbnails only after their references are linked to blocks.
            page->generateThumbnail(false);
        }

    reportName = name;
    // A file without any page still loads with success, as a new report.
    if (sequences.isEmpty() || sequences.first()->pages.isEmpty()) {
        newReport();
        return 0;
    }
    currentPage = sequences.first()->pages.first();
    // In files before version 258 the first page gets the translated name "Pages".
    if (version < 258)
        currentPage->name = translated("Pages");
    return 0;
}

int CReportPE::readHeader(QDataStream& s, QString& name, QImage& preview, CAppSettings* settings)
{
    s.setVersion(QDataStream::Qt_4_8);
    const LoadedDeviceScope sizeOnce(s.device());
    int version = 0;
    const Head head = readHead(s, version);
    // Newer versions give -3; a wrong magic and a missing version both give -1.
    if (head != Head::Ok)
        return head == Head::Newer ? -3 : -1;
    QString storedName;
    qint32 constant = 0;
    QImage storedPreview;
    qint64 budget = filePixelBudget;
    s >> storedName >> constant;
    readImage(s, storedPreview, CStorage::maxDecodedSide, &budget);
    if (!streamOk(s))
        return -1;
    // name and preview change only once the whole header has read; a preview that reads as null
    // becomes the noImage picture.
    name = storedName;
    preview = storedPreview.isNull() ? CREPage::noImage(settings) : storedPreview;
    return 0;
}

QString CReportPE::newBlockKey()
{
    // Pre-increment: the first key after clear() is "1", and no key repeats until the next
    // clear().
    return QString::number(++m_blockKeys);
}
