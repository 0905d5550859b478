// The body of a point record in the current layout (version 2), taken from memory. Inline, so
// that the record reader, which meets points by the hundred thousand, reads them without a call.
#pragma once

#include "project/CUdfPointRecord.h"
#include "project/UdfBytes.h"
#include "project/UdfText.h"

inline void ReadPointBodyV2(CUdfPointRecord& r, const unsigned char* b)
{
    using namespace UdfBytes;
    r.m_nFeatureId = CFeatureId(GetU32(b));
    r.m_nPointId = CPointId(GetU32(b + 4));
    UdfText::ReadUtf16(r.m_strName, b + 8, 42);
    r.m_tTime = GetU32(b + 50);
    r.m_dLatitude = GetF64(b + 54);
    r.m_dLongitude = GetF64(b + 62);
    r.m_dHeight = GetF64(b + 70);
    r.m_dStdDev = GetF64(b + 78);
    r.m_nQuality = GetU16(b + 86);
    r.m_nEpochs = GetU16(b + 88);
    r.m_nOffsetFlag = GetU16(b + 90);
    r.m_dOffsetBearing = GetF64(b + 92);
    r.m_dOffsetDistance = GetF64(b + 100);
}
