// The project header (record type 3), the first record of every project file: side files,
// geodetic parameters, map extents and a summary of the logged data.
#pragma once

#include "core/CString.h"
#include "project/CUdfRecord.h"

class CUdfProjectRecord : public CUdfRecord
{
public:
    // Freed by whoever holds it (a feature frees its own values and end record); only features
    // and points are freed by their owner alone (see CUdfRecordDeleter).
    using CUdfRecord::operator delete;

    CUdfProjectRecord();
    CUdfProjectRecord(const CUdfProjectRecord&) = default;
    CUdfProjectRecord& operator=(const CUdfProjectRecord&) = default;

    std::uint32_t GetSize(WORD version = 0) const override;
    // Resets the record, then reads the body of m_nVersion.
    bool Read(CFile& file) override;
    // Read through Read only: it resets the fields first and reports a short body of version 2 as
    // a damaged application header.
    std::uint32_t GetFixedBodySize() const override { return 0; }
    // An explicit version 1 or 2 also becomes the level.
    bool Write(CFile& file, DWORD flags, WORD version) override;
    WORD GetVersionForLevel(int level) const override;
    bool IsSupportedVersion(WORD version, int& level) const override;

    // Empties every field, sets the created time to now; the level stays.
    void Reset();
    void SetClosedFlag(bool on);

    DWORD m_nFlags = 0;
    std::uint32_t m_tCreated = 0;
    CString m_strUserName;
    CString m_strFeatureFile;
    CString m_strWaypointFile;
    CString m_strZoneFile;
    WORD m_nHeaderValue = 0;
    CString m_strBasemapConfig;
    CString m_strExtraText1;
    std::uint32_t m_nLevel = 2;
    double m_dMapMinX = 0.0, m_dMapMaxX = 0.0, m_dMapMinY = 0.0, m_dMapMaxY = 0.0;
    double m_dData1 = 0.0, m_dData2 = 0.0, m_dData3 = 0.0, m_dData4 = 0.0;
    std::uint32_t m_tFirst = 0, m_tLast = 0;
    CString m_strLastPoint;
    std::uint32_t m_nPointCount = 0, m_nFeatureCount = 0, m_nThirdCount = 0;
    std::uint32_t m_nValue1 = 0, m_nValue2 = 0, m_nValue3 = 0, m_nValue4 = 0;
    CString m_strExtraText2;
    CString m_strExtraText3;
    unsigned char m_BlockA[32] = {};
    unsigned char m_BlockB[16] = {};
    CString m_strGeodeticParams;
};
