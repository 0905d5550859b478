// The checks of the pooled blocks (ORVA_BLOCK_CHECKS): the faults the address sanitizer cannot
// see in the blocks the pools keep stop the program with a message naming them.
#include "core/BlockPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>

namespace
{
class BlockChecks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!BlockPool::kCheckBlocks)
            GTEST_SKIP() << "the pooled blocks are checked only when built with -DORVA_BLOCK_CHECKS=ON "
                            "(the ThreadSanitizer build does), and never kept under the address sanitizer";
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

struct Misuse
{
    const char* what;
    void (*run)();
    const char* message;
};

// Each misuse of a block of 40 bytes (three size classes with its header and canary).
const Misuse kMisuses[] = {
    {"write after it was given back",
     []
     {
         auto* p = static_cast<unsigned char*>(BlockPool::Take(40));
         BlockPool::Give(p, 40);
         p[20] = 1;
         BlockPool::Take(40); // the same block comes back first
     },
     "was written at byte 20 after it was given back"},
    {"write one byte past its end",
     []
     {
         auto* p = static_cast<unsigned char*>(BlockPool::Take(40));
         std::memset(p, 0, 41);
         BlockPool::Give(p, 40);
     },
     "was written past its end"},
    {"given back twice",
     []
     {
         void* p = BlockPool::Take(40);
         BlockPool::Give(p, 40);
         BlockPool::Give(p, 40);
     },
     "was given back twice"},
    {"given back with another size",
     []
     {
         void* p = BlockPool::Take(40);
         BlockPool::Give(p, 48);
     },
     "was taken for 40 bytes but given back as 48"},
    {"released twice",
     []
     {
         void* p = BlockPool::Take(40);
         BlockPool::Release(p, BlockPool::SizeClass(40));
         BlockPool::Release(p, BlockPool::SizeClass(40));
     },
     "was given back twice"},
    {"a block the pool never gave",
     []
     {
         alignas(16) static unsigned char other[64] = {};
         BlockPool::Give(other + 16, 40);
     },
     "was not taken from the block pool"},
};
} // namespace

TEST_F(BlockChecks, EachMisuseStopsTheProgramWithItsName)
{
    for (const Misuse& m : kMisuses)
    {
        SCOPED_TRACE(m.what);
        EXPECT_DEATH(m.run(), m.message);
    }
}

// Sound use passes the checks: blocks of every size class, written to their last byte, given back
// and taken again, also by another thread and after a thread ended.
TEST_F(BlockChecks, SoundUsePassesTheChecks)
{
    const auto round = [](unsigned char fill)
    {
        std::vector<std::pair<unsigned char*, std::size_t>> blocks;
        for (std::size_t size = 1; size <= 1200; size += 7)
        {
            auto* p = static_cast<unsigned char*>(BlockPool::Take(size));
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
            std::memset(p, fill, size);
            blocks.emplace_back(p, size);
        }
        for (auto& [p, size] : blocks)
        {
            for (std::size_t i = 0; i < size; ++i)
                ASSERT_EQ(p[i], fill);
            BlockPool::Give(p, size);
        }
    };
    round(1);
    round(2);
    std::thread([&] { round(3); }).join();
    round(4);
}
