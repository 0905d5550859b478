// Helpers of the DXF tests: a private device root, fixture files written into it, DXF text built
// from pairs, and the GDAL command-line tools.
#pragma once

#include "core/CString.h"
#include "geometry/CTextFile.h"

#include <initializer_list>
#include <string>
#include <vector>

class CDxfEntity;

namespace dxftest
{
// The host folder that stands for the device root during the tests.
std::string RootDir();
// Writes a file into the device root and returns its handheld path ("\name").
CString WriteFile(const std::string& name, const std::string& content);
// Host path of a file in the device root.
std::string HostPath(const std::string& name);
std::string ReadHostFile(const std::string& hostPath);
// DXF text from code/value lines given alternately; lines end in "\n" (or "\r\n").
std::string Lines(std::initializer_list<const char*> lines, bool crlf = false);
// A complete file holding only an ENTITIES section with the given body lines.
std::string EntitiesFile(const std::string& body);
// Opens a file of the device root for reading through CTextFile.
bool OpenText(CTextFile& file, const CString& devicePath);
// Reads an entity body (the pairs after its keyword line) from a fresh file of the device root;
// rest, when given, gets the lines left unread, each followed by "|".
BOOL ReadBody(CDxfEntity& entity, const std::string& body, std::string* rest = nullptr);

// GDAL's command-line tools, when installed.
bool HaveGdal();
// Runs a command through the shell and returns its standard output.
std::string Run(const std::string& command);
// Quotes a text for the shell.
std::string Quote(const std::string& text);

// One feature as ogrinfo -al prints it.
struct OgrFeature
{
    std::string layer;
    std::string handle;
    std::string text;
    std::string style;
    std::string geometry; // WKT
};
std::vector<OgrFeature> OgrInfo(const std::string& hostPath);
// Pen or label colour "#rrggbb" of an OGR style string, or empty.
std::string StyleColor(const std::string& style);
// The coordinates of a WKT geometry, X and Y of every point in order (Z dropped).
std::vector<std::pair<double, double>> WktPoints(const std::string& wkt);
// "#rrggbb" of a COLORREF (0x00BBGGRR).
std::string ColorText(unsigned long colorref);
std::string Narrow(const CString& text);
} // namespace dxftest
