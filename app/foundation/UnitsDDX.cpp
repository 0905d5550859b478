/*
 * Moves measured values between dialog controls and doubles, in the direction given by
 * m_bSaveAndValidate. Loading formats the value and, for most edit controls, remembers number and
 * text in one map shared by all dialogs; saving looks there first and parses the text only if it
 * has changed. The position exchanges pick a coordinate by display mode and hand it to the
 * latitude/longitude or distance exchange. A rejected value shows its message and then leaves
 * through Fail, so the caller's variable keeps its old value.
 */
#include "foundation/UnitsDDX.h"

#include "foundation/CGeoPosition.h"
#include "foundation/Formatting.h"
#include "foundation/FoundationServices.h"
#include "foundation/MessageDialogs.h"
#include "foundation/NumberHelpers.h"
#include "res/FoundationRes.h"
#include "res/OrvaResources.h"

#include "ui/DDX.h"
#include "ui/Wnd.h"

#include <cmath>
#include <map>
#include <numbers>

namespace
{
constexpr double kUsSurveyFoot = 0.30480060960121924;
// The strings "-1e+120" and "1e+120" in DDX_LimitValue must parse to exactly this magnitude, or
// its comparisons would no longer recognise an absent limit.
constexpr double kNoLimit = 1e+120;

// Prepares the control (the one focused on a failure), limits its text, and tells whether it is
// a static text.
HWND Prepare(CDataExchange* pDX, int nIDC, bool& isStatic)
{
    RegisterProgramResources();
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    isStatic = IsStaticControl(hWnd);
    // EM_LIMITTEXT is an edit control message. It restricts what the user types, not text set by
    // the program.
    if (!isStatic)
        ::SendMessage(hWnd, EM_LIMITTEXT, 30, 0);
    return hWnd;
}

// The message comes first because Fail does not return. Callers rely on that: the unit chain in
// DDX_DistanceWithUnits leaves its value unassigned in the branch that ends here.
[[noreturn]] void FailWith(CDataExchange* pDX, UINT textId)
{
    ShowMessageId(textId, 0);
    pDX->Fail();
}

CString WindowText(HWND hWnd)
{
    int n = ::GetWindowTextLength(hWnd);
    CString s;
    ::GetWindowText(hWnd, s.GetBuffer(n + 1), n + 1);
    s.ReleaseBuffer();
    return s;
}

// The number each edit control was last filled with, beside the text it showed. A control whose
// text is still that text gives back the number itself: a value the user did not touch is never
// re-read from its rounded display text. Every load refreshes the entry of its control.
struct ShownValue
{
    CString text;
    double value = 0.0;
};

// An entry stays until the next load through the same handle replaces it, so a control has to be
// loaded before it is saved.
std::map<HWND, ShownValue>& ShownValues()
{
    static std::map<HWND, ShownValue> values;
    return values;
}

void ShowValue(HWND hWnd, const CString& text, double value)
{
    ::SetWindowText(hWnd, text);
    // The text is stored as passed, so the untouched test works only if the control gives back
    // exactly this string.
    ShownValues()[hWnd] = {text, value};
}

// True, with the number shown, when the control still shows the text it was filled with.
bool ShownUntouched(HWND hWnd, double& value)
{
    auto it = ShownValues().find(hWnd);
    // A control with no entry counts as changed, and value is then left alone. Retyping the
    // identical text counts as untouched and returns the stored number.
    if (it == ShownValues().end() || it->second.text != WindowText(hWnd))
        return false;
    value = it->second.value;
    return true;
}

CString LoadText(UINT id)
{
    CString s;
    s.LoadString(id);
    return s;
}

// Display distance unit to metres.
double DisplayUnitsToMeters(double value)
{
    int unit = FoundationServices().GetDisplaySettings().nDistanceUnit;
    // Converting one metre yields the units per metre, and dividing by it reverses the conversion:
    // at 100 units per metre, 250 becomes 2.5. A zero factor returns the number unconverted.
    double perMetre = MetresToDistanceUnit(1.0, unit);
    return perMetre == 0.0 ? value : value / perMetre;
}

enum class Coordinate
{
    Northing,
    Easting,
    Height
};

bool ExchangePosition(CDataExchange* pDX, int nIDC, CGeoPosition& position, double* pOut, Coordinate which)
{
    int mode = FoundationServices().GetDisplaySettings().nCoordinateMode;
    double value = 0.0;
    bool ok = false;
    if (mode == 0)
    {
        switch (which)
        {
        case Coordinate::Northing:
            value = position.GetLatitude();
            ok = DDX_LatLong(pDX, nIDC, value, true);
            break;
        case Coordinate::Easting:
            value = position.GetLongitude();
            ok = DDX_LatLong(pDX, nIDC, value, false);
            break;
        case Coordinate::Height:
            value = position.GetHeight();
            ok = DDX_Distance(pDX, nIDC, value);
            break;
        }
    }
    else if (mode == 1)
    {
        // Applies to loading only. A static text shows the "not valid" message and the exchange
        // ends with false, while an edit control goes on and is filled with the record's grid
        // values.
        if (!pDX->m_bSaveAndValidate && !CanProjectPosition(position))
        {
            bool isStatic = false;
            HWND hWnd = Prepare(pDX, nIDC, isStatic);
            if (isStatic)
            {
                ::SetWindowText(hWnd, LoadText(IDS_NOT_VALID));
                return false;
            }
        }
        // Northing and easting are in the zone's grid unit and shown as distances; heights are
        // metres in every system.
        const double grid = which == Coordinate::Northing  ? position.GetY()
                            : which == Coordinate::Easting ? position.GetX()
                                                           : position.GetZ();
        // An untouched field takes the grid value straight from the record, since the trip through
        // metres and back could alter its last digits. The position passed on saving must
        // therefore still hold the coordinates that were loaded.
        if (pDX->m_bSaveAndValidate && DDX_IsUntouched(pDX, nIDC))
        {
            value = grid;
            ok = true;
        }
        else
        {
            const bool planar = which != Coordinate::Height;
            value = planar ? GridToMetres(grid) : grid;
            ok = DDX_Distance(pDX, nIDC, value);
            // DDX_Distance works in metres, so a typed northing or easting is turned back into the
            // grid unit before it reaches pOut. Heights skip both conversions.
            if (planar)
                value = MetresToGrid(value);
        }
    }
    else
        return false;
    // pOut is written only by a successful save. For a static text the nested exchange leaves
    // value as it was, so pOut receives the record's own coordinate.
    if (ok && pDX->m_bSaveAndValidate && pOut)
        *pOut = value;
    return ok;
}
} // namespace

bool DDX_IsUntouched(CDataExchange* pDX, int nIDC)
{
    HWND hWnd = pDX->m_pDlgWnd ? ::GetDlgItem(pDX->m_pDlgWnd->GetSafeHwnd(), nIDC) : nullptr;
    double value = 0.0;
    return hWnd && ShownUntouched(hWnd, value);
}

bool IsStaticControl(HWND hWnd)
{
    wchar_t name[32] = {};
    if (!hWnd || ::GetClassName(hWnd, name, 32) <= 0)
        return false;
    return CString(name).CompareNoCase(L"Static") == 0;
}

bool DDX_DistanceWithUnits(CDataExchange* pDX, int nIDC, double& metres, int kind)
{
    bool isStatic = false;
    HWND hWnd = Prepare(pDX, nIDC, isStatic);
    if (!pDX->m_bSaveAndValidate)
    {
        if (isStatic)
            ::SetWindowText(hWnd, FormatDistance(metres, 2, false));
        else
            ShowValue(hWnd,
                      FormatDistance(
                          metres, CentimetreDecimals(FoundationServices().GetDisplaySettings().nDistanceUnit),
                          true),
                      metres);
        return true;
    }
    if (isStatic)
        return true;
    double shown = 0.0;
    // The remembered number is returned before the kind checks, which apply to typed text only.
    if (ShownUntouched(hWnd, shown))
    {
        metres = shown;
        return true;
    }
    CString text = WindowText(hWnd);
    double number = 0.0;
    int left = 0;
    if (!ParseDouble(text, number, left))
        FailWith(pDX, IDS_ENTER_NUMBER);
    // Whatever follows the number is the unit word, compared in upper case without surrounding
    // blanks. "12 ft" becomes "FT" and gives 12 x 0.3048006 = 3.6576 m; a bare "12" is read in the
    // display unit.
    CString unit = left > 0 ? text.Right(left) : CString();
    unit.MakeUpper();
    unit.Trim();
    double value;
    if (unit.IsEmpty())
        value = DisplayUnitsToMeters(number);
    else if (unit == L"F" || unit == L"FT" || unit == L"FEET")
        value = number * kUsSurveyFoot;
    else if (unit == L"M" || unit == L"METER" || unit == L"METERS")
        value = number;
    else
        FailWith(pDX, IDS_DISTANCE_UNITS_HELP);
    // The sign is tested after conversion, and metres is assigned only once every check has
    // passed. Kind 2 passes both tests unexamined.
    if (kind == 0 && value <= 0.0)
        FailWith(pDX, IDS_GREATER_THAN_ZERO);
    if (kind == 1 && value < 0.0)
        FailWith(pDX, IDS_NOT_NEGATIVE);
    metres = value;
    return true;
}

bool DDX_PositiveDistance(CDataExchange* pDX, int nIDC, double& metres)
{
    return DDX_DistanceWithUnits(pDX, nIDC, metres, 0);
}

bool DDX_NonNegativeDistance(CDataExchange* pDX, int nIDC, double& metres)
{
    return DDX_DistanceWithUnits(pDX, nIDC, metres, 1);
}

bool DDX_Distance(CDataExchange* pDX, int nIDC, double& metres)
{
    return DDX_DistanceWithUnits(pDX, nIDC, metres, 2);
}

bool DDX_LatLong(CDataExchange* pDX, int nIDC, double& radians, bool bLatitude)
{
    bool isStatic = false;
    HWND hWnd = Prepare(pDX, nIDC, isStatic);
    if (!pDX->m_bSaveAndValidate)
    {
        const CString text =
            bLatitude ? FormatLatitude(radians, !isStatic) : FormatLongitude(radians, !isStatic);
        if (isStatic)
            ::SetWindowText(hWnd, text);
        else
            ShowValue(hWnd, text, radians);
        return true;
    }
    if (isStatic)
        return true;
    double shown = 0.0;
    if (ShownUntouched(hWnd, shown))
    {
        radians = shown;
        return true;
    }
    double packed = 0.0;
    DDX_Text(pDX, nIDC, packed);
    const double limit = bLatitude ? 90.0 : 180.0;
    const double value = PackedDmsToRadians(packed);
    const double degrees = value * 180.0 / std::numbers::pi;
    // Both limits are allowed. The negated form also rejects a NaN, which fails every comparison.
    if (!(degrees >= -limit && degrees <= limit))
    {
        CString message;
        // The resource text is used as the format string, so each translation must take two
        // doubles, the lower limit first.
        message.Format(LoadText(IDS_VALUE_BETWEEN), -limit, limit);
        ShowMessage(message, 0);
        pDX->Fail();
    }
    radians = value;
    return true;
}

bool DDX_NorthingOrLatitude(CDataExchange* pDX, int nIDC, CGeoPosition& position, double* pOut)
{
    return ExchangePosition(pDX, nIDC, position, pOut, Coordinate::Northing);
}

bool DDX_EastingOrLongitude(CDataExchange* pDX, int nIDC, CGeoPosition& position, double* pOut)
{
    return ExchangePosition(pDX, nIDC, position, pOut, Coordinate::Easting);
}

bool DDX_Height(CDataExchange* pDX, int nIDC, CGeoPosition& position, double* pOut)
{
    return ExchangePosition(pDX, nIDC, position, pOut, Coordinate::Height);
}

bool DDX_Angle(CDataExchange* pDX, int nIDC, double& angle)
{
    int format = FoundationServices().GetDisplaySettings().nAngleFormat;
    // With any other angle format the control and the angle are left as they are, and the exchange
    // still reports success.
    if (format != 0 && format != 1)
        return true;
    bool isStatic = false;
    HWND hWnd = Prepare(pDX, nIDC, isStatic);
    if (!pDX->m_bSaveAndValidate)
    {
        ::SetWindowText(hWnd, FormatAngle(angle, 6, !isStatic));
        return true;
    }
    if (isStatic)
        return true;
    double typed = 0.0;
    double azimuth;
    if (format == 0)
    {
        DDX_Number(pDX, nIDC, typed, 2);
        azimuth = typed * std::numbers::pi / 180.0;
    }
    else
    {
        DDX_Text(pDX, nIDC, typed);
        azimuth = PackedDmsToRadians(typed);
    }
    // An azimuth runs clockwise from north, the internal angle counter-clockwise from east.
    // Azimuth 0 gives pi/2 and 90 degrees gives 0. The result is not normalised: 270 degrees gives
    // -pi.
    angle = std::numbers::pi / 2.0 - azimuth;
    return true;
}

bool DDX_Number(CDataExchange* pDX, int nIDC, double& value, int decimals)
{
    bool isStatic = false;
    HWND hWnd = Prepare(pDX, nIDC, isStatic);
    if (!pDX->m_bSaveAndValidate)
    {
        if (isStatic)
            ::SetWindowText(hWnd, FormatNumber(value, decimals, false));
        else
            ShowValue(hWnd, FormatNumber(value, decimals, true), value);
        return true;
    }
    double shown = 0.0;
    // A static text leaves value unchanged on saving, and an untouched edit control returns the
    // full number instead of its rounded display.
    if (!isStatic && ShownUntouched(hWnd, shown))
        value = shown;
    else if (!isStatic)
        DDX_Text(pDX, nIDC, value);
    return true;
}

bool DDX_LimitValue(CDataExchange* pDX, int nIDC, double& value, bool bLimits, bool bNotApplicable)
{
    bool isStatic = false;
    HWND hWnd = Prepare(pDX, nIDC, isStatic);
    if (!bLimits)
    {
        DDX_Text(pDX, nIDC, value);
        return true;
    }
    CString text = WindowText(hWnd);
    if (!bNotApplicable)
    {
        // DDX_Text can parse only numbers, so a limit word is swapped for its number first and put
        // back afterwards. On saving, the maximum word becomes "1e+120", value becomes 1e+120, and
        // the word is shown again. On loading, DDX_Text writes the number and the word then
        // replaces it.
        if (text == LoadText(IDS_LIMIT_MIN))
            ::SetWindowText(hWnd, L"-1e+120");
        else if (text == LoadText(IDS_LIMIT_MAX))
            ::SetWindowText(hWnd, L"1e+120");
        DDX_Text(pDX, nIDC, value);
        if (value <= -kNoLimit)
            ::SetWindowText(hWnd, LoadText(IDS_LIMIT_MIN));
        else if (value >= kNoLimit)
            ::SetWindowText(hWnd, LoadText(IDS_LIMIT_MAX));
        return true;
    }
    // The "1" merely gives DDX_Text something to parse, so saving a control that shows the
    // not-applicable text sets value to 1.
    if (text == LoadText(IDS_LIMIT_NA))
        ::SetWindowText(hWnd, L"1");
    DDX_Text(pDX, nIDC, value);
    ::SetWindowText(hWnd, LoadText(IDS_LIMIT_NA));
    return true;
}

bool DDX_AreaText(CDataExchange* pDX, int nIDC, double& squareMetres)
{
    bool isStatic = false;
    HWND hWnd = Prepare(pDX, nIDC, isStatic);
    if (pDX->m_bSaveAndValidate)
        return true;
    double v = squareMetres;
    UINT label = 0;
    switch (FoundationServices().GetDisplaySettings().nAreaUnit)
    {
    case 0:
        label = IDS_SQ_M;
        break;
    case 1:
        v *= 10.763867361111108;
        label = IDS_SQ_FT;
        break;
    case 2:
        v *= 0.0001;
        label = IDS_HECTARES;
        break;
    case 3:
        // Converts to square feet and then to acres of 43560 square feet: 10000 square metres are
        // about 107639 square feet, or 2.47 acres.
        v = v * 10.763910416624967 * 2.295684113865932e-5;
        label = IDS_ACRES;
        break;
    case 4:
        v *= 1e-6;
        label = IDS_SQ_KM;
        break;
    case 5:
        v *= 3.8610215853940566e-7;
        label = IDS_SQ_MILES;
        break;
    // An unknown unit leaves label at 0, which empties the control below.
    default:
        break;
    }
    ::SetWindowText(hWnd, label ? FormatNumber(v, 2, true) + L" " + LoadText(label) : CString());
    return true;
}

bool DDX_AreaTextSmall(CDataExchange* pDX, int nIDC, double& squareMetres)
{
    bool isStatic = false;
    HWND hWnd = Prepare(pDX, nIDC, isStatic);
    if (pDX->m_bSaveAndValidate)
        return true;
    int unit = FoundationServices().GetDisplaySettings().nAreaUnit;
    // Large units fall back to the small one of their family: hectares and square kilometres show
    // square metres, and everything else shows square feet. With acres selected, 50 square metres
    // show as 538.19.
    bool metric = unit == 0 || unit == 2 || unit == 4;
    double v = metric ? squareMetres : squareMetres * 10.763867361111108;
    ::SetWindowText(hWnd, FormatNumber(v, 2, true) + L" " + LoadText(metric ? IDS_SQ_M : IDS_SQ_FT));
    return true;
}

bool DDV_AboveMinimum(CDataExchange* pDX, double minimum, double value)
{
    // Equality fails here, and so does a NaN because of the negation. Call this right after the
    // exchange of the same control, since Fail returns the focus to the control prepared last.
    if (pDX->m_bSaveAndValidate && !(minimum < value))
        FailWith(pDX, IDS_LESS_THAN_MIN);
    return true;
}

bool DDV_NotBelowMinimum(CDataExchange* pDX, double minimum, double value)
{
    // Unlike DDV_AboveMinimum, a value equal to the minimum passes.
    if (pDX->m_bSaveAndValidate && minimum > value)
        FailWith(pDX, IDS_NOT_BELOW_MIN);
    return true;
}
