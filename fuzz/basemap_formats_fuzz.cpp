// Fuzz target of the basemap's format drivers. The first byte chooses the reader: 0 a MIF file
// and its MID file (the next two bytes, little-endian, give the MIF's length), loaded element by
// element with every record read back; 1 the bytes of a CR5 file; 2 the text of a DXF drawing
// through the DXF driver (block references that insert themselves, nest deep or fan out); 3 the
// bytes of a DGN design through the DGN driver's conversion (cells in cells, complex elements).
#include "FreshRoot.h"

#include "basemap/BasemapServices.h"
#include "basemap/CBasemapAttrTable.h"
#include "basemap/CBasemapElement.h"
#include "basemap/CCr5BasemapFile.h"
#include "basemap/CDgnBasemapFile.h"
#include "basemap/CDxfBasemapFile.h"
#include "basemap/CLayerHeap.h"
#include "basemap/CMifBasemapFile.h"
#include "foundation/tests/TestServiceDefaults.h"

#include "ui/TestDriver.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{
namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Opens the driver on the path and reads every element onto a heap of its own, then asks the
// table for a few records.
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
    if (table)
    {
        table->SetUpFields(CString());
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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const bool armed = (CTestDriver::Arm(), InstallTestServiceDefaults(), true);
    (void)armed;
    FreshRoot fresh("basemap_formats");
    const fs::path& root = fresh.Path();
    const std::uint8_t kind = data[0];
    ++data;
    --size;
    switch (kind % 4)
    {
    case 0:
    {
        if (size < 2)
            return 0;
        size_t mifLength = static_cast<size_t>(data[0] | (data[1] << 8));
        data += 2;
        size -= 2;
        mifLength = std::min(mifLength, size);
        WriteFile(root / "f.mif", data, mifLength);
        WriteFile(root / "f.mid", data + mifLength, size - mifLength);
        CMifBasemapFile driver;
        Load(driver, L"\\f.mif");
        break;
    }
    case 1:
    {
        WriteFile(root / "f.cr5", data, size);
        CCr5BasemapFile driver;
        Load(driver, L"\\f.cr5");
        break;
    }
    case 2:
    {
        WriteFile(root / "f.dxf", data, size);
        CDxfBasemapFile driver;
        Load(driver, L"\\f.dxf");
        break;
    }
    default:
    {
        WriteFile(root / "f.dgn", data, size);
        CDgnBasemapFile driver;
        Load(driver, L"\\f.dgn");
        break;
    }
    }
    return 0;
}
