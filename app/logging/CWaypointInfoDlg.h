// The "Waypoint Info" dialog: the name, comment, position, height and visited state of one way
// point of the application's way-point list, shown for the way point selected on the map. The
// position follows the display mode (latitude and longitude, or northing and easting); nothing is
// written back to the way point.
#pragma once

#include "foundation/CStackDialog.h"
#include "foundation/CustomControls.h"

class CGeoPosition;
class CWaypoint;

class CWaypointInfoDlg : public CStackDialog
{
public:
    explicit CWaypointInfoDlg(const CWaypoint* waypoint, CWnd* parent = nullptr);

    CString m_strComment;
    double m_dHeight = 0.0;
    double m_dLatitude = 0.0;  // radians
    double m_dLongitude = 0.0; // radians
    CString m_strName;
    CString m_strVisited;
    CEastingCaption m_EastCaption;
    CNorthingCaption m_NorthCaption;
    const CWaypoint* m_pWaypoint; // not owned

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
};

// Runs the dialog modally for the way point (nothing for none).
void ShowWaypointInfo(const CWaypoint* waypoint, CWnd* parent = nullptr);
// The map control's hook for the selected position: the dialog for its way point, when it has
// one.
void ShowWaypointInfoAt(const CGeoPosition& position);
