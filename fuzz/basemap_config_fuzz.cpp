// Fuzz target of the basemap's configuration readers. The first byte chooses the reader: even, the
// rest is a basemap configuration (".bmc") file read into a basemap with its images; odd, an APM
// map file. Every input runs in a fresh device root; message boxes close at once.
#include "FreshRoot.h"

#include "basemap/BasemapHost.h"
#include "basemap/CBasemap.h"
#include "basemap/CBasemapConfigFile.h"
#include "basemap/CVectorLayer.h"
#include "foundation/tests/TestServiceDefaults.h"

#include "imaging/CImageSequence.h"
#include "ui/TestDriver.h"

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace
{
namespace fs = std::filesystem;

void ArmOnce()
{
    static const bool armed = (CTestDriver::Arm(), InstallTestServiceDefaults(), true);
    (void)armed;
}

// The storage folder inside the device root.
class CFuzzServices : public CBasemapTestServices
{
public:
    CString GetStorageFolder() override { return L"\\Storage\\"; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    ArmOnce();
    FreshRoot fresh("basemap_config");
    static CFuzzServices services;
    SetBasemapServices(&services);
    const fs::path storage = fresh.Path() / "Storage";
    fs::create_directories(storage);
    const bool apm = data[0] & 1;
    {
        std::ofstream out(storage / (apm ? "map.apm" : "fuzz.bmc"), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    CBasemap basemap;
    if (apm)
    {
        ReadApmMapFile(&basemap, L"\\Storage\\", L"map.apm");
    }
    else
    {
        CBasemapConfigFile file;
        file.Attach(&basemap, L"fuzz.bmc");
        if (file.Read(true))
        {
            // What was read writes again.
            file.Attach(&basemap, L"again.bmc");
            file.Write();
        }
    }
    basemap.RefreshLayerState();
    basemap.ClearLayers();
    BasemapHost().GetImages().RemoveAll();
    SetBasemapServices(&TestBasemapDefaults());
    return 0;
}
