// A shapefile set: the main file (.shp) with the geometry records, the index file (.shx) with one
// entry per record, and the attribute table (.dbf) with one record per geometry record, in the
// same order. Records are read by number or in sequence, rewritten in place when the new content
// fits the room the record has, appended at the end, edited, deleted and restored; Compact
// removes deleted records from all three files.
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

#include <map>
#include <vector>

class CShapefileObject
{
public:
    CShapefileObject();
    // Closes the set (writing the header when it was open for writing).
    ~CShapefileObject();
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
    bool WriteElement(DWORD dwRecord, const CShapeCoordRecord& record);
    bool WriteElement(DWORD dwRecord, const CPoint2D& point);
    bool WriteElement(DWORD dwRecord, const CPolyline& polyline, bool bPolygon);
    bool AppendElement(const CShapeCoordRecord& record);
    bool AppendElement(const CPoint2D& point);
    bool AppendElement(const CPolyline& polyline, bool bPolygon);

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
    bool WriteDBRecord(DWORD dwRecord, const CStringArray& values);
    bool AppendDBRecord(const CStringArray& values);
    void Flush();
    void FlushDB();

    // Editing. The point edits keep closed rings closed (CShapeCoordRecord); a split cuts a ring
    // into two closed rings along the chord from its first point to the split point.
    bool MoveElement(DWORD dwRecord, double dx, double dy);
    bool MovePoint(DWORD dwRecord, DWORD dwPoint, double x, double y);
    bool DeletePoint(DWORD dwRecord, DWORD dwPoint);
    bool InsertPoint(DWORD dwRecord, DWORD dwIndex, double x, double y);
    bool SplitElement(DWORD dwRecord, DWORD dwPoint);
    bool MergeElements(DWORD dwFirst, DWORD dwSecond);
    bool DeleteElement(DWORD dwRecord);
    bool MarkAsDeleted(DWORD dwRecord);
    bool Undelete(DWORD dwRecord);
    bool DoesNeedCompact() const { return m_bNeedsCompaction; }
    bool Compact();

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
};
