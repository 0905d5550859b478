// The reference point dialogs of the laser methods: pick a reference point on a map or type its
// coordinates (2045 with 300), show the reference points on a map (2062), and record one by
// averaging GPS positions (2043). Positions are projected metres (LaserPoint).
#pragma once

#include "devices/LaserDialogServices.h"

#include "foundation/CBroadcastListener.h"
#include "foundation/CStackDialog.h"
#include "foundation/CustomControls.h"

class CSelectRefPointDlg : public CStackDialog
{
public:
    CSelectRefPointDlg(const CString& title, CLaserMeasurement& controller, CLaserDialogServices& services,
                       CWnd* parent);
    // After OK: the chosen position, null when none.
    const LaserPoint* GetSelectedPosition() const { return m_pChosen; }

    std::unique_ptr<CLaserRefMap> m_Map;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnContinue();
    void OnFeature();
    void OnEnterCoord();

    CLaserMeasurement& m_controller;
    CLaserDialogServices& m_services;
    const LaserPoint* m_pChosen = nullptr;
    LaserPoint m_Selected;
    LaserPoint m_Entered;
    CString m_Title;
    DECLARE_MESSAGE_MAP()
};

class CRefPointCoordDlg : public CStackDialog
{
public:
    // extents: the map's geographic extents (x longitude, y latitude).
    CRefPointCoordDlg(const LaserPoint& initial, const CBoundingBox& extents, CWnd* parent);
    LaserPoint GetPosition() const { return m_Result; }

    double m_X = 0, m_Y = 0, m_Z = 0;
    double m_XMin = 0, m_XMax = 0, m_YMin = 0, m_YMax = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    CDistanceUnitCaption m_Units[3];
    LaserPoint m_Result;
    DECLARE_MESSAGE_MAP()
};

class CRefPointDisplayDlg : public CStackDialog
{
public:
    CRefPointDisplayDlg(CLaserMeasurement& controller, CLaserDialogServices& services, CWnd* parent);
    std::unique_ptr<CLaserRefMap> m_Map;

protected:
    BOOL OnInitDialog() override;
    CLaserMeasurement& m_controller;
    CLaserDialogServices& m_services;
    std::unique_ptr<CStatic> m_Keys[3];
};

class CGpsRefPointDlg : public CStackDialog, public CBroadcastListener
{
public:
    CGpsRefPointDlg(CLaserMeasurement& controller, CLaserDialogServices& services, const CString& title,
                    CWnd* parent);
    // Hints 11 (coordinate system changed), 12 (a new fix) and 14 (GPS lost).
    void OnUpdate(UINT hint, LPARAM data) override;
    LaserPoint GetPosition() const { return m_Result; }

    std::unique_ptr<CLaserGpsAverager> m_Averager;
    CString m_Status;
    CString m_Count;
    double m_Longitude = 0, m_Latitude = 0, m_Height = 0;
    double m_StdDev = 0;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    void OnRecord();
    void OnDestroy();
    void WriteFields();

    CEastingCaption m_EastCaption;
    CNorthingCaption m_NorthCaption;
    LaserPoint m_Result;
    CString m_Title;
    CLaserMeasurement& m_controller;
    CLaserDialogServices& m_services;
    DECLARE_MESSAGE_MAP()
};

// The controller's map pick (as its services' SelectReferencePoint): the stylus works on logged
// data while the dialog is open; OK keeps the map's extents for the next map.
bool RunSelectReferencePointDialog(CLaserMeasurement& controller, CLaserDialogServices& services,
                                   const CString& title, LaserPoint& point, CWnd* parent = nullptr);
// The GPS Reference Point dialog (as the services' RunGpsReferenceDialog).
bool RunGpsReferencePointDialog(CLaserMeasurement& controller, CLaserDialogServices& services,
                                const CString& title, LaserPoint& point, CWnd* parent = nullptr);
