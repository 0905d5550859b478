// One block definition of the BLOCKS section with its entities, which it owns.
#pragma once

#include "core/Collections.h"
#include "core/CString.h"
#include "dxf/Tools.h"
#include "geometry/CPoint2D.h"

class CTextFile;
class CDxfEntity;
class CDxfAttrib;
class CDxfAttdef;

enum ATTRIB_FOLLOW
{
    ATTRIB_FOLLOW_YES = 0, // attribute definitions follow (flags 2)
    ATTRIB_FOLLOW_NO = 1
};

class CDxfBlock
{
public:
    CDxfBlock();
    explicit CDxfBlock(CTextFile* file);
    // A block for writing: no file is bound.
    CDxfBlock(const CPoint2D& basePoint, const CString& name, const CString& description,
              ATTRIB_FOLLOW follow);
    CDxfBlock(const CDxfBlock&) = delete;
    CDxfBlock& operator=(const CDxfBlock&) = delete;
    ~CDxfBlock();

    CString GetName() const { return m_strName; }
    // Iteration over the block's entities, which stay with the block.
    CDxfEntity* GetFirstEntity();
    CDxfEntity* GetNextEntity();
    // Number of entities read and entity i (null outside the range); for walks that must not
    // disturb the block's own iteration.
    int GetNumberOfEntities() const { return static_cast<int>(m_Entities.GetSize()); }
    CDxfEntity* GetEntityAt(int i) const;
    // The first ATTDEF whose tag equals the attribute's tag; the iteration index is kept.
    CDxfAttdef* GetAttributeDefinition(const CDxfAttrib* attribute);

    // Reads the block header (the file stands just after 0/"BLOCK").
    BOOL Read(CTextFile& file);
    // Reads the block's entities up to its ENDBLK.
    BOOL ReadEntities();
    // Writes the block header (entities and ENDBLK are written by the file).
    BOOL Write(CTextFile& file);
    void Print() {}

    int m_nStatus = 2;
    CString m_strHandle;      // 5
    CString m_strSubclass;    // 100
    CString m_strLayerName;   // 8
    CString m_strName;        // 2
    CPoint2D m_ptBase;        // 10, 20
    CString m_strDescription; // 4
    CTypedPtrArray<CPtrArray, CDxfEntity*> m_Entities;
    int m_nIterIndex = -1; // -1 until the entities have been read
    DWORD m_dwEntitiesStart = 0;
    int m_nFlags = 0; // 70
    CString m_strCodeLine;
    CString m_strValueLine;
    Tools m_Tools;
    CTextFile* m_pFile = nullptr;
};
