// The UDF driver: a project data file read as a basemap layer, one element per logged feature
// (point, line or area) with the feature's name and attribute values as its record. Each element
// costs two passes from the saved position: one counts the feature's points, the next builds it.
#pragma once

#include "basemap/CBasemapFile.h"
#include "basemap/CPairListAttrTable.h"

#include "project/CUdfFile.h"

#include <cstdint>

class CUdfAttrTable : public CPairListAttrTable
{
};

class CUdfBasemapFile : public CBasemapFile
{
public:
    CUdfBasemapFile() = default;
    ~CUdfBasemapFile() override;

    CBasemapElement* ReadNextElement() override;
    bool Open(const CString& path) override;
    bool Close() override;
    CBoundingBox& GetExtents(CBoundingBox& box) override;
    CString GetExtension() override { return L".UDF"; }
    bool GetUnitsFactor(double& factor) override
    {
        factor = 1.0;
        return true;
    }
    int GetProgress() override;
    CString GetTypeName() override { return L"UDF"; }
    int GetFeatureKind() override { return BM_FEATURES_MIXED; }

private:
    // Pass 1: the point count of the next feature; false for a feature of an unknown kind.
    bool CountPoints(bool& found, uint32_t& count);

    CUdfFile m_File;
    // The table made by Open; the layer takes it over, the driver keeps filling it.
    CUdfAttrTable* m_pTable = nullptr;
    CBoundingBox m_Extents;
    CFeatureId m_nFeatureId;
    uint32_t m_nNextNumber = 1;
    LONGLONG m_nSavedPosition = 0;
    LONGLONG m_nFileLength = 0;
};
