// A stand-in for a device that runs out of memory: the next allocation of one exact size made by
// the calling thread throws std::bad_alloc, as operator new does when the heap is exhausted. Every
// other allocation goes to the allocator the program would use without this file (the address
// sanitizer's in a sanitized build), so new and delete stay paired.
#pragma once

#include <cstddef>

namespace logtest
{
// Arms a failure for the next allocation of exactly size bytes on this thread; 0 disarms.
void FailNextAllocationOfSize(std::size_t size);
// Whether the armed failure has happened (or nothing is armed).
bool AllocationFailureSpent();
// Whether this build makes the failures (the thread sanitizer's build cannot replace operator new).
bool AllocationFailuresMade();
} // namespace logtest
