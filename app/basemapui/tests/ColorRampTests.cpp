// The colour ramp: its default, the interpolation of the ten colours, copying with and without
// the fixed flag, and the ten bars it paints.
#include "basemapui/CColorRamp.h"

#include "ui/Gdi.h"

#include <gtest/gtest.h>

namespace
{
// Black through 0x808080 to white in ten steps, each channel 2 x ((0.5 - t) x a + t x b) with
// t = i / 9 (u = t - 0.5 on the upper half), truncated: 0, 256/9, 512/9, 768/9, 1024/9,
// 1279/9, 256/3 + 85, 3574/18, 4082/18, 255.
constexpr COLORREF kGreyRamp[10] = {0x000000, 0x1C1C1C, 0x383838, 0x555555, 0x717171,
                                    0x8E8E8E, 0xAAAAAA, 0xC6C6C6, 0xE2E2E2, 0xFFFFFF};

TEST(ColorRamp, DefaultIsFixedBlackGreyWhite)
{
    CColorRamp ramp;
    EXPECT_EQ(ramp.m_crStart, 0x000000u);
    EXPECT_EQ(ramp.m_crMiddle, 0x808080u);
    EXPECT_EQ(ramp.m_crEnd, 0xFFFFFFu);
    EXPECT_TRUE(ramp.m_bFixed);
    ramp.Update(); // fixed: nothing is computed
    for (COLORREF c : ramp.m_crColors)
        EXPECT_EQ(c, 0u);
}

TEST(ColorRamp, SetComputesTenColours)
{
    CColorRamp ramp;
    ramp.Set(0x000000, 0x808080, 0xFFFFFF);
    EXPECT_FALSE(ramp.m_bFixed);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ramp.m_crColors[i], kGreyRamp[i]) << i;

    // Channels apart: red from 0 to 0xFF, green and blue fall from 0xFF and 0x90 through the
    // middle. i = 1 (t = 1/9): red 2 x (1/9) x 0x40 = 14.2, green 2 x (7/18 x 255 + 1/9 x 0x20)
    // = 205.4, blue 2 x (7/18 x 0x90 + 1/9 x 0x10) = 115.5. i = 7 (u = 5/18): each channel
    // (8 x middle + 10 x end) / 18: red (512 + 2550) / 18 = 170.1, green 256 / 18 = 14.2,
    // blue 128 / 18 = 7.1.
    ramp.Set(RGB(0, 0xFF, 0x90), RGB(0x40, 0x20, 0x10), RGB(0xFF, 0, 0));
    EXPECT_EQ(ramp.m_crColors[0], RGB(0, 0xFF, 0x90));
    EXPECT_EQ(ramp.m_crColors[1], RGB(14, 205, 115));
    EXPECT_EQ(ramp.m_crColors[7], RGB(170, 14, 7));
    EXPECT_EQ(ramp.m_crColors[9], RGB(0xFF, 0, 0));
}

TEST(ColorRamp, InterpolationForShortRamps)
{
    const COLORREF s = RGB(10, 20, 31), m = RGB(101, 0, 200), e = RGB(0, 255, 1);
    struct Case
    {
        int n;
        COLORREF expected[5];
    } cases[] = {
        {1, {s}},
        {2, {s, e}},
        {3, {s, m, e}},
        // Means of neighbours, truncated: (10+101)/2, (20+0)/2, (31+200)/2 and (101+0)/2,
        // (0+255)/2, (200+1)/2.
        {5, {s, RGB(55, 10, 115), m, RGB(50, 127, 100), e}},
    };
    for (const Case& c : cases)
    {
        COLORREF out[6] = {1, 1, 1, 1, 1, 1};
        InterpolateColorRamp(out, c.n, s, m, e);
        for (int i = 0; i < c.n; ++i)
            EXPECT_EQ(out[i], c.expected[i]) << "n " << c.n << " i " << i;
        EXPECT_EQ(out[c.n], 1u) << "n " << c.n << " wrote past its end";
    }
    COLORREF untouched = 7;
    InterpolateColorRamp(&untouched, 0, s, m, e);
    EXPECT_EQ(untouched, 7u);
}

TEST(ColorRamp, CopyHonoursFixed)
{
    CColorRamp computed;
    computed.Set(0x000000, 0x808080, 0xFFFFFF);

    // From a ramp that is not fixed: the colours are computed afresh.
    CColorRamp target;
    target.Copy(computed);
    EXPECT_FALSE(target.m_bFixed);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(target.m_crColors[i], kGreyRamp[i]) << i;

    // From a fixed ramp: three colours and the flag taken, the ten colours left as they were.
    CColorRamp fixed;
    fixed.m_crStart = 0x0000FF;
    fixed.m_crMiddle = 0x00FF00;
    fixed.m_crEnd = 0xFF0000;
    target.Copy(fixed);
    EXPECT_TRUE(target.m_bFixed);
    EXPECT_EQ(target.m_crStart, 0x0000FFu);
    EXPECT_EQ(target.m_crMiddle, 0x00FF00u);
    EXPECT_EQ(target.m_crEnd, 0xFF0000u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(target.m_crColors[i], kGreyRamp[i]) << i;

    // The copy constructor goes through Copy.
    CColorRamp copied(computed);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(copied.m_crColors[i], kGreyRamp[i]) << i;
    CColorRamp copiedFixed(fixed);
    EXPECT_TRUE(copiedFixed.m_bFixed);
    EXPECT_EQ(copiedFixed.m_crColors[5], 0u);
}

TEST(ColorRamp, DrawPaintsTenBarsInTheDeflatedRectangle)
{
    constexpr int kW = 52, kH = 14;
    constexpr COLORREF kBack = RGB(1, 2, 3);
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(kW, kH, 1, 32, nullptr));
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, kW, kH, kBack);

    CColorRamp ramp;
    ramp.Set(0x000000, 0x808080, 0xFFFFFF);
    // (3, 2, 50, 12) deflated: (5, 3, 48, 11), width 43, bars of 4: x 5 .. 44, rows 3 .. 10.
    ramp.Draw(&dc, RECT{3, 2, 50, 12});
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
        {
            COLORREF expected = kBack;
            if (y >= 3 && y < 11 && x >= 5 && x < 45)
                expected = kGreyRamp[(x - 5) / 4];
            ASSERT_EQ(dc.GetPixel(x, y), expected) << "x " << x << " y " << y;
        }
    dc.SelectObject(old);
}
} // namespace
