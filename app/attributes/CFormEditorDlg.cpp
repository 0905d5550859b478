/*
 * Lets the user arrange a feature type's entry form on a working copy and hands the result back on
 * OK. SetFeatureType must come before the dialog opens, because OnInitDialog builds the form from
 * that copy. On OK the form saves its rows to a temporary record, StoreLayouts moves their layouts
 * into the copy, and the copy is written over the caller's type. Idle processing is held off from
 * opening until the dialog closes.
 */
#include "attributes/CFormEditorDlg.h"

#include "attributes/FeatureCodesApp.h"
#include "foundation/MessageDialogs.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfFeatureRecord.h"
#include "res/FeatureCodesRes.h"
#include "ui/MessageBox.h"
#include "ui/MsgMap.h"

BEGIN_MESSAGE_MAP(CFormEditorDlg, CStackDialog)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CFormEditorDlg::CFormEditorDlg(CWnd* parent, IFeatureCodesApp* app)
    : CStackDialog(IDD_FORM_EDITOR, parent), m_Form(nullptr), m_pApp(app)
{
    RegisterFeatureCodesResources();
}

CFormEditorDlg::~CFormEditorDlg()
{
    delete m_pWorking;
}

// The caller's pointer is kept for OnOK, so the type must outlive the dialog.
void CFormEditorDlg::SetFeatureType(CFeatureType* type)
{
    if (!type)
        return;
    m_pFeatureType = type;
    delete m_pWorking;
    m_pWorking = new CFeatureType;
    m_pWorking->Copy(type);
}

BOOL CFormEditorDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    RECT r{0, 0, 0, 0};
    if (CWnd* frame = GetDlgItem(IDC_FE_FRAME))
    {
        frame->GetWindowRect(&r);
        ScreenToClient(&r);
    }
    ::InflateRect(&r, -2, -2);
    m_Form.CreateInHost(this, r);
    m_Form.SetLayoutMode(true);
    BuildForm();
    m_Form.EnterLayoutMode();
    if (m_pApp)
    {
        m_pApp->SetIdleAllowed(false);
        m_bIdleBlocked = true;
    }
    return TRUE;
}

void CFormEditorDlg::BuildForm()
{
    if (m_pWorking)
        m_Form.BuildControls(m_pWorking, true);
    // The frame goes to the bottom of the z-order so that it does not cover the form.
    if (CWnd* frame = GetDlgItem(IDC_FE_FRAME))
        frame->SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CFormEditorDlg::StoreLayouts(CUdfFeatureRecord& record, CFeatureType& type)
{
    POSITION pos = record.m_Attributes.GetHeadPosition();
    while (pos)
    {
        const CUdfAttributeRecord* r = record.m_Attributes.GetNext(pos);
        if (CAttributeDef* def = type.FindAttribute(r->m_strName))
        {
            def->m_Layout1 = r->m_LayoutA;
            def->m_Layout2 = r->m_LayoutB;
        }
    }
}

// Called on OK, on Cancel and again on destruction; the flag makes sure that idle is released once
// only.
void CFormEditorDlg::AllowIdle()
{
    if (m_bIdleBlocked && m_pApp)
        m_pApp->SetIdleAllowed(true);
    m_bIdleBlocked = false;
}

void CFormEditorDlg::OnOK()
{
    if (m_Form.IsModified() && m_pWorking)
    {
        CUdfFeatureRecord record;
        // When the form cannot be saved, the dialog stays open and the caller's type is untouched.
        if (!m_Form.SaveValues(&record, true))
            return;
        StoreLayouts(record, *m_pWorking);
        if (m_pFeatureType)
            m_pFeatureType->Copy(m_pWorking);
    }
    AllowIdle();
    EndDialog(IDOK);
}

void CFormEditorDlg::OnCancel()
{
    if (m_Form.IsModified() && ShowMessageId(IDS_FC_CLOSE_WITHOUT_APPLYING, MB_YESNO) != IDYES)
        return;
    AllowIdle();
    EndDialog(IDCANCEL);
}

void CFormEditorDlg::OnReset()
{
    if (!m_pWorking)
        return;
    for (CAttributeDef* def : m_pWorking->m_Attributes)
        def->m_Layout1.m_bPlaced = FALSE;
    // The controls are rebuilt from the definitions just changed, and layout mode is entered again
    // for them. Marking the form modified makes OK store the reset and Cancel ask first.
    BuildForm();
    m_Form.EnterLayoutMode();
    m_Form.SetModified(true);
    Invalidate();
}

BOOL CFormEditorDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_FE_RESET && HIWORD(wParam) == BN_CLICKED)
    {
        OnReset();
        return TRUE;
    }
    return CStackDialog::OnCommand(wParam, lParam);
}

void CFormEditorDlg::OnDestroy()
{
    // Covers a window destroyed without OK or Cancel.
    AllowIdle();
    if (m_Form.GetSafeHwnd())
        m_Form.DestroyWindow();
    CStackDialog::OnDestroy();
}
