// The Navigate dialog: the selection pages (logged points, way points, a typed location, the map)
// above, one page per kind of navigation below (Point, Line, Azimuth, Route, Area). OK checks the
// current navigation page, applies it and closes; the caller then opens the navigation dialog of
// the chosen kind. The pages draw their start, end, area and route on the Map page through
// objects 0 to 3 of the system layer of the application's drawing stack.
#pragma once

#include "logging/CNavGeometry.h"
#include "logging/CPointSelectDlg.h"

#include "foundation/CPageTabCtrl.h"
#include "foundation/CStackDialog.h"
#include "foundation/CustomControls.h"

class CNavigateDlg;

// Navigation markers of the system layer.
namespace navmarks
{
// Object 0 (start, green) or 1 (end, red): a point element.
void SetPoint(int id, const CPoint2D& point, COLORREF fill);
// Object 2 (area, blue) or 3 (line, route or transects): a polyline in the redlining width.
void SetPolyline(int id, const CPolyline& line, COLORREF colour);
void Delete(std::initializer_list<int> ids);
} // namespace navmarks

class CNavPageBase : public CTabPageDlg
{
public:
    CNavPageBase(UINT templateId, CNavigateDlg* owner);
    // The markers go with the dialog.
    ~CNavPageBase() override;

protected:
    void OnShowWindow(BOOL show, UINT status);
    void OnSetFocus(CWnd* old);
    // Shows the page's markers; removes them (and redraws the map).
    virtual void ShowMarkers() {}
    virtual void RemoveMarkers();
    // What showing the page (or giving it the focus) puts on the map.
    virtual void OnPageShown() { ShowMarkers(); }
    void RedrawMap();
    // Start (object 0), end (1) and the line between them (3) of the Line and Azimuth pages.
    void ShowLineMarkers(const CNavLine& line, bool startSet, bool endSet);
    CNavigateDlg* m_pOwner;
    DECLARE_MESSAGE_MAP()
};

class CNavPointPage : public CNavPageBase
{
public:
    explicit CNavPointPage(CNavigateDlg* owner);
};

class CNavStationsPage : public CNavPageBase
{
public:
    explicit CNavStationsPage(CNavigateDlg* owner);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool Apply();
    void ShowMarkers() override;

    double m_dSpacing = 10.0;
    int m_nStations = 1;
    CDistanceUnitCaption m_Unit;
    int m_nType = 0; // 0 spacing given, 1 number given
    bool m_bStartSet = false;
    bool m_bEndSet = false;
    CNavLine m_Line;

protected:
    void UpdateControls();
    void OnSetStart();
    void OnSetEnd();
    DECLARE_MESSAGE_MAP()
};

class CNavBearingPage : public CNavPageBase
{
public:
    explicit CNavBearingPage(CNavigateDlg* owner);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool Apply();
    void ShowMarkers() override;
    // The end of the line along the azimuth: the farthest distance (within 2 m) at which the
    // point still converts to latitude and longitude, 100,000 km at most.
    void ComputeEnd();
    static double FarthestConvertible(const CPoint2D& start, double azimuthDegrees, CPoint2D& end);

    double m_dSpacing = 0.0;
    double m_dAzimuth = 0.0; // degrees clockwise from grid north
    int m_nStations = 0;
    CDistanceUnitCaption m_Unit;
    bool m_bStartSet = false;
    CGeoPosition m_Start;
    bool m_bEndSet = false;
    CNavLine m_Line;

protected:
    void OnSetStart();
    DECLARE_MESSAGE_MAP()
};

class CNavRoutePage : public CNavPageBase
{
public:
    explicit CNavRoutePage(CNavigateDlg* owner);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void Apply();
    void ShowMarkers() override { ShowRoute(); }
    void ShowRoute();

    int m_nNodes = 0;
    BOOL m_bSaveToCad = FALSE;
    BOOL m_bShowRoute = TRUE;
    CNavRoute m_Route;

protected:
    void RemoveMarkers() override;
    void OnAddPoint();
    void OnAddFeature();
    DECLARE_MESSAGE_MAP()
};

class CNavAreaPage : public CNavPageBase
{
public:
    explicit CNavAreaPage(CNavigateDlg* owner);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void Apply();
    void ShowMarkers() override;
    // Lays the transects out again from the page's start, end, area, spacing and side. With
    // messages off (while the spacing is being typed, or the page is shown again) a spacing that
    // needs a message builds nothing and waits for CheckSpacing.
    void Rebuild(bool messages = true);
    bool BuildTransects(bool messages);
    void ShowTransects();
    // The checks and the question that were put off while the spacing was typed, asked once the
    // field is left or OK is tapped; false when the spacing is refused.
    bool CheckSpacing();

    double m_dSpacing = 20.0; // metres
    CDistanceUnitCaption m_Unit;
    int m_nTurn = 1915; // the checked radio button: 1914 Left, 1915 Right
    bool m_bStartSet = false;
    bool m_bEndSet = false;
    bool m_bAreaSet = false;
    CNavRoute m_Route;
    CPoint2D m_Start;
    CPoint2D m_End;
    CPolyline m_Area;
    // A typed spacing not yet checked: it needs a message or the question of a large area.
    bool m_bSpacingPending = false;
    // The spacing (metres) for which the user agreed to the many transects of a large area.
    double m_dAgreedSpacing = -1.0;

protected:
    void RemoveMarkers() override;
    void OnPageShown() override;
    void OnSetStart();
    void OnSetEnd();
    void OnSelectArea();
    void OnChange();
    void OnSpacingTyped();
    void OnSpacingLeft();
    // The spacing as typed, in metres, read without a message; false when it is not a plain
    // number of the display unit (the exchange on leaving the field or on OK reads it then).
    bool TypedSpacing(double& metres);
    DECLARE_MESSAGE_MAP()
};

class CNavigateDlg : public CStackDialog
{
public:
    explicit CNavigateDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    void SetPointPage(int page) { m_nPointPage = page; }
    int GetNavType() const { return m_nNavType; }
    // A copy of the Line page's line, or of the Azimuth page's.
    CNavLine GetNavLine(bool azimuth) const { return azimuth ? m_BearingPage.m_Line : m_StationsPage.m_Line; }
    CNavRoute& GetRoute() { return m_RoutePage.m_Route; }
    CNavRoute& GetAreaRoute() { return m_AreaPage.m_Route; }
    const CGeoPosition& GetChosenPoint() const { return m_ChosenPoint; }
    // The position of the current selection page; false when it has none.
    bool GetSelectedPoint(CGeoPosition& position);
    // The polyline selected on the Map page (only when that page is current).
    bool GetSelectedPolyline(CPolyline& polyline);
    CMapControl& GetMap() { return m_MapPage.m_Map; }

    CPointListPage m_PointPage;
    CBasemapPointListPage m_WaypointPage;
    CEnterLocationPage m_LocationPage;
    CMapPickPage m_MapPage;
    CNavPointPage m_NavPointPage;
    CNavStationsPage m_StationsPage;
    CNavBearingPage m_BearingPage;
    CNavRoutePage m_RoutePage;
    CNavAreaPage m_AreaPage;
    CPageTabCtrl m_TypeTabs;
    CPageTabCtrl m_SelectTabs;
    CGeoPosition m_ChosenPoint;
    bool m_bInitialStylus = false;
    bool m_bInitialGps = false;
    int m_nNavType = 0;
    int m_nPointPage = -1;
    int m_nSelectTab[4] = {-2, -2, -2, -2};
};
