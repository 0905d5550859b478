// Edit > Find Feature through the program: which basemap layers it offers to search. Only the
// shown, loaded layers with an attribute table are searched with the logged data.
#include "BasemapRoad.h"

#include "logging/CFindDlg.h"
#include "res/LoggingRes.h"

// The squares shown and a fence hidden in Map Layers: Find lists the squares and not the fence;
// shown again, the fence is listed too.
TEST_F(BasemapRoad, FindOffersTheShownLayersOnly)
{
    if (!RoadHaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"findlayers.udf"));
    ASSERT_TRUE(MakeShapefile(app->m_DataFolder + L"fence.shp",
                              R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":)"
                              R"({"NAME":"fence"},"geometry":{"type":"LineString","coordinates":)"
                              R"([[601000,5339150],[601200,5339150]]}}]})"));
    // Added, then its display box cleared.
    OpenMapLayers(
        [](CMapLayersDlg* d)
        {
            RoadChooseFile(d, IDC_ML_ADD, L"fence.shp");
            d->TapCell(RoadVectorRow(d, L"fence.shp"), 0, 4);
        });
    auto offered = [&]
    {
        std::vector<std::wstring> names;
        CTestDriver::OnDialog(IDD_FIND,
                              [&](CWnd* w)
                              {
                                  auto* features = static_cast<CComboBox*>(w->GetDlgItem(IDC_FIND_FEATURE));
                                  for (int i = 0; i < features->GetCount(); ++i)
                                  {
                                      CString text;
                                      features->GetLBText(i, text);
                                      names.push_back(text.GetString());
                                  }
                                  static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                              });
        View()->SendMessage(WM_COMMAND, ID_FIND_FEATURE, 0);
        return names;
    };
    auto has = [](const std::vector<std::wstring>& names, const wchar_t* name)
    { return std::find(names.begin(), names.end(), std::wstring(name)) != names.end(); };
    const std::vector<std::wstring> hidden = offered();
    EXPECT_TRUE(has(hidden, L"squares.shp"));
    EXPECT_FALSE(has(hidden, L"fence.shp")) << "a hidden layer is offered";

    OpenMapLayers([](CMapLayersDlg* d) { d->TapCell(RoadVectorRow(d, L"fence.shp"), 0, 4); });
    const std::vector<std::wstring> shown = offered();
    EXPECT_TRUE(has(shown, L"squares.shp"));
    EXPECT_TRUE(has(shown, L"fence.shp"));
}
