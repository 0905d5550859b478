// The mark that ends a logged feature (record type 4): the id of the ended feature.
#pragma once

#include "project/CUdfRecord.h"

class CUdfFeatureEndRecord : public CUdfRecord
{
public:
    // Freed by whoever holds it (a feature frees its own values and end record); only features
    // and points are freed by their owner alone (see CUdfRecordDeleter).
    using CUdfRecord::operator delete;

    CUdfFeatureEndRecord();
    CUdfFeatureEndRecord(const CUdfFeatureEndRecord&) = default;
    CUdfFeatureEndRecord& operator=(const CUdfFeatureEndRecord&) = default;

    std::uint32_t GetSize(WORD version = 0) const override;
    bool ReadFields(const unsigned char* body) override;
    // Writes the 4-byte id whatever the version and flags.
    bool Write(CFile& file, DWORD flags, WORD version) override;
    bool Equals(const CUdfRecord& other) const override;
    WORD GetVersionForLevel(int level) const override;
    bool IsSupportedVersion(WORD version, int& level) const override;

    CFeatureId GetFeatureId() const { return m_nFeatureId; }
    void SetFeatureId(CFeatureId id) { m_nFeatureId = id; }

    CFeatureId m_nFeatureId;
};
