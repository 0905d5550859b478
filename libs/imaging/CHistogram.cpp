/*
 * Counts integer values in bins of equal width and derives the lowest, highest and most frequent
 * value from the counts. SetRange has to run first, because it creates the bins; until then no
 * value can be counted. Update and GetItem find their bin through the same index calculation, so
 * they agree on which values are refused. The statistics come from one pass over the bins, which
 * the getters start themselves when no result is held.
 */
#include "imaging/CHistogram.h"

#include <algorithm>

void CHistogram::SetRange(int a, int b, int width)
{
    m_nRangeMin = std::min(a, b);
    m_nRangeMax = std::max(a, b);
    m_nBinWidth = width;
    // 64-bit so that a full int range does not overflow; a width below 1 leaves no bins.
    const long long bins = width > 0 ? (static_cast<long long>(m_nRangeMax) - m_nRangeMin) / width + 1 : 0;
    // At most 16777216 bins are allocated; ValueToIndex refuses values that would fall beyond the
    // last one.
    m_nNumValues = static_cast<int>(std::min<long long>(bins, 1 << 24));
    m_Counts.assign(static_cast<size_t>(m_nNumValues), 0u);
    m_nNumItems = 0;
    m_bValid = false;
}

int CHistogram::ValueToIndex(int value) const
{
    if (m_nBinWidth <= 0 || m_nNumValues <= 0 || value < m_nRangeMin || value > m_nRangeMax)
        return -1;
    // With a minimum of 0 and a width of 10, value 57 goes to bin 5.
    const long long i = (static_cast<long long>(value) - m_nRangeMin) / m_nBinWidth;
    return i < m_nNumValues ? static_cast<int>(i) : -1;
}

bool CHistogram::Update(int value)
{
    const int i = ValueToIndex(value);
    if (i < 0)
        return false;
    ++m_Counts[static_cast<size_t>(i)];
    m_bValid = true;
    ++m_nNumItems;
    return true;
}

bool CHistogram::GetItem(int value, unsigned& count) const
{
    const int i = ValueToIndex(value);
    if (i < 0)
        return false;
    count = m_Counts[static_cast<size_t>(i)];
    return true;
}

bool CHistogram::ComputeStatistics()
{
    m_bStatistics = false;
    int first = -1, last = -1, fullest = -1;
    std::uint32_t best = 0;
    for (int i = 0; i < m_nNumValues; ++i)
    {
        const std::uint32_t c = m_Counts[static_cast<size_t>(i)];
        if (c == 0)
            continue;
        if (first < 0)
            first = i;
        last = i;
        if (c > best)
            best = c, fullest = i;
    }
    if (first < 0)
        return false;
    m_nMaxCount = static_cast<int>(best);
    // An index turns back into the lowest value of its bin, so with a width above 1 the results
    // are bin starts: 57 counted in bins of 10 from 0 is reported as 50.
    m_nMin = first * m_nBinWidth + m_nRangeMin;
    m_nMax = last * m_nBinWidth + m_nRangeMin;
    m_nMode = fullest * m_nBinWidth + m_nRangeMin;
    m_bStatistics = true;
    return true;
}

bool CHistogram::EnsureStatistics()
{
    if (!m_bValid)
        return false;
    return m_bStatistics || ComputeStatistics();
}

bool CHistogram::GetMin(int& value)
{
    if (!EnsureStatistics())
        return false;
    value = m_nMin;
    return true;
}

bool CHistogram::GetMax(int& value)
{
    if (!EnsureStatistics())
        return false;
    value = m_nMax;
    return true;
}

bool CHistogram::GetMode(int& value)
{
    if (!EnsureStatistics())
        return false;
    value = m_nMode;
    return true;
}

bool CHistogram::GetMaxCount(int& value)
{
    if (!EnsureStatistics())
        return false;
    value = m_nMaxCount;
    return true;
}
