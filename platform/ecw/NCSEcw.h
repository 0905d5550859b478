// The view interface of the ECW and JPEG 2000 decoding library. A file is opened as a view; the
// caller sets a window of the image and an output size, then reads the window resampled to that
// size line by line as blue-green-red bytes.
//
// On this system JP2, JPX and JPF files (and bare JPEG 2000 codestreams) are decoded with
// OpenJPEG: the window is decoded at the coarsest resolution level that still has at least the
// output size, then resampled to the output size by nearest pixel. ECW files cannot be decoded
// here and are refused at open (NCS_ECW_NOT_SUPPORTED).
#pragma once

#include <cstdint>

using NCSError = int;
enum : NCSError
{
    NCS_SUCCESS = 0,
    NCS_FILE_OPEN_FAILED = 1,
    NCS_FILE_INVALID = 2,
    NCS_ECW_NOT_SUPPORTED = 3,
    NCS_INVALID_ARGUMENTS = 4,
    NCS_NO_EXTENDED_INFO = 5,
    NCS_DECODE_FAILED = 6,
    NCS_NOT_INITIALISED = 7,
    NCS_OUT_OF_MEMORY = 8
};

// Status of a line read.
enum NCSReadStatus : int
{
    NCSECW_READ_OK = 0,
    NCSECW_READ_FAILED = 1,
    NCSECW_READ_CANCELLED = 2
};

// Units of the cell size.
enum NCSCellSizeUnits : int
{
    NCS_UNITS_UNKNOWN = 0,
    NCS_UNITS_METERS = 1,
    NCS_UNITS_DEGREES = 2,
    NCS_UNITS_FEET = 3
};

struct NCSFileViewFileInfo
{
    std::uint32_t nSizeX;
    std::uint32_t nSizeY;
    std::uint16_t nBands;
    std::uint16_t nCompressionRate;
    NCSCellSizeUnits eCellSizeUnits;
    double fCellIncrementX;
    double fCellIncrementY;
    double fOriginX;
    double fOriginY;
    const char* szDatum;
    const char* szProjection;
};

// The extended record begins with the same fields.
struct NCSFileViewFileInfoEx : NCSFileViewFileInfo
{
    std::uint16_t nBitsPerSample;
};

struct NCSFileViewSetInfo
{
    std::uint32_t nBands;
    const std::uint32_t* pBandList;
    std::uint32_t nTopX, nLeftY, nBottomX, nRightY; // first column, first row, last column, last row
    std::uint32_t nSizeX, nSizeY;                   // output columns and rows
    std::uint32_t nBlocksInView, nBlocksAvailable, nBlocksAvailableAtSetView;
};

struct NCSFileView;

// Counted: the first call prepares the library, the matching last shutdown releases it.
void NCSecwInit();
void NCSecwShutdown();
// The number of outstanding NCSecwInit calls (for tests).
int NCSecwInitCount();

NCSError NCScbmOpenFileView(const char* fileName, NCSFileView** view, void* refreshCallback);
NCSError NCScbmGetViewFileInfo(NCSFileView* view, NCSFileViewFileInfo** info);
NCSError NCScbmGetViewFileInfoEx(NCSFileView* view, NCSFileViewFileInfoEx** info);
NCSError NCScbmSetFileView(NCSFileView* view, std::uint32_t bands, const std::uint32_t* bandList,
                           std::uint32_t firstColumn, std::uint32_t firstRow, std::uint32_t lastColumn,
                           std::uint32_t lastRow, std::uint32_t outColumns, std::uint32_t outRows);
NCSError NCScbmGetViewInfo(NCSFileView* view, NCSFileViewSetInfo** info);
NCSReadStatus NCScbmReadViewLineBGR(NCSFileView* view, std::uint8_t* buffer);
NCSError NCScbmCloseFileViewEx(NCSFileView* view, bool freeCachedFile);
const char* NCSGetErrorText(NCSError error);

// The georeferencing boxes of a JP2 file as they stand in it: the GeoTIFF that a GeoJP2 box holds
// (the box's bytes after its UUID) and the GML document of a GMLJP2 box (the first XML box
// inside an association box that holds a rectified grid). Null and 0 for a box the file lacks.
// The pointers stay valid while the view is open.
struct NCSGeoBoxes
{
    const std::uint8_t* geoTiff;
    std::uint64_t geoTiffSize;
    const char* gml;
    std::uint64_t gmlSize;
};
NCSError NCScbmGetViewGeoBoxes(NCSFileView* view, NCSGeoBoxes* boxes);
