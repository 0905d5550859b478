// Fuzz target of the basemap's readers of outside files. The first byte chooses the reader:
// 0 the script functions' shapefile reader (then the main file's and the index file's lengths,
// 16-bit little-endian each, the main file, the index file and the dBASE table); 1 the text of a
// ".PRJ" file and of a ".shp.xml"; 2 the bytes of a layer information (".bli") file; 3 the bytes
// of an older ".dat" layer record.
#include "FreshRoot.h"

#include "basemap/BasemapServices.h"
#include "basemap/CLayerInfoFile.h"
#include "basemap/CScriptShapefile.h"
#include "basemap/CVectorLayer.h"
#include "foundation/tests/TestServiceDefaults.h"

#include "coordsys/CWktBase.h"
#include "ui/TestDriver.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// The layer information warnings close at once.
void ArmOnce()
{
    // The static's initialiser runs the comma list in order, once per process, however many inputs
    // follow.
    static const bool armed = (CTestDriver::Arm(), InstallTestServiceDefaults(), true);
    (void)armed;
}

void WriteFile(const fs::path& path, const std::uint8_t* data, size_t size)
{
    // The stream closes on return, so a reader opened afterwards finds the whole file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

CString TextOf(const std::uint8_t* data, size_t size)
{
    std::wstring text;
    for (size_t i = 0; i < size; ++i)
        text.push_back(static_cast<wchar_t>(data[i]));
    // Going through c_str() ends the text at the first NUL: the bytes 41 00 42 give "A".
    return CString(text.c_str());
}

void ScriptReader(const fs::path& root, const std::uint8_t* data, size_t size)
{
    if (size < 4)
        return;
    size_t shpLength = data[0] | (data[1] << 8);
    // An index length of 0 still writes an empty index file; 0xFFFF alone leaves the file out.
    const bool hasIndex = (data[2] | (data[3] << 8)) != 0xFFFF;
    size_t shxLength = hasIndex ? (data[2] | (data[3] << 8)) : 0;
    data += 4;
    size -= 4;
    // The lengths are clamped in file order, each to what is left, so the three slices never pass
    // the end. With 10 bytes left and lengths 6 and 9, the main file gets 6, the index 4 and the
    // table none.
    shpLength = std::min(shpLength, size);
    shxLength = std::min(shxLength, size - shpLength);
    WriteFile(root / "s.shp", data, shpLength);
    if (hasIndex)
        WriteFile(root / "s.shx", data + shpLength, shxLength);
    WriteFile(root / "s.dbf", data + shpLength + shxLength, size - shpLength - shxLength);
    CScriptShapefile handle;
    handle.SetPath(L"\\s.shp");
    CBoundingBox box;
    // The extents are asked for before Open, so this call works from the path alone.
    handle.GetExtents(box);
    if (!handle.Open(0, nullptr, false))
        return;
    CStringArray fields;
    handle.GetAttributes(fields);
    // Indexes start below zero and run to 69 whatever the file holds, so refused records are part
    // of the test; a nonzero result skips to the next.
    for (int64_t i = -2; i < 70; ++i)
    {
        if (handle.ReadRecord(i) != 0)
            continue;
        if (CShpRecord* record = handle.GetShpFile().GetCurrentRecord())
        {
            CShpPointArray points;
            record->GetPoints(points);
            // The part count comes from the file, so only the first eight parts are fetched.
            for (uint32_t p = 0; p < record->GetNumParts() && p < 8; ++p)
                record->GetPart(p, points);
        }
        handle.GetCurrentExtents();
    }
    handle.Rewind();
    handle.ReadRecord(0);
    handle.Close();
}

void PrjText(const std::uint8_t* data, size_t size)
{
    // The caller owns the parsed object; a null result is harmless to delete.
    delete ParsePrjText(TextOf(data, size));
    std::vector<CString> lines;
    size_t start = 0;
    // The end of the data counts as a line end, and i == size is tested first so that data[size]
    // is not read. "A\n" gives "A" and an empty line.
    for (size_t i = 0; i <= size; ++i)
        if (i == size || data[i] == '\n')
        {
            lines.push_back(TextOf(data + start, i - start));
            start = i + 1;
        }
    delete ParsePrjText(ExtractPrjText(lines, true));
    delete ParsePrjText(ExtractPrjText(lines, false));
}

void LayerInfo(const fs::path& root, const std::uint8_t* data, size_t size)
{
    fs::create_directories(root / "Built-in Storage" / "ORVA" / "Bli");
    const fs::path bli = root / "Built-in Storage" / "ORVA" / "Bli" / "f_SHP.bli";
    WriteFile(bli, data, size);
    // The warning state belongs to the class, not to one object, so it is reset to keep earlier
    // inputs from affecting this one.
    CLayerInfoFile::ResetWarningsForTests();
    // Only the .bli file is written; there is no shapefile at this path.
    CLayerInfoFile info(L"\\maps\\f.shp", true);
    CLayerInfo record;
    info.ReadLayerInfo(record);
    CVectorLayer layer;
    info.ReadDisplay(layer);
    info.ReadZoomLimits(layer);
    info.ReadLabelSettings(layer);
    unsigned char preview[64];
    info.ReadPreview(sizeof preview, preview);
    // Writing comes after the reads, so they see the fuzzed bytes unchanged. The file is then
    // closed before byPath opens it by its own name, after the write.
    info.WriteExtents(CBoundingBox(0, 1, 0, 1));
    info.Close();
    CLayerInfoFile byPath(L"\\Built-in Storage\\ORVA\\Bli\\f_SHP.bli", true);
    int32_t units = 0;
    byPath.GetLinearUnits(units);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // Arming comes before any reader runs, since a warning box would otherwise wait for a user.
    ArmOnce();
    FreshRoot fresh("basemap");
    const fs::path& root = fresh.Path();
    const std::uint8_t kind = data[0];
    ++data;
    --size;
    switch (kind % 4)
    {
    case 0:
        ScriptReader(root, data, size);
        break;
    case 1:
        PrjText(data, size);
        break;
    case 2:
        LayerInfo(root, data, size);
        break;
    default:
    {
        CString units, description;
        // The same bytes are parsed under both values of the flag, with the size passed along
        // because the record has no terminator to rely on.
        ParseLayerDatRecord(data, size, true, units, description);
        ParseLayerDatRecord(data, size, false, units, description);
        break;
    }
    }
    return 0;
}
