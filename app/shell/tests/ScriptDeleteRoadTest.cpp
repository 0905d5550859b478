// Resident scripts that delete logged features while the program is busy with them: while a list
// of features is open on the screen, and from the handler that hears a feature change. The
// sanitizer build runs these; a freed feature kept or used anywhere fails them there.
#include "ScriptRoad.h"

#include "logging/CLoggedDataDlgs.h"
#include "logging/CSelectFeatureToLogDlg.h"
#include "mapcontrol/CMapControl.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfPointRecord.h"
#include "res/LoggingRes.h"
#include "VertexSelection.h"

#include <functional>

using namespace scriptroad;

namespace
{
// Two open fences of two points each, "Fence A" logged first, then "Fence B".
std::pair<CUdfFeatureRecord*, CUdfFeatureRecord*> LogTwoFences(COrvaFieldDoc& doc)
{
    CUdfFeatureRecord* fences[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        doc.m_LogTarget.Reset();
        CLogFeature fence(MakeUdfRecord<CUdfFeatureRecord>());
        fence->m_strName = i == 0 ? L"Fence A" : L"Fence B";
        fence->m_nKind = UDF_KIND_LINE;
        const double lat = 47.60 + 0.01 * i;
        EXPECT_TRUE(LogPointInto(doc, fence, lat, -122.33, 1000 + 10 * i));
        EXPECT_TRUE(LogPointInto(doc, fence, lat + 0.001, -122.331, 1001 + 10 * i));
        fences[i] = fence.Get();
    }
    return {fences[0], fences[1]};
}

// The names the list shows (its first column), with every text of every row read as the list
// reads them when it paints.
std::vector<std::wstring> ListedNames(CFeatureListCtrl& list)
{
    std::vector<std::wstring> names;
    for (int row = 0; row < list.GetItemCount(); ++row)
    {
        size_t length = 0;
        for (int column = 0; column < 5; ++column)
            length += static_cast<size_t>(list.GetCellText(row, column).GetLength());
        EXPECT_GT(length, 0u);
        names.push_back(list.GetCellText(row, 0).Str());
    }
    return names;
}
} // namespace

// A resident script's timer deletes the newest fence while a list that shows it is open: End
// Feature's In Progress list and sticky logging's Recent list. The list drops the fence at once and
// paints only the one that is left.
TEST_F(ScriptRoad, AFeatureAResidentScriptDeletesLeavesTheOpenLists)
{
    StartWithProject(L"lists.udf");
    LibraryTypes types;
    types.Add(L"Fence A", UDF_KIND_LINE);
    types.Add(L"Fence B", UDF_KIND_LINE);
    struct Road
    {
        const char* name;
        UINT dialog;
        std::function<void()> open;
        std::function<CFeatureListCtrl&(CWnd*)> list;
    };
    app->m_AskForAttributes = true;
    const Road roads[] = {
        {"End Feature's In Progress list", IDD_LOGGED_ITEMS,
         [this] { View()->SendMessage(WM_COMMAND, ID_END_FEATURE, 0); },
         [](CWnd* w) -> CFeatureListCtrl& { return static_cast<CLoggedItemsDlg*>(w)->m_List; }},
        // Sticky Log Mode: the first place tapped asks for the feature to log.
        {"Sticky logging's Recent list", IDD_SELECT_FEATURE,
         [this]
         {
             if (!app->m_StickyLogMode)
                 View()->OnStickyLog();
             ASSERT_TRUE(app->m_StickyLogMode);
             app->LogPointAtMapLocation(0.8309, -2.1351, 0, false);
         },
         [](CWnd* w) -> CFeatureListCtrl&
         {
             auto* dlg = static_cast<CSelectFeatureToLogDlg*>(w);
             dlg->m_TabCtrl.SelectPage(1);
             return dlg->m_RecentPage.m_List;
         }},
    };
    int round = 0;
    for (const Road& road : roads)
    {
        SCOPED_TRACE(road.name);
        COrvaFieldDoc* doc = app->GetActiveDoc();
        ASSERT_NE(doc, nullptr);
        const auto [kept, doomed] = LogTwoFences(*doc);
        const std::uint32_t keptId = kept->GetId().Value(), doomedId = doomed->GetId().Value();
        doc->m_LogTarget.Reset();

        const CString script = DeviceFile((L"timer" + std::to_wstring(++round) + L".bas").c_str());
        WriteScript(script, L"event create OnTimer tick\ntimerstart 200\nstayresident\nend\nsub tick(v)\n"
                            L"timerstop\nx = orva_udf_featuredelete(" +
                                std::to_wstring(doomedId) + L")\nendsub\n");
        const std::string snapshot = HostPath(DeviceFile(L"list.png"));
        bool opened = false;
        std::vector<std::wstring> before, after;
        CTestDriver::OnDialog(
            road.dialog,
            [&](CWnd* w)
            {
                opened = true;
                CFeatureListCtrl& list = road.list(w);
                before = ListedNames(list);
                // The script starts while the list is open (Run Script from
                // the main window's menu).
                RunScriptCommand(script);
                EXPECT_TRUE(PumpUntil([&] { return !doc->FindFeature(CFeatureId(doomedId)); },
                                      std::chrono::seconds(30)))
                    << "the script's timer did not delete the fence";
                after = ListedNames(list);
                // Painting the list reads every row it holds.
                EXPECT_TRUE(CTestDriver::SaveSnapshot(&list, snapshot.c_str()));
                w->SendMessage(WM_COMMAND, IDCANCEL, 0);
            });
        road.open();
        ASSERT_TRUE(opened);
        EXPECT_EQ(std::count(before.begin(), before.end(), L"Fence B"), 1);
        EXPECT_EQ(after, std::vector<std::wstring>{L"Fence A"});
        EXPECT_EQ(doc->FindFeature(CFeatureId(keptId)), kept);
        // The rest of the program holds no pointer to it either.
        for (CUdfFeatureRecord* f : doc->m_OpenFeatures)
            EXPECT_EQ(f, kept);
        for (CUdfFeatureRecord* f : doc->m_RecentFeatures)
            EXPECT_EQ(f, kept);
        EXPECT_TRUE(doc->DeleteFeature(kept));
    }
    EXPECT_TRUE(messages.empty()) << Narrow(messages.front());
}

// A resident script deletes every feature it hears removed from the map. A script that deletes a
// point of a fence, or moves one, makes the program tell it so while the fence still exists; the
// fence is gone afterwards, and the program goes on without touching it: the other fence and the
// project file stay sound.
TEST_F(ScriptRoad, AFeatureDeletedByTheRemovalHandlerIsLeftAlone)
{
    StartWithProject(L"handler.udf");
    const CString resident = DeviceFile(L"remover.bas");
    WriteScript(resident, L"event create OnRemoveFeatureFromMap gone\nstayresident\nend\nsub gone(v)\n"
                          L"x = orva_udf_featuredelete(v[0])\nendsub\n");
    RunScriptCommand(resident);
    const struct
    {
        const char* name;
        const wchar_t* call;
    } edits[] = {
        {"point deleted", L"orva_udf_pointdelete(%u, 0)"},
        {"point moved", L"orva_udf_pointmove(%u, 0, 0.8309, -2.1351, 4)"},
    };
    for (const auto& edit : edits)
    {
        SCOPED_TRACE(edit.name);
        COrvaFieldDoc* doc = app->GetActiveDoc();
        ASSERT_NE(doc, nullptr);
        const auto [other, edited] = LogTwoFences(*doc);
        const std::uint32_t otherId = other->GetId().Value(), editedId = edited->GetId().Value();
        doc->m_LogTarget.Reset();
        wchar_t call[100];
        std::swprintf(call, 100, edit.call, static_cast<unsigned>(editedId));
        Run(std::wstring(L"x = ") + call + L"\n");
        EXPECT_EQ(doc->FindFeature(CFeatureId(editedId)), nullptr);
        ASSERT_EQ(doc->FindFeature(CFeatureId(otherId)), other);
        EXPECT_EQ(other->m_Points.GetCount(), 2);
        EXPECT_EQ(doc->m_LogTarget.m_pFeature, nullptr);
        for (CUdfFeatureRecord* f : doc->m_OpenFeatures)
            EXPECT_NE(f, edited);
        EXPECT_TRUE(doc->EndFeature(other));
    }
    // The project read back from its file holds the two fences that were left.
    const auto back = ReadBack(*app->GetActiveDoc());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_Features.size(), 2u);
    for (const auto& [id, feature] : back->m_Features)
        EXPECT_EQ(feature->m_Points.GetCount(), 2);
    EXPECT_TRUE(messages.empty()) << Narrow(messages.front());
}

// A resident script deletes every feature it hears removed from the map, and the map moves a whole
// fence: dragged with the Feature Editing stylus, snapped onto a logged point, and put back by
// Undo. The first point moved tells the script, which deletes the fence and its points; the map
// moves none of the points that are gone, keeps no drawing of the fence, and the other features
// and the project file stay sound. The sanitizer build fails here on any freed point touched.
TEST_F(ScriptRoad, AFenceDeletedWhileTheMapMovesItIsLeftAlone)
{
    StartWithProject(L"moved.udf");
    auto* map = static_cast<CMapControl*>(View()->GetMapControl());
    ASSERT_NE(map, nullptr);
    app->m_EditMovesVertex = false;
    app->m_EditSnapDistance = 40;
    app->m_EditSnapToLoggedPoints = true;
    // Logs a fence of three points 40 m apart and a post 3 m east of its middle point; returns
    // the fence and the post.
    auto logFence = [&](COrvaFieldDoc& doc)
    {
        const double lat0 = 47.6002, lon0 = -122.3302, step = 40.0 / 111320.0;
        const double lonStep = step / std::cos(lat0 * kDeg);
        doc.m_LogTarget.Reset();
        CLogFeature fence(MakeUdfRecord<CUdfFeatureRecord>());
        fence->m_strName = L"Fence";
        fence->m_nKind = UDF_KIND_LINE;
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(LogPointInto(doc, fence, lat0 + (i % 2) * step, lon0 + i * lonStep, 2000 + i));
        EXPECT_TRUE(doc.EndFeature(fence.Get()));
        doc.m_LogTarget.Reset();
        CLogFeature post(MakeUdfRecord<CUdfFeatureRecord>());
        post->m_strName = L"Post";
        post->m_nKind = UDF_KIND_POINT;
        EXPECT_TRUE(LogPointInto(doc, post, lat0 + step, lon0 + lonStep + 3.0 / 40.0 * lonStep, 2010));
        doc.m_LogTarget.Reset();
        return std::make_pair(fence.Get(), post.Get());
    };
    // Chooses the fence's middle point on the map and drags it 25 pixels right and 15 down.
    auto drag = [&](CUdfFeatureRecord* fence)
    {
        const CPoint press =
            TapVertexWithEditingStylus(*map, fence, fence->m_Points.GetAt(fence->m_Points.FindIndex(1)));
        ASSERT_NE(map->GetSelection(), nullptr);
        CTestDriver::StylusDown(map, press);
        for (int i = 1; i <= 5; ++i)
            CTestDriver::StylusMove(map, CPoint(press.x + 5 * i, press.y + 3 * i));
        CTestDriver::StylusUp(map, CPoint(press.x + 25, press.y + 15));
        CTestDriver::DispatchPending();
    };
    const struct
    {
        const char* name;
        // Done before the script is resident.
        std::function<void(CUdfFeatureRecord*)> before;
        // The move the script hears of.
        std::function<void(CUdfFeatureRecord*)> move;
    } roads[] = {
        {"put back by Undo", drag,
         [&](CUdfFeatureRecord* fence)
         {
             if (!map->GetSelection())
                 TapVertexWithEditingStylus(*map, fence, fence->m_Points.GetAt(fence->m_Points.FindIndex(1)));
             ASSERT_NE(map->GetSelection(), nullptr);
             map->SendMessage(WM_COMMAND, 33137, 0); // Undo
             CTestDriver::DispatchPending();
         }},
        {"dragged with the stylus", nullptr, drag},
        {"snapped onto a logged point", nullptr,
         [&](CUdfFeatureRecord* fence)
         {
             TapVertexWithEditingStylus(*map, fence, fence->m_Points.GetAt(fence->m_Points.FindIndex(1)));
             ASSERT_NE(map->GetSelection(), nullptr);
             map->SendMessage(WM_COMMAND, 33131, 0); // Edit > Snap to > Logged Point
             CTestDriver::DispatchPending();
         }},
    };
    bool resident = false;
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.name);
        COrvaFieldDoc* doc = app->GetActiveDoc();
        ASSERT_NE(doc, nullptr);
        const auto [fence, post] = logFence(*doc);
        const std::uint32_t fenceId = fence->GetId().Value(), postId = post->GetId().Value();
        const double postLat = post->m_Points.GetHead()->m_dLatitude;
        if (road.before)
        {
            ASSERT_FALSE(resident) << "the roads that move before the script starts come first";
            road.before(fence);
            ASSERT_EQ(doc->FindFeature(CFeatureId(fenceId)), fence);
        }
        if (!resident)
        {
            const CString script = DeviceFile(L"remover.bas");
            WriteScript(script, L"event create OnRemoveFeatureFromMap gone\nstayresident\nend\nsub gone(v)\n"
                                L"x = orva_udf_featuredelete(v[0])\nendsub\n");
            RunScriptCommand(script);
            resident = true;
        }
        road.move(fence);
        EXPECT_EQ(doc->FindFeature(CFeatureId(fenceId)), nullptr) << "the script deleted the fence";
        ASSERT_EQ(doc->FindFeature(CFeatureId(postId)), post);
        EXPECT_EQ(post->m_Points.GetHead()->m_dLatitude, postLat);
        EXPECT_EQ(doc->m_Undo.m_pFeature, nullptr);
        EXPECT_TRUE(map->GetSelection() == nullptr || map->GetSelection()->m_pPointRecord == nullptr ||
                    map->GetSelection()->m_pPointRecord->GetFeatureId().Value() != fenceId);
        // The map draws what is left without the fence.
        map->Invalidate(FALSE);
        map->UpdateWindow();
        CTestDriver::DispatchPending();
    }
    // The project read back from its file holds the three posts and none of the fences.
    const auto back = ReadBack(*app->GetActiveDoc());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_Features.size(), 3u);
    for (const auto& [id, feature] : back->m_Features)
        EXPECT_EQ(feature->m_strName, CString(L"Post"));
    EXPECT_TRUE(messages.empty()) << Narrow(messages.front());
}

// A resident script deletes every feature it hears added to the map, and Duplicate Element copies
// a fence from the map's Edit menu: the script deletes the copy as its first point is logged. The
// map logs no more points into the copy, and the fence and the project file stay as they were.
TEST_F(ScriptRoad, ACopyDeletedWhileDuplicateElementLogsItIsLeftAlone)
{
    StartWithProject(L"copied.udf");
    auto* map = static_cast<CMapControl*>(View()->GetMapControl());
    ASSERT_NE(map, nullptr);
    COrvaFieldDoc* doc = app->GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    const double lat0 = 47.6002, lon0 = -122.3302, step = 40.0 / 111320.0;
    doc->m_LogTarget.Reset();
    CLogFeature fence(MakeUdfRecord<CUdfFeatureRecord>());
    fence->m_strName = L"Fence";
    fence->m_nKind = UDF_KIND_LINE;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(LogPointInto(*doc, fence, lat0 + (i % 2) * step, lon0 + i * step, 3000 + i));
    EXPECT_TRUE(doc->EndFeature(fence.Get()));
    doc->m_LogTarget.Reset();
    const std::uint32_t fenceId = fence->GetId().Value();
    std::vector<std::pair<double, double>> logged;
    for (POSITION p = fence->m_Points.GetHeadPosition(); p;)
    {
        const CUdfPointRecord* q = fence->m_Points.GetNext(p);
        logged.emplace_back(q->m_dLatitude, q->m_dLongitude);
    }

    const CString script = DeviceFile(L"vetoer.bas");
    WriteScript(script, L"event create OnAddFeatureToMap added\nstayresident\nend\nsub added(v)\n"
                        L"x = orva_udf_featuredelete(v[0])\nendsub\n");
    RunScriptCommand(script);
    TapVertexWithEditingStylus(*map, fence.Get(), fence->m_Points.GetAt(fence->m_Points.FindIndex(1)));
    ASSERT_NE(map->GetSelection(), nullptr);
    map->SendMessage(WM_COMMAND, 33136, 0); // Edit > Duplicate Element
    CTestDriver::DispatchPending();
    map->Invalidate(FALSE);
    map->UpdateWindow();
    CTestDriver::DispatchPending();

    ASSERT_EQ(doc->m_Features.size(), 1u) << "the script deleted the copy";
    ASSERT_EQ(doc->FindFeature(CFeatureId(fenceId)), fence.Get());
    EXPECT_EQ(doc->m_Undo.m_pFeature, nullptr);
    EXPECT_EQ(doc->m_LogTarget.m_pFeature, nullptr);
    const auto back = ReadBack(*doc);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->m_Features.size(), 1u);
    const CUdfFeatureRecord* stored = back->m_Features.begin()->second;
    EXPECT_EQ((stored->GetId()).Value(), fenceId);
    std::vector<std::pair<double, double>> read;
    for (POSITION p = stored->m_Points.GetHeadPosition(); p;)
    {
        const CUdfPointRecord* q = stored->m_Points.GetNext(p);
        read.emplace_back(q->m_dLatitude, q->m_dLongitude);
    }
    EXPECT_EQ(read, logged);
    EXPECT_TRUE(messages.empty()) << Narrow(messages.front());
}
