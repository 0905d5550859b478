// One line of header text (record type 6), found again by its first four characters ("BMC:",
// "ZOM:").
#pragma once

#include "core/CString.h"
#include "project/CUdfRecord.h"

class CUdfTextRecord : public CUdfRecord
{
public:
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
