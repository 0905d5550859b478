// The area a grid is laid over: basemap regions and multi-regions picked on the map, and the
// logged area feature highlighted in the view.
#include "maptools/GridAreaSelection.h"
#include "TestMapToolsHost.h"
#include "res/FoundationRes.h"

#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "ui/Dialog.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{
// Stands in for a map element in the tests below, which set kind and parts and then point the
// fixture's selected at it. One list of parts feeds both the joined polyline and the part-by-part
// access, so the two views cannot disagree. The editing calls report success but change nothing.
class FakeElement : public IMapToolsElement
{
public:
    int kind = 8;
    std::vector<CPolyline> parts;
    int GetKind() const override { return kind; }
    unsigned GetNumber() const override { return 3; }
    void AppendToPolyline(CPolyline& line) const override
    {
        for (const CPolyline& p : parts)
            line.AddPolyline(p);
    }
    int GetPartCount() const override { return static_cast<int>(parts.size()); }
    void GetPart(int index, CPolyline& part) const override { part = parts[static_cast<size_t>(index)]; }
    // A fixed size that does not follow from parts: a 10 by 10 square would give 100, so a test
    // that sees 1234.5 knows the size was taken from the element.
    double GetArea() const override { return 1234.5; }
    double GetUnitsFactor() const override { return 1.0; }
    bool AppendElement(const CPolyline&) override { return true; }
    bool DeleteElement() override { return true; }
    bool EditAsOne(const std::function<bool()>& edits) override { return edits(); }
    void ReloadLayer() override {}
};

// Adds five points, or six with repeatFirst. Once the duplicate is gone, four corners remain, plus
// the closing point if it was asked for.
CPolyline Square(double x0, double s, bool repeatFirst)
{
    CPolyline p;
    p.AddPoint(x0, 0);
    p.AddPoint(x0, 0); // a duplicate that is removed
    p.AddPoint(x0 + s, 0);
    p.AddPoint(x0 + s, s);
    p.AddPoint(x0, s);
    if (repeatFirst)
        p.AddPoint(x0, 0);
    return p;
}

class GridAreaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTestDriver::Reset();
        CTestDriver::Arm();
        InstallTestMapToolsHost();
        // The hooks capture the fixture and read its fields at call time, so a test can change
        // mode, selected or feature after SetUp and the next call sees it.
        MapToolsHost().mapMode = [this] { return mode; };
        MapToolsHost().selectedElement = [this]() -> IMapToolsElement* { return selected; };
        MapToolsHost().highlightedFeature = [this]() -> const CUdfFeatureRecord* { return feature; };
    }
    void TearDown() override
    {
        CTestDriver::Reset();
        // The hooks from SetUp hold a pointer to this fixture and must not be called once it is
        // destroyed.
        InstallTestMapToolsHost();
    }
    int mode = 1;
    IMapToolsElement* selected = nullptr;
    const CUdfFeatureRecord* feature = nullptr;
};
} // namespace

TEST_F(GridAreaTest, RegionsAndMultiRegions)
{
    FakeElement region;
    region.parts = {Square(0, 10, true)};
    selected = &region;
    CPolyline outline;
    std::vector<CPolyline> rings;
    ASSERT_TRUE(GetGridArea(outline, rings));
    EXPECT_EQ(outline.GetNumPoints(), 5);
    ASSERT_EQ(rings.size(), 1u);
    double area = 0;
    EXPECT_TRUE(GetGridAreaSize(area));
    EXPECT_DOUBLE_EQ(area, 1234.5);

    FakeElement multi;
    multi.kind = 10;
    multi.parts = {Square(0, 10, false), Square(20, 5, false)};
    selected = &multi;
    outline.Clear();
    rings.clear();
    ASSERT_TRUE(GetGridArea(outline, rings));
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0].GetNumPoints(), 4);
    // Both parts end up in one outline, 4 + 4 points, while rings keeps them apart.
    EXPECT_EQ(outline.GetNumPoints(), 8);

    // Vertices that collapse to two distinct points make no outline; a line element is no area.
    FakeElement flat;
    CPolyline two;
    two.AddPoint(1, 1);
    two.AddPoint(1, 1);
    two.AddPoint(2, 2);
    flat.parts = {two};
    selected = &flat;
    outline.Clear();
    EXPECT_FALSE(GetSelectedRegionOutline(outline));
    FakeElement line;
    line.kind = 5;
    line.parts = {Square(0, 10, true)};
    selected = &line;
    EXPECT_FALSE(IsGridAreaSelected());
    selected = nullptr;
    EXPECT_FALSE(GetGridAreaSize(area));
}

TEST_F(GridAreaTest, HighlightedFeatureAndTheFailedConversion)
{
    // In this mode the area comes from the highlighted feature; selected stays null throughout.
    mode = 0;
    CUdfFeatureRecord area;
    area.m_nKind = UDF_KIND_AREA;
    // The first two positions are equal, so four records give an outline of three points.
    for (const auto& [lat, lon] : std::vector<std::pair<double, double>>{{0.1, 0.2}, {0.1, 0.2}, {0.1, 0.3}, {0.2, 0.3}})
    {
        // release() ends the smart pointer's ownership, so the record outlives this pass of the
        // loop while the list points to it.
        auto* p = MakeUdfRecord<CUdfPointRecord>().release();
        p->m_dLatitude = lat;
        p->m_dLongitude = lon;
        area.m_Points.AddTail(p);
    }
    feature = &area;
    // Longitude becomes x and latitude y, so the first point (0.1, 0.2) lands on (200, 100);
    // swapped axes would fail the checks below.
    MapToolsHost().latLonToGrid = [](double lat, double lon, double& x, double& y) {
        x = lon * 1000;
        y = lat * 1000;
        return true;
    };
    CPolyline outline;
    std::vector<CPolyline> rings;
    ASSERT_TRUE(GetGridArea(outline, rings));
    ASSERT_EQ(outline.GetNumPoints(), 3);
    EXPECT_DOUBLE_EQ(outline[0].x, 200);
    EXPECT_DOUBLE_EQ(outline[0].y, 100);
    EXPECT_EQ(rings.size(), 1u);
    // The size the count mode divides is in grid units squared, as a basemap region's: the
    // triangle (200, 100), (300, 100), (300, 200), whatever the zone's unit.
    double size = 0;
    EXPECT_TRUE(GetGridAreaSize(size));
    // Base 100 times height 100, halved.
    EXPECT_DOUBLE_EQ(size, 5000.0);

    int messages = 0;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* box) {
            ++messages;
            static_cast<CDialog*>(box)->EndDialog(IDOK);
        },
        0);
    MapToolsHost().latLonToGrid = [](double, double, double&, double&) { return false; };
    outline.Clear();
    EXPECT_FALSE(GetHighlightedAreaOutline(outline));
    // One message for the whole outline, although it has four points that could fail.
    EXPECT_EQ(messages, 1);

    CUdfFeatureRecord lineFeature;
    lineFeature.m_nKind = UDF_KIND_LINE;
    feature = &lineFeature;
    EXPECT_FALSE(GetHighlightedAreaOutline(outline));
    // The conversion hook still fails here, so the unchanged count shows that a line feature is
    // refused without a message.
    EXPECT_EQ(messages, 1);
}

// The tools have no working defaults: a hook the program left empty throws, naming itself,
// instead of answering as if nothing were selected.
TEST_F(GridAreaTest, AHookLeftEmptyFailsLoudly)
{
    MapToolsHost().mapMode = nullptr;
    try
    {
        IsGridAreaSelected();
        // Reached only if the call returns; an exception of another type passes the catch below
        // and fails the test too.
        ADD_FAILURE() << "an empty hook was answered";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_NE(std::string(e.what()).find("mapMode"), std::string::npos) << e.what();
    }
}
