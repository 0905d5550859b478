// The format drivers of the file types the layer does not make itself (UDF, MIF, DXF, DGN, CR5).
#pragma once

#include <cstdint>

class CBasemapFile;

// A new driver for a layer file type (BASEMAP_FILE_TYPE), or null for the types made elsewhere.
CBasemapFile* CreateFormatDriver(int32_t fileType);
