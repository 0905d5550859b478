// The private heap of a vector layer: an arena of large chunks from which the layer's elements,
// vertices and vertex storage are cut. Every block carries its heap in a small header, so deleting
// an element returns its memory to the heap it came from whatever heap is current then; freed
// blocks are kept on per-size free lists for reuse; destroying the heap drops every block at once.
// Elements are made and freed on the user-interface thread only: the heap takes no lock.
#pragma once

#include "core/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

class CLayerHeap
{
public:
    CLayerHeap(size_t initialBytes);
    CLayerHeap(const CLayerHeap&) = delete;
    CLayerHeap& operator=(const CLayerHeap&) = delete;
    ~CLayerHeap();

    void* Alloc(size_t bytes);
    // Drops every block at once; the chunks stay for the next load.
    void Reset();
    // Drops every block and gives every chunk back to the system (a layer unloaded).
    void Release();
    // The bytes the heap holds from the system: its chunks and its large blocks.
    size_t GetReservedBytes() const;
    // Whether the block is a live block of this heap.
    bool IsLive(const void* block) const;
    size_t GetLiveBlocks() const { return m_nLive; }

    // The heap as the layer's heap handle, and back.
    HANDLE GetHandle() { return static_cast<HANDLE>(this); }
    static CLayerHeap* FromHandle(HANDLE handle) { return static_cast<CLayerHeap*>(handle); }

    // Blocks of basemap objects: from the current layer heap, or from the process heap when none
    // is current. Free returns a block to the heap it came from.
    static void SetCurrent(CLayerHeap* heap);
    static CLayerHeap* GetCurrent();
    static void* AllocBlock(size_t bytes);
    static void FreeBlock(void* block);

private:
    struct Header;
    void Free(Header* header);
    char* Carve(size_t bytes);

    std::vector<std::pair<char*, size_t>> m_Chunks; // chunk and its size
    size_t m_nChunk = 0;                            // the chunk being carved
    std::vector<void*> m_FreeLists;                 // by size class (16-byte steps)
    std::unordered_set<Header*> m_Large;            // blocks too large for the size classes
    char* m_pNext = nullptr;
    char* m_pEnd = nullptr;
    size_t m_nChunkSize;
    size_t m_nFirstChunkSize;
    size_t m_nLargeBytes = 0;
    size_t m_nLive = 0;
    uint32_t m_nGeneration = 1;
};
