// The point text file: hand-written way-point files in the four coordinate formats, lists written
// and read back, icon tags, line features, and malformed files.
#include "LoggingTestUtil.h"

#include "logging/CPointTextFile.h"

#include "core/DevicePath.h"
#include "geometry/CPolyline.h"
#include "foundation/MessageDialogs.h"
#include "res/FoundationRes.h"
#include "ui/MessageBox.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace logtest;

namespace
{
// The sign belongs outside the call: -Deg(33, 30, 0) is -33.5 degrees, while Deg(-33, 30, 0) would
// be -32.5.
double Deg(double d, double m, double s)
{
    return (d + m / 60 + s / 3600) * kPi / 180;
}

// Put writes a file below the device root and Load reads it back through LoadInto. The coordinate
// format is not in the file but in app.waypointFormat, so a test sets it before it reads or
// writes.
class PointTextFileTest : public ::testing::Test
{
protected:
    // Returns the device path of the file written. The name is widened byte by byte, which is
    // right for ASCII names only.
    CString Put(const char* name, const std::string& text)
    {
        WriteFile(Root() / "data" / name, text);
        return CString(L"\\data\\") + CString(std::wstring(name, name + std::strlen(name)).c_str());
    }
    // Returns plain pointers to the points read. They stay valid to the end of the test because
    // the owners move into the fixture's list. When ended is given, it receives LoadInto's result:
    // true if the reading came to the end of the file, false if a malformed line stopped it.
    // Points read before that line are still returned.
    std::vector<CWaypoint*> Load(const CString& path, bool* ended = nullptr)
    {
        std::vector<CWaypointOwner> read;
        CPointTextFile file;
        const bool end = file.LoadInto(path, read);
        if (ended)
            *ended = end;
        std::vector<CWaypoint*> list;
        for (CWaypointOwner& w : read)
        {
            // The pointer is taken before the move, after which w no longer owns the point.
            list.push_back(w.get());
            owned.push_back(std::move(w));
        }
        return list;
    }
    // The grid's origin in radians, latitude 0.5 and longitude 0.1; the grid test adds its offsets
    // to these values.
    FlatFoundation foundation{0.5, 0.1};
    FakeApp app;
    std::vector<CWaypointOwner> owned;
};
} // namespace

TEST_F(PointTextFileTest, HandWrittenLatLonLinesReadToTheirRadiansAndIcons)
{
    // The fields are name, latitude, longitude, height and description. Angles are packed as
    // degrees and minutes before the point and seconds after it: 4530.155 is 45 degrees 30 minutes
    // 15.5 seconds, and 1500.3 is 15 degrees 0 minutes 30 seconds. A minus sign applies to the
    // whole angle.
    const CString path = Put("wpt0.txt", "A,4530.155,-12215.3,10,Gate,\r\n"
                                         "\r\n"
                                         "B,-3330,1500.3,0,Post<ICON = 7>,\r\n"
                                         "C,100,200,0,Post<ICON = x>,\r\n"
                                         "D,100,200,0,Half<ICON = 3,\r\n");
    bool ended = false;
    std::vector<CWaypoint*> list = Load(path, &ended);
    EXPECT_TRUE(ended);
    ASSERT_EQ(list.size(), 4u) << "the empty line gives no point and reading goes on";
    EXPECT_EQ(list[0]->m_strName, CString(L"A"));
    EXPECT_NEAR(list[0]->m_dLatitude, Deg(45, 30, 15.5), 1e-12);
    EXPECT_NEAR(list[0]->m_dLongitude, -Deg(122, 15, 30), 1e-12);
    EXPECT_DOUBLE_EQ(list[0]->m_dHeight, 10);
    EXPECT_EQ(list[0]->m_strDescription, CString(L"Gate"));
    // 34 is the icon of a point without a usable tag; the bad number and the incomplete tag below
    // end with it too.
    EXPECT_EQ(list[0]->m_nIcon, 34);
    EXPECT_NEAR(list[1]->m_dLatitude, -Deg(33, 30, 0), 1e-12);
    EXPECT_NEAR(list[1]->m_dLongitude, Deg(15, 0, 30), 1e-12);
    EXPECT_EQ(list[1]->m_strDescription, CString(L"Post"));
    EXPECT_EQ(list[1]->m_nIcon, 7);
    EXPECT_EQ(list[2]->m_strDescription, CString(L"Post")) << "a complete tag is cut even when its number is bad";
    EXPECT_EQ(list[2]->m_nIcon, 34);
    EXPECT_EQ(list[3]->m_strDescription, CString(L"Half<ICON = 3")) << "an incomplete tag stays text";
    EXPECT_EQ(list[3]->m_nIcon, 34);
}

TEST_F(PointTextFileTest, GridFormatsReadThroughTheCoordinateSystem)
{
    struct Case
    {
        int format;
        double factor;
    };
    // The factor scales all three numbers of the line: a height of 30 reads as 30 in format 1 and
    // as 9.144018 in format 2. Formats 2 and 3 differ by about 6e-7 a unit, 1.8e-5 on this height,
    // so a tolerance of 1e-9 tells them apart.
    const Case cases[] = {{1, 1.0}, {2, 0.30480060960121924}, {3, 0.3048000000012}};
    const CString path = Put("grid.txt", "E,1000,2000,30,Well,\r\n");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        app.waypointFormat = c.format;
        std::vector<CWaypoint*> list = Load(path);
        ASSERT_EQ(list.size(), 1u);
        // Grid lines put east before north, the reverse of the latitude-first packed lines, so the
        // 2000 moves the latitude and the 1000 the longitude. The east offset is also divided by
        // cos(0.5), since a parallel is shorter than the equator.
        EXPECT_NEAR(list[0]->m_dLatitude, 0.5 + 2000 * c.factor / kEarth, 1e-13);
        EXPECT_NEAR(list[0]->m_dLongitude, 0.1 + 1000 * c.factor / (kEarth * std::cos(0.5)), 1e-13);
        EXPECT_NEAR(list[0]->m_dHeight, 30 * c.factor, 1e-9);
    }
}

TEST_F(PointTextFileTest, ListsWrittenReadBackEqualInEveryFormat)
{
    // The points cover what a writer could lose: an empty name and description, an icon of 0 that
    // must not turn into the default 34, a letter outside ASCII and a negative height. The first
    // point sets no icon and has to come back with the one it was constructed with.
    std::vector<CWaypoint> points(3);
    points[0].m_strName = L"North Gate";
    points[0].m_strDescription = L"tall post";
    points[0].m_dLatitude = Deg(45, 30, 15.5);
    points[0].m_dLongitude = -Deg(122, 15, 30);
    points[0].m_dHeight = 12.25;
    points[1].m_strName = L"";
    points[1].m_nIcon = 7;
    points[1].m_dLatitude = 0.5012;
    points[1].m_dLongitude = 0.1003;
    points[2].m_strName = L"Süd";
    points[2].m_strDescription = L"Ufer";
    points[2].m_nIcon = 0;
    points[2].m_dLatitude = 0.4991;
    points[2].m_dLongitude = 0.0995;
    points[2].m_dHeight = -3;
    for (int format = 0; format <= 3; ++format)
    {
        SCOPED_TRACE(format);
        app.waypointFormat = format;
        const std::string name = "list" + std::to_string(format) + ".txt";
        const CString path = Put(name.c_str(), "");
        {
            // The inner block destroys the file object, and so ends the writing, before Load opens
            // the same path.
            CPointTextFile file;
            ASSERT_TRUE(file.Open(path, true));
            for (const CWaypoint& w : points)
                EXPECT_TRUE(file.WriteWaypoint(&w));
        }
        std::vector<CWaypoint*> list = Load(path);
        ASSERT_EQ(list.size(), points.size());
        for (size_t i = 0; i < points.size(); ++i)
        {
            EXPECT_EQ(list[i]->m_strName, points[i].m_strName);
            EXPECT_EQ(list[i]->m_strDescription, points[i].m_strDescription);
            EXPECT_EQ(list[i]->m_nIcon, points[i].m_nIcon);
            // Packed angles keep hundredths of a second (half of one is 2.4e-8 rad); the grid
            // formats keep six decimals of a unit.
            const double tolerance = format == 0 ? 2.5e-8 : 1e-9;
            EXPECT_NEAR(list[i]->m_dLatitude, points[i].m_dLatitude, tolerance);
            EXPECT_NEAR(list[i]->m_dLongitude, points[i].m_dLongitude, tolerance);
            EXPECT_NEAR(list[i]->m_dHeight, points[i].m_dHeight, 1e-5);
        }
    }
}

TEST_F(PointTextFileTest, TextsThatWouldBreakTheLineAreRefused)
{
    const CString path = Put("refuse.txt", "");
    CPointTextFile file;
    ASSERT_TRUE(file.Open(path, true));
    // A comma would start a new field and a line break a new line, so the text could not be read
    // back as the same point.
    EXPECT_FALSE(file.WritePoint(0.5, 0.1, 0, L"a,b", L"", 34));
    EXPECT_FALSE(file.WritePoint(0.5, 0.1, 0, L"a", L"line\nbreak", 34));
    EXPECT_FALSE(file.WritePoint(0.5, 0.1, 0, L"a\r", L"", 34));
    // An icon tag in the description would come back as the icon; a name outside the file's
    // 8-bit character set would come back as other characters.
    EXPECT_FALSE(file.WritePoint(0.5, 0.1, 0, L"a", L"a<ICON = 5>b", 34));
    EXPECT_FALSE(file.WritePoint(0.5, 0.1, 0, L"\x5317\x95e8", L"", 34));
    EXPECT_FALSE(file.WriteWaypoint(nullptr));
    EXPECT_TRUE(file.WritePoint(0.5, 0.1, 0, L"Caf\x00e9", L"", 34)) << "a character of the file's set";
    EXPECT_TRUE(file.WritePoint(0.5, 0.1, 0, L"ok", L"fine", 34));
    file.Close();
    // A refused point must leave nothing behind, not even part of its line.
    EXPECT_EQ(ReadFile(Root() / "data" / "refuse.txt").find("a,b"), std::string::npos);
    EXPECT_FALSE(file.WritePoint(0.5, 0.1, 0, L"closed", L"", 34)) << "a closed file writes nothing";
}

TEST_F(PointTextFileTest, LineFeaturesKeepTheirFlagsByTheWayTheyAreRead)
{
    const CString path = Put("line.txt", "");
    {
        CPolyline line;
        line.AddPoint(0.1, 0.5);
        line.AddPoint(0.1001, 0.5001);
        line.AddPoint(0.1002, 0.5002);
        CPointTextFile file;
        ASSERT_TRUE(file.Open(path, true));
        ASSERT_TRUE(file.WritePolyline(line, L"Fence", L"wire", 7));
        ASSERT_TRUE(file.WritePoint(0.4, 0.2, 1, L"Single", L"", 34));
    }
    const std::string text = ReadFile(Root() / "data" / "line.txt");
    EXPECT_NE(text.find("Fence,"), std::string::npos);
    // The points of a line feature follow one another as groups of fields. The first comma ends
    // the description of the first group, and the second ends the empty name of the next.
    EXPECT_NE(text.find("wire<ICON = 7>,,"), std::string::npos) << "later groups carry empty names";

    CPointTextFile file;
    ASSERT_TRUE(file.Open(path, false));
    ASSERT_TRUE(file.ReadPoints());
    const std::vector<CWaypoint*>& list = app.Waypoints();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(app.GetWaypointFileName(), CString(L"line.txt"));
    // ReadPoints leaves m_bInLine at 0 for the first point of a feature and sets it for the points
    // that continue it; m_bLastPoint marks where a feature ends. The single point is both start
    // and end, hence 0 and 1.
    const int inLine[] = {0, 1, 1, 0}, last[] = {0, 0, 1, 1};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(list[i]->m_bInLine, inLine[i]) << i;
        EXPECT_EQ(list[i]->m_bLastPoint, last[i]) << i;
    }
    // The polyline was given two coordinates a point and no height, which reads back as 0.
    EXPECT_DOUBLE_EQ(list[1]->m_dHeight, 0.0);
    std::vector<CWaypoint*> loaded = Load(path);
    ASSERT_EQ(loaded.size(), 4u);
    // LoadInto marks all three points of the line, its first one included, so code that looks for
    // the start of a line cannot treat the two ways of reading alike.
    const int inLineLoaded[] = {1, 1, 1, 0};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(loaded[i]->m_bInLine, inLineLoaded[i]) << i;
}

TEST_F(PointTextFileTest, MalformedFilesEndTheReadingWithoutHarm)
{
    std::string huge(1 << 20, 'x');
    std::string badUtf16 = "\xFF\xFE";
    badUtf16 += std::string("A\0,\0", 4) + "\x00\xD8" + std::string("1\0,\0", 4) + "\x01";
    // These are lines with too few fields, a number too large for a double (1e400), a word in
    // place of a number, and fields of 1,048,576 characters.
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"missing.txt", "A,4530,100,\r\n"},
        {"nodesc.txt", "A,4530,100,3\r\n"},
        {"huge.txt", "A,1e400,100,3,x,\r\n"},
        {"word.txt", "A,north,100,3,x,\r\n"},
        {"long.txt", "A," + huge + ",1,2,x,\r\n"},
        {"longdesc.txt", "A,1,2,3," + huge + ",\r\n"},
        {"utf16.txt", badUtf16},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CString path = Put(c.name, c.text);
        CPointTextFile file;
        ASSERT_TRUE(file.Open(path, false));
        // ReadLine returns 0 after a line it could read and another value at the end of the file
        // or at a line it cannot read. The limit of 10 lines makes a reader that never gets
        // further fail the check below instead of hanging the test.
        int result = 0;
        for (int lines = 0; lines < 10 && result == 0; ++lines)
            result = file.ReadLine();
        EXPECT_NE(result, 0);
    }
    // The long description is a valid line: it reads whole.
    std::vector<CWaypoint*> list = Load(Put("longdesc2.txt", "A,1,2,3," + huge + ",\r\n"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->m_strDescription.GetLength(), 1 << 20);
    // Starts as true, so the false expected below can only have come from Load.
    bool ended = true;
    // One point remains: A is read, "B,oops" lacks its other fields and stops LoadInto, and C is
    // never reached.
    EXPECT_TRUE(Load(Put("bad.txt", "A,1,2,3,x,\r\nB,oops\r\nC,1,2,3,y,\r\n"), &ended).size() == 1u);
    EXPECT_FALSE(ended) << "a malformed line stops the reading";
    CPointTextFile closed;
    EXPECT_EQ(closed.ReadLine(), -1);
    EXPECT_FALSE(closed.Open(L"\\data\\absent.txt", false));
    EXPECT_EQ(closed.GetPoint(0), nullptr);
}

// Reading the list tells the device it is in use (the idle key, to the window with the focus) and
// hands idle work back as it found it: still off when someone else had switched it off.
TEST_F(PointTextFileTest, ReadingTheListRestoresTheIdleWorkItFound)
{
    const CString path = Put("idle.txt", "A,4530.155,-12215.3,10,Gate,\r\n");
    CWnd focus;
    ASSERT_TRUE(focus.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 20), &MainWindow(), 100));
    focus.SetFocus();
    for (const bool allowed : {true, false})
    {
        SCOPED_TRACE(allowed ? "idle work allowed" : "idle work off");
        MSG msg;
        // Empties the queue of earlier key messages, so the one found after ReadPoints was put
        // there by this round's reading.
        while (::PeekMessage(&msg, focus.GetSafeHwnd(), WM_KEYUP, WM_KEYUP, PM_REMOVE))
        {
        }
        app.SetIdleAllowed(allowed);
        CPointTextFile file;
        ASSERT_TRUE(file.Open(path, false));
        ASSERT_TRUE(file.ReadPoints());
        EXPECT_EQ(app.Waypoints().size(), 1u);
        EXPECT_EQ(app.IsIdleAllowed(), allowed);
        // PeekMessage sees queued messages, so the key must have been posted and not sent. A
        // failure ends the test here because msg would hold no message to compare.
        ASSERT_TRUE(::PeekMessage(&msg, focus.GetSafeHwnd(), WM_KEYUP, WM_KEYUP, PM_REMOVE))
            << "no idle key reached the focused window";
        EXPECT_EQ(msg.wParam, 0x73u);
    }
    focus.DestroyWindow();
}

// The way-point list reads past a line it cannot read: the way points after it are in the list,
// and the line is said once, with the file's name.
TEST_F(PointTextFileTest, TheListReadsPastALineItCannotReadAndSaysWhichOne)
{
    const CString path = Put("waypoints.txt", "A,1,2,3,x,\r\nB,oops\r\nC,1,2,3,y,\r\n");
    std::vector<std::wstring> shown;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* box)
        {
            // The text is copied while the box still exists, and EndDialog then lets ReadPoints go
            // on; without an answer the modal box would hold it up.
            shown.push_back(static_cast<CMessageBoxDlg*>(box)->m_strText.GetString());
            static_cast<CDialog*>(box)->EndDialog(IDOK);
        },
        0);
    CPointTextFile file;
    ASSERT_TRUE(file.Open(path, false));
    // A line passed over does not make ReadPoints fail. LoadInto differs: it stops at the same
    // kind of line and returns false.
    EXPECT_TRUE(file.ReadPoints());
    // The handler refers to the local list shown, and this fixture has no TearDown to clear it.
    CTestDriver::Reset();
    ASSERT_EQ(app.Waypoints().size(), 2u);
    EXPECT_EQ(app.Waypoints()[1]->m_strName, CString(L"C"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(L"waypoints.txt"), std::wstring::npos);
    // The 2 is the line's number in the file, counted from 1: "B,oops" is the second line.
    EXPECT_NE(shown[0].find(L"passed over: 2."), std::wstring::npos) << DevicePath::WideToUtf8(shown[0]);
}
