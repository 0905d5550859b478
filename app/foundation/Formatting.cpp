/*
 * Turns metres, square metres and radians into display text, and typed angles back into radians.
 * Distances, areas and decimal degrees are converted by the current display settings and handed to
 * FormatNumber, which rounds and groups. Degrees-minutes-seconds are rounded once to whole
 * hundredths of a second, packed into one number and cut apart by digit position in
 * FormatPackedDms. FormatAngle and DisplayAngleToRadians both subtract from a quarter turn to pass
 * between mathematical angle and azimuth, so they must change together.
 */
#include "foundation/Formatting.h"

#include "foundation/FileHelpers.h"
#include "foundation/FoundationServices.h"
#include "foundation/FoundationStrings.h"

#include <cmath>
#include <numbers>

namespace
{
// Packs a non-negative number of degrees, rounded to hundredths of a second.
double PackDegrees(double degrees)
{
    // llround has no defined result for NaN or infinity, so these pass through.
    if (!std::isfinite(degrees))
        return degrees;
    // A degree has 3600 * 100 hundredths of a second. Rounding before the split makes the carry
    // come out right: 12 deg 34' 59.999" becomes 4530000, which splits into 12, 35 and 0 and packs
    // as 12.35.
    const long long centiseconds = std::llround(degrees * 360000.0);
    const long long whole = centiseconds / 360000;
    const long long minutes = (centiseconds / 6000) % 60;
    const long long rest = centiseconds % 6000; // hundredths of seconds within the minute
    return static_cast<double>(whole) + static_cast<double>(minutes) / 100.0 +
           static_cast<double>(rest) / 1000000.0;
}

CString Unit(UINT id)
{
    return FoundationString(id);
}
} // namespace

double MetresToDistanceUnit(double metres, int unit)
{
    // Cases 1 and 6 rest on the US survey foot, 2, 3 and 5 on the international foot; over 1000 km
    // the two feet differ by about 6.6 ft.
    switch (unit)
    {
    case 1:
        return metres * 3.280833333333333;
    case 2:
        return metres * 3.2808398950002067;
    case 3:
        return metres * 0.04970969537879101;
    case 4:
        return metres * 0.001;
    case 5:
        return metres * 0.0006213711922348876;
    case 6:
        return metres * 0.0006213699494949494;
    case 7:
        return metres * 0.0005399568034557236;
    default:
        return metres;
    }
}

double PackRadiansDms(double radians)
{
    if (!std::isfinite(radians))
        return radians;
    double r = std::fmod(radians, 2.0 * std::numbers::pi);
    if (r < 0.0)
        r += 2.0 * std::numbers::pi;
    double packed = PackDegrees(r * 180.0 / std::numbers::pi);
    // Tested after packing, because the rounding can lift an angle just below a full turn to 360.
    if (packed >= 360.0)
        packed -= 360.0;
    return packed;
}

double PackRadiansSignedDms(double radians)
{
    const double degrees = radians * 180.0 / std::numbers::pi;
    return degrees < 0.0 ? -PackDegrees(-degrees) : PackDegrees(degrees);
}

double PackedDmsToRadians(double packed)
{
    if (!std::isfinite(packed))
        return packed;
    const bool negative = packed < 0.0;
    // Hundredths of a second read from the packed digits, rounded so that 12.345678 gives
    // 12 deg 34' 56.78" exactly.
    const double a = std::fabs(packed);
    const double whole = std::floor(a);
    const long long digits = std::llround((a - whole) * 1000000.0); // MMSSss
    // For 12.345678 digits is 345678, giving 34 minutes and 56.78 seconds. Minutes of 60 or more
    // simply add up: 12.75 counts as 12 degrees and 75 minutes, which is 13.25 degrees.
    const double minutes = static_cast<double>(digits / 10000);
    const double seconds = static_cast<double>(digits % 10000) / 100.0;
    const double degrees = whole + minutes / 60.0 + seconds / 3600.0;
    const double radians = degrees * std::numbers::pi / 180.0;
    return negative ? -radians : radians;
}

CString FormatNumber(double value, int decimals, bool noGrouping)
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 40)
        decimals = 40;
    CString text;
    text.Format(L"%.*f", decimals, value);
    // The length includes sign, point and decimals: with 2 decimals, 17 integer digits still fit
    // and 18 switch to exponent form, which is returned without grouping.
    if (text.GetLength() > 20)
    {
        text.Format(L"%.*e", decimals, value);
        return text;
    }
    if (noGrouping)
        return text;
    int point = text.Find(L'.');
    if (point < 0)
        point = text.GetLength();
    // Working from the right keeps the positions still to come valid: 1234567.89 gets commas at 4,
    // then at 1. A minus sign ends the loop, so -123.45 stays as it is.
    for (int i = point - 3; i > 0; i -= 3)
    {
        const wchar_t before = text[i - 1];
        if (before < L'0' || before > L'9')
            break;
        text.Insert(i, L',');
    }
    return text;
}

CString FormatNumberTwoDecimals(double value, bool noGrouping)
{
    return FormatNumber(value, 2, noGrouping);
}

CString FormatDuration(int seconds, bool plain)
{
    CString text;
    if (plain)
    {
        text.Format(L"%d", seconds);
        return text;
    }
    const int hours = seconds / 3600;
    const int minutes = (seconds % 3600) / 60;
    CString part;
    if (hours > 0)
    {
        // The texts 606 to 608 are used as format strings, so each must take exactly one int. Zero
        // minutes are left out even between hours and seconds.
        part.Format(Unit(606).GetString(), hours);
        text += part;
    }
    if (minutes > 0)
    {
        part.Format(Unit(607).GetString(), minutes);
        text += part;
    }
    part.Format(Unit(608).GetString(), seconds % 60);
    text += part;
    return text;
}

int CentimetreDecimals(int unit)
{
    // Enough decimals that one step of the last digit is at most a centimetre: metres and feet
    // 2, chains (20.1 m) 4, kilometres 5, miles and nautical miles 6.
    static const int kDecimals[8] = {2, 2, 2, 4, 5, 6, 6, 6};
    return unit >= 0 && unit <= 7 ? kDecimals[unit] : 2;
}

CString FormatDistance(double metres, int decimals, bool plain)
{
    const int unit = FoundationServices().GetDisplaySettings().nDistanceUnit;
    double v = MetresToDistanceUnit(metres, unit);
    int mark = 0; // 0 normal, 1 small, 2 smaller
    // A plain number carries no unit word, so it stays in the display unit: it is read back in
    // that unit.
    if (!plain && std::fabs(v) < 0.01 && metres != 0.0 && unit >= 0 && unit <= 7)
    {
        // In kilometres, 5 m is 0.005 and becomes 5 in metres; 0.005 m goes through both steps,
        // 0.000005 to 0.005 to 0.5, and is shown in centimetres.
        static const double kSmall[8] = {100.0, 12.0, 12.0, 66.0, 1000.0, 5280.0, 5280.0, 1852.0};
        v *= kSmall[unit];
        mark = 1;
        // Units 0 to 2 have no second step; their third entry in kUnits is 0, not a text id.
        if (unit >= 3 && std::fabs(v) < 0.01 && v != 0.0)
        {
            static const double kSmaller[8] = {1, 1, 1, 12.0, 100.0, 12.0, 12.0, 100.0};
            v *= kSmaller[unit];
            mark = 2;
        }
    }
    CString text = FormatNumber(v, decimals, plain);
    if (plain || unit < 0 || unit > 7)
        return text;
    // Unit texts by distance unit: normal, small, smaller.
    static const UINT kUnits[8][3] = {
        {314, 934, 0},     {315, 933, 0},     {315, 933, 0},     {33451, 315, 933},
        {33450, 314, 934}, {33452, 315, 933}, {33452, 315, 933}, {IDS_UNIT_NAUTICAL_MILES, 314, 934},
    };
    return text + L" " + Unit(kUnits[unit][mark]);
}

CString FormatArea(double squareMetres, int decimals, bool plain)
{
    const int unit = FoundationServices().GetDisplaySettings().nAreaUnit;
    static const double kFactors[6] = {1.0,  10.763867361111108,   0.0001, 0.0002471053816137119,
                                       1e-6, 3.8610215853940566e-7};
    static const UINT kUnits[6] = {633, 634, 648, 647, 645, 646};
    // An unknown unit gives an empty text even when plain, while FormatDistance then returns the
    // bare number.
    if (unit < 0 || unit > 5)
        return CString();
    CString text = FormatNumber(squareMetres * kFactors[unit], decimals, plain);
    if (!plain)
        text += L" " + Unit(kUnits[unit]);
    return text;
}

CString FormatAngle(double angle, int decimals, bool plain)
{
    switch (FoundationServices().GetDisplaySettings().nAngleFormat)
    {
    case 0:
    {
        // Azimuths run clockwise from north, mathematical angles counterclockwise from east: west,
        // pi, gives -90 and then 270.
        double degrees = std::fmod((std::numbers::pi / 2 - angle) * 180.0 / std::numbers::pi, 360.0);
        if (degrees < 0.0)
            degrees += 360.0;
        // A value that rounds to 360 at the shown precision is north: 0.
        if (std::isfinite(degrees) &&
            FormatNumber(degrees, decimals, true) == FormatNumber(360.0, decimals, true))
            degrees = 0.0;
        return FormatNumber(degrees, decimals, plain);
    }
    case 1:
        return FormatAzimuthDms(angle, plain);
    default:
        return L"err";
    }
}

CString FormatPackedDms(double packed, bool compact)
{
    CString t = FormatNumber(packed, 6, compact);
    if (compact || t.Find(L'e') >= 0)
        return t;
    const int point = t.Find(L'.');
    if (point < 0)
        return t + L"\u00B0";
    const CString degrees = t.Left(point) + L"\u00B0";
    // The six decimals are cut by position: 12.345678 gives 34, 56 and 78.
    const CString minutes = t.Mid(point + 1, 2);
    const CString seconds = t.Mid(point + 3, 2);
    const CString fraction = t.Mid(point + 5);
    CString result = degrees;
    if (!minutes.IsEmpty())
        result += minutes + L"'";
    if (!seconds.IsEmpty())
        result += fraction.IsEmpty() ? seconds + L"\"" : seconds;
    if (!fraction.IsEmpty())
        result += L"." + fraction + L"\"";
    return result;
}

CString FormatAzimuthDms(double angle, bool compact)
{
    return FormatPackedDms(PackRadiansDms(std::numbers::pi / 2 - angle), compact);
}

namespace
{
CString FormatCoordinate(double radians, bool compact, UINT positive, UINT negative)
{
    const double signedPacked = PackRadiansSignedDms(radians);
    const double p = compact ? signedPacked : std::fabs(signedPacked);
    CString text = FormatPackedDms(p, compact);
    // A letter replaces the sign: latitude -12.5 degrees packs as -12.30 and takes the negative
    // letter. A negative value rounded to zero is -0.0, which still passes >= 0.0 and takes the
    // positive one.
    if (!compact)
        text += L" " + Unit(signedPacked >= 0.0 ? positive : negative);
    return text;
}
} // namespace

CString FormatLatitude(double radians, bool compact)
{
    return FormatCoordinate(radians, compact, 609, 610);
}

CString FormatLongitude(double radians, bool compact)
{
    // The positive id goes first, and here east is 612 and west 611.
    return FormatCoordinate(radians, compact, 612, 611);
}

double DisplayAngleToRadians(double value)
{
    switch (FoundationServices().GetDisplaySettings().nAngleFormat)
    {
    case 0:
        return std::numbers::pi / 2 - value * 0.017453292519943295;
    case 1:
        return std::numbers::pi / 2 - PackedDmsToRadians(value);
    default:
        return 0.0;
    }
}

void RgbToHls(COLORREF colour, double& hue, double& saturation, double& lightness)
{
    const double r = GetRValue(colour) / 255.0;
    const double g = GetGValue(colour) / 255.0;
    const double b = GetBValue(colour) / 255.0;
    const double mx = std::fmax(r, std::fmax(g, b));
    const double mn = std::fmin(r, std::fmin(g, b));
    lightness = (mx + mn) / 2.0;
    // Greys leave early because d would be 0 and the hue divides by it.
    if (mx == mn)
    {
        hue = saturation = 0.0;
        return;
    }
    const double d = mx - mn;
    saturation = lightness < 0.5 ? d / (mx + mn) : d / (2.0 - mx - mn);
    // Hue is counted in sixths of a turn, around 0 for red, 2 for green and 4 for blue. RGB 255,
    // 0, 128 gives -0.50, then -0.084, and wraps to 0.916.
    if (r == mx)
        hue = (g - b) / d;
    else if (g == mx)
        hue = 2.0 + (b - r) / d;
    else
        hue = 4.0 + (r - g) / d;
    hue /= 6.0;
    if (hue < 0.0)
        hue += 1.0;
}
