// Shared set-up of the map control tests: a private device root, the application object with a
// 240 x 320 main window, a linear coordinate system (grid X = longitude x 10,000 and Y = latitude
// x 10,000, latitudes beyond +-1.5 rad do not project), projected display in metres, a project
// document in memory or on file, and map controls that paint headless.
#pragma once

#include "foundation/tests/TestFoundationServices.h"
#include "mapcontrol/CMapControl.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "ui/Gdi.h"
#include "ui/Wnd.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace maptest
{
constexpr double kScale = 10000.0;

class LinearServices : public CTestFoundationServices
{
public:
    CDisplaySettings GetDisplaySettings() override
    {
        CDisplaySettings s;
        s.nCoordinateMode = coordinateMode;
        s.nDistanceUnit = distanceUnit;
        return s;
    }
    bool LatLonToGrid(double lat, double lon, double, double& x, double& y, double& z) override
    {
        if (duringProjection)
        {
            // Stands for a box or wait cursor that pumps messages while a position is projected.
            auto once = std::move(duringProjection);
            duringProjection = nullptr;
            once();
        }
        if (std::abs(lat) > 1.5 || refuseProjection)
            return false;
        x = lon * kScale;
        y = lat * kScale;
        z = 0.0;
        return true;
    }
    bool GridToLatLon(double x, double y, double, double& lat, double& lon, double& h) override
    {
        if (std::abs(y / kScale) > 1.5)
            return false;
        lat = y / kScale;
        lon = x / kScale;
        h = 0.0;
        return true;
    }
    bool ReadWaypoint(const CWaypoint* waypoint, CWaypointFields& fields) override;
    void ShowMessage(const CString& text, UINT) override { messages.push_back(text); }
    int coordinateMode = 1;
    int distanceUnit = 0;                   // the display unit of distances
    bool refuseProjection = false;          // no geographic position projects
    std::function<void()> duringProjection; // run once inside the next projection
    std::vector<CString> messages;
};

// A waypoint of the tests: map coordinates, a name and an icon number.
struct TestWaypoint
{
    double x = 0.0;
    double y = 0.0;
    const wchar_t* name = L"";
    int icon = 0;
    const CWaypoint* Handle() const { return reinterpret_cast<const CWaypoint*>(this); }
};

// Installs the services, the application object and a fresh map application state; removes them
// again at the end.
class MapFixture
{
public:
    MapFixture();
    ~MapFixture();
    MapFixture(const MapFixture&) = delete;
    MapFixture& operator=(const MapFixture&) = delete;

    // A main window of the handheld's size and a map control filling it (newest control).
    std::unique_ptr<CMapControl> CreateMap(int width = 240, int height = 320);
    // Paints the map now (first paint: off-screen picture, rebuild, zoom to everything).
    static void Paint(CMapControl& map);
    // Sets the view to the world window and renders it.
    static void ShowWindow(CMapControl& map, double minX, double maxX, double minY, double maxY);
    static COLORREF WindowPixel(CMapControl& map, int x, int y);
    static COLORREF PicturePixel(CMapControl& map, int x, int y);

    // Features of the in-memory document (not written to a file); coordinates in map units.
    CUdfFeatureRecord* AddFeature(int kind, const std::vector<std::pair<double, double>>& points,
                                  const wchar_t* name = L"F");

    LinearServices services;
    COrvaFieldDoc doc;
    CWnd parent;
    std::uint32_t nextFeatureId = 1;
    std::uint32_t nextPointId = 1;
};

CUdfOwner<CUdfPointRecord> MakePoint(double x, double y, std::uint32_t featureId, std::uint32_t pointId);
// A project file "\data\<name>.udf" opened in the fixture's document; EndProject removes the
// hooks that NewProject set.
void NewProject(MapFixture& fx, const wchar_t* name);
void EndProject();
// Logs a feature of the kind with points at map coordinates (and one height) into the project
// and ends it.
CUdfFeatureRecord* LogFeature(COrvaFieldDoc& doc, int kind, const std::vector<std::pair<double, double>>& points,
                              double height = 0.0, const wchar_t* name = L"F");
// Moves a logged point and writes it as the program's relocation does (the stored record marked
// replaced and the point appended), raising the hints the map follows.
bool RelocateInProject(COrvaFieldDoc& doc, CUdfPointRecord* p, double lat, double lon, double height);
// The points of a feature in order.
std::vector<CUdfPointRecord*> PointsOf(const CUdfFeatureRecord* f);
// A file for people to look at: $ORVA_SNAPSHOT_DIR or the build's snapshots/mapcontrol folder.
std::string SnapshotPath(const char* name);
bool IsWhite(COLORREF c);
} // namespace maptest
