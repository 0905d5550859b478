#include "attributes/AttributesDlg.h"

#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "project/CFeatureType.h"
#include "project/CUdfFile.h"
#include "project/ProjectApp.h"
#include "res/AttributesRes.h"
#include "res/LoggingRes.h"
#include "ui/MessageBox.h"
#include "ui/MsgMap.h"
#include "ui/WinApp.h"

#include <algorithm>

namespace
{
constexpr UINT_PTR kOpenTimer = 12345;
constexpr DWORD kRewriteStatus = 0x820;

COrvaFieldDoc* FormDocument()
{
    const CAttributeFormContext& c = AttributeFormContext();
    return c.document ? c.document() : nullptr;
}

CLoggingOptions LoggingOptions()
{
    const CAttributeFormContext& c = AttributeFormContext();
    return c.getOptions ? c.getOptions() : CLoggingOptions();
}

void SetOptions(const CLoggingOptions& o)
{
    const CAttributeFormContext& c = AttributeFormContext();
    if (c.setOptions)
        c.setOptions(o);
}

} // namespace

void PlaceAttributeForm(CDialog& dlg, CStatic& frame, CAttributeForm& form)
{
    frame.SubclassDlgItem(IDC_ATTRIBUTES_FRAME, &dlg);
    // The frame fills the dialog (a full-screen dialog is wider or narrower than its template).
    RECT r;
    dlg.GetClientRect(&r);
    // Below the command bar of a program dialog.
    if (auto* stack = dynamic_cast<CStackDialog*>(&dlg); stack && stack->m_CommandBar.GetSafeHwnd())
    {
        RECT bar;
        stack->m_CommandBar.GetWindowRect(&bar);
        dlg.ScreenToClient(&bar);
        r.top = std::max(r.top, bar.bottom);
    }
    frame.MoveWindow(&r);
    ::InflateRect(&r, -2, -2);
    form.CreateInHost(&dlg, r);
    frame.SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// ---- CAttributesDlg ----------------------------------------------------------------------------

CAttributesDlg::CAttributesDlg(CUdfFeatureRecord* feature, CWnd* parent)
    : CStackDialog(IDD_ATTRIBUTES, parent), m_Form(nullptr), m_pFeature(feature), m_pDocument(FormDocument())
{
    RegisterAttributesResources();
}

CAttributesDlg::~CAttributesDlg()
{
    if (m_bStateSaved)
        RestoreLoggingState();
    DeleteValueCopies();
}

bool CAttributesDlg::Prepare()
{
    m_pFeatureType = nullptr;
    if (m_pFeature)
    {
        CFeatureType* type = nullptr;
        if (GetProjectApp().m_Features.Lookup(m_pFeature->m_strName, type))
            m_pFeatureType = type;
    }
    if (!m_pFeatureType)
    {
        ShowMessage(LoadResString(IDS_ATTR_NO_FEATURE_CODE), MB_OK);
        return false;
    }
    if (!m_pFeatureType->IsCompatibleWith(m_pFeature))
    {
        ShowMessage(LoadResString(IDS_ATTR_TYPE_MISMATCH), MB_OK);
        return false;
    }
    return true;
}

int CAttributesDlg::DoModal()
{
    if (!Prepare())
        return IDCANCEL;
    return CStackDialog::DoModal();
}

void CAttributesDlg::SaveLoggingState()
{
    if (m_pDocument)
        m_SavedLogTarget = m_pDocument->SaveLogTarget();
    m_SavedOptions = LoggingOptions();
    CLoggingOptions o = m_SavedOptions;
    o.askFeatureInfo = true;
    o.askPointName = false;
    o.askDepthOffset = false;
    SetOptions(o);
    if (m_pDocument)
    {
        m_pDocument->m_LogTarget.m_pFeatureType = m_pFeatureType;
        m_pDocument->m_LogTarget.m_pFeature = m_pFeature;
        m_pDocument->m_LogTarget.m_nMode = 3;
    }
    m_bStateSaved = true;
}

void CAttributesDlg::RestoreLoggingState()
{
    // As far as the document still has it: the edited feature may have been deleted, or another
    // project opened, while the dialog was open.
    if (m_pDocument)
        m_pDocument->RestoreLogTarget(m_SavedLogTarget);
    SetOptions(m_SavedOptions);
    m_bStateSaved = false;
}

void CAttributesDlg::CopyValues()
{
    POSITION pos = m_pFeature->m_Attributes.GetHeadPosition();
    while (pos)
        m_ValueCopies.AddTail(new CUdfAttributeRecord(*m_pFeature->m_Attributes.GetNext(pos)));
}

void CAttributesDlg::DeleteValueCopies()
{
    while (!m_ValueCopies.IsEmpty())
        delete m_ValueCopies.RemoveHead();
}

void CAttributesDlg::RestoreValues()
{
    while (!m_pFeature->m_Attributes.IsEmpty())
        delete m_pFeature->m_Attributes.RemoveHead();
    while (!m_ValueCopies.IsEmpty())
        m_pFeature->m_Attributes.AddTail(m_ValueCopies.RemoveHead());
}

BOOL CAttributesDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    SaveLoggingState();
    CopyValues();
    PlaceAttributeForm(*this, m_Frame, m_Form);
    m_Form.BuildControls(nullptr, false);
    return TRUE;
}

bool CAttributesDlg::HaveValuesChanged() const
{
    POSITION a = m_pFeature->m_Attributes.GetHeadPosition();
    POSITION b = m_ValueCopies.GetHeadPosition();
    while (a)
    {
        const CUdfAttributeRecord* now = m_pFeature->m_Attributes.GetNext(a);
        if (!b)
            return true;
        const CUdfAttributeRecord* was = m_ValueCopies.GetNext(b);
        if (now->m_strValue.Compare(was->m_strValue) != 0 ||
            now->m_strSubValue.Compare(was->m_strSubValue) != 0 || now->m_dValue != was->m_dValue)
            return true;
    }
    return false;
}

int CAttributesDlg::WriteChangedValues(CString& reason)
{
    if (!m_pDocument)
        return 0;
    CWaitCursor wait;
    CUdfFile& file = m_pDocument->m_UdfFile;
    // The values are rewritten as one group of the file, flushed once at its end: the file holds
    // every new value or, should one write fail (a full or pulled card), every old one. A value
    // rewritten while a later one failed would pair the new with the old in the project.
    CUdfOneMessage report(file);
    int values = 0;
    bool written = true;
    {
        CUdfWriteBatch batch(file);
        file.BeginGroup();
        POSITION pos = m_pFeature->m_Attributes.GetHeadPosition();
        while (pos)
        {
            CUdfAttributeRecord* r = m_pFeature->m_Attributes.GetNext(pos);
            if (CAutoAttributeCatalog::IsAutomaticName(r->m_strName))
                continue;
            ++values;
            written = written && file.UpdateRecordStatus(r, kRewriteStatus, true);
        }
        written = file.EndGroup(written);
    }
    if (written)
        return 0;
    // The file's reason goes under the dialog's own message (one box), unless an operation
    // around this one says the failure itself.
    if (report.IsOutermost())
        reason = report.Reason();
    return std::max(values, 1);
}

bool CAttributesDlg::EndIfGone()
{
    // A resident script may have deleted the feature while its values were edited: nothing is
    // written then.
    if (m_pFeature->IsDeleted())
    {
        ShowMessage(LoadResString(IDS_FEATURE_GONE));
        DeleteValueCopies();
        RestoreLoggingState();
        EndDialog(IDCANCEL);
        return true;
    }
    // The Feature Codes editor (opened by a script) may have deleted or changed the feature's type:
    // the form's rows no longer stand for the library, and the values stay as they were.
    if (!m_Form.RowsAreCurrent())
    {
        RestoreValues();
        // Said once: a tap on the form (a pick list, a link) may have said it already.
        m_Form.SayRowsGone();
        // The box ran the message loop: a handler may have deleted the feature meanwhile, and
        // the values put back go with it.
        RestoreLoggingState();
        EndDialog(IDCANCEL);
        return true;
    }
    return false;
}

void CAttributesDlg::OnOK()
{
    if (EndIfGone())
        return;
    if (!m_Form.SaveValues(m_pFeature, true))
        return;
    if (HaveValuesChanged())
    {
        if (ShowMessage(LoadResString(IDS_ATTR_CONFIRM_CHANGE), MB_YESNO | MB_ICONEXCLAMATION) == IDNO)
            return;
        // The question ran the message loop.
        if (EndIfGone())
            return;
        CString reason;
        const int failed = WriteChangedValues(reason);
        if (failed > 0)
        {
            // The values stay in memory; the worker learns that the file does not hold them.
            CString text;
            text.Format(LoadResString(IDS_ATTR_REWRITE_FAILED), failed);
            ShowMessage(text + reason, MB_OK | MB_ICONEXCLAMATION);
        }
        // The box above ran the message loop: the type is the library's again.
        CFeatureType* type = nullptr;
        if (!m_pFeature->IsDeleted() && GetProjectApp().m_Features.Lookup(m_pFeature->m_strName, type) &&
            type && type->m_nDisplayMode == 2)
        {
            type->UpdateFeatureLabel(m_pFeature);
            if (m_pDocument)
                m_pDocument->UpdateAll(HINT_REDRAW, 0);
        }
    }
    DeleteValueCopies();
    RestoreLoggingState();
    EndDialog(IDOK);
}

void CAttributesDlg::OnCancel()
{
    m_Form.SaveValues(m_pFeature, false);
    if (HaveValuesChanged() &&
        ShowMessage(LoadResString(IDS_ATTR_CONFIRM_LOSE), MB_YESNO | MB_ICONEXCLAMATION) == IDNO)
        return;
    RestoreValues();
    RestoreLoggingState();
    EndDialog(IDCANCEL);
}

// ---- CAttributesTimedDlg -----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAttributesTimedDlg, CStackDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CAttributesTimedDlg::CAttributesTimedDlg(CUdfFeatureRecord* feature, CWnd* parent)
    : CStackDialog(IDD_ATTRIBUTES, parent), m_Form(nullptr), m_pFeature(feature)
{
    RegisterAttributesResources();
}

CAttributesTimedDlg::~CAttributesTimedDlg() = default;

BOOL CAttributesTimedDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    PlaceAttributeForm(*this, m_Frame, m_Form);
    m_Form.BuildControls(nullptr, true);
    BringWindowToTop();
    if (m_pFeature && m_bShowStoredValues)
    {
        m_Form.ShowRecordValues(m_pFeature);
        m_Form.SetTitle(m_pFeature->m_strName);
    }
    SetTimer(kOpenTimer, 500);
    return TRUE;
}

void CAttributesTimedDlg::OnTimer(UINT_PTR id)
{
    if (id == kOpenTimer)
        KillTimer(kOpenTimer);
}

void CAttributesTimedDlg::OnOK()
{
    if (!m_Form.GetPointName(m_strPointName))
        m_strPointName = m_Form.GetFeatureTitle();
    const CLoggingOptions options = LoggingOptions();
    if (options.askDepthOffset && !m_Form.GetDepthOffset())
        return;
    // A feature of the project (an open line that points are added to) may have been deleted by a
    // resident script's handler while the form was open: nothing is logged into it then.
    if (m_pFeature && m_pFeature->IsDeleted())
    {
        ShowMessage(LoadResString(IDS_FEATURE_GONE));
        EndDialog(IDCANCEL);
        return;
    }
    // So is a feature whose type the Feature Codes editor (opened by a script) deleted or changed
    // meanwhile: the values asked for are no longer those of the library.
    if (!m_Form.RowsAreCurrent())
    {
        m_Form.SayRowsGone();
        EndDialog(IDCANCEL);
        return;
    }
    // The values are a new feature's: one of the project keeps those it has. Which one it is, the
    // project says, not the logging mode (a handler may have changed that meanwhile).
    COrvaFieldDoc* doc = FormDocument();
    const bool ofProject = m_pFeature && doc && doc->FindFeature(m_pFeature->GetId()) == m_pFeature;
    if (!ofProject && options.askFeatureInfo && !m_Form.SaveValues(m_pFeature, true))
        return;
    EndDialog(IDOK);
}

bool AskFeatureAttributes(CUdfFeatureRecord* feature, CString& pointName, bool showStoredValues,
                          const CString& title)
{
    CAttributesTimedDlg dlg(feature, nullptr);
    dlg.m_bShowStoredValues = showStoredValues;
    if (!title.IsEmpty())
        dlg.m_Form.SetTitle(title);
    if (dlg.DoModal() != IDOK)
        return false;
    pointName = dlg.m_strPointName;
    return true;
}

bool EditFeatureAttributes(CUdfFeatureRecord* feature)
{
    CAttributesDlg dlg(feature, nullptr);
    return dlg.DoModal() == IDOK;
}
