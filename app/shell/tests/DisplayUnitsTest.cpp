// The user's display units reach everything the program shows, through the real program: with
// Feet (US) and a projected display the status line, the scale bar's conversion, areas and the
// map tools' typed distances are in feet (the measuring dialogs: DisplayUnitsDialogsTest.cpp).
// Grid positions are PROJ's cs2cs figures for EPSG:4326 to 32633 (48.2 N 16.37 E: E 601799.1458,
// N 5339437.1538); one US survey foot is 1200/3937 m.
#include "ShellTestUtil.h"

#include "shell/CMainSettingsDlg.h"

#include "coordsys/ConvertUnits.h"
#include "foundation/Formatting.h"
#include "gps/CGPSData.h"
#include "gps/GPSMessages.h"
#include "maptools/MapToolsHost.h"

#include <cwchar>
#include <string>
#include <numbers>

namespace
{
constexpr double kSurveyFeetPerMetre = 3937.0 / 1200.0;
} // namespace

// The number after a label in a text ("  N: 17,517,803.40 ft"), separators dropped, and the unit
// that follows it.
double NumberAfter(const CString& text, const wchar_t* label, std::wstring& unit)
{
    const std::wstring s(text.GetString());
    size_t at = s.find(label);
    if (at == std::wstring::npos)
        return -1.0;
    at += std::wcslen(label);
    std::wstring digits;
    while (at < s.size() && (std::iswdigit(s[at]) || s[at] == L',' || s[at] == L'.'))
    {
        if (s[at] != L',')
            digits += s[at];
        ++at;
    }
    while (at < s.size() && s[at] == L' ')
        ++at;
    unit.clear();
    while (at < s.size() && s[at] != L' ')
        unit += s[at++];
    return std::wcstod(digits.c_str(), nullptr);
}

TEST_F(ShellFixture, FeetUsAndAProjectedDisplayReachEveryFormatting)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"units.udf"));
    {
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 33");
    }
    app->m_Units = 1;     // Feet(US)
    app->m_AreaUnits = 1; // Square Feet (US)
    app->m_CoordSys = 1;  // Northing-Easting
    app->m_ShowStatusLine = true;

    auto* fix = new CGPSData;
    fix->Clear();
    fix->m_nQuality = 1;
    fix->m_bNewPosition = true;
    fix->m_dLatitude = 48.2 * std::numbers::pi / 180.0;
    fix->m_dLongitude = 16.37 * std::numbers::pi / 180.0;
    app->GetMainFrame()->SendMessage(WM_GPS_NEW_DATA, reinterpret_cast<WPARAM>(fix), 0);
    View()->BuildStatusText();
    const CString line = View()->GetPositionText();
    std::wstring unit;
    EXPECT_NEAR(NumberAfter(line, L"N: ", unit), 5339437.1538 * kSurveyFeetPerMetre, 0.01)
        << line.GetString();
    EXPECT_EQ(unit, L"ft");
    EXPECT_NEAR(NumberAfter(line, L"E: ", unit), 601799.1458 * kSurveyFeetPerMetre, 0.01) << line.GetString();
    EXPECT_EQ(unit, L"ft");

    // The scale bar's length conversion, and areas.
    EXPECT_NEAR(MetersToDisplayUnits(100.0), 100.0 * kSurveyFeetPerMetre, 1e-9);
    EXPECT_EQ(FormatArea(1000.0, 2, false), CString(L"10,763.87 sq. ft."));

    // The map tools (Create Buffer's width) take typed distances in the display unit.
    CMapToolsHost& tools = MapToolsHost();
    ASSERT_TRUE(tools.displayUnit && tools.displayToMeters);
    EXPECT_EQ(tools.displayUnit(), 1);
    EXPECT_NEAR(tools.displayToMeters(100.0), 100.0 / kSurveyFeetPerMetre, 1e-9);
}
