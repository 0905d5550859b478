// Edit > Find Feature in the program: logged features and the records of a shapefile layer of the
// basemap (written by ogr2ogr) are searched; Go To zooms the view's map to a feature or a record
// and selects the record in its layer; View pages through the results in Record Info; Logged Data
// Info, opened from the results, reaches the Attributes form (Edit/View) and the map (Go To).
// Grid positions of the logged points are PROJ's cs2cs figures (WGS 84 to UTM zone 33).
#include "TestPaths.h"
#include "ShellTestUtil.h"

#include "attributes/AttributeForm.h"
#include "attributes/AttributesDlg.h"
#include "attributes/FoundRecordDlg.h"
#include "foundation/MessageDialogs.h"
#include "res/FoundationRes.h"
#include "basemap/CBasemap.h"
#include "basemap/CVectorLayer.h"
#include "geometry/CPolyline.h"
#include "logging/CFindDlg.h"
#include "logging/CLoggedDataDlgs.h"
#include "maptools/AreaToolDialogs.h"
#include "res/MapToolsRes.h"
#include "mapcontrol/CMapControl.h"
#include "project/CFeatureType.h"
#include "project/COrvaFieldDoc.h"
#include "res/AttributesRes.h"
#include "res/LoggingRes.h"
#include "shell/CMainSettingsDlg.h"

#include <cmath>
#include <fstream>

namespace
{
constexpr double kRad = 3.14159265358979323846 / 180.0;

// The hydrant's two points (degrees) and their grid positions by cs2cs
// (+proj=longlat +datum=WGS84 +to +proj=utm +zone=33 +datum=WGS84).
constexpr double kLon1 = 16.37, kLat1 = 48.20, kE1 = 601799.1458, kN1 = 5339437.1538;
constexpr double kLon2 = 16.372, kLat2 = 48.201, kE2 = 601945.7701, kN2 = 5339550.9514;

struct GridBox
{
    double minE, maxE, minN, maxN;
};

// The parcels in zone 33 metres as written to the GeoJSON, record by record.
const char* const kParcels = R"({"type": "FeatureCollection", "features": [
{"type": "Feature", "properties": {"NAME": "Old Mill", "HEIGHT": 12.5},
 "geometry": {"type": "Polygon", "coordinates": [[[601000, 5339000], [601100, 5339000], [601100, 5339060], [601000, 5339060], [601000, 5339000]]]}},
{"type": "Feature", "properties": {"NAME": "Mill Pond", "HEIGHT": 3},
 "geometry": {"type": "Polygon", "coordinates": [[[601300, 5339200], [601380, 5339200], [601380, 5339250], [601300, 5339250], [601300, 5339200]]]}},
{"type": "Feature", "properties": {"NAME": "School", "HEIGHT": 20},
 "geometry": {"type": "Polygon", "coordinates": [[[602000, 5340000], [602100, 5340000], [602100, 5340100], [602000, 5340100], [602000, 5340000]]]}}
]})";
constexpr GridBox kMillPond{601300, 601380, 5339200, 5339250};

const char* const kOther = R"({"type": "FeatureCollection", "features": [
{"type": "Feature", "properties": {"NAME": "Field"},
 "geometry": {"type": "Polygon", "coordinates": [[[600000, 5338000], [600200, 5338000], [600200, 5338200], [600000, 5338000]]]}}
]})";

std::string NarrowText(const CString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i)
        out += text[i] < 128 ? static_cast<char>(text[i]) : '?';
    return out;
}

// Taps a row of a report list as the user selects it.
void TapRow(CListCtrl& list, int row)
{
    CRect rc;
    ASSERT_TRUE(list.GetItemRect(row, &rc, LVIR_BOUNDS));
    CTestDriver::Tap(&list, CPoint(20, rc.CenterPoint().y));
    CTestDriver::DispatchPending();
}

// The rows of a two-column list; values are compared without the padding of their dBASE field.
std::vector<std::wstring> Rows(CListCtrl& list)
{
    std::vector<std::wstring> rows;
    for (int i = 0; i < list.GetItemCount(); ++i)
    {
        CString value = list.GetItemText(i, 1);
        value.TrimRight();
        rows.push_back((list.GetItemText(i, 0) + L"|" + value).GetString());
    }
    return rows;
}

CString Caption(CWnd* w)
{
    CString text;
    w->GetWindowText(text);
    return text;
}

class FindInProgram : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (std::system("command -v ogr2ogr > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
        // No message is expected on this road; one that comes is answered and reported.
        CTestDriver::OnDialog(
            IDD_MESSAGEBOX,
            [this](CWnd* w)
            {
                if (auto* box = dynamic_cast<CMessageBoxDlg*>(w))
                    messages += CString(box->m_strText) + L"\n";
                EndModal(w, IDOK);
            },
            -1);
        // No receiver is attached: the program is not to look for one.
        app->WriteProfileInt(L"Persist", L"NoGps", 1);
        StartFrame();
        ASSERT_TRUE(NewProject(L"find.udf"));
        ASSERT_TRUE(app->m_NoGps);
        {
            CMainSettingsDlg dlg(app->GetMainFrame());
            ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 33");
        }
        app->m_AskForAttributes = false;
        app->m_AskForPointName = false;
        app->m_DockedAttr = false;
        View()->LayoutPanel(1);
        map = View()->GetMap();
        ASSERT_NE(map, nullptr);

        // A library type with one text attribute, and a hydrant line logged with it.
        auto* type = new CFeatureType;
        type->m_strName = L"Hydrant";
        type->m_nKind = UDF_KIND_LINE;
        auto* owner = new CAttributeDef;
        owner->m_strName = L"Owner";
        owner->m_nKind = ATTR_KIND_TEXT;
        type->AddAttribute(owner);
        GetProjectApp().m_Features.SetAt(L"HYDRANT", type);
        GetProjectApp().m_FeatureOrder.push_back(L"Hydrant");
        CPolyline line;
        line.AddPoint(CPoint2D(kLon1 * kRad, kLat1 * kRad));
        line.AddPoint(CPoint2D(kLon2 * kRad, kLat2 * kRad));
        CStringArray names, values;
        names.Add(L"Owner");
        values.Add(L"Mill Road Water Board");
        ASSERT_TRUE(app->CopyToUdfFeature(L"Hydrant", line, 0, names, values));
        for (auto& entry : app->GetActiveDoc()->m_Features)
            if (entry.second && entry.second->m_strName == L"Hydrant")
                hydrant = entry.second;
        ASSERT_NE(hydrant, nullptr);

        // The basemap: the parcels, and another layer that is the active one.
        basemap = CBasemap::GetApp();
        ASSERT_NE(basemap, nullptr);
        for (auto [name, json, slot] :
             {std::tuple{L"parcels.shp", kParcels, &parcels}, std::tuple{L"other.shp", kOther, &other}})
        {
            const CString shp = app->m_DataFolder + name;
            ASSERT_TRUE(MakeShapefile(shp, json));
            CVectorLayer* layer = basemap->NewLayer();
            ASSERT_NE(layer, nullptr);
            layer->SetFullPath(shp);
            layer->SetShown(true);
            basemap->LoadLayers(layer);
            ASSERT_TRUE(layer->m_Loaded);
            *slot = layer;
        }
        basemap->SetActiveLayer(other, false);
    }
    void TearDown() override
    {
        EXPECT_TRUE(messages.IsEmpty()) << NarrowText(messages);
        if (basemap)
        {
            basemap->SetActiveLayer(nullptr, false);
            for (CVectorLayer* layer : {parcels, other})
                if (layer)
                    basemap->RemoveLayer(layer);
        }
        ShellFixture::TearDown();
    }

    // Opens Find by its command; search sets the search up in the dialog and does the rest.
    void RunFind(const wchar_t* feature, const wchar_t* attribute, const wchar_t* text,
                 const std::function<void(CFindDlg&)>& rest, UINT command = ID_FIND_FEATURE)
    {
        bool opened = false;
        CTestDriver::OnDialog(IDD_FIND,
                              [&](CWnd* w)
                              {
                                  opened = true;
                                  auto& dlg = *static_cast<CFindDlg*>(w);
                                  docked = app->m_DockedAttr;
                                  auto& features = *static_cast<CComboBox*>(w->GetDlgItem(IDC_FIND_FEATURE));
                                  const int f = features.FindStringExact(-1, feature);
                                  ASSERT_GE(f, 0) << "no entry for the feature or layer";
                                  features.SetCurSel(f);
                                  w->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FIND_FEATURE, CBN_SELCHANGE),
                                                 reinterpret_cast<LPARAM>(features.m_hWnd));
                                  auto& attrs = *static_cast<CComboBox*>(w->GetDlgItem(IDC_FIND_ATTRIBUTE));
                                  const int a = attrs.FindStringExact(-1, attribute);
                                  ASSERT_GE(a, 0) << "no entry for the attribute or field";
                                  attrs.SetCurSel(a);
                                  w->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FIND_ATTRIBUTE, CBN_SELCHANGE),
                                                 reinterpret_cast<LPARAM>(attrs.m_hWnd));
                                  CTestDriver::SetText(w, IDC_FIND_TEXT, text);
                                  CTestDriver::PressButton(w, IDC_FIND_FIND);
                                  rest(dlg);
                                  if (::IsWindow(w->m_hWnd) && w->ContinueModal())
                                      EndModal(w, IDOK);
                              });
        View()->SendMessage(WM_COMMAND, command, 0);
        EXPECT_TRUE(opened);
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
    }

    // The view's map shows the box with a fifth of its size around it: the box fills one
    // direction with its margins, the other is widened to the map's shape, centred alike.
    void ExpectZoomedTo(const GridBox& box)
    {
        const CTransformer& t = map->GetTransformer();
        const double x1 = t.GetMinWorldX(), x2 = t.GetMaxWorldX();
        const double y1 = t.GetMinWorldY(), y2 = t.GetMaxWorldY();
        const double w = box.maxE - box.minE, h = box.maxN - box.minN;
        EXPECT_NEAR((x1 + x2) / 2, (box.minE + box.maxE) / 2, 0.01 * w);
        EXPECT_NEAR((y1 + y2) / 2, (box.minN + box.maxN) / 2, 0.01 * h);
        EXPECT_GE(x2 - x1, 1.4 * w * 0.99);
        EXPECT_GE(y2 - y1, 1.4 * h * 0.99);
        const bool fitsWidth = std::fabs((x2 - x1) - 1.4 * w) < 0.01 * w;
        const bool fitsHeight = std::fabs((y2 - y1) - 1.4 * h) < 0.01 * h;
        EXPECT_TRUE(fitsWidth || fitsHeight) << (x2 - x1) << " x " << (y2 - y1);
    }

    CMapControl* map = nullptr;
    CBasemap* basemap = nullptr;
    CVectorLayer* parcels = nullptr;
    CVectorLayer* other = nullptr;
    CUdfFeatureRecord* hydrant = nullptr;
    bool docked = false;
    CString messages;
};
} // namespace

// Go To on a logged feature and on a layer's record: the map zooms there, follow-location goes
// off, the record becomes the basemap's selection in its (now active) layer; the docked
// attribute window is on while Find is open and back as it was afterwards.
TEST_F(FindInProgram, GoToZoomsToALoggedFeatureAndToALayerRecord)
{
    app->m_FollowLocation = true;
    RunFind(L"Hydrant", L"Owner", L"water",
            [&](CFindDlg& dlg)
            {
                ASSERT_EQ(Rows(dlg.m_List), (std::vector<std::wstring>{
                                                L"Hydrant|" + std::to_wstring(hydrant->GetId().Value())}));
                TapRow(dlg.m_List, 0);
                CTestDriver::PressButton(&dlg, IDC_FIND_GOTO);
                EXPECT_EQ(dlg.m_pFoundFeature, hydrant);
            });
    EXPECT_TRUE(docked);
    EXPECT_FALSE(app->m_DockedAttr);
    EXPECT_FALSE(app->m_FollowLocation);
    ExpectZoomedTo({std::min(kE1, kE2), std::max(kE1, kE2), std::min(kN1, kN2), std::max(kN1, kN2)});

    RunFind(L"parcels.shp", L"NAME", L"pond",
            [&](CFindDlg& dlg)
            {
                ASSERT_EQ(Rows(dlg.m_List), (std::vector<std::wstring>{L"parcels.shp|2"}));
                TapRow(dlg.m_List, 0);
                CTestDriver::PressButton(&dlg, IDC_FIND_GOTO);
                EXPECT_EQ(dlg.m_pFoundLayer, parcels);
                EXPECT_EQ(dlg.m_pFoundElement, parcels->GetElement(2));
            });
    EXPECT_EQ(basemap->GetActiveLayer(), parcels);
    EXPECT_EQ(basemap->m_SelLayer, parcels);
    ASSERT_NE(basemap->m_SelElement, nullptr);
    EXPECT_EQ(basemap->m_SelElement->GetNumber(), 2u);
    ExpectZoomedTo(kMillPond);
}

// Go To on a layer's record in the Basemap Feature mode: the attribute list is docked beside the
// map and the record lies in the map beside it, not under the list. When the list goes away the
// map is drawn anew for its size, and Refresh draws every layer again: the record's outline and
// the other layer's field are on the screen once the basemap's pass has ended.
TEST_F(FindInProgram, GoToShowsTheRecordBesideTheAttributeListAndRefreshDrawsEveryLayer)
{
    app->m_StylusMode = 1;
    for (CVectorLayer* layer : {parcels, other})
        layer->m_ShowAttr = true;
    // The basemap shown, as the reload after Map Layers leaves it.
    basemap->SetVisible(true);
    basemap->RefreshLayerState();
    View()->LayoutPanel(1);
    RunFind(L"parcels.shp", L"NAME", L"pond",
            [&](CFindDlg& dlg)
            {
                ASSERT_EQ(Rows(dlg.m_List), (std::vector<std::wstring>{L"parcels.shp|2"}));
                TapRow(dlg.m_List, 0);
                CTestDriver::PressButton(&dlg, IDC_FIND_GOTO);
            });
    CTestDriver::DispatchPending();
    ASSERT_EQ(basemap->m_SelLayer, parcels);
    ASSERT_NE(basemap->m_SelElement, nullptr);
    CWnd* list = View()->m_Panel.GetDlgItem(IDC_PANEL_ATTRIBUTES);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->IsWindowVisible()) << "the attribute list is not shown beside the map";
    CRect listRect, mapRect;
    list->GetWindowRect(&listRect);
    map->GetWindowRect(&mapRect);
    // The record's box on the screen: inside the map and clear of the list.
    const CPoint a = map->WorldToDevice(kMillPond.minE, kMillPond.maxN);
    const CPoint b = map->WorldToDevice(kMillPond.maxE, kMillPond.minN);
    CRect record(a, b);
    record.NormalizeRect();
    record.OffsetRect(mapRect.TopLeft());
    CRect inside;
    EXPECT_TRUE(inside.IntersectRect(&record, &mapRect) && inside == record)
        << record.left << "," << record.top << " " << record.right << "," << record.bottom;
    CRect covered;
    EXPECT_FALSE(covered.IntersectRect(&record, &listRect))
        << "the record lies under the attribute list at " << listRect.left << "," << listRect.top;
    EXPECT_GE(listRect.left, mapRect.right);
    // The map keeps at least half of the room: the record is seen, not squeezed into a sliver.
    EXPECT_GE(mapRect.Width(), listRect.Width());
    EXPECT_GE(record.Width(), mapRect.Width() / 2);

    // The map's pass for what is shown now, and the pixels of a record's outline.
    auto waitForPass = [&]
    {
        const int before = basemap->m_CompletionsPosted.load();
        map->UpdateWindow();
        CTestDriver::DispatchPending();
        ASSERT_TRUE(BasemapPassEnded(*basemap, before, std::chrono::seconds(30))) << "the basemap pass did not end";
        CTestDriver::DispatchPending();
    };
    auto outlineDrawn = [&](double e, double n)
    {
        // A vertex of a polygon: some pixel around its device point is not white.
        const CPoint p = map->WorldToDevice(e, n);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (CTestDriver::GetPixel(map, CPoint(p.x + dx, p.y + dy)) != RGB(255, 255, 255))
                    return true;
        return false;
    };

    // The list goes away (the docked setting is off again): the map takes the whole width and
    // is drawn for it (the layout lets the map's paint run, which starts the basemap's pass).
    const int beforeLayout = basemap->m_CompletionsPosted.load();
    View()->LayoutPanel(1);
    ASSERT_FALSE(list->IsWindowVisible());
    map->GetWindowRect(&mapRect);
    EXPECT_GT(mapRect.right, listRect.left);
    map->UpdateWindow();
    CTestDriver::DispatchPending();
    ASSERT_TRUE(BasemapPassEnded(*basemap, beforeLayout, std::chrono::seconds(30)))
        << "the map keeps the picture of its former size";
    CTestDriver::DispatchPending();

    // Refresh, with the whole basemap in view: every layer draws.
    map->ZoomToAll();
    ASSERT_NO_FATAL_FAILURE(waitForPass());
    map->SendMessage(WM_COMMAND, 32871, 0);
    ASSERT_NO_FATAL_FAILURE(waitForPass());
    EXPECT_TRUE(map->m_bBasemapShown);
    EXPECT_TRUE(outlineDrawn(601300, 5339200)) << "the parcels layer is not drawn";
    EXPECT_TRUE(outlineDrawn(600200, 5338000)) << "the other layer is not drawn";
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    CTestDriver::SaveSnapshot(app->GetMainFrame(), ORVA_SNAPSHOT_DIR "/shell_goto_refresh.png");
    app->m_StylusMode = 0;
}

// View pages through a logged feature and two layer records in Record Info, each with its own
// values; the entry shown last is the Find dialog's selected row afterwards.
TEST_F(FindInProgram, ViewPagesThroughTheFoundRecordsInRecordInfo)
{
    std::vector<std::pair<std::wstring, std::vector<std::wstring>>> shown;
    auto look = [&](CWnd* w)
    {
        auto* info = static_cast<CFoundRecordDlg*>(w);
        shown.emplace_back(Caption(w).GetString(), Rows(info->m_List));
    };
    CTestDriver::OnDialog(IDD_FOUND_RECORD,
                          [&](CWnd* w)
                          {
                              look(w);
                              CTestDriver::PressButton(w, IDC_RECORD_PREVIOUS);
                              look(w);
                              CTestDriver::PressButton(w, IDC_RECORD_PREVIOUS);
                              look(w);
                              EXPECT_FALSE(w->GetDlgItem(IDC_RECORD_PREVIOUS)->IsWindowEnabled());
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    int selected = -1;
    RunFind(L"ALL FEATURES", L"ALL ATTRIBUTES", L"mill",
            [&](CFindDlg& dlg)
            {
                const std::wstring id = std::to_wstring(hydrant->GetId().Value());
                ASSERT_EQ(Rows(dlg.m_List),
                          (std::vector<std::wstring>{L"Hydrant|" + id, L"parcels.shp|1", L"parcels.shp|2"}));
                TapRow(dlg.m_List, 2);
                CTestDriver::PressButton(&dlg, IDC_FIND_VIEW);
                selected = dlg.m_List.GetNextItem(-1, LVNI_SELECTED);
            });
    ASSERT_EQ(shown.size(), 3u);
    auto has = [](const std::vector<std::wstring>& rows, const std::wstring& row)
    { return std::find(rows.begin(), rows.end(), row) != rows.end(); };
    EXPECT_EQ(shown[0].first, L"parcels.shp - 2");
    EXPECT_TRUE(has(shown[0].second, L"NAME|Mill Pond"));
    EXPECT_EQ(shown[1].first, L"parcels.shp - 1");
    EXPECT_TRUE(has(shown[1].second, L"NAME|Old Mill"));
    EXPECT_EQ(shown[2].first, L"Hydrant - " + std::to_wstring(hydrant->GetId().Value()));
    EXPECT_TRUE(has(shown[2].second, L"NAME|Hydrant"));
    EXPECT_TRUE(has(shown[2].second, L"OWNER|Mill Road Water Board"));
    EXPECT_TRUE(has(shown[2].second, L"Num. Points|2"));
    EXPECT_EQ(selected, 0);
}

// Logged Data Info opened from the results: Edit/View shows the feature's values in the
// Attributes form, Go To ends it and Find and zooms the map to the feature.
TEST_F(FindInProgram, LoggedDataInfoEditsAndGoesToTheFeature)
{
    CString owner;
    int forms = 0;
    CTestDriver::OnDialog(IDD_ATTRIBUTES,
                          [&](CWnd* w)
                          {
                              ++forms;
                              CAttributeForm& form = static_cast<CAttributesDlg*>(w)->m_Form;
                              if (CWnd* control = form.FindControl(L"Owner"))
                                  control->GetWindowText(owner);
                              EndModal(w, IDCANCEL);
                          });
    CTestDriver::OnDialog(IDD_LOGGED_DATA_INFO,
                          [&](CWnd* w)
                          {
                              auto* info = static_cast<CLoggedDataInfoDlg*>(w);
                              CTestDriver::PressButton(&info->m_FeaturePage, IDC_INFO_EDIT);
                              CTestDriver::PressButton(&info->m_FeaturePage, IDC_INFO_GOTO);
                          });
    bool findEnded = false;
    RunFind(L"Hydrant", L"Owner", L"",
            [&](CFindDlg& dlg)
            {
                ASSERT_EQ(dlg.m_List.GetItemCount(), 1);
                TapRow(dlg.m_List, 0);
                CTestDriver::PressButton(&dlg, IDC_FIND_EDIT);
                findEnded = !dlg.ContinueModal();
            });
    EXPECT_EQ(forms, 1);
    EXPECT_EQ(owner, CString(L"Mill Road Water Board"));
    EXPECT_TRUE(findEnded) << "Go To in Logged Data Info ends the Find dialog that opened it";
    ExpectZoomedTo({std::min(kE1, kE2), std::max(kE1, kE2), std::min(kN1, kN2), std::max(kN1, kN2)});
}

// Buffer with nothing selected picks its subject in Find: a layer's record chosen there with
// Next... is the element Create Buffer opens with.
TEST_F(FindInProgram, BufferTakesTheLayerRecordPickedInFind)
{
    auto* zone = new CFeatureType;
    zone->m_strName = L"Zone";
    zone->m_nKind = UDF_KIND_AREA;
    GetProjectApp().m_Features.SetAt(L"ZONE", zone);
    GetProjectApp().m_FeatureOrder.push_back(L"Zone");
    bool elementGiven = false, featureGiven = true;
    CTestDriver::OnDialog(IDD_MT_BUFFER,
                          [&](CWnd* w)
                          {
                              auto* buffer = static_cast<CBufferDlg*>(w);
                              elementGiven = buffer->m_pSourceElement != nullptr;
                              featureGiven = buffer->m_pSourceFeature != nullptr;
                              EndModal(w, IDCANCEL);
                          });
    RunFind(
        L"parcels.shp", L"NAME", L"pond",
        [&](CFindDlg& dlg)
        {
            ASSERT_EQ(Rows(dlg.m_List), (std::vector<std::wstring>{L"parcels.shp|2"}));
            TapRow(dlg.m_List, 0);
            CTestDriver::PressButton(&dlg, IDC_FIND_NEXT);
        },
        ID_BUFFER);
    EXPECT_TRUE(elementGiven);
    EXPECT_FALSE(featureGiven);
    ASSERT_NE(basemap->m_SelElement, nullptr);
    EXPECT_EQ(basemap->m_SelElement->GetNumber(), 2u);
}
