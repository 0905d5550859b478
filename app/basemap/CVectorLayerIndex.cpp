// The spatial blocks of a loaded layer, the round-robin box query over them, the vertex searches,
// the three drawing entry points used outside the drawing thread, and the attribute search.
#include "basemap/CBasemapAttrTable.h"
#include "basemap/CLayerFindResult.h"
#include "basemap/CVectorLayer.h"

#include "foundation/NumberHelpers.h"
#include "project/CFeatureFilter.h"

#include "core/PassOwner.h"
#include "geometry/draw/CTransformer.h"
#include "ui/Gdi.h"
#include "ui/WinApp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

// ---- blocks ----

bool CBasemapBlock::Reserve(uint32_t n)
{
    // Capacity only grows here: a request below the present one is refused with false, and an
    // equal one succeeds without touching the array.
    if (n < m_Capacity)
        return false;
    if (n == m_Capacity)
        return true;
    // The new array is obtained before the old one is given up, so a failed allocation returns
    // false with the entries and capacity unchanged.
    uint32_t* data = new (std::nothrow) uint32_t[n];
    if (!data)
        return false;
    if (m_Count)
        std::memcpy(data, m_Data, sizeof(uint32_t) * m_Count);
    delete[] m_Data;
    m_Data = data;
    m_Capacity = n;
    return true;
}

// Returns the new count, which is also the 1-based position GetNext would use for this entry, or 0
// when the element is null or memory runs out. The block keeps the element's number, not its
// pointer.
uint32_t CBasemapBlock::Append(const CBasemapElement* e)
{
    if (!e)
        return 0;
    if (m_Count == m_Capacity)
    {
        // Growth is by a tenth with a floor of 10: capacity 0 becomes 10, 10 becomes 11, 100
        // becomes 110.
        const uint32_t grown = std::max<uint32_t>(10, static_cast<uint32_t>(m_Capacity * 1.1));
        if (!Reserve(grown > m_Capacity ? grown : m_Capacity + 1))
            return 0;
    }
    m_Data[m_Count++] = e->GetNumber();
    return m_Count;
}

// Positions are 1-based and 0 marks the end, so three entries step 1, 2, 3, 0. The position moves
// on before the element is looked up, so a null result can come in mid-block: callers must loop on
// the position, not on the returned pointer.
CBasemapElement* CBasemapBlock::GetNext(uint32_t& position)
{
    if (position == 0 || position > m_Count)
        return nullptr;
    const uint32_t number = m_Data[position - 1];
    position = position < m_Count ? position + 1 : 0;
    if (!m_Owner)
        return nullptr;
    CBasemapElement* e = m_Owner->GetAt(number);
    // An entry counts only if the element found under the number still carries that number; a
    // mismatch is reported as null and the caller goes on to the next entry.
    return e && e->GetNumber() == number ? e : nullptr;
}

// A linear scan that resolves each stored number through the owner and compares pointers; without
// an owner the answer is false.
bool CBasemapBlock::Contains(const CBasemapElement* e) const
{
    for (uint32_t i = 0; i < m_Count; ++i)
        if (m_Owner && m_Owner->GetAt(m_Data[i]) == e)
            return true;
    return false;
}

// Gives back the array but leaves the owner and the box as they are, which lets FillBlocks refill
// a block whose box BuildBlocks has already set.
void CBasemapBlock::Clear()
{
    delete[] m_Data;
    m_Data = nullptr;
    m_Capacity = m_Count = 0;
}

// ---- index ----

bool CVectorLayer::BuildBlocks()
{
    m_Blocks.clear();
    // The cursors hold plain pointers into m_Blocks, so they must go together with the blocks they
    // point at.
    m_Query.m_Cursors.clear();
    // One, two or three levels give 1, 5 (1 + 4) or 21 (1 + 4 + 16) blocks; 200 elements already
    // get two levels and 800 get three.
    const int levels = m_ElementCount < 200 ? 1 : (m_ElementCount < 800 ? 2 : 3);
    const double minX = m_Extents.MinX();
    const double minY = m_Extents.MinY();
    // The blocks in list order: the deepest level's last block first, the whole extents last.
    std::vector<std::unique_ptr<CBasemapBlock>> made;
    for (int level = 0; level < levels; ++level)
    {
        const int side = 1 << level;
        const int n = side * side;
        const double dx = (m_Extents.MaxX() - minX) / side;
        const double dy = (m_Extents.MaxY() - minY) / side;
        for (int j = 0; j < n; ++j)
        {
            auto block = std::make_unique<CBasemapBlock>();
            // Cells are numbered row by row: on the 4 by 4 level, j = 6 is column 2, row 1.
            const int c = j % side;
            const int r = j / side;
            block->m_Box.Set(minX + c * dx, minX + (c + 1) * dx, minY + r * dy, minY + (r + 1) * dy);
            made.push_back(std::move(block));
        }
    }
    std::reverse(made.begin(), made.end());
    m_Blocks = std::move(made);
    // Each element goes into the first block of the list whose box encloses it: the smallest
    // cell that holds it whole, else a coarser one.
    // The block boxes as plain numbers, tested in list order (CBoundingBox::Encloses, edges
    // included, written out for the inner loop).
    struct Cell
    {
        double minX, maxX, minY, maxY;
    };
    std::vector<Cell> cells;
    cells.reserve(m_Blocks.size());
    for (auto& block : m_Blocks)
        cells.push_back({block->m_Box.MinX(), block->m_Box.MaxX(), block->m_Box.MinY(), block->m_Box.MaxY()});
    uint32_t position = m_Elements.GetFirst();
    CBoundingBox box;
    while (position)
    {
        CBasemapElement* e = m_Elements.GetNext(position);
        if (!e || e->GetKind() == BM_KIND_NONE || e->GetKind() == BM_KIND_EMPTY)
            continue;
        e->GetExtents(box);
        if (!box.IsValid())
            continue;
        const double x0 = box.MinX(), x1 = box.MaxX(), y0 = box.MinY(), y1 = box.MaxY();
        // With extents 0 to 100 and three levels, a box spanning 10 to 20 both ways fits a cell 25
        // wide; 20 to 30 crosses the line at 25 and goes to a cell 50 wide; 40 to 60 crosses 50
        // too and goes to the whole-extents block. Stopping at the first fit keeps an element out
        // of a second block.
        for (size_t b = 0; b < cells.size(); ++b)
        {
            const Cell& c = cells[b];
            if (x0 >= c.minX && x1 <= c.maxX && y0 >= c.minY && y1 <= c.maxY)
            {
                // Numbers are gathered here first so that FillBlocks can reserve each block's
                // exact size in one allocation.
                m_Blocks[b]->m_BuildMap.push_back(e->GetNumber());
                break;
            }
        }
    }
    return FillBlocks();
}

// Moves the gathered numbers into the blocks' own arrays. A failed allocation returns false at
// once, leaving that block empty and the later ones unfilled.
bool CVectorLayer::FillBlocks()
{
    for (auto& block : m_Blocks)
    {
        block->Clear();
        if (!block->m_BuildMap.empty() && !block->Reserve(static_cast<uint32_t>(block->m_BuildMap.size())))
            return false;
        block->m_Owner = &m_Elements;
        // Writes straight into the array without Append's capacity check, which holds because
        // Reserve has just made room for exactly this many numbers.
        for (uint32_t number : block->m_BuildMap)
            block->m_Data[block->m_Count++] = number;
        block->m_BuildMap.clear();
        block->m_BuildMap.shrink_to_fit();
    }
    return true;
}

// Makes an added or changed element findable without rebuilding the cells: it is listed in the
// separate edit block, which the box query and the vertex searches read besides m_Blocks. An entry
// it already has in a cell stays there.
void CVectorLayer::IndexEditedElement(CBasemapElement* element)
{
    if (!element)
        return;
    CBoundingBox box;
    element->GetExtents(box);
    m_Extents.Include(box);
    m_EditBlock.m_Owner = &m_Elements;
    if (!m_EditBlock.Contains(element))
        m_EditBlock.Append(element);
    // Done even when the element was already listed, because a further edit may have moved it.
    // Queries test this box first, so an element outside it would be missed.
    m_EditBlock.m_Box.Include(box);
}

void CVectorLayer::RecomputeExtents()
{
    m_Extents.Reset();
    uint32_t position = m_Elements.GetFirst();
    CBoundingBox box;
    while (position)
        if (CBasemapElement* e = m_Elements.GetNext(position))
            if (e->GetKind() != BM_KIND_EMPTY)
                m_Extents.Include(e->GetExtents(box));
}

// The full rescan is run only when Against reports true for the element's box. RecomputeExtents
// reads m_Elements, so the extents can shrink only if the element has already left that list or
// become BM_KIND_EMPTY, yet the object must still be alive for its box to be read.
void CVectorLayer::UpdateExtentsAfterRemoval(CBasemapElement* element)
{
    if (!element)
        return;
    CBoundingBox box;
    if (element->GetExtents(box).Against(m_Extents))
        RecomputeExtents();
}

// ---- box query ----

void CVectorLayer::BeginQuery(const CBoundingBox& box)
{
    // One query at a time: the drawing thread's while it runs.
    CheckPassUse(m_PassOwner.get(), "a layer's box query");
    // The layer has a single query state, so starting a query drops whatever was left of the
    // previous one.
    m_Query.m_QueryBox = box;
    m_Query.m_Cursors.clear();
    m_Query.m_Current = 0;
    // Cursors start at position 1, which is valid only in a block with entries; hence the empty
    // check here and below.
    if (!m_EditBlock.IsEmpty() && m_EditBlock.m_Box.Intersects(box))
        m_Query.m_Cursors.push_back(CBlockCursor{&m_EditBlock, 1});
    for (auto& block : m_Blocks)
        if (!block->IsEmpty() && block->m_Box.Intersects(box))
            m_Query.m_Cursors.push_back(CBlockCursor{block.get(), 1});
}

// Takes one passing element from a block, then turns to the next block. If A holds three matches
// and B one, the order is A1, B1, A2, A3. Null means that every cursor is used up, and BeginQuery
// is needed before more can be read.
CBasemapElement* CVectorLayer::GetNextQueryElement()
{
    std::vector<CBlockCursor>& cursors = m_Query.m_Cursors;
    CBoundingBox box;
    while (!cursors.empty())
    {
        if (m_Query.m_Current >= cursors.size())
            m_Query.m_Current = 0;
        const size_t index = m_Query.m_Current;
        CBlockCursor& cursor = cursors[index];
        while (cursor.position)
        {
            CBasemapElement* e = cursor.block->GetNext(cursor.position);
            // The position has already advanced, so an unusable entry is passed over without
            // ending the block.
            if (!e)
                continue;
            bool passes;
            // An element that keeps no extents is judged by its vertex 0 alone; the others pass
            // when their box meets the query box.
            if (!e->KeepsExtents())
            {
                CBasemapVertex v;
                e->GetPoint(0, v);
                passes = e->GetKind() != BM_KIND_EMPTY && m_Query.m_QueryBox.Encloses(v.m_Point);
            }
            else
            {
                passes = e->GetExtents(box).Intersects(m_Query.m_QueryBox);
            }
            if (passes)
            {
                m_Query.m_Current = index + 1 < cursors.size() ? index + 1 : 0;
                if (!cursor.position)
                {
                    // The block is read to its end: its cursor goes, the next one keeps its turn.
                    cursors.erase(cursors.begin() + static_cast<std::ptrdiff_t>(index));
                    // After the erase the following cursor sits at the same index: removing index
                    // 1 of three leaves the old third one there. Past the end, the turn goes back
                    // to 0.
                    m_Query.m_Current = index < cursors.size() ? index : 0;
                }
                return e;
            }
        }
        // Reached when the rest of the block held no match; the outer loop then tries the next
        // cursor.
        cursors.erase(cursors.begin() + static_cast<std::ptrdiff_t>(index));
        m_Query.m_Current = index < cursors.size() ? index : 0;
    }
    return nullptr;
}

// ---- vertex searches ----

namespace
{
// Narrows from blocks to element boxes to single vertices, adding a hit for each vertex inside the
// search box. It walks the blocks with positions of its own, so a box query in progress on the
// layer is not disturbed.
void SearchVertices(CVectorLayer& layer, CHitList& hits, const CBoundingBox& search, const CHit* skip)
{
    std::vector<CBasemapBlock*> candidates;
    if (!layer.m_EditBlock.IsEmpty() && layer.m_EditBlock.m_Box.Intersects(search))
        candidates.push_back(&layer.m_EditBlock);
    for (auto& block : layer.m_Blocks)
        if (!block->IsEmpty() && block->m_Box.Intersects(search))
            candidates.push_back(block.get());
    CBoundingBox box;
    for (CBasemapBlock* block : candidates)
    {
        uint32_t position = block->GetFirst();
        while (position)
        {
            CBasemapElement* e = block->GetNext(position);
            if (!e || !e->GetExtents(box).Intersects(search))
                continue;
            const uint32_t n = e->GetPointCount();
            for (uint32_t i = 0; i < n; ++i)
            {
                CBasemapVertex v;
                e->GetPoint(i, v);
                if (!search.Encloses(v.m_Point))
                    continue;
                const CHit hit{e, i};
                // Leaves out only the vertex the search started from; other vertices of the same
                // element can still be hits.
                if (skip && hit == *skip)
                    continue;
                // An edited element may be listed both in the edit block and in its old cell, so
                // the same vertex can turn up twice.
                bool known = false;
                for (int k = 0; k < hits.GetSize() && !known; ++k)
                    known = hits.GetAt(k) == hit;
                if (!known)
                    hits.Add(hit);
            }
        }
    }
}
} // namespace

// The search area is a box, not a circle, so a vertex near a corner can count although it is
// farther away than one just beyond the middle of a side.
bool CVectorLayer::FindElementsNearPoint(CHitList& hits, double x, double y, double tolerance)
{
    hits.RemoveAll();
    CBoundingBox search;
    search.Include(x, y);
    search.Expand(tolerance, tolerance);
    SearchVertices(*this, hits, search, nullptr);
    return hits.GetSize() > 0;
}

bool CVectorLayer::FindElementsAtVertex(CHitList& hits, const CHit& hit, double tolerance)
{
    // The list is emptied before hit is read, so hit must not refer to an entry of hits itself.
    hits.RemoveAll();
    if (!hit.element)
        return false;
    CBasemapVertex v;
    hit.element->GetPoint(hit.vertex, v);
    CBoundingBox search;
    search.Include(v.m_Point);
    search.Expand(tolerance, tolerance);
    SearchVertices(*this, hits, search, &hit);
    return hits.GetSize() > 0;
}

// ---- drawing outside the drawing thread ----

uint32_t CVectorLayer::DrawBufferSize() const
{
    // Clipping adds at most the crossing and corner points of each excursion out of the view:
    // three device points per vertex and a few more cover every clipped polyline of an element.
    const uint32_t largest = static_cast<uint32_t>(std::max<int32_t>(m_MaxPoints, 4));
    // A largest element of 100 points gives 316; the floor of 4 points gives 28, which still holds
    // the four points a text needs.
    return largest * 3 + 16;
}

// Texts take a path of their own: Draw without a device context only fills the buffer with the
// four frame points, and the lettering and anchor line are drawn here from them.
void CVectorLayer::DrawElementForView(CDC* dc, const CTransformer& transformer, CBasemapElement* e,
                                      POINT* buffer, uint32_t capacity, const double* navClip)
{
    if (e->GetKind() != BM_KIND_TEXT)
    {
        e->Draw(dc, &transformer, buffer, capacity, 0x210002);
        return;
    }
    CBasemapText* text = static_cast<CBasemapText*>(e);
    if (text->Draw(nullptr, &transformer, buffer, capacity, 0) < 4)
        return;
    const POINT p0 = buffer[0];
    const POINT p1 = buffer[1];
    const POINT p2 = buffer[2];
    const POINT p3 = buffer[3];
    if (navClip)
    {
        // The navigation screen's view rectangle, in device pixels: a text that lies wholly
        // outside it is left out.
        const CPoint a = transformer.WorldToDevice(navClip[0], navClip[1]);
        const CPoint b = transformer.WorldToDevice(navClip[2], navClip[3]);
        const int left = std::min(a.x, b.x), right = std::max(a.x, b.x);
        const int top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
        const int tl = std::min(p0.x, p2.x), tr = std::max(p0.x, p2.x);
        const int tt = std::min(p0.y, p2.y), tb = std::max(p0.y, p2.y);
        // The comparisons are strict, so a text that merely touches the view's edge is still
        // drawn.
        if (tr < left || tl > right || tb < top || tt > bottom)
            return;
    }
    RECT r{p0.x, p2.y, p2.x, p0.y};
    // The smaller side decides legibility: sides of 60 and 4 pixels give 4 and no lettering, while
    // 5 is enough. The anchor line below is drawn either way.
    const int height = std::min(std::abs(p0.x - p1.x), std::abs(p0.y - p2.y));
    if (height > 4)
        dc->DrawText(text->m_strText, &r, text->m_nFormat | 0x810);
    if (text->m_Anchor.m_Point.x != BM_NO_ANCHOR)
    {
        const CPoint anchor = transformer.WorldToDevice(text->m_Anchor.m_Point);
        dc->MoveTo(p3.x, p3.y);
        dc->LineTo(anchor.x, anchor.y);
    }
}

bool CVectorLayer::DrawPreview(CDC* dc, int size)
{
    if (!dc)
        return false;
    // The white brush must be in place for the background square and is replaced by the null brush
    // afterwards. Since this precedes the loaded check, an unloaded layer leaves a blank white
    // preview and returns false.
    dc->SelectStockObject(WHITE_BRUSH);
    dc->SelectStockObject(NULL_PEN);
    dc->Rectangle(0, 0, size + 1, size + 1);
    if (CFont* font = BasemapServices().GetMapFont())
        dc->SelectObject(font);
    dc->SetBkMode(TRANSPARENT);
    dc->SelectStockObject(NULL_BRUSH);
    dc->SelectStockObject(BLACK_PEN);
    dc->SetBkColor(0xFFFFFF);
    dc->SetTextColor(0);
    if (!m_Loaded)
        return false;
    CWaitCursor wait;
    const uint32_t capacity = DrawBufferSize();
    std::vector<POINT> buffer(capacity);
    // A margin of one hundredth on each side keeps elements at the extents' edge off the border: a
    // width of 200 gains 2 left and 2 right.
    const double dx = m_Extents.GetWidth() * 0.01;
    const double dy = m_Extents.GetHeight() * 0.01;
    CTransformer transformer(CRect(0, 0, size + 1, size + 1), m_Extents.MinX() - dx, m_Extents.MaxX() + dx,
                             m_Extents.MaxY() + dy, m_Extents.MinY() - dy, 1.0, true, true);
    // This takes over the layer's one query, whereas DrawForNavigation walks the element list and
    // leaves the query alone.
    BeginQuery(m_Extents);
    while (CBasemapElement* e = GetNextQueryElement())
        DrawElementForView(dc, transformer, e, buffer.data(), capacity, nullptr);
    return true;
}

bool CVectorLayer::DrawInto(CDC* dc, const CTransformer& transformer)
{
    // Four zeros stand for no view rectangle, so no text is left out for its place.
    return DrawForNavigation(dc, transformer, 0, 0, 0, 0) && dc;
}

bool CVectorLayer::DrawForNavigation(CDC* dc, const CTransformer& transformer, double minX, double minY,
                                     double maxX, double maxY)
{
    if (!dc)
        return false;
    // Only all four values being zero switches the text clipping off; a rectangle with a corner at
    // 0, 0 still clips.
    const bool navigation = !(minX == 0 && minY == 0 && maxX == 0 && maxY == 0);
    dc->SetBkMode(TRANSPARENT);
    CBrush fill;
    CGdiObject* oldBrush;
    if (m_AllowFill)
    {
        fill.CreateSolidBrush(m_Color);
        oldBrush = dc->SelectObject(&fill);
    }
    else
    {
        oldBrush = dc->SelectStockObject(NULL_BRUSH);
    }
    dc->SelectStockObject(BLACK_PEN);
    dc->SetBkColor(0xFFFFFF);
    dc->SetTextColor(0);
    bool drawn = false;
    if (m_Loaded)
    {
        CWaitCursor wait;
        const uint32_t capacity = DrawBufferSize();
        std::vector<POINT> buffer(capacity);
        const double clip[4] = {minX, minY, maxX, maxY};
        uint32_t position = m_Elements.GetFirst();
        while (position)
            if (CBasemapElement* e = m_Elements.GetNext(position))
                DrawElementForView(dc, transformer, e, buffer.data(), capacity, navigation ? clip : nullptr);
        drawn = true;
    }
    // The local fill brush must be deselected before it is destroyed on return. Pen, background
    // mode and colours stay as set above.
    if (oldBrush)
        dc->SelectObject(oldBrush);
    return drawn;
}

// ---- attribute search ----

bool CVectorLayer::FindRecords(const CFeatureFilter& filter, CLayerFindResult& result)
{
    // Emptied before the checks, so a false return never leaves records of an earlier search
    // behind.
    result.m_Records.clear();
    if (!m_Shown || !m_Loaded)
        return false;
    if (!filter.ContainsName(m_FileName))
        return false;
    if (!m_AttrTable)
        return false;
    CBasemapAttrTable& table = *m_AttrTable;
    const int fieldCount = static_cast<int>(table.m_FieldNames.GetSize());
    std::vector<int> fields;
    // An empty attribute name searches all fields but then skips numeric ones, so numbers are
    // compared only when their field is named. A name selects the first matching field alone.
    const bool allFields = filter.m_strAttribute.IsEmpty();
    if (allFields)
    {
        for (int i = 0; i < fieldCount; ++i)
            fields.push_back(i);
    }
    else
    {
        for (int i = 0; i < fieldCount; ++i)
            if (filter.MatchesAttributeName(table.m_FieldNames[i]))
            {
                fields.push_back(i);
                break;
            }
    }
    // Record numbers start at 1 and run through m_ElementCount; with no field chosen the loop is
    // not entered.
    for (int32_t record = 1; record <= m_ElementCount && !fields.empty(); ++record)
    {
        for (int field : fields)
        {
            // A field without a type entry is treated as text: with five names and three types,
            // fields 3 and 4 are text.
            const int kind = static_cast<size_t>(field) < table.m_FieldTypes.size()
                                 ? table.m_FieldTypes[static_cast<size_t>(field)]
                                 : BM_FIELD_TEXT;
            if (allFields && kind == BM_FIELD_NUMERIC)
                continue;
            CString value;
            if (!table.FormatValue(value, static_cast<uint32_t>(record), table.m_FieldNames[field]))
                continue;
            bool match;
            if (kind == BM_FIELD_NUMERIC)
            {
                double number = 0.0;
                int left = 0;
                // A numeric field whose text does not parse as a number is no match.
                match = ParseDouble(value, number, left) && filter.MatchesNumber(number);
            }
            else
            {
                match = filter.MatchesText(value);
            }
            if (match)
            {
                result.m_Records.push_back(static_cast<uint32_t>(record));
                // One matching field is enough, so a record is listed once and the result stays in
                // ascending order.
                break;
            }
        }
    }
    return !result.m_Records.empty();
}
