// The Legend Editor on a layer written by GDAL: OK right after opening themes the layer in one
// step with the remembered ramp and method, the legend's title opens it and raises hint 34, a
// second computation asks first, Cancel asks when the theme is not complete, and the Legend Help
// turns themes on.
#include "BasemapUiTestUtil.h"

#include "basemapui/BasemapHost.h"
#include "basemapui/CLegendEditorDlg.h"
#include "basemapui/CLegendWnd.h"

#include "basemap/tests/TestBasemapServices.h"
#include "basemap/CVectorLayer.h"
#include "res/BasemapUiRes.h"

namespace
{
using namespace bmui;

// Hands out the themes that CreateLayerTheme makes, the kind that theme() in the fixture can cast
// to CTheme. SetUp installs it before Layer() creates a layer.
struct ThemeServices : CBasemapTestServices
{
    CLayerTheme* CreateTheme() override { return CreateLayerTheme(); }
};

// Records hints and counts saves instead of acting on them. The hints keep their order, so a test
// that compares the whole list also fails on an extra or repeated hint.
struct UiServices : CBasemapUiTestServices
{
    std::vector<std::pair<UINT, LPARAM>> hints;
    int saves = 0;
    void RaiseHint(UINT hint, LPARAM data) override { hints.emplace_back(hint, data); }
    void SaveBasemapConfig() override { ++saves; }
};

// Presses OK in the dialog's command bar. The button is looked up by its command, so its place in
// the bar does not matter. DispatchPending then runs what the click queued, so the caller can look
// at the outcome as soon as this returns.
void Ok(CWnd* w)
{
    auto* d = static_cast<CStackDialog*>(w);
    d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(IDOK));
    CTestDriver::DispatchPending();
}

// Works like Ok() with the Cancel button. The dialog can still be open on return, because a
// question raised by Cancel may be answered No; callers that need to know ask ContinueModal().
void Cancel(CWnd* w)
{
    auto* d = static_cast<CStackDialog*>(w);
    d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(IDCANCEL));
    CTestDriver::DispatchPending();
}

// Puts services with real themes and recorded hints around each test. The services are members, so
// they outlive the layers, which are locals of the test bodies.
struct LegendEditorFixture : ::testing::Test
{
    void SetUp() override
    {
        TestMainWindow();
        SetBasemapServices(&basemapServices);
        SetBasemapUiServices(&uiServices);
        // Written before each test, since the editor starts from these stored choices and an
        // earlier test may have left others. The first test expects exactly this method and this
        // ramp.
        AfxGetApp()->WriteProfileInt(L"Persist", L"LegendMethod", 1);
        AfxGetApp()->WriteProfileInt(L"Persist", L"LegendRamp", 14);
    }
    void TearDown() override
    {
        // The installed services are members of this fixture, which is destroyed after TearDown,
        // so the shared defaults must be back in place before that.
        SetBasemapServices(&TestBasemapDefaults());
        SetBasemapUiServices(&TestBasemapUiDefaults());
        CTestDriver::Reset();
        CTestDriver::Arm();
    }
    // Writes ten points, loads them and selects DEPTH with five classes, but computes nothing: the
    // theme still has no classes on return. Each test passes its own folder name, so the files of
    // one do not reach another. The checks are EXPECT, because ASSERT needs a function that
    // returns void.
    std::unique_ptr<CVectorLayer> Layer(const char* name)
    {
        const std::wstring shp = Folder(name) + L"wells.shp";
        // DEPTH takes each value from 1 to 10 once, so class limits can be worked out by hand.
        // OWNER is a text field with repeated values: a five times, b three times and c twice.
        EXPECT_TRUE(MakeShapefileFromCsv(shp, "x,y,DEPTH,OWNER\n"
                                              "1,1,1,a\n2,1,2,b\n3,1,3,a\n4,1,4,c\n5,1,5,b\n"
                                              "6,1,6,a\n7,1,7,a\n8,1,8,b\n9,1,9,c\n10,1,10,a\n"));
        auto layer = std::make_unique<CVectorLayer>();
        layer->SetFullPath(shp.c_str());
        bool cancelled = false;
        EXPECT_TRUE(layer->Load(cancelled));
        theme(*layer).SetFieldName(L"DEPTH");
        theme(*layer).SetClassBreaks(5); // the profile holds what an earlier test computed
        return layer;
    }
    // The cast is to a reference, so a theme of another type throws std::bad_cast at this point
    // instead of giving a null pointer that fails later.
    static CTheme& theme(CVectorLayer& layer) { return dynamic_cast<CTheme&>(layer.GetTheme()); }
    ThemeServices basemapServices;
    UiServices uiServices;
};

// Presses OK without touching a control, so the classes must come from the stored method and ramp
// and from the field and class count set by Layer().
TEST_F(LegendEditorFixture, OkRightAfterOpeningThemesTheLayerOnce)
{
    REQUIRE_OGR();
    auto layer = Layer("le1");
    CTheme& t = theme(*layer);
    // Expectations inside a handler that never runs would pass unnoticed; this count proves that
    // the dialog opened, and that it opened once.
    int opened = 0;
    CTestDriver::OnDialog(IDD_LEGEND_EDITOR,
                          [&](CWnd* w)
                          {
                              ++opened;
                              auto* d = static_cast<CLegendEditorDlg*>(w);
                              EXPECT_TRUE(d->m_bEditable);
                              EXPECT_EQ(d->m_cbField.GetCount(), 4); // x, y, DEPTH and OWNER
                              EXPECT_EQ(d->m_cbMethod.GetCurSel(), 1); // quantiles remembered
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_LE_FEATURE_KIND), CString(L"Point"));
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_LE_VALUE_KIND), CString(L"Number"));
                              CTestDriver::SaveSnapshot(w, SnapshotPath("legend_editor.png").string().c_str());
                              Ok(w);
                          });
    // The call is modal: it returns once the handler above has closed the dialog, so the theme can
    // be checked from here on.
    EXPECT_EQ(RunLegendEditor(CHeldLayer(nullptr, layer.get())), IDOK);
    EXPECT_EQ(opened, 1);
    // Quantiles of 1..10 into 5: 1, 3, 5, 7, 9 and the last, 10.
    ASSERT_EQ(t.GetClassCount(), 5);
    // Ten values in five classes make two values each, so class i starts at 1 + 2 x i. The upper
    // limit is the start of the next class: class 0 runs from 1 to 3. Class 4 starts at 9 and has
    // no next class, so it ends at the largest value, 10.
    EXPECT_EQ(t.GetClass(0)->m_dLow, 1);
    EXPECT_EQ(t.GetClass(0)->m_dHigh, 3);
    EXPECT_EQ(t.GetClass(4)->m_dHigh, 10);
    // Ramp 14 runs from yellow (0x00FFFF) through magenta to green.
    EXPECT_EQ(t.GetClass(0)->m_crColor, 0x00FFFFu);
    // Class 2 is the middle one of five, halfway along the ramp at 2 / 4. A COLORREF holds blue,
    // green and red from the high byte down, so 0xFF00FF is blue plus red, magenta, and 0x00FFFF
    // above is green plus red, yellow.
    EXPECT_EQ(t.GetClass(2)->m_crColor, 0xFF00FFu);
    EXPECT_EQ(t.GetClass(4)->m_crColor, 0x00FF00u);
    EXPECT_TRUE(t.m_bModified);
    // One save for the whole visit: computing the classes and closing with OK do not each store
    // the configuration.
    EXPECT_EQ(uiServices.saves, 1);
    EXPECT_EQ(AfxGetApp()->GetProfileInt(L"Persist", L"LegendRamp", 0), 14u);
}

// Goes in through the legend instead of RunLegendEditor, so it also covers what the legend does
// after the editor closes: it raises the hint and lays itself out with the new classes.
TEST_F(LegendEditorFixture, LegendTitleOpensTheEditorAndRaisesHint34)
{
    REQUIRE_OGR();
    auto layer = Layer("le2");
    CTheme& t = theme(*layer);
    t.SetEnabled(true);
    t.SetFieldName(L"DEPTH");
    t.SetFeatureName(L"wells.shp");
    CLegendWnd legend;
    ASSERT_TRUE(legend.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 180, 300), &TestMainWindow(), 5));
    legend.SetLayer(layer.get());
    int asked = 0;
    CTestDriver::OnDialog(IDD_LEGEND_EDITOR,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CLegendEditorDlg*>(w);
                              d->m_cbClasses.SetCurSel(1); // three classes
                              CTestDriver::PressButton(w, IDC_LE_COMPUTE);
                              CTestDriver::DispatchPending();
                              // This reads the layer's own theme while the editor is still open:
                              // Compute changes it at once and does not wait for OK.
                              EXPECT_EQ(theme(*layer).GetClassCount(), 3);
                              // A second computation asks first; No keeps the classes.
                              CTestDriver::OnDialog(IDD_MESSAGEBOX,
                                                    [&](CWnd* box)
                                                    {
                                                        ++asked;
                                                        static_cast<CDialog*>(box)->EndDialog(IDNO);
                                                    });
                              // Another class count is selected before the second Compute. If the
                              // computation ran in spite of the No, the count would no longer be
                              // three.
                              d->m_cbClasses.SetCurSel(0);
                              CTestDriver::PressButton(w, IDC_LE_COMPUTE);
                              CTestDriver::DispatchPending();
                              EXPECT_EQ(theme(*layer).GetClassCount(), 3);
                              // Ends the dialog directly, so the handling behind the OK button of
                              // the command bar does not run and the three classes stay as Compute
                              // left them.
                              static_cast<CDialog*>(w)->EndDialog(IDOK);
                          });
    // The two title rows start at y = 2, so this point lies on the topmost pixel row of the first
    // one.
    CTestDriver::Tap(&legend, CPoint(5, 2)); // on the first title row
    CTestDriver::DispatchPending();
    EXPECT_EQ(asked, 1);
    // The visit to the editor gives a single hint, although Compute was pressed twice.
    EXPECT_EQ(uiServices.hints, (std::vector<std::pair<UINT, LPARAM>>{{34, 1}}));
    EXPECT_EQ(legend.GetHitItems().size(), 3u); // the legend shows the new classes
    CTestDriver::SaveSnapshot(&legend, SnapshotPath("legend_after_editor.png").string().c_str());
    legend.DestroyWindow();
}

TEST_F(LegendEditorFixture, CancelAsksUnlessTheThemeIsComplete)
{
    REQUIRE_OGR();
    auto layer = Layer("le3");
    int questions = 0;
    CTestDriver::OnDialog(IDD_LEGEND_EDITOR,
                          [&](CWnd* w)
                          {
                              // Registered before Cancel is pressed, because the box opens from
                              // within that press and is modal. The counter chooses the answer:
                              // the first box gets No, the second gets Yes.
                              CTestDriver::OnDialog(IDD_MESSAGEBOX,
                                                    [&](CWnd* box)
                                                    {
                                                        ++questions;
                                                        static_cast<CDialog*>(box)->EndDialog(questions == 1 ? IDNO
                                                                                                             : IDYES);
                                                    },
                                                    2);
                              Cancel(w); // the layer's theme has no value kind yet: asked, No stays
                              // ContinueModal() stays true until EndDialog is called, so this
                              // shows that No kept the editor open.
                              EXPECT_TRUE(static_cast<CDialog*>(w)->ContinueModal());
                              Cancel(w); // Yes leaves
                          });
    EXPECT_EQ(RunLegendEditor(CHeldLayer(nullptr, layer.get())), IDCANCEL);
    EXPECT_EQ(questions, 2);
    // Leaving with Yes computes nothing, so the theme is as empty as Layer() made it.
    EXPECT_EQ(theme(*layer).GetClassCount(), 0);
}

// On a layer already themed in the editor, Cancel right after opening closes without a question;
// after picking a ramp or a symbol, or ticking "Re-Compute at Load", it asks 33165 first, and a
// picked symbol reaches the copy. OK takes "Re-Compute at Load" into the layer's theme.
TEST_F(LegendEditorFixture, APickIsNotLostByCancelWithoutAQuestion)
{
    REQUIRE_OGR();
    auto layer = Layer("le4");
    // A first pass with OK completes the theme. Without it Cancel would ask in every case below,
    // and the case with no pick could not show the difference.
    CTestDriver::OnDialog(IDD_LEGEND_EDITOR, [](CWnd* w) { Ok(w); });
    ASSERT_EQ(RunLegendEditor(CHeldLayer(nullptr, layer.get())), IDOK);
    const int styleBefore = theme(*layer).GetStyle();
    ASSERT_FALSE(theme(*layer).GetRecomputeAtLoad());
    // One way to change something in the editor: the button pressed there, the palette it opens
    // and the item pressed in that palette. A zero button or palette means that the step is left
    // out.
    struct Pick
    {
        const char* what;
        int button, palette, item;
    };
    // The first row is the control case, in which Cancel must not ask. The last row has a button
    // but no palette, because ticking the box is the whole change.
    const Pick picks[] = {{"nothing", 0, 0, 0},
                          {"ramp", IDC_LE_RAMP, IDD_COLOR_RAMP_PALETTE, IDC_RAMP_FIRST + 3},
                          {"symbol", IDC_LE_STYLE, IDD_STYLE_PALETTE, IDC_STYLE_FIRST + 4},
                          {"re-compute at load", IDC_LE_RECOMPUTE, 0, 0}};
    for (const Pick& pick : picks)
    {
        // Made anew for each pick, so its list holds the boxes of this pick alone. The answers are
        // used in order: No to the first question, Yes to the second.
        CMessages messages;
        messages.answers = {IDNO, IDYES};
        int style = -1;
        CTestDriver::OnDialog(IDD_LEGEND_EDITOR,
                              [&](CWnd* w)
                              {
                                  if (pick.palette)
                                      CTestDriver::OnDialog(static_cast<UINT>(pick.palette), [&](CWnd* p)
                                                            { CTestDriver::PressButton(p, pick.item); });
                                  if (pick.button)
                                  {
                                      CTestDriver::PressButton(w, pick.button);
                                      CTestDriver::DispatchPending();
                                  }
                                  // Read before Cancel, while the dialog and its copy of the theme
                                  // still exist.
                                  style = static_cast<CLegendEditorDlg*>(w)->m_Theme.GetStyle();
                                  Cancel(w);
                                  // After a pick the first Cancel is answered No and the editor
                                  // stays open, so a second one is needed to leave. Without a pick
                                  // the first Cancel has already closed it.
                                  if (static_cast<CDialog*>(w)->ContinueModal())
                                      Cancel(w);
                              });
        EXPECT_EQ(RunLegendEditor(CHeldLayer(nullptr, layer.get())), IDCANCEL) << pick.what;
        // The vector holds the question twice after a pick, once for each Cancel, and is empty
        // when nothing was picked.
        const std::vector<std::string> asked(pick.button ? 2 : 0, "Exit without saving changes?");
        EXPECT_EQ(messages.shown, asked) << pick.what;
        // The symbol picked (the circle, palette index 4) is the copy's style code.
        EXPECT_EQ(style, pick.button == IDC_LE_STYLE ? 34 : styleBefore) << pick.what;
    }
    // After four cancelled visits the layer's theme is unchanged: the picked style 34 got no
    // further than the dialog's copy.
    EXPECT_EQ(theme(*layer).GetStyle(), styleBefore);
    EXPECT_FALSE(theme(*layer).GetRecomputeAtLoad());

    // The same tick as in the last pick, now closed with OK, which is what carries it from the
    // copy into the layer's theme.
    CTestDriver::OnDialog(IDD_LEGEND_EDITOR,
                          [](CWnd* w)
                          {
                              CTestDriver::PressButton(w, IDC_LE_RECOMPUTE);
                              Ok(w);
                          });
    EXPECT_EQ(RunLegendEditor(CHeldLayer(nullptr, layer.get())), IDOK);
    EXPECT_TRUE(theme(*layer).GetRecomputeAtLoad());
}

// A host with a single layer. The calls that load, reload, lay out, raise a hint or open the layer
// control are logged as text in one list, so a test can check their order as well as their number;
// most other members are plain stubs.
struct HelpHost : IBasemapUiHost
{
    CVectorLayer* active = nullptr;
    std::vector<std::string> calls;
    // The list has one entry even while active is null, and that entry is then a null pointer. The
    // test sets active before it installs the host.
    std::vector<CVectorLayer*> GetLayers() override { return {active}; }
    CVectorLayer* GetActiveLayer() override { return active; }
    void SetActiveLayer(CVectorLayer* layer, bool) override { active = layer; }
    CVectorLayer* NewLayer() override { return nullptr; }
    void RemoveLayer(CVectorLayer*) override {}
    void RemoveAllLayers() override {}
    bool SwapLayerOrder(CVectorLayer*, CVectorLayer*) override { return false; }
    void RefreshLayerState() override {}
    void LoadLayers(CVectorLayer*) override { calls.push_back("load"); }
    void SetVisible(bool) override {}
    void ChangeLoadedCount(int) override {}
    bool GetSelectFromMap() override { return fromMap; }
    void SetSelectFromMap(bool on) override { fromMap = on; }
    void GetAttrWindow(bool& d, int& l, int& w) override { d = docked, l = lines, w = width; }
    void SetAttrWindow(bool d, int l, int w) override { docked = d, lines = l, width = w; }
    bool docked = false;
    int lines = 4, width = 26;
    bool fromMap = false;
    bool ReadConfig(const CString&, bool) override { return true; }
    bool WriteConfig(const CString&) override { return true; }
    bool ReadApmFile(const CString&, const CString&) override { return true; }
    // The return type is a reference and this host has no image sequence to refer to, so a call
    // ends the test program.
    CImageSequence& GetImageList() override { std::abort(); }
    int AddImage(const CString&) override { return -1; }
    CRasterThread* GetRasterThread() override { return nullptr; }
    void CompareImageProjection(CImage*) override {}
    CString GetConfigName() override { return CString(); }
    void SetConfigName(const CString&) override {}
    bool HasDocument() override { return true; }
    CString GetDocumentTitle() override { return L"Site"; }
    CString GetProjectPath() override { return L"\\Site.udf"; }
    void UpdateProjectHeader() override {}
    void RaiseDocumentHint(UINT hint) override { calls.push_back("hint " + std::to_string(hint)); }
    void ReloadBasemapConfig() override { calls.push_back("reload"); }
    void LayoutPanel() override { calls.push_back("layout"); }
    void OpenMapLayerControl() override { calls.push_back("layers"); }
    void SetBasemapShown(bool) override {}
    bool GetSwitch(int) override { return false; }
    void SetSwitch(int, bool) override {}
    int GetProjectLinearUnit() override { return 7; }
    CBasemapSettings GetBasemapSettings() override { return {}; }
    void SetBasemapSettings(const CBasemapSettings&) override {}
    CTabPageDlg* CreateLayerDbPage() override { return nullptr; }
    void ApplyLayerDbPage(CTabPageDlg*) override {}
};

TEST_F(LegendEditorFixture, LegendHelpTurnsThemesOnAndOpensTheEditor)
{
    REQUIRE_OGR();
    auto layer = Layer("lh");
    // Hidden beforehand, so that the check of m_Shown below proves that turning themes on also
    // shows the layer.
    layer->SetShown(false);
    HelpHost host;
    host.active = layer.get();
    SetBasemapUiHost(&host);
    CTestDriver::OnDialog(IDD_LEGEND_HELP,
                          [](CWnd* w)
                          {
                              CTestDriver::SaveSnapshot(w, SnapshotPath("legend_help.png").string().c_str());
                              CTestDriver::PressButton(w, IDC_LH_TURN_ON);
                          });
    // Both handlers are in place before DoModal, because the help dialog's button leads straight
    // on to the editor. OK there computes the five classes that Layer() asked for.
    CTestDriver::OnDialog(IDD_LEGEND_EDITOR, [](CWnd* w) { Ok(w); });
    CLegendHelpDlg help(&TestMainWindow());
    EXPECT_EQ(help.DoModal(), IDOK);
    EXPECT_TRUE(layer->IsThemeEnabled());
    EXPECT_TRUE(layer->m_Shown);
    EXPECT_EQ(theme(*layer).GetClassCount(), 5);
    // The exact order matters here: both hints come before the configuration is reloaded, and the
    // panel is laid out last.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"hint 10", "hint 19", "reload", "layout"}));

    // Emptied so that the check at the end covers the second visit alone.
    host.calls.clear();
    CTestDriver::OnDialog(IDD_LEGEND_HELP, [](CWnd* w) { CTestDriver::PressButton(w, IDC_LH_GO_TO_LAYERS); });
    CLegendHelpDlg again(&TestMainWindow());
    EXPECT_EQ(again.DoModal(), IDOK);
    // Go to Map Layer Control only tells the caller, which opens Map Layers once this has closed.
    EXPECT_TRUE(again.m_bGoToLayers);
    // An empty list means that the dialog did not call OpenMapLayerControl itself, which would
    // have logged "layers".
    EXPECT_TRUE(host.calls.empty());
    // The host is a local of this test, so it is taken out before it goes out of scope.
    SetBasemapUiHost(nullptr);
}
} // namespace
