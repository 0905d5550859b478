// The laser dialogs that log points themselves: continuous auto azimuth (2087) logs a point for
// every shot; Horizontal Angle (301) does so while "Auto Log Multiple" is ticked and otherwise
// hands one measurement back; Set Backsight (304) sets the backsight direction and point that the
// horizontal angles turn from.
#pragma once

#include "devices/LaserDialogServices.h"
#include "devices/LaserInputDlg.h"

// Replaces the map placeholder control of a dialog by a map window; null when none can be made.
std::unique_ptr<CLaserRefMap> CreateMapInPlaceholder(CWnd* dialog, UINT placeholderId,
                                                     CLaserMeasurement& controller,
                                                     CLaserDialogServices& services);

class CLaserAutoAzimuthContDlg : public CLaserInputDlg
{
public:
    CLaserAutoAzimuthContDlg(CLaserMeasurement& controller, CLaserDialogServices& services, CWnd* parent);

    double m_Horizontal = 0;
    double m_Vertical = 0;
    double m_Azimuth = 1.5707963267948966;
    double m_TargetHeight = 0;
    int m_Backsight = 0;
    std::unique_ptr<CLaserRefMap> m_Map;
    void* m_LastPoint = nullptr;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnLaserShot(const CLaserShot& shot) override;
    void ShowShot(const CLaserShot& shot) override;
    void OnCancel() override;
    void OnDeleteLast();
    void UpdateButtons();
    DECLARE_MESSAGE_MAP()
};

class CLaserHorizontalAngleDlg : public CLaserInputDlg
{
public:
    CLaserHorizontalAngleDlg(CLaserMeasurement& controller, CLaserDialogServices& services, CWnd* parent);

    double m_Horizontal = 0;
    double m_Vertical = 0;
    double m_Angle = 1.5707963267948966;
    double m_TargetHeight = 0;
    unsigned char m_InBacksightDialog = 0;
    void* m_LastPoint = nullptr;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnLaserShot(const CLaserShot& shot) override;
    void ShowShot(const CLaserShot& shot) override;
    void OnLog();
    void OnSetBacksight();
    void OnDeleteLast();
    void UpdateButtons();
    bool AutoLogMultiple();
    DECLARE_MESSAGE_MAP()
};

class CSetBacksightDlg : public CLaserInputDlg
{
public:
    CSetBacksightDlg(CLaserMeasurement& controller, CLaserDialogServices& services, CWnd* parent);

    // The direction the horizontal angles turn from (a mathematical angle; pi/2 is grid north).
    static double GetBacksightAngle();
    static void SetBacksightAngle(double angle);

    double m_BacksightAngle = 0;
    CString m_Selected;
    unsigned char m_PointSelected = 0;
    LaserPoint m_Point;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnLaserShot(const CLaserShot& shot) override;
    void OnOK() override;
    void OnCancel() override;
    void OnSelect();
    void OnClear();
    void UpdateSelectedText();
    DECLARE_MESSAGE_MAP()
};
