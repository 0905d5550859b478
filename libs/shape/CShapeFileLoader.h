// One shapefile set opened for an outside host through the file-filter functions: the set, its
// field names, and how many records the host has read. Loaders live in the registry of
// CShapefileObject; a handle is an index into it.
#pragma once

#include "core/Collections.h"
#include "core/CString.h"
#include "shape/CShapefileObject.h"

class CStringSet;

class CShapeFileLoader
{
public:
    CShapeFileLoader();
    // Closes the set and empties the field names.
    virtual ~CShapeFileLoader();

    // Opens the set for reading only; false when it cannot be opened or is a multipatch set.
    bool OpenFile(LPCTSTR lpszPath);
    // Reads the next record in sequence and, when asked, the attributes of the wanted fields
    // (names and values in field order; none for a deleted attribute record or a set without a
    // table). False at the end of the set or for a record that cannot be read.
    bool ReadNextFeature(bool bWithAttributes, const CStringSet& wanted, CShapeCoordRecord& record,
                         CStringArray& names, CStringArray& values);
    // Records read x 100 / total, rounded down; 100 for a set without records.
    int GetLoadProgress() const;

    CShapefileObject m_ShapeFile;
    LONG m_nTotal;
    CStringArray m_FieldNames;
    LONG m_nRecordsRead;
};
