// ".WAY" files as basemap layers: files written with the waypoint-file library, loaded through the
// vector layer as the program loads them, every supported element with its own attributes.
#include "LoggingTestUtil.h"

#include "logging/CWayBasemapFile.h"
#include "logging/CPointTextFile.h"
#include "logging/CWaypointInfoDlg.h"
#include "foundation/CGeoPosition.h"

#include "res/LoggingRes.h"
#include "ui/TestDriver.h"

#include "basemap/tests/TestBasemapServices.h"
#include "basemap/CBasemapElement.h"
#include "basemap/CLayerInfoFile.h"
#include "basemap/CVectorLayer.h"
#include "waypoint/CWayPointFile.h"
#include "coordsys/CCoordSysRef.h"

#include "geometry/draw/CCADPoint.h"
#include "geometry/draw/CCADPolyline.h"
#include "geometry/draw/CCADText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace logtest;

namespace
{
// The vector layer gets its file drivers from the basemap services. Only the way-point driver is
// replaced here; the rest stays as the test base class provides it.
class WayServices : public CBasemapTestServices
{
public:
    CBasemapFile* CreateWaypointDriver() override { return CreateWayBasemapFile(); }
};

// Installs the services for the length of a test. The destructor puts the defaults back before the
// services member is destroyed, also when a failed ASSERT leaves the test early, so the global
// pointer is not left dangling.
struct WayScope
{
    WayServices services;
    WayScope() { SetBasemapServices(&services); }
    ~WayScope() { SetBasemapServices(&TestBasemapDefaults()); }
};

// A null text leaves the attribute off the point entirely, which is not the same as setting an
// empty one. The tests rely on this to get elements without a name or description.
CCADPoint Point(double x, double y, const wchar_t* name, const wchar_t* description)
{
    CCADPoint p(x, y);
    if (name)
        p.SetAttribute(L"Name", name);
    if (description)
        p.SetAttribute(L"Description", description);
    return p;
}

std::string Value(CBasemapAttrTable& table, uint32_t record, const wchar_t* field)
{
    CString out;
    if (!table.FormatValue(out, record, field))
        return "<none>";
    std::string text;
    for (int i = 0; i < out.GetLength(); ++i)
        text += static_cast<char>(out[i]);
    return text;
}

// Vertices are counted from 0, whereas the layer counts its elements and records from 1.
CPoint2D Pt(const CBasemapElement* e, uint32_t i)
{
    CBasemapVertex v;
    e->GetPoint(i, v);
    return v.m_Point;
}

// A way-point file is read as latitude and longitude unless its layer says otherwise: the files
// of plain grid numbers below get a projected system in their layer information.
void MarkAsGrid(const CString& path)
{
    CCoordSysRef grid;
    const int32_t values[5] = {0, 1, 1, 1, 33};
    grid.SetValues(5, values);
    // The folder of layer information files lies in the handheld's storage folder.
    std::filesystem::create_directories(Root() / "Built-in Storage" / "ORVA");
    // The information belongs to the path of the way-point file, so this has to run before the
    // layer loads that file.
    CLayerInfoFile info(path, false);
    // A failed ASSERT only leaves this helper. Callers wrap the call in ASSERT_NO_FATAL_FAILURE so
    // that their own test stops too.
    ASSERT_TRUE(info.WriteCoordSys(grid));
}

// The return value and the layer's own flag must agree. The cancel flag is only there because the
// call needs one.
bool Load(CVectorLayer& layer, const CString& path)
{
    layer.SetFullPath(path);
    bool cancelled = false;
    return layer.Load(cancelled) && layer.m_Loaded;
}

// Reads every element straight from a driver; the elements are freed.
size_t ReadAllFromDriver(CWayBasemapFile& driver)
{
    size_t count = 0;
    for (;;)
    {
        CBasemapElement* e = driver.ReadNextElement();
        // Both the end marker and null stop the count, and this test comes before the delete
        // because the marker is not an element to be freed.
        if (IsBasemapEndMarker(e) || !e)
            return count;
        ++count;
        delete e;
    }
}
} // namespace

// Five features are written and four are expected. The text note in the middle must neither end
// the reading nor use up a number, or the attributes of the later points would be attached to the
// wrong elements.
TEST(WayLayer, EverySupportedElementWithItsOwnAttributesPastAnUnsupportedOne)
{
    Root();
    WayScope scope;
    const CString path = L"\\mixed.way";
    {
        // The inner block ends the writer's life before the layer opens the same file.
        CWayPointFile file;
        ASSERT_TRUE(file.Create(path));
        ASSERT_TRUE(file.WriteFeature(Point(100.0, 200.0, L"A", L"first")));
        CPolyline vertices;
        // Runs from (300, 400) to (340, 380) in five vertices, so both ends are known when the
        // extents are checked.
        for (int i = 0; i < 5; ++i)
            vertices.AddPoint(300.0 + 10.0 * i, 400.0 - 5.0 * i);
        CCADPolyline route(vertices);
        route.SetAttribute(L"Name", L"R");
        route.SetAttribute(L"Description", L"fence line");
        ASSERT_TRUE(file.WriteFeature(route));
        // A text note in the middle: a waypoint layer has no element for it.
        CCADText note(L"N", CPoint2D(900.0, 900.0));
        note.SetAttribute(L"Description", L"note");
        ASSERT_TRUE(file.WriteFeature(note));
        // No attributes at all: this becomes record 3, whose fields must exist but read as empty.
        ASSERT_TRUE(file.WriteFeature(Point(50.0, 60.0, nullptr, nullptr)));
        ASSERT_TRUE(file.WriteFeature(Point(70.0, 80.0, L"D", nullptr)));
    }
    ASSERT_NO_FATAL_FAILURE(MarkAsGrid(path));
    CVectorLayer layer;
    ASSERT_TRUE(Load(layer, path));
    ASSERT_EQ(layer.m_ElementCount, 4);
    // Elements are numbered from 1, so 4 is the last one and 5 must give null.
    ASSERT_NE(layer.GetElement(4), nullptr);
    EXPECT_EQ(layer.GetElement(5), nullptr);
    EXPECT_EQ(layer.GetElement(1)->GetKind(), BM_KIND_STYLED_POINT);
    CBasemapElement* line = layer.GetElement(2);
    ASSERT_EQ(line->GetKind(), BM_KIND_STYLED_LINE);
    ASSERT_EQ(line->GetPointCount(), 5u);
    // Vertex 4 is the last: 300 + 4 * 10 = 340 and 400 - 4 * 5 = 380.
    EXPECT_EQ(Pt(line, 4).x, 340.0);
    EXPECT_EQ(Pt(line, 4).y, 380.0);
    EXPECT_EQ(Pt(layer.GetElement(3), 0).x, 50.0);
    // The layer's extents join the points and the route, not the note.
    CBoundingBox box = layer.GetExtents();
    // 50 and 60 come from the point without attributes, 340 and 400 from the two ends of the
    // route. Had the note been counted, both maxima would be 900.
    EXPECT_EQ(box.MinX(), 50.0);
    EXPECT_EQ(box.MaxX(), 340.0);
    EXPECT_EQ(box.MinY(), 60.0);
    EXPECT_EQ(box.MaxY(), 400.0);

    ASSERT_NE(layer.m_AttrTable, nullptr);
    CBasemapAttrTable& table = *layer.m_AttrTable;
    EXPECT_EQ(Value(table, 1, L"Name"), "A");
    // Field names are matched without regard to case.
    EXPECT_EQ(Value(table, 1, L"NAME"), "A");
    EXPECT_EQ(Value(table, 1, L"description"), "first");
    EXPECT_EQ(Value(table, 2, L"Name"), "R");
    EXPECT_EQ(Value(table, 3, L"Name"), "");
    EXPECT_EQ(Value(table, 3, L"Description"), "");
    EXPECT_EQ(Value(table, 4, L"Name"), "D");
    // Past the last record there is no value at all, in contrast to the empty ones of record 3.
    EXPECT_EQ(Value(table, 5, L"Name"), "<none>");
    EXPECT_EQ(Value(table, 1, L"Height"), "<none>");
    // The table reports text for any field name, even one it does not hold.
    EXPECT_EQ(table.GetFieldType(L"anything"), BM_FIELD_TEXT);

    // Loading a record fills the table's current record with both fields, Name before Description,
    // whatever was asked for earlier through FormatValue.
    ASSERT_TRUE(table.LoadRecord(2));
    EXPECT_EQ(table.m_nCurrentRecord, 2);
    ASSERT_EQ(table.m_CurrentRecord.size(), 2u);
    EXPECT_EQ(CString(table.m_CurrentRecord[0]->m_strName), CString(L"Name"));
    EXPECT_EQ(CString(table.m_CurrentRecord[0]->m_strValue), CString(L"R"));
    EXPECT_EQ(CString(table.m_CurrentRecord[1]->m_strName), CString(L"Description"));
    EXPECT_EQ(CString(table.m_CurrentRecord[1]->m_strValue), CString(L"fence line"));
    EXPECT_FALSE(table.LoadRecord(7));
}

TEST(WayLayer, FilesOfMoreThan65536ElementsKeepEveryRecord)
{
    Root();
    WayScope scope;
    const CString path = L"\\many.way";
    // More than 65536, so that a record number cut to 16 bits would land on one already in use:
    // 70000 - 65536 = 4464.
    const int total = 70000;
    {
        CWayPointFile file;
        ASSERT_TRUE(file.Create(path));
        for (int i = 1; i <= total; ++i)
        {
            CString name;
            name.Format(L"P%d", i);
            // The name and the x coordinate both carry the element's number, which lets the loop
            // below check that attributes and geometry stay in step.
            ASSERT_TRUE(file.WriteFeature(Point(i, -i, name, L"d")));
        }
    }
    ASSERT_NO_FATAL_FAILURE(MarkAsGrid(path));
    CVectorLayer layer;
    ASSERT_TRUE(Load(layer, path));
    ASSERT_EQ(layer.m_ElementCount, total);
    // The records tested sit on both sides of the 16-bit limit, with the first two and the last
    // one added.
    CBasemapAttrTable& table = *layer.m_AttrTable;
    // With 16-bit keys 65537 would have overwritten 1, and 70000 would have given 4464.
    for (uint32_t n : {1u, 2u, 65535u, 65536u, 65537u, 70000u})
    {
        EXPECT_EQ(Value(table, n, L"Name"), "P" + std::to_string(n));
        EXPECT_EQ(Pt(layer.GetElement(n), 0).x, static_cast<double>(n));
    }
}

// A way-point file with no coordinate system of its own is latitude and longitude, as written.
TEST(WayLayer, LatitudeLongitudeLayersReadPackedDegrees)
{
    Root();
    WayScope scope;
    const CString path = L"\\geo.way";
    {
        CWayPointFile file;
        ASSERT_TRUE(file.Create(path));
        // Packed as degrees, minutes, then seconds after the decimal point: 4530.155 is 45, 30 and
        // 15.5. The first value is the latitude and the second the longitude, but the element read
        // back has longitude as x and latitude as y.
        ASSERT_TRUE(file.WriteFeature(Point(4530.155, -12215.3, L"G", nullptr)));
    }
    // The driver is used directly, without a layer and without layer information, so its default
    // of latitude and longitude applies.
    CWayBasemapFile driver;
    ASSERT_TRUE(driver.Open(path));
    std::unique_ptr<CBasemapElement> e(driver.ReadNextElement());
    ASSERT_FALSE(IsBasemapEndMarker(e.get()));
    // 45 30' 15.5" = 45.504306 degrees; -122 15' 30" = -122.258333 degrees.
    EXPECT_NEAR(Pt(e.get(), 0).x, -(122.0 + 15.0 / 60.0 + 30.0 / 3600.0), 1e-9);
    EXPECT_NEAR(Pt(e.get(), 0).y, 45.0 + 30.0 / 60.0 + 15.5 / 3600.0, 1e-9);
    // The file holds one element, so the second read must already give the end marker; extents and
    // progress are checked after that.
    EXPECT_TRUE(IsBasemapEndMarker(driver.ReadNextElement()));
    CBoundingBox box;
    driver.GetExtents(box);
    EXPECT_NEAR(box.MinX(), -122.258333, 1e-6);
    EXPECT_EQ(driver.GetProgress(), 100);
    EXPECT_EQ(driver.GetTypeName(), CString(L"WAY"));
    EXPECT_EQ(driver.GetExtension(), CString(L".WAY"));
    EXPECT_EQ(driver.GetFeatureKind(), 1);
    EXPECT_TRUE(driver.Close());
    EXPECT_FALSE(driver.Open(L"\\no such file.way"));
}

TEST(WayLayer, TruncatedFilesEndEarlyWithoutHarm)
{
    Root();
    // The same file is reached in two ways: by this device path in the program, and below Root()
    // on the host, where it is read back and cut.
    const CString path = L"\\whole.way";
    {
        CWayPointFile file;
        ASSERT_TRUE(file.Create(path));
        ASSERT_TRUE(file.WriteFeature(Point(1.5, 2.5, L"one", L"a")));
        CPolyline vertices;
        vertices.AddPoint(1.0, 1.0);
        vertices.AddPoint(2.0, 2.0);
        vertices.AddPoint(3.0, 3.0);
        CCADPolyline route(vertices);
        route.SetAttribute(L"Name", L"route");
        ASSERT_TRUE(file.WriteFeature(route));
        ASSERT_TRUE(file.WriteFeature(Point(4.5, 5.5, L"three", L"c")));
    }
    std::filesystem::path host = Root() / "whole.way";
    const std::string whole = ReadFile(host);
    ASSERT_GT(whole.size(), 50u);
    // Covers every length from an empty file to the complete one, so each cut inside a header, a
    // coordinate or a text is tried once.
    for (size_t cut = 0; cut <= whole.size(); ++cut)
    {
        WriteFile(Root() / "cut.way", whole.substr(0, cut));
        CWayBasemapFile driver;
        // Opening must succeed at every length, even for an empty file; a missing rest shows only
        // in the number of elements read.
        ASSERT_TRUE(driver.Open(L"\\cut.way"));
        // Three elements were written, so no cut may yield more. Fewer are expected whenever the
        // cut removes part of the file.
        EXPECT_LE(ReadAllFromDriver(driver), 3u) << cut;
    }
}

// The same way point is shown twice, first in grid and then in geographic display, once through
// the helper function and once through the dialog class itself.
TEST(WaypointInfo, ShowsTheWayPointInTheDisplayMode)
{
    FlatFoundation foundation(0.0, 0.0);
    MainWindow();
    CWaypoint point;
    point.m_strName = L"Gate";
    point.m_strDescription = L"North fence";
    point.m_dLatitude = 0.001;  // 6371 m north on the flat plane
    point.m_dLongitude = 0.002; // 12742 m east
    point.m_dHeight = 12.5;
    point.m_bVisited = 1;
    // Keyed by control and filled by the handler while the dialog is open, since the texts cannot
    // be read once it has closed. The second run overwrites the first.
    std::map<int, std::string> shown;
    auto read = [&](CWnd* w)
    {
        for (int id : {IDC_INFO_NAME, IDC_WPINFO_COMMENT, IDC_POS_LATITUDE, IDC_POS_LONGITUDE, IDC_POS_HEIGHT,
                       IDC_WPINFO_VISITED, IDC_NORTHING_CAPTION, IDC_EASTING_CAPTION})
        {
            const CString text = CTestDriver::GetText(w, id);
            std::string narrow;
            for (int i = 0; i < text.GetLength(); ++i)
                narrow += static_cast<char>(text[i]);
            shown[id] = narrow;
        }
    };
    // The display mode is set before the dialog opens; it decides both the captions and the form
    // of the position.
    foundation.display.nCoordinateMode = 1;
    CTestDriver::OnDialog(IDD_WAYPOINT_INFO,
                          [&](CWnd* w)
                          {
                              read(w);
                              CTestDriver::SaveSnapshot(
                                  w, (SnapshotDir() / "waypoint_info.png").string().c_str());
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    // The position is made from the way point's address. Name, comment and visited state must
    // still reach the dialog by this route, not just the coordinates.
    ShowWaypointInfoAt(CGeoPosition::FromWaypoint(&point));
    // Grid display: R times the angle on the flat plane, in metres.
    EXPECT_EQ(shown[IDC_INFO_NAME], "Gate");
    EXPECT_EQ(shown[IDC_WPINFO_COMMENT], "North fence");
    EXPECT_EQ(shown[IDC_POS_LATITUDE], "6,371.00  m");
    EXPECT_EQ(shown[IDC_POS_LONGITUDE], "12,742.00  m");
    EXPECT_EQ(shown[IDC_POS_HEIGHT], "12.50  m");
    EXPECT_EQ(shown[IDC_WPINFO_VISITED], "This waypoint has been visited");
    EXPECT_EQ(shown[IDC_NORTHING_CAPTION], "North:");
    EXPECT_EQ(shown[IDC_EASTING_CAPTION], "East:");
    foundation.display.nCoordinateMode = 0;
    // Cleared for the second run, where the visited line must be empty.
    point.m_bVisited = 0;
    CTestDriver::OnDialog(IDD_WAYPOINT_INFO,
                          [&](CWnd* w)
                          {
                              read(w);
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CWaypointInfoDlg dialog(&point);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Geographic display: 0.001 rad is 3' 26.26", 0.002 rad 6' 52.53".
    EXPECT_EQ(shown[IDC_POS_LATITUDE], "0\xb0"
                                       "03'26.26\" N");
    // The literal is split after the degree sign because a hex escape takes in every hex digit
    // that follows, and the zero of the minutes would become part of it.
    EXPECT_EQ(shown[IDC_POS_LONGITUDE], "0\xb0"
                                        "06'52.53\" E");
    EXPECT_EQ(shown[IDC_WPINFO_VISITED], "");
    EXPECT_EQ(shown[IDC_NORTHING_CAPTION], "Lat:");
    EXPECT_EQ(shown[IDC_EASTING_CAPTION], "Long:");
    // The dialog writes nothing back.
    EXPECT_EQ(point.m_strName, CString(L"Gate"));
    EXPECT_EQ(point.m_dHeight, 12.5);
    // Both handlers must have run; otherwise the second set of checks could be reading texts left
    // from the first.
    EXPECT_EQ(CTestDriver::AnsweredCount(), 2);
    // There is no fixture here to do this in TearDown, so the test clears the driver itself.
    CTestDriver::Reset();
}
