// One line of header text (record type 6), found again by its first four characters ("BMC:",
// "ZOM:").
#pragma once

#include "core/CString.h"
#include "project/CUdfRecord.h"

class CUdfTextRecord : public CUdfRecord
{
public:
    // Freed by whoever holds it (a feature frees its own values and end record); only features
    // and points are freed by their owner alone (see CUdfRecordDeleter).
    using CUdfRecord::operator delete;

    CUdfTextRecord();
    CUdfTextRecord(const CUdfTextRecord&) = default;
    CUdfTextRecord& operator=(const CUdfTextRecord&) = default;

    std::uint32_t GetSize(WORD version = 0) const override;
    bool ReadFields(const unsigned char* body) override;
    bool Write(CFile& file, DWORD flags, WORD version) override;
    // Same type and the same first four characters (exact).
    bool Equals(const CUdfRecord& other) const override;
    WORD GetVersionForLevel(int level) const override;
    bool IsSupportedVersion(WORD version, int& level) const override;

    CString m_strText;
};
