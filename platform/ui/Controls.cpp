/*
 * Wraps the standard Windows controls as CWnd classes whose methods turn typed arguments into
 * window messages and unpack the replies. The Create methods share one helper that registers the
 * window classes before it makes a window, so the messaging methods need a successful Create, or
 * some other attached window, first. Owner-drawing takes the opposite path: the parent hands a
 * draw or measure message back to the control object, OnChildNotify routes it to DrawItem or
 * MeasureItem, and whatever is not handled there goes on to CWnd.
 */
#include "ui/Controls.h"

#include <algorithm>
#include <vector>

// Gives each class its MFC run-time type information with CWnd as base, so that IsKindOf works;
// this form does not add creation by class name.
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

namespace
{
BOOL CreateControl(CWnd* wnd, LPCWSTR cls, LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // Must come before the window is made: creation by class name fails while the class is
    // unregistered.
    AfxRegisterControlClasses();
    // The qualified call runs CWnd's own Create, without virtual dispatch.
    return wnd->CWnd::Create(cls, text, style, rect, parent, id);
}

// Owner-drawing messages that a parent passes to the control object that asked for them.
BOOL DrawOrMeasure(UINT message, LPARAM lParam, LRESULT* pResult, void (*draw)(void*, LPDRAWITEMSTRUCT),
                   void (*measure)(void*, LPMEASUREITEMSTRUCT), void* self)
{
    // A null callback marks a message the control does not handle; the result is then FALSE and
    // the caller falls back to CWnd.
    if (message == WM_DRAWITEM && draw)
    {
        // The callbacks are captureless lambdas, which convert to plain function pointers, so the
        // object travels as a void pointer. Each lambda must cast it back to the very class whose
        // `this` was passed.
        draw(self, reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (pResult)
            *pResult = TRUE;
        return TRUE;
    }
    if (message == WM_MEASUREITEM && measure)
    {
        measure(self, reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        if (pResult)
            *pResult = TRUE;
        return TRUE;
    }
    return FALSE;
}
} // namespace

BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl(this, WC_STATIC, lpszText, dwStyle, rect, pParentWnd, nID);
}

BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // With no measure callback, WM_MEASUREITEM goes on to CWnd::OnChildNotify.
    if (DrawOrMeasure(
            message, lParam, pResult,
            [](void* s, LPDRAWITEMSTRUCT d) { static_cast<CStatic*>(s)->DrawItem(d); }, nullptr, this))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl(this, WC_BUTTON, lpszCaption, dwStyle, rect, pParentWnd, nID);
}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (DrawOrMeasure(
            message, lParam, pResult,
            [](void* s, LPDRAWITEMSTRUCT d) { static_cast<CButton*>(s)->DrawItem(d); }, nullptr, this))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl(this, WC_EDIT, nullptr, dwStyle, rect, pParentWnd, nID);
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const
{
    // The positions come back through these two variables rather than the packed return value,
    // whose 16-bit halves could not hold a position above 65535.
    DWORD s = 0, e = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    nStartChar = static_cast<int>(s);
    nEndChar = static_cast<int>(e);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll)
{
    // Start 0 with end -1 selects all the text.
    SendMessage(EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
    if (!bNoScroll)
        SendMessage(EM_SCROLLCARET);
}

// EM_GETLINE reads the buffer's capacity from its first WORD, so that is stored first, capped at
// 65535. The returned count matters because the message does not terminate the copied text.
int CEdit::GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const
{
    if (!lpszBuffer || nMaxLength <= 0)
        return 0;
    *reinterpret_cast<WORD*>(lpszBuffer) = static_cast<WORD>(std::min(nMaxLength, 0xFFFF));
    return static_cast<int>(
        SendMessage(EM_GETLINE, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer)));
}

// Nothing is written to the buffer here, so the caller must already have put its capacity in
// characters into the first WORD.
int CEdit::GetLine(int nIndex, LPTSTR lpszBuffer) const
{
    if (!lpszBuffer)
        return 0;
    return static_cast<int>(
        SendMessage(EM_GETLINE, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer)));
}

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl(this, WC_COMBOBOX, nullptr, dwStyle, rect, pParentWnd, nID);
}

void CComboBox::GetLBText(int nIndex, CString& rString) const
{
    int n = GetLBTextLen(nIndex);
    // An error length of -1 must be caught before the buffer is sized: -1 as size_t plus 1 wraps
    // to 0 and would leave no room at all.
    if (n < 0)
    {
        rString.Empty();
        return;
    }
    // One extra character holds the terminator: a 5-character item needs 6.
    std::vector<wchar_t> buf(static_cast<size_t>(n) + 1, L'\0');
    GetLBText(nIndex, buf.data());
    rString = buf.data();
}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (DrawOrMeasure(
            message, lParam, pResult,
            [](void* s, LPDRAWITEMSTRUCT d) { static_cast<CComboBox*>(s)->DrawItem(d); },
            [](void* s, LPMEASUREITEMSTRUCT m) { static_cast<CComboBox*>(s)->MeasureItem(m); }, this))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl(this, WC_LISTBOX, nullptr, dwStyle, rect, pParentWnd, nID);
}

void CListBox::GetText(int nIndex, CString& rString) const
{
    int n = GetTextLen(nIndex);
    // As in the combo box, a negative length means no such item and gives an empty string.
    if (n < 0)
    {
        rString.Empty();
        return;
    }
    std::vector<wchar_t> buf(static_cast<size_t>(n) + 1, L'\0');
    GetText(nIndex, buf.data());
    rString = buf.data();
}

UINT CListBox::ItemFromPoint(CPoint pt, BOOL& bOutside) const
{
    // Both coordinates are packed into one LPARAM, so just their low 16 bits are sent. A reply of
    // 0x00010004 means nearest item 4, with the point outside.
    DWORD r = static_cast<DWORD>(
        SendMessage(LB_ITEMFROMPOINT, 0, MAKELONG(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y))));
    bOutside = HIWORD(r) != 0;
    return LOWORD(r);
}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (DrawOrMeasure(
            message, lParam, pResult,
            [](void* s, LPDRAWITEMSTRUCT d) { static_cast<CListBox*>(s)->DrawItem(d); },
            [](void* s, LPMEASUREITEMSTRUCT m) { static_cast<CListBox*>(s)->MeasureItem(m); }, this))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl(this, WC_SCROLLBAR, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask) const
{
    if (!lpScrollInfo)
        return FALSE;
    // Size and mask are overwritten here, so callers need not fill them in.
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    return static_cast<BOOL>(SendMessage(SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpScrollInfo)));
}

int CScrollBar::GetScrollLimit() const
{
    SCROLLINFO si{};
    GetScrollInfo(&si, SIF_RANGE | SIF_PAGE);
    int page = static_cast<int>(si.nPage);
    // The highest position the thumb can reach: range 0..99 with page 10 gives 99 - 9 = 90. Page 0
    // takes nothing off, and a page larger than the range (0..5, page 10, giving -4) is held at
    // the minimum, 0.
    return std::max(si.nMin, si.nMax - std::max(page - 1, 0));
}

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl(this, PROGRESS_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
}

void CProgressCtrl::GetRange(int& nLower, int& nUpper) const
{
    // The limits are read from this structure, not from the message's return value.
    PBRANGE r{0, 0};
    SendMessage(PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&r));
    nLower = r.iLow;
    nUpper = r.iHigh;
}

BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl(this, TRACKBAR_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CDateTimeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl(this, DATETIMEPICK_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME* pTimeNew)
{
    // A null time sends GDT_NONE, which sets the control to "no date".
    return static_cast<BOOL>(
        SendMessage(DTM_SETSYSTEMTIME, pTimeNew ? GDT_VALID : GDT_NONE, reinterpret_cast<LPARAM>(pTimeNew)));
}

DWORD CDateTimeCtrl::GetRange(LPSYSTEMTIME pMinRange, LPSYSTEMTIME pMaxRange) const
{
    SYSTEMTIME r[2] = {};
    DWORD flags = static_cast<DWORD>(SendMessage(DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(r)));
    if (pMinRange)
        *pMinRange = r[0];
    if (pMaxRange)
        *pMaxRange = r[1];
    // The flags tell which limits are really set; an output whose flag is missing holds no usable
    // date.
    return flags;
}

BOOL CDateTimeCtrl::SetRange(const SYSTEMTIME* pMinRange, const SYSTEMTIME* pMaxRange)
{
    SYSTEMTIME r[2] = {};
    DWORD flags = 0;
    // The comma keeps both assignments under the `if`. A null limit leaves its flag off, so with
    // just a maximum given, r[0] stays zero and is ignored.
    if (pMinRange)
        r[0] = *pMinRange, flags |= GDTR_MIN;
    if (pMaxRange)
        r[1] = *pMaxRange, flags |= GDTR_MAX;
    return static_cast<BOOL>(SendMessage(DTM_SETRANGE, flags, reinterpret_cast<LPARAM>(r)));
}

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl(this, WC_TABCONTROL, nullptr, dwStyle, rect, pParentWnd, nID);
}

LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem)
{
    // The zero image and data are not applied, since the mask names the text alone.
    return InsertItem(TCIF_TEXT, nItem, lpszItem, 0, 0);
}

LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage)
{
    return InsertItem(TCIF_TEXT | TCIF_IMAGE, nItem, lpszItem, nImage, 0);
}

LONG CTabCtrl::InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, int nImage, LPARAM lParam)
{
    TCITEM item{};
    item.mask = nMask;
    // The cast is needed because TCITEM also serves for reading text back; insertion does not
    // write through the pointer.
    item.pszText = const_cast<LPWSTR>(lpszItem);
    item.iImage = nImage;
    item.lParam = lParam;
    return InsertItem(nItem, &item);
}
