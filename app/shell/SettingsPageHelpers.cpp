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

