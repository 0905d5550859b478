// The View Options dialog: its pages pictured, the label size alone raising hint 19 (not 18),
// the GPS switches locked without a receiver, and the Toolbar Buttons dialog hiding a zoom button.
#include "TestPaths.h"
#include "ShellTestUtil.h"

#include "shell/CModeBar.h"
#include "shell/CViewOptionsSheet.h"

#include "basemapui/CDisplayControlsDlg.h"
#include "basemapui/CMapLayersDlg.h"
#include "res/BasemapRes.h"
#include "res/MapControlRes.h"
#include "foundation/CBroadcastListener.h"
#include "project/COrvaFieldDoc.h"
#include "res/BasemapUiRes.h"

#include <filesystem>
#include <string>
#include <vector>
#include <utility>

namespace
{
// Keeps the hint numbers in the order they arrive and drops the LPARAM, so a test can ask after
// the dialog has closed both which hints were raised and which were not.
struct ViewHintRecorder : CBroadcastListener
{
    void OnUpdate(UINT hint, LPARAM) override { hints.push_back(hint); }
    bool Has(UINT hint) const { return std::find(hints.begin(), hints.end(), hint) != hints.end(); }
    std::vector<UINT> hints;
};

// Gives each test a started frame and a new project. The tests register handlers for dialogs by
// id, then open the dialog; the handler works the controls and closes it.
class ViewOptionsTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        UsePrivateRoot();
        ShellFixture::SetUp();
        StartFrame();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its project.
        ASSERT_TRUE(NewProject(L"ViewOptions.udf"));
    }
    // The cast is unchecked, so the window passed in must be a CStackDialog. ClickButton takes a
    // position rather than a command, hence the lookup of IDOK, and the messages still pending
    // after the click are run before returning.
    static void Ok(CWnd* w)
    {
        auto* d = static_cast<CStackDialog*>(w);
        d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(IDOK));
        CTestDriver::DispatchPending();
    }
};
} // namespace

TEST_F(ViewOptionsTest, LabelSizeAloneRaisesTheMapDisplayHint)
{
    ViewHintRecorder recorder;
    // The starting size must differ from the 14 chosen later, or OK would have no change to
    // announce.
    app->m_FontSize = 10;
    app->m_NoGps = true;
    // Both start as false, so the checks at the end also fail if the handler never runs.
    bool followLocked = false, voiceLocked = false;
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    CTestDriver::OnDialog(IDD_VIEW_OPTIONS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CViewOptionsSheet*>(w);
                              const char* names[] = {"map", "toolbars", "other"};
                              for (int i = 0; i < 3; ++i)
                              {
                                  // The names follow the page order: 0 is map, 1 is toolbars, 2 is
                                  // other. Pending messages run before the picture is saved, so
                                  // that it shows the page just selected.
                                  d->m_Tab.SelectPage(i);
                                  CTestDriver::DispatchPending();
                                  const std::string path =
                                      std::string(ORVA_SNAPSHOT_DIR) + "/view_options_" + names[i] + ".png";
                                  EXPECT_TRUE(CTestDriver::SaveSnapshot(w, path.c_str()));
                              }
                              followLocked = !d->m_OtherPage.GetDlgItem(1316)->IsWindowEnabled();
                              voiceLocked = !d->m_OtherPage.GetDlgItem(1317)->IsWindowEnabled();
                              d->m_Tab.SelectPage(0);
                              // The index counts from zero, so 6 is the seventh entry. SetCurSel
                              // sends no CBN_SELCHANGE, so the new size has to be picked up when
                              // OK is handled.
                              static_cast<CComboBox*>(d->m_MapPage.GetDlgItem(1898))->SetCurSel(6); // "14"
                              Ok(w);
                          });
    View()->SendMessage(WM_COMMAND, ID_DISPLAY_OPTIONS, 0);
    CTestDriver::DispatchPending();
    EXPECT_EQ(app->m_FontSize, 14);
    // Has ignores order and repeats: 19 may come more than once, but a single 18 or 10 fails the
    // test.
    EXPECT_TRUE(recorder.Has(19));
    EXPECT_FALSE(recorder.Has(18));
    EXPECT_FALSE(recorder.Has(10));
    EXPECT_TRUE(followLocked);
    EXPECT_TRUE(voiceLocked);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// Two dialogs are nested here: the View Options handler presses button 1666, which brings up
// Toolbar Buttons, whose own handler unticks the zoom button and presses OK before the outer
// dialog is accepted. The second half opens the sheet directly in view-only mode.
TEST_F(ViewOptionsTest, ToolbarButtonsHideAZoomButtonAndViewOnlyShowsOnlyZoom)
{
    CModeBar* bar = app->GetModeBar();
    ASSERT_NE(bar, nullptr);
    // The button must be visible at the start, otherwise finding it hidden at the end would prove
    // nothing.
    ASSERT_TRUE(bar->IsButtonVisible(32827));
    int tabs = 0;
    CTestDriver::OnDialog(IDD_TOOLBAR_BUTTONS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CToolbarButtonsSheet*>(w);
                              tabs = d->m_Tab.GetItemCount();
                              EXPECT_EQ(d->m_ZoomPage.IsDlgButtonChecked(1317), BST_CHECKED);
                              // Control ids count per page: this 1317 is a check box on the zoom
                              // page, not the switch of the same number on the Other page.
                              // CheckDlgButton sends no click notification, so the change takes
                              // effect through OK.
                              d->m_ZoomPage.CheckDlgButton(1317, BST_UNCHECKED);
                              EXPECT_TRUE(CTestDriver::SaveSnapshot(w, ORVA_SNAPSHOT_DIR "/toolbar_buttons_zoom.png"));
                              // Each row shows its command's picture: "In" (row 4) is the lens with a
                              // plus, "Out" (row 5) the lens with a minus, so "In" has more ink.
                              const auto ink = [&](int row)
                              {
                                  CWnd* icon = d->m_ZoomPage.GetDlgItem(IDC_TOOLBAR_ICON_FIRST + row);
                                  int n = 0;
                                  // A missing icon counts as no ink, so the checks below fail
                                  // instead of using a null pointer.
                                  if (!icon)
                                      return n;
                                  CRect rc;
                                  icon->GetClientRect(&rc);
                                  // Only pure black pixels count, each comparison adding 0 or 1.
                                  for (int y = 0; y < rc.Height(); ++y)
                                      for (int x = 0; x < rc.Width(); ++x)
                                          n += CTestDriver::GetPixel(icon, CPoint(x, y)) == RGB(0, 0, 0);
                                  return n;
                              };
                              // Shows first that "Out" is drawn at all. With the comparison alone,
                              // a blank "Out" of 0 pixels against an "In" of 30 would pass.
                              EXPECT_GT(ink(5), 20);
                              EXPECT_GT(ink(4), ink(5));
                              d->m_Tab.SelectPage(1);
                              CTestDriver::DispatchPending();
                              EXPECT_TRUE(
                                  CTestDriver::SaveSnapshot(w, ORVA_SNAPSHOT_DIR "/toolbar_buttons_varirary.png"));
                              Ok(w);
                          });
    CTestDriver::OnDialog(IDD_VIEW_OPTIONS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CViewOptionsSheet*>(w);
                              d->m_Tab.SelectPage(1);
                              CTestDriver::DispatchPending();
                              CTestDriver::PressButton(&d->m_ToolbarsPage, 1666);
                              Ok(w);
                          });
    RunViewOptions(View());
    EXPECT_EQ(tabs, 2);
    EXPECT_FALSE(bar->IsButtonVisible(32827));
    // Another button stays visible, so hiding one has not hidden the whole bar.
    EXPECT_TRUE(bar->IsButtonVisible(32794));
    // View-only mode: the varirary toolbar's choice is not offered.
    app->m_ViewOnly = true;
    // Writes to the same counter, replacing the 2 from the first opening with the view-only count.
    CTestDriver::OnDialog(IDD_TOOLBAR_BUTTONS,
                          [&](CWnd* w)
                          {
                              tabs = static_cast<CToolbarButtonsSheet*>(w)->m_Tab.GetItemCount();
                              Ok(w);
                          });
    CToolbarButtonsSheet sheet(View());
    sheet.DoModal();
    EXPECT_EQ(tabs, 1);
    // The check above is not fatal, so the flag is put back even when the count is wrong.
    app->m_ViewOnly = false;
}

TEST_F(ViewOptionsTest, FilterSettingsHideEveryNameOfAKindWhenAllAreUnticked)
{
    COrvaFieldDoc* doc = app->GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    // Logs one point under the given name and kind; 1 is a point feature, 2 a line. Position and
    // time are the same for all, since only the names matter here.
    const auto log = [&](const wchar_t* name, int kind)
    {
        CLogFeature feature(MakeUdfRecord<CUdfFeatureRecord>());
        feature->m_strName = name;
        feature->m_nKind = kind;
        CUdfOwner<CUdfPointRecord> point = MakeUdfRecord<CUdfPointRecord>();
        point->m_dLatitude = 0.8;
        point->m_dLongitude = -2.1;
        point->m_tTime = 1000;
        doc->m_LogTarget.m_nMode = 0;
        // The record is handed over and must not be used afterwards. A failure here leaves only
        // the lambda, not the test.
        ASSERT_TRUE(doc->LogPosition(feature, std::move(point), true));
    };
    log(L"BOGUS", 1);
    log(L"Oak", 1);
    log(L"Stream", 2);
    // Every point name unticked, lines left as they are: the point names are all hidden, a
    // feature type that happens to be named "BOGUS" included, and lines still show.
    CTestDriver::OnDialog(IDD_DISPLAY_CONTROLS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CDisplayControlsDlg*>(w);
                              // BOGUS and Oak are listed; Stream is a line and does not belong
                              // among the points.
                              EXPECT_EQ(d->m_Points.m_List.GetItemCount(), 2);
                              // Both names begin ticked, so inverting leaves none ticked.
                              d->m_Points.OnInvert();
                              Ok(w);
                          });
    ASSERT_TRUE(ShellServices().showDisplayControls);
    EXPECT_EQ(ShellServices().showDisplayControls(), IDOK);
    EXPECT_FALSE(doc->m_Filter.ContainsName(L"BOGUS"));
    EXPECT_FALSE(doc->m_Filter.ContainsName(L"Oak"));
    EXPECT_TRUE(doc->m_Filter.ContainsName(L"Stream"));
    // A feature logged under a new name afterwards joins the list and is shown.
    log(L"Pine", 1);
    // Pine was not in the list when the dialog closed, so unticking all the point names must not
    // hide later names of that kind.
    EXPECT_TRUE(doc->m_Filter.ContainsName(L"Pine"));
}

TEST_F(ViewOptionsTest, MapLayersFixedRowsOpenTheirOptions)
{
    ASSERT_TRUE(ShellServices().showMapLayers);
    std::vector<UINT> opened;
    // The id is captured by value because the handlers run after the loop variable has gone. Each
    // one notes its dialog and cancels it, so control returns to the Map Layers handler.
    for (UINT id : {IDD_UDF_DISPLAY_OPTIONS, IDD_REDLINE_OPTIONS, IDD_MAP_GRID})
        CTestDriver::OnDialog(id,
                              [&opened, id](CWnd* w)
                              {
                                  opened.push_back(id);
                                  static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                              });
    CTestDriver::OnDialog(IDD_MAP_LAYERS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CMapLayersDlg*>(w);
                              const auto& rows = d->GetRows();
                              for (int kind : {LAYER_ROW_PROJECT, LAYER_ROW_REDLINING, LAYER_ROW_GRID})
                                  for (size_t i = 0; i < rows.size(); ++i)
                                      if (rows[i].kind == kind)
                                      {
                                          // OnLayerProperties takes no row, so the row has to be
                                          // selected first. The break opens just the first row of
                                          // each kind.
                                          d->SelectRow(static_cast<int>(i));
                                          d->OnLayerProperties();
                                          break;
                                      }
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    CShellServices::CMapLayersResult result;
    ShellServices().showMapLayers(result);
    // Comparing whole vectors checks order and number too: a missing grid row would leave two
    // entries, and a dialog opened twice would give four.
    EXPECT_EQ(opened, (std::vector<UINT>{IDD_UDF_DISPLAY_OPTIONS, IDD_REDLINE_OPTIONS, IDD_MAP_GRID}));
}
