// The update hints end to end: logging through the project document reaches the map without a
// full redraw; removed and rebuilt entries leave no control with a dangling selection; the
// control list, the redraw level and the display limit.
#include "MapTestUtil.h"

#include "foundation/CBroadcastListener.h"
#include "project/ProjectApp.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace maptest;

namespace
{
class HintRecorder : public CBroadcastListener
{
public:
    void OnUpdate(UINT hint, LPARAM) override { hints.push_back(hint); }
    int Count(UINT hint) const { return static_cast<int>(std::count(hints.begin(), hints.end(), hint)); }
    std::vector<UINT> hints;
};

CLogFeature NewFeature(int kind, const wchar_t* name)
{
    CLogFeature f(MakeUdfRecord<CUdfFeatureRecord>());
    f->m_strName = name;
    f->m_nKind = kind;
    return f;
}

class MapHintTest : public ::testing::Test
{
protected:
    ~MapHintTest() override { EndProject(); }
    MapFixture fx;
};
} // namespace

// Logging a new line feature raises hint 16, each further point hint 17; the map adds them to its
// entries, asks only for the logged data (level 1) and the next paint draws them over the kept
// picture instead of clearing it.
TEST_F(MapHintTest, LoggedPointReachesThePictureWithoutFullRedraw)
{
    auto map = fx.CreateMap();
    NewProject(fx, L"hints");
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    ASSERT_EQ(map->GetRedrawLevel(), 2);
    // A mark in the picture that a full redraw would wipe out.
    map->GetOffscreenDC()->SetPixel(230, 10, RGB(0, 255, 0));

    HintRecorder recorder;
    CLogFeature line = NewFeature(UDF_KIND_LINE, L"Road");
    fx.doc.m_LogTarget.m_nMode = 0;
    ASSERT_TRUE(fx.doc.LogPosition(line, MakePoint(50, 100, 0, 0), true));
    EXPECT_EQ(recorder.Count(HINT_FEATURE_CHANGED), 1);
    EXPECT_EQ(map->GetRedrawLevel(), 1);
    ASSERT_NE(CMapControl::FindDrawEntry(line->GetId()), nullptr);
    fx.doc.m_LogTarget.m_nMode = 2;
    ASSERT_TRUE(fx.doc.LogPosition(line, MakePoint(150, 100, 0, 0), true));
    EXPECT_EQ(recorder.Count(HINT_POINT_ADDED), 1);
    EXPECT_EQ(CMapControl::FindDrawEntry(line->GetId())->m_positions.size(), 2u);
    EXPECT_EQ(CMapControl::GetLoggedPointCount(), 2);
    EXPECT_EQ(map->GetRedrawLevel(), 1);

    MapFixture::Paint(*map);
    EXPECT_EQ(map->GetRedrawLevel(), 2);
    EXPECT_EQ(MapFixture::WindowPixel(*map, 101, 219), 0u) << "the new segment, in the stock black pen";
    EXPECT_EQ(MapFixture::PicturePixel(*map, 230, 10), static_cast<COLORREF>(RGB(0, 255, 0)))
        << "the picture was not cleared";
}

// A feature logged and a point added to it are drawn over the kept picture alone: the rest of
// the logged data is not drawn again (a mark laid over another line's pixel stays), so that a
// point logged into a large project costs what the point costs.
TEST_F(MapHintTest, LoggedFeatureAndPointAreDrawnAloneOverThePicture)
{
    auto map = fx.CreateMap();
    NewProject(fx, L"alone");
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    CLogFeature first = NewFeature(UDF_KIND_LINE, L"Fence");
    fx.doc.m_LogTarget.m_nMode = 0;
    ASSERT_TRUE(fx.doc.LogPosition(first, MakePoint(20, 50, 0, 0), true));
    fx.doc.m_LogTarget.m_nMode = 2;
    ASSERT_TRUE(fx.doc.LogPosition(first, MakePoint(200, 50, 0, 0), true));
    MapFixture::Paint(*map);
    // A pixel of the first line, overlaid with a mark that drawing that line again would cover.
    auto blackRow = [&](int x, int from, int to)
    {
        for (int y = from; y <= to; ++y)
            if ((MapFixture::PicturePixel(*map, x, y) & 0xFFFFFF) == 0)
                return y;
        return -1;
    };
    const int row = blackRow(111, 260, 276);
    ASSERT_GE(row, 0) << "the first line crosses column 111";
    map->GetOffscreenDC()->SetPixel(111, row, RGB(0, 255, 0));

    CLogFeature second = NewFeature(UDF_KIND_LINE, L"Hedge");
    fx.doc.m_LogTarget.m_nMode = 0;
    ASSERT_TRUE(fx.doc.LogPosition(second, MakePoint(20, 150, 0, 0), true));
    fx.doc.m_LogTarget.m_nMode = 2;
    ASSERT_TRUE(fx.doc.LogPosition(second, MakePoint(200, 150, 0, 0), true));
    EXPECT_FALSE(map->m_bViewChanged) << "no render of all logged data is asked for";
    MapFixture::Paint(*map);
    EXPECT_GE(blackRow(111, 160, 176), 0) << "the new segment is drawn";
    EXPECT_EQ(MapFixture::PicturePixel(*map, 111, row), static_cast<COLORREF>(RGB(0, 255, 0)))
        << "the first line was not drawn again";

    // A change of the view draws everything again.
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    map->SetRedrawLevel(0);
    map->m_bViewChanged = true;
    MapFixture::Paint(*map);
    EXPECT_EQ(MapFixture::PicturePixel(*map, 111, row) & 0xFFFFFF, 0u);
}

// On the Log by Interval map a new point is kept pending and drawn alone at the next paint.
TEST_F(MapHintTest, IntervalLogMapDrawsOnlyThePendingPoint)
{
    auto map = fx.CreateMap();
    map->m_bIntervalLogMap = true;
    NewProject(fx, L"interval");
    CLogFeature line = NewFeature(UDF_KIND_LINE, L"Track");
    fx.doc.m_LogTarget.m_nMode = 0;
    EXPECT_TRUE(fx.doc.LogPosition(line, MakePoint(50, 100, 0, 0), true));
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    map->GetOffscreenDC()->SetPixel(230, 10, RGB(0, 255, 0));
    fx.doc.m_LogTarget.m_nMode = 2;
    EXPECT_TRUE(fx.doc.LogPosition(line, MakePoint(150, 100, 0, 0), true));
    EXPECT_NE(map->m_pPendingFeature, nullptr);
    EXPECT_FALSE(map->m_bViewChanged);
    MapFixture::Paint(*map);
    EXPECT_EQ(map->m_pPendingFeature, nullptr);
    EXPECT_EQ(MapFixture::WindowPixel(*map, 101, 219) & 0xFFFFFF,
              GetMapApp().UdfDisplayOptions().GetColor(false))
        << "the segment to the new point, in the default colour";
    EXPECT_EQ(MapFixture::PicturePixel(*map, 230, 10), static_cast<COLORREF>(RGB(0, 255, 0)));
}

// A feature deleted while a dialog's map is on top: the view's map (not ready, so it does not
// handle hint 15 itself) keeps no selection, highlight or picked position in the freed entry.
TEST_F(MapHintTest, APaintThatRebuildsWhileAFeatureIsAddedWaitsForTheAddToFinish)
{
    // A projection that pumps messages (an error box) lets a paint in while the feature's entry
    // is being filled; a paint without its picture rebuilds the whole table. The rebuild must
    // not free the entry under the add: it runs once the add is over.
    auto view = fx.CreateMap();
    NewProject(fx, L"reenter");
    CLogFeature line = NewFeature(UDF_KIND_LINE, L"Fence");
    fx.doc.m_LogTarget.m_nMode = 0;
    EXPECT_TRUE(fx.doc.LogPosition(line, MakePoint(50, 100, 0, 0), true));
    fx.doc.m_LogTarget.m_nMode = 2;
    EXPECT_TRUE(fx.doc.LogPosition(line, MakePoint(150, 100, 0, 0), true));
    EXPECT_TRUE(fx.doc.LogPosition(line, MakePoint(150, 200, 0, 0), true));
    MapFixture::Paint(*view);
    ASSERT_EQ(CMapControl::GetLoggedPointCount(), 3);

    bool pumped = false;
    CMapControl* map = view.get();
    fx.services.duringProjection = [&pumped, map]
    {
        map->DeleteOffscreen();
        MapFixture::Paint(*map);
        pumped = true;
    };
    EXPECT_TRUE(view->AddFeature(line.Get()));
    EXPECT_TRUE(pumped);
    const CFeatureDrawEntry* entry = CMapControl::FindDrawEntry(line->GetId());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_positions.size(), 3u);
    EXPECT_EQ(CMapControl::GetLoggedPointCount(), 3);
    view->Redraw();
    EndProject();
}

TEST_F(MapHintTest, RemovingAFeatureLeavesNoControlWithADanglingSelection)
{
    auto view = fx.CreateMap();
    NewProject(fx, L"remove");
    CLogFeature line = NewFeature(UDF_KIND_LINE, L"Fence");
    fx.doc.m_LogTarget.m_nMode = 0;
    EXPECT_TRUE(fx.doc.LogPosition(line, MakePoint(50, 100, 0, 0), true));
    fx.doc.m_LogTarget.m_nMode = 2;
    EXPECT_TRUE(fx.doc.LogPosition(line, MakePoint(150, 100, 0, 0), true));
    CLogFeature other = NewFeature(UDF_KIND_POINT, L"Post");
    fx.doc.m_LogTarget.m_nMode = 0;
    EXPECT_TRUE(fx.doc.LogPosition(other, MakePoint(80, 80, 0, 0), true));
    MapFixture::ShowWindow(*view, 0, 238, 0, 318);
    auto dialog = fx.CreateMap();
    MapFixture::Paint(*dialog);
    ASSERT_FALSE(view->IsReady());
    ASSERT_TRUE(dialog->IsReady());

    CFeatureDrawEntry* entry = CMapControl::FindDrawEntry(line->GetId());
    ASSERT_NE(entry, nullptr);
    view->SetSelection(CGeoPosition::FromPointRecord(line->m_Points.GetHead()));
    view->SetHighlighted(entry);
    view->AddDeletePoint(CGeoPosition::FromPointRecord(line->m_Points.GetTail()));
    view->AddDeletePoint(CGeoPosition::FromPointRecord(other->m_Points.GetHead()));
    dialog->SetHighlighted(entry);

    const std::uint32_t lineId = line->GetId().Value();
    EXPECT_TRUE(fx.doc.DeleteFeature(line.Get()));
    EXPECT_EQ(CMapControl::FindDrawEntry(CFeatureId(lineId)), nullptr);
    EXPECT_EQ(view->GetSelection(), nullptr);
    EXPECT_EQ(view->GetHighlighted(), nullptr);
    EXPECT_EQ(view->GetDeletePointCount(), 1) << "only the pick of the other feature stays";
    EXPECT_EQ(dialog->GetHighlighted(), nullptr);

    // Drawing both maps now reads nothing freed (the sanitizers would tell).
    GetMapApp().Settings().m_StylusMode = 3;
    CDC* dc = view->GetDC();
    view->DrawSelection(dc, view->GetTransformer());
    view->ReleaseDC(dc);
    GetMapApp().Settings().m_StylusMode = 4;
    dialog->Redraw();

    // A rebuild by one control frees every entry: the other control's highlight goes too.
    view->SetHighlighted(CMapControl::FindDrawEntry(other->GetId()));
    dialog->Reinitialise(true);
    EXPECT_EQ(view->GetHighlighted(), nullptr);
    EXPECT_EQ(view->GetDeletePointCount(), 0);
    dialog.reset();
    EXPECT_TRUE(view->IsReady()) << "the view's map draws again once the dialog's map is gone";
}

// An edit of one feature while two maps are open (hint 15 reaches both; the second finds the
// feature's entry gone already) leaves the highlight of another feature in place in both.
TEST_F(MapHintTest, RemovingOneFeatureKeepsTheHighlightOfAnother)
{
    auto view = fx.CreateMap();
    NewProject(fx, L"highlight");
    CLogFeature line = NewFeature(UDF_KIND_LINE, L"Fence");
    fx.doc.m_LogTarget.m_nMode = 0;
    ASSERT_TRUE(fx.doc.LogPosition(line, MakePoint(50, 100, 0, 0), true));
    fx.doc.m_LogTarget.m_nMode = 2;
    ASSERT_TRUE(fx.doc.LogPosition(line, MakePoint(150, 100, 0, 0), true));
    CLogFeature other = NewFeature(UDF_KIND_POINT, L"Post");
    fx.doc.m_LogTarget.m_nMode = 0;
    ASSERT_TRUE(fx.doc.LogPosition(other, MakePoint(80, 80, 0, 0), true));
    MapFixture::ShowWindow(*view, 0, 238, 0, 318);
    auto dialog = fx.CreateMap();
    MapFixture::Paint(*dialog);
    CFeatureDrawEntry* kept = CMapControl::FindDrawEntry(other->GetId());
    ASSERT_NE(kept, nullptr);
    view->SetHighlighted(kept);
    dialog->SetHighlighted(kept);

    EXPECT_TRUE(fx.doc.DeleteFeature(line.Get()));
    EXPECT_EQ(view->GetHighlighted(), kept);
    EXPECT_EQ(dialog->GetHighlighted(), kept);
    // Nor does removing a feature that no map draws.
    CLogFeature undrawn = NewFeature(UDF_KIND_POINT, L"Stray");
    undrawn->SetId(CFeatureId(9999));
    EXPECT_FALSE(view->RemoveFeature(undrawn.Get()));
    EXPECT_EQ(view->GetHighlighted(), kept);
    EXPECT_EQ(dialog->GetHighlighted(), kept);
}

// Adding a feature that already has an entry replaces it and counts its points once.
TEST_F(MapHintTest, AddingAFeatureTwiceCountsItsPointsOnce)
{
    CUdfFeatureRecord* line = fx.AddFeature(UDF_KIND_LINE, {{0, 0}, {10, 0}, {20, 0}});
    auto map = fx.CreateMap();
    MapFixture::Paint(*map);
    EXPECT_EQ(CMapControl::GetLoggedPointCount(), 3);
    map->SetHighlighted(CMapControl::FindDrawEntry(line->GetId()));
    EXPECT_TRUE(CMapControl::AddFeature(line));
    EXPECT_EQ(CMapControl::GetLoggedPointCount(), 3);
    EXPECT_EQ(map->GetHighlighted(), nullptr);
    EXPECT_FALSE(CMapControl::AddFeature(nullptr));
    CUdfOwner<CUdfPointRecord> loose = MakePoint(1, 1, 999, 1);
    EXPECT_FALSE(CMapControl::AddPoint(loose.get()));
}

// Waypoints added after a rebuild that had none still reach the table.
TEST_F(MapHintTest, WaypointsAddedAfterARebuildWithoutWaypoints)
{
    auto map = fx.CreateMap();
    MapFixture::Paint(*map);
    EXPECT_EQ(CMapControl::GetWaypointCount(), 0);
    TestWaypoint wp{30, 40, L"WP1", 2};
    EXPECT_TRUE(CMapControl::AddLoosePoint(wp.Handle()));
    EXPECT_EQ(CMapControl::GetWaypointCount(), 1);
    EXPECT_DOUBLE_EQ(CMapControl::GetWaypointExtents().minX, 30.0);
}

// Settings applied (hint 3): the drawing entries and the off-screen picture are released, the
// bitmap freed; the next paint builds both again.
TEST_F(MapHintTest, SettingsHintFreesThePictureAndTheNextPaintRebuildsIt)
{
    fx.AddFeature(UDF_KIND_POINT, {{10, 10}});
    auto map = fx.CreateMap();
    MapFixture::Paint(*map);
    ASSERT_TRUE(map->HasOffscreen());
    const HGDIOBJ bitmap = map->m_bmpOffscreen.GetSafeHandle();
    map->OnUpdate(HINT_SETTINGS_APPLIED, 0);
    EXPECT_FALSE(map->HasOffscreen());
    EXPECT_EQ(::GetObjectType(bitmap), 0) << "the off-screen bitmap is freed";
    EXPECT_EQ(CMapControl::GetLoggedPointCount(), 0);
    MapFixture::Paint(*map);
    EXPECT_TRUE(map->HasOffscreen());
    EXPECT_EQ(CMapControl::GetLoggedPointCount(), 1);
}

// The readiness rule: of several controls only the newest with a window draws; controls without
// windows all count as ready.
TEST_F(MapHintTest, OnlyTheNewestControlWithAWindowIsReady)
{
    CMapControl a, b;
    EXPECT_TRUE(a.IsReady());
    EXPECT_TRUE(b.IsReady());
    auto view = fx.CreateMap();
    EXPECT_TRUE(view->IsReady());
    EXPECT_FALSE(a.IsReady());
    auto dialog = fx.CreateMap();
    EXPECT_FALSE(view->IsReady());
    dialog->DestroyWindow();
    EXPECT_TRUE(view->IsReady());
}

TEST(MapControlState, RedrawLevelAndDisplayLimit)
{
    struct Case
    {
        int start, asked, expected;
    };
    for (const Case& c :
         {Case{2, 1, 1}, Case{0, 1, 0}, Case{1, 0, 0}, Case{0, 2, 2}, Case{2, 7, 2}, Case{1, 1, 1}})
    {
        CMapControl map;
        map.SetRedrawLevel(c.start);
        map.SetRedrawLevel(c.asked);
        EXPECT_EQ(map.GetRedrawLevel(), c.expected) << c.start << " then " << c.asked;
    }
    CMapControl map;
    map.SetDisplayLimit(2);
    EXPECT_TRUE(map.m_bDisplayLimited && map.m_bDisplayDisabled);
    map.SetRedrawLevel(2);
    map.m_bViewChanged = false;
    map.SetDisplayLimit(5);
    EXPECT_TRUE(map.m_bDisplayLimited && map.m_bDisplayDisabled) << "an unknown limit leaves the flags";
    EXPECT_EQ(map.GetRedrawLevel(), 0);
    EXPECT_TRUE(map.m_bViewChanged);
    map.SetDisplayLimit(0);
    EXPECT_FALSE(map.m_bDisplayLimited || map.m_bDisplayDisabled);
}
