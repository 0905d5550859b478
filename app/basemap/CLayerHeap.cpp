/*
 * Hands out memory blocks for layer data, carving small ones from large chunks and taking big ones
 * singly from malloc. A header in front of each block names its heap, size class and mark, so a
 * block can be freed or checked from its address alone. Freed small blocks wait in a list per size
 * class for reuse. Reset drops all blocks at once but keeps the chunks for the next load, while
 * Release gives the chunks back too. AllocBlock draws on the heap chosen with SetCurrent, or on
 * process memory when there is none.
 */
#include "basemap/CLayerHeap.h"

#include "foundation/AppHelpers.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace
{
const uint32_t kFreed = 0; // the mark of a freed block; live blocks carry their heap's generation
const size_t kStep = 16;
const size_t kClasses = 257; // blocks up to 4096 bytes come from the chunks
CLayerHeap* g_current = nullptr;
} // namespace

struct CLayerHeap::Header
{
    CLayerHeap* heap; // null: a block of the process heap
    uint32_t sizeClass;
    uint32_t mark;
};
static_assert(sizeof(void*) > 8 || sizeof(CLayerHeap*) + 8 <= 16, "the header keeps blocks 16-byte aligned");

// Chunks start at 64 KB or more, so even the largest small block with its header fits into an
// empty one. The first size is kept for Release to return to.
CLayerHeap::CLayerHeap(size_t initialBytes)
    : m_FreeLists(kClasses, nullptr), m_nChunkSize(std::max<size_t>(initialBytes, 64 * 1024)),
      m_nFirstChunkSize(m_nChunkSize)
{
}

CLayerHeap::~CLayerHeap()
{
    // Without this, AllocBlock would go on using a destroyed heap.
    if (g_current == this)
        g_current = nullptr;
    for (auto& chunk : m_Chunks)
        std::free(chunk.first);
    for (Header* large : m_Large)
        std::free(large);
}

// Callers must forget every block handed out before. Free does not compare generations, so freeing
// an old block would list memory that Carve is about to hand out again.
void CLayerHeap::Reset()
{
    for (Header* large : m_Large)
        std::free(large);
    m_Large.clear();
    m_nLargeBytes = 0;
    // The listed blocks lie in chunks that are now carved afresh from the start; kept lists would
    // give the same memory out twice.
    std::fill(m_FreeLists.begin(), m_FreeLists.end(), nullptr);
    // Blocks handed out before are no longer live: the generation moves on (0 is never used).
    if (++m_nGeneration == kFreed)
        ++m_nGeneration;
    m_nChunk = 0;
    m_pNext = m_Chunks.empty() ? nullptr : m_Chunks[0].first;
    m_pEnd = m_Chunks.empty() ? nullptr : m_Chunks[0].first + m_Chunks[0].second;
    m_nLive = 0;
}

void CLayerHeap::Release()
{
    Reset();
    for (auto& chunk : m_Chunks)
        std::free(chunk.first);
    std::vector<std::pair<char*, size_t>>().swap(m_Chunks);
    std::unordered_set<Header*>().swap(m_Large);
    m_nChunk = 0;
    // Reset has just pointed these at the first chunk, which is now freed.
    m_pNext = m_pEnd = nullptr;
    m_nChunkSize = m_nFirstChunkSize;
}

size_t CLayerHeap::GetReservedBytes() const
{
    size_t bytes = m_nLargeBytes;
    for (const auto& chunk : m_Chunks)
        bytes += chunk.second;
    return bytes;
}

// When the current chunk is too short, its remaining bytes stay unused until Reset. If malloc
// fails the position is unchanged, so smaller requests may still succeed.
char* CLayerHeap::Carve(size_t bytes)
{
    while (m_pNext == nullptr || static_cast<size_t>(m_pEnd - m_pNext) < bytes)
    {
        // The next chunk kept from an earlier load, else a new one; chunks double up to 4 MB, so
        // a large layer needs few of them.
        if (m_pNext != nullptr && m_nChunk + 1 < m_Chunks.size())
        {
            ++m_nChunk;
        }
        else
        {
            char* chunk = static_cast<char*>(std::malloc(m_nChunkSize));
            if (!chunk)
                return nullptr;
            m_Chunks.emplace_back(chunk, m_nChunkSize);
            m_nChunk = m_Chunks.size() - 1;
            m_nChunkSize = std::min<size_t>(m_nChunkSize * 2, 4 * 1024 * 1024);
        }
        m_pNext = m_Chunks[m_nChunk].first;
        m_pEnd = m_pNext + m_Chunks[m_nChunk].second;
    }
    char* block = m_pNext;
    m_pNext += bytes;
    return block;
}

void* CLayerHeap::Alloc(size_t bytes)
{
    // Rounds up to steps of 16: 20 bytes give class 2, a block of 32.
    const size_t sizeClass = (bytes + kStep - 1) / kStep;
    Header* header;
    if (sizeClass < kClasses)
    {
        if (void* reused = m_FreeLists[sizeClass])
        {
            header = static_cast<Header*>(reused);
            // A free block stores the link to the next one in its own data area, just behind the
            // header.
            m_FreeLists[sizeClass] = *reinterpret_cast<void**>(header + 1);
        }
        else
        {
            header = reinterpret_cast<Header*>(Carve(sizeof(Header) + sizeClass * kStep));
            if (!header)
                return nullptr;
        }
    }
    else
    {
        header = static_cast<Header*>(std::malloc(sizeof(Header) + bytes));
        if (!header)
            return nullptr;
        m_Large.insert(header);
        // Counted from the size class, as Free must subtract the same amount and the header keeps
        // no byte count. A request of 5000 bytes is class 313 and counts as 5008 plus the header.
        m_nLargeBytes += sizeof(Header) + sizeClass * kStep;
    }
    header->heap = this;
    header->sizeClass = static_cast<uint32_t>(sizeClass);
    header->mark = m_nGeneration;
    ++m_nLive;
    return header + 1;
}

void CLayerHeap::Free(Header* header)
{
    header->mark = kFreed;
    --m_nLive;
    if (header->sizeClass < kClasses)
    {
        *reinterpret_cast<void**>(header + 1) = m_FreeLists[header->sizeClass];
        m_FreeLists[header->sizeClass] = header;
        return;
    }
    m_Large.erase(header);
    m_nLargeBytes -= sizeof(Header) + header->sizeClass * kStep;
    std::free(header);
}

// False for blocks of another heap, freed blocks and those from before the last Reset. The header
// is read, so the address must be the start of a block whose memory is still held.
bool CLayerHeap::IsLive(const void* block) const
{
    if (!block)
        return false;
    const Header* header = static_cast<const Header*>(block) - 1;
    return header->heap == this && header->mark == m_nGeneration;
}

void CLayerHeap::SetCurrent(CLayerHeap* heap)
{
    g_current = heap;
}

CLayerHeap* CLayerHeap::GetCurrent()
{
    return g_current;
}

void* CLayerHeap::AllocBlock(size_t bytes)
{
    if (g_current)
        return g_current->Alloc(bytes);
    // Without a layer heap: the process's local memory, behind the same header.
    auto* header = static_cast<Header*>(MemAlloc(sizeof(Header) + bytes));
    if (!header)
        return nullptr;
    header->heap = nullptr;
    header->sizeClass = 0;
    header->mark = 1;
    return header + 1;
}

void CLayerHeap::FreeBlock(void* block)
{
    if (!block)
        return;
    // The header decides where the block goes back to, so it may be freed after another heap has
    // become current.
    Header* header = static_cast<Header*>(block) - 1;
    if (header->heap)
        header->heap->Free(header);
    else
    {
        header->mark = kFreed;
        MemFree(header);
    }
}
