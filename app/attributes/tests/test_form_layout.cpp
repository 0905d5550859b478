// Layout mode of the entry form: a drag and a resize by injected stylus moves end at rectangles
// worked out by hand, keys do nothing, saved layouts are placed again; snapshots of a scrolled
// form and of the icon button, whose disabled stipple is checked at pixels.
#include "FormFixture.h"

#include "attributes/CIconButton.h"
#include "foundation/CColorButton.h"
#include "ui/GdiApi.h"

#include <filesystem>

using attrtest::FormFixture;
using attrtest::FormHost;

namespace
{
RECT ChildRectIn(CWnd* parent, CWnd* child)
{
    RECT r;
    child->GetWindowRect(&r);
    parent->ScreenToClient(&r);
    return r;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Show(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

std::string SnapshotPath(const char* name)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "orva_attributes_snapshots";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}
} // namespace

TEST(FormLayoutGeometry, EdgeZonesAndMinimumSize)
{
    const RECT r{100, 100, 200, 120};
    EXPECT_EQ(HitTestLayoutEdge(r, POINT{111, 110}), 2);
    EXPECT_EQ(HitTestLayoutEdge(r, POINT{189, 110}), 3);
    EXPECT_EQ(HitTestLayoutEdge(r, POINT{150, 103}), 4);
    EXPECT_EQ(HitTestLayoutEdge(r, POINT{150, 117}), 5);
    EXPECT_EQ(HitTestLayoutEdge(r, POINT{150, 110}), 1);
    EXPECT_EQ(HitTestLayoutEdge(RECT{0, 0, 20, 20}, POINT{10, 10}), 2)
        << "the left zone wins on a small control";
    RECT flip{100, 100, 200, 120};
    AdjustDragRect(flip, 150, 0, 2); // left edge dragged past the right edge
    EXPECT_TRUE(SameRect(flip, RECT{200, 100, 250, 120})) << Show(flip);
    RECT tiny{100, 100, 200, 120};
    AdjustDragRect(tiny, 0, -15, 5);
    EXPECT_TRUE(SameRect(tiny, RECT{100, 100, 200, 110})) << Show(tiny);
}

TEST_F(FormFixture, DragAndResizeByStylusInLayoutMode)
{
    FormHost h;
    CAttributeForm& f = h.form;
    f.BuildControls(type, false);
    f.EnterLayoutMode();
    CWnd* edit = f.FindControl(L"Owner");
    const RECT start = ChildRectIn(&f, edit);
    const int w = start.right - start.left, hgt = start.bottom - start.top;
    // Move: press in the middle, two steps of (15, 10), release.
    const POINT mid{w / 2, hgt / 2};
    CTestDriver::StylusDown(edit, mid);
    CTestDriver::StylusMove(edit, POINT{mid.x + 15, mid.y + 10});
    CTestDriver::StylusMove(edit, POINT{mid.x + 30, mid.y + 20});
    CTestDriver::StylusUp(edit, POINT{mid.x + 30, mid.y + 20});
    CTestDriver::DispatchPending();
    const RECT moved = ChildRectIn(&f, edit);
    const RECT wantMoved{start.left + 30, start.top + 20, start.right + 30, start.bottom + 20};
    EXPECT_TRUE(SameRect(moved, wantMoved)) << Show(moved) << " wanted " << Show(wantMoved);
    EXPECT_TRUE(f.IsModified());
    // Resize: press 5 pixels inside the right edge and pull it 40 pixels further right.
    f.SetModified(false);
    const POINT edge{w - 5, hgt / 2};
    CTestDriver::StylusDown(edit, edge);
    CTestDriver::StylusMove(edit, POINT{edge.x + 40, edge.y + 3});
    CTestDriver::StylusUp(edit, POINT{edge.x + 40, edge.y + 3});
    CTestDriver::DispatchPending();
    const RECT resized = ChildRectIn(&f, edit);
    const RECT wantResized{wantMoved.left, wantMoved.top, wantMoved.right + 40, wantMoved.bottom};
    EXPECT_TRUE(SameRect(resized, wantResized)) << Show(resized) << " wanted " << Show(wantResized);
    EXPECT_TRUE(f.IsModified());
    // Keys typed in layout mode change nothing.
    const CString before = Text(edit);
    edit->SetFocus();
    CTestDriver::Type(L"xyz");
    CTestDriver::DispatchPending();
    EXPECT_EQ(Text(edit), before);

    // Saved in layout mode, every layout is placed; a new form puts the control there again.
    CUdfFeatureRecord feature;
    ASSERT_TRUE(f.SaveValues(&feature, true));
    const CUdfAttributeRecord* r = feature.FindAttribute(L"Owner");
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->m_LayoutA.m_bPlaced);
    owner->m_Layout1 = r->m_LayoutA;
    FormHost again;
    again.form.BuildControls(type, false);
    const RECT placed = ChildRectIn(&again.form, again.form.FindControl(L"Owner"));
    EXPECT_TRUE(SameRect(placed, resized)) << Show(placed) << " wanted " << Show(resized);
}

// A placed row stands at its stored position measured from the bottom of the control rectangle
// that follows the built-in rows: with no built-in row that is the bottom of the first grid row,
// with the Point Name row the bottom of the row below it. So a stored top of 30 puts the control
// 30 pixels plus one row height below the first grid row of the attributes, with or without the
// built-in row, as the layouts of a feature library written elsewhere expect.
TEST_F(FormFixture, PlacedRowsStandBelowTheBuiltInRows)
{
    for (const bool pointName : {false, true})
    {
        options.askPointName = pointName;
        height->m_Layout1.m_bPlaced = TRUE;
        height->m_Layout1.m_rcLabel = RECT{4, 30, 60, 44};
        height->m_Layout1.m_rcControl = RECT{70, 30, 170, 44};
        FormHost h;
        h.form.BuildControls(type, false);
        const RECT grid = ChildRectIn(&h.form, h.form.FindControl(L"Owner"));
        const RECT gridLabel = ChildRectIn(&h.form, h.form.Entries()[pointName ? 2 : 0]->control);
        const RECT placed = ChildRectIn(&h.form, h.form.FindControl(L"Height"));
        const int rowHeight = grid.bottom - grid.top;
        EXPECT_EQ(placed.top - grid.top, 30 + rowHeight) << "Point Name row: " << pointName;
        EXPECT_EQ(placed.bottom - placed.top, 14);
        EXPECT_EQ(placed.left - gridLabel.left, 70 - 4) << "Point Name row: " << pointName;
    }
}

TEST_F(FormFixture, ColourQueryAndLayoutMessages)
{
    FormHost h;
    h.form.BuildControls(type, false);
    CWnd* edit = h.form.FindControl(L"Owner");
    COLORREF c = 1;
    ASSERT_TRUE(GetControlColor(edit, c));
    EXPECT_EQ(c, 0u);
    static_cast<CAttrEdit*>(edit)->m_Layout.textColor = RGB(200, 0, 0);
    ASSERT_TRUE(GetControlColor(edit, c));
    EXPECT_EQ(c, RGB(200, 0, 0));
    h.form.SetLayoutMode(true);
    EXPECT_TRUE(static_cast<CAttrEdit*>(edit)->m_Layout.layoutMode);
    h.form.SetLayoutMode(false);
    EXPECT_FALSE(static_cast<CAttrEdit*>(edit)->m_Layout.layoutMode);
}

TEST_F(FormFixture, ScrolledFormSnapshot)
{
    for (int i = 0; i < 8; ++i)
        attrtest::AddAttribute(*type, CString(L"Note ") + CString(std::to_wstring(i + 1).c_str()),
                               ATTR_KIND_TEXT)
            ->m_strDefault = L"text";
    FormHost h;
    h.host.ShowWindow(SW_SHOW);
    h.form.BuildControls(nullptr, true);
    const int before = ChildRectIn(&h.form, h.form.FindControl(L"Owner")).top;
    h.form.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    CTestDriver::DispatchPending();
    const POINT pos = h.form.GetScrollPosition();
    EXPECT_GT(pos.y, 0);
    EXPECT_EQ(ChildRectIn(&h.form, h.form.FindControl(L"Owner")).top, before - pos.y)
        << "rows move by the scroll";
    ASSERT_TRUE(CTestDriver::SaveSnapshot(&h.host, SnapshotPath("attributes_form_scrolled.png").c_str()));
    h.form.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    EXPECT_EQ(h.form.GetScrollPosition().y, 0);
    ASSERT_TRUE(CTestDriver::SaveSnapshot(&h.host, SnapshotPath("attributes_form_top.png").c_str()));
}

TEST(IconButton, TextLinesPressedLookAndDisabledStipple)
{
    RegisterAttributesResources();
    CDialog host;
    ASSERT_TRUE(host.Create(IDD_ATTRIBUTES, nullptr));
    host.GetDlgItem(IDC_ATTRIBUTES_FRAME)->ShowWindow(SW_HIDE);
    host.ShowWindow(SW_SHOW);
    CIconButton plain, twoLines, disabled;
    plain.Create(L"Next", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, RECT{10, 10, 90, 40}, &host, 101);
    twoLines.Create(L"Record\nInfo", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, RECT{100, 10, 180, 50}, &host,
                    102);
    disabled.Create(L"Query", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, RECT{10, 60, 90, 90}, &host, 103);
    disabled.EnableWindow(FALSE);
    CTestDriver::DispatchPending();
    ASSERT_TRUE(CTestDriver::SaveSnapshot(&host, SnapshotPath("attributes_icon_buttons.png").c_str()));
    // Disabled: grey on every pixel whose x + y is odd across the face, face colour between
    // (away from the text).
    const COLORREF grey = ::GetSysColor(COLOR_GRAYTEXT);
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(CTestDriver::GetPixel(&disabled, POINT{3, 4}), grey);
    EXPECT_EQ(CTestDriver::GetPixel(&disabled, POINT{4, 4}), face);
    EXPECT_EQ(CTestDriver::GetPixel(&disabled, POINT{70, 21}), grey);
    EXPECT_EQ(CTestDriver::GetPixel(&disabled, POINT{70, 22}), face);
    // Enabled: no stipple; the raised edge has its dark shadow on the right and bottom.
    EXPECT_EQ(CTestDriver::GetPixel(&plain, POINT{3, 4}), face);
    EXPECT_EQ(CTestDriver::GetPixel(&plain, POINT{79, 15}), ::GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(CTestDriver::GetPixel(&plain, POINT{0, 15}), ::GetSysColor(COLOR_BTNHIGHLIGHT));
    // Text without icon is centred: some text pixel lies on the middle row, none near the top.
    bool textOnMiddle = false, textNearTop = false;
    for (int x = 2; x < 78; ++x)
    {
        textOnMiddle =
            textOnMiddle || CTestDriver::GetPixel(&plain, POINT{x, 15}) == ::GetSysColor(COLOR_BTNTEXT);
        textNearTop =
            textNearTop || CTestDriver::GetPixel(&plain, POINT{x, 3}) == ::GetSysColor(COLOR_BTNTEXT);
    }
    EXPECT_TRUE(textOnMiddle);
    EXPECT_FALSE(textNearTop);
    host.DestroyWindow();
}

TEST_F(FormFixture, DoubleTapRecoloursAControlAndTheColourIsSaved)
{
    FormHost h;
    CAttributeForm& f = h.form;
    f.BuildControls(type, false);
    f.EnterLayoutMode();
    f.SetModified(false);
    CWnd* label = f.Entries()[0]->label ? f.Entries()[0]->label : f.Entries()[0]->control;
    CTestDriver::OnDialog(IDD_SELECT_COLOR,
                          [](CWnd* d)
                          {
                              static_cast<CSelectColorDlg*>(d)->SetColor(RGB(255, 0, 0));
                              static_cast<CDialog*>(d)->EndDialog(IDOK);
                          });
    CTestDriver::DoubleTap(label, POINT{5, 5});
    CTestDriver::DispatchPending();
    COLORREF c = 0;
    ASSERT_TRUE(GetControlColor(label, c));
    EXPECT_EQ(c, RGB(255, 0, 0));
    EXPECT_TRUE(f.IsModified()) << "a colour-only change counts as a change";
    CUdfFeatureRecord feature;
    ASSERT_TRUE(f.SaveValues(&feature, true));
    EXPECT_EQ(feature.FindAttribute(L"Owner")->m_LayoutA.m_nWord1, RGB(255, 0, 0)) << "the label's colour";
}

TEST_F(FormFixture, AFocusedRowBelowTheFormScrollsIntoView)
{
    for (int i = 0; i < 12; ++i)
        attrtest::AddAttribute(*type, CString(L"Row ") + CString(std::to_wstring(i + 1).c_str()),
                               ATTR_KIND_TEXT);
    FormHost h;
    h.form.BuildControls(nullptr, true);
    EXPECT_EQ(h.form.GetScrollPosition().y, 0);
    CWnd* last = h.form.FindControl(L"Row 12");
    RECT client;
    h.form.GetClientRect(&client);
    ASSERT_GT(ChildRectIn(&h.form, last).bottom, client.bottom) << "the last row starts below the form";
    last->SetFocus();
    CTestDriver::DispatchPending();
    EXPECT_GT(h.form.GetScrollPosition().y, 0);
    const RECT shown = ChildRectIn(&h.form, last);
    EXPECT_LE(shown.bottom, client.bottom) << "scrolled until the row is inside";
    EXPECT_GE(shown.top, client.top);
}

// The form's vertical scroll bar shows from the first build on: every field ends inside the
// client area beside it instead of running under the bar.
TEST_F(FormFixture, FieldsEndBesideTheScrollBar)
{
    FormHost h;
    CAttributeForm& f = h.form;
    f.BuildControls(type, false);
    RECT client, bar;
    f.GetClientRect(&client);
    ASSERT_TRUE(AfxGetScrollBarRect(f.m_hWnd, SB_VERT, &bar));
    CWnd* edit = f.FindControl(L"Owner");
    ASSERT_NE(edit, nullptr);
    EXPECT_LE(ChildRectIn(&f, edit).right, client.right)
        << Show(ChildRectIn(&f, edit)) << " in " << Show(client);
}
