#pragma once
// Calls that wait for the disk: fsync, and the start of a range's writeback.
//
// On a machine whose processors other programs keep busy, a thread that sleeps while the
// disk works gives its processor up; when it wakes, another program's thread has been moved
// there and the two share that processor for the rest of the command (the scheduler moves
// nothing back while every processor has work). So while no processor is free
// (ProcessorsAllBusy), fsync is called on a helper thread and the caller waits for it on
// its own processor, giving it up only if the disk takes longer than a quarter of a
// second. With a processor free, it is called on the calling thread.
//
// Each returns what the system call returns, with errno set on the calling thread as the
// call set it: a drop-in for ::fsync and ::sync_file_range.
#include <sys/types.h>

namespace os {

int Fsync(int fd) noexcept;
// sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE): only starts the writeback,
// so that the fsync committing a large file waits only for what came after; errors are
// left to that fsync. An empty range starts nothing.
// Nobody waits for it: the helper starts it on a descriptor of its own and this returns 0
// at once (the sync that follows writes what it did not); with a budget of one, or with
// several writebacks already waiting for the helper, it is started on the calling thread.
int StartWriteback(int fd, off_t offset, off_t length) noexcept;

// The calls made on the helper thread since the start (tests).
unsigned long DiskWaitsHandedOverForTesting() noexcept;
// Holds the helper's calls back while true, as a disk slower than the program would (tests;
// a sync handed over meanwhile waits until it is let go).
void PauseDiskHelperForTesting(bool paused) noexcept;

}  // namespace os
