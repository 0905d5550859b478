// Select Line: the selection pages (no GPS page) and two buttons that store a start and an end
// point of an alignment line.
#pragma once

#include "logging/CPointSelectDlg.h"

class CLineSelectDlg : public CStackDialog
{
public:
    CLineSelectDlg(bool point, bool waypoint, bool location, bool map, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // which 0: the start point, 1: the end point; false (output untouched) when not set.
    bool GetEndPoint(int which, CGeoPosition& position) const;

    CPointListPage m_PointPage;
    CBasemapPointListPage m_WaypointPage;
    CEnterLocationPage m_LocationPage;
    CMapPickPage m_MapPage;
    CPageTabCtrl m_Tabs;
    CString m_strTitle;
    bool m_bShown[4] = {};
    int m_nTab[4] = {-2, -2, -2, -2};
    CGeoPosition m_Start;
    CGeoPosition m_End;
    bool m_bStartSet = false;
    bool m_bEndSet = false;

protected:
    void OnSetStart();
    void OnSetEnd();
    void SetPoint(bool end);
    DECLARE_MESSAGE_MAP()
};
