// The GPS quality values that the project file keeps for its points (blob records of kinds 9 and
// 11, and of kind 12), held by point id with only the fields stored in the record: a project of a
// million points has a million of them, so each is a few words in a sorted sequence, not a copy of
// its record in a tree node.
#pragma once

#include "project/CUdfBlobRecord.h"
#include "project/RecordIds.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The stored fields of one point's tag.
struct CPointTag
{
    CPointId m_nPointId;       // the point it is filed under
    std::uint32_t m_nKind = 0; // UDF_BLOB_QUALITY, UDF_BLOB_QUALITY_EX or UDF_BLOB_ACCURACY
    float m_fValues[4] = {};   // kind 12 has three
    int m_nValue = 0;          // kind 11's whole number

    // The values of a blob record of kind 9, 11 or 12, filed under the point id it repeats; false
    // for another kind or a malformed block (its values as the record's own readers give them).
    static bool FromBlob(const CUdfBlobRecord& blob, CPointTag& tag);

    // As the blob record's readers of the same names: false when the tag is of another kind. The
    // point id given is the one the tag is filed under.
    bool GetKind9(CPointId& pointId, float& v1, float& v2, float& v3, float& v4) const;
    bool GetKind11(CPointId& pointId, float& v1, float& v2, float& v3, float& v4, int& value) const;
    bool GetKind12(CPointId& pointId, float& v1, float& v2, float& v3) const;
};

// The tags by point id, one a point: a later tag of a point replaces an earlier one.
class CPointTagStore
{
public:
    // The point's tag, or null.
    const CPointTag* Find(CPointId id) const;
    bool Contains(CPointId id) const { return Find(id) != nullptr; }
    // Files a tag under its point id, replacing the point's earlier one.
    void Keep(const CPointTag& tag);
    // Files the values of a blob record of kind 9, 11 or 12 under the id given (the logged point
    // the record was written for); false, nothing filed, for another kind or a malformed block.
    bool Keep(CPointId id, const CUdfBlobRecord& blob);

    // While a project is read: tags are taken in the order of the file (mostly that of their ids)
    // and put in order once, by Settle, which keeps the last one read of each point. Find is right
    // before Settle too, only slower.
    void Add(const CPointTag& tag);
    void Settle();

    bool empty() const { return m_nCount == 0; }
    std::size_t size() const { return m_nCount; }
    void clear();

private:
    // Tags are kept in chunks of kChunk: the store grows without moving what it holds (no copy of
    // a million tags while a project is read), at one allocation per kChunk tags.
    static constexpr std::size_t kChunkBits = 12;
    static constexpr std::size_t kChunk = std::size_t(1) << kChunkBits;
    CPointTag& At(std::size_t i) { return m_Chunks[i >> kChunkBits][i & (kChunk - 1)]; }
    const CPointTag& At(std::size_t i) const { return m_Chunks[i >> kChunkBits][i & (kChunk - 1)]; }
    void PushBack(const CPointTag& tag);
    // The index of the first tag whose id is not below id (sorted store).
    std::size_t LowerBound(CPointId id) const;
    // Puts the tags in the order of their ids, the last one of each id kept, with one inserted.
    void Rebuild(const CPointTag* inserted);

    std::vector<std::unique_ptr<CPointTag[]>> m_Chunks;
    std::size_t m_nCount = 0;
    // In the order of their ids unless set (Add met a tag out of order).
    bool m_bUnsorted = false;
};
