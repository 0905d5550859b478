// "Log": logs one averaged GPS point. The dialog averages the epochs that arrive while it is
// open, shows the attribute entry form of the feature being logged on its "Attributes" tab and
// the averaged position on its "GPS Status" tab, and on "Log Now" checks the quality, takes the
// point name and values from the form, asks for an offset when "Prompt for offset" is checked,
// hands the point to the application's logging operation and appends its quality records.
#pragma once

#include "logging/LoggingApp.h"

#include "foundation/CBroadcastListener.h"
#include "foundation/CPageTabCtrl.h"
#include "foundation/CStackDialog.h"
#include "foundation/CustomControls.h"
#include "mapcontrol/CGpsAveragingMapCtrl.h"

#include <memory>

class CUdfFeatureRecord;

// The "Attributes" tab: the attribute entry form inside frame 1075 under the title 1073.
class CAttributesPage : public CSettingsPage
{
public:
    explicit CAttributesPage(CWnd* parent = nullptr);
    ~CAttributesPage() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void UpdateTitle();
    IAttributeForm* GetForm() const { return m_pForm.get(); }

    CFrameStatic m_Frame;
    CStatic m_Title;
    std::unique_ptr<IAttributeForm> m_pForm;
};

// Creates the form over the frame of a logging dialog or page (deflated by 2 pixels) and puts
// the log target's title into the title static.
std::unique_ptr<IAttributeForm> CreateHostedForm(CWnd* host, int frameId, int titleId);

// The "GPS Status" tab: the quality line, the picture of the averaged epochs with their count,
// and the averaged position (captions and values by the coordinate display), its deviation and
// the receiver. Before the first averaged epoch the position values are empty.
class CLogPositionPage : public CSettingsPage
{
public:
    explicit CLogPositionPage(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // The owner's averaging control, shown in place of the picture control of the template.
    CGpsAveragingMapCtrl* m_pAverager = nullptr;
    CNorthingCaption m_NorthCaption;
    CEastingCaption m_EastCaption;

    double m_dLongitude = 0.0;
    double m_dLatitude = 0.0;
    double m_dElevation = 0.0;
    double m_dDeviation = 0.0;
    CString m_strQuality;
    CString m_strCount;
    CString m_strReceiver = L"None";
};

class CLogDlg : public CStackDialog, public CBroadcastListener
{
public:
    explicit CLogDlg(CWnd* parent = nullptr);
    ~CLogDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    void OnUpdate(UINT hint, LPARAM data) override;
    void UpdateLogNowButton();
    void OnLogNow();
    void OnEmbeddedNmeaRules();

    double m_Time = 0.0;
    CButton m_btnLogNow;
    CButton m_btnEmbeddedNmea;
    CSettingsTabCtrl m_TabCtrl;
    CAttributesPage m_AttributesPage;
    int m_bPromptOffset = 0;
    int m_bEnforceNmeaRules = 0;
    CLogPositionPage m_PositionPage;
    // Fed by this dialog with the fixes it receives; shown on the "GPS Status" tab.
    CGpsAveragingMapCtrl m_Averager;
    bool m_bSavedModalUi = false;
    bool m_bFormUsesEmbeddedNmea = false;

protected:
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

// The offset-prompt list shared by the Log and Manual Log dialogs: whether the log target's
// feature type is in it, and its upkeep after the choice (fallbackType names the feature's own
// definition when the target has no feature type; empty for none).
bool IsOffsetPromptedForTarget();
void MaintainOffsetPromptList(bool checked, const CString& fallbackType);

// Quality records of a logged point (kinds 9, 11, 12), appended after it and entered in the
// document's maps by the id of the point (the one just logged). withKind12InFewBranch: interval logging
// writes kind 12 in both branches.
void AppendQualityRecords(COrvaFieldDoc* doc, const CUdfPointRecord* point, bool fewSatellites, bool saveQualityTag,
                          bool withKind12InFewBranch, double pdop, double hdop, double vdop, double snr,
                          double posError, double horzError, double vertError);

// The steps shared by the Log and Manual Log dialogs, in their order: the point name (the form's
// Point Name row, else its feature title), the depth offset, the log target's feature record and
// the form's values written into it. Null when one of them refused (a record made for this point
// is then deleted); madeNew tells whether the record is a new one (not the feature in progress).
CLogFeature TakeFormAndFeature(IAttributeForm* form, CString& pointName);

// The title of the attribute area by the log target's mode (strings 436, 437, 438).
CString LogTargetTitle();
