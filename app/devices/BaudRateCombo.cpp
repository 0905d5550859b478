/*
 * Fills a combo box with the rates of kRates and carries the chosen rate between a dialog and its
 * variable, with the list position as index into that table.
 */
#include "devices/BaudRateCombo.h"

void CBaudRateCombo::PreSubclassWindow()
{
    CComboBox::PreSubclassWindow();
    // Entries left in the list would shift the positions that SelectRate and GetRate use as
    // indexes.
    ResetContent();
    for (int rate : kRates)
    {
        CString text;
        text.Format(L"%ld", static_cast<long>(rate));
        AddString(text);
    }
}

void CBaudRateCombo::SelectRate(int rate)
{
    int index = 0;
    for (int i = 0; i < 9; ++i)
        if (kRates[i] == rate)
            index = i;
    SetCurSel(index);
}

int CBaudRateCombo::GetRate() const
{
    const int selected = GetCurSel();
    if (selected < 0 || selected >= 9)
        return 4800;
    return kRates[selected];
}

void DDX_BaudRate(CDataExchange* pDX, int nIDC, int& rate)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    auto* combo = dynamic_cast<CBaudRateCombo*>(CWnd::FromHandlePermanent(control));
    if (!combo)
        return;
    if (pDX->m_bSaveAndValidate)
        rate = combo->GetRate();
    else
        combo->SelectRate(rate);
}
