// The measuring dialogs in the user's display units, through the real program: with Feet (US) and a
// projected display (UTM zone 33) the Length/Area dialog shows a logged line's length and area in
// feet, and the Create Buffer dialog takes its width in feet and says so. Grid positions are PROJ's
// cs2cs figures for EPSG:4326 to 32633; one US survey foot is 1200/3937 m.
#include "ShellTestUtil.h"

#include "shell/CMainSettingsDlg.h"
#include "shell/ShellServices.h"

#include "coordsys/GeodeticTransform.h"
#include "logging/CLoggedDataDlgs.h"
#include "logging/CSelectFeatureToLogDlg.h"
#include "mapcontrol/CMapControl.h"
#include "project/CFeatureFile.h"
#include "project/CFeatureType.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/AttributesRes.h"
#include "res/LoggingRes.h"
#include "res/MapToolsRes.h"

#include "ui/Controls.h"
#include "ui/Dialog.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr double kUsFeetPerMetre = 3937.0 / 1200.0;

} // namespace

TEST_F(ShellFixture, FeetUsReachTheLengthAreaAndBufferDialogs)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"measure.udf"));
    {
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 33");
    }
    app->m_Units = 1;     // Feet(US)
    app->m_AreaUnits = 1; // Square Feet (US)
    app->m_CoordSys = 1;  // Northing-Easting
    std::wstring unit;

    // A logged line of three points, measured in the Length/Area dialog: the grid length in zone
    // 33 by cs2cs is 226.5177 m (743.17 ft US), the area its closed outline holds 2,065.16 m²
    // (22,229.13 sq ft US).
    const std::vector<std::pair<double, double>> grid = {
        {601799.145791, 5339437.153786}, {601871.467140, 5339549.625239}, {601944.777820, 5339606.524541}};
    const double points[3][2] = {{48.2, 16.37}, {48.201, 16.371}, {48.2015, 16.372}};
    COrvaFieldDoc* doc = app->GetActiveDoc();
    auto* line = new CUdfFeatureRecord;
    line->m_strName = L"Fence";
    line->m_nKind = UDF_KIND_LINE;
    doc->m_LogTarget.m_nMode = 0;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(LogPointInto(*doc, line, points[i][0], points[i][1], 1000 + i));
    doc->m_LogTarget.m_nMode = 0;
    doc->m_LogTarget.m_pFeature = nullptr;
    CString lengthText, areaText;
    MeasureTheOnlyFeature(lengthText, &areaText);
    EXPECT_NEAR(NumberAfter(lengthText, L"", unit), 226.517673 * kUsFeetPerMetre, 0.01)
        << lengthText.GetString();
    EXPECT_EQ(unit, L"ft") << lengthText.GetString();
    EXPECT_NEAR(NumberAfter(areaText, L"", unit), 2065.162109 * kUsFeetPerMetre * kUsFeetPerMetre, 0.01)
        << areaText.GetString();
    EXPECT_NE(areaText.Find(L"sq. ft."), -1) << areaText.GetString();

    // Create Buffer around the line: the width typed, 100, is taken in feet (30.4801 m), and the
    // dialog says so. The outline's straight sides run at that distance from the line; its
    // rounded ends and corners are tangent pieces, a little outside the true arc.
    CString unitCaption;
    const CUdfFeatureRecord* buffer = BufferBothSides(line, L"100", L"Measure.fea", &unitCaption);
    EXPECT_EQ(unitCaption, CString(L"ft"));
    ASSERT_NE(buffer, nullptr);
    double nearest = 1e300, farthest = 0.0;
    for (POSITION pos = buffer->m_Points.GetHeadPosition(); pos;)
    {
        const CUdfPointRecord* point = buffer->m_Points.GetNext(pos);
        double x = 0, y = 0, h = 0;
        ASSERT_TRUE(LatLonToGrid(point->m_dLatitude, point->m_dLongitude, 0, x, y, h, true));
        const double d = DistanceToPolyline(x, y, grid);
        nearest = std::min(nearest, d);
        farthest = std::max(farthest, d);
    }
    const double width = 100.0 / kUsFeetPerMetre;
    EXPECT_NEAR(nearest, width, 0.001);
    EXPECT_GE(farthest, width);
    EXPECT_LT(farthest, width * 1.03);
}
