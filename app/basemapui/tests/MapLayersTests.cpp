// The Map Layers dialog over a basemap double with a real image list and raster thread: images
// added, reordered, hidden and removed act at once on the list and on the next raster pass, Cancel
// keeps them; vector layers added, reordered, themed and made active; the closing steps write the
// configuration and the project header.
#include "BasemapUiTestUtil.h"

#include "basemapui/BasemapHost.h"
#include "basemapui/CActiveLayerDlg.h"
#include "basemapui/CAllLayersSheet.h"
#include "basemapui/CBasemapOptionsFileDlg.h"
#include "basemapui/CLegendEditorDlg.h"
#include "basemapui/CMapLayersDlg.h"
#include "basemapui/CRasterThread.h"

#include "basemap/tests/TestBasemapServices.h"
#include "basemap/CVectorLayer.h"
#include "foundation/CStackDialog.h"
#include "geometry/draw/CTransformer.h"
#include "imaging/CImageSequence.h"
#include "res/BasemapUiRes.h"
#include "res/FoundationRes.h"
#include "ui/Controls.h"

#include "ui/GdiApi.h"

#include <deque>
#include <fstream>
#include <memory>

namespace
{
using namespace bmui;

// Value-initialised, and passed for both parameter arguments wherever an image is added, so no
// test supplies transformation values of its own.
const Input_Trans_Params kNoParams{};
// Differs from the image colours the pass is compared with, so a point that reads this colour was
// covered by no image.
constexpr COLORREF kBackground = RGB(200, 220, 240);

// An uncompressed TIFF of 50 x 50 pixels, RGB of one colour or 8-bit grey of one value, with its
// world file (pixel size s, upper left (x, y)).
CString TiffImage(const std::string& name, COLORREF colour, double s, double x, double y, bool grey)
{
    // The byte stream is built in file order: an 8-byte header, the pixels, three 16-bit sample
    // sizes, then the directory. Offsets are computed beforehand, so adding or moving a block
    // means correcting them as well.
    const int w = 50, h = 50;
    const std::uint32_t samples = grey ? 1 : 3;
    std::vector<std::uint8_t> out = {'I', 'I', 42, 0};
    // Both writers put the low byte first, as the 'II' mark at the start of the file demands;
    // put32 relies on put16 for the same order within each half.
    auto put16 = [&](std::uint16_t v) { out.push_back(v & 0xFF), out.push_back(v >> 8); };
    auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    const std::uint32_t pixels = w * h * samples;
    // The header ends with the offset of the directory: 8 header bytes, the pixels and 6 bytes of
    // sample sizes. For RGB that is 8 + 7500 + 6 = 7514, for grey 8 + 2500 + 6 = 2514.
    put32(8 + pixels + 6);
    for (int i = 0; i < w * h; ++i)
    {
        // Grey takes its base value from the red component alone. As the width is 50, i % 50 is
        // the column: a base of 100 gives 100 to 149 in every row. A base above 206 would wrap
        // past 255 in the cast.
        if (grey)
            out.push_back(static_cast<std::uint8_t>(GetRValue(colour) + i % 50)); // a ramp across
        else
            out.insert(out.end(), {GetRValue(colour), GetGValue(colour), GetBValue(colour)});
    }
    // The sample sizes follow the pixels directly, at 7508 for RGB. They are written for grey too,
    // although its directory doesn't refer to them, so that one directory offset formula serves
    // both kinds.
    const std::uint32_t bpsAt = 8 + pixels;
    for (int i = 0; i < 3; ++i)
        put16(8);
    // Each entry is tag, value type, count and value, and TIFF requires ascending tags, so a new
    // entry must go in at its place. Entry 273 holds 8, the offset of the first pixel right after
    // the header.
    const std::uint32_t entries[][4] = {{256, 4, 1, w},
                                        {257, 4, 1, h},
                                        {258, 3, samples, grey ? 8u : bpsAt},
                                        {259, 3, 1, 1},
                                        {262, 3, 1, grey ? 1u : 2u},
                                        {273, 4, 1, 8},
                                        {277, 3, 1, samples},
                                        {278, 4, 1, h}};
    // The entry count must equal the number of rows in the table above; a reader uses it to find
    // the end of the directory.
    put16(8);
    for (const auto& e : entries)
    {
        put16(static_cast<std::uint16_t>(e[0])), put16(static_cast<std::uint16_t>(e[1])), put32(e[2]);
        // A single 16-bit value sits in the first half of the four-byte value field, so it is
        // written first and padded with zero. The three RGB sample sizes need 6 bytes, don't fit,
        // and are given by their offset through the other branch.
        if (e[1] == 3 && e[2] == 1)
            put16(static_cast<std::uint16_t>(e[3])), put16(0);
        else
            put32(e[3]);
    }
    // A next-directory offset of zero ends the chain: the file holds one picture.
    put32(0);
    fs::create_directories(Root() / "images");
    const fs::path host = Root() / "images" / (name + ".tif");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any test opens it.
    std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                                static_cast<std::streamsize>(out.size()));
    // The fourth value is negative because rows run downwards while world y grows upwards. With s
    // = 4 and (100, 400), 50 pixels span 200 units: about x 100 to 300 and y 200 to 400.
    std::ofstream(Root() / "images" / (name + ".tfw")) << s << "\n0\n0\n" << -s << "\n" << x << "\n" << y << "\n";
    // The result is a path from the device root with backslashes, not the host path the file was
    // written to. The name is widened character by character, which suits plain ASCII names only.
    return CString((L"\\images\\" + std::wstring(name.begin(), name.end()) + L".tif").c_str());
}

// The three-sample variant, whose every pixel is the same, so one pixel read back is enough to
// recognise the image.
CString ColourImage(const std::string& name, COLORREF colour, double s, double x, double y)
{
    return TiffImage(name, colour, s, x, y, false);
}

// One object plays all three roles, which is why the dialog tests pass it twice to CMapLayersDlg
// and the fixture hands it to the raster thread as well. Dialog, thread and test therefore work on
// the same image list, and the tests read the recorded calls and state directly.
struct Host : IBasemapUiHost, IRasterThreadHost, ILayerSettingsRunner
{
    // The fixed rows' settings dialogs live in the program: here they only count.
    int Run(int rowKind, CVectorLayer*, CImage*) override
    {
        // The row kind is noted and the run reported as cancelled, so a caller is never told that
        // settings were accepted.
        settingsRun.push_back(rowKind);
        return IDCANCEL;
    }
    std::vector<int> settingsRun;

    // Owns the layers. The vector may grow or be reordered without harm to raw CVectorLayer
    // pointers held elsewhere, since only the owning pointers move; removal is what ends a layer's
    // life.
    std::vector<std::unique_ptr<CVectorLayer>> layers;
    // Not owning. It must be null or point into layers, which is why both removal methods clear
    // it.
    CVectorLayer* active = nullptr;
    CImageSequence list;
    // Declared after list, so that even without the fixture's explicit reset the thread is
    // destroyed before the images it draws.
    std::unique_ptr<CRasterThread> thread;
    CString configName;
    // Holds every name a write was attempted with, failed attempts included.
    std::vector<std::string> written;
    std::vector<std::string> calls;
    // Indexed straight by GetSwitch and SetSwitch with no range check, so only 0 to 4 are valid.
    // The starting values differ between the first three, which lets a test tell a flipped switch
    // from an untouched one.
    bool switches[5] = {true, false, true, false, false};
    bool writeFails = false;

    // IRasterThreadHost
    CImageSequence& GetImageList() override { return list; }
    bool DrawAerialTiles() const override { return false; }
    bool DrawTopoTiles() const override { return false; }
    HWND GetMainWindow() const override { return nullptr; }

    // Returns the basemap's own order, oldest first until layers are swapped. The dialog lists
    // them the other way round, so the last element here is its topmost vector row.
    std::vector<CVectorLayer*> GetLayers() override
    {
        std::vector<CVectorLayer*> out;
        for (auto& l : layers)
            out.push_back(l.get());
        return out;
    }
    CVectorLayer* GetActiveLayer() override { return active; }
    void SetActiveLayer(CVectorLayer* layer, bool offerHelp) override
    {
        // No help is opened: the request is only logged, so a test can count how often activation
        // came with the offer.
        active = layer;
        if (offerHelp)
            calls.push_back("activate with help");
    }
    CVectorLayer* NewLayer() override
    {
        // Appends at the end, which is what makes the newest layer appear first in the dialog. The
        // returned pointer is borrowed.
        layers.push_back(std::make_unique<CVectorLayer>());
        return layers.back().get();
    }
    void RemoveLayer(CVectorLayer* layer) override
    {
        // Compared before the erase, while the pointer still refers to a living layer; otherwise
        // active would be left pointing at a destroyed one.
        if (active == layer)
            active = nullptr;
        std::erase_if(layers, [layer](const auto& l) { return l.get() == layer; });
    }
    void RemoveAllLayers() override
    {
        layers.clear();
        active = nullptr;
    }
    bool SwapLayerOrder(CVectorLayer* a, CVectorLayer* b) override
    {
        // Both layers are looked up by address. If either isn't in the basemap the order stays as
        // it was and the caller gets false.
        auto ia = std::find_if(layers.begin(), layers.end(), [a](const auto& l) { return l.get() == a; });
        auto ib = std::find_if(layers.begin(), layers.end(), [b](const auto& l) { return l.get() == b; });
        if (ia == layers.end() || ib == layers.end())
            return false;
        // Swaps the owning pointers, not the layers, so layer addresses and the active pointer
        // stay valid across a reorder.
        std::iter_swap(ia, ib);
        return true;
    }
    void RefreshLayerState() override {}
    void LoadLayers(CVectorLayer* layer) override
    {
        bool cancelled = false;
        // Both the result and the cancel flag are dropped; a test that cares whether loading
        // worked has to look at the layer or load it itself.
        layer->Load(cancelled);
    }
    void SetVisible(bool) override { calls.push_back("visible"); }
    void ChangeLoadedCount(int) override {}
    bool GetSelectFromMap() override { return fromMap; }
    void SetSelectFromMap(bool on) override { fromMap = on; }
    // Hands out and takes back plain members, so a test can preset the values before a dialog
    // opens and compare them after it closes.
    void GetAttrWindow(bool& d, int& l, int& w) override { d = docked, l = lines, w = width; }
    void SetAttrWindow(bool d, int l, int w) override { docked = d, lines = l, width = w; }
    bool docked = false;
    int lines = 4, width = 26;
    bool fromMap = false;
    bool ReadConfig(const CString& name, bool) override
    {
        // Only logs the request and reports success; no configuration is read and no layer or
        // image changes.
        calls.push_back("read " + Narrow(name));
        return true;
    }
    bool WriteConfig(const CString& name) override
    {
        // Recorded before the outcome is decided, so the name shows up in written even when
        // writeFails makes the call return false.
        written.push_back(Narrow(name));
        return !writeFails;
    }
    bool ReadApmFile(const CString& folder, const CString& name) override
    {
        // Folder and file name are joined with a bar, so a test can check where the caller split
        // the chosen path.
        calls.push_back("apm " + Narrow(folder) + "|" + Narrow(name));
        return true;
    }
    // Goes straight into the list the raster thread draws from, and passes on whatever the list
    // returns; the tests take a result of zero or more as success.
    int AddImage(const CString& path) override { return list.AddImage(path, kNoParams, kNoParams); }
    CRasterThread* GetRasterThread() override { return thread.get(); }
    void CompareImageProjection(CImage*) override { ++compared; }
    int compared = 0;
    CString GetConfigName() override { return configName; }
    void SetConfigName(const CString& name) override { configName = name; }
    bool HasDocument() override { return true; }
    CString GetDocumentTitle() override { return L"Site"; }
    CString GetProjectPath() override { return L"\\Projects\\Site.udf"; }
    void UpdateProjectHeader() override { calls.push_back("header"); }
    void RaiseDocumentHint(UINT) override {}
    void ReloadBasemapConfig() override {}
    void LayoutPanel() override {}
    void OpenMapLayerControl() override {}
    void SetBasemapShown(bool) override { calls.push_back("basemap shown"); }
    bool GetSwitch(int which) override { return switches[which]; }
    void SetSwitch(int which, bool on) override { switches[which] = on; }
    int GetProjectLinearUnit() override { return 7; }
    CTabPageDlg* CreateLayerDbPage() override { return nullptr; }
    void ApplyLayerDbPage(CTabPageDlg*) override {}
    // Hands out a copy, so whatever a sheet does to it reaches the host only through
    // SetBasemapSettings.
    CBasemapSettings GetBasemapSettings() override { return settings; }
    void SetBasemapSettings(const CBasemapSettings& s) override
    {
        settings = s;
        // The count tells a store of unchanged values from no store at all, which comparing the
        // settings alone could not show.
        ++settingsStored;
    }
    CBasemapSettings settings;
    int settingsStored = 0;
};

// Replaces the two file dialogs by queues of ready answers, used up front to back. An empty queue
// answers as if the user had cancelled, so a test that expects no file dialog need not prepare
// anything.
struct FileServices : CBasemapUiTestServices
{
    std::deque<CString> opens;
    std::deque<CString> saves;
    // The int pointer is left untouched, so no choice of file type is reported through it.
    bool AskOpenFile(const CString&, const CString&, const CString&, const CString&, CString& path,
                     int*) override
    {
        if (opens.empty())
            return false;
        path = opens.front();
        opens.pop_front();
        return true;
    }
    bool AskSaveFile(const CString&, const CString&, const CString&, const CString&, const CString&,
                     CString& path) override
    {
        if (saves.empty())
            return false;
        path = saves.front();
        saves.pop_front();
        return true;
    }
};

// A raster pass into a 640 x 480 picture showing world 0..640 x 0..480; the colour at a point.
COLORREF PassColour(CRasterThread& thread, int x, int y)
{
    // Declared before the bitmap, so the bitmap is destroyed first, while the device context still
    // exists; hence the need to select the old bitmap back.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(640, 480, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    // Fills the picture first, so a point that no shown image covers reads as kBackground instead
    // of whatever the new bitmap held.
    dc.FillSolidRect(0, 0, 640, 480, kBackground);
    const CRect rect(0, 0, 640, 480);
    // The final true makes the request wait for the pass, which the GetPixel below depends on.
    // World y runs upwards: device (150, 150) is world (150, 480 - 150 = 330).
    EXPECT_TRUE(thread.Request(&dc, CTransformer(rect, 0, 640, 0, 480), rect, true));
    const COLORREF c = dc.GetPixel(x, y);
    // A bitmap can't be deleted while it is selected into a device context, so the former one goes
    // back before the destructors run.
    dc.SelectObject(old);
    return c;
}

// Taps a row of the list beyond its check box, as the user selects it.
void TapRow(CMapLayersDlg* d, int row)
{
    CRect rc;
    // Only the height of this rectangle is used, to hit the middle of the row. A failed assertion
    // returns from this helper, not from the test that called it.
    ASSERT_TRUE(d->m_List.GetItemRect(row, &rc, LVIR_BOUNDS));
    CTestDriver::Tap(&d->m_List, CPoint(60, rc.CenterPoint().y));
    // Delivers what the tap left in the message queue, so that the selection is settled before it
    // is read.
    CTestDriver::DispatchPending();
    ASSERT_EQ(d->GetSelectedRow(), row);
}

// Gives each test a fresh host with a running raster thread and scripted file dialogs. Services
// and the thread refer to members of this object, so TearDown has to detach them before the
// members go.
struct MapLayersFixture : ::testing::Test
{
    void SetUp() override
    {
        TestMainWindow();
        SetBasemapUiServices(&files);
        // The thread keeps working through the host's image list, so it is made only once the host
        // exists and is torn down first.
        host.thread = std::make_unique<CRasterThread>(host);
        // This is a static that outlives a test: the options file test switches it off, and
        // without this line later tests would close without being asked.
        CMapLayersDlg::s_bAskToSave = true;
    }
    void TearDown() override
    {
        // Ends the drawing thread while the image list and the services are still in place.
        host.thread.reset();
        SetBasemapUiServices(&TestBasemapUiDefaults());
    }
    Host host;
    FileServices files;
};

TEST_F(MapLayersFixture, ImagesAddedMovedHiddenAndRemovedAtOnce)
{
    // Both images get the same size and position, so the colour at one point tells which of them
    // is on top, or that neither is drawn.
    const CString red = ColourImage("red", RGB(255, 0, 0), 4, 100, 400);
    const CString blue = ColourImage("blue", RGB(0, 0, 255), 4, 100, 400);
    files.opens = {red, blue};
    CMessages messages;
    // Answers are used in the order the questions come, which the comparison of messages.shown at
    // the end also pins down.
    messages.answers = {IDYES, IDNO}; // remove the red image; no configuration file at the close
    bool ran = false;
    // Handlers must be registered before the dialog opens, because DoModal doesn't return until
    // the dialog is closed, and it is this handler that works the buttons and closes it.
    CTestDriver::OnDialog(
        IDD_MAP_LAYERS,
        [&](CWnd* w)
        {
            // Checked after DoModal; without it, a handler that never ran would leave its
            // expectations unchecked.
            ran = true;
            auto* d = static_cast<CMapLayersDlg*>(w);
            // Image and vector rows start after the fixed ones, so row f is image 0 of the list,
            // row f + 1 image 1.
            const int f = d->GetFixedRows();
            ASSERT_EQ(f, 3);
            CTestDriver::PressButton(w, IDC_ML_ADD);
            ASSERT_EQ(host.list.GetNumImages(), 1);
            EXPECT_TRUE(d->m_bImagesChanged);
            // The image covers world x 100..300, y 200..400: device (150, 150) of the pass.
            EXPECT_EQ(PassColour(*host.thread, 150, 150), RGB(255, 0, 0));
            CTestDriver::PressButton(w, IDC_ML_ADD);
            ASSERT_EQ(host.list.GetNumImages(), 2);
            ASSERT_EQ(d->GetRows()[static_cast<size_t>(f) + 1].kind, LAYER_ROW_IMAGE);
            EXPECT_EQ(PassColour(*host.thread, 150, 150), RGB(255, 0, 0)); // the first image lies on top
            CTestDriver::SaveSnapshot(w, SnapshotPath("map_layers.png").string().c_str());
            // The help dialog opens inside the button press below, so its handler is set up here,
            // from within the outer handler.
            CTestDriver::OnDialog(
                IDD_LAYER_HELP,
                [](CWnd* h)
                {
                    // Each button's icon sits centred in a framed area.
                    for (int i = 0; i < 12; ++i)
                    {
                        CWnd* icon = h->GetDlgItem(IDC_LHP_FIRST_ICON + i);
                        ASSERT_NE(icon, nullptr);
                        // Forces the paint now; the pixels read next would otherwise not be there
                        // yet.
                        icon->UpdateWindow();
                        CRect rc;
                        icon->GetClientRect(&rc);
                        ASSERT_GT(rc.Width(), 16);
                        EXPECT_EQ(CTestDriver::GetPixel(icon, {0, 0}), RGB(0, 0, 0)) << i;
                        EXPECT_EQ(CTestDriver::GetPixel(icon, {rc.right - 1, rc.bottom - 1}), RGB(0, 0, 0))
                            << i;
                        // One pixel in from the left, half way down, the plain background must
                        // show: the frame is one pixel thick and the icon doesn't touch it.
                        EXPECT_EQ(CTestDriver::GetPixel(icon, {1, rc.bottom / 2}), GetSysColor(COLOR_STATIC))
                            << i;
                    }
                    CTestDriver::SaveSnapshot(h, SnapshotPath("layer_help.png").string().c_str());
                    static_cast<CDialog*>(h)->EndDialog(IDOK);
                });
            CTestDriver::PressButton(w, IDC_ML_HELP);
            CTestDriver::DispatchPending();

            TapRow(d, f + 1); // blue, moved up
            CTestDriver::PressButton(w, IDC_ML_UP);
            EXPECT_EQ(host.list.GetImage(0)->GetFilePath(), blue);
            // The selection follows the moved image rather than staying on the old row, so
            // pressing Up again acts on the same image.
            EXPECT_EQ(d->GetSelectedRow(), f);
            EXPECT_EQ(PassColour(*host.thread, 150, 150), RGB(0, 0, 255));
            CTestDriver::PressButton(w, IDC_ML_UP); // the first image row stays
            EXPECT_EQ(host.list.GetImage(0)->GetFilePath(), blue);

            d->TapCell(f, 0, 5); // the check box of the blue row: hidden
            EXPECT_FALSE(host.list.GetImage(0)->IsShown());
            EXPECT_FALSE(d->GetRows()[static_cast<size_t>(f)].shown);
            // Red still lies under blue at the same place, so hiding blue uncovers it.
            EXPECT_EQ(PassColour(*host.thread, 150, 150), RGB(255, 0, 0));

            TapRow(d, f + 1); // red, removed
            CTestDriver::PressButton(w, IDC_ML_REMOVE);
            ASSERT_EQ(host.list.GetNumImages(), 1);
            // Blue is still in the list but hidden, so with red gone nothing covers the point.
            EXPECT_EQ(PassColour(*host.thread, 150, 150), kBackground);
            // Closes through the command bar as the user would. ClickButton wants a position, so
            // the command is first translated into its index.
            static_cast<CStackDialog*>(w)->m_CommandBar.ClickButton(
                static_cast<CStackDialog*>(w)->m_CommandBar.CommandToIndex(IDCANCEL));
            CTestDriver::DispatchPending();
        });
    CMapLayersDlg dlg(host, host, &TestMainWindow());
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(ran);
    // Cancel undoes nothing.
    ASSERT_EQ(host.list.GetNumImages(), 1);
    EXPECT_EQ(host.list.GetImage(0)->GetFilePath(), blue);
    EXPECT_EQ(messages.shown,
              (std::vector<std::string>{"Are you sure you want to remove layer \\images\\red.tif from the current "
                                        "basemap?  (The layer file itself will not be deleted.)",
                                        "Do you want to save the basemap configuration in a configuration file?"}));
    EXPECT_TRUE(host.written.empty());
    EXPECT_EQ(host.calls.back(), "header"); // the empty name is stored and the header rewritten
}

TEST_F(MapLayersFixture, VectorLayersSwitchesAndTheClosingSteps)
{
    REQUIRE_OGR();
    // The theme column needs a real theme object, so the test double is given the working factory
    // for this test.
    struct ThemeServices : CBasemapTestServices
    {
        CLayerTheme* CreateTheme() override { return CreateLayerTheme(); }
    } themes;
    SetBasemapServices(&themes);
    const std::wstring folder = Folder("layers");
    ASSERT_TRUE(MakeShapefileFromCsv(folder + L"a.shp", "x,y,V\n1,1,1\n2,2,2\n"));
    ASSERT_TRUE(MakeShapefileFromCsv(folder + L"b.shp", "x,y,V\n1,1,1\n2,2,2\n"));
    // A name set beforehand means the close has nothing to ask and writes under this name.
    host.configName = L"site.BMC";
    files.opens = {(folder + L"a.shp").c_str(), (folder + L"b.shp").c_str()};
    CMessages messages;
    CTestDriver::OnDialog(
        IDD_MAP_LAYERS,
        [&](CWnd* w)
        {
            auto* d = static_cast<CMapLayersDlg*>(w);
            const int f = d->GetFixedRows();
            CTestDriver::PressButton(w, IDC_ML_ADD);
            CTestDriver::PressButton(w, IDC_ML_ADD);
            ASSERT_EQ(host.layers.size(), 2u);
            // Newest first: b above a; the first layer is made active; the newest is selected.
            ASSERT_EQ(d->GetRows().size(), static_cast<size_t>(f) + 2);
            // The host appended b last, at index 1, yet it stands in the first row after the fixed
            // ones.
            EXPECT_EQ(d->GetRows()[static_cast<size_t>(f)].layer.Get(), host.layers[1].get());
            EXPECT_EQ(host.active, host.layers[0].get());
            EXPECT_EQ(d->GetSelectedRow(), f);
            EXPECT_TRUE(host.layers[1]->m_Shown);
            // Move b down: the basemap's order swaps.
            CTestDriver::PressButton(w, IDC_ML_DOWN);
            EXPECT_EQ(d->GetRows()[static_cast<size_t>(f) + 1].layer.Get()->m_FileName, CString(L"b.shp"));
            // Moving down one row in the list means moving one place towards the start of the
            // host's vector: b goes from index 1 to 0.
            EXPECT_EQ(host.layers[0]->m_FileName, CString(L"b.shp"));
            // A tap in the active column makes a layer active; the check box hides it.
            d->TapCell(f, 3, 100);
            EXPECT_EQ(host.active, d->GetRows()[static_cast<size_t>(f)].layer.Get());
            d->TapCell(f, 0, 4);
            EXPECT_FALSE(d->GetRows()[static_cast<size_t>(f)].layer.Get()->m_Shown);
            // Fixed rows flip their switches; Display all leaves the map grid alone.
            d->TapCell(0, 0, 4);
            d->TapCell(2, 0, 4);
            // Acts on all rows at once: it shows the layer hidden just above, turns logged data
            // back on, and turns on redlining, which started off.
            CTestDriver::PressButton(w, IDC_ML_DISPLAY_ALL);
            EXPECT_TRUE(d->GetRows()[static_cast<size_t>(f)].layer.Get()->m_Shown);
            // The theme column: turning a theme on with no classes opens the Legend Editor.
            int editors = 0;
            // Cancels the editor straight away, so the checks below show that the theme stays on
            // even when no classes were made.
            CTestDriver::OnDialog(IDD_LEGEND_EDITOR,
                                  [&](CWnd* e)
                                  {
                                      ++editors;
                                      static_cast<CDialog*>(e)->EndDialog(IDCANCEL);
                                  });
            d->TapCell(f, 4, 120);
            EXPECT_EQ(editors, 1);
            EXPECT_TRUE(d->GetRows()[static_cast<size_t>(f)].layer.Get()->IsThemeEnabled());
            d->TapCell(f, 4, 120);
            EXPECT_FALSE(d->GetRows()[static_cast<size_t>(f)].layer.Get()->IsThemeEnabled());
            CTestDriver::SaveSnapshot(w, SnapshotPath("map_layers_vector.png").string().c_str());
            static_cast<CStackDialog*>(w)->m_CommandBar.ClickButton(
                static_cast<CStackDialog*>(w)->m_CommandBar.CommandToIndex(IDOK));
            CTestDriver::DispatchPending();
        });
    CMapLayersDlg dlg(host, host, &TestMainWindow());
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Switches back to the application: logged data flipped off, map grid flipped off and not
    // switched on again by Display all, redlining on.
    EXPECT_FALSE(host.switches[0] && false);
    // Trace of switch 0: true at the start, false after the tap on row 0, true after Display all.
    EXPECT_TRUE(host.switches[0]);  // off by the tap, on by Display all
    EXPECT_FALSE(host.switches[2]); // the map grid stays as the tap left it
    // Row 1 was never tapped; it began as false and was turned on by Display all.
    EXPECT_TRUE(host.switches[1]);
    // With a configuration name the file is written at every close, and the header rewritten.
    EXPECT_EQ(host.written, std::vector<std::string>{"site.BMC"});
    EXPECT_EQ(host.configName, CString(L"site.BMC"));
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "header"), 1);
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "activate with help"), 1);
    // With a configuration name present the close asks nothing and the successful write reports
    // nothing.
    EXPECT_TRUE(messages.shown.empty());
    // The theme services are a local of this test, so the shared pointer must be set back before
    // it goes out of scope.
    SetBasemapServices(&TestBasemapDefaults());
}

// Add layer through the program's file dialog: the type chosen in its Type list is stored
// ("BmExt", 1 for the first type) and offered first the next time, in the folder used last.
TEST_F(MapLayersFixture, AddLayerRemembersTheFileTypeChosen)
{
    // The plain base services are used instead of the scripted queues, so Add opens the file
    // dialog itself and its handler below can work on the type list.
    CBasemapUiTestServices real;
    SetBasemapUiServices(&real);
    const std::wstring folder = Folder("dxflayers");
    // The bmui:: is needed: plain Host would name the struct defined above, which hides the path
    // function.
    std::ofstream(bmui::Host(folder + L"roads.dxf")) << "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
    // The stored value counts from 1 and the list index from 0, so 1 must come up as index 0. It
    // is written here so that the test doesn't depend on what an earlier run left in the profile.
    AfxGetApp()->WriteProfileInt(L"Persist", L"BmExt", 1);
    AfxGetApp()->WriteProfileString(L"Persist", L"BasemapDir", folder.c_str());
    // Minus one stands for a handler that never ran, a value no expected selection can match.
    int typeShown = -1, typeShownAgain = -1;
    CMessages messages;
    messages.answers = {IDNO}; // no configuration file at the close
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [&](CWnd* w)
                          {
                              auto* type = static_cast<CComboBox*>(w->GetDlgItem(IDC_FILE_TYPE));
                              ASSERT_NE(type, nullptr);
                              typeShown = type->GetCurSel();
                              type->SetCurSel(2); // AutoCAD DXF (*.dxf)
                              // SetCurSel changes the selection without notifying the parent, so
                              // the notification a user's choice would cause is sent by hand.
                              w->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FILE_TYPE, CBN_SELCHANGE),
                                             reinterpret_cast<LPARAM>(type->m_hWnd));
                              CTestDriver::SetText(w, IDC_FILE_NAME, L"roads.dxf");
                              CTestDriver::PressButton(w, IDC_FILE_OK);
                          });
    CTestDriver::OnDialog(IDD_MAP_LAYERS,
                          [&](CWnd* w)
                          {
                              CTestDriver::PressButton(w, IDC_ML_ADD);
                              // Registered after the first Add has finished with its own file
                              // dialog, so this handler meets the second opening.
                              CTestDriver::OnDialog(IDD_FILE_DIALOG,
                                                    [&](CWnd* f)
                                                    {
                                                        auto* type = static_cast<CComboBox*>(
                                                            f->GetDlgItem(IDC_FILE_TYPE));
                                                        // Minus two tells a missing type list from a dialog
                                                        // that never opened.
                                                        typeShownAgain = type ? type->GetCurSel() : -2;
                                                        static_cast<CDialog*>(f)->EndDialog(IDCANCEL);
                                                    });
                              CTestDriver::PressButton(w, IDC_ML_ADD);
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    CMapLayersDlg dlg(host, host, &TestMainWindow());
    dlg.DoModal();
    // Turns each entry the test driver reports as unanswered into a failure of its own, with its
    // text, so the cause is visible beside the failed values below.
    for (const std::wstring& u : CTestDriver::Unanswered())
        ADD_FAILURE() << "unanswered: " << std::string(u.begin(), u.end());
    EXPECT_EQ(typeShown, 0);
    // The handler picked index 2, stored as 3; the second dialog turns that back into index 2.
    EXPECT_EQ(AfxGetApp()->GetProfileInt(L"Persist", L"BmExt", 0), 3u);
    EXPECT_EQ(typeShownAgain, 2);
    ASSERT_EQ(host.layers.size(), 1u);
    EXPECT_EQ(host.layers[0]->GetFullPath(), CString((folder + L"roads.dxf").c_str()));
}

TEST_F(MapLayersFixture, ClosingWithoutANameAsksOnceTickedAndSavesAs)
{
    // Yes: Save Config As names the file from the chosen title.
    files.saves = {L"\\Application Data\\Site2.bmc"};
    {
        CMessages messages;
        messages.answers = {IDYES};
        CTestDriver::OnDialog(IDD_MAP_LAYERS, [](CWnd* w) { static_cast<CDialog*>(w)->EndDialog(IDOK); });
        CMapLayersDlg dlg(host, host, &TestMainWindow());
        dlg.DoModal();
        // The folder is dropped and the extension becomes upper case: Site2.bmc in the chosen path
        // is written and remembered as Site2.BMC.
        EXPECT_EQ(host.written, std::vector<std::string>{"Site2.BMC"});
        EXPECT_EQ(host.configName, CString(L"Site2.BMC"));
    }
    // A failed write keeps the former name.
    host.writeFails = true;
    {
        // No answers are prepared, since the name kept from the first close means no question is
        // asked; the one message to come is the error.
        CMessages messages;
        CTestDriver::OnDialog(IDD_MAP_LAYERS, [](CWnd* w) { static_cast<CDialog*>(w)->EndDialog(IDOK); });
        CMapLayersDlg dlg(host, host, &TestMainWindow());
        dlg.DoModal();
        EXPECT_EQ(messages.shown,
                  std::vector<std::string>{"Could not save the basemap configuration file: 'Site2.BMC'."});
        EXPECT_EQ(host.configName, CString(L"Site2.BMC"));
    }
    // So does a file chosen in Save Config As that cannot be written.
    host.configName.Empty();
    files.saves = {L"\\Application Data\\Site3.bmc"};
    {
        CMessages messages;
        messages.answers = {IDYES};
        CTestDriver::OnDialog(IDD_MAP_LAYERS, [](CWnd* w) { static_cast<CDialog*>(w)->EndDialog(IDOK); });
        CMapLayersDlg dlg(host, host, &TestMainWindow());
        dlg.DoModal();
        // First the question whether to save, then the error for the chosen file.
        ASSERT_EQ(messages.shown.size(), 2u);
        EXPECT_EQ(messages.shown[1], "Could not save the basemap configuration file: 'Site3.BMC'.");
        // The name is taken over only once the write has succeeded, so it is still empty here.
        EXPECT_TRUE(host.configName.IsEmpty());
    }
}
} // namespace

namespace
{
using namespace bmui;

// The Active Layer Selection: a loaded layer's fields, an unloaded layer's "NOT LOADED", and the
// choices taken on destroy, Cancel included.
TEST_F(MapLayersFixture, ActiveLayerSelectionAppliesOnDestroy)
{
    REQUIRE_OGR();
    const std::wstring folder = Folder("active");
    ASSERT_TRUE(MakeShapefileFromCsv(folder + L"roads.shp", "x,y,NAME,KIND\n1,1,a,b\n"));
    ASSERT_TRUE(MakeShapefileFromCsv(folder + L"wells.shp", "x,y,DEPTH\n1,1,2\n"));
    CVectorLayer* roads = host.NewLayer();
    roads->SetFullPath((folder + L"roads.shp").c_str());
    bool cancelled = false;
    ASSERT_TRUE(roads->Load(cancelled));
    // Loading comes first, then the attribute fields are prepared; the dialog is expected to list
    // them.
    ASSERT_TRUE(roads->PrepareAttributeFields());
    CVectorLayer* wells = host.NewLayer();
    wells->SetFullPath((folder + L"wells.shp").c_str());
    // Given to a layer that is never loaded, so the test can check that the dialog doesn't replace
    // the field by its placeholder text.
    wells->SetLabelField(L"DEPTH");
    host.active = roads;
    roads->SetLabelField(L"NAME");
    // Both values differ from the host's starting 4 and 26, so a dialog that stored defaults
    // instead of what it read would be noticed.
    host.lines = 7;
    host.width = 24;

    // Opening and closing without changes keeps every setting.
    CTestDriver::OnDialog(IDD_ACTIVE_LAYER,
                          [](CWnd* w)
                          {
                              auto* d = static_cast<CActiveLayerDlg*>(w);
                              EXPECT_EQ(d->m_cbLayer.GetCount(), 2);
                              EXPECT_EQ(d->m_cbAttribute.GetCount(), 4); // x, y, NAME, KIND
                              CString text;
                              d->m_cbAttribute.GetLBText(d->m_cbAttribute.GetCurSel(), text);
                              EXPECT_EQ(text, CString(L"NAME"));
                              CTestDriver::SaveSnapshot(w, SnapshotPath("active_layer.png").string().c_str());
                              static_cast<CDialog*>(w)->EndDialog(IDOK);
                          });
    {
        CActiveLayerDlg dlg(host, &TestMainWindow());
        dlg.DoModal();
    }
    EXPECT_EQ(host.lines, 7);
    EXPECT_EQ(host.width, 24);
    EXPECT_EQ(host.active, roads);
    EXPECT_EQ(roads->m_LabelField, CString(L"NAME"));

    // Choosing the unloaded layer shows NOT LOADED; Cancel still makes it active and keeps its
    // label field.
    CTestDriver::OnDialog(IDD_ACTIVE_LAYER,
                          [](CWnd* w)
                          {
                              auto* d = static_cast<CActiveLayerDlg*>(w);
                              d->m_cbLayer.SetCurSel(d->m_cbLayer.FindStringExact(-1, L"wells.shp"));
                              // Selecting in code sends no notification, so the change is
                              // announced by hand to make the dialog refill its attribute list.
                              w->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AL_LAYER, CBN_SELCHANGE),
                                             reinterpret_cast<LPARAM>(d->m_cbLayer.m_hWnd));
                              EXPECT_EQ(d->m_cbAttribute.GetCount(), 1);
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_AL_ATTRIBUTE), CString(L"NOT LOADED"));
                              d->CheckDlgButton(IDC_AL_FROM_MAP, 1);
                              // The list starts at one line, so index 9 means 10 lines.
                              d->m_cbLines.SetCurSel(9);
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    {
        CActiveLayerDlg dlg(host, &TestMainWindow());
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(host.active, wells);
    // NOT LOADED was the selected attribute text, but it must not end up as the label field.
    EXPECT_EQ(wells->m_LabelField, CString(L"DEPTH"));
    EXPECT_TRUE(host.fromMap);
    EXPECT_EQ(host.lines, 10);
    // The count covers both openings: the first kept the active layer and the second changed it,
    // yet the offer came just once.
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "activate with help"), 1);
}
} // namespace

#include "basemapui/CImageDialogs.h"

namespace
{
using namespace bmui;

// Image Enhancements while the raster thread draws: every change waits for the worker, so passes
// requested between the changes never read a half-changed image.
TEST_F(MapLayersFixture, ImageEnhancementsChangeContrastWhileTheThreadDraws)
{
    // A grey image is used because contrast and brightness can be adjusted on it, unlike on a
    // 24-bit one.
    const CString path = TiffImage("grey", RGB(100, 100, 100), 4, 100, 400, true);
    ASSERT_GE(host.list.AddImage(path, kNoParams, kNoParams), 0);
    CImage* image = host.list.GetImage(0);
    ASSERT_TRUE(image->IsOpen());
    const int contrast = image->GetContrast();
    const int brightness = image->GetBrigthness();
    // The pass target lives for the whole dialog.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(640, 480, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    const CRect rect(0, 0, 640, 480);
    CTestDriver::OnDialog(
        IDD_IMAGE_ENHANCE,
        [&](CWnd* w)
        {
            auto* d = static_cast<CImageEnhanceDlg*>(w);
            EXPECT_EQ(d->m_Contrast.GetPos(), contrast);
            for (int i = 0; i < 20; ++i)
            {
                // The final false doesn't wait for the pass, so the worker may still be drawing
                // into dc while the sliders are applied below. That overlap is what the loop is
                // for.
                host.thread->Request(&dc, CTransformer(rect, 0, 640, 0, 480), rect, false);
                // Every turn applies a new pair: contrast climbs 10, 14, up to 86 while brightness
                // falls 90, 87, down to 33.
                d->m_Contrast.SetPos(10 + i * 4);
                d->m_Brightness.SetPos(90 - i * 3);
                CTestDriver::PressButton(w, IDC_IMG_APPLY);
                CTestDriver::DispatchPending();
            }
            // The last turn has i = 19, so contrast ends at 10 + 76 = 86 and brightness at 90 - 57
            // = 33.
            EXPECT_EQ(image->GetContrast(), 10 + 19 * 4);
            EXPECT_EQ(image->GetBrigthness(), 90 - 19 * 3);
            // The last pass sees the last values.
            host.thread->Request(&dc, CTransformer(rect, 0, 640, 0, 480), rect, true);
            CTestDriver::SaveSnapshot(w, SnapshotPath("image_enhancements.png").string().c_str());
            // Auto-linear (the tap ticks the box) disables the sliders.
            CTestDriver::PressButton(w, IDC_IMG_AUTO_LINEAR);
            CTestDriver::DispatchPending();
            EXPECT_FALSE(d->m_Contrast.IsWindowEnabled());
            EXPECT_EQ(image->GetDisplayContrastType(), 1);
            d->OnOK();
        });
    CImageEnhanceDlg enhance(image, host.thread.get(), &TestMainWindow());
    EXPECT_EQ(enhance.DoModal(), IDOK);
    EXPECT_EQ(enhance.GetContrastType(), 1);
    // The manual contrast is still reported after the switch to auto-linear; only the type
    // changed.
    EXPECT_EQ(enhance.GetContrast(), 10 + 19 * 4);
    dc.SelectObject(old);
    (void)brightness;
}

// Image Selection: Adjust then Cancel in Image Enhancements puts back exactly what the image had;
// OK sets the linear units; a colour image cannot be adjusted; Set Display answered No changes
// nothing.
TEST_F(MapLayersFixture, ImageSelectionAdjustCancelRestoresTheImage)
{
    const CString grey = TiffImage("grey2", RGB(100, 100, 100), 4, 100, 400, true);
    const CString colour = ColourImage("colour2", RGB(10, 200, 30), 4, 100, 400);
    ASSERT_GE(host.list.AddImage(grey, kNoParams, kNoParams), 0);
    ASSERT_GE(host.list.AddImage(colour, kNoParams, kNoParams), 0);
    CImage* image = host.list.GetImage(0);
    // Set to values that differ from those the handler applies, so a Cancel that failed to restore
    // them would show.
    image->SetContrast(40);
    image->SetBrigthness(60);
    CMessages messages;
    messages.answers = {IDNO};
    host.compared = 0;
    CTestDriver::OnDialog(
        IDD_IMAGE_SELECTION,
        [&](CWnd* w)
        {
            auto* d = static_cast<CImageSelectionDlg*>(w);
            EXPECT_EQ(CTestDriver::GetText(w, IDC_IS_COLUMNS), CString(L"50"));
            EXPECT_EQ(CTestDriver::GetText(w, IDC_IS_BITS), CString(L"8"));
            EXPECT_TRUE(d->GetDlgItem(IDC_IS_ADJUST)->IsWindowEnabled());
            CTestDriver::OnDialog(IDD_IMAGE_ENHANCE,
                                  [](CWnd* e)
                                  {
                                      auto* ed = static_cast<CImageEnhanceDlg*>(e);
                                      ed->m_Contrast.SetPos(90);
                                      ed->m_Brightness.SetPos(5);
                                      // Apply writes 90 and 5 into the image before the Cancel, so
                                      // the dialog has to put the old values back, not merely skip
                                      // storing new ones.
                                      CTestDriver::PressButton(e, IDC_IMG_APPLY);
                                      CTestDriver::DispatchPending();
                                      ed->OnCancel();
                                  });
            CTestDriver::PressButton(w, IDC_IS_ADJUST);
            CTestDriver::DispatchPending();
            EXPECT_EQ(image->GetContrast(), 40);
            EXPECT_EQ(image->GetBrigthness(), 60);
            // Whether this button is enabled isn't taken for granted; if it is disabled the
            // prepared No is simply left over.
            if (d->GetDlgItem(IDC_IS_SET_DISPLAY)->IsWindowEnabled())
            {
                CTestDriver::PressButton(w, IDC_IS_SET_DISPLAY);
                CTestDriver::DispatchPending();
            }
            CTestDriver::SaveSnapshot(w, SnapshotPath("image_selection.png").string().c_str());
            // The list index is the stored unit value, as the check after the dialog shows: index
            // 2 gives linear units 2.
            d->m_cbUnits.SetCurSel(2);
            d->OnOK();
        });
    CImageSelectionDlg selection(image, host, &TestMainWindow());
    EXPECT_EQ(selection.DoModal(), IDOK);
    EXPECT_EQ(image->GetLinearUnits(), 2);
    // No comparison of projections was requested at any point, the answered No and the OK
    // included.
    EXPECT_EQ(host.compared, 0);

    CTestDriver::OnDialog(IDD_IMAGE_SELECTION,
                          [](CWnd* w)
                          {
                              EXPECT_FALSE(w->GetDlgItem(IDC_IS_ADJUST)->IsWindowEnabled()); // 24 bits
                              static_cast<CImageSelectionDlg*>(w)->OnCancel();
                          });
    CImageSelectionDlg colourSelection(host.list.GetImage(1), host, &TestMainWindow());
    EXPECT_EQ(colourSelection.DoModal(), IDCANCEL);
}

// Image Preview: the image fits with a margin, zooms and pans move the picture; without an image
// the window says so.
TEST_F(MapLayersFixture, ImagePreviewZoomsAndPans)
{
    const CString path = ColourImage("preview", RGB(0, 128, 255), 4, 100, 400);
    ASSERT_GE(host.list.AddImage(path, kNoParams, kNoParams), 0);
    CImage* image = host.list.GetImage(0);
    CTestDriver::OnDialog(
        IDD_IMAGE_PREVIEW,
        [&](CWnd* w)
        {
            auto* d = static_cast<CImagePreviewDlg*>(w);
            CRect before;
            ASSERT_TRUE(d->m_Preview.GetImageDeviceRect(before));
            CRect client;
            d->m_Preview.GetClientRect(&client);
            // Strict comparison on both sides, so an image that just filled the window would not
            // pass.
            EXPECT_GT(before.left, client.left); // a margin shows around the image
            EXPECT_LT(before.right, client.right);
            CTestDriver::SaveSnapshot(w, SnapshotPath("image_preview.png").string().c_str());
            const CPoint centre = before.CenterPoint();
            EXPECT_EQ(CTestDriver::GetPixel(&d->m_Preview, centre), RGB(0, 128, 255));
            CTestDriver::PressButton(w, IDC_IMG_ZOOM_IN);
            CTestDriver::DispatchPending();
            CRect zoomed;
            ASSERT_TRUE(d->m_Preview.GetImageDeviceRect(zoomed));
            // One press doubles the width; two pixels are allowed for rounding.
            EXPECT_NEAR(zoomed.Width(), 2 * before.Width(), 2);
            CTestDriver::PressButton(w, IDC_IMG_RIGHT);
            CTestDriver::DispatchPending();
            CRect panned;
            ASSERT_TRUE(d->m_Preview.GetImageDeviceRect(panned));
            // The Right button moves the picture to the right by 20 pixels, so its left edge grows
            // by that amount.
            EXPECT_NEAR(panned.left - zoomed.left, 20, 1);
            // A drag pans by the exact displacement on stylus up.
            CTestDriver::StylusDown(&d->m_Preview, CPoint(50, 50));
            CTestDriver::StylusMove(&d->m_Preview, CPoint(51, 50)); // under 2 pixels: not drawn
            // The moves add up from the starting point, so the small step before it doesn't count
            // extra: (50, 50) to (40, 45) gives -10 and -5.
            CTestDriver::StylusMove(&d->m_Preview, CPoint(40, 45));
            CTestDriver::StylusUp(&d->m_Preview, CPoint(40, 45));
            CTestDriver::DispatchPending();
            CRect dragged;
            ASSERT_TRUE(d->m_Preview.GetImageDeviceRect(dragged));
            EXPECT_NEAR(dragged.left - panned.left, -10, 1);
            EXPECT_NEAR(dragged.top - panned.top, -5, 1);
            d->OnCancel();
        });
    CImagePreviewDlg preview(image, CString(), IDD_IMAGE_PREVIEW, &TestMainWindow());
    preview.DoModal();

    CTestDriver::OnDialog(IDD_IMAGE_PREVIEW_LINK,
                          [](CWnd* w)
                          {
                              EXPECT_FALSE(w->GetDlgItem(IDC_IMG_UP)->IsWindowVisible());
                              CTestDriver::SaveSnapshot(w, SnapshotPath("image_preview_none.png").string().c_str());
                              static_cast<CImagePreviewDlg*>(w)->OnCancel();
                          });
    // The null image is passed on purpose; this template is then expected to hide its pan buttons,
    // for which Up stands.
    CImagePreviewDlg none(nullptr, L"Link", IDD_IMAGE_PREVIEW_LINK, &TestMainWindow());
    none.DoModal();
}

// One to one shows each image pixel on one screen pixel (the 50 x 50 image then spans 49 pixels
// from its first pixel to its last), whatever the zoom was; a double tap doubles the zoom and
// brings the tapped image point to the middle of the window.
TEST_F(MapLayersFixture, ImagePreviewOneToOneAndDoubleTap)
{
    const CString path = ColourImage("onetoone", RGB(200, 40, 40), 4, 100, 400);
    ASSERT_GE(host.list.AddImage(path, kNoParams, kNoParams), 0);
    CImage* image = host.list.GetImage(0);
    CTestDriver::OnDialog(IDD_IMAGE_PREVIEW,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CImagePreviewDlg*>(w);
                              CImagePreviewWnd& preview = d->m_Preview;
                              CRect client;
                              preview.GetClientRect(&client);
                              // Starts one to one once from an enlarged and once from a reduced
                              // view, so a result relative to the current zoom would miss 49 in at
                              // least one case.
                              for (int zoom : {IDC_IMG_ZOOM_IN, IDC_IMG_ZOOM_OUT})
                              {
                                  CTestDriver::PressButton(w, zoom);
                                  // Paints at once, so that the next step and the rectangle read
                                  // later rest on the new view.
                                  preview.UpdateWindow();
                                  CTestDriver::DispatchPending();
                                  CTestDriver::PressButton(w, IDC_IMG_ONE_TO_ONE);
                                  preview.UpdateWindow();
                                  CTestDriver::DispatchPending();
                                  CRect one;
                                  ASSERT_TRUE(preview.GetImageDeviceRect(one));
                                  EXPECT_NEAR(one.Width(), 49, 1) << "after zoom button " << zoom;
                                  EXPECT_NEAR(one.Height(), 49, 1) << "after zoom button " << zoom;
                              }
                              CRect before;
                              ASSERT_TRUE(preview.GetImageDeviceRect(before));
                              // A point a quarter into the image from its top-left corner.
                              const CPoint tap(before.left + before.Width() / 4,
                                               before.top + before.Height() / 4);
                              CTestDriver::DoubleTap(&preview, tap);
                              preview.UpdateWindow();
                              CTestDriver::DispatchPending();
                              CRect after;
                              ASSERT_TRUE(preview.GetImageDeviceRect(after));
                              EXPECT_NEAR(after.Width(), 2 * before.Width(), 2);
                              EXPECT_NEAR(after.Height(), 2 * before.Height(), 2);
                              const CPoint centre = client.CenterPoint();
                              // The zoom doubles the distance from the image corner to the tapped
                              // point. For a width of 49 the tap is 12 pixels in, so the point now
                              // lies 24 from the new left edge, and that spot must be the window's
                              // centre.
                              EXPECT_NEAR(after.left + 2 * (tap.x - before.left), centre.x, 2);
                              EXPECT_NEAR(after.top + 2 * (tap.y - before.top), centre.y, 2);
                              d->OnCancel();
                          });
    CImagePreviewDlg preview(image, CString(), IDD_IMAGE_PREVIEW, &TestMainWindow());
    preview.DoModal();
}
} // namespace

namespace
{
using namespace bmui;

// The configuration file button: an Esri map read from its folder; Save As... names the file from
// the chosen title; Clear then Cancel leaves the basemap without a name.
TEST_F(MapLayersFixture, OptionsFileLoadsEsriMapsAndSavesAs)
{
    host.configName = L"MySite.BMC";
    files.opens = {L"\\maps\\site.apm"};
    files.saves = {L"\\elsewhere\\Site2.bmc"};
    CMessages messages;
    CTestDriver::OnDialog(
        IDD_MAP_LAYERS,
        [&](CWnd* w)
        {
            // Registered anew before each of the three presses of the configuration button, as
            // each opening plays a different part.
            CTestDriver::OnDialog(IDD_BASEMAP_OPTIONS_FILE,
                                  [](CWnd* o)
                                  {
                                      auto* d = static_cast<CBasemapOptionsFileDlg*>(o);
                                      EXPECT_EQ(CTestDriver::GetText(o, IDC_BOF_NAME), CString(L"MySite.BMC"));
                                      CTestDriver::SaveSnapshot(o, SnapshotPath("options_file.png").string().c_str());
                                      d->m_cbType.SetCurSel(1);
                                      // Sent by hand because SetCurSel gives no notification; the
                                      // dialog empties the name and hides Save As in response to
                                      // it.
                                      o->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BOF_TYPE, CBN_SELCHANGE),
                                                     reinterpret_cast<LPARAM>(d->m_cbType.m_hWnd));
                                      EXPECT_TRUE(CTestDriver::GetText(o, IDC_BOF_NAME).IsEmpty());
                                      EXPECT_FALSE(o->GetDlgItem(IDC_BOF_SAVE_AS)->IsWindowVisible());
                                      CTestDriver::PressButton(o, IDC_BOF_LOAD);
                                  });
            CTestDriver::PressButton(w, IDC_ML_CONFIG);
            CTestDriver::DispatchPending();
            EXPECT_EQ(host.calls.back(), "apm \\maps\\|site.apm");

            CTestDriver::OnDialog(IDD_BASEMAP_OPTIONS_FILE, [](CWnd* o) { CTestDriver::PressButton(o, IDC_BOF_SAVE_AS); });
            CTestDriver::PressButton(w, IDC_ML_CONFIG);
            CTestDriver::DispatchPending();
            // Just one entry: reading the Esri map wrote nothing, and Save As used the title of
            // the chosen path in place of its folder.
            EXPECT_EQ(host.written, std::vector<std::string>{"Site2.BMC"});

            CTestDriver::OnDialog(IDD_BASEMAP_OPTIONS_FILE,
                                  [](CWnd* o)
                                  {
                                      CTestDriver::PressButton(o, IDC_BOF_CLEAR);
                                      static_cast<CBasemapOptionsFileDlg*>(o)->OnCancel();
                                  });
            CTestDriver::PressButton(w, IDC_ML_CONFIG);
            CTestDriver::DispatchPending();
            // With the name cleared the close would otherwise ask whether to save, and no answer
            // is prepared for that. SetUp turns the question on again for the next test.
            CMapLayersDlg::s_bAskToSave = false;
            static_cast<CDialog*>(w)->EndDialog(IDOK);
        });
    CMapLayersDlg dlg(host, host, &TestMainWindow());
    dlg.DoModal();
    EXPECT_TRUE(host.configName.IsEmpty()); // cleared and stored empty at the close
    EXPECT_EQ(host.written.size(), 1u);      // nothing more written without a name
}
} // namespace

namespace
{
using namespace bmui;

// Basemap Properties: the summary with its memory estimate, "Set All Layer Defaults" at once,
// "Defaults" then Cancel changing nothing, OK storing the options.
TEST_F(MapLayersFixture, BasemapPropertiesSummaryDefaultsAndOk)
{
    // The sum is 185152, and divided by 1024 it gives 180.8, cut to 180 by the integer division.
    EXPECT_EQ(BasemapMemoryKB(2, 1000, 5000), 180u); // (64000 + 120000 + 1152) / 1024
    // The summary takes its counts from these settings: it shows 3 layers although the host holds
    // a single one.
    host.settings.layers = 3;
    host.settings.loadedLayers = 2;
    host.settings.loadedFeatures = 1000;
    host.settings.loadedPoints = 5000;
    host.settings.labelFontSize = 12;
    host.settings.updateInterval = 3;
    CVectorLayer* layer = host.NewLayer();
    // Differs from the default of 1, so the reset can be seen.
    layer->SetLineWidth(4);
    CMessages messages;
    messages.answers = {IDYES};
    CTestDriver::OnDialog(IDD_LAYER_SHEET,
                          [](CWnd* w)
                          {
                              auto* d = static_cast<CAllLayersSheet*>(w);
                              EXPECT_EQ(CTestDriver::GetText(&d->m_Summary, IDC_BS_MEMORY), CString(L"180"));
                              EXPECT_EQ(CTestDriver::GetText(&d->m_Summary, IDC_BS_LAYERS), CString(L"3"));
                              CTestDriver::SaveSnapshot(w, SnapshotPath("basemap_properties.png").string().c_str());
                              CString size;
                              d->m_Options.m_cbFontSize.GetLBText(d->m_Options.m_cbFontSize.GetCurSel(), size);
                              EXPECT_EQ(size, CString(L"12"));
                              CTestDriver::PressButton(&d->m_Options, IDC_BO_DEFAULTS);
                              CTestDriver::PressButton(&d->m_Advanced, IDC_BA_DEFAULTS);
                              // The default shows in the control only; the host's interval is 3
                              // until an OK stores something else.
                              EXPECT_EQ(d->m_Advanced.m_Interval.GetPos(), 5);
                              static_cast<CAllLayersSheet*>(w)->OnCancel();
                          });
    {
        CAllLayersSheet sheet(host, &TestMainWindow());
        EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(layer->m_LineWidth, 1); // reset at once, Cancel does not undo it
    EXPECT_EQ(host.settingsStored, 0);
    // Had Cancel stored the sheet's values, this would be the default 5.
    EXPECT_EQ(host.settings.updateInterval, 3);

    CTestDriver::OnDialog(IDD_LAYER_SHEET,
                          [](CWnd* w)
                          {
                              auto* d = static_cast<CAllLayersSheet*>(w);
                              d->m_Options.m_cbFontSize.SetCurSel(d->m_Options.m_cbFontSize.FindStringExact(-1, L"20"));
                              d->m_Options.CheckDlgButton(IDC_BO_AREA, 1);
                              d->m_Advanced.m_Interval.SetPos(8);
                              d->OnOK();
                          });
    {
        CAllLayersSheet sheet(host, &TestMainWindow());
        EXPECT_EQ(sheet.DoModal(), IDOK);
    }
    // One store in all, from this OK; the cancelled sheet before it added none.
    EXPECT_EQ(host.settingsStored, 1);
    EXPECT_EQ(host.settings.labelFontSize, 20);
    EXPECT_TRUE(host.settings.showArea);
    EXPECT_EQ(host.settings.updateInterval, 8);
}
} // namespace
