// The Merge Features dialog on a project file: two logged areas picked on the dialog's map, their
// union previewed (GEOS through GDAL stands in for the map tools' engine), OK creating the merged
// area and deleting the sources from the project; the outlines and previews live on the dialog's
// map, and the program's redlining layer and its file are left alone.
#include "MapTestUtil.h"

#include "core/DevicePath.h"
#include "geometry/draw/CCADLayer.h"
#include "mapcontrol/CMergeFeaturesDlg.h"
#include "project/ProjectApp.h"
#include "project/ProjectServices.h"
#include "res/MapControlRes.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#ifdef ORVA_HAVE_GDAL
#include <ogr_geometry.h>
#endif

using namespace maptest;

namespace
{
#ifdef ORVA_HAVE_GDAL
// Builds a one-ring polygon from the outline's x and y. The points are copied as they come and no
// closing point is added here, and heights are left out. The caller owns the returned polygon,
// which is why Union puts it straight into a unique_ptr.
OGRPolygon* ToPolygon(const CPolyline& line)
{
    auto* ring = new OGRLinearRing;
    for (int i = 0; i < line.GetNumPoints(); ++i)
        ring->addPoint(line.GetPointX(i), line.GetPointY(i));
    auto* polygon = new OGRPolygon;
    // The polygon takes ownership of the ring, so the ring must not be deleted separately.
    polygon->addRingDirectly(ring);
    return polygon;
}

// The union of two outlines as the buffer engine reports it.
int Union(const CPolyline& a, const CPolyline& b, std::vector<CPolyline>& rings)
{
    std::unique_ptr<OGRPolygon> pa(ToPolygon(a)), pb(ToPolygon(b));
    // Union returns a new geometry that the caller must free, or null when the calculation fails.
    std::unique_ptr<OGRGeometry> u(pa->Union(pb.get()));
    if (!u)
        return 3;
    // wkbFlatten drops the Z and M variants, so the test is on the plain type. Two areas that lie
    // apart unite into a multipolygon, not a polygon, and end here with 2; that is the code behind
    // the "do not intersect" message in DisjointAreasAndCancel.
    if (wkbFlatten(u->getGeometryType()) != wkbPolygon)
        return 2;
    const auto* polygon = u->toPolygon();
    // Copies one ring, its repeated closing point included, so the dialog receives closed rings.
    // The copy is needed because the ring belongs to the geometry held by u, which is freed on
    // return.
    auto take = [&](const OGRLinearRing* ring)
    {
        CPolyline line;
        for (int i = 0; i < ring->getNumPoints(); ++i)
            line.AddPoint(ring->getX(i), ring->getY(i));
        rings.push_back(line);
    };
    // The outer boundary goes in first and any holes after it, so rings[0] is the outline.
    take(polygon->getExteriorRing());
    for (int i = 0; i < polygon->getNumInteriorRings(); ++i)
        take(polygon->getInteriorRing(i));
    return 4;
}
#endif

class MergeFeaturesTest : public ::testing::Test
{
protected:
    MergeFeaturesTest()
    {
        // The project has to exist before its path is read for the redlining file name below.
        NewProject(fx, L"merge");
        GetMapApp().m_pRedlineLayer = &layer;
        layer.SetRedliningFilename(GetProjectApp().m_strProjectPath);
        // One mark gives the redlining layer a known count of 1, which the tests check again to
        // show that the dialog neither added nor removed anything there.
        CPolyline mark;
        mark.AddPoint(0, 0);
        mark.AddPoint(10, 10);
        layer.AppendObject(mark, RGB(255, 0, 0), 2);
        // The document projects outlines with the program's coordinate system: the test zone.
        GetProjectServices().latLonToGrid = [this](double lat, double lon, double h, double& x, double& y, double& z)
        { return fx.services.LatLonToGrid(lat, lon, h, x, y, z); };
    }
    ~MergeFeaturesTest() override
    {
        // These hooks sit in application-wide objects while their lambdas refer to this fixture or
        // to locals of a test body, so they are cleared before the next test can call them.
        GetProjectServices().latLonToGrid = nullptr;
        GetMapApp().mergeOutlines = nullptr;
        GetMapApp().createFeatureFromMergedPoints = nullptr;
        // Members are destroyed only after this body has run, so without the explicit reset the
        // map would still exist when EndProject is called.
        main.reset();
        EndProject();
    }
    CUdfFeatureRecord* LogArea(const std::vector<std::pair<double, double>>& points, double height)
    {
        return LogFeature(fx.doc, UDF_KIND_AREA, points, height, L"Lot");
    }
    MapFixture fx;
    CCADLayer layer;
    std::unique_ptr<CMapControl> main;
};
} // namespace

TEST_F(MergeFeaturesTest, TwoLoggedAreasBecomeTheirUnion)
{
#ifndef ORVA_HAVE_GDAL
    GTEST_SKIP() << "GDAL (GEOS) is not available to stand in for the union";
#else
    // Two squares of side 80 that overlap between 60 and 100 on both axes. Their different heights
    // let the checks below tell which source a merged point came from.
    CUdfFeatureRecord* a = LogArea({{20, 20}, {100, 20}, {100, 100}, {20, 100}}, 1.0);
    CUdfFeatureRecord* b = LogArea({{60, 60}, {140, 60}, {140, 140}, {60, 140}}, 2.0);
    // The ids are copied now because the merge deletes both areas from the project, after which
    // the record pointers can no longer be relied on.
    const std::uint32_t idA = a->GetId().Value(), idB = b->GetId().Value();
    main = fx.CreateMap();
    MapFixture::ShowWindow(*main, 0, 238, 0, 318);
    CMapApp& app = GetMapApp();
    app.mergeOutlines = Union;
    std::vector<std::vector<CMergedPoint>> created;
    // The merged features stand in as features of the project (the test's own record).
    CUdfFeatureRecord merged;
    // The hook records the points it is given and returns the address of a local record, which
    // outlives the dialog because it is declared before it.
    app.createFeatureFromMergedPoints = [&](const std::vector<CMergedPoint>& points)
    {
        created.push_back(points);
        return &merged;
    };
    std::vector<std::pair<double, double>> preview;
    // DoModal does not return until the dialog ends, so the steps are registered beforehand and
    // run while it is open.
    CTestDriver::OnDialog(IDD_MERGE_FEATURES,
                          [&](CWnd* dlg)
                          {
                              auto* self = static_cast<CMergeFeaturesDlg*>(dlg);
                              EXPECT_EQ(self->m_map.ToolLayer().GetCount(), 0) << "nothing picked, nothing drawn";
                              EXPECT_EQ(layer.GetCount(), 1) << "the program's redlining is left alone";
                              EXPECT_FALSE(dlg->GetDlgItem(IDC_MERGE_MERGE)->IsWindowEnabled());
                              // Each Set button takes the feature highlighted at that moment, so
                              // highlight and press must alternate. Merge is disabled at the start
                              // and enabled once both are set.
                              self->m_map.HighlightFeature(a);
                              CTestDriver::PressButton(dlg, IDC_MERGE_SET_FIRST);
                              self->m_map.HighlightFeature(b);
                              CTestDriver::PressButton(dlg, IDC_MERGE_SET_SECOND);
                              EXPECT_TRUE(dlg->GetDlgItem(IDC_MERGE_MERGE)->IsWindowEnabled());
                              CTestDriver::PressButton(dlg, IDC_MERGE_MERGE);
                              ASSERT_EQ(self->m_previewIds.size(), 1u);
                              CPolyline ring;
                              self->m_map.ToolLayer().GetElement(self->m_previewIds[0])->GetPoints(ring);
                              // The ring is copied out for the checks made after the dialog has
                              // closed. Rounding to six decimals removes floating-point noise, so
                              // that 59.9999999999 compares equal to 60.
                              for (int i = 0; i < ring.GetNumPoints(); ++i)
                                  preview.emplace_back(std::round(ring.GetPointX(i) * 1e6) / 1e6,
                                                       std::round(ring.GetPointY(i) * 1e6) / 1e6);
                              CTestDriver::SaveSnapshot(dlg, SnapshotPath("merge_features.png").c_str());
                              CTestDriver::PressButton(dlg, IDC_MERGE_KEEP); // clear: sources go
                              dlg->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CMergeFeaturesDlg dialog(nullptr);
    dialog.m_pMainMap = main.get();
    ASSERT_EQ(dialog.DoModal(), IDOK);

    // The union's outline, by hand: the two squares' corners outside each other and the two
    // crossings of their sides.
    const std::set<std::pair<double, double>> expected = {{20, 20},  {100, 20},  {100, 60}, {140, 60},
                                                          {140, 140}, {60, 140}, {60, 100}, {20, 100}};
    // As a set, the comparison does not depend on the ring's starting point or direction, and the
    // repeated closing point counts once.
    const std::set<std::pair<double, double>> shown(preview.begin(), preview.end());
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(preview.front(), preview.back()) << "a closed ring";
    ASSERT_EQ(created.size(), 1u);
    ASSERT_EQ(created[0].size(), 8u) << "the closing point is dropped";
    for (const CMergedPoint& p : created[0])
    {
        // Multiplying by kScale brings the created points back to the units of the expected
        // corners.
        const double x = std::round(p.x * kScale * 1e6) / 1e6, y = std::round(p.y * kScale * 1e6) / 1e6;
        EXPECT_TRUE(expected.count({x, y})) << x << "," << y;
        // A corner keeps its source's height: 20 occurs only in the first square (1.0) and 140
        // only in the second (2.0). The crossings, such as (100, 60), have neither coordinate and
        // get 0.
        const double h = (x == 20 || y == 20) ? 1.0 : (x == 140 || y == 140) ? 2.0 : 0.0;
        EXPECT_DOUBLE_EQ(p.z, h) << x << "," << y;
    }
    EXPECT_EQ(fx.doc.FindFeature(CFeatureId(idA)), nullptr) << "the sources are deleted from the project";
    EXPECT_EQ(fx.doc.FindFeature(CFeatureId(idB)), nullptr);
    EXPECT_EQ(fx.doc.m_Undo.m_nKind, static_cast<std::uint32_t>(UNDO_MERGE_FEATURES));
    EXPECT_EQ(fx.doc.m_Undo.m_MergedSources.size(), 2u) << "one undo brings both back";
    EXPECT_EQ(layer.GetCount(), 1) << "the user's redlining is as it was";
#endif
}

// Two areas apart: "do not intersect" and no preview; Cancel leaves the sources and the marks.
TEST_F(MergeFeaturesTest, DisjointAreasAndCancel)
{
#ifndef ORVA_HAVE_GDAL
    GTEST_SKIP() << "GDAL (GEOS) is not available to stand in for the union";
#else
    // The squares are 60 apart on both axes, so their union is two separate polygons and Union
    // returns 2.
    CUdfFeatureRecord* a = LogArea({{20, 20}, {40, 20}, {40, 40}, {20, 40}}, 0);
    CUdfFeatureRecord* b = LogArea({{100, 100}, {120, 100}, {120, 120}, {100, 120}}, 0);
    GetMapApp().mergeOutlines = Union;
    CTestDriver::OnDialog(IDD_MERGE_FEATURES,
                          [&](CWnd* dlg)
                          {
                              auto* self = static_cast<CMergeFeaturesDlg*>(dlg);
                              // The first area is set directly on the dialog; only the second goes
                              // through highlight and button.
                              self->m_pFirstFeature = a;
                              self->m_map.HighlightFeature(b);
                              CTestDriver::PressButton(dlg, IDC_MERGE_SET_SECOND);
                              CTestDriver::PressButton(dlg, IDC_MERGE_MERGE);
                              EXPECT_TRUE(self->m_previewIds.empty());
                              dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    CMergeFeaturesDlg dialog(nullptr);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Stops the test here if nothing was reported, since back() on an empty list is undefined.
    ASSERT_FALSE(fx.services.messages.empty());
    EXPECT_EQ(fx.services.messages.back(), CString(L"The calculation failed. Reason: The features do not intersect."));
    // Reading the id through the pointer is possible here because a cancelled dialog has left the
    // record in the project.
    EXPECT_NE(fx.doc.FindFeature(a->GetId()), nullptr);
    EXPECT_EQ(layer.GetCount(), 1);
#endif
}

// Merge neither saves nor reads the program's redlining: with a redlining file that cannot be
// written the dialog still opens and says nothing, and the marks stay as they are.
TEST_F(MergeFeaturesTest, TheProgramsRedliningIsNeitherSavedNorReadBack)
{
    // The folder does not exist, so an attempt to save the redlining would fail. No union is
    // computed here, so this test also runs without GDAL.
    layer.SetRedliningFilename(L"\\no such folder\\site.udf");
    bool opened = false;
    CTestDriver::OnDialog(IDD_MERGE_FEATURES,
                          [&](CWnd* dlg)
                          {
                              opened = true;
                              dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    CMergeFeaturesDlg dialog(nullptr);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Shows that the handler really ran and the IDCANCEL came from it.
    EXPECT_TRUE(opened);
    EXPECT_EQ(layer.GetCount(), 1);
    EXPECT_TRUE(fx.services.messages.empty());
}
