// The Select Symbol dialog (315): every icon of the program's symbol list (built-in symbols,
// then the user symbols) in a list control; OK returns the index of the one the user picked.
#pragma once

#include "foundation/CStackDialog.h"

#include "ui/ImageList.h"
#include "ui/ListCtrl.h"

class CSelectSymbolDlg : public CStackDialog
{
public:
    explicit CSelectSymbolDlg(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void SetSymbol(int index) { m_nSymbol = index; }
    int GetSymbol() const { return m_nSymbol; }

    CListCtrl m_List;
    CImageList m_Images;

private:
    int m_nSymbol = 0;
};
