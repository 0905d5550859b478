// The baud-rate combo box and its data exchange on a dialog created from an in-code template.
#include "devices/BaudRateCombo.h"

#include "ui/Dialog.h"
#include "ui/DialogTemplate.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kCombo = 1000;

// DDX_Control must come before any direct use of m_combo, because it ties the member to the window
// the dialog has created. The test reaches the list only through that member.
class CRateDlg : public CDialog
{
public:
    CBaudRateCombo m_combo;
    int m_rate = 9600;
    void DoDataExchange(CDataExchange* pDX) override
    {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, kCombo, m_combo);
        DDX_BaudRate(pDX, kCombo, m_rate);
    }
};
} // namespace

TEST(BaudRateCombo, ListSelectionAndExchange)
{
    DialogTemplate t;
    t.caption = L"Rate";
    t.style = WS_POPUP | WS_CAPTION;
    t.cx = 120;
    t.cy = 80;
    t.items = {{kCombo, WC_COMBOBOX, L"", 4, 4, 80, 60, WS_VISIBLE | CBS_DROPDOWNLIST | WS_TABSTOP, 0}};
    CRateDlg dlg;
    ASSERT_TRUE(dlg.CreateIndirect(t, nullptr));
    ASSERT_EQ(dlg.m_combo.GetCount(), 9);
    CString text;
    dlg.m_combo.GetLBText(3, text);
    EXPECT_EQ(text, CString(L"9600"));
    EXPECT_EQ(dlg.m_combo.GetCurSel(), 3) << "loading 9600 selects the fourth entry";

    // UpdateData(FALSE) carries m_rate into the combo and UpdateData(TRUE) carries the selection
    // back.
    dlg.m_rate = 300;
    dlg.UpdateData(FALSE);
    EXPECT_EQ(dlg.m_combo.GetCurSel(), 0) << "a rate not offered selects 1200";
    dlg.m_combo.SetCurSel(8);
    dlg.UpdateData(TRUE);
    EXPECT_EQ(dlg.m_rate, 115200);
    // Index -1 clears the selection. The read-back then gives 4800 and not the 115200 left by the
    // step before, so the exchange overwrites m_rate even when nothing is selected.
    dlg.m_combo.SetCurSel(-1);
    dlg.UpdateData(TRUE);
    EXPECT_EQ(dlg.m_rate, 4800) << "nothing selected";
    dlg.DestroyWindow();
}
