// "Log a Way Point": appends one way point (name, comment, position) to the application's
// way-point file and, once it is written, to the application's way-point list.
#pragma once

#include "logging/CPointTextFile.h"

#include "foundation/CGeoPosition.h"
#include "foundation/CStackDialog.h"
#include "foundation/CustomControls.h"

class CLogWaypointDlg : public CStackDialog
{
public:
    explicit CLogWaypointDlg(const CGeoPosition& position, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnLogNow();
    bool WaypointFileExists() const;

    CString m_strComment;
    CString m_strName;
    CString m_strLastName;
    CDistanceUnitCaption m_NorthUnit, m_EastUnit, m_HeightUnit;
    CEastingCaption m_EastCaption;
    CNorthingCaption m_NorthCaption;
    CGeoPosition m_Position;
    CString m_strFile;
    CWaypoint* m_pLogged = nullptr;

protected:
    DECLARE_MESSAGE_MAP()
};

// The data folder joined with a file name.
CString JoinDataPath(const CString& folder, const CString& name);
