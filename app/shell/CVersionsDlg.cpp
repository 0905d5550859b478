// The Versions dialog. Each library is loaded by its name (core/Library.h: a library linked into
// the program is the one the process holds, the symbol library is loaded from beside the
// program) and stays loaded; its "FileVersion" text is listed under the name of its file on this
// system. One that cannot be loaded or has no version text gets no row. The handheld's control
// panel has no counterpart here: "Memory..."
// tells the program memory figures of this system, "About..." the program's own about text (the
// texts of the Info page), each in the program's message box; the two system-information buttons
// stay hidden.
#include "shell/CVersionsDlg.h"

#include "shell/SettingsPageHelpers.h"

#include "core/Heap.h"
#include "core/Library.h"
#include "core/Resources.h"
#include "foundation/AppHelpers.h"
#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "res/ShellRes.h"
#include "ui/DDX.h"
#include "ui/MessageBox.h"

using namespace settings_pages;

BEGIN_MESSAGE_MAP(CVersionsDlg, CStackDialog)
ON_BN_CLICKED(IDC_VERSIONS_MEMORY, &CVersionsDlg::OnMemory)
ON_BN_CLICKED(IDC_VERSIONS_ABOUT, &CVersionsDlg::OnAbout)
END_MESSAGE_MAP()

CVersionsDlg::CVersionsDlg() : CStackDialog(IDD_VERSIONS, nullptr)
{
    SetOkOnly();
}

const std::vector<const wchar_t*>& CVersionsDlg::LibraryNames()
{
    // The program's component libraries, then the libraries that stand for the system's own
    // (the drawing half of the geometry library, the waypoint files, the window layer and the
    // core), so that every shared library of the program is listed.
    static const std::vector<const wchar_t*> names = {
        L"orvasymbols", L"orvaimaging",       L"orvadxf",      L"orvashape", L"orvadgn",
        L"orvagps",     L"orvageometry",      L"orvageodetic", L"orvabasic", L"orvaipc",
        L"orvaquery",   L"orvageometry_draw", L"orvawaypoint", L"orvaui",    L"orvacore"};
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
    for (int id : {1637, 1370})
        Show(this, id, false);
    for (int id : {IDC_VERSIONS_MEMORY, IDC_VERSIONS_ABOUT})
        Show(this, id, true);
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
        CString file;
        if (!GetVersionInfoString(module, L"OriginalFilename", file))
            file = CString(name) + L".dll";
        m_List.InsertItem(row, file);
        m_List.SetItemText(row++, 1, version);
    }
    m_List.AutoSizeColumns();
    UpdateData(FALSE);
    return TRUE;
}

CString CVersionsDlg::MemoryText()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    GlobalMemoryStatusEx(&status);
    CString text;
    text.Format(L"Program memory\n\nAvailable: %luK\nTotal: %luK\nIn use: %lu%%",
                static_cast<unsigned long>(GetFreeMemoryKB()),
                static_cast<unsigned long>(status.ullTotalPhys / 1024),
                static_cast<unsigned long>(status.dwMemoryLoad));
    return text;
}

CString CVersionsDlg::AboutText()
{
    CString version;
    GetProgramFileVersion(nullptr, version);
    return CString(L"ORVA Varira\n") + Str(908, L"Version ") + version + L"\n\n" +
           Str(144, L"Field data collection and mapping.") + L"\n" + Str(32988, L"support@orva.example");
}

void CVersionsDlg::OnMemory()
{
    ShowMessage(MemoryText(), MB_ICONINFORMATION);
}

void CVersionsDlg::OnAbout()
{
    ShowMessage(AboutText(), MB_ICONINFORMATION);
}
