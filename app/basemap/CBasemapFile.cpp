/*
 * Gives the format drivers their shared parts: the sentinel that ends a file, the questions about
 * units and coordinate system, which make a new layer information reader for m_strPath at each
 * call, and ownership of the attribute table until TakeAttrTable passes it on.
 */
#include "basemap/CBasemapFile.h"

#include "basemap/CBasemapAttrTable.h"
#include "basemap/CBasemapElement.h"
#include "basemap/CLayerInfoFile.h"

#include "coordsys/CCoordSysRef.h"

namespace
{
// A distinct object whose address marks the end of a file; never handed to anyone to delete.
class CEndMarker : public CBasemapElement
{
};
} // namespace

CBasemapElement* BasemapEndMarker()
{
    static CEndMarker marker;
    return &marker;
}

bool CBasemapFile::GetUnitsFactor(double& factor)
{
    CLayerInfoFile info(m_strPath, false);
    return info.GetUnitsFactor(factor);
}

bool CBasemapFile::IsLatLon()
{
    CLayerInfoFile info(m_strPath, false);
    CCoordSysRef setting;
    // A system that was read but is not valid counts as not latitude/longitude.
    return info.GetCoordSys(setting) && setting.m_bValid && setting.m_bLatLon;
}

CBasemapAttrTable* CBasemapFile::TakeAttrTable()
{
    CBasemapAttrTable* table = m_pAttrTable;
    m_pAttrTable = nullptr;
    return table;
}

void CBasemapFile::SetAttrTable(CBasemapAttrTable* table)
{
    FreeUntakenTable();
    m_pAttrTable = table;
}

void CBasemapFile::FreeUntakenTable()
{
    delete m_pAttrTable;
    m_pAttrTable = nullptr;
}

CBasemapFile::~CBasemapFile()
{
    FreeUntakenTable();
}
