// Projection files beside a basemap file, as the layer information reads them when the layer has
// no stored system: the first byte chooses the file (even: "<name>.PRJ", its first line; odd:
// "<name>.shp.xml", the line that holds "PROJCS["), the rest is the file. The coordinate system and
// the linear units are asked through CLayerInfoFile. Each input has a device root of its own.
#include "FreshRoot.h"

#include "basemap/CLayerInfoFile.h"
#include "coordsys/CCoordSysRef.h"
#include "coordsys/CWktBase.h"
#include "foundation/tests/TestServiceDefaults.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    static const bool installed = (InstallTestServiceDefaults(), true);
    (void)installed;
    const FreshRoot root("basemap_prj");
    {
        std::ofstream out(root.Path() / ((data[0] & 1) ? "roads.shp.xml" : "roads.PRJ"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    CLayerInfoFile info(L"\\roads.shp", true);
    CCoordSysRef setting;
    info.GetCoordSys(setting);
    int32_t units = 0;
    info.GetLinearUnits(units);
    double factor = 0;
    info.GetUnitsFactor(factor);
    std::unique_ptr<CWktBase> text(info.ReadPrjFile());
    return 0;
}
