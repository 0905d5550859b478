// INSERT entity: places a block at an insertion point with scales and a rotation. When its
// group 66 is 1 the file holds its ATTRIBs after it, closed by a SEQEND.
#pragma once

#include "dxf/CDxfAttribList.h"
#include "dxf/CDxfEntity.h"
#include "geometry/CPoint2D.h"

class CDxfAttrib;

class CDxfInsert : public CDxfEntity
{
public:
    // The form the entity readers use: the file is kept for reading the attributes later.
    explicit CDxfInsert(CTextFile* file);
    CDxfInsert(const CPoint2D& insert, const CString& blockName, bool attribsFollow);
    CDxfInsert(const CDxfInsert& other);
    CDxfInsert& operator=(const CDxfInsert& other);
    ~CDxfInsert() override = default;

    DXF_ENTITY_TYPE GetType() const override { return DXF_INSERT; }
    // Reads the INSERT, then its attributes and the SEQEND when group 66 is 1.
    BOOL Read(CTextFile& file) override;
    // Writes the INSERT with its block name, insertion point, scales and rotation.
    BOOL Write(CTextFile& file) override;
    void Print() override {}
    // Copies colour index, line weight, thickness, placement, block name and array values.
    void SetP(const CDxfInsert& other);

    CDxfAttribList& GetAttribList() { return m_AttribList; }
    int GetNumAttributes() const { return m_AttribList.GetCount(); }
    DWORD GetAttribBookmark() const { return m_dwAttribBookmark; }

    // Attribute cursor over the file: a new attribute (the caller's) or null. With
    // restorePosition the file is put back where it stood.
    CDxfAttrib* GetFirstAttrib(bool restorePosition);
    CDxfAttrib* GetNextAttrib(bool restorePosition);
    // The attribute whose keyword line is next in the kept file; null at "SEQEND" or failure.
    CDxfAttrib* ReadAttrib();
    static CDxfAttrib* ReadAttribEx(CTextFile& file);

    CPoint2D m_ptInsert;         // 10, 20
    int m_nAttribsFollow = 0;    // 66
    CString m_strBlockName;      // 2
    double m_dXScale = 1.0;      // 41
    double m_dYScale = 1.0;      // 42
    double m_dRotation = 0;      // 50, degrees
    int m_nAttribState = 2;      // 2 while attributes remain, 6 after the SEQEND
    int m_nColumns = 0;          // 70
    int m_nRows = 0;             // 71
    double m_dColumnSpacing = 0; // 44
    double m_dRowSpacing = 0;    // 45
    Tools m_InsertTools;
    DWORD m_dwAttribBookmark = 0;
    DWORD m_dwNextAttribPos = 0;
    CTextFile* m_pFile = nullptr; // borrowed
    CDxfAttribList m_AttribList;  // owned

private:
    BOOL ReadAttribList();
    CDxfAttrib* ReadCursorAttrib(bool restorePosition, DWORD startAt, bool seek);
};
