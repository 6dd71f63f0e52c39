#include "hugepages.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <malloc.h>
#include <sys/mman.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#endif

// A sanitizer's allocator takes the place of the system's: its regions are left as they are.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define ZR_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZR_OWN_ALLOCATOR 1
#endif

namespace HugePages {

#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE) && defined(__GLIBC__) && !defined(ZR_OWN_ALLOCATOR)

namespace {

// The mapping holding `p`, from the process's own map, and whether it is anonymous writable memory
// of the allocator's (a named one, such as the main heap or a stack, is not).
bool mappingOf(uintptr_t p, uintptr_t* from, uintptr_t* to, bool* anonymous)
{
    FILE* maps = fopen("/proc/self/maps", "re");
    if (!maps)
        return false;
    char line[512];
    bool found = false;
    while (!found && fgets(line, sizeof line, maps)) {
        uintptr_t begin = 0;
        uintptr_t end = 0;
        char perms[5] = {};
        unsigned long long offset = 0;
        char device[16] = {};
        unsigned long long inode = 0;
        int pathAt = 0;
        if (sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %4s %llx %15s %llu %n", &begin, &end, perms, &offset, device,
                   &inode, &pathAt)
            < 6)
            continue;
        if (p < begin || p >= end)
            continue;
        found = true;
        *from = begin;
        *to = end;
        const bool named = pathAt > 0 && line[pathAt] != '\0' && line[pathAt] != '\n';
        *anonymous = strcmp(perms, "rw-p") == 0 && inode == 0 && !named;
    }
    fclose(maps);
    return found;
}

// MADV_COLLAPSE, which older system headers do not name.
constexpr int madviseCollapse = 25;

// The mapping this thread looked up last.
thread_local uintptr_t lookedFrom = 0;
thread_local uintptr_t lookedTo = 0;

std::mutex fillingMutex;
int filling = 0;

} // namespace

FillingHeaps::FillingHeaps()
{
    const std::lock_guard<std::mutex> lock(fillingMutex);
    if (filling++ == 0)
        mallopt(M_TOP_PAD, 64 << 20);
}

FillingHeaps::~FillingHeaps()
{
    const std::lock_guard<std::mutex> lock(fillingMutex);
    // The allocator's own default pad.
    if (--filling == 0)
        mallopt(M_TOP_PAD, 128 << 10);
}

void adviseHeapOf(const void* allocated)
{
    const uintptr_t p = reinterpret_cast<uintptr_t>(allocated);
    if (!p || (p >= lookedFrom && p < lookedTo))
        return;
    uintptr_t from = 0;
    uintptr_t to = 0;
    bool anonymous = false;
    if (!mappingOf(p, &from, &to, &anonymous))
        return;
    // Whatever it was, the mapping is not looked up again for this thread's next allocations.
    lookedFrom = from;
    lookedTo = to;
    // Only whole huge pages can be given; smaller mappings are left as they are.
    const uintptr_t huge = uintptr_t(2) << 20;
    if (!anonymous || to - from < huge)
        return;
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    // The huge page where the heap is being filled already has small pages, and would keep them:
    // it is made one huge page now (a system without this leaves it as it is).
    const uintptr_t block = p & ~(huge - 1);
    if (block >= from && block + huge <= to)
        madvise(reinterpret_cast<void*>(block), huge, madviseCollapse);
}

#else

FillingHeaps::FillingHeaps() = default;
FillingHeaps::~FillingHeaps() = default;
void adviseHeapOf(const void*) {}

#endif

} // namespace HugePages
