/*
 * Keeps the project header and converts it to and from a body of 928 bytes (version 1) or 4086
 * bytes (version 2). Read empties the record, loads the body of m_nVersion in one piece and takes
 * the fields from fixed offsets; Write fills a zeroed buffer at those same offsets. Version 1
 * holds only the first few fields, so the others keep their Reset values after reading it. The
 * offsets stand as plain numbers in both methods and must be changed together.
 */
#include "project/CUdfProjectRecord.h"

#include "core/CodePage.h"
#include "core/Time.h"
#include "project/UdfBytes.h"
#include "project/UdfText.h"

#include <cstring>
#include <vector>

using namespace UdfBytes;

namespace
{
// The last version 1 text ends at 799 + 128 = 927, one byte short of this size.
constexpr std::uint32_t kSizeV1 = 928;
// The last version 2 field ends exactly here: 4070 + 16 = 4086.
constexpr std::uint32_t kSizeV2 = 4086;
} // namespace

CUdfProjectRecord::CUdfProjectRecord()
{
    m_nType = UDF_RECORD_PROJECT;
    m_nVersion = 2;
    // Set here because Reset leaves type, version and level alone.
    m_nLevel = 2;
    Reset();
}

void CUdfProjectRecord::Reset()
{
    m_nFlags = 0;
    // Read replaces this with the stored time; after a failed Read the time of the attempt
    // remains.
    m_tCreated = static_cast<std::uint32_t>(CTime::GetCurrentTime().GetTime());
    m_strUserName.Empty();
    m_strFeatureFile.Empty();
    m_strWaypointFile.Empty();
    m_strZoneFile.Empty();
    m_nHeaderValue = 0;
    m_strBasemapConfig.Empty();
    m_strExtraText1.Empty();
    m_dMapMinX = m_dMapMaxX = m_dMapMinY = m_dMapMaxY = 0.0;
    m_dData1 = m_dData2 = m_dData3 = m_dData4 = 0.0;
    m_tFirst = m_tLast = 0;
    m_strLastPoint.Empty();
    m_nPointCount = m_nFeatureCount = m_nThirdCount = 0;
    m_nValue1 = m_nValue2 = m_nValue3 = m_nValue4 = 0;
    m_strExtraText2.Empty();
    m_strExtraText3.Empty();
    std::memset(m_BlockA, 0, sizeof m_BlockA);
    std::memset(m_BlockB, 0, sizeof m_BlockB);
    m_strGeodeticParams.Empty();
}

// Changes bit 0 only and keeps the other flag bits. The flag reaches the file in version 2 alone,
// since version 1 writes that word as 0.
void CUdfProjectRecord::SetClosedFlag(bool on)
{
    if (on)
        m_nFlags |= 1u;
    else
        m_nFlags &= ~1u;
}

std::uint32_t CUdfProjectRecord::GetSize(WORD version) const
{
    switch (version ? version : m_nVersion)
    {
    case 1:
        return kSizeV1;
    case 2:
        return kSizeV2;
    default:
        return 0;
    }
}

bool CUdfProjectRecord::Read(CFile& file)
{
    // Comes before the version check, so that even a refused or short read leaves no values of an
    // earlier project behind.
    Reset();
    const std::uint32_t size = GetSize(m_nVersion);
    if (size == 0)
    {
        m_nError = UDF_ERROR_VERSION;
        return false;
    }
    // On the stack: a large block taken from the heap here, right after a closed project's model
    // was freed, makes the allocator merge all of that memory first.
    unsigned char b[kSizeV2];
    if (!ReadBody(file, b, size))
    {
        // Replaces the error 2 that ReadBody has set; a short version 1 body keeps that error.
        if (m_nVersion == 2)
            m_nError = UDF_ERROR_APP_HEADER;
        return false;
    }
    m_tCreated = GetU32(b + 4);
    m_nHeaderValue = GetU16(b + 8);
    // Only the first 928 bytes of the buffer are filled in this case, so the branch has to return
    // before the version 2 offsets are touched.
    if (m_nVersion == 1)
    {
        m_strUserName = CodePage::ReadAnsiField(b + 10, 21);
        m_strFeatureFile = CodePage::ReadAnsiField(b + 31, 256);
        m_strWaypointFile = CodePage::ReadAnsiField(b + 287, 256);
        m_strZoneFile = CodePage::ReadAnsiField(b + 543, 256);
        m_strGeodeticParams = CodePage::ReadAnsiField(b + 799, 128);
        // The version 1 body has no level field, so the level follows from the version.
        m_nLevel = 1;
        return true;
    }
    m_nFlags = GetU32(b);
    // Widths are in bytes: 42 bytes hold 21 UTF-16 units, matching the 21 ANSI bytes of version 1.
    // Each text starts where the one before ends, as in 10 + 42 = 52.
    UdfText::ReadUtf16(m_strUserName, b + 10, 42);
    UdfText::ReadUtf16(m_strFeatureFile, b + 52, 512);
    UdfText::ReadUtf16(m_strWaypointFile, b + 564, 512);
    UdfText::ReadUtf16(m_strZoneFile, b + 1076, 512);
    UdfText::ReadUtf16(m_strGeodeticParams, b + 1588, 256);
    UdfText::ReadUtf16(m_strBasemapConfig, b + 1844, 512);
    UdfText::ReadUtf16(m_strExtraText1, b + 2356, 512);
    m_nLevel = GetU32(b + 2868);
    // The order of this table is the order in the file and has to match the array in Write. The
    // last value starts at 2872 + 8 * 7 = 2928 and ends at 2936, where the counts begin.
    double* extents[8] = {&m_dMapMinX, &m_dMapMaxX, &m_dMapMinY, &m_dMapMaxY,
                          &m_dData1,   &m_dData2,   &m_dData3,   &m_dData4};
    for (int i = 0; i < 8; ++i)
        *extents[i] = GetF64(b + 2872 + 8 * i);
    m_nPointCount = GetU32(b + 2936);
    m_nFeatureCount = GetU32(b + 2940);
    m_nThirdCount = GetU32(b + 2944);
    m_tFirst = GetU32(b + 2948);
    m_tLast = GetU32(b + 2952);
    UdfText::ReadUtf16(m_strLastPoint, b + 2956, 42);
    // The fields are packed without padding: 2956 + 42 = 2998 is not a multiple of 4, so a plain
    // struct with natural alignment could not be laid over the body.
    m_nValue1 = GetU32(b + 2998);
    UdfText::ReadUtf16(m_strExtraText2, b + 3002, 512);
    m_nValue2 = GetU32(b + 3514);
    UdfText::ReadUtf16(m_strExtraText3, b + 3518, 512);
    m_nValue3 = GetU32(b + 4030);
    // The two blocks are carried through byte for byte, so rewriting a version 2 header preserves
    // them.
    std::memcpy(m_BlockA, b + 4034, sizeof m_BlockA);
    m_nValue4 = GetU32(b + 4066);
    std::memcpy(m_BlockB, b + 4070, sizeof m_BlockB);
    return true;
}

bool CUdfProjectRecord::Write(CFile& file, DWORD /*flags: the body does not depend on them*/, WORD version)
{
    const WORD v = WriteVersion(version);
    if (v == 0)
        return false;
    // Tests the requested version, not v: a request of 0 keeps the level, while an explicit 1
    // leaves m_nLevel at 1 in memory although m_nVersion stays 2. It must precede the version 2
    // body, which stores the level.
    if (version == 1 || version == 2)
        m_nLevel = version;
    // The zero fill gives a defined value to bytes that no field sets.
    std::vector<unsigned char> body(GetSize(v), 0);
    unsigned char* b = body.data();
    PutU32(b + 4, m_tCreated);
    PutU16(b + 8, m_nHeaderValue);
    if (v == 1)
    {
        // The first word is written as 0; byte 927 stays zero.
        CodePage::WriteAnsiField(b + 10, 21, m_strUserName.Str());
        CodePage::WriteAnsiField(b + 31, 256, m_strFeatureFile.Str());
        CodePage::WriteAnsiField(b + 287, 256, m_strWaypointFile.Str());
        CodePage::WriteAnsiField(b + 543, 256, m_strZoneFile.Str());
        CodePage::WriteAnsiField(b + 799, 128, m_strGeodeticParams.Str());
        return WriteBody(file, b, kSizeV1);
    }
    PutU32(b, m_nFlags);
    CodePage::WriteUtf16Field(b + 10, 42, m_strUserName.Str());
    CodePage::WriteUtf16Field(b + 52, 512, m_strFeatureFile.Str());
    CodePage::WriteUtf16Field(b + 564, 512, m_strWaypointFile.Str());
    CodePage::WriteUtf16Field(b + 1076, 512, m_strZoneFile.Str());
    CodePage::WriteUtf16Field(b + 1588, 256, m_strGeodeticParams.Str());
    CodePage::WriteUtf16Field(b + 1844, 512, m_strBasemapConfig.Str());
    CodePage::WriteUtf16Field(b + 2356, 512, m_strExtraText1.Str());
    PutU32(b + 2868, m_nLevel);
    // Same order as the pointer table in Read; swapping two entries on one side alone would
    // exchange their values on reload.
    const double extents[8] = {m_dMapMinX, m_dMapMaxX, m_dMapMinY, m_dMapMaxY,
                               m_dData1,   m_dData2,   m_dData3,   m_dData4};
    for (int i = 0; i < 8; ++i)
        PutF64(b + 2872 + 8 * i, extents[i]);
    PutU32(b + 2936, m_nPointCount);
    PutU32(b + 2940, m_nFeatureCount);
    PutU32(b + 2944, m_nThirdCount);
    PutU32(b + 2948, m_tFirst);
    PutU32(b + 2952, m_tLast);
    CodePage::WriteUtf16Field(b + 2956, 42, m_strLastPoint.Str());
    PutU32(b + 2998, m_nValue1);
    CodePage::WriteUtf16Field(b + 3002, 512, m_strExtraText2.Str());
    PutU32(b + 3514, m_nValue2);
    CodePage::WriteUtf16Field(b + 3518, 512, m_strExtraText3.Str());
    PutU32(b + 4030, m_nValue3);
    std::memcpy(b + 4034, m_BlockA, sizeof m_BlockA);
    PutU32(b + 4066, m_nValue4);
    std::memcpy(b + 4070, m_BlockB, sizeof m_BlockB);
    // A file error shows only as false here; WriteBody does not set m_nError.
    return WriteBody(file, b, kSizeV2);
}

WORD CUdfProjectRecord::GetVersionForLevel(int level) const
{
    // Every level but 1 maps to version 2, which Write refuses for a header whose own version is
    // 1.
    return level == 1 ? 1 : 2;
}

bool CUdfProjectRecord::IsSupportedVersion(WORD version, int& level) const
{
    const WORD v = version ? version : m_nVersion;
    if (v != 1 && v != 2)
        return false;
    level = v;
    return true;
}
