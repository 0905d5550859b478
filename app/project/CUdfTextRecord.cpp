/*
 * Keeps one text in a fixed-size body whose version picks the encoding: 256 bytes of ANSI for
 * version 1, 512 bytes of UTF-16 for version 2. Write settles the version first, fills a zeroed
 * buffer and passes on as many bytes as GetSize gives for that version.
 */
#include "project/CUdfTextRecord.h"

#include "core/CodePage.h"
#include "project/UdfBytes.h"
#include "project/UdfText.h"

#include <cstring>

CUdfTextRecord::CUdfTextRecord()
{
    m_nType = UDF_RECORD_TEXT;
    m_nVersion = 2;
}

std::uint32_t CUdfTextRecord::GetSize(WORD version) const
{
    // Version 0 stands for the record's own m_nVersion.
    switch (version ? version : m_nVersion)
    {
    case 1:
        return 256;
    case 2:
        return 512;
    default:
        return 0;
    }
}

bool CUdfTextRecord::ReadFields(const unsigned char* b)
{
    if (m_nVersion == 1)
        m_strText = CodePage::ReadAnsiField(b, 256);
    else
        UdfText::ReadUtf16(m_strText, b, 512);
    return true;
}

bool CUdfTextRecord::Write(CFile& file, DWORD /*flags: the body does not depend on them*/, WORD version)
{
    const WORD v = WriteVersion(version);
    if (v == 0)
        return false;
    unsigned char b[512];
    std::memset(b, 0, sizeof b);
    if (v == 1)
        CodePage::WriteAnsiField(b, 256, m_strText.Str());
    else
        CodePage::WriteUtf16Field(b, 512, m_strText.Str());
    return WriteBody(file, b, GetSize(v));
}

bool CUdfTextRecord::Equals(const CUdfRecord& other) const
{
    if (other.m_nType != m_nType)
        return false;
    // The cast relies on the type check above.
    const auto& o = static_cast<const CUdfTextRecord&>(other);
    // "BMC:a" equals "BMC:b", but "BMC" does not equal "BMC:".
    return m_strText.Left(4).Compare(o.m_strText.Left(4)) == 0;
}

WORD CUdfTextRecord::GetVersionForLevel(int level) const
{
    return level == 1 ? 1 : 2;
}

bool CUdfTextRecord::IsSupportedVersion(WORD version, int& level) const
{
    const WORD v = version ? version : m_nVersion;
    if (v != 1 && v != 2)
        return false;
    // The level is the version itself; on failure it is left untouched.
    level = v;
    return true;
}
