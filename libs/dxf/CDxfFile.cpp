/*
 * Reads and writes DXF text as pairs of lines, a group code and then its value. Reading starts
 * with Open, which can load header, layers and blocks, and goes on with GetFirstEntity and
 * repeated GetNextEntity. Between those calls m_dwCurrentEntityPos holds the place of the next
 * keyword line, whose code line is already consumed and kept in m_strCodeLine. Other reads may
 * therefore move the shared file, as GetNextEntity seeks back. Writing sends markers and the
 * caller's objects to the file in call order.
 */
#include "dxf/CDxfFile.h"

#include "core/Resources.h"
#include "ui/MessageBox.h"
#include "dxf/CDxfArc.h"
#include "dxf/CDxfAttrib.h"
#include "dxf/CDxfBlock.h"
#include "dxf/CDxfCircle.h"
#include "dxf/CDxfEllipse.h"
#include "dxf/CDxfHeader.h"
#include "dxf/CDxfInsert.h"
#include "dxf/CDxfLWPolyline.h"
#include "dxf/CDxfLayer.h"
#include "dxf/CDxfLine.h"
#include "dxf/CDxfMText.h"
#include "dxf/CDxfPoint.h"
#include "dxf/CDxfPolyline.h"
#include "dxf/CDxfSolid.h"
#include "dxf/CDxfText.h"
#include "dxf/CDxfTrace.h"
#include "dxf/CDxfUnknownEntity.h"

#include <new>

// CDxfFile objects alive; the destructor that brings it to zero calls CDxfEntity::FreeHeap, after
// deleting its own blocks and layers.
LONG CDxfFile::m_sObjCounter = 0;

namespace
{
// The library's string table: the texts of the status codes.
const ORVA_STRING_ENTRY kStrings[] = {
    {DXF_IDS_STATUS_BASE + 0, L"Cannot open Dxf file"},
    {DXF_IDS_STATUS_BASE + 1, L"Corrupt DXF file"},
    {DXF_IDS_STATUS_BASE + 2, L"No error"},
    {DXF_IDS_STATUS_BASE + 3, L"End of file reached"},
    {DXF_IDS_STATUS_BASE + 4, L"End of entities section reached"},
    {DXF_IDS_STATUS_BASE + 5, L"End of blocks section reached"},
    {DXF_IDS_STATUS_BASE + 6, L"End of attributes reached"},
    {DXF_IDS_STATUS_BASE + 7, L"Dxf file has a corrupted header"},
};

// Registers the module and its string table on the first call only, so the table is in place
// before the first LoadString.
HMODULE DxfModule()
{
    static HMODULE module = []
    {
        HMODULE m = AfxRegisterModule(L"orvadxf");
        AfxRegisterStringTable(m, kStrings, sizeof(kStrings) / sizeof(kStrings[0]));
        return m;
    }();
    return module;
}

// Entity keywords in the order of their kind numbers in the keyword map.
enum EntityKind
{
    // Matched by position with the keywords array in the constructor: LINE is entry 8 there and
    // KIND_LINE is 8 here. A new kind must go to the same place in both lists, or CreateEntity
    // builds the wrong class.
    KIND_SOLID,
    KIND_ATTRIB,
    KIND_ATTDEF,
    KIND_INSERT,
    KIND_TRACE,
    KIND_TEXT,
    KIND_POLYLINE,
    KIND_MTEXT,
    KIND_LINE,
    KIND_ELLIPSE,
    KIND_ARC,
    KIND_CIRCLE,
    KIND_LWPOLYLINE,
    KIND_POINT
};

const UINT kOpenRead = 0x4040;  // read, share deny none, text
const UINT kOpenWrite = 0x5021; // create, write, share deny write, text
} // namespace

CDxfFile::CDxfFile() : m_KeywordMap(10), m_TextFile(FALSE, FALSE)
{
    const CString* keywords[] = {&DXF_KW_SOLID,      &DXF_KW_ATTRIB,  &DXF_KW_ATTDEF,   &DXF_KW_INSERT,
                                 &DXF_KW_TRACE,      &DXF_KW_TEXT,    &DXF_KW_POLYLINE, &DXF_KW_MTEXT,
                                 &DXF_KW_LINE,       &DXF_KW_ELLIPSE, &DXF_KW_ARC,      &DXF_KW_CIRCLE,
                                 &DXF_KW_LWPOLYLINE, &DXF_KW_POINT};
    // The index is stored as if it were a pointer. SOLID has index 0 and so becomes a null
    // pointer, which is why GetNextEntity tests the result of Lookup and not the pointer.
    for (INT_PTR i = 0; i < static_cast<INT_PTR>(sizeof(keywords) / sizeof(keywords[0])); ++i)
        m_KeywordMap.SetAt(*keywords[i], reinterpret_cast<void*>(i));
    ++m_sObjCounter;
}

CDxfFile::~CDxfFile()
{
    delete m_pHeader;
    for (int i = 0; i < m_Blocks.GetSize(); ++i)
        delete m_Blocks[i];
    for (int i = 0; i < m_Layers.GetSize(); ++i)
        delete m_Layers[i];
    if (--m_sObjCounter == 0)
        CDxfEntity::FreeHeap();
    // A destructor is noexcept by default, so an exception that left it would end the program.
    try
    {
        if (m_TextFile.m_hFile != CFile::hFileNull)
            m_TextFile.Close();
    }
    catch (CException* e)
    {
        e->Delete();
    }
}

void CDxfFile::LoadErrorResourceStrings()
{
    CResourceModuleScope scope(DxfModule());
    for (int i = 0; i < 8; ++i)
    {
        // The library's own table; a text that is missing (or empty) is reported and stays empty.
        WCHAR buffer[128];
        if (LoadString(DxfModule(), DXF_IDS_STATUS_BASE + i, buffer, 128) > 0)
            m_strStatusText[i] = buffer;
        else
        {
            m_strStatusText[i].Empty();
            AfxMessageBox(L"Error loading resource string.");
        }
    }
}

// The reset also lifts the end-of-entities stop in GetNextEntity. A caller that needs the code
// itself has to call GetStatus first.
CString CDxfFile::GetErrorMessage()
{
    const int status = m_nStatus;
    m_nStatus = DXF_STATUS_NO_ERROR;
    LoadErrorResourceStrings();
    if (status < 0 || status > 7)
        return CString();
    return m_strStatusText[status];
}

// ---- opening ----

BOOL CDxfFile::Open(LPCTSTR path, DXF_FILE_MODE mode, bool readHeader)
{
    m_bOpen = false;
    if (mode == DXF_FILE_READ)
    {
        if (!m_TextFile.Open(path, kOpenRead, nullptr))
        {
            m_nStatus = DXF_STATUS_CANNOT_OPEN;
            return FALSE;
        }
        m_bOpen = true;
        if (readHeader)
        {
            delete m_pHeader;
            m_pHeader = new CDxfHeader;
            if (!m_pHeader->Read(m_TextFile))
            {
                m_nStatus = DXF_STATUS_BAD_HEADER;
                return FALSE;
            }
            // The header reader stops at a place of its own; starting again at the top keeps the
            // loop's two reads on code line and value line in turn.
            m_TextFile.SeekToPosition(0);
            CString codeLine, value;
            while (m_TextFile.ReadString(codeLine) && m_TextFile.ReadString(value))
            {
                Tools::TrimSpace(value);
                int code = 0;
                Tools::GetInt(codeLine, code);
                // A load that fails sets the status and keeps what it read before; the scan
                // goes on from where it stopped.
                if (code == 2 && value == DXF_KW_BLOCKS)
                    LoadBlocks();
                else if (code == 0 && value == DXF_KW_LAYER_ENTRY)
                    LoadLayers();
                else if (code == 2 && value == DXF_KW_ENTITIES)
                {
                    // The place just after the section name, where the first entity's code line
                    // begins. The scan ends here, so layers and blocks are loaded only from what
                    // comes before it.
                    m_dwEntitiesPos = m_TextFile.GetCurrentPosition();
                    break;
                }
            }
        }
    }
    else if (mode == DXF_FILE_WRITE)
    {
        if (!m_TextFile.Open(path, kOpenWrite, nullptr))
        {
            m_nStatus = DXF_STATUS_CANNOT_OPEN;
            return FALSE;
        }
        delete m_pHeader;
        m_pHeader = new CDxfHeader;
        m_bOpen = true;
    }
    return TRUE;
}

// Entered just after the keyword line of a layer. CDxfLayer::Read has to consume the code line
// that follows the record, so the next line here is a keyword. Another layer repeats the loop;
// anything else leaves the file at the start of a pair, as the scan in Open needs.
BOOL CDxfFile::LoadLayers()
{
    for (;;)
    {
        CDxfLayer* layer = new CDxfLayer;
        if (!layer->Read(m_TextFile))
        {
            m_nStatus = DXF_STATUS_CORRUPT;
            delete layer;
            return FALSE;
        }
        m_Layers.Add(layer);
        CString keyword;
        if (!m_TextFile.ReadString(keyword))
            return FALSE;
        if (keyword != DXF_KW_LAYER_ENTRY)
            return TRUE; // the file stands just after that line
    }
}

// Loads blocks until the search for another block start fails, which counts as success even if
// there were none. A block joins m_Blocks only when both its own data and its entities were read.
BOOL CDxfFile::LoadBlocks()
{
    for (;;)
    {
        if (!m_Tools.SeekPairCurrentPos(m_TextFile, 0, DXF_KW_BLOCK, 0, DXF_KW_ENDSEC))
            return TRUE;
        CDxfBlock* block = new CDxfBlock(&m_TextFile);
        if (!block->Read(m_TextFile) || !block->ReadEntities())
        {
            m_nStatus = DXF_STATUS_CORRUPT;
            delete block;
            return FALSE;
        }
        m_Blocks.Add(block);
    }
}

BOOL CDxfFile::Close()
{
    if (m_TextFile.m_hFile != CFile::hFileNull)
        m_TextFile.Close();
    return TRUE;
}

DWORD CDxfFile::GetFileLength()
{
    if (m_TextFile.m_hFile == CFile::hFileNull)
        return 0;
    return static_cast<DWORD>(m_TextFile.GetLength());
}

// ---- entities ----

CDxfEntity* CDxfFile::CreateEntity(INT_PTR kind)
{
    switch (kind)
    {
    case KIND_SOLID:
        return new CDxfSolid;
    case KIND_ATTRIB:
        return new CDxfAttrib;
    case KIND_ATTDEF:
        return new CDxfAttdef;
    case KIND_INSERT:
        return new CDxfInsert(&m_TextFile);
    case KIND_TRACE:
        return new CDxfTrace;
    case KIND_TEXT:
        return new CDxfText;
    case KIND_POLYLINE:
        return new CDxfPolyline;
    case KIND_MTEXT:
        return new CDxfMText;
    case KIND_LINE:
        return new CDxfLine;
    case KIND_ELLIPSE:
        return new CDxfEllipse;
    case KIND_ARC:
        return new CDxfArc;
    case KIND_CIRCLE:
        return new CDxfCircle;
    case KIND_LWPOLYLINE:
        return new CDxfLWPolyline;
    case KIND_POINT:
        return new CDxfPoint;
    default:
        return nullptr;
    }
}

CDxfEntity* CDxfFile::GetFirstEntity()
{
    m_nStatus = DXF_STATUS_NO_ERROR;
    m_nDamagedEntities = 0;
    try
    {
        // This value means that Open recorded no section start, for example because it was called
        // without the header flag, so the section name is searched for.
        if (m_dwEntitiesPos == 0xFFFFFFFFu)
        {
            if (!m_Tools.SeekPairInFile(m_TextFile, 2, DXF_KW_ENTITIES))
                return nullptr;
        }
        else
            m_TextFile.SeekToPosition(m_dwEntitiesPos);
        // GetNextEntity expects the code line already read and the file on the keyword line after
        // it.
        if (!m_TextFile.ReadString(m_strCodeLine))
        {
            m_nStatus = DXF_STATUS_CORRUPT;
            return nullptr;
        }
        m_dwCurrentEntityPos = m_TextFile.GetCurrentPosition();
        return GetNextEntity();
    }
    catch (CException* e)
    {
        e->Delete();
    }
    catch (const std::bad_alloc&)
    {
    }
    // Both handlers end here, with null and status 0. GetNextEntity called on its own has no
    // handler and lets exceptions through to its caller.
    m_nStatus = DXF_STATUS_CANNOT_OPEN;
    return nullptr;
}

// Rereads the keyword line because the failed Read may have stopped anywhere. Skip then starts
// right after the keyword, as for an unknown entity.
BOOL CDxfFile::SkipDamagedEntity(DWORD keywordPosition)
{
    CString keyword;
    if (!m_TextFile.SeekToPosition(keywordPosition) || !m_TextFile.ReadString(keyword))
        return FALSE;
    return CDxfUnknownEntity::Skip(m_TextFile);
}

CDxfEntity* CDxfFile::GetNextEntity()
{
    // Once the end is reported, further calls must not read on into what follows the section.
    if (m_nStatus == DXF_STATUS_END_OF_ENTITIES)
        return nullptr;
    // GetAttribFromBookmark uses the same file and leaves it elsewhere, so return to the saved
    // entity first.
    if (m_TextFile.GetCurrentPosition() != m_dwCurrentEntityPos)
        m_TextFile.SeekToPosition(m_dwCurrentEntityPos);
    for (;;)
    {
        const DWORD keywordPosition = m_TextFile.GetCurrentPosition();
        if (!m_TextFile.ReadString(m_strValueLine))
        {
            m_nStatus = DXF_STATUS_CORRUPT;
            return nullptr;
        }
        if (m_strValueLine == DXF_KW_ENDSEC)
        {
            m_nStatus = DXF_STATUS_END_OF_ENTITIES;
            return nullptr;
        }
        int code = 0;
        Tools::GetInt(m_strCodeLine, code);
        Tools::TrimSpace(m_strValueLine);
        void* kind = nullptr;
        if (code == 0 && m_KeywordMap.Lookup(m_strValueLine, kind))
        {
            CDxfEntity* entity = CreateEntity(reinterpret_cast<INT_PTR>(kind));
            if (!entity)
            {
                m_nStatus = DXF_STATUS_CORRUPT;
                return nullptr;
            }
            if (entity->Read(m_TextFile))
            {
                m_strCodeLine = DXF_KW_ZERO;
                // Moved only when an entity is returned, so entities skipped after it do not show
                // in GetCurrentEntityPosition.
                m_dwCurrentEntityPos = m_TextFile.GetCurrentPosition();
                return entity;
            }
            delete entity;
            // One damaged entity does not end the section: read over it pair by pair from its
            // keyword and go on with the next one. Only the end of the file stops here.
            if (!SkipDamagedEntity(keywordPosition))
            {
                m_nStatus = DXF_STATUS_CORRUPT;
                return nullptr;
            }
            ++m_nDamagedEntities;
            m_strCodeLine = DXF_KW_ZERO;
            continue;
        }
        if (!CDxfUnknownEntity::Skip(m_TextFile))
        {
            m_nStatus = DXF_STATUS_CORRUPT;
            return nullptr;
        }
        m_strCodeLine = DXF_KW_ZERO;
    }
}

// Takes a position as given by GetCurrentEntityPosition: the keyword line, not the code line above
// it. The status is left as it is.
BOOL CDxfFile::SeekToEntity(DWORD position)
{
    if (!m_TextFile.SeekToPosition(position))
        return FALSE;
    m_dwCurrentEntityPos = position;
    return TRUE;
}

// ---- blocks, layers, attributes ----

CDxfBlock* CDxfFile::GetBlockRef(const CString& name)
{
    // If two blocks share a name, the one loaded first is returned. It stays the property of this
    // object.
    for (int i = 0; i < m_Blocks.GetSize(); ++i)
        if (m_Blocks[i]->m_strName == name)
            return m_Blocks[i];
    return nullptr;
}

CDxfBlock* CDxfFile::GetBlockRef(const CDxfInsert* insert)
{
    return insert ? GetBlockRef(insert->m_strBlockName) : nullptr;
}

CDxfBlock* CDxfFile::GetBlockRef(int i)
{
    if (i < 0 || i >= m_Blocks.GetSize())
        return nullptr;
    return m_Blocks[i];
}

CDxfLayer* CDxfFile::GetLayerRef(const CString& name)
{
    for (int i = 0; i < m_Layers.GetSize(); ++i)
        if (m_Layers[i]->m_strName == name)
            return m_Layers[i];
    return nullptr;
}

CDxfLayer* CDxfFile::GetLayerRef(int i)
{
    if (i < 0 || i >= m_Layers.GetSize())
        return nullptr;
    return m_Layers[i];
}

// Moves the file but leaves m_dwCurrentEntityPos alone, so the iteration can go on afterwards. A
// bookmark without attributes gives an empty list, not null.
CDxfAttribList* CDxfFile::GetAttribFromBookmark(unsigned long bookmark)
{
    if (bookmark > 0xFFFFFFFFul || !m_TextFile.SeekToPosition(static_cast<DWORD>(bookmark)))
        return nullptr;
    CDxfAttribList* list = new CDxfAttribList;
    while (CDxfAttrib* attrib = CDxfInsert::ReadAttribEx(m_TextFile))
        list->AddTail(attrib);
    return list;
}

bool CDxfFile::HasExtents() const
{
    return m_pHeader && m_pHeader->m_bHasExtents;
}

CBoundingBox& CDxfFile::GetExtents()
{
    return m_pHeader->m_Extents;
}

CBoundingBox& CDxfFile::GetLimits()
{
    return m_pHeader->m_Limits;
}

// Without a header there is nowhere to keep the box, so call this after Open in write mode and
// before WriteHeader.
BOOL CDxfFile::SetExtents(double minX, double maxX, double minY, double maxY)
{
    return m_pHeader ? m_pHeader->SetExtents(minX, maxX, minY, maxY) : FALSE;
}

BOOL CDxfFile::SetExtents(const CBoundingBox& box)
{
    return m_pHeader ? m_pHeader->SetExtents(box) : FALSE;
}

BOOL CDxfFile::SetLimits(double minX, double maxX, double minY, double maxY)
{
    return m_pHeader ? m_pHeader->SetLimits(minX, maxX, minY, maxY) : FALSE;
}

BOOL CDxfFile::SetLimits(const CBoundingBox& box)
{
    return m_pHeader ? m_pHeader->SetLimits(box) : FALSE;
}

// ---- writing ----

BOOL CDxfFile::WriteMarker(LPCTSTR format, int code, const CString& value)
{
    // The format must take an int and then a string; the cast gives the variable argument list a
    // plain string pointer.
    CString text;
    text.Format(format, code, static_cast<LPCTSTR>(value));
    m_TextFile.WriteString(text);
    return TRUE;
}

// Writes the header as it stands now, so extents and limits set later do not reach the file.
BOOL CDxfFile::WriteHeader()
{
    if (!m_pHeader)
        m_pHeader = new CDxfHeader;
    return m_pHeader->Write(m_TextFile);
}

// Opens two levels at once, the tables section and the layer table inside it. WriteEndLayerSection
// closes both, the table first.
BOOL CDxfFile::WriteBeginLayerSection()
{
    CString text;
    text.Format(_T("%d\n%s\n%d\n%s\n %d\n%s\n %d\n%s\n"), 0, static_cast<LPCTSTR>(DXF_KW_SECTION), 2,
                static_cast<LPCTSTR>(DXF_KW_TABLES), 0, static_cast<LPCTSTR>(DXF_KW_TABLE), 2,
                static_cast<LPCTSTR>(DXF_KW_LAYER));
    m_TextFile.WriteString(text);
    return TRUE;
}

BOOL CDxfFile::WriteDefaultLayer()
{
    CDxfLayer layer;
    layer.SetColor(7);
    return layer.Write(m_TextFile);
}

// Null gives FALSE and writes nothing, as in the other writers that take an object.
BOOL CDxfFile::WriteLayer(CDxfLayer* layer)
{
    return layer ? layer->Write(m_TextFile) : FALSE;
}

BOOL CDxfFile::WriteEndLayerSection()
{
    CString text;
    text.Format(_T("%d\n%s\n%d\n%s\n"), 0, static_cast<LPCTSTR>(DXF_KW_ENDTAB), 0,
                static_cast<LPCTSTR>(DXF_KW_ENDSEC));
    m_TextFile.WriteString(text);
    return TRUE;
}

BOOL CDxfFile::WriteBeginBlocksSection()
{
    CString text;
    text.Format(_T("%d\n%s\n %d\n%s\n"), 0, static_cast<LPCTSTR>(DXF_KW_SECTION), 2,
                static_cast<LPCTSTR>(DXF_KW_BLOCKS));
    m_TextFile.WriteString(text);
    return TRUE;
}

BOOL CDxfFile::WriteBeginBlock(CDxfBlock* block)
{
    return block ? block->Write(m_TextFile) : FALSE;
}

BOOL CDxfFile::WriteBlockAttribDef(CDxfAttdef* attdef)
{
    return attdef ? attdef->Write(m_TextFile) : FALSE;
}

BOOL CDxfFile::WriteBlockEntity(CDxfEntity* entity)
{
    return entity ? entity->Write(m_TextFile) : FALSE;
}

BOOL CDxfFile::WriteEndBlock()
{
    return WriteMarker(_T("%d\n%s\n"), 0, DXF_KW_ENDBLK);
}

BOOL CDxfFile::WriteEndBlocksSection()
{
    return WriteMarker(_T("%d\n%s\n"), 0, DXF_KW_ENDSEC);
}

BOOL CDxfFile::WriteBeginEntities()
{
    CString text;
    text.Format(_T("%d\n%s\n%d\n%s\n"), 0, static_cast<LPCTSTR>(DXF_KW_SECTION), 2,
                static_cast<LPCTSTR>(DXF_KW_ENTITIES));
    m_TextFile.WriteString(text);
    return TRUE;
}

BOOL CDxfFile::WriteEntity(CDxfEntity* entity)
{
    return entity ? entity->Write(m_TextFile) : FALSE;
}

BOOL CDxfFile::WriteInsertEntity(CDxfInsert* insert)
{
    return insert ? insert->Write(m_TextFile) : FALSE;
}

BOOL CDxfFile::WriteInsertAttrib(CDxfAttrib* attrib)
{
    return attrib ? attrib->Write(m_TextFile) : FALSE;
}

// Ends the attributes written after an INSERT, so a reader knows where they stop and the next
// entity begins.
BOOL CDxfFile::WriteEndInsert()
{
    return WriteMarker(_T("%d\n%s\n"), 0, DXF_KW_SEQEND);
}

BOOL CDxfFile::WriteEndEntities()
{
    return WriteMarker(_T("%d\n%s\n"), 0, DXF_KW_ENDSEC);
}

// Last call for a drawing: the file is closed after the end marker, so nothing more can be written
// until another Open.
BOOL CDxfFile::WriteEndFile()
{
    WriteMarker(_T("%d\n%s\n"), 0, DXF_KW_EOF);
    return Close();
}
