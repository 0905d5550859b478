// A DXF drawing file. In read mode it opens a drawing, optionally reads its header, loads the
// layer table and the blocks, and hands out the entities of the ENTITIES section one at a time.
// In write mode it writes the section structure around what its caller passes in. A status
// code with a message text tells why an operation stopped.
#pragma once

#include "core/Collections.h"
#include "core/CString.h"
#include "dxf/Tools.h"
#include "geometry/CTextFile.h"

class CBoundingBox;
class CDxfHeader;
class CDxfLayer;
class CDxfBlock;
class CDxfEntity;
class CDxfInsert;
class CDxfAttrib;
class CDxfAttdef;
class CDxfAttribList;
class CDxfFileLoader;

enum DXF_FILE_MODE
{
    DXF_FILE_READ = 0,
    DXF_FILE_WRITE = 1
};

// Status codes; the texts are string-table entries DXF_IDS_STATUS_BASE + code of the library.
enum DXF_STATUS
{
    DXF_STATUS_CANNOT_OPEN = 0,
    DXF_STATUS_CORRUPT = 1,
    DXF_STATUS_NO_ERROR = 2,
    DXF_STATUS_END_OF_FILE = 3,
    DXF_STATUS_END_OF_ENTITIES = 4,
    DXF_STATUS_END_OF_BLOCKS = 5,
    DXF_STATUS_END_OF_ATTRIBUTES = 6,
    DXF_STATUS_BAD_HEADER = 7
};
#define DXF_IDS_STATUS_BASE 11000

class CDxfFile
{
public:
    CDxfFile();
    CDxfFile(const CDxfFile&) = delete;
    CDxfFile& operator=(const CDxfFile&) = delete;
    virtual ~CDxfFile();

    void LoadErrorResourceStrings();
    // The text of the status; the status is then reset to "No error".
    CString GetErrorMessage();
    // The status code (DXF_STATUS).
    int GetStatus() const { return m_nStatus; }

    // Opens a drawing. Reading with the header flag also loads the header, the layers and the
    // blocks. A layer or block that cannot be read leaves the ones before it loaded: Open still
    // succeeds and the status is "Corrupt DXF file".
    BOOL Open(LPCTSTR path, DXF_FILE_MODE mode, bool readHeader);
    BOOL Close();
    BOOL isOpen() const { return m_bOpen; }
    DWORD GetFileLength();

    // Entity iteration; the caller owns and deletes each entity returned. An entity that cannot
    // be read is passed over (counted by GetDamagedEntityCount); null at the end of the
    // section (status 4) or when the file ends early (status 1).
    CDxfEntity* GetFirstEntity();
    CDxfEntity* GetNextEntity();
    DWORD GetCurrentEntityPosition() const { return m_dwCurrentEntityPos; }
    BOOL SeekToEntity(DWORD position);

    // Entities passed over since GetFirstEntity because they could not be read.
    int GetDamagedEntityCount() const { return m_nDamagedEntities; }

    CDxfBlock* GetBlockRef(const CString& name);
    CDxfBlock* GetBlockRef(const CDxfInsert* insert);
    CDxfBlock* GetBlockRef(int i);
    CDxfLayer* GetLayerRef(const CString& name);
    CDxfLayer* GetLayerRef(int i);
    int GetNumberOfBlocks() const { return static_cast<int>(m_Blocks.GetSize()); }
    int GetNumberOfLayers() const { return static_cast<int>(m_Layers.GetSize()); }

    // A new list (the caller's) of the attributes read at an INSERT's bookmark, or null when the
    // position cannot be reached. The entity iteration is not disturbed.
    CDxfAttribList* GetAttribFromBookmark(unsigned long bookmark);

    // Header boxes; they need the header (write mode, or read mode with the header flag).
    CBoundingBox& GetExtents();
    // Whether GetExtents is the drawing's own box: a header was read and gave its extents.
    bool HasExtents() const;
    CBoundingBox& GetLimits();
    BOOL SetExtents(double minX, double maxX, double minY, double maxY);
    BOOL SetExtents(const CBoundingBox& box);
    BOOL SetLimits(double minX, double maxX, double minY, double maxY);
    BOOL SetLimits(const CBoundingBox& box);
    CDxfHeader* GetHeader() { return m_pHeader; }

    // Returns its argument: drawings keep angles as they are read.
    double ConvertAngleToRadians(double angle) { return angle; }

    // Section writers, called in this order: header; layer section with its layers; blocks
    // section with each block's attribute definitions, entities and end; entities (inserts with
    // their attributes and end); end of file.
    BOOL WriteHeader();
    BOOL WriteBeginLayerSection();
    BOOL WriteDefaultLayer();
    BOOL WriteLayer(CDxfLayer* layer);
    BOOL WriteEndLayerSection();
    BOOL WriteBeginBlocksSection();
    BOOL WriteBeginBlock(CDxfBlock* block);
    BOOL WriteBlockAttribDef(CDxfAttdef* attdef);
    BOOL WriteBlockEntity(CDxfEntity* entity);
    BOOL WriteEndBlock();
    BOOL WriteEndBlocksSection();
    BOOL WriteBeginEntities();
    BOOL WriteEntity(CDxfEntity* entity);
    BOOL WriteInsertEntity(CDxfInsert* insert);
    BOOL WriteInsertAttrib(CDxfAttrib* attrib);
    BOOL WriteEndInsert();
    BOOL WriteEndEntities();
    BOOL WriteEndFile();

    // Registry of the loader objects behind the file-filter exports; a handle is an index.
    static long CreateNewDxfFileLoader();
    static BOOL DeleteDxfFileLoader(unsigned long handle);
    static CDxfFileLoader* GetDxfFileLoader(unsigned long handle);

    static LONG m_sObjCounter;
    static CTypedPtrArray<CPtrArray, CDxfFileLoader*> m_DxfFileLoaders;

private:
    BOOL LoadLayers();
    BOOL LoadBlocks();
    CDxfEntity* CreateEntity(INT_PTR kind);
    // Passes over an entity whose reading failed, from its keyword line; false at end of file.
    BOOL SkipDamagedEntity(DWORD keywordPosition);
    BOOL WriteMarker(LPCTSTR format, int code, const CString& value);

    int m_nStatus = DXF_STATUS_NO_ERROR;
    CDxfHeader* m_pHeader = nullptr;
    CString m_strStatusText[8];
    CTypedPtrArray<CPtrArray, CDxfBlock*> m_Blocks;
    CTypedPtrArray<CPtrArray, CDxfLayer*> m_Layers;
    DWORD m_dwEntitiesPos = 0xFFFFFFFFu;
    CMapStringToPtr m_KeywordMap;
    DWORD m_dwCurrentEntityPos = 0;
    CString m_strCodeLine;
    CString m_strValueLine;
    CTextFile m_TextFile;
    Tools m_Tools;
    bool m_bOpen = false;
    int m_nDamagedEntities = 0;
};
