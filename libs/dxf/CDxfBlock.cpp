/*
 * Reads a block definition in two steps and gives access to its entities. Read takes the header
 * and remembers where the entities start; ReadEntities later seeks there, creates an object for
 * each known keyword and lets that object read its own groups. Only when ENDBLK is found does the
 * iteration index leave -1, which opens GetFirstEntity and GetNextEntity. m_nStatus is shared by
 * reading and iteration: 2 while under way, 5 at the end, 1 after a failed read.
 */
#include "dxf/CDxfBlock.h"

#include "dxf/CDxfArc.h"
#include "dxf/CDxfAttrib.h"
#include "dxf/CDxfCircle.h"
#include "dxf/CDxfEllipse.h"
#include "dxf/CDxfInsert.h"
#include "dxf/CDxfLWPolyline.h"
#include "dxf/CDxfLine.h"
#include "dxf/CDxfMText.h"
#include "dxf/CDxfPoint.h"
#include "dxf/CDxfPolyline.h"
#include "dxf/CDxfSolid.h"
#include "dxf/CDxfText.h"
#include "dxf/CDxfTrace.h"
#include "dxf/CDxfUnknownEntity.h"
#include "dxf/DxfRead.h"

CDxfBlock::CDxfBlock() : m_strLayerName(DXF_KW_ZERO) {}

CDxfBlock::CDxfBlock(CTextFile* file) : m_strLayerName(DXF_KW_ZERO), m_pFile(file) {}

// The enumerator is not the flag itself: ATTRIB_FOLLOW_YES is 0 but is stored as flag value 2, and
// ATTRIB_FOLLOW_NO is 1 but is stored as 0.
CDxfBlock::CDxfBlock(const CPoint2D& basePoint, const CString& name, const CString& description,
                     ATTRIB_FOLLOW follow)
    : m_strLayerName(DXF_KW_ZERO), m_strName(name), m_ptBase(basePoint), m_strDescription(description),
      m_nFlags(follow == ATTRIB_FOLLOW_YES ? 2 : 0)
{
}

CDxfBlock::~CDxfBlock()
{
    // The block is the sole owner of these pointers, which is why the class cannot be copied: two
    // blocks would delete the same entities.
    for (int i = 0; i < m_Entities.GetSize(); ++i)
        delete m_Entities[i];
    m_Entities.RemoveAll();
}

CDxfEntity* CDxfBlock::GetEntityAt(int i) const
{
    if (i < 0 || i >= m_Entities.GetSize())
        return nullptr;
    return m_Entities[i];
}

// Rewinds the iteration. An index of -1 means that ENDBLK has not been reached yet, so there is
// nothing to walk.
CDxfEntity* CDxfBlock::GetFirstEntity()
{
    if (m_nIterIndex == -1)
        return nullptr;
    m_nStatus = 2;
    m_nIterIndex = 0;
    return GetNextEntity();
}

// Hands out the current entity and moves on. With two entities the index goes 0, 1, 2; the third
// call sets status 5 and answers null, and so do later calls, because the index stays at 2.
CDxfEntity* CDxfBlock::GetNextEntity()
{
    if (m_nIterIndex < 0)
        return nullptr;
    if (m_nIterIndex < m_Entities.GetSize())
        return m_Entities[m_nIterIndex++];
    m_nStatus = 5;
    return nullptr;
}

CDxfAttdef* CDxfBlock::GetAttributeDefinition(const CDxfAttrib* attribute)
{
    if (!attribute)
        return nullptr;
    // The search uses the block's own cursor, so the index is put back afterwards; otherwise a
    // caller in the middle of a walk would lose its place.
    const int saved = m_nIterIndex;
    CDxfAttdef* found = nullptr;
    for (CDxfEntity* e = GetFirstEntity(); e; e = GetNextEntity())
    {
        if (e->GetType() == DXF_ATTDEF && static_cast<CDxfAttdef*>(e)->m_strTag == attribute->m_strTag)
        {
            found = static_cast<CDxfAttdef*>(e);
            break;
        }
        if (m_nStatus != 2)
            break;
    }
    m_nIterIndex = saved;
    return found;
}

BOOL CDxfBlock::Read(CTextFile& file)
{
    m_strDescription.Empty();
    for (;;)
    {
        if (!file.ReadString(m_strCodeLine))
            return FALSE;
        LONG code = 0;
        // A line that is not a number is skipped alone, without taking a value line, so the next
        // line is tried as a code.
        if (!Tools::ParseLong(static_cast<LPCTSTR>(m_strCodeLine), code))
            continue;
        if (code == 0)
            break;
        if (!file.ReadString(m_strValueLine))
            return FALSE;
        switch (code)
        {
        case 2:
            m_strName = m_strValueLine;
            break;
        case 4:
            m_strDescription = m_strValueLine;
            break;
        case 5:
            m_strHandle = m_strValueLine;
            break;
        case 8:
            m_strLayerName = m_strValueLine;
            break;
        case 100:
            m_strSubclass = m_strValueLine;
            break;
        case 10:
            m_ptBase.SetX(dxf::Real(m_strValueLine));
            break;
        case 20:
            m_ptBase.SetY(dxf::Real(m_strValueLine));
            break;
        case 70:
            dxf::Int(m_strValueLine, m_nFlags);
            break;
        default:
            break;
        }
    }
    // The 0 code line that ended the header is already consumed, so this position is that of the
    // value line, the first entity's keyword or ENDBLK.
    m_dwEntitiesStart = file.GetCurrentPosition();
    return TRUE;
}

namespace
{
// The block reader's entity kinds, tested in this order.
CDxfEntity* CreateBlockEntity(const CString& keyword, CTextFile* file)
{
    if (keyword == DXF_KW_POINT)
        return new CDxfPoint;
    if (keyword == DXF_KW_LWPOLYLINE)
        return new CDxfLWPolyline;
    if (keyword == DXF_KW_CIRCLE)
        return new CDxfCircle;
    if (keyword == DXF_KW_ARC)
        return new CDxfArc;
    if (keyword == DXF_KW_ELLIPSE)
        return new CDxfEllipse;
    if (keyword == DXF_KW_LINE)
        return new CDxfLine;
    if (keyword == DXF_KW_MTEXT)
        return new CDxfMText;
    if (keyword == DXF_KW_POLYLINE)
        return new CDxfPolyline;
    if (keyword == DXF_KW_TEXT)
        return new CDxfText;
    if (keyword == DXF_KW_TRACE)
        return new CDxfTrace;
    // The insert is the one kind that is given the file when it is made.
    if (keyword == DXF_KW_INSERT)
        return new CDxfInsert(file);
    if (keyword == DXF_KW_ATTDEF)
        return new CDxfAttdef;
    if (keyword == DXF_KW_ATTRIB)
        return new CDxfAttrib;
    if (keyword == DXF_KW_SOLID)
        return new CDxfSolid;
    return nullptr;
}
} // namespace

// Needs a bound file and an earlier Read, which sets the start position. If it fails on the first
// read, m_nIterIndex stays -1, so GetFirstEntity answers null even though entities read so far
// remain in the block.
BOOL CDxfBlock::ReadEntities()
{
    if (!m_pFile)
    {
        m_nStatus = 1;
        return FALSE;
    }
    CTextFile& file = *m_pFile;
    file.SeekToPosition(m_dwEntitiesStart);
    // Stands for the 0 code line that lies just before the saved position.
    m_strCodeLine = DXF_KW_ZERO;
    for (;;)
    {
        if (m_nStatus == 5)
            return TRUE;
        if (!file.ReadString(m_strValueLine))
        {
            m_nStatus = 1;
            return FALSE;
        }
        if (m_strValueLine == DXF_KW_ENDBLK)
        {
            m_nStatus = 5;
            // Opens the iteration, also for an empty block, where GetFirstEntity then answers
            // null.
            m_nIterIndex = 0;
            return TRUE;
        }
        int code = 0;
        Tools::GetInt(m_strCodeLine, code);
        Tools::TrimSpace(m_strValueLine);
        CDxfEntity* entity = code == 0 ? CreateBlockEntity(m_strValueLine, m_pFile) : nullptr;
        // Null means an unknown keyword, or that the private heap could not supply the object;
        // either way the record is skipped.
        if (entity)
        {
            if (!entity->Read(file))
            {
                m_nStatus = 1;
                // The entity is not in m_Entities yet, so the destructor would not free it.
                delete entity;
                return FALSE;
            }
            m_Entities.Add(entity);
        }
        else if (!CDxfUnknownEntity::Skip(file))
        {
            m_nStatus = 1;
            return FALSE;
        }
        // The loop relies on the entity's Read, or Skip, having consumed the next 0 code line, so
        // that the next line is a keyword again.
        m_strCodeLine = DXF_KW_ZERO;
    }
}

BOOL CDxfBlock::Write(CTextFile& file)
{
    CString text;
    text.Format(_T(" %d\n%s\n %d\n%s\n"), 0, static_cast<LPCTSTR>(DXF_KW_BLOCK), 8,
                static_cast<LPCTSTR>(m_strLayerName));
    file.WriteString(text);
    // The name goes out under both 3 and 2; Read takes it back from 2 and ignores 3.
    text.Format(_T(" %d\n%d\n %d\n%s\n %d\n%s\n %d\n%0.8f\n %d\n%0.8f\n %d\n%0.8f\n"), 70, m_nFlags, 3,
                static_cast<LPCTSTR>(m_strName), 2, static_cast<LPCTSTR>(m_strName), 10, m_ptBase.GetX(), 20,
                m_ptBase.GetY(), 30, 0.0);
    file.WriteString(text);
    return TRUE;
}
