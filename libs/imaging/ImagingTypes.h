// Enumerations and small records shared by the image readers, the image list and their callers.
#pragma once

#include <cstdint>

// How pixel values are turned into display values: the linear contrast/brightness formula, or a
// linear stretch computed from the image's histogram.
enum DISPLAY_TYPE : int
{
    DISPLAY_LINEAR = 0,
    DISPLAY_AUTO_LINEAR = 1
};

// Unit of an image's map coordinates.
enum LINEAR_UNITS : int
{
    UNITS_NOT_SET = 0, // the coordinates are the map's own (grid units of the project's zone)
    UNITS_US_SURVEY_FEET = 1,
    UNITS_INTERNATIONAL_FEET = 2,
    UNITS_MILES = 3,
    UNITS_NAUTICAL_MILES = 4,
    UNITS_MILLIMETERS = 5,
    UNITS_YARDS = 6,
    UNITS_DEGREES = 7 // latitude and longitude
};

// TIFF numbering of the photometric interpretation.
enum PHOTOMETRIC_INTERPRETATION : int
{
    PHOTOMETRIC_MIN_IS_WHITE = 0,
    PHOTOMETRIC_MIN_IS_BLACK = 1,
    PHOTOMETRIC_RGB_COLOR = 2,
    PHOTOMETRIC_PALETTE_COLOR = 3
};

// A reader's compression code; 0 means uncompressed.
using COMPRESSION_TYPE = std::uint32_t;

// Resampling of a mosaic.
enum SCALING_TYPE : int
{
    SCALING_NEAREST = 0,
    SCALING_CUBIC = 1,
    SCALING_BILINEAR = 2
};

// Progress of long image operations: a status text and a percentage; false cancels.
using IMAGE_PROGRESS_CALLBACK = bool (*)(unsigned short* text, int percent);

// A tile of the sibling map program's tile folders, as read from its path.
struct ORVA_NAV_TILE
{
    bool bMark;       // left to the record's user
    bool bParsed;     // the whole path was read
    std::int32_t nTop;       // map y of the tile's upper edge (metres)
    std::int32_t nLeft;      // map x of the tile's left edge (metres)
    std::int32_t nSubFolder; // the folder below the scale folder
    float fScale;            // metres per pixel
    std::int32_t nKind;      // 1 aerial, 2 topographic
};
