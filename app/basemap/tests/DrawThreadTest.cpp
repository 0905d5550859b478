// The basemap's drawing thread: progress and completion messages, a draw request that abandons a
// pass, a stop within one element, retargeting, hint 3, reloads, removals and edits while a pass
// runs, random stop/restart timings, and the published picture against a single-threaded draw.
#include "BasemapObjectUtil.h"

#include "core/PassOwner.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <random>

using namespace bmtest;

namespace
{
// A line whose drawing can be held at one element, so that a test acts while a pass is surely
// in the middle of a layer.
struct Gate
{
    std::mutex m;
    std::condition_variable cv;
    uint32_t number = 0; // the element that waits; 0: none
    bool entered = false;
    bool released = false;
    std::atomic<int> drawnAfter{0};

    void Arm(uint32_t n)
    {
        std::lock_guard<std::mutex> lock(m);
        number = n;
        entered = released = false;
        drawnAfter = 0;
    }
    void WaitEntered()
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return entered; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m);
        released = true;
        cv.notify_all();
    }
};
Gate g_gate;

class CGateLine : public CBasemapLine
{
public:
    uint32_t Draw(CDC* dc, const CTransformer* t, POINT* buffer, uint32_t capacity, uint32_t parameter) override
    {
        if (dc)
        {
            std::unique_lock<std::mutex> lock(g_gate.m);
            if (g_gate.number && GetNumber() == g_gate.number && !g_gate.released)
            {
                g_gate.entered = true;
                g_gate.cv.notify_all();
                g_gate.cv.wait(lock, [] { return g_gate.released; });
            }
            else if (g_gate.number && g_gate.released)
            {
                ++g_gate.drawnAfter;
            }
        }
        return CBasemapLine::Draw(dc, t, buffer, capacity, parameter);
    }
};

// Element i: a two-point line on a 100 x 100 grid of cells (so the 40,000 points of 20,000 lines
// spread over the view).
CBasemapElement* GridLine(uint32_t i)
{
    auto* line = new CGateLine;
    const double x = (i % 200) * 5.0, y = ((i / 200) % 100) * 10.0;
    line->ReservePoints(2);
    line->AddPoint(x, y);
    line->AddPoint(x + 30.0, y + 40.0);
    return line;
}

struct ThreadFixture : ::testing::Test
{
    ServicesScope services;
    HostScope hostScope;
    CTestBasemapHost& host = hostScope.host;
    CBasemap basemap;
    std::unique_ptr<CWnd> window = MakeMapWindow();

    void SetUp() override
    {
        host.transformer = CTransformer(host.rect, -5.0, 1005.0, -5.0, 1005.0);
        g_gate.Arm(0);
    }
    void TearDown() override
    {
        g_gate.Release();
        basemap.StopDrawThread();
    }
    CVectorLayer* AddGrid(uint32_t count = 20000) { return AddFakeLayer(basemap, services, count, GridLine); }
    void Start()
    {
        basemap.SetDrawTarget(window.get(), true);
        ASSERT_TRUE(basemap.RestartDrawing(window.get()));
    }
    void ExpectPictureEqualsReference()
    {
        CDC* picture = basemap.GetPicture();
        ASSERT_NE(picture, nullptr);
        ReferencePicture reference(*window, basemap);
        const auto ours = PixelsOfDC(*picture, reference.width, reference.height);
        const auto theirs = reference.Pixels();
        ASSERT_EQ(ours.size(), theirs.size());
        size_t differing = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            differing += (ours[i] & 0xFFFFFF) != (theirs[i] & 0xFFFFFF);
        EXPECT_EQ(differing, 0u);
        // The picture is not blank.
        size_t dark = 0;
        for (DWORD p : theirs)
            dark += (p & 0xFFFFFF) != 0xFFFFFF;
        EXPECT_GT(dark, 100u);
    }
};
} // namespace

TEST_F(ThreadFixture, ProgressEveryIntervalAndOneCompletion)
{
    AddGrid();
    ASSERT_EQ(basemap.m_TotalPoints, 40000);
    struct Case
    {
        bool progressive;
        int interval;
        int progress;
    };
    // 40,000 points with "PInt" 5: after 15,000 and 30,000 points; with "Prog" 0 none.
    for (const Case c : {Case{true, 5, 2}, Case{false, 5, 0}, Case{true, 1, 13}})
    {
        SCOPED_TRACE(c.interval);
        basemap.m_Progressive = c.progressive;
        basemap.m_ProgressInterval = c.interval;
        host.ResetCounts();
        Start();
        basemap.RequestDraw();
        ASSERT_TRUE(host.WaitCompletions(1));
        basemap.StopDrawThread();
        EXPECT_EQ(host.Completions(), 1);
        EXPECT_EQ(host.Progress(), c.progress);
    }
    ExpectPictureEqualsReference();
}

TEST_F(ThreadFixture, DrawRequestMidPassAbandonsItAndTheNextPassCompletes)
{
    AddGrid();
    Start();
    g_gate.Arm(5000);
    basemap.RequestDraw();
    g_gate.WaitEntered();
    EXPECT_TRUE(basemap.IsDrawing());
    basemap.RequestDraw();
    EXPECT_FALSE(basemap.IsPictureCurrent()) << "a pass is running and another is asked for";
    g_gate.Release();
    ASSERT_TRUE(host.WaitCompletions(1));
    // The one completion is the second request's picture.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!basemap.IsPictureCurrent() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(basemap.IsPictureCurrent());
    basemap.StopDrawThread();
    // One completion for two passes: the abandoned one posted none.
    EXPECT_EQ(host.Completions(), 1);
    ExpectPictureEqualsReference();
}

TEST_F(ThreadFixture, StopMidPassEndsWithinOneElement)
{
    AddGrid();
    Start();
    g_gate.Arm(3000);
    basemap.RequestDraw();
    g_gate.WaitEntered();
    // The gate opens only once the stop was asked for; the pass must not draw another element.
    std::thread opener(
        [&]
        {
            while (basemap.IsThreadRunning() && !basemap.m_StopRequests.load())
                std::this_thread::yield();
            g_gate.Release();
        });
    CWnd* target = basemap.StopDrawThread();
    opener.join();
    EXPECT_EQ(target, window.get());
    EXPECT_FALSE(basemap.IsThreadRunning());
    EXPECT_FALSE(basemap.IsDrawing());
    EXPECT_EQ(g_gate.drawnAfter.load(), 0);
    EXPECT_EQ(host.Completions(), 0);
    // Stopping again is harmless and still names the target.
    EXPECT_EQ(basemap.StopDrawThread(), window.get());
}

TEST_F(ThreadFixture, RestartOncePerAllowance)
{
    AddGrid(100);
    basemap.SetDrawTarget(window.get(), true);
    EXPECT_FALSE(basemap.RestartDrawing(nullptr));
    auto other = MakeMapWindow();
    EXPECT_FALSE(basemap.RestartDrawing(other.get())) << "not the target";
    EXPECT_TRUE(basemap.RestartDrawing(window.get()));
    EXPECT_FALSE(basemap.RestartDrawing(window.get())) << "the allowance is used up";
    EXPECT_FALSE(basemap.StartDrawThread(nullptr));
}

// The Map Layers command stops the thread while its dialog changes layers, their order and the
// fonts: a removal or a reorder made in the dialog must not let the next paint start the thread
// again in the middle of those changes. A removal or reorder that itself stops a running thread
// lets it start again.
TEST_F(ThreadFixture, ChangesOfTheLayerListKeepAStopMadeBeforeThem)
{
    std::vector<CVectorLayer*> layers;
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"reorder", [&] { ASSERT_TRUE(basemap.SwapLayerOrder(layers[0], layers[1])); }},
        {"remove", [&] { basemap.RemoveLayer(layers[2]); }},
        {"remove all", [&] { basemap.RemoveAllLayers(); }},
    };
    for (const auto& [name, change] : changes)
    {
        for (const bool stoppedBefore : {false, true})
        {
            SCOPED_TRACE(std::string(name) + (stoppedBefore ? ", stopped before" : ", while drawing"));
            basemap.StopDrawThread();
            basemap.RemoveAllLayers();
            layers = {AddGrid(100), AddFakeLayer(basemap, services, 10, GridLine, L"\\data\\b.way"),
                      AddFakeLayer(basemap, services, 10, GridLine, L"\\data\\c.way")};
            Start();
            basemap.RequestDraw();
            if (stoppedBefore)
                basemap.StopDrawThread();
            change();
            EXPECT_FALSE(basemap.IsThreadRunning());
            EXPECT_EQ(basemap.RestartDrawing(window.get()), !stoppedBefore);
        }
    }
}

TEST_F(ThreadFixture, RetargetHintReloadRemoveAndEditMidPass)
{
    CVectorLayer* layer = AddGrid();
    auto second = MakeMapWindow(320, 240);
    using Step = std::function<void()>;
    const std::vector<std::pair<const char*, Step>> steps = {
        {"retarget to a second, larger window",
         [&]
         {
             ASSERT_TRUE(basemap.StartDrawThread(second.get()));
             EXPECT_GE(basemap.GetScreenWidth(), 320);
         }},
        {"hint 3",
         [&]
         {
             basemap.OnBroadcast(BM_HINT_SETTINGS_APPLIED, 0);
             EXPECT_FALSE(basemap.IsThreadRunning());
             EXPECT_FALSE(layer->m_Loaded);
             basemap.ReloadLayers();
             EXPECT_TRUE(layer->m_Loaded);
         }},
        {"reload", [&] { basemap.ReloadLayers(); }},
        {"remove a second layer",
         [&]
         {
             CVectorLayer* extra = AddFakeLayer(basemap, services, 10, GridLine, L"\\data\\extra.way");
             basemap.RemoveLayer(extra);
             EXPECT_EQ(basemap.GetLayerIndex(extra), -1);
             services.services.makeWaypoint = [] { return new CFakeDriver(20000, GridLine); };
         }},
        {"unload", [&] { EXPECT_TRUE(basemap.UnloadLayer(layer)); basemap.LoadLayerAndCount(layer); }},
    };
    for (const auto& [name, step] : steps)
    {
        SCOPED_TRACE(name);
        g_gate.Arm(2000);
        host.ResetCounts();
        basemap.SetDrawTarget(window.get(), true);
        ASSERT_TRUE(basemap.RestartDrawing(window.get()));
        basemap.RequestDraw();
        g_gate.WaitEntered();
        std::thread opener(
            [&]
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                g_gate.Release();
            });
        step();
        opener.join();
        g_gate.Arm(0);
        // Drawing resumes for the window that holds the target.
        CWnd* target = basemap.StopDrawThread();
        basemap.RefreshLayerState();
        basemap.SetDrawTarget(target ? target : window.get(), true);
        ASSERT_TRUE(basemap.RestartDrawing(target ? target : window.get()));
        host.ResetCounts();
        basemap.RequestDraw();
        ASSERT_TRUE(host.WaitCompletions(1));
        basemap.StopDrawThread();
    }
    basemap.SetDrawTarget(window.get(), true);
    ASSERT_TRUE(basemap.RestartDrawing(window.get()));
    host.ResetCounts();
    basemap.RequestDraw();
    ASSERT_TRUE(host.WaitCompletions(1));
    basemap.StopDrawThread();
    ExpectPictureEqualsReference();
}

TEST_F(ThreadFixture, RandomStopRetargetRestartTimings)
{
    CVectorLayer* layer = AddGrid(6000);
    host.mapMode = 1;
    basemap.SetActiveLayer(layer, false);
    auto second = MakeMapWindow(220, 160);
    std::mt19937 random(12345);
    for (int round = 0; round < 25; ++round)
    {
        CWnd* w = random() % 2 ? window.get() : second.get();
        basemap.SetDrawTarget(w, true);
        ASSERT_TRUE(basemap.RestartDrawing(w));
        const int requests = 1 + static_cast<int>(random() % 3);
        for (int r = 0; r < requests; ++r)
        {
            basemap.RequestDraw();
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
            // A tap while the pass runs reads the grid safely.
            basemap.PickAt(static_cast<int>(random() % 200), static_cast<int>(random() % 150), host.transformer);
            (void)basemap.GetPicture();
        }
        basemap.StopDrawThread();
    }
    basemap.SetDrawTarget(window.get(), true);
    ASSERT_TRUE(basemap.RestartDrawing(window.get()));
    host.ResetCounts();
    basemap.RequestDraw();
    ASSERT_TRUE(host.WaitCompletions(1));
    basemap.StopDrawThread();
    ExpectPictureEqualsReference();
}

// While a pause lives the thread does not start, not even for a map that a reload made its target
// again (a Legend Help that opened Map Layers a second time): the map starts it once the last pause
// has ended. A pause stops a running thread and lets it start again afterwards.
TEST_F(ThreadFixture, NoRestartWhileAPauseLives)
{
    AddGrid(100);
    Start();
    {
        CPassPause outer(kBasemapPasses);
        EXPECT_FALSE(basemap.IsThreadRunning());
        {
            CPassPause inner(kBasemapPasses);
            basemap.ReloadLayers();
        }
        EXPECT_FALSE(basemap.RestartDrawing(window.get())) << "the outer pause still lives";
        EXPECT_FALSE(basemap.StartDrawThread(window.get()));
        EXPECT_FALSE(basemap.IsThreadRunning());
    }
    EXPECT_TRUE(basemap.RestartDrawing(window.get()));
    host.ResetCounts();
    basemap.RequestDraw();
    ASSERT_TRUE(host.WaitCompletions(1));
}

// The layers are the thread's while it runs: the user-interface thread's own box query of a layer,
// an unload, or a setter of what the pass draws (an element's style or geometry, the layer's
// display settings) breaks the owner rule and stops a test build; inside a pause all are sound,
// and an element of no layer (a copy) is the user-interface thread's own.
TEST_F(ThreadFixture, ALayerUsedWhileThePassRunsStopsATestBuild)
{
    if (!g_PassChecks)
        GTEST_SKIP() << "the owner rule is checked in builds with ORVA_PASS_CHECKS";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The grid's second element is a styled area.
    CVectorLayer* layer = AddFakeLayer(basemap, services, 2000,
                                       [](uint32_t i) -> CBasemapElement*
                                       {
                                           if (i != 1)
                                               return GridLine(i);
                                           auto* area = new CBasemapStyledRegion;
                                           area->AddPoint(10.0, 0.0);
                                           area->AddPoint(15.0, 0.0);
                                           area->AddPoint(10.0, 5.0);
                                           return area;
                                       });
    CBasemapElement* region = layer->GetElement(2);
    CBasemapElement* line = layer->GetElement(7);
    ASSERT_NE(region, nullptr);
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(region->GetKind(), BM_KIND_STYLED_REGION);
    ASSERT_TRUE(region->IsInLayer());
    Start();
    basemap.PassOwner().HoldAt(kPassMiddle);
    basemap.RequestDraw();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!basemap.PassOwner().IsHeld() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(basemap.PassOwner().IsHeld()) << "the pass did not reach an element";
    EXPECT_DEATH(layer->BeginQuery(layer->GetExtents()),
                 "Pass owner rule broken: a layer's box query used by thread");
    EXPECT_DEATH(layer->Unload(), "a layer's elements, label cache and fonts");
    const struct
    {
        const char* name;
        std::function<void()> write;
        const char* what;
    } writers[] = {
        {"colour", [&] { region->SetColor(RGB(200, 0, 0)); }, "an element's style"},
        {"fill", [&] { region->SetFilled(true); }, "an element's style"},
        {"line width", [&] { region->SetLineWidth(3); }, "an element's style"},
        {"move", [&] { line->Move(1.0, 1.0); }, "an element's geometry"},
        {"vertex", [&] { line->SetPoint(0, CBasemapVertex(3.0, 4.0)); }, "an element's geometry"},
        {"insert", [&] { EXPECT_TRUE(line->InsertPoint(1, CBasemapVertex(3.0, 4.0))); }, "an element's geometry"},
        {"defaults", [&] { layer->ResetDisplaySettings(); }, "a layer's display settings"},
        {"theme", [&] { layer->EnableTheme(true); }, "a layer's theme switch"},
        {"layer shown", [&] { layer->SetShown(false); }, "a layer's display settings"},
        {"layer colour", [&] { layer->SetColor(RGB(0, 0, 210)); }, "a layer's display settings"},
        {"label field", [&] { layer->SetLabelField(L"NAME"); }, "a layer's display settings"},
        {"zoom range", [&] { layer->SetUseMinZoom(true); }, "a layer's display settings"},
        {"symbol size", [&] { layer->SetSymbolSize(11); }, "a layer's display settings"},
        {"fonts", [&] { layer->ReplaceFonts(nullptr, nullptr); }, "a layer's fonts"},
    };
    for (const auto& writer : writers)
    {
        SCOPED_TRACE(writer.name);
        EXPECT_DEATH(writer.write(), std::string("Pass owner rule broken: ") + writer.what + " used by thread");
    }
    // A copy of an element belongs to no layer: the user-interface thread styles it freely.
    std::unique_ptr<CBasemapElement> copy(region->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->IsInLayer());
    copy->SetColor(RGB(0, 200, 0));
    EXPECT_EQ(copy->GetColor(), RGB(0, 200, 0));
    {
        CPassPause pause(kBasemapPasses);
        EXPECT_FALSE(basemap.IsThreadRunning());
        layer->BeginQuery(layer->GetExtents());
        EXPECT_NE(layer->GetNextQueryElement(), nullptr);
        for (const auto& writer : writers)
            writer.write();
        EXPECT_EQ(region->GetColor(), RGB(200, 0, 0));
        EXPECT_FALSE(layer->m_Shown);
        EXPECT_EQ(layer->m_Color, RGB(0, 0, 210));
        EXPECT_EQ(layer->m_LabelField.Get(), CString(L"NAME"));
        EXPECT_TRUE(layer->m_UseMinZoom);
        EXPECT_EQ(layer->m_SymbolSize, 11);
        // The layer is drawn again as it was, so that the thread has something to start for.
        layer->SetShown(true);
        layer->SetUseMinZoom(false);
    }
    EXPECT_TRUE(basemap.RestartDrawing(window.get())) << "the pause stopped a running thread";
}

// An edit of a shapefile layer while a pass runs stops the thread first; drawing resumes after.
TEST_F(ThreadFixture, ShapefileEditMidPass)
{
    if (!HaveGdal())
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    AddGrid();
    const std::wstring shp = Folder("thread_edit") + L"lines.shp";
    ASSERT_TRUE(MakeShapefile(shp, "bm_edit.geojson"));
    CVectorLayer* edited = basemap.NewLayer();
    edited->SetFullPath(shp.c_str());
    edited->SetShown(true);
    basemap.LoadLayers(edited);
    basemap.RefreshLayerState();
    ASSERT_TRUE(edited->m_Loaded);
    Start();
    g_gate.Arm(4000);
    basemap.RequestDraw();
    g_gate.WaitEntered();
    std::thread opener(
        [&]
        {
            while (basemap.IsThreadRunning() && !basemap.m_StopRequests.load())
                std::this_thread::yield();
            g_gate.Release();
        });
    ASSERT_TRUE(edited->MoveElement(1, 100, 100));
    opener.join();
    EXPECT_FALSE(basemap.IsThreadRunning()) << "the edit stopped the thread";
    g_gate.Arm(0);
    ASSERT_TRUE(basemap.RestartDrawing(window.get())) << "the edit handed the target back";
    host.ResetCounts();
    basemap.RequestDraw();
    ASSERT_TRUE(host.WaitCompletions(1));
    basemap.StopDrawThread();
    ExpectPictureEqualsReference();
}
