// "Select Feature To Log": what the next point belongs to, a new feature of a chosen type ("All"),
// a feature like a recently logged one ("Recent") or a feature in progress ("In Progress"); the
// answer goes into the document's log target.
#pragma once

#include "logging/CFeatureListCtrl.h"

#include "foundation/CPageTabCtrl.h"
#include "foundation/CStackDialog.h"

// A page of the dialog: a feature list whose double tap answers like OK.
class CFeatureListPage : public CTabPageDlg
{
public:
    CFeatureListPage(UINT templateId, int kind);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Writes the page's choice into the log target; false when nothing is selected.
    virtual bool ApplySelection() = 0;

    CFeatureListCtrl m_List;
    int m_nKind;

protected:
    void OnListDoubleTap(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()
};

class CAllFeatureTypesPage : public CFeatureListPage
{
public:
    explicit CAllFeatureTypesPage(int kind = FLK_FEATURE_TYPES);
    BOOL OnInitDialog() override;
    bool ApplySelection() override;
    CString m_strPreselect;
};

class CRecentFeaturePage : public CFeatureListPage
{
public:
    CRecentFeaturePage();
    bool ApplySelection() override;
};

class CInProgressFeaturePage : public CFeatureListPage
{
public:
    CInProgressFeaturePage();
    bool ApplySelection() override;
    CUdfFeatureRecord* m_pSelected = nullptr;
};

class CSelectFeatureToLogDlg : public CStackDialog
{
public:
    explicit CSelectFeatureToLogDlg(int allKind = FLK_FEATURE_TYPES, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    CInProgressFeaturePage m_InProgressPage;
    CAllFeatureTypesPage m_AllPage;
    CRecentFeaturePage m_RecentPage;
    CPageTabCtrl m_TabCtrl;
};

// The shell's "Select Feature To Log" hook: runs the dialog; true on OK.
bool SelectFeatureToLog();
