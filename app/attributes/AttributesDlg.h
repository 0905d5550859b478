// The two dialogs that host the attribute entry form: CAttributesDlg edits the stored values of a
// logged feature and rewrites the changed ones in the project file; CAttributesTimedDlg asks for
// the point name, depth offset and values of a feature being logged.
#pragma once

#include "attributes/AttributeForm.h"

#include "foundation/CStackDialog.h"
#include "foundation/CustomControls.h"

// Creates the form in the host's frame (made to fill the host), inside a 2-pixel margin.
void PlaceAttributeForm(CDialog& host, CStatic& frame, CAttributeForm& form);

class CAttributesDlg : public CStackDialog
{
public:
    explicit CAttributesDlg(CUdfFeatureRecord* feature, CWnd* parent = nullptr);
    ~CAttributesDlg() override;

    // Checks the feature against its type; IDCANCEL without showing when that fails.
    int DoModal() override;
    bool Prepare();
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool HaveValuesChanged() const;
    // Rewrites the non-automatic values in place, as one group of the project file: 0 when the
    // file holds them all, else the number of values the file still holds as before (all of
    // them), with the file's reason for the message in reason (empty when another operation
    // around this one says it).
    int WriteChangedValues(CString& reason);

    CFrameStatic m_Frame;
    CAttributeForm m_Form;
    CUdfFeatureRecord* m_pFeature;
    CFeatureType* m_pFeatureType = nullptr;
    COrvaFieldDoc* m_pDocument = nullptr;
    CSavedLogTarget m_SavedLogTarget;
    CLoggingOptions m_SavedOptions;
    CUdfAttributeList m_ValueCopies;

private:
    // Says that the feature or its feature type went (a resident script's handler, the Feature
    // Codes editor) and ends the dialog as Cancel with nothing written; false when both are there.
    bool EndIfGone();
    void SaveLoggingState();
    void RestoreLoggingState();
    void CopyValues();
    void DeleteValueCopies();
    void RestoreValues();
    bool m_bStateSaved = false;
};

class CAttributesTimedDlg : public CStackDialog
{
public:
    explicit CAttributesTimedDlg(CUdfFeatureRecord* feature, CWnd* parent = nullptr);
    ~CAttributesTimedDlg() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    CFrameStatic m_Frame;
    CAttributeForm m_Form;
    CUdfFeatureRecord* m_pFeature;
    CString m_strPointName;
    bool m_bShowStoredValues = false;

protected:
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()
};

// The attribute dialog of a feature being logged, as the logging dialogs and the shell call it:
// shows the form (with the title as the default point name, and the feature's stored text values
// when showStoredValues), saves the values into the feature on OK and returns true with the
// point name; false on Cancel.
bool AskFeatureAttributes(CUdfFeatureRecord* feature, CString& pointName, bool showStoredValues = false,
                          const CString& title = CString());
// The Attributes dialog on a stored feature: true when it ended with OK.
bool EditFeatureAttributes(CUdfFeatureRecord* feature);
