// The map tools' hooks as these tests give them: every hook set to a plain double (no document, no
// map, nothing selected, metres, the project's data folder), which a test then replaces where it
// watches or steers the tools. The program's own hooks are installed by the shell.
#pragma once

#include <gtest/gtest.h>
#include "maptools/MapToolsHost.h"

#include "foundation/FoundationServices.h"
#include "foundation/tests/TestFoundationServices.h"
#include "geometry/draw/CCADLayer.h"
#include "project/COrvaFieldDoc.h"
#include "project/ProjectApp.h"

// Resets the process-wide hook table and fills it with lambdas that capture nothing, so none of
// them depends on a fixture's lifetime. Lookups answer that nothing is there and choosers answer
// as if cancelled. The hooks that act on a document fetch it through activeDocument when called,
// so a test that replaces just that hook gets them working on its own document. Call it before
// installing a test's own hooks, which it would discard.
inline void InstallTestMapToolsHost()
{
    CMapToolsHost& h = MapToolsHost();
    // Hooks not assigned below, such as getProfileInt, keep what the constructor gives them.
    h = CMapToolsHost();
    h.activeDocument = []() -> COrvaFieldDoc* { return nullptr; };
    h.hasView = [] { return true; };
    h.highlightedFeature = []() -> const CUdfFeatureRecord* { return nullptr; };
    h.mapMode = [] { return 0; };
    h.selectedElement = []() -> IMapToolsElement* { return nullptr; };
    h.selectedVertex = [](CPoint2D&) { return false; };
    h.clearBasemapSelection = [] {};
    h.mainMap = []() -> IMapToolsMap* { return nullptr; };
    h.createMap = [](CWnd*, const RECT&) -> IMapToolsMap* { return nullptr; };
    h.followLocationOff = [] {};
    h.setLoggingBeep = [](bool) { return false; };
    h.raiseHint = [](UINT hint)
    {
        // With the default null document the hint is dropped silently.
        if (COrvaFieldDoc* doc = MapToolsHost().activeDocument())
            doc->UpdateAllViews(nullptr, hint);
    };
    h.deleteFeature = [](CUdfFeatureRecord* feature)
    {
        // The hook returns nothing, so a refused deletion is reported as a failure of the running
        // test.
        if (COrvaFieldDoc* doc = MapToolsHost().activeDocument())
            EXPECT_TRUE(doc->DeleteFeature(feature));
    };
    h.logAreaFromPolyline = [](const CString&, const CPolyline&, const CString&,
                               CUdfFeatureRecord*) -> CUdfFeatureRecord* { return nullptr; };
    h.logFeatureFromPoints = [](const CUdfFeatureRecord*, const std::vector<CPoint2D>&,
                                const std::vector<double>&, const CString&) { return false; };
    h.chooseFeatureType = [](const CString&, CString&, bool&) { return false; };
    // False leaves the position untouched, so a caller must test the result before using it.
    h.selectPoint = [](const CString&, int, const int[5], CGeoPosition&) { return false; };
    h.selectSymbol = [](CWnd*, int&) { return false; };
    h.symbolCount = [] { return 0; };
    h.symbolIcon = [](int) -> HICON { return nullptr; };
    h.displayUnit = [] { return 0; };
    // Display values equal metres here: 12.5 stays 12.5.
    h.displayToMeters = [](double value) { return value; };
    h.gridToLatLon = [](double x, double y, double& lat, double& lon)
    {
        // Only receives the height that the conversion also returns; it is dropped.
        double height = 0;
        return FoundationServices().GridToLatLon(x, y, 0.0, lat, lon, height);
    };
    h.latLonToGrid = [](double, double, double&, double&) { return false; };
    // Read at call time, so a data folder set after installation is still seen.
    h.waypointFolder = [] { return GetProjectApp().m_strDataFolder; };
    h.waypointFormat = [] { return 0; };
    h.projectFolder = [] { return GetProjectApp().m_strDataFolder; };
    h.projectTitle = [] { return CString(L"Grid"); };
    h.showWaypoints = [] {};
}
