// Reading corrected positions for the post-processing update: "$STA" lines of a text file and
// the "Longitude", "Latitude" and "Comment" columns of a dBASE table, keyed by the raw-data mark.
#pragma once

#include "core/CString.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

struct CCorrectedPosition
{
    double latitude = 0.0; // decimal degrees
    double longitude = 0.0;
    double height = 0.0;
};
using CCorrectedPositions = std::map<std::pair<std::uint32_t, std::uint32_t>, CCorrectedPosition>;

// The last index of the first run of spaces at or after an index, or -1.
int FindSpaceRun(const CString& line, int start);
// Reads up to count numbers, each starting right after the next run of spaces; true when all
// count were read and parsed.
bool ParseNumbersAfter(const CString& line, int start, int count, std::vector<double>& numbers);
// Reads a "$STA" text file; lines that cannot be read are counted in *skipped. False (with the
// reason in error) when the file cannot be opened.
bool ReadStaPositions(const CString& path, CCorrectedPositions& positions, int& skipped, CString& error);
