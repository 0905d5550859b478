// The Find dialog's result for one basemap layer: the layer's file name, the numbers of the
// records that matched, and the layer.
#pragma once

#include "core/CString.h"

#include <cstdint>
#include <vector>

class CVectorLayer;

class CLayerFindResult
{
public:
    CString m_strFileName;
    std::vector<uint32_t> m_Records;
    CVectorLayer* m_pLayer = nullptr;
};
