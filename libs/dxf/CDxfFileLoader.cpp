/*
 * Turns the entities of a drawing into elements made by the caller's sink, one per ReadFeature
 * call, and keeps the table of loaders that are reached by handle. Open must come first, as it
 * loads the layers and blocks that the conversion looks up. Convert handles one entity and calls
 * ConvertInsert for an INSERT, which calls Convert again for the block's contents. That recursion
 * is held in check by a shared depth, a chain of open blocks and an element budget.
 */
#include "dxf/CDxfFileLoader.h"

#include "core/Resources.h"
#include "dxf/CDxfArc.h"
#include "dxf/CDxfAttrib.h"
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
#include "ui/WinApp.h"
#include <numbers>

namespace
{
// Curves are drawn with a point every 2 degrees.
const double kCurveStep = 0.0349065850398866;
} // namespace

CTypedPtrArray<CPtrArray, CDxfFileLoader*> CDxfFile::m_DxfFileLoaders;

// A handle is a slot number, and these methods do not reuse slots: with loaders 0 and 1 created
// and 0 deleted, the next one gets 2.
long CDxfFile::CreateNewDxfFileLoader()
{
    m_DxfFileLoaders.Add(new CDxfFileLoader);
    return static_cast<long>(m_DxfFileLoaders.GetSize()) - 1;
}

// Empties the slot but keeps it, because removing it would shift the later handles. A second call
// for the same handle deletes null, which does nothing, and returns TRUE.
BOOL CDxfFile::DeleteDxfFileLoader(unsigned long handle)
{
    if (handle >= static_cast<unsigned long>(m_DxfFileLoaders.GetSize()))
        return FALSE;
    delete m_DxfFileLoaders[static_cast<int>(handle)];
    m_DxfFileLoaders[static_cast<int>(handle)] = nullptr;
    return TRUE;
}

CDxfFileLoader* CDxfFile::GetDxfFileLoader(unsigned long handle)
{
    if (handle >= static_cast<unsigned long>(m_DxfFileLoaders.GetSize()))
        return nullptr;
    return m_DxfFileLoaders[static_cast<int>(handle)];
}

CDxfFileLoader::CDxfFileLoader() = default;

BOOL CDxfFileLoader::Open(const CString& path)
{
    CResourceModuleScope scope(AfxRegisterModule(L"orvadxf"));
    CWaitCursor wait;
    if (path.IsEmpty())
        return FALSE;
    m_strPath = path;
    if (!m_Drawing.Open(path, DXF_FILE_READ, true))
        return FALSE;
    m_dwFileLength = m_Drawing.GetFileLength();
    // Starts at 1 before anything is read, so after three returned features the count is 4.
    m_nFeatureCount = 1;
    m_bFirstRead = true;
    return TRUE;
}

int CDxfFileLoader::GetLoadProgress()
{
    if (!m_Drawing.isOpen() || m_dwFileLength == 0)
        return 0;
    // The 100.0 makes this floating point; as a DWORD, 50000000 times 100 would overflow. Position
    // 250 of 1000 gives 25, and 999 of 1000 is cut to 99.
    const double percent = m_Drawing.GetCurrentEntityPosition() * 100.0 / m_dwFileLength;
    return percent >= 100.0 ? 100 : static_cast<int>(percent);
}

// Passes over entities that give no element until one does or the drawing's status is no longer
// "No error". Null means that no further feature was found.
DXF_ELEMENT CDxfFileLoader::ReadFeature(CDxfElementSink& sink)
{
    DXF_ELEMENT element = nullptr;
    do
    {
        CDxfEntity* entity = nullptr;
        if (m_bFirstRead)
        {
            m_bFirstRead = false;
            entity = m_Drawing.GetFirstEntity();
            if (!entity)
                return nullptr;
        }
        else
            entity = m_Drawing.GetNextEntity();
        if (entity)
        {
            // Renewed for each entity of the section and shared by the elements that its nested
            // blocks make.
            m_nElementBudget = kMaxElementsPerFeature;
            element = Convert(*entity, sink);
            if (element)
            {
                if (entity->GetColorIndex() == 256)
                {
                    // Colour by layer: the layer's colour, or the entity's (black) without one.
                    if (const CDxfLayer* layer = m_Drawing.GetLayerRef(entity->GetLayerName()))
                    {
                        sink.SetFgColor(element, layer->GetColor());
                        sink.SetBgColor(element, layer->GetColor());
                    }
                    else
                        sink.SetFgColor(element, entity->GetColor());
                }
                else
                    sink.SetFgColor(element, entity->GetColor());
            }
            // The iteration hands over ownership, unlike GetEntityAt in ConvertInsert, whose
            // entities are not deleted there.
            delete entity;
        }
    } while (m_Drawing.GetStatus() == DXF_STATUS_NO_ERROR && !element);
    if (element)
        ++m_nFeatureCount;
    return element;
}

// Simple elements are counted and coloured after the switch. An INSERT returns before that, as
// ConvertInsert counts its own block element. A type without a case gives null.
DXF_ELEMENT CDxfFileLoader::Convert(CDxfEntity& entity, CDxfElementSink& sink)
{
    if (m_nElementBudget <= 0)
        return nullptr;
    DXF_ELEMENT element = nullptr;
    switch (entity.GetType())
    {
    case DXF_POINT:
    {
        const CDxfPoint& p = static_cast<CDxfPoint&>(entity);
        element = sink.MakePoint(p.m_ptPoint.GetX(), p.m_ptPoint.GetY());
        break;
    }
    case DXF_CIRCLE:
    {
        const CDxfCircle& c = static_cast<CDxfCircle&>(entity);
        element = sink.MakeCircle(c.m_ptCenter.GetX(), c.m_ptCenter.GetY(), c.m_dRadius);
        break;
    }
    case DXF_ARC:
    {
        CPolyline points;
        if (static_cast<CDxfArc&>(entity).ConvertToPolyline(kCurveStep, points))
            element = sink.MakePolyline(points, false);
        break;
    }
    case DXF_ELLIPSE:
    {
        CPolyline points;
        if (static_cast<CDxfEllipse&>(entity).ConvertEllipseToPolyline(kCurveStep, points))
            element = sink.MakePolyline(points, points.IsClosed());
        break;
    }
    case DXF_LINE:
    {
        const CDxfLine& l = static_cast<CDxfLine&>(entity);
        CPolyline points;
        points.AddPoint(l.m_ptStart);
        points.AddPoint(l.m_ptEnd);
        element = sink.MakePolyline(points, false);
        break;
    }
    case DXF_LWPOLYLINE:
    {
        const CDxfLWPolyline& lw = static_cast<CDxfLWPolyline&>(entity);
        CPolyline points;
        points.SetPoints(lw.GetNumPoints(), lw.GetPoints());
        element = sink.MakePolyline(points, lw.IsClosed());
        break;
    }
    case DXF_POLYLINE:
    {
        CDxfPolyline& pl = static_cast<CDxfPolyline&>(entity);
        CPolyline points;
        for (int i = 0; i < pl.GetNumPoints(); ++i)
            points.AddPoint(pl[i]);
        element = sink.MakePolyline(points, pl.IsClosed());
        if (element)
            sink.SetTransparent(element);
        break;
    }
    case DXF_TEXT:
    {
        const CDxfText& t = static_cast<CDxfText&>(entity);
        // An empty text makes no element. The size passed on is height times x scale: 2.5 at 0.8
        // gives 2.0.
        if (!t.m_strText.IsEmpty())
            element = sink.MakeText(t.m_strText, t.m_ptFirstAlign, t.m_dHeight * t.m_dXScale, t.m_dRotation);
        break;
    }
    case DXF_MTEXT:
    {
        const CDxfMText& m = static_cast<CDxfMText&>(entity);
        const CString joined = m.GetJoinedText();
        if (!joined.IsEmpty())
            element = sink.MakeText(joined, m.m_ptInsert, m.m_dHeight, m.m_dRotation);
        break;
    }
    case DXF_SOLID:
    {
        CPoint2D outline[4];
        static_cast<CDxfSolid&>(entity).GetOutline(outline);
        CPolyline points;
        for (const CPoint2D& corner : outline)
            points.AddPoint(corner);
        element = sink.MakePolyline(points, true);
        if (element)
        {
            sink.SetBgColor(element, entity.GetColor());
            sink.SetFgColor(element, entity.GetColor());
        }
        break;
    }
    case DXF_INSERT:
        // Changed here, around the call, so that the early returns in ConvertInsert need not
        // restore it. An INSERT directly in the drawing has depth 1.
        ++m_nInsertDepth;
        element = ConvertInsert(static_cast<CDxfInsert&>(entity), sink);
        --m_nInsertDepth;
        return element;
    default:
        return nullptr;
    }
    if (element)
    {
        --m_nElementBudget;
        sink.SetFgColor(element, entity.GetColor());
    }
    return element;
}

DXF_ELEMENT CDxfFileLoader::ConvertInsert(CDxfInsert& insert, CDxfElementSink& sink)
{
    CDxfBlock* block = m_Drawing.GetBlockRef(&insert);
    if (!block || block->GetNumberOfEntities() == 0)
        return nullptr;
    // Has to come before m_BlockChain is used, since it keeps the index below kMaxInsertDepth.
    if (m_nInsertDepth > kMaxInsertDepth)
        return nullptr;
    // Compares the outer levels only. If block A inserts B and B inserts A, the second A arrives
    // at depth 3 and matches slot 0.
    for (int level = 0; level < m_nInsertDepth - 1; ++level)
        if (m_BlockChain[level] == block)
            return nullptr; // the block is already being drawn further up: a cycle
    m_BlockChain[m_nInsertDepth - 1] = block;

    DXF_ELEMENT blockElement = sink.MakeBlock();
    if (!blockElement)
        return nullptr;
    // The block itself uses up budget too. When the budget runs out, the loop ends and the block
    // keeps the children it has.
    --m_nElementBudget;
    // Each level walks the block by its own index, so a nested INSERT of the same block cannot
    // disturb this walk.
    for (int i = 0; i < block->GetNumberOfEntities() && m_nElementBudget > 0; ++i)
    {
        CDxfEntity* entity = block->GetEntityAt(i);
        if (!entity)
            continue;
        DXF_ELEMENT child = Convert(*entity, sink);
        if (child)
        {
            // Convert returns a nested block without a colour, so it gets its INSERT's colour
            // here.
            sink.SetFgColor(child, entity->GetColor());
            sink.AddToBlock(blockElement, child);
        }
    }
    m_BlockChain[m_nInsertDepth - 1] = nullptr;

    // Shift first, by the offset between base point and insertion point, because the scaling and
    // turning that follow are given the insertion point as their centre.
    sink.Move(blockElement, insert.m_ptInsert.GetDX(block->m_ptBase),
              insert.m_ptInsert.GetDY(block->m_ptBase));
    // The rotation is kept in degrees and passed in radians: 90 becomes about 1.571.
    sink.ScaleAndRotate(blockElement, insert.m_ptInsert, insert.m_dXScale, insert.m_dYScale,
                        insert.m_dRotation * std::numbers::pi / 180.0);

    // Visible attributes as texts, placed as read (not moved with the block).
    POSITION pos = insert.GetAttribList().GetHeadPosition();
    while (pos)
    {
        CDxfAttrib* attrib = insert.GetAttribList().GetNext(pos);
        // Bit 1 of the flags marks an attribute as invisible.
        if (!attrib || (attrib->m_nFlags & 1) != 0 || attrib->m_strValue.IsEmpty())
            continue;
        DXF_ELEMENT text = sink.MakeText(attrib->m_strValue, attrib->m_ptFirstAlign,
                                         attrib->m_dHeight * attrib->m_dXScale, attrib->m_dRotation);
        if (text)
        {
            sink.SetFgColor(text, attrib->GetColor());
            sink.AddToBlock(blockElement, text);
        }
    }
    return blockElement;
}
