// The program's point symbols: start-up loads the symbol library's icons and then the user symbols
// of "usersymbols.dat" into one list, clamps the two standard symbol settings to it, and hands it
// to the Select Symbol dialog, the map tools, the feature-code editor and the map's drawing.
#include "TestPaths.h"
#include "ShellTestUtil.h"

#include "basemap/BasemapServices.h"
#include "basemap/CUdfDisplayOptions.h"
#include "basemapui/CSelectSymbolDlg.h"
#include "foundation/FileHelpers.h"
#include "mapcontrol/CMapControl.h"
#include "mapcontrol/MapApp.h"
#include "maptools/CGridRule.h"
#include "maptools/MapToolsHost.h"
#include "maptools/PatternDialogs.h"
#include "project/CFeatureDisplayDlg.h"
#include "project/CFeatureType.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "res/BasemapUiRes.h"
#include "res/MapToolsRes.h"
#include "res/ProjectRes.h"
#include "shell/CVersionsDlg.h"
#include "shell/ShellDialogs.h"

#include "core/DevicePath.h"
#include "core/Library.h"
#include "geometry/draw/CCADElement.h"
#include "ui/Gdi.h"
#include "ui/IconResource.h"
#include "ui/tests/IconPixels.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace
{
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// Writes "usersymbols.dat" in the program folder: record 0 all red but its top-left pixel
// (transparent), record 1 transparent but column 1 (green), and a 100-byte tail that is no record.
void WriteUserSymbols()
{
    std::filesystem::path host;
    ASSERT_TRUE(DevicePath::ToHost((GetProgramFolder() + L"usersymbols.dat").GetString(), host));
    std::filesystem::create_directories(host.parent_path());
    std::string bytes(2 * 4096 + 100, '\0');
    auto put = [&](size_t record, int x, int y, uint32_t colour)
    {
        for (int i = 0; i < 4; ++i)
            bytes[record * 4096 + 4 * static_cast<size_t>(32 * x + y) + static_cast<size_t>(i)] =
                static_cast<char>(colour >> (8 * i));
    };
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 32; ++y)
        {
            put(0, x, y, x == 0 && y == 0 ? 0x00C0FFC0 : 0x000000FF);
            put(1, x, y, x == 1 ? 0x0000FF00 : 0x00C0FFC0);
        }
    std::ofstream(host, std::ios::binary) << bytes;
}

std::vector<COLORREF> Pixels(HICON icon)
{
    return IconPixels(icon, kMagenta);
}

// The icons of the library as the library itself holds them, read here by resource id.
std::vector<std::vector<COLORREF>> LibraryIcons()
{
    std::vector<std::vector<COLORREF>> out;
    HMODULE module = LoadLibrary(L"orvasymbols");
    if (!module)
        return out;
    for (UINT id = 101; HICON icon = LoadIcon(module, MAKEINTRESOURCE(id)); ++id)
    {
        out.push_back(Pixels(icon));
        DestroyIcon(icon);
    }
    FreeLibrary(module);
    return out;
}

class PointSymbols : public ShellFixture
{
protected:
    void TearDown() override
    {
        ShellFixture::TearDown();
        AfxSetLibraryFolders({});
    }
    // The program's start-up as main() runs it; the splash would close itself after 2.5 s.
    void Start()
    {
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        CloseSplash();
    }
    std::vector<HICON>& Symbols() { return GetMapApp().m_SymbolIcons; }
};
} // namespace

TEST_F(PointSymbols, StartUpListsTheLibraryIconsThenTheUserSymbolsAndClampsTheSettings)
{
    AfxSetLibraryFolders({ORVA_SYMBOLS_DIR});
    const auto library = LibraryIcons();
    ASSERT_GE(library.size(), 10u);
    const size_t n = library.size();
    WriteUserSymbols();
    app->WriteProfileInt(L"Persist", L"StandardPointSymbol", 999);
    app->WriteProfileInt(L"Persist", L"StandardWaypointSymbol", -5);
    ASSERT_NO_FATAL_FAILURE(Start());

    ASSERT_EQ(Symbols().size(), n + 2);
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(Pixels(Symbols()[i]), library[i]) << "built-in symbol " << i;
    const auto red = Pixels(Symbols()[n]), green = Pixels(Symbols()[n + 1]);
    EXPECT_EQ(red[0], kMagenta);
    EXPECT_EQ(red[5 * 32 + 7], RGB(255, 0, 0));
    EXPECT_EQ(green[7 * 32 + 1], RGB(0, 255, 0));
    EXPECT_EQ(green[7 * 32 + 0], kMagenta);
    EXPECT_EQ(app->m_StandardPointSymbol, static_cast<int>(n) + 1);
    EXPECT_EQ(app->m_StandardWaypointSymbol, 0);

    // Every user of the list sees the same icons.
    EXPECT_EQ(BasemapServices().GetSymbolIconCount(), static_cast<int>(n + 2));
    ASSERT_TRUE(MapToolsHost().symbolCount && MapToolsHost().symbolIcon);
    EXPECT_EQ(MapToolsHost().symbolCount(), static_cast<int>(n + 2));
    EXPECT_EQ(MapToolsHost().symbolIcon(static_cast<int>(n)), Symbols()[n]);
    EXPECT_EQ(CCADElement::GetNumIcons(), static_cast<int>(n + 2));
    EXPECT_EQ(CCADElement::GetIconSymbol(3), Symbols()[3]);
    ASSERT_NE(CFeatureDisplayDlg::s_pSymbolIcons, nullptr);
    EXPECT_EQ(CFeatureDisplayDlg::s_pSymbolIcons->size(), n + 2);

    // The Versions dialog lists the library by its file with the version that file carries
    // (liborvasymbols.so.1.0.0: 1.0.0).
    const std::string file =
        std::filesystem::canonical(std::filesystem::path(ORVA_SYMBOLS_DIR) / "liborvasymbols.so")
            .filename()
            .string();
    ASSERT_EQ(file.rfind("liborvasymbols.so.", 0), 0u);
    const std::string version = file.substr(std::string("liborvasymbols.so.").size());
    bool listed = false;
    CTestDriver::OnDialog(IDD_VERSIONS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CVersionsDlg*>(w);
                              for (int i = 0; i < d->m_List.GetItemCount(); ++i)
                                  if (d->m_List.GetItemText(i, 0) ==
                                      CString(std::wstring(file.begin(), file.end()).c_str()))
                                      listed = d->m_List.GetItemText(i, 1) ==
                                               CString(std::wstring(version.begin(), version.end()).c_str());
                              d->EndDialog(IDOK);
                          });
    CVersionsDlg versions;
    versions.DoModal();
    EXPECT_TRUE(listed);
    // The dialog's load stays, as it does in the program; this test ends it.
    FreeLibrary(GetModuleHandle(L"orvasymbols"));

    // At the end the icons go and the library is unloaded.
    TearDown();
    EXPECT_TRUE(Symbols().empty());
    EXPECT_EQ(GetModuleHandle(L"orvasymbols"), nullptr);
    EXPECT_EQ(CCADElement::GetNumIcons(), 0);
}

// Without the symbol library the user symbols are the list: the settings are clamped to it, and
// Select Symbol (from the feature-code editor's Feature Display) shows each one's own picture.
TEST_F(PointSymbols, WithoutTheLibraryTheUserSymbolsAreTheList)
{
    WriteUserSymbols();
    app->WriteProfileInt(L"Persist", L"StandardPointSymbol", 999);
    app->WriteProfileInt(L"Persist", L"StandardWaypointSymbol", -5);
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(app->m_hSymbolLibrary, nullptr);
    ASSERT_EQ(Symbols().size(), 2u);
    EXPECT_EQ(app->m_StandardPointSymbol, 1);
    EXPECT_EQ(app->m_StandardWaypointSymbol, 0);
    EXPECT_EQ(CCADElement::GetNumIcons(), 2);

    // Record 0 is red with a transparent corner; record 1 is a green column at x = 1.
    std::vector<COLORREF> shown;
    CTestDriver::OnDialog(IDD_SELECT_SYMBOL,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CSelectSymbolDlg*>(w);
                              ASSERT_EQ(d->m_List.GetItemCount(), 2);
                              d->UpdateWindow();
                              CRect icon;
                              ASSERT_TRUE(d->m_List.GetItemRect(0, &icon, LVIR_ICON));
                              shown.push_back(CTestDriver::GetPixel(&d->m_List, icon.CenterPoint()));
                              ASSERT_TRUE(d->m_List.GetItemRect(1, &icon, LVIR_ICON));
                              // The green column, one pixel into the picture.
                              COLORREF column = 0xFFFFFF;
                              for (int x = icon.left; x < icon.left + 4; ++x)
                                  if (const COLORREF c =
                                          CTestDriver::GetPixel(&d->m_List, CPoint(x, icon.CenterPoint().y));
                                      c != 0xFFFFFF)
                                      column = c;
                              shown.push_back(column);
                              std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
                              CTestDriver::SaveSnapshot(w, ORVA_SNAPSHOT_DIR "/select_symbol_user_only.png");
                              d->OnOK();
                          });
    CFeatureType type;
    type.m_strName = L"Tree";
    CTestDriver::OnDialog(IDD_FEATURE_DISPLAY,
                          [](CWnd* w)
                          {
                              CTestDriver::PressButton(w, IDC_FD_ICON_SYMBOL);
                              static_cast<CFeatureDisplayDlg*>(w)->OnOK();
                          });
    CFeatureDisplayDlg display(&type, app->GetMainFrame());
    display.DoModal();
    EXPECT_EQ(shown, (std::vector<COLORREF>{RGB(255, 0, 0), RGB(0, 255, 0)}));
}

// A tap on an icon of the Select Symbol dialog, opened from the grid point layout and from the
// feature-code editor's Feature Display dialog, reaches the rule and the feature definition.
TEST_F(PointSymbols, APickInSelectSymbolReachesTheCaller)
{
    AfxSetLibraryFolders({ORVA_SYMBOLS_DIR});
    StartFrame();
    const int count = static_cast<int>(Symbols().size());
    ASSERT_GE(count, 10);
    // Taps item `pick` in the dialog's list and presses OK; checks the list first.
    auto answer = [&](int pick, int preset)
    {
        CTestDriver::OnDialog(IDD_SELECT_SYMBOL,
                              [=](CWnd* w)
                              {
                                  auto* d = static_cast<CSelectSymbolDlg*>(w);
                                  EXPECT_EQ(d->m_List.GetItemCount(), count);
                                  EXPECT_EQ(d->m_List.GetSelectionMark(), preset);
                                  CRect item;
                                  ASSERT_TRUE(d->m_List.GetItemRect(pick, &item, LVIR_BOUNDS));
                                  CTestDriver::Tap(&d->m_List, item.CenterPoint());
                                  EXPECT_EQ(d->m_List.GetNextItem(-1, LVNI_SELECTED), pick);
                                  std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
                                  CTestDriver::SaveSnapshot(w, ORVA_SNAPSHOT_DIR "/select_symbol.png");
                                  d->OnOK();
                              });
    };

    // A new way point rule of the grid layout.
    std::vector<CGridRule*> rules;
    answer(7, 0);
    CTestDriver::OnDialog(IDD_MT_POINT_LAYOUT,
                          [](CWnd* w)
                          {
                              CTestDriver::PressButton(w, IDC_PL_ICON);
                              CTestDriver::PressButton(w, IDOK);
                          });
    CPointLayoutDlg layout(app->GetMainFrame());
    layout.m_pRules = &rules;
    ASSERT_EQ(layout.DoModal(), IDOK);
    std::unique_ptr<CGridRule> rule(layout.TakeNewRule());
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->m_nIcon, 7);

    CFeatureType type;
    type.m_strName = L"Tree";
    type.m_nIconSymbol = 3;
    answer(12, 3);
    CTestDriver::OnDialog(IDD_FEATURE_DISPLAY,
                          [](CWnd* w)
                          {
                              EXPECT_TRUE(w->GetDlgItem(IDC_FD_ICON_SYMBOL)->IsWindowVisible());
                              CTestDriver::PressButton(w, IDC_FD_ICON_SYMBOL);
                              static_cast<CFeatureDisplayDlg*>(w)->OnOK();
                          });
    CFeatureDisplayDlg display(&type, app->GetMainFrame());
    EXPECT_EQ(display.DoModal(), IDOK);
    EXPECT_EQ(display.m_Feature.m_nIconSymbol, 12);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// A point logged with a feature type whose icon symbol is a built-in symbol shows that icon on the
// map, its top-left corner 15 pixels up and left of the point.
TEST_F(PointSymbols, TheMapDrawsALoggedPointWithItsBuiltInSymbol)
{
    AfxSetLibraryFolders({ORVA_SYMBOLS_DIR});
    StartFrame();
    ASSERT_TRUE(NewProject(L"symbols.udf"));
    constexpr int kHouse = 13;
    ASSERT_GT(static_cast<int>(Symbols().size()), kHouse);
    GetMapApp().UdfDisplayOptions().m_bIconSymbols = true;
    COrvaFieldDoc* doc = app->GetActiveDoc();
    CFeatureType type;
    type.m_strName = L"Hut";
    type.m_nKind = UDF_KIND_POINT;
    type.m_nIconSymbol = kHouse;
    doc->m_LogTarget.m_nMode = 0;
    doc->m_LogTarget.m_pFeatureType = &type;
    CLogFeature feature = app->CreateLogFeature();
    ASSERT_TRUE(feature);
    EXPECT_EQ(feature->m_nIconSymbol, kHouse);
    ASSERT_TRUE(LogPointInto(*doc, feature, 48.2, 16.37, 1000));
    doc->m_LogTarget.m_pFeatureType = nullptr;

    auto* map = static_cast<CMapControl*>(View()->GetMapControl());
    ASSERT_NE(map, nullptr);
    map->ZoomToAll();
    CTestDriver::DispatchPending();
    map->UpdateWindow();
    CFeatureDrawEntry* entry = CMapControl::FindDrawEntry(feature->GetId());
    ASSERT_TRUE(entry && !entry->m_positions.empty());
    const CPoint at =
        map->GetTransformer().WorldToDevice(entry->m_positions.front().m_X, entry->m_positions.front().m_Y);
    const auto house = Pixels(Symbols()[kHouse]);
    // The icon's pixels, but for the middle, where the map's marker of the last logged point lies
    // over it.
    int opaque = 0, same = 0;
    auto compare = [&]
    {
        opaque = same = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (house[static_cast<size_t>(y * 32 + x)] != kMagenta &&
                    (std::abs(x - 15) > 8 || std::abs(y - 15) > 8))
                {
                    ++opaque;
                    same += CTestDriver::GetPixel(map, CPoint(at.x - 15 + x, at.y - 15 + y)) ==
                            house[static_cast<size_t>(y * 32 + x)];
                }
        return same == opaque;
    };
    // The map shows its picture once its drawing has run.
    PumpUntil(
        [&]
        {
            map->UpdateWindow();
            return compare();
        },
        std::chrono::seconds(10));
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    CTestDriver::SaveSnapshot(app->GetMainFrame(), ORVA_SNAPSHOT_DIR "/map_point_symbol.png");
    ASSERT_GT(opaque, 100);
    EXPECT_EQ(same, opaque);
}
