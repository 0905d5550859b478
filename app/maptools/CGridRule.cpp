/*
 * Brings rule values into range, tells whether a rule can be evaluated, and reads pattern cells
 * with bounds checks, so that a cell beyond a short or absent row counts as off.
 */
#include "maptools/CGridRule.h"

short CGridRule::ClampPercent(int percent)
{
    if (percent < 0)
        return 0;
    if (percent > 100)
        return 100;
    return static_cast<short>(percent);
}

bool CGridRule::IsUsable(CString* reason) const
{
    // The text doubles as the verdict: it stays empty when no check fails, as for TypeAll, which
    // none of them covers.
    CString why;
    if (m_nType == TypeEvery && m_nEvery < 1)
        why.Format(L"every %d", static_cast<int>(m_nEvery));
    else if (m_nType == TypePattern)
    {
        if (m_nPatternWidth < 1 || m_nPatternHeight < 1)
            why.Format(L"pattern of %d x %d cells", static_cast<int>(m_nPatternWidth), static_cast<int>(m_nPatternHeight));
        else if (m_Rows.size() != static_cast<size_t>(m_nPatternHeight))
            why.Format(L"%d pattern rows where %d are needed", static_cast<int>(m_Rows.size()),
                       static_cast<int>(m_nPatternHeight));
        else
            for (const auto& row : m_Rows)
                if (row.size() != static_cast<size_t>(m_nPatternWidth))
                {
                    // A width of 3 and a row of 2 cells fail here; only the first such row is
                    // reported.
                    why.Format(L"a pattern row of %d cells where %d are needed", static_cast<int>(row.size()),
                               static_cast<int>(m_nPatternWidth));
                    break;
                }
    }
    if (why.IsEmpty())
        return true;
    if (reason)
        *reason = why;
    return false;
}

bool CGridRule::PatternCell(int row, int column) const
{
    // Negative indexes must be refused before the casts, which would turn them into huge unsigned
    // values.
    if (row < 0 || column < 0 || static_cast<size_t>(row) >= m_Rows.size())
        return false;
    const auto& r = m_Rows[static_cast<size_t>(row)];
    return static_cast<size_t>(column) < r.size() && r[static_cast<size_t>(column)] != 0;
}
