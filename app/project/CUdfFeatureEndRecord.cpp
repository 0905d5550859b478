#include "project/CUdfFeatureEndRecord.h"

#include "project/UdfBytes.h"

using namespace UdfBytes;

CUdfFeatureEndRecord::CUdfFeatureEndRecord()
{
    m_nType = UDF_RECORD_FEATURE_END;
    m_nVersion = 1;
}

std::uint32_t CUdfFeatureEndRecord::GetSize(WORD /*version: one layout in every version*/) const
{
    return 4;
}

bool CUdfFeatureEndRecord::ReadFields(const unsigned char* b)
{
    m_nFeatureId = CFeatureId(GetU32(b));
    return true;
}

bool CUdfFeatureEndRecord::Write(CFile& file, DWORD /*flags: the body does not depend on them*/,
                                 WORD /*version: one layout in every version*/)
{
    unsigned char b[4];
    PutU32(b, m_nFeatureId.Value());
    return WriteBody(file, b, 4);
}

bool CUdfFeatureEndRecord::Equals(const CUdfRecord& other) const
{
    return other.m_nType == m_nType &&
           static_cast<const CUdfFeatureEndRecord&>(other).m_nFeatureId == m_nFeatureId;
}

WORD CUdfFeatureEndRecord::GetVersionForLevel(int /*level: version 1 at every level*/) const
{
    return 1;
}

bool CUdfFeatureEndRecord::IsSupportedVersion(WORD version, int& level) const
{
    const WORD v = version ? version : m_nVersion;
    if (v != 1)
        return false;
    level = 1;
    return true;
}
