// Zone files: the input is a ".zon" file in the data folder of a device root of its own. It is
// read as the program reads the project's zone file when a project opens
// (COrvaFieldDoc::ApplyZoneFile, with the file in use, so a usable zone becomes the zone
// settings) and as the Settings dialog reads a zone file chosen there (COrvaFieldDoc::ReadZoneFile
// into a new record). The boxes that say a file cannot be used close at once (armed test driver).
#include "FreshRoot.h"

#include "project/COrvaFieldDoc.h"
#include "project/ProjectApp.h"

#include "ui/TestDriver.h"

#include <cstddef>
#include <cstdint>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16))
        return 0;
    static const bool armed = (CTestDriver::Arm(), true);
    (void)armed;
    const FreshRoot root("project_zone");
    {
        std::ofstream out(root.Path() / "site.zon", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CProjectApp& app = GetProjectApp();
    app.m_strDataFolder = L"\\";
    app.m_strZoneFile = L"site.zon";
    app.m_bZoneFileInUse = true;
    app.m_ZoneRecord = CZoneRecord();
    app.m_Zone = CProjectZoneSettings();
    COrvaFieldDoc doc;
    doc.ApplyZoneFile();
    CZoneRecord chosen;
    doc.ReadZoneFile(L"site.zon", chosen);
    doc.DeleteContents();
    return 0;
}
