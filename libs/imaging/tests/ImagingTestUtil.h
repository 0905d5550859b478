// Helpers of the imaging tests: fixture files in the device root, GDAL's and libtiff's command-line
// tools, GDAL's checksum, and a small TIFF writer for files no tool writes (broken ones above all).
#pragma once

#include "core/CString.h"
#include "geodetic/Geodetic.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace imgtest
{
// The host folder of the device root and the host path of a device file "\name".
std::string RootDir();
std::string HostPath(const std::string& name);
// The device path ("\name") of a file in the root.
CString HandheldPath(const std::string& name);
void WriteHostFile(const std::string& hostPath, const std::vector<std::uint8_t>& bytes);
void WriteHostFile(const std::string& hostPath, const std::string& text);
std::vector<std::uint8_t> ReadHostFile(const std::string& hostPath);
bool Exists(const std::string& hostPath);

// Tools; true when the program is installed.
bool HaveTool(const char* name);
// Runs a shell command, returns its standard output; status receives the exit status.
std::string Run(const std::string& command, int* status = nullptr);
std::string Quote(const std::string& text);

// Makes name in the device root once per test run (by a command that writes the temporary path it
// is given); safe when tests run in parallel. True when the file exists afterwards.
bool MakeOnce(const std::string& name, const std::string& commandWithTmp);

// The two sources of the pixel fixtures: 37 x 23 RGB and grey pictures (PPM/PGM) with values that
// differ in every row and column, and a 0/1 bilevel picture of the same size.
std::string SourceRgb();
std::string SourceGrey();
std::string SourceBilevel();
// The grey source behind a VRT with a 256-entry colour table, for palette TIFFs.
std::string SourcePaletteVrt();
constexpr int kWidth = 37;
constexpr int kHeight = 23;

// Sources of the gdal_translate fixtures.
enum Source
{
    SRC_RGB,
    SRC_GREY,
    SRC_BILEVEL,
    SRC_PALETTE
};
// A GeoTIFF/TIFF written by gdal_translate from a source with the given options, made once per run;
// its file name in the device root ("<name>.tif").
std::string GdalTiff(const std::string& name, Source source, const std::string& options);

// gdal_translate -of ENVI -co INTERLEAVE=BIP of a file: its raw pixel bytes.
std::vector<std::uint8_t> EnviBytes(const std::string& hostPath);
// gdalinfo -checksum: the checksum of every band, in band order.
std::vector<int> GdalChecksums(const std::string& hostPath);
// GDAL's checksum of one band given as its pixel values, row by row.
int GdalChecksum(const std::vector<int>& values, int width, int height);

// Lat/long (WGS 84) to UTM (WGS 84) with automatic zones, in the geodetic library's terms.
void LatLonToUtmParams(Input_Trans_Params& forward, Input_Trans_Params& inverse);

// A TIFF written entry by entry.
class TiffWriter
{
public:
    explicit TiffWriter(bool bigEndian = false) : m_bBig(bigEndian) {}
    // Appends raw bytes to the data area; their file offset.
    std::uint32_t AddData(const std::vector<std::uint8_t>& bytes);
    // Entries; values of more than 4 bytes go to the data area.
    void Short(std::uint16_t tag, std::vector<std::uint16_t> values);
    void Long(std::uint16_t tag, std::vector<std::uint32_t> values);
    void Double(std::uint16_t tag, std::vector<double> values);
    void Ascii(std::uint16_t tag, const std::string& text);
    // An entry exactly as given (type, count and the 4-byte field), for lying entries.
    void Raw(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t field);
    // The finished file; the directory follows the data. nextIfd is written after the entries.
    std::vector<std::uint8_t> Finish(std::uint32_t nextIfd = 0);
    std::uint32_t NextDirectoryOffset() const;

private:
    struct Entry
    {
        std::uint16_t tag, type;
        std::uint32_t count;
        std::vector<std::uint8_t> bytes;
        bool raw = false;
        std::uint32_t field = 0;
    };
    void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) const;
    void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) const;
    bool m_bBig;
    std::vector<std::uint8_t> m_Data;
    std::vector<Entry> m_Entries;
};

// A plain uncompressed 8-bit grey TIFF of one strip with the given pixels.
std::vector<std::uint8_t> GreyTiff(int width, int height, const std::vector<std::uint8_t>& pixels,
                                   bool bigEndian = false);
} // namespace imgtest
