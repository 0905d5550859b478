/*
 * Packs a feature's own fields into a fixed-size body and unpacks them again, in one of three
 * layouts chosen by version. Only id, name, kind, colour and icon symbol go through that body;
 * attribute values, points and the end record are separate objects the feature owns in memory. The
 * version must be set before the fields are read, because it decides where each field lies.
 * Measures are worked out from the point list at each call, and the list's look-up by index builds
 * its table on demand.
 */
#include "project/CUdfFeatureRecord.h"

#include "core/CodePage.h"
#include "geometry/CRect2D.h"
#include "project/FeatureMeasures.h"
#include "project/ProjectServices.h"
#include "project/UdfBytes.h"
#include "project/UdfText.h"

#include <algorithm>
#include <cstring>

using namespace UdfBytes;

namespace
{
// Indexed by version; entry 0 is a filler. Each size is a 4-byte id, the name field and 8 bytes
// for kind, colour and icon: 4 + 22 + 8 = 34, 4 + 42 + 8 = 54, 4 + 512 + 8 = 524.
constexpr std::uint32_t kFeatureRecordSizes[4] = {0, 34, 54, 524};
} // namespace

CUdfFeatureRecord::CUdfFeatureRecord()
{
    m_nType = UDF_RECORD_FEATURE;
    // Also the ceiling for reading: CUdfFile::FinishRecord refuses a stored version above the one
    // a new record starts with.
    m_nVersion = 3;
}

CUdfFeatureRecord::CUdfFeatureRecord(const CUdfFeatureRecord& other)
    : CUdfRecord(other), m_strName(other.m_strName), m_nKind(other.m_nKind), m_crColor(other.m_crColor),
      m_nIconSymbol(other.m_nIconSymbol), m_nDisplayA(other.m_nDisplayA), m_nDisplayB(other.m_nDisplayB),
      m_strLabel(other.m_strLabel), m_nId(other.m_nId)
{
    // The records are cloned, not shared, since each feature's destructor deletes whatever its
    // lists hold.
    POSITION pos = other.m_Attributes.GetHeadPosition();
    while (pos)
        m_Attributes.AddTail(new CUdfAttributeRecord(*other.m_Attributes.GetNext(pos)));
    pos = other.m_Points.GetHeadPosition();
    while (pos)
        m_Points.AddTail(new CUdfPointRecord(*other.m_Points.GetNext(pos)));
    // The copy owns an end record of its own, so that deleting either feature leaves the other's
    // intact.
    if (other.m_pEndRecord)
        m_pEndRecord = new CUdfFeatureEndRecord(*other.m_pEndRecord);
}

CUdfFeatureRecord::~CUdfFeatureRecord()
{
    // In the reverse of the order the records were read (see COrvaFieldDoc::FreeModel).
    delete m_pEndRecord;
    // Each point taken off raises the program-wide change count, so results derived from point
    // lists are seen as stale once a feature with points is gone.
    while (!m_Points.IsEmpty())
        delete m_Points.RemoveTail();
    while (!m_Attributes.IsEmpty())
        delete m_Attributes.RemoveTail();
    UdfText::KeepMemory(m_strName);
}

std::uint32_t CUdfFeatureRecord::GetSize(WORD version) const
{
    const WORD v = version ? version : m_nVersion;
    // An unknown version gives 0, which CUdfFile::BuildRecord takes as a refusal to write.
    return v >= 1 && v <= 3 ? kFeatureRecordSizes[v] : 0;
}

// Needs a buffer as long as the layout of m_nVersion; no length is checked here.
bool CUdfFeatureRecord::ReadFields(const unsigned char* b)
{
    m_nId = CFeatureId(GetU32(b));
    // Offset of the kind field, just past the name: 4 + 22 = 26 in version 1. Colour and icon
    // follow at +2 and +6.
    std::uint32_t kind;
    switch (m_nVersion)
    {
    case 1:
        m_strName = CodePage::ReadAnsiField(b + 4, 22);
        kind = 26;
        break;
    case 2:
        UdfText::ReadUtf16(m_strName, b + 4, 42);
        kind = 46;
        break;
    default:
        UdfText::ReadUtf16(m_strName, b + 4, 512);
        kind = 516;
        break;
    }
    m_nKind = GetU16(b + kind);
    m_crColor = GetU32(b + kind + 2);
    m_nIconSymbol = GetU16(b + kind + 6);
    // The fields are already filled when this fails, so a caller must go by the result;
    // FinishRecord passes the error on to the file.
    if (m_nKind < UDF_KIND_POINT || m_nKind > UDF_KIND_AREA)
    {
        m_nError = UDF_ERROR_BAD_RECORD;
        return false;
    }
    return true;
}

bool CUdfFeatureRecord::Write(CFile& file, DWORD /*flags: the body does not depend on them*/, WORD version)
{
    const WORD v = WriteVersion(version);
    if (v == 0)
        return false;
    // Sized for the largest layout; an older version sends only its first 34 or 54 bytes.
    unsigned char b[524];
    // Keeps leftover stack bytes out of the file wherever a short name does not fill its field.
    std::memset(b, 0, sizeof b);
    PutU32(b, m_nId.Value());
    std::uint32_t kind;
    switch (v)
    {
    case 1:
        CodePage::WriteAnsiField(b + 4, 21, m_strName.Str());
        kind = 26;
        break;
    case 2:
        CodePage::WriteUtf16Field(b + 4, 42, m_strName.Str());
        kind = 46;
        break;
    default:
        CodePage::WriteUtf16Field(b + 4, 512, m_strName.Str());
        kind = 516;
        break;
    }
    PutU16(b + kind, static_cast<std::uint16_t>(m_nKind));
    PutU32(b + kind + 2, m_crColor);
    PutU16(b + kind + 6, m_nIconSymbol);
    return WriteBody(file, b, kFeatureRecordSizes[v]);
}

bool CUdfFeatureRecord::Equals(const CUdfRecord& other) const
{
    // Identity, not content: a renamed feature still matches its stored record, which is how
    // UpdateRecordStatus finds it. The type is compared first because the cast is valid only for a
    // feature.
    return other.m_nType == m_nType && static_cast<const CUdfFeatureRecord&>(other).m_nId == m_nId;
}

WORD CUdfFeatureRecord::GetVersionForLevel(int level) const
{
    // Version 2 is read but not chosen here: it reports level 2, and level 2 maps to version 3.
    return level == 1 ? 1 : 3;
}

bool CUdfFeatureRecord::IsSupportedVersion(WORD version, int& level) const
{
    const WORD v = version ? version : m_nVersion;
    // On refusal, level keeps the caller's value.
    if (v < 1 || v > 3)
        return false;
    level = v == 1 ? 1 : 2;
    return true;
}

// The result still belongs to the feature, so the caller must not delete it.
CUdfAttributeRecord* CUdfFeatureRecord::FindAttribute(const CString& name) const
{
    POSITION pos = m_Attributes.GetHeadPosition();
    while (pos)
    {
        CUdfAttributeRecord* a = m_Attributes.GetNext(pos);
        if (a->m_strName.CompareNoCase(name) == 0)
            return a;
    }
    return nullptr;
}

CString CUdfFeatureRecord::GetKindName() const
{
    switch (m_nKind)
    {
    case UDF_KIND_POINT:
        return ProjectHooks::Text(ProjectText::KindPoint);
    case UDF_KIND_LINE:
        return ProjectHooks::Text(ProjectText::KindLine);
    case UDF_KIND_AREA:
        return ProjectHooks::Text(ProjectText::KindArea);
    default:
        return CString();
    }
}

// The id, attribute values, points and end record stay as they were.
bool CUdfFeatureRecord::CopyHeader(const CUdfFeatureRecord* other)
{
    if (!other)
        return false;
    m_crColor = other->m_crColor;
    m_strName = other->m_strName;
    m_nKind = other->m_nKind;
    m_nIconSymbol = other->m_nIconSymbol;
    m_nDisplayA = other->m_nDisplayA;
    m_nDisplayB = other->m_nDisplayB;
    m_strLabel = other->m_strLabel;
    return true;
}

bool CUdfFeatureRecord::HasSameAttributes(const CUdfFeatureRecord* other) const
{
    if (other == this)
        return true;
    if (!other || other->m_Attributes.GetCount() != m_Attributes.GetCount())
        return false;
    POSITION a = m_Attributes.GetHeadPosition();
    POSITION b = other->m_Attributes.GetHeadPosition();
    while (a && b)
    {
        const CUdfAttributeRecord* x = m_Attributes.GetNext(a);
        const CUdfAttributeRecord* y = other->m_Attributes.GetNext(b);
        // Order and letter case both count here, unlike in FindAttribute; the values themselves
        // are not compared.
        if (x->m_strName.Compare(y->m_strName) != 0 || x->m_nValueKind != y->m_nValueKind)
            return false;
    }
    return true;
}

namespace
{
// The measures of the feature's points, projected to the grid or only their heights.
CFeatureMeasures MeasurePoints(const CUdfPointList& points, bool grid)
{
    // Nothing is cached: every measure walks all the points again.
    CFeatureMeasures measures(grid);
    for (POSITION pos = points.GetHeadPosition(); pos;)
        measures.Add(points.GetNext(pos));
    return measures;
}
} // namespace

double CUdfFeatureRecord::GetLength(bool closed) const
{
    return MeasurePoints(m_Points, true).GetLength(closed);
}

double CUdfFeatureRecord::GetArea() const
{
    return MeasurePoints(m_Points, true).GetArea();
}

bool CUdfFeatureRecord::GetExtent(CRect2D& rect) const
{
    rect.SetRectEmpty();
    POSITION pos = m_Points.GetHeadPosition();
    if (!pos)
        return false;
    const CUdfPointRecord* first = m_Points.GetNext(pos);
    // Starting from the first point rather than zero keeps the origin out of the extent:
    // longitudes 10 and 12 give 10 to 12, not 0 to 12.
    double minX = first->m_dLongitude, maxX = minX, minY = first->m_dLatitude, maxY = minY;
    while (pos)
    {
        const CUdfPointRecord* p = m_Points.GetNext(pos);
        minX = std::min(minX, p->m_dLongitude);
        maxX = std::max(maxX, p->m_dLongitude);
        minY = std::min(minY, p->m_dLatitude);
        maxY = std::max(maxY, p->m_dLatitude);
    }
    rect.Set(minX, maxX, minY, maxY);
    return true;
}

double CUdfFeatureRecord::GetVerticalLength(bool closed) const
{
    return MeasurePoints(m_Points, false).GetVerticalLength(closed);
}

double CUdfFeatureRecord::Get3DLength(bool closed) const
{
    return MeasurePoints(m_Points, true).Get3DLength(closed);
}

POSITION CUdfPointList::FindIndex(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    // The size test also catches an index that is out of step with the list.
    if (!m_bIndexed || static_cast<int>(m_Index.size()) != GetCount())
    {
        // Filled aside and moved in afterwards, so an allocation that throws leaves the index and
        // its flag unchanged.
        std::vector<POSITION> positions;
        positions.reserve(static_cast<size_t>(GetCount()));
        for (POSITION pos = GetHeadPosition(); pos; GetNext(pos))
            positions.push_back(pos);
        m_Index = std::move(positions);
        m_bIndexed = true;
    }
    return m_Index[static_cast<size_t>(index)];
}
