// Reading shapefile sets: every record and every attribute of a 1,000,000-point set and of a
// 100,000-polyline set, with CShapefileObject and, on the same files in the same run, with
// shapelib's SHPReadObject and DBFReadStringAttribute. The sets are written with this library
// into a temporary device root when the program starts. Items per second are records per second.
#include "BenchRoot.h"

#include "core/DevicePath.h"
#include "shape/CShapefileObject.h"

#include <benchmark/benchmark.h>
#include <shapefil.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;

constexpr DWORD kPoints = 1000000;
constexpr DWORD kLines = 100000;
// WriteSet splits these into two parts of kLinePoints / 2 points each, so an odd number would give
// parts of unequal length.
constexpr int kLinePoints = 12;

struct Sets
{
    fs::path root;
    // Device paths for CShapefileObject; pointsHost and linesHost name the same files as host
    // paths for shapelib.
    std::wstring points = L"\\bench\\points.shp";
    std::wstring lines = L"\\bench\\lines.shp";
    std::string pointsHost, linesHost;
};

// Fields of both tables: a name, an integer and a real.
void WriteSet(const std::wstring& path, bool lines, DWORD count)
{
    CDbfFieldDescriptorEx name, id, value;
    name.m_strName = L"NAME";
    name.m_nType = DBF_FIELD_CHARACTER;
    name.m_nLength = 16;
    id.m_strName = L"ID";
    id.m_nType = DBF_FIELD_NUMERIC;
    value.m_strName = L"VALUE";
    value.m_nType = DBF_FIELD_FLOAT;
    value.m_nDecimalCount = 3;
    // The order here fixes the column order, and values[0] to values[2] below must follow it.
    CDbfFieldDescriptorEx* fields[] = {&name, &id, &value};
    CShapefileObject set;
    set.Create(path.c_str(), lines ? SHAPE_POLYLINE : SHAPE_POINT, fields, 3);
    CStringArray values;
    values.SetSize(3);
    for (DWORD i = 0; i < count; ++i)
    {
        if (lines)
        {
            CShapeCoordRecord record(SHAPE_POLYLINE);
            CPolyline part;
            for (int p = 0; p < kLinePoints; ++p)
            {
                // For i = 2 the line runs from (1001, 2000) to (1012, 1997.25).
                part.AddPoint(1000.0 + i * 0.5 + p, 2000.0 - p * 0.25);
                // After six points (p = 5) the first part is added and cleared. Without the clear,
                // the second part would repeat those points and the record would hold 18 instead
                // of 12.
                if (p == kLinePoints / 2 - 1)
                {
                    record.AddPart(part);
                    part.Clear();
                }
            }
            record.AddPart(part);
            set.AppendElement(record);
        }
        else
            set.AppendElement(CPoint2D(500000.0 + i * 0.125, 4000000.0 - i * 0.5));
        // One row is appended per shape, in the same order, so shape and row stay paired. For i =
        // 1500 the row is "feature 1500", "1500", "1.500"; the longest name, "feature 999999", has
        // 14 characters and fits the field's 16.
        values[0].Format(L"feature %u", i);
        values[1].Format(L"%u", i);
        values[2].Format(L"%.3f", i * 0.001);
        set.AppendDBRecord(values);
    }
    set.Close();
}

const Sets& GetSets()
{
    // The initialiser of the static runs once, on the first call; later calls return the same sets
    // without writing again.
    static const Sets sets = []
    {
        Sets s;
        s.root = BenchDeviceRoot("shape");
        fs::create_directories(s.root / "bench");
        WriteSet(s.points, false, kPoints);
        WriteSet(s.lines, true, kLines);
        fs::path host;
        DevicePath::ToHost(s.points.c_str(), host);
        s.pointsHost = host.string();
        DevicePath::ToHost(s.lines.c_str(), host);
        s.linesHost = host.string();
        return s;
    }();
    return sets;
}

// Opening the set and looking up its counts happen before the timed loop, so only reading is
// measured. The record and the string are reused from one read to the next.
void ReadOurs(benchmark::State& state, const std::wstring& path)
{
    CShapefileObject set;
    if (!set.Open(path.c_str(), 64))
    {
        state.SkipWithError("cannot open the set");
        return;
    }
    const DWORD count = set.GetNumElements();
    const LONG fields = static_cast<LONG>(set.GetNumDBFields());
    CDbf& table = set.GetDatabase();
    CShapeCoordRecord record;
    CString value;
    double sum = 0;
    for (auto _ : state)
    {
        for (DWORD i = 0; i < count; ++i)
        {
            set.ReadElement(i, record);
            double x, y;
            // Adding the last point's x to the sum makes the result depend on the shape read, as
            // ReadShapelib does with padfX.
            record.GetPoint(record.GetNumPoints() - 1, x, y);
            sum += x;
            for (LONG f = 0; f < fields; ++f)
            {
                // Table rows count from 1 here while elements count from 0: element 0 goes with
                // row 1, and the last element with row count.
                table.GetAttributeStr(value, i + 1, f);
                sum += value.GetLength();
            }
        }
    }
    // Using the sum keeps the compiler from dropping the additions that lead to it.
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}

void ReadShapelib(benchmark::State& state, const std::string& path)
{
    SHPHandle shp = SHPOpen(path.c_str(), "rb");
    // Replaces the four characters of ".shp", so points.shp leads to points.dbf beside it.
    DBFHandle dbf = DBFOpen((path.substr(0, path.size() - 4) + ".dbf").c_str(), "rb");
    // Either file may fail alone, so the one that did open is closed before returning.
    if (!shp || !dbf)
    {
        state.SkipWithError("shapelib cannot open the set");
        if (shp)
            SHPClose(shp);
        if (dbf)
            DBFClose(dbf);
        return;
    }
    int count = 0, type = 0;
    SHPGetInfo(shp, &count, &type, nullptr, nullptr);
    const int fields = DBFGetFieldCount(dbf);
    double sum = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < count; ++i)
        {
            SHPObject* object = SHPReadObject(shp, i);
            // SHPReadObject returns null when a read fails; the shape is then skipped but its
            // attributes are still read.
            if (object)
            {
                sum += object->padfX[object->nVertices - 1];
                // Shapelib allocates an object for each read and the caller must free it, so that
                // cost is part of the time measured.
                SHPDestroyObject(object);
            }
            for (int f = 0; f < fields; ++f)
            {
                // The returned text lies in a buffer owned by shapelib that a later read may
                // overwrite, so its length is taken at once.
                const char* value = DBFReadStringAttribute(dbf, i, f);
                sum += value ? static_cast<double>(std::strlen(value)) : 0.0;
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
    SHPClose(shp);
    DBFClose(dbf);
}

void BM_Points_Orvashape(benchmark::State& state)
{
    ReadOurs(state, GetSets().points);
}
void BM_Points_Shapelib(benchmark::State& state)
{
    ReadShapelib(state, GetSets().pointsHost);
}
void BM_Polylines_Orvashape(benchmark::State& state)
{
    ReadOurs(state, GetSets().lines);
}
void BM_Polylines_Shapelib(benchmark::State& state)
{
    ReadShapelib(state, GetSets().linesHost);
}
} // namespace

BENCHMARK(BM_Points_Orvashape)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Points_Shapelib)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Polylines_Orvashape)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Polylines_Shapelib)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    // Writes both sets before any benchmark starts; otherwise the first benchmark to call GetSets
    // would do it.
    GetSets();
    return RunBenchmarks(argc, argv);
}
