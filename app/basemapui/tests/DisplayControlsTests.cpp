// The Display Controls dialog over a feature filter double: names listed once per kind, ticks
// from the filter, Invert and All Visible, OK writing the names in force (so that a feature type
// called BOGUS can be hidden like any other), the time range, and Cancel changing nothing.
#include "BasemapUiTestUtil.h"

#include "basemapui/CDisplayControlsDlg.h"

#include "res/BasemapUiRes.h"

#include <algorithm>

namespace
{
using namespace bmui;

// Stands in for the real filter and keeps in plain fields what the dialog writes, so a test can
// set the starting state and read the outcome after DoModal returns. The setters count their calls
// in writes; the getters leave it alone.
struct FilterDouble : IDisplayFilterTarget
{
    // 7 is 1 + 2 + 4. The second test shows that clearing the points tick takes away bit 1 and
    // that setting a time range adds bit 32.
    uint32_t mask = 7;
    std::vector<CString> names;
    // Tells an unused list from an empty one: while false, ContainsName accepts any name; once
    // true, an empty list accepts none.
    bool inForce = false;
    uint32_t from = 0, to = 0;
    int writes = 0;
    uint32_t GetKindMask() override { return mask; }
    void SetKindMask(uint32_t m) override
    {
        mask = m;
        ++writes;
    }
    bool ContainsName(const CString& name) override
    {
        // The comparison is exact, so with {"Road"} in force "Road" passes and "Lot" does not.
        return !inForce || std::find(names.begin(), names.end(), name) != names.end();
    }
    void SetNames(const std::vector<CString>& n, bool force) override
    {
        names = n;
        inForce = force;
        ++writes;
    }
    uint32_t GetFromTime() override { return from; }
    uint32_t GetToTime() override { return to; }
    void SetTimeRange(uint32_t f, uint32_t t) override
    {
        from = f;
        to = t;
        ++writes;
    }
    std::vector<std::pair<CString, int>> GetFeatures() override
    {
        // The int is the kind: 1 fills the points list, 2 the lines, 3 the areas. "Tree" and
        // "tree" differ only in case and must share one row, which leaves two point rows out of
        // three entries.
        return {{L"BOGUS", 1}, {L"Tree", 1}, {L"tree", 1}, {L"Road", 2}, {L"Lot", 3}};
    }
    // The two limits lie 86400 apart and differ from the initial 0, so a range that was never
    // written cannot pass for one that was.
    uint32_t GetEarliestTime() override { return 1000000000; }
    uint32_t GetLatestTime() override { return 1000086400; }
};

// Ends a dialog through its command bar, as a user would. The cast is unchecked, so w must be a
// CStackDialog. Pending messages are dispatched before returning so that the click takes effect
// within the handler.
void Close(CWnd* w, UINT command)
{
    auto* d = static_cast<CStackDialog*>(w);
    d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(command));
    CTestDriver::DispatchPending();
}

TEST(DisplayControls, HidingEveryPointNameHidesBogusToo)
{
    TestMainWindow();
    FilterDouble filter;
    // The handler is registered before DoModal, which does not return until the dialog closes; the
    // handler therefore has to close it itself.
    CTestDriver::OnDialog(IDD_DISPLAY_CONTROLS,
                          [](CWnd* w)
                          {
                              auto* d = static_cast<CDisplayControlsDlg*>(w);
                              ASSERT_EQ(d->m_Points.m_List.GetItemCount(), 2); // BOGUS, Tree (once)
                              CString text;
                              // GetItem returns the row's tick and puts its name into text. No
                              // list is in force yet, so each row starts ticked and one Invert
                              // clears both.
                              EXPECT_TRUE(d->m_Points.m_List.GetItem(0, text));
                              EXPECT_EQ(text, CString(L"BOGUS"));
                              EXPECT_EQ(d->m_Lines.m_List.GetItemCount(), 1);
                              CTestDriver::SaveSnapshot(w, SnapshotPath("display_controls.png").string().c_str());
                              CTestDriver::PressButton(&d->m_Points, IDC_DC_INVERT_POINTS);
                              EXPECT_FALSE(d->m_Points.m_List.GetItem(0, text));
                              EXPECT_FALSE(d->m_Points.m_List.GetItem(1, text));
                              Close(w, IDOK);
                          });
    CDisplayControlsDlg dlg(filter, &TestMainWindow());
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(filter.mask, 7u); // points stay shown as a kind
    EXPECT_TRUE(filter.inForce);
    // The names written are those still ticked, Road and Lot; BOGUS is hidden by being absent from
    // them.
    EXPECT_FALSE(filter.ContainsName(L"BOGUS"));
    EXPECT_FALSE(filter.ContainsName(L"Tree"));
    EXPECT_TRUE(filter.ContainsName(L"Road"));
    EXPECT_TRUE(filter.ContainsName(L"Lot"));

    // Every name of every kind cleared: the list in force is empty and matches nothing.
    CTestDriver::OnDialog(IDD_DISPLAY_CONTROLS,
                          [](CWnd* w)
                          {
                              auto* d = static_cast<CDisplayControlsDlg*>(w);
                              CString text;
                              EXPECT_FALSE(d->m_Points.m_List.GetItem(0, text)); // as the filter says
                              CTestDriver::PressButton(&d->m_Lines, IDC_DC_INVERT_LINES);
                              CTestDriver::PressButton(&d->m_Areas, IDC_DC_INVERT_AREAS);
                              CTestDriver::PressButton(&d->m_Areas, IDC_DC_INVERT_AREAS); // twice: back
                              // Three inversions leave Lot cleared. With Road inverted once and
                              // the points already off, no name remains.
                              CTestDriver::PressButton(&d->m_Areas, IDC_DC_INVERT_AREAS);
                              Close(w, IDOK);
                          });
    CDisplayControlsDlg again(filter, &TestMainWindow());
    EXPECT_EQ(again.DoModal(), IDOK);
    EXPECT_TRUE(filter.names.empty());
    EXPECT_TRUE(filter.inForce);
    EXPECT_FALSE(filter.ContainsName(L"Road"));
    EXPECT_FALSE(filter.ContainsName(L"BOGUS"));
}

TEST(DisplayControls, AllVisibleTimeRangeAndCancel)
{
    TestMainWindow();
    FilterDouble filter;
    // With only Road in force both point rows start cleared, so the tick seen after All Visible
    // comes from that button.
    filter.inForce = true;
    filter.names = {L"Road"};
    CTestDriver::OnDialog(IDD_DISPLAY_CONTROLS,
                          [](CWnd* w)
                          {
                              auto* d = static_cast<CDisplayControlsDlg*>(w);
                              CTestDriver::PressButton(&d->m_Points, IDC_DC_ALL_POINTS);
                              CString text;
                              EXPECT_TRUE(d->m_Points.m_List.GetItem(0, text));
                              // CheckDlgButton changes the tick without notifying the dialog, so
                              // OnRange is called by hand.
                              d->m_Time.CheckDlgButton(IDC_DC_RANGE, 1);
                              d->m_Time.OnRange();
                              d->m_Time.OnEarliest();
                              d->m_Time.OnLatest();
                              Close(w, IDCANCEL); // nothing is written
                          });
    CDisplayControlsDlg cancelled(filter, &TestMainWindow());
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(filter.writes, 0);
    EXPECT_EQ(filter.names, std::vector<CString>{L"Road"});

    CTestDriver::OnDialog(IDD_DISPLAY_CONTROLS,
                          [](CWnd* w)
                          {
                              auto* d = static_cast<CDisplayControlsDlg*>(w);
                              d->m_Points.CheckDlgButton(IDC_DC_SHOW_POINTS, 0);
                              d->m_Time.CheckDlgButton(IDC_DC_RANGE, 1);
                              d->m_Time.OnRange();
                              d->m_Time.OnEarliest();
                              d->m_Time.OnLatest();
                              Close(w, IDOK);
                          });
    CDisplayControlsDlg ok(filter, &TestMainWindow());
    EXPECT_EQ(ok.DoModal(), IDOK);
    // 7 without the points bit 1 is 6, and the time range adds 32, giving 38.
    EXPECT_EQ(filter.mask, 2u | 4u | 32u);
    EXPECT_EQ(filter.from, 1000000000u);
    EXPECT_EQ(filter.to, 1000086400u);
}
} // namespace
