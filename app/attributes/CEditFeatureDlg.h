// The Edit Feature dialog: one feature type of the Edit Feature Codes dialog's working library
// edited on a deep copy: its name (trimmed, unique ignoring case), kind, display settings and its
// attribute definitions, which it adds, deletes, reorders, edits, changes in kind, builds from a
// dBASE table and connects to data links, hyperlinks, serial input and embedded NMEA data.
#pragma once

#include "attributes/CIconButton.h"
#include "foundation/CStackDialog.h"
#include "project/CFeatureType.h"

#include "ui/Controls.h"

#include <functional>
#include <vector>

// The name test of a feature type (save direction): refuses an empty trimmed name (344) and the
// name of another entry of the library ignoring case (345); stores the name trimmed.
void DDV_FeatureName(CDataExchange* pDX, CString& name, const CFeatureTypeMap* library,
                     const CFeatureType* source);

class CEditFeatureDlg : public CStackDialog
{
public:
    CEditFeatureDlg(const CFeatureType* type, CWnd* parent, std::vector<CString>* units,
                    const CFeatureTypeMap* library);

    bool ThemesChanged() const { return m_bThemesChanged; }
    bool IsChanged() const { return m_bChanged; }

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

    void FillAttributeList();
    void RefillAttributeList(int select);
    CAttributeDef* SelectedDefinition() const;
    void OnAttrSelChange();
    void OnAttrSelCancel();
    void OnAdd();
    void OnDel();
    void OnMoveUp();
    void OnMoveDown();
    void OnKindChange();
    void OnEditAttribute();
    void OnDataLink();
    void OnHyperlink();
    void OnSerialInput();
    void OnEmbeddedNmea();
    void OnDisplay();
    void OnThemes();
    void OnFromTable();

    // The table chooser of From Table (path out); unset: the program's file dialog.
    std::function<bool(CString& path)> m_chooseTable;

    CFeatureType m_Feature;
    bool m_bNew;
    const CFeatureType* m_pSource;
    const CFeatureTypeMap* m_pLibrary;
    std::vector<CString>* m_pUnits;
    int m_nKindIndex = -1;
    CString m_strName;
    bool m_bChanged = false;
    bool m_bThemesChanged = false;
    bool m_bStructureReported = false;
    bool m_bAllowNoAttributes = false;

    CListBox m_List;
    CComboBox m_Kind;
    CComboBox m_AttrKind;
    CIconButton m_Up, m_Down, m_Edit, m_Link, m_Hyperlink, m_Serial, m_Nmea;

private:
    void ReadNameAndKind(bool check);
    void EnableAttributeButtons(bool on);
    // Runs a dialog that edits a working copy of the selected definition and, on OK, copies it
    // back; the selection is set again either way.
    void EditSelected(const std::function<bool(CAttributeDef* def)>& run);
};
