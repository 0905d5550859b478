// Fonts and text: logical fonts on the DejaVu fonts (every face name maps to DejaVu Sans
// Condensed, whose widths are close to those of the device's Tahoma, so that texts laid out for
// its 240-pixel screen fit; fixed-pitch requests to DejaVu Sans Mono), metrics, TextOut and
// ExtTextOut with escapement (rotated text) and alignment, DrawText with its formats, and text
// extents.
//
// Glyphs are rendered by Cairo without anti-aliasing into the DC's coverage mask and painted in
// the text colour (the ROP2 mode does not apply to text); in OPAQUE mode the text's cell is first
// filled with the background colour. Advances are whole pixels.
#include "ui/GdiInternal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cairo-ft.h>
#include <cairo.h>
#include <climits>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <map>
#include <string>
#include <unordered_map>

#ifndef ORVA_FONT_DIR
// A build may define another directory. LoadFace adds the slash and the file name, so the value
// needs no slash at its end.
#define ORVA_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace gdi
{

// One row's run of pixels that an upright glyph covers, from x0 up to x1, about its origin.
struct GlyphSpan
{
    // dy counts rows from the baseline and is negative above it. x1 is the first column that is
    // not covered.
    int dy = 0, x0 = 0, x1 = 0;
};

// The default state describes a character that takes no room and paints nothing. Control
// characters keep it, as do characters that do not turn into exactly one glyph.
struct Glyph
{
    unsigned long index = 0;
    int advance = 0;
    // Only a drawn glyph has its spans pointer set, so DrawRun tests this flag before it uses
    // them.
    bool drawn = false;
    // The ink box of the upright glyph about its origin, in whole pixels (outward).
    int inkLeft = 0, inkTop = 0, inkRight = 0, inkBottom = 0;
    // The pixels cairo covers for the upright glyph at a whole-pixel origin (kept by the font),
    // and the box of those pixels about the origin (empty when there are none).
    const std::vector<GlyphSpan>* spans = nullptr;
    int spanLeft = 0, spanTop = 0, spanRight = 0, spanBottom = 0;
};

// The pixels of one upright glyph as cairo draws it at a whole-pixel origin into a coverage mask
// (no anti-aliasing, covered from half coverage on, as the mask is read): cairo places cached
// glyph images at whole pixels, so the same pixels shifted serve every whole-pixel origin.
std::vector<GlyphSpan> RenderGlyphSpans(cairo_scaled_font_t* font, unsigned long index, int left, int top,
                                        int right, int bottom)
{
    std::vector<GlyphSpan> spans;
    // A border around the ink box catches pixels that hinting or rounding puts just outside the
    // reported extents.
    const int margin = 2;
    const int w = right - left + 2 * margin, h = bottom - top + 2 * margin;
    // A blank such as the space has an empty ink box and yields no spans. The upper limit bounds
    // the mask; a glyph beyond it also has no spans but keeps its advance.
    if (w <= 2 * margin || h <= 2 * margin || w > 4096 || h > 4096)
        return spans;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(mask);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_set_scaled_font(cr, font);
    // The glyph's origin within the mask. With left = -1 and top = -9 it is (3,11), and taking it
    // off again below turns mask positions back into offsets from the origin.
    const int ox = margin - left, oy = margin - top;
    cairo_glyph_t glyph{index, static_cast<double>(ox), static_cast<double>(oy)};
    cairo_show_glyphs(cr, &glyph, 1);
    cairo_destroy(cr);
    cairo_surface_flush(mask);
    const unsigned char* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    // If the mask could not be created its data is null, and the glyph simply ends up without
    // spans.
    for (int y = 0; data && y < h; ++y)
    {
        const unsigned char* row = data + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < w;)
        {
            // Each pass skips uncovered pixels and then measures a covered run. Bytes 0, 255, 255,
            // 0 give one run from column 1 up to column 3.
            while (x < w && row[x] < 128)
                ++x;
            const int start = x;
            while (x < w && row[x] >= 128)
                ++x;
            if (x > start)
                spans.push_back(GlyphSpan{y - oy, start - ox, x - ox});
        }
    }
    cairo_surface_destroy(mask);
    return spans;
}

// Everything the drawing code needs of one font. The metrics and scaled fonts are set once by
// MakeFontData; afterwards only the glyph tables grow, under the mutex.
struct FontData
{
    cairo_scaled_font_t* upright = nullptr;
    // Set only for a font with an escapement. Measuring uses the upright font in either case, so
    // rotated text has the same advances.
    cairo_scaled_font_t* rotated = nullptr;
    double em = 12;
    double angle = 0; // radians, counter-clockwise on screen
    int ascent = 0, descent = 0, height = 0, internalLeading = 0, aveCharWidth = 0, maxCharWidth = 0;
    bool fixed = false;
    std::mutex mutex;
    std::unordered_map<wchar_t, Glyph> glyphs;
    std::unordered_map<wchar_t, std::vector<GlyphSpan>> spans; // never erased: Glyph points in
    std::array<std::atomic<const Glyph*>, 256> latin{};        // into glyphs, once made

    ~FontData()
    {
        if (upright)
            cairo_scaled_font_destroy(upright);
        if (rotated)
            cairo_scaled_font_destroy(rotated);
    }

    // The glyph of a character, made on first use. Characters below 256 are found without the
    // lock once made: a label's every character is looked up at every drawing.
    const Glyph& Ref(wchar_t c)
    {
        const auto code = static_cast<uint32_t>(c);
        // The acquire load pairs with the release store in Make: a thread that sees the pointer
        // also sees the finished glyph behind it.
        if (code < latin.size())
            if (const Glyph* g = latin[code].load(std::memory_order_acquire))
                return *g;
        return Make(c);
    }
    // Returns a copy, which stays valid even if Reset empties the table afterwards.
    Glyph Get(wchar_t c) { return Ref(c); }

    // Forgets every glyph (before the font is shared: nothing else reads it yet).
    void Reset()
    {
        // The pointers must be cleared together with the table they lead into. The spans may stay,
        // since Make assigns over them when a glyph is made again. Relaxed order suffices as no
        // other thread has the font yet.
        for (auto& slot : latin)
            slot.store(nullptr, std::memory_order_relaxed);
        glyphs.clear();
    }

    const Glyph& Make(wchar_t c)
    {
        // The table is searched again under the lock, because another thread may have made the
        // glyph since Ref looked.
        std::lock_guard<std::mutex> lock(mutex);
        auto it = glyphs.find(c);
        if (it != glyphs.end())
            return it->second;
        Glyph g;
        // Control characters, and all characters when no font file was loaded, are stored as empty
        // glyphs, so they too are worked out only once.
        if (c >= 0x20 && upright)
        {
            char utf8[8];
            const int n = EncodeUtf8(c, utf8);
            cairo_glyph_t* gl = nullptr;
            int count = 0;
            // Exactly one glyph is required, because an entry can hold only one. A surrogate
            // encodes to 0 bytes and is left out by the first test.
            if (n > 0 &&
                cairo_scaled_font_text_to_glyphs(upright, 0, 0, utf8, n, &gl, &count, nullptr, nullptr,
                                                 nullptr) == CAIRO_STATUS_SUCCESS &&
                count == 1)
            {
                cairo_text_extents_t ext;
                cairo_scaled_font_glyph_extents(upright, gl, 1, &ext);
                g.index = gl[0].index;
                // Rounded to whole pixels, so sums of advances are exact and each glyph of an
                // upright run starts on a pixel.
                g.advance = static_cast<int>(std::lround(ext.x_advance));
                g.drawn = true;
                // Rounding down at the left and top and up at the right and bottom keeps all ink
                // inside. A bearing of 0.4 with a width of 5.3 gives a box from 0 to 6.
                g.inkLeft = static_cast<int>(std::floor(ext.x_bearing));
                g.inkTop = static_cast<int>(std::floor(ext.y_bearing));
                g.inkRight = static_cast<int>(std::ceil(ext.x_bearing + ext.width));
                g.inkBottom = static_cast<int>(std::ceil(ext.y_bearing + ext.height));
                // An element of an unordered_map does not move when the map grows, so this pointer
                // also stays valid in the copy of g that goes into the glyph table.
                g.spans = &(spans[c] = RenderGlyphSpans(upright, g.index, g.inkLeft, g.inkTop, g.inkRight,
                                                        g.inkBottom));
                if (!g.spans->empty())
                {
                    // Starting from the opposite extremes lets the first span set all four sides.
                    // The box stays zero when there are no spans.
                    g.spanLeft = g.spanTop = INT_MAX;
                    g.spanRight = g.spanBottom = INT_MIN;
                    for (const GlyphSpan& span : *g.spans)
                    {
                        g.spanLeft = std::min(g.spanLeft, span.x0);
                        g.spanRight = std::max(g.spanRight, span.x1);
                        g.spanTop = std::min(g.spanTop, span.dy);
                        g.spanBottom = std::max(g.spanBottom, span.dy + 1);
                    }
                }
            }
            // Cairo allocated the array, and it has to be freed also when the number of glyphs was
            // not one.
            if (gl)
                cairo_glyph_free(gl);
        }
        // Elements of the map keep their address as it grows.
        const Glyph& made = glyphs.emplace(c, g).first->second;
        // The pointer is published only after the glyph is complete in the table, which is what
        // lets Ref read it without the lock.
        if (static_cast<uint32_t>(c) < latin.size())
            latin[static_cast<uint32_t>(c)].store(&made, std::memory_order_release);
        return made;
    }

    // Writes up to four bytes without a terminator and returns their number, or 0 for a value that
    // has no UTF-8 form.
    static int EncodeUtf8(wchar_t wc, char* out)
    {
        const auto c = static_cast<uint32_t>(wc);
        if (c < 0x80)
            return out[0] = static_cast<char>(c), 1;
        // U+00E9 gives C3 A9: the upper bits, 3, go into the first byte and the lower six, 29
        // hexadecimal, into the second.
        if (c < 0x800)
            return out[0] = static_cast<char>(0xC0 | (c >> 6)), out[1] = static_cast<char>(0x80 | (c & 0x3F)),
                   2;
        // Surrogate halves are not characters by themselves. Where wchar_t has 16 bits, a
        // character beyond U+FFFF arrives as two such halves and neither is drawn.
        if (c >= 0xD800 && c < 0xE000)
            return 0;
        if (c < 0x10000)
            return out[0] = static_cast<char>(0xE0 | (c >> 12)),
                   out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                   out[2] = static_cast<char>(0x80 | (c & 0x3F)), 3;
        if (c < 0x110000)
            return out[0] = static_cast<char>(0xF0 | (c >> 18)),
                   out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                   out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                   out[3] = static_cast<char>(0x80 | (c & 0x3F)), 4;
        return 0;
    }
};

} // namespace gdi

using namespace gdi;

namespace
{

// Vertical proportions are kept as fractions of the em, so one loaded face serves fonts of any
// size. The defaults apply when the file gives no usable unit size.
struct Face
{
    cairo_font_face_t* face = nullptr;
    double ascender = 0.928, descender = 0.236, lineGap = 0; // per em
};

std::mutex g_faceMutex;

// The font faces, loaded once per file and kept for the process.
const Face* LoadFace(const std::string& file)
{
    // The lock covers the FreeType library, the table and the loading itself, so a file is opened
    // only once even if two threads ask for it together.
    std::lock_guard<std::mutex> lock(g_faceMutex);
    static FT_Library library = nullptr;
    static std::map<std::string, Face> faces;
    auto it = faces.find(file);
    // A file that failed to load stays in the table with a null face, so it is not opened again
    // for each new font.
    if (it != faces.end())
        return it->second.face ? &it->second : nullptr;
    Face f;
    if (!library && FT_Init_FreeType(&library) != 0)
        library = nullptr;
    FT_Face ft = nullptr;
    if (library && FT_New_Face(library, (std::string(ORVA_FONT_DIR) + "/" + file).c_str(), 0, &ft) == 0)
    {
        // The Cairo face goes on using the FreeType face, which is why ft is not closed here.
        f.face = cairo_ft_font_face_create_for_ft_face(ft, 0);
        if (ft->units_per_EM > 0)
        {
            // Font units become fractions of the em: with 2048 units, an ascender of 1901 gives
            // 0.928. FreeType reports the descender as negative below the baseline, so its sign is
            // turned and -483 gives 0.236.
            f.ascender = static_cast<double>(ft->ascender) / ft->units_per_EM;
            f.descender = -static_cast<double>(ft->descender) / ft->units_per_EM;
            const double lineHeight = static_cast<double>(ft->height) / ft->units_per_EM;
            f.lineGap = std::max(0.0, lineHeight - f.ascender - f.descender);
        }
    }
    // Elements of a std::map keep their address and none is erased, so callers may hold on to the
    // returned pointer.
    auto& slot = faces[file];
    slot = f;
    return slot.face ? &slot : nullptr;
}

// The pitch bits or the family decide first. Otherwise the name is searched for the usual words of
// fixed-pitch fonts, without regard to case.
bool IsFixedFace(const LOGFONTW& lf)
{
    if ((lf.lfPitchAndFamily & 3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN)
        return true;
    // The length is bounded because a name that fills the whole array need not have a terminator.
    std::wstring face(lf.lfFaceName, wcsnlen(lf.lfFaceName, LF_FACESIZE));
    for (auto& c : face)
        c = static_cast<wchar_t>(std::towlower(c));
    return face.find(L"courier") != std::wstring::npos || face.find(L"mono") != std::wstring::npos ||
           face.find(L"fixed") != std::wstring::npos || face.find(L"console") != std::wstring::npos;
}

// Picks the file, derives the metrics from the face, then creates the scaled fonts and finally
// measures characters with them. The result is not null even if no font file can be loaded.
std::shared_ptr<FontData> MakeFontData(const LOGFONTW& lf)
{
    auto d = std::make_shared<FontData>();
    d->fixed = IsFixedFace(lf);
    // Only two weights are available, so semi-bold (600) and above use the bold file.
    const bool bold = lf.lfWeight >= 600;
    const bool italic = lf.lfItalic != 0;
    std::string file = d->fixed ? "DejaVuSansMono" : "DejaVuSansCondensed";
    if (bold && italic)
        file += "-BoldOblique";
    else if (bold)
        file += "-Bold";
    else if (italic)
        file += "-Oblique";
    file += ".ttf";
    const Face* face = LoadFace(file);
    // If the styled file is missing, the regular one of the same kind is tried. A proportional
    // font has the uncondensed face as a last resort.
    if (!face)
        face = LoadFace(d->fixed ? "DejaVuSansMono.ttf" : "DejaVuSansCondensed.ttf");
    if (!face && !d->fixed)
        face = LoadFace("DejaVuSans.ttf");
    const double cell = face ? face->ascender + face->descender : 1.164;
    // Negative heights give the character (em) height, positive ones the cell height.
    if (lf.lfHeight < 0)
        d->em = -static_cast<double>(lf.lfHeight);
    else if (lf.lfHeight > 0)
        d->em = lf.lfHeight / cell;
    else
        d->em = 12;
    // The limit bounds the glyph sizes and masks that an extreme height would ask for.
    d->em = std::min(d->em, 2000.0);
    const double asc = face ? face->ascender : 0.928;
    // With proportions 0.928 and 0.236, a height of -12 gives an em of 12, a cell of 14, an ascent
    // of 11, a descent of 3 and an internal leading of 2. A height of +14 gives an em of about
    // 12.03 and the same cell.
    d->height = std::max(1, static_cast<int>(std::lround(d->em * cell)));
    d->ascent = static_cast<int>(std::lround(d->em * asc));
    // Taken as the remainder and not rounded separately, so ascent and descent add up to the
    // height exactly.
    d->descent = d->height - d->ascent;
    d->internalLeading = std::max(0, d->height - static_cast<int>(std::lround(d->em)));
    // Escapement is given in tenths of a degree, so 900 is a quarter turn. The remainder makes
    // full turns equal to 0, and such fonts take the faster upright path.
    d->angle = (lf.lfEscapement % 3600) * 3.14159265358979323846 / 1800.0;
    // Without a face the font can still report its height, but its characters have no width and
    // paint nothing.
    if (!face)
        return d;
    cairo_font_options_t* opts = cairo_font_options_create();
    // Glyphs are read as covered or not covered, so smoothing is turned off. Full hinting fits the
    // outlines to the pixel grid, and hinted metrics make the advances agree with them.
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_ON);
    cairo_matrix_t font, ctm;
    cairo_matrix_init_identity(&ctm);
    // A width other than 0 stretches the glyphs to that average character width.
    double sx = d->em;
    cairo_matrix_init_scale(&font, sx, d->em);
    d->upright = cairo_scaled_font_create(face->face, &font, &ctm, opts);
    if (lf.lfWidth > 0)
    {
        // The font is first made at its natural width to measure an x, then made again with the
        // horizontal scale corrected. With an em of 12, a natural width of 6 and a request for 9,
        // the scale becomes 18.
        const int natural = d->Get(L'x').advance;
        if (natural > 0)
        {
            sx = d->em * lf.lfWidth / natural;
            cairo_scaled_font_destroy(d->upright);
            // The x measured above belongs to the font just destroyed. Left in the table, it would
            // be drawn at the old width.
            d->Reset();
            cairo_matrix_init_scale(&font, sx, d->em);
            d->upright = cairo_scaled_font_create(face->face, &font, &ctm, opts);
        }
    }
    if (d->angle != 0)
    {
        cairo_matrix_t rot;
        cairo_matrix_init_scale(&font, sx, d->em);
        // Cairo's y axis points down, so its positive angles turn clockwise on the screen. The
        // sign is changed to get the counter-clockwise escapement.
        cairo_matrix_init_rotate(&rot, -d->angle);
        // Scaling comes first and rotation second. The other way round, unequal scales would slant
        // the letters.
        cairo_matrix_multiply(&font, &font, &rot);
        d->rotated = cairo_scaled_font_create(face->face, &font, &ctm, opts);
    }
    cairo_font_options_destroy(opts);
    // Measured after any stretching. At least 1, so that tab stops, which are multiples of this
    // width, do not fall together.
    d->aveCharWidth = std::max(1, d->Get(L'x').advance);
    // A few characters that are usually the widest stand for the whole font, which avoids making
    // each glyph in advance.
    for (wchar_t c : {L'W', L'M', L'@', L'm'})
        d->maxCharWidth = std::max(d->maxCharWidth, d->Get(c).advance);
    return d;
}

FontData* FontOf(HDC__* dc)
{
    FontObj* f = CurrentFont(dc);
    return f ? f->data.get() : nullptr;
}

int Advance(FontData* f, wchar_t c)
{
    return f->Ref(c).advance;
}

// Narrows a DC's effective clip for the duration of a drawing call.
class ClipScope
{
public:
    ClipScope(HDC__* dc, const RECT* deviceRect) : m_dc(dc)
    {
        // A null rectangle means no extra clipping, so callers can create the scope
        // unconditionally and choose with the argument.
        if (!deviceRect)
            return;
        m_active = true;
        m_clip = dc->effClip;
        m_box = dc->effBox;
        m_simple = dc->effSimple;
        // Region, box and simple flag describe the same clip and are replaced together, because
        // the drawing code reads the box and the flag without looking at the region.
        dc->effClip = Region::Combine(dc->effClip, Region::FromRect(*deviceRect), RGN_AND);
        dc->effBox = dc->effClip.Box();
        dc->effSimple = dc->effClip.Type() != COMPLEXREGION;
    }
    ~ClipScope()
    {
        if (!m_active)
            return;
        // Restoring in the destructor covers each way out of the drawing call. The saved region is
        // moved back, as the scope no longer needs it.
        m_dc->effClip = std::move(m_clip);
        m_dc->effBox = m_box;
        m_dc->effSimple = m_simple;
    }
    // A copy would restore the clip a second time, from a region that may already have been moved
    // away.
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    HDC__* m_dc;
    bool m_active = false;
    Region m_clip;
    RECT m_box{};
    bool m_simple = true;
};

// Fills a quadrilateral (device points) with a solid colour, copied.
void FillQuad(HDC__* dc, const Target& t, const double (&q)[4][2], DWORD colour)
{
    // Corners are rounded to whole pixels and the shape goes through the polygon scan converter,
    // limited to the rows of the clip box. Rotated text backgrounds and the underline and
    // strike-out bars are painted this way.
    POINT pts[4];
    for (int i = 0; i < 4; ++i)
        pts[i] = POINT{static_cast<LONG>(std::lround(q[i][0])), static_cast<LONG>(std::lround(q[i][1]))};
    Paint paint;
    paint.color = colour;
    int four = 4;
    ScanPolygons(pts, &four, 1, ALTERNATE, dc->effBox.top, dc->effBox.bottom,
                 [&](int y, const std::vector<int>& xs)
                 {
                     for (size_t i = 0; i + 1 < xs.size(); i += 2)
                         FillSpan(dc, t, y, xs[i], xs[i + 1], paint);
                 });
}

// std::round, without its call for the whole numbers that upright glyph origins nearly always are.
inline double RoundPixel(double v)
{
    // The bound keeps the conversion to a 64-bit integer in range. Larger values, and NaN, fail
    // the comparison and go to std::round.
    if (std::abs(v) < 1e15)
    {
        const auto whole = static_cast<double>(static_cast<int64_t>(v));
        if (whole == v)
            return v;
    }
    return std::round(v);
}

// What distinguishes the callers of DrawRun. The defaults draw transparent text from its top left
// corner with the font's own advances.
struct RunOptions
{
    UINT align = TA_LEFT | TA_TOP;
    bool cellBackground = false; // fill the text cell with the background colour
    const int* dx = nullptr;     // advances, or null for the font's
    int underlineAt = -1;        // one character to underline (DrawText prefixes)
};

// Draws one run of text with its reference point at device (x, y); returns its width.
int DrawRun(HDC__* dc, const Target& t, FontData* f, double x, double y, const wchar_t* s, int n,
            const RunOptions& o)
{
    // The glyphs of the run: on the stack for the short texts of labels and controls.
    constexpr int kShort = 64;
    const Glyph* shortRun[kShort];
    std::vector<const Glyph*> longRun;
    const Glyph** run = shortRun;
    if (n > kShort)
    {
        // Only runs longer than 64 characters allocate memory; both cases are then used through
        // the same pointer.
        longRun.resize(static_cast<size_t>(n));
        run = longRun.data();
    }
    // Advances supplied by the caller are limited to 2^20 each, so the 64-bit sum cannot overflow.
    // Without them the glyph must already be in run, which is why the loop below stores it before
    // calling adv.
    auto adv = [&](int i) { return o.dx ? std::clamp(o.dx[i], -(1 << 20), 1 << 20) : run[i]->advance; };
    int64_t sum = 0;
    for (int i = 0; i < n; ++i)
    {
        run[i] = &f->Ref(s[i]);
        sum += adv(i);
    }
    const int width = ClampDev(sum);
    // Upright text uses exact 1 and 0, so its glyph origins stay on whole pixels.
    const double ca = f->angle != 0 ? std::cos(f->angle) : 1.0, sa = f->angle != 0 ? std::sin(f->angle) : 0.0;
    // Along the baseline (u) and down across it (v), in device coordinates (y grows downward).
    const double ux = ca, uy = -sa, vx = sa, vy = ca;
    double along = 0;
    // The bits of TA_CENTER include that of TA_RIGHT, so centring is tested first and against its
    // full mask. The integer division keeps a centred upright run on whole pixels: a width of 7
    // moves it by 3.
    if ((o.align & TA_CENTER) == TA_CENTER)
        along = -width / 2;
    else if (o.align & TA_RIGHT)
        along = -width;
    // down is the distance from the reference point to the baseline. With an ascent of 11 and a
    // descent of 3 it is 11 for TA_TOP, 0 for TA_BASELINE and -3 for TA_BOTTOM, where the cell
    // then ends at the reference point.
    double down = f->ascent; // TA_TOP: the baseline lies `ascent` below the reference point
    // TA_BASELINE contains the TA_BOTTOM bit, so it has to be tested first.
    if ((o.align & TA_BASELINE) == TA_BASELINE)
        down = 0;
    else if (o.align & TA_BOTTOM)
        down = -f->descent;
    // Turns a position along and across the baseline into device coordinates. Cell, glyphs and
    // bars go through it, so they rotate together.
    auto at = [&](double a, double d, double(&p)[2])
    {
        p[0] = x + a * ux + d * vx;
        p[1] = y + a * uy + d * vy;
    };
    const double cellTop = down - f->ascent, cellBottom = down + f->descent;
    double cell[4][2];
    at(along, cellTop, cell[0]);
    at(along + width, cellTop, cell[1]);
    at(along + width, cellBottom, cell[2]);
    at(along, cellBottom, cell[3]);
    if (o.cellBackground && width > 0)
    {
        // An upright cell is a plain rectangle and is filled row by row; a turned one needs the
        // polygon path.
        if (f->angle == 0)
        {
            Paint paint;
            paint.color = ToPx(dc->st.bkColor);
            const int l = static_cast<int>(std::lround(cell[0][0])),
                      r = static_cast<int>(std::lround(cell[1][0]));
            const int tp = static_cast<int>(std::lround(cell[0][1])),
                      b = static_cast<int>(std::lround(cell[2][1]));
            for (int row = std::max<int>(tp, dc->effBox.top); row < std::min<int>(b, dc->effBox.bottom);
                 ++row)
                FillSpan(dc, t, row, l, r, paint);
        }
        else
            FillQuad(dc, t, cell, ToPx(dc->st.bkColor));
    }
    const DWORD colour = ToPx(dc->st.textColor);
    cairo_scaled_font_t* sf = f->angle != 0 ? f->rotated : f->upright;
    // Without a loaded font no glyphs are painted, but the run still has a return value and its
    // background.
    if (sf && n > 0)
    {
        double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
        for (auto& c : cell)
        {
            minX = std::min(minX, c[0]), maxX = std::max(maxX, c[0]);
            minY = std::min(minY, c[1]), maxY = std::max(maxY, c[1]);
        }
        // Ink can reach beyond the cell, as slanted letters do, so the area considered is one em
        // larger on each side.
        const double grow = f->em;
        // Converting a double that does not fit into an integer is undefined, so positions are
        // limited first.
        auto clampI = [](double v) { return static_cast<LONG>(std::clamp(v, -1e8, 1e8)); };
        RECT box{clampI(std::floor(minX - grow)), clampI(std::floor(minY - grow)),
                 clampI(std::ceil(maxX + grow)), clampI(std::ceil(maxY + grow))};
        if (f->angle == 0)
        {
            // Upright text: the glyphs' kept pixels are painted span by span, without cairo. Their
            // ink boxes (with a pixel to spare each side) bound what is painted, as the coverage
            // mask once did. Text is copied in one solid colour, so spans of neighbouring glyphs
            // that overlap or touch paint the same pixels as the mask's merged runs would.
            struct Placed
            {
                const Glyph* glyph;
                int x, y;
            };
            Placed shortPlaced[kShort];
            std::vector<Placed> longPlaced;
            Placed* placed = shortPlaced;
            if (n > kShort)
            {
                longPlaced.resize(static_cast<size_t>(n));
                placed = longPlaced.data();
            }
            int count = 0;
            RECT ink{0, 0, 0, 0};
            double pos = along;
            for (int i = 0; i < n; ++i)
            {
                const Glyph& g = *run[i];
                // Characters that are not drawn still move the position by their advance below.
                if (g.drawn)
                {
                    double p[2];
                    at(pos, down, p);
                    // The stored spans were rendered for an origin on a whole pixel, so the origin
                    // is rounded before they are shifted to it.
                    p[0] = RoundPixel(p[0]), p[1] = RoundPixel(p[1]);
                    const RECT r{clampI(p[0] + g.inkLeft - 1), clampI(p[1] + g.inkTop - 1),
                                 clampI(p[0] + g.inkRight + 1), clampI(p[1] + g.inkBottom + 1)};
                    // UnionRect ignores an empty rectangle, so the zero start value does not pull
                    // the box towards (0,0).
                    UnionRect(&ink, &ink, &r);
                    placed[count++] =
                        Placed{&g, static_cast<int>(clampI(p[0])), static_cast<int>(clampI(p[1]))};
                }
                pos += adv(i);
            }
            // Cutting the box down to the clip box is what makes the later tests sufficient:
            // pixels inside box are inside the clip's bounds. Text wholly outside ends here
            // without painting.
            if (count > 0 && IntersectRect(&box, &box, &ink) && IntersectRect(&box, &box, &dc->effBox))
            {
                // Inside a rectangular clip on a 32-bit raster the rows are written directly.
                const bool direct = dc->effSimple && t.bpp == 32;
                Paint paint;
                paint.color = colour;
                for (int i = 0; i < count; ++i)
                {
                    const Placed& glyph = placed[i];
                    const Glyph& g = *glyph.glyph;
                    // A glyph whose every span lies inside the box is painted without clipping.
                    if (direct && glyph.x + g.spanLeft >= box.left && glyph.x + g.spanRight <= box.right &&
                        glyph.y + g.spanTop >= box.top && glyph.y + g.spanBottom <= box.bottom)
                    {
                        // Locals, as the pixel stores could otherwise alias the spans and target.
                        BYTE* const base = t.base;
                        const ptrdiff_t stride = t.stride;
                        for (const GlyphSpan& span : *g.spans)
                        {
                            const int x0 = span.x0, x1 = span.x1;
                            DWORD* pixels =
                                reinterpret_cast<DWORD*>(base + stride * (glyph.y + span.dy)) + glyph.x;
                            for (int x = x0; x < x1; ++x)
                                pixels[x] = colour;
                        }
                        continue;
                    }
                    // Here the glyph crosses an edge of the box, the clip is not a rectangle or
                    // the raster is not 32-bit. Each span is cut to the box, and FillSpan deals
                    // with the last two cases.
                    for (const GlyphSpan& span : *g.spans)
                    {
                        const int row = glyph.y + span.dy;
                        const int x0 = std::max<int>(glyph.x + span.x0, box.left);
                        const int x1 = std::min<int>(glyph.x + span.x1, box.right);
                        if (row < box.top || row >= box.bottom || x0 >= x1)
                            continue;
                        if (direct)
                        {
                            DWORD* pixels = t.Row32(row);
                            std::fill(pixels + x0, pixels + x1, colour);
                        }
                        else
                            FillSpan(dc, t, row, x0, x1, paint);
                    }
                }
            }
        }
        else
        {
            // Rotated glyphs have no stored spans, so Cairo draws the run into the coverage mask.
            // Positions are not rounded here, which keeps the spacing even along the slanted
            // baseline.
            std::vector<cairo_glyph_t> glyphs;
            glyphs.reserve(static_cast<size_t>(n));
            double pos = along;
            for (int i = 0; i < n; ++i)
            {
                if (run[i]->drawn)
                {
                    double p[2];
                    at(pos, down, p);
                    glyphs.push_back(cairo_glyph_t{run[i]->index, p[0], p[1]});
                }
                pos += adv(i);
            }
            // An empty list, or a null context from BeginMask, leaves nothing to draw; the
            // decorations below are still added.
            if (cairo_t* cr = glyphs.empty() ? nullptr : BeginMask(dc, box))
            {
                // Glyph positions are already in device coordinates, and the rotation is part of
                // the scaled font, so no other transformation may apply.
                cairo_identity_matrix(cr);
                cairo_set_scaled_font(cr, sf);
                cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
                Paint paint;
                paint.color = colour;
                CommitMask(dc, t, box, paint);
            }
        }
    }
    // Underline and strike-out lines, and the underline of a prefixed character.
    FontObj* fo = CurrentFont(dc);
    // One pixel for ordinary sizes: an em of 12 gives 0.86, rounded to 1, and an em of 28 gives 2.
    const int thick = std::max(1, static_cast<int>(std::lround(f->em / 14)));
    // Bars are laid out along the baseline like the glyphs, so they follow rotated text.
    auto bar = [&](double a0, double a1, double d)
    {
        double q[4][2];
        at(a0, d, q[0]);
        at(a1, d, q[1]);
        at(a1, d + thick, q[2]);
        at(a0, d + thick, q[3]);
        FillQuad(dc, t, q, colour);
    };
    if (fo && fo->lf.lfUnderline && width > 0)
        bar(along, along + width, down + 1);
    // The line starts a third of the ascent above the baseline, for instance 4 pixels for an
    // ascent of 12.
    if (fo && fo->lf.lfStrikeOut && width > 0)
        bar(along, along + width, down - f->ascent / 3.0);
    // An index outside the run is ignored. DrawTextW depends on this when it passes an index
    // relative to one part of a line.
    if (o.underlineAt >= 0 && o.underlineAt < n)
    {
        double a = along;
        for (int i = 0; i < o.underlineAt; ++i)
            a += adv(i);
        bar(a, a + adv(o.underlineAt), down + 1);
    }
    // The width is measured along the baseline. ExtTextOutW moves the current position by it and
    // DrawTextW finds the next tab stop from it.
    return width;
}

} // namespace

// ---- Fonts --------------------------------------------------------------------------------------

HFONT CreateFontIndirectW(const LOGFONTW* lf)
{
    // The font is prepared when the object is created, so a handle carries finished metrics; only
    // glyphs are added later.
    if (!lf)
        return nullptr;
    auto* f = new FontObj;
    f->lf = *lf;
    // The terminator is set in the copy, so a name that fills the array cannot be read past its
    // end.
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    f->data = MakeFontData(f->lf);
    RegisterObject(f);
    return f;
}

BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRIC tm)
{
    HDC__* dc = LookupDC(hdc);
    FontData* f = dc ? FontOf(dc) : nullptr;
    if (!f || !tm)
        return FALSE;
    const LOGFONTW& lf = CurrentFont(dc)->lf;
    *tm = TEXTMETRICW{};
    tm->tmHeight = f->height;
    tm->tmAscent = f->ascent;
    tm->tmDescent = f->descent;
    tm->tmInternalLeading = f->internalLeading;
    tm->tmExternalLeading = 0;
    tm->tmAveCharWidth = f->aveCharWidth;
    tm->tmMaxCharWidth = f->maxCharWidth;
    // A weight of 0 means that the caller had no preference, and it is reported as normal.
    tm->tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFFFC;
    tm->tmDefaultChar = L'?';
    tm->tmBreakChar = L' ';
    tm->tmItalic = lf.lfItalic;
    tm->tmUnderlined = lf.lfUnderline;
    tm->tmStruckOut = lf.lfStrikeOut;
    // The fixed-pitch bit is set for variable-pitch fonts, as the platform defines it.
    tm->tmPitchAndFamily = static_cast<BYTE>(TMPF_TRUETYPE | TMPF_VECTOR | (f->fixed ? 0 : TMPF_FIXED_PITCH) |
                                             (f->fixed ? FF_MODERN : FF_SWISS));
    tm->tmCharSet = lf.lfCharSet;
    return TRUE;
}

// Reports the name the font was requested with, not the file that replaced it. Only an empty
// request is answered with the real face.
int GetTextFaceW(HDC hdc, int count, LPWSTR face)
{
    HDC__* dc = LookupDC(hdc);
    FontObj* f = dc ? CurrentFont(dc) : nullptr;
    if (!f)
        return 0;
    std::wstring name(f->lf.lfFaceName, wcsnlen(f->lf.lfFaceName, LF_FACESIZE));
    if (name.empty())
        name = f->data->fixed ? L"DejaVu Sans Mono" : L"DejaVu Sans Condensed";
    // With no buffer the result is the size needed, including the terminator. When copying, it is
    // the number of characters without it.
    if (!face)
        return static_cast<int>(name.size()) + 1;
    if (count <= 0)
        return 0;
    // One place is kept for the terminator: "Arial" with a count of 4 gives "Ari" and returns 3.
    const int n = std::min(count - 1, static_cast<int>(name.size()));
    std::wmemcpy(face, name.data(), static_cast<size_t>(n));
    face[n] = 0;
    return n;
}

// dx receives running totals, not single advances. The loop goes on after the limit is passed,
// because size describes the whole text.
BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE size)
{
    HDC__* dc = LookupDC(hdc);
    FontData* f = dc ? FontOf(dc) : nullptr;
    if (!f || count < 0 || (count > 0 && !text))
        return FALSE;
    int64_t sum = 0;
    int width = 0, fits = 0;
    for (int i = 0; i < count; ++i)
    {
        sum += Advance(f, text[i]);
        width = ClampDev(sum);
        if (dx)
            dx[i] = width;
        // With advances of 6 and a limit of 15, the totals 6, 12 and 18 leave fits at 2. A
        // negative limit lets the whole text fit.
        if (width <= maxExtent || maxExtent < 0)
            fits = i + 1;
    }
    if (fit)
        *fit = fits;
    if (size)
        *size = SIZE{width, f->height};
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size)
{
    // The extent of -1 switches the limit off.
    return GetTextExtentExPointW(hdc, text, count, -1, nullptr, nullptr, size);
}

// ---- Text output --------------------------------------------------------------------------------------

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCWSTR text, UINT count, const INT* dx)
{
    HDC__* dc = LookupDC(hdc);
    // The limit of 2^20 characters also keeps the count within int and, together with the limit on
    // each advance, the sum in DrawRun within 64 bits.
    if (!dc || (count > 0 && !text) || count > 0x100000)
        return FALSE;
    FontData* f = FontOf(dc);
    Target t;
    // A DC with a font but nothing to draw on counts as success; only a missing font is a failure.
    if (!f || !Prepare(dc, t))
        return f != nullptr;
    RECT devRc{};
    if (rc)
    {
        // The corners are put in order in logical coordinates and then converted, since both the
        // fill and the clip work on device pixels.
        devRc = RECT{DevX(dc, std::min(rc->left, rc->right)), DevY(dc, std::min(rc->top, rc->bottom)),
                     DevX(dc, std::max(rc->left, rc->right)), DevY(dc, std::max(rc->top, rc->bottom))};
        // The fill comes before the test for empty text, so a call with no characters can be used
        // just to fill a rectangle.
        if (options & ETO_OPAQUE)
        {
            Paint paint;
            paint.color = ToPx(dc->st.bkColor);
            for (int row = std::max<int>(devRc.top, dc->effBox.top);
                 row < std::min<int>(devRc.bottom, dc->effBox.bottom); ++row)
                FillSpan(dc, t, row, devRc.left, devRc.right, paint);
        }
    }
    if (count == 0)
        return TRUE;
    const bool updateCp = (dc->st.textAlign & TA_UPDATECP) != 0;
    // With TA_UPDATECP the text starts at the current position, and x and y are ignored.
    const POINT ref = updateCp ? dc->st.pos : POINT{x, y};
    // The narrower clip lasts until the function returns, so it covers the glyphs, the cell
    // background and the bars.
    ClipScope clip(dc, rc && (options & ETO_CLIPPED) ? &devRc : nullptr);
    RunOptions o;
    o.align = dc->st.textAlign;
    // When the rectangle has already been filled, painting the cell as well would be double work
    // and could spill outside it.
    o.cellBackground = dc->st.bkMode == OPAQUE && !(rc && (options & ETO_OPAQUE));
    o.dx = dx;
    const int width = DrawRun(dc, t, f, DevX(dc, ref.x), DevY(dc, ref.y), text, static_cast<int>(count), o);
    if (updateCp)
    {
        // The position moves along the baseline. For text turned by 90 degrees and 20 wide, y
        // becomes 20 smaller, as y grows downward.
        const double ca = std::cos(f->angle), sa = std::sin(f->angle);
        // Right-aligned text leaves the position alone, and so does centred text, whose flag
        // includes the TA_RIGHT bit.
        if (!(dc->st.textAlign & TA_RIGHT))
            dc->st.pos = POINT{ref.x + static_cast<LONG>(std::lround(width * ca)),
                               ref.y - static_cast<LONG>(std::lround(width * sa))};
    }
    return TRUE;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count)
{
    // Refused before the conversion to unsigned, where a negative count would become a very large
    // one.
    if (count < 0)
        return FALSE;
    return ExtTextOutW(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

namespace
{

struct Line
{
    std::wstring text;
    int underline = -1; // index of a prefixed character
};

// Width of a line, tabs jumping to the next multiple of tabWidth when tabWidth > 0.
int LineWidth(FontData* f, const std::wstring& s, int tabWidth)
{
    // With tabs every 48 pixels, a tab at 50 leads to 96. A tab exactly at 48 also leads to 96, so
    // a tab moves forward by at least one pixel. When tabWidth is 0 a tab counts as an ordinary
    // character.
    int64_t w = 0;
    for (wchar_t c : s)
    {
        if (c == L'\t' && tabWidth > 0)
            w = (w / tabWidth + 1) * tabWidth;
        else
            w += Advance(f, c);
    }
    return ClampDev(w);
}

// Shortens a line so that it fits `width` with "..." at its end (or, for paths, in place of
// the middle part before the last backslash).
void Ellipsize(FontData* f, Line& line, int width, int tabWidth, bool path)
{
    // A line that fits is left alone, including its underlined character.
    if (LineWidth(f, line.text, tabWidth) <= width)
        return;
    const std::wstring dots = L"...";
    if (path)
    {
        // The part from the last backslash on is kept and the part before it is shortened, so
        // "C:\maps\city.map" may become "C:\m...\city.map". A backslash in first place leaves
        // nothing in front to shorten.
        const size_t slash = line.text.rfind(L'\\');
        if (slash != std::wstring::npos && slash > 0)
        {
            const std::wstring tail = line.text.substr(slash);
            std::wstring head = line.text.substr(0, slash);
            while (!head.empty() && LineWidth(f, head + dots + tail, tabWidth) > width)
                head.pop_back();
            // Even with nothing left in front, the name itself may be too wide. The line is then
            // shortened at its end like any other.
            if (LineWidth(f, head + dots + tail, tabWidth) <= width)
            {
                line.text = head + dots + tail;
                // The index refers to the old text, and the characters after the dots have moved.
                line.underline = -1;
                return;
            }
        }
    }
    // Characters are taken off the end until the dots fit. If not even the dots fit they remain
    // alone, to be clipped when drawn.
    std::wstring s = line.text;
    while (!s.empty() && LineWidth(f, s + dots, tabWidth) > width)
        s.pop_back();
    line.text = s + dots;
    // An underline in the part that was cut off would otherwise fall on the dots.
    if (line.underline >= static_cast<int>(s.size()))
        line.underline = -1;
}

// Breaks a paragraph into lines no wider than width, at blanks; a word longer than the line
// stays whole (it is clipped), unless `breakWords`.
void WrapParagraph(FontData* f, const Line& para, int width, int tabWidth, bool breakWords,
                   std::vector<Line>& out)
{
    const std::wstring& s = para.text;
    size_t start = 0;
    // An empty paragraph still produces a line, so blank lines keep their height.
    if (s.empty())
    {
        out.push_back(para);
        return;
    }
    while (start < s.size())
    {
        // lastFit stays at npos until a word has been accepted, which tells the first word of a
        // line from the later ones.
        size_t end = start, lastFit = std::wstring::npos;
        while (end < s.size())
        {
            // Each step takes the blanks before a word together with the word, so they count
            // towards the width only if the word stays on the line.
            size_t wordEnd = end;
            while (wordEnd < s.size() && s[wordEnd] == L' ')
                ++wordEnd;
            while (wordEnd < s.size() && s[wordEnd] != L' ')
                ++wordEnd;
            // With room for ten equal characters, "one two three" accepts "one two" and stops
            // before "three", which starts the next line.
            if (LineWidth(f, s.substr(start, wordEnd - start), tabWidth) > width &&
                lastFit != std::wstring::npos)
                break;
            lastFit = wordEnd;
            end = wordEnd;
            // Reached only when the first word alone is too wide. It is accepted whole, as
            // otherwise the line would stay empty and the outer loop would not advance.
            if (LineWidth(f, s.substr(start, wordEnd - start), tabWidth) > width)
                break;
        }
        size_t lineEnd = end;
        if (breakWords && LineWidth(f, s.substr(start, lineEnd - start), tabWidth) > width)
        {
            // At least one character is taken however narrow the line is, so the loop goes
            // forward.
            lineEnd = start + 1;
            while (lineEnd < end && LineWidth(f, s.substr(start, lineEnd + 1 - start), tabWidth) <= width)
                ++lineEnd;
        }
        // Trailing blanks of a broken line are dropped.
        size_t visibleEnd = lineEnd;
        while (visibleEnd > start && s[visibleEnd - 1] == L' ')
            --visibleEnd;
        Line line;
        line.text = s.substr(start, visibleEnd - start);
        // The underline is an index into the paragraph. It is handed to the line that shows the
        // character and made relative to that line's start.
        if (para.underline >= static_cast<int>(start) && para.underline < static_cast<int>(visibleEnd))
            line.underline = para.underline - static_cast<int>(start);
        out.push_back(line);
        start = lineEnd;
        // Blanks at the break are skipped, so the next line begins with a word.
        while (start < s.size() && s[start] == L' ')
            ++start;
    }
}

// One line drawn as it stands: a single-line text without line breaks, prefixes, tabs to expand
// or ellipsis, as map labels are. It needs no copy of the text and no line list; false when the
// text or the format asks for more.
bool DrawSimpleLine(HDC__* dc, FontData* f, const wchar_t* text, int count, const RECT& rc, UINT format,
                    int& result)
{
    // The measuring and ellipsis formats need the line list, so they are left to DrawTextW.
    if (!(format & DT_SINGLELINE) ||
        (format & (DT_CALCRECT | DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)))
        return false;
    const bool prefixes = !(format & DT_NOPREFIX), tabs = (format & DT_EXPANDTABS) != 0;
    for (int i = 0; i < count; ++i)
    {
        const wchar_t c = text[i];
        // An ampersand or tab asks for the longer path only if the format gives it a meaning;
        // otherwise it is drawn as a character.
        if (c == L'\r' || c == L'\n' || (prefixes && c == L'&') || (tabs && c == L'\t'))
            return false;
    }
    const int lineHeight = f->height;
    int top = rc.top;
    // For a rectangle from 0 to 20 and a line of 14, centring puts the top at 3, and the result is
    // 17, the distance from the rectangle's top to the bottom of the text.
    if (format & DT_VCENTER)
        top = rc.top + (rc.bottom - rc.top - lineHeight) / 2;
    else if (format & DT_BOTTOM)
        top = rc.bottom - lineHeight;
    result = (format & (DT_VCENTER | DT_BOTTOM)) ? top + lineHeight - rc.top : lineHeight;
    Target t;
    // True although nothing is drawn, because the text has been dealt with and the caller needs
    // only its height.
    if (!Prepare(dc, t))
    {
        result = lineHeight;
        return true;
    }
    int x = rc.left;
    // Left-aligned text skips the measuring, since its start does not depend on its width.
    if (format & (DT_CENTER | DT_RIGHT))
    {
        int64_t sum = 0;
        for (int i = 0; i < count; ++i)
            sum += Advance(f, text[i]);
        const int width = ClampDev(sum);
        x = (format & DT_CENTER) ? rc.left + (rc.right - rc.left - width) / 2 : rc.right - width;
    }
    const RECT devRc{DevX(dc, rc.left), DevY(dc, rc.top), DevX(dc, rc.right), DevY(dc, rc.bottom)};
    ClipScope clip(dc, (format & DT_NOCLIP) ? nullptr : &devRc);
    RunOptions o;
    o.align = TA_LEFT | TA_TOP;
    o.cellBackground = dc->st.bkMode == OPAQUE;
    DrawRun(dc, t, f, DevX(dc, x), DevY(dc, top), text, count, o);
    return true;
}

} // namespace

// Tries the direct path for one plain line first. Otherwise it resolves prefixes, splits and wraps
// the text into lines, shortens them where asked, measures them, and then either reports the size
// or draws.
int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rc, UINT format)
{
    HDC__* dc = LookupDC(hdc);
    FontData* f = dc ? FontOf(dc) : nullptr;
    if (!f || !text || !rc)
        return 0;
    // A negative count means that the text ends with a null character.
    if (count < 0)
        count = static_cast<int>(std::wcslen(text));
    if (count > 0x100000)
        return 0;
    int lineResult = 0;
    // The rectangle within the coordinate space, so that no sum below overflows.
    RECT* const given = rc;
    RECT box{ClampDev(given->left), ClampDev(given->top), ClampDev(given->right), ClampDev(given->bottom)};
    // From here on rc is the limited copy. The caller's rectangle is reached only through given,
    // and it is written only for DT_CALCRECT.
    rc = &box;
    if (DrawSimpleLine(dc, f, text, count, *rc, format, lineResult))
        return lineResult;
    // Prefix characters: "&x" underlines x, "&&" shows one ampersand.
    Line all;
    all.text.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const wchar_t c = text[i];
        // "E&xit" becomes "Exit" with index 1 underlined. If several characters are marked the
        // last one wins, and a single ampersand at the very end disappears.
        if (c == L'&' && !(format & DT_NOPREFIX))
        {
            if (i + 1 < count)
            {
                ++i;
                if (text[i] != L'&')
                    all.underline = static_cast<int>(all.text.size());
                all.text.push_back(text[i]);
            }
            continue;
        }
        all.text.push_back(c);
    }
    // Tab stops are 8 average characters apart unless DT_TABSTOP puts a number in bits 8 to 15 of
    // the format. A 4 there with an average width of 6 gives 24 pixels. Zero means that tabs are
    // not expanded.
    const int tabWidth =
        (format & DT_EXPANDTABS) ? ((format & DT_TABSTOP) ? ((format >> 8) & 0xFF) : 8) * f->aveCharWidth : 0;
    const int width = rc->right - rc->left;
    const bool ellipsis = (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) != 0;
    std::vector<Line> lines;
    if (format & DT_SINGLELINE)
    {
        Line one;
        for (size_t i = 0; i < all.text.size(); ++i)
        {
            // Line breaks are removed on a single line, so the characters behind them move up and
            // the underline index is worked out anew.
            if (all.text[i] == L'\r' || all.text[i] == L'\n')
                continue;
            if (static_cast<int>(i) == all.underline)
                one.underline = static_cast<int>(one.text.size());
            one.text.push_back(all.text[i]);
        }
        lines.push_back(one);
    }
    else
    {
        size_t start = 0;
        // The loop runs one step past the last character to close the final paragraph. An empty
        // text therefore still gives one line.
        for (size_t i = 0; i <= all.text.size(); ++i)
        {
            if (i < all.text.size() && all.text[i] != L'\r' && all.text[i] != L'\n')
                continue;
            Line para;
            para.text = all.text.substr(start, i - start);
            if (all.underline >= static_cast<int>(start) && all.underline < static_cast<int>(i))
                para.underline = all.underline - static_cast<int>(start);
            if (format & DT_WORDBREAK)
                WrapParagraph(f, para, width, tabWidth, (format & DT_EDITCONTROL) != 0, lines);
            else
                lines.push_back(para);
            // A carriage return followed by a line feed is one break, not two.
            if (i < all.text.size() && all.text[i] == L'\r' && i + 1 < all.text.size() &&
                all.text[i + 1] == L'\n')
                ++i;
            start = i + 1;
        }
    }
    // Measuring works with the full text, so the lines are shortened only when they are to be
    // drawn.
    if (ellipsis && !(format & DT_CALCRECT))
        for (Line& l : lines)
            Ellipsize(f, l, width, tabWidth, (format & DT_PATH_ELLIPSIS) != 0);
    const int lineHeight = f->height; // the fonts have no external leading
    const int textHeight = ClampDev(int64_t{lineHeight} * static_cast<int64_t>(lines.size()));
    int maxWidth = 0;
    std::vector<int> widths;
    for (const Line& l : lines)
    {
        widths.push_back(LineWidth(f, l.text, tabWidth));
        maxWidth = std::max(maxWidth, widths.back());
    }
    if (format & DT_CALCRECT)
    {
        // Lines of a multi-line text would be shortened to the given width, so the measured width
        // does not exceed it.
        if (ellipsis && maxWidth > width && (format & DT_SINGLELINE) == 0)
            maxWidth = width;
        // Only the right and bottom sides are written. The left and top stay as given, and nothing
        // is drawn.
        given->right = ClampDev(int64_t{rc->left} + maxWidth);
        given->bottom = ClampDev(int64_t{rc->top} + textHeight);
        return textHeight;
    }
    Target t;
    if (!Prepare(dc, t))
        return textHeight;
    int top = rc->top;
    // Vertical alignment applies to a single line only; several lines start at the top of the
    // rectangle.
    if (format & DT_SINGLELINE)
    {
        if (format & DT_VCENTER)
            top = rc->top + (rc->bottom - rc->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = rc->bottom - lineHeight;
    }
    const RECT devRc{DevX(dc, rc->left), DevY(dc, rc->top), DevX(dc, rc->right), DevY(dc, rc->bottom)};
    // Drawing is confined to the rectangle unless DT_NOCLIP is given, so words too wide for it are
    // cut at its edge.
    ClipScope clip(dc, (format & DT_NOCLIP) ? nullptr : &devRc);
    RunOptions o;
    o.align = TA_LEFT | TA_TOP;
    o.cellBackground = dc->st.bkMode == OPAQUE;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        int x = rc->left;
        // A line wider than the rectangle gives a negative difference here, so centred text sticks
        // out at both sides and is clipped evenly.
        if (format & DT_CENTER)
            x = rc->left + (width - widths[i]) / 2;
        else if (format & DT_RIGHT)
            x = rc->right - widths[i];
        const int y = ClampDev(top + static_cast<int64_t>(i) * lineHeight);
        o.underlineAt = lines[i].underline;
        if (tabWidth > 0 && lines[i].text.find(L'\t') != std::wstring::npos)
        {
            // Runs between tabs, each at its tab stop.
            const std::wstring& s = lines[i].text;
            // pos is the distance from the start of the line, so the tab stops move along with a
            // centred or right-aligned line.
            int pos = 0;
            size_t start = 0;
            for (size_t k = 0; k <= s.size(); ++k)
            {
                if (k < s.size() && s[k] != L'\t')
                    continue;
                RunOptions ro = o;
                // The index is made relative to this run. For a character in another run it falls
                // outside, and DrawRun then draws no underline.
                ro.underlineAt = o.underlineAt - static_cast<int>(start);
                pos += DrawRun(dc, t, f, DevX(dc, x + pos), DevY(dc, y), s.data() + start,
                               static_cast<int>(k - start), ro);
                // The same step as in LineWidth, which keeps the drawn positions in agreement with
                // the width used for aligning the line.
                if (k < s.size())
                    pos = (pos / tabWidth + 1) * tabWidth;
                start = k + 1;
            }
        }
        else
            DrawRun(dc, t, f, DevX(dc, x), DevY(dc, y), lines[i].text.data(),
                    static_cast<int>(lines[i].text.size()), o);
    }
    // With DT_VCENTER or DT_BOTTOM the result is the distance from the top of the rectangle to the
    // bottom of the text, not just the text's height.
    if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)))
        return top + lineHeight - rc->top;
    return textHeight;
}
