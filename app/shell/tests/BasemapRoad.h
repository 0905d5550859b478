// Roads through the program's basemap dialogs: a project in UTM zone 33 with a shapefile layer
// added the way a user adds one (Map Layers' "Add new layer" on a file in the data folder), and
// the taps that open and answer Map Layers and the dialogs it leads to.
#pragma once

#include "ShellTestUtil.h"
#include "TestPaths.h"

#include "basemap/CBasemap.h"
#include "basemap/CLayerInfoFile.h"
#include "basemap/CVectorLayer.h"
#include "basemapui/CAllLayersSheet.h"
#include "basemapui/CMapLayersDlg.h"
#include "foundation/MessageDialogs.h"
#include "mapcontrol/CMapControl.h"
#include "res/BasemapUiRes.h"
#include "res/FoundationRes.h"
#include "shell/CMainSettingsDlg.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Two squares of 100 m side by side in grid metres (UTM zone 33), with a number and a text field.
inline const char* const kRoadSquares =
    R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"VAL":1,"NAME":"west"},"geometry":{"type":"Polygon","coordinates":[[[601000,5339000],[601000,5339100],[601100,5339100],[601100,5339000],[601000,5339000]]]}},
{"type":"Feature","properties":{"VAL":2,"NAME":"east"},"geometry":{"type":"Polygon","coordinates":[[[601100,5339000],[601100,5339100],[601200,5339100],[601200,5339000],[601100,5339000]]]}}]})";

inline bool RoadHaveTool(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0;
}

inline void RoadSnapshot(CWnd* w, const char* name)
{
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    CTestDriver::SaveSnapshot(w, (std::string(ORVA_SNAPSHOT_DIR "/") + name).c_str());
}

// Taps a button of the command bar of a dialog of the program (IDOK, IDCANCEL).
inline void RoadPress(CWnd* w, int command)
{
    auto* d = static_cast<CStackDialog*>(w);
    d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(command));
    CTestDriver::DispatchPending();
}

// The row of Map Layers' list that shows the vector layer of this file name, or -1.
inline int RoadVectorRow(CMapLayersDlg* d, const wchar_t* fileName)
{
    for (size_t i = 0; i < d->GetRows().size(); ++i)
        if (d->GetRows()[i].kind == LAYER_ROW_VECTOR && d->GetRows()[i].layer.Get() &&
            d->GetRows()[i].layer.Get()->m_FileName.CompareNoCase(fileName) == 0)
            return static_cast<int>(i);
    return -1;
}

// Taps the name of a row of Map Layers' list, as a user selects it; false without the row.
inline bool RoadTapRow(CMapLayersDlg* d, int row)
{
    CRect item;
    if (row < 0 || !d->m_List.GetItemRect(row, &item, LVIR_BOUNDS))
        return false;
    d->m_List.EnsureVisible(row, FALSE);
    d->m_List.GetItemRect(row, &item, LVIR_BOUNDS);
    CTestDriver::Tap(&d->m_List, CPoint(item.left + 40, item.CenterPoint().y));
    CTestDriver::DispatchPending();
    return d->GetSelectedRow() == row;
}

// The first row of Map Layers' list of this kind, or -1.
inline int RoadRowOfKind(CMapLayersDlg* d, int kind)
{
    for (size_t i = 0; i < d->GetRows().size(); ++i)
        if (d->GetRows()[i].kind == kind)
            return static_cast<int>(i);
    return -1;
}

// Answers the file question of a dialog's button with a name of the data folder and taps the
// button.
inline void RoadChooseFile(CWnd* dialog, int button, const wchar_t* name)
{
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [name = std::wstring(name)](CWnd* f)
                          {
                              CTestDriver::SetText(f, IDC_FILE_NAME, name.c_str());
                              CTestDriver::PressButton(f, IDC_FILE_OK);
                          });
    CTestDriver::PressButton(dialog, button);
    CTestDriver::DispatchPending();
}

// Answers every message box of the program as a user who keeps things as they are: No to a
// question, OK to a note, but Yes to a question that holds one of the words of yesTo; the texts
// are kept.
inline void RoadAnswerMessagesNo(std::vector<std::wstring>& texts,
                                 const std::vector<std::wstring>* yesTo = nullptr)
{
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&texts, yesTo](CWnd* w)
        {
            auto* box = static_cast<CMessageBoxDlg*>(w);
            const std::wstring text = box->m_strText.GetString();
            texts.push_back(text);
            bool yes = false;
            if (yesTo)
                for (const std::wstring& words : *yesTo)
                    yes = yes || text.find(words) != std::wstring::npos;
            const bool question = (box->m_nFlags & 0x0F) == MB_YESNO;
            CTestDriver::PressButton(w, !question ? IDCANCEL : yes ? IDC_MSG_YES : IDC_MSG_NO);
        },
        0);
}

inline bool RoadToldOf(const std::vector<std::wstring>& texts, const wchar_t* words)
{
    for (const std::wstring& t : texts)
        if (t.find(words) != std::wstring::npos)
            return true;
    return false;
}

class BasemapRoad : public ShellFixture
{
protected:
    // A new project in UTM zone 33 with the two squares as a shapefile of the data folder, added
    // through Map Layers: loaded, shown and the active layer. Message boxes are answered No and
    // kept in m_Messages; the Legend Help offered for the new active layer is skipped.
    void StartWithSquares(const wchar_t* project) { StartWithLayer(project, kRoadSquares, L"squares.shp"); }
    // The same with a shapefile of the data folder made from GeoJSON in grid metres of zone 33.
    void StartWithLayer(const wchar_t* project, const char* geojson, const wchar_t* file)
    {
        RoadAnswerMessagesNo(m_Messages, &m_YesTo);
        ASSERT_NO_FATAL_FAILURE(StartFrame());
        ASSERT_TRUE(NewProject(project));
        {
            CMainSettingsDlg dlg(app->GetMainFrame());
            ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 33");
        }
        ASSERT_TRUE(MakeShapefile(app->m_DataFolder + file, geojson));
        // The program keeps what it learns of a layer (units, projection, display) in a layer
        // information file named after the layer's file: one left by an earlier case of this
        // process would describe this new shapefile.
        for (int kind : {0, 1})
            std::remove(HostPath(BuildLayerInfoPath(app->m_DataFolder + file, kind)).c_str());
        m_Basemap = CBasemap::GetApp();
        m_Map = View()->GetMap();
        ASSERT_TRUE(m_Basemap && m_Map);
        CTestDriver::OnDialog(
            IDD_LEGEND_HELP, [](CWnd* w) { static_cast<CDialog*>(w)->EndDialog(IDOK); }, 0);
        OpenMapLayers([file](CMapLayersDlg* d) { RoadChooseFile(d, IDC_ML_ADD, file); });
        ASSERT_EQ(m_Basemap->GetLayers().size(), 1u);
        m_Layer = m_Basemap->GetLayers()[0];
        ASSERT_TRUE(m_Layer->m_Loaded);
    }
    // Opens Map Layers from the view's command, lets the step work in it and closes it with OK
    // (the step may close it itself).
    void OpenMapLayers(const std::function<void(CMapLayersDlg*)>& step, int close = IDOK)
    {
        bool opened = false;
        CTestDriver::OnDialog(IDD_MAP_LAYERS,
                              [&, close](CWnd* w)
                              {
                                  opened = true;
                                  step(static_cast<CMapLayersDlg*>(w));
                                  if (::IsWindow(w->m_hWnd) && w->IsWindowVisible())
                                      RoadPress(w, close);
                              });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
        CTestDriver::DispatchPending();
        EXPECT_TRUE(opened) << "Map Layers did not open";
    }
    // Opens Basemap Properties from Map Layers, lets the step work in the sheet and closes it
    // with OK.
    void OnBasemapProperties(const std::function<void(CAllLayersSheet*)>& step)
    {
        OpenMapLayers(
            [&step](CMapLayersDlg* d)
            {
                CTestDriver::OnDialog(IDD_LAYER_SHEET,
                                      [&step](CWnd* w)
                                      {
                                          auto* sheet = dynamic_cast<CAllLayersSheet*>(w);
                                          ASSERT_NE(sheet, nullptr);
                                          step(sheet);
                                          RoadPress(w, IDOK);
                                      });
                CTestDriver::PressButton(d, IDC_ML_ALL_PROPERTIES);
            });
    }
    // Selects the squares' row of Map Layers and taps a button of the dialog that acts on it.
    void TapOnSquares(CMapLayersDlg* d, int button)
    {
        ASSERT_TRUE(RoadTapRow(d, RoadVectorRow(d, L"squares.shp")));
        CTestDriver::PressButton(d, button);
        CTestDriver::DispatchPending();
    }

    // Asks the basemap for a pass of the map's view in the stylus mode now in force and waits for
    // it (a pass in a basemap mode lays out what a tap picks).
    void DrawPassNow()
    {
        const int before = m_Basemap->m_CompletionsPosted.load();
        m_Basemap->RequestDraw();
        ASSERT_TRUE(BasemapPassEnded(*m_Basemap, before, std::chrono::seconds(30)));
        CTestDriver::DispatchPending();
    }
    // Zooms the map to a box of grid metres and waits for the basemap's pass of that view.
    void ShowBox(const CBoundingBox& box)
    {
        ASSERT_TRUE(m_Map->ZoomToBox(box));
        m_Map->UpdateWindow();
        DrawPassNow();
    }

    std::vector<std::wstring> m_Messages;
    // Questions answered Yes: any that holds one of these words.
    std::vector<std::wstring> m_YesTo;
    CBasemap* m_Basemap = nullptr;
    CVectorLayer* m_Layer = nullptr;
    CMapControl* m_Map = nullptr;
};
