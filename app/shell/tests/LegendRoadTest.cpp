// The legend beside the map through the program: a theme made in the Legend Editor from Map
// Layers' theme column, then replaced from a theme file with the legend's "Import Theme...".
#include "BasemapRoad.h"

#include "basemapui/CLegendWnd.h"
#include "core/DevicePath.h"
#include "basemapui/CTheme.h"
#include "basemap/CBasemap.h"
#include "basemap/CVectorLayer.h"
#include "foundation/CColorButton.h"
#include "foundation/CIniFile.h"
#include "res/FoundationRes.h"
#include "shell/ShellServices.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

// The squares themed on VAL in two classes, in a project whose basemap configuration is
// legendsite.BMC: "Import Theme..." on the legend with a theme file of two other colours recolours
// the squares on the map and keeps the imported classes in the configuration. The file states
// three classes and holds two: the third is a class of default values.
TEST_F(BasemapRoad, AThemeImportedOnTheLegendRecoloursTheMapAndIsKept)
{
    if (!RoadHaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"legendimport.udf"));
    std::filesystem::remove(HostPath(app->m_DataFolder + L"legendsite.BMC"));
    // Save/Load Config > Save As... names the configuration; the theme column's tap turns the
    // theme on and opens the Legend Editor: VAL in 2 classes.
    OpenMapLayers(
        [&](CMapLayersDlg* d)
        {
            CTestDriver::OnDialog(IDD_BASEMAP_OPTIONS_FILE,
                                  [](CWnd* o) { RoadChooseFile(o, IDC_BOF_SAVE_AS, L"legendsite"); });
            CTestDriver::PressButton(d, IDC_ML_CONFIG);
            CTestDriver::OnDialog(
                IDD_LEGEND_EDITOR,
                [](CWnd* e)
                {
                    auto* field = static_cast<CComboBox*>(e->GetDlgItem(IDC_LE_FIELD));
                    field->SelectString(-1, L"VAL");
                    e->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LE_FIELD, CBN_SELCHANGE),
                                   reinterpret_cast<LPARAM>(field->m_hWnd));
                    static_cast<CComboBox*>(e->GetDlgItem(IDC_LE_CLASSES))->SelectString(-1, L"2");
                    RoadPress(e, IDOK);
                });
            const int row = RoadVectorRow(d, L"squares.shp");
            ASSERT_GE(row, 0);
            CRect cell;
            ASSERT_TRUE(d->m_List.GetSubItemRect(row, 4, LVIR_BOUNDS, cell));
            CTestDriver::Tap(&d->m_List, cell.CenterPoint());
            CTestDriver::DispatchPending();
        });
    ASSERT_EQ(app->m_BasemapConfigName.CompareNoCase(L"legendsite.BMC"), 0);
    auto* theme = dynamic_cast<CTheme*>(&m_Layer->GetTheme());
    ASSERT_NE(theme, nullptr);
    ASSERT_TRUE(m_Layer->IsThemeEnabled());
    ASSERT_EQ(theme->GetClassCount(), 2);
    if (!app->m_ShowLegend)
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_SHOW_LEGEND, 0);
    CViewPanel& panel = View()->m_Panel;
    ASSERT_TRUE(panel.m_bLegendShown);
    ASSERT_TRUE(m_Map->ZoomToBox(CBoundingBox(600950.0, 601250.0, 5338950.0, 5339150.0)));

    // Red for VAL 1, blue for VAL 2 (COLORREF 0x0000FF and 0xFF0000, as decimal numbers).
    std::ofstream(HostPath(app->m_DataFolder) + "/redblue.thm")
        << "[HEADER]\nTHM_VERSION=1\n\n[CLASSES]\nTHM_NUM_CLASSES=3\n"
           "THM_LOW_000=0.5\nTHM_HIGH_000=1.5\nTHM_STRING_000=\nTHM_COLOR_000=255\nTHM_SIZE_000=1\nTHM_STYLE_"
           "000=37\n"
           "THM_LOW_001=1.5\nTHM_HIGH_001=2.5\nTHM_STRING_001=\nTHM_COLOR_001=16711680\nTHM_SIZE_001=1\n"
           "THM_STYLE_001=37\n";
    CLegendWnd* legend = panel.m_pLegend;
    const CLegendWnd::HitItem* row = nullptr;
    for (const CLegendWnd::HitItem& item : legend->GetHitItems())
        if (item.data == theme->GetClass(0))
            row = &item;
    ASSERT_NE(row, nullptr);
    int menus = 0;
    CTestDriver::OnText(L"Import Theme...",
                        [&](CWnd* menu)
                        {
                            ++menus;
                            CTestDriver::OnDialog(IDD_FILE_DIALOG,
                                                  [](CWnd* f)
                                                  {
                                                      CTestDriver::SetText(f, IDC_FILE_NAME, L"redblue.thm");
                                                      CTestDriver::PressButton(f, IDC_FILE_OK);
                                                  });
                            CTestDriver::TapMenuItem(menu, L"Import Theme...");
                        });
    CTestDriver::Tap(legend, CPoint(row->rect.left + 40, row->rect.CenterPoint().y));
    CTestDriver::DispatchPending();
    ASSERT_EQ(menus, 1);
    ASSERT_EQ(theme->GetClassCount(), 3);
    EXPECT_EQ(theme->GetClass(0)->m_crColor, RGB(255, 0, 0));
    EXPECT_EQ(theme->GetClass(2)->m_crColor, RGB(0, 0, 0));
    EXPECT_EQ(theme->GetClass(2)->m_dLow, 0.0);
    EXPECT_EQ(theme->GetClass(2)->m_dHigh, 0.0);
    EXPECT_TRUE(theme->GetClass(2)->m_strValue.IsEmpty());

    // The squares take the file's colours, on the map too.
    const auto fill = [&](uint32_t element)
    {
        const CBasemapElement* e = m_Layer->GetElement(element);
        return e && e->IsFilled() ? e->GetFillColor() : CLR_INVALID;
    };
    EXPECT_EQ(fill(1), RGB(255, 0, 0));
    EXPECT_EQ(fill(2), RGB(0, 0, 255));
    const CPoint east = m_Map->GetTransformer().WorldToDevice(601150.0, 5339050.0);
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            m_Map->UpdateWindow();
            return CTestDriver::GetPixel(m_Map, east) == RGB(0, 0, 255);
        },
        std::chrono::seconds(20)))
        << "the map does not show the imported colours";
    RoadSnapshot(app->GetMainFrame(), "legend_imported.png");

    // The configuration keeps the imported classes.
    CIniFile site(app->m_DataFolder + L"legendsite.BMC", false);
    ASSERT_TRUE(site.Read());
    EXPECT_EQ(site.GetInt(L"VECTOR0", L"THM_COLOR_000", -1), 255);
    EXPECT_EQ(site.GetInt(L"VECTOR0", L"THM_COLOR_001", -1), 16711680);
    EXPECT_EQ(site.GetInt(L"VECTOR0", L"THM_NUM_CLASSES", -1), 3);
}

// Three squares with VAL 1, 2 and 3 themed by natural breaks in three classes in the Legend
// Editor: three classes, each holding one square's value, so the squares take three colours.
TEST_F(BasemapRoad, NaturalBreaksGiveEachOfThreeValuesAClass)
{
    if (!RoadHaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    std::string json = R"({"type":"FeatureCollection","features":[)";
    for (int i = 0; i < 3; ++i)
    {
        const int x = 601000 + 100 * i;
        json += (i ? "," : "") + std::string(R"({"type":"Feature","properties":{"VAL":)") +
                std::to_string(i + 1) + R"(},"geometry":{"type":"Polygon","coordinates":[[[)" +
                std::to_string(x) + ",5339000],[" + std::to_string(x) + ",5339100],[" +
                std::to_string(x + 100) + ",5339100],[" + std::to_string(x + 100) + ",5339000],[" +
                std::to_string(x) + ",5339000]]]}}";
    }
    json += "]}";
    ASSERT_NO_FATAL_FAILURE(StartWithLayer(L"breaks.udf", json.c_str(), L"three.shp"));
    OpenMapLayers(
        [&](CMapLayersDlg* d)
        {
            CTestDriver::OnDialog(
                IDD_LEGEND_EDITOR,
                [](CWnd* e)
                {
                    auto* field = static_cast<CComboBox*>(e->GetDlgItem(IDC_LE_FIELD));
                    field->SelectString(-1, L"VAL");
                    e->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LE_FIELD, CBN_SELCHANGE),
                                   reinterpret_cast<LPARAM>(field->m_hWnd));
                    auto* method = static_cast<CComboBox*>(e->GetDlgItem(IDC_LE_METHOD));
                    ASSERT_GE(method->SelectString(-1, L"Natural Breaks"), 0);
                    e->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LE_METHOD, CBN_SELCHANGE),
                                   reinterpret_cast<LPARAM>(method->m_hWnd));
                    static_cast<CComboBox*>(e->GetDlgItem(IDC_LE_CLASSES))->SelectString(-1, L"3");
                    RoadPress(e, IDOK);
                });
            const int row = RoadVectorRow(d, L"three.shp");
            ASSERT_GE(row, 0);
            CRect cell;
            ASSERT_TRUE(d->m_List.GetSubItemRect(row, 4, LVIR_BOUNDS, cell));
            CTestDriver::Tap(&d->m_List, cell.CenterPoint());
            CTestDriver::DispatchPending();
        });
    ASSERT_TRUE(m_Layer->IsThemeEnabled());
    const auto* theme = dynamic_cast<const CTheme*>(&m_Layer->GetTheme());
    ASSERT_NE(theme, nullptr);
    ASSERT_EQ(theme->GetClassCount(), 3);
    for (uint32_t element = 1; element <= 3; ++element)
    {
        SCOPED_TRACE(element);
        const CBasemapElement* e = m_Layer->GetElement(element);
        ASSERT_NE(e, nullptr);
        const CThemeClass* c = theme->GetClass(static_cast<int>(element) - 1);
        ASSERT_NE(c, nullptr);
        EXPECT_LE(c->m_dLow, element);
        EXPECT_GE(c->m_dHigh, element);
        // Its class is the one that holds its value alone.
        EXPECT_TRUE(e->IsFilled());
        EXPECT_EQ(e->GetFillColor(), c->m_crColor);
    }
    EXPECT_GT(theme->GetClass(1)->m_dLow, 1.0) << "1 and 2 share a class";
    EXPECT_GT(theme->GetClass(2)->m_dLow, 2.0) << "2 and 3 share a class";
}

// A class colour set in the docked legend stays when the layer's theme is opened again and OK is
// pressed without a change; choosing another number of classes recomputes them with the ramp's
// colours.
TEST_F(BasemapRoad, LegendColoursStayWhenTheThemeIsReopenedAndConfirmed)
{
    if (!RoadHaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"legendkeep.udf"));
    OpenMapLayers(
        [&](CMapLayersDlg* d)
        {
            CTestDriver::OnDialog(
                IDD_LEGEND_EDITOR,
                [](CWnd* e)
                {
                    auto* field = static_cast<CComboBox*>(e->GetDlgItem(IDC_LE_FIELD));
                    field->SelectString(-1, L"VAL");
                    e->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LE_FIELD, CBN_SELCHANGE),
                                   reinterpret_cast<LPARAM>(field->m_hWnd));
                    static_cast<CComboBox*>(e->GetDlgItem(IDC_LE_CLASSES))->SelectString(-1, L"2");
                    RoadPress(e, IDOK);
                });
            const int row = RoadVectorRow(d, L"squares.shp");
            ASSERT_GE(row, 0);
            CRect cell;
            ASSERT_TRUE(d->m_List.GetSubItemRect(row, 4, LVIR_BOUNDS, cell));
            CTestDriver::Tap(&d->m_List, cell.CenterPoint());
            CTestDriver::DispatchPending();
        });
    auto* theme = dynamic_cast<CTheme*>(&m_Layer->GetTheme());
    ASSERT_NE(theme, nullptr);
    ASSERT_EQ(theme->GetClassCount(), 2);
    if (!app->m_ShowLegend)
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_SHOW_LEGEND, 0);
    CLegendWnd* legend = View()->m_Panel.m_pLegend;
    ASSERT_NE(legend, nullptr);

    // The first class's symbol tapped in the legend: a colour of the user's own.
    const COLORREF mine = RGB(0x12, 0x34, 0x56);
    const COLORREF second = theme->GetClass(1)->m_crColor;
    ASSERT_NE(theme->GetClass(0)->m_crColor, mine);
    const CLegendWnd::HitItem* row = nullptr;
    for (const CLegendWnd::HitItem& item : legend->GetHitItems())
        if (item.data == theme->GetClass(0))
            row = &item;
    ASSERT_NE(row, nullptr);
    CTestDriver::OnDialog(IDD_SELECT_COLOR,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CSelectColorDlg*>(w);
                              d->m_NewSample.SetColor(mine);
                              d->OnOK();
                          });
    CTestDriver::Tap(legend, CPoint(row->rect.left + 5, row->rect.CenterPoint().y));
    CTestDriver::DispatchPending();
    ASSERT_EQ(theme->GetClass(0)->m_crColor, mine);

    // The legend's title opens the Legend Editor on the layer's theme; OK at once.
    auto reopen = [&](const wchar_t* classes)
    {
        int opened = 0;
        CTestDriver::OnDialog(IDD_LEGEND_EDITOR,
                              [&](CWnd* e)
                              {
                                  ++opened;
                                  if (classes)
                                  {
                                      // Equal intervals: as many classes as asked for.
                                      auto* method = static_cast<CComboBox*>(e->GetDlgItem(IDC_LE_METHOD));
                                      ASSERT_GE(method->SelectString(-1, L"Equal Interval"), 0);
                                      e->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LE_METHOD, CBN_SELCHANGE),
                                                     reinterpret_cast<LPARAM>(method->m_hWnd));
                                      auto* combo = static_cast<CComboBox*>(e->GetDlgItem(IDC_LE_CLASSES));
                                      combo->SelectString(-1, classes);
                                  }
                                  RoadPress(e, IDOK);
                              });
        CTestDriver::Tap(legend, CPoint(20, 2));
        CTestDriver::DispatchPending();
        EXPECT_EQ(opened, 1);
    };
    reopen(nullptr);
    theme = dynamic_cast<CTheme*>(&m_Layer->GetTheme());
    ASSERT_EQ(theme->GetClassCount(), 2);
    EXPECT_EQ(theme->GetClass(0)->m_crColor, mine);
    EXPECT_EQ(theme->GetClass(1)->m_crColor, second);
    const CBasemapElement* first = m_Layer->GetElement(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetFillColor(), mine);

    // Three classes of equal intervals: computed anew, with the ramp's colours.
    reopen(L"3");
    theme = dynamic_cast<CTheme*>(&m_Layer->GetTheme());
    ASSERT_EQ(theme->GetClassCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(theme->GetClass(i)->m_crColor, mine) << i;
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// A theme whose bounds have more decimals than the dialogs show, imported on the legend into the
// configuration legendbytes.BMC; then the first class's colour alone changed in the legend's
// palette and the configuration written again by Map Layers' OK. The configuration written after
// is the one written before, line for line, but for that class's colour: no bound is rounded.
TEST_F(BasemapRoad, AClassColourChangedAloneKeepsTheConfigurationsNumbers)
{
    if (!RoadHaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"legendbytes.udf"));
    const CString bmc = app->m_DataFolder + L"legendbytes.BMC";
    std::filesystem::remove(HostPath(bmc));
    OpenMapLayers(
        [&](CMapLayersDlg* d)
        {
            CTestDriver::OnDialog(IDD_BASEMAP_OPTIONS_FILE,
                                  [](CWnd* o) { RoadChooseFile(o, IDC_BOF_SAVE_AS, L"legendbytes"); });
            CTestDriver::PressButton(d, IDC_ML_CONFIG);
            CTestDriver::OnDialog(
                IDD_LEGEND_EDITOR,
                [](CWnd* e)
                {
                    auto* field = static_cast<CComboBox*>(e->GetDlgItem(IDC_LE_FIELD));
                    field->SelectString(-1, L"VAL");
                    e->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LE_FIELD, CBN_SELCHANGE),
                                   reinterpret_cast<LPARAM>(field->m_hWnd));
                    static_cast<CComboBox*>(e->GetDlgItem(IDC_LE_CLASSES))->SelectString(-1, L"2");
                    RoadPress(e, IDOK);
                });
            const int row = RoadVectorRow(d, L"squares.shp");
            ASSERT_GE(row, 0);
            CRect cell;
            ASSERT_TRUE(d->m_List.GetSubItemRect(row, 4, LVIR_BOUNDS, cell));
            CTestDriver::Tap(&d->m_List, cell.CenterPoint());
            CTestDriver::DispatchPending();
        });
    ASSERT_EQ(app->m_BasemapConfigName.CompareNoCase(L"legendbytes.BMC"), 0);
    auto* theme = dynamic_cast<CTheme*>(&m_Layer->GetTheme());
    ASSERT_NE(theme, nullptr);
    if (!app->m_ShowLegend)
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_SHOW_LEGEND, 0);
    CLegendWnd* legend = View()->m_Panel.m_pLegend;
    ASSERT_NE(legend, nullptr);
    const auto classRow = [&](int index) -> const CLegendWnd::HitItem*
    {
        for (const CLegendWnd::HitItem& item : legend->GetHitItems())
            if (item.data == theme->GetClass(index))
                return &item;
        return nullptr;
    };

    std::ofstream(HostPath(app->m_DataFolder) + "/bytes.thm")
        << "[HEADER]\nTHM_VERSION=1\n\n[CLASSES]\nTHM_NUM_CLASSES=2\n"
           "THM_LOW_000=0.1234567\nTHM_HIGH_000=1.5000001\nTHM_STRING_000=\nTHM_COLOR_000=255\n"
           "THM_SIZE_000=1\n"
           "THM_STYLE_000=37\n"
           "THM_LOW_001=1.5000001\nTHM_HIGH_001=2.98765\nTHM_STRING_001=\nTHM_COLOR_001=16711680\n"
           "THM_SIZE_001=1\nTHM_STYLE_001=37\n";
    const CLegendWnd::HitItem* row = classRow(0);
    ASSERT_NE(row, nullptr);
    CTestDriver::OnText(L"Import Theme...",
                        [&](CWnd* menu)
                        {
                            CTestDriver::OnDialog(IDD_FILE_DIALOG,
                                                  [](CWnd* f)
                                                  {
                                                      CTestDriver::SetText(f, IDC_FILE_NAME, L"bytes.thm");
                                                      CTestDriver::PressButton(f, IDC_FILE_OK);
                                                  });
                            CTestDriver::TapMenuItem(menu, L"Import Theme...");
                        });
    CTestDriver::Tap(legend, CPoint(row->rect.left + 40, row->rect.CenterPoint().y));
    CTestDriver::DispatchPending();
    theme = dynamic_cast<CTheme*>(&m_Layer->GetTheme());
    ASSERT_NE(theme, nullptr);
    ASSERT_EQ(theme->GetClassCount(), 2);
    ASSERT_EQ(theme->GetClass(0)->m_dLow, 0.1234567);
    // Written once more as it stands, so that what is compared differs only by the colour.
    OpenMapLayers([](CMapLayersDlg*) {});

    // The file is UTF-16 text of ASCII characters: compared as its characters.
    const auto characters = [&]
    {
        std::ifstream in(HostPath(bmc), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
        return bytes;
    };
    const std::string before = characters();
    ASSERT_NE(before.find("THM_LOW_000=0.1234567"), std::string::npos) << before;

    const COLORREF mine = RGB(0x12, 0x34, 0x56);
    row = classRow(0);
    ASSERT_NE(row, nullptr);
    CTestDriver::OnDialog(IDD_SELECT_COLOR,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CSelectColorDlg*>(w);
                              d->m_NewSample.SetColor(mine);
                              d->OnOK();
                          });
    CTestDriver::Tap(legend, CPoint(row->rect.left + 5, row->rect.CenterPoint().y));
    CTestDriver::DispatchPending();
    ASSERT_EQ(theme->GetClass(0)->m_crColor, mine);
    OpenMapLayers([](CMapLayersDlg*) {});

    const std::string after = characters();
    std::istringstream a(before), b(after);
    std::string la, lb;
    int colourLines = 0;
    while (std::getline(a, la))
    {
        ASSERT_TRUE(static_cast<bool>(std::getline(b, lb))) << la;
        if (la == lb)
            continue;
        ++colourLines;
        EXPECT_EQ(la.rfind("THM_COLOR_000=", 0), 0u) << la << " / " << lb;
        EXPECT_EQ(lb.substr(0, lb.find_last_not_of('\r') + 1), "THM_COLOR_000=" + std::to_string(mine)) << lb;
    }
    EXPECT_FALSE(static_cast<bool>(std::getline(b, lb))) << lb;
    EXPECT_EQ(colourLines, 1);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// A script opens another project (whose configuration replaces the layers, and with them the
// squares' theme) while the legend's colour palette or its class menu is up: OK in the palette
// and Merge in the menu then change nothing and say that the layer is gone, and the sanitizer
// build sees no freed theme or class touched.
TEST_F(BasemapRoad, TheLegendsPaletteAndClassMenuAfterAScriptOpenedAnotherProject)
{
    if (!RoadHaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"legendheld.udf"));
    for (const wchar_t* name : {L"legendheld.BMC", L"legendother.BMC"})
        std::filesystem::remove(HostPath(app->m_DataFolder + name));
    // This project's configuration with the squares themed on VAL in two classes.
    OpenMapLayers(
        [&](CMapLayersDlg* d)
        {
            CTestDriver::OnDialog(IDD_BASEMAP_OPTIONS_FILE,
                                  [](CWnd* o) { RoadChooseFile(o, IDC_BOF_SAVE_AS, L"legendheld"); });
            CTestDriver::PressButton(d, IDC_ML_CONFIG);
            CTestDriver::OnDialog(
                IDD_LEGEND_EDITOR,
                [](CWnd* e)
                {
                    auto* field = static_cast<CComboBox*>(e->GetDlgItem(IDC_LE_FIELD));
                    field->SelectString(-1, L"VAL");
                    e->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LE_FIELD, CBN_SELCHANGE),
                                   reinterpret_cast<LPARAM>(field->m_hWnd));
                    static_cast<CComboBox*>(e->GetDlgItem(IDC_LE_CLASSES))->SelectString(-1, L"2");
                    RoadPress(e, IDOK);
                });
            const int row = RoadVectorRow(d, L"squares.shp");
            ASSERT_GE(row, 0);
            CRect cell;
            ASSERT_TRUE(d->m_List.GetSubItemRect(row, 4, LVIR_BOUNDS, cell));
            CTestDriver::Tap(&d->m_List, cell.CenterPoint());
            CTestDriver::DispatchPending();
        });
    ASSERT_EQ(app->m_BasemapConfigName.CompareNoCase(L"legendheld.BMC"), 0);
    if (!app->m_ShowLegend)
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_SHOW_LEGEND, 0);
    CViewPanel& panel = View()->m_Panel;
    ASSERT_TRUE(panel.m_bLegendShown);
    // The other project, with a configuration of its own.
    ASSERT_TRUE(NewProject(L"legendother.udf"));
    OpenMapLayers(
        [](CMapLayersDlg* d)
        {
            CTestDriver::OnDialog(IDD_BASEMAP_OPTIONS_FILE,
                                  [](CWnd* o) { RoadChooseFile(o, IDC_BOF_SAVE_AS, L"legendother"); });
            CTestDriver::PressButton(d, IDC_ML_CONFIG);
        });
    ASSERT_EQ(app->m_BasemapConfigName.CompareNoCase(L"legendother.BMC"), 0);
    const CString there = app->m_DataFolder + L"legendthere.bas",
                  back = app->m_DataFolder + L"legendback.bas";
    std::ofstream(HostPath(there), std::ios::binary) << "x = orva_udf_openproject(\"legendother.udf\")\n";
    std::ofstream(HostPath(back), std::ios::binary) << "x = orva_udf_openproject(\"legendheld.udf\")\n";

    for (const bool palette : {true, false})
    {
        SCOPED_TRACE(palette ? "palette" : "class menu");
        ASSERT_TRUE(ShellServices().runScript(back));
        ASSERT_EQ(app->m_BasemapConfigName.CompareNoCase(L"legendheld.BMC"), 0);
        CVectorLayer* layer = nullptr;
        for (CVectorLayer* l : CBasemap::GetApp()->GetLayers())
            if (l && l->m_FileName.CompareNoCase(L"squares.shp") == 0)
                layer = l;
        ASSERT_NE(layer, nullptr);
        auto* theme = dynamic_cast<CTheme*>(&layer->GetTheme());
        ASSERT_NE(theme, nullptr);
        ASSERT_TRUE(layer->IsThemeEnabled());
        ASSERT_EQ(theme->GetClassCount(), 2);
        // The legend shows the active layer's theme.
        panel.m_pLegend->SetLayer(layer);
        const CLegendWnd::HitItem* item = nullptr;
        for (const CLegendWnd::HitItem& hit : panel.m_pLegend->GetHitItems())
            if (hit.data == theme->GetClass(0))
                item = &hit;
        ASSERT_NE(item, nullptr);
        const CPoint tap(item->rect.left + (palette ? 5 : 40), item->rect.CenterPoint().y);
        m_Messages.clear();
        int opened = 0;
        if (palette)
            CTestDriver::OnDialog(IDD_SELECT_COLOR,
                                  [&](CWnd* w)
                                  {
                                      ++opened;
                                      EXPECT_TRUE(ShellServices().runScript(there));
                                      auto* d = static_cast<CSelectColorDlg*>(w);
                                      d->m_NewSample.SetColor(0x00FF00);
                                      d->OnOK();
                                  });
        else
            CTestDriver::OnText(L"Merge with next class",
                                [&](CWnd* menu)
                                {
                                    ++opened;
                                    EXPECT_TRUE(ShellServices().runScript(there));
                                    EXPECT_TRUE(CTestDriver::TapMenuItem(menu, L"Merge with next class"));
                                });
        CTestDriver::Tap(panel.m_pLegend, tap);
        CTestDriver::DispatchPending();
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(app->m_BasemapConfigName.CompareNoCase(L"legendother.BMC"), 0);
        std::string said;
        for (const std::wstring& m : m_Messages)
            said += DevicePath::WideToUtf8(m) + "|";
        // The project opened closes the program's open dialogs, the palette among them, which
        // then changes nothing; the menu returns its command, and the legend says that the layer
        // it was for is gone.
        if (!palette)
            EXPECT_NE(std::find(m_Messages.begin(), m_Messages.end(),
                                std::wstring(L"The layer is no longer on the map.")),
                      m_Messages.end())
                << said;
        // Nothing of the colour or the merge reached the layer of the project opened.
        for (CVectorLayer* l : CBasemap::GetApp()->GetLayers())
            if (auto* now = l ? dynamic_cast<CTheme*>(&l->GetTheme()) : nullptr)
                for (int i = 0; i < now->GetClassCount(); ++i)
                    EXPECT_NE(now->GetClass(i)->m_crColor, COLORREF(0x00FF00));
    }
}
