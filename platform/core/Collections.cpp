#include "core/Collections.h"

#include "core/BlockPool.h"

#include <cstdio>
#include <cstdlib>

void AfxCollectionFault(const char* what)
{
    std::fprintf(stderr, "collection misuse: %s\n", what);
    std::abort();
}

// Nodes share the blocks of core/BlockPool.h: kept by the thread that frees them for the next node
// of their size, new ones carved from huge-page chunks.
void* AfxListNodeAlloc(std::size_t size)
{
    return BlockPool::Take(size);
}

void AfxListNodeFree(void* p, std::size_t size) noexcept
{
    BlockPool::Give(p, size);
}

UINT HashKey(LPCTSTR key)
{
    // FNV-1a over the characters; a null key hashes as the empty string (it compares equal to it).
    unsigned long long h = 1469598103934665603ULL;
    if (key)
        for (; *key; ++key)
        {
            h ^= static_cast<unsigned long long>(static_cast<std::uint32_t>(*key));
            h *= 1099511628211ULL;
        }
    return static_cast<UINT>(h ^ (h >> 32));
}
