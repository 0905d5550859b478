/*
 * Moves values between a dialog's variables and its controls, and checks what the user entered. A
 * CDataExchange carries the direction (m_bSaveAndValidate true reads controls into variables,
 * false writes variables to controls) and remembers the control prepared last. The DDX functions
 * look up their control through it and then transfer; the DDV functions check a value already
 * transferred, so a DDV call belongs directly after the DDX call of its field. On a bad entry the
 * message is shown first, then Fail puts the focus back on the remembered control and throws,
 * which ends the pass: fields exchanged earlier keep their new values, later ones are untouched.
 */
#include "ui/DDX.h"

#include "ui/ControlDefs.h"
#include "ui/MessageBox.h"

#include "core/Resources.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// Fallback wording for prompts that the resources don't supply. An unknown id gives an empty
// string, not null, so the result can go straight into a CString.
LPCWSTR BuiltInText(UINT id)
{
    switch (id)
    {
    case AFX_IDP_PARSE_INT:
        return L"Please enter an integer.";
    case AFX_IDP_PARSE_REAL:
        return L"Please enter a number.";
    case AFX_IDP_PARSE_INT_RANGE:
        return L"Please enter an integer between %1 and %2.";
    case AFX_IDP_PARSE_REAL_RANGE:
        return L"Please enter a number between %1 and %2.";
    case AFX_IDP_PARSE_STRING_SIZE:
        return L"Please enter no more than %1 characters.";
    case AFX_IDP_PARSE_RADIO_BUTTON:
        return L"Please select a button.";
    case AFX_IDP_PARSE_UINT:
        return L"Please enter a positive integer.";
    default:
        return L"";
    }
}

// Only space and tab count as blank; a line break inside the text stays and makes the number
// parsers refuse it.
bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

// The number text without surrounding blanks, as ASCII; false for other characters.
bool Trimmed(const CString& text, std::string& out)
{
    std::wstring s = text.Str();
    // [a, b) shrinks from both ends: "  42 " starts as [0, 5) and ends as [2, 4). The a < b tests
    // stop an all-blank text from running past its ends.
    size_t a = 0, b = s.size();
    while (a < b && IsBlank(s[a]))
        ++a;
    while (b > a && IsBlank(s[b - 1]))
        --b;
    out.clear();
    for (size_t i = a; i < b; ++i)
    {
        // Refusing non-ASCII here keeps the narrowing cast below lossless; otherwise a wide
        // character could turn into a digit.
        if (s[i] > 0x7F)
            return false;
        out.push_back(static_cast<char>(s[i]));
    }
    // Empty or all-blank text counts as a failure, so an empty number field is refused on save,
    // not read as 0.
    return !out.empty();
}

// A whole decimal integer (optional sign) of the range [lo, hi].
bool ParseInteger(const CString& text, long long lo, long long hi, long long& value)
{
    std::string s;
    if (!Trimmed(text, s))
        return false;
    const char* p = s.c_str();
    const char* end = p + s.size();
    // std::from_chars doesn't accept a leading plus, so it is skipped here. "+-5" keeps its plus
    // and is therefore refused, as is a lone "+".
    if (*p == '+' && p + 1 < end && p[1] != '-')
        ++p;
    long long v = 0;
    auto r = std::from_chars(p, end, v);
    // The r.ptr test demands that the whole text was used, which refuses "12a" and "1.5"; overflow
    // of long long is reported in r.ec. value is written only on success.
    if (r.ec != std::errc() || r.ptr != end || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

// A whole decimal number (sign, fraction, exponent); infinities and NaN are refused.
bool ParseReal(const CString& text, double& value)
{
    std::string s;
    if (!Trimmed(text, s))
        return false;
    const char* p = s.c_str();
    const char* end = p + s.size();
    if (*p == '+' && p + 1 < end && p[1] != '-')
        ++p;
    // from_chars would also read words such as "inf" and "nan", so the first character must fit a
    // number. "-inf" gets past this test and is stopped by isfinite below.
    if (p == end || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == '-'))
        return false;
    double v = 0;
    // The general format takes both "0.001" and "1e-3", so the exponent form that FormatDouble can
    // produce is readable again. The decimal separator is a point whatever the locale.
    auto r = std::from_chars(p, end, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

CString WindowTextOf(HWND hwnd)
{
    int n = ::GetWindowTextLength(hwnd);
    // One more than the length for the terminator; an empty or failed length still gives a
    // one-character buffer holding an empty string.
    std::vector<wchar_t> buf(static_cast<size_t>(n > 0 ? n : 0) + 1, L'\0');
    ::GetWindowText(hwnd, buf.data(), n + 1);
    return CString(buf.data());
}

// Sets a control's text only when it differs, so that unchanged fields are not redrawn and send
// no change notification.
void SetTextIfChanged(HWND hwnd, LPCTSTR text)
{
    if (WindowTextOf(hwnd).Compare(text) != 0)
        ::SetWindowText(hwnd, text);
}

// Formats with at most that many significant digits and no trailing zeros: 2.50 gives "2.5", and
// 1234567 with 6 digits gives "1.23457e+06".
CString FormatDouble(double v, int digits)
{
    CString s;
    s.Format(L"%.*g", digits, v);
    return s;
}

// Shared body of the integer DDX_Text overloads. Parsing goes through long long, wider than the
// ranges passed in, so an entry outside lo..hi is refused and doesn't wrap around in the cast to
// T.
template <class T>
void TextInteger(CDataExchange* pDX, int nIDC, T& value, long long lo, long long hi, UINT nIDPrompt)
{
    HWND ctl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        long long v = 0;
        if (!ParseInteger(WindowTextOf(ctl), lo, hi, v))
        {
            AfxShowExchangeMessage(nIDPrompt);
            // Fail leaves by exception, so the assignment below is reached only with a parsed v
            // and the caller's variable keeps its old value after a bad entry.
            pDX->Fail();
        }
        value = static_cast<T>(v);
    }
    else
    {
        CString s;
        // Widening to 64 bits makes one format fit every T of the same signedness, and shows a
        // BYTE as a number, not as a character.
        if constexpr (std::is_signed_v<T>)
            s.Format(L"%lld", static_cast<long long>(value));
        else
            s.Format(L"%llu", static_cast<unsigned long long>(value));
        SetTextIfChanged(ctl, s);
    }
}

// Compares without case, as window class names do. A name longer than 31 characters arrives cut
// off.
bool IsClass(HWND hwnd, LPCWSTR cls)
{
    wchar_t name[32] = {};
    ::GetClassName(hwnd, name, 32);
    return CString(name).CompareNoCase(cls) == 0;
}
} // namespace

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
{
}

// Looks up the control and makes it the one Fail returns to. A missing control throws before the
// remembered handle changes, so callers needn't test the result for null.
HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND hwnd = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->GetSafeHwnd(), nIDC) : nullptr;
    if (!hwnd)
        AfxThrowNotSupportedException();
    m_hWndLastControl = hwnd;
    m_bEditLastControl = FALSE;
    return hwnd;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND hwnd = PrepareCtrl(nIDC);
    // Must come after PrepareCtrl, which resets the flag. It lets Fail select the text and
    // DDV_MaxChars set a limit.
    m_bEditLastControl = TRUE;
    return hwnd;
}

// Doesn't return: the exchange functions rely on the exception to skip their remaining steps. Call
// it after the message, so that the focus is set once the box has closed.
void CDataExchange::Fail()
{
    if (m_hWndLastControl && ::IsWindow(m_hWndLastControl))
    {
        ::SetFocus(m_hWndLastControl);
        // The range 0 to -1 selects the whole text, so that typing replaces the bad entry.
        if (m_bEditLastControl)
            ::SendMessage(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    AfxThrowUserException();
}

// The resource string wins over the built-in one. A null argument leaves its placeholder in the
// text.
CString AfxFormatExchangeMessage(UINT nIDPrompt, LPCTSTR arg1, LPCTSTR arg2)
{
    LPCWSTR text = AfxLoadStringText(nIDPrompt);
    CString s(text ? text : BuiltInText(nIDPrompt));
    if (arg1)
        s.Replace(L"%1", arg1);
    if (arg2)
        s.Replace(L"%2", arg2);
    return s;
}

void AfxShowExchangeMessage(UINT nIDPrompt, LPCTSTR arg1, LPCTSTR arg2)
{
    CString s = AfxFormatExchangeMessage(nIDPrompt, arg1, arg2);
    AfxMessageBox(s, MB_ICONEXCLAMATION);
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND ctl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = WindowTextOf(ctl);
    else
        SetTextIfChanged(ctl, value);
}

// nMaxLen counts the terminator: with 10, a save keeps at most 9 characters and cuts the rest
// without a message. A null buffer or a size below 1 returns before a control is prepared, so the
// remembered control stays that of the previous field.
void DDX_Text(CDataExchange* pDX, int nIDC, LPTSTR value, int nMaxLen)
{
    if (!value || nMaxLen <= 0)
        return;
    HWND ctl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        ::GetWindowText(ctl, value, nMaxLen);
    }
    else
    {
        // wcsnlen bounds the read, so a buffer filled to nMaxLen without a terminator can be shown
        // too.
        std::wstring s(value, wcsnlen(value, static_cast<size_t>(nMaxLen)));
        SetTextIfChanged(ctl, s.c_str());
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    TextInteger(pDX, nIDC, value, INT_MIN, INT_MAX, AFX_IDP_PARSE_INT);
}

// The lower limit 0 refuses "-1", which would otherwise become 4294967295.
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    TextInteger(pDX, nIDC, value, 0, UINT_MAX, AFX_IDP_PARSE_UINT);
}

// The 32-bit limits apply on save even where long is wider: 3000000000 is refused as an entry.
void DDX_Text(CDataExchange* pDX, int nIDC, long& value)
{
    // The handheld's long is 32 bits.
    TextInteger(pDX, nIDC, value, INT_MIN, INT_MAX, AFX_IDP_PARSE_INT);
}

void DDX_Text(CDataExchange* pDX, int nIDC, short& value)
{
    TextInteger(pDX, nIDC, value, SHRT_MIN, SHRT_MAX, AFX_IDP_PARSE_INT);
}

void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value)
{
    TextInteger(pDX, nIDC, value, 0, 255, AFX_IDP_PARSE_UINT);
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    HWND ctl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        double v = 0;
        if (!ParseReal(WindowTextOf(ctl), v))
        {
            AfxShowExchangeMessage(AFX_IDP_PARSE_REAL);
            pDX->Fail();
        }
        value = v;
    }
    else
    {
        SetTextIfChanged(ctl, FormatDouble(value, DBL_DIG));
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, float& value)
{
    HWND ctl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        double v = 0;
        // Parsed as double first, so "1e39" is finite there but beyond FLT_MAX and is refused
        // before the cast.
        if (!ParseReal(WindowTextOf(ctl), v) || std::fabs(v) > FLT_MAX)
        {
            AfxShowExchangeMessage(AFX_IDP_PARSE_REAL);
            pDX->Fail();
        }
        value = static_cast<float>(v);
    }
    else
    {
        SetTextIfChanged(ctl, FormatDouble(value, FLT_DIG));
    }
}

// Values are the button states 0, 1 and 2 (indeterminate). When writing to the control, a value
// outside them becomes 0 in the caller's variable as well.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND ctl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        value = static_cast<int>(::SendMessage(ctl, BM_GETCHECK, 0, 0));
    }
    else
    {
        if (value < 0 || value > 2)
            value = 0;
        ::SendMessage(ctl, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}

// nIDC names the first button of the group; value is the zero-based position among its radio
// buttons, or -1 for none checked. Writing -1 unchecks them all.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    HWND first = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    for (HWND w = first; w; w = ::GetWindow(w, GW_HWNDNEXT))
    {
        // The group runs over the following siblings until one with WS_GROUP, which starts the
        // next group. The first window is exempt because it normally carries that style itself.
        if (w != first && (::GetWindowLong(w, GWL_STYLE) & WS_GROUP))
            break;
        // Other controls in between are passed over without counting: for radio, label, radio, the
        // second radio has index 1.
        if (!IsClass(w, WC_BUTTON))
            continue;
        DWORD type = static_cast<DWORD>(::GetWindowLong(w, GWL_STYLE)) & BS_TYPEMASK;
        if (type != BS_RADIOBUTTON && type != BS_AUTORADIOBUTTON)
            continue;
        if (pDX->m_bSaveAndValidate)
        {
            if (value < 0 && ::SendMessage(w, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = index;
        }
        else
        {
            ::SendMessage(w, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
}

// An index of -1 means no selection in both directions.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND ctl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessage(ctl, CB_GETCURSEL, 0, 0));
    else
        ::SendMessage(ctl, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

namespace
{
// The text of item sel of a list or combo box, read through the box's length and text messages.
CString ItemText(HWND ctl, int sel, UINT lengthMessage, UINT textMessage)
{
    // The length excludes the terminator; a failed query (negative) is treated as 0.
    int n = static_cast<int>(::SendMessage(ctl, lengthMessage, static_cast<WPARAM>(sel), 0));
    std::vector<wchar_t> buf(static_cast<size_t>(std::max(n, 0)) + 1, L'\0');
    ::SendMessage(ctl, textMessage, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(buf.data()));
    return CString(buf.data());
}

// Both combo string functions end here; exact chooses whole-string search over prefix search. With
// the prefix search, writing "App" can select "Apple", and the next save then returns "Apple".
void ComboString(CDataExchange* pDX, int nIDC, CString& value, bool exact)
{
    HWND ctl = pDX->PrepareCtrl(nIDC);
    // The two low style bits hold the combo type. A drop-down list has no edit field, so its text
    // can come only from an item.
    bool dropList = (static_cast<DWORD>(::GetWindowLong(ctl, GWL_STYLE)) & 0x3) == CBS_DROPDOWNLIST;
    if (pDX->m_bSaveAndValidate)
    {
        int sel = static_cast<int>(::SendMessage(ctl, CB_GETCURSEL, 0, 0));
        // A selected item supplies the text; without one, a drop-down list gives an empty string
        // and the other types give what was typed.
        if (dropList || sel >= 0)
        {
            if (sel < 0)
            {
                value.Empty();
                return;
            }
            value = ItemText(ctl, sel, CB_GETLBTEXTLEN, CB_GETLBTEXT);
            return;
        }
        value = WindowTextOf(ctl);
        return;
    }
    // Starting after -1 searches from the first item.
    LRESULT i = ::SendMessage(ctl, exact ? CB_FINDSTRINGEXACT : CB_FINDSTRING, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(value)));
    // With no match, a drop-down list keeps its current selection, while the other types show the
    // value in their edit field.
    if (i != CB_ERR)
        ::SendMessage(ctl, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    else if (!dropList)
        SetTextIfChanged(ctl, value);
}

// Like ComboString, but without an edit field: a value that isn't found clears the selection, and
// no selection saves as an empty string.
void ListString(CDataExchange* pDX, int nIDC, CString& value, bool exact)
{
    HWND ctl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        int sel = static_cast<int>(::SendMessage(ctl, LB_GETCURSEL, 0, 0));
        if (sel < 0)
        {
            value.Empty();
            return;
        }
        value = ItemText(ctl, sel, LB_GETTEXTLEN, LB_GETTEXT);
        return;
    }
    LRESULT i = ::SendMessage(ctl, exact ? LB_FINDSTRINGEXACT : LB_FINDSTRING, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(value)));
    ::SendMessage(ctl, LB_SETCURSEL, static_cast<WPARAM>(i == LB_ERR ? -1 : i), 0);
}
} // namespace

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    ComboString(pDX, nIDC, value, false);
}

void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value)
{
    ComboString(pDX, nIDC, value, true);
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND ctl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessage(ctl, LB_GETCURSEL, 0, 0));
    else
        ::SendMessage(ctl, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value)
{
    ListString(pDX, nIDC, value, false);
}

void DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value)
{
    ListString(pDX, nIDC, value, true);
}

void DDX_Scroll(CDataExchange* pDX, int nIDC, int& value)
{
    HWND ctl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(ctl, SBM_GETPOS, 0, 0));
    else
        ::SendMessage(ctl, SBM_SETPOS, static_cast<WPARAM>(value), TRUE);
}

void DDX_Slider(CDataExchange* pDX, int nIDC, int& value)
{
    HWND ctl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(ctl, TBM_GETPOS, 0, 0));
    else
        ::SendMessage(ctl, TBM_SETPOS, TRUE, value);
}

void DDX_Progress(CDataExchange* pDX, int nIDC, int& value)
{
    HWND ctl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(ctl, PBM_GETPOS, 0, 0));
    else
        ::SendMessage(ctl, PBM_SETPOS, static_cast<WPARAM>(value), 0);
}

void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, SYSTEMTIME& value)
{
    HWND ctl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        ::SendMessage(ctl, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&value));
    else
        ::SendMessage(ctl, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&value));
}

// Attaches the object on the first pass in either direction. Later passes find a window already
// attached and return at once, because subclassing again would be wrong for an attached object.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (rControl.GetSafeHwnd())
        return;
    HWND ctl = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(ctl))
        AfxThrowNotSupportedException();
}

namespace
{
// Limits are inclusive and checked only on save. fmt must match T, since the values go through a
// variadic Format. The caller's variable already holds the refused value when this fails.
template <class T> void RangeCheck(CDataExchange* pDX, T value, T minVal, T maxVal, UINT prompt, LPCWSTR fmt)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CString a, b;
    a.Format(fmt, minVal);
    b.Format(fmt, maxVal);
    AfxShowExchangeMessage(prompt, a, b);
    pDX->Fail();
}
} // namespace

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    RangeCheck(pDX, value, minVal, maxVal, AFX_IDP_PARSE_INT_RANGE, L"%d");
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal)
{
    RangeCheck(pDX, value, minVal, maxVal, AFX_IDP_PARSE_INT_RANGE, L"%u");
}

void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal)
{
    RangeCheck(pDX, value, minVal, maxVal, AFX_IDP_PARSE_INT_RANGE, L"%ld");
}

// Formats its limits with FormatDouble, so the message shows them with the same digits as DDX_Text
// shows the field.
void DDV_MinMaxFloat(CDataExchange* pDX, float value, float minVal, float maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    AfxShowExchangeMessage(AFX_IDP_PARSE_REAL_RANGE, FormatDouble(minVal, FLT_DIG),
                           FormatDouble(maxVal, FLT_DIG));
    pDX->Fail();
}

void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minVal, double maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    AfxShowExchangeMessage(AFX_IDP_PARSE_REAL_RANGE, FormatDouble(minVal, DBL_DIG),
                           FormatDouble(maxVal, DBL_DIG));
    pDX->Fail();
}

// On save, a limit of 5 accepts 5 characters and refuses 6. In the other direction it passes the
// limit to the edit control, so typing stops there; this needs the field's DDX_Text just before,
// as the other exchange functions leave m_bEditLastControl false.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    if (pDX->m_bSaveAndValidate)
    {
        if (value.GetLength() > nChars)
        {
            CString n;
            n.Format(L"%d", nChars);
            AfxShowExchangeMessage(AFX_IDP_PARSE_STRING_SIZE, n);
            pDX->Fail();
        }
    }
    else if (pDX->m_hWndLastControl && pDX->m_bEditLastControl)
    {
        ::SendMessage(pDX->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
    }
}
