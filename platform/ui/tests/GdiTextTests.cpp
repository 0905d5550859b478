// Fonts and text: logical font heights, extents, alignment of the text cell, rotated text, and
// DrawText's formats. In OPAQUE mode the whole text cell (extent width x font height) is filled
// with the background colour, so the painted area shows exactly where the layer put the cell;
// glyph shapes themselves are left to the font and only checked to lie inside it.
#include "GdiTestUtil.h"

#include <cstring>

namespace
{

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);

LOGFONT Font(LONG height, LONG escapement = 0, LONG weight = FW_NORMAL)
{
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfEscapement = escapement;
    lf.lfWeight = weight;
    std::wcscpy(lf.lfFaceName, L"Tahoma");
    return lf;
}

TEST(GdiFonts, HeightsGiveCharacterOrCellHeight)
{
    Canvas cv(10, 10);
    for (LONG n : {8, 11, 12, 16, 20, 31})
    {
        CFont em, cell;
        LOGFONT lf = Font(-n);
        em.CreateFontIndirect(&lf);
        lf.lfHeight = n;
        cell.CreateFontIndirect(&lf);
        TEXTMETRIC tm{};
        CFont* old = cv.dc.SelectObject(&em);
        ASSERT_TRUE(cv.dc.GetTextMetrics(&tm));
        // A negative height is the character height: the cell less its internal leading.
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, n) << n;
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight) << n;
        EXPECT_GT(tm.tmAveCharWidth, 0);
        EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
        cv.dc.SelectObject(&cell);
        ASSERT_TRUE(cv.dc.GetTextMetrics(&tm));
        EXPECT_EQ(tm.tmHeight, n) << n; // a positive height is the cell height
        cv.dc.SelectObject(old);
    }
}

TEST(GdiFonts, ExtentsAddUpAndBoldIsWider)
{
    Canvas cv(10, 10);
    CFont normal, bold;
    LOGFONT lf = Font(-12);
    normal.CreateFontIndirect(&lf);
    lf.lfWeight = FW_BOLD;
    bold.CreateFontIndirect(&lf);
    CFont* old = cv.dc.SelectObject(&normal);
    TEXTMETRIC tm{};
    cv.dc.GetTextMetrics(&tm);
    const CSize a = cv.dc.GetTextExtent(L"Map", 3), b = cv.dc.GetTextExtent(L"Layer", 5);
    const CSize ab = cv.dc.GetTextExtent(L"MapLayer", 8);
    EXPECT_EQ(ab.cx, a.cx + b.cx);
    EXPECT_EQ(ab.cy, tm.tmHeight);
    EXPECT_EQ(cv.dc.GetTextExtent(L"", 0), CSize(0, tm.tmHeight));
    int fit = 0, dx[4] = {};
    const int w = cv.dc.GetTextExtent(L"m", 1).cx;
    ASSERT_TRUE(cv.dc.GetTextExtentExPoint(L"mmmm", 4, w * 2 + w / 2, &fit, dx, nullptr));
    EXPECT_EQ(fit, 2);
    EXPECT_EQ(dx[3], 4 * w);
    cv.dc.SelectObject(&bold);
    EXPECT_GT(cv.dc.GetTextExtent(L"MapLayer", 8).cx, ab.cx);
    cv.dc.GetTextMetrics(&tm);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    cv.dc.SelectObject(old);
}

// The cell a TextOut fills in OPAQUE mode, found as the box of painted pixels.
CRect CellOf(Canvas& cv, int x, int y, UINT align, LONG escapement, LPCTSTR text, CSize* extent = nullptr)
{
    cv.Clear(kWhite);
    CFont font;
    LOGFONT lf = Font(-16, escapement);
    font.CreateFontIndirect(&lf);
    CFont* old = cv.dc.SelectObject(&font);
    cv.dc.SetBkMode(OPAQUE);
    cv.dc.SetBkColor(kRed);
    cv.dc.SetTextAlign(align);
    cv.dc.TextOut(x, y, text, static_cast<int>(std::wcslen(text)));
    if (extent)
        *extent = cv.dc.GetTextExtent(text, static_cast<int>(std::wcslen(text)));
    cv.dc.SelectObject(old);
    return cv.InkBox();
}

TEST(GdiText, AlignmentPlacesTheCellAroundTheReferencePoint)
{
    Canvas cv(200, 100);
    CFont font;
    LOGFONT lf = Font(-16);
    font.CreateFontIndirect(&lf);
    CFont* old = cv.dc.SelectObject(&font);
    TEXTMETRIC tm{};
    cv.dc.GetTextMetrics(&tm);
    const CSize e = cv.dc.GetTextExtent(L"Quay 12", 7);
    cv.dc.SelectObject(old);
    const int h = tm.tmHeight, a = tm.tmAscent, w = e.cx;
    const struct
    {
        UINT align;
        CRect cell;
    } cases[] = {
        {TA_LEFT | TA_TOP, CRect(100, 40, 100 + w, 40 + h)},
        {TA_RIGHT | TA_TOP, CRect(100 - w, 40, 100, 40 + h)},
        {TA_CENTER | TA_TOP, CRect(100 - w / 2, 40, 100 - w / 2 + w, 40 + h)},
        {TA_LEFT | TA_BOTTOM, CRect(100, 40 - h, 100 + w, 40)},
        {TA_LEFT | TA_BASELINE, CRect(100, 40 - a, 100 + w, 40 - a + h)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CellOf(cv, 100, 40, c.align, 0, L"Quay 12"), c.cell) << c.align;
}

TEST(GdiText, RotatedTextLiesInItsTurnedCell)
{
    Canvas cv(160, 160);
    const int x = 80, y = 80;
    CSize e;
    CellOf(cv, x, y, TA_LEFT | TA_TOP, 0, L"North", &e);
    TEXTMETRIC tm{};
    {
        CFont font;
        LOGFONT lf = Font(-16);
        font.CreateFontIndirect(&lf);
        CFont* old = cv.dc.SelectObject(&font);
        cv.dc.GetTextMetrics(&tm);
        cv.dc.SelectObject(old);
    }
    const int w = e.cx, h = tm.tmHeight;
    // The cell turns counter-clockwise about the reference point (its top-left corner): at 90
    // degrees the text runs upward and its cell lies right of the point, at 180 degrees it is
    // upside down left of and above the point, at 270 degrees it runs downward left of it.
    const struct
    {
        LONG escapement;
        CRect cell;
    } cases[] = {
        {0, CRect(x, y, x + w, y + h)},
        {900, CRect(x, y - w, x + h, y)},
        {1800, CRect(x - w, y - h, x, y)},
        {2700, CRect(x - h, y, x, y + w)},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(CellOf(cv, x, y, TA_LEFT | TA_TOP, c.escapement, L"North"), c.cell) << c.escapement;
        // Transparent: the glyphs alone, inside the cell and running along it.
        cv.Clear(kWhite);
        CFont font;
        LOGFONT lf = Font(-16, c.escapement);
        font.CreateFontIndirect(&lf);
        CFont* old = cv.dc.SelectObject(&font);
        cv.dc.SetBkMode(TRANSPARENT);
        cv.dc.SetTextAlign(TA_LEFT | TA_TOP);
        cv.dc.TextOut(x, y, L"North", 5);
        cv.dc.SelectObject(old);
        const CRect ink = cv.InkBox();
        EXPECT_FALSE(ink.IsRectEmpty());
        CRect common;
        common.IntersectRect(&ink, &c.cell);
        EXPECT_EQ(common, ink) << "escapement " << c.escapement;
        const bool upright = c.escapement == 0 || c.escapement == 1800;
        EXPECT_EQ(ink.Width() > ink.Height(), upright) << c.escapement;
    }
}

TEST(GdiText, DrawTextMeasuresAndAlignsSingleLines)
{
    Canvas cv(120, 50);
    CFont font;
    LOGFONT lf = Font(-13);
    font.CreateFontIndirect(&lf);
    cv.dc.SelectObject(&font);
    TEXTMETRIC tm{};
    cv.dc.GetTextMetrics(&tm);
    const int h = tm.tmHeight;
    const int w = cv.dc.GetTextExtent(L"Menu", 4).cx;
    CRect calc(10, 5, 10, 5);
    EXPECT_EQ(cv.dc.DrawText(L"&Menu", -1, &calc, DT_CALCRECT | DT_SINGLELINE), h);
    EXPECT_EQ(calc, CRect(10, 5, 10 + w, 5 + h)); // the prefix character takes no room
    calc = CRect(10, 5, 10, 5);
    cv.dc.DrawText(L"&Menu", -1, &calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(calc.Width(), cv.dc.GetTextExtent(L"&Menu", 5).cx);

    cv.dc.SetBkColor(kRed);
    const CRect box(0, 0, 100, 40);
    const struct
    {
        UINT format;
        CRect cell;
        int result;
    } cases[] = {
        {DT_SINGLELINE, CRect(0, 0, w, h), h},
        {DT_SINGLELINE | DT_CENTER | DT_VCENTER,
         CRect((100 - w) / 2, (40 - h) / 2, (100 - w) / 2 + w, (40 - h) / 2 + h), (40 - h) / 2 + h},
        {DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, CRect(100 - w, 40 - h, 100, 40), 40},
    };
    for (const auto& c : cases)
    {
        cv.Clear(kWhite);
        CRect r = box;
        EXPECT_EQ(cv.dc.DrawText(L"Menu", -1, &r, c.format | DT_NOPREFIX), c.result) << c.format;
        EXPECT_EQ(cv.InkBox(), c.cell) << c.format;
    }
    cv.dc.SelectStockObject(SYSTEM_FONT);
}

TEST(GdiText, DrawTextBreaksWordsAndLines)
{
    Canvas cv(200, 120);
    CFont font;
    LOGFONT lf = Font(-12);
    font.CreateFontIndirect(&lf);
    cv.dc.SelectObject(&font);
    TEXTMETRIC tm{};
    cv.dc.GetTextMetrics(&tm);
    const int h = tm.tmHeight;
    const int wTwo = cv.dc.GetTextExtent(L"Point Line", 10).cx;
    const struct
    {
        const wchar_t* text;
        UINT format;
        int width; // of the rectangle
        int lines, calcWidth;
    } cases[] = {
        {L"Point Line Area", DT_WORDBREAK, wTwo, 2, wTwo},
        {L"Point Line Area", DT_WORDBREAK, wTwo + 10, 2, wTwo}, // "Area" does not fit after it
        {L"Point\nLine\r\nArea", 0, 200, 3, cv.dc.GetTextExtent(L"Point", 5).cx},
        {L"Point Line Area", 0, 20, 1, cv.dc.GetTextExtent(L"Point Line Area", 15).cx},
    };
    for (const auto& c : cases)
    {
        CRect r(0, 0, c.width, 0);
        EXPECT_EQ(cv.dc.DrawText(c.text, -1, &r, c.format | DT_CALCRECT), c.lines * h) << c.text;
        EXPECT_EQ(r.Height(), c.lines * h) << c.text;
        EXPECT_EQ(r.Width(), c.calcWidth) << c.text;
        CRect draw(0, 0, c.width, 120);
        EXPECT_EQ(cv.dc.DrawText(c.text, -1, &draw, c.format), c.lines * h) << c.text;
    }
    cv.dc.SelectStockObject(SYSTEM_FONT);
}

TEST(GdiText, DrawTextClipsOrShortensLongText)
{
    Canvas cv(200, 40);
    CFont font;
    LOGFONT lf = Font(-12);
    font.CreateFontIndirect(&lf);
    cv.dc.SelectObject(&font);
    cv.dc.SetBkColor(kRed);
    const wchar_t* text = L"Total Length: 12345.6 m";
    const CRect narrow(10, 10, 60, 30);
    // Clipped to the rectangle.
    CRect r = narrow;
    cv.dc.DrawText(text, -1, &r, DT_SINGLELINE);
    CRect ink = cv.InkBox();
    EXPECT_EQ(ink.left, 10);
    EXPECT_EQ(ink.right, 60);
    // Not clipped: it runs on to the right.
    cv.Clear(kWhite);
    r = narrow;
    cv.dc.DrawText(text, -1, &r, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_EQ(cv.InkBox().right, 10 + cv.dc.GetTextExtent(text, static_cast<int>(std::wcslen(text))).cx);
    // Shortened with "..." to fit.
    cv.Clear(kWhite);
    r = narrow;
    cv.dc.DrawText(text, -1, &r, DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS);
    ink = cv.InkBox();
    EXPECT_LE(ink.right, 60);
    EXPECT_GT(ink.Width(), cv.dc.GetTextExtent(L"...", 3).cx);
    cv.dc.SelectStockObject(SYSTEM_FONT);
}

TEST(GdiText, PrefixUnderlinesItsCharacter)
{
    Canvas cv(80, 30);
    CFont font;
    LOGFONT lf = Font(-14);
    font.CreateFontIndirect(&lf);
    cv.dc.SelectObject(&font);
    cv.dc.SetBkMode(TRANSPARENT);
    TEXTMETRIC tm{};
    cv.dc.GetTextMetrics(&tm);
    const int wF = cv.dc.GetTextExtent(L"F", 1).cx;
    const int row = tm.tmAscent + 1; // just under the baseline; "File" has no descenders
    auto inkUnderF = [&]
    {
        int n = 0;
        for (int x = 0; x < wF; ++x)
            n += cv.At(x, row) != kWhite;
        return n;
    };
    CRect r(0, 0, 80, 30);
    cv.dc.DrawText(L"File", -1, &r, DT_SINGLELINE);
    EXPECT_EQ(inkUnderF(), 0);
    cv.Clear(kWhite);
    cv.dc.DrawText(L"&File", -1, &r, DT_SINGLELINE);
    EXPECT_EQ(inkUnderF(), wF);
    cv.dc.SelectStockObject(SYSTEM_FONT);
}

TEST(GdiText, OpaqueRectangleOfExtTextOutIgnoresTheMixMode)
{
    Canvas cv(20, 10);
    cv.Clear(RGB(1, 2, 3));
    cv.dc.SetROP2(R2_XORPEN);
    cv.dc.FillSolidRect(2, 3, 5, 4, RGB(200, 100, 50));
    EXPECT_EQ(cv.InkBox(RGB(1, 2, 3)), CRect(2, 3, 7, 7));
    EXPECT_EQ(cv.At(4, 5), RGB(200, 100, 50));
    EXPECT_EQ(cv.dc.GetBkColor(), kWhite); // put back
}

} // namespace
