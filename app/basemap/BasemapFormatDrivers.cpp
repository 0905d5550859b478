/*
 * Turns a layer file type into a fresh driver object through one switch. Each call allocates anew
 * and hands over a plain pointer, so the caller must keep track of it and check for null.
 */
#include "basemap/BasemapFormatDrivers.h"

#include "basemap/CCr5BasemapFile.h"
#include "basemap/CDgnBasemapFile.h"
#include "basemap/CDxfBasemapFile.h"
#include "basemap/CMifBasemapFile.h"
#include "basemap/CUdfBasemapFile.h"
#include "basemap/CVectorLayer.h"

CBasemapFile* CreateFormatDriver(int32_t fileType)
{
    switch (fileType)
    {
    case BM_FILE_UDF:
        return new CUdfBasemapFile;
    case BM_FILE_MIF:
        return new CMifBasemapFile;
    case BM_FILE_CR5:
        return new CCr5BasemapFile;
    case BM_FILE_DGN:
        return new CDgnBasemapFile;
    case BM_FILE_DXF:
        return new CDxfBasemapFile;
    default:
        return nullptr;
    }
}
