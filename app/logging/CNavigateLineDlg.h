// Navigate Along a Line and Navigate Route: the distance and bearing to a chosen target (the foot
// on the line, the nearest station or the end; the nearest point of the current route segment or
// the current node), the GPS quality line, the map in navigation display and the line display.
#pragma once

#include "logging/CNavDisplays.h"
#include "logging/CNavGeometry.h"

#include "foundation/CBroadcastListener.h"
#include "foundation/CStackDialog.h"
#include "foundation/CustomControls.h"
#include "mapcontrol/CMapControl.h"

#include <ctime>
#include <functional>

class CNavigateLineDlg : public CStackDialog, public CBroadcastListener
{
public:
    explicit CNavigateLineDlg(CWnd* parent = nullptr);
    // Called after the azimuth-line flag was set.
    void SetLine(const CNavLine& line);
    void SetMapExtents(const CBoundingBox& box)
    {
        m_MapBox = box;
        m_bMapBox = true;
    }
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override {}
    void OnUpdate(UINT hint, LPARAM data) override;

    double m_dDistance = 0.0;
    double m_dBearing = 1.5707963267948966;
    bool m_bAzimuthLine = false;
    CNavLineDisplay m_Display;
    CMapControl m_Map;
    CAngleUnitCaption m_AngleUnit;
    CString m_strStatus;
    CString m_strStation;
    CComboBox m_Target;
    CComboBox m_Zoom;
    CNavLine m_Line;
    int m_nTarget = 2; // 0 Line, 1 Station, 2 End
    CBoundingBox m_MapBox;
    bool m_bMapBox = false;

protected:
    void OnSelChangeTarget();
    void OnZoom();
    void OnLog();
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

class CNavigateRouteDlg : public CStackDialog, public CBroadcastListener
{
public:
    explicit CNavigateRouteDlg(CWnd* parent = nullptr);
    void SetRoute(CNavRoute& route);
    void SetMapExtents(const CBoundingBox& box)
    {
        m_MapBox = box;
        m_bMapBox = true;
    }
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override {}
    void OnUpdate(UINT hint, LPARAM data) override;
    // Chooses the node (with "Near") and the segment again at most every 10 s, or when forced;
    // the distances follow every call.
    void UpdateNavigation(bool forced);
    // The calendar clock in whole seconds (tests set their own).
    static std::function<std::time_t()> s_Clock;

    double m_dDistance = 0.0;
    double m_dBearing = 1.5707963267948966;
    CNavLineDisplay m_Display;
    CMapControl m_Map;
    CAngleUnitCaption m_AngleUnit;
    CString m_strStatus;
    CString m_strNode;
    CComboBox m_Target;
    CComboBox m_Zoom;
    bool m_bAutoNode = false;
    bool m_bHasPosition = false;
    CPoint2D m_Position;
    double m_dSpeed = 0.0;
    double m_dCourse = 0.0;
    CNavRoute* m_pRoute = nullptr;
    std::time_t m_LastChoice = 0;
    int m_nNode = 0;
    int m_nSegment = 0;
    int m_nTarget = 1; // 0 Route, 1 Node
    CBoundingBox m_MapBox;
    bool m_bMapBox = false;

protected:
    void OnSelChangeTarget();
    void OnZoom();
    void OnNextNode();
    void OnPrevNode();
    void OnNearestNode();
    void OnLog();
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
