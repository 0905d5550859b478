// The owner record of what a worker's passes read, the pause that takes it back, the checkpoints
// where a test holds a pass, and the check that stops a test build when another thread uses an
// object the worker holds.
#include "core/PassOwner.h"
#include "core/Thread.h"

#include "TestTiming.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace coretest;

namespace
{
// A worker's keeper as a pause sees it: the stops and resumes it was asked for, in order.
struct Keeper
{
    std::vector<std::string>& log;
    CPassOwner owner;
    Keeper(std::vector<std::string>& l, const char* name, unsigned kind) : log(l), owner(name, kind)
    {
        owner.Enlist([this] { log.push_back(std::string("stop ") + owner.GetName()); },
                     [this] { log.push_back(std::string("resume ") + owner.GetName()); });
    }
};
} // namespace

// Only the outermost pause of a kind stops its workers and only its end lets them go on; a pause
// of one kind leaves the other kind's workers alone; a retired worker is not reached.
TEST(PassPause, StopsAndResumesTheWorkersOfItsKindsOnce)
{
    std::vector<std::string> log;
    Keeper drawing(log, "drawing", kBasemapPasses), images(log, "images", kImagePasses);
    {
        CPassPause outer(kBasemapPasses);
        EXPECT_TRUE(CPassPause::IsPaused(kBasemapPasses));
        EXPECT_FALSE(CPassPause::IsPaused(kImagePasses));
        {
            CPassPause inner;
            EXPECT_TRUE(CPassPause::IsPaused(kImagePasses));
        }
        EXPECT_TRUE(CPassPause::IsPaused(kBasemapPasses)) << "the outer pause still lives";
    }
    EXPECT_FALSE(CPassPause::IsPaused(kBasemapPasses));
    EXPECT_EQ(log,
              (std::vector<std::string>{"stop drawing", "stop images", "resume images", "resume drawing"}));

    log.clear();
    images.owner.Retire();
    {
        CPassPause all;
    }
    EXPECT_EQ(log, (std::vector<std::string>{"stop drawing", "resume drawing"}));
}

// The objects are the worker's from Hand to TakeBack: the worker's thread may use them, any
// other thread may not; before and after, every thread may.
TEST(PassOwner, OwnedByTheWorkerFromHandToTakeBack)
{
    CPassOwner owner("drawing", kBasemapPasses);
    std::atomic<bool> workerSees{true};
    std::atomic<bool> handed{false}, checked{false}, done{false};
    std::thread worker(
        [&]
        {
            // The keeper hands the objects to this thread.
            owner.Hand(::GetCurrentThreadId());
            handed = true;
            ASSERT_TRUE(WaitUntil([&] { return checked.load(); }));
            workerSees = owner.IsOwnedElsewhere();
            done = true;
        });
    ASSERT_TRUE(WaitUntil([&] { return handed.load(); }));
    EXPECT_TRUE(owner.IsOwnedElsewhere());
    checked = true;
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_FALSE(workerSees.load()) << "the worker's own thread may use them";
    owner.TakeBack();
    EXPECT_FALSE(owner.IsOwnedElsewhere());
    EXPECT_EQ(owner.GetWorkerThread(), 0u);
}

// A held pass waits at the checkpoint it was held at (the keeper's thread passing the same point
// never waits), until the test releases it or a stop is on its way; a hold holds one pass once.
TEST(PassOwner, AHeldPassWaitsUntilReleasedOrStopped)
{
    CPassOwner owner("images", kImagePasses);
    std::atomic<int> passed{0};
    auto pass = [&]
    {
        owner.Checkpoint(kPassMiddle);
        owner.Checkpoint(kPassEnd);
        ++passed;
    };
    for (bool byStop : {false, true})
    {
        SCOPED_TRACE(byStop ? "let go by a stop" : "released");
        passed = 0;
        std::atomic<bool> handed{false};
        std::thread worker(
            [&]
            {
                owner.Hand(::GetCurrentThreadId());
                handed = true;
                while (owner.GetWorkerThread() != 0 && passed.load() == 0)
                    std::this_thread::yield();
                pass();
                pass();
            });
        ASSERT_TRUE(WaitUntil([&] { return handed.load(); }));
        owner.HoldAt(kPassEnd);
        pass();
        EXPECT_EQ(passed.load(), 1) << "the keeper's pass is never held";
        ASSERT_TRUE(WaitUntil([&] { return owner.IsHeld(); }));
        EXPECT_EQ(passed.load(), 1);
        if (byStop)
            owner.StopComing();
        else
            owner.Release();
        worker.join();
        EXPECT_FALSE(owner.IsHeld());
        EXPECT_EQ(passed.load(), 3) << "the worker's second pass was not held";
        owner.TakeBack();
    }
}

// In a test build a use of a held object by another thread stops the program with a message
// naming the object and the worker.
TEST(PassOwner, AUseByAnotherThreadStopsATestBuild)
{
    if (!g_PassChecks)
        GTEST_SKIP() << "the owner rule is checked in builds with ORVA_PASS_CHECKS (every build but the "
                        "optimised ones)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CPassOwner owner("image drawing", kImagePasses);
    std::thread worker([&] { owner.Hand(::GetCurrentThreadId()); });
    worker.join();
    EXPECT_DEATH(
        CheckPassUse(&owner, "a test's image"),
        "Pass owner rule broken: a test's image used by thread [0-9]+ while the image drawing thread");
    owner.Enlist([] {}, [] {});
    EXPECT_DEATH(CheckPassUse(kImagePasses, "the settings"), "the settings used by thread");
    owner.TakeBack();
    CheckPassUse(&owner, "a test's image");
    CheckPassUse(kAllPasses, "the settings");
}
