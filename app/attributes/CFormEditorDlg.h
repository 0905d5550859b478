// The Form Editor: the entry form of one feature type, built as the Attributes dialogs build it
// and put into layout mode, where labels and input controls are dragged, resized and recoloured.
// OK stores every row's rectangles and colours in the form layouts of the definition of the same
// name (whatever is being logged meanwhile), and copies the working copy into the caller's
// feature type.
#pragma once

#include "attributes/AttributeForm.h"
#include "foundation/CStackDialog.h"
#include "project/CFeatureType.h"

#include "ui/Controls.h"

class IFeatureCodesApp;

class CFormEditorDlg : public CStackDialog
{
public:
    // app: the idle switch (may be null).
    explicit CFormEditorDlg(CWnd* parent, IFeatureCodesApp* app = nullptr);
    ~CFormEditorDlg() override;

    // Keeps the feature type and arranges a deep copy of it; null changes nothing.
    void SetFeatureType(CFeatureType* type);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;
    void OnReset();
    void BuildForm();

    // Copies the layouts of the records into the definitions of the same name (ignoring case);
    // definitions without a record keep theirs.
    static void StoreLayouts(CUdfFeatureRecord& record, CFeatureType& type);

    CAttributeForm m_Form;
    CFeatureType* m_pWorking = nullptr;
    CFeatureType* m_pFeatureType = nullptr;
    IFeatureCodesApp* m_pApp;

protected:
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void AllowIdle();
    bool m_bIdleBlocked = false;
};
