/*
 * Supplies the fallback answers of an attribute table and the shared pieces its subclasses build
 * on. The plain defaults report failure, zero or index -1, so a subclass overrides just what it
 * supports. A label read goes from ReadLabelValue to FormatValue, which has LoadRecord fill the
 * current record and then searches it by name, all under one recursive lock.
 */
#include "basemap/CBasemapAttrTable.h"

#include <atomic>

bool CBasemapAttrTable::GetValueString(CString&, uint32_t, int)
{
    return false;
}

bool CBasemapAttrTable::ReadFieldBytes(int, uint32_t, uint32_t, FieldBytesReader, void*)
{
    return false;
}

bool CBasemapAttrTable::FormatValue(CString& out, uint32_t record, const CString& fieldName)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    out.Empty();
    if (fieldName.IsEmpty())
        return false;
    if (!LoadRecord(record))
        return false;
    for (const CBasemapAttrValue* pair : m_CurrentRecord)
        if (pair && pair->m_strName == fieldName)
        {
            out = pair->m_strValue;
            return true;
        }
    return false;
}

bool CBasemapAttrTable::SetValue(uint32_t, const CString&, const CString&)
{
    return false;
}

int CBasemapAttrTable::GetFieldWidth(const CString&)
{
    return 0;
}

int CBasemapAttrTable::GetFieldDecimals(const CString&)
{
    return 0;
}

int CBasemapAttrTable::GetFieldType(const CString&)
{
    return 0;
}

int CBasemapAttrTable::GetFieldIndex(const CString&)
{
    return -1;
}

bool CBasemapAttrTable::GetRecordCount(int32_t&)
{
    return false;
}

bool CBasemapAttrTable::ReadLabelValue(CString& out, uint32_t record, const CString& fieldName)
{
    // FormatValue takes this lock again on the same thread, which works only because the mutex is
    // recursive.
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return FormatValue(out, record, fieldName);
}

uint64_t CBasemapAttrTable::NewLabelStamp()
{
    // Starts at 1 because a stored stamp of 0 means none given; relaxed order is enough, as only
    // uniqueness matters.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

bool CBasemapAttrTable::KeptLabelStamp(uint64_t& stamp)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (m_LabelStamp == 0)
        m_LabelStamp = NewLabelStamp();
    stamp = m_LabelStamp;
    return true;
}

int BasemapFieldTypeFromDbf(int dbfType)
{
    switch (dbfType)
    {
    case 1: // logical
        return BM_FIELD_LOGICAL;
    case 3: // numeric
    case 5: // float
        return BM_FIELD_NUMERIC;
    case 4: // date
        return BM_FIELD_DATE;
    // Codes without a case, 2 for example, count as text.
    default:
        return BM_FIELD_TEXT;
    }
}
