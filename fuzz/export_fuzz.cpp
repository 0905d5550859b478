// Fuzz target of the pack file reader: the input is written as a pack file and listed, and every
// listed entry is extracted into a private folder.
#include "core/DevicePath.h"
#include "export/CPackFile.h"
#include "core/tests/RemoveAtExit.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Done once per process, before the first path is resolved. mkdtemp fills in the X's in place,
    // hence the modifiable string; if it fails, ORVA_ROOT is left as it was.
    static const bool rootSet = []
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orva-export-fuzz-XXXXXX").string();
        if (const char* dir = mkdtemp(pattern.data()))
        {
            setenv("ORVA_ROOT", dir, 1);
            RemoveAtExit(dir);
        }
        return true;
    }();
    (void)rootSet;
    std::filesystem::path host;
    if (!DevicePath::ToHost(L"\\fuzz.xpk", host))
        return 0;
    {
        // The scope closes the stream, so the whole pack is on disk before it is listed.
        std::ofstream out(host, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CPackFile pack(L"\\fuzz.xpk");
    pack.SetReadOnly();
    std::vector<CPackEntry> entries;
    int version = 0;
    // Entries share one target path, and at most 16 are extracted: a listing of 40 stops after
    // index 15.
    if (pack.ReadDirectory(entries, version))
        for (size_t i = 0; i < entries.size() && i < 16; ++i)
            pack.Extract(entries[i].m_StorageName, L"\\out\\entry.bin");
    std::filesystem::path out;
    if (DevicePath::ToHost(L"\\out", out))
    {
        // With an error code, a failed removal doesn't throw and end the run.
        std::error_code ec;
        std::filesystem::remove_all(out, ec);
    }
    return 0;
}
