// The histogram of an image's pixel values, in bins of equal width, with its statistics (smallest
// and largest value present, the fullest bin).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CHistogram
{
public:
    CHistogram() = default;

    // Range a..b (either order) in bins of `width` values; clears every count.
    void SetRange(int a, int b, int width);
    // Counts one value; false when it has no bin.
    bool Update(int value);
    // The count of the value's bin; false when the value has no bin.
    bool GetItem(int value, unsigned& count) const;

    // Smallest and largest value present and the value of the fullest bin (ties keep the lower
    // bin); false when nothing was counted.
    bool ComputeStatistics();
    bool GetMin(int& value);
    bool GetMax(int& value);
    bool GetMode(int& value);
    bool GetMaxCount(int& value);

    int GetRangeMinValue() const { return m_nRangeMin; }
    int GetRangeMaxValue() const { return m_nRangeMax; }
    int GetRangeNumValues() const { return m_nNumValues; }
    int GetBinWidth() const { return m_nBinWidth; }
    bool IsValid() const { return m_bValid; }
    int GetNumItems() const { return m_nNumItems; }
    // Count of bin i (0 for a bin that does not exist).
    unsigned GetBinCount(int i) const
    {
        return i >= 0 && i < static_cast<int>(m_Counts.size()) ? m_Counts[static_cast<size_t>(i)] : 0u;
    }

private:
    int ValueToIndex(int value) const;
    bool EnsureStatistics();

    std::vector<std::uint32_t> m_Counts;
    int m_nRangeMin = 0;
    int m_nRangeMax = 0;
    int m_nNumValues = 0;
    int m_nBinWidth = 1;
    int m_nNumItems = 0;
    bool m_bValid = false;
    int m_nMin = -1;
    int m_nMax = -1;
    int m_nMaxCount = -1;
    int m_nMode = -1;
    bool m_bStatistics = false;
};
