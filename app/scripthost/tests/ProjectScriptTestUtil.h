// Helpers of the tests of the project, map, GPS and logging, link, registry, coordinate and file
// script functions: a private device root, small scripts run in a fresh interpreter with those
// families and a note() function registered, a project logged through the document, and doubles
// of the application, the map control, the active basemap layer and the positioning devices.
#pragma once

#include "ScriptRunUtil.h"
#include "TestScriptServices.h"

#include "scripthost/ProjectScriptServices.h"

#include "geometry/draw/CTransformer.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfPointRecord.h"
#include "project/ProjectApp.h"
#include "project/ProjectServices.h"

#include <cmath>
#include <memory>

namespace datatest
{
// The map control double: a transformer over a 200 x 100 pixel window and a record of calls.
class CFakeMap : public IScriptMapView
{
public:
    // The map spans match the window, 200 units over 200 pixels and 100 over 100, so a pixel
    // starts out one unit wide and high. m_Rect must stay declared before m_Transformer, because
    // members are built in declaration order and the transformer takes the rectangle.
    CFakeMap() : m_Rect(0, 0, 200, 100), m_Transformer(m_Rect, 1000, 1200, 5000, 5100) {}
    void SelectAt(int x, int y) override
    {
        m_Calls.push_back("select " + std::to_string(x) + "," + std::to_string(y));
    }
    void GetPixelSize(double& x, double& y) override
    {
        // A 100 by 100 pixel square in map units, divided by 100.
        double x0, y0, x1, y1;
        m_Transformer.DeviceToWorld(0, 0, x0, y0);
        m_Transformer.DeviceToWorld(100, 100, x1, y1);
        // fabs keeps the size positive when device rows run against the map's y axis. With the
        // starting window the two corners lie 100 units apart, so each size is 100 / 100 = 1.
        x = std::fabs(x1 - x0) / 100;
        y = std::fabs(y1 - y0) / 100;
    }
    void SetPixelSize(double size) override { m_Transformer.SetPixelSize(m_Rect, size); }
    void ZoomToRedlining() override { m_Calls.push_back("redlining"); }
    void SetClipping(const CRect2D& rect) override { m_Clip = rect; }
    void SetClippingOn(bool on) override { m_bClipOn = on; }
    void SetMapMode(bool drawing) override { m_bDrawingMode = drawing; }
    void HighlightFeature(CUdfFeatureRecord* f) override
    {
        m_Calls.push_back("highlight " + std::to_string(f->GetId().Value()));
    }
    void ZoomToFeature(CUdfFeatureRecord* f) override
    {
        m_Calls.push_back("zoom " + std::to_string(f->GetId().Value()));
    }
    void DeviceToWorld(int x, int y, double& wx, double& wy) override
    {
        m_Transformer.DeviceToWorld(x, y, wx, wy);
    }
    void WorldToDevice(double x, double y, int& dx, int& dy) override
    {
        m_Transformer.WorldToDevice(x, y, dx, dy);
    }
    void Redraw() override { m_Calls.push_back("redraw"); }
    long GetSelectedFeatureId() override { return m_nSelected; }
    bool FindNearestLogged(double x, double y, double tolerance, bool logged, bool waypoints,
                           SScriptFoundPosition& found) override
    {
        char buf[128];
        // The two flags print as 0 or 1 side by side, so a search at 1010, 5020 with tolerance 5
        // for logged points alone leaves "find 1010,5020,5 10". %g keeps six significant digits,
        // so 123456.7 would be recorded as 123457.
        std::snprintf(buf, sizeof(buf), "find %g,%g,%g %d%d", x, y, tolerance, logged, waypoints);
        m_Calls.push_back(buf);
        // The call is already recorded here, so a test can check the search arguments of a miss
        // too. On a miss the caller's structure stays as it was.
        if (!m_bFound)
            return false;
        found.strName = waypoints ? L"WP7" : L"s1";
        found.dX = 1010.5;
        found.dY = 5020.25;
        found.dZ = 3;
        found.strKindText = waypoints ? L"Gate" : L"";
        return true;
    }

    CRect m_Rect;
    CTransformer m_Transformer;
    std::vector<std::string> m_Calls;
    CRect2D m_Clip;
    bool m_bClipOn = false;
    bool m_bDrawingMode = false;
    long m_nSelected = -1;
    bool m_bFound = true;
};

// The active basemap layer double: a fixed hit list.
class CFakeLayer : public IScriptBasemapLayer
{
public:
    CString GetFullPath() override { return L"\\data\\maps\\roads.shp"; }
    // The point and tolerance are ignored; a test that wants a miss leaves m_Hits empty.
    std::vector<SScriptBasemapHit> FindElementsNearPoint(double, double, double) override { return m_Hits; }
    bool LoadAttributes(int element, std::vector<std::pair<CString, CString>>& pairs) override
    {
        m_nLoaded = element;
        // The pairs are filled even when m_bLoads is false, so a caller has to go by the return
        // value and not by whether the list is empty.
        pairs = {{L"NAME", L"Main"}, {L"LANES", L"2"}};
        return m_bLoads;
    }
    std::vector<SScriptBasemapHit> m_Hits;
    int m_nLoaded = -1;
    bool m_bLoads = true;
};

// The application double: the document under test, the map and layer doubles, settings in
// memory; logging through the document's own sequence unless told to fail.
class CFakeApp : public CTestScriptApplication
{
public:
    // Construction makes this object the application that script functions reach, and destruction
    // puts the shared defaults back, not whatever was set before. Keep one alive at a time, for as
    // long as scripts run.
    CFakeApp() { SetScriptApplication(this); }
    ~CFakeApp() override { SetScriptApplication(&TestScriptApplicationDefaults()); }
    COrvaFieldDoc* GetActiveDoc() override { return m_pDoc; }
    bool HasActiveView() override { return m_bView; }
    bool DocumentHasView() override { return m_bView && m_pDoc; }
    IScriptMapView* GetMapControl(ScriptMapControl) override { return m_pMap; }
    IScriptBasemapLayer* GetActiveBasemapLayer() override { return m_pLayer; }
    int OpenProjectByName(const CString& name) override;
    CUdfPointRecord* LogPointToFeature(CLogFeature& feature, double lat, double lon, double height,
                                       double gpsTime, const CString& name, double stdDev, int epochs,
                                       int quality, bool makeLast, bool flush) override
    {
        ++m_nLogCalls;
        // The count is raised first, so m_nFailAtLog is the number of the first failing call: with
        // 3, calls 1 and 2 log and the third and later ones return null. Zero turns the failure
        // off.
        if (m_nFailAtLog > 0 && m_nLogCalls >= m_nFailAtLog)
            return nullptr;
        return CTestScriptApplication::LogPointToFeature(feature, lat, lon, height, gpsTime, name, stdDev,
                                                         epochs, quality, makeLast, flush);
    }
    void SetStylusMode(int mode) override { m_nStylus = mode; }
    void SetFollowGps(bool on) override { m_bFollow = on; }
    int GetGpsState() override { return m_nGpsState; }
    SScriptGpsSettings GetGpsSettings() override { return m_Gps; }
    bool GetLastGpsData(SScriptGpsFix& fix) override
    {
        fix = m_Fix;
        return m_bView;
    }
    void ShowMessage(const CString& text) override
    {
        m_Messages.push_back(DevicePath::WideToUtf8(static_cast<LPCTSTR>(text)));
    }
    void SaveSettings() override { ++m_nSaves; }
    void LoadSettings() override { ++m_nLoads; }
    CString GetProfileKeyPath() override { return L"Software\\Kelvanestromveldish\\ORVA Varira"; }
    CString GetProgramFolder() override { return L"\\Program Files\\ORVA\\"; }
    CString GetLastExportFile() override { return L"\\data\\out.shp"; }
    bool GetNamedCoordSys(CString& name) override
    {
        name = L"Site grid";
        return true;
    }

    COrvaFieldDoc* m_pDoc = nullptr;
    CFakeMap* m_pMap = nullptr;
    CFakeLayer* m_pLayer = nullptr;
    bool m_bView = true;
    int m_nStylus = -1;
    bool m_bFollow = true;
    int m_nGpsState = 1;
    SScriptGpsSettings m_Gps;
    SScriptGpsFix m_Fix;
    std::vector<std::string> m_Messages;
    int m_nSaves = 0;
    int m_nLoads = 0;
    int m_nLogCalls = 0;
    int m_nFailAtLog = 0;
    // Opening: -1 no file, 0 found but failing, 1 opened (the document then opens the path).
    int m_nOpenResult = -1;
    std::unique_ptr<COrvaFieldDoc> m_Opened;
};

// A project "\data\<name>.UDF" made and logged through the document: feature 1 "Plot" (one
// point, a text and a number value), feature 2 "Stream" (a line of three points going east 100
// map units a step), feature 3 "Stand" (a 100 by 100 square area). Map units are the radians
// times 1e6 (the grid conversion hook of the project classes).
class ProjectFixture
{
public:
    // Angles are in radians. With the grid hook below, this latitude and longitude give x = 0.2 *
    // 1e6 = 200000 and y = 0.5 * 1e6 = 500000, the corner from which the logged shapes are laid
    // out.
    static constexpr double kLat = 0.5;
    static constexpr double kLon = 0.2;
    static constexpr double kUnit = 1e-4; // 100 map units in radians
    static constexpr std::uint32_t kTime = 1000000000;

    explicit ProjectFixture(const std::wstring& name)
    {
        Root();
        CProjectApp& app = GetProjectApp();
        app.m_strDataFolder = L"\\data";
        app.m_strBackupFolder = L"\\data";
        app.m_bAskForAttributes = false;
        // The name is captured by value because the hook stays in the process-wide application
        // object after this constructor has returned and its parameter is gone.
        app.chooseNewProjectFile = [name](const CString&, const CString&, CString& chosen)
        {
            chosen = (L"\\data\\" + name + L".udf").c_str();
            return true;
        };
        app.messageBox = [](const CString&, UINT) { return 1; };
        GetProjectServices().latLonToGrid =
            [](double lat, double lon, double h, double& x, double& y, double& z)
        {
            // Latitude comes first in the arguments, but x is made from longitude and y from
            // latitude; the height passes through unscaled.
            x = lon * 1e6;
            y = lat * 1e6;
            z = h;
            return true;
        };
        // Clears a project left by an earlier test of the same name, so the new one starts from
        // nothing. A missing file is no error for remove, which then returns false.
        std::filesystem::remove(Root() / "data" / (DevicePath::WideToUtf8(name) + ".UDF"));
        doc = std::make_unique<COrvaFieldDoc>();
        // A constructor cannot use ASSERT_TRUE, which returns from the function, so a failure is
        // recorded here and the steps below still run.
        EXPECT_TRUE(doc->OnNewDocument());
        path = app.m_strProjectPath;
        Log();
    }
    ~ProjectFixture()
    {
        // The document is emptied and destroyed while the hooks are still set, so its closing can
        // still call them. They are then cleared because they belong to process-wide objects and
        // would otherwise reach the next test.
        if (doc)
            doc->DeleteContents();
        doc.reset();
        GetProjectApp().chooseNewProjectFile = nullptr;
        GetProjectApp().messageBox = nullptr;
        GetProjectServices().latLonToGrid = nullptr;
    }

    static CUdfOwner<CUdfPointRecord> Point(const wchar_t* name, double lat, double lon, double height)
    {
        CUdfOwner<CUdfPointRecord> p = MakeUdfRecord<CUdfPointRecord>();
        p->m_strName = name;
        p->m_dLatitude = lat;
        p->m_dLongitude = lon;
        p->m_dHeight = height;
        p->m_tTime = kTime;
        p->m_nQuality = 1;
        p->m_nEpochs = 1;
        return p;
    }
    static void AddValue(CUdfFeatureRecord* f, const wchar_t* name, const wchar_t* text, double number = 0,
                         int kind = UDF_VALUE_TEXT)
    {
        // The record is handed to the feature's list and no pointer to it is kept here. Callers
        // fill either the text or the number: "Count:" passes an empty text with 12.5.
        auto* a = new CUdfAttributeRecord;
        a->m_strName = name;
        a->m_nValueKind = kind;
        a->m_strValue = text;
        a->m_dValue = number;
        a->m_nDecimals = 2;
        f->m_Attributes.AddTail(a);
    }

    void Log()
    {
        CLogFeature plot(MakeUdfRecord<CUdfFeatureRecord>());
        plot->m_strName = L"Plot";
        plot->m_nKind = UDF_KIND_POINT;
        AddValue(plot.Get(), L"ID:", L"P-1");
        AddValue(plot.Get(), L"Count:", L"", 12.5, UDF_VALUE_NUMBER);
        // Mode 0 is set before the first point of each feature, and mode 2 before the points that
        // continue a line or area. The mode stays in the document between calls, so it has to be
        // set again for each new feature.
        doc->m_LogTarget.m_nMode = 0;
        EXPECT_TRUE(doc->LogPosition(plot, Point(L"p1", kLat, kLon, 10), true));

        CLogFeature stream(MakeUdfRecord<CUdfFeatureRecord>());
        stream->m_strName = L"Stream";
        stream->m_nKind = UDF_KIND_LINE;
        AddValue(stream.Get(), L"Width:", L"3 m");
        doc->m_LogTarget.m_nMode = 0;
        EXPECT_TRUE(doc->LogPosition(stream, Point(L"s1", kLat, kLon, 20), true));
        doc->m_LogTarget.m_nMode = 2;
        EXPECT_TRUE(doc->LogPosition(stream, Point(L"s2", kLat, kLon + kUnit, 21), true));
        EXPECT_TRUE(doc->LogPosition(stream, Point(L"s3", kLat, kLon + 2 * kUnit, 22), true));
        EXPECT_TRUE(doc->EndFeature(stream.Get()));

        CLogFeature stand(MakeUdfRecord<CUdfFeatureRecord>());
        stand->m_strName = L"Stand";
        stand->m_nKind = UDF_KIND_AREA;
        AddValue(stand.Get(), L"Name:", L"North");
        doc->m_LogTarget.m_nMode = 0;
        // The corners run (200000, 500100), (200100, 500100), (200100, 500200), (200000, 500200).
        // The first corner is not logged again, and the square starts 100 units above the stream's
        // y of 500000.
        EXPECT_TRUE(doc->LogPosition(stand, Point(L"a1", kLat + kUnit, kLon, 30), true));
        doc->m_LogTarget.m_nMode = 2;
        EXPECT_TRUE(doc->LogPosition(stand, Point(L"a2", kLat + kUnit, kLon + kUnit, 30), true));
        EXPECT_TRUE(doc->LogPosition(stand, Point(L"a3", kLat + 2 * kUnit, kLon + kUnit, 30), true));
        EXPECT_TRUE(doc->LogPosition(stand, Point(L"a4", kLat + 2 * kUnit, kLon, 30), true));
        EXPECT_TRUE(doc->EndFeature(stand.Get()));
        // Leaves the document ready for a new feature, so that a script logging next does not
        // start in the mode used to continue the finished area.
        doc->m_LogTarget.m_nMode = 0;
    }

    // Closes the project and opens it again in a new document.
    void Reopen()
    {
        // The old document goes away here, so feature pointers taken from it become invalid, and a
        // CFakeApp whose m_pDoc pointed to it must be given the new one.
        doc->DeleteContents();
        doc = std::make_unique<COrvaFieldDoc>();
        // A failure returns from Reopen alone; the calling test carries on unless it checks for a
        // fatal failure itself.
        ASSERT_TRUE(doc->OnOpenDocument(path));
    }

    std::unique_ptr<COrvaFieldDoc> doc;
    CString path;
};

inline int CFakeApp::OpenProjectByName(const CString& name)
{
    if (m_nOpenResult == 1)
    {
        // m_Opened owns the document and m_pDoc merely points to it. The switch to it comes after
        // a successful open; if opening fails, the result is 0, the same as for a project found
        // but failing.
        m_Opened = std::make_unique<COrvaFieldDoc>();
        if (!m_Opened->OnOpenDocument(name))
            return 0;
        m_pDoc = m_Opened.get();
    }
    return m_nOpenResult;
}
} // namespace datatest
