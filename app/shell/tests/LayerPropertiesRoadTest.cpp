// Layer Properties through the program, opened from Map Layers on a shapefile layer: the Display
// tab after a symbol pick, the Zone tab's warning, and the layer information file that OK writes
// (or the user told when it cannot be written).
#include "BasemapRoad.h"

#include "basemap/CLayerInfoFile.h"
#include "basemapui/CLayerPropertySheet.h"
#include "basemapui/CSelectSymbolDlg.h"
#include "res/BasemapRes.h"
#include "res/OrvaResources.h"

#include "core/Library.h"

namespace
{
class LayerPropertiesRoad : public BasemapRoad
{
protected:
    void TearDown() override
    {
        BasemapRoad::TearDown();
        AfxSetLibraryFolders({});
    }
    // Opens Layer Properties on the squares from Map Layers, lets the step work in the sheet and
    // closes it with OK.
    void OnProperties(const std::function<void(CLayerPropertySheet*)>& step)
    {
        bool shown = false;
        OpenMapLayers(
            [&](CMapLayersDlg* d)
            {
                CTestDriver::OnDialog(IDD_LAYER_SHEET,
                                      [&](CWnd* s)
                                      {
                                          shown = true;
                                          step(static_cast<CLayerPropertySheet*>(s));
                                          RoadPress(s, IDOK);
                                      });
                TapOnSquares(d, IDC_ML_PROPERTIES);
            });
        EXPECT_TRUE(shown) << "Layer Properties did not open";
    }
    CString InfoPath() const { return BuildLayerInfoPath(m_Layer->GetFullPath(), 0); }
};

CString ComboText(CWnd* page, int id)
{
    auto* combo = static_cast<CComboBox*>(page->GetDlgItem(id));
    CString text;
    if (combo && combo->GetCurSel() >= 0)
        combo->GetLBText(combo->GetCurSel(), text);
    return text;
}
} // namespace

// A symbol picked on the Display tab gives the layer that symbol at size 0, which the Size box
// shows at once as "2" (its first item); the Zone tab of a layer without a zone in a UTM project
// warns with the exclamation icon beside the text; OK stores the pick in the layer information
// file.
TEST_F(LayerPropertiesRoad, SymbolPickShowsItsSizeAndTheZoneWarningHasItsIcon)
{
    if (!RoadHaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    AfxSetLibraryFolders({ORVA_SYMBOLS_DIR});
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"props.udf"));
    CString sizeBefore, sizeAfter;
    HICON warning = nullptr;
    bool warningShown = false;
    COLORREF iconCentre = 0;
    bool colourLabel = false;
    OnProperties(
        [&](CLayerPropertySheet* sheet)
        {
            CTestDriver::TapTab(&sheet->m_Tabs, 2);
            CLayerDisplayPage& display = sheet->m_Display;
            // A shapefile layer with themes off: the symbol button is there to tap.
            if (display.IsDlgButtonChecked(IDC_LD_USE_THEMES))
                CTestDriver::PressButton(&display, IDC_LD_USE_THEMES);
            for (CWnd* child = display.GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
            {
                CString text;
                child->GetWindowText(text);
                if (child->GetDlgCtrlID() != IDC_LD_COLOR && text == L"Color")
                    colourLabel = child->IsWindowVisible() != FALSE;
            }
            sizeBefore = ComboText(&display, IDC_LD_SIZE);
            CTestDriver::OnDialog(IDD_SELECT_SYMBOL,
                                  [](CWnd* w)
                                  {
                                      auto* d = static_cast<CSelectSymbolDlg*>(w);
                                      CRect item;
                                      ASSERT_TRUE(d->m_List.GetItemRect(2, &item, LVIR_BOUNDS));
                                      CTestDriver::Tap(&d->m_List, item.CenterPoint());
                                      RoadPress(w, IDOK);
                                  });
            CTestDriver::PressButton(&display, IDC_LD_SYMBOL);
            sizeAfter = ComboText(&display, IDC_LD_SIZE);
            RoadSnapshot(sheet, "layer_properties_symbol_picked.png");

            CTestDriver::TapTab(&sheet->m_Tabs, 5);
            CLayerZonePage& zone = sheet->m_Zone;
            CWnd* icon = zone.GetDlgItem(IDC_LZN_WARN_ICON);
            ASSERT_NE(icon, nullptr);
            warningShown = icon->IsWindowVisible() && zone.GetDlgItem(IDC_LZN_WARNING)->IsWindowVisible();
            warning = reinterpret_cast<HICON>(icon->SendMessage(STM_GETICON));
            icon->UpdateWindow();
            // The exclamation icon is a yellow triangle: yellow in its middle, eight pixels down.
            iconCentre = CTestDriver::GetPixel(icon, CPoint(8, 10));
            RoadSnapshot(sheet, "layer_properties_zone_warning.png");
        });
    EXPECT_TRUE(colourLabel) << "the colour button has no caption beside it";
    EXPECT_EQ(sizeBefore, CString(L"6")) << "a new layer's symbol size";
    EXPECT_EQ(sizeAfter, CString(L"2"));
    EXPECT_EQ(m_Layer->m_SymbolStyle, 2);
    EXPECT_EQ(m_Layer->m_SymbolSize, 0);
    EXPECT_TRUE(warningShown);
    EXPECT_NE(warning, nullptr);
    EXPECT_EQ(warning, OrvaLoadIcon(IDI_MSG_EXCLAMATION));
    EXPECT_EQ(iconCentre, RGB(250, 200, 0));

    // The layer information file holds the pick: words 10 and 11 of the display field.
    CLayerInfoFile info(m_Layer->GetFullPath(), true);
    unsigned char bytes[13 * 4] = {};
    uint32_t size = sizeof bytes;
    ASSERT_TRUE(info.ReadBlock(BLI_DISPLAY, bytes, size));
    ASSERT_EQ(size, sizeof bytes);
    EXPECT_EQ(bytes[40], 2);
    EXPECT_EQ(bytes[44], 0);
    EXPECT_FALSE(RoadToldOf(m_Messages, L"could not be saved"));
}

// A layer information file that cannot be written (a folder stands in its place): OK on Layer
// Properties tells the user once, naming the file.
TEST_F(LayerPropertiesRoad, SettingsThatCannotBeSavedAreTold)
{
    if (!RoadHaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"propsfail.udf"));
    const std::filesystem::path blocked = HostPath(InfoPath());
    ASSERT_FALSE(blocked.empty());
    std::filesystem::remove_all(blocked);
    std::filesystem::create_directories(blocked / "inside");
    m_Messages.clear();
    OnProperties(
        [](CLayerPropertySheet* sheet)
        {
            // Area fill "Force": a change the file would have to keep.
            CTestDriver::TapTab(&sheet->m_Tabs, 2);
            if (sheet->m_Display.IsDlgButtonChecked(IDC_LD_USE_THEMES))
                CTestDriver::PressButton(&sheet->m_Display, IDC_LD_USE_THEMES);
            CTestDriver::PressButton(&sheet->m_Display, IDC_LD_FILL_FORCE);
        });
    int told = 0;
    for (const std::wstring& m : m_Messages)
    {
        CString text(m.c_str());
        text.MakeLower();
        told +=
            text.Find(L"the layer settings could not be saved in") >= 0 && text.Find(L"squares_shp.bli") >= 0;
    }
    EXPECT_EQ(told, 1) << "the user was not told, or told more than once";
    EXPECT_TRUE(m_Layer->m_ForceFill) << "the settings still apply to the layer";
    std::filesystem::remove_all(blocked);
}

// A layer information file that records no linear units (one written by another program): the
// Zone tab shows the basemap's default units, set on the Database tab of Basemap Properties, and
// OK stores that unit for the layer.
TEST_F(LayerPropertiesRoad, ALayerWithoutUnitsTakesTheBasemapDefaultUnits)
{
    if (!RoadHaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"propsunits.udf"));
    // The basemap's default unit is a stored setting: the cases after this one in the same
    // process start with metres again, however this one ends.
    // So is the squares' layer information file, which keeps the unit it was given: it leaves
    // without one, and the next load gives it the default again.
    struct RestoreUnits
    {
        CBasemap* basemap;
        CString layerPath;
        ~RestoreUnits()
        {
            basemap->m_DefaultUnits = 7;
            basemap->WriteSettings();
            CLayerInfoFile info(layerPath, false);
            info.DeleteField(BLI_LINEAR_UNITS);
            [[maybe_unused]] const bool closed = info.Close();
        }
    } restore{m_Basemap, m_Layer->GetFullPath()};
    OnBasemapProperties(
        [](CAllLayersSheet* sheet)
        {
            ASSERT_NE(sheet->m_pDbPage, nullptr);
            CTestDriver::TapTab(&sheet->m_Tabs, 1);
            auto* units = static_cast<CComboBox*>(sheet->m_pDbPage->GetDlgItem(IDC_BLI_UNITS));
            ASSERT_NE(units, nullptr);
            units->SetCurSel(units->FindStringExact(-1, L"Feet(US)"));
        });
    ASSERT_EQ(m_Basemap->m_DefaultUnits, 2);
    {
        CLayerInfoFile info(m_Layer->GetFullPath(), false);
        info.DeleteField(BLI_LINEAR_UNITS);
        ASSERT_TRUE(info.Close());
    }
    {
        CLayerInfoFile info(m_Layer->GetFullPath(), true);
        int32_t none = -1;
        ASSERT_FALSE(info.GetLinearUnits(none)) << "the units are still recorded";
    }
    CString shown;
    OnProperties(
        [&shown](CLayerPropertySheet* sheet)
        {
            CTestDriver::TapTab(&sheet->m_Tabs, 5);
            shown = ComboText(&sheet->m_Zone, IDC_LZN_UNITS);
        });
    EXPECT_EQ(shown.Str(), std::wstring(L"Feet(US)"));
    CLayerInfoFile info(m_Layer->GetFullPath(), true);
    int32_t units = -1;
    ASSERT_TRUE(info.GetLinearUnits(units));
    EXPECT_EQ(units, 2);
}
