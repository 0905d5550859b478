/*
 * Turns the entities of a DXF drawing into basemap elements one at a time, and serves the
 * attribute values of block references from a second opening of the same file. Open must come
 * first: it sets the extents and makes the table; each read then converts entities until one
 * yields an element. A block reference becomes a group, with ConvertEntity and ExpandInsert
 * calling each other and sharing the chain, depth and budget that bound the recursion. On the way
 * the driver leaves a bookmark under the element's number and the tags it meets, from which the
 * table later finds a record's values.
 */
#include "basemap/CDxfBasemapFile.h"

#include "basemap/CBasemapElement.h"

#include "dxf/CDxfArc.h"
#include "dxf/CDxfAttrib.h"
#include "dxf/CDxfAttribList.h"
#include "dxf/CDxfBlock.h"
#include "dxf/CDxfCircle.h"
#include "dxf/CDxfEllipse.h"
#include "dxf/CDxfInsert.h"
#include "dxf/CDxfLWPolyline.h"
#include "dxf/CDxfLayer.h"
#include "dxf/CDxfLine.h"
#include "dxf/CDxfMText.h"
#include "dxf/CDxfPoint.h"
#include "dxf/CDxfPolyline.h"
#include "dxf/CDxfSolid.h"
#include "dxf/CDxfText.h"

#include "geometry/CPolyline.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace
{
const double kArcStep = std::numbers::pi / 90.0; // 2 degrees

// A styled line or region with the points of a polyline of the geometry library.
CBasemapElement* FromPolyline(const CPolyline& polyline, bool region)
{
    // Owned here until release, so a point that cannot be added frees the partly filled element
    // and the entity counts as yielding nothing.
    std::unique_ptr<CBasemapVertexElement> element;
    if (region)
        element.reset(new CBasemapStyledRegion);
    else
        element.reset(new CBasemapStyledLine);
    const int n = polyline.GetNumPoints();
    if (!element->ReservePoints(static_cast<uint32_t>(n)))
        return nullptr;
    for (int i = 0; i < n; ++i)
        if (!element->AddPoint(polyline[i].x, polyline[i].y))
            return nullptr;
    return element.release();
}

// Transforms an element as the group's Transform does, with the box of every group rebuilt from
// its parts' boxes instead of from each of its points (a walk over the parts per point).
void TransformTree(CBasemapElement* element, double sx, double sy, double dx, double dy,
                   const CPoint2D& centre, double angle)
{
    if (auto* group = dynamic_cast<CBasemapGroup*>(element))
    {
        // The parts go first, nested groups included, because the group's box is then put together
        // from their new boxes.
        for (uint32_t i = 0; i < group->GetPartCount(); ++i)
            TransformTree(group->GetPart(i), sx, sy, dx, dy, centre, angle);
        group->RecomputeExtentsFromParts();
        return;
    }
    element->Transform(sx, sy, dx, dy, centre, angle);
}

// The angle is in degrees and goes to SetText as the entity holds it, unlike the radians
// TransformTree is given.
CBasemapText* MakeText(const CString& text, const CPoint2D& at, double size, double angle, COLORREF colour)
{
    auto* element = new CBasemapText;
    element->SetText(text, at, angle, size);
    element->m_nFormat = 0;
    element->SetTextColor(colour);
    return element;
}
} // namespace

// ---- the attribute table ----

CDxfAttrTable::~CDxfAttrTable()
{
    FreeCurrent();
    m_File.Close();
}

// Frees both forms of the loaded record: the name and value pairs made by LoadRecord and the list
// they were copied from. The list pointer ends as null, so a second call does nothing.
void CDxfAttrTable::FreeCurrent()
{
    for (CBasemapAttrValue* pair : m_CurrentRecord)
        delete pair;
    m_CurrentRecord.clear();
    if (m_pCurrentList)
    {
        m_pCurrentList->RemovePointers();
        delete m_pCurrentList;
        m_pCurrentList = nullptr;
    }
}

// The table reads through its own CDxfFile, so fetching a value does not move the position from
// which the driver reads its next entity.
bool CDxfAttrTable::OpenFile(const CString& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_LabelStamp = 0;
    return m_File.Open(path, DXF_FILE_READ, false) != FALSE;
}

void CDxfAttrTable::SetRecordBookmark(uint32_t record, uint32_t bookmark)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // The stamp goes back to 0 here and in OpenFile, the two places that change what a record
    // number reads.
    m_LabelStamp = 0;
    m_Bookmarks[record] = bookmark;
}

// Tags keep the order in which the drawing first shows them, each once; that becomes the order of
// the fields.
void CDxfAttrTable::AddTag(const CString& tag)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (std::find(m_Tags.begin(), m_Tags.end(), tag) == m_Tags.end())
        m_Tags.push_back(tag);
}

bool CDxfAttrTable::SetUpFields(const CString& /*name: the fields are those of the file already read*/)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // Both lists are rebuilt from the tags, so a repeated call picks up new tags without doubling
    // the fields.
    m_FieldNames.RemoveAll();
    m_FieldTypes.clear();
    for (const CString& tag : m_Tags)
    {
        m_FieldNames.Add(tag);
        m_FieldTypes.push_back(BM_FIELD_TEXT);
    }
    return true;
}

// Takes no lock itself: the callers hold it, as the read moves the shared file. The list returned
// is the caller's to free; null means the record has no bookmark, the file is not open or nothing
// was read.
CDxfAttribList* CDxfAttrTable::ReadAttributes(uint32_t record)
{
    auto found = m_Bookmarks.find(record);
    if (found == m_Bookmarks.end() || !m_File.isOpen())
        return nullptr;
    return m_File.GetAttribFromBookmark(found->second);
}

bool CDxfAttrTable::LoadRecord(uint32_t record)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // No record counts as loaded while the old values are gone and the new ones are not yet in.
    m_nCurrentRecord = 0;
    FreeCurrent();
    m_pCurrentList = ReadAttributes(record);
    if (m_pCurrentList)
        for (POSITION pos = m_pCurrentList->GetHeadPosition(); pos;)
        {
            const CDxfAttrib* attrib = m_pCurrentList->GetNext(pos);
            auto* pair = new CBasemapAttrValue;
            pair->m_strName = attrib->m_strTag;
            pair->m_strValue = attrib->m_strValue;
            m_CurrentRecord.push_back(pair);
        }
    // Set even when no attributes were found, so that FormatValue does not go back to the file for
    // each field of the same record.
    m_nCurrentRecord = static_cast<int32_t>(record);
    return true;
}

bool CDxfAttrTable::FormatValue(CString& out, uint32_t record, const CString& fieldName)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    out.Empty();
    if (fieldName.IsEmpty())
        return false;
    // 0 is also the mark for nothing loaded, so record 0 cannot be taken as current and is read
    // again each time. LoadRecord takes the lock a second time, which is why the mutex is
    // recursive.
    if (m_nCurrentRecord != static_cast<int32_t>(record) || record == 0)
        LoadRecord(record);
    if (!m_pCurrentList)
        return false;
    for (POSITION pos = m_pCurrentList->GetHeadPosition(); pos;)
    {
        const CDxfAttrib* attrib = m_pCurrentList->GetNext(pos);
        // The match is exact, and where a tag occurs twice the first value is the one returned.
        if (attrib->m_strTag == fieldName)
        {
            out = attrib->m_strValue;
            return true;
        }
    }
    return false;
}

bool CDxfAttrTable::ReadLabelValue(CString& out, uint32_t record, const CString& fieldName)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    out.Empty();
    if (fieldName.IsEmpty())
        return false;
    // Works on a list of its own, so the current record and its pairs stay as LoadRecord left
    // them.
    std::unique_ptr<CDxfAttribList> list(ReadAttributes(record));
    if (!list)
        return false;
    bool found = false;
    for (POSITION pos = list->GetHeadPosition(); pos && !found;)
    {
        const CDxfAttrib* attrib = list->GetNext(pos);
        if (attrib->m_strTag == fieldName)
        {
            out = attrib->m_strValue;
            found = true;
        }
    }
    // Needed on both outcomes, before the unique_ptr deletes the list, as in FreeCurrent.
    list->RemovePointers();
    return found;
}

// ---- the driver ----

CDxfBasemapFile::~CDxfBasemapFile()
{
    m_Drawing.Close();
}

bool CDxfBasemapFile::Open(const CString& path)
{
    if (path.IsEmpty())
        return false;
    m_strPath = path;
    SetReadError(CString());
    // The error text was cleared just above, so a message left from an earlier file cannot stop
    // ReadNextElement on this one.
    if (!m_Drawing.Open(path, DXF_FILE_READ, true))
    {
        SetReadError(m_Drawing.GetErrorMessage());
        return false;
    }
    m_nFileLength = m_Drawing.GetFileLength();
    // The header's box, when the drawing has one; without it the extents grow from the data
    // alone (a default box at the origin would stretch them to (0, 0)).
    if (m_Drawing.HasExtents())
        m_Extents = m_Drawing.GetExtents();
    else
        m_Extents.Reset();
    auto* table = new CDxfAttrTable;
    table->m_strPath = path;
    SetAttrTable(table);
    // A second pointer to the table just handed to SetAttrTable; ExpandInsert files bookmarks and
    // tags through it.
    m_pTable = table;
    // Elements are numbered from 1, and the table's records go by the same numbers.
    m_nNextNumber = 1;
    m_bFirstRead = true;
    m_Messages.clear();
    m_DamagedReported = 0;
    // The sizes are stored by block pointer, and pointers from an earlier drawing could coincide
    // with those of this one.
    m_BlockSize.clear();
    // The result does not decide whether the drawing loads: if this second opening fails, the
    // elements are still read and ReadAttributes returns null for their values.
    table->OpenFile(path);
    return true;
}

bool CDxfBasemapFile::Close()
{
    return m_Drawing.Close() != FALSE;
}

CBoundingBox& CDxfBasemapFile::GetExtents(CBoundingBox& box)
{
    box = m_Extents;
    return box;
}

int CDxfBasemapFile::GetProgress()
{
    if (!m_Drawing.isOpen() || m_nFileLength == 0)
        return 0;
    // Multiplying by 100.0 works in floating point, so a position in a large file does not
    // overflow an integer product.
    return static_cast<int>(m_Drawing.GetCurrentEntityPosition() * 100.0 / m_nFileLength);
}

CBasemapElement* CDxfBasemapFile::ReadNextElement()
{
    CBasemapElement* element = nullptr;
    // Once a reason is set, each further call ends the data again without touching the drawing.
    if (!GetReadError().IsEmpty())
        return BasemapEndMarker();
    // An entity that converts to nothing, such as an empty text or an unhandled type, leaves
    // element null, and the loop takes the next.
    while (!element && m_Drawing.GetStatus() == DXF_STATUS_NO_ERROR)
    {
        const bool first = m_bFirstRead;
        CDxfEntity* entity = first ? m_Drawing.GetFirstEntity() : m_Drawing.GetNextEntity();
        m_bFirstRead = false;
        // A text without an ENTITIES section (lines of anything) is no drawing: it is refused,
        // not shown as an empty layer.
        if (!entity && first && m_Drawing.GetStatus() == DXF_STATUS_NO_ERROR)
        {
            SetReadError(L"Corrupt DXF file: it has no ENTITIES section.");
            return BasemapEndMarker();
        }
        if (!entity)
            break;
        element = ConvertEntity(entity);
        if (element)
            SetTopLevelColor(element, entity);
        // Freed only after the colour has been taken from it. Entities read here are the driver's
        // to free; those reached through a block in ExpandInsert are not deleted there.
        delete entity;
    }
    if (!element)
    {
        // The end of the entities and of the file end the data; a drawing that stops making sense
        // ends it too, and the layer is told why.
        const int status = m_Drawing.GetStatus();
        // The count decides between two outcomes: with no element delivered (the next number still
        // 1) the drawing is refused, otherwise a note tells how many entities were passed over.
        const int damaged = m_Drawing.GetDamagedEntityCount();
        if (status == DXF_STATUS_CORRUPT || status == DXF_STATUS_BAD_HEADER ||
            status == DXF_STATUS_CANNOT_OPEN)
            SetReadError(m_Drawing.GetErrorMessage());
        else if (damaged > 0 && m_nNextNumber == 1)
        {
            // Nothing but entities that could not be read: the drawing is refused, not shown empty.
            CString text;
            text.Format(L"Corrupt DXF file: %d entities could not be read.", damaged);
            SetReadError(text);
        }
        else if (damaged > 0 && m_DamagedReported != damaged)
        {
            // The readable part is shown; the layer's notes say how much was passed over.
            CString text;
            text.Format(L"%d damaged entities could not be read and were passed over.", damaged);
            m_Messages.push_back(text);
            // Remembers the count already told, so that asking for another element after the end
            // does not add the same note again.
            m_DamagedReported = damaged;
        }
        return BasemapEndMarker();
    }
    // Advanced only after the conversion: a bookmark filed during it used the number of this very
    // element.
    ++m_nNextNumber;
    return element;
}

void CDxfBasemapFile::SetTopLevelColor(CBasemapElement* element, CDxfEntity* entity)
{
    // In DXF, colour index 256 means the colour of the layer. If the layer is not found, the
    // entity's own GetColor is used.
    if (entity->GetColorIndex() == 256)
        if (CDxfLayer* layer = m_Drawing.GetLayerRef(entity->GetLayerName()))
        {
            element->SetColor(layer->GetColor());
            element->SetFillColor(layer->GetColor());
            return;
        }
    element->SetColor(entity->GetColor());
}

CBasemapElement* CDxfBasemapFile::ConvertEntity(CDxfEntity* entity)
{
    CBasemapElement* element = nullptr;
    // Each case leaves element null when the entity has nothing to show or its conversion fails.
    switch (entity->GetType())
    {
    case DXF_POINT:
    {
        auto* point = new CBasemapStyledPoint;
        const CPoint2D& p = static_cast<CDxfPoint*>(entity)->m_ptPoint;
        point->AddPoint(p.x, p.y);
        point->SetSymbolColor(entity->GetColor());
        element = point;
        break;
    }
    case DXF_CIRCLE:
    {
        auto* circle = static_cast<CDxfCircle*>(entity);
        auto* ellipse = new CBasemapStyledEllipse;
        ellipse->SetKind(BM_KIND_ELLIPSE);
        const double x = circle->m_ptCenter.x, y = circle->m_ptCenter.y, r = circle->m_dRadius;
        // The circle is given by the corners of its bounding square: centre (10, 5) and radius 2
        // make (8, 3) and (12, 7).
        ellipse->SetCorners(CPoint2D(x - r, y - r), CPoint2D(x + r, y + r));
        element = ellipse;
        break;
    }
    case DXF_ARC:
    {
        CPolyline polyline;
        if (static_cast<CDxfArc*>(entity)->ConvertToPolyline(kArcStep, polyline))
            element = FromPolyline(polyline, false);
        break;
    }
    case DXF_ELLIPSE:
    {
        CPolyline polyline;
        // A full ellipse comes back closed and becomes a region, a partial one a line.
        if (static_cast<CDxfEllipse*>(entity)->ConvertEllipseToPolyline(kArcStep, polyline))
            element = FromPolyline(polyline, polyline.IsClosed());
        break;
    }
    case DXF_LINE:
    {
        auto* line = static_cast<CDxfLine*>(entity);
        auto* styled = new CBasemapStyledLine;
        styled->ReservePoints(2);
        styled->AddPoint(line->m_ptStart.x, line->m_ptStart.y);
        styled->AddPoint(line->m_ptEnd.x, line->m_ptEnd.y);
        element = styled;
        break;
    }
    case DXF_LWPOLYLINE:
        element = FromPolyline(*static_cast<CDxfLWPolyline*>(entity), false);
        break;
    case DXF_POLYLINE:
    {
        auto* polyline = static_cast<CDxfPolyline*>(entity);
        std::unique_ptr<CBasemapVertexElement> styled;
        if (polyline->IsClosed())
            styled.reset(new CBasemapStyledRegion);
        else
            styled.reset(new CBasemapStyledLine);
        const int n = polyline->GetNumPoints();
        bool ok = styled->ReservePoints(static_cast<uint32_t>(n));
        // The loop stops at the first point that cannot be added; styled then frees what was built
        // and the polyline yields nothing.
        for (int i = 0; ok && i < n; ++i)
            ok = styled->AddPoint((*polyline)[i].x, (*polyline)[i].y);
        if (ok)
            element = styled.release();
        break;
    }
    case DXF_SOLID:
    {
        CPoint2D outline[4];
        static_cast<CDxfSolid*>(entity)->GetOutline(outline);
        auto* region = new CBasemapStyledRegion;
        region->ReservePoints(4);
        for (const CPoint2D& corner : outline)
            region->AddPoint(corner.x, corner.y);
        region->SetFillColor(entity->GetColor());
        region->SetFilled(true);
        element = region;
        break;
    }
    case DXF_TEXT:
    {
        auto* text = static_cast<CDxfText*>(entity);
        if (!text->m_strText.IsEmpty())
            element = MakeText(text->m_strText, text->m_ptFirstAlign, text->m_dHeight * text->m_dXScale,
                               text->m_dRotation, entity->GetColor());
        break;
    }
    case DXF_MTEXT:
    {
        auto* mtext = static_cast<CDxfMText*>(entity);
        const CString joined = mtext->GetJoinedText();
        if (!joined.IsEmpty())
            element =
                MakeText(joined, mtext->m_ptInsert, mtext->m_dHeight, mtext->m_dRotation, entity->GetColor());
        break;
    }
    case DXF_INSERT:
        // The depth is 1 for a reference in the drawing itself and 2 for one inside its block. It
        // is raised before the expansion because ExpandInsert and the members it converts both
        // test it.
        ++m_nBlockDepth;
        element = ExpandInsert(static_cast<CDxfInsert*>(entity));
        --m_nBlockDepth;
        // Returns past the extents step below, since ExpandInsert adds the box of the finished
        // group itself.
        return element;
    default:
        break;
    }
    // Members of a block are still in the block's own coordinates here; their boxes would stretch
    // the extents to places where nothing is drawn.
    if (element && !IsInsideBlock())
    {
        CBoundingBox box;
        m_Extents.Include(element->GetExtents(box));
    }
    return element;
}

void CDxfBasemapFile::Note(const wchar_t* why, const CString& blockName)
{
    CString text;
    text.Format(L"Block reference %s passed over: %s.", blockName.GetString(), why);
    m_Messages.push_back(text);
}

// Counts what a block would expand to without building anything, so that a small file whose blocks
// multiply through nesting is refused before it takes memory.
uint64_t CDxfBasemapFile::CountBlockElements(CDxfBlock* block, int depth)
{
    // One above the limit is enough to mean too many; larger totals are cut to it, which also
    // keeps the sums from overflowing.
    const uint64_t over = kMaxInsertElements + 1;
    if (depth > kMaxInsertDepth)
        return 0;
    // A block referenced a thousand times is walked once; without the table, the time would
    // multiply with each level of nesting.
    auto memo = m_BlockSize.find(block);
    if (memo != m_BlockSize.end())
        return memo->second;
    // While a block is counted it stands in the table as empty: a reference back to it is a
    // cycle, which the expansion passes over.
    m_BlockSize[block] = 0;
    uint64_t total = 0;
    const int n = block->GetNumberOfEntities();
    for (int i = 0; i < n && total <= kMaxInsertElements; ++i)
    {
        CDxfEntity* entity = block->GetEntityAt(i);
        if (!entity)
            continue;
        if (entity->GetType() != DXF_INSERT)
        {
            ++total;
            continue;
        }
        auto* insert = static_cast<CDxfInsert*>(entity);
        CDxfBlock* child = m_Drawing.GetBlockRef(insert);
        // An empty or unknown block adds nothing, because ExpandInsert makes no group for it.
        if (!child || child->GetNumberOfEntities() == 0)
            continue;
        // One for the nested group, one per attribute, and the members. A block of 3 lines and a
        // reference with 2 attributes to a block of 10 lines counts 3 + 1 + 2 + 10 = 16.
        total += 1 + static_cast<uint64_t>(insert->GetNumAttributes()) + CountBlockElements(child, depth + 1);
    }
    total = std::min(total, over);
    // Replaces the 0 that stood in while the block was being counted.
    m_BlockSize[block] = total;
    return total;
}

CBasemapElement* CDxfBasemapFile::ExpandInsert(CDxfInsert* insert)
{
    CDxfBlock* block = m_Drawing.GetBlockRef(insert);
    if (!block || block->GetNumberOfEntities() == 0)
        return nullptr;
    // The chain holds the blocks being expanded at this moment, outermost first. Finding the block
    // in it means the reference would lead back into itself without end.
    if (std::find(m_Chain.begin(), m_Chain.end(), block) != m_Chain.end())
    {
        Note(L"the block inserts itself", insert->m_strBlockName);
        return nullptr;
    }
    if (m_nBlockDepth > kMaxInsertDepth)
    {
        Note(L"blocks nested too deep", insert->m_strBlockName);
        return nullptr;
    }
    // An empty chain means the outermost reference: only there is the whole expansion counted and
    // the budget set, which the nested references then use up together.
    if (m_Chain.empty())
    {
        if (CountBlockElements(block, 1) > kMaxInsertElements)
        {
            Note(L"it expands to too many elements", insert->m_strBlockName);
            return nullptr;
        }
        m_nBudget = kMaxInsertElements;
    }
    if (m_nBudget == 0)
    {
        Note(L"it expands to too many elements", insert->m_strBlockName);
        return nullptr;
    }

    // The reference stores degrees, while Transform is given radians here.
    const double angle = insert->m_dRotation * std::numbers::pi / 180.0;
    const CPoint2D& at = insert->m_ptInsert;
    // With base point (1, 1) and insertion point (10, 20) the shift is (9, 19): it carries the
    // base point onto the insertion point, the centre for scaling and turning.
    const double dx = at.x - block->m_ptBase.x, dy = at.y - block->m_ptBase.y;
    auto* group = new CBasemapGroup;
    m_Chain.push_back(block);
    const int n = block->GetNumberOfEntities();
    for (int i = 0; i < n; ++i)
    {
        CDxfEntity* entity = block->GetEntityAt(i);
        if (!entity)
            continue;
        if (m_nBudget == 0)
            break;
        // A nested reference comes back as a finished group in this block's coordinates, and
        // TransformTree below then places it as a whole, level by level outwards.
        CBasemapElement* member = ConvertEntity(entity);
        if (!member)
            continue;
        --m_nBudget;
        member->SetColor(entity->GetColor());
        // Each member is moved, scaled and rotated as it joins: shifted by the insertion point
        // less the base point, scaled and turned about the insertion point.
        TransformTree(member, insert->m_dXScale, insert->m_dYScale, dx, dy, at, angle);
        group->AddChild(member, false);
    }
    // Taken off once the members are done, so that the same block may be inserted again beside
    // this one without counting as a cycle.
    m_Chain.pop_back();
    group->RecomputeExtentsFromParts();
    // Only the outermost group stands at its final place; a nested one has yet to be moved by the
    // references around it.
    if (m_nBlockDepth == 1)
    {
        CBoundingBox box;
        m_Extents.Include(group->GetExtents(box));
    }
    CDxfAttribList& attributes = insert->GetAttribList();
    // Nested references share the number of the outermost element. As the members are converted
    // first, the outer reference files last and its attributes win; if it has none, the last
    // nested bookmark stays.
    if (!attributes.IsEmpty() && m_pTable)
        m_pTable->SetRecordBookmark(m_nNextNumber, insert->GetAttribBookmark());
    // Attribute texts join after the members were transformed, so this reference's shift, scale
    // and rotation do not touch them; their own insertion data place them.
    for (POSITION pos = attributes.GetHeadPosition(); pos;)
    {
        const CDxfAttrib* attrib = attributes.GetNext(pos);
        if (!attrib->m_strTag.IsEmpty() && m_pTable)
            m_pTable->AddTag(attrib->m_strTag);
        // An attribute with this bit set gets no text on the map, but its tag has already become a
        // field and its value can be read from the table.
        if ((attrib->m_nFlags & 1) == 0)
            if (CBasemapElement* text = MakeAttribText(attrib))
                group->AddChild(text, false);
    }
    return group;
}

CBasemapElement* CDxfBasemapFile::MakeAttribText(const CDxfAttrib* attrib)
{
    // An empty value makes no text element; the tag stays a field all the same.
    if (attrib->m_strValue.IsEmpty())
        return nullptr;
    return MakeText(attrib->m_strValue, attrib->m_ptFirstAlign, attrib->m_dHeight * attrib->m_dXScale,
                    attrib->m_dRotation, attrib->GetColor());
}
