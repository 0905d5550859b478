// Create Buffer and Split Feature headless on a real project: previews on the embedded map's own
// drawing layer, the features made on OK from those previews alone, and the project reopened.
#include "CommandBar.h"
#include "SnapshotDir.h"
#include "TestMapToolsHost.h"

#include "maptools/AreaToolDialogs.h"
#include "res/FoundationRes.h"
#include "res/MapToolsRes.h"

#include "core/DevicePath.h"
#include "foundation/MessageDialogs.h"
#include "geometry/draw/CCADLayer.h"
#include "geometry/draw/CCADPolyline.h"
#include "geometry/draw/CTransformer.h"
#include "ui/Gdi.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfPointRecord.h"
#include "project/ProjectApp.h"
#include "project/ProjectServices.h"
#include "ui/Controls.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

namespace
{
// Metres per radian of the test's plane: x = longitude x R, y = latitude x R.
const double kR = 6.4e6;

// A window standing in for the embedded map: it draws the map's drawing layer fitted to itself, so
// that the snapshots show the previews.
class LayerView : public CWnd
{
public:
    // Not owned. createMap points it at the drawing layer of the same FakeMap; while it is null,
    // painting ends after the white fill.
    CCADLayer* layer = nullptr;

protected:
    // Not a virtual override: the message reaches it through the ON_WM_PAINT entry of the message
    // map below.
    void OnPaint()
    {
        // Must be constructed even when there is nothing to draw: it validates the update region,
        // and without that Windows would keep sending WM_PAINT.
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(255, 255, 255));
        CRect2D ext;
        if (!layer || !layer->GetExtents(ext))
            return;
        // The margin is 5 % of the longer side plus one map unit. The 100 x 100 area alone gives
        // 100 * 0.05 + 1 = 6, so the view shows -6 to 106 both ways. The added 1 keeps the range
        // from being empty when the extents are a single point.
        const double m = std::max(ext.GetWidth(), ext.GetHeight()) * 0.05 + 1;
        CTransformer t(client, ext.GetMinX() - m, ext.GetMaxX() + m, ext.GetMinY() - m, ext.GetMaxY() + m);
        layer->Draw(t, &dc);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(LayerView, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

class FakeMap : public IMapToolsMap
{
public:
    ~FakeMap() override
    {
        // The window has to go before the members do: drawing is declared after view and so is
        // destroyed first, and a paint arriving in between would reach a dead layer. A map whose
        // view was not created, such as mainMap, skips this.
        if (view.GetSafeHwnd())
            view.DestroyWindow();
    }
    LayerView view;
    // Null until the view has a window, so callers see mainMap as a map without one.
    CWnd* GetWnd() override { return view.GetSafeHwnd() ? &view : nullptr; }
    // The three zoom calls share one counter; only ZoomToBox also keeps its argument, for tests
    // that check the box.
    void ZoomToFeature(const CUdfFeatureRecord*) override { ++zooms; }
    void ZoomToElement(const IMapToolsElement*, double) override { ++zooms; }
    void ZoomToBox(const CRect2D& box) override
    {
        lastBox = box;
        ++zooms;
    }
    void Redraw() override
    {
        ++redraws;
        if (view.GetSafeHwnd())
            view.Invalidate();
    }
    void SetStylusTool(int tool) override { stylus = tool; }
    // Plays back what the test put into hasSelection, selection and owner. Without a selection it
    // returns false and leaves both output parameters untouched.
    bool GetSelection(CPoint2D& xy, const CUdfFeatureRecord** feature) override
    {
        if (!hasSelection)
            return false;
        xy = selection;
        *feature = owner;
        return true;
    }
    double GetPixelSize() override { return 0.5; }
    // The view shows map coordinates 0.5 map units to the pixel from the client origin, y up from
    // its bottom edge at 200 pixels.
    CPoint2D DeviceToWorld(const POINT& p) override { return CPoint2D(p.x * 0.5, (200 - p.y) * 0.5); }
    const CUdfFeatureRecord* GetHighlightedFeature() override { return highlighted; }
    // Only notes the pointer and reports success; the record itself is left alone. When a feature
    // is missing from the reopened project, that deletion was therefore made elsewhere than here.
    bool RemoveFeature(CUdfFeatureRecord* feature) override
    {
        removed.push_back(feature);
        return true;
    }
    void Reinitialise() override {}
    // Lends the layer out while the map keeps owning it. Tests count its objects and change them
    // directly, as a user drawing or deleting on the map would.
    CCADLayer* DrawingLayer() override { return &drawing; }

    CCADLayer drawing;
    // stylus starts at -1, so a check on the tool number fails unless the dialog really set one.
    int zooms = 0, redraws = 0, stylus = -1;
    CRect2D lastBox;
    bool hasSelection = false;
    CPoint2D selection;
    // owner is handed out together with the selected point; highlighted below is a separate
    // answer, given by GetHighlightedFeature. The vertex method is tested through the first, the
    // feature method through the second.
    const CUdfFeatureRecord* owner = nullptr;
    const CUdfFeatureRecord* highlighted = nullptr;
    std::vector<CUdfFeatureRecord*> removed;
};

// Gives each test a fresh project on disk holding one square area, "Stand", and host callbacks
// that record what the dialogs ask for. A test registers a script for a dialog id, sets the
// dialog's source members and then calls DoModal; the script runs while the dialog is open, works
// its controls and closes it. What was logged is checked from the recorded calls or by reopening
// the project.
class AreaToolTest : public ::testing::Test
{
protected:
    // The order matters: the hosts are installed first and then overridden, the application's
    // state and callbacks are set before OnNewDocument, and the conversion to grid is in place
    // before the first feature is logged.
    void SetUp() override
    {
        CTestDriver::Reset();
        CTestDriver::Arm();
        InstallTestMapToolsHost();
        CProjectApp& app = GetProjectApp();
        std::filesystem::path data;
        ASSERT_TRUE(DevicePath::ToHost(L"\\data", data));
        std::filesystem::create_directories(data);
        std::filesystem::path backup;
        ASSERT_TRUE(DevicePath::ToHost(L"\\backup", backup));
        std::filesystem::create_directories(backup);
        // Each test has a project of its own: ctest runs them side by side in one device root.
        projectName = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove(data / (projectName + ".UDF"));
        // The application object is shared by the tests of one process, so whatever an earlier
        // test left in it is cleared before a new document is made.
        app.m_bOpening = false;
        app.m_strDataFolder = L"\\data";
        app.m_strBackupFolder = L"\\backup";
        app.m_strFeatureFile.Empty();
        app.m_strWaypointFile.Empty();
        app.m_strProjectPath.Empty();
        app.m_Features.DeleteAll();
        // Collects the project code's own messages and answers at once, so that a headless run
        // does not wait for a user. They are kept apart from the message boxes the dialogs open.
        app.messageBox = [this](const CString& text, UINT) {
            projectMessages.push_back(text);
            return 1;
        };
        app.chooseNewProjectFile = [this](const CString&, const CString&, CString& chosen) {
            // The name is widened character by character, which is enough because a test name is a
            // plain ASCII identifier.
            chosen = CString(L"\\data\\") + CString(std::wstring(projectName.begin(), projectName.end()).c_str()) + L".udf";
            return true;
        };
        // Latitude and longitude are in radians and the height passes through. A longitude of 100
        // / 6.4e6 comes back as x = 100, so tests can think in plane coordinates; gridToLatLon
        // below is the exact reverse.
        GetProjectServices().latLonToGrid = [](double lat, double lon, double h, double& x, double& y, double& z) {
            x = lon * kR;
            y = lat * kR;
            z = h;
            return true;
        };
        doc = std::make_unique<COrvaFieldDoc>();
        ASSERT_TRUE(doc->OnNewDocument());
        // Four corners without a closing point. The height 7.5 is a marker: the split test counts
        // it to see which vertices of a piece came from the original.
        stand = LogFeature(L"Stand", UDF_KIND_AREA, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 7.5);

        CMapToolsHost& host = MapToolsHost();
        // Reads doc at the time of the call, so it follows the replacement made in
        // FeatureNamesAfterReopen.
        host.activeDocument = [this] { return doc.get(); };
        // Each dialog that asks gets a new map. The fixture keeps a plain pointer for the scripts
        // and does not delete the map; the next dialog overwrites the pointer, so settings made on
        // one embedded map do not carry over to the next.
        host.createMap = [this](CWnd* parent, const RECT& rc) -> IMapToolsMap* {
            ++mapsMade;
            embedded = new FakeMap();
            // Set before the window is created, so that its first paint already has the layer.
            embedded->view.layer = &embedded->drawing;
            embedded->view.Create(nullptr, L"", WS_CHILD | WS_VISIBLE | WS_BORDER, rc, parent, 0xFFF0);
            return embedded;
        };
        host.mainMap = [this] { return &mainMap; };
        host.gridToLatLon = [](double x, double y, double& lat, double& lon) {
            lat = y / kR;
            lon = x / kR;
            return true;
        };
        // With this answer the buffer dialog shows its unit as " m", which the buffer tests rely
        // on.
        host.displayUnit = [] { return 0; };
        host.followLocationOff = [this] { ++followOff; };
        host.raiseHint = [this](UINT hint) { hints.push_back(hint); };
        // Logs a split piece into the real project. The points arrive as x = longitude and y =
        // latitude and are turned back into plane coordinates, because LogFeature does its own
        // conversion.
        host.logFeatureFromPoints = [this](const CUdfFeatureRecord* like, const std::vector<CPoint2D>& latLon,
                                           const std::vector<double>& heights, const CString& name) {
            std::vector<CPoint2D> xy;
            for (const CPoint2D& p : latLon)
                xy.emplace_back(p.x * kR, p.y * kR);
            // The attributes must come from the area being split, in every test that gets this
            // far.
            EXPECT_EQ(like, stand);
            // The heights given by the dialog are kept here for checking; the feature below is
            // logged with height 0, so the project file does not show them.
            loggedHeights.push_back(heights);
            LogFeature(name, like->m_nKind, xy, 0.0);
            return true;
        };
        CTestDriver::OnDialog(
            IDD_MESSAGEBOX,
            [this](CWnd* box) {
                // Each box is counted, but a text is kept only when the window is a
                // CMessageBoxDlg, so the two numbers are separate checks.
                ++messageBoxes;
                if (auto* message = dynamic_cast<CMessageBoxDlg*>(box))
                    messages.push_back(message->m_strText);
                // Closes the box from inside its own modal loop; otherwise the dialog that opened
                // it would wait forever.
                static_cast<CDialog*>(box)->EndDialog(IDOK);
            },
            0);
    }
    // Several of the installed callbacks capture this fixture, so they are replaced or cleared
    // here, before the fixture is gone and they would point at a dead object.
    void TearDown() override
    {
        CTestDriver::Reset();
        InstallTestMapToolsHost();
        GetProjectServices().latLonToGrid = nullptr;
        GetProjectApp().messageBox = nullptr;
        GetProjectApp().chooseNewProjectFile = nullptr;
        // Null when SetUp stopped at an ASSERT before the document was made; TearDown still runs
        // then.
        if (doc)
            doc->DeleteContents();
        GetProjectApp().m_Features.DeleteAll();
    }

    // Logs a feature point by point through the document, the way positions are recorded, and ends
    // it. The coordinates are plane x and y, the height is the same for each point, and the
    // returned pointer is not owned by the caller.
    CUdfFeatureRecord* LogFeature(const CString& name, int kind, const std::vector<CPoint2D>& xy, double height)
    {
        CLogFeature f(MakeUdfRecord<CUdfFeatureRecord>());
        f->m_strName = name;
        f->m_nKind = kind;
        // Each feature starts at 1000 again and each of its points is one later, so the times rise
        // within a feature.
        std::uint32_t time = 1000;
        for (size_t i = 0; i < xy.size(); ++i)
        {
            CUdfOwner<CUdfPointRecord> p = MakeUdfRecord<CUdfPointRecord>();
            // Mind the crossing: latitude comes from y and longitude from x.
            p->m_dLatitude = xy[i].y / kR;
            p->m_dLongitude = xy[i].x / kR;
            p->m_dHeight = height;
            p->m_tTime = time++;
            // The mode is chosen anew for each point: 0 for the first one, 2 for those that
            // follow. It is put back to 0 after the loop, so that the next logging starts from the
            // same state.
            doc->m_LogTarget.m_nMode = i == 0 ? 0 : 2;
            EXPECT_TRUE(doc->LogPosition(f, std::move(p), true));
        }
        // A point feature was ended with its point.
        if (!f->m_pEndRecord)
            EXPECT_TRUE(doc->EndFeature(f.Get()));
        doc->m_LogTarget.m_nMode = 0;
        return f.Get();
    }

    // Checks what reached the file rather than what is in memory: the document is emptied,
    // replaced by a new one and loaded from disk. Record pointers taken earlier, stand included,
    // should not be used after this call.
    std::vector<CString> FeatureNamesAfterReopen()
    {
        // Copied before the old document is emptied, so that the path does not depend on what
        // DeleteContents leaves in the application.
        const CString path = GetProjectApp().m_strProjectPath;
        doc->DeleteContents();
        doc = std::make_unique<COrvaFieldDoc>();
        EXPECT_TRUE(doc->OnOpenDocument(path));
        std::vector<CString> names;
        // The names come in the container's order, not alphabetically, which is why the tests sort
        // them before comparing.
        for (const auto& [id, f] : doc->m_Features)
            names.push_back(f->m_strName);
        return names;
    }

    // SetCurSel changes the selection without notifying the parent, so CBN_SELCHANGE is sent by
    // hand; without it the dialog would not react to the new choice.
    static void SelectCombo(CWnd* dialog, int id, int index)
    {
        auto* combo = static_cast<CComboBox*>(dialog->GetDlgItem(id));
        combo->SetCurSel(index);
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo->GetSafeHwnd()));
    }

    std::string projectName;
    std::unique_ptr<COrvaFieldDoc> doc;
    CUdfFeatureRecord* stand = nullptr;
    FakeMap mainMap;
    // The map of the dialog opened last; null until a dialog has called createMap. Scripts use it
    // while their dialog is open.
    FakeMap* embedded = nullptr;
    int mapsMade = 0;
    int followOff = 0;
    int messageBoxes = 0;
    // Texts from the dialogs' message boxes; projectMessages below holds those that the project
    // code sends through the application's callback.
    std::vector<CString> messages;
    std::vector<UINT> hints;
    std::vector<CString> projectMessages;
    // One entry for each call of logFeatureFromPoints, so its size is also the number of pieces
    // logged.
    std::vector<std::vector<double>> loggedHeights;
};
} // namespace

// Splits the 100 x 100 square along x = 50 by two picked points and lets the original go. On the
// way it checks that an incomplete pair of points gives no preview.
TEST_F(AreaToolTest, SplitWithVerticesAndKeepOriginalUnticked)
{
    CTestDriver::OnDialog(IDD_MT_SPLIT_FEATURE, [&](CWnd* dlg) {
        EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_MT_KEEP_ORIGINAL), BST_CHECKED);
        // Feature method first: the Set Pt buttons are hidden.
        EXPECT_FALSE(dlg->GetDlgItem(IDC_MT_SET_FIRST)->IsWindowVisible());
        // The tool number belongs to the method: the feature method expects this one, the redline
        // method 32854, and a basemap region 32850 in the tests below.
        EXPECT_EQ(embedded->stylus, 32853);
        SelectCombo(dlg, IDC_MT_SPLIT_METHOD, 2);
        EXPECT_TRUE(dlg->GetDlgItem(IDC_MT_SET_FIRST)->IsWindowVisible());
        // Only the first point: its circle, no line; Split does nothing.
        embedded->hasSelection = true;
        embedded->owner = stand;
        // Ten units below the lower edge; the second point lies ten above the upper one, so the
        // line crosses the whole area.
        embedded->selection = CPoint2D(50, -10);
        CTestDriver::PressButton(dlg, IDC_MT_SET_FIRST);
        // The outline of the area and the first point's circle.
        EXPECT_EQ(embedded->drawing.GetCount(), 2);
        CTestDriver::PressButton(dlg, IDC_MT_SPLIT);
        EXPECT_TRUE(static_cast<CSplitFeatureDlg*>(dlg)->m_PreviewIds.empty());
        embedded->selection = CPoint2D(50, 110);
        CTestDriver::PressButton(dlg, IDC_MT_SET_SECOND);
        // Two objects more than before: the second point's circle and the line joining the points.
        EXPECT_EQ(embedded->drawing.GetCount(), 4);
        CTestDriver::PressButton(dlg, IDC_MT_SPLIT);
        EXPECT_EQ(static_cast<CSplitFeatureDlg*>(dlg)->m_PreviewIds.size(), 2u);
        CTestDriver::SaveSnapshot(dlg, MapToolsSnapshot("split_feature.png").c_str());
        // The box starts ticked, as checked above; unticking it is what makes OK remove the
        // original.
        dlg->CheckDlgButton(IDC_MT_KEEP_ORIGINAL, BST_UNCHECKED);
        TapCommandBar(dlg, IDOK);
    });
    CSplitFeatureDlg dlg;
    dlg.m_pFeature = stand;
    dlg.m_pMainMap = &mainMap;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(mainMap.removed.size(), 1u);
    // One hint for the whole commit, not one for each piece.
    EXPECT_EQ(hints, std::vector<UINT>{18});
    // The pieces keep the heights of the corners they share with the original.
    ASSERT_EQ(loggedHeights.size(), 2u);
    for (const auto& heights : loggedHeights)
    {
        int corners = 0;
        // Each half has two corners of the original and two new points on the cut, so two heights
        // should match. The exact comparison works because 7.5 is representable and is passed on,
        // not computed.
        for (double h : heights)
            corners += h == 7.5;
        EXPECT_EQ(corners, 2);
    }
    auto names = FeatureNamesAfterReopen();
    std::sort(names.begin(), names.end());
    // "Stand" itself is missing: its removal was saved along with the two pieces.
    EXPECT_EQ(names, (std::vector<CString>{L"Stand - 1", L"Stand - 2"}));
}

// A piece with a vertex that does not convert to latitude and longitude is not logged (its place
// is no position), and the original, which that piece's part would otherwise be lost with, stays.
TEST_F(AreaToolTest, SplitPieceThatDoesNotConvertIsNotLoggedAndTheOriginalStays)
{
    // A copy of the fixture's conversion, taken before the callback is replaced; calling through
    // the host from inside the new callback would recurse without end.
    const auto convert = MapToolsHost().gridToLatLon;
    // The western half has x from 0 to 50 and converts. The eastern one has corners at x = 100,
    // which fail the limit of 75.
    MapToolsHost().gridToLatLon = [convert](double x, double y, double& lat, double& lon)
    { return x < 75 && convert(x, y, lat, lon); };
    CTestDriver::OnDialog(IDD_MT_SPLIT_FEATURE,
                          [&](CWnd* dlg)
                          {
                              SelectCombo(dlg, IDC_MT_SPLIT_METHOD, 2);
                              embedded->hasSelection = true;
                              embedded->owner = stand;
                              embedded->selection = CPoint2D(50, -10);
                              CTestDriver::PressButton(dlg, IDC_MT_SET_FIRST);
                              embedded->selection = CPoint2D(50, 110);
                              CTestDriver::PressButton(dlg, IDC_MT_SET_SECOND);
                              CTestDriver::PressButton(dlg, IDC_MT_SPLIT);
                              EXPECT_EQ(static_cast<CSplitFeatureDlg*>(dlg)->m_PreviewIds.size(), 2u);
                              // Removal is asked for on purpose, so that the original's survival
                              // is due to the failed piece and not to the tick box.
                              dlg->CheckDlgButton(IDC_MT_KEEP_ORIGINAL, BST_UNCHECKED);
                              TapCommandBar(dlg, IDOK);
                          });
    CSplitFeatureDlg dlg;
    dlg.m_pFeature = stand;
    dlg.m_pMainMap = &mainMap;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(loggedHeights.size(), 1u) << "only the western piece converts";
    EXPECT_TRUE(mainMap.removed.empty());
    auto names = FeatureNamesAfterReopen();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<CString>{L"Stand", L"Stand - 1"}));
}

TEST_F(AreaToolTest, SplitKeepingTheOriginalAndFailures)
{
    // It crosses both sides of the square, at about (0, 33.3) and (100, 66.7), and so divides it.
    CUdfFeatureRecord* road = LogFeature(L"Road", UDF_KIND_LINE, {{-10, 30}, {110, 70}}, 0.0);
    // The view's map highlights the area being split, as it did when Split was chosen.
    mainMap.highlighted = stand;
    CTestDriver::OnDialog(
        IDD_MT_SPLIT_FEATURE,
        [&](CWnd* dlg)
        {
            // Feature method with nothing tapped on the dialog's map, or the area itself: the
            // message, nothing split.
            CTestDriver::PressButton(dlg, IDC_MT_SPLIT);
            embedded->highlighted = stand;
            CTestDriver::PressButton(dlg, IDC_MT_SPLIT);
            // One message for each of the two presses; the vector is built as two copies of the
            // same text.
            EXPECT_EQ(messages, (std::vector<CString>(2, L"Please select a feature.")));
            // A line that only enters the area divides nothing: the failure message and a clear.
            CUdfFeatureRecord* stub = LogFeature(L"Stub", UDF_KIND_LINE, {{50, -10}, {50, 50}}, 0.0);
            embedded->highlighted = stub; // tapped on the dialog's map
            CTestDriver::PressButton(dlg, IDC_MT_SPLIT);
            // The third box is the failure message for the stub.
            EXPECT_EQ(messageBoxes, 3);
            EXPECT_TRUE(static_cast<CSplitFeatureDlg*>(dlg)->m_PreviewIds.empty());
            // The split now succeeds although the main map still highlights the area itself, so
            // the dividing line is taken from the dialog's own map.
            embedded->highlighted = road;
            CTestDriver::PressButton(dlg, IDC_MT_SPLIT);
            EXPECT_EQ(static_cast<CSplitFeatureDlg*>(dlg)->m_PreviewIds.size(), 2u);
            // Keep Original has not been touched and is still ticked, so the area must remain
            // beside its pieces.
            TapCommandBar(dlg, IDOK);
        });
    CSplitFeatureDlg dlg;
    dlg.m_pFeature = stand;
    dlg.m_pMainMap = &mainMap;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(mainMap.removed.empty());
    auto names = FeatureNamesAfterReopen();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<CString>{L"Road", L"Stand", L"Stand - 1", L"Stand - 2", L"Stub"}));
}

// Follows a buffer from preview to logging: an empty width does nothing, a new preview replaces
// the old one, a type that is no area is refused and asked for again, and the accepted type serves
// for both rings.
TEST_F(AreaToolTest, CreateBufferPreviewsThenLogsRings)
{
    std::vector<CString> descriptions;
    std::vector<int> pointCounts;
    int typeQuestions = 0;
    MapToolsHost().chooseFeatureType = [&](const CString& proposed, CString& typeName, bool& isArea) {
        EXPECT_EQ(proposed, CString(L"Buffer"));
        ++typeQuestions;
        // First a line type: refused with the message; then an area type.
        typeName = typeQuestions == 1 ? L"Trail" : L"Zone";
        isArea = typeQuestions != 1;
        return true;
    };
    MapToolsHost().logAreaFromPolyline = [&](const CString& typeName, const CPolyline& latLon, const CString& description,
                                             CUdfFeatureRecord*) -> CUdfFeatureRecord* {
        EXPECT_EQ(typeName, CString(L"Zone"));
        descriptions.push_back(description);
        pointCounts.push_back(latLon.GetNumPoints());
        // Any record that is not null counts as logged; the test does not need a new one.
        return stand;
    };
    bool beep = true;
    // Returns the earlier state, as the caller needs it to restore the beep afterwards. The check
    // at the end wants it on again.
    MapToolsHost().setLoggingBeep = [&](bool on) {
        const bool old = beep;
        beep = on;
        return old;
    };
    CTestDriver::OnDialog(IDD_MT_BUFFER, [&](CWnd* dlg) {
        auto* type = static_cast<CComboBox*>(dlg->GetDlgItem(IDC_MT_BUFFER_TYPE));
        ASSERT_EQ(type->GetCount(), 3);
        CString text;
        type->GetLBText(0, text);
        EXPECT_EQ(text, CString(L"Inside"));
        EXPECT_EQ(CTestDriver::GetText(dlg, IDC_MT_BUFFER_UNITS), CString(L" m"));
        // The source outline is the only thing on the borrowed layer.
        EXPECT_EQ(embedded->drawing.GetCount(), 1);
        CTestDriver::PressButton(dlg, IDC_MT_CREATE_BUFFER); // empty width: nothing
        EXPECT_TRUE(static_cast<CBufferDlg*>(dlg)->m_PreviewIds.empty());
        CTestDriver::SetText(dlg, IDC_MT_BUFFER_WIDTH, L"5");
        CTestDriver::PressButton(dlg, IDC_MT_CREATE_BUFFER);
        // The type box has not been changed, so this is the single ring of "Inside".
        EXPECT_EQ(static_cast<CBufferDlg*>(dlg)->m_PreviewIds.size(), 1u);
        SelectCombo(dlg, IDC_MT_BUFFER_TYPE, 2);
        CTestDriver::PressButton(dlg, IDC_MT_CREATE_BUFFER);
        // "Both": the inside and the outside ring replace the previous preview.
        EXPECT_EQ(static_cast<CBufferDlg*>(dlg)->m_PreviewIds.size(), 2u);
        // The source outline and two rings; a ring left over from the first preview would make
        // four.
        EXPECT_EQ(embedded->drawing.GetCount(), 3);
        // The outside ring at 5 m reaches x = -5. Strictly less means that the zoom box leaves
        // some room around the ring.
        EXPECT_LT(embedded->lastBox.GetMinX(), -5);
        CTestDriver::SaveSnapshot(dlg, MapToolsSnapshot("create_buffer.png").c_str());
        TapCommandBar(dlg, IDOK);
    });
    CBufferDlg dlg;
    dlg.m_pSourceFeature = stand;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(followOff, 1);
    // The refused answer and the accepted one; the second ring asks nothing.
    EXPECT_EQ(typeQuestions, 2);
    EXPECT_EQ(messageBoxes, 1);
    ASSERT_EQ(descriptions.size(), 2u);
    // Two blanks before the m: the unit text " m" brings one of its own. The number is the ring's
    // place among the previews.
    EXPECT_EQ(descriptions[0], CString(L"Stand Zone - 1 (5  m)"));
    EXPECT_EQ(descriptions[1], CString(L"Stand Zone - 2 (5  m)"));
    // The inside ring is the square moved in: four corners, closing point dropped.
    EXPECT_EQ(pointCounts[0], 4);
    // Sharp corners would give 4 points and cut ones 8, so more than 8 shows that the outside
    // corners are rounded.
    EXPECT_GT(pointCounts[1], 8);
    EXPECT_TRUE(beep);
    EXPECT_EQ(hints, std::vector<UINT>{18});
}

// A ring that fails to be logged does not make the next ring a first one: the rings after it
// still take the attributes of the last ring logged, without a new round of questions.
TEST_F(AreaToolTest, BufferRingAfterAFailedOneKeepsTheAttributesOfTheLastLogged)
{
    // Two squares joined by a corridor 4 m wide: 5 m inside, the corridor vanishes and leaves two
    // inside rings; with the outside ring, three.
    CUdfFeatureRecord* pair = LogFeature(L"Pair", UDF_KIND_AREA,
                                         {{0, 0}, {40, 0}, {40, 18}, {60, 18}, {60, 0}, {100, 0}, {100, 40},
                                          {60, 40}, {60, 22}, {40, 22}, {40, 40}, {0, 40}},
                                         0.0);
    MapToolsHost().chooseFeatureType = [&](const CString&, CString& typeName, bool& isArea)
    {
        typeName = L"Zone";
        isArea = true;
        return true;
    };
    std::vector<CUdfFeatureRecord*> previous;
    MapToolsHost().logAreaFromPolyline = [&](const CString&, const CPolyline&, const CString&,
                                             CUdfFeatureRecord* before) -> CUdfFeatureRecord*
    {
        // The last argument is the record whose attributes the new ring takes over; it is null
        // when there is none yet.
        previous.push_back(before);
        // The first ring is logged, the second fails, the third is logged.
        return previous.size() == 2 ? nullptr : stand;
    };
    CTestDriver::OnDialog(IDD_MT_BUFFER,
                          [&](CWnd* dlg)
                          {
                              CTestDriver::SetText(dlg, IDC_MT_BUFFER_WIDTH, L"5");
                              SelectCombo(dlg, IDC_MT_BUFFER_TYPE, 2);
                              CTestDriver::PressButton(dlg, IDC_MT_CREATE_BUFFER);
                              EXPECT_EQ(static_cast<CBufferDlg*>(dlg)->m_PreviewIds.size(), 3u);
                              TapCommandBar(dlg, IDOK);
                          });
    CBufferDlg dlg;
    dlg.m_pSourceFeature = pair;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // The third entry is the point of the test: after the failed second ring the dialog still
    // passes the first ring's record, not null.
    EXPECT_EQ(previous, (std::vector<CUdfFeatureRecord*>{nullptr, stand, stand}));
}

TEST_F(AreaToolTest, BufferCancelAndOkWithoutPreviewCreateNothing)
{
    int logged = 0;
    // The type question comes after a preview is found, so neither cancelling nor an empty OK may
    // reach it.
    MapToolsHost().chooseFeatureType = [&](const CString&, CString&, bool&) {
        ADD_FAILURE() << "no feature type is asked for without a preview";
        return false;
    };
    MapToolsHost().logAreaFromPolyline = [&](const CString&, const CPolyline&, const CString&,
                                             CUdfFeatureRecord*) -> CUdfFeatureRecord* {
        ++logged;
        return nullptr;
    };
    // A point source: the type box is disabled and a circle is built.
    CUdfFeatureRecord* well = LogFeature(L"", UDF_KIND_POINT, {{20, 20}}, 0.0);
    CTestDriver::OnDialog(IDD_MT_BUFFER, [&](CWnd* dlg) {
        EXPECT_FALSE(dlg->GetDlgItem(IDC_MT_BUFFER_TYPE)->IsWindowEnabled());
        CTestDriver::SetText(dlg, IDC_MT_BUFFER_WIDTH, L"3");
        CTestDriver::PressButton(dlg, IDC_MT_CREATE_BUFFER);
        EXPECT_EQ(static_cast<CBufferDlg*>(dlg)->m_PreviewIds.size(), 1u);
        // A preview exists at this point, so cancelling is what keeps it from being logged.
        TapCommandBar(dlg, IDCANCEL);
    });
    CBufferDlg cancelled;
    cancelled.m_pSourceFeature = well;
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    CTestDriver::OnDialog(IDD_MT_BUFFER, [&](CWnd* dlg) { TapCommandBar(dlg, IDOK); });
    CBufferDlg empty;
    empty.m_pSourceFeature = stand;
    // OK without a preview closes the dialog normally and without creating anything.
    EXPECT_EQ(empty.DoModal(), IDOK);
    EXPECT_EQ(logged, 0);
}

namespace
{
// A shapefile region as the basemap hands it over: its outline, and the layer's edits recorded.
class RecordingElement : public IMapToolsElement
{
public:
    CPolyline outline;
    // Map units per layer unit: pieces are divided by it before they are appended.
    double factor = 1.0;
    std::vector<CPolyline> appended;
    int deleted = 0, reloaded = 0;
    int GetKind() const override { return 8; }
    // Shows up in the buffer's description as "Feature#12".
    unsigned GetNumber() const override { return 12; }
    // Adds to whatever the line already holds, whereas GetPart replaces its output.
    void AppendToPolyline(CPolyline& line) const override { line.AddPolyline(outline); }
    int GetPartCount() const override { return 1; }
    void GetPart(int, CPolyline& part) const override { part = outline; }
    double GetArea() const override { return 0; }
    double GetUnitsFactor() const override { return factor; }
    bool AppendElement(const CPolyline& layer) override
    {
        appended.push_back(layer);
        return true;
    }
    bool DeleteElement() override
    {
        ++deleted;
        return true;
    }
    // Runs the edits at once and passes their result on. Nothing is rolled back on failure, so the
    // tests see each call the edits made.
    bool EditAsOne(const std::function<bool()>& edits) override { return edits(); }
    void ReloadLayer() override { ++reloaded; }
};
} // namespace

// For a basemap region the points come from the host's selected vertex, not from the embedded
// map's selection, and the pieces go back to the layer in its own units.
TEST_F(AreaToolTest, SplitBasemapRegionInLayerUnits)
{
    RecordingElement element;
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {100, 0}, {100, 100}, {0, 100}})
        element.outline.AddPoint(x, y); // not closed: the dialog closes it
    element.factor = 2.0;
    // Captured by reference, so the script can move the vertex between the two button presses.
    CPoint2D vertex;
    bool haveVertex = false;
    int selectionCleared = 0;
    MapToolsHost().mapMode = [] { return 1; };
    MapToolsHost().selectedElement = [&]() -> IMapToolsElement* { return &element; };
    MapToolsHost().selectedVertex = [&](CPoint2D& v) {
        v = vertex;
        return haveVertex;
    };
    MapToolsHost().clearBasemapSelection = [&] { ++selectionCleared; };
    CTestDriver::OnDialog(IDD_MT_SPLIT_FEATURE, [&](CWnd* dlg) {
        EXPECT_EQ(embedded->stylus, 32850);
        SelectCombo(dlg, IDC_MT_SPLIT_METHOD, 2);
        // This point lies on the right edge and the next on the upper edge, so the cut takes off
        // the corner at (100, 100): a triangle with legs of 90 and 60.
        vertex = CPoint2D(100, 40);
        haveVertex = true;
        CTestDriver::PressButton(dlg, IDC_MT_SET_FIRST);
        vertex = CPoint2D(10, 100);
        CTestDriver::PressButton(dlg, IDC_MT_SET_SECOND);
        CTestDriver::PressButton(dlg, IDC_MT_SPLIT);
        EXPECT_EQ(static_cast<CSplitFeatureDlg*>(dlg)->m_PreviewIds.size(), 2u);
        dlg->CheckDlgButton(IDC_MT_KEEP_ORIGINAL, BST_UNCHECKED);
        TapCommandBar(dlg, IDOK);
    });
    CSplitFeatureDlg dlg;
    dlg.m_pElement = &element;
    dlg.m_pMainMap = &mainMap;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(element.appended.size(), 2u);
    // Map coordinates divided by the layer's factor: the pieces together cover 50 x 50 units.
    double total = 0;
    for (const CPolyline& piece : element.appended)
    {
        CRect2D ext;
        ASSERT_TRUE(piece.GetExtents(ext));
        EXPECT_LE(ext.GetMaxX(), 50 + 1e-9);
        EXPECT_LE(ext.GetMaxY(), 50 + 1e-9);
        // The triangle is 90 * 60 / 2 = 2700 in map units and 2700 / 4 = 675 in layer units, the
        // rest 7300 / 4 = 1825; together 2500. An overlap or a gap would change the sum.
        total += piece.GetArea();
    }
    EXPECT_NEAR(total, 2500, 1e-6);
    // The region is deleted once, and the layer reloaded once after the edits rather than after
    // each piece.
    EXPECT_EQ(element.deleted, 1);
    EXPECT_EQ(element.reloaded, 1);
    EXPECT_EQ(selectionCleared, 1);

    // A units factor below 1e-9 ends the commit: nothing appended, nothing deleted.
    element.appended.clear();
    element.deleted = 0;
    element.factor = 0.0;
    CTestDriver::OnDialog(IDD_MT_SPLIT_FEATURE, [&](CWnd* dlg) {
        SelectCombo(dlg, IDC_MT_SPLIT_METHOD, 2);
        // haveVertex is still true from the first dialog, so only the position is set.
        vertex = CPoint2D(100, 40);
        CTestDriver::PressButton(dlg, IDC_MT_SET_FIRST);
        vertex = CPoint2D(10, 100);
        CTestDriver::PressButton(dlg, IDC_MT_SET_SECOND);
        CTestDriver::PressButton(dlg, IDC_MT_SPLIT);
        dlg->CheckDlgButton(IDC_MT_KEEP_ORIGINAL, BST_UNCHECKED);
        TapCommandBar(dlg, IDOK);
    });
    CSplitFeatureDlg again;
    again.m_pElement = &element;
    // OK still closes the dialog although nothing was written.
    ASSERT_EQ(again.DoModal(), IDOK);
    EXPECT_TRUE(element.appended.empty());
    EXPECT_EQ(element.deleted, 0);
}

// Buffers an L-shaped line on its right side and checks both the description and where the ring
// lies.
TEST_F(AreaToolTest, BufferAroundABasemapLineOnOneSide)
{
    RecordingElement road;
    road.outline.AddPoint(0, 0);
    road.outline.AddPoint(50, 0);
    road.outline.AddPoint(50, 50);
    std::vector<CString> descriptions;
    std::vector<CPolyline> logged;
    MapToolsHost().chooseFeatureType = [&](const CString&, CString& typeName, bool& isArea) {
        typeName = L"Zone";
        isArea = true;
        return true;
    };
    MapToolsHost().logAreaFromPolyline = [&](const CString&, const CPolyline& latLon, const CString& description,
                                             CUdfFeatureRecord*) -> CUdfFeatureRecord* {
        descriptions.push_back(description);
        logged.push_back(latLon);
        // Reports a failed logging, but the call has already been recorded, and that is all this
        // test looks at.
        return nullptr;
    };
    CTestDriver::OnDialog(IDD_MT_BUFFER, [&](CWnd* dlg) {
        CString text;
        static_cast<CComboBox*>(dlg->GetDlgItem(IDC_MT_BUFFER_TYPE))->GetLBText(1, text);
        // For a line the second entry names a side; the area in the test above begins its list
        // with "Inside".
        EXPECT_EQ(text, CString(L"Right Side"));
        // The dialog zooms to its source once on opening, before any preview.
        EXPECT_EQ(embedded->zooms, 1);
        SelectCombo(dlg, IDC_MT_BUFFER_TYPE, 1);
        CTestDriver::SetText(dlg, IDC_MT_BUFFER_WIDTH, L"4");
        CTestDriver::PressButton(dlg, IDC_MT_CREATE_BUFFER);
        TapCommandBar(dlg, IDOK);
    });
    CBufferDlg dlg;
    dlg.m_pSourceElement = &road;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(descriptions.size(), 1u);
    // The element has no name, so its number is used instead. With a single ring there is no " -
    // 1" either.
    EXPECT_EQ(descriptions[0], CString(L"Feature#12 Zone (4  m)"));
    // Right of a line going east then north: below the first leg and east of the second.
    for (int i = 0; i < logged[0].GetNumPoints(); ++i)
    {
        const double x = logged[0][i].x * kR, y = logged[0][i].y * kR;
        // A ring on the left would have a point near (46, 4), which meets neither condition. The
        // tolerance of 1e-6 absorbs the rounding on the way to radians and back.
        EXPECT_TRUE(y <= 1e-6 || x >= 50 - 1e-6) << x << "," << y;
    }
}

// Checks which drawn line the redline method takes: one added after the last clear, so that an old
// one is not used twice.
TEST_F(AreaToolTest, SplitAlongTheFirstRedlineDrawnAfterTheClear)
{
    CTestDriver::OnDialog(IDD_MT_SPLIT_FEATURE, [&](CWnd* dlg) {
        SelectCombo(dlg, IDC_MT_SPLIT_METHOD, 1);
        EXPECT_EQ(embedded->stylus, 32854);
        EXPECT_FALSE(dlg->GetDlgItem(IDC_MT_SET_FIRST)->IsWindowVisible());
        // Without a redline nothing happens.
        CTestDriver::PressButton(dlg, IDC_MT_SPLIT);
        EXPECT_EQ(messageBoxes, 0);
        // The user draws a line across the area: it gets the layer's next id.
        CPolyline line;
        line.AddPoint(-10, 50);
        line.AddPoint(110, 50);
        embedded->drawing.AppendObject(line, RGB(0, 0, 0), 1.0);
        CTestDriver::PressButton(dlg, IDC_MT_SPLIT);
        EXPECT_EQ(static_cast<CSplitFeatureDlg*>(dlg)->m_PreviewIds.size(), 2u);
        // A clear wipes the previews and the old redline: Split waits for a new one.
        CTestDriver::PressButton(dlg, IDC_MT_SPLIT_CLEAR);
        // Just the outline of the area is left; redline and previews are gone.
        EXPECT_EQ(embedded->drawing.GetCount(), 1);
        CTestDriver::PressButton(dlg, IDC_MT_SPLIT);
        EXPECT_TRUE(static_cast<CSplitFeatureDlg*>(dlg)->m_PreviewIds.empty());
        // The same coordinates again, but a new object on the layer, which is what Split was
        // waiting for.
        embedded->drawing.AppendObject(line, RGB(0, 0, 0), 1.0);
        CTestDriver::PressButton(dlg, IDC_MT_SPLIT);
        EXPECT_EQ(static_cast<CSplitFeatureDlg*>(dlg)->m_PreviewIds.size(), 2u);
        TapCommandBar(dlg, IDCANCEL);
    });
    CSplitFeatureDlg dlg;
    dlg.m_pFeature = stand;
    dlg.m_pMainMap = &mainMap;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(loggedHeights.empty());
}

// Buffer and Split make areas only from the previews they drew: a preview deleted from the map's
// layer, or deleted and another outline drawn under its id, makes OK say so and log nothing (the
// area being split stays).
TEST_F(AreaToolTest, OkAfterAPreviewWasDeletedOrReplacedSaysSoAndLogsNothing)
{
    int buffersLogged = 0;
    MapToolsHost().chooseFeatureType = [](const CString&, CString& typeName, bool& isArea) {
        typeName = L"Zone";
        isArea = true;
        return true;
    };
    MapToolsHost().logAreaFromPolyline = [&](const CString&, const CPolyline&, const CString&,
                                             CUdfFeatureRecord*) -> CUdfFeatureRecord* {
        ++buffersLogged;
        return stand;
    };
    // What happens to the first preview before OK.
    const auto remove = [](CCADLayer& layer, uint16_t id) { EXPECT_TRUE(layer.Delete(id)); };
    const auto replace = [](CCADLayer& layer, uint16_t id) {
        EXPECT_TRUE(layer.Delete(id));
        CPolyline square;
        for (const CPoint2D& p : {CPoint2D(0, 0), CPoint2D(10, 0), CPoint2D(10, 10), CPoint2D(0, 10), CPoint2D(0, 0)})
            square.AddPoint(p);
        // Created here and not deleted here: it is handed to the layer. Since the id resolves
        // again, checking that the id exists would not be enough to notice the change.
        auto* element = new CCADPolyline(square);
        layer.Add(id, element, true);
    };
    const struct
    {
        const char* name;
        std::function<void(CCADLayer&, uint16_t)> change;
    } changes[] = {{"deleted", remove}, {"replaced under its id", replace}};
    const CString gone = L"The preview has been deleted. Nothing was created from it.";
    for (const auto& change : changes)
    {
        SCOPED_TRACE(change.name);
        // The whole list is compared below, so texts from the previous dialog must go first.
        messages.clear();
        CTestDriver::OnDialog(IDD_MT_BUFFER, [&](CWnd* dlg) {
            CTestDriver::SetText(dlg, IDC_MT_BUFFER_WIDTH, L"5");
            CTestDriver::PressButton(dlg, IDC_MT_CREATE_BUFFER);
            const auto& ids = static_cast<CBufferDlg*>(dlg)->m_PreviewIds;
            ASSERT_EQ(ids.size(), 1u);
            // Between preview and OK, which is the moment the dialog has to notice the change.
            change.change(embedded->drawing, ids[0]);
            TapCommandBar(dlg, IDOK);
        });
        CBufferDlg buffer;
        buffer.m_pSourceFeature = stand;
        EXPECT_EQ(buffer.DoModal(), IDOK);
        EXPECT_EQ(buffersLogged, 0);
        EXPECT_EQ(messages, std::vector<CString>{gone});

        messages.clear();
        CTestDriver::OnDialog(IDD_MT_SPLIT_FEATURE, [&](CWnd* dlg) {
            SelectCombo(dlg, IDC_MT_SPLIT_METHOD, 2);
            // This dialog has a new embedded map, so the selection has to be set up from the
            // start.
            embedded->hasSelection = true;
            embedded->owner = stand;
            embedded->selection = CPoint2D(50, -10);
            CTestDriver::PressButton(dlg, IDC_MT_SET_FIRST);
            embedded->selection = CPoint2D(50, 110);
            CTestDriver::PressButton(dlg, IDC_MT_SET_SECOND);
            CTestDriver::PressButton(dlg, IDC_MT_SPLIT);
            const auto& ids = static_cast<CSplitFeatureDlg*>(dlg)->m_PreviewIds;
            ASSERT_EQ(ids.size(), 2u);
            // Only the first of the two previews is changed, yet neither piece may be logged: the
            // commit is refused as a whole.
            change.change(embedded->drawing, ids[0]);
            dlg->CheckDlgButton(IDC_MT_KEEP_ORIGINAL, BST_UNCHECKED);
            TapCommandBar(dlg, IDOK);
        });
        CSplitFeatureDlg split;
        split.m_pFeature = stand;
        split.m_pMainMap = &mainMap;
        EXPECT_EQ(split.DoModal(), IDOK);
        EXPECT_TRUE(loggedHeights.empty());
        // The area must survive even though its removal was asked for; the next round of the loop
        // uses it again.
        EXPECT_FALSE(stand->IsDeleted());
        EXPECT_TRUE(mainMap.removed.empty());
        EXPECT_EQ(messages, std::vector<CString>{gone});
    }
}
