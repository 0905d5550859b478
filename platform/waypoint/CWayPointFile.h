// The waypoint-file library: reads ".WAY" waypoint files as drawing elements and writes them.
//
// A ".WAY" file is a point text file, the same comma-separated text that the program's way-point
// files and the grid tools use, in 8-bit text or UTF-16LE with a byte-order mark:
//
//   - one line per feature; a line holds one or more point groups of five fields, each field
//     followed by a comma: name, first coordinate, second coordinate, height, description;
//   - the coordinates are either latitude x 100 and longitude x 100 in packed signed
//     degrees-minutes-seconds (D.MMSSss, 45 deg 30' 15.5" is 4530.155), or easting and northing,
//     as the layer's coordinate system says; the library hands them over unchanged as X (first)
//     and Y (second) and does not read the height;
//   - a description may end in an icon tag "<ICON = n>", which the library removes;
//   - a line of one group is a waypoint: a CCADPoint (type 5), drawn black;
//   - a line of several groups is a route: a CCADPolyline (type 2) through every group, named and
//     described by its first group (the further groups have empty names and descriptions);
//   - a line of one group whose description ends in the tag "<TEXT>" is a text note: a CCADText
//     (type 3) at the point with the name as its text; waypoint layers do not show notes;
//   - blank lines are skipped; a line whose groups are incomplete or whose coordinates are not
//     numbers ends the reading (a file cut short ends at its last whole line).
// Every feature carries the attributes "Name" and "Description" when the texts are not empty;
// CCADElement::GetAttribute gives an empty text for one that is missing.
#pragma once

#include "core/CString.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCADElement;
class CTextFile;

class CWayPointFile
{
public:
    CWayPointFile();
    ~CWayPointFile();
    CWayPointFile(const CWayPointFile&) = delete;
    CWayPointFile& operator=(const CWayPointFile&) = delete;

    // Opens the file for reading (a device path); false when it cannot be opened.
    bool Open(const CString& path);
    // The next feature as a new element owned by the caller, or null at the end of the file (or
    // where a read error ended it) and when no file is open. A malformed line is passed over and
    // noted (GetSkippedLines); the features after it are read.
    CCADElement* ReadFeature();
    // The numbers of the lines passed over, in order.
    const std::vector<unsigned>& GetSkippedLines() const { return m_Skipped; }
    // True when a read error ended the file before its end; the number of the last line read.
    bool HasReadError() const;
    unsigned GetLinesRead() const;
    // The part of the file read so far, in percent (0 to 100).
    unsigned GetLoadProgress() const;
    void Close();

    // Creates (or empties) the file for writing.
    bool Create(const CString& path);
    // Appends one line for a point, a polyline or a text element. False for another kind, for a
    // polyline without points, for a name or description that holds a comma or a line break
    // (the line could not be read back), and when no file is open or the write fails.
    bool WriteFeature(const CCADElement& element);

private:
    std::unique_ptr<CTextFile> m_File;
    std::uint64_t m_nLength = 0;
    bool m_bEnded = false;
    std::vector<unsigned> m_Skipped;
};
