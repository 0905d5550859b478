#include "foundation/MessageDialogs.h"

#include "res/FoundationRes.h"
#include "res/OrvaResources.h"

#include "ui/DDX.h"
#include "ui/Gdi.h"
#include "ui/MessageBox.h"
#include "ui/ModalLoops.h"
#include "ui/MsgMap.h"
#include "ui/TestDriver.h"
#include "ui/WinApp.h"

#include <algorithm>

namespace
{
// Saves the modal-UI flag, sets it, and puts the saved value back at the end of the scope.
class CModalUIScope
{
public:
    CModalUIScope() : m_bSaved(ModalUIFlag()) { ModalUIFlag() = true; }
    ~CModalUIScope() { ModalUIFlag() = m_bSaved; }

private:
    bool m_bSaved;
};

RECT WindowRectInParent(CWnd* pWnd, CWnd* pParent)
{
    RECT rc{};
    pWnd->GetWindowRect(&rc);
    pParent->ScreenToClient(&rc);
    return rc;
}

// The answer of a box of these flags that is left without one (a close request, or a box asked
// for inside a paint): its Cancel, on an OK box OK, on a Yes/No box No.
int CancelAnswer(UINT flags)
{
    switch (flags & MB_TYPEMASK)
    {
    case MB_YESNO:
        return IDNO;
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
        return IDCANCEL;
    default:
        return IDOK;
    }
}

int RunMessageBox(bool bShowCheck, const CString& text, UINT flags, const CString& yes, const CString& no,
                  bool bTicked = false)
{
    // Asked for inside a paint: the box opens once the paint is done, and the caller goes on as
    // if it had been left without an answer.
    if (AfxPostFromPaint(text, [=] { RunMessageBox(bShowCheck, text, flags, yes, no, bTicked); }))
        return CancelAnswer(flags);
    // A box without a text (a text id the string table does not hold) says nothing: it does not
    // open, and the fault is told where faults of the program are told.
    if (text.IsEmpty())
    {
        CTestDriver::ReportFailure(L"a message box was asked for without a text");
        return CancelAnswer(flags);
    }
    CModalUIScope scope;
    CMessageBoxDlg dlg(CWnd::GetForegroundWindow(), text, flags, yes, no);
    dlg.m_bShowCheck = bShowCheck;
    dlg.m_nCheck = bShowCheck && bTicked ? 1 : 0;
    int result = static_cast<int>(dlg.DoModal());
    // A box that a close request ended was not answered: its check box says nothing either.
    if (bShowCheck && dlg.m_nCheck && result > 0 && !AfxIsClosePending())
        result = -result;
    return result;
}
} // namespace

bool& ModalUIFlag()
{
    static bool flag = false;
    return flag;
}

bool GetModalUIFlag()
{
    return ModalUIFlag();
}

void SetModalUIFlag(bool bSet)
{
    ModalUIFlag() = bSet;
}

int ShowMessage(const CString& text, UINT flags, CString yesCaption, CString noCaption)
{
    return RunMessageBox(false, text, flags, yesCaption, noCaption);
}

int ShowMessageId(UINT textId, UINT flags)
{
    RegisterProgramResources();
    CString text;
    text.LoadString(textId);
    return ShowMessage(text, flags, CString(), CString());
}

int ShowMessageDontAsk(bool bShowCheck, const CString& text, UINT flags, CString yesCaption,
                       CString noCaption)
{
    return RunMessageBox(bShowCheck, text, flags, yesCaption, noCaption);
}

int ShowMessageDontAskTicked(const CString& text, UINT flags, CString yesCaption, CString noCaption)
{
    return RunMessageBox(true, text, flags, yesCaption, noCaption, true);
}

// ---- CMessageBoxDlg -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMessageBoxDlg, CStackDialog)
ON_BN_CLICKED(IDC_MSG_YES, &CMessageBoxDlg::OnYes)
ON_BN_CLICKED(IDC_MSG_NO, &CMessageBoxDlg::OnNo)
ON_WM_PAINT()
END_MESSAGE_MAP()

CMessageBoxDlg::CMessageBoxDlg(CWnd* pParent, const CString& text, UINT flags, const CString& yesCaption,
                               const CString& noCaption)
    : CStackDialog(IDD_MESSAGEBOX, pParent), m_strText(text), m_nFlags(flags), m_strYes(yesCaption),
      m_strNo(noCaption)
{
    if ((m_nFlags & MB_ICONMASK) == 0)
    {
        UINT type = m_nFlags & MB_TYPEMASK;
        if (type == MB_OK || type == MB_OKCANCEL)
            m_nFlags |= MB_ICONEXCLAMATION;
        else if (type == MB_YESNOCANCEL || type == MB_YESNO)
            m_nFlags |= MB_ICONQUESTION;
    }
    m_bCloseButton = m_bOkButton = m_bCancelButton = m_bExitButton = m_bOkOnly = false;
}

void CMessageBoxDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_MSG_DONTASK, m_nCheck);
}

BOOL CMessageBoxDlg::OnInitDialog()
{
    const UINT type = m_nFlags & MB_TYPEMASK;
    if (type == MB_OK || type == MB_OKCANCEL)
        ModifyStyleEx(0, WS_EX_CAPTIONOKBTN);
    CStackDialog::OnInitDialog();
    ModifyStyle(0, WS_BORDER);
    SetWindowText(AfxGetAppName() ? AfxGetAppName() : L"");

    CWnd* pButton2 = GetDlgItem(IDCANCEL);
    CWnd* pStop = GetDlgItem(IDC_MSG_ICON_STOP);
    if (!pButton2 || !pStop)
        return TRUE;
    RECT rcButton = WindowRectInParent(pButton2, this);
    RECT rcIcon = WindowRectInParent(pStop, this);
    RECT rcClient{};
    GetClientRect(&rcClient);
    const int M = rcIcon.top;

    // The icon of the flags.
    int iconId = 0;
    switch (m_nFlags & MB_ICONMASK)
    {
    case MB_ICONHAND:
        iconId = IDC_MSG_ICON_STOP;
        break;
    case MB_ICONQUESTION:
        iconId = IDC_MSG_ICON_QUESTION;
        break;
    case MB_ICONEXCLAMATION:
        iconId = IDC_MSG_ICON_EXCLAMATION;
        break;
    case MB_ICONASTERISK:
        iconId = IDC_MSG_ICON_INFORMATION;
        break;
    default:
        break;
    }
    CWnd* pIcon = iconId ? GetDlgItem(iconId) : nullptr;
    if (!pIcon)
        rcIcon = RECT{0, 0, 0, 0};
    else
    {
        static const UINT kImages[] = {IDI_MSG_STOP, IDI_MSG_QUESTION, IDI_MSG_EXCLAMATION,
                                       IDI_MSG_INFORMATION};
        pIcon->SendMessage(STM_SETICON,
                           reinterpret_cast<WPARAM>(OrvaLoadIcon(kImages[iconId - IDC_MSG_ICON_STOP])));
        pIcon->ShowWindow(SW_SHOW);
    }

    // Measure the text beside the icon.
    {
        CClientDC dc(this);
        CFont* pOld = dc.SelectObject(GetFont());
        RECT rc{rcIcon.right + M, rcIcon.top, rcClient.right - M, rcIcon.top};
        dc.DrawText(m_strText, &rc, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        const int height = rc.bottom - rc.top;
        m_rcText = RECT{rcIcon.right + M, rcClient.top + M, rcClient.right - M, rcClient.top + M + height};
        if (pOld)
            dc.SelectObject(pOld);
    }
    rcClient.bottom = m_rcText.bottom;
    rcClient.left += M / 2;
    rcClient.right -= M / 2;

    const int iconHeight = rcIcon.bottom - rcIcon.top;
    const int textHeight = m_rcText.bottom - m_rcText.top;
    if (iconHeight < textHeight)
    {
        rcIcon.top = rcClient.top + (textHeight - iconHeight) / 2;
        rcIcon.bottom = rcIcon.top + iconHeight;
    }
    if (pIcon)
        pIcon->MoveWindow(&rcIcon);

    // Buttons of the type.
    std::vector<int> shown;
    if (type == MB_YESNOCANCEL)
        shown = {IDC_MSG_YES, IDC_MSG_NO, IDCANCEL};
    else if (type == MB_YESNO)
        shown = {IDC_MSG_YES, IDC_MSG_NO};
    else
    {
        shown = {IDCANCEL};
        CString ok;
        ok.LoadString(IDS_OK);
        pButton2->SetWindowText(ok);
    }
    if (!m_strYes.IsEmpty())
        SetDlgItemText(IDC_MSG_YES, m_strYes);
    if (!m_strNo.IsEmpty())
        SetDlgItemText(IDC_MSG_NO, m_strNo);
    // Enter presses the default button: the first of the box's buttons, or the one the flags
    // name (MB_DEFBUTTON2, MB_DEFBUTTON3); an OK box's OK is its default already.
    if (type == MB_YESNO || type == MB_YESNOCANCEL)
    {
        const size_t which = (m_nFlags & MB_DEFMASK) >> 8;
        SetDefID(static_cast<UINT>(shown[which < shown.size() ? which : 0]));
    }

    const int rowTop = std::max(m_rcText.bottom, rcIcon.bottom) + M;
    const int buttonHeight = rcButton.bottom - rcButton.top;
    std::vector<RECT> rects;
    for (int id : shown)
    {
        RECT rc = WindowRectInParent(GetDlgItem(id), this);
        rc.left -= 2 * M;
        rc.right -= 2 * M;
        rc.top = rowTop;
        rc.bottom = rowTop + buttonHeight;
        rects.push_back(rc);
    }
    // On a narrow screen a row that runs past the client area is centred in it instead.
    if (!rects.empty() && rects.back().right > rcClient.right - M)
    {
        int rowWidth = rects.back().right - rects.front().left;
        int shift = (rcClient.left + rcClient.right - rowWidth) / 2 - rects.front().left;
        for (RECT& rc : rects)
            rc.left += shift, rc.right += shift;
    }
    for (size_t i = 0; i < shown.size(); ++i)
    {
        CWnd* pWnd = GetDlgItem(shown[i]);
        pWnd->MoveWindow(&rects[i]);
        pWnd->ShowWindow(SW_SHOW);
    }
    const int buttonsBottom = rowTop + buttonHeight;
    rcClient.bottom = buttonsBottom + M;

    CWnd* pCheck = GetDlgItem(IDC_MSG_DONTASK);
    if (pCheck)
    {
        if (m_bShowCheck)
        {
            RECT rc = WindowRectInParent(pCheck, this);
            int h = rc.bottom - rc.top;
            rc.top = buttonsBottom + M;
            rc.bottom = rc.top + h;
            rc.right = std::min<LONG>(rc.right, rcClient.right - M);
            // On a narrow screen the caption wraps onto a second line instead of being cut.
            CString caption;
            pCheck->GetWindowText(caption);
            CClientDC dc(this);
            CFont* pOld = dc.SelectObject(GetFont());
            RECT need{0, 0, 0, 0};
            dc.DrawText(caption, &need, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
            if (pOld)
                dc.SelectObject(pOld);
            if (need.right + 2 * h > rc.right - rc.left)
            {
                pCheck->ModifyStyle(0, BS_MULTILINE);
                h *= 2;
            }
            rc.bottom = rc.top + h;
            pCheck->MoveWindow(&rc);
            pCheck->ShowWindow(SW_SHOW);
            rcClient.bottom = rc.bottom + M;
        }
        else
            pCheck->ShowWindow(SW_HIDE);
    }

    // Resize the window around the client rectangle (the frame as the styles make it), then
    // centre it on the screen.
    RECT rcWindow{}, rcNowClient{};
    GetWindowRect(&rcWindow);
    GetClientRect(&rcNowClient);
    const int frameX = (rcWindow.right - rcWindow.left) - rcNowClient.right;
    const int frameY = (rcWindow.bottom - rcWindow.top) - rcNowClient.bottom;
    const int width = (rcClient.right - rcClient.left) + frameX;
    const int height = (rcClient.bottom - rcClient.top) + frameY;
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const int cxScreen = GetSystemMetrics(SM_CXSCREEN);
    const int cyScreen = GetSystemMetrics(SM_CYSCREEN);
    SetWindowPos(nullptr, (cxScreen - width) / 2, (cyScreen - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

BOOL CMessageBoxDlg::PreTranslateMessage(MSG* pMsg)
{
    if ((pMsg->message == WM_CHAR || pMsg->message == WM_SYSCHAR) && m_hWnd &&
        (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd)))
    {
        if (HWND button = FindMnemonicButton(m_hWnd, static_cast<wchar_t>(pMsg->wParam)))
        {
            SendMessage(WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                        reinterpret_cast<LPARAM>(button));
            return TRUE;
        }
    }
    return CStackDialog::PreTranslateMessage(pMsg);
}

void CMessageBoxDlg::OnPaint()
{
    CPaintDC dc(this);
    CFont* pOld = dc.SelectObject(GetFont());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    RECT rc = m_rcText;
    dc.DrawText(m_strText, &rc, DT_WORDBREAK | DT_NOPREFIX);
    if (pOld)
        dc.SelectObject(pOld);
}

void CMessageBoxDlg::EndWith(int nResult)
{
    UpdateData(TRUE);
    EndDialog(nResult);
}

void CMessageBoxDlg::OnYes()
{
    EndWith(IDYES);
}

void CMessageBoxDlg::OnNo()
{
    EndWith(IDNO);
}

void CMessageBoxDlg::OnOK()
{
    // Enter or the title-bar OK: only the OK types have an OK.
    UINT type = m_nFlags & MB_TYPEMASK;
    if (type == MB_OK || type == MB_OKCANCEL || (type != MB_YESNO && type != MB_YESNOCANCEL))
        EndWith(IDOK);
}

int CMessageBoxDlg::GetCancelResult() const
{
    return CancelAnswer(m_nFlags);
}

void CMessageBoxDlg::OnCancel()
{
    // Button 2 or Escape: "OK" on an OK box, Cancel on the types that have one, nothing on Yes/No.
    switch (m_nFlags & MB_TYPEMASK)
    {
    case MB_YESNO:
        return;
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
        EndWith(IDCANCEL);
        return;
    default:
        EndWith(IDOK);
        return;
    }
}

// ---- CNoticeDlg ---------------------------------------------------------------------------------

CNoticeDlg::CNoticeDlg(const CString& text, const CString& caption, CWnd* pParent)
    : CStackDialog(IDD_NOTICE, pParent), m_strText(text), m_strCaption(caption)
{
}

BOOL CNoticeDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    if (m_Edit.SubclassDlgItem(IDC_NOTICE_TEXT, this))
    {
        // The edit box fills the client area below the command bar.
        RECT rc{};
        GetClientRect(&rc);
        // The dialog itself is not shown yet: the bar's own style says whether it will be.
        if (m_CommandBar.m_hWnd && (m_CommandBar.GetStyle() & WS_VISIBLE))
        {
            RECT bar{};
            m_CommandBar.GetWindowRect(&bar);
            rc.top += bar.bottom - bar.top;
        }
        m_Edit.MoveWindow(&rc);
        m_Edit.SetWindowText(m_strText);
        m_Edit.SendMessage(EM_SETSEL, static_cast<WPARAM>(-1), 0);
        m_Edit.SendMessage(EM_SCROLLCARET, 0, 0);
    }
    if (!m_strCaption.IsEmpty())
        SetWindowText(m_strCaption);
    return FALSE;
}

// ---- CPopupMessageDlg ---------------------------------------------------------------------------

CPopupMessageDlg::CPopupMessageDlg(const CString& text) : CStackDialog(), m_strText(text)
{
    m_bFullScreen = FALSE;
    if (Create(IDD_POPUP_MESSAGE, nullptr))
    {
        CenterWindow();
        ShowWindow(SW_SHOW);
        UpdateWindow();
        SetActiveWindow();
    }
}

CPopupMessageDlg::~CPopupMessageDlg()
{
    if (m_hWnd)
        DestroyWindow();
}

void CPopupMessageDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_POPUP_TEXT, m_strText);
}
