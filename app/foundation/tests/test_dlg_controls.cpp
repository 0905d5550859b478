// Custom statics: captions relabelled by the display settings on hint 11, bold labels that share
// the first label's font in bold, and the framed icon static that centres its icon.
#include "DlgTestUtil.h"

#include "foundation/CBroadcastListener.h"
#include "foundation/CustomControls.h"
#include "foundation/tests/TestFoundationServices.h"
#include "res/OrvaResources.h"

#include <gtest/gtest.h>

namespace
{
// Stands in for the foundation services while a caption test runs. It overrides one getter and
// inherits the rest, so the captions read whatever the test last wrote into the public settings.
class CSettingsOnly : public CTestFoundationServices
{
public:
    CDisplaySettings settings;
    CDisplaySettings GetDisplaySettings() override { return settings; }
};

// Creates a child static with the given id on a host that must already have a window. The x
// position comes from the id, so 1001 lands at 2 and 1004 at 8. These statics overlap, which does
// no harm because the tests using them check only texts and fonts.
HWND MakeStatic(CWnd& host, int id, const wchar_t* text)
{
    // The static class has to be registered before a window can be created from its name.
    AfxRegisterControlClasses();
    // For a child window the menu argument carries the control id. The id is widened to pointer
    // size before the cast to a handle.
    return CreateWindowEx(0, WC_STATIC, text, WS_CHILD | WS_VISIBLE, 0, id * 2 - 2000, 80, 14, host.m_hWnd,
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
}

// Attaches four caption controls to plain statics, then changes the settings and broadcasts,
// comparing all four texts after each round.
TEST(CustomControls, CaptionsFollowTheDisplaySettingsOnHintEleven)
{
    TestMainWindow();
    CSettingsOnly services;
    // The services object lives on this function's stack, so the defaults have to be put back
    // before the function returns.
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
    // No broadcast has been sent yet. The placeholder letters must already have given way to
    // captions for the default settings, so attaching a control is enough to label it.
    EXPECT_EQ(CTestDriver::GetText(&host, 1001), CString(L"Long:"));
    EXPECT_EQ(CTestDriver::GetText(&host, 1002), CString(L"Lat:"));
    EXPECT_EQ(CTestDriver::GetText(&host, 1003), CString(L" m"));
    EXPECT_EQ(CTestDriver::GetText(&host, 1004), CString(L"deg"));

    // The rows run in order and each starts from the texts the one before left. The last row
    // depends on this: its mode 5, unit 9 and angle format 4 are unknown, so it expects the Long:,
    // Lat:, NM and deg of the row above. Units 1 and 2 share the text ft.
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
        // The settings are written first, because the broadcast passes only the hint and a zero
        // and the captions have to fetch the new values themselves.
        BroadcastUpdate(11, 0);
        CTestDriver::DispatchPending();
        EXPECT_EQ(CTestDriver::GetText(&host, 1001), CString(c.east));
        EXPECT_EQ(CTestDriver::GetText(&host, 1002), CString(c.north));
        EXPECT_EQ(CTestDriver::GetText(&host, 1003), CString(c.unitText));
        EXPECT_EQ(CTestDriver::GetText(&host, 1004), CString(c.angleText));
    }
    // Other hints change nothing.
    services.settings.nCoordinateMode = 1;
    // The mode is now 1, which would read East: after hint 11. The text staying Long: shows that
    // hint 12 was ignored.
    BroadcastUpdate(12, 0);
    CTestDriver::DispatchPending();
    EXPECT_EQ(CTestDriver::GetText(&host, 1001), CString(L"Long:"));
    // The controls are detached while their windows still exist, since destroying the host
    // destroys its child statics as well.
    for (CWnd* w : std::initializer_list<CWnd*>{&east, &north, &unit, &angle})
        w->UnsubclassWindow();
    host.DestroyWindow();
    SetFoundationServices(&TestFoundationDefaults());
}

// Gives two labels fonts of different heights and attaches them in turn. The second must lose its
// own height of -20 and take the shared one.
TEST(CustomControls, BoldLabelsShareTheFirstLabelsFontInBold)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"Host", WS_POPUP | WS_VISIBLE, 0, 0, 240, 120, nullptr, nullptr));
    CFont small, large;
    small.CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    large.CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    MakeStatic(host, 1011, L"Path");
    MakeStatic(host, 1012, L"Other");
    // Both fonts are set before the labels are attached, so that the first label has a font from
    // which the shared pair can be made.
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
    // The height is compared with the shared normal font and not with -11, so the check also holds
    // if the shared fonts already existed when this test began.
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
// Paints the same icon in areas of three sizes and reads single pixels back from the host, so
// every coordinate below is relative to the host.
TEST(CustomControls, IconStaticFramesItsAreaAndCentresTheIcon)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"Host", WS_POPUP | WS_VISIBLE, 0, 0, 240, 120, nullptr, nullptr));
    AfxRegisterControlClasses();
    // A green icon with a red first pixel, so that its place and orientation show.
    const char* const rows[16] = {
        "rggggggggggggggg", "gggggggggggggggg", "gggggggggggggggg", "gggggggggggggggg",
        "gggggggggggggggg", "gggggggggggggggg", "gggggggggggggggg", "gggggggggggggggg",
        "gggggggggggggggg", "gggggggggggggggg", "gggggggggggggggg", "gggggggggggggggg",
        "gggggggggggggggg", "gggggggggggggggg", "gggggggggggggggg", "ggggggggggggggg."};
    // Each character is one pixel: r is the red corner at the top left, g is green, and the dot at
    // the bottom right is transparent.
    HICON icon = OrvaMakeIcon(rows);
    ASSERT_NE(icon, nullptr);
    const COLORREF red = RGB(200, 0, 0), green = RGB(0, 140, 0), black = RGB(0, 0, 0);
    const COLORREF face = GetSysColor(COLOR_STATIC);
    // With a 16 pixel icon, 40 x 30 leaves 24 x 14 spare and puts the icon 12 right and 7 down. 21
    // x 19 leaves an odd 5 x 3, which rounds down to 2 and 1. 16 x 16 leaves nothing, so the icon
    // covers the frame.
    const struct
    {
        int width, height;
    } sizes[] = {{40, 30}, {16, 16}, {21, 19}};
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        const int left = 20, top = 10;
        ASSERT_NE(CreateWindowEx(0, WC_STATIC, L"", WS_CHILD | WS_VISIBLE, left, top, size.width, size.height,
                                 host.m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1020)), nullptr,
                                 nullptr),
                  nullptr);
        CIconStatic picture;
        ASSERT_TRUE(picture.SubclassDlgItem(1020, &host));
        picture.SetIcon(icon);
        // Painting is forced now, so the pixel reads below see the finished picture.
        picture.UpdateWindow();
        // The icon's first pixel sits at half the spare room (integer division) inside the area.
        const int x = left + (size.width - 16) / 2, y = top + (size.height - 16) / 2;
        EXPECT_EQ(CTestDriver::GetPixel(&host, {x, y}), red);
        EXPECT_EQ(CTestDriver::GetPixel(&host, {x + 1, y + 1}), green);
        EXPECT_EQ(CTestDriver::GetPixel(&host, {x + 14, y + 15}), green);
        // At 16 x 16 the icon's own pixels lie over the frame, so the frame can be seen only
        // through the transparent corner, which is why the last pixel check expects black for that
        // size.
        if (size.width > 16)
        {
            // Around the icon: the black frame of the area and the static colour inside it.
            EXPECT_EQ(CTestDriver::GetPixel(&host, {left, top}), black);
            EXPECT_EQ(CTestDriver::GetPixel(&host, {left + size.width - 1, top + size.height - 1}), black);
            EXPECT_EQ(CTestDriver::GetPixel(&host, {x - 1, y + 1}), face);
            EXPECT_EQ(CTestDriver::GetPixel(&host, {x + 16, y + 1}), face);
        }
        // The transparent corner of the icon shows the area's own colour.
        EXPECT_EQ(CTestDriver::GetPixel(&host, {x + 15, y + 15}), size.width > 16 ? face : black);
        // The window goes before the next round, because each size reuses id 1020 and the lookup
        // by id must find the new static.
        picture.DestroyWindow();
    }
    // The icon is shared by all three controls, so it is released only after the last of them is
    // gone.
    DestroyIcon(icon);
    host.DestroyWindow();
}
} // namespace
