// The GPS averaging map: fix filtering, the running mean and spread (checked against a two-pass
// computation far from the grid origin), the 30-epoch track, the quality confirmation, and a
// picture of the track.
#include "GpsFixUtil.h"
#include "MapTestUtil.h"

#include "mapcontrol/CGpsAveragingMapCtrl.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace maptest;

namespace
{
constexpr UINT kGpsData = 12;

// The linear zone with a false easting of 500,000 m and a false northing of 5,000,000 m.
class FarServices : public LinearServices
{
public:
    bool LatLonToGrid(double lat, double lon, double, double& x, double& y, double& z) override
    {
        x = 500000.0 + lon * kScale;
        y = 5000000.0 + lat * kScale;
        z = 0.0;
        return true;
    }
};

class MapAveragingTest : public ::testing::Test
{
protected:
    MapAveragingTest()
    {
        CMapApp& app = GetMapApp();
        app.Settings().m_DgpsOnly = false;
        app.Settings().m_GpsNoAvg = false;
        app.Settings().m_EpochCount = 5;
        app.showMessage = [this](const CString& text, UINT type)
        {
            asked.emplace_back(text, type);
            return answer;
        };
    }
    ~MapAveragingTest() override
    {
        CMapApp& app = GetMapApp();
        app.Settings().m_DgpsOnly = true;
        app.Settings().m_EpochCount = 1;
        app.Settings().m_GpsNoAvg = false;
        app.isDopAcceptable = nullptr;
    }
    // A fix at grid (x, y) of the linear test zone.
    static std::shared_ptr<void> At(double x, double y, int quality = 2, int satellites = 6)
    {
        return MakeQualityFix(y / kScale, x / kScale, quality, satellites);
    }
    static void Feed(CGpsAveragingMapCtrl& ctrl, const std::shared_ptr<void>& fix)
    {
        ctrl.OnUpdate(kGpsData, reinterpret_cast<LPARAM>(fix.get()));
    }
    MapFixture fx;
    std::vector<std::pair<CString, UINT>> asked;
    int answer = IDYES;
};
} // namespace

// 500 epochs around northing 5,000,000 m with a spread of a few centimetres: the mean and the
// standard deviation agree with a two-pass computation to a micrometre.
TEST_F(MapAveragingTest, SpreadFarFromTheOriginMatchesTwoPass)
{
    FarServices far;
    SetFoundationServices(&far);
    CGpsAveragingMapCtrl ctrl;
    ctrl.StartAveraging(true);
    ctrl.ResetAverage(true);
    std::mt19937 rng(7);
    std::normal_distribution<double> east(0.0, 0.03), north(0.0, 0.05);
    std::vector<double> xs, ys;
    for (int i = 0; i < 500; ++i)
    {
        const double lon = east(rng) / kScale, lat = north(rng) / kScale;
        Feed(ctrl, MakeQualityFix(lat, lon, 2, 6));
        // The grid position the zone gives for the fix, as the control sees it.
        xs.push_back(500000.0 + lon * kScale);
        ys.push_back(5000000.0 + lat * kScale);
    }
    auto twoPass = [](const std::vector<double>& v, double& mean)
    {
        mean = 0;
        for (double d : v)
            mean += d;
        mean /= static_cast<double>(v.size());
        double ss = 0;
        for (double d : v)
            ss += (d - mean) * (d - mean);
        return std::sqrt(ss / static_cast<double>(v.size() - 1));
    };
    double meanX, meanY;
    const double sx = twoPass(xs, meanX), sy = twoPass(ys, meanY);
    ASSERT_EQ(ctrl.m_nEpochsAveraged, 500);
    EXPECT_NEAR(ctrl.GetAverage().Easting(), meanX, 1e-6);
    EXPECT_NEAR(ctrl.GetAverage().Northing(), meanY, 1e-6);
    EXPECT_NEAR(ctrl.GetStdDev(), std::max(sx, sy), 1e-6);
    EXPECT_GT(ctrl.GetStdDev(), 0.04) << "the northing spread, not a clamped 0";
    EXPECT_NEAR(5000000.0 + ctrl.m_result[1] * kScale, meanY, 1e-6) << "latitude of the mean in the result";
    EXPECT_EQ(ctrl.GetEpochs().size(), 30u) << "only the last 30 epochs are kept for the track";
    SetFoundationServices(&fx.services);
}

// Filtering and the result: uncorrected fixes with "DgpsOnly", a refused DOP, one epoch (no
// spread), few satellites, the highest quality code, and "GpsNoAvg" replacing the result.
TEST_F(MapAveragingTest, FixesAreFilteredAndAveraged)
{
    CMapApp& app = GetMapApp();
    app.Settings().m_DgpsOnly = true;
    app.isDopAcceptable = [](double hdop, double) { return hdop < 5.0; };
    CGpsAveragingMapCtrl ctrl;
    Feed(ctrl, At(100, 200));
    EXPECT_EQ(ctrl.GetEpochs().size(), 0u) << "not started";
    ctrl.StartAveraging(true);
    ctrl.ResetAverage(true);
    Feed(ctrl, At(100, 200, 1));
    EXPECT_TRUE(ctrl.m_bNotCorrected);
    EXPECT_EQ(ctrl.m_nEpochsAveraged, 0);
    Feed(ctrl, MakeQualityFix(0.02, 0.01, 2, 6, 9.0));
    EXPECT_TRUE(ctrl.m_bDopRejected);
    EXPECT_EQ(ctrl.m_nEpochsAveraged, 0);
    Feed(ctrl, At(100, 200, 2));
    EXPECT_EQ(ctrl.m_nEpochsAveraged, 1);
    EXPECT_EQ(ctrl.GetStdDev(), 0.0);
    Feed(ctrl, At(104, 203, 9, 3));
    EXPECT_EQ(ctrl.m_nEpochsAveraged, 2);
    EXPECT_NEAR(ctrl.m_result[0] * kScale, 102, 1e-9);
    EXPECT_NEAR(ctrl.m_result[1] * kScale, 201.5, 1e-9);
    EXPECT_EQ(ctrl.m_nResultQuality, 9);
    EXPECT_TRUE(ctrl.m_bFewSatellites);
    // Sample deviations: east sqrt(8) = 2.83, north sqrt(4.5) = 2.12.
    EXPECT_NEAR(ctrl.GetStdDev(), std::sqrt(8.0), 1e-9);

    app.Settings().m_GpsNoAvg = true;
    CGpsAveragingMapCtrl single;
    EXPECT_EQ(single.m_nRequiredEpochs, 1);
    single.StartAveraging(true);
    single.ResetAverage(true);
    Feed(single, At(10, 20));
    Feed(single, At(30, 40, 5));
    EXPECT_EQ(single.m_nEpochsAveraged, 1);
    EXPECT_NEAR(single.m_result[0] * kScale, 30, 1e-9);
    EXPECT_EQ(single.m_nResultQuality, 5);
}

// ConfirmQuality: nothing averaged shows the text without a question and refuses; 3 of 5 asks and
// takes the answer; all requirements met passes silently.
TEST_F(MapAveragingTest, ConfirmQualityAsksOnlyWhenSomethingWasAveraged)
{
    CGpsAveragingMapCtrl ctrl;
    ctrl.StartAveraging(true);
    ctrl.ResetAverage(true);
    EXPECT_FALSE(ctrl.ConfirmQuality());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].second, 0u);
    EXPECT_NE(
        asked[0].first.Find(L"-Only 0 measurements (epochs) have been averaged.  Your settings require 5"),
        -1);
    EXPECT_NE(asked[0].first.Find(L"timed-out"), -1);

    for (int i = 0; i < 3; ++i)
        Feed(ctrl, At(100 + i, 200));
    asked.clear();
    answer = IDNO;
    EXPECT_FALSE(ctrl.ConfirmQuality());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].second, static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION));
    EXPECT_NE(asked[0].first.Find(L"Do you want to use this point now anyway?"), -1);
    answer = IDYES;
    EXPECT_TRUE(ctrl.ConfirmQuality());

    for (int i = 0; i < 2; ++i)
        Feed(ctrl, At(100, 200 + i));
    asked.clear();
    EXPECT_TRUE(ctrl.ConfirmQuality());
    EXPECT_TRUE(asked.empty());
}

// The picture: a track of the last epochs around the newest one, a progress bar under the map.
TEST_F(MapAveragingTest, TrackPicture)
{
    CGpsAveragingMapCtrl ctrl;
    ctrl.CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE, 10, 10, 120, 90, fx.parent.m_hWnd, nullptr);
    ctrl.UpdateWindow();
    ctrl.StartAveraging(true);
    ctrl.ResetAverage(true);
    const double pts[][2] = {{100.0, 200.0}, {101.0, 200.5}, {102.0, 199.0}, {101.5, 201.0}, {100.5, 200.2}};
    for (const auto& p : pts)
        Feed(ctrl, At(p[0], p[1]));
    ctrl.UpdateWindow();
    ASSERT_TRUE(CTestDriver::SaveSnapshot(&ctrl, SnapshotPath("averaging_track.png").c_str()));
    // The newest epoch is the view's centre: the program's epoch icon (a ring with a dot, 11 pixels
    // across) is drawn there, its dot at the centre and its ring 5 pixels to either side.
    const CPoint centre = ctrl.m_rcMap.CenterPoint();
    const COLORREF dot = CTestDriver::GetPixel(&ctrl, centre) & 0xFFFFFF;
    EXPECT_EQ(dot, RGB(200, 0, 0));
    EXPECT_EQ(CTestDriver::GetPixel(&ctrl, CPoint(centre.x - 5, centre.y)) & 0xFFFFFF, dot);
    EXPECT_EQ(CTestDriver::GetPixel(&ctrl, CPoint(centre.x + 5, centre.y)) & 0xFFFFFF, dot);
    EXPECT_EQ(CTestDriver::GetPixel(&ctrl, CPoint(centre.x, centre.y - 5)) & 0xFFFFFF, dot);
}

// The extents text at the top right of the picture is written in the program's font: with a font
// of 30 pixels it reaches well below the 12 pixels that the picture's default font fills.
TEST_F(MapAveragingTest, ExtentsTextIsWrittenInTheProgramsFont)
{
    struct LargeFontServices : LinearServices
    {
        CFont font;
        CFont* GetAppFont() override { return &font; }
    } services;
    services.font.CreateFont(-30, 0, 0, 0, 400, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, L"Tahoma");
    SetFoundationServices(&services);
    {
        CGpsAveragingMapCtrl ctrl;
        ctrl.CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE, 10, 10, 160, 120, fx.parent.m_hWnd, nullptr);
        ctrl.UpdateWindow();
        // Dark pixels of the text between 16 and 40 pixels below the top, right of the north sign.
        int dark = 0;
        for (int y = 16; y < 40; ++y)
            for (int x = 20; x < ctrl.m_rcMap.right - 2; ++x)
                dark += (CTestDriver::GetPixel(&ctrl, CPoint(x, y)) & 0xFFFFFF) == 0;
        EXPECT_GT(dark, 20);
    }
    SetFoundationServices(&fx.services);
}
