// Navigate to Point: the distance and bearing from the current GPS position to one target, the
// GPS quality line, a map in navigation display for the target and the point display.
#pragma once

#include "logging/CNavDisplays.h"

#include "foundation/CBroadcastListener.h"
#include "foundation/CGeoPosition.h"
#include "foundation/CStackDialog.h"
#include "foundation/CustomControls.h"
#include "geometry/CBoundingBox.h"
#include "mapcontrol/CMapControl.h"

// Creates a map control over a dialog's frame control (the frame is hidden).
void CreateMapOverFrame(CMapControl& map, CWnd* dialog, UINT frameId);

class CNavigateToPointDlg : public CStackDialog, public CBroadcastListener
{
public:
    explicit CNavigateToPointDlg(CWnd* parent = nullptr);
    void SetTarget(const CGeoPosition& target);
    // The geographic box the map opens on.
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
    CNavPointDisplay m_Display;
    CMapControl m_Map;
    CString m_strStatus;
    CAngleUnitCaption m_AngleUnit;
    CGeoPosition m_Target;
    CBoundingBox m_MapBox;
    bool m_bMapBox = false;

protected:
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
