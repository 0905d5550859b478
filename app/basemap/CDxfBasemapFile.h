// The DXF driver: a drawing read through orvadxf, one element per entity of the ENTITIES section.
// A block reference (INSERT) becomes a group of its block's converted entities, placed by the
// reference's insertion point, scales and rotation, with the visible attribute values as texts.
// The attribute values form the table, which reads them back from the file by bookmark.
//
// Nested references are bounded: a block that references itself (directly or through others) is
// not expanded again, references nested deeper than kMaxInsertDepth are passed over, and a
// reference whose expansion would make more than kMaxInsertElements elements is passed over; each
// such reference leaves a note in the load's messages (GetLoadMessages).
#pragma once

#include "basemap/CBasemapAttrTable.h"
#include "basemap/CBasemapFile.h"

#include "dxf/CDxfFile.h"

#include <cstdint>
#include <map>
#include <vector>

class CBasemapElement;
class CBasemapGroup;
class CDxfAttrib;
class CDxfAttribList;
class CDxfBlock;
class CDxfEntity;
class CDxfInsert;

class CDxfAttrTable : public CBasemapAttrTable
{
public:
    CDxfAttrTable() = default;
    ~CDxfAttrTable() override;

    // One text field per attribute tag met, in the order the tags were first met.
    bool SetUpFields(const CString& name) override;
    bool FormatValue(CString& out, uint32_t record, const CString& fieldName) override;
    // The attributes at the record's bookmark become the current record (true also without any).
    bool LoadRecord(uint32_t record) override;
    bool HasTable() override { return !m_FieldNames.IsEmpty(); }
    // Reads the value into out without changing the current record.
    bool ReadLabelValue(CString& out, uint32_t record, const CString& fieldName) override;
    // The values stay as read until another file opens or another record is placed.
    bool GetLabelStamp(uint64_t& stamp) override { return KeptLabelStamp(stamp); }

    bool OpenFile(const CString& path);
    void SetRecordBookmark(uint32_t record, uint32_t bookmark);
    void AddTag(const CString& tag);
    bool HasBookmark(uint32_t record) const { return m_Bookmarks.count(record) != 0; }

private:
    // The attributes stored for a record, read from the table's own file; null when none.
    CDxfAttribList* ReadAttributes(uint32_t record);
    void FreeCurrent();

    std::map<uint32_t, uint32_t> m_Bookmarks;
    std::vector<CString> m_Tags;
    CDxfFile m_File;
    CDxfAttribList* m_pCurrentList = nullptr;
};

class CDxfBasemapFile : public CBasemapFile
{
public:
    static constexpr int kMaxInsertDepth = 16;
    static constexpr uint64_t kMaxInsertElements = 250000;

    CDxfBasemapFile() = default;
    ~CDxfBasemapFile() override;

    CBasemapElement* ReadNextElement() override;
    bool Open(const CString& path) override;
    bool Close() override;
    CBoundingBox& GetExtents(CBoundingBox& box) override;
    CString GetExtension() override { return L".DXF"; }
    int GetProgress() override;
    CString GetTypeName() override { return L"DXF"; }
    int GetFeatureKind() override { return BM_FEATURES_MIXED; }

    // Notes of the load: block references passed over, and why.
    const std::vector<CString>& GetLoadMessages() const { return m_Messages; }
    CDxfFile& GetDrawing() { return m_Drawing; }

    CBasemapElement* ConvertEntity(CDxfEntity* entity);

private:
    CBasemapElement* ExpandInsert(CDxfInsert* insert);
    CBasemapElement* MakeAttribText(const CDxfAttrib* attrib);
    bool IsInsideBlock() const { return m_nBlockDepth > 0; }
    void SetTopLevelColor(CBasemapElement* element, CDxfEntity* entity);
    // Elements one reference to the block makes, nested references included; saturates above
    // kMaxInsertElements, and a block in a reference cycle counts as too many.
    uint64_t CountBlockElements(CDxfBlock* block, int depth);
    void Note(const wchar_t* why, const CString& blockName);

    CDxfAttrTable* m_pTable = nullptr; // made by Open, taken over by the layer
    CDxfFile m_Drawing;
    CBoundingBox m_Extents;
    DWORD m_nFileLength = 0;
    bool m_bFirstRead = true;
    uint32_t m_nNextNumber = 1;
    int m_nBlockDepth = 0;
    std::vector<CDxfBlock*> m_Chain;            // blocks being expanded, outermost first
    uint64_t m_nBudget = 0;                     // elements the top-level reference may still make
    std::map<CDxfBlock*, uint64_t> m_BlockSize; // CountBlockElements, memoised
    std::vector<CString> m_Messages;
    int m_DamagedReported = 0;
};
