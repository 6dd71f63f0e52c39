/*
 * Measures the memory taken while an AllocationWatch lives, by one of two means chosen in its
 * constructor. Under AddressSanitizer the allocator hook records the largest size requested while
 * the shared flag watching is set. Otherwise the constructor resets the kernel's resident
 * high-water mark and stores the current resident size, and largest() reports how far VmHWM rose
 * above it. The two atomics are file-wide, so the constructor clears largestBlock and the
 * destructor stops the recording.
 */
#include "allocationwatch.h"

#include <QFile>

#include <atomic>
#include <ctime>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZR_ALLOCATOR_HOOKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZR_ALLOCATOR_HOOKS 1
#endif

#ifdef ZR_ALLOCATOR_HOOKS
#include <sanitizer/allocator_interface.h>
#endif

namespace ZRTest {

namespace {

std::atomic<bool> watching {false};
std::atomic<qint64> largestBlock {0};

#ifdef ZR_ALLOCATOR_HOOKS
void onAllocation(const volatile void*, size_t size)
{
    if (!watching.load(std::memory_order_relaxed))
        return;
    qint64 seen = largestBlock.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads seen with the current maximum, so a smaller size
    // from another thread never overwrites a larger one; the loop ends once size is no longer
    // above it.
    while (qint64(size) > seen && !largestBlock.compare_exchange_weak(seen, qint64(size)))
        ;
}

void onFree(const volatile void*)
{
}

bool hooksInstalled()
{
    // The static makes the installation happen once per process, and any nonzero return counts as
    // installed.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(onAllocation, onFree) != 0;
    return installed;
}
#endif

// A line of /proc/self/status in bytes ("VmHWM", "VmRSS").
qint64 statusBytes(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

} // namespace

AllocationWatch::AllocationWatch()
{
    largestBlock = 0;
#ifdef ZR_ALLOCATOR_HOOKS
    if (hooksInstalled()) {
        watching = true;
        return;
    }
#endif
    // Writing 5 sets the high-water mark back to what is resident now.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
    residentAtStart = statusBytes("VmRSS");
}

AllocationWatch::~AllocationWatch()
{
    watching = false;
}

qint64 AllocationWatch::largest() const
{
    if (watching)
        return largestBlock.load();
    // Clamped at zero because a failed read of VmHWM returns 0.
    return qMax<qint64>(0, statusBytes("VmHWM") - residentAtStart);
}

qint64 threadCpuMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Whole milliseconds only: 2 s and 345678901 ns give 2345.
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace ZRTest
