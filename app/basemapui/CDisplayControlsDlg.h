// The Display Controls dialog (2065): which logged features of the open project are drawn and
// listed, per kind (points, lines, areas) and by feature name, and optionally by the time they
// were logged. OK writes the choice into the active document's feature filter; Cancel changes
// nothing.
//
// The feature names are written with an explicit "names in force" state: a kind whose names are
// all cleared draws nothing, whatever its features are called. (Keeping the name list from being
// empty by a made-up name instead would make a feature type of that name impossible to hide.)
#pragma once

#include "foundation/CPageTabCtrl.h"
#include "foundation/CReportListCtrl.h"
#include "foundation/CStackDialog.h"

#include "core/CString.h"
#include "ui/Controls.h"

#include <cstdint>
#include <vector>

// What the dialog reads and writes of the project's feature filter and features.
class IDisplayFilterTarget
{
public:
    virtual ~IDisplayFilterTarget() = default;
    // Bits 1 points, 2 lines, 4 areas, 32 time range in force.
    virtual uint32_t GetKindMask() = 0;
    virtual void SetKindMask(uint32_t mask) = 0;
    // Whether a name is shown (true for every name while no name list is in force).
    virtual bool ContainsName(const CString& name) = 0;
    // The names shown; with inForce the list restricts even when it is empty.
    virtual void SetNames(const std::vector<CString>& names, bool inForce) = 0;
    virtual uint32_t GetFromTime() = 0;
    virtual uint32_t GetToTime() = 0;
    virtual void SetTimeRange(uint32_t from, uint32_t to) = 0;
    // The loaded features: name and kind (1 point, 2 line, 3 area).
    virtual std::vector<std::pair<CString, int>> GetFeatures() = 0;
    virtual uint32_t GetEarliestTime() = 0;
    virtual uint32_t GetLatestTime() = 0;
};

class CFeatureVisibilityPage : public CTabPageDlg
{
public:
    CFeatureVisibilityPage(IDisplayFilterTarget& target, int kind);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Adds the ticked names to names and sets the page's bit of the mask.
    void Apply(uint32_t& mask, std::vector<CString>& names);
    void OnShow();
    void OnAllVisible();
    void OnInvert();

    IDisplayFilterTarget& m_Target;
    int m_nKind;
    int m_nShowId, m_nListId, m_nAllId, m_nInvertId;
    uint32_t m_nBit;
    CCheckListCtrl m_List;
    int m_bShow = 0;

protected:
    void OnListClick(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CDateFilterPage : public CTabPageDlg
{
public:
    explicit CDateFilterPage(IDisplayFilterTarget& target);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void Apply(uint32_t& mask);
    void OnRange();
    void OnEarliest();
    void OnLatest();

    IDisplayFilterTarget& m_Target;
    CDateTimeCtrl m_From, m_To;
    int m_bRange = 0;

protected:
    DECLARE_MESSAGE_MAP()

private:
    void EnableRange();
};

class CDisplayControlsDlg : public CStackDialog
{
public:
    CDisplayControlsDlg(IDisplayFilterTarget& target, CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;

    CPageTabCtrl m_Tabs;
    CFeatureVisibilityPage m_Points, m_Lines, m_Areas;
    CDateFilterPage m_Time;

protected:
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    IDisplayFilterTarget& m_Target;
    bool m_bModalUI = false;
};
