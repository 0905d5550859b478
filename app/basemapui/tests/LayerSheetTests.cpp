// The layer property sheet on a shapefile layer written by GDAL: what the pages show and enable,
// OK applying the Display, Zoom and Attributes pages and storing them in the layer information
// file, Cancel applying nothing, the Zone page unloading the layer when its units change, and the
// remembered tab.
#include "BasemapUiTestUtil.h"

#include "basemapui/CLayerPropertySheet.h"

#include "basemap/BasemapServices.h"
#include "foundation/CDistanceUnits.h"
#include "basemap/CVectorLayer.h"
#include "res/BasemapUiRes.h"

namespace
{
using namespace bmui;

void CloseSheet(CWnd* w, UINT command)
{
    auto* d = static_cast<CStackDialog*>(w);
    d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(command));
    CTestDriver::DispatchPending();
}

std::unique_ptr<CVectorLayer> LoadedLayer(const char* name)
{
    const std::wstring shp = Folder(name) + L"parcels.shp";
    EXPECT_TRUE(MakeShapefileFromCsv(shp, "x,y,OWNER,AREA\n1,1,a,2\n5,4,b,3\n"));
    auto layer = std::make_unique<CVectorLayer>();
    layer->SetFullPath(shp.c_str());
    bool cancelled = false;
    EXPECT_TRUE(layer->Load(cancelled));
    EXPECT_TRUE(layer->PrepareAttributeFields());
    return layer;
}

TEST(LayerSheet, OkAppliesThePagesAndCancelNothing)
{
    REQUIRE_OGR();
    TestMainWindow();
    AfxGetApp()->WriteProfileInt(L"Persist", L"BmOpPg", 2);
    auto layer = LoadedLayer("sheet1");
    layer->SetLineWidth(2);
    CTestDriver::OnDialog(
        IDD_LAYER_SHEET,
        [&](CWnd* w)
        {
            auto* d = static_cast<CLayerPropertySheet*>(w);
            EXPECT_EQ(d->m_Tabs.GetCurSel(), 2); // the remembered tab
            EXPECT_EQ(CTestDriver::GetText(&d->m_Info, IDC_LI_NAME), CString(L"parcels.shp"));
            EXPECT_EQ(CTestDriver::GetText(&d->m_Info, IDC_LI_LOADED), CString(L"Yes"));
            EXPECT_EQ(CTestDriver::GetText(&d->m_Info, IDC_LI_FEATURES), CString(L"2"));
            // A shapefile: overrides off, themes on.
            EXPECT_FALSE(d->m_Display.GetDlgItem(IDC_LD_COLOR_OVERRIDE)->IsWindowEnabled());
            EXPECT_TRUE(d->m_Display.GetDlgItem(IDC_LD_USE_THEMES)->IsWindowEnabled());
            EXPECT_FALSE(d->m_Display.GetDlgItem(IDC_LD_TEXT_SIZE)->IsWindowEnabled());
            EXPECT_EQ(d->m_Display.m_cbWidth.GetCurSel(), 1);
            CTestDriver::SaveSnapshot(w, SnapshotPath("layer_sheet_display.png").string().c_str());
            d->m_Display.m_cbWidth.SetCurSel(3);
            d->m_Display.CheckRadioButton(IDC_LD_FILL_NONE, IDC_LD_FILL_FORCE, IDC_LD_FILL_FORCE);
            // Zoom: a maximum width of 1234 m.
            d->m_Zoom.CheckDlgButton(IDC_LZ_MAX_ON, 1);
            CTestDriver::SetText(&d->m_Zoom, IDC_LZ_MAX, L"1234");
            // Attributes: the fields, label with AREA at the feature centre.
            EXPECT_EQ(CTestDriver::GetText(&d->m_Attributes, IDC_LA_COUNT), CString(L"4"));
            d->m_Attributes.m_cbLabel.SetCurSel(d->m_Attributes.m_cbLabel.FindStringExact(-1, L"AREA"));
            d->m_Attributes.CheckRadioButton(IDC_LA_CENTER, IDC_LA_FIRST_POINT, IDC_LA_CENTER); // ids 1372, 1373
            d->m_Attributes.CheckDlgButton(IDC_LA_LABEL_ON, 1);
            d->m_Tabs.SelectPage(4);
            CTestDriver::SaveSnapshot(w, SnapshotPath("layer_sheet_attributes.png").string().c_str());
            CloseSheet(w, IDOK);
        });
    {
        CLayerPropertySheet sheet(layer.get(), 7, &TestMainWindow());
        EXPECT_EQ(sheet.DoModal(), IDOK);
    }
    EXPECT_EQ(layer->m_LineWidth, 4);
    EXPECT_TRUE(layer->m_ForceFill);
    EXPECT_FALSE(layer->m_AllowFill);
    EXPECT_TRUE(layer->m_UseMaxZoom);
    EXPECT_DOUBLE_EQ(layer->m_MaxZoom, 1234.0);
    EXPECT_EQ(layer->m_LabelField, CString(L"AREA"));
    EXPECT_TRUE(layer->m_LabelCenter);
    EXPECT_TRUE(layer->m_ShowLabel);
    EXPECT_TRUE(layer->m_Loaded); // units unchanged: still loaded
    EXPECT_EQ(AfxGetApp()->GetProfileInt(L"Persist", L"BmOpPg", 0), 4u);

    // Stored in the layer information file: a fresh layer of the same file reads them.
    CVectorLayer again;
    again.SetFullPath(layer->GetFullPath());
    again.ReadLayerInfoSettings();
    EXPECT_EQ(again.m_LineWidth, 4);
    EXPECT_DOUBLE_EQ(again.m_MaxZoom, 1234.0);

    // Cancel applies nothing.
    CTestDriver::OnDialog(IDD_LAYER_SHEET,
                          [](CWnd* w)
                          {
                              auto* d = static_cast<CLayerPropertySheet*>(w);
                              d->m_Display.m_cbWidth.SetCurSel(0);
                              CloseSheet(w, IDCANCEL);
                          });
    {
        CLayerPropertySheet sheet(layer.get(), 7, &TestMainWindow());
        EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(layer->m_LineWidth, 4);
}

// The label font: "Default" leaves no size of the layer's own, a custom size is kept, and the
// layer information file keeps what was chosen.
TEST(LayerSheet, DefaultLabelFontDropsTheLayersSize)
{
    REQUIRE_OGR();
    TestMainWindow();
    auto layer = LoadedLayer("sheetfont");
    struct Case
    {
        int radio;
        const wchar_t* size;
        bool defaultFont;
        int expectedSize;
    };
    const Case cases[] = {{IDC_LD_LABEL_CUSTOM, L"20", false, 20}, {IDC_LD_LABEL_DEFAULT, L"20", true, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.radio);
        CTestDriver::OnDialog(
            IDD_LAYER_SHEET,
            [&](CWnd* w)
            {
                auto* d = static_cast<CLayerPropertySheet*>(w);
                d->m_Display.CheckRadioButton(IDC_LD_LABEL_DEFAULT, IDC_LD_LABEL_CUSTOM, c.radio);
                auto* size = static_cast<CComboBox*>(d->m_Display.GetDlgItem(IDC_LD_LABEL_SIZE));
                ASSERT_GE(size->SelectString(-1, c.size), 0);
                CloseSheet(w, IDOK);
            });
        {
            CLayerPropertySheet sheet(layer.get(), 7, &TestMainWindow());
            EXPECT_EQ(sheet.DoModal(), IDOK);
        }
        EXPECT_EQ(layer->m_DefaultLabelFont, c.defaultFont);
        EXPECT_EQ(layer->m_LabelFontSize, c.expectedSize);
        CVectorLayer again;
        again.SetFullPath(layer->GetFullPath());
        again.ReadLayerInfoSettings();
        EXPECT_EQ(again.m_DefaultLabelFont, c.defaultFont);
        EXPECT_EQ(again.m_LabelFontSize, c.expectedSize);
    }
}

TEST(LayerSheet, ZonePageUnloadsWhenTheUnitsChange)
{
    REQUIRE_OGR();
    TestMainWindow();
    auto layer = LoadedLayer("sheet2");
    CTestDriver::OnDialog(
        IDD_LAYER_SHEET,
        [](CWnd* w)
        {
            auto* d = static_cast<CLayerPropertySheet*>(w);
            CString unit;
            d->m_Zone.m_cbUnits.GetLBText(d->m_Zone.m_cbUnits.GetCurSel(), unit);
            EXPECT_EQ(unit, GetDistanceUnitName(7)); // no stored unit: the project's
            EXPECT_EQ(CTestDriver::GetText(&d->m_Zone, IDC_LZN_FACTOR), CString(L" 1"));
            d->m_Tabs.SelectPage(5);
            CTestDriver::SaveSnapshot(w, SnapshotPath("layer_sheet_zone.png").string().c_str());
            d->m_Zone.m_cbUnits.SetCurSel(d->m_Zone.m_cbUnits.FindStringExact(-1, GetDistanceUnitName(2)));
            CloseSheet(w, IDOK);
        });
    CLayerPropertySheet sheet(layer.get(), 7, &TestMainWindow());
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_FALSE(layer->m_Loaded); // the next load reads the new units
}
} // namespace

// A DXF drawing written by GDAL has no block attributes: loaded, its Attributes page lists no
// fields to label with instead of calling the layer "NOT LOADED"; unloaded, it says so.
TEST(LayerSheet, LoadedDrawingWithoutAttributesIsNotCalledNotLoaded)
{
    REQUIRE_OGR();
    TestMainWindow();
    const std::wstring folder = Folder("sheetdxf");
    const std::wstring shp = folder + L"pts.shp";
    ASSERT_TRUE(MakeShapefileFromCsv(shp, "x,y,NAME\n1,1,a\n5,4,b\n"));
    const fs::path dxfHost = Host(shp).parent_path() / "pts.dxf";
    int rc = -1;
    const std::string out =
        bmui::Run("ogr2ogr -f DXF '" + dxfHost.string() + "' '" + Host(shp).string() + "'", &rc);
    ASSERT_EQ(rc, 0) << out;
    CVectorLayer layer;
    layer.SetFullPath((folder + L"pts.dxf").c_str());
    bool cancelled = false;
    ASSERT_TRUE(layer.Load(cancelled));
    layer.PrepareAttributeFields();
    CString shown, count;
    int items = -1;
    auto look = [&](CWnd* w)
    {
        auto* d = static_cast<CLayerPropertySheet*>(w);
        items = d->m_Attributes.m_cbLabel.GetCount();
        shown = d->m_Attributes.m_cbLabel.GetCount() > 0
                    ? CTestDriver::GetText(&d->m_Attributes, IDC_LA_LABEL_WITH)
                    : CString();
        count = CTestDriver::GetText(&d->m_Attributes, IDC_LA_COUNT);
        CloseSheet(w, IDCANCEL);
    };
    CTestDriver::OnDialog(IDD_LAYER_SHEET, look);
    {
        CLayerPropertySheet sheet(&layer, 7, &TestMainWindow());
        sheet.DoModal();
    }
    EXPECT_NE(shown, CString(L"NOT LOADED"));
    EXPECT_EQ(items, 0);
    EXPECT_EQ(count, CString(L"0"));
    layer.Unload();
    CTestDriver::OnDialog(IDD_LAYER_SHEET, look);
    {
        CLayerPropertySheet sheet(&layer, 7, &TestMainWindow());
        sheet.DoModal();
    }
    EXPECT_EQ(shown, CString(L"NOT LOADED"));
}
