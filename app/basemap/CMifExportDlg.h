// The "MIF export" dialog (332): the feature type to export (coordinates are always longitude and
// latitude), the logging properties to add as columns and the attributes to export, on three tab
// pages; OK asks for the file name and runs the MIF/MID export writer.
#pragma once

#include "basemap/CMifExporter.h"

#include "foundation/CPageTabCtrl.h"
#include "foundation/CStackDialog.h"

#include "ui/Controls.h"
#include "ui/ImageList.h"
#include "ui/TreeCtrl.h"

#include <memory>
#include <vector>

class COrvaFieldDoc;
class CMifExportDlg;

class CMifCoordPage : public CTabPageDlg
{
public:
    CMifCoordPage();
    void DoDataExchange(CDataExchange* pDX) override;
    CComboBox m_cbFeatureType;
    CMifExportDlg* m_pDialog = nullptr;

protected:
    void OnSelChange();
    DECLARE_MESSAGE_MAP()
};

class CMifPropertiesPage : public CTabPageDlg
{
public:
    CMifPropertiesPage();
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Enables the six point-only boxes for a point type; their check marks stay.
    void EnablePointProperties(bool point);
    int m_bFeatureId = 0, m_bFeatureName = 0, m_bPointName = 0, m_bLoggingStatus = 0, m_bLoggingTime = 0,
        m_bRmsError = 0, m_bElevation = 0, m_bPointId = 0;
    bool m_bPointType = false;
};

class CMifAttributesPage : public CTabPageDlg
{
public:
    CMifAttributesPage();
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // The attribute names of the first feature of the type, each checked.
    void Fill(const std::vector<CString>& names);
    // The texts of the checked root items, in tree order.
    std::vector<CString> GetCheckedNames() const;
    CTreeCtrl m_Tree;
    CImageList m_StateImages;
    std::vector<CString> m_PendingNames;

protected:
    void OnDblClick(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()
};

class CMifExportDlg : public CStackDialog
{
public:
    // doc: the project to export from; the active document when null.
    explicit CMifExportDlg(CWnd* pParent, COrvaFieldDoc* doc = nullptr);
    ~CMifExportDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;

    // The type chosen in the list: the exporter's type name, the attribute tree and the point
    // boxes follow it.
    void OnTypeChanged();

    bool m_bCoordFormat = false;
    CPageTabCtrl m_Tabs;
    CMifCoordPage m_CoordPage;
    CMifPropertiesPage m_PropertiesPage;
    CMifAttributesPage m_AttributesPage;
    std::unique_ptr<CMifExporter> m_pExporter;
    COrvaFieldDoc* m_pDoc = nullptr;
    // Where the save dialog opens: the application's current folder.
    CString m_strInitialFolder;
};

// Runs the dialog for the view's command 32917 (File > More > Export to MIF..., Prepare > Export >
// MapInfo Interchange Format (MIF)...).
void RunMifExportDialog(CWnd* parent, const CString& currentFolder);
