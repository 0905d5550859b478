// The navigator tile preview over a synthetic tile tree in the device root and a real image list:
// taps choose tiles, presses that reach the dialog go to the window only strictly inside it, the
// zoom buttons stop at their limits, and the object's destruction, after Cancel, shows, hides and
// adds the images of the choice. The Map Layers runner opens it for the navigator rows only.
#include "TestPaths.h"
#include "LoggingTestUtil.h"

#include "logging/CNavTilePreviewDlg.h"

#include "basemapui/BasemapHost.h"
#include "basemapui/CRasterThread.h"
#include "coordsys/GeodeticTransform.h"
#include "imaging/CImage.h"
#include "imaging/CImageSequence.h"
#include "res/BasemapUiRes.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

using namespace logtest;
namespace fs = std::filesystem;

namespace
{
// The tile file of set, 1 m scale, column and row, as the window keys it.
CString TilePath(int set, int column, int row, const wchar_t* ext = L".jpg")
{
    CString path;
    path.Format(L"\\Application Data\\ORVA Navigator\\%d\\Scale1m\\0\\%d\\%d%s", set, column, row, ext);
    return path;
}

// A real 16 x 16 JPEG (made with ImageMagick), so that a listed tile opens and can be shown.
void WriteTile(int set, int column, int row, const char* ext = ".jpg")
{
    const fs::path file = Root() / "Application Data" / "ORVA Navigator" / std::to_string(set) / "Scale1m" /
                          "0" / std::to_string(column) / (std::to_string(row) + ext);
    fs::create_directories(file.parent_path());
    fs::copy_file(fs::path(ORVA_TEST_DATA) / "nav_tile.jpg", file, fs::copy_options::overwrite_existing);
}

CImage* Find(CImageSequence& list, const CString& path)
{
    for (int i = 0; i < list.GetNumImages(); ++i)
        if (list.GetImage(static_cast<unsigned long>(i))->GetFilePath() == path)
            return list.GetImage(static_cast<unsigned long>(i));
    return nullptr;
}

// The displayed flags of the window's tiles.
std::map<std::wstring, bool> Marks(CNavTilePreviewDlg* d)
{
    std::map<std::wstring, bool> marks;
    for (const auto& [path, tile] : d->m_Nav.GetTiles())
        marks[path] = tile->bMark;
    return marks;
}

void Press(CWnd* w, UINT message, CPoint p)
{
    w->SendMessage(message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(p.x, p.y));
}

// Topographic tiles (set 2) of 200 m in columns 0-5 and rows 0-3, where column 4 row 3 is a file
// that no image reader takes, and one aerial tile (set 1). The map's extents, 200-1000 across and
// 200-600 up, lie inside the topographic tiles, so tiles fill the window.
class NavTilePreview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::error_code ec;
        fs::remove_all(Root() / "Application Data", ec);
        for (int c = 0; c < 6; ++c)
            for (int r = 0; r < 4; ++r)
                WriteTile(2, c, r, c == 4 && r == 3 ? ".jpgx" : ".jpg");
        WriteTile(1, 0, 0);
        sources.m_GetMapFullExtents = [](CRect2D& extents)
        {
            extents = CRect2D(200.0, 1000.0, 200.0, 600.0);
            return true;
        };
    }
    void TearDown() override { CTestDriver::Reset(); }

    CImage* Add(const CString& path, bool shown)
    {
        EXPECT_EQ(images.AddImage(path, ForwardTransParams, InverseTransParams), 1) << path.GetString();
        CImage* image = Find(images, path);
        if (image)
            image->SetShow(shown);
        return image;
    }

    // The dialog point over the middle of a 200 m tile of the window.
    static CPoint TileCentre(CNavTilePreviewDlg* d, int column, int row)
    {
        CPoint p = d->m_Nav.GetTransformer().WorldToDevice(column * 200 + 100, row * 200 + 100);
        d->m_Nav.MapWindowPoints(d, &p, 1);
        return p;
    }

    CImageSequence images;
    CNavigatorAppSources sources{&images, nullptr};
};
} // namespace

TEST_F(NavTilePreview, TapsChooseTilesAndClosingAppliesThemToTheImageList)
{
    CImage* shownTapped = Add(TilePath(2, 1, 1), true);
    CImage* hiddenTapped = Add(TilePath(2, 2, 1), false);
    CImage* shownKept = Add(TilePath(2, 4, 2), true);
    CImage* aerial = Add(TilePath(1, 0, 0), true);
    ASSERT_TRUE(shownTapped && hiddenTapped && shownKept && aerial);
    ASSERT_TRUE(shownTapped->IsShown());

    CTestDriver::OnDialog(IDD_NAV_TILE_PREVIEW,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CNavTilePreviewDlg*>(w);
                              CTestDriver::DispatchPending();
                              EXPECT_EQ(d->m_Nav.m_nTileSet, 2);
                              const auto& tiles = d->m_Nav.GetTiles();
                              EXPECT_TRUE(tiles.at(TilePath(2, 1, 1).Str())->bMark);
                              EXPECT_FALSE(tiles.at(TilePath(2, 2, 1).Str())->bMark);

                              // Taps on the window: the shown tile off, the hidden one and the unreadable
                              // file on.
                              CTestDriver::Tap(w, TileCentre(d, 1, 1));
                              CTestDriver::Tap(w, TileCentre(d, 2, 1));
                              CTestDriver::Tap(w, TileCentre(d, 4, 3));
                              EXPECT_FALSE(tiles.at(TilePath(2, 1, 1).Str())->bMark);
                              EXPECT_TRUE(tiles.at(TilePath(2, 2, 1).Str())->bMark);
                              EXPECT_TRUE(tiles.at(TilePath(2, 4, 3, L".jpgx").Str())->bMark);

                              // Presses that reach the dialog itself: on the window's left edge nothing
                              // happens; inside, the window takes them in its own coordinates (the window
                              // does not lie at the dialog's origin, so a point passed on as it is would pick
                              // another tile).
                              CRect frame;
                              d->m_Nav.GetWindowRect(&frame);
                              d->ScreenToClient(&frame);
                              ASSERT_GT(frame.top, 10);
                              const auto before = Marks(d);
                              const CPoint edge(frame.left, frame.CenterPoint().y);
                              Press(w, WM_LBUTTONDOWN, edge);
                              Press(w, WM_LBUTTONUP, edge);
                              EXPECT_EQ(Marks(d), before);
                              const CPoint inside = TileCentre(d, 3, 2);
                              Press(w, WM_LBUTTONDOWN, inside);
                              Press(w, WM_LBUTTONUP, inside);
                              CTestDriver::DispatchPending();
                              auto after = before;
                              after[TilePath(2, 3, 2).Str()] = true;
                              EXPECT_EQ(Marks(d), after);
                              CTestDriver::SaveSnapshot(
                                  w, (SnapshotDir() / "nav_tile_preview.png").string().c_str());
                              d->OnCancel();
                          });
    const int count = images.GetNumImages();
    {
        CNavTilePreviewDlg dlg(&MainWindow(), LAYER_ROW_NAV_TOPO, images, nullptr, &sources);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        // Nothing changes before the dialog object goes.
        EXPECT_EQ(images.GetNumImages(), count);
        EXPECT_TRUE(shownTapped->IsShown());
    }
    EXPECT_FALSE(shownTapped->IsShown());
    EXPECT_TRUE(hiddenTapped->IsShown());
    EXPECT_TRUE(shownKept->IsShown());
    EXPECT_TRUE(aerial->IsShown()) << "the other tile set is left as it was";
    // The tile chosen inside the window was added and shown; the unreadable file added nothing.
    EXPECT_EQ(images.GetNumImages(), count + 1);
    CImage* added = Find(images, TilePath(2, 3, 2));
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->IsShown());
    EXPECT_FALSE(Find(images, TilePath(2, 4, 3, L".jpgx")));
}

TEST_F(NavTilePreview, ButtonsZoomWithinLimitsAndPan)
{
    CTestDriver::OnDialog(
        IDD_NAV_TILE_PREVIEW,
        [&](CWnd* w)
        {
            auto* d = static_cast<CNavTilePreviewDlg*>(w);
            CTestDriver::DispatchPending();
            CString caption;
            w->GetWindowText(caption);
            EXPECT_EQ(caption, CString(L"Aerial tiles"));
            EXPECT_EQ(d->m_Nav.m_nTileSet, 1);
            CWnd* oneToOne = w->GetDlgItem(IDC_IMG_ONE_TO_ONE);
            ASSERT_TRUE(oneToOne);
            EXPECT_FALSE(oneToOne->IsWindowVisible());
            EXPECT_FALSE(oneToOne->IsWindowEnabled());
            // The colour key.
            const std::pair<int, COLORREF> keys[] = {{IDC_NTP_KEY_OTHER, RGB(128, 255, 255)},
                                                     {IDC_NTP_KEY_HIDDEN, RGB(255, 255, 96)},
                                                     {IDC_NTP_KEY_DISPLAYED, RGB(0, 255, 0)},
                                                     {IDC_NTP_KEY_MISSING, RGB(255, 255, 255)}};
            for (const auto& [id, colour] : keys)
            {
                CWnd* swatch = w->GetDlgItem(id);
                ASSERT_TRUE(swatch);
                CRect r;
                swatch->GetClientRect(&r);
                EXPECT_EQ(CTestDriver::GetPixel(swatch, r.CenterPoint()), colour) << id;
            }

            CTransformer& t = d->m_Nav.GetTransformer();
            CRect client;
            d->m_Nav.GetClientRect(&client);
            struct Case
            {
                double size;
                int button;
                double expected;
            };
            // Zooming in stops once a pixel is 6 map units or less, zooming out once it is over 800.
            const Case cases[] = {{6.5, IDC_IMG_ZOOM_IN, 3.25},
                                  {6.0, IDC_IMG_ZOOM_IN, 6.0},
                                  {800.0, IDC_IMG_ZOOM_OUT, 1600.0},
                                  {800.5, IDC_IMG_ZOOM_OUT, 800.5}};
            for (const Case& c : cases)
            {
                ASSERT_TRUE(t.SetPixelSize(client, c.size));
                CTestDriver::PressButton(w, c.button);
                EXPECT_NEAR(t.ComputePixelSize(), c.expected, 1e-9) << c.size << " " << c.button;
            }
            // Whole: the map's 800 x 400 extents fit the window.
            CTestDriver::PressButton(w, IDC_IMG_WHOLE);
            const double whole = std::max(800.0 / client.Width(), 400.0 / client.Height());
            EXPECT_NEAR(t.ComputePixelSize(), whole, whole * 0.02);
            // The arrow pad moves the picture by 20 pixels: what showed at (50, 50) shows at
            // (70, 50) after "right" and at (50, 30) after "up".
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            t.DeviceToWorld(50, 50, x0, y0);
            CTestDriver::PressButton(w, IDC_IMG_RIGHT);
            t.DeviceToWorld(70, 50, x1, y1);
            EXPECT_NEAR(x1, x0, 1e-6);
            EXPECT_NEAR(y1, y0, 1e-6);
            CTestDriver::PressButton(w, IDC_IMG_UP);
            t.DeviceToWorld(70, 30, x1, y1);
            EXPECT_NEAR(x1, x0, 1e-6);
            EXPECT_NEAR(y1, y0, 1e-6);
            d->OnOK();
        });
    CNavTilePreviewDlg dlg(&MainWindow(), LAYER_ROW_NAV_AERIAL, images, nullptr, &sources);
    dlg.m_strCaption = L"Aerial tiles";
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

namespace
{
// The application as the runner reaches it: its image list and raster thread.
struct PreviewHost : IBasemapUiHost, IRasterThreadHost
{
    CImageSequence images;
    CRasterThread thread{*this};
    std::vector<CVectorLayer*> GetLayers() override { return {}; }
    CVectorLayer* GetActiveLayer() override { return nullptr; }
    void SetActiveLayer(CVectorLayer*, bool) override {}
    CVectorLayer* NewLayer() override { return nullptr; }
    void RemoveLayer(CVectorLayer*) override {}
    void RemoveAllLayers() override {}
    bool SwapLayerOrder(CVectorLayer*, CVectorLayer*) override { return false; }
    void RefreshLayerState() override {}
    void LoadLayers(CVectorLayer*) override {}
    void SetVisible(bool) override {}
    void ChangeLoadedCount(int) override {}
    bool GetSelectFromMap() override { return false; }
    void SetSelectFromMap(bool) override {}
    void GetAttrWindow(bool& docked, int& lines, int& width) override
    {
        docked = false, lines = 4, width = 26;
    }
    void SetAttrWindow(bool, int, int) override {}
    bool ReadConfig(const CString&, bool) override { return false; }
    bool WriteConfig(const CString&) override { return false; }
    bool ReadApmFile(const CString&, const CString&) override { return false; }
    CImageSequence& GetImageList() override { return images; }
    int AddImage(const CString&) override { return -1; }
    CRasterThread* GetRasterThread() override { return &thread; }
    void CompareImageProjection(CImage*) override {}
    CString GetConfigName() override { return CString(); }
    void SetConfigName(const CString&) override {}
    bool HasDocument() override { return true; }
    CString GetDocumentTitle() override { return CString(); }
    CString GetProjectPath() override { return CString(); }
    void UpdateProjectHeader() override {}
    void RaiseDocumentHint(UINT) override {}
    void ReloadBasemapConfig() override {}
    void LayoutPanel() override {}
    void OpenMapLayerControl() override {}
    void SetBasemapShown(bool) override {}
    bool GetSwitch(int) override { return false; }
    void SetSwitch(int, bool) override {}
    int GetProjectLinearUnit() override { return 7; }
    CBasemapSettings GetBasemapSettings() override { return {}; }
    void SetBasemapSettings(const CBasemapSettings&) override {}
    CTabPageDlg* CreateLayerDbPage() override { return nullptr; }
    void ApplyLayerDbPage(CTabPageDlg*) override {}
    bool DrawAerialTiles() const override { return true; }
    bool DrawTopoTiles() const override { return true; }
    HWND GetMainWindow() const override { return nullptr; }
};

struct NextRunner : ILayerSettingsRunner
{
    std::vector<int> kinds;
    int Run(int rowKind, CVectorLayer*, CImage*) override
    {
        kinds.push_back(rowKind);
        return IDOK;
    }
};
} // namespace

TEST_F(NavTilePreview, MapLayersRunnerOpensThePreviewForTheNavigatorRows)
{
    PreviewHost host;
    SetBasemapUiHost(&host);
    NextRunner next;
    CNavTilePreviewRunner runner(&next);
    // The aerial row: the aerial tile is chosen; closing adds it to the application's list.
    CTestDriver::OnDialog(IDD_NAV_TILE_PREVIEW,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CNavTilePreviewDlg*>(w);
                              CTestDriver::DispatchPending();
                              EXPECT_EQ(d->m_Nav.m_nTileSet, 1);
                              CRect client;
                              d->m_Nav.GetClientRect(&client);
                              d->m_Nav.GetTransformer().ZoomToFit(client, 0.0, 200.0, 0.0, 200.0);
                              CTestDriver::Tap(w, TileCentre(d, 0, 0));
                              d->OnOK();
                          });
    EXPECT_EQ(runner.Run(LAYER_ROW_NAV_AERIAL, nullptr, nullptr), IDOK);
    ASSERT_EQ(host.images.GetNumImages(), 1);
    EXPECT_EQ(host.images.GetImage(0)->GetFilePath(), TilePath(1, 0, 0));
    EXPECT_TRUE(host.images.GetImage(0)->IsShown());
    // Every other row goes to the next runner without a dialog.
    EXPECT_EQ(runner.Run(LAYER_ROW_GRID, nullptr, nullptr), IDOK);
    EXPECT_EQ(next.kinds, std::vector<int>{LAYER_ROW_GRID});
    EXPECT_EQ(CTestDriver::AnsweredCount(), 1);
    SetBasemapUiHost(nullptr);
}
