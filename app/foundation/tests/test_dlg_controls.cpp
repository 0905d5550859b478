// Custom statics: captions relabelled by the display settings on hint 11, and bold labels that
// share the first label's font in bold.
#include "DlgTestUtil.h"

#include "foundation/CBroadcastListener.h"
#include "foundation/CustomControls.h"
#include "foundation/tests/TestFoundationServices.h"

#include <gtest/gtest.h>

namespace
{
class CSettingsOnly : public CTestFoundationServices
{
public:
    CDisplaySettings settings;
    CDisplaySettings GetDisplaySettings() override { return settings; }
};

HWND MakeStatic(CWnd& host, int id, const wchar_t* text)
{
    AfxRegisterControlClasses();
    return CreateWindowEx(0, WC_STATIC, text, WS_CHILD | WS_VISIBLE, 0, id * 2 - 2000, 80, 14, host.m_hWnd,
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
}

TEST(CustomControls, CaptionsFollowTheDisplaySettingsOnHintEleven)
{
    TestMainWindow();
    CSettingsOnly services;
    SetFoundationServices(&services);
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"Host", WS_POPUP | WS_VISIBLE, 0, 0, 240, 120, nullptr, nullptr));
    CEastingCaption east;
    CNorthingCaption north;
    CDistanceUnitCaption unit;
    CAngleUnitCaption angle;
    MakeStatic(host, 1001, L"E");
    MakeStatic(host, 1002, L"N");
    MakeStatic(host, 1003, L"U");
    MakeStatic(host, 1004, L"A");
    ASSERT_TRUE(east.SubclassDlgItem(1001, &host));
    ASSERT_TRUE(north.SubclassDlgItem(1002, &host));
    ASSERT_TRUE(unit.SubclassDlgItem(1003, &host));
    ASSERT_TRUE(angle.SubclassDlgItem(1004, &host));
    CTestDriver::DispatchPending();
    EXPECT_EQ(CTestDriver::GetText(&host, 1001), CString(L"Long:"));
    EXPECT_EQ(CTestDriver::GetText(&host, 1002), CString(L"Lat:"));
    EXPECT_EQ(CTestDriver::GetText(&host, 1003), CString(L" m"));
    EXPECT_EQ(CTestDriver::GetText(&host, 1004), CString(L"deg"));

    struct Case
    {
        int mode, unit, angle;
        const wchar_t *east, *north, *unitText, *angleText;
    } cases[] = {
        {1, 2, 1, L"East:", L"North:", L"ft", L"dms"},
        {1, 1, 1, L"East:", L"North:", L"ft", L"dms"},
        {0, 3, 0, L"Long:", L"Lat:", L"Chains", L"deg"},
        {0, 4, 0, L"Long:", L"Lat:", L"Km", L"deg"},
        {0, 6, 0, L"Long:", L"Lat:", L"Miles", L"deg"},
        {0, 7, 0, L"Long:", L"Lat:", L"NM", L"deg"}, // nautical miles are not statute miles
        {5, 9, 4, L"Long:", L"Lat:", L"NM", L"deg"}, // unknown values keep the text
    };
    for (const Case& c : cases)
    {
        services.settings.nCoordinateMode = c.mode;
        services.settings.nDistanceUnit = c.unit;
        services.settings.nAngleFormat = c.angle;
        BroadcastUpdate(11, 0);
        CTestDriver::DispatchPending();
        EXPECT_EQ(CTestDriver::GetText(&host, 1001), CString(c.east));
        EXPECT_EQ(CTestDriver::GetText(&host, 1002), CString(c.north));
        EXPECT_EQ(CTestDriver::GetText(&host, 1003), CString(c.unitText));
        EXPECT_EQ(CTestDriver::GetText(&host, 1004), CString(c.angleText));
    }
    // Other hints change nothing.
    services.settings.nCoordinateMode = 1;
    BroadcastUpdate(12, 0);
    CTestDriver::DispatchPending();
    EXPECT_EQ(CTestDriver::GetText(&host, 1001), CString(L"Long:"));
    for (CWnd* w : std::initializer_list<CWnd*>{&east, &north, &unit, &angle})
        w->UnsubclassWindow();
    host.DestroyWindow();
    SetFoundationServices(&TestFoundationDefaults());
}

TEST(CustomControls, BoldLabelsShareTheFirstLabelsFontInBold)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"Host", WS_POPUP | WS_VISIBLE, 0, 0, 240, 120, nullptr, nullptr));
    CFont small, large;
    small.CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    large.CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    MakeStatic(host, 1011, L"Path");
    MakeStatic(host, 1012, L"Other");
    host.GetDlgItem(1011)->SetFont(&small);
    host.GetDlgItem(1012)->SetFont(&large);
    CBoldLabel first, second;
    ASSERT_TRUE(first.SubclassDlgItem(1011, &host));
    ASSERT_TRUE(second.SubclassDlgItem(1012, &host));
    LOGFONT lf{};
    ASSERT_TRUE(second.GetFont()->GetLogFont(&lf));
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    // The shared fonts are made once, from the first label's font.
    LOGFONT normal{};
    SharedNormalFont().GetLogFont(&normal);
    EXPECT_EQ(lf.lfHeight, normal.lfHeight);
    EXPECT_NE(lf.lfHeight, -20);
    second.SetBold(false);
    second.GetFont()->GetLogFont(&lf);
    EXPECT_NE(lf.lfWeight, FW_BOLD);
    first.UnsubclassWindow();
    second.UnsubclassWindow();
    host.DestroyWindow();
}
} // namespace
