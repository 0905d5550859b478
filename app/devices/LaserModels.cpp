#include "devices/LaserModels.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <string>

namespace
{
// The type-list names are those the settings page offers; model 6 is not offered.
const LaserModel kModels[] = {
    {0, L"LTI", 0, ParseLti},
    {1, L"LTS", 2, ParseGsi},
    {2, L"Leica Laser Locator", 0, ParseLaserLocator},
    {3, L"LaserCraft", 0, ParseLaserCraft},
    {4, L"Laser Atlanta", 0, ParseLaserAtlanta},
    {5, L"Nikon DTM-A20", 0, ParseNikon},
    {6, L"", 0, ParseSemicolonFields},
    {7, L"MDL", 0, ParseMdl},
    {8, L"Haglof *Tex", 0, ParseHaglof},
};
} // namespace

const LaserModel* FindLaserModel(int model)
{
    for (const LaserModel& entry : kModels)
        if (entry.number == model)
            return &entry;
    return nullptr;
}

namespace laser
{
bool ReadDecimal(const CString& text, double& value, bool allowPoint)
{
    const std::wstring& s = text.Str();
    size_t i = 0;
    std::string number;
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-'))
        number += static_cast<char>(s[i++]);
    bool digits = false;
    for (; i < s.size() && ((s[i] >= L'0' && s[i] <= L'9') || (allowPoint && s[i] == L'.')); ++i)
    {
        digits = digits || s[i] != L'.';
        number += static_cast<char>(s[i]);
    }
    if (!digits)
        return false;
    value = std::strtod(number.c_str(), nullptr);
    return true;
}

bool ReadInteger(const CString& text, long long& value)
{
    const std::wstring& s = text.Str();
    size_t i = 0;
    while (i < s.size() && (s[i] == L' ' || s[i] == L'\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-'))
        negative = s[i++] == L'-';
    long long result = 0;
    bool digits = false;
    for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i)
    {
        digits = true;
        result = result * 10 + (s[i] - L'0');
        if (result > INT_MAX)
            return false;
    }
    if (!digits)
        return false;
    value = negative ? -result : result;
    return true;
}
} // namespace laser
