/*
 * Walks the report's sequences and pages and deals out the run's records. advancePage moves past
 * null sequences, null pages and pages with a negative repeat count. next builds one output page
 * at that position and takes records through a cursor; the cursor, the remaining repeats and the
 * running page number are kept between calls, so pages come strictly one after another. apply()
 * copies one output page into the document.
 */
#include "reportwalk.h"

#include "repage.h"
#include "repageitem.h"

#include <algorithm>

void CReportWalk::SOutputPage::apply() const
{
    page->recordIndex = recordIndex;
    page->pageNumber = pageNumber;
    for (const SBlockSlot& slot : blocks) {
        slot.reference->stripRecordIndex = slot.stripRecordIndex;
        slot.reference->stripPageNumber = slot.stripPageNumber;
        slot.reference->imageNumber = slot.imageNumber;
    }
}

CReportWalk::CReportWalk(const QVector<CReportPE::SPReport*>& sequences, const QList<int>& records)
    : m_sequences(sequences), m_records(records)
{
}

void CReportWalk::stop()
{
    m_cursor = m_records.size();
}

// Moves to the next page that is output at all; false after the last page of the last sequence.
bool CReportWalk::advancePage()
{
    for (;;) {
        if (m_sequence >= m_sequences.size())
            return false;
        const CReportPE::SPReport* sequence = m_sequences.at(m_sequence);
        // A null sequence is left at once; otherwise the page position steps on, and past the last
        // page the walk moves to the next sequence.
        if (!sequence || ++m_page >= sequence->pages.size()) {
            ++m_sequence;
            m_page = -1;
            continue;
        }
        const CREPage* page = sequence->pages.at(m_page);
        if (!page || page->repeatCount < 0)
            continue;
        // A repeat count of 0 allows 1000000 outputs, which in practice end only when the records
        // run out.
        m_repeatsLeft = page->repeatCount == 0 ? unboundedRepeat : page->repeatCount;
        return true;
    }
}

bool CReportWalk::next(SOutputPage& out)
{
    const int n = m_records.size();
    if (m_cursor >= n)
        return false;
    if (m_repeatsLeft <= 0 && !advancePage())
        return false;

    CREPage* page = m_sequences.at(m_sequence)->pages.at(m_page);
    const int start = m_cursor;
    out = SOutputPage();
    out.page = page;
    out.recordIndex = m_records.at(start);
    out.pageNumber = m_pageNumber;
    out.needsRecord = page->needsRecord();

    QVector<int> recordSlots; // positions in out.blocks
    for (CREPageItem* frame : qAsConst(page->items)) {
        CREPageItem* content = frame ? frame->child : nullptr;
        if (!content || content->type != CREPageItem::KIND_BLOCK)
            continue;
        SBlockSlot slot;
        slot.reference = content;
        slot.stripPageNumber = m_pageNumber;
        // A block without record content, or a reference without a block, gets the run's first
        // record and takes nothing from the cursor.
        if (!content->block || !content->block->needsRecord()) {
            slot.stripRecordIndex = m_records.at(0);
            slot.imageNumber = 0;
        } else {
            recordSlots.append(out.blocks.size());
        }
        out.blocks.append(slot);
    }
    // Record slots are served by block order, not drawing order: with orders 3, 1, 1 the second
    // and third references take records before the first.
    std::stable_sort(recordSlots.begin(), recordSlots.end(), [&](int a, int b) {
        return out.blocks.at(a).reference->blockOrder < out.blocks.at(b).reference->blockOrder;
    });

    // Example: records 7, 9, 11 on a page with two record slots give the page 7 and the slots 9
    // and 11, leaving the cursor at 3.
    m_cursor = out.needsRecord ? start + 1 : start;
    for (int index : qAsConst(recordSlots)) {
        SBlockSlot& slot = out.blocks[index];
        if (m_cursor < n) {
            slot.stripRecordIndex = m_records.at(m_cursor++);
            slot.imageNumber = 0;
        } else {
            // A slot left without a record still holds a valid record index but is not drawn.
            slot.stripRecordIndex = m_records.at(0);
            slot.imageNumber = -1;
        }
    }

    ++m_pageNumber;
    --m_repeatsLeft;
    // A page that took no record is output once per visit.
    if (m_cursor == start)
        m_repeatsLeft = 0;
    out.cursor = m_cursor;
    return true;
}
