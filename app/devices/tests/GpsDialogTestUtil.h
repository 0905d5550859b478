// For tests of the GPS dialog: the program's side of the dialog for the devices' own tests (it
// counts the receiver restarts the pages ask for and names the folder of the beacon table, the
// program folder unless a test gives another, and the data folder, the top folder unless a test
// gives another), and the titles of the dialog's tabs.
#pragma once

#include "devices/GpsDlg.h"
#include "foundation/FileHelpers.h"

#include <string>
#include <vector>

namespace dlgtest
{
class GpsDialogServicesDouble : public CGpsDialogServices
{
public:
    GpsDialogServicesDouble() : folder(GetProgramFolder()) {}
    explicit GpsDialogServicesDouble(const CString& beaconFolder) : folder(beaconFolder) {}
    bool ActivateGpsReceiver() override
    {
        ++restarts;
        return true;
    }
    CString GetBeaconFolder() override { return folder; }
    CString GetDataFolder() override { return dataFolder; }

    int restarts = 0;
    CString folder;
    CString dataFolder = L"\\";
};

// The title of one tab of the dialog, and of all its tabs in order.
inline std::wstring TabText(CGpsDlg& dialog, int index)
{
    wchar_t text[64] = {};
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 63;
    dialog.m_Tab.GetItem(index, &item);
    return text;
}

inline std::vector<std::wstring> Tabs(CGpsDlg& dialog)
{
    std::vector<std::wstring> tabs;
    for (int i = 0; i < dialog.m_Tab.GetItemCount(); ++i)
        tabs.push_back(TabText(dialog, i));
    return tabs;
}
} // namespace dlgtest
