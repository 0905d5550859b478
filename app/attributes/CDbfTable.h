// A dBASE table (.dbf) read straight from its file: the header and field descriptors are checked
// against the file when it opens; values, whole records and key searches are read on demand;
// one field of one record can be overwritten. Used by the data links of attributes and the
// Record Info dialog.
#pragma once

#include "basemap/CBasemapAttrTable.h"

#include "core/CFile.h"
#include "core/CString.h"

#include <cstdint>
#include <vector>

// The dBASE field kinds (the shape library's numbering).
enum DBF_FIELD_KIND
{
    DBF_KIND_LOGICAL = 1,
    DBF_KIND_CHARACTER = 2,
    DBF_KIND_NUMERIC = 3,
    DBF_KIND_DATE = 4,
    DBF_KIND_FLOAT = 5,
    DBF_KIND_OTHER = 6
};

class CDbfTableField
{
public:
    // Reads a 32-byte descriptor from the file's position; false when fewer bytes come.
    bool Read(CFile& file);

    CString m_strName;
    int m_nLength = 0;
    int m_nDecimals = 0;
    int m_nOffset = 0;
    int m_nKind = DBF_KIND_OTHER;
};

class CDbfTable : public CBasemapAttrTable
{
public:
    CDbfTable() = default;
    ~CDbfTable() override;

    // Opens the table; false for an empty path, a missing file or a header that does not fit the
    // file (a short header, descriptors beyond the header or the record, a record count past the
    // end of the file is cut to the records present).
    bool Open(const CString& path);
    bool SetUpFields(const CString& path) override { return Open(path); }
    // The value of a field of a record (blanks of the field kept); out is emptied first.
    bool GetValue(CString& out, uint32_t record, const CString& fieldName);
    bool FormatValue(CString& out, uint32_t record, const CString& fieldName) override
    {
        return GetValue(out, record, fieldName);
    }
    // Reads every field of a record into the current-record pairs.
    bool LoadRecord(uint32_t record) override;
    bool IsEditable() override { return m_bWriteAccess; }
    // Writes a value into a field of a record: text is padded with blanks and a longer text is
    // cut at the field length; numbers are right-aligned, and a number wider than its field is
    // refused (false, the field unchanged).
    bool SetValue(uint32_t record, const CString& fieldName, const CString& value) override;
    int GetFieldWidth(const CString& fieldName) override;
    int GetFieldDecimals(const CString& fieldName) override;
    int GetFieldType(const CString& fieldName) override;
    // Searches a field from a start record (1-based; 0 counts as 1) forwards or backwards for the
    // key (trimmed; exact ignoring case, or contained ignoring case when partial); deleted records
    // are passed over. On a match the key becomes the value found (trimmed) and the record number
    // is returned; 0 when nothing matches.
    virtual uint32_t FindRecord(const CString& fieldName, CString& key, bool partial, uint32_t start,
                                bool forwards);

    bool IsOpen() const { return m_File.m_hFile != CFile::hFileNull; }
    uint32_t GetNumRecords() const { return m_nRecords; }
    int GetFieldCount() const { return static_cast<int>(m_Fields.size()); }
    CDbfTableField* GetFieldDescriptor(int index) const;
    CDbfTableField* FindFieldDescriptor(const CString& name) const;
    int FindFieldIndex(const CString& name) const;
    bool ReadField(CString& out, uint32_t record, const CDbfTableField* field);
    // Whether a record carries the deletion mark '*'.
    bool IsDeleted(uint32_t record);
    void Reset();

private:
    void ClearCurrentRecord();
    uint64_t FieldPosition(uint32_t record, const CDbfTableField* field) const;
    static CString ConvertValue(const unsigned char* bytes, int length, int kind);

    CFile m_File;
    uint32_t m_nRecords = 0;
    uint32_t m_nHeaderLength = 0;
    uint32_t m_nRecordLength = 0;
    bool m_bWriteAccess = false;
    std::vector<CDbfTableField*> m_Fields;
};
