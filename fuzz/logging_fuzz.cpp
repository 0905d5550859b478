// Fuzz target of the point text file: the first byte selects the coordinate format of the
// way-point file (0 latitude/longitude, 1 metres, 2 US feet, 3 international feet), the rest is
// the file, written into a device root of its own and read twice, as the program reads it:
// LoadInto (every line, points with their line flags) and ReadPoints (the application's list).
// Whatever was read is written to a new file and read back, which must give as many points.
#include "FreshRoot.h"
#include "logging/CPointTextFile.h"
#include "logging/LoggingApp.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
class FuzzApp : public CLoggingApp
{
public:
    int GetWaypointFormat() override { return format; }
    int format = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    FreshRoot root("logging");
    FuzzApp app;
    app.format = data[0] % 4;
    SetLoggingApp(&app);
    std::ofstream(root.Path() / "points.txt", std::ios::binary)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));

    std::vector<std::unique_ptr<CWaypoint>> owned;
    {
        std::vector<CWaypoint*> list;
        CPointTextFile file;
        file.LoadInto(L"\\points.txt", list);
        for (CWaypoint* w : list)
            owned.emplace_back(w);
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
    std::vector<CWaypoint*> again;
    CPointTextFile copy;
    copy.LoadInto(L"\\copy.txt", again);
    if (again.size() != written)
        std::abort();
    for (CWaypoint* w : again)
        delete w;
    for (CWaypoint* w : app.Waypoints())
        delete w;
    app.Waypoints().clear();
    SetLoggingApp(nullptr);
    return 0;
}
