// The Edit Attribute dialog: one existing attribute definition edited on the page of its kind,
// the name editable. The caller's definition is overwritten only when the page is accepted.
#pragma once

#include "attributes/CAttributePage.h"
#include "foundation/CStackDialog.h"

#include <vector>

class CEditAttributeDlg : public CStackDialog
{
public:
    CEditAttributeDlg(CAttributeDef* definition, CFeatureType* feature, std::vector<CString>* units,
                      CWnd* parent);
    ~CEditAttributeDlg() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    CAttributePage* GetPage() const { return m_pPage; }

    CAttributeDef* m_pDefinition;
    CFeatureType* m_pFeature;
    std::vector<CString>* m_pUnits;
    CAttributePage* m_pPage = nullptr;
    UINT m_nPageTemplate = 0;
};
