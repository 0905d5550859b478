// "Laser Configuration" (shown as "Offset/Traverse Options"): the height of instrument and the two
// method pages, "GPS Offset Mode" for logging with GPS and "Traverse Mode" for logging with the
// laser. OK stores every value in the settings and the profile; Cancel changes nothing.
#pragma once

#include "devices/LaserSettings.h"

#include "foundation/CPageTabCtrl.h"
#include "foundation/CStackDialog.h"
#include "foundation/CustomControls.h"

class CLaserMethodPageBase : public CTabPageDlg
{
public:
    CLaserMethodPageBase(UINT id, bool gpsPage, CLaserSettings& settings);

    // Reads the buttons and stores the group; false when the buttons cannot be read.
    bool Save();

    int m_Use = 0;
    int m_Method = 0;
    int m_Azimuth = 0;
    int m_Reference = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnMethodClicked();
    void ApplyEnabling();

    bool m_gpsPage;
    CLaserSettings& m_settings;
    DECLARE_MESSAGE_MAP()
};

class CLaserConfigDlg : public CStackDialog
{
public:
    // logWith: the log-with source in force (2 opens the "Traverse Mode" page).
    CLaserConfigDlg(CLaserSettings& settings, int logWith, CWnd* parent = nullptr);

    CPageTabCtrl m_Tab;
    CLaserMethodPageBase m_GpsPage;
    CLaserMethodPageBase m_MethodPage;
    CDistanceUnitCaption m_HeightUnits;
    double m_Height = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    CLaserSettings& m_settings;
    int m_logWith;
};
