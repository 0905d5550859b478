// Undo on the map after a logged vertex was dragged with the Feature Editing stylus: the vertex
// goes back to where it was logged, in the open project and in its file, read back with the
// project's reader.
#include "ShellTestUtil.h"
#include "VertexSelection.h"

#include "foundation/CGeoPosition.h"
#include "mapcontrol/CMapControl.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"

#include <cmath>

TEST_F(ShellFixture, UndoPutsADraggedVertexBackWhereItWasLogged)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"undo.udf"));
    COrvaFieldDoc* doc = app->GetActiveDoc();
    CLogFeature line(MakeUdfRecord<CUdfFeatureRecord>());
    line->m_strName = L"Line";
    line->m_nKind = UDF_KIND_LINE;
    const double lat0 = 47.6002, lon0 = -122.3302, step = 40.0 / 111320.0;
    doc->m_LogTarget.Reset();
    doc->m_LogTarget.m_nMode = 1;
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(app->LogPointToFeature(line, (lat0 + (i % 2) * step) * M_PI / 180,
                                         (lon0 + i * step) * M_PI / 180, 40.0, 0, L"V", 0, 1, 1, true, true,
                                         0, 0),
                  nullptr);
    EXPECT_TRUE(doc->EndFeature(line.Get()));
    CUdfPointRecord* middle = line->m_Points.GetAt(line->m_Points.FindIndex(1));
    const std::uint32_t id = middle->m_nPointId.Value();
    const double lat = middle->m_dLatitude, lon = middle->m_dLongitude;

    // The middle vertex dragged 25 pixels right and 15 down with the Feature Editing stylus.
    auto* map = static_cast<CMapControl*>(View()->GetMapControl());
    ASSERT_NE(map, nullptr);
    app->m_EditMovesVertex = true;
    const CPoint press = TapVertexWithEditingStylus(*map, line.Get(), middle);
    ASSERT_NE(map->GetSelection(), nullptr);
    ASSERT_EQ(map->GetSelection()->m_pPointRecord, middle);
    const CPoint release(press.x + 25, press.y + 15);
    CTestDriver::StylusDown(map, press);
    for (int i = 1; i <= 5; ++i)
        CTestDriver::StylusMove(map, CPoint(press.x + 5 * i, press.y + 3 * i));
    CTestDriver::StylusUp(map, release);
    CTestDriver::DispatchPending();
    ASSERT_NE(middle->m_dLatitude, lat) << "the vertex was dragged";

    // Undo acts on the map's selection: the moved vertex is tapped where it now stands.
    if (!map->GetSelection())
    {
        CTestDriver::Tap(map, release);
        CTestDriver::DispatchPending();
    }
    ASSERT_NE(map->GetSelection(), nullptr);
    map->SendMessage(WM_COMMAND, 33137, 0); // Undo
    CTestDriver::DispatchPending();
    EXPECT_DOUBLE_EQ(middle->m_dLatitude, lat);
    EXPECT_DOUBLE_EQ(middle->m_dLongitude, lon);

    const CString project = doc->m_UdfFile.m_strPath;
    CloseProgram();
    COrvaFieldDoc back;
    GetProjectApp().m_strProjectPath = project;
    ASSERT_TRUE(back.ReadProject());
    const CUdfPointRecord* stored = nullptr;
    for (const auto& [fid, f] : back.m_Features)
        for (POSITION p = f->m_Points.GetHeadPosition(); p;)
            if (const CUdfPointRecord* q = f->m_Points.GetNext(p); q->m_nPointId.Value() == id)
                stored = q;
    ASSERT_NE(stored, nullptr);
    EXPECT_DOUBLE_EQ(stored->m_dLatitude, lat);
    EXPECT_DOUBLE_EQ(stored->m_dLongitude, lon);
    EXPECT_TRUE(back.m_UdfFile.Close());
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
