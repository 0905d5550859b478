// The point (way point) text file that grid generation writes: the narrow interface the grid
// engine needs, and the writer of the comma-separated format (name, two coordinates, height and
// description, an icon tag when the icon is not 34; a comma or line end inside a name or
// description is written as a semicolon or a blank, since nothing can quote it). The coordinates are written in the format of
// the file the points are for, as the program reads its way-point file: latitude and longitude as
// packed degrees-minutes-seconds times 100, or easting and northing of the project's grid in
// metres, US survey feet or international feet. A file written in another format than the one
// it is read in would put every point in the wrong place.
#pragma once

#include "core/CString.h"

#include <functional>
#include <memory>
#include <vector>

class CTextFile;

class IPointTextFile
{
public:
    virtual ~IPointTextFile() = default;
    // One way point; latitude and longitude in radians. True when the line was written.
    virtual bool WritePoint(double latitude, double longitude, double elevation, const CString& name,
                            const CString& description, int icon) = 0;
    // One line of a group per vertex (latitude, longitude in radians, height 0); the first group
    // carries the name, description and icon.
    virtual bool WritePolyline(const std::vector<std::pair<double, double>>& latLon, const CString& name,
                               const CString& description, int icon) = 0;
};

class CPointTextWriter : public IPointTextFile
{
public:
    // Geographic position (radians) to the project's grid (metres); false when it has none.
    using ToGrid = std::function<bool(double lat, double lon, double& x, double& y)>;
    // The coordinate format of the file (0 latitude/longitude, 1 metres, 2 US survey feet,
    // 3 international feet) and the conversion that the projected formats need.
    CPointTextWriter(int format, ToGrid toGrid);
    ~CPointTextWriter() override;
    // Creates (or empties) the file; a handheld path.
    bool Create(const CString& path);
    // Opens an existing file for appending.
    bool Open(const CString& path, bool append);
    bool IsOpen() const;
    void Close();

    // Writes go to a temporary file beside the target (with append it starts as a copy of the
    // target); Commit puts it in the target's place only when every line was written, so a run
    // that fails or stops half way leaves an existing file exactly as it was.
    bool BeginReplace(const CString& path, bool append);
    // True when the staged file now stands in the target's place.
    bool Commit();
    // Drops the staged file; the target is untouched.
    void Abandon();
    CString GetFilePath() const { return m_path; }

    bool WritePoint(double latitude, double longitude, double elevation, const CString& name,
                    const CString& description, int icon) override;
    bool WritePolyline(const std::vector<std::pair<double, double>>& latLon, const CString& name,
                       const CString& description, int icon) override;

    // One group in the file's format; false when the position cannot be written in it.
    bool FormatGroup(double latitude, double longitude, double elevation, const CString& name,
                     const CString& description, int icon, CString& group) const;

private:
    bool WriteLine(const CString& line);
    std::unique_ptr<CTextFile> m_file;
    CString m_path;
    CString m_target;      // the file a staged run replaces; empty when not staged
    bool m_failed = false; // a line of the staged run was not written
    int m_format = 0;
    ToGrid m_toGrid;
};
