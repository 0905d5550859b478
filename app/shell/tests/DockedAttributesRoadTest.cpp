// The attribute list docked beside the map, through the program: it shows the record of the
// element selected now (on a layer that shows the full list at once; on a layer with pop-up
// labels once the label is touched, and never when the layer's Show Attributes is off), a value
// typed into it lands in that element's record (GDAL's ogrinfo reads the file back), and
// a layer whose table cannot be written (a DXF drawing, picked with "Select Active Layer from Map
// Object") gets a list that offers no editing, with its column titles in full.
#include "BasemapRoad.h"

#include "basemap/CBasemapFeatureDlg.h"
#include "basemapui/CActiveLayerDlg.h"
#include "mapcontrol/MapApp.h"
#include "res/ShellRes.h"

#include "ui/TestDriver.h"

#include <cstdio>
#include <fstream>
#include <initializer_list>

namespace
{
std::string DockedCommandOutput(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen((command + " 2>&1").c_str(), "r"))
    {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, p))
            out += buffer;
        ::pclose(p);
    }
    return out;
}

// The value of a field of each feature of a shapefile, in file order, as ogrinfo prints them.
std::vector<std::string> DockedFieldValues(const CString& shp, const std::string& field)
{
    std::vector<std::string> values;
    const std::string info = DockedCommandOutput("ogrinfo -ro -q -al '" + HostPath(shp) + "'");
    const std::string key = "  " + field + " (";
    for (size_t at = info.find(key); at != std::string::npos; at = info.find(key, at + 1))
    {
        const size_t eq = info.find(" = ", at), end = info.find('\n', at);
        values.push_back(info.substr(eq + 3, end - eq - 3));
    }
    return values;
}

// DXF text from alternating group codes and values.
std::string DockedDxf(std::initializer_list<std::string> lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

// A drawing with the block FENCE (a line from its base point 200 m east) placed at
// (601000, 5339200) with the attribute ID = "F-1".
std::string DockedFenceDrawing()
{
    return DockedDxf({"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1009", "0", "ENDSEC"}) +
           DockedDxf({"0",  "SECTION", "2",  "BLOCKS", "0",  "BLOCK",  "8",  "0", "2",  "FENCE",
                      "70", "2",       "10", "0",      "20", "0",      "30", "0", "0",  "LINE",
                      "8",  "0",       "10", "0",      "20", "0",      "30", "0", "11", "200",
                      "21", "0",       "31", "0",      "0",  "ATTDEF", "8",  "0", "10", "0",
                      "20", "0",       "30", "0",      "40", "2",      "1",  "",  "3",  "Fence?",
                      "2",  "ID",      "70", "0",      "0",  "ENDBLK", "8",  "0", "0",  "ENDSEC"}) +
           DockedDxf({"0", "SECTION", "2",     "ENTITIES", "0",      "INSERT", "8",       "0",       "66",
                      "1", "2",       "FENCE", "10",       "601000", "20",     "5339200", "30",      "0",
                      "0", "ATTRIB",  "8",     "0",        "10",     "601000", "20",      "5339200", "30",
                      "0", "40",      "2",     "1",        "F-1",    "2",      "ID",      "70",      "0",
                      "0", "SEQEND",  "8",     "0",        "0",      "ENDSEC", "0",       "EOF"});
}

class DockedAttributesRoad : public BasemapRoad
{
protected:
    // Active Layer Selection with the floating dialog off, and "Select Active Layer from Map
    // Object" as given.
    void DockAttributes(bool fromMap)
    {
        CTestDriver::OnDialog(IDD_ACTIVE_LAYER,
                              [fromMap](CWnd* w)
                              {
                                  auto* d = static_cast<CActiveLayerDlg*>(w);
                                  d->CheckDlgButton(IDC_AL_FLOATING, 0);
                                  d->CheckDlgButton(IDC_AL_FROM_MAP, fromMap ? 1 : 0);
                                  RoadPress(w, IDOK);
                              });
        m_Map->SendMessage(WM_COMMAND, 32842, 0);
        CTestDriver::DispatchPending();
        ASSERT_TRUE(app->m_DockedAttr);
    }
    CAttributeValueList* DockedList()
    {
        return dynamic_cast<CAttributeValueList*>(View()->m_Panel.GetDlgItem(IDC_PANEL_ATTRIBUTES));
    }
    // The value the list shows for a field, or "<none>".
    static std::wstring Shown(CAttributeValueList& list, const wchar_t* field)
    {
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetItemText(i, 0) == field)
            {
                CString value = list.GetItemText(i, 1);
                value.Trim();
                return value.GetString();
            }
        return L"<none>";
    }
    void TapAt(double x, double y)
    {
        ASSERT_NO_FATAL_FAILURE(DrawPassNow());
        CTestDriver::Tap(m_Map, m_Map->GetTransformer().WorldToDevice(x, y));
        CTestDriver::DispatchPending();
    }
    // Taps a place and then the information box the pick shows there. The box lasts until the
    // map is painted again (a pass that ends in between takes it away): the user taps it while
    // it is there.
    void TapAndTapItsBox(double x, double y)
    {
        CRect box;
        bool shown = false;
        for (int attempt = 0; attempt < 5 && !shown; ++attempt)
        {
            ASSERT_NO_FATAL_FAILURE(DrawPassNow());
            // A second tap on the same place would pick the next element there: a tap on an
            // empty place comes first.
            if (attempt > 0)
                CTestDriver::Tap(m_Map, m_Map->GetTransformer().WorldToDevice(600975.0, 5339050.0));
            CTestDriver::Tap(m_Map, m_Map->GetTransformer().WorldToDevice(x, y));
            m_Map->UpdateWindow();
            shown = GetMapApp().m_pBasemap->GetLabelRect(box);
        }
        ASSERT_TRUE(shown) << "no information box";
        CTestDriver::Tap(m_Map, box.CenterPoint());
        CTestDriver::DispatchPending();
    }
};
} // namespace

TEST_F(DockedAttributesRoad, AValueTypedInTheListLandsInTheRecordOfTheSelectedElement)
{
    if (!RoadHaveTool("ogr2ogr") || !RoadHaveTool("ogrinfo"))
        GTEST_SKIP() << "GDAL's ogr2ogr and ogrinfo are not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"docked.udf"));
    // "Show full attribute list" on the layer's Attributes page: the list follows each pick.
    m_Layer->m_ShowPopup = false;
    m_Layer->m_ShowAttr = true;
    m_Map->SendMessage(WM_COMMAND, 32850, 0); // Basemap Feature mode
    ASSERT_NO_FATAL_FAILURE(DockAttributes(false));
    ASSERT_NO_FATAL_FAILURE(ShowBox(CBoundingBox(600950.0, 601250.0, 5338950.0, 5339150.0)));
    CAttributeValueList* list = DockedList();
    ASSERT_NE(list, nullptr);

    // The west square, then the east one: the list follows.
    ASSERT_NO_FATAL_FAILURE(TapAt(601050.0, 5339050.0));
    ASSERT_NE(m_Basemap->m_SelElement, nullptr);
    EXPECT_TRUE(list->IsWindowVisible());
    EXPECT_EQ(Shown(*list, L"NAME"), L"west");
    ASSERT_NO_FATAL_FAILURE(TapAt(601150.0, 5339050.0));
    ASSERT_NE(m_Basemap->m_SelElement, nullptr);
    ASSERT_EQ(m_Basemap->m_SelElement->GetNumber(), 2u);
    EXPECT_TRUE(list->IsWindowVisible());
    EXPECT_EQ(Shown(*list, L"NAME"), L"east");
    EXPECT_EQ(Shown(*list, L"VAL"), L"2");
    RoadSnapshot(app->GetMainFrame(), "docked_attributes_east.png");

    // VAL typed over with 5 and the write confirmed.
    int valRow = -1;
    for (int i = 0; i < list->GetItemCount(); ++i)
        if (list->GetItemText(i, 0) == L"VAL")
            valRow = i;
    ASSERT_GE(valRow, 0);
    const bool askedBefore = CAttributeValueList::s_AskBeforeWriting;
    CAttributeValueList::s_AskBeforeWriting = true;
    m_YesTo.push_back(L"modify the basemap file");
    list->SetFocus();
    CEdit* edit = list->EditLabel(valRow);
    ASSERT_NE(edit, nullptr);
    edit->SetFocus();
    edit->SetSel(0, -1);
    CTestDriver::Type(L"5");
    CTestDriver::Key(VK_RETURN, edit);
    CTestDriver::DispatchPending();
    CAttributeValueList::s_AskBeforeWriting = askedBefore;
    EXPECT_TRUE(RoadToldOf(m_Messages, L"modify the basemap file squares.DBF?"));
    EXPECT_EQ(DockedFieldValues(app->m_DataFolder + L"squares.shp", "VAL"),
              (std::vector<std::string>{"1", "5"}));
    EXPECT_EQ(DockedFieldValues(app->m_DataFolder + L"squares.shp", "NAME"),
              (std::vector<std::string>{"west", "east"}));

    // A tap where nothing lies selects nothing: the list empties and leaves the map its room.
    ASSERT_NO_FATAL_FAILURE(TapAt(601150.0, 5341000.0));
    EXPECT_EQ(m_Basemap->m_SelElement, nullptr);
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_FALSE(list->IsWindowVisible());
}

// The docked list follows the choice of the layer's Attributes page: with "Popup label" and
// "Show all attributes when label touched" it shows the record once the label is touched, not at
// the pick; with the pop-up label alone (Show Attributes off) it never shows.
TEST_F(DockedAttributesRoad, TheDockedListFollowsTheLayersPopupChoice)
{
    if (!RoadHaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"dockedpopup.udf"));
    m_Map->SendMessage(WM_COMMAND, 32850, 0); // Basemap Feature mode
    ASSERT_NO_FATAL_FAILURE(DockAttributes(false));
    ASSERT_NO_FATAL_FAILURE(ShowBox(CBoundingBox(600950.0, 601250.0, 5338950.0, 5339150.0)));
    CAttributeValueList* list = DockedList();
    ASSERT_NE(list, nullptr);
    for (const bool showAll : {true, false})
    {
        SCOPED_TRACE(showAll ? "pop-up label, all attributes when touched" : "pop-up label only");
        m_Layer->m_ShowPopup = true;
        m_Layer->m_ShowAttr = showAll;
        // An empty place first, so that the next tap picks the square anew; the box lasts until
        // the map is painted again, so the pick is tried until its box shows.
        CRect box;
        bool shown = false;
        for (int attempt = 0; attempt < 5 && !shown; ++attempt)
        {
            ASSERT_NO_FATAL_FAILURE(TapAt(601150.0, 5341000.0));
            ASSERT_NO_FATAL_FAILURE(DrawPassNow());
            CTestDriver::Tap(m_Map, m_Map->GetTransformer().WorldToDevice(601050.0, 5339050.0));
            m_Map->UpdateWindow();
            shown = GetMapApp().m_pBasemap->GetLabelRect(box);
        }
        ASSERT_TRUE(shown) << "no information box";
        ASSERT_NE(m_Basemap->m_SelElement, nullptr);
        EXPECT_FALSE(list->IsWindowVisible()) << "the list showed before the label was touched";
        EXPECT_FALSE(m_Basemap->IsAttributePanelAvailable());
        CTestDriver::Tap(m_Map, box.CenterPoint());
        CTestDriver::DispatchPending();
        EXPECT_EQ(list->IsWindowVisible() != FALSE, showAll);
        EXPECT_EQ(m_Basemap->IsAttributePanelAvailable(), showAll);
        if (showAll)
            EXPECT_EQ(Shown(*list, L"NAME"), L"west");
    }
    RoadSnapshot(app->GetMainFrame(), "docked_attributes_popup_only.png");
}

TEST_F(DockedAttributesRoad, ADrawingPickedFromTheMapGetsAListThatOffersNoEditing)
{
    if (!RoadHaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"dockeddxf.udf"));
    // A drawing 100 m north of the squares, added as a second layer: a fence block (a line 200 m
    // long) placed once, with its attribute ID.
    std::ofstream(HostPath(app->m_DataFolder + L"fence.dxf")) << DockedFenceDrawing();
    OpenMapLayers([](CMapLayersDlg* d) { RoadChooseFile(d, IDC_ML_ADD, L"fence.dxf"); });
    ASSERT_EQ(m_Basemap->GetLayers().size(), 2u);
    m_Map->SendMessage(WM_COMMAND, 32850, 0);
    ASSERT_NO_FATAL_FAILURE(ShowBox(CBoundingBox(600900.0, 601300.0, 5338900.0, 5339300.0)));
    // The squares first, with their list, which can be written.
    m_Basemap->SetActiveLayer(m_Layer, false);
    ASSERT_NO_FATAL_FAILURE(DockAttributes(true));
    CAttributeValueList* list = DockedList();
    ASSERT_NE(list, nullptr);
    ASSERT_NO_FATAL_FAILURE(TapAndTapItsBox(601050.0, 5339050.0));
    ASSERT_EQ(m_Basemap->GetActiveLayer(), m_Layer);
    EXPECT_EQ(Shown(*list, L"NAME"), L"west");
    EXPECT_NE(list->GetStyle() & LVS_EDITLABELS, 0u);

    // Then the line of the drawing: its box, tapped, makes the drawing the active layer.
    ASSERT_NO_FATAL_FAILURE(DockAttributes(true));
    ASSERT_NO_FATAL_FAILURE(TapAndTapItsBox(601000.0, 5339200.0));
    ASSERT_NE(m_Basemap->GetActiveLayer(), m_Layer) << "the tap did not pick the drawing's line";
    EXPECT_EQ(Shown(*list, L"ID"), L"F-1");
    EXPECT_EQ(list->GetStyle() & LVS_EDITLABELS, 0u) << "the drawing's list offers editing";
    list->SetFocus();
    EXPECT_EQ(list->EditLabel(0), nullptr);
    // Each column is as wide as its title at least.
    CClientDC dc(list);
    CFont* old = dc.SelectObject(list->GetFont());
    EXPECT_GE(list->GetColumnWidth(0), dc.GetTextExtent(CString(L"Name")).cx);
    EXPECT_GE(list->GetColumnWidth(1), dc.GetTextExtent(CString(L"Value")).cx);
    dc.SelectObject(old);
    RoadSnapshot(app->GetMainFrame(), "docked_attributes_drawing.png");
    EXPECT_FALSE(RoadToldOf(m_Messages, L"Attribute update to attribute file failed"));
}
