// The point (way point) text file that grid generation writes: the narrow interface the grid
// engine needs, and the least writer of the comma-separated format (latitude and longitude as
// packed degrees-minutes-seconds times 100, height, name and description, an icon tag when the
// icon is not 34). The field-logging subsystem owns the full reader and writer of this format;
// once it is in, its point text file can stand behind the same interface.
#pragma once

#include "core/CString.h"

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
    CPointTextWriter();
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

    // One group of the format.
    static CString FormatGroup(double latitude, double longitude, double elevation, const CString& name,
                               const CString& description, int icon);

private:
    bool WriteLine(const CString& line);
    std::unique_ptr<CTextFile> m_file;
    CString m_path;
    CString m_target;      // the file a staged run replaces; empty when not staged
    bool m_failed = false; // a line of the staged run was not written
};
