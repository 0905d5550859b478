// A shapefile set: the main file (.shp) with the geometry records, the index file (.shx) with one
// entry per record, and the attribute table (.dbf) with one record per geometry record, in the
// same order. Records are read by number or in sequence, rewritten in place when the new content
// fits the room the record has, appended at the end, edited, deleted and restored; Compact
// removes deleted records from all three files.
//
// An edit (a move, an insertion or deletion of points, a split, a merge, a deletion or restoration,
// an attribute rewrite, a record appended with its attributes) is written whole or not at all: the
// set's table is switched to writing before the geometry is touched, every byte the edit overwrites
// or cuts off is kept until the edit and the files' headers are on the disk, and an edit that fails
// on the way (a file error, a full card) puts the three files back as they were before it. A file
// error never passes out of these functions: it makes them return false, and GetLastFileError
// says what it was, with the file's name.
//
// The program embeds these objects and calls their members directly, so the data members keep
// their order; members after them are this implementation's own.
#pragma once

#include "core/CFile.h"
#include "core/CString.h"
#include "core/Collections.h"
#include "core/WinTypes.h"
#include "geometry/CRect2D.h"
#include "shape/CDbf.h"
#include "shape/CShapeCoordRecord.h"
#include "shape/FileReadCache.h"

#include <functional>
#include <map>
#include <vector>

class CShapefileObject
{
public:
    CShapefileObject();
    // Closes the set (writing the header when it was open for writing).
    virtual ~CShapefileObject();
    CShapefileObject(const CShapefileObject&) = delete;
    CShapefileObject& operator=(const CShapefileObject&) = delete;

    // Opens an existing set. The files are opened for reading; with the flags for writing (1) or
    // reading and writing (2) the first write switches them, when both files may be written.
    // The shape type argument is not used.
    virtual bool Open(LPCTSTR lpszPath, UINT nOpenFlags, ShapefileFeatureType type = SHAPE_NULL);
    // Creates an empty set with the template's shape type and those of the template's fields
    // whose flag is true (all when pbFields is null; one flag per field of the template's table).
    virtual bool Create(LPCTSTR lpszPath, CShapefileObject* pTemplate, const bool* pbFields);
    // Creates an empty set of the given type with a table of copies of the given fields.
    virtual bool Create(LPCTSTR lpszPath, ShapefileFeatureType type, CDbfFieldDescriptorEx* const* ppFields,
                        DWORD dwCount);
    virtual void Close();
    virtual bool IsOpen() const;
    virtual bool IsOpenForOutput();

protected:
    virtual bool TryOpenForOutput();

public:
    void SetSaveHeaderOnExit(bool bSave) { m_bSaveHeaderOnExit = bSave; }
    bool SetMeasureReadingMode(bool bOn) { return m_bMeasureReadingMode = bOn; }
    bool Set3DReadingMode(bool bOn) { return m_b3DReadingMode = bOn; }
    bool GetMeasureReadingMode() const { return m_bMeasureReadingMode; }
    bool Get3DReadingMode() const { return m_b3DReadingMode; }

    // Information.
    ShapefileFeatureType GetFeatureType() const { return m_nShapeType; }
    CString GetFeatureTypeString();
    bool GetBoundingBox(CRect2D& rect) const;
    DWORD GetNumElements();
    CString GetFileTitle();
    CString GetFilePath();

    // Records, numbered from 0.
    bool ReadElement(DWORD dwRecord, CShapeCoordRecord& record);
    // Reads the record at the main file's position (after Open: the first record).
    bool ReadElement(CShapeCoordRecord& record);
    // Rewriting and appending one record: a write that fails takes back what it wrote; the
    // headers reach the files with Flush (or Close).
    [[nodiscard]] bool WriteElement(DWORD dwRecord, const CShapeCoordRecord& record);
    [[nodiscard]] bool WriteElement(DWORD dwRecord, const CPoint2D& point);
    [[nodiscard]] bool WriteElement(DWORD dwRecord, const CPolyline& polyline, bool bPolygon);
    [[nodiscard]] bool AppendElement(const CShapeCoordRecord& record);
    [[nodiscard]] bool AppendElement(const CPoint2D& point);
    [[nodiscard]] bool AppendElement(const CPolyline& polyline, bool bPolygon);
    // Appends a record with its attribute record (fields left empty without values) as one edit.
    [[nodiscard]] bool AppendElementWithRecord(const CShapeCoordRecord& record, const CStringArray* values);

    // Attribute table.
    bool HasDatabase() const { return m_Dbf.IsOpen(); }
    // True when the set's dBASE table is there but could not be read (a damaged header): the set
    // then opens without a table, and the caller says so.
    bool IsDatabaseDamaged() const { return m_bDbfDamaged; }
    CDbf& GetDatabase() { return m_Dbf; }
    DWORD GetNumDBFields() const { return m_Dbf.GetNumFields(); }
    DWORD GetNumDBRecords() const { return m_Dbf.GetNumRecords(); }
    bool GetDBFieldNames(CStringArray& names);
    bool ReadDBRecord(DWORD dwRecord, CStringArray& values);
    // Rewrites the attributes of a record: an edit.
    [[nodiscard]] bool WriteDBRecord(DWORD dwRecord, const CStringArray& values);
    [[nodiscard]] bool AppendDBRecord(const CStringArray& values);
    // Write the headers and put the files on the disk; false when that failed.
    [[nodiscard]] bool Flush();
    [[nodiscard]] bool FlushDB();
    // The text of the file error that made the last edit or write fail, with the file's name; empty
    // when the last one that failed was refused without a file error (a point index out of range).
    const CString& GetLastFileError() const { return m_strLastError; }

    // Editing. The point edits keep closed rings closed (CShapeCoordRecord); a split cuts a ring
    // into two closed rings along the chord from its first point to the split point.
    [[nodiscard]] bool MoveElement(DWORD dwRecord, double dx, double dy);
    [[nodiscard]] bool MovePoint(DWORD dwRecord, DWORD dwPoint, double x, double y);
    [[nodiscard]] bool DeletePoint(DWORD dwRecord, DWORD dwPoint);
    [[nodiscard]] bool InsertPoint(DWORD dwRecord, DWORD dwIndex, double x, double y);
    [[nodiscard]] bool SplitElement(DWORD dwRecord, DWORD dwPoint);
    [[nodiscard]] bool MergeElements(DWORD dwFirst, DWORD dwSecond);
    [[nodiscard]] bool DeleteElement(DWORD dwRecord);
    [[nodiscard]] bool MarkAsDeleted(DWORD dwRecord);
    [[nodiscard]] bool Undelete(DWORD dwRecord);
    // Runs several edits of the set as one: should any of them, or the writing of the headers
    // after them, fail, the set is put back as it was before the first.
    [[nodiscard]] bool EditAsOne(const std::function<bool()>& edits);
    bool DoesNeedCompact() const { return m_bNeedsCompaction; }
    // Writes the set anew without its deleted records, beside the old one, and puts the new files
    // in place together. A set whose table is there but not open is not compacted (its records
    // would lose their attributes). goOn, when given, is asked before each record with the records
    // done and their count; false gives the compaction up, the old set as it was.
    [[nodiscard]] bool Compact(const std::function<bool(DWORD done, DWORD count)>& goOn = {});

    // The registry of file-filter loaders: a handle is an index into it.
    static DWORD CreateNewShapeFileLoader();
    static bool DeleteShapeFileLoader(DWORD dwHandle);
    static void* GetShapeFileLoader(DWORD dwHandle);
    static CArray<void*, void*> m_ShapeFileLoaders;

protected:
    bool ReadFileHeader();
    bool WriteFileHeader();
    bool ReadFeatureRecord(CShapeCoordRecord& record);
    bool ReadPointRecord(const BYTE* content, ULONGLONG size, CShapeCoordRecord& record);
    bool ReadMultiPointRecord(const BYTE* content, ULONGLONG size, CShapeCoordRecord& record);
    bool ReadPolylineOrPolygonRecord(const BYTE* content, ULONGLONG size, CShapeCoordRecord& record);
    static void ReadXYRecords(const BYTE* bytes, DWORD dwCount, CShapeCoordRecord& record);
    static bool ReadPartsRecords(const BYTE* bytes, DWORD dwParts, DWORD dwPoints, CShapeCoordRecord& record);
    static bool Read3DData(const BYTE*& bytes, ULONGLONG& left, DWORD dwCount, CShapeCoordRecord& record);
    static bool ReadMeasureData(const BYTE*& bytes, ULONGLONG& left, DWORD dwCount,
                                CShapeCoordRecord& record);
    bool WriteFeatureRecord(DWORD dwRecord, const CShapeCoordRecord& record, bool bRewrite);
    bool WritePointRecord(const CShapeCoordRecord& record);
    bool WriteMultiPointRecord(const CShapeCoordRecord& record);
    bool WritePolylineOrPolygonRecord(const CShapeCoordRecord& record);
    void WriteXYRecords(const CShapeCoordRecord& record);
    void WritePartsRecords(const CShapeCoordRecord& record);
    void Write3DData(const CShapeCoordRecord& record);
    void WriteMeasureData(const CShapeCoordRecord& record);
    DWORD GetRecordLocation(DWORD dwRecord);
    bool WriteRecordLocation(DWORD dwRecord, DWORD dwOffset, DWORD dwContentWords);
    DWORD GetRecordSize(DWORD dwRecord, DWORD& dwOffset);
    bool ReadRecordHeader(ULONGLONG pos, DWORD& dwNumber, ULONGLONG& contentBytes);
    void UpdateExtents(const CShapeCoordRecord& record);
    bool SwitchToWriteMode();
    bool RebuildSHXFile(const CString& strIndexPath);
    bool MarkRecord(DWORD dwRecord, bool bDelete);
    bool DeleteLastRecord();

    CFile m_MainFile;
    CFile m_IndexFile;
    CDbf m_Dbf;
    bool m_bDbfDamaged = false;
    CRect2D m_BoundingBox;
    ShapefileFeatureType m_nShapeType;
    DWORD m_dwOpenFlags;
    bool m_bCompacting;
    bool m_bNeedsCompaction;
    bool m_bMeasureReadingMode;
    bool m_b3DReadingMode;
    bool m_bSaveHeaderOnExit;
    DWORD m_dwLastContentLength;
    bool m_bMayWrite;

private:
    // Runs one edit or write (see the top of this file). With finish, the headers are written and
    // the three files flushed as part of it. Inside another edit it only runs the step: the outer
    // edit finishes or takes back.
    bool RunEdit(bool finish, const std::function<bool()>& step);
    // The bodies of the longer edits.
    bool DeleteElementStep(DWORD dwRecord);
    bool SplitElementStep(DWORD dwRecord, DWORD dwPoint);
    bool MergeElementsStep(DWORD dwFirst, DWORD dwSecond);
    bool FinishEdit();
    void NoteFileError(CFileException* e);
    // Writes into the index file, and cuts the main or index file shorter, keeping the way back.
    void WriteIndex(ULONGLONG pos, const void* data, UINT count);
    void CutFile(CFile& file, CFileReadCache& cache, ULONGLONG length);

    // The outcome of an in-place rewrite: done, refused for lack of room, or failed otherwise.
    enum class Rewrite
    {
        Done,
        NoRoom,
        Failed
    };
    Rewrite RewriteElement(DWORD dwRecord, const CShapeCoordRecord& record);
    // Forms the record (header and content) for number dwRecord in m_Record; false when the set
    // cannot hold it.
    bool BuildRecord(DWORD dwRecord, const CShapeCoordRecord& record);
    // A compaction that a power cut stopped while its files changed places is finished or taken
    // back before the set at the base path ("<folder>\\<name>.") is opened: with the main file in
    // place the set is whole (new or old) and the older files left aside are removed; without it,
    // the older files put aside come back. Files of an unfinished compaction are removed.
    static void FinishInterruptedCompaction(const CString& base);
    // Rewrites record n in place, or when it has grown beyond its room, appends it as a new
    // record with a copy of its attributes and marks the old one deleted.
    bool ReplaceElement(DWORD dwRecord, const CShapeCoordRecord& record);
    bool AppendReplacement(DWORD dwRecord, const CShapeCoordRecord& record);
    // Points dwFrom to dwTo of a record with their parts and values.
    static void SliceRecord(const CShapeCoordRecord& record, DWORD dwFrom, DWORD dwTo,
                            CShapeCoordRecord& slice);
    // Removes the last geometry record from the main and index files only.
    bool TruncateLastShape();
    // Appends the attribute record of a geometry record just appended; when that fails or throws,
    // the geometry record is taken back, so that both stay in step.
    bool AppendAttributesFor(const CStringArray& values);
    // The type that a deleted record had: remembered from its deletion, or judged from its size.
    ShapefileFeatureType RestoredType(DWORD dwRecord, DWORD dwOffset);
    bool ReadRecordAt(ULONGLONG pos, CShapeCoordRecord& record);
    void WriteMain(ULONGLONG pos, const void* data, UINT count);
    void BuildFileHeader(BYTE* header, ULONGLONG fileLength) const;
    bool IsOpenForWriting() const;
    void ShowMessage(LPCTSTR text);
    bool FormFileNames(const CString& strPath);

    CFileReadCache m_MainCache;
    CFileReadCache m_IndexCache;
    ULONGLONG m_ullMainPos = 0;
    bool m_bBoxValid = false;
    CString m_strBase;
    std::map<DWORD, ShapefileFeatureType> m_DeletedTypes;
    std::vector<BYTE> m_Record;
    std::vector<BYTE> m_Content;
    // The way back of the edit that runs; null between edits.
    CFileJournal* m_pJournal = nullptr;
    CString m_strLastError;
};
