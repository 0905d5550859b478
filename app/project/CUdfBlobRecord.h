// A named binary block of a given kind (record type 9): GPS quality values of points, raw-data
// logging marks, links between features and blocks written by other programs.
#pragma once

#include "core/CString.h"
#include "project/CFeatureChange.h"
#include "project/CUdfRecord.h"

#include <cstddef>
#include <cstdint>
#include <vector>

enum UDF_BLOB_KIND : std::uint32_t
{
    UDF_BLOB_RAW_MARK = 7,
    UDF_BLOB_QUALITY = 9,
    UDF_BLOB_FEATURE_LINK = 10,
    UDF_BLOB_QUALITY_EX = 11,
    UDF_BLOB_ACCURACY = 12,
    UDF_BLOB_FEATURE_FLAGS = 13
};

class CUdfBlobRecord : public CUdfRecord
{
public:
    // Freed by whoever holds it (a feature frees its own values and end record); only features
    // and points are freed by their owner alone (see CUdfRecordDeleter).
    using CUdfRecord::operator delete;

    CUdfBlobRecord();
    CUdfBlobRecord(const CUdfBlobRecord&) = default;
    CUdfBlobRecord& operator=(const CUdfBlobRecord&) = default;
    // A record read from the file is handed to the model's maps without copying its data block.
    CUdfBlobRecord(CUdfBlobRecord&&) = default;
    CUdfBlobRecord& operator=(CUdfBlobRecord&&) = default;

    // 8 + the data block's size, for any version.
    std::uint32_t GetSize(WORD version = 0) const override;
    bool Read(CFile& file) override;
    // The body size is in the body itself: read through Read only.
    std::uint32_t GetFixedBodySize() const override { return 0; }
    bool Write(CFile& file, DWORD flags, WORD version) override;
    // Same type, size, kind and data position.
    bool Equals(const CUdfRecord& other) const override;
    WORD GetVersionForLevel(int level) const override;
    bool IsSupportedVersion(WORD version, int& level) const override;

    // Builds the block: name area (UTF-16, padded to 4 bytes), then the data.
    bool SetData(std::uint32_t kind, const CString& name, const void* data, std::uint32_t length);
    // The name and a copy of the data; false (no data) when the block holds none or is malformed.
    bool GetData(CString& name, std::vector<unsigned char>& data) const;
    std::uint32_t GetKind() const { return m_nKind; }

    void SetKind7(const CString& name, DWORD a, DWORD b, DWORD c, DWORD d);
    void SetKind9(CPointId pointId, float v1, float v2, float v3, float v4);
    void SetKind10(const CFeatureChange& change);
    void SetKind11(CPointId pointId, float v1, float v2, float v3, float v4, int value);
    void SetKind12(CPointId pointId, float v1, float v2, float v3);

    bool GetKind7(CString& name, DWORD& a, DWORD& b, DWORD& c, DWORD& d) const;
    bool GetKind9(CPointId& pointId, float& v1, float& v2, float& v3, float& v4) const;
    bool GetKind10(CFeatureChange& change) const;
    bool GetKind11(CPointId& pointId, float& v1, float& v2, float& v3, float& v4, int& value) const;
    bool GetKind12(CPointId& pointId, float& v1, float& v2, float& v3) const;
    bool GetKind13(DWORD& a, DWORD& b, CString& name) const;

    // The values of a block of kind 9, 11 or 12 from its data block as stored (size bytes): the
    // point id, four values (kind 12 has three, the fourth is 0) and kind 11's whole number (else
    // 0); false for another kind or a malformed block. GetKind9, GetKind11 and GetKind12 read
    // through it, and the project's read takes points' quality values with it straight from its
    // read buffer.
    static bool ReadPointValues(std::uint32_t kind, const unsigned char* block, std::size_t size,
                                CPointId& pointId, float (&values)[4], int& value);

    std::uint32_t m_nKind = 0;
    std::uint32_t m_nDataSize = 8;
    std::uint32_t m_nDataPos = 0;
    std::vector<unsigned char> m_Data; // the data block; empty when there is none

private:
    // Where the data of a block of the kind asked for begins (at least minBytes of it), with its
    // name when asked; null when the block is of another kind or malformed.
    const unsigned char* DataOfKind(std::uint32_t kind, std::uint32_t minBytes, CString* name) const;
    // The same for a data block as stored, size bytes long.
    static const unsigned char* DataOf(const unsigned char* block, std::size_t size, std::uint32_t minBytes,
                                       CString* name);
};
