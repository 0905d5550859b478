// Private heaps: blocks know their heap, HeapDestroy frees everything, bad pointers are refused.
#include "core/Heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

// One block goes through its whole life here, so the steps depend on each other: the resize checks
// rely on the fill before it, and the second free is refused because the first one succeeded.
TEST(HeapTest, AllocateResizeAndFree)
{
    // The last argument is the maximum size. With 0 the heap may grow, so the 10 KiB is an initial
    // size and not a limit.
    HANDLE heap = HeapCreate(0, 10 * 1024, 0);
    ASSERT_NE(nullptr, heap);
    auto* p = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 100));
    ASSERT_NE(nullptr, p);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(0, p[i]);
    // A non-zero fill tells kept bytes from zeroed ones: after growing from 100 to 1000 bytes,
    // index 99 is the last old byte and index 100 the first new one.
    std::memset(p, 7, 100);
    EXPECT_EQ(100u, HeapSize(heap, 0, p));
    auto* q = static_cast<unsigned char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 1000));
    ASSERT_NE(nullptr, q);
    EXPECT_EQ(7, q[99]);  // content kept
    EXPECT_EQ(0, q[100]); // grown part zeroed
    // The resize may have moved the block, so from here on the test goes through q and leaves p
    // alone.
    EXPECT_EQ(1000u, HeapSize(heap, 0, q));
    EXPECT_TRUE(HeapValidate(heap, 0, q));
    EXPECT_TRUE(HeapFree(heap, 0, q));
    EXPECT_FALSE(HeapFree(heap, 0, q)); // freed twice: refused
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_TRUE(HeapFree(heap, 0, nullptr));
    EXPECT_NE(nullptr, HeapAlloc(heap, 0, 0)); // a zero-size block is a real block
    EXPECT_TRUE(HeapDestroy(heap));
}

TEST(HeapTest, BlocksRememberTheirHeap)
{
    HANDLE a = HeapCreate(0, 0, 0);
    HANDLE b = HeapCreate(0, 0, 0);
    void* pa = HeapAlloc(a, 0, 64);
    void* pb = HeapAlloc(b, 0, 32);
    void* local = LocalAlloc(LPTR, 16);
    // Sizes and frees through the other heap's handle act on the block's own heap.
    EXPECT_EQ(64u, HeapSize(b, 0, pa));
    // Unlike the size and free calls, validation answers for the handle it is given, so a live
    // block of heap a fails against heap b.
    EXPECT_FALSE(HeapValidate(b, 0, pa));
    EXPECT_TRUE(HeapFree(b, 0, pa));
    EXPECT_FALSE(HeapValidate(a, 0, pa));
    EXPECT_TRUE(HeapFree(a, 0, local)); // a local block freed through a private heap
    EXPECT_EQ(nullptr, LocalFree(pb));  // and a private block through LocalFree
    // Pointers that no heap made are refused, never freed.
    int onStack = 0;
    EXPECT_FALSE(HeapFree(a, 0, &onStack));
    // LocalFree returns null on success and its argument on failure, so getting the address back
    // means it was refused.
    EXPECT_EQ(&onStack, LocalFree(&onStack));
    // Failure is reported as -1 because 0 is the true size of a zero-size block.
    EXPECT_EQ(static_cast<SIZE_T>(-1), HeapSize(a, 0, &onStack));
    EXPECT_TRUE(HeapDestroy(a));
    EXPECT_TRUE(HeapDestroy(b));
}

TEST(HeapTest, DestroyFreesEveryBlockAndInvalidatesTheHandle)
{
    HANDLE heap = HeapCreate(0, 0, 0);
    std::vector<void*> blocks;
    for (int i = 0; i < 100; ++i)
        blocks.push_back(HeapAlloc(heap, 0, static_cast<SIZE_T>(i + 1) * 8));
    EXPECT_TRUE(HeapDestroy(heap));                         // LeakSanitizer would report blocks left behind
    // A free works through another heap's handle, as the test above shows, so a refusal here means
    // the block itself is no longer known.
    EXPECT_FALSE(HeapFree(GetProcessHeap(), 0, blocks[3])); // gone with the heap
    EXPECT_EQ(nullptr, HeapAlloc(heap, 0, 8));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    EXPECT_FALSE(HeapDestroy(heap));
    EXPECT_FALSE(HeapDestroy(GetProcessHeap()));
    EXPECT_FALSE(HeapDestroy(nullptr));
}

// The limit is traced in requested bytes: 600 + 500 = 1100 is over 1000, and so is a resize to
// 1001. After the shrink to 100, a block of 900 brings the total to exactly 1000 and still fits.
TEST(HeapTest, MaximumSizeLimitsTheHeap)
{
    HANDLE heap = HeapCreate(0, 0, 1000);
    void* p = HeapAlloc(heap, 0, 600);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(nullptr, HeapAlloc(heap, 0, 500));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
    EXPECT_EQ(nullptr, HeapReAlloc(heap, 0, p, 1001));
    EXPECT_EQ(600u, HeapSize(heap, 0, p)); // the old block is still valid
    // 700 bytes would be within the limit, but growing in place is refused; shrinking in place
    // succeeds and keeps the address.
    EXPECT_EQ(nullptr, HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, p, 700));
    EXPECT_EQ(p, HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, p, 100));
    EXPECT_NE(nullptr, HeapAlloc(heap, 0, 900));
    // Added to the 1000 bytes in use, the largest SIZE_T would wrap round to 999 and look as if it
    // fitted, so the limit check has to withstand overflow.
    EXPECT_EQ(nullptr, HeapAlloc(heap, 0, ~static_cast<SIZE_T>(0)));
    HeapDestroy(heap);
}

TEST(HeapTest, ConcurrentUse)
{
    HANDLE heap = HeapCreate(0, 0, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [heap]
            {
                for (int i = 0; i < 2000; ++i)
                {
                    void* p = HeapAlloc(heap, 0, 24);
                    void* l = LocalAlloc(LMEM_FIXED, 24);
                    HeapFree(heap, 0, p);
                    LocalFree(l);
                }
            });
    // Every thread must be joined before the heap is destroyed, as they all allocate from it.
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(HeapDestroy(heap));
}

TEST(HeapTest, LocalMemory)
{
    auto* p = static_cast<char*>(LocalAlloc(LPTR, 16));
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0, p[15]);
    EXPECT_EQ(16u, LocalSize(p));
    EXPECT_EQ(p, LocalLock(p));
    // Four bytes include the terminator, which the string comparison after the resize depends on.
    std::memcpy(p, "abc", 4);
    p = static_cast<char*>(LocalReAlloc(p, 4000, LMEM_MOVEABLE));
    ASSERT_NE(nullptr, p);
    EXPECT_STREQ("abc", p);
    EXPECT_EQ(4000u, LocalSize(p));
    EXPECT_EQ(nullptr, LocalFree(p));
    EXPECT_EQ(nullptr, LocalFree(nullptr));
}

TEST(HeapTest, SystemFigures)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    EXPECT_GE(info.dwPageSize, 1024u);
    // For example, 4096 & 4095 is 0, while 5000 & 4999 is not.
    EXPECT_EQ(0u, info.dwPageSize & (info.dwPageSize - 1)); // a power of two
    EXPECT_GE(info.dwNumberOfProcessors, 1u);

    MEMORYSTATUS status;
    GlobalMemoryStatus(&status);
    EXPECT_EQ(sizeof status, status.dwLength);
    EXPECT_GT(status.dwTotalPhys, 0u);
    EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
    EXPECT_LE(status.dwMemoryLoad, 100u);
}
