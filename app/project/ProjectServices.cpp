/*
 * Routes what the project classes need from their surroundings through one process-wide set of
 * hooks. A wrapper with a hook looks it up on every call, so setting or clearing one takes effect
 * at the next call, and an empty hook leads to a built-in fallback. Number and date formatting go
 * straight to the global functions, and display texts come from the tables here, chosen by key.
 */
#include "project/ProjectServices.h"

#include "foundation/Formatting.h"
#include "foundation/TimeHelpers.h"

#include "core/Time.h"

#include <cmath>
#include <cstdio>

namespace
{
// Open succeeds, so a caller sees a working queue that simply has nothing to report.
class CNoPowerEvents : public CProjectPowerSource
{
public:
    bool Open() override { return true; }
    int Poll() override { return PollNothing; }
    void Close() override {}
};

// Indexed by the distance from ErrorFirst, so the order and the count of 13 must match the range
// in ProjectText.
const wchar_t* const kErrorTexts[13] = {L"No Error",
                                        L"Normal EOF",
                                        L"EOF Error",
                                        L"Cannot Read Version",
                                        L"Bad Record Type",
                                        L"Bad Record",
                                        L"Corrupt Record Header",
                                        L"Cannot Open File",
                                        L"Bad UDF Header",
                                        L"Bad UDF Signature",
                                        L"Bad Application Header",
                                        L"Cannot Use Unicode",
                                        L"Unsupported or Bad Attribute Type"};

// Indexed by quality code: code 4 gives "MANUAL", code 10 "Unknown".
const wchar_t* const kQualityTexts[11] = {L"No Signal",      L"GPS",      L"Corrected GPS", L"Calculated",
                                          L"MANUAL",         L"RTK-Code", L"RTK-Fixed",     L"RTK-Float",
                                          L"Post-Processed", L"WAAS",     L"Unknown"};

const wchar_t* BuiltInText(ProjectText key)
{
    // Ranges are resolved by arithmetic on the enum's values. QualityFirst is 16 (13 errors, then
    // 3 kinds), so key 20 gives index 4, "MANUAL".
    const int k = static_cast<int>(key);
    if (k >= static_cast<int>(ProjectText::ErrorFirst) && k <= static_cast<int>(ProjectText::ErrorLast))
        return kErrorTexts[k - static_cast<int>(ProjectText::ErrorFirst)];
    if (k >= static_cast<int>(ProjectText::QualityFirst) && k <= static_cast<int>(ProjectText::QualityLast))
        return kQualityTexts[k - static_cast<int>(ProjectText::QualityFirst)];
    switch (key)
    {
    case ProjectText::KindPoint:
        return L"Point";
    case ProjectText::KindLine:
        return L"Line";
    case ProjectText::KindArea:
        return L"Area";
    case ProjectText::PowerInitFailed:
        return L"Can't initialize power management";
    case ProjectText::WriteErrorCaption:
        return L"Write Error";
    case ProjectText::WriteErrorText:
        return L"Failed to write to the project file; if your project file is on removable storage you may "
               L"need to close and restart ORVA.";
    case ProjectText::DateNull:
        return L"null";
    // Never null, so Text can build a string from any key.
    default:
        return L"";
    }
}

} // namespace

ProjectServices& GetProjectServices()
{
    // Built on the first call, so it is ready even for code that runs during static
    // initialization.
    static ProjectServices services;
    return services;
}

namespace ProjectHooks
{
std::unique_ptr<CProjectPowerSource> MakePowerNotify()
{
    auto& s = GetProjectServices();
    if (s.makePowerNotify)
        return s.makePowerNotify();
    return std::make_unique<CNoPowerEvents>();
}

void Sleep(DWORD milliseconds)
{
    auto& s = GetProjectServices();
    if (s.sleep)
        s.sleep(milliseconds);
    else
        ::Sleep(milliseconds);
}

void ShowMessageBox(const CString& caption, const CString& text, UINT type)
{
    auto& s = GetProjectServices();
    if (s.messageBox)
        s.messageBox(caption, text, type);
}

void WaitCursor(bool on)
{
    auto& s = GetProjectServices();
    if (s.waitCursor)
        s.waitCursor(on);
}

bool LatLonToGrid(double lat, double lon, double height, double& x, double& y, double& z)
{
    auto& s = GetProjectServices();
    if (s.latLonToGrid)
        return s.latLonToGrid(lat, lon, height, x, y, z);
    // Longitude becomes x and latitude y, both still in radians: lat 0.8, lon -1.3 gives x -1.3, y
    // 0.8.
    x = lon;
    y = lat;
    z = height;
    return true;
}

CString FormatNumber(double value, int decimals, bool noGrouping)
{
    // The leading :: is needed: without it the call would find this function itself and recurse
    // without end.
    return ::FormatNumber(value, decimals, noGrouping);
}

CString FormatDateValue(double dateValue)
{
    return ::FormatDateValue(dateValue);
}

bool GpsStatusText(int code, CString& text)
{
    auto& s = GetProjectServices();
    // With no hook set the result is false and text is left untouched.
    return s.gpsStatusText && s.gpsStatusText(code, text);
}

CString Text(ProjectText key)
{
    return CString(BuiltInText(key));
}
} // namespace ProjectHooks
