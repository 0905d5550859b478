// Fonts and text: logical font heights, extents, alignment of the text cell, rotated text, and
// DrawText's formats. In OPAQUE mode the whole text cell (extent width x font height) is filled
// with the background colour, so the painted area shows exactly where the layer put the cell.
// The glyph pixels of upright labels are compared with those plain cairo gives from the font file.
#include "GdiTestUtil.h"

#include <algorithm>
#include <cairo-ft.h>
#include <cairo.h>
#include <cmath>
#include <cstring>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <string>
#include <thread>
#include <iterator>
#include <vector>

namespace
{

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

// The pixels text should get, made without the window layer: the font file opened with FreeType,
// each glyph shown by cairo without anti-aliasing (full hinting, whole-pixel advances) into an
// A8 mask at whole-pixel pen positions, and every pixel covered from half coverage on painted in
// the text's colour, inside the clip rectangles.
class CairoText
{
public:
    explicit CairoText(double em)
    {
        FT_Init_FreeType(&m_library);
        FT_New_Face(m_library, "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf", 0, &m_face);
        m_fontFace = cairo_ft_font_face_create_for_ft_face(m_face, 0);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        cairo_matrix_t size, ctm;
        cairo_matrix_init_scale(&size, em, em);
        cairo_matrix_init_identity(&ctm);
        m_font = cairo_scaled_font_create(m_fontFace, &size, &ctm, options);
        cairo_font_options_destroy(options);
    }
    ~CairoText()
    {
        cairo_scaled_font_destroy(m_font);
        cairo_font_face_destroy(m_fontFace);
        FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    bool Ready() const { return m_face && cairo_scaled_font_status(m_font) == CAIRO_STATUS_SUCCESS; }

    // Paints text (Latin-1 characters) with its pen starting at (x, baseline) into a picture of
    // COLORREFs, row by row.
    void Draw(std::vector<COLORREF>& picture, int w, int h, const std::wstring& text, int x, int baseline,
              COLORREF colour, const std::vector<CRect>& clip) const
    {
        std::vector<cairo_glyph_t> glyphs;
        int pen = x;
        for (wchar_t c : text)
        {
            const char utf8[3] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)),
                                  0};
            const char ascii[2] = {static_cast<char>(c), 0};
            cairo_glyph_t* found = nullptr;
            int count = 0;
            cairo_scaled_font_text_to_glyphs(m_font, 0, 0, c < 0x80 ? ascii : utf8, -1, &found, &count,
                                             nullptr, nullptr, nullptr);
            ASSERT_EQ(count, 1);
            cairo_text_extents_t extents;
            cairo_scaled_font_glyph_extents(m_font, found, 1, &extents);
            glyphs.push_back(
                cairo_glyph_t{found[0].index, static_cast<double>(pen), static_cast<double>(baseline)});
            pen += static_cast<int>(std::lround(extents.x_advance));
            cairo_glyph_free(found);
        }
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        cairo_t* cr = cairo_create(mask);
        cairo_set_scaled_font(cr, m_font);
        cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
        cairo_destroy(cr);
        cairo_surface_flush(mask);
        const unsigned char* a = cairo_image_surface_get_data(mask);
        const int stride = cairo_image_surface_get_stride(mask);
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px)
                if (a[py * stride + px] >= 128 &&
                    std::any_of(clip.begin(), clip.end(),
                                [&](const CRect& r) { return r.PtInRect(CPoint(px, py)); }))
                    picture[static_cast<size_t>(py * w + px)] = colour;
        cairo_surface_destroy(mask);
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    cairo_font_face_t* m_fontFace = nullptr;
    cairo_scaled_font_t* m_font = nullptr;
};

// Many short labels drawn over each other as the map draws them (transparent, one colour each,
// some crossing the picture's edges), with no clip, a rectangular clip and a clip of two
// overlapping rectangles: every pixel is the one plain cairo gives.
TEST(GdiText, LabelsPaintTheGlyphPixelsCairoGives)
{
    const int w = 160, h = 100;
    const wchar_t* texts[] = {L"12 P ",       L"345 Name ",       L"7 Zo\u00eb ",
                              L"\u00c5 gjy ", L"100000 Feature ", L"Wq@% "};
    const COLORREF colours[] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 0, 200), RGB(0, 128, 0)};
    const COLORREF background = RGB(250, 240, 200);
    const std::vector<CRect> clips[] = {
        {CRect(0, 0, w, h)},
        {CRect(20, 15, 130, 80)},
        {CRect(10, 10, 70, 60), CRect(50, 40, 150, 95)},
    };
    enum class Way
    {
        MapLabel,      // DrawText at the bottom of an empty rectangle, no clip, no prefixes
        PrefixedLabel, // the same with prefix characters looked for
        Baseline       // TextOut at the baseline
    };
    for (const int em : {9, 13})
    {
        CairoText reference(em);
        ASSERT_TRUE(reference.Ready());
        CFont font;
        LOGFONT lf = Font(-em);
        font.CreateFontIndirect(&lf);
        for (const Way way : {Way::MapLabel, Way::PrefixedLabel, Way::Baseline})
            for (const std::vector<CRect>& clip : clips)
            {
                Canvas cv(w, h);
                cv.Clear(background);
                cv.dc.SelectObject(&font);
                cv.dc.SetBkMode(TRANSPARENT);
                TEXTMETRIC tm{};
                cv.dc.GetTextMetrics(&tm);
                CRgn region;
                region.CreateRectRgnIndirect(&clip[0]);
                for (size_t i = 1; i < clip.size(); ++i)
                {
                    CRgn more;
                    more.CreateRectRgnIndirect(&clip[i]);
                    region.CombineRgn(&region, &more, RGN_OR);
                }
                cv.dc.SelectClipRgn(&region);
                cv.dc.SetTextAlign(way == Way::Baseline ? TA_BASELINE | TA_LEFT : TA_TOP | TA_LEFT);
                std::vector<COLORREF> expected(static_cast<size_t>(w * h), background);
                unsigned seed = 7;
                auto next = [&seed](int range)
                {
                    seed = seed * 1103515245u + 12345u;
                    return static_cast<int>((seed >> 8) % static_cast<unsigned>(range));
                };
                for (int i = 0; i < 80; ++i)
                {
                    const std::wstring text = texts[i % std::size(texts)];
                    const COLORREF colour = colours[i % std::size(colours)];
                    const int x = next(w + 40) - 30, y = next(h + 20) - 5;
                    cv.dc.SetTextColor(colour);
                    int baseline = y;
                    if (way == Way::Baseline)
                        cv.dc.TextOut(x, y, text.c_str(), static_cast<int>(text.size()));
                    else
                    {
                        CRect r(x, y, x, y);
                        cv.dc.DrawText(text.c_str(), static_cast<int>(text.size()), &r,
                                       DT_SINGLELINE | DT_BOTTOM | DT_NOCLIP |
                                           (way == Way::MapLabel ? DT_NOPREFIX : 0));
                        baseline = y - tm.tmDescent; // the cell's bottom on the rectangle's bottom
                    }
                    reference.Draw(expected, w, h, text, x, baseline, colour, clip);
                }
                int wrong = 0;
                for (int py = 0; py < h; ++py)
                    for (int px = 0; px < w; ++px)
                        wrong += cv.At(px, py) != expected[static_cast<size_t>(py * w + px)];
                EXPECT_EQ(wrong, 0) << "size " << em << ", way " << static_cast<int>(way) << ", clip of "
                                    << clip.size() << " rectangles, first " << clip[0].left;
                cv.dc.SelectClipRgn(nullptr);
                cv.dc.SetTextAlign(TA_TOP | TA_LEFT);
                cv.dc.SelectStockObject(SYSTEM_FONT);
            }
    }
}

// One font drawing on two threads at once (as the basemap's drawing thread and the window thread
// do): each gets the pixels the text has when drawn alone, though the font meets most of its
// characters for the first time during the race.
TEST(GdiText, OneFontDrawsOnTwoThreadsAtOnce)
{
    CFont font;
    LOGFONT lf = Font(-11);
    font.CreateFontIndirect(&lf);
    std::wstring text;
    for (wchar_t c = 0x21; c < 0x100; ++c)
        if (c < 0x7F || c >= 0xA1)
            text.push_back(c);
    auto draw = [&](std::vector<DWORD>& out)
    {
        Canvas cv(240, 240);
        cv.dc.SelectObject(&font);
        cv.dc.SetBkMode(TRANSPARENT);
        for (size_t i = 0; i * 16 < text.size(); ++i)
        {
            CRect r(0, static_cast<int>(i) * 15, 240, static_cast<int>(i) * 15 + 15);
            cv.dc.DrawText(text.c_str() + i * 16,
                           static_cast<int>(std::min<size_t>(16, text.size() - i * 16)), &r,
                           DT_SINGLELINE | DT_NOPREFIX);
        }
        out = cv.Snapshot();
        cv.dc.SelectStockObject(SYSTEM_FONT);
    };
    std::vector<DWORD> first, second, alone;
    std::thread a([&] { draw(first); }), b([&] { draw(second); });
    a.join();
    b.join();
    draw(alone);
    EXPECT_EQ(first, alone);
    EXPECT_EQ(second, alone);
}

} // namespace
