// Drawing of logged data: symbology, point symbols, labels, direction arrows, the segment-box
// cache of long lines and areas, and the drawing passes (culled, clipped, limited, pending point,
// and the plain pass for other windows).
#include "mapcontrol/CMapControl.h"

#include "foundation/DrawHelpers.h"
#include "foundation/FoundationServices.h"
#include "project/CFeatureType.h"
#include "project/COrvaFieldDoc.h"
#include "project/CPointTagStore.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <string>

namespace
{
// A run holds at most 20 positions and shares its last one with the next run, so a run after the
// first adds up to 19 new ones. 45 positions give the runs 0 to 19, 19 to 38 and 38 to 44. The
// value must stay above 1, or BuildSegmentBoxes would not advance.
constexpr int kRunLength = 20;

// The feature-type symbology that applies to a feature, or null.
const CFeatureType* TypeSymbology(const CUdfFeatureRecord* feature, bool consultTypes)
{
    const CMapApp& app = GetMapApp();
    // The override in the display options beats the feature types: with null returned,
    // ComputeStyle stays with the general options.
    if (!feature || !consultTypes || app.UdfDisplayOptions().GetOverride())
        return nullptr;
    COrvaFieldDoc* doc = app.GetActiveDoc();
    if (!doc)
        return nullptr;
    const CFeatureType* type = doc->GetFeatureType(feature, false);
    // Display mode 0 counts as having no type at all.
    return type && type->m_nDisplayMode != 0 ? type : nullptr;
}

// Whether the feature library has a definition with a symbol (the full passes consult the types
// only then).
bool AnyIconSymbolsUsed()
{
    // An open document is required although the types are read from the project: TypeSymbology
    // returns null without one, so consulting the types would gain nothing.
    COrvaFieldDoc* doc = GetMapApp().GetActiveDoc();
    if (!doc)
        return false;
    const CProjectApp& project = GetProjectApp();
    for (const auto& [name, type] : project.m_Features)
        if (type && type->m_nIconSymbol != 0)
            return true;
    return false;
}

// The look of one feature as ComputeStyle settles it. When typed is set, a feature type applied,
// and RenderLoggedPass makes a pen and a brush for this feature alone instead of using the shared
// ones.
struct CFeatureStyle
{
    COLORREF colour;
    int width;
    int size;
    int style;
    bool typed;
};

// Starts from the general display options and replaces them where a feature type applies: mode 1
// takes the type's values, another nonzero mode the feature's own. A null feature keeps the
// general options, because TypeSymbology returns null for it; that is also why the typed branches
// may use feature unchecked.
CFeatureStyle ComputeStyle(const CUdfFeatureRecord* feature, bool consultTypes)
{
    const CUdfDisplayOptions& options = GetMapApp().UdfDisplayOptions();
    CFeatureStyle s{options.GetColor(false), 1, options.GetSize(false), options.GetStyle(false), false};
    const CFeatureType* type = TypeSymbology(feature, consultTypes);
    const bool lineOrArea = feature && feature->m_nKind != UDF_KIND_POINT;
    if (type)
    {
        s.typed = true;
        if (type->m_nDisplayMode == 1)
        {
            s.colour = type->m_crColor;
            s.size = type->m_nSymbolSize;
            s.style = type->m_nSymbolStyle;
        }
        else
        {
            s.colour = feature->m_crColor;
            if (!lineOrArea)
            {
                // m_nDisplayA has two meanings: the symbol size for a point, the line width for a
                // line or area (read further down).
                s.size = feature->m_nDisplayA;
                s.style = feature->m_nDisplayB;
            }
            else
            {
                // The feature's own fields give no symbol size here, so the positions of a line or
                // area get a fixed small one. Style 32 is not among the cases of DrawPointSymbol,
                // which makes it a square.
                s.size = 3;
                s.style = 32;
            }
        }
    }
    // Points keep the width of 1 set at the start. Without a type, the width in the options counts
    // only while GetUse is on.
    if (lineOrArea)
    {
        if (type)
            s.width = type->m_nDisplayMode == 1 ? type->m_nLineWidth : feature->m_nDisplayA;
        else
            s.width = options.GetUse() ? options.GetWidth(false) : 1;
    }
    return s;
}

// Whether the point has a GPS-quality record of kind 11 in the active document.
bool HasQualityRecord(const CDrawPosition& position, const COrvaFieldDoc* doc)
{
    // A way point has no point record and therefore no tag. The answer decides in RenderLoggedPass
    // whether the symbol is outlined in red or black.
    if (!position.m_pPoint || !doc || doc->m_PointQuality.empty())
        return false;
    const CPointTag* tag = doc->m_PointQuality.Find(position.m_pPoint->m_nPointId);
    return tag && tag->m_nKind == UDF_BLOB_QUALITY_EX;
}

// While a pass draws the logged data, the box (logical units) beyond which no pixel of a label
// can land: its clip box grown by twice the label font's height, which holds a glyph's ink beyond
// its cell. A label placed wholly past it is neither formatted nor drawn.
struct LabelBounds
{
    // While this is false DrawLoggedPoint skips no label for its place. DrawLoggedData and
    // DrawPendingPair open no LabelBoundsScope of their own.
    bool active = false;
    CRect box;
};
// Each thread has its own bounds, so a pass on one thread does not suppress labels that another
// thread draws.
thread_local LabelBounds t_labelBounds;

// Holds the label bounds for the length of one pass. It has to be created after the clip and the
// label font are in the DC, since it measures both. If either cannot be read, the bounds that were
// in force before stay.
class LabelBoundsScope
{
public:
    explicit LabelBoundsScope(CDC* dc) : m_saved(t_labelBounds)
    {
        CRect clip;
        TEXTMETRIC tm{};
        if (dc->GetClipBox(&clip) == ERROR || !dc->GetTextMetrics(&tm))
            return;
        // With a font 12 units high the clip box grows by 24 on each side.
        clip.InflateRect(2 * tm.tmHeight, 2 * tm.tmHeight);
        t_labelBounds = LabelBounds{true, clip};
    }
    // Puts back the bounds found at the start, so that a pass nested in another leaves the outer
    // one's bounds intact.
    ~LabelBoundsScope() { t_labelBounds = m_saved; }
    LabelBoundsScope(const LabelBoundsScope&) = delete;
    LabelBoundsScope& operator=(const LabelBoundsScope&) = delete;

private:
    LabelBounds m_saved;
};

// Appends a number as "%d" writes it. Labels are built with it into one buffer kept by the
// thread, without formatting or allocating: a map shows thousands of labels at every drawing.
void AppendNumber(std::wstring& out, int value)
{
    wchar_t digits[12];
    int n = 0;
    // The unsigned subtraction also gives the magnitude of the smallest int: -2147483648 becomes
    // 2147483648, which a signed negation could not hold. That is ten digits, so the buffer of
    // twelve is enough.
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    // The digits come out lowest first, 407 as 7, 0, 4, and are appended back to front below. The
    // body runs at least once, so zero is written as one digit.
    do
    {
        digits[n++] = static_cast<wchar_t>(L'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        out.push_back(L'-');
    while (n)
        out.push_back(digits[--n]);
}

// The source name of a position (a point's name, a waypoint's name) and a waypoint's icon number.
CString SourceName(const CDrawPosition& p)
{
    if (p.m_pPoint)
        return p.m_pPoint->m_strName;
    CWaypointFields fields;
    if (p.m_pWaypoint && FoundationServices().ReadWaypoint(p.m_pWaypoint, fields))
        return fields.strName;
    return CString();
}

// Gives -1 for a logged point or a way point that cannot be read. SymbolIcon answers that with no
// icon, and as a style number it means a square.
int WaypointIcon(const CDrawPosition& p)
{
    CWaypointFields fields;
    if (!p.m_pPoint && p.m_pWaypoint && FoundationServices().ReadWaypoint(p.m_pWaypoint, fields))
        return fields.nIcon;
    return -1;
}

// The numbers listed here must be the same as the cases of DrawPointSymbol. A shape added there
// but not here would come out of DrawLoggedPoint as a square.
bool IsSquareStyle(int style)
{
    switch (style)
    {
    case 33:
    case 39:
    case 36:
    case 42:
    case 45:
    case 37:
    case 43:
    case 34:
    case 40:
    case 46:
        return false;
    default:
        return true;
    }
}

// An index outside the loaded icons gives null, and the caller's symbol is then drawn as a plain
// shape. Way points pass allow34 as false, so number 34 reaches DrawPointSymbol as a style and
// becomes an ellipse; features pass true and may get the icon.
HICON SymbolIcon(int index, bool allow34)
{
    const CMapApp& app = GetMapApp();
    if (index < 0 || index >= static_cast<int>(app.m_SymbolIcons.size()) || (!allow34 && index == 34))
        return nullptr;
    return app.m_SymbolIcons[static_cast<size_t>(index)];
}
} // namespace

// The types are consulted unconditionally here, whereas RenderLoggedPass decides once for the
// whole pass whether to consult them.
void CMapControl::GetFeatureDrawStyle(const CUdfFeatureRecord* feature, COLORREF& colour, int& width,
                                      int& size, int& style) const
{
    const CFeatureStyle s = ComputeStyle(feature, true);
    colour = s.colour;
    width = s.width;
    size = s.size;
    style = s.style;
}

// Draws a shape around (x, y) that reaches about s to each side, with the pen and brush the caller
// has selected. 33 and 39 are a diamond, 36, 42 and 45 a triangle with its tip at the smaller y,
// 37 and 43 the same turned over, 34, 40 and 46 an ellipse; other numbers are a square.
void CMapControl::DrawPointSymbol(CDC* dc, int x, int y, int s, int style)
{
    switch (style)
    {
    case 33:
    case 39:
    {
        POINT p[4] = {{x, y - s}, {x - s, y}, {x, y + s}, {x + s, y}};
        dc->Polygon(p, 4);
        break;
    }
    case 36:
    case 42:
    case 45:
    {
        POINT p[3] = {{x, y - s}, {x - s, y + s + 1}, {x + s + 1, y + s + 1}};
        dc->Polygon(p, 3);
        break;
    }
    case 37:
    case 43:
    {
        POINT p[3] = {{x + s + 1, y - s}, {x - s, y - s}, {x, y + s + 1}};
        dc->Polygon(p, 3);
        break;
    }
    case 34:
    case 40:
    case 46:
        // GDI leaves out the right and bottom edges of the bounding rectangle, so the added 1 lets
        // the ellipse reach x + s and y + s.
        dc->Ellipse(x - s, y - s, x + s + 1, y + s + 1);
        break;
    default:
    {
        // For s = 3 at x = 10 the corners lie at 7 and 14, and the outline includes both. The
        // Rectangle call in DrawLoggedPoint runs from 7 to 15 with 15 left out, which covers the
        // same columns; the two must change together.
        POINT p[4] = {{x + s + 1, y - s}, {x - s, y - s}, {x - s, y + s + 1}, {x + s + 1, y + s + 1}};
        dc->Polygon(p, 4);
        break;
    }
    }
}

// Draws the symbol of one position and then its caption: the point number, the name and the given
// text, as far as the options ask for them. Pen, brush and font are the caller's. An icon is used
// only while the options allow icons; otherwise style picks the shape.
void CMapControl::DrawLoggedPoint(CDC* dc, const CDrawPosition& position, int x, int y, HICON icon, int size,
                                  int style, const CString& text)
{
    const CUdfDisplayOptions& options = GetMapApp().UdfDisplayOptions();
    // A size of zero means that none was set, and the general one takes its place.
    if (size == 0)
        size = options.GetSize(false);
    CRect label;
    if (icon && options.GetIconSymbols())
    {
        // An icon 32 pixels wide then covers x - 15 to x + 16, which is as near to centred as an
        // even width allows.
        dc->DrawIcon(x - 15, y - 15, icon);
        // The symbol's square is moved right and up by its own size. With x = y = 100 and size 3
        // it runs from 96 to 103, and after the shift its left is 103 and its bottom 96. The text
        // hangs on those two edges.
        label.SetRect(x - size - 1, y - size - 1, x + size, y + size);
        label.OffsetRect(label.Width(), -label.Height());
    }
    else
    {
        // The passes draw symbols with solid one-pixel pens: then the square's rectangle paints
        // exactly the pixels of its polygon, through the window layer's span fill.
        if (IsSquareStyle(style))
            dc->Rectangle(x - size, y - size, x + size + 2, y + size + 2);
        else
            DrawPointSymbol(dc, x, y, size, style);
        // An empty rectangle is enough, since DT_NOCLIP and DT_BOTTOM let the text grow out of its
        // corner. With x = y = 100 and size 3 that corner is (107, 97).
        label.SetRect(x + size + 4, y - size, x + size + 4, y - size);
    }
    if (!options.GetPointNumbers() && !options.GetPointNames() && text.IsEmpty())
        return;
    // The text's cell rises from the rectangle's bottom and runs rightwards from its left.
    const LabelBounds& bounds = t_labelBounds;
    // The box's left edge is not tested, because the width of the text is not known yet and it may
    // reach into the view from there. With a clip bottom of 600 and a font height of 12 the box
    // ends at 624; a label standing on 624 begins at 612, wholly below the clip.
    if (bounds.active && (label.left >= bounds.box.right || label.bottom <= bounds.box.top ||
                          label.bottom >= bounds.box.bottom))
        return;
    // The buffer keeps its storage from one label to the next, so it has to be emptied first.
    thread_local std::wstring caption;
    caption.clear();
    if (options.GetPointNumbers() && position.m_pPoint)
    {
        AppendNumber(caption, static_cast<int>(position.m_pPoint->m_nPointId.Value()));
        caption.push_back(L' ');
    }
    if (options.GetPointNames())
    {
        // A logged point's name is appended straight from its record; only a way point has to be
        // read through SourceName.
        if (position.m_pPoint)
            caption.append(position.m_pPoint->m_strName, position.m_pPoint->m_strName.GetLength());
        else
        {
            const CString name = SourceName(position);
            caption.append(name, name.GetLength());
        }
        caption.push_back(L' ');
    }
    caption.append(text, text.GetLength());
    const int length = static_cast<int>(caption.size());
    // The caption can still be empty: with numbers on and names off, a way point contributes
    // nothing, as it has no point record.
    if (length == 0 || dc->GetTextExtent(caption.data(), length).cx <= 0)
        return;
    // DT_NOPREFIX keeps an ampersand in a name as written instead of turning it into an underline.
    dc->DrawText(caption.data(), length, &label, DT_SINGLELINE | DT_BOTTOM | DT_NOCLIP | DT_NOPREFIX);
}

// A segment gets its arrow only when its midpoint lies in the view. DrawLinesCulled passes an
// unclipped line, so a long segment that crosses the view with its midpoint outside has none;
// DrawLinesClipped passes the clipped line, whose midpoints are those of the visible pieces.
bool CMapControl::DrawDirectionArrows(CDC* dc, const CTransformer& transformer, const CPolyline& line,
                                      int minLength)
{
    const CRect2D window = transformer.GetClipRect();
    for (int i = 1; i < line.GetNumPoints(); ++i)
    {
        const CPoint2D& a = line[i - 1];
        const CPoint2D& b = line[i];
        if (!window.PtInRect((a.x + b.x) / 2, (a.y + b.y) / 2))
            continue;
        DrawDirectionArrow(dc, transformer.WorldToDevice(a), transformer.WorldToDevice(b), minLength);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The segment cache

void CMapControl::BuildSegmentBoxes(std::vector<CSegmentBox>& boxes, const CFeatureDrawEntry* entry, int from)
{
    // Runs already in boxes are left alone and new ones are appended from position `from` on,
    // which ExtendSegmentBoxes relies on.
    const int n = static_cast<int>(entry->m_positions.size());
    int first = from;
    while (first < n)
    {
        CSegmentBox run;
        run.first = first;
        const int last = std::min(n, first + kRunLength);
        const CDrawPosition& p0 = entry->m_positions[static_cast<size_t>(first)];
        // The box starts as the first position itself, so that no point outside the run can widen
        // it.
        run.box.Set(p0.m_X, p0.m_X, p0.m_Y, p0.m_Y);
        for (int i = first; i < last; ++i)
        {
            const CDrawPosition& p = entry->m_positions[static_cast<size_t>(i)];
            run.box.IncludePoint(p.m_X, p.m_Y);
        }
        run.count = last - first;
        boxes.push_back(run);
        // Without this stop first would go back to n - 1 and runs of one position would be
        // appended without end.
        if (last >= n)
            break;
        first = last - 1; // the next run starts with this run's last position
    }
}

// covered is the number of positions the runs already hold. The last run is filled up first, then
// new runs follow. With 25 covered and 40 present, the run 19 to 24 grows to 19 to 38, and a new
// run takes 38 and 39.
void CMapControl::ExtendSegmentBoxes(std::vector<CSegmentBox>& boxes, const CFeatureDrawEntry* entry,
                                     int covered)
{
    const int n = static_cast<int>(entry->m_positions.size());
    if (boxes.empty())
    {
        BuildSegmentBoxes(boxes, entry, 0);
        return;
    }
    CSegmentBox& last = boxes.back();
    int next = covered;
    while (last.count < kRunLength && next < n)
    {
        const CDrawPosition& p = entry->m_positions[static_cast<size_t>(next++)];
        last.box.IncludePoint(p.m_X, p.m_Y);
        ++last.count;
    }
    // The start index is worked out before the call. The runs appended there may move the vector's
    // storage, so `last` must not be used afterwards.
    if (next < n)
        BuildSegmentBoxes(boxes, entry, last.first + last.count - 1);
}

// Returns the runs of a line or area, built at the first request. The cache owns the vector:
// callers must not delete it, and FreeEntry and FreeDrawCache end its life. Null is returned for
// the way points' entry, for point features and for an entry without positions.
std::vector<CSegmentBox>* CMapControl::GetSegmentBoxes(CFeatureDrawEntry* entry)
{
    if (!entry || !entry->m_pFeature || entry->m_pFeature->m_nKind == UDF_KIND_POINT ||
        entry->m_positions.empty())
        return nullptr;
    const int n = static_cast<int>(entry->m_positions.size());
    auto it = s_segmentCache.find(entry);
    if (it == s_segmentCache.end())
    {
        auto* boxes = new std::vector<CSegmentBox>;
        BuildSegmentBoxes(*boxes, entry, 0);
        s_segmentCache[entry] = boxes;
        return boxes;
    }
    std::vector<CSegmentBox>* boxes = it->second;
    // The runs before the last are full and share one position with their successor. Runs of 20,
    // 20 and 7 therefore cover 2 * 19 + 7 = 45 positions.
    const int covered =
        boxes->empty() ? 0 : static_cast<int>(boxes->size() - 1) * (kRunLength - 1) + boxes->back().count;
    const int added = n - covered;
    // Only the number of positions is compared. Coordinates changed in place keep their old boxes
    // until the cache is dropped.
    if (added == 0)
        return boxes;
    // Appending relies on the earlier positions being unchanged. In other maps, or when positions
    // have gone, the runs are built anew in the same vector, so the pointer held by the cache
    // stays good.
    if (m_bIntervalLogMap && added > 0)
        ExtendSegmentBoxes(*boxes, entry, covered);
    else
    {
        boxes->clear();
        BuildSegmentBoxes(*boxes, entry, 0);
    }
    return boxes;
}

// The keys are not followed here, so FreeLoggedDrawing can call this after it has deleted the
// entries they point to.
void CMapControl::FreeDrawCache()
{
    for (auto& [entry, boxes] : s_segmentCache)
        delete boxes;
    s_segmentCache.clear();
}

// ---------------------------------------------------------------------------------------------
// The passes

void CMapControl::DrawLinesCulled(CDC* dc, const CTransformer& transformer, const CRect2D& view,
                                  CFeatureDrawEntry* entry, bool drawLines, bool arrows,
                                  std::vector<CSymbolAt>& symbols)
{
    // Testing the runs' boxes rejects up to 20 positions at a time. The symbols handed back hold
    // pointers into the entry's positions and are valid only until that vector changes.
    std::vector<CSegmentBox>* boxes = GetSegmentBoxes(entry);
    if (!boxes)
        return;
    const bool area = entry->m_pFeature->m_nKind == UDF_KIND_AREA;
    bool haveFirst = false;
    POINT firstPoint{};
    // Consecutive drawn runs share their joining position: they are stroked as one polyline,
    // which paints the same pixels as one polyline per run with these solid pens, in fewer calls.
    std::vector<POINT>& chain = m_chainBuffer;
    chain.clear();
    CPolyline world;
    int chainEnd = -1; // index of the chain's last position
    // Strokes the positions gathered so far and starts a new chain. A chain of one position has no
    // line to draw.
    auto flush = [&]()
    {
        if (drawLines && chain.size() >= 2)
        {
            dc->Polyline(chain.data(), static_cast<int>(chain.size()));
            if (arrows)
                DrawDirectionArrows(dc, transformer, world, 30);
        }
        chain.clear();
        world.Clear();
        chainEnd = -1;
    };
    for (size_t r = 0; r < boxes->size(); ++r)
    {
        const CSegmentBox& run = (*boxes)[r];
        if (run.count < 1)
            continue;
        // Overlap of the run's box with the view (edges count).
        if (run.box.GetMaxX() < view.GetMinX() || run.box.GetMinX() > view.GetMaxX() ||
            run.box.GetMaxY() < view.GetMinY() || run.box.GetMinY() > view.GetMaxY())
        {
            // The chain has to end here, or the next visible run would be joined to it straight
            // across the gap.
            flush();
            continue;
        }
        const CPoint a = transformer.WorldToDevice(run.box.GetMinX(), run.box.GetMinY());
        const CPoint b = transformer.WorldToDevice(run.box.GetMaxX(), run.box.GetMaxY());
        // A run that covers less than two pixels both ways is drawn as one stroke between the
        // corners of its box, in place of up to 19 segments.
        if (std::abs(a.x - b.x) < 2 && std::abs(a.y - b.y) < 2)
        {
            flush();
            if (drawLines)
            {
                dc->MoveTo(a);
                dc->LineTo(b);
            }
            // A run this small gets no symbols, except when it is the whole feature (a line or
            // area of one point, or all of whose points lie within two pixels): its first
            // position keeps its symbol, so that the feature does not vanish from the map.
            if (boxes->size() == 1)
            {
                const CDrawPosition& p = entry->m_positions[static_cast<size_t>(run.first)];
                symbols.push_back({&p, transformer.WorldToDevice(p.m_X, p.m_Y)});
            }
            continue;
        }
        // The chain goes on only if the previous run was added to it: the run 0 to 19 leaves
        // chainEnd at 19, where the next run begins.
        if (chainEnd != run.first)
            flush();
        for (int i = 0; i < run.count; ++i)
        {
            const CDrawPosition& p = entry->m_positions[static_cast<size_t>(run.first + i)];
            POINT d;
            transformer.WorldToDevice(p.m_X, p.m_Y, reinterpret_cast<int&>(d.x), reinterpret_cast<int&>(d.y));
            // The first position of a continued run is already the chain's last one, so it is
            // added only when the chain starts.
            if (i > 0 || chain.empty())
            {
                chain.push_back(d);
                if (arrows)
                    world.AddPoint(p.m_X, p.m_Y);
            }
            if (area && !haveFirst)
            {
                haveFirst = true;
                firstPoint = d;
            }
            // A position shared by two chained runs is listed twice, one directly after the other.
            // In RenderLoggedPass drawOne leaves out the second if the symbols have no label.
            symbols.push_back({&p, d});
        }
        chainEnd = run.first + run.count - 1;
        // The ring closes on the first point drawn when its last run is drawn.
        if (area && r + 1 == boxes->size() && haveFirst)
            chain.push_back(firstPoint);
    }
    flush();
}

void CMapControl::DrawLinesClipped(CDC* dc, const CTransformer& transformer, const CRect2D& view,
                                   CFeatureDrawEntry* entry, int width, bool arrows, size_t from)
{
    const CMapApp& app = GetMapApp();
    CUdfFeatureRecord* feature = entry->m_pFeature;
    const bool area = feature->m_nKind == UDF_KIND_AREA;
    const size_t count = entry->m_positions.size();
    if (count == 0 || from >= count)
        return;
    // Positions added to a drawn line: the line from the last position drawn on; for an area also
    // its new closing edge, after the old one (from the first position to the one before the
    // added ones) is wiped out in white as the whole ring's drawing does.
    const size_t start = from > 0 ? from - 1 : 0;
    // With from = 4 and six positions, the line runs over 3, 4 and 5; an area then goes back to 0,
    // after the old edge between 0 and 3 has been wiped.
    CPolyline line;
    line.Reserve(static_cast<int>(count - start) + 1);
    for (size_t i = start; i < count; ++i)
        line.AddPoint(entry->m_positions[i].m_X, entry->m_positions[i].m_Y);
    if (area && from > 0)
    {
        const CDrawPosition& first = entry->m_positions[0];
        if (from >= 2 && !m_bIntervalLogMap)
        {
            const CDrawPosition& older = entry->m_positions[from - 1];
            CPen white(PS_SOLID, width, RGB(255, 255, 255));
            CPen* old = app.UdfDisplayOptions().GetUse()
                            ? dc->SelectObject(&white)
                            : static_cast<CPen*>(dc->SelectStockObject(WHITE_PEN));
            dc->MoveTo(transformer.WorldToDevice(first.m_X, first.m_Y));
            dc->LineTo(transformer.WorldToDevice(older.m_X, older.m_Y));
            // The white pen must leave the DC before it goes out of scope, because GDI does not
            // delete a pen that is still selected.
            dc->SelectObject(old);
        }
        // With fewer than three positions a closing edge would only run back over the line itself.
        if (count >= 3)
            line.AddPoint(first.m_X, first.m_Y);
    }
    if (area && from == 0)
        line.ClosePolygon();
    // The line is cut in world coordinates before the conversion, so positions far outside the
    // view need not fit into device integers.
    CPolyline clipped;
    if (!line.Clip(view, clipped) || clipped.GetNumPoints() == 0)
        return;
    std::vector<POINT> points(static_cast<size_t>(clipped.GetNumPoints()));
    transformer.WorldToDevice(clipped.GetPoints(), clipped.GetNumPoints(), points.data());
    const int n = static_cast<int>(points.size());
    if (area && !m_bIntervalLogMap && from == 0)
    {
        COrvaFieldDoc* doc = app.GetActiveDoc();
        const CUdfPointRecord* current = doc ? doc->GetLastPoint() : nullptr;
        // The area still being logged has its former closing edge wiped before the ring is drawn.
        // If the ring is unclipped and closed by repeating its first point, five positions make n
        // = 6, and points[3] is the position before the newest, where that edge ended.
        if (!feature->m_pEndRecord && current && current->GetFeatureId() == feature->GetId() && n > 3)
        {
            CPen white(PS_SOLID, width, RGB(255, 255, 255));
            CPen* old = app.UdfDisplayOptions().GetUse()
                            ? dc->SelectObject(&white)
                            : static_cast<CPen*>(dc->SelectStockObject(WHITE_PEN));
            dc->MoveTo(points[0]);
            dc->LineTo(points[static_cast<size_t>(n - 3)]);
            dc->SelectObject(old);
        }
        // The null brush leaves the map inside the area visible. This branch returns before the
        // arrows, so a ring drawn here has none.
        CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
        dc->Polygon(points.data(), n);
        dc->SelectObject(oldBrush);
        return;
    }
    // Besides lines, this strokes the added part of an area and, in an interval log map, whole
    // areas; their closing edge is already part of the line.
    dc->Polyline(points.data(), n);
    if (arrows)
        DrawDirectionArrows(dc, transformer, clipped, 30);
}

// Draws the whole trail from m_loggedList in the look AddTrailPosition gives to a single new fix:
// a mark of 3 by 3 pixels on each point and a black line between them.
void CMapControl::DrawTrail(CDC* dc, const CTransformer& transformer, const CRect& client)
{
    if (m_loggedList.empty())
        return;
    CGdiObject* oldPen = dc->SelectStockObject(BLACK_PEN);
    CPolyline line;
    for (const CGeoPosition& p : m_loggedList)
    {
        CGeoPosition copy = p;
        line.AddPoint(copy.GetX(), copy.GetY());
    }
    CPolyline clipped;
    if (line.Clip(transformer.GetClipRect(), clipped))
    {
        // AddTrailPosition keeps no more than 300 positions, and the clipped line is held to the
        // same number.
        const int n = std::min(clipped.GetNumPoints(), 300);
        std::vector<POINT> points(static_cast<size_t>(n));
        transformer.WorldToDevice(clipped.GetPoints(), n, points.data());
        for (const POINT& p : points)
            if (client.PtInRect(p))
                dc->PatBlt(p.x - 1, p.y - 1, 3, 3, BLACKNESS);
        if (n > 1)
            dc->Polyline(points.data(), n);
    }
    dc->SelectObject(oldPen);
}

// The common body of the full and the added drawing. With `added` null it draws the whole table
// and the trail; otherwise it draws just the listed entries, each from its given position on. The
// DC's font, pen, brush and background mode are put back at the end.
void CMapControl::RenderLoggedPass(CDC* dc, const CTransformer& transformer, const CRect& client, bool culled,
                                   const std::vector<CAddedDraw>* added)
{
    CMapApp& app = GetMapApp();
    const CUdfDisplayOptions& options = app.UdfDisplayOptions();
    PushClip(dc, transformer);
    // The label font is made anew only when the size in the options has changed. The system font
    // is selected first, so that the font about to be deleted is not in use by this DC.
    if (m_nSmallFontHeight != options.GetLabelSize(false))
    {
        dc->SelectStockObject(SYSTEM_FONT);
        LOGFONT lf{};
        m_fontSmall.GetLogFont(&lf);
        // A negative height asks GDI for the height of the characters, not of the whole cell.
        lf.lfHeight = -options.GetLabelSize(false);
        m_fontSmall.DeleteObject();
        m_fontSmall.CreateFontIndirect(&lf);
        m_nSmallFontHeight = options.GetLabelSize(false);
    }
    CFont* oldFont = dc->SelectObject(&m_fontSmall);
    // This has to follow PushClip and the selection of the font, since it measures both in the DC.
    const LabelBoundsScope labelBounds(dc);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CPen* oldPen = dc->GetCurrentPen();
    CBrush* oldBrush = dc->GetCurrentBrush();
    // MFC may hand out temporary wrapper objects for the current pen and brush, so the handles are
    // what is kept for putting them back.
    HGDIOBJ oldPenHandle = oldPen ? oldPen->GetSafeHandle() : nullptr;
    HGDIOBJ oldBrushHandle = oldBrush ? oldBrush->GetSafeHandle() : nullptr;

    CBrush fill(options.GetColor(false));
    const int symbolCount = s_nLoggedPoints + (app.Settings().m_ShowWaypoints ? s_nWaypoints : 0);
    // With filling turned off, symbols are still filled up to a total of 250. 200 logged points
    // and 60 shown way points make 260 and are drawn hollow; with the way points hidden the count
    // is 200 and they are filled.
    const bool hollow = !options.GetFill() && symbolCount > 250;
    const CRect2D view = transformer.GetClipRect();
    CPen defaultPen(PS_SOLID, options.GetWidth(false), options.GetColor(false));
    const COrvaFieldDoc* doc = app.GetActiveDoc();
    // The types are consulted when one of them has an icon symbol, and also when one of them draws
    // its features in a colour of its own or by theme: a library without icons would otherwise draw
    // its feature-specific and themed features in the default colour at every full redraw, while
    // the feature just logged shows its own colour.
    const bool consultTypes = AnyIconSymbolsUsed() || (doc && !doc->AllFeaturesUseDefaultDisplay());
    const bool arrows = options.GetLineDirections();
    std::vector<CSymbolAt> symbols;
    symbols.reserve(256);
    // The pixels a point symbol (or an icon) can reach from its position; a label runs rightwards
    // from the symbol and rises above it, so a labelled symbol left of the view may still show.
    const int fontHeight = std::max(m_nSmallFontHeight, 8);
    auto symbolShows = [&](CPoint d, int size, bool labelled)
    {
        // An icon reaches about 16 pixels whatever the symbol size. Size 3 gives a reach of 18, so
        // in a client area from 0 to 800 an unlabelled symbol passes from x = -18 to 817.
        const int reach = std::max(size, 16) + 2;
        CRect box = client;
        box.InflateRect(reach, reach);
        if (labelled)
        {
            box.left = INT_MIN;
            box.top -= 2 * fontHeight;
        }
        return d.x >= box.left && d.x < box.right && d.y >= box.top && d.y < box.bottom;
    };

    // Draws an entry's positions from `from` on (all of them from 0), with the lines that join
    // them to the positions before.
    auto drawEntry = [&](CFeatureDrawEntry* entry, size_t from)
    {
        CUdfFeatureRecord* feature = entry->m_pFeature;
        if (!feature)
        {
            // The waypoint entry.
            if (!app.Settings().m_ShowWaypoints)
                return;
            if (hollow)
                dc->SelectStockObject(NULL_BRUSH);
            else
                dc->SelectObject(&fill);
            dc->SelectStockObject(BLACK_PEN);
            CPoint previous;
            bool havePrevious = false;
            // The walk starts one position early so that the first added way point can be joined
            // to its predecessor, which does not get its symbol again.
            for (size_t i = from > 0 ? from - 1 : 0; i < entry->m_positions.size(); ++i)
            {
                const CDrawPosition& p = entry->m_positions[i];
                const CPoint d = transformer.WorldToDevice(p.m_X, p.m_Y);
                const int icon = WaypointIcon(p);
                // The icon number is passed as the style too: when there is no icon, or icons are
                // turned off, the shape follows from the same number.
                if (i >= from && client.PtInRect(d))
                    DrawLoggedPoint(dc, p, d.x, d.y, SymbolIcon(icon, false), options.GetSize(false), icon,
                                    CString());
                // The joining line is drawn even if one or both ends lie outside the client area,
                // since it may cross the view; the clip cuts it.
                if (p.m_nSourceFlag && havePrevious)
                {
                    dc->MoveTo(d);
                    dc->LineTo(previous);
                }
                previous = d;
                havePrevious = true;
            }
            dc->SelectObject(oldBrushHandle);
            return;
        }
        const CFeatureStyle style = ComputeStyle(feature, consultTypes);
        // One list serves all entries in turn and keeps its storage. It stays empty unless
        // DrawLinesCulled fills it.
        symbols.clear();
        if (feature->m_nKind != UDF_KIND_POINT && app.Settings().m_ShowUdf)
        {
            // The optional keeps a typed pen alive until the old pen is selected again below; only
            // then may it be destroyed.
            std::optional<CPen> typed;
            if (style.typed)
                dc->SelectObject(&typed.emplace(PS_SOLID, style.width, style.colour));
            else if (options.GetUse())
                dc->SelectObject(&defaultPen);
            else
                dc->SelectStockObject(BLACK_PEN);
            // Added positions take the clipped path even in a culled pass, because the culled one
            // can draw only whole entries.
            if (culled && from == 0)
                DrawLinesCulled(dc, transformer, view, entry, true, arrows, symbols);
            else
                DrawLinesClipped(dc, transformer, view, entry, style.width, arrows, from);
            dc->SelectObject(oldPenHandle);
        }
        if (!app.Settings().m_ShowUdf)
            return;
        // The brush is declared at this level because the symbols need it until the old brush is
        // put back at the end of the entry.
        std::optional<CBrush> typedBrush;
        if (!hollow)
        {
            if (style.typed)
                dc->SelectObject(&typedBrush.emplace(style.colour));
            else
                dc->SelectObject(&fill);
        }
        else
            dc->SelectStockObject(NULL_BRUSH);
        HICON icon = options.GetIconSymbols() ? SymbolIcon(feature->m_nIconSymbol, true) : nullptr;
        const bool labelled =
            options.GetPointNumbers() || options.GetPointNames() || !feature->m_strLabel.IsEmpty();
        // -1 stands for no pen chosen yet, so the first symbol selects one in either case.
        int pen = -1, lastPen = -1;
        CPoint last(INT_MIN, INT_MIN);
        auto drawOne = [&](const CDrawPosition& p, CPoint d)
        {
            const int wanted = HasQualityRecord(p, doc) ? 1 : 0;
            // The pen is changed only between points with and without a quality record, not for
            // each symbol.
            if (wanted != pen)
            {
                if (wanted)
                    dc->SelectObject(m_pPenRed);
                else
                    dc->SelectStockObject(BLACK_PEN);
                pen = wanted;
            }
            // An unlabelled symbol on the pixel of the one just drawn, with the same pen, would
            // paint exactly the same pixels again.
            if (!labelled && d == last && pen == lastPen)
                return;
            last = d;
            lastPen = pen;
            DrawLoggedPoint(dc, p, d.x, d.y, icon, style.size, style.style, feature->m_strLabel);
        };
        if (feature->m_nKind == UDF_KIND_POINT || !culled || from > 0)
        {
            // Only the symbols the view can show are drawn. Added positions redraw the symbol of
            // the position their line starts from (the new segment ran over it), and an area's
            // first position, which its closing edge now reaches.
            size_t first = from > 0 ? from - 1 : 0;
            // With from = 1 the loop below already begins at position 0, so the first position is
            // drawn separately only from 2 on.
            if (from >= 2 && feature->m_nKind == UDF_KIND_AREA)
            {
                const CDrawPosition& p = entry->m_positions[0];
                const CPoint d = transformer.WorldToDevice(p.m_X, p.m_Y);
                if (symbolShows(d, style.size, labelled))
                    drawOne(p, d);
            }
            for (size_t i = first; i < entry->m_positions.size(); ++i)
            {
                const CDrawPosition& p = entry->m_positions[i];
                const CPoint d = transformer.WorldToDevice(p.m_X, p.m_Y);
                if (symbolShows(d, style.size, labelled))
                    drawOne(p, d);
            }
        }
        else
        {
            // DrawLinesCulled has already left out the runs beyond the view and those too small
            // for symbols, so there is no further test.
            for (const CSymbolAt& at : symbols)
                drawOne(*at.position, at.device);
        }
        dc->SelectObject(oldPenHandle);
        dc->SelectObject(oldBrushHandle);
    };

    if (added)
    {
        for (const CAddedDraw& draw : *added)
        {
            // The entry is looked up by its id because it may have been removed or replaced since
            // it was queued. The second test covers an entry that has become shorter.
            CFeatureDrawEntry* entry = FindDrawEntry(draw.featureId);
            if (entry && draw.from < entry->m_positions.size())
                drawEntry(entry, draw.from);
        }
    }
    else
    {
        // The walk follows rising ids, so a later entry is painted over an earlier one, and the
        // trail comes on top.
        for (auto& [id, entry] : s_drawEntries)
            drawEntry(entry, 0);
        DrawTrail(dc, transformer, client);
    }
    // These selections must be undone before fill and defaultPen are destroyed at the end of the
    // method.
    dc->SelectObject(oldPenHandle);
    dc->SelectObject(oldBrushHandle);
    dc->SelectObject(oldFont);
    dc->SetBkMode(oldMode);
    PopClip(dc);
}

// Notes that an entry has new positions from index `from` on, in the form RenderLoggedPass takes
// as its added list. Whenever a full render is due or cheaper, the list is emptied and
// m_bViewChanged set instead.
void CMapControl::QueueAddedDraw(CFeatureId featureId, size_t from)
{
    // A full render is pending anyway, or the limited display draws its newest positions again.
    if (m_bViewChanged || m_bDisplayLimited)
    {
        m_bViewChanged = true;
        m_addedDraws.clear();
        return;
    }
    // Only the latest request is compared. A request from 8 followed by one from 10 for the same
    // feature stays at 8, which covers both.
    if (!m_addedDraws.empty() && m_addedDraws.back().featureId == featureId)
    {
        m_addedDraws.back().from = std::min(m_addedDraws.back().from, from);
        return;
    }
    // Many features changed before a paint: one pass over all logged data costs less.
    constexpr size_t kMaxAddedDraws = 64;
    // 64 requests can wait; one more for another feature turns them all into a full render.
    if (m_addedDraws.size() >= kMaxAddedDraws)
    {
        m_addedDraws.clear();
        m_bViewChanged = true;
        return;
    }
    m_addedDraws.push_back({featureId, from});
}

void CMapControl::RenderLoggedData(CDC* dc, const CTransformer& transformer, const CRect& client)
{
    if (dc)
        RenderLoggedPass(dc, transformer, client, true);
}

// Unlike RenderLoggedData, this sends each line and area in full through DrawLinesClipped and
// tests the position of each symbol, without using the segment boxes.
void CMapControl::RenderLoggedDataClipped(CDC* dc, const CTransformer& transformer, const CRect& client)
{
    if (dc)
        RenderLoggedPass(dc, transformer, client, false);
}

// A cheap picture of at most 100 positions, taken from the highest feature ids down and drawn in
// one black pen, without labels, types or filling.
void CMapControl::RenderLoggedDataLimited()
{
    CMapApp& app = GetMapApp();
    if (!app.Settings().m_ShowUdf || !HasOffscreen())
        return;
    m_nHitTolerance = 16;
    const int oldMode = m_dcMem.SetBkMode(TRANSPARENT);
    CGdiObject* oldBrush = m_dcMem.SelectStockObject(NULL_BRUSH);
    CGdiObject* oldPen = m_dcMem.SelectStockObject(BLACK_PEN);
    COrvaFieldDoc* doc = app.GetActiveDoc();
    int taken = 0;
    std::vector<POINT> points;
    // Walk the table from the highest id down: the ids below the next free one (without a
    // document, only the way points' entry).
    auto it =
        doc ? s_drawEntries.lower_bound(doc->GetNextFeatureId()) : s_drawEntries.upper_bound(CFeatureId());
    while (taken < 100 && it != s_drawEntries.begin())
    {
        --it;
        CFeatureDrawEntry* entry = it->second;
        points.clear();
        // The count runs on across the entries: if the first feature gives 30 positions and the
        // next has 90, only the newest 70 of those are drawn.
        for (auto p = entry->m_positions.rbegin(); p != entry->m_positions.rend() && taken < 100;
             ++p, ++taken)
            points.push_back(m_transformer.WorldToDevice(p->m_X, p->m_Y));
        if (entry->m_pFeature && entry->m_pFeature->m_nKind != UDF_KIND_POINT && points.size() > 1)
            m_dcMem.Polyline(points.data(), static_cast<int>(points.size()));
        // GDI leaves out the right and bottom edges, so the square is 7 pixels wide with the
        // position in its middle.
        for (const POINT& p : points)
            m_dcMem.Rectangle(p.x - 3, p.y - 3, p.x + 4, p.y + 4);
    }
    m_dcMem.SelectObject(oldPen);
    m_dcMem.SelectObject(oldBrush);
    m_dcMem.SetBkMode(oldMode);
}

// Draws the last two positions of the pending feature's entry, with the line between them, onto
// the off-screen picture. limited gives the plain look of RenderLoggedDataLimited; otherwise the
// feature's own style from ComputeStyle is used.
void CMapControl::DrawPendingPair(bool limited)
{
    if (!m_pPendingFeature || !HasOffscreen())
        return;
    CFeatureDrawEntry* entry = FindDrawEntry(m_pPendingFeature->GetFeatureId());
    if (!entry || entry->m_positions.empty())
        return;
    const size_t n = entry->m_positions.size();
    // An entry with a single position has no older one, and then only the newer symbol is drawn,
    // without a line.
    const CDrawPosition* older = n > 1 ? &entry->m_positions[n - 2] : nullptr;
    const CDrawPosition& newer = entry->m_positions[n - 1];
    const CPoint b = m_transformer.WorldToDevice(newer.m_X, newer.m_Y);
    CPoint a = b;
    if (older)
        a = m_transformer.WorldToDevice(older->m_X, older->m_Y);
    CDC* dc = &m_dcMem;
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CGdiObject* oldPen = dc->SelectStockObject(BLACK_PEN);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    if (limited)
    {
        if (older)
        {
            dc->MoveTo(a);
            dc->LineTo(b);
            dc->Rectangle(a.x - 3, a.y - 3, a.x + 4, a.y + 4);
        }
        dc->Rectangle(b.x - 3, b.y - 3, b.x + 4, b.y + 4);
    }
    else
    {
        const CUdfDisplayOptions& options = GetMapApp().UdfDisplayOptions();
        const CFeatureStyle style = ComputeStyle(entry->m_pFeature, true);
        CPen pen(PS_SOLID, style.width, style.colour);
        // With GetUse off and GetOverride on, the black stock pen selected above stays for the
        // line.
        if (!(!options.GetUse() && options.GetOverride()))
            dc->SelectObject(&pen);
        if (older)
        {
            dc->MoveTo(a);
            dc->LineTo(b);
        }
        // The font is used as it stands; RenderLoggedPass is where it follows a changed label
        // size.
        CFont* oldFont = dc->SelectObject(&m_fontSmall);
        CBrush brush(style.colour);
        HICON icon = nullptr;
        if (entry->m_pFeature)
        {
            dc->SelectObject(&brush);
            if (options.GetIconSymbols())
                icon = SymbolIcon(entry->m_pFeature->m_nIconSymbol, true);
        }
        else
            dc->SelectStockObject(WHITE_BRUSH);
        dc->SelectStockObject(BLACK_PEN);
        // The symbols come after the line so that they cover its ends, the newest one on top. The
        // empty text leaves out the feature's label, while point numbers and names still follow
        // the options.
        if (older)
            DrawLoggedPoint(dc, *older, a.x, a.y, icon, style.size, style.style, CString());
        DrawLoggedPoint(dc, newer, b.x, b.y, icon, style.size, style.style, CString());
        dc->SelectObject(oldFont);
    }
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
    dc->SetBkMode(oldMode);
}

void CMapControl::DrawPendingPoint()
{
    DrawPendingPair(false);
}

void CMapControl::DrawPendingPointLimited()
{
    DrawPendingPair(true);
}

// Draws with a black pen, no filling and the general symbol size and style. Feature types and
// icons are not consulted and the trail is left out. Labels use the font the caller has selected
// in the DC.
void CMapControl::DrawLoggedData(CDC* dc, const CTransformer& transformer, const CRect& client)
{
    if (!dc)
        return;
    const CMapApp& app = GetMapApp();
    const CUdfDisplayOptions& options = app.UdfDisplayOptions();
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    CGdiObject* oldPen = dc->SelectStockObject(BLACK_PEN);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const CRect2D view = transformer.GetClipRect();
    std::vector<CSymbolAt> symbols;
    for (auto& [id, entry] : s_drawEntries)
    {
        CUdfFeatureRecord* feature = entry->m_pFeature;
        if (!feature)
        {
            if (!app.Settings().m_ShowWaypoints)
                continue;
            // A flagged way point is joined to the one before it, as on the main map.
            CPoint previous;
            bool havePrevious = false;
            for (const CDrawPosition& p : entry->m_positions)
            {
                const CPoint d = transformer.WorldToDevice(p.m_X, p.m_Y);
                // The client area is tested only for the symbol; the joining line below is drawn
                // regardless, as it may cross the view.
                if (client.PtInRect(d))
                    DrawLoggedPoint(dc, p, d.x, d.y, nullptr, options.GetSize(false), options.GetStyle(false),
                                    CString());
                if (p.m_nSourceFlag && havePrevious)
                {
                    dc->MoveTo(d);
                    dc->LineTo(previous);
                }
                previous = d;
                havePrevious = true;
            }
            continue;
        }
        if (!app.Settings().m_ShowUdf)
            continue;
        symbols.clear();
        // Lines and areas share the cached boxes and the chain buffer with the main map's culled
        // pass. For a point feature all positions are listed, and cutting off those outside is
        // left to the DC.
        if (feature->m_nKind != UDF_KIND_POINT)
            DrawLinesCulled(dc, transformer, view, entry, true, options.GetLineDirections(), symbols);
        else
            for (const CDrawPosition& p : entry->m_positions)
                symbols.push_back({&p, transformer.WorldToDevice(p.m_X, p.m_Y)});
        for (const CSymbolAt& at : symbols)
            DrawLoggedPoint(dc, *at.position, at.device.x, at.device.y, nullptr, options.GetSize(false),
                            options.GetStyle(false), feature->m_strLabel);
    }
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}
