// The grid dialogs headless: Grid Layout's rule list, Change Settings with live counts and the
// cell-size search, Labeling Order, Generate Grid into a .WAY file, and the rules file commands.
#include "SnapshotDir.h"

#include "maptools/GridDialogs.h"
#include "maptools/PatternDialogs.h"
#include "TestMapToolsHost.h"
#include "res/FoundationRes.h"
#include "res/MapToolsRes.h"

#include "core/DevicePath.h"
#include "foundation/CGeoPosition.h"
#include "foundation/MessageDialogs.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "project/ProjectServices.h"
#include "ui/Controls.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

namespace
{
// The scale between map metres and the radians the records hold. SetUp divides by it and the hooks
// multiply by it, so the corners come back as the metres they were given: 100 m is 100 / 6.4e6 =
// 0.000015625 radians. East and north use the same factor, so a square stays square.
const double kEarthRadius = 6.4e6;

// Each test seeds the stored settings and chosenPath, registers a script per dialog with OnDialog,
// and then calls DoModal, which blocks while the scripts press the buttons. A script has to be
// registered before its dialog opens. The host hooks below read and write the fixture's fields, so
// a test sees what the dialogs stored by looking at the same maps it seeded.
class GridDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTestDriver::Reset();
        CTestDriver::Arm();
        // The plain test host goes in first; the hooks set below then replace some of its members.
        // Installed later, it could undo them.
        InstallTestMapToolsHost();
        area.m_nKind = UDF_KIND_AREA;
        // The corners in metres as (x, y), run anticlockwise without repeating the first. They
        // make a square of 100 x 100 m, or 10,000 square metres, the figure behind the cell counts
        // in the tests. Note that y goes to the latitude and x to the longitude.
        for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {100, 0}, {100, 100}, {0, 100}})
        {
            // release() gives up ownership, so after the loop body the entry in m_Points is the
            // one pointer left to the record.
            auto* p = MakeUdfRecord<CUdfPointRecord>().release();
            p->m_dLatitude = y / kEarthRadius;
            p->m_dLongitude = x / kEarthRadius;
            area.m_Points.AddTail(p);
        }
        CMapToolsHost& host = MapToolsHost();
        // The flag is read when the dialog asks, not when the hook is made, so a test may still
        // clear it after SetUp.
        host.highlightedFeature = [this]() -> const CUdfFeatureRecord* { return highlighted ? &area : nullptr; };
        host.latLonToGrid = [](double lat, double lon, double& x, double& y)
        {
            x = lon * kEarthRadius;
            y = lat * kEarthRadius;
            return true;
        };
        host.gridToLatLon = [](double x, double y, double& lat, double& lon)
        {
            lat = y / kEarthRadius;
            lon = x / kEarthRadius;
            return true;
        };
        // Section and key are joined with a slash, as in "Persist/GridWidth". A key that is not in
        // the map gives the caller's default, so a test that seeds nothing sees the dialogs' own
        // defaults.
        host.getProfileInt = [this](const wchar_t* s, const wchar_t* k, int def) {
            auto it = ints.find(std::wstring(s) + L"/" + k);
            return it == ints.end() ? def : it->second;
        };
        host.getProfileString = [this](const wchar_t* s, const wchar_t* k, const wchar_t* def) {
            auto it = strings.find(std::wstring(s) + L"/" + k);
            return it == strings.end() ? CString(def) : it->second;
        };
        // Writes go into the maps the reads come from. A second dialog in the same test therefore
        // opens with what the first one stored.
        host.writeProfileInt = [this](const wchar_t* s, const wchar_t* k, int v) { ints[std::wstring(s) + L"/" + k] = v; };
        host.writeProfileString = [this](const wchar_t* s, const wchar_t* k, const CString& v) {
            strings[std::wstring(s) + L"/" + k] = v;
        };
        // An empty chosenPath plays the user cancelling the file dialog. The flag for open or save
        // and the filters are ignored, so one path can serve both a save and the load after it.
        host.chooseFile = [this](bool, const CString&, const CString&, DWORD, const CString&, const CString&,
                                 CString& path) {
            if (chosenPath.IsEmpty())
                return false;
            path = chosenPath;
            return true;
        };
        host.projectFolder = [] { return CString(L"\\data"); };
        // The same folder as the project's, but with a closing backslash. The two are separate
        // hooks so that a test can move the project elsewhere and leave the way points here.
        host.waypointFolder = [] { return CString(L"\\data\\"); };
        // The feature's own area measure projects through the project's conversion.
        GetProjectServices().latLonToGrid =
            [](double lat, double lon, double h, double& x, double& y, double& z)
        {
            x = lon * kEarthRadius;
            y = lat * kEarthRadius;
            z = h;
            return true;
        };
        std::filesystem::path data;
        DevicePath::ToHost(L"\\data", data);
        // The file streams do not create folders, so the host folder behind \data has to exist
        // before a grid or rules file is written. Calling this again for an existing folder does
        // no harm.
        std::filesystem::create_directories(data);
        CTestDriver::OnDialog(
            IDD_MESSAGEBOX,
            [this](CWnd* box)
            {
                // A box of another class than CMessageBoxDlg has no m_strText, so its text is read
                // from the control 0xFFFF instead.
                const auto* text = dynamic_cast<CMessageBoxDlg*>(box);
                messages.push_back(text ? text->m_strText : CTestDriver::GetText(box, 0xFFFF));
                ++messageCount;
                // Yes is the answer to each question as well, so a test that provokes one gets the
                // accepting branch. Without EndDialog the modal loop of the box would keep
                // waiting.
                static_cast<CDialog*>(box)->EndDialog(IDYES);
            },
            0);
    }
    void TearDown() override
    {
        // The message script and several host hooks hold this fixture's address, and some hold
        // locals of a test body. They are dropped here, before the fixture goes. The projection
        // hook belongs to the project services, not to the map tools host, so it is cleared on its
        // own.
        CTestDriver::Reset();
        InstallTestMapToolsHost();
        GetProjectServices().latLonToGrid = nullptr;
    }
    CUdfFeatureRecord area;
    bool highlighted = true;
    // Keyed "section/key"; integers and strings are kept apart, so a setting has to be seeded in
    // the map of the type the dialog reads it as.
    std::map<std::wstring, int> ints;
    std::map<std::wstring, CString> strings;
    CString chosenPath;
    std::vector<CString> messages;
    // Counts over the whole test, while messages may be cleared between cases.
    int messageCount = 0;
};
} // namespace

TEST_F(GridDialogTest, WithoutAnAreaTheLayoutClosesWithTheMessage)
{
    highlighted = false;
    CGridLayoutDlg dlg;
    // No script is registered for the layout here, so the dialog has to end by itself, with one
    // message.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(messageCount, 1);
}

TEST_F(GridDialogTest, RuleListDefaultAddAndRemove)
{
    // A new rule copies the first, whose weight 0 is no item of the list: the weight is typed.
    CTestDriver::OnDialog(
        IDD_MT_POINT_LAYOUT,
        [](CWnd* pl) {
            CTestDriver::SetText(pl, IDC_PL_WEIGHT, L"2");
            CTestDriver::PressButton(pl, IDOK);
        },
        2);
    CTestDriver::OnDialog(IDD_MT_GRID_LAYOUT, [&](CWnd* gl) {
        // The window handed to the script is the CGridLayoutDlg declared after it, whose DoModal
        // is running. The cast gives access to its members.
        auto& dlg = *static_cast<CGridLayoutDlg*>(gl);
        ASSERT_EQ(dlg.m_RuleList.GetItemCount(), 1);
        // Column 1 shows the weight, 2 the type, 4 the placement and 5 the description. Other
        // tests rely on columns 2 and 5 too.
        EXPECT_EQ(dlg.m_RuleList.GetItemText(0, 1), CString(L"0"));
        EXPECT_EQ(dlg.m_RuleList.GetItemText(0, 2), CString(L"Every 1"));
        EXPECT_EQ(dlg.m_RuleList.GetItemText(0, 3), CString(L"100"));
        EXPECT_EQ(dlg.m_RuleList.GetItemText(0, 4), CString(L"Centered"));
        EXPECT_EQ(dlg.m_RuleList.GetItemText(0, 5), CString(L"Waypoint"));
        EXPECT_EQ(CTestDriver::GetText(gl, IDC_GL_UNITS), CString(L"Linear Units: Meters"));
        EXPECT_EQ(CTestDriver::GetText(gl, IDC_GL_WIDTH), CString(L"Width: 30"));
        // The icon of the cell shape is the framed, centred 32 x 32 icon control: a black frame,
        // and for square cells a middle that lies on the lines between them, for a hexagon a
        // middle inside the one cell, clear of its lines.
        ASSERT_EQ(dlg.GetDlgItem(IDC_GL_ICON), &dlg.m_TypeIcon);
        EXPECT_EQ(dlg.m_TypeIcon.m_nIconWidth, 32);
        EXPECT_EQ(dlg.m_TypeIcon.m_nIconHeight, 32);
        CRect rc;
        dlg.m_TypeIcon.GetClientRect(&rc);
        // Painting waits among the pending messages, so they are dispatched before a pixel is
        // read; otherwise the old or an empty picture would be tested.
        CTestDriver::DispatchPending();
        EXPECT_EQ(CTestDriver::GetPixel(&dlg.m_TypeIcon, CPoint(0, 0)), RGB(0, 0, 0)) << "the frame";
        struct Shape
        {
            int type;
            const wchar_t* name;
            bool middleOnALine;
        } shapes[] = {{1, L"Hexagon", false}, {0, L"Square", true}};
        // The square comes last on purpose or not, but the order counts: the dialog is left with
        // square cells for the snapshot and the steps below.
        for (const Shape& s : shapes)
        {
            dlg.m_Values.gridType = s.type;
            dlg.UpdateGridParameters();
            CTestDriver::DispatchPending();
            EXPECT_EQ(CTestDriver::GetText(gl, IDC_GL_TYPE), CString(s.name));
            const COLORREF middle = CTestDriver::GetPixel(&dlg.m_TypeIcon, rc.CenterPoint());
            // The sum is compared with the limit first, and the result with the flag. A black line
            // gives 0 + 0 < 100, true, as the square expects; a white middle gives 255 + 255 =
            // 510, false, as the hexagon expects.
            EXPECT_EQ(GetRValue(middle) + GetGValue(middle) < 100, s.middleOnALine) << std::hex << middle;
        }
        // Each press opens Point Layout, whose script was registered for two openings. With the
        // default rule that makes three.
        CTestDriver::PressButton(gl, IDC_GL_ADD);
        CTestDriver::PressButton(gl, IDC_GL_ADD);
        ASSERT_EQ(dlg.m_Rules.size(), 3u);
        EXPECT_EQ(dlg.m_RuleList.GetItemCount(), 3);
        CTestDriver::SaveSnapshot(gl, MapToolsSnapshot("grid_layout.png").c_str());
        // Two rows with a gap between them: once row 0 is removed, row 2 has become row 1, so a
        // removal working with stale indices would take the wrong rule.
        dlg.m_RuleList.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        dlg.m_RuleList.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
        // The address is noted because both added rules were made in the same way and their
        // contents would not tell them apart.
        CGridRule* kept = dlg.m_Rules[1];
        CTestDriver::PressButton(gl, IDC_GL_REMOVE);
        ASSERT_EQ(dlg.m_Rules.size(), 1u);
        EXPECT_EQ(dlg.m_Rules[0], kept);
        CTestDriver::PressButton(gl, IDCANCEL);
    });
    CGridLayoutDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(GridDialogTest, ChangeSettingsCountsSolvesAndStores)
{
    // The offset of 0.5 keeps the grid lines off the border of the area, where it would be open
    // whether a corner counts as inside. With 20 m cells the lines inside lie at 0.5, 20.5, 40.5,
    // 60.5 and 80.5, which bound four cells each way.
    strings[L"Persist/GridAlignmentPointX"] = L"0.5";
    strings[L"Persist/GridAlignmentPointY"] = L"0.5";
    strings[L"Persist/GridWidth"] = L"20";
    strings[L"Persist/GridHeight"] = L"20";
    CTestDriver::OnDialog(IDD_MT_GRID_GENERATION, [&](CWnd* gg) {
        auto& dlg = *static_cast<CGridGenerationDlg*>(gg);
        // Nodes at 0.5 + 20k: 4 x 4 cells lie wholly inside (the default count mode).
        EXPECT_EQ(CTestDriver::GetText(gg, IDC_GG_COUNT), CString(L"16"));
        // 100 cells of 1 hectare: the search starts at 10 m, where the centre count is 100.
        gg->CheckDlgButton(IDC_GG_INSIDE, BST_UNCHECKED);
        // CheckDlgButton sets the state without sending a click, so both boxes are set by hand.
        gg->CheckDlgButton(IDC_GG_WITH_WAYPOINTS, BST_CHECKED);
        CTestDriver::SetText(gg, IDC_GG_COUNT, L"100");
        // The first guess is the side of an equal share: 10,000 / 100 = 100 square metres, root
        // 10. The centres then lie at 5.5, 15.5 up to 95.5, ten each way, so the guess already
        // gives the wanted count.
        EXPECT_DOUBLE_EQ(dlg.m_dWidth, 10.0);
        EXPECT_DOUBLE_EQ(dlg.m_dHeight, 10.0);
        EXPECT_EQ(CTestDriver::GetText(gg, IDC_GG_AREA), CString(L"100"));
        // Too many cells show ">5000"; the area of a hexagon of side 1.
        CTestDriver::SetText(gg, IDC_GG_AREA, L"1");
        // An area of 1 gives a side of 1 m, and with that about 100 x 100 = 10,000 cells, well
        // over the limit of 5000.
        EXPECT_DOUBLE_EQ(dlg.m_dWidth, 1.0);
        EXPECT_EQ(CTestDriver::GetText(gg, IDC_GG_COUNT), CString(L">5000"));
        CTestDriver::PressButton(gg, IDC_GG_HEXAGON);
        // A hexagon has a single size, its side, which is typed as the width. Its area is 1.5 x
        // sqrt(3) x side squared, or 2.598 for the side of 1 left from above.
        EXPECT_FALSE(gg->GetDlgItem(IDC_GG_HEIGHT)->IsWindowEnabled());
        EXPECT_NEAR(dlg.m_dArea, 2.5980762113532, 1e-9);
        CTestDriver::SetText(gg, IDC_GG_WIDTH, L"20");
        CTestDriver::SaveSnapshot(gg, MapToolsSnapshot("grid_generation.png").c_str());
        CTestDriver::PressButton(gg, IDC_GG_OK);
    });
    CTestDriver::OnDialog(IDD_MT_GRID_LAYOUT, [&](CWnd* gl) {
        // The press returns after Grid Generation has opened, run its script and closed, so the
        // lines below see the values it handed back.
        CTestDriver::PressButton(gl, IDC_GL_CHANGE);
        auto& dlg = *static_cast<CGridLayoutDlg*>(gl);
        EXPECT_EQ(dlg.m_Values.gridType, 1);
        EXPECT_DOUBLE_EQ(dlg.m_Values.height, dlg.m_Values.width);
        EXPECT_EQ(CTestDriver::GetText(gl, IDC_GL_TYPE), CString(L"Hexagon"));
        CTestDriver::PressButton(gl, IDOK);
    });
    CGridLayoutDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // OK stored the set-up and, for hexagons, warned about unaligned placements.
    EXPECT_EQ(ints[L"Persist/GridType"], 1);
    // Type 0 is the count by centre, chosen above in place of the cells wholly inside.
    EXPECT_EQ(ints[L"Persist/CellNumType"], 0);
    EXPECT_EQ(strings[L"Persist/GridWidth"], CString(L"20.000000"));
    EXPECT_TRUE(CTestDriver::Unanswered().size() >= 1);
}

// The grid-lines choice lives under two keys: Grid Layout opens with "Grid Generation"/"Grid
// Line", which either dialog's check box rewrites the moment it is clicked; the OK of Grid
// Generation stores the set-up, the choice included, as "Persist"/"GridOutputCells", which is not
// read back.
TEST_F(GridDialogTest, OutputGridLinesIsReadFromGridLineAndWrittenUnderBothKeys)
{
    // The second case has the two keys disagree and shows which one is read. In the third, the
    // click and the OK change GridOutputCells from 0 to 1; in the first two it already holds the
    // flipped value, so the third is the one that shows when it is written.
    const struct
    {
        int gridLine, outputCells; // stored before the dialogs open
        bool opensChecked;
    } cases[] = {{1, 0, true}, {0, 1, false}, {0, 0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "Grid Line " << c.gridLine << ", GridOutputCells " << c.outputCells);
        // The pass before has left both keys, and whatever else OK stored, in the map.
        ints.clear();
        ints[L"Grid Generation/Grid Line"] = c.gridLine;
        ints[L"Persist/GridOutputCells"] = c.outputCells;
        const int flipped = c.opensChecked ? 0 : 1;
        CTestDriver::OnDialog(IDD_MT_GRID_GENERATION,
                              [&](CWnd* gg)
                              {
                                  // Taken from Grid Layout, not from the profile.
                                  EXPECT_EQ(gg->IsDlgButtonChecked(IDC_GG_GRID_LINES),
                                            c.opensChecked ? BST_CHECKED : BST_UNCHECKED);
                                  // PressButton acts as a click and so reaches the dialog's
                                  // handler, which CheckDlgButton would not.
                                  CTestDriver::PressButton(gg, IDC_GG_GRID_LINES);
                                  EXPECT_EQ(ints[L"Grid Generation/Grid Line"], flipped)
                                      << "written at the click";
                                  EXPECT_EQ(ints[L"Persist/GridOutputCells"], c.outputCells)
                                      << "not before OK";
                                  CTestDriver::PressButton(gg, IDC_GG_OK);
                              });
        CTestDriver::OnDialog(IDD_MT_GRID_LAYOUT,
                              [&](CWnd* gl)
                              {
                                  EXPECT_EQ(gl->IsDlgButtonChecked(IDC_GL_GRID_LINES),
                                            c.opensChecked ? BST_CHECKED : BST_UNCHECKED);
                                  CTestDriver::PressButton(gl, IDC_GL_CHANGE);
                                  EXPECT_EQ(ints[L"Persist/GridOutputCells"], flipped) << "stored by OK";
                                  EXPECT_EQ(gl->IsDlgButtonChecked(IDC_GL_GRID_LINES),
                                            flipped ? BST_CHECKED : BST_UNCHECKED);
                                  // Grid Layout's own box writes the key it reads.
                                  CTestDriver::PressButton(gl, IDC_GL_GRID_LINES);
                                  // The second click undoes the first. For the case {1, 0}: opened
                                  // with 1, Grid Generation makes it 0, and this click makes it 1
                                  // again, while GridOutputCells stays at 0.
                                  EXPECT_EQ(ints[L"Grid Generation/Grid Line"], 1 - flipped);
                                  EXPECT_EQ(ints[L"Persist/GridOutputCells"], flipped);
                                  CTestDriver::PressButton(gl, IDOK);
                              });
        CGridLayoutDlg dlg;
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
}

namespace
{
// The main map of a grid run: one pixel per map unit; it counts its reinitialisations.
struct GridMap : IMapToolsMap
{
    // May stay null: a test that does not care about reinitialisations uses the map without a
    // counter.
    int* count = nullptr;
    CWnd* GetWnd() override { return nullptr; }
    void ZoomToFeature(const CUdfFeatureRecord*) override {}
    void ZoomToElement(const IMapToolsElement*, double) override {}
    void ZoomToBox(const CRect2D&) override {}
    void Redraw() override {}
    void SetStylusTool(int) override {}
    bool GetSelection(CPoint2D&, const CUdfFeatureRecord**) override { return false; }
    double GetPixelSize() override { return 1; }
    CPoint2D DeviceToWorld(const POINT& p) override { return CPoint2D(p.x, p.y); }
    const CUdfFeatureRecord* GetHighlightedFeature() override { return nullptr; }
    bool RemoveFeature(CUdfFeatureRecord*) override { return false; }
    void Reinitialise() override
    {
        if (count)
            ++*count;
    }
    CCADLayer* DrawingLayer() override { return nullptr; }
};
} // namespace

TEST_F(GridDialogTest, GenerateGridWritesTheWayFileAndReportsFailures)
{
    strings[L"Persist/GridWidth"] = L"10";
    strings[L"Persist/GridHeight"] = L"10";
    strings[L"Persist/GridAlignmentPointX"] = L"0.5";
    strings[L"Persist/GridAlignmentPointY"] = L"0.5";
    int reinitialised = 0;
    GridMap map;
    map.count = &reinitialised;
    // The hook refers to the local map, which outlives the dialogs run in this test but not the
    // test body.
    MapToolsHost().mainMap = [&]() -> IMapToolsMap* { return &map; };
    chosenPath = L"\\data\\grid.way";
    CTestDriver::OnDialog(IDD_MT_LABELING_ORDER, [&](CWnd* lo) {
        EXPECT_FALSE(lo->GetDlgItem(IDC_LO_START_Y)->IsWindowVisible());
        lo->CheckDlgButton(IDC_LO_SEQUENTIAL, BST_UNCHECKED);
        lo->CheckDlgButton(IDC_LO_ROW_COLUMN, BST_CHECKED);
        // The two calls above set the states silently; this click lets the dialog react and show
        // the second start value, which sequential order keeps hidden.
        CTestDriver::PressButton(lo, IDC_LO_ROW_COLUMN);
        EXPECT_TRUE(lo->GetDlgItem(IDC_LO_START_Y)->IsWindowVisible());
        // A comma in the prefix clears it with the message.
        CTestDriver::SetText(lo, IDC_LO_PREFIX, L"A,B");
        EXPECT_EQ(CTestDriver::GetText(lo, IDC_LO_PREFIX), CString(L""));
        CTestDriver::SetText(lo, IDC_LO_PREFIX, L"Pref");
        CTestDriver::SaveSnapshot(lo, MapToolsSnapshot("labeling_order.png").c_str());
        CTestDriver::PressButton(lo, IDOK);
    });
    CTestDriver::OnDialog(IDD_MT_GRID_LAYOUT, [&](CWnd* gl) { CTestDriver::PressButton(gl, IDC_GL_GENERATE); });
    CGridLayoutDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(messageCount, 1); // the comma
    EXPECT_EQ(reinitialised, 1);
    // 2 is the row and column order.
    EXPECT_EQ(ints[L"Persist/GridLabelOrder"], 2);
    std::filesystem::path host;
    ASSERT_TRUE(DevicePath::ToHost(chosenPath, host));
    // Reads the file afresh at each call, so the state after the failed run can be compared with
    // the one after the good run.
    auto readLines = [&]
    {
        std::ifstream in(host);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    };
    const std::vector<std::string> written = readLines();
    // One way point for each cell whose centre is inside: 5.5 to 95.5 in steps of 10, ten by ten.
    EXPECT_EQ(written.size(), 100u);
    EXPECT_TRUE(std::any_of(written.begin(), written.end(),
                            [](const std::string& line)
                            { return line.rfind("Pref1_1,", 0) == 0 || line.rfind("Pref2_2,", 0) == 0; }));

    // A cell larger than the whole world places nothing: the message, and the set-up is kept.
    strings[L"Persist/GridWidth"] = L"1e9";
    strings[L"Persist/GridHeight"] = L"1e9";
    // The earlier scripts served the first run, so the second run gets its own.
    CTestDriver::OnDialog(IDD_MT_LABELING_ORDER, [&](CWnd* lo) { CTestDriver::PressButton(lo, IDOK); });
    CTestDriver::OnDialog(IDD_MT_GRID_LAYOUT, [&](CWnd* gl) { CTestDriver::PressButton(gl, IDC_GL_GENERATE); });
    CGridLayoutDlg big;
    EXPECT_EQ(big.DoModal(), IDOK);
    // The comma's message from the first run and one for the empty grid.
    EXPECT_EQ(messageCount, 2);
    EXPECT_EQ(strings[L"Persist/GridWidth"], CString(L"1000000000.000000"));
    // The failed run went to the same file: it still holds the first grid, and nothing is left
    // beside it.
    EXPECT_EQ(readLines(), written);
    // rfind with position 0 can match at the very start alone, so this looks for names beginning
    // with "grid.way.~".
    for (const auto& entry : std::filesystem::directory_iterator(host.parent_path()))
        EXPECT_NE(entry.path().filename().string().rfind("grid.way.~", 0), 0u) << entry.path();
}

// Cells given in links are links of surveyors' chains (0.2011684 m, a hundredth of the table's
// chain), not US feet: cells of 49.709695 links are 10 m, and the grid holds as many points as
// with 10 m cells.
TEST_F(GridDialogTest, CellsInLinksAreLinksOfAChain)
{
    GridMap map;
    MapToolsHost().mainMap = [&]() -> IMapToolsMap* { return &map; };
    strings[L"Persist/GridAlignmentPointX"] = L"0.5";
    strings[L"Persist/GridAlignmentPointY"] = L"0.5";
    std::filesystem::path host;
    // Runs the whole dialog once with square cells of the given size and unit, and returns the
    // number of lines in the file. Unit 7 is metres and 6 is links; each has its own file, so the
    // second count cannot come from the first run.
    const auto generate = [&](int unit, const wchar_t* size)
    {
        ints[L"Persist/GridUnits"] = unit;
        strings[L"Persist/GridWidth"] = size;
        strings[L"Persist/GridHeight"] = size;
        chosenPath = unit == 7 ? L"\\data\\metres.way" : L"\\data\\links.way";
        CTestDriver::OnDialog(IDD_MT_LABELING_ORDER, [](CWnd* lo) { CTestDriver::PressButton(lo, IDOK); });
        CTestDriver::OnDialog(IDD_MT_GRID_LAYOUT, [](CWnd* gl) { CTestDriver::PressButton(gl, IDC_GL_GENERATE); });
        CGridLayoutDlg dlg;
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_TRUE(DevicePath::ToHost(chosenPath, host));
        std::ifstream in(host);
        size_t lines = 0;
        for (std::string line; std::getline(in, line);)
            ++lines;
        return lines;
    };
    const size_t metres = generate(7, L"10");
    // Guards the comparison below, which two empty files would pass as well.
    ASSERT_GT(metres, 0u);
    // 49.709695 x 0.2011684 is 10 m to within a few hundredths of a millimetre, giving 100 points.
    // Taken as US feet the cells would be about 15.15 m, with 7 centres each way and 49 points.
    EXPECT_EQ(generate(6, L"49.709695"), metres);
}

// The grid's file becomes the program's way-point file, which is read from the data folder (here
// "\data", the project lying elsewhere): a new file there is taken as it is, one chosen elsewhere
// is offered the data folder, and a file kept outside it is written but said not to be loaded.
TEST_F(GridDialogTest, GridFileBelongsInTheDataFolder)
{
    strings[L"Persist/GridWidth"] = L"50";
    strings[L"Persist/GridHeight"] = L"50";
    // With the project elsewhere, \data is the way-point folder alone, so the test tells which of
    // the two folders counts.
    MapToolsHost().projectFolder = [] { return CString(L"\\projects"); };
    int shown = 0;
    MapToolsHost().showWaypoints = [&] { ++shown; };
    std::filesystem::path elsewhere;
    ASSERT_TRUE(DevicePath::ToHost(L"\\elsewhere", elsewhere));
    std::filesystem::create_directories(elsewhere);
    // One point that is there beforehand. The temporary stream closes at the end of the statement,
    // so the line is on disk before the dialog adds to the file.
    std::ofstream(elsewhere / "old.way") << "Old,4530.155000,-12215.300000,0.000000,,\r\n";
    struct Case
    {
        const wchar_t* chosen;
        bool addToExisting;
        const wchar_t* written; // where the grid went
        int questions;          // "not in the proper directory"
        bool loaded;            // shown as the project's way points
        size_t lines;
    } cases[] = {
        {L"\\data\\plain.way", false, L"\\data\\plain.way", 0, true, 4},
        {L"\\elsewhere\\moved.way", false, L"\\data\\moved.way", 1, true, 4},
        {L"\\elsewhere\\old.way", true, L"\\elsewhere\\old.way", 0, false, 5},
    };
    // In the second case the message script answers the question with Yes, which moves the file to
    // \data. The third adds four points to the old one, 4 + 1 = 5 lines, so it has to stay where
    // that old point is, and no question is asked.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(DevicePath::WideToUtf8(c.chosen));
        messages.clear();
        shown = 0;
        chosenPath = c.chosen;
        CTestDriver::OnDialog(IDD_MT_LABELING_ORDER,
                              [&](CWnd* lo)
                              {
                                  lo->CheckDlgButton(IDC_LO_ADD_EXISTING,
                                                     c.addToExisting ? BST_CHECKED : BST_UNCHECKED);
                                  CTestDriver::PressButton(lo, IDOK);
                              });
        CTestDriver::OnDialog(IDD_MT_GRID_LAYOUT,
                              [&](CWnd* gl) { CTestDriver::PressButton(gl, IDC_GL_GENERATE); });
        CGridLayoutDlg dlg;
        EXPECT_EQ(dlg.DoModal(), IDOK);
        std::filesystem::path host;
        ASSERT_TRUE(DevicePath::ToHost(c.written, host));
        std::ifstream in(host);
        size_t lines = 0;
        for (std::string line; std::getline(in, line);)
            ++lines;
        EXPECT_EQ(lines, c.lines) << "the 100 m area in four 50 m cells";
        const auto count = [&](const wchar_t* text)
        {
            // Matches a part of the text, so the rest of the message may change without breaking
            // the test.
            return std::count_if(messages.begin(), messages.end(),
                                 [&](const CString& m) { return m.Find(text) >= 0; });
        };
        EXPECT_EQ(count(L"not in the proper directory"), c.questions);
        EXPECT_EQ(count(L"not loaded"), c.loaded ? 0 : 1);
        EXPECT_EQ(shown, c.loaded ? 1 : 0);
    }
}

TEST_F(GridDialogTest, RulesFileSaveAndLoadThroughTheDialog)
{
    chosenPath = L"\\data\\rules.wgr";
    CTestDriver::OnDialog(IDD_MT_GRID_LAYOUT, [&](CWnd* gl) {
        auto& dlg = *static_cast<CGridLayoutDlg*>(gl);
        dlg.m_Rules[0]->m_strDescription = L"Saved";
        dlg.m_Values.angle = 15;
        CTestDriver::PressButton(gl, IDC_GL_SAVE);
        // Changed after the save, so the checks below pass only if the load brings the saved
        // values back. The size of 1 shows that loading replaces the rules instead of adding to
        // them.
        dlg.m_Rules[0]->m_strDescription = L"Changed";
        dlg.m_Values.angle = 0;
        CTestDriver::PressButton(gl, IDC_GL_LOAD);
        ASSERT_EQ(dlg.m_Rules.size(), 1u);
        EXPECT_EQ(dlg.m_Rules[0]->m_strDescription, CString(L"Saved"));
        EXPECT_DOUBLE_EQ(dlg.m_Values.angle, 15);
        EXPECT_EQ(CTestDriver::GetText(gl, IDC_GL_ANGLE), CString(L"Grid Angle: 15"));
        CTestDriver::PressButton(gl, IDCANCEL);
    });
    CGridLayoutDlg dlg;
    dlg.DoModal();
    EXPECT_EQ(messageCount, 0);
}

TEST_F(GridDialogTest, HexagonGridWithAnUnalignedRuleSaysItCentres)
{
    // Type 1 is the hexagon. Only the width is seeded, since it serves as the side.
    ints[L"Persist/GridType"] = 1;
    strings[L"Persist/GridWidth"] = L"10";
    chosenPath = L"\\data\\hex.way";
    CTestDriver::OnDialog(IDD_MT_LABELING_ORDER, [&](CWnd* lo) {
        // Hexagon grids label sequentially: the order buttons are hidden, the note shown.
        EXPECT_FALSE(lo->GetDlgItem(IDC_LO_ROW_COLUMN)->IsWindowVisible());
        EXPECT_TRUE(lo->GetDlgItem(IDC_LO_HEX_NOTE)->IsWindowVisible());
        CTestDriver::PressButton(lo, IDOK);
    });
    CTestDriver::OnDialog(IDD_MT_GRID_LAYOUT, [&](CWnd* gl) {
        auto& dlg = *static_cast<CGridLayoutDlg*>(gl);
        dlg.m_Rules[0]->m_nPlacement = CGridRule::PlaceUnaligned;
        CTestDriver::PressButton(gl, IDC_GL_GENERATE);
    });
    CGridLayoutDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(messageCount, 1);
    // The way points were placed at the hexagons' centres, not at the origin: the file holds them.
    std::filesystem::path host;
    ASSERT_TRUE(DevicePath::ToHost(chosenPath, host));
    std::ifstream in(host);
    int points = 0;
    for (std::string line; std::getline(in, line);)
        ++points;
    // A hexagon of side 10 covers about 259.8 square metres, so the area has room for some 38. The
    // limit of 30 leaves slack for cells cut by the border.
    EXPECT_GE(points, 30);
}

// The whole chain from Grid Layout: Add Waypoint Type -> Point Layout -> Set Pattern -> Pattern
// Generator -> a tap on the hexagons -> Hex Selector -> Apply, each handing back on OK.
TEST_F(GridDialogTest, ChainFromGridLayoutToHexSelector)
{
    ints[L"Persist/GridType"] = 1;
    // The scripts are registered from the innermost dialog outwards but run the other way round:
    // each press or tap that opens a dialog lets the next script finish before its own goes on.
    CTestDriver::OnDialog(IDD_MT_HEX_SELECTOR, [](CWnd* hs) {
        CTestDriver::Tap(hs->GetDlgItem(IDC_HEX_CELLS), CPoint(15, 12));
        CTestDriver::DispatchPending();
        CTestDriver::PressButton(hs, IDOK);
    });
    CTestDriver::OnDialog(IDD_MT_PATTERN_GENERATOR, [](CWnd* pg) {
        CTestDriver::Tap(pg->GetDlgItem(IDC_PG_PATTERN), CPoint(40, 40));
        // The tap is worked off here, so the selector has handed back its cell before OK takes the
        // pattern.
        CTestDriver::DispatchPending();
        CTestDriver::PressButton(pg, IDOK);
    });
    CTestDriver::OnDialog(IDD_MT_POINT_LAYOUT, [](CWnd* pl) {
        CTestDriver::PressButton(pl, IDC_PL_SET_PATTERN);
        CTestDriver::SetText(pl, IDC_PL_LABEL, L"Hex plot");
        CTestDriver::SetText(pl, IDC_PL_WEIGHT, L"3");
        // Setting one button by CheckDlgButton does not clear the others, so Every N is switched
        // off by hand. The tiled choice is what makes the rule a TypePattern below.
        pl->CheckDlgButton(IDC_PL_EVERY_N, BST_UNCHECKED);
        pl->CheckDlgButton(IDC_PL_TILED, BST_CHECKED);
        CTestDriver::PressButton(pl, IDOK);
    });
    CTestDriver::OnDialog(IDD_MT_GRID_LAYOUT, [&](CWnd* gl) {
        CTestDriver::PressButton(gl, IDC_GL_ADD);
        auto& dlg = *static_cast<CGridLayoutDlg*>(gl);
        ASSERT_EQ(dlg.m_Rules.size(), 2u);
        const CGridRule& rule = *dlg.m_Rules[1];
        EXPECT_EQ(rule.m_strDescription, CString(L"Hex plot"));
        EXPECT_EQ(rule.m_nWeight, 3);
        EXPECT_EQ(rule.m_nType, CGridRule::TypePattern);
        // The copied 2 x 2 pattern (only the last cell on) got its first cell from the selector.
        ASSERT_EQ(rule.m_Rows.size(), 2u);
        EXPECT_EQ(rule.m_Rows[0][0], 1);
        EXPECT_EQ(rule.m_Rows[1][1], 1);
        EXPECT_EQ(dlg.m_RuleList.GetItemText(1, 2), CString(L"Pattern"));
        CTestDriver::PressButton(gl, IDCANCEL);
    });
    CGridLayoutDlg dlg;
    dlg.DoModal();
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// A double tap on a rule opens Point Layout on that rule; the alignment point is picked through
// the point selection and stored at once.
TEST_F(GridDialogTest, EditRuleByDoubleTapAndPickTheAlignmentPoint)
{
    MapToolsHost().selectPoint = [](const CString& title, int page, const int switches[5], CGeoPosition& pos) {
        EXPECT_EQ(title, CString(L"From Point"));
        EXPECT_EQ(page, 2);
        EXPECT_EQ(switches[4], 1);
        // Two different values that a double holds exactly: a swap of x and y would show, and the
        // stored text has no rounding in it.
        pos = GridPosition(12.5, 7.25, 0);
        return true;
    };
    CTestDriver::OnDialog(IDD_MT_POINT_LAYOUT, [](CWnd* pl) {
        EXPECT_EQ(CTestDriver::GetText(pl, IDC_PL_LABEL), CString(L"Waypoint"));
        CTestDriver::SetText(pl, IDC_PL_LABEL, L"Edited");
        CTestDriver::SetText(pl, IDC_PL_WEIGHT, L"4");
        CTestDriver::PressButton(pl, IDOK);
    });
    CTestDriver::OnDialog(IDD_MT_GRID_GENERATION, [](CWnd* gg) {
        CTestDriver::PressButton(gg, IDC_GG_ALIGNMENT);
        // Both dialogs are cancelled after the pick, yet the point is expected in the settings: it
        // does not wait for an OK.
        CTestDriver::PressButton(gg, IDCANCEL);
    });
    CTestDriver::OnDialog(IDD_MT_GRID_LAYOUT, [&](CWnd* gl) {
        auto& dlg = *static_cast<CGridLayoutDlg*>(gl);
        CRect row;
        // The row's place is asked of the list, so the tap does not depend on the font or the row
        // height.
        ASSERT_TRUE(dlg.m_RuleList.GetItemRect(0, &row, LVIR_BOUNDS));
        CTestDriver::DoubleTap(&dlg.m_RuleList, row.CenterPoint());
        CTestDriver::DispatchPending();
        EXPECT_EQ(dlg.m_Rules[0]->m_strDescription, CString(L"Edited"));
        EXPECT_EQ(dlg.m_RuleList.GetItemText(0, 5), CString(L"Edited"));
        CTestDriver::PressButton(gl, IDC_GL_CHANGE);
        CTestDriver::PressButton(gl, IDCANCEL);
    });
    CGridLayoutDlg dlg;
    dlg.DoModal();
    EXPECT_EQ(strings[L"Persist/GridAlignmentPointX"], CString(L"12.500000"));
    EXPECT_EQ(strings[L"Persist/GridAlignmentPointY"], CString(L"7.250000"));
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
