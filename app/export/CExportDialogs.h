// The small dialogs of the export: the Export File Name prompt of the grouped export and the
// three option dialogs (text, DXF, shapefile), whose option readers the File Export dialog also
// uses without showing them. Options live in the profile section "Persist".
#pragma once

#include "foundation/CStackDialog.h"

class CExportFileNameDlg : public CStackDialog
{
public:
    explicit CExportFileNameDlg(CWnd* pParent);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    CString m_FileName;
    CString m_FeatureName;
    CString m_LastPoint;
    CString m_PointCount;
    CString m_Suffix;
    CString m_FeatureType;

protected:
    void OnCancelExport();
    DECLARE_MESSAGE_MAP()
};

// Base of the option dialogs: the "Projections..." button runs the settings dialog.
class CExportOptionsDlg : public CStackDialog
{
public:
    CExportOptionsDlg(UINT id, CWnd* pParent);
    BOOL OnInitDialog() override;
    void OnOK() override;
    virtual void LoadOptions() = 0;
    virtual void SaveOptions() = 0;

protected:
    void OnProjections();
    DECLARE_MESSAGE_MAP()
};

class CTextExportOptionsDlg : public CExportOptionsDlg
{
public:
    explicit CTextExportOptionsDlg(CWnd* pParent);
    void DoDataExchange(CDataExchange* pDX) override;
    void LoadOptions() override;
    void SaveOptions() override;
    void GetOptions(bool& featureNames, bool& featureNumbers, bool& pointNames, bool& pointNumbers, bool& gps,
                    bool& attributes, bool& header, bool& footer, CString& delimiter);

    int m_FeatureNames = 0, m_FeatureNumbers = 0, m_PointNames = 0, m_PointNumbers = 0;
    int m_GpsInfo = 0, m_Attributes = 0, m_Header = 0, m_Footer = 0;
    CString m_Delimiter;
};

class CDxfExportOptionsDlg : public CExportOptionsDlg
{
public:
    explicit CDxfExportOptionsDlg(CWnd* pParent);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void LoadOptions() override;
    void SaveOptions() override;
    void GetOptions(bool& attributes, bool& elevations, bool& annotation, bool& pnezd, double& textHeight);

    int m_Attributes = 0, m_Elevations = 0, m_AnnotationLayers = 0, m_PointStyle = 0;
    double m_TextHeight = 1.0;
    bool m_Pnezd = false;

protected:
    void OnAnnotation();
    void UpdateStates();
    DECLARE_MESSAGE_MAP()
};

class CShpExportOptionsDlg : public CExportOptionsDlg
{
public:
    explicit CShpExportOptionsDlg(CWnd* pParent);
    void DoDataExchange(CDataExchange* pDX) override;
    void LoadOptions() override;
    void SaveOptions() override;
    void GetOptions(bool& endPointNames, bool& pointNames, bool& pointNumbers, bool& featureNumbers,
                    bool& shape3D, bool& timeDate, bool& status, bool& underscores, bool& positions);

    int m_EndPointNames = 0, m_PointNames = 0, m_PointNumbers = 0, m_FeatureNumbers = 0, m_Shape3D = 0;
    int m_TimeDate = 0, m_StatusFlag = 0, m_SpacesToUnderscores = 0, m_NezLla = 0;
};
