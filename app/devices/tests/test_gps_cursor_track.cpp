// The GPS cursor and track drawn into a memory picture and read back pixel by pixel: crosshairs,
// circle and arrow at the pixels worked out from the view, the not-XOR blink restoring the picture
// byte for byte, the off-screen corner marks; the track's sampling, bound and drawing modes; the
// two settings dialogs headless.
#include "LaserDialogFakes.h"

#include "devices/GpsCursor.h"
#include "foundation/tests/TestFoundationServices.h"
#include "devices/GpsTrack.h"
#include "gps/CGPSData.h"
#include "res/DevicesRes.h"

#include "geometry/draw/CTransformer.h"
#include "ui/Gdi.h"

#include <gtest/gtest.h>

#include <map>

using namespace dlgtest;

namespace
{
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kRed = RGB(255, 0, 0);

// A white memory picture of 200 x 200 pixels showing the world square 0..200 (1 m a pixel, y up).
struct Picture
{
    Picture()
    {
        // The bitmap has to be selected before the fill: a new memory DC holds only a 1 x 1
        // monochrome bitmap. With 32 bits a pixel, GetPixel gives back the exact colour drawn.
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(200, 200, 1, 32, nullptr);
        old = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, 200, 200, kWhite);
    }
    // A bitmap cannot be deleted while a DC holds it. Members are destroyed in reverse order,
    // bitmap before dc, so the old bitmap must be selected back here first.
    ~Picture() { dc.SelectObject(old); }
    COLORREF At(int x, int y) { return dc.GetPixel(x, y); }
    // Copies the picture row by row from the top, 200 x 200 = 40,000 values, so two copies are
    // equal only if no pixel differs.
    std::vector<COLORREF> Pixels()
    {
        std::vector<COLORREF> all;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                all.push_back(dc.GetPixel(x, y));
        return all;
    }
    void Save(const char* name) { SaveDCAsPng(dc.GetSafeHdc(), SnapshotPath(name).c_str()); }
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
    CRect clip{0, 0, 200, 200};
    CTransformer view{CRect(0, 0, 200, 200), 0, 200, 0, 200};
};

// Keeps settings in memory under "section/key", for example "Track/Intv". A key that was not
// written gives the caller's default, so Load from an empty profile yields the defaults that Load
// itself passes. Integers and texts lie in separate maps: a value written as text is not found by
// GetInt.
class MapProfile : public CGpsProfile
{
public:
    int GetInt(const wchar_t* s, const wchar_t* k, int def) override
    {
        const auto it = ints.find(std::wstring(s) + L"/" + k);
        return it == ints.end() ? def : it->second;
    }
    CString GetString(const wchar_t* s, const wchar_t* k, const wchar_t* def) override
    {
        const auto it = strings.find(std::wstring(s) + L"/" + k);
        return it == strings.end() ? CString(def) : CString(it->second.c_str());
    }
    void WriteInt(const wchar_t* s, const wchar_t* k, int v) override
    {
        ints[std::wstring(s) + L"/" + k] = v;
    }
    void WriteString(const wchar_t* s, const wchar_t* k, const CString& v) override
    {
        strings[std::wstring(s) + L"/" + k] = v.Str();
    }
    std::map<std::wstring, int> ints;
    std::map<std::wstring, std::wstring> strings;
};

// The valid argument only sets m_bNewPosition; the coordinates are filled in either way, so a
// listener has to look at the flag to reject the fix.
CGPSData Fix(double x, double y, bool valid = true)
{
    // The foundation's default conversions are the identity: longitude x, latitude y.
    CGPSData fix;
    fix.m_dLongitude = x;
    fix.m_dLatitude = y;
    fix.m_dAltitude = 0;
    fix.m_bNewPosition = valid;
    return fix;
}
} // namespace

TEST(GpsCursor, RadiusFollowsTheScaleWithinItsLimits)
{
    MapProfile profile;
    CGpsCursor cursor;
    cursor.Load(profile);
    EXPECT_EQ(cursor.m_nMaxPixels, 30);
    cursor.m_bVariable = true;
    // The rows fit a ground radius of 5 m: 5 / 0.5 = 10 and 5 / 0.2 = 25 pixels. 5 / 2 = 2.5 is
    // raised to 4 without being reported as clipped; 5 / 0.01 = 500 is cut to the 30 of
    // m_nMaxPixels and is reported.
    struct Case
    {
        double metresPerPixel;
        int radius;
        bool clipped;
    } cases[] = {{2, 4, false}, {0.5, 10, false}, {0.2, 25, false}, {0.01, 30, true}};
    for (const Case& c : cases)
    {
        CTransformer view(CRect(0, 0, 200, 200), 0, 200 * c.metresPerPixel, 0, 200 * c.metresPerPixel);
        bool clipped = false;
        EXPECT_EQ(cursor.GetRadius(view, clipped), c.radius) << c.metresPerPixel;
        EXPECT_EQ(clipped, c.clipped) << c.metresPerPixel;
    }
    cursor.m_bVariable = false;
    // Starts as true so that the check below proves GetRadius writes the flag even when the size
    // is fixed. At 0.01 m a pixel the variable cursor above was clipped; the fixed one keeps its
    // 10 pixels.
    bool clipped = true;
    CTransformer view(CRect(0, 0, 200, 200), 0, 2, 0, 2);
    EXPECT_EQ(cursor.GetRadius(view, clipped), 10);
    EXPECT_FALSE(clipped);
}

TEST(GpsCursor, CrosshairsAndCircleBlinkWithTheNotXorPen)
{
    Picture picture;
    CGpsCursor cursor;
    cursor.m_Colour = kRed;
    CGeoPosition at = GridPosition(100, 100, 0); // device (100, 100)
    const std::vector<COLORREF> before = picture.Pixels();
    // Draw advances this counter, and the test carries it through all its draws: from an even
    // value the next Draw puts the cursor on, from an odd one it takes it off again. The not-XOR
    // pen gives NOT(pen XOR picture), so red over white shows red, and red over that red gives
    // white back.
    int blink = 0;
    cursor.Draw(&picture.dc, picture.view, picture.clip, at, blink, false, 0, 0);
    // Crosshairs of radius 10: the two 2-pixel lines in the cursor colour, nothing in between.
    EXPECT_EQ(picture.At(100, 92), kRed);
    EXPECT_EQ(picture.At(108, 100), kRed);
    EXPECT_EQ(picture.At(100, 115), kWhite);
    EXPECT_EQ(picture.At(105, 105), kWhite);
    picture.Save("gps_cursor_crosshairs.png");
    // The next tick draws at the same point (even when the fix moved) and restores the picture.
    CGeoPosition moved = GridPosition(150, 150, 0);
    // Draw has to remember where it last drew. Drawing at the new position, device (150, 50),
    // would leave the old crosshairs standing and add a second set.
    cursor.Draw(&picture.dc, picture.view, picture.clip, moved, blink, false, 0, 0);
    EXPECT_EQ(picture.Pixels(), before);
    EXPECT_EQ(blink, 2);

    cursor.m_nType = 1;
    cursor.Draw(&picture.dc, picture.view, picture.clip, at, blink, false, 0, 0);
    EXPECT_EQ(picture.At(100, 100), kRed) << "filled with the cursor colour";
    // The exact column of the outline depends on how the ellipse is rasterised, so it is searched
    // for and 88 to 90 is accepted, 10 to 12 pixels left of the centre. If nothing is drawn, ring
    // stays -1 and the lower bound fails.
    int ring = -1; // the first pixel of the ring on the row through the centre
    for (int x = 85; x <= 95 && ring < 0; ++x)
        if (picture.At(x, 100) != kWhite)
            ring = x;
    EXPECT_GE(ring, 88);
    EXPECT_LE(ring, 90);
    EXPECT_EQ(picture.At(ring, 100), kBlack) << "the black ring";
    EXPECT_EQ(picture.At(100, 85), kWhite);
    picture.Save("gps_cursor_circle.png");
    cursor.Draw(&picture.dc, picture.view, picture.clip, at, blink, false, 0, 0);
    EXPECT_EQ(picture.Pixels(), before);

    // Limited variable size: black circle and crosshairs whatever the type.
    cursor.m_nType = 0;
    cursor.m_bVariable = true;
    // This cursor has not been through Load, so its limit would still be 20. With 30, the pixel
    // (70, 100) lies on the circle, 30 left of the centre, and (100, 80) on the upper arm, 20
    // above it. The cursor colour is still red: black tells that the size was limited.
    cursor.m_nMaxPixels = 30;
    CTransformer fine(CRect(0, 0, 200, 200), 0, 2, 0, 2); // 0.01 m a pixel
    CGeoPosition centre = GridPosition(1, 1, 0);
    cursor.Draw(&picture.dc, fine, picture.clip, centre, blink, false, 0, 0);
    EXPECT_EQ(picture.At(100, 80), kBlack);
    EXPECT_EQ(picture.At(70, 100), kBlack);
    picture.Save("gps_cursor_limited.png");
}

TEST(GpsCursor, ArrowTurnsToTheHeadingWhileNavigating)
{
    CGpsCursor cursor;
    cursor.m_Colour = kRed;
    CGeoPosition at = GridPosition(100, 100, 0);
    {
        // Each heading gets a fresh picture, because an arrow does not blink and so is not taken
        // away by a second Draw. The heading is in radians, counted anticlockwise from east: pi /
        // 2 points up, 0 points right.
        Picture north;
        int blink = 0;
        cursor.Draw(&north.dc, north.view, north.clip, at, blink, true, M_PI / 2, 1.5);
        EXPECT_EQ(blink, 0) << "the arrow does not blink";
        EXPECT_EQ(north.At(100, 95), kRed);
        EXPECT_EQ(north.At(100, 85), kWhite) << "the tip is 10 pixels up";
        EXPECT_EQ(north.At(100, 105), kRed);
        north.Save("gps_cursor_arrow_north.png");
    }
    {
        Picture east;
        int blink = 0;
        cursor.Draw(&east.dc, east.view, east.clip, at, blink, true, 0, 1.5);
        EXPECT_EQ(east.At(105, 100), kRed);
        EXPECT_EQ(east.At(115, 100), kWhite);
        EXPECT_EQ(east.At(94, 100), kRed) << "towards the base, 10 pixels left";
        EXPECT_EQ(east.At(100, 94), kWhite);
    }
    // With the cursor's own settings for navigation: the configured cursor, drawn once a tick.
    cursor.m_bNavigationSettings = true;
    Picture own;
    int blink = 0;
    cursor.Draw(&own.dc, own.view, own.clip, at, blink, true, 0, 1.5);
    EXPECT_EQ(blink, 0);
    EXPECT_EQ(own.At(100, 92), kRed);
    EXPECT_EQ(own.At(105, 105), kWhite);
}

TEST(GpsCursor, OffScreenPositionsMarkTheNearestEdge)
{
    CGpsCursor cursor;
    cursor.m_nSize = 10;
    // The marks keep 3 pixels away from the border: 3 at the left and top, 196 at the right and
    // bottom, where the last pixel is 199. World (100, 250) becomes device (100, -50), so only y
    // is pulled in, to (100, 3), and one arm passes through (95, 8). Past a corner both
    // coordinates are pulled in.
    struct Case
    {
        double x, y;    // world (device y = 200 - world y)
        int cx, cy;     // the mark's corner point
        int armX, armY; // a point on one arm
    } cases[] = {
        {-50, 250, 3, 3, 8, 3},         // left and above: top-left corner
        {100, 250, 100, 3, 95, 8},      // above: top edge under the point
        {250, 100, 196, 100, 191, 95},  // right: right edge
        {250, -50, 196, 196, 191, 196}, // right and below: bottom-right corner
        {-50, 100, 3, 100, 8, 95},      // left: left edge
    };
    for (const Case& c : cases)
    {
        Picture picture;
        const std::vector<COLORREF> before = picture.Pixels();
        CGeoPosition at = GridPosition(c.x, c.y, 0);
        int blink = 0;
        cursor.Draw(&picture.dc, picture.view, picture.clip, at, blink, false, 0, 0);
        EXPECT_NE(picture.At(c.cx, c.cy), kWhite) << c.x << "," << c.y;
        EXPECT_NE(picture.At(c.armX, c.armY), kWhite) << c.x << "," << c.y;
        EXPECT_EQ(picture.At(100, 100), kWhite);
        if (c.x == -50 && c.y == 250)
            picture.Save("gps_cursor_offscreen.png");
        cursor.Draw(&picture.dc, picture.view, picture.clip, at, blink, false, 0, 0);
        EXPECT_EQ(picture.Pixels(), before) << "the second tick erases the mark";
    }
}

TEST(GpsCursor, SettingsRoundTripThroughTheProfile)
{
    MapProfile profile;
    CGpsCursor cursor;
    EXPECT_EQ(cursor.m_nMaxPixels, 20) << "before Load";
    cursor.m_Colour = 0x123456;
    cursor.m_nSize = 12;
    cursor.m_dGroundRadius = 7.25;
    cursor.m_nMaxPixels = 45;
    cursor.m_nType = 1;
    cursor.m_bVariable = true;
    cursor.m_bNavigationSettings = true;
    cursor.Save(profile);
    // The ground radius is stored as text with six decimals. 7.25 has an exact binary form and
    // survives that, which is why the loaded value can be compared with EXPECT_EQ.
    EXPECT_EQ(profile.strings[L"GpsCursor/SzVar"], L"7.250000");
    CGpsCursor loaded;
    loaded.Load(profile);
    EXPECT_EQ(loaded.m_Colour, 0x123456u);
    EXPECT_EQ(loaded.m_nSize, 12);
    EXPECT_EQ(loaded.m_dGroundRadius, 7.25);
    EXPECT_EQ(loaded.m_nMaxPixels, 45);
    EXPECT_EQ(loaded.m_nType, 1);
    EXPECT_TRUE(loaded.m_bVariable);
    EXPECT_TRUE(loaded.m_bNavigationSettings);
}

TEST(GpsCursor, SettingsDialogMapsMaximumPixelsToItsList)
{
    CTestDriver::Reset();
    struct Case
    {
        // The list holds 10 to 200 in steps of 5: (200 - 10) / 5 + 1 = 39 entries. A stored value
        // between two steps selects the lower one: (33 - 10) / 5 gives index 4, and OK then saves
        // 10 + 4 * 5 = 30.
        int stored, index, saved;
    } cases[] = {{200, 38, 200}, {33, 4, 30}, {10, 0, 10}};
    for (const Case& c : cases)
    {
        CGpsCursor cursor;
        cursor.m_nMaxPixels = c.stored;
        cursor.m_bVariable = true;
        int index = -1, entries = 0;
        bool radiusEnabledAfterUntick = true;
        // The handler has to be registered before the dialog opens: it runs while
        // ShowGpsCursorSettings is waiting and ends that wait with IDOK. It writes its findings to
        // the locals, which are checked after the return.
        CTestDriver::OnDialog(IDD_GPS_CURSOR,
                              [&](CWnd* dlg)
                              {
                                  auto* combo = static_cast<CComboBox*>(dlg->GetDlgItem(IDC_GC_MAX_PIXELS));
                                  index = combo->GetCurSel();
                                  entries = combo->GetCount();
                                  if (c.stored == 33)
                                      Snapshot(dlg, "gps_cursor_settings.png");
                                  // The first press unticks the box and must disable the radius
                                  // field; the second ticks it again, so the dialog closes with
                                  // the variable size it was opened with.
                                  CTestDriver::PressButton(dlg, IDC_GC_VARIABLE);
                                  radiusEnabledAfterUntick =
                                      dlg->GetDlgItem(IDC_GC_RADIUS)->IsWindowEnabled();
                                  CTestDriver::PressButton(dlg, IDC_GC_VARIABLE);
                                  dlg->SendMessage(WM_COMMAND, IDOK, 0);
                              });
        EXPECT_TRUE(ShowGpsCursorSettings(cursor));
        EXPECT_EQ(entries, 39);
        EXPECT_EQ(index, c.index);
        EXPECT_FALSE(radiusEnabledAfterUntick);
        EXPECT_EQ(cursor.m_nMaxPixels, c.saved);
    }
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    CTestDriver::Reset();
}

namespace
{
// The track is not handed positions directly: Feed broadcasts them with hint 12 and the track
// picks them up. Its clock is replaced by now, counted in seconds, so time stands still until a
// test adds to it.
class TrackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CGpsTrack::SetClock([this] { return now; });
    }
    // The clock function holds a pointer to this fixture, so it has to be removed before the
    // fixture is destroyed.
    void TearDown() override { CGpsTrack::SetClock(nullptr); }
    void Feed(double x, double y, bool valid = true)
    {
        CGPSData fix = Fix(x, y, valid);
        // The listeners get the address of a local variable, which is gone once Feed returns; what
        // they need they have to copy during the broadcast.
        BroadcastUpdate(12, reinterpret_cast<LPARAM>(&fix));
    }
    std::int64_t now = 1000000;
    CGpsTrack track;
};
} // namespace

TEST_F(TrackTest, StoresOnePointPerIntervalAndDropsRepeats)
{
    // With an interval of 10 seconds the fixes at seconds 0, 10 and 20 are stored, and x equals
    // the second, so the stored points tell their times. The next would be due at second 30, just
    // after the loop.
    for (int s = 0; s < 30; ++s, ++now)
        Feed(s, 0);
    // The first fix and then every tenth second.
    ASSERT_EQ(track.GetPointCount(), 3);
    CGeoPosition p;
    std::vector<double> xs;
    for (bool ok = track.GetFirstPoint(p); ok; ok = track.GetNextPoint(p))
        xs.push_back(p.GetX());
    EXPECT_EQ(xs, (std::vector<double>{0, 10, 20}));
    // Standing still: one record; invalid fixes are ignored.
    track.ClearPoints();
    // Seconds 0, 3, 6 and so on are invalid, so storing begins with second 1. Later intervals run
    // out as well, but the position is still (5, 5) and adds no record.
    for (int s = 0; s < 40; ++s, ++now)
        Feed(5, 5, s % 3 != 0);
    EXPECT_EQ(track.GetPointCount(), 1);
    CGeoPosition none;
    track.ClearPoints();
    EXPECT_FALSE(track.GetFirstPoint(none));
}

TEST_F(TrackTest, HoldsTheNewestThousandAndFollowsShowAndMonitor)
{
    // An interval of 0 stores every fix even though the clock does not move. 1001 fixes exceed the
    // bound of 1000 by one, so the point with x = 0 is dropped and x = 1 becomes the oldest.
    track.m_dInterval = 0;
    for (int i = 0; i < 1001; ++i)
        Feed(i, i);
    EXPECT_EQ(track.GetPointCount(), 1000);
    CGeoPosition oldest;
    ASSERT_TRUE(track.GetFirstPoint(oldest));
    EXPECT_EQ(oldest.GetX(), 1) << "the first point went";
    CRect2D box;
    ASSERT_TRUE(track.GetExtents(box));

    track.ClearPoints();
    track.m_dInterval = 100;
    track.SetShown(false);
    Feed(1, 1);
    EXPECT_EQ(track.GetPointCount(), 0) << "hidden and not monitoring";
    track.m_bMonitor = true;
    Feed(2, 2);
    EXPECT_EQ(track.GetPointCount(), 1) << "monitoring stores while hidden";
    ++now;
    Feed(3, 3);
    EXPECT_EQ(track.GetPointCount(), 1) << "within the interval";
    track.SetShown(true); // switching on stores the next fix at once
    Feed(4, 4);
    EXPECT_EQ(track.GetPointCount(), 2);
    BroadcastUpdate(3, 0);
    EXPECT_EQ(track.GetPointCount(), 0) << "settings applied clear the track";
}

TEST_F(TrackTest, DrawsLinesPointsAndTheNewestSegments)
{
    track.m_dInterval = 0;
    track.m_Colour = RGB(0, 0, 255);
    // Neighbouring points are 40 pixels apart, so x = 40, 80 and 120 are the middles of the three
    // segments, where no point square reaches.
    const double xs[] = {20, 60, 100, 140};
    for (double x : xs)
        Feed(x, 100); // device y 100
    {
        Picture lines;
        // The last argument is the number of newest segments to draw; 0 draws the whole track.
        track.Draw(&lines.dc, lines.view, 0);
        EXPECT_EQ(lines.At(40, 100), RGB(0, 0, 255));
        EXPECT_EQ(lines.At(120, 100), RGB(0, 0, 255));
        EXPECT_EQ(lines.At(40, 101), kWhite) << "one pixel wide";
        lines.Save("gps_track_lines.png");
    }
    {
        Picture points;
        track.m_bShowLines = false;
        track.m_bShowPoints = true;
        track.Draw(&points.dc, points.view, 0);
        for (double x : xs)
        {
            const int px = static_cast<int>(x);
            EXPECT_EQ(points.At(px - 1, 99), kBlack);
            EXPECT_EQ(points.At(px + 1, 101), kBlack);
            EXPECT_EQ(points.At(px + 2, 100), kWhite) << "a 3 x 3 square";
        }
        EXPECT_EQ(points.At(40, 100), kWhite) << "no line";
        points.Save("gps_track_points.png");
    }
    {
        Picture both;
        track.m_bShowLines = true;
        track.Draw(&both.dc, both.view, 2); // the timer tick: the newest two segments
        EXPECT_EQ(both.At(80, 100), RGB(0, 0, 255));
        EXPECT_EQ(both.At(120, 100), RGB(0, 0, 255));
        EXPECT_EQ(both.At(40, 100), kWhite) << "the oldest segment is not redrawn";
        // The limit holds for the squares too: the one around the oldest point, x = 20, is
        // missing.
        EXPECT_EQ(both.At(19, 99), kWhite);
        EXPECT_EQ(both.At(141, 101), kBlack) << "the line lies over the squares, the squares show around it";
        both.Save("gps_track_both.png");
    }
    track.SetShown(false);
    Picture hidden;
    const std::vector<COLORREF> before = hidden.Pixels();
    track.Draw(&hidden.dc, hidden.view, 0);
    EXPECT_EQ(hidden.Pixels(), before);
}

TEST_F(TrackTest, ProfileAndSettingsDialog)
{
    MapProfile profile;
    profile.strings[L"Track/Intv"] = L"soon";
    track.Load(profile);
    EXPECT_FALSE(track.IsShown());
    EXPECT_EQ(track.m_Colour, 0x808080u);
    EXPECT_EQ(track.m_dInterval, 0) << "an interval that is no number stores every position";
    track.m_dInterval = 12.5;
    track.Save(profile);
    EXPECT_EQ(profile.strings[L"Track/Intv"], L"12.500000");

    CTestDriver::Reset();
    track.m_bShowLines = track.m_bShowPoints = false; // no style chosen
    track.m_dInterval = 0;
    track.SetShown(true);
    Feed(1, 1);
    ++now;
    Feed(2, 2);
    CString storedText, clearedText;
    bool refusedSmallInterval = false, monitorAfterClear = false;
    CTestDriver::OnDialog(IDD_GPS_TRACK,
                          [&](CWnd* dlg)
                          {
                              storedText = CTestDriver::GetText(dlg, IDC_GT_STORED);
                              Snapshot(dlg, "gps_track_settings.png");
                              // The track itself works with an interval of 0, but the dialog
                              // refuses 0.5: the range is checked on OK, which must then leave the
                              // window open and the typed text in place.
                              CTestDriver::SetText(dlg, IDC_GT_INTERVAL, L"0.5");
                              dlg->SendMessage(WM_COMMAND, IDOK, 0);
                              refusedSmallInterval = ::IsWindow(dlg->GetSafeHwnd()) != FALSE;
                              // Monitor ticked, then Clear Track while the interval is still out of
                              // range: the points go, the tick and the typed interval stay.
                              CTestDriver::PressButton(dlg, IDC_GT_MONITOR);
                              CTestDriver::PressButton(dlg, IDC_GT_CLEAR);
                              clearedText = CTestDriver::GetText(dlg, IDC_GT_STORED);
                              monitorAfterClear = dlg->IsDlgButtonChecked(IDC_GT_MONITOR) == BST_CHECKED;
                              EXPECT_EQ(CTestDriver::GetText(dlg, IDC_GT_INTERVAL), CString(L"0.5"));
                              CTestDriver::SetText(dlg, IDC_GT_INTERVAL, L"30");
                              dlg->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    EXPECT_TRUE(ShowGpsTrackSettings(track));
    EXPECT_EQ(storedText, CString(L"2"));
    EXPECT_EQ(clearedText, CString(L"0"));
    EXPECT_TRUE(monitorAfterClear);
    EXPECT_TRUE(refusedSmallInterval);
    // Only the refused 0.5 raises a message; the second OK, with 30, closes the dialog without
    // another.
    EXPECT_EQ(CTestDriver::Unanswered().size(), 1u) << "the range message";
    EXPECT_EQ(track.GetPointCount(), 0);
    EXPECT_EQ(track.m_dInterval, 30);
    EXPECT_TRUE(track.m_bMonitor);
    EXPECT_FALSE(track.m_bShowLines);
    EXPECT_FALSE(track.m_bShowPoints);
    CTestDriver::Reset();
}
