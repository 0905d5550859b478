// Record overlays and shared constants of DGN (version 7) design files. The structs lie over the
// stored bytes of an element: 16-bit words little-endian, 32-bit values in the encodings of
// DgnCodec.h (read them with its functions, never as plain integers).
#pragma once

#include <cstdint>

// Element header: the first 28 bytes (14 words) of every element.
struct Elm_hdr
{
    std::uint8_t level;  // bits 0-5 level, bit 7 component of a complex element
    std::uint8_t type;   // bits 0-6 element type, bit 7 deleted
    std::uint16_t words; // words to follow: the element's length in words minus 2
    std::uint32_t xlow;  // range, sign-inverted middle-endian longs in UORs
    std::uint32_t ylow;
    std::uint32_t zlow;
    std::uint32_t xhigh;
    std::uint32_t yhigh;
    std::uint32_t zhigh;
};
static_assert(sizeof(Elm_hdr) == 28, "Elm_hdr overlays 14 words");

// Display header of graphic elements, element bytes 28-35.
struct Disp_hdr
{
    std::uint16_t grphgrp; // graphic group
    std::uint16_t attindx; // first linkage at word attindx + 16
    std::uint16_t props;   // bit 11 attribute data present, bits 0-3 class
    std::uint16_t symb;    // bits 0-2 style, bits 3-7 weight, bits 8-15 colour
};
static_assert(sizeof(Disp_hdr) == 8, "Disp_hdr overlays 4 words");

// First word pair of an attribute linkage.
struct Linkage_hdr
{
    std::uint8_t wdsToFollow;
    std::uint8_t flags; // bit 4 user data; bits 5-7 further flags
    std::uint16_t id;
};

// One 104-byte record of the level-name table; carried, not interpreted.
struct MS_level_name
{
    std::uint8_t data[104];
};

enum DGN_ELEMCLASSTYPE
{
    DGN_ELEMCLASS_ELEMENT = 0,
    DGN_ELEMCLASS_DISPLAY = 1,
    DGN_ELEMCLASS_LINE2D = 2,
    DGN_ELEMCLASS_LINESTRING2D = 3,
    DGN_ELEMCLASS_BSPLINE = 4,
    DGN_ELEMCLASS_COMPLEXSTRING2D = 5,
    DGN_ELEMCLASS_ELLIPSE2D = 6,
    DGN_ELEMCLASS_ARC2D = 7,
    DGN_ELEMCLASS_TEXT2D = 8,
    DGN_ELEMCLASS_TEXTNODE2D = 9,
    DGN_ELEMCLASS_LIBRARYCELL2D = 10,
    DGN_ELEMCLASS_CELL2D = 11,
    DGN_ELEMCLASS_FILEDESIGN2D = 12,
    DGN_ELEMCLASS_COLORTABLE = 13,
    DGN_ELEMCLASS_MSNAMES = 14,
};

// Word positions are 32-bit; this one stands for "the end of the design" when writing and for
// "not in the file" in an element.
constexpr std::uint32_t DGN_APPEND_POS = 0xFFFFFFFFu;
// Largest element an element object holds, in words.
constexpr unsigned DGN_MAX_ELEMENT_WORDS = 768;
