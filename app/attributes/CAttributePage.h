// The pages that edit one attribute definition: the general page of the Add Attribute wizard
// (name, kind, automatic name) and the kind pages for text, number and date attributes on their
// common base CAttributePage (the menu page lives in CMenuAttributePage.h). Each page owns a
// working copy of the definition: the host copies the definition in before the page window is
// made and copies it out once the page has been accepted (its save exchange succeeded).
#pragma once

#include "foundation/CPageTabCtrl.h"
#include "project/CAttributeDef.h"
#include "project/CFeatureType.h"

#include "ui/Controls.h"

#include <optional>
#include <vector>

class CDataExchange;

// The name test shared by the pages (save direction only): an empty name is refused, and so is
// the name of another attribute of the feature type (compared trimmed and ignoring case); the
// previous name (the definition's own) is allowed. Fails the exchange with the message shown.
void DDV_AttributeName(CDataExchange* pDX, const CString& name, const CFeatureType* feature,
                       const CString& previousName);

class CAttributeGeneralPage : public CTabPageDlg
{
public:
    CAttributeGeneralPage(CFeatureType* feature, CWnd* parent);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void SetDefinition(const CAttributeDef* definition) { m_Definition.CopyFrom(definition); }
    const CAttributeDef* GetDefinition() const { return &m_Definition; }

    // "Set value automatically" ticked or cleared.
    void OnSetAutomatic();
    // Leaving the name edit: warns when the name is reserved for an automatic attribute.
    void OnNameKillFocus();

    CAttributeDef m_Definition;
    CComboBox m_AutoNames;
    CComboBox m_Kinds;
    CString m_strName;
    int m_nKindIndex = -1;
    CFeatureType* m_pFeature;
};

class CAttributePage : public CTabPageDlg
{
public:
    CAttributePage(UINT nIDTemplate, bool nameEditable, CFeatureType* feature, CWnd* parent);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Whether the page's commands changed the definition (only the menu page tells).
    virtual bool IsModified() const { return false; }

    void SetDefinition(const CAttributeDef* definition) { m_Definition.CopyFrom(definition); }
    const CAttributeDef* GetDefinition() const { return &m_Definition; }
    CAttributeDef* GetDefinition() { return &m_Definition; }
    UINT GetTemplateId() const { return m_nTemplateId; }
    // The save exchange as a host's OK, Next or Finish runs it; true when the page accepted.
    bool Accept() { return UpdateData(TRUE) != FALSE; }
    // The kind's display name ("Text", "Number", "Menu", "Date").
    static CString KindName(unsigned kind);

    CAttributeDef m_Definition;
    CString m_strName;
    BYTE m_bNameEditable;
    CFeatureType* m_pFeature;
    CString m_strPreviousName;
    UINT m_nTemplateId;
};

class CTextAttributePage : public CAttributePage
{
public:
    CTextAttributePage(bool nameEditable, CFeatureType* feature, CWnd* parent);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    int m_nMaxLength = 255;
    int m_bRequired = 0;
};

class CDateAttributePage : public CAttributePage
{
public:
    CDateAttributePage(bool nameEditable, CFeatureType* feature, CWnd* parent);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    int m_bRequired = 0;

private:
    // A limit that held no date when the page opened shows the picker's own initial date; as long
    // as the user leaves that picker alone the limit stays open. Saved values are checked against
    // the limits, and a limit the user never set would otherwise refuse every other day.
    std::optional<SYSTEMTIME> m_UnsetMin;
    std::optional<SYSTEMTIME> m_UnsetMax;
};

class CNumericAttributePage : public CAttributePage
{
public:
    // units: the host's units list (null: the application's), which a newly typed unit joins.
    CNumericAttributePage(bool nameEditable, CFeatureType* feature, std::vector<CString>* units,
                          CWnd* parent);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    int m_nDecimals = 0;
    double m_dMin = 0.0;
    double m_dMax = 100.0;
    double m_dDefault = 0.0;
    double m_dIncrement = 0.0;
    int m_bRequired = 0;
    CString m_strUnits;
    std::vector<CString> m_OwnUnits;
    std::vector<CString>* m_pUnits;
    CComboBox m_UnitsCombo;

private:
    bool IsAutomatic() const;
};
