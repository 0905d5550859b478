// The "Add Attribute" wizard: the general page (name, kind or automatic name), then the page of
// the chosen kind. The result is the working definition; the caller adds a copy of it to the
// feature type, which the wizard leaves unchanged.
#pragma once

#include "attributes/CAttributePage.h"
#include "foundation/CWizardSheet.h"

#include <vector>

class CAddAttributeSheet : public CWizardSheet
{
public:
    CAddAttributeSheet(CFeatureType* feature, std::vector<CString>* units, CWnd* parent);
    void AddPages() override;
    void Next() override { OnNext(); }
    void Finish() override { OnFinish(); }
    virtual void OnNext();
    virtual void OnFinish();
    void OnOK() override {}

    const CAttributeDef* GetDefinition() const { return &m_Definition; }
    // The page shown now (the general page or a kind page).
    CDialog* GetCurrentPage() const;

    CAttributeDef m_Definition;
    CFeatureType* m_pFeature;
    std::vector<CString>* m_pUnits;
};
