/*
 * Keeps a block of bytes with a kind and a size, and packs typed values into it. The setters lay
 * out their values in a local array, which SetData wraps as name area length, name, data length
 * and data; Write puts kind and size before that block. On the way back Read loads the block, and
 * the getters check its kind and reach the data through DataOf, which checks both inner lengths.
 * DataOf and ReadPointValues are given a plain pointer and size, so a point tag can be filled from
 * a block without copying its data.
 */
#include "project/CUdfBlobRecord.h"

#include "core/CFile.h"
#include "core/CodePage.h"
#include "project/UdfBytes.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace UdfBytes;

namespace
{
// Float values stored for ids and integers are converted back with the out-of-range values held
// at the limits, so that a damaged block never makes an undefined conversion.
std::uint32_t FloatToUnsigned(float f)
{
    // Written as a negation so that NaN gives 0 too, along with zero and negative values.
    if (!(f > 0.0f))
        return 0;
    // The largest unsigned value has no exact float; 4294967296 is the first float past the range,
    // hence >=.
    if (f >= 4294967296.0f)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(f);
}

int FloatToInt(float f)
{
    if (std::isnan(f))
        return 0;
    if (f >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    // Strictly below, as -2147483648 is itself a float and converts exactly.
    if (f < -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(f);
}
} // namespace

CUdfBlobRecord::CUdfBlobRecord()
{
    m_nType = UDF_RECORD_BLOB;
    m_nVersion = 2;
}

std::uint32_t CUdfBlobRecord::GetSize(WORD /*version: one layout in every version*/) const
{
    return 8 + m_nDataSize;
}

bool CUdfBlobRecord::Read(CFile& file)
{
    unsigned char b[8];
    if (!ReadBody(file, b, 8))
        return false;
    m_nKind = GetU32(b);
    m_nDataSize = GetU32(b + 4);
    try
    {
        const ULONGLONG position = file.GetPosition();
        m_nDataPos = static_cast<std::uint32_t>(position);
        // With size 0 an earlier block stays in m_Data, but the readers and Write go no further
        // than m_nDataSize, so it counts as empty.
        if (m_nDataSize != 0)
        {
            // The block is allocated at the stored size only when the file really holds it.
            const ULONGLONG length = file.GetLength();
            // The first test keeps the unsigned subtraction from wrapping. At position 108 of a
            // 200-byte file 92 bytes remain, so a stored size of 100 ends in UDF_ERROR_EOF.
            if (position > length || length - position < m_nDataSize)
            {
                m_nError = UDF_ERROR_EOF;
                return false;
            }
            // Read into a local block, so a failure leaves m_Data as it was; kind and size already
            // hold the new header's values.
            std::vector<unsigned char> data(m_nDataSize);
            if (!ReadBody(file, data.data(), m_nDataSize))
                return false;
            m_Data.swap(data);
        }
    }
    catch (CFileException* e)
    {
        // MFC throws file exceptions by pointer, and the handler that ends one must release it
        // with Delete.
        e->Delete();
        m_nError = UDF_ERROR_EOF;
        return false;
    }
    return true;
}

bool CUdfBlobRecord::Write(CFile& file, DWORD /*flags: the body does not depend on them*/,
                           WORD /*version: one layout in every version*/)
{
    // The body follows m_nDataSize, not the length of m_Data: a shorter block is filled up with
    // zeros and a longer one is cut. A size of 40 with 32 bytes held writes 48 bytes, the last 8
    // of them zero.
    std::vector<unsigned char> body(8 + static_cast<size_t>(m_nDataSize), 0);
    PutU32(body.data(), m_nKind);
    PutU32(body.data() + 4, m_nDataSize);
    const size_t stored = std::min<size_t>(m_Data.size(), m_nDataSize);
    if (stored)
        std::memcpy(body.data() + 8, m_Data.data(), stored);
    return WriteBody(file, body.data(), static_cast<std::uint32_t>(body.size()));
}

bool CUdfBlobRecord::Equals(const CUdfRecord& other) const
{
    if (other.m_nType != m_nType)
        return false;
    const auto& o = static_cast<const CUdfBlobRecord&>(other);
    // The contents are not compared: two records are equal when kind, size and block position in
    // the file agree.
    return o.m_nDataSize == m_nDataSize && o.m_nKind == m_nKind && o.m_nDataPos == m_nDataPos;
}

WORD CUdfBlobRecord::GetVersionForLevel(int level) const
{
    return level == 1 ? 1 : 2;
}

bool CUdfBlobRecord::IsSupportedVersion(WORD version, int& level) const
{
    const WORD v = version ? version : m_nVersion;
    if (v != 1 && v != 2)
        return false;
    level = v;
    return true;
}

bool CUdfBlobRecord::SetData(std::uint32_t kind, const CString& name, const void* data, std::uint32_t length)
{
    const std::string utf16 = CodePage::WideToUtf16Le(name.Str());
    // Room for the name and a two-byte terminator, rounded up to a multiple of four: three
    // characters give 6 + 2 = 8, and an empty name gives 4.
    const std::uint32_t nameArea =
        static_cast<std::uint32_t>((utf16.size() + 2 + 3) & ~static_cast<size_t>(3));
    // The 8 is for the two length words. The zero fill supplies the name's terminator and padding,
    // and the data itself when a null pointer comes with a length.
    std::vector<unsigned char> block(static_cast<size_t>(nameArea) + 8 + length, 0);
    PutU32(block.data(), nameArea);
    std::memcpy(block.data() + 4, utf16.data(), utf16.size());
    PutU32(block.data() + 4 + nameArea, length);
    if (length && data)
        std::memcpy(block.data() + 8 + nameArea, data, length);
    // Swapped in after the copying is done, so data may point into the block being replaced.
    m_Data.swap(block);
    m_nKind = kind;
    m_nDataSize = static_cast<std::uint32_t>(m_Data.size());
    return true;
}

bool CUdfBlobRecord::GetData(CString& name, std::vector<unsigned char>& data) const
{
    name.Empty();
    data.clear();
    const size_t size = std::min<size_t>(m_Data.size(), m_nDataSize);
    if (size < 8)
        return false;
    const std::uint32_t nameArea = GetU32(m_Data.data());
    // The size is at least 8 here, so the subtraction cannot wrap, and passing the test leaves
    // room for the second length word after the name.
    if (nameArea > size - 8)
        return false;
    name = CodePage::ReadUtf16Field(m_Data.data() + 4, nameArea);
    const std::uint32_t length = GetU32(m_Data.data() + 4 + nameArea);
    // An empty data part counts as a failure, although SetData can store one. The name has been
    // filled by then.
    if (length == 0 || length > size - 8 - nameArea)
        return false;
    const unsigned char* p = m_Data.data() + 8 + nameArea;
    data.assign(p, p + length);
    return true;
}

const unsigned char* CUdfBlobRecord::DataOf(const unsigned char* block, std::size_t size, std::uint32_t minBytes,
                                            CString* name)
{
    // The checks of GetData, without copying the data: the quality values of every point of a
    // project are read through here when it opens.
    if (size < 8)
        return nullptr;
    const std::uint32_t nameArea = GetU32(block);
    if (nameArea > size - 8)
        return nullptr;
    const std::uint32_t length = GetU32(block + 4 + nameArea);
    // Data longer than minBytes is accepted, and callers ignore the rest. The name is set only
    // after this test, so unlike GetData a failure leaves it alone.
    if (length == 0 || length > size - 8 - nameArea || length < minBytes)
        return nullptr;
    if (name)
        *name = CodePage::ReadUtf16Field(block + 4, nameArea);
    // Points into the caller's block and is good only as long as that block is neither freed nor
    // replaced.
    return block + 8 + nameArea;
}

const unsigned char* CUdfBlobRecord::DataOfKind(std::uint32_t kind, std::uint32_t minBytes, CString* name) const
{
    if (m_nKind != kind)
        return nullptr;
    return DataOf(m_Data.data(), std::min<size_t>(m_Data.size(), m_nDataSize), minBytes, name);
}

bool CUdfBlobRecord::ReadPointValues(std::uint32_t kind, const unsigned char* block, std::size_t size,
                                     CPointId& pointId, float (&values)[4], int& value)
{
    // The number of floats after the point id; for UDF_BLOB_QUALITY_EX the fifth is the whole
    // number.
    std::uint32_t count = 0;
    switch (kind)
    {
    case UDF_BLOB_QUALITY:
        count = 4;
        break;
    case UDF_BLOB_QUALITY_EX:
        count = 5;
        break;
    case UDF_BLOB_ACCURACY:
        count = 3;
        break;
    default:
        return false;
    }
    // One float for the id and four bytes for each value: 20, 24 and 16 bytes for the three kinds,
    // the sizes that SetKind9, SetKind11 and SetKind12 store. On failure no output has been
    // touched.
    const unsigned char* data = DataOf(block, size, 4 + 4 * count, nullptr);
    if (!data)
        return false;
    pointId = CPointId(FloatToUnsigned(GetF32(data)));
    // Slots the kind does not use are set to zero, so UDF_BLOB_ACCURACY gives values[3] = 0.
    for (std::uint32_t i = 0; i < 4; ++i)
        values[i] = i < count && i < 4 ? GetF32(data + 4 + 4 * i) : 0.0f;
    // The fifth float lies after the id and four values, at 4 + 4 * 4 = 20.
    value = count == 5 ? FloatToInt(GetF32(data + 20)) : 0;
    return true;
}

void CUdfBlobRecord::SetKind7(const CString& name, DWORD a, DWORD b, DWORD c, DWORD d)
{
    unsigned char data[16];
    PutU32(data, a);
    PutU32(data + 4, b);
    PutU32(data + 8, c);
    PutU32(data + 12, d);
    SetData(UDF_BLOB_RAW_MARK, name, data, sizeof data);
}

void CUdfBlobRecord::SetKind9(CPointId pointId, float v1, float v2, float v3, float v4)
{
    unsigned char data[20];
    // The id is stored as a float like the values, which is exact for whole numbers up to
    // 16777216; ReadPointValues turns it back.
    PutF32(data, static_cast<float>(pointId.Value()));
    PutF32(data + 4, v1);
    PutF32(data + 8, v2);
    PutF32(data + 12, v3);
    PutF32(data + 16, v4);
    // With an empty name the block is 4 + 4 + 4 + 20 = 32 bytes.
    SetData(UDF_BLOB_QUALITY, CString(), data, sizeof data);
}

void CUdfBlobRecord::SetKind10(const CFeatureChange& change)
{
    unsigned char data[24];
    // Ids are stored here as whole words, not floats, so they come back exactly. The offsets must
    // match those in GetKind10.
    PutU32(data, change.m_nFirstId.Value());
    PutU32(data + 4, change.m_nFirstValue.Value());
    PutU32(data + 8, change.m_nSecondId.Value());
    PutU32(data + 12, change.m_nSecondValue.Value());
    PutU32(data + 16, change.m_nFlags);
    PutU32(data + 20, change.m_nValue);
    SetData(UDF_BLOB_FEATURE_LINK, CString(), data, sizeof data);
}

void CUdfBlobRecord::SetKind11(CPointId pointId, float v1, float v2, float v3, float v4, int value)
{
    unsigned char data[24];
    PutF32(data, static_cast<float>(pointId.Value()));
    PutF32(data + 4, v1);
    PutF32(data + 8, v2);
    PutF32(data + 12, v3);
    PutF32(data + 16, v4);
    PutF32(data + 20, static_cast<float>(value));
    SetData(UDF_BLOB_QUALITY_EX, CString(), data, sizeof data);
}

void CUdfBlobRecord::SetKind12(CPointId pointId, float v1, float v2, float v3)
{
    unsigned char data[16];
    PutF32(data, static_cast<float>(pointId.Value()));
    PutF32(data + 4, v1);
    PutF32(data + 8, v2);
    PutF32(data + 12, v3);
    SetData(UDF_BLOB_ACCURACY, CString(), data, sizeof data);
}

bool CUdfBlobRecord::GetKind7(CString& name, DWORD& a, DWORD& b, DWORD& c, DWORD& d) const
{
    const unsigned char* data = DataOfKind(UDF_BLOB_RAW_MARK, 16, &name);
    if (!data)
        return false;
    a = GetU32(data);
    b = GetU32(data + 4);
    c = GetU32(data + 8);
    d = GetU32(data + 12);
    return true;
}

bool CUdfBlobRecord::GetKind9(CPointId& pointId, float& v1, float& v2, float& v3, float& v4) const
{
    float v[4];
    int unused = 0; // kind 9 has no whole number
    // ReadPointValues accepts three kinds, so the kind is tested first; otherwise a
    // UDF_BLOB_QUALITY_EX block would pass here without its whole number.
    if (m_nKind != UDF_BLOB_QUALITY ||
        !ReadPointValues(m_nKind, m_Data.data(), std::min<size_t>(m_Data.size(), m_nDataSize), pointId, v, unused))
        return false;
    v1 = v[0];
    v2 = v[1];
    v3 = v[2];
    v4 = v[3];
    return true;
}

bool CUdfBlobRecord::GetKind10(CFeatureChange& change) const
{
    const unsigned char* data = DataOfKind(UDF_BLOB_FEATURE_LINK, 24, nullptr);
    if (!data)
        return false;
    change.m_nFirstId = CFeatureId(GetU32(data));
    change.m_nFirstValue = CPointId(GetU32(data + 4));
    change.m_nSecondId = CFeatureId(GetU32(data + 8));
    change.m_nSecondValue = CPointId(GetU32(data + 12));
    change.m_nFlags = GetU32(data + 16);
    change.m_nValue = GetU32(data + 20);
    // Not part of the stored data: it is taken from this record.
    change.m_nPosition = m_nPosition;
    return true;
}

bool CUdfBlobRecord::GetKind11(CPointId& pointId, float& v1, float& v2, float& v3, float& v4,
                               int& value) const
{
    float v[4];
    if (m_nKind != UDF_BLOB_QUALITY_EX ||
        !ReadPointValues(m_nKind, m_Data.data(), std::min<size_t>(m_Data.size(), m_nDataSize), pointId, v, value))
        return false;
    v1 = v[0];
    v2 = v[1];
    v3 = v[2];
    v4 = v[3];
    return true;
}

bool CUdfBlobRecord::GetKind12(CPointId& pointId, float& v1, float& v2, float& v3) const
{
    // Cleared before any check, so a failure gives zeros; pointId then keeps the caller's value.
    v1 = v2 = v3 = 0.0f;
    float v[4];
    int unused = 0; // kind 12 has no whole number
    if (m_nKind != UDF_BLOB_ACCURACY ||
        !ReadPointValues(m_nKind, m_Data.data(), std::min<size_t>(m_Data.size(), m_nDataSize), pointId, v, unused))
        return false;
    v1 = v[0];
    v2 = v[1];
    v3 = v[2];
    return true;
}

bool CUdfBlobRecord::GetKind13(DWORD& a, DWORD& b, CString& name) const
{
    // Two words are the least accepted; a, b and name keep their values when this fails.
    const unsigned char* data = DataOfKind(UDF_BLOB_FEATURE_FLAGS, 8, &name);
    if (!data)
        return false;
    a = GetU32(data);
    b = GetU32(data + 4);
    return true;
}
