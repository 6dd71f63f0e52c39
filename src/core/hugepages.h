#pragma once

// Huge pages for the memory threads fill with many small objects at once (the items of a
// collection being read): in a virtual machine the first touch of every 4 KB page is a fault of
// several microseconds, which made up most of the time a large collection took to read.
namespace HugePages {

// While one lives, the allocator makes each new heap usable whole when it makes it (a thread's
// heap is reserved 64 MB at a time) and grows the main heap by as much, rather than a page at a
// time: a huge page then fits where the heap is being filled. Untouched room costs nothing; once
// the last one goes, freed memory is handed back as before.
class FillingHeaps
{
public:
    FillingHeaps();
    ~FillingHeaps();
    FillingHeaps(const FillingHeaps&) = delete;
    FillingHeaps& operator=(const FillingHeaps&) = delete;
};

// Asks the system to back the heap holding `allocated` (memory this thread just got from the
// allocator) with huge pages where it offers them. Cheap when that heap was advised before.
void adviseHeapOf(const void* allocated);

} // namespace HugePages
