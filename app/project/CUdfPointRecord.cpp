/*
 * Moves a logged point between its members and the two packed bodies of the file, 68 bytes in
 * version 1 and 108 in version 2. CUdfRecord::Read loads the whole body and passes it to
 * ReadFields, which picks the layout by m_nVersion, so the version must be set first. Write puts
 * the fields at the same offsets, so a change to one layout belongs in both directions.
 */
#include "project/CUdfPointRecord.h"

#include "core/CodePage.h"
#include "project/ProjectServices.h"
#include "project/UdfBytes.h"
#include "project/UdfPointBody.h"
#include "project/UdfText.h"

#include <algorithm>
#include <cstring>

using namespace UdfBytes;

CUdfPointRecord::~CUdfPointRecord()
{
    UdfText::KeepMemory(m_strName);
}

bool CUdfPointRecord::ReadFields(const unsigned char* b)
{
    // Every version but 1 is read as version 2 here; Read has already refused unknown ones, whose
    // GetSize is 0.
    if (m_nVersion == 1)
    {
        m_nFeatureId = CFeatureId(GetU32(b));
        m_nPointId = CPointId(GetU32(b + 4));
        // The name fills 22 bytes, 8 + 22 = 30, where the time starts.
        m_strName = CodePage::ReadAnsiField(b + 8, 22);
        m_tTime = GetU32(b + 30);
        m_dLatitude = GetF64(b + 34);
        m_dLongitude = GetF64(b + 42);
        m_dHeight = GetF64(b + 50);
        m_dStdDev = GetF64(b + 58);
        const int quality = GetU16(b + 66);
        // Larger codes collapse into UDF_SIGNAL_UNKNOWN, so a stored 65535 reads as unknown.
        m_nQuality = quality >= UDF_SIGNAL_UNKNOWN ? UDF_SIGNAL_UNKNOWN : quality;
        // Version 1 does not store these four; without the zeros a reused record would show the
        // offset of an earlier point.
        m_nEpochs = 0;
        m_nOffsetFlag = 0;
        m_dOffsetBearing = 0.0;
        m_dOffsetDistance = 0.0;
    }
    else
    {
        ReadPointBodyV2(*this, b);
    }
    return true;
}

bool CUdfPointRecord::Write(CFile& file, DWORD /*flags: the body does not depend on them*/, WORD version)
{
    const WORD v = WriteVersion(version);
    // 0 means the version is unknown or newer than the record's own: a version 1 point asked for
    // version 2 is refused before anything is written.
    if (v == 0)
        return false;
    unsigned char b[kBodySizeV2];
    std::memset(b, 0, sizeof b);
    PutU32(b, m_nFeatureId.Value());
    PutU32(b + 4, m_nPointId.Value());
    if (v == 1)
    {
        CodePage::WriteAnsiField(b + 8, 21, m_strName.Str());
        PutU32(b + 30, m_tTime);
        PutF64(b + 34, m_dLatitude);
        PutF64(b + 42, m_dLongitude);
        PutF64(b + 50, m_dHeight);
        PutF64(b + 58, m_dStdDev);
        PutU16(b + 66, static_cast<std::uint16_t>(m_nQuality));
    }
    else
    {
        CodePage::WriteUtf16Field(b + 8, 42, m_strName.Str());
        PutU32(b + 50, m_tTime);
        PutF64(b + 54, m_dLatitude);
        PutF64(b + 62, m_dLongitude);
        PutF64(b + 70, m_dHeight);
        PutF64(b + 78, m_dStdDev);
        PutU16(b + 86, static_cast<std::uint16_t>(m_nQuality));
        // The file keeps the count in 16 bits: a longer averaging is stored as the largest count
        // the field holds, never wrapped to a small one.
        PutU16(b + 88, static_cast<std::uint16_t>(std::clamp(m_nEpochs, 0, kMaxStoredEpochs)));
        PutU16(b + 90, m_nOffsetFlag);
        PutF64(b + 92, m_dOffsetBearing);
        PutF64(b + 100, m_dOffsetDistance);
    }
    return WriteBody(file, b, GetSize(v));
}

bool CUdfPointRecord::Equals(const CUdfRecord& other) const
{
    // This check makes the cast below valid. Only the two ids count after it, so a moved or
    // renamed point still equals its stored copy.
    if (other.m_nType != m_nType)
        return false;
    const auto& o = static_cast<const CUdfPointRecord&>(other);
    return o.m_nFeatureId == m_nFeatureId && o.m_nPointId == m_nPointId;
}

WORD CUdfPointRecord::GetVersionForLevel(int level) const
{
    return level == 1 ? 1 : 2;
}

void CUdfPointRecord::SetOffset(double bearing, double distance)
{
    m_nOffsetFlag = 1;
    m_dOffsetBearing = bearing;
    m_dOffsetDistance = distance;
}

bool CUdfPointRecord::HasPendingOffset() const
{
    constexpr DWORD kAppended = UDF_STATUS_ADDED | UDF_STATUS_ONCE_ADDED;
    // Any mark besides the added ones ends the wait. A status of 0x0100 expands to 0x0108, which
    // leaves bits after the mask, while 0x0202 leaves none.
    return m_nOffsetFlag == 1 && (ExpandStatus(m_nStatus) & ~kAppended) == 0;
}

CString CUdfPointRecord::GetSignalQualityName(int code)
{
    CString text;
    // The hook gets the code before it is limited to the known range, so it can name codes the
    // built-in texts lack.
    if (ProjectHooks::GpsStatusText(code, text))
        return text;
    if (code < 0 || code > UDF_SIGNAL_UNKNOWN)
        code = UDF_SIGNAL_UNKNOWN;
    // Relies on the quality texts standing in ProjectText in code order, without gaps, from
    // QualityFirst on.
    return ProjectHooks::Text(static_cast<ProjectText>(static_cast<int>(ProjectText::QualityFirst) + code));
}

bool IsReceiverQuality(int quality)
{
    switch (quality)
    {
    case 1:  // GPS
    case 2:  // corrected GPS
    case 5:  // RTK code
    case 6:  // RTK fixed
    case 7:  // RTK float
    case 9:  // WAAS
    case 10: // a receiver's code without a name
        return true;
    default:
        return false;
    }
}
