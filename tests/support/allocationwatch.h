#pragma once

#include <QtGlobal>

namespace ZRTest {

// What the process allocates while a watch lives: under the sanitizers the largest single block
// any thread asks for (through the allocator's hook, which sees a block that is never touched);
// without them, how far the resident memory rises above where it stood (the kernel's high-water
// mark, reset when the watch starts). One watch at a time.
class AllocationWatch
{
public:
    AllocationWatch();
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    // In bytes.
    qint64 largest() const;

private:
    qint64 residentAtStart = 0;
};

// CPU time spent by the calling thread, in milliseconds: unlike the clock on the wall, it does not
// grow while other work has the machine.
qint64 threadCpuMilliseconds();

} // namespace ZRTest
