// The CR5 driver: a binary file of surveyed points (a 38-byte header, then 45-byte records of
// number, northing, easting, elevation and a 16-character note), one point element per record
// with a point number of 0 or more; the table reads "Point Number", "Elevation" and "Note" back
// from the file.
#pragma once

#include "basemap/CBasemapAttrTable.h"
#include "basemap/CBasemapFile.h"

#include "core/CFile.h"

#include <cstdint>
#include <map>

// The layout of the format.
const uint32_t CR5_HEADER_SIZE = 38;
const uint32_t CR5_RECORD_SIZE = 45;

struct CCr5Record
{
    int32_t number = 0;
    double northing = 0.0;
    double easting = 0.0;
    double elevation = 0.0;
    CString note;
    // Decodes 45 stored bytes; the note ends at byte 44 whatever it holds.
    void Decode(const unsigned char* bytes);
};

class CCr5AttrTable : public CBasemapAttrTable
{
public:
    CCr5AttrTable() = default;
    ~CCr5AttrTable() override;

    bool SetUpFields(const CString& name) override;
    bool FormatValue(CString& out, uint32_t record, const CString& fieldName) override;
    bool LoadRecord(uint32_t record) override;
    bool HasTable() override { return true; }
    // Reads the value into out without changing the current record.
    bool ReadLabelValue(CString& out, uint32_t record, const CString& fieldName) override;
    // The values stay as read until another file opens.
    bool GetLabelStamp(uint64_t& stamp) override { return KeptLabelStamp(stamp); }

    bool OpenFile(const CString& path);
    void SetRecordOffset(uint32_t record, uint32_t offset) { m_Offsets[record] = offset; }

    double m_dElevation = 0.0;
    int32_t m_nPointNumber = 0;
    CString m_strNote;

private:
    bool ReadRecord(uint32_t record, CCr5Record& out, bool& known);
    static bool ValueOf(const CCr5Record& record, const CString& fieldName, CString& out);
    void FreeCurrent();

    std::map<uint32_t, uint32_t> m_Offsets;
    CFile m_File;
};

class CCr5BasemapFile : public CBasemapFile
{
public:
    CCr5BasemapFile() = default;
    ~CCr5BasemapFile() override;

    CBasemapElement* ReadNextElement() override;
    bool Open(const CString& path) override;
    bool Close() override;
    CBoundingBox& GetExtents(CBoundingBox& box) override;
    CString GetExtension() override { return L".CR5"; }
    int GetProgress() override;
    CString GetTypeName() override { return L"CR5"; }
    int GetFeatureKind() override { return BM_FEATURES_POINTS; }

private:
    CCr5AttrTable* m_pTable = nullptr; // made by Open, taken over by the layer
    CFile m_File;
    CBoundingBox m_Extents;
    uint32_t m_nNextNumber = 1;
    uint32_t m_nFileLength = 0;
};
