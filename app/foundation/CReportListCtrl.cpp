/*
 * Draws report lists and their headers by hand: header columns with an optional image, rows cell
 * by cell with images, colours and shortened text. CReportListCtrl attaches m_Header to the list's
 * own header window, at subclassing or at the first later call of GetReportHeader that finds one.
 * AutoSizeColumns measures titles and cells with allowances for margins and images. CCheckListCtrl
 * builds check boxes on top, with image 0 or 1 showing the state and the item data holding it, so
 * its Init must run before rows are added.
 */
#include "foundation/CReportListCtrl.h"

#include "foundation/DrawHelpers.h"
#include "res/FoundationRes.h"
#include "res/OrvaResources.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CReportHeaderCtrl, CHeaderCtrl)
IMPLEMENT_DYNAMIC(CReportListCtrl, CListCtrl)
IMPLEMENT_DYNAMIC(CCheckListCtrl, CReportListCtrl)

// ---- CReportHeaderCtrl --------------------------------------------------------------------------

CReportHeaderCtrl::CReportHeaderCtrl()
{
    // A negative height asks for the height of the characters, not of the whole line.
    m_Font.CreateFont(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Tahoma");
}

CImageList* CReportHeaderCtrl::SetImageList(CImageList* pImageList)
{
    // Only the pointer is kept: the caller still owns the image list, which must live as long as
    // the header draws with it.
    CImageList* previous = m_pImageList;
    m_pImageList = pImageList;
    return previous;
}

void CReportHeaderCtrl::SetColumnImage(int nColumn, int nImage)
{
    m_ColumnImages[nColumn] = nImage;
    HDITEM item{};
    item.mask = HDI_FORMAT;
    // The format is read first, so that adding the owner-draw flag keeps the column's alignment.
    // Without that flag DrawItem is not called for the column.
    if (GetItem(nColumn, &item))
    {
        item.fmt |= HDF_OWNERDRAW;
        SetItem(nColumn, &item);
    }
    Invalidate();
}

int CReportHeaderCtrl::GetColumnImage(int nColumn) const
{
    auto it = m_ColumnImages.find(nColumn);
    // -1 stands for a column without an image, and DrawItem and AutoSizeColumns test for it.
    return it == m_ColumnImages.end() ? -1 : it->second;
}

void CReportHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT lpDIS)
{
    CDC* pDC = CDC::FromHandle(lpDIS->hDC);
    int saved = pDC->SaveDC();
    RECT rc = lpDIS->rcItem;
    // Keeps the drawing inside this column, as DT_NOCLIP below lets text run past its rectangle.
    pDC->IntersectClipRect(&rc);
    // The width of one space, in the font the device context has before m_Font is selected, serves
    // as the side margin.
    const int margin = pDC->GetTextExtent(L" ", 1).cx;
    const int image = GetColumnImage(static_cast<int>(lpDIS->itemID));
    if (m_pImageList && image != -1)
    {
        m_pImageList->Draw(pDC, image, POINT{rc.left + 2, margin * 2 / 3}, ILD_TRANSPARENT);
        IMAGEINFO info{};
        // The text starts after the image, so its rectangle shrinks by the image's width.
        if (m_pImageList->GetImageInfo(image, &info))
            rc.left += info.rcImage.right - info.rcImage.left;
    }
    wchar_t text[256] = {};
    HDITEM item{};
    item.mask = HDI_TEXT | HDI_FORMAT;
    item.pszText = text;
    // One less than the buffer, which leaves room for the terminating zero.
    item.cchTextMax = 255;
    GetItem(static_cast<int>(lpDIS->itemID), &item);
    if (text[0])
    {
        pDC->SelectObject(&m_Font);
        UINT format = DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE | DT_VCENTER;
        if (item.fmt & HDF_CENTER)
            format |= DT_CENTER;
        else if (item.fmt & HDF_RIGHT)
            format |= DT_RIGHT;
        // A pressed column shifts its text right by 1. Moving only the top by 2 lowers the
        // vertical centre, and so the text, by 1.
        if (lpDIS->itemState & ODS_SELECTED)
        {
            rc.left += 1;
            rc.top += 2;
            rc.right += 1;
        }
        rc.left += margin;
        rc.right -= margin;
        // A column narrower than its two margins has no room for text.
        if (rc.right - rc.left > 0)
            pDC->DrawText(text, -1, &rc, format);
    }
    // Takes back the clip region and the font together.
    pDC->RestoreDC(saved);
}

// ---- CReportListCtrl ----------------------------------------------------------------------------

CReportListCtrl::CReportListCtrl() = default;

CReportListCtrl::~CReportListCtrl()
{
    // The header window can outlive m_Header, so it gets its old window procedure back before the
    // object goes.
    if (m_Header.m_hWnd)
        m_Header.UnsubclassWindow();
}

void CReportListCtrl::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    GetReportHeader();
}

CReportHeaderCtrl& CReportListCtrl::GetReportHeader()
{
    if (!m_Header.m_hWnd && m_hWnd)
    {
        HWND hHeader = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
        // A header that already has a C++ object is not subclassed again; m_Header then stays
        // without a window, so callers must check m_hWnd.
        if (hHeader && !CWnd::FromHandlePermanent(hHeader))
            m_Header.SubclassWindow(hHeader);
    }
    return m_Header;
}

BOOL CReportListCtrl::GetCellColor(int, int, COLORREF&)
{
    // The default gives no cell a colour of its own. An override sets the colour and returns TRUE;
    // DrawItem asks only when m_bCustomCellColors is set.
    return FALSE;
}

void CReportListCtrl::DrawItem(LPDRAWITEMSTRUCT lpDIS)
{
    CDC* pDC = CDC::FromHandle(lpDIS->hDC);
    // Mode and colours are saved here and put back at the end, as the device context belongs to
    // the caller.
    const int oldMode = pDC->SetBkMode(TRANSPARENT);
    const COLORREF oldBk = pDC->GetBkColor();
    const COLORREF oldText = pDC->GetTextColor();
    const bool enabled = IsWindowEnabled() != FALSE;
    const bool selected = (GetItemState(static_cast<int>(lpDIS->itemID), LVIS_SELECTED) & LVIS_SELECTED) != 0;
    RECT item = lpDIS->rcItem;
    if (enabled)
    {
        int bg = selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
        pDC->SetBkColor(GetSysColor(bg));
        pDC->SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        pDC->FillSolidRect(&item, GetSysColor(bg));
        // Paints 1000 pixels to the right of the row in the window colour, so nothing old remains
        // beyond the last column.
        RECT strip{item.right, item.top, item.right + 1000, item.bottom};
        pDC->FillSolidRect(&strip, GetSysColor(COLOR_WINDOW));
    }
    else
    {
        pDC->SetBkColor(GetSysColor(COLOR_INACTIVECAPTION));
        pDC->SetTextColor(GetSysColor(COLOR_GRAYTEXT));
    }
    const bool hasImages = GetImageList(LVSIL_SMALL) != nullptr;
    const bool subItemImages = (GetExtendedStyle() & LVS_EX_SUBITEMIMAGES) != 0;
    const int row = static_cast<int>(lpDIS->itemID);
    // Starts with no width; each round begins where the last cell ended, so widths of 60 and 40
    // give cells 0 to 60 and 60 to 100.
    RECT cell{item.left, item.top, item.left, item.bottom};
    for (int column = 0;; ++column)
    {
        LVCOLUMN col{};
        col.mask = LVCF_FMT | LVCF_WIDTH;
        // GetColumn fails past the last column, which ends the loop.
        if (!GetColumn(column, &col))
            break;
        cell.left = cell.right;
        cell.right = cell.left + GetColumnWidth(column);
        RECT rc = cell;
        if (hasImages && (column == 0 || subItemImages))
        {
            LVITEM lvi{};
            lvi.mask = LVIF_IMAGE;
            lvi.iItem = row;
            lvi.iSubItem = column;
            if (CListCtrl::GetItem(&lvi) && m_ImageList.GetSafeHandle())
                m_ImageList.Draw(pDC, lvi.iImage, POINT{rc.left, rc.top}, ILD_NORMAL);
            IMAGEINFO info{};
            // All images of a list share one size, so image 0 gives the width for every row, and
            // the texts of a column line up.
            int imageWidth = m_ImageList.GetSafeHandle() && m_ImageList.GetImageInfo(0, &info)
                                 ? info.rcImage.right - info.rcImage.left
                                 : 0;
            rc.left += imageWidth + 2;
        }
        COLORREF colour = 0;
        if (m_bCustomCellColors && GetCellColor(row, column, colour))
        {
            CBrush brush(colour);
            CBrush* pOld = pDC->SelectObject(&brush);
            // Fills the cell with the brush and outlines it with the current pen, before the text
            // goes on top.
            pDC->Rectangle(&rc);
            // The brush must leave the device context before it is destroyed at the end of this
            // block.
            pDC->SelectObject(pOld);
        }
        CString text = GetItemText(row, column);
        if (!text.IsEmpty())
        {
            UINT format = DT_NOPREFIX | DT_EXTERNALLEADING | DT_SINGLELINE | DT_VCENTER;
            // Centred columns are drawn to the right as well. The two spaces act as a margin on
            // the side the text is aligned to, and are added before the text is cut so that they
            // count in its width.
            if (col.fmt & (LVCFMT_RIGHT | LVCFMT_CENTER))
            {
                text += L"  ";
                format |= DT_RIGHT;
            }
            else
                text = L"  " + text;
            TruncateTextToWidth(text, pDC, rc);
            pDC->DrawText(text, &rc, format);
        }
    }
    pDC->SetBkMode(oldMode);
    pDC->SetBkColor(oldBk);
    pDC->SetTextColor(oldText);
}

void CReportListCtrl::AutoSizeColumns()
{
    // Redrawing is off until the end, so the list is painted once and not after each column.
    SetRedraw(FALSE);
    const bool hasImages = GetImageList(LVSIL_SMALL) != nullptr;
    const bool subItemImages = (GetExtendedStyle() & LVS_EX_SUBITEMIMAGES) != 0;
    for (int column = 0;; ++column)
    {
        wchar_t title[257] = {};
        LVCOLUMN col{};
        col.mask = LVCF_TEXT;
        col.pszText = title;
        col.cchTextMax = 256;
        if (!GetColumn(column, &col))
            break;
        int titleWidth = GetStringWidth(title);
        const int bare = titleWidth;
        if (titleWidth > 0)
            titleWidth += 16;
        // A title 30 wide with an image needs 30 + 16 + 16 = 62; an image without a title gets 20.
        if (GetReportHeader().m_hWnd && m_Header.GetColumnImage(column) != -1)
            titleWidth += bare == 0 ? 20 : 16;
        int cellWidth = 0;
        for (int row = 0; row < GetItemCount(); ++row)
        {
            int w = GetStringWidth(GetItemText(row, column));
            if (w > 0)
                w += 16;
            cellWidth = std::max(cellWidth, w);
        }
        // Room for the image is added even when every cell of the column is empty.
        if (hasImages && (column == 0 || subItemImages))
            cellWidth += 24;
        // The wider of the two wins: a title 30 wide needs 46 and a widest cell of 40 needs 56, so
        // a column without images becomes 56.
        SetColumnWidth(column, std::max(titleWidth, cellWidth));
    }
    SetRedraw(TRUE);
}

void CReportListCtrl::DeselectAll()
{
    SetRedraw(FALSE);
    // The mask limits the change to the selected bit, so the focused row keeps its focus.
    for (int row = 0; row < GetItemCount(); ++row)
        SetItemState(row, 0, LVIS_SELECTED);
    SetRedraw(TRUE);
}

// ---- CCheckListCtrl -----------------------------------------------------------------------------

void CCheckListCtrl::Init()
{
    m_ImageList.DeleteImageList();
    m_ImageList.Create(16, 16, ILC_COLOR, 4, 1);
    // The order fixes the image numbers: empty box 0 and ticked box 1, as Recreate uses them, then
    // the two option pictures as 2 and 3.
    for (UINT id : {IDB_CHECK_EMPTY, IDB_CHECK_TICKED, IDB_OPTION_EMPTY, IDB_OPTION_FILLED})
    {
        CBitmap bmp;
        bmp.Attach(OrvaCopyBitmap(id));
        // The image list copies the picture, so bmp may delete its bitmap at the end of each
        // round.
        m_ImageList.Add(&bmp, static_cast<CBitmap*>(nullptr));
    }
    SetImageList(&m_ImageList, LVSIL_SMALL);
    RECT rc{};
    GetClientRect(&rc);
    InsertColumn(0, L"", LVCFMT_LEFT, rc.right - rc.left - 20);
}

void CCheckListCtrl::Recreate(int nRow, BOOL bChecked)
{
    // Changes the check by replacing the row. The text must be read before the delete, and state
    // such as the selection is not carried over to the new row.
    CString text = GetItemText(nRow, 0);
    DeleteItem(nRow);
    InsertItem(nRow, text, bChecked ? 1 : 0);
    // Image and item data must agree: the image is what the user sees, the data what GetItem and
    // ToggleCheck read.
    SetItemData(nRow, bChecked ? 1 : 0);
}

BOOL CCheckListCtrl::SetCheck(int nRow, BOOL bChecked)
{
    Recreate(nRow, bChecked);
    return TRUE;
}

BOOL CCheckListCtrl::GetItem(int nRow, CString& text) const
{
    text = GetItemText(nRow, 0);
    // The result is the check state, not success: FALSE means an unticked row.
    return GetItemData(nRow) != 0;
}

BOOL CCheckListCtrl::ToggleCheck(int nRow)
{
    // The old state is read for the argument before Recreate deletes the row.
    Recreate(nRow, GetItemData(nRow) == 0);
    return TRUE;
}
