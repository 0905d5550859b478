/*
 * Builds a scrolling dialog with a row for each attribute shown, lets the user fill in or
 * rearrange the rows, and reads them back into attribute records. BuildControls pushes a label
 * entry and then a value entry for a row, so value controls sit at the odd indexes of m_Controls.
 * The log target's mode picks what is shown: 0 defaults, 1 last values, 2 stored values locked, 3
 * stored values open to editing. Rows keep attribute names, not definition pointers: Definition
 * looks them up again at each use, since library and project can change meanwhile. SaveValues
 * makes the records, with places and colours set in layout mode.
 */
#include "attributes/AttributeForm.h"

#include "attributes/DataLinks.h"
#include "coordsys/ConvertUnits.h"
#include "foundation/CColorButton.h"
#include "foundation/FileHelpers.h"
#include "foundation/Formatting.h"
#include "foundation/MessageDialogs.h"
#include "foundation/NumberHelpers.h"
#include "foundation/TextHelpers.h"
#include "foundation/TimeHelpers.h"
#include "project/ProjectApp.h"
#include "res/AttributesRes.h"
#include "res/FeatureCodesRes.h"
#include "res/FoundationRes.h"
#include "res/LoggingRes.h"
#include "ui/Gdi.h"
#include "ui/GdiApi.h"
#include "ui/MessageBox.h"
#include "ui/MsgMap.h"
#include "ui/WinApp.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

namespace
{
// Pixels by which a submenu row is set in. Its label moves as a whole, its control only at the
// left edge, so the right edges of the controls stay in line.
constexpr int kSubIndent = 30;
// Added to a combo's height at creation, because Windows takes that height as the closed box plus
// its drop-down list. The rectangles noted in the layouts leave it out.
constexpr int kComboDrop = 128;
constexpr int kLinkButtonWidth = 24;

CString Str(UINT id)
{
    // The attribute resources have to be registered before one of their strings can be loaded.
    // Doing it at each load spares the callers an order of calls.
    RegisterAttributesResources();
    return LoadResString(id);
}

CString FormatPlain(double value, int decimals)
{
    return FormatNumber(value, decimals, true);
}

// Reads the number before any "&", as the tokenizer with the delimiter "&" does. The whole field
// (blanks around it aside) must be the number: "7,5", "12abc", "0x10" or "5 m" are refused rather
// than stored as the number they start with.
bool ReadNumber(const CString& text, double& value)
{
    CString field = text;
    const int amp = field.Find(L'&');
    if (amp >= 0)
        field = field.Left(amp);
    field.Trim();
    int left = 0;
    // left counts the characters after the number, so "12abc" leaves 3 and is refused.
    return ParseDouble(field, value, left) && left == 0;
}

// An index outside the program's unit list gives an empty string, which AddTextRow takes as no
// unit to show.
CString UnitName(int index)
{
    const std::vector<CString>& units = GetProjectApp().m_Units;
    if (index < 0 || index >= static_cast<int>(units.size()))
        return CString();
    return units[static_cast<size_t>(index)];
}

// Takes a combo's selection as it comes: -1 for nothing selected and an index past the items both
// give null, so callers only have to test the pointer.
CMenuItemNode* ItemAt(const CMenuItemTree& tree, int index)
{
    if (index < 0 || index >= tree.GetItemCount())
        return nullptr;
    return tree.m_Items[static_cast<size_t>(index)];
}

RECT Offset(RECT r, POINT by)
{
    ::OffsetRect(&r, by.x, by.y);
    return r;
}

bool IsAutomatic(const CString& name)
{
    return CAutoAttributeCatalog::IsAutomaticName(name);
}

// Days from 1 March of year 0 (proleptic Gregorian) of a civil date.
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // January and February count as the last months of the year before, which puts the leap day at
    // the very end of the counting year.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Division in C++ rounds toward zero, so 399 is taken off
    // first to make negative years round down.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months count from March as 0; with the unsigned m, adding -3 wraps round to m - 3. 1 March
    // gives day 2 / 5 + 1 - 1 = 0, and 1 January gives 1532 / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 moves day zero to 1 January 1970: for that day era is 4 and doe is 135080, and 584388
    // + 135080 - 719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The reverse of DaysFromCivil, with the same day zero and the same years that start in March.
void CivilFromDays(long long z, int& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far, so that dividing by 365 gives the year. Day 1460, the
    // leap day that closes the fourth year, gives 1459 / 365 = 3; uncorrected it would give year
    // 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // mp 0 to 9 is March to December; 10 and 11 are January and February, which belong to the next
    // civil year. That is why y gets one more when m <= 2.
    m = mp + (mp < 10 ? 3 : -9);
    y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}

// Day 0 of automation dates, which is -25569 on the scale of DaysFromCivil. Subtracting it turns a
// civil day count into a date, and adding it turns a date back.
const long long kDateEpoch = DaysFromCivil(1899, 12, 30);
} // namespace

// A date is the days since 30 December 1899 plus the time of day as a fraction: noon on 1 January
// 1900 gives 2.5. Milliseconds are dropped.
double SystemTimeToDate(const SYSTEMTIME& t)
{
    const long long days = DaysFromCivil(t.wYear, t.wMonth, t.wDay) - kDateEpoch;
    const double fraction = (t.wHour * 3600.0 + t.wMinute * 60.0 + t.wSecond) / 86400.0;
    return static_cast<double>(days) + fraction;
}

SYSTEMTIME DateToSystemTime(double date)
{
    // The day of the week and the milliseconds are not worked out and stay 0.
    SYSTEMTIME t{};
    // floor keeps the fraction from being negative for dates before the epoch: -0.25 is day -1 at
    // 18:00. SystemTimeToDate adds its fraction in the same way, so the two agree.
    const double day = std::floor(date);
    long long seconds = std::llround((date - day) * 86400.0);
    long long days = static_cast<long long>(day) + kDateEpoch;
    // Rounding to whole seconds can reach a full day: 1.999999 gives 86400 seconds. That has to
    // become 0:00 of the next day, or the hour would come out as 24.
    if (seconds >= 86400)
        seconds -= 86400, ++days;
    int y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    t.wYear = static_cast<WORD>(y);
    t.wMonth = static_cast<WORD>(m);
    t.wDay = static_cast<WORD>(d);
    t.wHour = static_cast<WORD>(seconds / 3600);
    t.wMinute = static_cast<WORD>(seconds / 60 % 60);
    t.wSecond = static_cast<WORD>(seconds % 60);
    return t;
}

// The one set of hooks through which the form reaches the rest of the program. The hooks are
// tested before they are called, so the form also runs with none of them set.
CAttributeFormContext& AttributeFormContext()
{
    static CAttributeFormContext context;
    return context;
}

namespace
{
// Gives null when the hook is not set, so the callers test the result.
COrvaFieldDoc* Document()
{
    const CAttributeFormContext& c = AttributeFormContext();
    return c.document ? c.document() : nullptr;
}

CLoggingOptions Options()
{
    const CAttributeFormContext& c = AttributeFormContext();
    return c.getOptions ? c.getOptions() : CLoggingOptions();
}

// An unset hook or a null answer gives the static catalog, so callers can use the reference
// without a test.
CAutoAttributeCatalog& Catalog()
{
    static CAutoAttributeCatalog fallback;
    const CAttributeFormContext& c = AttributeFormContext();
    CAutoAttributeCatalog* catalog = c.catalog ? c.catalog() : nullptr;
    return catalog ? *catalog : fallback;
}
} // namespace

// ---- Layout editing of the controls ------------------------------------------------------------

int HitTestLayoutEdge(const RECT& r, POINT p)
{
    // The result is the drag mode that AdjustDragRect takes: 1 moves the whole rectangle, 2 to 5
    // its left, right, top or bottom edge. Rectangle and point must be in the same coordinates.
    // The sides are tested first, so a corner resizes sideways.
    if (p.x < r.left + 12)
        return 2;
    if (p.x > r.right - 12)
        return 3;
    if (p.y < r.top + 4)
        return 4;
    if (p.y > r.bottom - 4)
        return 5;
    return 1;
}

// An edge dragged past the opposite one changes places with it, and a side shorter than 10 is
// stretched to 10. With left 50, right 60 and dx -30, mode 3 gives 30 to 50. Mode 0 moves no edge
// and serves to show the frame as it stands.
void AdjustDragRect(RECT& r, int dx, int dy, int mode)
{
    switch (mode)
    {
    case 1:
        ::OffsetRect(&r, dx, dy);
        break;
    case 2:
        r.left += dx;
        break;
    case 3:
        r.right += dx;
        break;
    case 4:
        r.top += dy;
        break;
    case 5:
        r.bottom += dy;
        break;
    default:
        break;
    }
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    if (r.bottom - r.top < 10)
        r.bottom = r.top + 10;
    if (r.right - r.left < 10)
        r.right = r.left + 10;
}

// The attribute controls answer AFM_GET_COLOR with the address of their colour, so that black,
// which is 0, can be told from no answer. The address is good only while the control lives, hence
// the copy.
bool GetControlColor(CWnd* control, COLORREF& colour)
{
    if (!control || !control->GetSafeHwnd())
        return false;
    const auto* p = reinterpret_cast<const COLORREF*>(control->SendMessage(AFM_GET_COLOR));
    if (!p)
        return false;
    colour = *p;
    return true;
}

namespace
{
CAttributeForm* FormOf(CWnd* control)
{
    return dynamic_cast<CAttributeForm*>(control->GetParent());
}

// Moves rect by one step and draws the frame on the form. When a frame is already on the screen,
// its old place goes to DrawDragRect too, which removes it by inverting the same pixels. last
// keeps what has to be erased at the end.
void DrawDragFrame(CAttributeForm* form, RECT& rect, int mode, int dx, int dy, bool moveFrame, RECT& last,
                   bool& drawn)
{
    CDC* dc = form->GetDC();
    if (!dc)
        return;
    const RECT previous = rect;
    AdjustDragRect(rect, dx, dy, mode);
    const SIZE size{4, 4};
    if (moveFrame && drawn)
        dc->DrawDragRect(&rect, size, &previous, size);
    else
        dc->DrawDragRect(&rect, size, nullptr, size);
    last = rect;
    drawn = true;
    form->ReleaseDC(dc);
}

// Drawing a new frame of thickness 0 over the last one leaves just the removal of the old frame.
void EraseDragFrame(CAttributeForm* form, const RECT& last)
{
    CDC* dc = form->GetDC();
    if (!dc)
        return;
    const SIZE none{0, 0};
    const SIZE size{4, 4};
    dc->DrawDragRect(&last, none, &last, size);
    form->ReleaseDC(dc);
}
} // namespace

// Sees a control's messages before the control's own class does; true means that the message is
// used up. During a drag s.dragRect is in the form's client coordinates, but s.dragStart is in
// those of the control.
bool HandleLayoutEditMessage(CWnd* control, CAttrLayoutState& s, UINT message, WPARAM, LPARAM lParam)
{
    if (message == AFM_LAYOUT_ON)
        s.layoutMode = true;
    else if (message == AFM_LAYOUT_OFF)
        s.layoutMode = false;
    // 0x200 to 0x209 runs from WM_MOUSEMOVE to the middle button's double click, 0x100 to 0x107
    // from WM_KEYDOWN to WM_SYSDEADCHAR, and 7 and 8 are WM_SETFOCUS and WM_KILLFOCUS. Messages
    // outside these, such as WM_PAINT, still reach the control in layout mode.
    const bool mouse = message >= 0x200 && message <= 0x209;
    const bool keyboard = message >= 0x100 && message <= 0x107;
    const bool focus = message == 0x7 || message == 0x8;
    if (!s.layoutMode || !(mouse || keyboard || focus))
        return false;
    if (!mouse)
        return true; // keys and focus changes do nothing in layout mode
    CAttributeForm* form = FormOf(control);
    if (!form)
        return true;
    // The cast to short keeps the sign. With the mouse captured the pointer can be left of or
    // above the control, and -5 would otherwise be read as 65531.
    const POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    // One frame shared by all controls is enough, because the mouse capture lets one control at a
    // time be dragged.
    static RECT lastFrame{};
    static bool frameDrawn = false;
    switch (message)
    {
    case WM_LBUTTONDOWN:
    case 0x207: // middle button down
    {
        control->SetCapture();
        s.dragStart = pt;
        // The edge test compares the rectangle and the pointer in screen coordinates. Only after
        // it is the rectangle turned into the form's coordinates, which the frame and MoveWindow
        // need.
        control->GetWindowRect(&s.dragRect);
        POINT screen = pt;
        control->ClientToScreen(&screen);
        s.dragMode = HitTestLayoutEdge(s.dragRect, screen);
        form->ScreenToClient(&s.dragRect);
        control->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        s.dragging = true;
        frameDrawn = false;
        DrawDragFrame(form, s.dragRect, 0, 0, 0, false, lastFrame, frameDrawn);
        return true;
    }
    case WM_MOUSEMOVE:
        // dragStart follows the pointer, so a step adds only the newest distance: from 20 to 25
        // and on to 27 the steps are 5 and 2. The control stays where it is until the button is
        // released, so its client coordinates are a steady base.
        if (s.dragging && (pt.x != s.dragStart.x || pt.y != s.dragStart.y))
        {
            DrawDragFrame(form, s.dragRect, s.dragMode, pt.x - s.dragStart.x, pt.y - s.dragStart.y, true,
                          lastFrame, frameDrawn);
            s.dragStart = pt;
        }
        return true;
    case WM_LBUTTONUP:
    case 0x208:
        if (!s.dragging)
            return true;
        ::ReleaseCapture();
        // The frame has to go before the control moves and the form is painted again. Inverting
        // those pixels afterwards would leave marks instead of removing the frame.
        if (frameDrawn)
            EraseDragFrame(form, lastFrame);
        frameDrawn = false;
        AdjustDragRect(s.dragRect, pt.x - s.dragStart.x, pt.y - s.dragStart.y, s.dragMode);
        control->MoveWindow(&s.dragRect, TRUE);
        form->UpdateWindow();
        form->Invalidate();
        s.dragMode = 0;
        s.dragging = false;
        // The moved control can have changed the area that the rows take up, so the scroll range
        // is measured again.
        form->RecomputeScrollExtent();
        form->SetModified(true);
        return true;
    case WM_LBUTTONDBLCLK:
    {
        POINT screen = pt;
        control->ClientToScreen(&screen);
        CColorPaletteDlg palette(form);
        palette.SetColor(s.textColor);
        palette.SetPosition(screen);
        if (palette.DoModal() == IDOK)
        {
            // OnCtlColor asks the control for this colour when it is painted, so the form is
            // invalidated to make the choice visible.
            s.textColor = palette.GetColor();
            form->Invalidate();
            form->SetModified(true);
        }
        return true;
    }
    default:
        return true;
    }
}

// Gives the edit, date and combo controls the same WindowProc. The colour is answered in and out
// of layout mode, then the layout code gets its turn, and what it does not use up goes to the base
// class.
#define ATTR_CONTROL_WINDOWPROC(Class, Base)                                                                 \
    LRESULT Class::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)                                    \
    {                                                                                                        \
        if (message == AFM_GET_COLOR)                                                                        \
            return reinterpret_cast<LRESULT>(&m_Layout.textColor);                                           \
        if (HandleLayoutEditMessage(this, m_Layout, message, wParam, lParam))                                \
            return 0;                                                                                        \
        return Base::WindowProc(message, wParam, lParam);                                                    \
    }

ATTR_CONTROL_WINDOWPROC(CAttrEdit, CEdit)
ATTR_CONTROL_WINDOWPROC(CAttrDatePicker, CDateTimeCtrl)
ATTR_CONTROL_WINDOWPROC(CAttrComboBox, CComboBox)

LRESULT CAttrLabel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == AFM_GET_COLOR)
        return reinterpret_cast<LRESULT>(&m_Layout.textColor);
    if (HandleLayoutEditMessage(this, m_Layout, message, wParam, lParam))
        return 0;
    const LRESULT result = CStatic::WindowProc(message, wParam, lParam);
    if (message == WM_PAINT && m_Layout.layoutMode)
    {
        // A frame around the label on the form, so that it can be seen and grabbed.
        if (CWnd* form = GetParent())
        {
            // The frame lies one pixel outside the label, where the label's own device context
            // can't draw, so it is drawn on the form after the label has painted itself.
            RECT r;
            GetWindowRect(&r);
            form->ScreenToClient(&r);
            ::InflateRect(&r, 1, 1);
            if (CDC* dc = form->GetDC())
            {
                HBRUSH black = ::CreateSolidBrush(RGB(0, 0, 0));
                ::FrameRect(dc->GetSafeHdc(), &r, black);
                ::DeleteObject(black);
                form->ReleaseDC(dc);
            }
        }
    }
    return result;
}

// ---- Menu combo boxes --------------------------------------------------------------------------

BOOL CAttrComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // A new choice changes what the submenu can offer. Windows sends CBN_SELCHANGE for the user's
    // choice but not for SetCurSel, so AddMenuRow has to call UpdateSubmenu itself.
    if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELCHANGE)
        UpdateSubmenu(false);
    return CComboBox::OnChildNotify(message, wParam, lParam, pResult);
}

// Refills the submenu combo for the item now selected in this one. With force the submenu row is
// enabled even if the item has no subitems, so that it can be dragged in layout mode.
void CAttrComboBox::UpdateSubmenu(bool force)
{
    if (m_bSubmenu || !m_bHasSubmenus || !m_pForm)
        return;
    const int sel = GetCurSel();
    if (sel < 0)
        return;
    // The "Submenu:" row follows this combo's row in the form's list.
    const std::vector<CAttrFormEntry*>& entries = m_pForm->m_Controls;
    // After this combo's entry come the entry of the submenu's label and then that of its combo,
    // which is therefore two places on.
    auto it = std::find_if(entries.begin(), entries.end(),
                           [this](CAttrFormEntry* e) { return e->control == this; });
    if (it == entries.end() || it + 2 >= entries.end())
        return;
    // The items as the library holds them now: the attribute may have gone or changed since the
    // row was built (the Feature Codes editor, another project, opened by a script's handler).
    CAttributeDef* definition = m_pForm->Definition(**it);
    if (!definition)
    {
        m_pForm->SayRowsGone();
        return;
    }
    CWnd* label = (*(it + 2))->label;
    auto* sub = dynamic_cast<CComboBox*>((*(it + 2))->control);
    if (!sub)
        return;
    sub->ResetContent();
    // The selection can serve as an index into the items because Definition has just compared the
    // list on the screen with them.
    const CMenuItemNode* item = ItemAt(definition->m_Items, sel);
    if (!item || item->m_SubItems.GetItemCount() == 0)
    {
        const bool enable = m_Layout.layoutMode || force;
        if (label)
            label->EnableWindow(enable);
        sub->EnableWindow(enable);
        return;
    }
    const CMenuItemTree& subs = item->m_SubItems;
    for (const CMenuItemNode* n : subs.m_Items)
        sub->AddString(n->m_strName);
    const CLogTarget& target = m_pForm->LogTarget();
    int index = subs.m_nDefault;
    const CUdfAttributeRecord* stored = m_pForm->FindValueRecord(definition);
    const bool required = definition->IsValueRequired();
    switch (target.m_nMode)
    {
    case 0:
        // A required value starts with nothing selected, so that SaveValues can tell a real choice
        // from a default left alone.
        index = required ? -1 : subs.m_nDefault;
        break;
    case 1:
        index = required ? -1 : subs.m_nWorking;
        break;
    case 2:
        index = -1;
        if (stored)
            sub->SetCurSel(sub->FindStringExact(-1, stored->m_strSubValue));
        break;
    // A stored subitem that is no longer in the list makes FindStringExact give -1. SetCurSel(-1)
    // then clears the selection, and index keeps the default set above, as it does when nothing is
    // stored.
    case 3:
        // The stored value by exact match: "Pine" is not "Pine dead", whichever comes first.
        if (stored && sub->SetCurSel(sub->FindStringExact(-1, stored->m_strSubValue)) >= 0)
            index = -1;
        break;
    default:
        break;
    }
    if (index >= 0 && index < sub->GetCount())
        sub->SetCurSel(index);
    if (label)
        label->EnableWindow(TRUE);
    // In mode 2 the stored subitem is shown but can't be changed.
    sub->EnableWindow(target.m_nMode != 2);
}

// ---- The form ------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAttributeForm, CDialog)
ON_WM_VSCROLL()
ON_WM_HSCROLL()
ON_WM_DESTROY()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CAttributeForm::CAttributeForm(CWnd* parent) : CDialog(IDD_ATTRIBUTE_FORM, parent)
{
    RegisterAttributesResources();
}

CAttributeForm::~CAttributeForm()
{
    // Destroying the window runs OnDestroy, which deletes the rows. The call below it is for a
    // form whose window is already gone, and finds empty lists after OnDestroy.
    if (GetSafeHwnd())
        DestroyWindow();
    DeleteControls();
}

BOOL CAttributeForm::CreateInHost(CWnd* host, const RECT& rect)
{
    if (!Create(IDD_ATTRIBUTE_FORM, host))
        return FALSE;
    // The host's font has to be set before the rows are built, because BuildControls gives them
    // the form's font.
    if (host && host->GetFont())
        SetFont(host->GetFont());
    MoveWindow(&rect);
    return TRUE;
}

BOOL CAttributeForm::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The template's measuring field has the height of an edit in the dialog's font, and that
    // height becomes the height of a row.
    if (CWnd* measure = GetDlgItem(IDC_FORM_MEASURE_EDIT))
    {
        RECT r;
        measure->GetWindowRect(&r);
        m_nRowHeight = r.bottom - r.top;
    }
    // Taken once when the dialog opens. IsEmbeddedNmeaDataCurrent hands it to the store as the
    // time to compare with.
    const CAttributeFormContext& c = AttributeFormContext();
    m_nReferenceTime = c.lastGpsTime ? c.lastGpsTime() : 0;
    return TRUE;
}

const CLogTarget& CAttributeForm::LogTarget() const
{
    // The document's own target, read where it lives; without a document, nothing chosen.
    struct CNothingChosen : CLogTarget
    {
        CNothingChosen() { Reset(); }
    };
    // Static, so that a reference to it stays good after the call and callers need no test for a
    // missing document.
    static const CNothingChosen none;
    if (COrvaFieldDoc* doc = Document())
        return doc->m_LogTarget;
    return none;
}

// A preset title comes first. In mode 2 the name counts on from the feature's last point: "P"
// gives "P#2", "P#" gives "P#2", "P#4" gives "P#5", and "P#a", whose tail is no number, gives
// "P#a#2". Without such a point the title is made from the feature type's name.
CString CAttributeForm::GetFeatureTitle() const
{
    if (!m_strPresetTitle.IsEmpty())
        return m_strPresetTitle;
    const CLogTarget& target = LogTarget();
    CString title;
    if (target.m_nMode == 3)
        return Str(IDS_ATTR_TITLE_PT);
    if (target.m_pFeatureType)
    {
        title = target.m_pFeatureType->m_strName;
        if (target.m_pFeatureType->m_nKind != 1)
            title += Str(IDS_ATTR_TITLE_FIRST);
    }
    if (target.m_nMode == 2 && target.m_pFeature && !target.m_pFeature->m_Points.IsEmpty())
    {
        const CString last = target.m_pFeature->m_Points.GetTail()->m_strName;
        const int hash = last.Find(L'#');
        if (hash < 0)
            return last + L"#2";
        if (hash == last.GetLength() - 1)
            return last + L"2";
        const CString digits = last.Mid(hash + 1);
        for (int i = 0; i < digits.GetLength(); ++i)
            if (!iswdigit(digits[i]))
                return last + L"#2";
        // Eighteen digits fit into a long long, so std::stoll can't go out of range below. Longer
        // numbers fall back to the title from the type.
        if (digits.GetLength() > 18)
            return title;
        const long long n = std::stoll(digits.Str());
        // long has 32 bits on Windows, so n + 1 must not pass 2147483647. Leading zeros are lost
        // in the number: "P#007" is followed by "P#8".
        if (n >= 2147483647LL)
            return title; // too long for the counter
        CString next;
        next.Format(L"%ld", static_cast<long>(n + 1));
        return last.Left(hash + 1) + next;
    }
    return title;
}

// Null means that nothing is stored: no feature is open, or it has no record of the attribute's
// name. The record still belongs to the feature.
CUdfAttributeRecord* CAttributeForm::FindValueRecord(const CAttributeDef* definition) const
{
    const CLogTarget& target = LogTarget();
    if (!definition || !target.m_pFeature)
        return nullptr;
    return target.m_pFeature->FindAttribute(definition->m_strName);
}

// Labels and submenu combos have an empty attribute name and are passed over, so they can't be
// found here and an empty name finds nothing.
CWnd* CAttributeForm::FindControl(const CString& name) const
{
    for (const CAttrFormEntry* e : m_Controls)
        if (!e->attribute.IsEmpty() && e->attribute == name)
            return e->control;
    return nullptr;
}

CAttrFormEntry* CAttributeForm::EntryOf(const CWnd* control) const
{
    for (CAttrFormEntry* e : m_Controls)
        if (control && e->control == control)
            return e;
    return nullptr;
}

// Called after rows with a stored place too, so their slot in the grid stays empty and the rows
// after them keep theirs.
void CAttributeForm::AdvanceRow()
{
    const int pitch = RowPitch();
    ::OffsetRect(&m_rcLabel, 0, pitch);
    ::OffsetRect(&m_rcControl, 0, pitch);
}

// The label gets an entry of its own, which has to be pushed before the value's entry to keep the
// order of label and value that the loops over the rows count on.
CAttrLabel* CAttributeForm::AddLabel(const CString& text, const RECT& rect, COLORREF colour)
{
    auto* label = new CAttrLabel;
    label->m_Layout.textColor = colour;
    label->Create(text, WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP, rect, this, 0xFFFF);
    label->SetFont(m_pFont);
    auto* entry = new CAttrFormEntry;
    entry->control = label;
    m_Controls.push_back(entry);
    return label;
}

void CAttributeForm::PlaceRow(CAttributeDef* def, const CFormControlLayout& layout, RECT& label,
                              RECT& control)
{
    (void)def;
    // A placed layout is measured from the end of the built-in rows, so that offset is added back
    // here; SaveValues takes it off again.
    if (layout.m_bPlaced)
    {
        label = Offset(layout.m_rcLabel, m_ptBuiltinOffset);
        control = Offset(layout.m_rcControl, m_ptBuiltinOffset);
    }
    else
    {
        label = m_rcLabel;
        control = m_rcControl;
    }
}

void CAttributeForm::AddLinkButton(CAttributeDef* def, CWnd* control, RECT& rect)
{
    if (def->m_Hyperlink.GetLinkState() != CHyperlinkSettings::StateOn ||
        !def->m_Hyperlink.GetShowLinkButton())
        return;
    // The button's room is cut from the value control: a right edge of 200 becomes 176, and the
    // button takes 177 to 200. The caller has to create its control after this call, with the
    // narrowed rectangle.
    const int oldRight = rect.right;
    rect.right -= kLinkButtonWidth;
    // The button asks the form for the attribute's definition at each tap, by the row of its
    // value control.
    auto* button = new CHyperlinkButton(
        [this, control]() -> const CAttributeDef*
        {
            const CAttrFormEntry* entry = EntryOf(control);
            CAttributeDef* definition = entry ? Definition(*entry) : nullptr;
            if (entry && !definition)
                SayRowsGone();
            return definition;
        },
        control);
    const RECT br{rect.right + 1, rect.top, oldRight, rect.top + 23};
    button->Create(L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, br, this, 3);
    button->SetIcon(FeatureCodesIcon(IDI_FC_HYPERLINK));
    // Kept apart from m_Controls, because an entry there would break the pairs of label and value.
    m_LinkButtons.push_back(button);
}

// Makes the edit row for text, number and built-in attributes alike. For a number, AddNumberRow
// has first put the formatted value into the definition's texts, and this method just shows it.
void CAttributeForm::AddTextRow(CAttributeDef* def, bool builtIn, bool showAuto)
{
    const CLogTarget& target = LogTarget();
    CString labelText = def->m_strName;
    if (def->m_nKind == ATTR_KIND_NUMBER && def->m_nUnit >= 0)
    {
        const CString unit = UnitName(def->m_nUnit);
        if (!unit.IsEmpty())
            labelText += L" (" + unit + L")";
    }
    labelText = def->m_DataLink.GetModeMark() + labelText;
    RECT lr, cr;
    PlaceRow(def, def->m_Layout1, lr, cr);
    const bool placed = def->m_Layout1.m_bPlaced != 0;
    CAttrLabel* label = AddLabel(labelText, lr, placed ? def->m_Layout1.m_nWord1 : 0);

    auto* edit = new CAttrEdit;
    edit->m_Layout.textColor = placed ? def->m_Layout1.m_nWord2 : 0;
    RECT editRect = cr;
    AddLinkButton(def, edit, editRect);
    def->m_SerialInput.Activate(edit);
    const bool serialActive = true; // switched off with the row, as the definition decides
    edit->CreateEx(WS_EX_CLIENTEDGE, L"EDIT", L"",
                   WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, editRect, this,
                   static_cast<UINT>(m_nNextControlId++));
    edit->SetFont(m_pFont);
    // Windows takes a limit of 0 as the control's own largest length, so a missing or negative
    // maximum leaves the length open.
    edit->SetLimitText(static_cast<UINT>(std::max(def->m_nMaxLength, 0)));
    const bool automatic = IsAutomatic(def->m_strName);
    if (automatic)
    {
        m_bLayoutMode = false;
        def->m_bAutomaticFlag = 1;
    }
    CString text;
    bool disable = false;
    // The Point Name row offers the point name the host handed over (its preset title: the name
    // the next point is to get), else the name entered last.
    if (builtIn && !m_bLayoutMode)
        text = def->m_nKind == ATTR_KIND_POINT_NAME && !m_strPresetTitle.IsEmpty() ? m_strPresetTitle
                                                                                   : def->m_strCurrent;
    else if (showAuto && automatic)
        text = Str(IDS_ATTR_AUTO);
    else
        switch (target.m_nMode)
        {
        case 0:
            if (!def->IsValueRequired())
                text = def->m_strDefault;
            break;
        case 1:
            if (!def->IsValueRequired())
                text = def->m_strCurrent;
            break;
        case 2:
        case 3:
            // A number shows the text that AddNumberRow made from the stored record; a text
            // attribute shows the record's text as it is.
            if (def->m_nKind == ATTR_KIND_NUMBER)
                text = def->m_strCurrent;
            else if (const CUdfAttributeRecord* r = FindValueRecord(def))
                text = r->m_strValue;
            disable = target.m_nMode == 2 && !m_bLayoutMode;
            break;
        default:
            break;
        }
    edit->SetWindowText(text);
    if (disable || automatic)
        edit->EnableWindow(FALSE);
    if (builtIn && m_bLayoutMode)
    {
        label->EnableWindow(FALSE);
        edit->EnableWindow(FALSE);
    }
    auto* entry = new CAttrFormEntry;
    entry->attribute = def->m_strName;
    // The kind the row was built as. Definition compares it with the library's to notice that the
    // attribute has changed since.
    entry->kind = def->m_nKind;
    entry->builtIn = builtIn;
    entry->serialActive = serialActive;
    entry->control = edit;
    entry->label = label;
    m_Controls.push_back(entry);
    // The place is noted without setting m_bPlaced, so PlaceRow goes on giving this row its slot
    // in the grid.
    if (!placed)
        def->m_Layout1 = [&]
        {
            CFormControlLayout l = def->m_Layout1;
            l.m_rcLabel = lr;
            l.m_rcControl = cr;
            return l;
        }();
    AdvanceRow();
}

// Reads the text back from the control once AddTextRow has pushed the value entry as the last one.
// While the field still holds that text, GetDepthOffset and SaveValues take value instead of
// parsing it.
void CAttributeForm::AddTextRowShowing(CAttributeDef* def, bool builtIn, bool showAuto, double value)
{
    AddTextRow(def, builtIn, showAuto);
    CAttrFormEntry* entry = m_Controls.back();
    entry->hasShownValue = true;
    entry->shownValue = value;
    entry->control->GetWindowText(entry->shownText);
}

void CAttributeForm::AddNumberRow(CAttributeDef* def, bool builtIn, bool showAuto)
{
    const CLogTarget& target = LogTarget();
    const int decimals = static_cast<int>(def->m_nDecimals);
    if (builtIn)
    {
        // The depth offset in metres, shown in the display unit with the row's decimals: a text
        // left as shown gives back the number itself, not its rounded text ("0.00" km for 1.5 m).
        def->m_strCurrent = FormatDistance(def->m_dCurrent, decimals, true);
        AddTextRowShowing(def, builtIn, showAuto, def->m_dCurrent);
        return;
    }
    // The number a new feature's row offers, when it offers one.
    double offered = 0.0;
    CString offeredText;
    switch (target.m_nMode)
    {
    case 0:
        offered = def->m_dIncrement != 0.0 ? def->m_dLast : def->m_dDefault;
        offeredText = def->m_strDefault = FormatPlain(offered, decimals);
        break;
    case 1:
        offered = def->m_dLast;
        offeredText = def->m_strCurrent = FormatPlain(offered, decimals);
        break;
    case 2:
    case 3:
        if (const CUdfAttributeRecord* r = FindValueRecord(def))
        {
            // The record's own decimals are used here, not the attribute's, so the number appears
            // with those it was saved with.
            def->m_strCurrent = IsAutomatic(r->m_strName) ? Catalog().FormatValue(r, true)
                                                          : FormatPlain(r->m_dValue, r->m_nDecimals);
            AddTextRowShowing(def, builtIn, showAuto, r->m_dValue);
            return;
        }
        break;
    default:
        break;
    }
    AddTextRow(def, builtIn, showAuto);
    // An offered number left as shown is saved as the number, not as its text rounded to the
    // attribute's decimals. A row that shows another text (empty for a required value, "Auto")
    // reads what it shows.
    CAttrFormEntry* entry = m_Controls.back();
    if (!offeredText.IsEmpty() && !IsAutomatic(def->m_strName) && !m_bLayoutMode && entry->control)
    {
        CString shown;
        entry->control->GetWindowText(shown);
        if (shown == offeredText)
        {
            // For example, 12.3456 with two decimals shows as "12.35". If that text is still there
            // at saving, 12.3456 is stored.
            entry->hasShownValue = true;
            entry->shownValue = offered;
            entry->shownText = shown;
        }
    }
}

// Makes the row of a menu or, with sub, that of its submenu. For a menu whose items have subitems
// it calls itself right after pushing the menu's entry, which puts the submenu combo where
// UpdateSubmenu and SaveValues look for it.
void CAttributeForm::AddMenuRow(CAttributeDef* def, bool sub)
{
    const CLogTarget& target = LogTarget();
    const CFormControlLayout& layout = sub ? def->m_Layout2 : def->m_Layout1;
    const bool placed = layout.m_bPlaced != 0;
    RECT lr, cr;
    PlaceRow(def, layout, lr, cr);
    if (sub && !placed)
    {
        ::OffsetRect(&lr, kSubIndent, 0);
        cr.left += kSubIndent;
    }
    CAttrLabel* label = AddLabel(sub ? Str(IDS_ATTR_SUBMENU) : def->m_DataLink.GetModeMark() + def->m_strName,
                                 lr, placed ? layout.m_nWord1 : 0);
    auto* combo = new CAttrMenuCombo;
    combo->m_pForm = this;
    combo->m_Layout.textColor = placed ? layout.m_nWord2 : 0;
    combo->m_Layout.layoutMode = m_bLayoutMode;
    RECT comboRect = cr;
    bool serialActive = false;
    if (!sub)
    {
        AddLinkButton(def, combo, comboRect);
        def->m_SerialInput.Activate(combo);
        serialActive = true;
    }
    comboRect.bottom += kComboDrop;
    combo->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_HASSTRINGS,
                  comboRect, this, static_cast<UINT>(m_nNextControlId++));
    combo->SetFont(m_pFont);
    combo->m_bSubmenu = sub;
    const CMenuItemTree& items = def->m_Items;
    if (!sub || m_bLayoutMode)
    {
        for (const CMenuItemNode* n : items.m_Items)
        {
            combo->AddString(n->m_strName);
            if (n->m_SubItems.GetItemCount() > 0)
                combo->m_bHasSubmenus = true;
        }
    }
    if (!sub)
    {
        const CUdfAttributeRecord* stored = FindValueRecord(def);
        int index = -1;
        switch (target.m_nMode)
        {
        case 0:
            index = def->IsValueRequired() ? -1 : items.m_nDefault;
            break;
        case 1:
            index = def->IsValueRequired() ? -1 : items.m_nWorking;
            break;
        case 2:
            if (stored)
                combo->SetCurSel(combo->FindStringExact(-1, stored->m_strValue));
            if (!m_bLayoutMode)
                combo->EnableWindow(FALSE);
            break;
        case 3:
            if (stored)
            {
                // SaveValues stores an item's code in place of its text when there is one, so a
                // stored code is turned back into the item's text before the list is searched.
                CString text = stored->m_strValue;
                for (const CMenuItemCode* code : items.m_Codes)
                    if (code && code->m_strCode == stored->m_strValue)
                    {
                        text = code->m_strItem;
                        break;
                    }
                // By exact match: "Pine" is not "Pine dead", whichever comes first.
                combo->SetCurSel(combo->FindStringExact(-1, text));
            }
            break;
        default:
            break;
        }
        // With -1, or an index that the list no longer reaches, the combo is left without a
        // selection.
        if (index >= 0 && index < combo->GetCount())
            combo->SetCurSel(index);
    }
    else if (!m_bLayoutMode)
    {
        label->EnableWindow(FALSE);
        combo->EnableWindow(FALSE);
    }
    auto* entry = new CAttrFormEntry;
    // A submenu row keeps an empty attribute name, so the loops over the rows skip it. Its value
    // is read together with its menu's.
    if (!sub)
    {
        entry->attribute = def->m_strName;
        entry->kind = def->m_nKind;
        entry->serialActive = serialActive;
    }
    entry->control = combo;
    entry->label = label;
    m_Controls.push_back(entry);
    if (!placed)
    {
        CFormControlLayout& l = sub ? def->m_Layout2 : def->m_Layout1;
        l.m_rcLabel = lr;
        l.m_rcControl = cr;
    }
    AdvanceRow();
    if (!sub && combo->m_bHasSubmenus)
    {
        AddMenuRow(def, true);
        // The submenu's entries exist only now, and UpdateSubmenu returns without doing anything
        // when it can't find them.
        combo->UpdateSubmenu(m_bLayoutMode);
    }
}

void CAttributeForm::AddDateRow(CAttributeDef* def)
{
    const CLogTarget& target = LogTarget();
    RECT lr, cr;
    PlaceRow(def, def->m_Layout1, lr, cr);
    const bool placed = def->m_Layout1.m_bPlaced != 0;
    CAttrLabel* label = AddLabel(def->m_strName, lr, placed ? def->m_Layout1.m_nWord1 : 0);
    auto* picker = new CAttrDatePicker;
    picker->m_Layout.textColor = placed ? def->m_Layout1.m_nWord2 : 0;
    picker->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, cr, this,
                   static_cast<UINT>(m_nNextControlId++));
    picker->SetFont(m_pFont);
    picker->SetFormat(Str(m_bLayoutMode ? IDS_FORM_DATE_PICKER : IDS_FORM_DATE_FORMAT));
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    // The present time is the starting value and stays when the target offers no earlier date.
    picker->SetTime(&now);
    const CUdfAttributeRecord* stored = FindValueRecord(def);
    switch (target.m_nMode)
    {
    case 1:
        // A last date of 0.0 stands for none: SaveValues writes it when the picker gave no valid
        // date.
        if (!def->IsValueRequired() && def->m_dLastDate != 0.0)
        {
            const SYSTEMTIME t = DateToSystemTime(def->m_dLastDate);
            picker->SetTime(&t);
        }
        break;
    case 2:
    case 3:
        if (stored)
        {
            const SYSTEMTIME t = DateToSystemTime(stored->m_dValue);
            picker->SetTime(&t);
        }
        if (target.m_nMode == 2 && !m_bLayoutMode)
            picker->EnableWindow(FALSE);
        break;
    default:
        break;
    }
    auto* entry = new CAttrFormEntry;
    entry->attribute = def->m_strName;
    entry->kind = def->m_nKind;
    entry->control = picker;
    entry->label = label;
    m_Controls.push_back(entry);
    if (!placed)
    {
        def->m_Layout1.m_rcLabel = lr;
        def->m_Layout1.m_rcControl = cr;
    }
    AdvanceRow();
}

// Shows a stored value as a pair of labels. Their entries have no attribute name, so SaveValues
// and the other readers pass over the row. A menu record with a subitem gets a second, set-in row
// through a call to itself.
void CAttributeForm::AddStoredRow(CUdfAttributeRecord* record, bool sub)
{
    RECT lr = m_rcLabel, cr = m_rcControl;
    if (sub)
    {
        ::OffsetRect(&lr, kSubIndent, 0);
        cr.left += kSubIndent;
    }
    if (record->m_LayoutA.m_bPlaced && !sub)
    {
        lr = record->m_LayoutA.m_rcLabel;
        cr = record->m_LayoutA.m_rcControl;
    }
    CString value;
    switch (record->m_nValueKind)
    {
    case UDF_VALUE_TEXT:
        value = record->m_strValue;
        break;
    case UDF_VALUE_NUMBER:
        value = FormatNumber(record->m_dValue, record->m_nDecimals, false);
        if (!record->m_strAutoSource.IsEmpty())
            value += L" " + record->m_strAutoSource;
        break;
    case UDF_VALUE_MENU:
        value = sub ? record->m_strSubValue : record->m_strValue;
        break;
    case UDF_VALUE_DATE:
        value = FormatDateValue(record->m_dValue);
        break;
    default:
        break;
    }
    AddLabel(sub ? Str(IDS_ATTR_SUBMENU) : record->m_strName, lr, 0);
    AddLabel(value, cr, 0);
    if (!record->m_LayoutA.m_bPlaced && !sub)
    {
        record->m_LayoutA.m_rcLabel = lr;
        record->m_LayoutA.m_rcControl = cr;
    }
    AdvanceRow();
    if (!sub && record->m_nValueKind == UDF_VALUE_MENU && !record->m_strSubValue.IsEmpty())
        AddStoredRow(record, true);
}

// Rebuilds the rows from nothing. It shows featureType if one is given, otherwise the values of
// the open feature in mode 2 or the target's type in the other modes. With applyAutomatic the
// automatic attributes take the kind of their value and a fixed default text.
void CAttributeForm::BuildControls(CFeatureType* featureType, bool applyAutomatic)
{
    m_nNextControlId = IDC_FORM_FIRST_CONTROL;
    m_pFont = GetFont();
    // Has to run before the built type, the own type and the serial numbers are replaced below.
    // DeleteControls needs the old ones to find the definitions whose serial input it switches
    // off.
    DeleteControls();
    m_strBuiltType.Empty();
    m_pOwnType = nullptr;
    m_bGoneSaid = false;
    m_ptScroll = POINT{0, 0};

    RECT client, bar;
    GetClientRect(&client);
    // The vertical scroll bar is always shown once the sizes are set below: the rows leave its
    // width free from the first build on, so no field runs under it.
    if ((GetStyle() & WS_VSCROLL) && !AfxGetScrollBarRect(m_hWnd, SB_VERT, &bar))
        client.right = std::max<LONG>(client.left, client.right - ::GetSystemMetrics(SM_CXVSCROLL));
    ::InflateRect(&client, -4, -4);
    const int width = client.right - client.left;
    m_rcLabel = client;
    // Labels get two fifths of the width less a gap of 16: a width of 300 gives a label of 104 and
    // a control from 120 to 300.
    m_rcLabel.right = m_rcLabel.left + (2 * width) / 5 - 16;
    m_rcLabel.bottom = m_rcLabel.top + m_nRowHeight;
    m_rcControl = client;
    m_rcControl.left = m_rcLabel.right + 16;
    m_rcControl.bottom = m_rcControl.top + m_nRowHeight;

    const CLoggingOptions options = Options();
    COrvaFieldDoc* doc = Document();
    // Noted so that BuiltType and DeleteControls can later tell whether the project or the library
    // has been replaced.
    m_nProjectSerial = doc ? doc->GetProjectSerial() : 0;
    m_nLibrarySerial = GetProjectApp().m_nLibrarySerial;
    if (doc && options.askPointName)
    {
        doc->m_PointNameDef.m_nKind = ATTR_KIND_POINT_NAME;
        if (doc->m_PointNameDef.m_strName.IsEmpty())
            doc->m_PointNameDef.m_strName = L"Point Name";
        // Has to stay the first row, because GetPointName looks for it at index 1 only.
        AddTextRow(&doc->m_PointNameDef, true, false);
    }
    if (doc && options.askDepthOffset)
    {
        doc->m_DepthOffsetDef.m_nKind = ATTR_KIND_DEPTH_OFFSET;
        if (doc->m_DepthOffsetDef.m_strName.IsEmpty())
            doc->m_DepthOffsetDef.m_strName = L"Depth Offset";
        AddNumberRow(&doc->m_DepthOffsetDef, true, false);
    }
    // Stored positions count from the bottom of the control rectangle that follows the built-in
    // rows (the first grid row's when there is none), so that a layout keeps its place below them
    // whichever built-in rows the logging options ask for.
    m_ptBuiltinOffset = POINT{0, m_rcControl.bottom};

    const CLogTarget& target = LogTarget();
    if (target.m_nMode == 2 && !featureType)
    {
        if (target.m_pFeature)
        {
            POSITION pos = target.m_pFeature->m_Attributes.GetHeadPosition();
            while (pos)
            {
                CUdfAttributeRecord* r = target.m_pFeature->m_Attributes.GetNext(pos);
                AddStoredRow(r, false);
                ++m_nNextControlId;
            }
        }
    }
    else if (featureType || (target.m_pFeatureType && options.askFeatureInfo))
    {
        CFeatureType* type = featureType ? featureType : target.m_pFeatureType;
        m_strBuiltType = type->m_strName;
        // A type the library does not hold under its name is the caller's own copy.
        CFeatureType* held = nullptr;
        // The form then keeps a pointer to the type, so the caller has to keep it alive as long as
        // the form uses it. A library type is kept by name and looked up.
        if (!GetProjectApp().m_Features.Lookup(type->m_strName, held) || held != type)
            m_pOwnType = type;
        if (type->HasKeyValueLink())
        {
            m_QueryButton.Create(Str(IDS_FORM_QUERY), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                 m_rcLabel, this, IDC_FORM_QUERY);
            m_QueryButton.SetFont(m_pFont);
            AdvanceRow();
        }
        // Has to come before the rows are made, because the loop below picks the sort of row by
        // m_nKind.
        if (applyAutomatic)
            for (CAttributeDef* def : type->m_Attributes)
                if (IsAutomatic(def->m_strName))
                {
                    def->m_nKind = static_cast<unsigned>(CAutoAttributeCatalog::GetValueType(def->m_strName));
                    def->m_strDefault = Str(IDS_ATTR_AUTO);
                }
        for (CAttributeDef* def : type->m_Attributes)
        {
            // Read before the row is made, so it is the id that the row's own value control will
            // get. A submenu takes the id after it.
            def->m_nControlId = m_nNextControlId;
            switch (def->m_nKind)
            {
            case ATTR_KIND_TEXT:
                AddTextRow(def, false, false);
                break;
            case ATTR_KIND_NUMBER:
                AddNumberRow(def, false, applyAutomatic);
                break;
            case ATTR_KIND_MENU:
                AddMenuRow(def, false);
                break;
            case ATTR_KIND_DATE:
                AddDateRow(def);
                break;
            default:
                break;
            }
        }
    }
    const int pitch = RowPitch();
    // The last AdvanceRow went one row too far, so a pitch is taken off the height. The total is a
    // first estimate that RecomputeScrollExtent replaces with the measured area; the page size
    // stays.
    SetScrollSizes(SIZE{2 * m_nRowHeight, pitch}, SIZE{width + 8, client.bottom - client.top},
                   SIZE{m_rcControl.right, m_rcControl.bottom - pitch});
    // Entry 1 is the value control of the first row.
    if (m_Controls.size() >= 2 && m_Controls[1]->control && m_Controls[1]->control->IsWindowEnabled())
        m_Controls[1]->control->SetFocus();
    RecomputeScrollExtent();
    // The controls hold the mode in their own state, so newly made ones have to be told.
    if (m_bLayoutMode)
        SetLayoutMode(true);
}

void CAttributeForm::DeleteControls()
{
    // The serial inputs switched on for the rows are switched off, as long as the library holds
    // the definitions they belong to (a library replaced since switched off those of its types).
    const bool sameLibrary = m_pOwnType || GetProjectApp().m_nLibrarySerial == m_nLibrarySerial;
    for (CAttrFormEntry* e : m_Controls)
    {
        if (e->serialActive && sameLibrary)
        {
            // Looked up by name alone, because Definition gives null once the kind or the menu
            // items have changed, and the serial input has to be switched off even then.
            CFeatureType* type = e->builtIn ? nullptr : BuiltType();
            if (CAttributeDef* definition = e->builtIn ? Definition(*e) : type ? type->FindAttribute(e->attribute) : nullptr)
                definition->m_SerialInput.Deactivate();
        }
        // A label is deleted through its own entry. Deleting e->label here as well would delete it
        // twice.
        if (e->control)
        {
            if (e->control->GetSafeHwnd())
                e->control->DestroyWindow();
            delete e->control;
        }
        delete e;
    }
    m_Controls.clear();
    for (CHyperlinkButton* b : m_LinkButtons)
    {
        if (b->GetSafeHwnd())
            b->DestroyWindow();
        delete b;
    }
    m_LinkButtons.clear();
    if (m_QueryButton.GetSafeHwnd())
        m_QueryButton.DestroyWindow();
}

void CAttributeForm::OnDestroy()
{
    // For calls that arrive after the window is gone: FillEmbeddedNmeaValues then leaves at once.
    m_bDestroyed = true;
    DeleteControls();
    CDialog::OnDestroy();
}

HBRUSH CAttributeForm::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
    COLORREF colour = 0;
    // A child without a colour of its own keeps the text colour that CDialog has set.
    if (dc && GetControlColor(wnd, colour))
        dc->SetTextColor(colour);
    return brush;
}

BOOL CAttributeForm::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_FORM_QUERY && code == BN_CLICKED)
    {
        OnQuery();
        return TRUE;
    }
    // Edits and combos report the focus through WM_COMMAND under their control id. Scrolling does
    // not use the message up: it still goes on to CDialog.
    if ((code == EN_SETFOCUS || code == CBN_SETFOCUS) && id >= IDC_FORM_FIRST_CONTROL && id <= 20998)
        OnControlFocus(id);
    return CDialog::OnCommand(wParam, lParam);
}

RECT CAttributeForm::ChildRect(CWnd* wnd) const
{
    RECT r{};
    wnd->GetWindowRect(&r);
    ScreenToClient(&r);
    return r;
}

void CAttributeForm::OnControlFocus(UINT id)
{
    CWnd* control = GetDlgItem(static_cast<int>(id));
    if (!control)
        return;
    RECT client, r = ChildRect(control);
    GetClientRect(&client);
    // A control partly outside is brought in with a quarter of a row to spare. With rows of 20,
    // one that ends 30 below the client area scrolls by 30 + 5 = 35. If both edges are outside,
    // the top one decides.
    int dy = 0;
    if (r.top < client.top)
        dy = r.top - client.top - m_nRowHeight / 4;
    else if (r.bottom > client.bottom)
        dy = r.bottom - client.bottom + m_nRowHeight / 4;
    if (dy != 0)
    {
        ScrollTo(m_ptScroll.x, std::max(0, m_ptScroll.y + dy));
        control->SetFocus();
    }
}

// ---- Scrolling ---------------------------------------------------------------------------------

void CAttributeForm::SetScrollSizes(SIZE line, SIZE page, SIZE total)
{
    // Sets the ranges for freshly built rows and returns to the top left. RecomputeScrollExtent
    // measures against the page size kept here, so this has to run before it.
    m_LineSize = line;
    m_PageSize = page;
    m_TotalSize = total;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    // SIF_DISABLENOSCROLL greys the vertical bar instead of hiding it when all rows fit, so the
    // width for the rows does not change. The horizontal bar, set without it, can vanish.
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = total.cy;
    si.nPage = static_cast<UINT>(std::max<LONG>(page.cy, 0));
    ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMax = total.cx;
    si.nPage = static_cast<UINT>(std::max<LONG>(page.cx, 0));
    ::SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
    m_ptLayoutOrigin = POINT{0, 0};
    ScrollTo(0, 0);
}

void CAttributeForm::ScrollTo(int x, int y)
{
    if (x == m_ptScroll.x && y == m_ptScroll.y)
        return;
    // The children move against the scroll: going from 0 to 40 shifts them by -40. The shift is
    // added to where they are now, so m_ptScroll has to match the position last applied.
    const int dx = m_ptScroll.x - x, dy = m_ptScroll.y - y;
    SetRedraw(FALSE);
    // One batch with redrawing off keeps the rows from flickering. DeferWindowPos can give back a
    // different handle, which has to replace the old one, or null, after which the remaining moves
    // are skipped.
    HDWP batch = ::BeginDeferWindowPos(static_cast<int>(m_Controls.size() * 2));
    auto move = [&](CWnd* w)
    {
        if (!batch || !w || !w->GetSafeHwnd())
            return;
        const RECT r = ChildRect(w);
        batch = ::DeferWindowPos(batch, w->GetSafeHwnd(), nullptr, r.left + dx, r.top + dy, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    };
    for (CAttrFormEntry* e : m_Controls)
        move(e->control);
    for (CHyperlinkButton* b : m_LinkButtons)
        move(b);
    if (m_QueryButton.GetSafeHwnd())
        move(&m_QueryButton);
    ::EndDeferWindowPos(batch);
    SetRedraw(TRUE);
    Invalidate();
    m_ptScroll = POINT{x, y};
    ::SetScrollPos(m_hWnd, SB_HORZ, x, TRUE);
    ::SetScrollPos(m_hWnd, SB_VERT, y, TRUE);
    UpdateWindow();
}

void CAttributeForm::ScrollBy(int& pos, int code, int thumb, int line, int page, int total)
{
    // A scroll bar can go no further than its range less page - 1. A total of 500 and a page of
    // 200 give 301, so a page down from 150 stops at 301 and not at 350.
    const int max = std::max(0, total - (page - 1));
    switch (code)
    {
    case SB_LINEUP:
        pos = pos - line < 1 ? 0 : pos - line;
        break;
    case SB_LINEDOWN:
        pos = pos + line >= max ? max : pos + line;
        break;
    case SB_PAGEUP:
        pos = pos - page < 1 ? 0 : pos - page;
        break;
    case SB_PAGEDOWN:
        pos = pos + page >= max ? max : pos + page;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        pos = thumb;
        break;
    case SB_TOP:
        pos = 0;
        break;
    case SB_BOTTOM:
        pos = max;
        break;
    // Other codes, such as SB_ENDSCROLL when the mouse is released, leave the position as it is.
    default:
        break;
    }
}

void CAttributeForm::OnVScroll(UINT code, UINT thumb, CScrollBar*)
{
    int y = m_ptScroll.y;
    ScrollBy(y, static_cast<int>(code), static_cast<int>(thumb), m_LineSize.cy, m_PageSize.cy,
             m_TotalSize.cy);
    ScrollTo(m_ptScroll.x, y);
}

void CAttributeForm::OnHScroll(UINT code, UINT thumb, CScrollBar*)
{
    int x = m_ptScroll.x;
    ScrollBy(x, static_cast<int>(code), static_cast<int>(thumb), m_LineSize.cx, m_PageSize.cx,
             m_TotalSize.cx);
    ScrollTo(x, m_ptScroll.y);
}

// Measures the rectangle around the children and sets the scroll position and both ranges to
// match. It is needed after a build, after a drag and before places are stored, since a control
// may then lie anywhere, even left of or above the form.
void CAttributeForm::RecomputeScrollExtent()
{
    // The box starts inside out, so that the first child sets all four sides.
    RECT box{32000, 32000, -32000, -32000};
    bool any = false;
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetNextWindow())
    {
        if (child->GetDlgCtrlID() == IDC_FORM_MEASURE_EDIT)
            continue;
        const RECT r = ChildRect(child);
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
        any = true;
    }
    if (!any)
        return;
    // With this margin of 4, rows that BuildControls starts at an inset of 4 give a corner of 0
    // and need no move.
    box.left -= 4;
    box.top -= 4;
    box.right += 2;
    box.bottom += 2;
    const POINT corner{box.left, box.top};
    m_TotalSize = SIZE{box.right - box.left + 1, box.bottom - box.top + 1};
    auto moveAll = [this](int dx, int dy)
    {
        if (dx == 0 && dy == 0)
            return;
        for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetNextWindow())
        {
            if (child->GetDlgCtrlID() == IDC_FORM_MEASURE_EDIT)
                continue;
            const RECT r = ChildRect(child);
            child->SetWindowPos(nullptr, r.left + dx, r.top + dy, 0, 0,
                                SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    };
    int x, y;
    // Content that is cut off at the left but reaches the right end of the page stays put, and the
    // hidden part becomes the scroll position. Content that ends short of the page is first moved
    // right to meet it, and content that starts at 0 or further right is moved to 0.
    if (box.left < 0 && box.right >= m_PageSize.cx - 1)
        x = -box.left;
    else
    {
        if (box.left < 0)
        {
            moveAll(m_PageSize.cx - box.right, 0);
            x = std::max<int>(0, m_TotalSize.cx - (m_PageSize.cx - 1));
        }
        else
        {
            moveAll(-box.left, 0);
            x = 0;
        }
    }
    // The same three cases for the height. With a top of -200, a bottom of 250 and a page of 300,
    // the children move down by 50 and y becomes 451 - 299 = 152.
    if (box.top < 0 && box.bottom >= m_PageSize.cy)
        y = -box.top;
    else
    {
        if (box.top < 0)
        {
            moveAll(0, m_PageSize.cy - box.bottom);
            y = std::max<int>(0, m_TotalSize.cy - (m_PageSize.cy - 1));
        }
        else
        {
            moveAll(0, -box.top);
            y = 0;
        }
    }
    m_ptScroll = POINT{x, y};
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMax = m_TotalSize.cy - 1;
    si.nPage = static_cast<UINT>(std::max<LONG>(m_PageSize.cy, 0));
    si.nPos = y;
    ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMax = m_TotalSize.cx - 1;
    si.nPage = static_cast<UINT>(std::max<LONG>(m_PageSize.cx, 0));
    si.nPos = x;
    ::SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
    m_ptLayoutOrigin = corner;
}

// ---- Layout mode -------------------------------------------------------------------------------

void CAttributeForm::SetLayoutMode(bool on)
{
    // The flag steers how the form builds and saves rows. The controls go by their own copy when
    // they take the mouse, so they are told by message.
    m_bLayoutMode = on;
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetNextWindow())
        child->SendMessage(on ? AFM_LAYOUT_ON : AFM_LAYOUT_OFF);
    Invalidate();
}

void CAttributeForm::EnterLayoutMode()
{
    // A disabled window gets no mouse messages and could not be dragged, so the controls are
    // enabled from entry 2 on. With a single row, which has two entries, the start is 1, its value
    // control.
    const size_t first = m_Controls.size() < 3 ? (m_Controls.empty() ? 0 : m_Controls.size() - 1) : 2;
    for (size_t i = first; i < m_Controls.size(); ++i)
        if (m_Controls[i]->control)
            m_Controls[i]->control->EnableWindow(TRUE);
    SetLayoutMode(true);
}

// ---- Reading the rows back ---------------------------------------------------------------------

bool CAttributeForm::GetPointName(CString& name)
{
    // The name is also kept in the definition, from which the next build fills the row if no title
    // is preset.
    if (m_Controls.size() < 2 || !m_Controls[1]->builtIn || m_Controls[1]->kind != ATTR_KIND_POINT_NAME)
        return false;
    m_Controls[1]->control->GetWindowText(name);
    if (CAttributeDef* definition = Definition(*m_Controls[1]))
        definition->m_strCurrent = name;
    return true;
}

// Gives false for a form without the row and for an entry that is refused; a refusal puts the
// focus back into the field. On success the depth in metres is in the definition.
bool CAttributeForm::GetDepthOffset()
{
    for (size_t i = 1; i < m_Controls.size(); i += 2)
    {
        CAttrFormEntry* e = m_Controls[i];
        if (!e->builtIn || e->kind != ATTR_KIND_DEPTH_OFFSET)
            continue;
        CAttributeDef* definition = Definition(*e);
        if (!definition)
            return false;
        auto* edit = dynamic_cast<CEdit*>(e->control);
        CString text;
        e->control->GetWindowText(text);
        auto refuse = [&]()
        {
            if (edit)
                edit->SetSel(0, -1);
            e->control->SetFocus();
            return false;
        };
        if (e->hasShownValue && text == e->shownText)
        {
            definition->m_dCurrent = definition->m_dLast = e->shownValue;
            return true;
        }
        double value = 0.0;
        int left = 0;
        if (!ParseDouble(text, value, left))
            return refuse();
        // left counts the characters behind the number, so this is the text that follows it: "10
        // ft" leaves " ft", which becomes "FT" and gives 3.048006 m. A number without a unit is in
        // display units.
        CString unit = text.Mid(text.GetLength() - left);
        unit.MakeUpper();
        unit.Trim();
        double metres;
        if (unit.IsEmpty())
            metres = DisplayUnitsToMeters(value);
        else if (unit == L"FT" || unit == L"FEET" || unit == L"F")
            metres = value * 0.30480060960121924;
        else if (unit == L"M" || unit == L"METER" || unit == L"METERS")
            metres = value;
        else
            return refuse();
        if (metres < 0.0)
        {
            ShowMessage(Str(IDS_ATTR_NOT_NEGATIVE), MB_OK);
            return refuse();
        }
        // The logging operation lowers the heights by the last depth entered: both numbers take it,
        // as a number row's values do when they are saved.
        definition->m_dCurrent = definition->m_dLast = metres;
        return true;
    }
    return false;
}

void CAttributeForm::ReportRequiredField(const CAttrFormEntry& entry)
{
    CString text;
    text.Format(Str(IDS_FORM_REQUIRED), static_cast<LPCTSTR>(entry.attribute));
    ShowMessage(text, MB_OK);
    if (auto* edit = dynamic_cast<CEdit*>(entry.control))
        edit->SetSel(0, -1);
    entry.control->SetFocus();
}

namespace
{
// A date limit of the date page: an automation date that a picker can show. The extremes of a
// double that a definition without limits holds are none.
bool IsDateLimit(double date)
{
    // By the conversions above, the range runs from 1 January 1601 to the end of 31 December 9999.
    return std::isfinite(date) && date >= -109205.0 && date < 2958466.0;
}

// The day of an automation date (days since 30 December 1899; the fraction is the time of day).
double DayOf(double date)
{
    // floor gives dates before the epoch their own day: -0.25 belongs to day -1, while a cast
    // would make it day 0.
    return std::floor(date);
}

// Compares whole days, so the time of day can't push a value over a limit: 45000.7 passes a
// maximum of 45000.0, since both are day 45000.
bool DateWithinLimits(double value, double minimum, double maximum)
{
    if (IsDateLimit(minimum) && DayOf(value) < DayOf(minimum))
        return false;
    if (IsDateLimit(maximum) && DayOf(value) > DayOf(maximum))
        return false;
    return true;
}

// A limit as the message shows it: the day as year-month-day, "-" for an open side.
CString DayText(double date)
{
    if (!IsDateLimit(date))
        return L"-";
    const SYSTEMTIME t = DateToSystemTime(date);
    CString text;
    text.Format(L"%04d-%02d-%02d", t.wYear, t.wMonth, t.wDay);
    return text;
}
} // namespace

// Reads the rows into new records for feature. When a row is refused the result is false, the old
// records are already gone and the rows before it are stored, so the feature then holds part of
// the values. Without check no messages are shown.
bool CAttributeForm::SaveValues(CUdfFeatureRecord* feature, bool check)
{
    const CLogTarget& target = LogTarget();
    // Adding to an open feature keeps the values it has; layouts are stored whatever is logged.
    if (target.m_nMode == 2 && !m_bLayoutMode)
        return true;
    if (!feature)
        return false;
    // Values are read against the library's definitions as they are now: rows whose feature type
    // has gone or changed since they were built give nothing (and the user is told once).
    if (!RowsAreCurrent())
    {
        if (check)
            SayRowsGone();
        return false;
    }
    // Layout mode is about places, so an empty or odd field is no reason to refuse.
    const bool checking = check && !m_bLayoutMode;
    // The feature's records are held by pointer, and taking one off the list does not delete it.
    while (!feature->m_Attributes.IsEmpty())
        delete feature->m_Attributes.RemoveHead();
    // Has to come before shift, which uses the origin set in this call.
    RecomputeScrollExtent();
    const POINT shift{-m_ptLayoutOrigin.x - m_ptBuiltinOffset.x, -m_ptLayoutOrigin.y - m_ptBuiltinOffset.y};
    // Notes a row's place and colours in a record: the first word is the label's colour, the
    // second the control's, as the rows read them. m_bPlaced is set in layout mode only, so
    // ordinary logging doesn't pin a row to the place it happened to have.
    auto store = [&](CFormControlLayout& layout, CWnd* control, CWnd* label, bool placed)
    {
        const RECT cr = Offset(ChildRect(control), shift);
        const RECT lr = label ? Offset(ChildRect(label), shift) : RECT{0, 0, 0, 0};
        layout.m_rcLabel = lr;
        layout.m_rcControl = cr;
        if (placed)
            layout.m_bPlaced = TRUE;
        COLORREF c = 0;
        if (label && GetControlColor(label, c))
            layout.m_nWord1 = c;
        if (GetControlColor(control, c))
            layout.m_nWord2 = c;
    };
    // Submenu combos and rows of stored values have no definition and are skipped. So are the
    // built-in rows, which GetPointName and GetDepthOffset read.
    for (size_t i = 1; i < m_Controls.size(); i += 2)
    {
        CAttrFormEntry& e = *m_Controls[i];
        CAttributeDef* def = e.builtIn ? nullptr : Definition(e);
        if (!def)
            continue;
        CString text;
        e.control->GetWindowText(text);
        auto refuseAt = [&](CWnd* control)
        {
            if (auto* edit = dynamic_cast<CEdit*>(control))
                edit->SetSel(0, -1);
            control->SetFocus();
            return false;
        };
        switch (e.kind)
        {
        case ATTR_KIND_TEXT:
        {
            def->m_strCurrent = text;
            if (checking && def->IsValueRequired() && text.IsEmpty())
            {
                ReportRequiredField(e);
                return false;
            }
            auto* r = new CUdfAttributeRecord;
            r->m_nValueKind = UDF_VALUE_TEXT;
            r->m_nFeatureId = feature->GetId();
            r->m_strName = def->m_strName;
            r->m_strValue = text;
            store(r->m_LayoutA, e.control, e.label, m_bLayoutMode);
            feature->m_Attributes.AddTail(r);
            break;
        }
        case ATTR_KIND_NUMBER:
        {
            double value = 0.0;
            bool ok = false;
            const bool untouched = e.hasShownValue && text == e.shownText;
            if (untouched)
            {
                value = e.shownValue;
                ok = true;
            }
            else if (!IsAutomatic(def->m_strName))
                ok = ReadNumber(text, value);
            else
            {
                value = text == Str(IDS_ATTR_AUTO) ? 0.0 : Catalog().ParseValue(text, def->m_strName);
                ok = true;
            }
            if (checking)
            {
                if (def->IsValueRequired() && !ok)
                {
                    ReportRequiredField(e);
                    return false;
                }
                // A value in range is taken as typed, whatever its decimals: the attribute's
                // decimals are how it is shown, and the record keeps the number itself. A text
                // that is no number is told so, not sent to a range it may well lie in.
                if (!ok)
                {
                    ShowMessage(Str(IDS_ENTER_NUMBER), MB_OK);
                    return refuseAt(e.control);
                }
                // Both limits are themselves allowed values.
                if (value < def->m_dMin || value > def->m_dMax)
                {
                    CString message;
                    message.Format(Str(IDS_ATTR_RANGE), def->m_dMin, def->m_dMax);
                    ShowMessage(message, MB_OK);
                    return refuseAt(e.control);
                }
            }
            // Editing a stored point in mode 3 must not change the number that the next new
            // feature is offered.
            if (target.m_nMode != 3)
                def->m_dCurrent = def->m_dLast = value;
            auto* r = new CUdfAttributeRecord;
            r->m_nValueKind = UDF_VALUE_NUMBER;
            r->m_nFeatureId = feature->GetId();
            r->m_strName = def->m_strName;
            r->m_dValue = value;
            r->m_dMin = def->m_dMin;
            r->m_dMax = def->m_dMax;
            r->m_nDecimals = static_cast<WORD>(def->m_nDecimals);
            r->m_strAutoSource = UnitName(def->m_nUnit);
            store(r->m_LayoutA, e.control, e.label, m_bLayoutMode);
            feature->m_Attributes.AddTail(r);
            break;
        }
        case ATTR_KIND_MENU:
        {
            auto* combo = dynamic_cast<CAttrComboBox*>(e.control);
            const int sel = combo ? combo->GetCurSel() : -1;
            if (checking)
            {
                if (def->IsValueRequired() && sel < 0)
                {
                    ReportRequiredField(e);
                    return false;
                }
                if (sel < 0)
                {
                    ShowMessage(Str(IDS_ATTR_SELECT_ITEM), MB_OK);
                    return refuseAt(e.control);
                }
            }
            // Mode 1 offers this choice again when the next form is built.
            if (sel >= 0)
                def->m_Items.m_nWorking = sel;
            auto* r = new CUdfAttributeRecord;
            r->m_nValueKind = UDF_VALUE_MENU;
            r->m_nFeatureId = feature->GetId();
            r->m_strName = def->m_strName;
            r->m_strValue = text;
            // An item's code takes the place of its text in the record: "Pine" with the code "P"
            // is stored as "P". AddMenuRow turns it back for editing.
            for (const CMenuItemCode* code : def->m_Items.m_Codes)
                if (code && code->m_strItem == text)
                {
                    r->m_strValue = code->m_strCode;
                    break;
                }
            store(r->m_LayoutA, e.control, e.label, m_bLayoutMode);
            const bool hasSub = combo && combo->m_bHasSubmenus;
            if (m_bLayoutMode)
            {
                if (hasSub)
                {
                    if (i + 2 >= m_Controls.size())
                    {
                        delete r;
                        return false;
                    }
                    CAttrFormEntry& s = *m_Controls[i + 2];
                    store(r->m_LayoutB, s.control, s.label, true);
                }
            }
            else
            {
                // With checks off the menu can be without a selection. The record is then thrown
                // away, and the break leaves the switch, so the feature gets no value for this
                // attribute.
                CMenuItemNode* item = ItemAt(def->m_Items, sel);
                if (!item)
                {
                    delete r;
                    break;
                }
                if (hasSub && item->m_SubItems.GetItemCount() > 0)
                {
                    if (i + 2 >= m_Controls.size())
                    {
                        delete r;
                        return false;
                    }
                    CAttrFormEntry& s = *m_Controls[i + 2];
                    CString subText;
                    s.control->GetWindowText(subText);
                    const int subSel = static_cast<CComboBox*>(s.control)->GetCurSel();
                    if (checking && subSel < 0)
                    {
                        // The record is not in the feature's list yet, so nothing else would
                        // delete it.
                        delete r;
                        ShowMessage(Str(IDS_ATTR_SELECT_ITEM), MB_OK);
                        return refuseAt(s.control);
                    }
                    // Kept in the chosen item and not in the menu, so each item remembers its own
                    // last subitem.
                    item->m_SubItems.m_nWorking = subSel;
                    r->m_strSubValue = subText;
                }
            }
            feature->m_Attributes.AddTail(r);
            break;
        }
        case ATTR_KIND_DATE:
        {
            SYSTEMTIME t{};
            double value = 0.0;
            // value stays 0.0 when the picker has no valid date, so 0.0 stands for no date in the
            // checks below.
            if (auto* picker = dynamic_cast<CDateTimeCtrl*>(e.control);
                picker && picker->GetTime(&t) == GDT_VALID)
                value = SystemTimeToDate(t);
            if (checking && def->IsValueRequired() && value == 0.0)
            {
                ReportRequiredField(e);
                return false;
            }
            // The first and the last day set on the attribute's date page, both included; a
            // limit that is no date (a definition made without limits holds the extremes of a
            // double) leaves that side open.
            if (checking && value != 0.0 && !DateWithinLimits(value, def->m_dDateMin, def->m_dDateMax))
            {
                CString message;
                message.Format(Str(IDS_ATTR_DATE_RANGE), static_cast<LPCTSTR>(DayText(def->m_dDateMin)),
                               static_cast<LPCTSTR>(DayText(def->m_dDateMax)));
                ShowMessage(message, MB_OK);
                return refuseAt(e.control);
            }
            def->m_dLastDate = def->m_dCurrentDate = value;
            auto* r = new CUdfAttributeRecord;
            r->m_nValueKind = UDF_VALUE_DATE;
            r->m_nFeatureId = feature->GetId();
            r->m_strName = def->m_strName;
            r->m_dValue = value;
            store(r->m_LayoutA, e.control, e.label, m_bLayoutMode);
            feature->m_Attributes.AddTail(r);
            break;
        }
        default:
            break;
        }
    }
    return true;
}

// Works in two passes. The first looks up the key typed into each key row and keeps the record
// found in that row's data link; the second fills the linked rows from those records.
void CAttributeForm::OnQuery()
{
    CWaitCursor wait;
    bool found = false;
    for (size_t i = 1; i < m_Controls.size(); i += 2)
    {
        CAttrFormEntry& e = *m_Controls[i];
        if (e.attribute.IsEmpty() || e.builtIn)
            continue;
        // Looked up again for each row: the boxes below run the message loop.
        const CAttributeDef* definition = Definition(e);
        if (!definition)
        {
            SayRowsGone();
            return;
        }
        if (!definition->m_DataLink.IsKeyValue())
            continue;
        // The lookup may run boxes (a table chosen by hand): it works on a copy, which goes back
        // to the definition (the table and the record found) if the library still holds it.
        CDataLink keyLink = definition->m_DataLink;
        CString key;
        e.control->GetWindowText(key);
        key.TrimRight();
        if (key.IsEmpty())
            continue;
        found = false;
        const int r = FindKeyRecord(keyLink, key);
        CAttributeDef* after = Definition(e);
        if (!after)
        {
            SayRowsGone();
            return;
        }
        after->m_DataLink = keyLink;
        // 1 means that the record was found and 0 that it was not, which the user is told. Other
        // results pass without a message.
        if (r == 1)
        {
            found = true;
            e.control->SetWindowText(key);
        }
        else if (r == 0)
        {
            CString text;
            const CDataLink& link = keyLink;
            text.Format(Str(IDS_FORM_KEY_NOT_FOUND), static_cast<LPCTSTR>(key),
                        static_cast<LPCTSTR>(link.GetFieldName()),
                        static_cast<LPCTSTR>(GetFileNameFromPath(link.GetDatabaseFile())));
            ShowMessage(text, MB_ICONEXCLAMATION);
        }
    }
    if (!found)
        return;
    // Pairs the linked rows with the key rows. A linked row takes a value when both name the same
    // database file, in upper or lower case alike. If two key rows fit, the value read last
    // remains.
    for (size_t l = 1; l < m_Controls.size(); l += 2)
    {
        CAttrFormEntry& L = *m_Controls[l];
        if (L.attribute.IsEmpty() || L.builtIn)
            continue;
        for (size_t k = 1; k < m_Controls.size(); k += 2)
        {
            CAttrFormEntry& K = *m_Controls[k];
            if (K.attribute.IsEmpty() || K.builtIn)
                continue;
            // Both looked up again for each pair: reading a table may run a box.
            const CAttributeDef* linked = Definition(L);
            const CAttributeDef* keyed = Definition(K);
            if (!linked || !keyed)
            {
                SayRowsGone();
                return;
            }
            if (!linked->m_DataLink.IsLinkedValue() || !keyed->m_DataLink.IsKeyValue() ||
                !SameTextNoCase(keyed->m_DataLink.GetDatabaseFile(), linked->m_DataLink.GetDatabaseFile()))
                continue;
            const CString field = linked->m_DataLink.GetFieldName();
            CDataLink keyLink = keyed->m_DataLink;
            CString value;
            const bool read = ReadLinkedValue(keyLink, value, field);
            if (CAttributeDef* after = Definition(K))
                after->m_DataLink = keyLink;
            if (read)
            {
                value.Trim();
                L.control->SetWindowText(value);
            }
        }
    }
}

// Puts a feature's text values into the rows of the same name and makes them the current texts.
// Rows of other kinds, and rows the feature has no record for, stay as they are.
void CAttributeForm::ShowRecordValues(CUdfFeatureRecord* feature)
{
    if (!feature)
        return;
    for (size_t i = 1; i < m_Controls.size(); i += 2)
    {
        CAttrFormEntry& e = *m_Controls[i];
        CAttributeDef* definition = e.builtIn ? nullptr : Definition(e);
        if (!definition || e.kind != ATTR_KIND_TEXT)
            continue;
        POSITION pos = feature->m_Attributes.GetHeadPosition();
        while (pos)
        {
            const CUdfAttributeRecord* r = feature->m_Attributes.GetNext(pos);
            if (r->m_strName == definition->m_strName)
            {
                definition->m_strCurrent = r->m_strValue;
                e.control->SetWindowText(r->m_strValue);
                break;
            }
        }
    }
}

// Null means that the rows' type can't be reached any more: the project has changed, or the
// library has no type of that name. The pointer is meant for use at once, since the library may
// drop the type later.
CFeatureType* CAttributeForm::BuiltType() const
{
    if (m_pOwnType)
        return m_pOwnType;
    if (m_strBuiltType.IsEmpty())
        return nullptr;
    const COrvaFieldDoc* doc = Document();
    // Without a document the number is 0, just as BuildControls notes it, so a form used without a
    // project still finds its type.
    if ((doc ? doc->GetProjectSerial() : 0) != m_nProjectSerial)
        return nullptr;
    CFeatureType* type = nullptr;
    return GetProjectApp().m_Features.Lookup(m_strBuiltType, type) ? type : nullptr;
}

namespace
{
// Whether a pick list shows the items of the definition, in their order.
bool ShowsItems(const CWnd* control, const CAttributeDef& definition)
{
    // A selection's position is used as an index into the items, so a list with the same texts in
    // another order would lead to the wrong item.
    const auto* combo = dynamic_cast<const CComboBox*>(control);
    const std::vector<CMenuItemNode*>& items = definition.m_Items.m_Items;
    if (!combo || combo->GetCount() != static_cast<int>(items.size()))
        return false;
    for (size_t i = 0; i < items.size(); ++i)
    {
        CString shown;
        combo->GetLBText(static_cast<int>(i), shown);
        if (!items[i] || shown != items[i]->m_strName)
            return false;
    }
    return true;
}

// Whether an attribute of a type makes a row of the form.
bool MakesRow(const CAttributeDef& definition)
{
    // Has to name the same kinds as the switch in BuildControls. RowsAreCurrent would take an
    // attribute of a kind listed here but given no row as one added since.
    switch (definition.m_nKind)
    {
    case ATTR_KIND_TEXT:
    case ATTR_KIND_NUMBER:
    case ATTR_KIND_MENU:
    case ATTR_KIND_DATE:
        return true;
    default:
        return false;
    }
}
} // namespace

// Gives the definition that a row stands for now, or null if it is gone or no longer fits the row.
// After anything that runs the message loop, such as a box, it has to be asked for again.
CAttributeDef* CAttributeForm::Definition(const CAttrFormEntry& entry) const
{
    if (entry.attribute.IsEmpty())
        return nullptr;
    if (entry.builtIn)
    {
        COrvaFieldDoc* doc = Document();
        if (!doc)
            return nullptr;
        // There are two built-in rows, so the one that is not the point name is the depth offset.
        return entry.kind == ATTR_KIND_POINT_NAME ? &doc->m_PointNameDef : &doc->m_DepthOffsetDef;
    }
    CFeatureType* type = BuiltType();
    CAttributeDef* definition = type ? type->FindAttribute(entry.attribute) : nullptr;
    if (!definition)
        return nullptr;
    // An automatic attribute's row is of the kind of its value, whatever kind the library gives it.
    if (definition->m_nKind != entry.kind && !IsAutomatic(entry.attribute))
        return nullptr;
    if (entry.kind == ATTR_KIND_MENU && !ShowsItems(entry.control, *definition))
        return nullptr;
    return definition;
}

bool CAttributeForm::RowsAreCurrent() const
{
    // Without a feature type there are only built-in rows or rows of stored values, which no
    // change of the library can make out of date.
    if (m_strBuiltType.IsEmpty() && !m_pOwnType)
        return true;
    const CFeatureType* type = BuiltType();
    if (!type)
        return false;
    for (const CAttrFormEntry* e : m_Controls)
        if (!e->attribute.IsEmpty() && !e->builtIn && !Definition(*e))
            return false;
    // An attribute added since would be missing from the values. (An automatic attribute's row
    // depends on how the form was built; its value is filled in by the program.)
    for (const CAttributeDef* a : type->m_Attributes)
        if (a && MakesRow(*a) && !IsAutomatic(a->m_strName) && !FindControl(a->m_strName))
            return false;
    return true;
}

void CAttributeForm::SayRowsGone()
{
    if (m_bGoneSaid)
        return;
    // Set before the box is shown, because its message loop can lead back here. BuildControls
    // clears it for the next set of rows.
    m_bGoneSaid = true;
    RegisterLoggingResources(); // the text is the one the logging dialogs say
    CString text;
    text.Format(LoadResString(IDS_FEATURE_TYPE_GONE), m_strBuiltType.GetString());
    ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
}

namespace
{
// The log target's feature type of the name, as the library holds it now.
const CFeatureType* LibraryType(const CString& name)
{
    CFeatureType* type = nullptr;
    if (name.IsEmpty() || !GetProjectApp().m_Features.Lookup(name, type))
        return nullptr;
    return type;
}
} // namespace

bool CAttributeForm::UsesEmbeddedNmea()
{
    // The name is taken at the first call that finds a target type and then kept, even if the
    // target moves on. It is a name and not a pointer because the library can drop the type.
    if (!m_bNmeaTypeTaken)
    {
        const CFeatureType* target = LogTarget().m_pFeatureType;
        m_strNmeaFeatureType = target ? target->m_strName : CString();
        m_bNmeaTypeTaken = target != nullptr;
    }
    const CFeatureType* type = LibraryType(m_strNmeaFeatureType);
    if (!type)
        return false;
    for (const CAttributeDef* def : type->m_Attributes)
        if (def->m_bNmeaEnabled)
            return true;
    return false;
}

bool CAttributeForm::IsEmbeddedNmeaDataCurrent()
{
    const CAttributeFormContext& c = AttributeFormContext();
    CEmbeddedNmeaStore* store = c.nmeaStore ? c.nmeaStore() : nullptr;
    // Until UsesEmbeddedNmea has taken a type, or once the library no longer holds it, there is
    // nothing to wait for and the answer is true.
    const CFeatureType* type = m_bNmeaTypeTaken ? LibraryType(m_strNmeaFeatureType) : nullptr;
    if (!type)
        return true;
    // One enabled attribute with old data makes the whole answer false, and so does a missing
    // store as soon as an attribute is enabled.
    for (const CAttributeDef* def : type->m_Attributes)
        if (def->m_bNmeaEnabled && (!store || !store->IsAttributeDataCurrent(def, m_nReferenceTime, false)))
            return false;
    return true;
}

void CAttributeForm::FillEmbeddedNmeaValues()
{
    if (m_bDestroyed)
        return;
    const CAttributeFormContext& c = AttributeFormContext();
    CEmbeddedNmeaStore* store = c.nmeaStore ? c.nmeaStore() : nullptr;
    if (!store)
        return;
    for (size_t i = 1; i < m_Controls.size(); i += 2)
    {
        CAttrFormEntry& e = *m_Controls[i];
        const CAttributeDef* definition = e.builtIn ? nullptr : Definition(e);
        if (!definition || !definition->m_bNmeaEnabled)
            continue;
        const CEmbeddedNmeaEntry* entry = store->FindEntry(definition->m_strNmeaMnemonic);
        // A mnemonic the store has no entry for leaves the row's text as it is.
        if (!entry)
            continue;
        if (e.kind == ATTR_KIND_TEXT)
            e.control->SetWindowText(CEmbeddedNmeaStore::GetFieldText(
                entry->m_strBody, definition->m_strNmeaDelimiter, definition->m_nNmeaField));
        else if (e.kind == ATTR_KIND_NUMBER)
        {
            // "%f" writes six decimals. SaveValues then reads this text like one typed by the
            // user, unless it equals the text the row showed first.
            CString t;
            t.Format(L"%f", CEmbeddedNmeaStore::GetFieldNumber(entry->m_strBody, definition->m_strNmeaDelimiter,
                                                               definition->m_nNmeaField));
            e.control->SetWindowText(t);
        }
    }
}
