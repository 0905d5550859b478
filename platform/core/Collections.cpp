#include "core/Collections.h"

#include <cstdio>
#include <cstdlib>

void AfxCollectionFault(const char* what)
{
    std::fprintf(stderr, "collection misuse: %s\n", what);
    std::abort();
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
