#pragma once

#include "reportpe.h"

#include <QList>
#include <QVector>

class CREPage;
class CREPageItem;

// The one layout of a report over a run of records, shared by printing, card pictures and the
// cards view. It walks the page sequences in order and the pages of each in order:
// - a page's own record is the next unused record, taken when the page shows record content;
// - block references whose block shows record content are record slots: in ascending block
//   order (equal orders keep their drawing order) each takes the next record, and a slot left
//   without one is not drawn (image number -1);
// - a block reference whose block shows no record content is drawn with the run's first record;
// - a page is output again, up to its repeat count (0: practically unbounded), as long as its
//   last output took a record; a page that takes none is output once; a negative count skips it;
// - output ends as soon as every record is used.
// The walker changes nothing; apply() hands one output page's records to the document.
class CReportWalk
{
public:
    struct SBlockSlot {
        CREPageItem* reference = nullptr; // the block reference (content item of kind 8)
        int stripRecordIndex = -1;
        int stripPageNumber = 0;
        int imageNumber = 0; // 0 draw, -1 no record left
    };

    struct SOutputPage {
        CREPage* page = nullptr;
        int recordIndex = -1;
        int pageNumber = 0; // from 1, counting output pages across all sequences
        bool needsRecord = false;
        QVector<SBlockSlot> blocks; // in the page's drawing order
        int cursor = 0;             // records of the run used after this page

        // Sets the page's record index and page number and the block references' records.
        void apply() const;
    };

    CReportWalk(const QVector<CReportPE::SPReport*>& sequences, const QList<int>& records);

    // The next output page; false when the output is complete.
    bool next(SOutputPage& out);
    // Ends the output after the page last returned, as a cancelled print does.
    void stop();

    static constexpr int unboundedRepeat = 1000000;

private:
    bool advancePage();

    QVector<CReportPE::SPReport*> m_sequences;
    QList<int> m_records;
    int m_sequence = 0;
    int m_page = -1;
    int m_repeatsLeft = 0;
    int m_cursor = 0;
    int m_pageNumber = 1;
};
