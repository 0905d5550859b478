// Decides whether a logged feature is shown, listed, found or exported: by kind, feature name,
// point conditions (name pattern, time range, area) and one attribute-value condition.
#pragma once

#include "core/CString.h"
#include "core/Collections.h"
#include "geometry/CRect2D.h"

#include <cstdint>

class CUdfFeatureRecord;
class CUdfAttributeRecord;

class CFeatureFilter
{
public:
    enum Flags : std::uint32_t
    {
        FILTER_POINTS = 0x01,
        FILTER_LINES = 0x02,
        FILTER_AREAS = 0x04,
        FILTER_NO_CASE = 0x08,
        FILTER_CONTAINS = 0x10,
        FILTER_TIME = 0x20,
        FILTER_AREA = 0x40,
        FILTER_ALL_KINDS = 0x07
    };
    enum ValueMode
    {
        VALUE_RANGE = 1,
        VALUE_TEXT = 2,
        VALUE_NONE = 3
    };

    CFeatureFilter() = default;
    CFeatureFilter(const CFeatureFilter& other) { *this = other; }
    CFeatureFilter& operator=(const CFeatureFilter& other);

    // True when the feature passes (always when the filter is disabled). A filter with no kind
    // flag set accepts all three kinds and keeps them set.
    bool Accepts(const CUdfFeatureRecord& feature);
    bool MatchesText(const CString& text) const;
    bool MatchesNumber(double x) const;
    bool MatchesValue(const CUdfAttributeRecord* value) const;
    bool MatchesAttributeName(const CString& name) const;

    void SetValueText(const CString& text);
    void SetValueRange(double a, double b);
    void SetAttributeName(const CString& name) { m_strAttribute = name; }

    void AddName(const CString& name) { m_Names.AddTail(name); }
    // Empties the list; no list is in force afterwards (every name passes).
    void ClearNames()
    {
        m_Names.RemoveAll();
        m_bNamesInForce = false;
    }
    // Puts the list in force even while it is empty (then no name passes), so that clearing
    // every name of the Display Controls hides every feature.
    void SetNamesInForce(bool inForce) { m_bNamesInForce = inForce; }
    // True when names are restricted: the list has names or was put in force.
    bool HasNameList() const { return m_bNamesInForce || !m_Names.IsEmpty(); }
    // True when no list is in force or the list holds the name exactly (letter case counts).
    bool ContainsName(const CString& name) const;
    CString GetName(int index) const;

    void SetTimeRange(std::uint32_t start, std::uint32_t end)
    {
        m_tStart = start;
        m_tEnd = end;
    }
    void SetEndTime(std::uint32_t end) { m_tEnd = end; }

    CString m_strValue;
    double m_dMin = 0.0;
    double m_dMax = 0.0;
    bool m_bNegate = false;
    int m_nValueMode = VALUE_NONE;
    CStringList m_Names;
    CString m_strPointName;
    CString m_strAttribute;
    std::uint32_t m_tStart = 0;
    std::uint32_t m_tEnd = 0;
    std::uint32_t m_nFlags = FILTER_ALL_KINDS;
    CRect2D m_rcArea;
    bool m_bEnabled = false;
    bool m_bNamesInForce = false;
};
