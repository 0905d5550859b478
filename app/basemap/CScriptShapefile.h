// The shapefile reader of the script functions: its own reader of the main file (CShpFile) and the
// index (CShxFile), one record class per shape type (point, polyline, polygon), and the script
// handle that ties them to the dBASE table (CScriptShapefile). Null-shape, point, polyline and
// polygon files; multipoint, Z, M and multipatch files do not open.
//
// Nothing read from the files is trusted beyond what is really there: a record's part and point
// counts must fit its content length and the file, its part starts must ascend within the point
// count, and a record index must name an entry of the index. A record that breaks these rules
// reads as a record that cannot be read.
#pragma once

#include "basemap/CShpPoint.h"

#include "core/CFile.h"
#include "core/CString.h"
#include "geometry/CBoundingBox.h"
#include "shape/CDbf.h"

#include <cstdint>
#include <vector>

class CDC;
class CTransformer;

class CShpPart
{
public:
    virtual ~CShpPart() = default;
    std::vector<CShpPoint> m_Points;
};

class CShpRecord
{
public:
    CShpRecord() = default;
    CShpRecord(const CShpRecord&) = delete;
    CShpRecord& operator=(const CShpRecord&) = delete;
    virtual ~CShpRecord() = default;

    virtual bool Read(CFile& file) = 0;
    virtual int Write(CFile& file, uint32_t recordNumber) = 0;
    virtual void SetNumPoints(uint32_t count) { m_nNumPoints = count; }
    virtual uint32_t GetNumPoints() const { return m_nNumPoints; }
    virtual uint32_t GetNumParts() const = 0;
    virtual bool GetPoints(CShpPointArray& points) const = 0;
    virtual bool GetPart(uint32_t part, CShpPointArray& points) const = 0;
    virtual bool SetPoints(const CShpPointArray& points) = 0;
    virtual bool SetPart(uint32_t part, const CShpPointArray& points) = 0;
    virtual void RecomputeExtents() = 0;
    virtual uint32_t GetRecordSize() const { return 0; }
    virtual void Draw(CDC*, const CTransformer&) {}
    virtual void Reset();

    CBoundingBox m_Box;
    uint32_t m_nNumPoints = 0;
};

class CShpPointRecord : public CShpRecord
{
public:
    bool Read(CFile& file) override;
    int Write(CFile& file, uint32_t recordNumber) override;
    uint32_t GetNumParts() const override { return 1; }
    bool GetPoints(CShpPointArray& points) const override;
    bool GetPart(uint32_t part, CShpPointArray& points) const override;
    bool SetPoints(const CShpPointArray& points) override;
    bool SetPart(uint32_t, const CShpPointArray& points) override { return SetPoints(points); }
    void RecomputeExtents() override;
    uint32_t GetRecordSize() const override { return 28; }
    void Draw(CDC* dc, const CTransformer& transformer) override;

    CShpPoint m_Point;
};

// The polyline and the polygon record: parts of points.
class CShpMultiPartRecord : public CShpRecord
{
public:
    ~CShpMultiPartRecord() override { FreeParts(); }
    bool Read(CFile& file) override;
    int Write(CFile& file, uint32_t recordNumber) override;
    uint32_t GetNumParts() const override { return static_cast<uint32_t>(m_PartStarts.size()); }
    bool GetPoints(CShpPointArray& points) const override;
    bool GetPart(uint32_t part, CShpPointArray& points) const override;
    bool SetPoints(const CShpPointArray& points) override;
    bool SetPart(uint32_t part, const CShpPointArray& points) override;
    void RecomputeExtents() override;
    uint32_t GetRecordSize() const override { return 52 + 4 * GetNumParts() + 16 * m_nNumPoints; }
    void Draw(CDC* dc, const CTransformer& transformer) override;
    void Reset() override;

    std::vector<uint32_t> m_PartStarts;
    std::vector<CShpPart*> m_Parts;

protected:
    virtual int32_t WrittenShapeType() const = 0;
    virtual bool IsPolygon() const = 0;
    void FreeParts();
};

class CShpPolylineRecord : public CShpMultiPartRecord
{
protected:
    int32_t WrittenShapeType() const override { return 3; }
    bool IsPolygon() const override { return false; }
};

class CShpPolygonRecord : public CShpMultiPartRecord
{
protected:
    int32_t WrittenShapeType() const override { return 5; }
    bool IsPolygon() const override { return true; }
};

class CShpFile
{
public:
    CShpFile() = default;
    CShpFile(const CShpFile&) = delete;
    CShpFile& operator=(const CShpFile&) = delete;
    virtual ~CShpFile();

    bool Open(const CString& path, int mode, int32_t shapeType);
    bool Close();
    bool Rewind();
    bool ReadRecordAt(uint32_t offset);
    CBoundingBox& GetExtents(CBoundingBox& box) const
    {
        box = m_Box;
        return box;
    }
    CShpRecord* GetCurrentRecord() const { return m_pCurrentRecord; }
    int32_t GetShapeType() const { return m_nShapeType; }
    bool IsOpen() const { return m_File.m_hFile != CFile::hFileNull; }
    uint32_t GetFileLength() const { return m_nFileLength; }

    CFile m_File;
    int32_t m_nShapeType = -1;
    CBoundingBox m_Box;
    CString m_strPath;
    CShpRecord* m_pCurrentRecord = nullptr;
    uint32_t m_nFileLength = 0;
    int m_nMode = 0;

private:
    bool ReadHeader();
    void ResetState();
};

class CShxFile
{
public:
    CShxFile() = default;
    CShxFile(const CShxFile&) = delete;
    CShxFile& operator=(const CShxFile&) = delete;
    virtual ~CShxFile();

    bool Open(const CString& path, int mode, int32_t shapeType);
    bool Close();
    // The byte offset of record `index` in the main file; false for an index outside the entries.
    bool Lookup(int64_t index, uint32_t& offset);
    void SetExtents(const CBoundingBox& box) { m_Box = box; }
    bool IsOpen() const { return m_File.m_hFile != CFile::hFileNull; }
    // Number of entries of the index (from the file's length).
    uint32_t GetEntryCount() const { return m_nEntries; }

    CFile m_File;
    int32_t m_nShapeType = -1;
    CBoundingBox m_Box;
    CString m_strPath;
    int m_nMode = 0;

private:
    uint32_t m_nEntries = 0;
};

class CScriptShapefile
{
public:
    CScriptShapefile() = default;
    CScriptShapefile(const CScriptShapefile&) = delete;
    CScriptShapefile& operator=(const CScriptShapefile&) = delete;
    virtual ~CScriptShapefile();

    void SetPath(const CString& path);
    bool Open(int mode, CScriptShapefile* templateHandle, bool noTable);
    // False when a header of a set open for writing could not be written, or a new set could not
    // be put in the place of the files of its name (which then stay as they were).
    bool Close();
    bool Rewind();
    // 0 read, 1 the shape record could not be read, -1 any other failure.
    int ReadRecord(int64_t index);
    bool GetAttributes(CStringArray& names);
    bool GetExtents(CBoundingBox& box);
    CBoundingBox GetCurrentExtents() const;

    CShpFile& GetShpFile() { return m_Shp; }
    CDbf& GetDbf() { return m_Dbf; }
    int32_t GetShapeType() const { return m_Shp.GetShapeType(); }
    const CString& GetFileName() const { return m_strTitle; }
    const CString& GetPath() const { return m_strFolder; }
    bool IsOpen() const { return m_bOpen; }

private:
    CShpFile m_Shp;
    CDbf m_Dbf;
    CShxFile m_Shx;
    int m_nMode = 0;
    bool m_bOpen = false;
    CString m_strTitle;
    CString m_strFolder;
    bool m_bNoTable = false;
    bool m_bNoIndex = false;
    // While a new set is being written (mode 1): the name it is written under, beside the set's
    // own files, whose extensions are replaced by each file's.
    CString m_strBeside;

    CString BesideFile(LPCWSTR extension) const;
    // Puts the set written beside in the place of the set's files, as one.
    bool CommitBeside();
    // Removes whatever is left of a set written beside.
    void DiscardBeside();
};
