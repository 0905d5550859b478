#include "project/CPointTagStore.h"

#include <algorithm>
#include <vector>

bool CPointTag::FromBlob(const CUdfBlobRecord& blob, CPointTag& tag)
{
    CPointTag t;
    t.m_nKind = blob.GetKind();
    if (!CUdfBlobRecord::ReadPointValues(t.m_nKind, blob.m_Data.data(),
                                         std::min<std::size_t>(blob.m_Data.size(), blob.m_nDataSize), t.m_nPointId,
                                         t.m_fValues, t.m_nValue))
        return false;
    tag = t;
    return true;
}

bool CPointTag::GetKind9(CPointId& pointId, float& v1, float& v2, float& v3, float& v4) const
{
    if (m_nKind != UDF_BLOB_QUALITY)
        return false;
    pointId = m_nPointId;
    v1 = m_fValues[0];
    v2 = m_fValues[1];
    v3 = m_fValues[2];
    v4 = m_fValues[3];
    return true;
}

bool CPointTag::GetKind11(CPointId& pointId, float& v1, float& v2, float& v3, float& v4, int& value) const
{
    if (m_nKind != UDF_BLOB_QUALITY_EX)
        return false;
    pointId = m_nPointId;
    v1 = m_fValues[0];
    v2 = m_fValues[1];
    v3 = m_fValues[2];
    v4 = m_fValues[3];
    value = m_nValue;
    return true;
}

bool CPointTag::GetKind12(CPointId& pointId, float& v1, float& v2, float& v3) const
{
    // As the record's reader: the values are cleared for a tag of another kind.
    v1 = v2 = v3 = 0.0f;
    if (m_nKind != UDF_BLOB_ACCURACY)
        return false;
    pointId = m_nPointId;
    v1 = m_fValues[0];
    v2 = m_fValues[1];
    v3 = m_fValues[2];
    return true;
}

void CPointTagStore::PushBack(const CPointTag& tag)
{
    if ((m_nCount >> kChunkBits) == m_Chunks.size())
        m_Chunks.push_back(std::make_unique_for_overwrite<CPointTag[]>(kChunk));
    At(m_nCount++) = tag;
}

std::size_t CPointTagStore::LowerBound(CPointId id) const
{
    std::size_t first = 0, count = m_nCount;
    while (count > 0)
    {
        const std::size_t half = count / 2;
        if (At(first + half).m_nPointId < id)
        {
            first += half + 1;
            count -= half + 1;
        }
        else
            count = half;
    }
    return first;
}

const CPointTag* CPointTagStore::Find(CPointId id) const
{
    if (m_bUnsorted)
    {
        // The last one read of the point, as Settle will keep it.
        for (std::size_t i = m_nCount; i-- > 0;)
            if (At(i).m_nPointId == id)
                return &At(i);
        return nullptr;
    }
    const std::size_t i = LowerBound(id);
    return i < m_nCount && At(i).m_nPointId == id ? &At(i) : nullptr;
}

void CPointTagStore::Keep(const CPointTag& tag)
{
    if (m_bUnsorted)
        Settle();
    // A point logged now has the highest id: its tag goes at the end.
    if (m_nCount == 0 || At(m_nCount - 1).m_nPointId < tag.m_nPointId)
    {
        PushBack(tag);
        return;
    }
    const std::size_t i = LowerBound(tag.m_nPointId);
    if (i < m_nCount && At(i).m_nPointId == tag.m_nPointId)
        At(i) = tag;
    else
        Rebuild(&tag); // a point's first tag after a later point's: seldom, and the store is copied
}

bool CPointTagStore::Keep(CPointId id, const CUdfBlobRecord& blob)
{
    CPointTag tag;
    if (!CPointTag::FromBlob(blob, tag))
        return false;
    tag.m_nPointId = id;
    Keep(tag);
    return true;
}

void CPointTagStore::Add(const CPointTag& tag)
{
    if (m_nCount != 0 && !(At(m_nCount - 1).m_nPointId < tag.m_nPointId))
    {
        // The same point again right after its last tag (no other in between): replaced in place.
        if (!m_bUnsorted && At(m_nCount - 1).m_nPointId == tag.m_nPointId)
        {
            At(m_nCount - 1) = tag;
            return;
        }
        m_bUnsorted = true;
    }
    PushBack(tag);
}

void CPointTagStore::Settle()
{
    if (m_bUnsorted)
        Rebuild(nullptr);
}

void CPointTagStore::Rebuild(const CPointTag* inserted)
{
    std::vector<CPointTag> all;
    all.reserve(m_nCount + 1);
    for (std::size_t i = 0; i < m_nCount; ++i)
        all.push_back(At(i));
    if (inserted)
        all.push_back(*inserted);
    // Stable: the tags of one point stay in the order they came, and the last of each is kept.
    std::stable_sort(all.begin(), all.end(),
                     [](const CPointTag& a, const CPointTag& b) { return a.m_nPointId < b.m_nPointId; });
    clear();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (i + 1 == all.size() || all[i + 1].m_nPointId != all[i].m_nPointId)
            PushBack(all[i]);
}

void CPointTagStore::clear()
{
    m_Chunks.clear();
    m_Chunks.shrink_to_fit();
    m_nCount = 0;
    m_bUnsorted = false;
}
