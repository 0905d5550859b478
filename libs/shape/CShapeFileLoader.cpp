/*
 * Hands out a shapefile set record by record: OpenFile sets the total and restarts the count that
 * ReadNextFeature advances and GetLoadProgress measures.
 */
#include "shape/CShapeFileLoader.h"

#include "geometry/CStringSet.h"

CShapeFileLoader::CShapeFileLoader() : m_nTotal(0), m_nRecordsRead(0) {}

CShapeFileLoader::~CShapeFileLoader()
{
    m_ShapeFile.Close();
    m_FieldNames.RemoveAll();
}

bool CShapeFileLoader::OpenFile(LPCTSTR lpszPath)
{
    // Open flags 0: the host reads, it never writes.
    if (!m_ShapeFile.Open(lpszPath, 0) || m_ShapeFile.GetFeatureType() > 30)
        return false;
    m_ShapeFile.GetDBFieldNames(m_FieldNames);
    m_nTotal = static_cast<LONG>(m_ShapeFile.GetNumElements());
    m_nRecordsRead = 0;
    return true;
}

bool CShapeFileLoader::ReadNextFeature(bool bWithAttributes, const CStringSet& wanted,
                                       CShapeCoordRecord& record, CStringArray& names, CStringArray& values)
{
    // Emptied before the read, so a failed call leaves no attributes of the previous record.
    names.RemoveAll();
    values.RemoveAll();
    if (!m_ShapeFile.ReadElement(record))
        return false;
    // Counted only after a successful read; the first record makes this 1 and so takes attribute
    // record 0.
    ++m_nRecordsRead;
    CStringArray all;
    if (bWithAttributes && m_ShapeFile.ReadDBRecord(static_cast<DWORD>(m_nRecordsRead - 1), all))
    {
        for (int i = 0; i < all.GetSize() && i < m_FieldNames.GetSize(); ++i)
        {
            if (!wanted.Check(m_FieldNames[i]))
                continue;
            names.Add(m_FieldNames[i]);
            values.Add(all[i]);
        }
    }
    return true;
}

int CShapeFileLoader::GetLoadProgress() const
{
    if (m_nTotal <= 0)
        return 100;
    // Widened before multiplying: from 21,474,837 records on, the product exceeds 32 bits. 2 of 3
    // gives 66.
    return static_cast<int>(static_cast<long long>(m_nRecordsRead) * 100 / m_nTotal);
}
