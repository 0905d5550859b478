/*
 * Shows a 32-by-32 picture of each symbol icon in a list control and remembers the index of the
 * one picked. OnInitDialog fills the image list first and then adds one list item for each image,
 * so item, image and symbol share one index, which SetSymbol presets and GetSymbol returns. OnOK
 * stores the selection in that index; OnCancel leaves it as it was.
 */
#include "basemapui/CSelectSymbolDlg.h"

#include "basemapui/BasemapUiServices.h"
#include "res/BasemapUiRes.h"

#include "basemap/BasemapServices.h"

#include "ui/Gdi.h"
#include "ui/WinApp.h"

#include <cstdint>
#include <vector>

CSelectSymbolDlg::CSelectSymbolDlg(CWnd* pParent) : CStackDialog(IDD_SELECT_SYMBOL, pParent)
{
    EnsureBasemapUiResources();
}

BOOL CSelectSymbolDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    CWaitCursor wait;
    m_List.SubclassDlgItem(IDC_SS_SYMBOLS, this);
    CBasemapServices& symbols = BasemapServices();
    const int count = symbols.GetSymbolIconCount();
    m_Images.Create(32, 32, ILC_COLOR32, count, 2);
    m_Images.SetBkColor(0xFFFFFF);
    // Item i shows image i: a symbol without an icon (one that could not be made) takes a blank
    // picture, so that the symbols after it keep their own.
    const std::vector<uint32_t> white(32 * 32, 0x00FFFFFF);
    CBitmap blank;
    blank.CreateBitmap(32, 32, 1, 32, white.data());
    for (int i = 0; i < count; ++i)
    {
        HICON icon = symbols.GetSymbolIcon(i);
        if (!icon || m_Images.Add(icon) < 0)
            m_Images.Add(&blank, static_cast<CBitmap*>(nullptr));
    }
    if (m_Images.GetImageCount() > 0)
    {
        m_List.SetImageList(&m_Images, LVSIL_SMALL);
        CString text;
        for (int i = 0; i < m_Images.GetImageCount(); ++i)
        {
            // Labels count from 1 while indexes count from 0: symbol 0 is shown as #1.
            text.Format(L"\n#%d", i + 1);
            m_List.InsertItem(i, text, i);
        }
        m_List.EnsureVisible(m_nSymbol, FALSE);
        m_List.SetSelectionMark(m_nSymbol);
    }
    SetDlgItemText(IDC_SS_TEXT, L"Click on the list to select an icon to use.");
    return TRUE;
}

void CSelectSymbolDlg::OnOK()
{
    const int selected = m_List.GetNextItem(-1, LVNI_SELECTED);
    // GetNextItem gives -1 when nothing is selected; the earlier index then stays.
    if (selected >= 0)
        m_nSymbol = selected;
    PopDialogStack(this);
    CStackDialog::OnOK();
}

void CSelectSymbolDlg::OnCancel()
{
    PopDialogStack(this);
    CStackDialog::OnCancel();
}
