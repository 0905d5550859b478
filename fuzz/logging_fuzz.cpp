// Fuzz target of the point text file: the first byte selects the coordinate format of the
// way-point file (0 latitude/longitude, 1 metres, 2 US feet, 3 international feet), the rest is
// the file, written into a device root of its own and read twice, as the program reads it:
// LoadInto (every line, points with their line flags) and ReadPoints (the application's list).
// Whatever was read is written to a new file and read back, which must give as many points.
// A first byte of 0xF0 makes the rest a tile path of the navigation program's tile folders (as
// Latin-1 text), read into a tile record as the navigator window reads it; 0xF1 makes the rest a
// ".WAY" file, loaded element by element through the waypoint layer's driver.
#include "FreshRoot.h"
#include "logging/CNavigatorWnd.h"
#include "logging/CPointTextFile.h"
#include "logging/CWayBasemapFile.h"
#include "logging/LoggingApp.h"
#include "logging/tests/TestLoggingApp.h"

#include "basemap/CBasemapElement.h"
#include "foundation/tests/TestServiceDefaults.h"
#include "ui/TestDriver.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
class FuzzApp : public CTestLoggingApp
{
public:
    int GetWaypointFormat() override { return format; }
    int format = 0;
};
} // namespace

namespace
{
void FuzzTilePath(const uint8_t* data, size_t size)
{
    CString path;
    for (size_t i = 0; i < size && i < 4096; ++i)
        path += static_cast<wchar_t>(data[i]);
    const ORVA_NAV_TILE tile = CNavigatorWnd::ParseTilePath(path);
    const float scale = tile.fScale;
    if (tile.bParsed && scale != 0.25f && scale != 1.0f && scale != 4.0f && scale != 16.0f && scale != 64.0f)
        std::abort();
}

void FuzzWayFile(const FreshRoot& root, const uint8_t* data, size_t size)
{
    std::ofstream(root.Path() / "layer.way", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    CWayBasemapFile driver;
    if (!driver.Open(L"\\layer.way"))
        return;
    std::unique_ptr<CBasemapAttrTable> table(driver.TakeAttrTable());
    for (uint32_t n = 1;; ++n)
    {
        CBasemapElement* e = driver.ReadNextElement();
        if (!e || IsBasemapEndMarker(e))
            break;
        delete e;
        CString value;
        if (!table || !table->FormatValue(value, n, L"Name"))
            std::abort();
    }
    driver.Close();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The way-point reader converts grid coordinates through the foundation's services, which the
    // program would install: the test defaults stand in for them here. A file that does not read
    // whole is said in a box, which the test driver closes at once.
    static const bool installed = (CTestDriver::Arm(), InstallTestServiceDefaults(), true);
    (void)installed;
    if (size < 1)
        return 0;
    if (data[0] == 0xF0)
    {
        FuzzTilePath(data + 1, size - 1);
        return 0;
    }
    FreshRoot root("logging");
    if (data[0] == 0xF1)
    {
        FuzzWayFile(root, data + 1, size - 1);
        return 0;
    }
    FuzzApp app;
    app.format = data[0] % 4;
    SetLoggingApp(&app);
    std::ofstream(root.Path() / "points.txt", std::ios::binary)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));

    std::vector<CWaypointOwner> owned;
    {
        CPointTextFile file;
        file.LoadInto(L"\\points.txt", owned);
    }
    {
        CPointTextFile file;
        if (file.Open(L"\\points.txt", false))
            file.ReadPoints();
    }
    // What was read is written again (names and descriptions a line cannot hold are refused) and
    // must read back point for point.
    size_t written = 0;
    {
        CPointTextFile file;
        if (file.Create(L"\\copy.txt"))
            for (const auto& w : owned)
                written += file.WriteWaypoint(w.get()) ? 1 : 0;
    }
    std::vector<CWaypointOwner> again;
    CPointTextFile copy;
    copy.LoadInto(L"\\copy.txt", again);
    if (again.size() != written)
        std::abort();
    SetLoggingApp(nullptr);
    return 0;
}
