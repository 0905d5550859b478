#include "project/CPointTagStore.h"

#include <algorithm>
#include <iterator>

bool CPointTag::FromBlob(const CUdfBlobRecord& blob, CPointTag& tag)
{
    CPointTag t;
    t.m_nKind = blob.GetKind();
    bool ok = false;
    switch (t.m_nKind)
    {
    case UDF_BLOB_QUALITY:
        ok = blob.GetKind9(t.m_nPointId, t.m_fValues[0], t.m_fValues[1], t.m_fValues[2], t.m_fValues[3]);
        break;
    case UDF_BLOB_QUALITY_EX:
        ok = blob.GetKind11(t.m_nPointId, t.m_fValues[0], t.m_fValues[1], t.m_fValues[2], t.m_fValues[3],
                            t.m_nValue);
        break;
    case UDF_BLOB_ACCURACY:
        ok = blob.GetKind12(t.m_nPointId, t.m_fValues[0], t.m_fValues[1], t.m_fValues[2]);
        break;
    default:
        break;
    }
    if (ok)
        tag = t;
    return ok;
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

namespace
{
bool ById(const CPointTag& a, const CPointTag& b)
{
    return a.m_nPointId < b.m_nPointId;
}
} // namespace

const CPointTag* CPointTagStore::Find(CPointId id) const
{
    if (m_bUnsorted)
    {
        // The last one read of the point, as Settle will keep it.
        for (auto it = m_Tags.rbegin(); it != m_Tags.rend(); ++it)
            if (it->m_nPointId == id)
                return &*it;
        return nullptr;
    }
    CPointTag key;
    key.m_nPointId = id;
    const auto it = std::lower_bound(m_Tags.begin(), m_Tags.end(), key, ById);
    return it != m_Tags.end() && it->m_nPointId == id ? &*it : nullptr;
}

void CPointTagStore::Keep(const CPointTag& tag)
{
    if (m_bUnsorted)
        Settle();
    // A point logged now has the highest id: its tag goes at the end.
    if (m_Tags.empty() || m_Tags.back().m_nPointId < tag.m_nPointId)
    {
        m_Tags.push_back(tag);
        return;
    }
    const auto it = std::lower_bound(m_Tags.begin(), m_Tags.end(), tag, ById);
    if (it != m_Tags.end() && it->m_nPointId == tag.m_nPointId)
        *it = tag;
    else
        m_Tags.insert(it, tag);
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
    if (!m_Tags.empty() && !(m_Tags.back().m_nPointId < tag.m_nPointId))
    {
        // The same point again right after its last tag (no other in between): replaced in place.
        if (!m_bUnsorted && m_Tags.back().m_nPointId == tag.m_nPointId)
        {
            m_Tags.back() = tag;
            return;
        }
        m_bUnsorted = true;
    }
    m_Tags.push_back(tag);
}

void CPointTagStore::Settle()
{
    if (!m_bUnsorted)
        return;
    m_bUnsorted = false;
    // Stable: the tags of one point stay in the order read, and the last of each run is kept.
    std::stable_sort(m_Tags.begin(), m_Tags.end(), ById);
    auto out = m_Tags.begin();
    for (auto it = m_Tags.begin(); it != m_Tags.end(); ++it)
    {
        const auto next = std::next(it);
        if (next != m_Tags.end() && next->m_nPointId == it->m_nPointId)
            continue;
        *out++ = *it;
    }
    m_Tags.erase(out, m_Tags.end());
    m_Tags.shrink_to_fit();
}

void CPointTagStore::clear()
{
    // A project's tags go with it: clear alone would keep the deque's blocks.
    std::deque<CPointTag>().swap(m_Tags);
    m_bUnsorted = false;
}
