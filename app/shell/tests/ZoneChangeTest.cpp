// The zone has one owner, the program's settings: a zone change in Settings moves every logged
// point to its place in the new zone, and the next point continues the same line there. Grid
// positions by PROJ's cs2cs, EPSG:4326 to 32633 and 32634.
#include "ShellTestUtil.h"

#include "shell/CMainSettingsDlg.h"

#include "mapcontrol/CMapControl.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"

#include <utility>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;
} // namespace

TEST_F(ShellFixture, ZoneChangeReprojectsTheLoggedLine)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"zones.udf"));
    {
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 33");
    }
    COrvaFieldDoc* doc = app->GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    auto* feature = new CUdfFeatureRecord;
    feature->m_strName = L"Track";
    feature->m_nKind = 2;
    const double points[3][2] = {{48.2, 16.37}, {48.201, 16.371}, {48.2015, 16.372}};
    auto log = [&](int i)
    {
        auto* point = new CUdfPointRecord;
        point->m_dLatitude = points[i][0] * kPi / 180.0;
        point->m_dLongitude = points[i][1] * kPi / 180.0;
        point->m_tTime = 1000 + i;
        ASSERT_TRUE(doc->LogPosition(feature, point, true));
        doc->m_LogTarget.m_nMode = 2;
        doc->m_LogTarget.m_pFeature = feature;
    };
    doc->m_LogTarget.m_nMode = 0;
    log(0);
    log(1);
    const std::uint32_t id = feature->GetId();
    auto positions = [&]
    {
        std::vector<std::pair<double, double>> xy;
        if (CFeatureDrawEntry* entry = CMapControl::FindDrawEntry(id))
            for (const CDrawPosition& p : entry->m_positions)
                xy.emplace_back(p.m_X, p.m_Y);
        return xy;
    };
    auto before = positions();
    ASSERT_EQ(before.size(), 2u);
    EXPECT_NEAR(before[0].first, 601799.1458, 0.001);
    EXPECT_NEAR(before[0].second, 5339437.1538, 0.001);

    {
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 34");
    }
    log(2);
    const double zone34[3][2] = {
        {156001.4863, 5348901.8976}, {156082.4725, 5349008.5227}, {156160.1032, 5349059.5943}};
    auto after = positions();
    ASSERT_EQ(after.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(after[i].first, zone34[i][0], 0.001) << i;
        EXPECT_NEAR(after[i].second, zone34[i][1], 0.001) << i;
    }
}
