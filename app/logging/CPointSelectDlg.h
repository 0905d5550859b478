// Choosing one position: the selection pages (logged points, way points, a typed location, a
// point on a map, the averaged GPS position) and the Point Select dialog that shows the pages its
// caller asks for. The Navigate dialog and Select Line host the same pages.
#pragma once

#include "logging/CFeatureListCtrl.h"

#include "foundation/CBroadcastListener.h"
#include "foundation/CGeoPosition.h"
#include "foundation/CPageTabCtrl.h"
#include "foundation/CStackDialog.h"
#include "foundation/CustomControls.h"
#include "geometry/CPolyline.h"
#include "mapcontrol/CGpsAveragingMapCtrl.h"
#include "mapcontrol/CMapControl.h"

class CUdfPointRecord;
class CWaypoint;

// The page area inside a tab control: below its tab row, inset by 2 pixels.
CRect SelectionPageArea(CTabCtrl& tabs);

// A list page: logged points (kind 0) or way points (kind 4).
class CSelectionListPage : public CTabPageDlg
{
public:
    CSelectionListPage(int kind, CWnd* parent);
    BOOL OnInitDialog() override;
    // Selects the preset item in the list (nothing when the list does not hold it).
    void ApplySelection();
    // The selected row's position record; false without a selected row.
    bool GetSelectedPosition(CGeoPosition& position) const;

    CFeatureListCtrl m_List;

protected:
    void OnSize(UINT type, int cx, int cy);
    void OnShowWindow(BOOL show, UINT status);
    BOOL OnListDoubleTap(NMHDR* header, LRESULT* result);
    virtual void Preselect() = 0;
    DECLARE_MESSAGE_MAP()
};

class CPointListPage : public CSelectionListPage
{
public:
    explicit CPointListPage(CWnd* parent = nullptr) : CSelectionListPage(FLK_POINTS, parent) {}
    void SetSelectedFeature(CUdfPointRecord* point) { m_pPreselect = point; }

protected:
    void Preselect() override;
    CUdfPointRecord* m_pPreselect = nullptr;
};

class CBasemapPointListPage : public CSelectionListPage
{
public:
    explicit CBasemapPointListPage(CWnd* parent = nullptr) : CSelectionListPage(FLK_WAYPOINTS, parent) {}
    void SetSelectedElement(const CWaypoint* waypoint) { m_pPreselect = waypoint; }

protected:
    void Preselect() override;
    const CWaypoint* m_pPreselect = nullptr;
};

class CEnterLocationPage : public CTabPageDlg
{
public:
    explicit CEnterLocationPage(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void ShowInitialGpsNote(bool show);
    void ShowInitialStylusNote(bool show);

    CGeoPosition m_Position;
    CDistanceUnitCaption m_Unit1;
    CDistanceUnitCaption m_Unit2;
    CEastingCaption m_EastCaption;
    CNorthingCaption m_NorthCaption;
    bool m_bGpsNote = false;
    bool m_bStylusNote = false;
};

class CMapPickPage : public CTabPageDlg
{
public:
    explicit CMapPickPage(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    bool GetPosition(CGeoPosition& position);
    // The selected feature's, point's or object's vertices; false (after the map's message) for a
    // selection it cannot use.
    bool GetSelectionPolyline(CPolyline& polyline);
    // The page's map opens at the visible extents of this map (when it has any).
    void PresetExtentsOf(CMapControl* map);
    // The commands of the map's "Menu" come to this page, the map's parent: the map answers them.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    int m_nStylusMode = -1;
    CMapControl m_Map;
    bool m_bPresetExtents = false;
    CBoundingBox m_PresetExtents;

protected:
    void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};

class CGpsPositionPage : public CTabPageDlg, public CBroadcastListener
{
public:
    explicit CGpsPositionPage(CWnd* parent = nullptr);
    ~CGpsPositionPage() override;
    BOOL OnInitDialog() override;
    void OnUpdate(UINT hint, LPARAM data) override;
    bool GetPosition(CGeoPosition& position);
    void ShowValues();

    CGpsAveragingMapCtrl m_Averager;
    CString m_strQuality;
    CString m_strCount;
    double m_dLongitude = 0.0;
    double m_dLatitude = 0.0;
    double m_dHeight = 0.0;
    double m_dDeviation = 0.0;
};

class CPointSelectDlg : public CStackDialog
{
public:
    CPointSelectDlg(bool point, bool waypoint, bool location, bool map, bool gps, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    void SetStartPage(int page) { m_nStartPage = page; }
    void SetMapPickStylusMode(int mode) { m_MapPage.m_nStylusMode = mode; }
    int GetChosenPage() const { return m_nStartPage; }
    // The position of the current page (false: nothing usable there); the page number it came
    // from.
    bool TakeCurrentPosition(CGeoPosition& position, int& page, bool& fromPointPage);

    CPointListPage m_PointPage;
    CBasemapPointListPage m_WaypointPage;
    CEnterLocationPage m_LocationPage;
    CMapPickPage m_MapPage;
    CGpsPositionPage m_GpsPage;
    CPageTabCtrl m_Tabs;
    CGeoPosition m_Result;
    CString m_strTitle;
    bool m_bFromPointPage = false;
    bool m_bShown[5] = {};
    int m_nTab[5] = {-2, -2, -2, -2, -2};
    int m_nStartPage = -1;
};

// The position a shown page gives, by the tab it sits on: shared by Point Select, Select Line
// and the Navigate dialog.
struct CSelectionPages
{
    CPointListPage* point = nullptr;
    CBasemapPointListPage* waypoint = nullptr;
    CEnterLocationPage* location = nullptr;
    CMapPickPage* map = nullptr;
    CGpsPositionPage* gps = nullptr;
    const int* tabIndex = nullptr; // per page number
    int count = 0;
    // The position of the page on the current tab; page receives its number.
    bool Take(int currentTab, CGeoPosition& position, int& page) const;
};

// Adds the shown pages to the tab control in page-number order (pages 0 to 3 moved into the page
// area when `place`); returns the tab index of `startPage` (0 when no page matches).
int AddSelectionPages(CPageTabCtrl& tabs, const CSelectionPages& pages, const bool* shown, int* tabIndex,
                      bool place, int startPage);
