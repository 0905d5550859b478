// The dialogs that list, inspect, edit and measure logged data: Logged items (a full-screen
// feature list that views or picks), Logged Data Info (a feature's values and points), Edit Point
// Location, Re-Order Points and Length/Area.
#pragma once

#include "logging/CFeatureListCtrl.h"

#include "foundation/CBroadcastListener.h"
#include "foundation/CGeoPosition.h"
#include "foundation/CPageTabCtrl.h"
#include "foundation/CStackDialog.h"
#include "foundation/CustomControls.h"

class CUdfFeatureRecord;
class CUdfPointRecord;

class CLoggedItemsDlg : public CStackDialog
{
public:
    explicit CLoggedItemsDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void ViewInfo();

    bool m_bSelectMode = true;
    int m_nListKind = FLK_POINTS;
    CUdfFeatureRecord* m_pSelectedFeature = nullptr;
    CGeoPosition m_SelectedPosition;
    CFeatureListCtrl m_List;

protected:
    void OnListDoubleTap(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()
};

class CEditPointLocationDlg : public CStackDialog
{
public:
    explicit CEditPointLocationDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CGeoPosition m_Position;
    CEastingCaption m_EastCaption;
    CNorthingCaption m_NorthCaption;
    CDistanceUnitCaption m_EastUnit, m_NorthUnit, m_HeightUnit;
};

class CReorderPointsDlg : public CStackDialog
{
public:
    CReorderPointsDlg(CUdfPointRecord* point, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnToEnd();
    // When the point was deleted while the dialog was open: says so, ends the dialog (Cancel) and
    // is true.
    bool SayPointGone();

    CUdfPointRecord* m_pPoint;
    CFeatureListCtrl m_List;

protected:
    DECLARE_MESSAGE_MAP()
};

// "Feature" tab: name, id, point count, type and the attribute values.
class CFeatureInfoPage : public CTabPageDlg, public CBroadcastListener
{
public:
    CFeatureInfoPage();
    BOOL OnInitDialog() override;
    void OnUpdate(UINT hint, LPARAM data) override;
    void FillRows();
    void OnDelete();
    void OnEditValues();
    void OnGoTo();

    CReportListCtrl m_List;
    CUdfFeatureRecord* m_pFeature = nullptr;
    bool m_bDeleted = false;
    bool m_bEditable = true;

protected:
    DECLARE_MESSAGE_MAP()
};

// "Points" tab: the feature's points, the current point's values, Delete, Edit and Order.
class CPointInfoPage : public CTabPageDlg
{
public:
    CPointInfoPage();
    BOOL OnInitDialog() override;
    // False when memory ran out while the rows were built; the list is then empty.
    [[nodiscard]] bool FillList();
    // Fills the list, saying when memory ran out.
    void Refill();
    void ShowCurrent();
    void OnDelete();
    void OnEdit();
    void OnOrder();
    // The feature of the current point (the page's feature, else the document's).
    CUdfFeatureRecord* FeatureOfCurrent() const;

    CReportListCtrl m_List;
    // The captions of the position follow the coordinate display mode ("Lat:"/"North:", ...).
    CNorthingCaption m_NorthCaption;
    CEastingCaption m_EastCaption;
    std::vector<CUdfPointRecord*> m_Points;
    CUdfFeatureRecord* m_pFeature = nullptr;
    CUdfPointRecord* m_pCurrent = nullptr;
    bool m_bDeleted = false;
    bool m_bChanged = false;
    bool m_bEditable = true;

protected:
    void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()
};

// "Links" tab: the recorded links between the feature's points and points of other features.
class CFeatureLinksPage : public CTabPageDlg
{
public:
    CFeatureLinksPage();
    BOOL OnInitDialog() override;
    // False when memory ran out while the rows were built; the list is then empty.
    [[nodiscard]] bool FillList();
    void OnPointChanged();

    // The images of the Type column: point, line, area, then a link both ways, towards the other
    // feature and from it.
    enum
    {
        kImageLinkBoth = 3,
        kImageLinkRight = 4,
        kImageLinkLeft = 5
    };
    CComboBox m_Points;
    CReportListCtrl m_List;
    CImageList m_Images;
    CUdfFeatureRecord* m_pFeature = nullptr;

protected:
    DECLARE_MESSAGE_MAP()
};

// The dialog hears of every change of a feature: when its feature is deleted behind it (by a
// resident script's handler, while a page works on it or while the dialog just stands open), the
// pages let go of it at once and show nothing, and the dialog says that the feature is gone and
// closes as soon as no message box or dialog of its own is open over it.
class CLoggedDataInfoDlg : public CStackDialog, public CBroadcastListener
{
public:
    CLoggedDataInfoDlg(CUdfFeatureRecord* feature, bool editable, CWnd* parent = nullptr);
    CLoggedDataInfoDlg(CUdfPointRecord* point, bool editable, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnUpdate(UINT hint, LPARAM data) override;
    bool WasDeleted() const { return m_bDeleted; }

    CFeatureInfoPage m_FeaturePage;
    CPointInfoPage m_PointPage;
    CFeatureLinksPage m_LinksPage;
    CPageTabCtrl m_TabCtrl;
    CUdfFeatureRecord* m_pFeature = nullptr;
    bool m_bForPoint = false;
    bool m_bEditable = true;
    bool m_bDeleted = false;
    bool m_bChanged = false;
    CWnd* m_pOpener = nullptr; // the dialog that opened this one (ended too after Go To)

protected:
    // The feature was deleted behind the dialog: the pages drop it.
    void LoseFeature();
    // Says that the feature is gone and closes, once no loop of its own runs over the dialog.
    LRESULT OnFeatureGone(WPARAM, LPARAM);
    void OnTimer(UINT_PTR id);

    bool m_bGone = false;
    // The modal loops running while the dialog's own runs (its own included).
    int m_nModalDepth = 0;
    DECLARE_MESSAGE_MAP()
};

class CLengthAreaDlg : public CStackDialog
{
public:
    explicit CLengthAreaDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSelect();
    // Measures a feature as "Select..." does after the pick.
    void Measure(const CUdfFeatureRecord* feature);
    static void AccumulateSegment(const CUdfPointRecord* previous, const CUdfPointRecord* current, double& length,
                                  double& area);

    double m_dLength = 0.0;
    double m_dArea = 0.0;
    double m_dAreaCopy = 0.0;
    CString m_strFeatureName;

protected:
    DECLARE_MESSAGE_MAP()
};

// Writes a moved point's record again in the project file (marked moved); false, with the point
// restored, when it cannot be written.
bool RewriteMovedPoint(CUdfPointRecord* point, const CUdfPointRecord& before);
