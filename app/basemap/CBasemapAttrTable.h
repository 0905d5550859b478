// The attribute table of a basemap file: field names and types, a current record of name/value
// pairs, loading a record by its number (record n belongs to element n), reading and, for editable
// tables, writing values.
//
// Thread safety: the drawing thread reads label values while the user-interface thread loads
// records. Every table operation that reads or changes the file position or the current record
// takes the table's lock (GetLock), and ReadLabelValue is the one operation the drawing thread
// may call: it reads one value under that lock without touching the current record.
#pragma once

#include "core/CString.h"
#include "core/Collections.h"

#include <cstdint>
#include <mutex>
#include <vector>

class CBasemapAttrValue
{
public:
    CString m_strName;
    CString m_strValue;
};

enum BASEMAP_FIELD_TYPE
{
    BM_FIELD_TEXT = 1,
    BM_FIELD_NUMERIC = 2,
    BM_FIELD_LOGICAL = 3,
    BM_FIELD_DATE = 4
};

class CBasemapAttrTable
{
public:
    CBasemapAttrTable() = default;
    CBasemapAttrTable(const CBasemapAttrTable&) = delete;
    CBasemapAttrTable& operator=(const CBasemapAttrTable&) = delete;
    // The pairs belong to the subclass, which frees them.
    virtual ~CBasemapAttrTable() = default;

    virtual bool SetUpFields(const CString& name) = 0;
    // The text of a field of a record (from 1); false for a record marked deleted.
    virtual bool GetValueString(CString& out, uint32_t record, int fieldIndex);
    // The stored 8-bit bytes of a field of the records first to last (from 1), records marked
    // deleted left out, in one pass under the table's lock (classification reads a whole column
    // so). False when the table cannot read that way: the caller then reads value by value.
    using FieldBytesReader = void (*)(void* context, uint32_t record, const unsigned char* bytes,
                                      unsigned count);
    virtual bool ReadFieldBytes(int fieldIndex, uint32_t first, uint32_t last, FieldBytesReader reader,
                                void* context);
    // Loads the record and copies the value of the first pair of that name (exact comparison).
    virtual bool FormatValue(CString& out, uint32_t record, const CString& fieldName);
    virtual bool LoadRecord(uint32_t record) = 0;
    virtual bool IsEditable() { return false; }
    virtual bool SetValue(uint32_t record, const CString& fieldName, const CString& value);
    virtual int GetFieldWidth(const CString& fieldName);
    virtual int GetFieldDecimals(const CString& fieldName);
    virtual int GetFieldType(const CString& fieldName);
    virtual int GetFieldIndex(const CString& fieldName);
    virtual bool HasTable() { return false; }
    virtual bool GetRecordCount(int32_t& count);

    // The value of a field of a record for a label, safe to call from the drawing thread: taken
    // under the table's lock. The default runs FormatValue under the lock.
    virtual bool ReadLabelValue(CString& out, uint32_t record, const CString& fieldName);
    // A number that changes whenever a label value may have changed (a value written, the fields
    // set up again, another file, another number of records) and that no other table gives: label
    // texts kept under it stay valid while it stays the same. False when the table cannot tell:
    // the labels are then read at every pass.
    virtual bool GetLabelStamp(uint64_t& stamp)
    {
        stamp = 0;
        return false;
    }

    std::recursive_mutex& GetLock() { return m_Lock; }

    std::vector<CBasemapAttrValue*> m_CurrentRecord;
    int32_t m_nCurrentRecord = 0;
    CStringArray m_FieldNames;
    std::vector<int32_t> m_FieldTypes;
    CString m_strPath;

protected:
    // Label stamps from one counter for the process, so that no two tables give the same.
    static uint64_t NewLabelStamp();
    // GetLabelStamp of a table whose values stay as they were read while it lives: one stamp until
    // m_LabelStamp is set to 0 (another file opened, the records indexed again).
    bool KeptLabelStamp(uint64_t& stamp);

    std::recursive_mutex m_Lock;
    uint64_t m_LabelStamp = 0; // 0: none given yet
};

// The table field type of a dBASE field type code of the shape library.
int BasemapFieldTypeFromDbf(int dbfType);
