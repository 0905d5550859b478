// A dBASE III table (.dbf): the attribute table of a shapefile set and the tables the program
// opens on their own. The table holds one current record, one text value per field; reading a
// record fills the values, writing or appending a record writes them. In the file, values are
// bytes of the ANSI code page (Windows-1252), each exactly its field's width, left-aligned and
// padded with blanks.
//
// Members keep the order the program's code relies on. This file and its descriptor and pair
// companions build with the core alone (the script interpreter compiles its own copy of them).
#pragma once

#include "core/CFile.h"
#include "core/CString.h"
#include "core/Collections.h"
#include "core/WinTypes.h"
#include "shape/CAttributePair.h"
#include "shape/CDbfFieldDescriptorEx.h"
#include "core/FileJournal.h"
#include "shape/FileReadCache.h"

#include <cstdint>
#include <string>

// The attribute filter: one flag per field of a template table, true for the fields taken over.
// (Flags are held as BOOL: the core's CArray<bool, bool> cannot hand out its elements, because
// its storage is the packed std::vector<bool>.)
using CDbfFieldFilter = CArray<BOOL, BOOL>;

// Open mode of a table.
enum ReadWrite : std::int32_t
{
    RW_READ = 0,
    RW_WRITE = 1,
    RW_READWRITE = 2
};

class CDbf
{
public:
    CDbf();
    // Releases everything; does not write the header (call Close first).
    virtual ~CDbf();
    CDbf(const CDbf&) = delete;
    CDbf& operator=(const CDbf&) = delete;

    // Opening and closing. The table's file is the given path with its extension replaced by
    // ".dbf" (or ".dbf" added). RW_WRITE takes its fields from the template table and starts
    // with no records.
    bool Open(LPCTSTR lpszPath, ReadWrite mode, CDbf* pTemplate = nullptr);
    // Creates a new table with copies of the given descriptors (lengths checked per type).
    bool Create(LPCTSTR lpszPath, CDbfFieldDescriptorEx* const* ppFields, DWORD dwCount);
    // Brings the header and the end byte up to date in the writing modes and closes. False when a
    // write of the header or the end failed (the file then keeps the header it had) or closing the
    // file failed; the table is closed either way.
    [[nodiscard]] bool Close();
    // Closes the table and removes its file; false when the file stays.
    [[nodiscard]] bool Delete();
    // Starts sequential reading again at the first record (not in RW_WRITE).
    bool Rewind();
    bool IsOpen() const;

    // The number of records: never more than the file holds.
    DWORD GetNumRecords() const { return m_dwNumRecords; }
    // True when the header of the table read claimed more records than its file holds; the
    // count was cut to the whole records present.
    bool IsRecordCountDamaged() const { return m_bCountDamaged; }
    DWORD GetNumFields() const { return static_cast<DWORD>(m_FieldDescriptors.GetSize()); }
    bool IsRecordDeleted() const { return m_bRecordDeleted; }

    // Fields.
    CDbfFieldDescriptorEx* GetFieldDescriptor(DWORD i)
    {
        return m_FieldDescriptors.GetAt(static_cast<int>(i));
    }
    bool GetFieldName(DWORD i, CString& strName) const;
    bool GetFieldType(DWORD i, DBF_FIELD_TYPE& type) const;
    void GetAttributes(CStringArray& names) const;
    static void StringToDBFFieldType(const CString& strType, DBF_FIELD_TYPE& type);
    static void VerifyFieldLength(LONG nLength, DBF_FIELD_TYPE type, LONG& nResult);

    // Reading. Record numbers count from 0, except in GetAttributeStr (from 1).
    bool ReadRecord();
    bool ReadRecord(DWORD dwRecord);
    bool ReadRecord(DWORD dwRecord, CStringArray& values);
    bool IsValidRecord(DWORD dwRecord);
    void GetRecordFields(CStringArray& values) const;
    bool SetRecordFields(const CStringArray& values);
    bool GetAttributeStr(CString& strValue, DWORD dwRecord, LONG nField);
    // As GetAttributeStr, but a record marked deleted gives false and an empty value: what counts
    // the live records (classification) must not see the deleted ones.
    bool GetLiveAttributeStr(CString& strValue, DWORD dwRecord, LONG nField);
    // Hands the stored 8-bit bytes of one field of the records first to last (from 1) to the
    // reader in one pass, skipping records marked deleted; a value ends at its first zero byte
    // (a logical field is its first byte). No text is made per record: a reader that parses
    // numbers reads a column in about the time the bytes take to come in. False when the field
    // does not exist or a read fails.
    using FieldBytesReader = void (*)(void* context, DWORD record, const BYTE* bytes, UINT count);
    bool ReadFieldBytes(LONG nField, DWORD first, DWORD last, FieldBytesReader reader, void* context);

    // Writing; a table open in RW_READ first switches to RW_READWRITE, and a table whose file
    // cannot be opened for writing stays open for reading. A write that fails (its file error is
    // kept for GetLastFileError) leaves the file as it was before it.
    bool SeekToRecord(DWORD dwRecord);
    [[nodiscard]] bool WriteRecord(DWORD dwRecord, bool bFormat);
    [[nodiscard]] bool WriteRecord(DWORD dwRecord, const CStringArray& values, bool bFormat);
    [[nodiscard]] bool AppendRecord(bool bFormat);
    [[nodiscard]] bool AppendRecord(const CStringArray& values, bool bFormat);
    [[nodiscard]] bool MarkRecordAsDeleted(DWORD dwRecord);
    // Makes a record marked deleted live again (the shapefile set's undelete keeps its
    // attribute record in step with it).
    [[nodiscard]] bool MarkRecordAsLive(DWORD dwRecord);
    [[nodiscard]] bool DeleteLastRecord(DWORD dwCount);
    void CopyRecord(CDbf* pSource);
    // Writes the record count of a table open for editing and puts the file on the disk.
    [[nodiscard]] bool Flush();
    // The switch to writing on its own: false (the table still open for reading) when the file
    // cannot be written.
    [[nodiscard]] bool OpenForWriting() { return IsOpen() && SwitchToWriteMode(); }
    // The text of the file error that made the last write fail, with the file's name; empty when
    // the last write that failed was refused without one (a value that does not fit its field).
    const CString& GetLastFileError() const { return m_strLastError; }

    // Attribute filter: one entry per field of a template table.
    void SetAttributeFilter(const CDbfFieldFilter& filter);
    DWORD FilteredRecordSize();

protected:
    bool OpenRead();
    bool OpenWrite();
    int WriteHeader();
    bool InitFromTemplate(CDbf* pTemplate);
    void SetAttributeFilter(DWORD dwCount);
    void CalcFilteredRecordSize();
    CString CheckFieldFormat(const CString& strValue, const CDbfFieldDescriptorEx& field) const;
    bool WriteRecord(bool bFormat);
    DWORD OffsetToEnd();
    bool SwitchToWriteMode();
    void CleanUp();

    CFile m_File;
    CString m_strPath;
    // A table made by Create is written under a temporary name (m_strPath) and takes this name
    // when it is closed whole: a table it replaces stays as it was until then.
    CString m_strCreatedAt;
    DWORD m_dwFilteredRecordSize;
    DWORD m_dwNumRecords;
    DWORD m_dwHeaderFieldCount;
    DWORD m_dwHeaderLength;
    DWORD m_dwRecordLength;
    bool m_bRecordDeleted;
    bool m_bCountDamaged = false;
    // The language driver byte of the header (the code page of the text; 0 when unstated): read
    // from the file, taken over from a template, written back with every header.
    BYTE m_nLanguageDriver = 0;
    CTypedPtrArray<CPtrArray, CDbfFieldDescriptorEx*> m_FieldDescriptors;
    CStringArray m_FieldNames;
    CDbfFieldFilter m_AttributeFilter;
    CTypedPtrArray<CPtrArray, CAttributePair*> m_CurrentRecord;
    ReadWrite m_nMode;

private:
    friend class CShapefileObject; // its edits journal the table's writes with its own files

    // Runs one write of the table: a file exception becomes a false result with its text kept,
    // and a write that fails takes back what it wrote (unless an edit around it does that).
    template <class Step> bool Guarded(Step step);
    void NoteFileError(CFileException* e);
    // Cuts the file to the length (journalled).
    void CutAt(ULONGLONG length);
    // Closes a table that is open (a failed close drops the file) and forgets its state, before
    // another is opened or created.
    void CloseForReopen();
    // Reads the deletion flag and the fields' values from the record bytes at pos (sequential
    // layout: the fields one after the other); false when no byte is there.
    bool ReadRecordAt(ULONGLONG pos, ULONGLONG* pNext);
    // Positions and moves of the table go through this logical position and the read window.
    void WriteAt(ULONGLONG pos, const void* data, UINT count);
    ULONGLONG FileLength();
    // The first 32 bytes of the header: version, today's date, record count, the given lengths
    // and the language driver.
    void FillMainHeader(BYTE* header, DWORD dwHeaderLength, DWORD dwRecordLength) const;
    // Writes the first 32 bytes of the header only (record count and date), keeping the header
    // and record lengths read from the file.
    void WriteMainHeader(DWORD dwHeaderLength, DWORD dwRecordLength);

    CFileReadCache m_Cache;
    ULONGLONG m_ullPos = 0;
    std::string m_Scratch;
    // Where writes keep what they overwrite while a write or an edit runs; null otherwise.
    CFileJournal* m_pJournal = nullptr;
    CString m_strLastError;
};

// The path rule of tables: the file name's extension replaced by ".dbf", or ".dbf" added.
CString DbfPathFor(const CString& strPath);
