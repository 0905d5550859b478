#include "shell/SettingsPageHelpers.h"

namespace settings_pages
{
CString Str(UINT id, const wchar_t* fallback)
{
    CString s;
    if (!s.LoadString(id) || s.IsEmpty())
        s = fallback;
    return s;
}

CComboBox* Combo(CWnd* page, int id)
{
    return static_cast<CComboBox*>(page->GetDlgItem(id));
}

void FillCombo(CWnd* page, int id, std::initializer_list<const wchar_t*> items)
{
    if (CComboBox* c = Combo(page, id))
    {
        c->ResetContent();
        for (const wchar_t* t : items)
            c->AddString(t);
    }
}

void FillComPorts(CWnd* page, int id)
{
    if (CComboBox* c = Combo(page, id))
    {
        c->ResetContent();
        CString t;
        for (int i = 1; i <= 33; ++i)
        {
            t.Format(L"COM %d", i);
            c->AddString(t);
        }
    }
}

const int kBaudRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

void FillBauds(CWnd* page, int id)
{
    if (CComboBox* c = Combo(page, id))
    {
        c->ResetContent();
        CString t;
        for (int b : kBaudRates)
        {
            t.Format(L"%d", b);
            c->SetItemData(c->AddString(t), static_cast<DWORD_PTR>(b));
        }
    }
}

// Exchanges a baud rate with a list of baud rates; a rate the list lacks keeps the selection.
void DDX_Baud(CDataExchange* pDX, int id, int& baud)
{
    CComboBox* c = Combo(pDX->m_pDlgWnd, id);
    if (!c)
        return;
    if (pDX->m_bSaveAndValidate)
    {
        const int sel = c->GetCurSel();
        if (sel >= 0)
            baud = static_cast<int>(c->GetItemData(sel));
    }
    else
        for (int i = 0; i < c->GetCount(); ++i)
            if (static_cast<int>(c->GetItemData(i)) == baud)
                c->SetCurSel(i);
}

void Show(CWnd* page, int id, bool show)
{
    if (CWnd* w = page->GetDlgItem(id))
        w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void Enable(CWnd* page, int id, bool on)
{
    if (CWnd* w = page->GetDlgItem(id))
        w->EnableWindow(on ? TRUE : FALSE);
}

// The position of a value in a list of whole steps; a value with no position gives the nearest
// entry, so that OK never stores a value the list cannot show.
int NearestPosition(int position, int count)
{
    return position < 0 ? 0 : (position >= count ? count - 1 : position);
}
} // namespace settings_pages

