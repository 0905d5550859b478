// The projected-systems catalogue file (ProjCsBD.BIN of the program folder), which a user can
// replace: the input is the file, read by a fresh catalogue the way the coordinate-system pages
// search it (by name, by parameters, then filtered by name, geographic system, projection and
// unit). Each input has a device root of its own.
#include "FreshRoot.h"

#include "coordsys/CCoordSysCatalog.h"

#include "core/DevicePath.h"
#include "core/FileApi.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// The catalogue's place in the device root: the program folder's ProjCsBD.BIN.
std::filesystem::path CatalogPath()
{
    wchar_t path[260] = {};
    GetModuleFileName(nullptr, path, 260);
    std::wstring device(path);
    device = device.substr(0, device.rfind(L'\\')) + L"\\ProjCsBD.BIN";
    std::filesystem::path host;
    DevicePath::ToHost(device.c_str(), host);
    return host;
}

void Search(CCoordSysCatalog& catalog, const CString& text, const double values[10])
{
    CPtrList found, filtered;
    catalog.LoadProjCsRecords(text, &found);
    catalog.FindProjCsByParams(values, &found);
    catalog.FilterByName(text, &found, &filtered);
    catalog.FilterByGeogCsName(L"GCS_North_American_1983", &found, &filtered);
    catalog.FilterOutByName(L"UTM", &found, &filtered);
    catalog.FilterByProjection(L"Transverse_Mercator", &found, &filtered);
    catalog.FilterByKind(9, &found, &filtered);
    for (POSITION pos = found.GetHeadPosition(); pos;)
    {
        const auto* record = static_cast<const CProjCsRecord*>(found.GetNext(pos));
        record->GetName();
        record->GetGeogCsName();
        record->GetProjectionName();
        for (int slot = 0; slot < 10; ++slot)
            record->IsSlotEmpty(slot);
        LinearUnitName(record->GetUnitCode());
        LinearUnitMeters(record->GetUnitCode());
    }
    filtered.RemoveAll();
    CCoordSysCatalog::FreeProjCsRecords(found);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const FreshRoot root("coordsys_catalog");
    const std::filesystem::path file = CatalogPath();
    std::filesystem::create_directories(file.parent_path());
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CCoordSysCatalog catalog;
    // Parameters of a Transverse Mercator zone, and the first record's own parameters when the
    // file holds one, so that the parameter search also finds something.
    double values[10] = {500000.0, 0.0, -117.0, 0.9996, 0.0};
    Search(catalog, L"UTM", values);
    if (size >= CProjCsRecord::kSize)
    {
        CProjCsRecord first;
        std::memcpy(first.m_bytes, data, CProjCsRecord::kSize);
        for (int slot = 0; slot < 10; ++slot)
            values[slot] = first.GetParamValue(slot);
        Search(catalog, first.GetName().Left(8), values);
    }
    return 0;
}
