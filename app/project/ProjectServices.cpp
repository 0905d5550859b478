#include "project/ProjectServices.h"

#include "core/Time.h"

#include <cmath>
#include <cstdio>

namespace
{
class CNoPowerEvents : public CProjectPowerSource
{
public:
    bool Open() override { return true; }
    int Poll() override { return PollNothing; }
    void Close() override {}
};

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

const wchar_t* const kQualityTexts[11] = {L"No Signal",      L"GPS",      L"Corrected GPS", L"Calculated",
                                          L"MANUAL",         L"RTK-Code", L"RTK-Fixed",     L"RTK-Float",
                                          L"Post-Processed", L"WAAS",     L"Unknown"};

const wchar_t* BuiltInText(ProjectText key)
{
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
    default:
        return L"";
    }
}

CString DefaultFormatNumber(double value, int decimals, bool noGrouping)
{
    if (decimals < 0)
        decimals = 0;
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string text = buf;
    bool exponent = false;
    if (text.size() > 20)
    {
        std::snprintf(buf, sizeof buf, "%.*e", decimals, value);
        text = buf;
        exponent = true;
    }
    if (!exponent && !noGrouping)
    {
        size_t end = text.find('.');
        if (end == std::string::npos)
            end = text.size();
        size_t begin = 0;
        while (begin < end && (text[begin] < '0' || text[begin] > '9'))
            ++begin; // a sign or blank stays in front of the digits
        for (size_t i = end; i > begin + 3; i -= 3)
            text.insert(i - 3, 1, ',');
    }
    return CString(text.c_str());
}

// The automation date (days since 30 December 1899) as month, day and year.
CString DefaultFormatDateValue(double dateValue)
{
    if (dateValue == 0.0)
        return ProjectHooks::Text(ProjectText::DateNull);
    // Days from 1 January 1970 to the date; the proleptic Gregorian calendar.
    const long long days = static_cast<long long>(std::floor(dateValue)) - 25569;
    // Civil date from days since the epoch.
    long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = yoe + era * 400;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
    CString text;
    text.Format(L"%02d/%02d/%4d", static_cast<int>(m), static_cast<int>(d), static_cast<int>(y));
    return text;
}
} // namespace

ProjectServices& GetProjectServices()
{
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
    x = lon;
    y = lat;
    z = height;
    return true;
}

CString FormatNumber(double value, int decimals, bool noGrouping)
{
    auto& s = GetProjectServices();
    if (s.formatNumber)
        return s.formatNumber(value, decimals, noGrouping);
    return DefaultFormatNumber(value, decimals, noGrouping);
}

CString FormatDateValue(double dateValue)
{
    auto& s = GetProjectServices();
    if (s.formatDateValue)
        return s.formatDateValue(dateValue);
    return DefaultFormatDateValue(dateValue);
}

bool GpsStatusText(int code, CString& text)
{
    auto& s = GetProjectServices();
    return s.gpsStatusText && s.gpsStatusText(code, text);
}

CString Text(ProjectText key)
{
    auto& s = GetProjectServices();
    CString text;
    if (s.loadText && s.loadText(key, text))
        return text;
    return CString(BuiltInText(key));
}
} // namespace ProjectHooks
