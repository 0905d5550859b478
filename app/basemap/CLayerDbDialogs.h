// The dialogs of the layer database: the "Database" page of the all-layers sheet (2130), the
// "Basemap Layer Database Browser" (2125) and "Add Layer" (424).
#pragma once

#include "basemap/CLayerDatabase.h"

#include "foundation/CPageTabCtrl.h"
#include "foundation/CReportListCtrl.h"
#include "foundation/CStackDialog.h"

#include "ui/Controls.h"

class CBasemap;
class CVectorLayer;

// Adds a found layer file to the basemap as a shown layer with the settings of its information
// file; null when no layer could be made.
CVectorLayer* AddLayerFile(CBasemap* basemap, const CString& path);

class CLayerDbPage : public CTabPageDlg
{
public:
    explicit CLayerDbPage(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void UpdateCounts();
    void SaveSettings();

    CString m_TotalText;
    CString m_FilteredText;
    int m_CreatePreviews = 0;
    int m_SetCoordSys = 0;
    CComboBox m_UnitsCombo;
    CBasemap* m_Basemap = nullptr;
    int32_t m_UnitsCode = 7;
    CLayerDatabase m_Database;

protected:
    void OnLoad();
    void OnOptions();
    void OnBrowse();
    void OnDelete();
    void OnAddToList();
    void OnSetUnits();
    void OnSetCoordSys();
    DECLARE_MESSAGE_MAP()
};

class CLayerDbBrowserDlg : public CStackDialog
{
public:
    CLayerDbBrowserDlg(CLayerDatabase* database, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void ShowRecord();

    CString m_InfoFile;
    CString m_LayerFile;
    CString m_Position;
    CString m_Units;
    CString m_CoordSys;
    CString m_CoordSysCaption;
    CString m_Found;
    CBasemap* m_Basemap = nullptr;
    CLayerDatabase* m_Database;

protected:
    void OnPrev();
    void OnNext();
    void OnFind();
    void OnDelete();
    void OnAdd();
    void Moved();
    DECLARE_MESSAGE_MAP()
};

class CAddLayerDlg : public CStackDialog
{
public:
    explicit CAddLayerDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CReportListCtrl m_List;
    CBasemap* m_Basemap = nullptr;
    CStringArray m_Files;

protected:
    void OnAdd();
    DECLARE_MESSAGE_MAP()
};
