// The Move Basemap Point dialog over a layer double: the shift shown, the coincident vertices, the
// confirmation that can be switched off for the session, the profile values, and a failing move
// that leaves every vertex where it was.
#include "MapTestUtil.h"

#include "foundation/MessageDialogs.h"
#include "mapcontrol/CMoveBasemapPointDlg.h"
#include "res/FoundationRes.h"
#include "res/MapControlRes.h"
#include "ui/TestDriver.h"
#include "ui/WinApp.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace maptest;

namespace
{
// Elements as vertex lists; MoveVertex fails for the vertices listed in `refuse`.
class VertexLayer : public IMapVertexLayer
{
public:
    bool GetVertex(std::uint32_t element, int vertex, CPoint2D& point) const override
    {
        auto it = elements.find(element);
        if (it == elements.end() || vertex < 0 || vertex >= static_cast<int>(it->second.size()))
            return false;
        point = it->second[static_cast<size_t>(vertex)];
        return true;
    }
    double MapUnitMetres(const CPoint2D&) const override { return unitMetres; }
    bool FindElementsAtVertex(std::uint32_t element, int vertex, double radius,
                              std::vector<std::pair<std::uint32_t, int>>& hits) const override
    {
        CPoint2D at;
        if (!GetVertex(element, vertex, at))
            return false;
        for (const auto& [e, points] : elements)
            for (size_t i = 0; i < points.size(); ++i)
                if (!(e == element && static_cast<int>(i) == vertex) && points[i].GetDistance(at) <= radius)
                    hits.emplace_back(e, static_cast<int>(i));
        return true;
    }
    bool MoveVertex(std::uint32_t element, int vertex, double dx, double dy) override
    {
        if (refuse.count({element, vertex}))
            return false;
        std::vector<CPoint2D>& points = elements[element];
        CPoint2D& p = points[static_cast<size_t>(vertex)];
        p = CPoint2D(p.x + dx, p.y + dy);
        // As a shapefile layer does: the first or last corner of a closed ring takes the other
        // along.
        if (rings.count(element) && (vertex == 0 || vertex + 1 == static_cast<int>(points.size())))
            points[vertex == 0 ? points.size() - 1 : 0] = p;
        return true;
    }
    void RecordVerticesMoved(const std::vector<std::pair<std::uint32_t, int>>& moved, double, double) override
    {
        recorded = moved;
    }
    bool MoveElement(std::uint32_t element, double dx, double dy) override
    {
        for (CPoint2D& p : elements[element])
            p = CPoint2D(p.x + dx, p.y + dy);
        return true;
    }
    std::map<std::uint32_t, std::vector<CPoint2D>> elements;
    std::set<std::pair<std::uint32_t, int>> refuse;
    std::set<std::uint32_t> rings; // elements that are closed rings
    std::vector<std::pair<std::uint32_t, int>> recorded;
    double unitMetres = 1.0;
};

class MoveBasemapPointTest : public ::testing::Test
{
protected:
    MoveBasemapPointTest()
    {
        layer.elements[1] = {CPoint2D(100, 100), CPoint2D(200, 100)};
        layer.elements[2] = {CPoint2D(100.05, 100), CPoint2D(100, 200)};
        layer.elements[3] = {CPoint2D(300, 300)};
        CMoveBasemapPointDlg::s_bConfirm = true;
        GetMapApp().confirmDontAsk = [this](const CString& text)
        {
            questions.push_back(text);
            return answer;
        };
        AfxGetApp()->WriteProfileInt(L"Persist", L"ShpMove", 0);
        AfxGetApp()->WriteProfileInt(L"Persist", L"ShpCoin", 1);
        AfxGetApp()->WriteProfileString(L"Persist", L"ShpRadi", L"0.1");
    }
    ~MoveBasemapPointTest() override
    {
        GetMapApp().confirmDontAsk = nullptr;
        CMoveBasemapPointDlg::s_bConfirm = true;
        // The next dialog of this process opens in the vertex mode again, as a fresh profile has it.
        AfxGetApp()->WriteProfileInt(L"Persist", L"ShpMove", 0);
    }
    int Run(const CGeoPosition& to, std::function<void(CWnd*)> handler)
    {
        CTestDriver::OnDialog(IDD_MOVE_BASEMAP_POINT, std::move(handler));
        CMoveBasemapPointDlg dialog(to, 0, 1, &layer, nullptr);
        return dialog.DoModal();
    }
    MapFixture fx;
    VertexLayer layer;
    std::vector<CString> questions;
    int answer = IDYES;
};
} // namespace

// Vertex 0 of element 1 to (130, 140): 50 units away; the coincident vertex of element 2 moves
// with it; the radius is saved with six decimals.
TEST_F(MoveBasemapPointTest, MovesTheVertexAndItsCoincidentOnes)
{
    const int result = Run(GridPosition(130, 140, 0),
                           [](CWnd* dlg)
                           {
                               EXPECT_EQ(CTestDriver::GetText(dlg, IDC_MBP_SHIFT).Left(5), CString(L"50.00"));
                               EXPECT_TRUE(dlg->GetDlgItem(IDC_MBP_RADIUS)->IsWindowEnabled());
                               CTestDriver::SaveSnapshot(dlg, SnapshotPath("move_basemap_point.png").c_str());
                               dlg->SendMessage(WM_COMMAND, IDOK, 0);
                           });
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(layer.elements[1][0], CPoint2D(130, 140));
    EXPECT_NEAR(layer.elements[2][0].x, 130.05, 1e-9);
    EXPECT_EQ(layer.elements[1][1], CPoint2D(200, 100));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], CString(L"\n1 co-incident point(s) found.\n\nWARNING: Edit operation cannot be undone.\nMove point(s)?"));
    EXPECT_EQ(AfxGetApp()->GetProfileString(L"Persist", L"ShpRadi", L""), CString(L"0.100000"));
}

// Element 1 is a closed ring whose start corner (also its last) is the vertex moved, with a
// vertex of element 2 on it: each corner moves once by the offset (the ring's last corner with
// its start), and the undo record names both vertices that were moved.
TEST_F(MoveBasemapPointTest, RingStartCornerMovesOnceAndTheUndoNamesEveryMovedVertex)
{
    layer.elements[1] = {CPoint2D(100, 100), CPoint2D(200, 100), CPoint2D(200, 200), CPoint2D(100, 100)};
    layer.rings.insert(1);
    ASSERT_EQ(Run(GridPosition(130, 140, 0), [](CWnd* dlg) { dlg->SendMessage(WM_COMMAND, IDOK, 0); }), IDOK);
    EXPECT_EQ(layer.elements[1][0], CPoint2D(130, 140));
    EXPECT_EQ(layer.elements[1][3], CPoint2D(130, 140));
    EXPECT_NEAR(layer.elements[2][0].x, 130.05, 1e-9);
    EXPECT_NEAR(layer.elements[2][0].y, 140, 1e-9);
    EXPECT_EQ(layer.recorded, (std::vector<std::pair<std::uint32_t, int>>{{1, 0}, {2, 0}}));
}

// Shift entire feature disables the coincident option and moves the whole element; No keeps the
// dialog open; ticking "Don't show again" stops the question for the session.
TEST_F(MoveBasemapPointTest, ShiftEntireFeatureAndTheQuestion)
{
    answer = IDNO;
    const int result = Run(GridPosition(110, 110, 0),
                           [this](CWnd* dlg)
                           {
                               CTestDriver::PressButton(dlg, IDC_MBP_SHIFT_FEATURE);
                               EXPECT_FALSE(dlg->GetDlgItem(IDC_MBP_COINCIDENT)->IsWindowEnabled());
                               EXPECT_FALSE(dlg->GetDlgItem(IDC_MBP_RADIUS)->IsWindowEnabled());
                               dlg->SendMessage(WM_COMMAND, IDOK, 0);
                               EXPECT_TRUE(dlg->IsWindow()) << "No leaves the dialog open";
                               answer = -IDYES; // Yes with the box ticked
                               dlg->SendMessage(WM_COMMAND, IDOK, 0);
                           });
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(layer.elements[1][0], CPoint2D(110, 110));
    EXPECT_EQ(layer.elements[1][1], CPoint2D(210, 110));
    EXPECT_EQ(layer.elements[2][0], CPoint2D(100.05, 100)) << "no coincident search when shifting";
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0], CString(L"WARNING: Edit operation cannot be undone.\nMove point(s)?"));
    EXPECT_FALSE(CMoveBasemapPointDlg::s_bConfirm);
    EXPECT_EQ(AfxGetApp()->GetProfileInt(L"Persist", L"ShpMove", 0), 1u);

    questions.clear();
    Run(GridPosition(120, 120, 0), [](CWnd* dlg) { dlg->SendMessage(WM_COMMAND, IDOK, 0); });
    EXPECT_TRUE(questions.empty());
}

// The program's own question box: it opens with "Don't show this message again this session"
// ticked, so Yes as it stands moves the point and the next move of the session asks nothing.
TEST_F(MoveBasemapPointTest, TheQuestionOpensTickedAndYesAsItStandsEndsIt)
{
    GetMapApp().confirmDontAsk = nullptr;
    int asked = 0;
    bool tickedAtOpen = false;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* box)
        {
            ++asked;
            tickedAtOpen = box->IsDlgButtonChecked(IDC_MSG_DONTASK) == BST_CHECKED;
            CTestDriver::PressButton(box, IDC_MSG_YES);
        },
        0);
    const auto pressOk = [](CWnd* dlg) { dlg->SendMessage(WM_COMMAND, IDOK, 0); };
    EXPECT_EQ(Run(GridPosition(130, 140, 0), pressOk), IDOK);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(tickedAtOpen);
    EXPECT_EQ(layer.elements[1][0], CPoint2D(130, 140));
    EXPECT_FALSE(CMoveBasemapPointDlg::s_bConfirm);

    EXPECT_EQ(Run(GridPosition(150, 160, 0), pressOk), IDOK);
    EXPECT_EQ(asked, 1) << "not asked again this session";
    EXPECT_EQ(layer.elements[1][0], CPoint2D(150, 160));
    CTestDriver::Reset();
}

// A coincident vertex that cannot be moved: the message, the dialog stays open, and the vertices
// already moved are back in place (the user was told the edit cannot be undone).
TEST_F(MoveBasemapPointTest, FailedMoveLeavesEveryVertexInPlace)
{
    layer.refuse.insert({2, 0});
    const int result = Run(GridPosition(130, 140, 0),
                           [](CWnd* dlg)
                           {
                               dlg->SendMessage(WM_COMMAND, IDOK, 0);
                               EXPECT_TRUE(dlg->IsWindow());
                               dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                           });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(layer.elements[1][0], CPoint2D(100, 100));
    EXPECT_EQ(layer.elements[2][0], CPoint2D(100.05, 100));
    ASSERT_FALSE(fx.services.messages.empty());
    EXPECT_EQ(fx.services.messages.back().Left(39), CString(L"Error attempting to edit the Shapefile."));
}

// The radius beside its unit caption and the shift are in the display unit; the layer is searched
// in its map units. Element 2's first vertex lies the given map distance from the moved vertex;
// the profile radius is 0.1 m.
TEST_F(MoveBasemapPointTest, RadiusAndShiftAreInTheDisplayUnitAndSearchedInMapUnits)
{
    constexpr double kUsFoot = 1200.0 / 3937.0;
    struct Case
    {
        int displayUnit;
        double unitMetres; // of one map unit
        double offset;     // map units from the moved vertex to element 2's
        const wchar_t* caption;
        double radiusShown; // 0.1 m in the display unit
        double shiftShown;  // 50 map units in the display unit
        bool coincident;
    };
    const Case cases[] = {
        {0, 1.0, 0.05, L" m", 0.1, 50.0, true},
        {0, 1.0, 0.2, L" m", 0.1, 50.0, false},
        // Map units of US feet: 0.1 m is 0.328 ft, so a vertex 0.3 ft away is coincident.
        {0, kUsFoot, 0.3, L" m", 0.1, 50.0 * kUsFoot, true},
        {0, kUsFoot, 0.35, L" m", 0.1, 50.0 * kUsFoot, false},
        // Shown in US feet over a metre map.
        {1, 1.0, 0.05, L"ft", 0.1 / kUsFoot, 50.0 / kUsFoot, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "display unit " << c.displayUnit << ", offset " << c.offset);
        fx.services.distanceUnit = c.displayUnit;
        // The zone's grid unit, which the layer's map unit is in the program.
        fx.services.m_dGridUnitMetres = c.unitMetres;
        layer.unitMetres = c.unitMetres;
        layer.elements[1] = {CPoint2D(100, 100), CPoint2D(200, 100)};
        layer.elements[2] = {CPoint2D(100 + c.offset, 100), CPoint2D(100, 200)};
        questions.clear();
        CString caption, radius, shift;
        const int result = Run(GridPosition(130, 140, 0),
                               [&](CWnd* dlg)
                               {
                                   caption = CTestDriver::GetText(dlg, IDC_MBP_UNIT);
                                   radius = CTestDriver::GetText(dlg, IDC_MBP_RADIUS);
                                   shift = CTestDriver::GetText(dlg, IDC_MBP_SHIFT);
                                   dlg->SendMessage(WM_COMMAND, IDOK, 0);
                               });
        ASSERT_EQ(result, IDOK);
        EXPECT_EQ(std::wstring(caption.GetString()), std::wstring(c.caption));
        EXPECT_NEAR(std::wcstod(radius.GetString(), nullptr), c.radiusShown, 0.006);
        EXPECT_NEAR(std::wcstod(shift.GetString(), nullptr), c.shiftShown, 0.006);
        EXPECT_NEAR(layer.elements[2][0].x, 100 + c.offset + (c.coincident ? 30 : 0), 1e-9);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].Find(L"1 co-incident point(s) found.") >= 0, c.coincident);
        // The radius is kept in metres whatever the units (as read back from the rounded text).
        EXPECT_NEAR(
            std::wcstod(AfxGetApp()->GetProfileString(L"Persist", L"ShpRadi", L"").GetString(), nullptr), 0.1,
            0.001);
    }
}
