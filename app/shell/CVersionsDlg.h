// The "Versions" dialog: the file version of the program and of each of its libraries that has
// registered a version resource, and the "Memory..." and "About..." buttons.
#pragma once

#include "foundation/CReportListCtrl.h"
#include "foundation/CStackDialog.h"

#include <vector>

class CVersionsDlg : public CStackDialog
{
public:
    CVersionsDlg();
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    // The libraries asked for their versions, in the order of the list.
    static const std::vector<const wchar_t*>& LibraryNames();

    // The texts of "Memory..." (the program memory figures of this system) and "About..." (the
    // program's name, version and support texts).
    static CString MemoryText();
    static CString AboutText();

    CReportListCtrl m_List;

protected:
    void OnMemory();
    void OnAbout();
    DECLARE_MESSAGE_MAP()
};
