// Fuzz target of the basemap's project and shapefile drivers, opened and read element by element
// as a vector layer loads them, with the attribute table asked for a few records afterwards. The
// first byte chooses the driver: 0 the UDF driver (CUdfBasemapFile) on the rest as a project data
// file; 1 and 2 the shapefile driver (CShpBasemapFile; 2 styled, as a themed layer opens it), the
// rest being the main file's and the index file's lengths (16-bit little-endian each; an index
// length of 0xFFFF: no index file), the main file, the index file and the dBASE table. The UDF
// driver converts positions to the grid of the default zone settings. Each input has a device root
// of its own; message boxes close at once.
#include "FreshRoot.h"

#include "basemap/CBasemapAttrTable.h"
#include "basemap/CBasemapElement.h"
#include "basemap/CLayerHeap.h"
#include "basemap/CShpBasemapFile.h"
#include "basemap/CUdfBasemapFile.h"
#include "coordsys/GeodeticTransform.h"
#include "foundation/tests/TestServiceDefaults.h"

#include "ui/TestDriver.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>

namespace
{
namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Opens the driver on the path and reads every element onto a heap of its own, as a layer load
// does (an element the driver cannot make ends the load), then asks the table for a few records.
void Load(CBasemapFile& driver, const wchar_t* path)
{
    if (!driver.Open(path))
        return;
    std::unique_ptr<CBasemapAttrTable> table(driver.TakeAttrTable());
    CLayerHeap heap(64 * 1024);
    CLayerHeap::SetCurrent(&heap);
    uint32_t count = 0;
    for (; count < 200000; ++count)
    {
        CBasemapElement* e = driver.ReadNextElement();
        if (!e || IsBasemapEndMarker(e))
            break;
        CBoundingBox box;
        e->GetExtents(box);
        e->GetPointCount();
        delete e;
        driver.GetProgress();
    }
    CLayerHeap::SetCurrent(nullptr);
    CBoundingBox extents;
    driver.GetExtents(extents);
    driver.GetFeatureKind();
    driver.GetTypeName();
    if (table)
    {
        table->SetUpFields(CString());
        int32_t records = 0;
        table->GetRecordCount(records);
        for (uint32_t record = 0; record <= count + 1 && record < 40; ++record)
        {
            table->LoadRecord(record);
            CString value;
            for (int f = 0; f < table->m_FieldNames.GetSize() && f < 8; ++f)
            {
                table->FormatValue(value, record, table->m_FieldNames[f]);
                table->ReadLabelValue(value, record, table->m_FieldNames[f]);
            }
        }
    }
    driver.Close();
}

void Shapefile(const fs::path& root, const std::uint8_t* data, std::size_t size, bool styled)
{
    if (size < 4)
        return;
    std::size_t shpLength = static_cast<std::size_t>(data[0] | (data[1] << 8));
    const bool hasIndex = (data[2] | (data[3] << 8)) != 0xFFFF;
    std::size_t shxLength = hasIndex ? static_cast<std::size_t>(data[2] | (data[3] << 8)) : 0;
    data += 4;
    size -= 4;
    shpLength = std::min(shpLength, size);
    shxLength = std::min(shxLength, size - shpLength);
    WriteFile(root / "s.shp", data, shpLength);
    if (hasIndex)
        WriteFile(root / "s.shx", data + shpLength, shxLength);
    WriteFile(root / "s.dbf", data + shpLength + shxLength, size - shpLength - shxLength);
    CShpBasemapFile driver(styled);
    Load(driver, L"\\s.shp");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 17))
        return 0;
    static const bool armed = (CTestDriver::Arm(), InstallTestServiceDefaults(), InitGeodeticParams(), true);
    (void)armed;
    FreshRoot fresh("basemap_drivers");
    const fs::path& root = fresh.Path();
    const std::uint8_t kind = data[0] % 3;
    ++data;
    --size;
    if (kind == 0)
    {
        WriteFile(root / "layer.udf", data, size);
        CUdfBasemapFile driver;
        Load(driver, L"\\layer.udf");
    }
    else
        Shapefile(root, data, size, kind == 2);
    return 0;
}
