// Way points and simple lines in comma-separated text files: one line per way point or line,
// five fields per point group (name, three coordinates, description), each followed by a comma.
// The coordinates are read by the application's way-point file format (0 latitude and longitude
// as packed D.MMSSss times 100, 1 metres, 2 US survey feet, 3 international feet, each then with
// the height) and written in the same format, so that a file reads back as it was written.
#pragma once

#include "core/CString.h"
#include "geometry/CTextFile.h"
#include "logging/CWaypoint.h"

#include <vector>

class CPolyline;
struct CWaypointFields;

// Name, description, position, height and the three flags all equal.
bool IsSameWaypoint(const CWaypoint& a, const CWaypoint& b);
// The fields that position records read of a way point; false without one.
bool ReadWaypointFields(const CWaypoint* waypoint, CWaypointFields& fields);

// Conversion factors of the feet formats (as the program stores them).
constexpr double kUsSurveyFoot = 0.30480060960121924;
constexpr double kIntFoot = 0.3048000000012;

class CPointTextFile : public CTextFile
{
public:
    CPointTextFile();
    ~CPointTextFile() override;

    // Opens for reading, or for reading and writing with append (the file must exist).
    bool Open(const CString& path, bool append);
    // Creates or empties the file for reading and writing.
    bool Create(const CString& path);
    bool IsOpen() const { return CTextFile::IsOpen() != FALSE; }
    bool Rewind();
    bool SeekEnd();
    CString GetFilePath() const override;
    CString GetFileName() const override;

    // 0 after a line, 1 at the end of the file, -1 when not open or the line is malformed, -2 when
    // the file could not be read on (a read error).
    int ReadLine();
    int GetPointCount() const { return static_cast<int>(m_Points.size()); }
    // A copy of a point of the last line; null out of range.
    CWaypointOwner GetPoint(int index) const;
    // Replaces the application's way-point list with the whole file. A line that does not read is
    // passed over, the lines after it are read, and what could not be read (the lines, or a read
    // error that ended the file early) is said once, with the file's name. False when the file
    // cannot be read from its start.
    bool ReadPoints();
    // Opens the file and appends all its points to the list; true when the end of the file was
    // reached.
    bool LoadInto(const CString& path, std::vector<CWaypointOwner>& list);

    // One line with one group; false when not open, when a text holds a comma or a line break,
    // or when the position cannot be written in the file's format.
    bool WritePoint(double lat, double lon, double height, const CString& name, const CString& description,
                    int icon);
    bool WriteWaypoint(const CWaypoint* waypoint);
    // One line with a group per vertex (x longitude, y latitude, radians; height 0).
    bool WritePolyline(const CPolyline& line, const CString& name, const CString& description, int icon);
    // After a write that failed: what the user must also be told, or empty. A line that failed
    // part way is taken off again; when that fails too (the card is gone), this names the file
    // that "could not be put back", and its next open puts it back.
    const CString& GetPutBackError() const { return m_strPutBackError; }

    // The coordinate format of this file (see the top of the file); -1, the default, follows the
    // application's way-point file format.
    void SetCoordinateFormat(int format) { m_nFormat = format; }

    std::vector<CWaypoint> m_Points;

private:
    CString m_strPutBackError;
    int CoordinateFormat() const;

    bool FormatPoint(CString& line, double lat, double lon, double height, const CString& name,
                     const CString& description, int icon);
    bool WriteLine(const CString& line);

    int m_nFormat = -1;
};

// Parses one line of a point text file in a coordinate format; false on a malformed line (the
// points read before the fault stay in points).
bool ParsePointLine(const CString& line, int format, std::vector<CWaypoint>& points);
