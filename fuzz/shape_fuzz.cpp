// Fuzz target of the shapefile library: a set's main file, index file and table come from the
// input, written to a device root of its own for each input. The set is read through the
// loader, as map layers read it (every record, with its attributes), then record by record and
// in sequence, edited and compacted, and the table is read on its own. Input: the main file's
// length and the index file's length (24-bit little-endian each; 0xFFFFFF for no index file),
// the main file, the index file, then the table.
#include "FreshRoot.h"
#include "shape/CDbf.h"
#include "shape/CShapeFileLoader.h"
#include "shape/CShapefileObject.h"
#include "geometry/CStringSet.h"
#include "ui/TestDriver.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// Every record of a set is read, however many there are, up to a bound that keeps one run short.
constexpr DWORD kMaxRecords = 20000;

void WriteFile(const fs::path& path, const std::uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 6)
        return 0;
    static const bool armed = []
    {
        // The set's message boxes (missing index, differing record counts) close at once.
        CTestDriver::Arm();
        return true;
    }();
    (void)armed;
    FreshRoot fresh("shape");
    const fs::path& root = fresh.Path();
    size_t shpLength = data[0] | (data[1] << 8) | (data[2] << 16);
    const size_t indexField = data[3] | (data[4] << 8) | (data[5] << 16);
    const bool hasIndex = indexField != 0xFFFFFF;
    size_t shxLength = hasIndex ? indexField : 0;
    data += 6;
    size -= 6;
    shpLength = std::min(shpLength, size);
    shxLength = std::min(shxLength, size - shpLength);
    WriteFile(root / "f.shp", data, shpLength);
    if (hasIndex)
        WriteFile(root / "f.shx", data + shpLength, shxLength);
    WriteFile(root / "f.dbf", data + shpLength + shxLength, size - shpLength - shxLength);

    {
        CShapeFileLoader loader;
        if (loader.OpenFile(L"\\f.shp"))
        {
            CStringSet wanted;
            wanted.Add(L"NAME");
            CShapeCoordRecord record;
            CStringArray names, values;
            for (DWORD i = 0; i < kMaxRecords && loader.ReadNextFeature(i % 2 == 0, wanted, record, names, values);
                 ++i)
                loader.GetLoadProgress();
        }
    }
    {
        CShapefileObject set;
        if (set.Open(L"\\f.shp", 66))
        {
            CShapeCoordRecord record;
            CStringArray values;
            const DWORD count = std::min<DWORD>(set.GetNumElements(), kMaxRecords);
            for (DWORD i = 0; i < count; ++i)
            {
                set.ReadElement(i, record);
                set.ReadDBRecord(i, values);
            }
            CShapeCoordRecord sequential;
            set.ReadElement(0, sequential);
            for (DWORD i = 0; i < kMaxRecords && set.ReadElement(sequential); ++i)
            {
            }
            // The edits are run for what they do with damaged input; whether each succeeds does not
            // matter here.
            static_cast<void>(set.MoveElement(0, 1.5, -2));
            static_cast<void>(set.MovePoint(1, 1, 3, 4));
            static_cast<void>(set.InsertPoint(0, 1, 7, 7));
            static_cast<void>(set.DeletePoint(1, 0));
            static_cast<void>(set.MarkAsDeleted(1));
            static_cast<void>(set.Undelete(1));
            static_cast<void>(set.SplitElement(0, 1));
            static_cast<void>(set.MergeElements(0, 1));
            static_cast<void>(set.DeleteElement(0));
            static_cast<void>(set.Compact());
            set.Close();
        }
    }
    {
        CDbf table;
        if (table.Open(L"\\f.dbf", RW_READ, nullptr))
        {
            CStringArray values;
            CString value;
            // The table never claims more records than its file holds.
            const DWORD count = std::min<DWORD>(table.GetNumRecords(), kMaxRecords);
            for (DWORD i = 0; i < count; ++i)
            {
                table.ReadRecord(i, values);
                table.GetAttributeStr(value, i + 1, static_cast<LONG>(i % (table.GetNumFields() + 1)));
                table.IsValidRecord(i);
            }
            table.Rewind();
            for (DWORD i = 0; i < kMaxRecords && table.ReadRecord(); ++i)
            {
            }
            table.GetRecordFields(values);
            static_cast<void>(table.AppendRecord(values, true));
            static_cast<void>(table.MarkRecordAsDeleted(0));
            static_cast<void>(table.DeleteLastRecord(1));
            static_cast<void>(table.Close());
        }
    }
    return 0;
}
