/*
 * Keeps every element's attribute pairs in memory under its element number and derives the field
 * list and the values from them on demand. The lists in the map own the pairs, while the current
 * record holds a second set of pointers to the same objects, so it must be emptied before those
 * pairs are freed. SetUpFields sees only lists stored before it runs. The methods that fill, load
 * or query share one recursive lock.
 */
#include "basemap/CPairListAttrTable.h"

namespace
{
const wchar_t kSubmenu[] = L"SUBMENU";
} // namespace

CPairListAttrTable::~CPairListAttrTable()
{
    // Drops only the borrowed pointers; the loop below frees the pairs through the lists that own
    // them.
    m_CurrentRecord.clear();
    for (auto& entry : m_Records)
        FreeList(entry.second);
    m_Records.clear();
}

void CPairListAttrTable::FreeList(std::vector<CBasemapAttrValue*>& pairs)
{
    for (CBasemapAttrValue* pair : pairs)
        delete pair;
    pairs.clear();
}

void CPairListAttrTable::SetFeatureValues(uint32_t record, std::vector<CBasemapAttrValue*>&& pairs)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    auto found = m_Records.find(record);
    if (found != m_Records.end())
    {
        // If the list being replaced is also the current one, its borrowed pointers would dangle
        // after FreeList, so the current record is unloaded first.
        if (m_nCurrentRecord == static_cast<int32_t>(record))
        {
            m_CurrentRecord.clear();
            m_nCurrentRecord = 0;
        }
        FreeList(found->second);
        found->second = std::move(pairs);
        return;
    }
    m_Records.emplace(record, std::move(pairs));
}

bool CPairListAttrTable::SetUpFields(const CString& /*name: the fields are those of the pairs already read*/)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_FieldNames.RemoveAll();
    m_FieldTypes.clear();
    for (const auto& entry : m_Records)
        for (const CBasemapAttrValue* pair : entry.second)
        {
            CString name = pair->m_strName;
            name.Trim(L" ");
            if (name.CompareNoCase(kSubmenu) == 0)
                continue;
            bool known = false;
            for (int i = 0; i < m_FieldNames.GetSize() && !known; ++i)
                known = m_FieldNames[i] == name;
            // Names differing only in surrounding spaces make one field; the comparison is
            // case-sensitive, so "Depth" and "DEPTH" make two.
            if (!known)
            {
                m_FieldNames.Add(name);
                m_FieldTypes.push_back(BM_FIELD_TEXT);
            }
        }
    return true;
}

bool CPairListAttrTable::LoadRecord(uint32_t record)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_CurrentRecord.clear();
    m_nCurrentRecord = 0;
    auto found = m_Records.find(record);
    if (found == m_Records.end())
        return false;
    m_CurrentRecord = found->second;
    m_nCurrentRecord = static_cast<int32_t>(record);
    return true;
}

bool CPairListAttrTable::FormatValue(CString& out, uint32_t record, const CString& fieldName)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    out.Empty();
    if (fieldName.IsEmpty())
        return false;
    auto found = m_Records.find(record);
    if (found == m_Records.end())
        return false;
    for (const CBasemapAttrValue* pair : found->second)
        if (pair->m_strName == fieldName)
        {
            out = pair->m_strValue;
            return true;
        }
    return false;
}
