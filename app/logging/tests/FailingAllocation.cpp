#include "FailingAllocation.h"

#include <dlfcn.h>

#include <cstdlib>
#include <new>

namespace
{
thread_local std::size_t t_failSize = 0;

using AllocateFn = void* (*)(std::size_t);

// The operator new that this file replaces: the next definition after the test program's own.
AllocateFn NextOperatorNew()
{
    static const AllocateFn next = reinterpret_cast<AllocateFn>(::dlsym(RTLD_NEXT, "_Znwm"));
    if (!next)
        std::abort();
    return next;
}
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
} // namespace logtest

void* operator new(std::size_t size)
{
    if (t_failSize != 0 && size == t_failSize)
    {
        t_failSize = 0;
        throw std::bad_alloc();
    }
    return NextOperatorNew()(size);
}
