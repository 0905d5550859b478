// The Find dialog's result for one basemap layer: the numbers of the records that matched.
#pragma once

#include <cstdint>
#include <vector>

class CLayerFindResult
{
public:
    std::vector<uint32_t> m_Records;
};
