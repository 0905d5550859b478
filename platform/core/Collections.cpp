#include "core/Collections.h"

#include <cstdio>
#include <cstdlib>

void AfxCollectionFault(const char* what)
{
    std::fprintf(stderr, "collection misuse: %s\n", what);
    std::abort();
}

namespace
{
// Kept node memory, per thread, by size in steps of 16 bytes up to 128 bytes. Under the address
// sanitizer every node gets fresh memory, so that a use after free is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepNodes = false;
#else
constexpr bool kKeepNodes = true;
#endif
constexpr std::size_t kNodeStep = 16;
constexpr std::size_t kNodeClasses = 9; // 16 .. 128 bytes
constexpr std::size_t kKeptNodeBytes = std::size_t(128) << 20;

struct FreeNode
{
    FreeNode* next;
};

// Trivially destructible, so that it stays usable while the thread's other objects (lists among
// them) are destroyed; "closed" turns keeping off once the memory was given back.
struct KeptNodes
{
    FreeNode* head[kNodeClasses];
    std::size_t bytes;
    bool closed;
};
// Reached at a fixed offset from the thread pointer instead of through a call per access: the
// library is loaded with the program, and the variable is small.
thread_local KeptNodes t_nodes __attribute__((tls_model("initial-exec")));

struct KeptNodesRelease
{
    ~KeptNodesRelease()
    {
        t_nodes.closed = true;
        for (FreeNode*& head : t_nodes.head)
            while (FreeNode* n = head)
            {
                head = n->next;
                ::operator delete(n);
            }
        t_nodes.bytes = 0;
    }
};
thread_local KeptNodesRelease t_nodesRelease;

std::size_t NodeClass(std::size_t size)
{
    return (size + kNodeStep - 1) / kNodeStep;
}
} // namespace

void* AfxListNodeAlloc(std::size_t size)
{
    const std::size_t c = NodeClass(size);
    if (!kKeepNodes || c >= kNodeClasses)
        return ::operator new(size);
    if (FreeNode* n = t_nodes.head[c])
    {
        t_nodes.head[c] = n->next;
        t_nodes.bytes -= c * kNodeStep;
        return n;
    }
    return ::operator new(c* kNodeStep);
}

void AfxListNodeFree(void* p, std::size_t size) noexcept
{
    if (!p)
        return;
    const std::size_t c = NodeClass(size);
    if (!kKeepNodes || c >= kNodeClasses || t_nodes.closed || t_nodes.bytes + c * kNodeStep > kKeptNodeBytes)
    {
        ::operator delete(p);
        return;
    }
    if (!t_nodes.head[c])
        (void)&t_nodesRelease; // gives the kept memory back when the thread ends
    auto* n = static_cast<FreeNode*>(p);
    n->next = t_nodes.head[c];
    t_nodes.head[c] = n;
    t_nodes.bytes += c * kNodeStep;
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
