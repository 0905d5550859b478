/*
 * Edits an attribute definition through dialog pages: the general page settles name and kind, and
 * a page per kind edits the remaining values. m_Definition must be set before a page opens,
 * because OnInitDialog reads it into members and controls; DoDataExchange then carries them both
 * ways and writes m_Definition on a save. Derived pages prepare their members before calling the
 * base OnInitDialog, whose first exchange shows them. A failed check throws out of the exchange,
 * so later steps do not run. Text and number pages recognize an automatic attribute by its name,
 * give it fixed values and disable controls.
 */
#include "attributes/CAttributePage.h"

#include "attributes/AttributeForm.h"
#include "attributes/CAutoAttributeCatalog.h"
#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "foundation/TextHelpers.h"
#include "foundation/UnitsDDX.h"
#include "project/ProjectApp.h"
#include "res/AttributePagesRes.h"

#include "ui/DDX.h"
#include "ui/MessageBox.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cwchar>

namespace
{
constexpr int kMaxNameLength = 255;

// Fail throws, so control never comes back: the lines after a failed check are not reached, and
// the definition fields they would write keep their values.
[[noreturn]] void FailWith(CDataExchange* pDX, UINT textId)
{
    ShowMessageId(textId, MB_OK);
    pDX->Fail();
}

void EnableControl(CWnd* page, int id, bool on)
{
    if (CWnd* w = page->GetDlgItem(id))
        w->EnableWindow(on ? TRUE : FALSE);
}

// A number edit that shows the shortest text reading back as the stored value, so that a value is
// never rounded by opening and accepting a page.
void DDX_ExactNumber(CDataExchange* pDX, int nIDC, double& value)
{
    if (pDX->m_bSaveAndValidate)
    {
        DDX_Text(pDX, nIDC, value);
        return;
    }
    char buf[64];
    // Fifteen digits give short texts for common decimals: 0.1 shows as "0.1" and not with a tail
    // of stray digits. One third does not read back from 15 digits but does from 16, as
    // 0.3333333333333333. Seventeen digits are enough for any finite double, so the loop needs to
    // go no further.
    for (int precision = 15; precision <= 17; ++precision)
    {
        std::snprintf(buf, sizeof buf, "%.*g", precision, value);
        if (std::strtod(buf, nullptr) == value)
            break;
    }
    HWND ctl = pDX->PrepareEditCtrl(nIDC);
    ::SetWindowText(ctl, CString(buf));
}

// Automation dates a date picker can show (years 1601 to 9999).
bool IsPickerDate(double date)
{
    // The upper bound is exclusive: 2958465 is the last day of 9999 and 2958466 would be the first
    // day of the year 10000. The -DBL_MAX and DBL_MAX that the date page stores for an untouched
    // limit are finite but fall outside the range, so they count as not showable.
    return std::isfinite(date) && date >= -109205.0 && date < 2958466.0;
}
} // namespace

void DDV_AttributeName(CDataExchange* pDX, const CString& name, const CFeatureType* feature,
                       const CString& previousName)
{
    if (!pDX->m_bSaveAndValidate)
        return;
    RegisterAttributePagesResources();
    CString test = name;
    test.Trim();
    if (test.IsEmpty())
        FailWith(pDX, IDS_ATTR_NAME_REQUIRED);
    if (!feature)
        return;
    // A name equal to previousName is excused, because it belongs to the attribute being edited.
    // "Height" may thus stay or become "HEIGHT", while the name of another attribute is refused.
    // With an empty previousName, as the general page passes, a match with any named attribute
    // fails.
    for (const CAttributeDef* a : feature->m_Attributes)
        if (a && SameTextNoCase(a->m_strName, test) && !SameTextNoCase(a->m_strName, previousName))
            FailWith(pDX, IDS_ATTR_NAME_USED);
}

// ---- General page ------------------------------------------------------------------------------

CAttributeGeneralPage::CAttributeGeneralPage(CFeatureType* feature, CWnd* parent)
    : CTabPageDlg(IDD_ATTRIBUTE_GENERAL_PAGE, parent), m_pFeature(feature)
{
    RegisterAttributePagesResources();
}

BOOL CAttributeGeneralPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    static const struct
    {
        UINT text;
        unsigned kind;
    } kKinds[] = {{IDS_ATTR_KIND_TEXT, ATTR_KIND_TEXT},
                  {IDS_ATTR_KIND_NUMBER, ATTR_KIND_NUMBER},
                  {IDS_ATTR_KIND_MENU, ATTR_KIND_MENU},
                  {IDS_ATTR_KIND_DATE, ATTR_KIND_DATE}};
    m_Kinds.ResetContent();
    // Stays -1 when the definition's kind is not in the list; nothing is then selected, and a save
    // without a choice leaves m_nKind as it was.
    m_nKindIndex = -1;
    for (const auto& k : kKinds)
    {
        const int i = m_Kinds.AddString(LoadResString(k.text));
        m_Kinds.SetItemData(i, k.kind);
        if (k.kind == m_Definition.m_nKind)
            m_nKindIndex = i;
    }
    m_Kinds.SetCurSel(m_nKindIndex);
    // Without a feature type the automatic names are filtered as for kind 1, the kind of a point
    // feature.
    const int featureKind = m_pFeature ? m_pFeature->m_nKind : 1;
    m_AutoNames.ResetContent();
    for (int id = 0; id < AUTO_COUNT; ++id)
        if (CAutoAttributeCatalog::IsValidForFeatureKind(featureKind, id))
        {
            // Only names valid for the feature kind are listed, so a list position is not the
            // catalogue id; the id travels as item data.
            const int i = m_AutoNames.AddString(CAutoAttributeCatalog::GetName(id));
            m_AutoNames.SetItemData(i, static_cast<DWORD_PTR>(id));
        }
    m_AutoNames.SetCurSel(0);
    m_AutoNames.EnableWindow(FALSE);
    CheckDlgButton(IDC_ATTR_AUTOMATIC, BST_UNCHECKED);
    m_strName.Empty();
    SetDlgItemText(IDC_ATTR_NAME, m_strName);
    return TRUE;
}

void CAttributeGeneralPage::DoDataExchange(CDataExchange* pDX)
{
    CTabPageDlg::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ATTR_KIND, m_Kinds);
    DDX_Control(pDX, IDC_ATTR_AUTO_NAMES, m_AutoNames);
    DDX_CBIndex(pDX, IDC_ATTR_KIND, m_nKindIndex);
    // The check box is read directly and before the name, since it decides which of the two
    // controls fills m_strName in this same pass.
    const bool automatic = IsDlgButtonChecked(IDC_ATTR_AUTOMATIC) == BST_CHECKED;
    if (automatic)
        DDX_CBString(pDX, IDC_ATTR_AUTO_NAMES, m_strName);
    else
        DDX_Text(pDX, IDC_ATTR_NAME, m_strName);
    // Measured before Trim, so blanks at the ends count toward the 255 characters.
    DDV_MaxChars(pDX, m_strName, kMaxNameLength);
    if (!pDX->m_bSaveAndValidate)
        return;
    m_strName.Trim();
    DDV_AttributeName(pDX, m_strName, m_pFeature, CString());
    m_Definition.m_strName = m_strName;
    if (!automatic)
    {
        m_Definition.m_bAutomaticFlag = 0;
        if (m_nKindIndex >= 0)
            m_Definition.m_nKind = static_cast<unsigned>(m_Kinds.GetItemData(m_nKindIndex));
    }
    else
    {
        m_Definition.m_bAutomaticFlag = 1;
        // The catalogue sets the kind and the kind list is ignored. Any value type other than text
        // becomes a number, so an automatic attribute never gets the menu or date page from here.
        m_Definition.m_nKind = CAutoAttributeCatalog::GetValueType(m_strName) == ATTR_KIND_TEXT
                                   ? ATTR_KIND_TEXT
                                   : ATTR_KIND_NUMBER;
    }
}

BOOL CAttributeGeneralPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_ATTR_AUTOMATIC && code == BN_CLICKED)
    {
        OnSetAutomatic();
        return TRUE;
    }
    if (id == IDC_ATTR_NAME && code == EN_KILLFOCUS)
    {
        OnNameKillFocus();
        return TRUE;
    }
    return CTabPageDlg::OnCommand(wParam, lParam);
}

void CAttributeGeneralPage::OnSetAutomatic()
{
    const bool on = IsDlgButtonChecked(IDC_ATTR_AUTOMATIC) == BST_CHECKED;
    EnableControl(this, IDC_ATTR_AUTO_NAMES, on);
    EnableControl(this, IDC_ATTR_NAME, !on);
    EnableControl(this, IDC_ATTR_KIND, !on);
}

void CAttributeGeneralPage::OnNameKillFocus()
{
    CString name;
    GetDlgItemText(IDC_ATTR_NAME, name);
    // A typed name from the catalogue matters beyond this page: the text and number pages test the
    // name and not m_bAutomaticFlag, so they would treat the attribute as automatic and replace
    // its values with fixed ones.
    if (CAutoAttributeCatalog::IsAutomaticName(name))
    {
        ShowMessageId(IDS_ATTR_NAME_RESERVED, MB_ICONINFORMATION);
        if (CWnd* edit = GetDlgItem(IDC_ATTR_NAME))
            edit->SetFocus();
    }
}

// ---- Kind page base ----------------------------------------------------------------------------

CAttributePage::CAttributePage(UINT nIDTemplate, bool nameEditable, CFeatureType* feature, CWnd* parent)
    : CTabPageDlg(nIDTemplate, parent), m_bNameEditable(nameEditable ? 1 : 0), m_pFeature(feature),
      m_nTemplateId(nIDTemplate)
{
    RegisterAttributePagesResources();
}

CString CAttributePage::KindName(unsigned kind)
{
    switch (kind)
    {
    case ATTR_KIND_TEXT:
        return LoadResString(IDS_ATTR_KIND_TEXT);
    case ATTR_KIND_NUMBER:
        return LoadResString(IDS_ATTR_KIND_NUMBER);
    case ATTR_KIND_MENU:
        return LoadResString(IDS_ATTR_KIND_MENU);
    case ATTR_KIND_DATE:
        return LoadResString(IDS_ATTR_KIND_DATE);
    default:
        return CString();
    }
}

BOOL CAttributePage::OnInitDialog()
{
    m_strName = m_Definition.m_strName;
    // Held apart from the definition, whose name each save overwrites, so that the duplicate test
    // can go on excusing the name the page was opened with.
    m_strPreviousName = m_Definition.m_strName;
    CTabPageDlg::OnInitDialog();
    if (!m_bNameEditable)
        EnableControl(this, IDC_ATTR_NAME, false);
    return TRUE;
}

void CAttributePage::DoDataExchange(CDataExchange* pDX)
{
    CTabPageDlg::DoDataExchange(pDX);
    SetDlgItemText(IDC_ATTR_KIND, KindName(m_Definition.m_nKind));
    DDX_Text(pDX, IDC_ATTR_NAME, m_strName);
    DDV_MaxChars(pDX, m_strName, kMaxNameLength);
    if (!pDX->m_bSaveAndValidate)
        return;
    // Stored trimmed, so that "Height " never sits beside "Height".
    m_strName.Trim();
    DDV_AttributeName(pDX, m_strName, m_pFeature, m_strPreviousName);
    m_Definition.m_strName = m_strName;
}

// ---- Text page ---------------------------------------------------------------------------------

CTextAttributePage::CTextAttributePage(bool nameEditable, CFeatureType* feature, CWnd* parent)
    : CAttributePage(IDD_TEXT_ATTRIBUTE_PAGE, nameEditable, feature, parent)
{
}

BOOL CTextAttributePage::OnInitDialog()
{
    const bool automatic = CAutoAttributeCatalog::IsAutomaticName(m_Definition.m_strName);
    // The fixed values go into m_Definition before the members are copied from it, so the first
    // exchange already shows them. They are in the definition from the opening of the page, not
    // only after a save.
    if (automatic)
    {
        m_Definition.m_nMaxLength = 255;
        m_Definition.m_bRequired = 0;
    }
    m_nMaxLength = m_Definition.m_nMaxLength;
    m_bRequired = m_Definition.m_bRequired ? 1 : 0;
    CAttributePage::OnInitDialog();
    if (automatic)
        for (int id : {IDC_ATTR_NAME, IDC_ATTR_REQUIRED, IDC_ATTR_MAX_LENGTH})
            EnableControl(this, id, false);
    return TRUE;
}

void CTextAttributePage::DoDataExchange(CDataExchange* pDX)
{
    CAttributePage::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_ATTR_REQUIRED, m_bRequired);
    DDX_Text(pDX, IDC_ATTR_MAX_LENGTH, m_nMaxLength);
    DDV_MinMaxInt(pDX, m_nMaxLength, 1, 255);
    if (pDX->m_bSaveAndValidate)
    {
        m_Definition.m_nMaxLength = m_nMaxLength;
        m_Definition.m_bRequired = m_bRequired ? 1 : 0;
    }
}

// ---- Date page ---------------------------------------------------------------------------------

CDateAttributePage::CDateAttributePage(bool nameEditable, CFeatureType* feature, CWnd* parent)
    : CAttributePage(IDD_DATE_ATTRIBUTE_PAGE, nameEditable, feature, parent)
{
}

BOOL CDateAttributePage::OnInitDialog()
{
    m_bRequired = m_Definition.m_bRequired ? 1 : 0;
    CAttributePage::OnInitDialog();
    const struct
    {
        int id;
        double date;
        std::optional<SYSTEMTIME>& unset;
    } limits[] = {{IDC_ATTR_MIN_DATE, m_Definition.m_dDateMin, m_UnsetMin},
                  {IDC_ATTR_MAX_DATE, m_Definition.m_dDateMax, m_UnsetMax}};
    for (const auto& l : limits)
    {
        l.unset.reset();
        SYSTEMTIME t{};
        // A date the picker cannot show leaves the picker as it stands, and the time it displays
        // is remembered instead. DoDataExchange compares against that time to tell an untouched
        // picker from a chosen date. A limit that can be shown has no remembered time and is read
        // back as it is.
        if (IsPickerDate(l.date))
        {
            t = DateToSystemTime(l.date);
            SendDlgItemMessage(l.id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t));
        }
        else if (SendDlgItemMessage(l.id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t)) == GDT_VALID)
            l.unset = t;
    }
    return TRUE;
}

namespace
{
bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    // The day of the week is left out because it follows from the date.
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}
} // namespace

void CDateAttributePage::DoDataExchange(CDataExchange* pDX)
{
    CAttributePage::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_ATTR_REQUIRED, m_bRequired);
    if (!pDX->m_bSaveAndValidate)
        return;
    m_Definition.m_bRequired = m_bRequired ? 1 : 0;
    SYSTEMTIME minimum{}, maximum{};
    DDX_DateTimeCtrl(pDX, IDC_ATTR_MIN_DATE, minimum);
    DDX_DateTimeCtrl(pDX, IDC_ATTR_MAX_DATE, maximum);
    // A picker still showing the remembered time means no limit. If it displayed 10:15:30 of some
    // day at opening and shows the same on saving, the minimum becomes -DBL_MAX; any other time is
    // stored as a date.
    m_Definition.m_dDateMin =
        m_UnsetMin && SameTime(*m_UnsetMin, minimum) ? -DBL_MAX : SystemTimeToDate(minimum);
    m_Definition.m_dDateMax =
        m_UnsetMax && SameTime(*m_UnsetMax, maximum) ? DBL_MAX : SystemTimeToDate(maximum);
}

// ---- Number page -------------------------------------------------------------------------------

CNumericAttributePage::CNumericAttributePage(bool nameEditable, CFeatureType* feature,
                                             std::vector<CString>* units, CWnd* parent)
    : CAttributePage(IDD_NUMBER_ATTRIBUTE_PAGE, nameEditable, feature, parent),
      m_pUnits(units ? units : &GetProjectApp().m_Units)
{
    // New units are added to this copy, and the shared list is replaced from it only at the end of
    // a save whose checks have passed, so a refused save adds no unit to the shared list.
    try
    {
        m_OwnUnits = *m_pUnits;
    }
    catch (const std::bad_alloc&)
    {
        ShowMessageId(IDS_ATTR_UNITS_MEMORY, MB_OK);
    }
}

bool CNumericAttributePage::IsAutomatic() const
{
    return CAutoAttributeCatalog::IsAutomaticName(m_Definition.m_strName);
}

BOOL CNumericAttributePage::OnInitDialog()
{
    const bool automatic = IsAutomatic();
    if (automatic)
    {
        // Written to the definition first, as on the text page, so that the member copies below
        // pick up the fixed values.
        m_Definition.m_nDecimals =
            static_cast<unsigned>(CAutoAttributeCatalog::GetDefaultDecimals(m_Definition.m_strName));
        m_Definition.m_dMin = -1e120;
        m_Definition.m_dMax = 1e120;
        m_Definition.m_dDefault = 1.0;
        m_Definition.m_dIncrement = 0.0;
        m_Definition.m_bRequired = 0;
        m_strUnits.Empty();
    }
    m_nDecimals = static_cast<int>(m_Definition.m_nDecimals);
    m_dMin = m_Definition.m_dMin;
    m_dMax = m_Definition.m_dMax;
    m_dDefault = m_Definition.m_dDefault;
    m_dIncrement = m_Definition.m_dIncrement;
    m_bRequired = m_Definition.m_bRequired ? 1 : 0;
    // The controls are attached before the units are listed; the exchange of the base then loads
    // the combo's text from the units text chosen here.
    m_UnitsCombo.SubclassDlgItem(IDC_ATTR_UNITS, this);
    if (!automatic)
    {
        // Shown unless the unit's position matches an entry below, so -1 or a position past the
        // end of the list displays this text. The extra entry also means combo positions do not
        // match m_OwnUnits, which is why a save finds the unit by its text.
        m_strUnits = LoadResString(IDS_ATTR_UNITS_NONE);
        m_UnitsCombo.AddString(m_strUnits);
        const int unit = m_Definition.m_nUnit;
        for (size_t i = 0; i < m_OwnUnits.size(); ++i)
        {
            m_UnitsCombo.AddString(m_OwnUnits[i]);
            if (static_cast<int>(i) == unit)
                m_strUnits = m_OwnUnits[i];
        }
    }
    // This limits typing only. The longest text DDX_ExactNumber can write for a finite value, such
    // as -2.2250738585072014e-308, has 24 characters and still fits.
    for (int id : {IDC_ATTR_MINIMUM, IDC_ATTR_MAXIMUM})
        SendDlgItemMessage(id, EM_LIMITTEXT, 30, 0);
    CAttributePage::OnInitDialog();
    // The decimals are not in this list, so they can still be changed for an automatic attribute.
    if (automatic)
        for (int id : {IDC_ATTR_REQUIRED, IDC_ATTR_UNITS, IDC_ATTR_NAME, IDC_ATTR_INCREMENT, IDC_ATTR_DEFAULT,
                       IDC_ATTR_MAXIMUM, IDC_ATTR_MINIMUM})
            EnableControl(this, id, false);
    return TRUE;
}

void CNumericAttributePage::DoDataExchange(CDataExchange* pDX)
{
    CAttributePage::DoDataExchange(pDX);
    const bool automatic = IsAutomatic();
    DDX_Text(pDX, IDC_ATTR_DECIMALS, m_nDecimals);
    DDV_MinMaxInt(pDX, m_nDecimals, 0, 10);
    if (automatic)
        DDX_LimitValue(pDX, IDC_ATTR_MINIMUM, m_dMin, true, false);
    else
        DDX_ExactNumber(pDX, IDC_ATTR_MINIMUM, m_dMin);
    DDX_ExactNumber(pDX, IDC_ATTR_INCREMENT, m_dIncrement);
    DDX_Check(pDX, IDC_ATTR_REQUIRED, m_bRequired);
    if (pDX->m_bSaveAndValidate || !automatic)
    {
        DDX_CBString(pDX, IDC_ATTR_UNITS, m_strUnits);
        DDV_MaxChars(pDX, m_strUnits, kMaxNameLength);
    }
    if (automatic)
        DDX_LimitValue(pDX, IDC_ATTR_MAXIMUM, m_dMax, true, false);
    else
        DDX_ExactNumber(pDX, IDC_ATTR_MAXIMUM, m_dMax);
    // Needs both limits read, and follows the exchange of the maximum directly so that a failure
    // puts the user back in that edit. The default is read and checked after this for the same
    // reason.
    DDV_AboveMinimum(pDX, m_dMin, m_dMax);
    if (automatic)
        DDX_LimitValue(pDX, IDC_ATTR_DEFAULT, m_dDefault, true, true);
    else
        DDX_ExactNumber(pDX, IDC_ATTR_DEFAULT, m_dDefault);
    // Both ends are allowed: with limits 0 and 10 a default of 10 passes and 12 is refused.
    DDV_MinMaxDouble(pDX, m_dDefault, m_dMin, m_dMax);
    if (!pDX->m_bSaveAndValidate)
        return;

    // Reached only when all the checks above have passed, so these values are stored together or
    // not at all. The name was already stored by the base exchange.
    m_Definition.m_nDecimals = static_cast<unsigned>(m_nDecimals);
    m_Definition.m_dMin = m_dMin;
    m_Definition.m_dMax = m_dMax;
    m_Definition.m_dDefault = m_dDefault;
    m_Definition.m_dCurrent = m_dDefault;
    m_Definition.m_dIncrement = m_dIncrement;
    m_Definition.m_bRequired = m_bRequired ? 1 : 0;

    // The unit: "<None>" names none; a unit of the list (compared trimmed, ignoring case) is its
    // position; any other text joins the list. An empty text names no unit (-1), never the
    // position where the next unit added would go.
    CString units = m_strUnits;
    units.Trim();
    int index = -1;
    if (!units.IsEmpty() && units.CompareNoCase(LoadResString(IDS_ATTR_UNITS_NONE)) != 0)
    {
        // With the units "ft" and "m", the text " M " gives position 1, while "km" matches
        // nothing, is appended and gets position 2. The first match wins.
        for (size_t i = 0; i < m_OwnUnits.size(); ++i)
        {
            CString own = m_OwnUnits[i];
            own.Trim();
            if (own.CompareNoCase(units) == 0)
            {
                index = static_cast<int>(i);
                break;
            }
        }
        if (index < 0)
        {
            try
            {
                // The position is taken only after the append has succeeded, so running out of
                // memory leaves -1 and the attribute has no unit.
                m_OwnUnits.push_back(units);
                index = static_cast<int>(m_OwnUnits.size()) - 1;
            }
            catch (const std::bad_alloc&)
            {
                ShowMessageId(IDS_ATTR_UNITS_MEMORY, MB_OK);
            }
        }
    }
    m_Definition.m_nUnit = index;
    // The stored position refers to m_OwnUnits, so the shared list must receive the same order.
    // This page only appends to its copy and never sorts or removes, which keeps the positions
    // already in the copy unchanged.
    if (m_pUnits)
    {
        try
        {
            *m_pUnits = m_OwnUnits;
        }
        catch (const std::bad_alloc&)
        {
            ShowMessageId(IDS_ATTR_UNITS_MEMORY, MB_OK);
        }
    }
}
