/*
 * Makes image fixtures under one device root and fetches reference pixels and checksums through
 * GDAL's command line tools. Computed pictures go from WritePnm through GdalTiff, MakeOnce and Run
 * into TIFF files, and a fixture that already exists is reused. TiffWriter instead builds a TIFF
 * in memory: data blocks and tags are gathered first, then Finish lays them out. The fixture files
 * are shared between test processes, so they are written under a name holding the process id and
 * then renamed.
 */
#include "ImagingTestUtil.h"

#include "core/DevicePath.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace imgtest
{
std::string RootDir()
{
    return DevicePath::Root().string();
}

std::string HostPath(const std::string& name)
{
    return RootDir() + "/" + name;
}

// Only the leading backslash is added; forward slashes inside the name stay as they are, so this
// suits names without folders.
CString HandheldPath(const std::string& name)
{
    return CString(("\\" + name).c_str());
}

// Test processes run side by side over one device root and write the same fixtures: a file is
// written under a name of its own and renamed into place, so a reader never sees it half written.
void WriteHostFile(const std::string& hostPath, const std::string& text)
{
    // The process id separates parallel processes, not threads: two threads writing the same path
    // would share this name. The folder must exist already, since the stream creates none.
    const std::string temporary = hostPath + ".tmp" + std::to_string(::getpid());
    {
        // The inner block closes the stream, and so flushes it, before the rename makes the file
        // visible.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // With an error code the rename does not throw; when it fails, whatever stood at hostPath
    // before is still there.
    std::error_code ec;
    std::filesystem::rename(temporary, hostPath, ec);
}

void WriteHostFile(const std::string& hostPath, const std::vector<std::uint8_t>& bytes)
{
    WriteHostFile(hostPath, std::string(bytes.begin(), bytes.end()));
}

// A file that cannot be opened gives an empty vector, the same as an empty file; Exists tells the
// two apart.
std::vector<std::uint8_t> ReadHostFile(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& hostPath)
{
    return fs::exists(hostPath);
}

bool HaveTool(const char* name)
{
    // The name goes to the shell unquoted, so it must be a plain tool name.
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Single quotes keep the shell from expanding anything inside. A quote in the text closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& text)
{
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Returns what the command prints to standard output; error output is included only if the command
// redirects it. The status may be null.
std::string Run(const std::string& command, int* status)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
    {
        if (status)
            *status = -1;
        return out;
    }
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    const int rc = pclose(pipe);
    // This is the raw value from pclose, not the exit code: 0 means success, but an exit code of 1
    // does not arrive as 1.
    if (status)
        *status = rc;
    return out;
}

// Runs the command only if the target is not there yet. The command must write to {tmp}, of which
// the first occurrence is replaced by the quoted temporary path. The name must have no folder
// part, because the temporary prefix is put in front of it.
bool MakeOnce(const std::string& name, const std::string& commandWithTmp)
{
    const std::string target = HostPath(name);
    if (Exists(target))
        return true;
    const std::string tmp = HostPath(".tmp" + std::to_string(getpid()) + "_" + name);
    std::string command = commandWithTmp;
    const size_t at = command.find("{tmp}");
    if (at != std::string::npos)
        command.replace(at, 5, Quote(tmp));
    int status = 0;
    Run(command + " >/dev/null 2>&1", &status);
    if (status != 0 || !Exists(tmp))
    {
        std::error_code ec;
        fs::remove(tmp, ec);
        // Another process may have finished the same target in the meantime, so a failure here
        // still counts as success if the file exists.
        return Exists(target);
    }
    std::error_code ec;
    fs::rename(tmp, target, ec); // atomic: a parallel test sees the whole file or none
    return Exists(target);
}

namespace
{
// Writes a binary PNM of kWidth by kHeight whose samples follow from column and row alone, so
// every process produces the same bytes. An existing file is returned untouched: after changing a
// formula, the old fixture must be deleted to see the effect.
std::string WritePnm(const std::string& name, bool rgb, int mode)
{
    const std::string path = HostPath(name);
    if (Exists(path))
        return path;
    std::ostringstream out;
    out << (rgb ? "P6\n" : "P5\n") << kWidth << " " << kHeight << "\n255\n";
    for (int r = 0; r < kHeight; ++r)
        for (int c = 0; c < kWidth; ++c)
        {
            // Sums wrap at 256. Column 1, row 2 gives red 13, green 62 and blue 7 here, or grey 26
            // in mode 0. The other mode gives only 0 and 1: column 3, row 0 is 0, column 1, row 1
            // is 1.
            if (rgb)
                out << static_cast<char>((c * 7 + r * 3) & 0xFF) << static_cast<char>((r * 11 + 40) & 0xFF)
                    << static_cast<char>((c * r + 5) & 0xFF);
            else if (mode == 0)
                out << static_cast<char>((c * 5 + r * 9 + 3) & 0xFF);
            else
                out << static_cast<char>(((c / 3 + r / 2) % 3 == 0 || c == r) ? 1 : 0);
        }
    const std::string tmp = path + ".tmp" + std::to_string(getpid());
    WriteHostFile(tmp, out.str());
    std::error_code ec;
    fs::rename(tmp, path, ec);
    return path;
}
} // namespace

std::string SourceRgb()
{
    return WritePnm("src_rgb.ppm", true, 0);
}

std::string SourceGrey()
{
    return WritePnm("src_grey.pgm", false, 0);
}

std::string SourceBilevel()
{
    return WritePnm("src_bilevel.pgm", false, 1);
}

std::string SourcePaletteVrt()
{
    // The VRT holds no pixels and names src_grey.pgm relative to itself, so the grey picture must
    // exist beside it.
    const std::string grey = SourceGrey();
    const std::string path = HostPath("src_palette.vrt");
    if (Exists(path))
        return path;
    std::ostringstream vrt;
    vrt << "<VRTDataset rasterXSize=\"" << kWidth << "\" rasterYSize=\"" << kHeight << "\">\n"
        << " <VRTRasterBand dataType=\"Byte\" band=\"1\">\n  <ColorInterp>Palette</ColorInterp>\n  <ColorTable>\n";
    // Each channel runs differently, so swapped channels or a wrong index show up: entry 100 is
    // 44, 155, 188.
    for (int i = 0; i < 256; ++i)
        vrt << "   <Entry c1=\"" << (i * 3) % 256 << "\" c2=\"" << 255 - i << "\" c3=\"" << (i * 7) % 256
            << "\" c4=\"255\"/>\n";
    vrt << "  </ColorTable>\n  <SimpleSource><SourceFilename relativeToVRT=\"1\">src_grey.pgm</SourceFilename>"
        << "<SourceBand>1</SourceBand></SimpleSource>\n </VRTRasterBand>\n</VRTDataset>\n";
    const std::string tmp = path + ".tmp" + std::to_string(getpid());
    WriteHostFile(tmp, vrt.str());
    std::error_code ec;
    fs::rename(tmp, path, ec);
    return path;
}

// Returns the file name relative to the device root, even when the conversion failed. The name
// alone decides reuse, so different options need a different name, or the earlier file is
// returned.
std::string GdalTiff(const std::string& name, Source source, const std::string& options)
{
    std::string src;
    switch (source)
    {
    case SRC_RGB:
        src = SourceRgb();
        break;
    case SRC_GREY:
        src = SourceGrey();
        break;
    case SRC_BILEVEL:
        src = SourceBilevel();
        break;
    default:
        SourceGrey();
        src = SourcePaletteVrt();
        break;
    }
    const std::string file = name + ".tif";
    MakeOnce(file, "gdal_translate -q -of GTiff " + options + " " + Quote(src) + " {tmp}");
    return file;
}

// Converts the image to raw samples, row by row with the samples of a pixel side by side, and
// returns them without a header. The output and its side files are removed afterwards.
std::vector<std::uint8_t> EnviBytes(const std::string& hostPath)
{
    const std::string out = hostPath + ".envi" + std::to_string(getpid());
    int status = 0;
    Run("gdal_translate -q -of ENVI -co INTERLEAVE=BIP " + Quote(hostPath) + " " + Quote(out) + " 2>&1", &status);
    std::vector<std::uint8_t> bytes = ReadHostFile(out);
    std::error_code ec;
    fs::remove(out, ec);
    fs::remove(out + ".hdr", ec);
    fs::remove(out + ".aux.xml", ec);
    return bytes;
}

std::vector<int> GdalChecksums(const std::string& hostPath)
{
    std::vector<int> sums;
    const std::string text = Run("gdalinfo -checksum " + Quote(hostPath) + " 2>/dev/null");
    size_t at = 0;
    while ((at = text.find("Checksum=", at)) != std::string::npos)
    {
        // Skips the nine characters of "Checksum="; atoi then stops at the first character that is
        // no digit.
        at += 9;
        sums.push_back(std::atoi(text.c_str() + at));
    }
    return sums;
}

// Computes GDAL's band checksum from decoded values, for comparison with GdalChecksums. The prime
// index runs on across row ends instead of restarting: values 10 and 20 give 10 % 7 + 20 % 11 =
// 12. The vector must hold width * height values in row order.
int GdalChecksum(const std::vector<int>& values, int width, int height)
{
    static const int primes[11] = {7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43};
    int sum = 0, prime = 0;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
        {
            sum += values[static_cast<size_t>(r) * width + c] % primes[prime++];
            if (prime > 10)
                prime = 0;
            sum &= 0xFFFF;
        }
    return sum;
}

// Both structures are reset first, so earlier settings are lost. The inverse swaps the coordinate
// systems of the forward direction and keeps the same datum on both sides.
void LatLonToUtmParams(Input_Trans_Params& forward, Input_Trans_Params& inverse)
{
    forward = Input_Trans_Params{};
    forward.InMethod = 1;
    forward.InCoordSys = 0; // geographic
    forward.InHDatum = 1;   // WGS 84
    forward.OutCoordSys = static_cast<int16_t>(GetUTMIndex(1, false));
    forward.OutHDatum = 1;
    forward.OutZone = 0; // automatic
    inverse = Input_Trans_Params{};
    inverse.InMethod = 1;
    inverse.InCoordSys = static_cast<int16_t>(GetUTMIndex(1, false));
    inverse.InHDatum = 1;
    inverse.OutCoordSys = 0;
    inverse.OutHDatum = 1;
}

// ---- TiffWriter ---------------------------------------------------------------------------------

void TiffWriter::Put16(std::vector<std::uint8_t>& out, std::uint16_t v) const
{
    if (m_bBig)
        out.push_back(static_cast<std::uint8_t>(v >> 8)), out.push_back(static_cast<std::uint8_t>(v));
    else
        out.push_back(static_cast<std::uint8_t>(v)), out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void TiffWriter::Put32(std::vector<std::uint8_t>& out, std::uint32_t v) const
{
    if (m_bBig)
    {
        Put16(out, static_cast<std::uint16_t>(v >> 16));
        Put16(out, static_cast<std::uint16_t>(v));
    }
    else
    {
        Put16(out, static_cast<std::uint16_t>(v));
        Put16(out, static_cast<std::uint16_t>(v >> 16));
    }
}

// Returns the block's offset in the finished file, where data starts right after the 8-byte
// header. Padding keeps every block on an even offset: a first block of 3 bytes is at 8, the next
// at 12.
std::uint32_t TiffWriter::AddData(const std::vector<std::uint8_t>& bytes)
{
    const std::uint32_t at = 8 + static_cast<std::uint32_t>(m_Data.size());
    m_Data.insert(m_Data.end(), bytes.begin(), bytes.end());
    if (m_Data.size() & 1)
        m_Data.push_back(0);
    return at;
}

void TiffWriter::Short(std::uint16_t tag, std::vector<std::uint16_t> values)
{
    Entry e{tag, 3, static_cast<std::uint32_t>(values.size()), {}};
    for (auto v : values)
        Put16(e.bytes, v);
    m_Entries.push_back(e);
}

void TiffWriter::Long(std::uint16_t tag, std::vector<std::uint32_t> values)
{
    Entry e{tag, 4, static_cast<std::uint32_t>(values.size()), {}};
    for (auto v : values)
        Put32(e.bytes, v);
    m_Entries.push_back(e);
}

void TiffWriter::Double(std::uint16_t tag, std::vector<double> values)
{
    Entry e{tag, 12, static_cast<std::uint32_t>(values.size()), {}};
    for (double d : values)
    {
        std::uint64_t bits;
        // Copies the bit pattern so that it can be split into two words, the high one first in a
        // big-endian file.
        std::memcpy(&bits, &d, 8);
        if (m_bBig)
            Put32(e.bytes, static_cast<std::uint32_t>(bits >> 32)), Put32(e.bytes, static_cast<std::uint32_t>(bits));
        else
            Put32(e.bytes, static_cast<std::uint32_t>(bits)), Put32(e.bytes, static_cast<std::uint32_t>(bits >> 32));
    }
    m_Entries.push_back(e);
}

// The count includes the terminating zero, as TIFF requires, so "abc" has count 4 and still fits
// in the entry itself.
void TiffWriter::Ascii(std::uint16_t tag, const std::string& text)
{
    Entry e{tag, 2, static_cast<std::uint32_t>(text.size() + 1), {}};
    e.bytes.assign(text.begin(), text.end());
    e.bytes.push_back(0);
    m_Entries.push_back(e);
}

// The field is written as given, with no check against type and count, so an entry can point
// anywhere or contradict its data.
void TiffWriter::Raw(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t field)
{
    Entry e{tag, type, count, {}};
    e.raw = true;
    e.field = field;
    m_Entries.push_back(e);
}

// Gives the offset at which Finish will place the directory, using the same size limit and
// padding; the two must change together. With 16 bytes of data and only inline values it is 24.
// Adding data or a value over 4 bytes afterwards moves it.
std::uint32_t TiffWriter::NextDirectoryOffset() const
{
    size_t data = m_Data.size();
    for (const Entry& e : m_Entries)
        if (!e.raw && e.bytes.size() > 4)
            data += e.bytes.size() + (e.bytes.size() & 1);
    return static_cast<std::uint32_t>(8 + data);
}

// Lays out header, data, then directory. It works on copies, so the writer's state is unchanged
// and a second call gives the same layout. Entries keep the order in which they were added, while
// TIFF wants ascending tags, so callers must add them that way.
std::vector<std::uint8_t> TiffWriter::Finish(std::uint32_t nextIfd)
{
    std::vector<Entry> entries = m_Entries;
    std::vector<std::uint8_t> data = m_Data;
    std::vector<std::uint32_t> fields;
    for (Entry& e : entries)
    {
        if (e.raw)
        {
            fields.push_back(e.field);
            continue;
        }
        if (e.bytes.size() > 4)
        {
            fields.push_back(8 + static_cast<std::uint32_t>(data.size()));
            data.insert(data.end(), e.bytes.begin(), e.bytes.end());
            if (data.size() & 1)
                data.push_back(0);
        }
        else
            fields.push_back(0);
    }
    std::vector<std::uint8_t> out;
    out.push_back(m_bBig ? 'M' : 'I');
    out.push_back(m_bBig ? 'M' : 'I');
    Put16(out, 42);
    Put32(out, 8 + static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    Put16(out, static_cast<std::uint16_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const Entry& e = entries[i];
        Put16(out, e.tag);
        Put16(out, e.type);
        Put32(out, e.count);
        if (e.raw || e.bytes.size() > 4)
            Put32(out, fields[i]);
        else
        {
            // Short values sit at the start of the 4-byte field in either byte order: a big-endian
            // 16-bit 1 is 00 01 00 00, which Put32 would write as 00 00 00 01.
            std::vector<std::uint8_t> field = e.bytes;
            field.resize(4, 0);
            out.insert(out.end(), field.begin(), field.end());
        }
    }
    Put32(out, nextIfd);
    return out;
}

// Builds an uncompressed 8-bit grey image in a single strip, with 0 as black. The pixel count is
// not checked against width * height. The pixels are added first because the strip offset tag
// needs their position.
std::vector<std::uint8_t> GreyTiff(int width, int height, const std::vector<std::uint8_t>& pixels, bool bigEndian)
{
    TiffWriter w(bigEndian);
    const std::uint32_t at = w.AddData(pixels);
    w.Long(256, {static_cast<std::uint32_t>(width)});
    w.Long(257, {static_cast<std::uint32_t>(height)});
    w.Short(258, {8});
    w.Short(259, {1});
    w.Short(262, {1});
    w.Long(273, {at});
    w.Short(277, {1});
    w.Long(278, {static_cast<std::uint32_t>(height)});
    w.Long(279, {static_cast<std::uint32_t>(pixels.size())});
    return w.Finish();
}
} // namespace imgtest
