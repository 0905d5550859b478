// Fuzz target of the shapefile library: a set's main file, index file and table come from the
// input; the set is read record by record and in sequence, edited and compacted, and the table is
// read on its own. Input: the main file's length and the index file's length (16-bit
// little-endian each; 0xFFFF for no index file), the main file, the index file, then the table.
#include "shape/CDbf.h"
#include "shape/CShapefileObject.h"
#include "ui/TestDriver.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

const fs::path& Root()
{
    static const fs::path root = []
    {
        std::string pattern = (fs::temp_directory_path() / "orvashape-fuzz-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        fs::path p = made ? fs::path(made) : fs::temp_directory_path() / "orvashape-fuzz";
        fs::create_directories(p);
        setenv("ORVA_ROOT", p.c_str(), 1);
        // The set's message boxes (missing index, differing record counts) close at once.
        CTestDriver::Arm();
        return p;
    }();
    return root;
}

void WriteFile(const fs::path& path, const std::uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path& root = Root();
    if (size < 4)
        return 0;
    size_t shpLength = data[0] | (data[1] << 8);
    const bool hasIndex = (data[2] | (data[3] << 8)) != 0xFFFF;
    size_t shxLength = hasIndex ? (data[2] | (data[3] << 8)) : 0;
    data += 4;
    size -= 4;
    shpLength = std::min(shpLength, size);
    shxLength = std::min(shxLength, size - shpLength);
    for (const char* name :
         {"f.shp", "f.shx", "f.dbf", "f.SHX", "f~compact.SHP", "f~compact.SHX", "f~compact.dbf"})
        fs::remove(root / name);
    WriteFile(root / "f.shp", data, shpLength);
    if (hasIndex)
        WriteFile(root / "f.shx", data + shpLength, shxLength);
    WriteFile(root / "f.dbf", data + shpLength + shxLength, size - shpLength - shxLength);

    {
        CShapefileObject set;
        if (set.Open(L"\\f.shp", 66))
        {
            CShapeCoordRecord record;
            CStringArray values;
            const DWORD count = std::min<DWORD>(set.GetNumElements(), 64);
            for (DWORD i = 0; i < count; ++i)
            {
                set.ReadElement(i, record);
                set.ReadDBRecord(i, values);
            }
            CShapeCoordRecord sequential;
            set.ReadElement(0, sequential);
            for (int i = 0; i < 64 && set.ReadElement(sequential); ++i)
            {
            }
            set.MoveElement(0, 1.5, -2);
            set.MovePoint(1, 1, 3, 4);
            set.InsertPoint(0, 1, 7, 7);
            set.DeletePoint(1, 0);
            set.MarkAsDeleted(1);
            set.Undelete(1);
            set.SplitElement(0, 1);
            set.MergeElements(0, 1);
            set.DeleteElement(0);
            set.Compact();
            set.Close();
        }
    }
    {
        CDbf table;
        if (table.Open(L"\\f.dbf", RW_READ, nullptr))
        {
            CStringArray values;
            CString value;
            const DWORD count = std::min<DWORD>(table.GetNumRecords(), 64);
            for (DWORD i = 0; i < count; ++i)
            {
                table.ReadRecord(i, values);
                table.GetAttributeStr(value, i + 1, static_cast<LONG>(i % (table.GetNumFields() + 1)));
                table.IsValidRecord(i);
            }
            table.Rewind();
            for (int i = 0; i < 64 && table.ReadRecord(); ++i)
            {
            }
            table.GetRecordFields(values);
            table.AppendRecord(values, true);
            table.MarkRecordAsDeleted(0);
            table.DeleteLastRecord(1);
            table.Close();
        }
    }
    return 0;
}
