// The GPS dialog (219): a tab control whose pages talk to the engine's current receiver through
// its virtual operations and show what it reports back in the status part of the fixes of the
// update broadcast (hint 12). Pages here: Reset, NMEA, Mask, Settings and Stats; which of them
// appear depends on the receiver's name and on what it implements.
#pragma once

#include "foundation/CBroadcastListener.h"
#include "foundation/CPageTabCtrl.h"
#include "foundation/CStackDialog.h"
#include "gps/CGPSData.h"

#include <memory>

class CGPSEngine;
class CGPSReceiver;

// What the GPS dialog needs of the running program, handed to it every time it is opened.
class CGpsDialogServices
{
public:
    virtual ~CGpsDialogServices() = default;
    // Restarts the GPS engine with the receiver of the settings (the Reset page's Restart and the
    // OmniStar page's Apply after a change of satellite); false when it did not start.
    virtual bool ActivateGpsReceiver() = 0;
    // The folder of "BeaconTable.csv" (the program folder), ending with "\".
    virtual CString GetBeaconFolder() = 0;
    // The program's data folder, ending with "\": where COM View's Save dialog opens.
    virtual CString GetDataFolder() = 0;
};

// The report text a receiver answered a status query with ("$>JI", "$>JGEO", "$RD1" and the
// "$OMNII", "$OMNIS", "$OMNIP", "$WAAS1" texts made of the MRV4180 TQ's logs), carried by the
// status part of the fix; false when the fix carries none.
bool GetStatusMessage(const CGPSData& fix, CString& text);

// A page that listens to the fixes while it is the current page of its dialog.
class CGpsPage : public CSettingsPage, public CBroadcastListener
{
public:
    CGpsPage(UINT id, CGPSEngine& engine);
    void OnUpdate(UINT hint, LPARAM data) override;
    CGPSReceiver* Receiver() const;

protected:
    // A fix for the page (its window and tab exist and it is the current page).
    virtual void OnFix(const CGPSData& fix) { (void)fix; }
    CGPSEngine& m_engine;
};

class CElevationMaskPage : public CGpsPage
{
public:
    explicit CElevationMaskPage(CGPSEngine& engine);
    int m_nMask = 0;
    int m_nCurrentMask = 0;
    CString m_strNoValue;
    bool m_bHaveMask = false;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnActivatePage(BOOL active) override;
    void OnFix(const CGPSData& fix) override;
    void OnSetMask();
    void Restart();
    DECLARE_MESSAGE_MAP()
};

class CReceiverSettingsPage : public CGpsPage
{
public:
    explicit CReceiverSettingsPage(CGPSEngine& engine);
    // Position mode, antenna height, PDOP, HDOP and VDOP masks, elevation mask, save at power
    // off, message interval.
    CString m_Texts[8];

protected:
    BOOL OnInitDialog() override;
    void OnActivatePage(BOOL active) override;
    void OnFix(const CGPSData& fix) override;
    void Show();
    void Clear();
};

class CNmeaMessagesPage : public CGpsPage
{
public:
    explicit CNmeaMessagesPage(CGPSEngine& engine);
    // GGA, GSA, ZDA, GLL, VTG, SAT, GSV: 0 on, 1 off, 2 unreported.
    int m_States[7] = {2, 2, 2, 2, 2, 2, 2};

protected:
    BOOL OnInitDialog() override;
    void OnActivatePage(BOOL active) override;
    void OnFix(const CGPSData& fix) override;
    void OnDefaults();
    void OnMinimal();
    void OnDestroy();
    void Query();
    void Show();
    DECLARE_MESSAGE_MAP()
};

class CGpsResetPage : public CGpsPage
{
public:
    CGpsResetPage(CGPSEngine& engine, CGpsDialogServices& services);

protected:
    BOOL OnInitDialog() override;
    void OnReset();
    void OnRestart();
    void OnComView();
    CGpsDialogServices& m_services;
    DECLARE_MESSAGE_MAP()
};

class CGpsStatisticsPage : public CGpsPage
{
public:
    explicit CGpsStatisticsPage(CGPSEngine& engine);
    int m_nSentences = 0;
    int m_nBadSentences = 0;
    int m_nRawMessages = 0;
    int m_nBadRawMessages = 0;
    int m_nOverflows = 0;

protected:
    BOOL OnInitDialog() override;
    void OnActivatePage(BOOL active) override;
    void Refresh();
    void OnUpdateButton();
    DECLARE_MESSAGE_MAP()
};

class CBeaconPage;
class CDgpsSwitchPage;
class CWaasInfoPage;
class COmniStarPage;
class CDgpsModePage;
class CCdgpsPage;

// The RTK page (2105): five buttons that ask the "Kin Connect" program to open its screens.
class CRtkPage : public CSettingsPage
{
public:
    explicit CRtkPage(CGPSEngine& engine);

protected:
    BOOL OnInitDialog() override;
    void Send(int command);
    void OnSettings() { Send(100); }
    void OnStatus() { Send(101); }
    void OnBase() { Send(102); }
    void OnRover() { Send(103); }
    void OnVertical() { Send(107); }
    CGPSEngine& m_engine;
    CGPSReceiver* m_pReceiver = nullptr;
    DECLARE_MESSAGE_MAP()
};

class CGpsDlg : public CStackDialog
{
public:
    CGpsDlg(CGPSEngine& engine, CGpsDialogServices& services, CWnd* parent = nullptr);
    ~CGpsDlg() override;
    // The DGPS mode page's report: the page of that correction source replaces the one shown.
    void ShowDgpsPage(int mode);

    CSettingsTabCtrl m_Tab;
    CReceiverSettingsPage m_SettingsPage;
    CElevationMaskPage m_MaskPage;
    CNmeaMessagesPage m_NmeaPage;
    CGpsResetPage m_ResetPage;
    CGpsStatisticsPage m_StatsPage;
    std::unique_ptr<CBeaconPage> m_BeaconPage;
    std::unique_ptr<CDgpsSwitchPage> m_DgpsSwitchPage;
    std::unique_ptr<CWaasInfoPage> m_WaasPage;
    std::unique_ptr<COmniStarPage> m_OmniStarPage;
    std::unique_ptr<COmniStarPage> m_OmniStarVBPage;
    std::unique_ptr<CDgpsModePage> m_DgpsModePage;
    std::unique_ptr<CCdgpsPage> m_CdgpsPage;
    bool m_bDgpsPageShown = false;
    int m_nDgpsPageIndex = -1;
    CRtkPage m_RtkPage;
    bool m_bSavedModalUi = false;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnDestroy();
    CGpsDialogServices& m_services;
    CGPSEngine& m_engine;
    DECLARE_MESSAGE_MAP()
};

// The Tool menu's GPS command: runs the dialog when the engine has a current receiver.
void ShowGpsDialog(CGPSEngine& engine, CGpsDialogServices& services, CWnd* parent = nullptr);
