// The Basemap Properties sheet: what is loaded with an estimate of the memory used, the basemap's
// layer database page, the highlight and popup options of selected features, and progressive
// drawing and showing the basemap in other maps.
#pragma once

#include "basemapui/BasemapHost.h"
#include "res/BasemapUiRes.h"

#include "foundation/CColorButton.h"
#include "foundation/CPageTabCtrl.h"
#include "foundation/CStackDialog.h"

#include "ui/Controls.h"

// The memory estimate of the summary page in kilobytes.
unsigned BasemapMemoryKB(int loadedLayers, int loadedFeatures, int loadedPoints);

class CBasemapSummaryPage : public CTabPageDlg
{
public:
    explicit CBasemapSummaryPage(IBasemapUiHost& host) : CTabPageDlg(IDD_BASEMAP_SUMMARY_PAGE, nullptr), m_Host(host) {}
    BOOL OnInitDialog() override;
    IBasemapUiHost& m_Host;
};

class CBasemapOptionsPage : public CTabPageDlg
{
public:
    explicit CBasemapOptionsPage(IBasemapUiHost& host) : CTabPageDlg(IDD_BASEMAP_OPTIONS_PAGE, nullptr), m_Host(host)
    {
    }
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void Apply(CBasemapSettings& settings);
    void OnSetDefaults();

    IBasemapUiHost& m_Host;
    CColorButton m_btnHighlight;
    CComboBox m_cbFontSize;
    CString m_strFontSize;
    int m_bArea = 0, m_bLength = 0, m_bZoom = 0;

protected:
    DECLARE_MESSAGE_MAP()
};

class CBasemapAdvancedPage : public CTabPageDlg
{
public:
    explicit CBasemapAdvancedPage(IBasemapUiHost& host)
        : CTabPageDlg(IDD_BASEMAP_ADVANCED_PAGE, nullptr), m_Host(host)
    {
    }
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void Apply(CBasemapSettings& settings);
    void OnDefaults();

    IBasemapUiHost& m_Host;
    CSliderCtrl m_Interval;
    int m_bProgressive = 0, m_bNavigate = 0, m_bLogInterval = 0;
    int m_nInterval = 5;

protected:
    DECLARE_MESSAGE_MAP()
};

class CAllLayersSheet : public CStackDialog
{
public:
    explicit CAllLayersSheet(IBasemapUiHost& host, CWnd* pParent = nullptr);
    ~CAllLayersSheet() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;

    CPageTabCtrl m_Tabs;
    CBasemapSummaryPage m_Summary;
    CBasemapOptionsPage m_Options;
    CBasemapAdvancedPage m_Advanced;
    CTabPageDlg* m_pDbPage = nullptr;

private:
    IBasemapUiHost& m_Host;
};
