// The two WM_COPYDATA records that other programs (connector programs, positioning programs) send
// to the main frame: the 1040-byte satellite table and the 240-byte position record. Both are
// little-endian with IEEE 754 doubles. The parsers take the record's bytes as they came from
// another process and check every count, slot and text against the record before anything is
// used; a malformed record is refused whole and leaves the fix untouched.
#pragma once

#include "core/CString.h"
#include "gps/CGPSData.h"

#include <cstddef>
#include <cstdint>

constexpr std::size_t kCopyDataSatelliteTableSize = 1040;
constexpr std::size_t kCopyDataPositionSize = 240;
constexpr std::size_t kCopyDataSatelliteRecordSize = 32;
// Records that fit after the 8-byte head of the satellite table.
constexpr int kCopyDataMaxSatelliteRecords =
    static_cast<int>((kCopyDataSatelliteTableSize - 8) / kCopyDataSatelliteRecordSize);
// Wide characters of the position record's message text (128 bytes of UTF-16).
constexpr int kCopyDataTextChars = 64;

enum class CopyDataResult
{
    Refused,  // wrong size or malformed: nothing changes
    Position, // fix holds the new position (or the satellite table)
    Text      // latitude and longitude 0: text holds the message for the status line
};

// The satellite table: fix (a copy of the last fix) gets its 12 satellite entries cleared and
// filled from the records. Refused when the count is negative or reaches past the table, or a
// record's slot is outside 0 to 11.
CopyDataResult ParseCopyDataSatellites(const void* data, std::size_t size, CGPSData& fix);

// The position record: fills fix (a copy of the last fix) from the record; antennaHeight is taken
// off the height. Latitude and longitude both 0 give the message text instead (at most 64
// characters, also when no terminator is there; an empty text refuses the record). Refused when a
// coordinate is not a finite number or out of range.
CopyDataResult ParseCopyDataPosition(const void* data, std::size_t size, double antennaHeight, CGPSData& fix,
                                     CString& text);

// The quality code of the sender's fix type: 0 -> 1, 1 -> 2, 3 -> 10, 5, 6, 7 and 9 stay, other 0.
int CopyDataQuality(double fixType);
