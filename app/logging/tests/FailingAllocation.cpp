#include "FailingAllocation.h"

#include <dlfcn.h>

#include <cstdlib>
#include <new>

// The thread sanitizer's runtime brings its own operator new, linked into the program from a
// static library: a second definition cannot be linked there, and the failures are not made.
#if defined(__SANITIZE_THREAD__)
#define ORVA_THREAD_SANITIZER_RUNTIME 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORVA_THREAD_SANITIZER_RUNTIME 1
#endif
#endif

namespace
{
thread_local std::size_t t_failSize = 0;

#if defined(__SANITIZE_ADDRESS__)
#define ORVA_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVA_SANITIZED_ALLOCATOR 1
#endif
#endif

#ifdef ORVA_THREAD_SANITIZER_RUNTIME
#elif defined(ORVA_SANITIZED_ALLOCATOR)
// The sanitizer's allocator: its nothrow operator new is its own (it does not call the plain
// one this file replaces) and marks the block as made by new, as its operator delete expects.
// The sanitizer's runtime may be linked into the program itself, where the next definition of
// the plain operator new would be the C++ library's, which allocates with malloc.
void* AllocateAsTheProgramWould(std::size_t size)
{
    return ::operator new(size, std::nothrow);
}
#else
using AllocateFn = void* (*)(std::size_t);

// The operator new that this file replaces: the next definition after the test program's own.
void* AllocateAsTheProgramWould(std::size_t size)
{
    static const AllocateFn next = reinterpret_cast<AllocateFn>(::dlsym(RTLD_NEXT, "_Znwm"));
    if (!next)
        std::abort();
    return next(size);
}
#endif
} // namespace

namespace logtest
{
void FailNextAllocationOfSize(std::size_t size)
{
    t_failSize = size;
}

bool AllocationFailureSpent()
{
    return t_failSize == 0;
}

bool AllocationFailuresMade()
{
#ifdef ORVA_THREAD_SANITIZER_RUNTIME
    return false;
#else
    return true;
#endif
}
} // namespace logtest

#ifndef ORVA_THREAD_SANITIZER_RUNTIME
void* operator new(std::size_t size)
{
    if (t_failSize != 0 && size == t_failSize)
    {
        t_failSize = 0;
        throw std::bad_alloc();
    }
    if (void* block = AllocateAsTheProgramWould(size))
        return block;
    throw std::bad_alloc();
}
#endif
