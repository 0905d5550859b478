/*
 * Converts one attribute value between its fields and a fixed-size body in one of three versions.
 * The version number indexes both a size table and an offset table, so reading and writing share
 * one path, and only version 3 adds two numbers at the end. ReadFields takes the body apart and
 * then checks the value kind; Write picks a version, fills a local buffer and passes it to
 * WriteBody only once the value texts are known to fit.
 */
#include "project/CUdfAttributeRecord.h"

#include "core/CodePage.h"
#include "project/ProjectServices.h"
#include "project/UdfBytes.h"
#include "project/UdfText.h"

#include <cstring>

using namespace UdfBytes;

namespace
{
// Indexed by version; 0 is no version. Each size is the end of the last field: 116 + 22 = 138, 198
// + 42 = 240, and for version 3 1568 + 128 = 1696 plus two 8-byte numbers = 1712.
constexpr std::uint32_t kSizes[4] = {0, 138, 240, 1712};

// Offsets and field widths (bytes) of one body version.
struct Layout
{
    bool wide;
    std::uint32_t name, nameBytes, kind, text, textBytes, sub, subBytes, value, min, max, decimals, autoSrc,
        autoBytes;
};
// Fields follow one another without gaps, so changing a width moves every later offset and the
// size above. In version 2 the text at 48 takes 82 bytes (40 characters and a terminator), which
// puts the sub-item at 130.
constexpr Layout kLayouts[4] = {
    {},
    {false, 4, 22, 26, 28, 41, 69, 21, 90, 98, 106, 114, 116, 22},
    {true, 4, 42, 46, 48, 82, 130, 42, 172, 180, 188, 196, 198, 42},
    {true, 4, 512, 516, 518, 512, 1030, 512, 1542, 1550, 1558, 1566, 1568, 128},
};

void ReadText(CString& target, const unsigned char* p, std::uint32_t bytes, bool wide)
{
    if (wide)
        UdfText::ReadUtf16(target, p, bytes);
    else
        target = CodePage::ReadAnsiField(p, bytes);
}

// False when the text does not fit the field whole.
bool WriteText(unsigned char* p, std::uint32_t bytes, bool wide, const CString& text)
{
    if (wide)
        return CodePage::WriteUtf16Field(p, bytes, text.Str());
    return CodePage::WriteAnsiField(p, bytes, text.Str());
}
} // namespace

CUdfAttributeRecord::CUdfAttributeRecord()
{
    m_nType = UDF_RECORD_ATTRIBUTE;
    m_nVersion = 3;
}

CUdfAttributeRecord::~CUdfAttributeRecord()
{
    UdfText::KeepMemory(m_strName);
    UdfText::KeepMemory(m_strValue);
}

std::uint32_t CUdfAttributeRecord::GetSize(WORD version) const
{
    // Version 0 asks for the record's own version; an unknown version gives size 0.
    const WORD v = version ? version : m_nVersion;
    return v >= 1 && v <= 3 ? kSizes[v] : 0;
}

bool CUdfAttributeRecord::ReadFields(const unsigned char* b)
{
    // The version must already be 1 to 3, and b must hold that version's full size, as neither is
    // checked here.
    const Layout& l = kLayouts[m_nVersion];
    m_nFeatureId = GetU32(b);
    ReadText(m_strName, b + l.name, l.nameBytes, l.wide);
    m_nValueKind = GetU16(b + l.kind);
    ReadText(m_strValue, b + l.text, l.textBytes, l.wide);
    ReadText(m_strSubValue, b + l.sub, l.subBytes, l.wide);
    m_dValue = GetF64(b + l.value);
    m_dMin = GetF64(b + l.min);
    m_dMax = GetF64(b + l.max);
    m_nDecimals = GetU16(b + l.decimals);
    ReadText(m_strAutoSource, b + l.autoSrc, l.autoBytes, l.wide);
    if (m_nVersion == 3)
    {
        m_dExtraA = GetF64(b + 1696);
        m_dExtraB = GetF64(b + 1704);
    }
    // An unknown kind is an error in version 1 but is read as a number in later ones: kind 0 in a
    // version 2 body becomes UDF_VALUE_NUMBER. The other fields are filled by then in both cases.
    if (m_nValueKind < UDF_VALUE_TEXT || m_nValueKind > UDF_VALUE_OTHER)
    {
        if (m_nVersion == 1)
        {
            m_nError = UDF_ERROR_ATTRIBUTE_TYPE;
            return false;
        }
        m_nValueKind = UDF_VALUE_NUMBER;
    }
    return true;
}

bool CUdfAttributeRecord::Write(CFile& file, DWORD flags, WORD version)
{
    if (m_nVersion >= 2)
        AddStatusFlags(flags);
    // The version written may differ from the record's own. 0 means none can be used and must stop
    // here, before it picks the empty table row.
    const WORD v = WriteVersion(version);
    if (v == 0)
        return false;
    unsigned char b[1712];
    const std::uint32_t size = kSizes[v];
    std::memset(b, 0, size);
    const Layout& l = kLayouts[v];
    PutU32(b, m_nFeatureId);
    // The narrow field is offered one byte less (21 of 22), so its last byte stays the zero set by
    // memset and ends the text.
    WriteText(b + l.name, l.wide ? l.nameBytes : l.nameBytes - 1, l.wide, m_strName);
    PutU16(b + l.kind, static_cast<std::uint16_t>(m_nValueKind));
    // A value is never cut to fit an older layout (40 characters of text, 20 of a submenu value):
    // a record rewritten in place in the version it was stored in refuses a longer value rather
    // than store it short. (The current layout holds more than the form lets anyone type.)
    const bool textFits = WriteText(b + l.text, l.textBytes, l.wide, m_strValue);
    const bool subFits = WriteText(b + l.sub, l.subBytes, l.wide, m_strSubValue);
    // The body is still only in the local buffer, so a refusal puts nothing of it in the file.
    if (v < 3 && !(textFits && subFits))
        return false;
    PutF64(b + l.value, m_dValue);
    PutF64(b + l.min, m_dMin);
    PutF64(b + l.max, m_dMax);
    PutU16(b + l.decimals, m_nDecimals);
    WriteText(b + l.autoSrc, l.wide ? l.autoBytes : l.autoBytes - 1, l.wide, m_strAutoSource);
    if (v == 3)
    {
        PutF64(b + 1696, m_dExtraA);
        PutF64(b + 1704, m_dExtraB);
    }
    return WriteBody(file, b, size);
}

bool CUdfAttributeRecord::Equals(const CUdfRecord& other) const
{
    // The type check makes the cast below valid. Equality means the same feature and attribute
    // name; the values are compared by HasSameValue.
    if (other.m_nType != m_nType)
        return false;
    const auto& o = static_cast<const CUdfAttributeRecord&>(other);
    return o.m_nFeatureId == m_nFeatureId && o.m_strName.Compare(m_strName) == 0;
}

WORD CUdfAttributeRecord::GetVersionForLevel(int level) const
{
    return level == 1 ? 1 : level == 2 ? 2 : 3;
}

bool CUdfAttributeRecord::IsSupportedVersion(WORD version, int& level) const
{
    // As in GetSize, 0 stands for the own version. The level is set only when the result is true.
    const WORD v = version ? version : m_nVersion;
    if (v < 1 || v > 3)
        return false;
    level = v;
    return true;
}

CString CUdfAttributeRecord::GetValueText(bool noGrouping) const
{
    switch (m_nValueKind)
    {
    case UDF_VALUE_TEXT:
        return m_strValue;
    case UDF_VALUE_NUMBER:
        return ProjectHooks::FormatNumber(m_dValue, m_nDecimals, noGrouping);
    case UDF_VALUE_MENU:
        if (m_strSubValue.IsEmpty())
            return m_strValue;
        return m_strValue + L"/" + m_strSubValue;
    case UDF_VALUE_DATE:
        return ProjectHooks::FormatDateValue(m_dValue);
    default:
        return CString();
    }
}

bool CUdfAttributeRecord::HasSameValue(const CUdfAttributeRecord& other) const
{
    // Numbers must match exactly, and a NaN differs even from itself. Kind, limits and decimals
    // take no part.
    return m_strValue.Compare(other.m_strValue) == 0 && m_strSubValue.Compare(other.m_strSubValue) == 0 &&
           m_dValue == other.m_dValue;
}
