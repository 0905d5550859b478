/*
 * Tests one logged feature against the filter's conditions and copies filter settings. Accepts is
 * the entry point: kind, name, point and attribute conditions run in that order, and the first one
 * that fails rejects the feature. For the attribute condition it hands values to MatchesValue,
 * which picks MatchesText or MatchesNumber by the kind of the value. The value mode decides which
 * of those two can succeed. A disabled filter lets everything through Accepts and the value tests.
 */
#include "project/CFeatureFilter.h"

#include "project/CUdfFeatureRecord.h"

namespace
{
CString Upper(const CString& s)
{
    CString u(s);
    u.MakeUpper();
    return u;
}
} // namespace

// The copy constructor also runs through here, so a new member must be added to this list or
// copies will keep its default. The self check matters because m_Names is emptied before it is
// refilled from the source.
CFeatureFilter& CFeatureFilter::operator=(const CFeatureFilter& other)
{
    if (this == &other)
        return *this;
    m_strValue = other.m_strValue;
    m_dMin = other.m_dMin;
    m_dMax = other.m_dMax;
    m_bNegate = other.m_bNegate;
    m_nValueMode = other.m_nValueMode;
    m_Names.RemoveAll();
    POSITION pos = other.m_Names.GetHeadPosition();
    while (pos)
        m_Names.AddTail(other.m_Names.GetNext(pos));
    m_strPointName = other.m_strPointName;
    m_strAttribute = other.m_strAttribute;
    m_tStart = other.m_tStart;
    m_tEnd = other.m_tEnd;
    m_nFlags = other.m_nFlags;
    m_rcArea = other.m_rcArea;
    m_bEnabled = other.m_bEnabled;
    m_bNamesInForce = other.m_bNamesInForce;
    return *this;
}

void CFeatureFilter::SetValueText(const CString& text)
{
    m_nValueMode = VALUE_TEXT;
    m_strValue = text;
}

// The bounds may come in either order: 9 and 2 are stored as minimum 2 and maximum 9.
void CFeatureFilter::SetValueRange(double a, double b)
{
    m_nValueMode = VALUE_RANGE;
    m_dMin = a < b ? a : b;
    m_dMax = a < b ? b : a;
}

bool CFeatureFilter::ContainsName(const CString& name) const
{
    if (!HasNameList())
        return true;
    POSITION pos = m_Names.GetHeadPosition();
    while (pos)
        if (m_Names.GetNext(pos).Compare(name) == 0)
            return true;
    return false;
}

// A negative index or one past the end gives an empty string.
CString CFeatureFilter::GetName(int index) const
{
    POSITION pos = index >= 0 ? m_Names.FindIndex(index) : nullptr;
    return pos ? m_Names.GetAt(pos) : CString();
}

bool CFeatureFilter::Accepts(const CUdfFeatureRecord& feature)
{
    if (!m_bEnabled)
        return true;
    const bool noCase = (m_nFlags & FILTER_NO_CASE) != 0;
    const bool contains = (m_nFlags & FILTER_CONTAINS) != 0;
    const CString pointName = noCase ? Upper(m_strPointName) : m_strPointName;
    const CString attribute = noCase ? Upper(m_strAttribute) : m_strAttribute;
    // With no kind bit set, the switch below would reject kinds 1 to 3, so all three bits are
    // switched on and stay on: 0x08 becomes 0x0F. This write is why the method is not const.
    if (!(m_nFlags & FILTER_ALL_KINDS))
        m_nFlags |= FILTER_ALL_KINDS;

    switch (feature.m_nKind)
    {
    case 1:
        if (!(m_nFlags & FILTER_POINTS))
            return false;
        break;
    case 2:
        if (!(m_nFlags & FILTER_LINES))
            return false;
        break;
    case 3:
        if (!(m_nFlags & FILTER_AREAS))
            return false;
        break;
    default:
        break;
    }

    if (!ContainsName(feature.m_strName))
        return false;

    // One single point has to meet the name, time and area conditions together; two points that
    // each meet one do not count. A feature without points is not rejected here.
    if (!pointName.IsEmpty() || (m_nFlags & (FILTER_TIME | FILTER_AREA)))
    {
        bool any = false;
        bool matched = false;
        POSITION pos = feature.m_Points.GetHeadPosition();
        while (pos && !matched)
        {
            const CUdfPointRecord* p = feature.m_Points.GetNext(pos);
            any = true;
            if (!pointName.IsEmpty())
            {
                const CString name = noCase ? Upper(p->m_strName) : p->m_strName;
                if (contains ? name.Find(pointName) < 0 : name.Compare(pointName) != 0)
                    continue;
            }
            // Both ends of the time range are included.
            if ((m_nFlags & FILTER_TIME) && (p->m_tTime < m_tStart || p->m_tTime > m_tEnd))
                continue;
            if ((m_nFlags & FILTER_AREA) && !m_rcArea.PtInRect(p->m_dLongitude, p->m_dLatitude))
                continue;
            matched = true;
        }
        if (any && !matched)
            return false;
    }

    // An empty attribute name lets any value satisfy the condition. Otherwise only values of that
    // name are tried, and a feature that has values but none of that name is rejected. The name
    // must match in full, even with FILTER_CONTAINS.
    if (m_nValueMode != VALUE_NONE)
    {
        bool any = false;
        bool matched = false;
        POSITION pos = feature.m_Attributes.GetHeadPosition();
        while (pos && !matched)
        {
            const CUdfAttributeRecord* v = feature.m_Attributes.GetNext(pos);
            any = true;
            if (!attribute.IsEmpty())
            {
                const CString name = noCase ? Upper(v->m_strName) : v->m_strName;
                if (name.Compare(attribute) != 0)
                    continue;
            }
            matched = MatchesValue(v);
        }
        if (any && !matched)
            return false;
    }
    return true;
}

bool CFeatureFilter::MatchesValue(const CUdfAttributeRecord* value) const
{
    if (!m_bEnabled || m_nValueMode == VALUE_NONE)
        return true;
    if (!value)
        return false;
    switch (value->m_nValueKind)
    {
    case UDF_VALUE_TEXT:
    case UDF_VALUE_DATE:
        return MatchesText(value->GetValueText(true));
    case UDF_VALUE_NUMBER:
        return MatchesNumber(value->m_dValue);
    case UDF_VALUE_MENU:
        // A menu value passes when either its item or its sub-item matches.
        return MatchesText(value->m_strValue) || MatchesText(value->m_strSubValue);
    default:
        return false;
    }
}

bool CFeatureFilter::MatchesText(const CString& text) const
{
    if (!m_bEnabled || m_nValueMode == VALUE_NONE)
        return true;
    if (m_nValueMode != VALUE_TEXT)
        return false;
    if (text.IsEmpty() && m_strValue.IsEmpty())
        return true;
    const bool noCase = (m_nFlags & FILTER_NO_CASE) != 0;
    const CString a = noCase ? Upper(text) : text;
    const CString b = noCase ? Upper(m_strValue) : m_strValue;
    const bool match = (m_nFlags & FILTER_CONTAINS) ? a.Find(b) >= 0 : a.Compare(b) == 0;
    return match != m_bNegate;
}

bool CFeatureFilter::MatchesNumber(double x) const
{
    if (!m_bEnabled || m_nValueMode == VALUE_NONE)
        return true;
    // The mode check comes before the negation, so a number fails in text mode whether or not the
    // filter is negated. With the range 2 to 9, the value 9 passes, and fails once negated.
    if (m_nValueMode != VALUE_RANGE)
        return false;
    const bool match = m_dMin <= x && x <= m_dMax;
    return match != m_bNegate;
}

bool CFeatureFilter::MatchesAttributeName(const CString& name) const
{
    if (m_strAttribute.IsEmpty())
        return true;
    if (m_nFlags & FILTER_NO_CASE)
        return Upper(name).Compare(Upper(m_strAttribute)) == 0;
    return name.Compare(m_strAttribute) == 0;
}
