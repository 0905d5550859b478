// Basemap Feature Attributes through the program: the squares themed on VAL in two classes, the
// west square tapped in the Basemap Feature mode, and its VAL typed over in the floating
// attribute dialog. The square takes the class of its new value at once, on the map too.
#include "BasemapRoad.h"

#include "basemap/CBasemapFeatureDlg.h"
#include "basemapui/CLayerPropertySheet.h"
#include "basemapui/CTheme.h"

#include "ui/TestDriver.h"

TEST_F(BasemapRoad, AnEditedThemeValueRecoloursTheElementAtOnce)
{
    if (!RoadHaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"attrtheme.udf"));
    // The theme column's tap turns the theme on and opens the Legend Editor: VAL in 2 classes.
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
    ASSERT_TRUE(m_Layer->IsThemeEnabled());
    // Layer Properties' Attributes page: selected features show their full attribute list.
    OpenMapLayers(
        [&](CMapLayersDlg* d)
        {
            CTestDriver::OnDialog(IDD_LAYER_SHEET,
                                  [](CWnd* w)
                                  {
                                      auto* sheet = static_cast<CLayerPropertySheet*>(w);
                                      sheet->m_Tabs.SelectPage(4);
                                      CTestDriver::PressButton(&sheet->m_Attributes, IDC_LA_FULL_LIST);
                                      RoadPress(w, IDOK);
                                  });
            TapOnSquares(d, IDC_ML_PROPERTIES);
        });
    ASSERT_TRUE(m_Layer->m_ShowAttr);
    const auto fill = [&](uint32_t element)
    {
        const CBasemapElement* e = m_Layer->GetElement(element);
        return e && e->IsFilled() ? e->GetFillColor() : CLR_INVALID;
    };
    const COLORREF west = fill(1), east = fill(2);
    ASSERT_NE(west, CLR_INVALID);
    ASSERT_NE(west, east) << "the two values are in one class";

    // The Basemap Feature mode; a tap inside the west square shows its record.
    app->m_DockedAttr = false;
    ASSERT_NO_FATAL_FAILURE(ShowBox(CBoundingBox(600950.0, 601250.0, 5338950.0, 5339150.0)));
    m_Map->SendMessage(WM_COMMAND, 32850, 0);
    ASSERT_NO_FATAL_FAILURE(DrawPassNow());
    CTestDriver::Tap(m_Map, m_Map->GetTransformer().WorldToDevice(601030.0, 5339030.0));
    CTestDriver::DispatchPending();
    ASSERT_NE(m_Basemap->m_SelElement, nullptr);
    ASSERT_EQ(m_Basemap->m_SelElement->GetNumber(), 1u);
    CBasemapFeatureDlg& dlg = *m_Basemap->m_FeatureDlg;
    ASSERT_TRUE(dlg.Exists()) << "the attribute dialog did not open";
    CAttributeValueList& list = dlg.m_List;
    int valRow = -1;
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (list.GetItemText(i, 0) == L"VAL")
            valRow = i;
    ASSERT_GE(valRow, 0);

    // VAL typed over with 2, and the write confirmed (the question keeps its box ticked).
    const bool askedBefore = CAttributeValueList::s_AskBeforeWriting;
    CAttributeValueList::s_AskBeforeWriting = true;
    m_YesTo.push_back(L"modify the basemap file");
    list.SetFocus();
    CEdit* edit = list.EditLabel(valRow);
    ASSERT_NE(edit, nullptr);
    edit->SetFocus();
    edit->SetSel(0, -1);
    CTestDriver::Type(L"2");
    CTestDriver::Key(VK_RETURN, edit);
    CTestDriver::DispatchPending();
    const bool askedAfter = CAttributeValueList::s_AskBeforeWriting;
    CAttributeValueList::s_AskBeforeWriting = askedBefore;
    EXPECT_TRUE(RoadToldOf(m_Messages, L"modify the basemap file squares.DBF?"));
    EXPECT_FALSE(askedAfter) << "the box was not ticked at first";
    EXPECT_EQ(fill(1), east) << "the west square keeps the colour of its old value";

    // The map shows it without a reload.
    const CPoint inside = m_Map->GetTransformer().WorldToDevice(601050.0, 5339050.0);
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            m_Map->UpdateWindow();
            return CTestDriver::GetPixel(m_Map, inside) == east;
        },
        std::chrono::seconds(20)))
        << "the map still shows the old colour";
    RoadSnapshot(app->GetMainFrame(), "attribute_edit_reclassed.png");
}
