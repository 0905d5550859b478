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

// What the line and the route dialog share: the distance and bearing texts, the line display,
// the map, the GPS status line, the number text (station or node) and the two target combos.
class CNavLineDialogBase : public CStackDialog, public CBroadcastListener
{
public:
    CNavLineDialogBase(UINT templateId, UINT numberId, CWnd* parent);
    void SetMapExtents(const CBoundingBox& box)
    {
        m_MapBox = box;
        m_bMapBox = true;
    }
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override {}

    double m_dDistance = 0.0;
    double m_dBearing = 1.5707963267948966;
    CNavLineDisplay m_Display;
    CMapControl m_Map;
    CAngleUnitCaption m_AngleUnit;
    CString m_strStatus;
    CString m_strNumber; // the station or node number in use
    CComboBox m_Target;
    CComboBox m_Zoom;
    CBoundingBox m_MapBox;
    bool m_bMapBox = false;

protected:
    // The base's initialisation, the map, the idle flag and both combos with "selected" chosen.
    void InitNavigation(std::initializer_list<UINT> targets, int selected);
    void OnDestroy();
    // The Log button: Log a Point opens over the dialog.
    void OnLog();
    UINT m_nNumberId;
    DECLARE_MESSAGE_MAP()
};

class CNavigateLineDlg : public CNavLineDialogBase
{
public:
    explicit CNavigateLineDlg(CWnd* parent = nullptr);
    // Called after the azimuth-line flag was set.
    void SetLine(const CNavLine& line);
    BOOL OnInitDialog() override;
    void OnUpdate(UINT hint, LPARAM data) override;

    bool m_bAzimuthLine = false;
    CNavLine m_Line;
    int m_nTarget = 2; // 0 Line, 1 Station, 2 End

protected:
    void OnSelChangeTarget();
    void OnZoom();
    DECLARE_MESSAGE_MAP()
};

class CNavigateRouteDlg : public CNavLineDialogBase
{
public:
    explicit CNavigateRouteDlg(CWnd* parent = nullptr);
    void SetRoute(CNavRoute& route);
    BOOL OnInitDialog() override;
    void OnUpdate(UINT hint, LPARAM data) override;
    // Chooses the node (with "Near") and the segment again at most every 10 s, or when forced;
    // the distances follow every call.
    void UpdateNavigation(bool forced);
    // The calendar clock in whole seconds (tests set their own).
    static std::function<std::time_t()> s_Clock;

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

protected:
    void OnSelChangeTarget();
    void OnZoom();
    void OnNextNode();
    void OnPrevNode();
    void OnNearestNode();
    DECLARE_MESSAGE_MAP()
};
