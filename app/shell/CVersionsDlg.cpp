// The Versions dialog. Each library is loaded by its name (core/Library.h: a library linked into
// the program is found as the module it registered, the symbol library is loaded from beside the
// program) and stays loaded; its "FileVersion" text is listed. One that cannot be loaded or has
// no version text gets no row. The control-panel buttons of the handheld have no counterpart here
// and stay hidden.
#include "shell/CVersionsDlg.h"

#include "shell/SettingsPageHelpers.h"

#include "core/Library.h"
#include "core/Resources.h"
#include "foundation/FileHelpers.h"
#include "res/ShellRes.h"
#include "ui/DDX.h"

using namespace settings_pages;

CVersionsDlg::CVersionsDlg() : CStackDialog(IDD_VERSIONS, nullptr)
{
    SetOkOnly();
}

const std::vector<const wchar_t*>& CVersionsDlg::LibraryNames()
{
    static const std::vector<const wchar_t*> names = {L"orvasymbols", L"orvaimaging", L"orvadxf",   L"orvashape",
                                                      L"orvadgn",     L"orvagps",     L"orvageometry", L"orvageodetic",
                                                      L"orvabasic",   L"orvaipc",     L"orvaquery"};
    return names;
}

void CVersionsDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_VERSIONS_LIST, m_List);
}

BOOL CVersionsDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    UpdateData(FALSE);
    for (int id : {1637, 1370, 2187, 2186})
        Show(this, id, false);
    m_List.InsertColumn(0, Str(33121, L"Component"), LVCFMT_LEFT, 80);
    m_List.InsertColumn(1, Str(908, L"Version "), LVCFMT_LEFT, 60);
    int row = 0;
    CString version;
    if (GetProgramFileVersion(nullptr, version))
    {
        m_List.InsertItem(row, L"ORVA Varira");
        m_List.SetItemText(row++, 1, version);
    }
    for (const wchar_t* name : LibraryNames())
    {
        HMODULE module = ::LoadLibrary(name);
        if (!module || !GetProgramFileVersion(module, version))
            continue;
        m_List.InsertItem(row, CString(name) + L".dll");
        m_List.SetItemText(row++, 1, version);
    }
    m_List.AutoSizeColumns();
    UpdateData(FALSE);
    return TRUE;
}
