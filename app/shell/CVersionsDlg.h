// The "Versions" dialog: the file version of the program and of each of its libraries that has
// registered a version resource.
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

    CReportListCtrl m_List;
};
