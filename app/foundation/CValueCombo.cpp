/*
 * Keeps an integer beside each combo box text as item data, so selections are read and set by
 * value. Attaching the control fills the list from the table, so a derived class has to set
 * m_pValueTable before that, as CLaserTypeCombo does in its constructor. Lookups take a bare
 * window handle, so the dialog exchange needs no CValueCombo object.
 */
#include "foundation/CValueCombo.h"

#include "res/FoundationRes.h"
#include "res/OrvaResources.h"

#include "ui/DDX.h"

#include "core/CString.h"

IMPLEMENT_DYNAMIC(CValueCombo, CComboBox)
IMPLEMENT_DYNAMIC(CLaserTypeCombo, CValueCombo)

namespace
{
// The closing string id of 0 ends the table; the value 0 in the first pair does not, because the
// fill loop tests only the second number.
const int kLaserTypes[][2] = {
    {0, IDS_LASER_LTI},        {1, IDS_LASER_LTS},     {2, IDS_LASER_LEICA},
    {3, IDS_LASER_LASERCRAFT}, {4, IDS_LASER_ATLANTA}, {5, IDS_LASER_NIKON},
    {7, IDS_LASER_MDL},        {8, IDS_LASER_HAGLOF},  {0, 0},
};

int SelectedValue(HWND hWnd)
{
    int sel = static_cast<int>(::SendMessage(hWnd, CB_GETCURSEL, 0, 0));
    if (sel < 0)
        return -1;
    return static_cast<int>(::SendMessage(hWnd, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
}

bool SelectByValue(HWND hWnd, int value)
{
    int count = static_cast<int>(::SendMessage(hWnd, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        if (static_cast<int>(::SendMessage(hWnd, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == value)
        {
            ::SendMessage(hWnd, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return true;
        }
    return false;
}
} // namespace

CValueCombo::~CValueCombo() = default;

void CValueCombo::PreSubclassWindow()
{
    CComboBox::PreSubclassWindow();
    FillFromTable();
}

bool CValueCombo::FillFromTable()
{
    if (!m_pValueTable)
        return false;
    RegisterProgramResources();
    ResetContent();
    for (const int(*pair)[2] = m_pValueTable; (*pair)[1] != 0; ++pair)
    {
        CString text;
        if (!text.LoadString(static_cast<UINT>((*pair)[1])))
            return false;
        // The returned index is used instead of a running count, since a sorted list may insert
        // the text anywhere.
        int index = AddString(text);
        if (index < 0)
            return false;
        // A negative value survives the trip through unsigned because SelectedValue and
        // SelectByValue cast back to int.
        SetItemData(index, static_cast<DWORD_PTR>(static_cast<unsigned>((*pair)[0])));
    }
    return true;
}

int CValueCombo::GetSelectedValue() const
{
    return SelectedValue(m_hWnd);
}

bool CValueCombo::SelectValue(int value)
{
    return SelectByValue(m_hWnd, value);
}

CLaserTypeCombo::CLaserTypeCombo()
{
    m_pValueTable = kLaserTypes;
}

void DDX_ValueCombo(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = SelectedValue(hWnd);
    else
        SelectByValue(hWnd, value);
}
