#include "devices/LaserModels.h"

#include "devices/LaserFields.h"

#include "foundation/CTokenizer.h"

#include "core/CodePage.h"
#include "core/ShortDecimal.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <string>

namespace
{
const LaserModel kModels[] = {
    {0, 0, ParseLti},
    {1, 2, ParseGsi},
    {2, 0, ParseLaserLocator},
    {3, 0, ParseLaserCraft},
    {4, 0, ParseLaserAtlanta},
    {5, 0, ParseNikon},
    {6, 0, ParseSemicolonFields},
    {7, 0, ParseMdl},
    {8, 0, ParseHaglof},
};

bool IsDigitChar(char c)
{
    return c >= '0' && c <= '9';
}

// A wide, 0-terminated copy of received bytes for the general conversions (as the port's text
// reads would have made it), on the stack for any field an instrument sends.
class CWideCopy
{
public:
    explicit CWideCopy(std::string_view bytes)
    {
        wchar_t* out = m_buffer;
        if (bytes.size() >= sizeof m_buffer / sizeof m_buffer[0])
        {
            m_long.resize(bytes.size() + 1);
            out = m_long.data();
        }
        for (size_t i = 0; i < bytes.size(); ++i)
            out[i] = CodePage::AnsiToWide(static_cast<unsigned char>(bytes[i]));
        out[bytes.size()] = L'\0';
        m_text = out;
    }
    const wchar_t* c_str() const { return m_text; }

private:
    wchar_t m_buffer[64];
    std::wstring m_long;
    const wchar_t* m_text = m_buffer;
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
bool ReadLongDecimal(const char* s, size_t n, double& value, bool allowPoint)
{
    // The number is the run of sign, digits and points, read as the general conversion reads it
    // (up to its second point).
    size_t i = n > 0 && (s[0] == '+' || s[0] == '-') ? 1 : 0;
    bool digits = false;
    for (; i < n; ++i)
    {
        if (IsDigitChar(s[i]))
            digits = true;
        else if (!allowPoint || s[i] != '.')
            break;
    }
    if (!digits)
        return false;
    GeneralFieldDouble(std::string_view(s, i), value);
    return true;
}

bool GeneralFieldDouble(std::string_view field, double& value)
{
    const CWideCopy copy(field);
    wchar_t* stop = nullptr;
    value = OrvaWcstod(copy.c_str(), &stop);
    return !(std::fabs(value) == HUGE_VAL || (value == 0.0 && stop == copy.c_str()));
}

bool GeneralFieldInt(std::string_view field, int& value)
{
    const CWideCopy copy(field);
    size_t used = 0;
    const std::int32_t v = Wcstol32(copy.c_str(), used);
    if (v == INT32_MAX || v == INT32_MIN || (v == 0 && used == 0))
        return false;
    value = v;
    return true;
}
} // namespace laser
