// Export speed: logged features with ten points each exported to grouped shapefiles and to one
// delimited text file, at two sizes (the cost must grow about linearly), and, in the same run,
// GDAL's ogr2ogr converting a GeoJSON of the same features (WGS84, reprojected to the same UTM
// zone as the export) to a shapefile and to CSV. Counters: points, write calls of the exporter.
#include "BenchRoot.h"

#include "coordsys/GeodeticTransform.h"
#include "core/DevicePath.h"
#include "export/CFormatExporters.h"
#include "foundation/tests/TestFoundationServices.h"
#include "export/ExportShell.h"
#include "foundation/tests/TestFoundationServices.h"
#include "project/COrvaFieldDoc.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sys/resource.h>

namespace
{
namespace fs = std::filesystem;

// Answers the display settings query with coordinate mode 1 and leaves the other fields as
// CDisplaySettings constructs them; every other service comes from the test base class.
class CGridDisplay : public CTestFoundationServices
{
public:
    CDisplaySettings GetDisplaySettings() override
    {
        CDisplaySettings d;
        d.nCoordinateMode = 1;
        return d;
    }
};

// Features of 50 names, lines of ten points with two attribute values.
class CBenchProject : public IExportShell
{
public:
    // Builds the whole document in memory with ids from 1 to features. Each record is released
    // from its smart pointer as it is made, and the document or the feature's lists then hold the
    // raw pointer.
    explicit CBenchProject(int features)
    {
        for (int i = 1; i <= features; ++i)
        {
            auto* f = MakeUdfRecord<CUdfFeatureRecord>().release();
            // The remainder gives Name00 to Name49, with feature 50 falling into Name00. At 50,000
            // features each name has 1000 of them to group.
            f->m_strName.Format(L"Name%02d", i % 50);
            f->m_nKind = 2;
            f->SetId(CFeatureId(static_cast<std::uint32_t>(i)));
            auto* a = MakeUdfRecord<CUdfAttributeRecord>().release();
            a->m_strName = L"Species";
            a->m_strValue.Format(L"Oak %d", i);
            f->m_Attributes.AddTail(a);
            auto* b = MakeUdfRecord<CUdfAttributeRecord>().release();
            b->m_strName = L"Height";
            b->m_nValueKind = UDF_VALUE_NUMBER;
            b->m_dValue = i * 0.25;
            b->m_nDecimals = 2;
            f->m_Attributes.AddTail(b);
            for (int k = 0; k < 10; ++k)
            {
                auto* p = MakeUdfRecord<CUdfPointRecord>().release();
                // Ten ids per feature without gaps or overlap: feature 1 takes 1 to 10, feature 2
                // takes 11 to 20.
                p->m_nPointId = CPointId(static_cast<std::uint32_t>((i - 1) * 10 + k + 1));
                p->m_strName.Format(L"P%d", k);
                // Features lie on a grid of 500 rows, 0.001 degree apart, stored in radians.
                // Feature 1234 starts at latitude 45.234 (1234 % 500 = 234) and longitude 15.002
                // (1234 / 500 = 2, integer division). Even 200,000 features reach only about 15.4
                // degrees, well inside UTM zone 33.
                p->m_dLatitude = (45.0 + (i % 500) * 0.001 + k * 0.0001) * M_PI / 180.0;
                p->m_dLongitude = (15.0 + (i / 500) * 0.001 + k * 0.0001) * M_PI / 180.0;
                p->m_dHeight = 100.0 + k;
                f->m_Points.AddTail(p);
            }
            doc.m_Features[CFeatureId(static_cast<std::uint32_t>(i))] = f;
        }
        // The next free id must lie above every id used in the loop.
        doc.m_nNextFeatureId = static_cast<std::uint32_t>(features + 1);
        // One byte per feature id, hence the extra element: ids start at 1, and slot 0 is cleared
        // because no feature has it.
        selection.assign(static_cast<size_t>(features) + 1, 1);
        selection[0] = 0;
        count = features;
    }
    ~CBenchProject() override { doc.DeleteContents(); }
    CExportSettings GetSettings() override { return CExportSettings(); }
    // The benchmark's exports read the settings only; nothing swaps them.
    CExportSettingSet GetSettingSet() override { return set; }
    void SetSettingSet(const CExportSettingSet& given, bool /*store: the bench has no profile*/) override
    {
        set = given;
    }
    void RaiseSettingsChanged() override {}
    // The document stays owned by this object, so the pointer is good only while the project
    // lives.
    COrvaFieldDoc* GetDocument() override { return &doc; }
    CString GetProjectPath() override { return L"\\bench.udf"; }
    CString GetDataFolder() override { return L"\\"; }
    CString GetProgramFolder() override { return L"\\"; }
    CString GetCoordSysDescription() override { return L"UTM"; }
    CString GetProgramVersion() override { return L"bench"; }
    int GetFileEncoding() override { return 0; }
    CString BuildLayerInfoFolder() override { return L"\\"; }
    bool RetargetPaths(const CString&, const CString&, const std::vector<CString>&,
                       const std::vector<CString>&, bool, bool) override
    {
        return false;
    }
    bool MergeSavedViews(const CString&, const CString&) override { return false; }

    // The same features as GeoJSON (longitude, latitude in degrees).
    void WriteGeoJson(const fs::path& path) const
    {
        std::ofstream out(path);
        out << "{\"type\":\"FeatureCollection\",\"features\":[\n";
        // Commas are written before every element but the first, for features and again for
        // points, because JSON allows none after the last.
        bool first = true;
        char buf[128];
        for (const auto& [id, f] : doc.m_Features)
        {
            out << (first ? "" : ",\n") << "{\"type\":\"Feature\",\"properties\":{\"Species\":\"Oak " << id
                << "\",\"Height\":" << id.Value() * 0.25
                << "},\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
            first = false;
            bool firstPoint = true;
            for (POSITION p = f->m_Points.GetHeadPosition(); p;)
            {
                const CUdfPointRecord* pt = f->m_Points.GetNext(p);
                // Converts the stored radians back to degrees. Nine decimals are about a tenth of
                // a millimetre on the ground, so rounding does not noticeably move the points.
                std::snprintf(buf, sizeof buf, "%s[%.9f,%.9f,%.3f]", firstPoint ? "" : ",",
                              pt->m_dLongitude * 180 / M_PI, pt->m_dLatitude * 180 / M_PI, pt->m_dHeight);
                out << buf;
                firstPoint = false;
            }
            out << "]}}";
        }
        out << "\n]}\n";
    }

    COrvaFieldDoc doc;
    CExportSettingSet set;
    std::vector<BYTE> selection;
    int count = 0;
};

CBenchProject& Project(int features)
{
    // Projects are kept per size for the life of the process, since the library may call a
    // benchmark function several times while settling its iteration count. The unique_ptr keeps
    // each object in place, so returned references survive later insertions.
    static std::map<int, std::unique_ptr<CBenchProject>> projects;
    auto& p = projects[features];
    if (!p)
        p = std::make_unique<CBenchProject>(features);
    return *p;
}

void Setup()
{
    BenchDeviceRoot("export");
    // The services are registered by address, so the object is static and outlives this call.
    // Setup runs at the start of every benchmark, before a project is built or an exporter made.
    static CGridDisplay display;
    SetFoundationServices(&display);
    InitGeodeticParams();
}

// Empties the folder on the host and returns the same place as a device path: "shp" gives "\shp\".
// Without this, later iterations would meet the files of earlier ones.
CString FreshFolder(const char* name)
{
    const fs::path host = fs::path(BenchDeviceRoot("export")) / name;
    fs::remove_all(host);
    fs::create_directories(host);
    return CString(L"\\") + CString(name) + L"\\";
}

// Exporter must be constructible from the project and offer the setters and export calls used
// below; oneFile chooses between one combined file and the grouped output.
template <class Exporter> void RunExport(benchmark::State& state, bool oneFile, const char* folderName)
{
    Setup();
    CBenchProject& project = Project(static_cast<int>(state.range(0)));
    std::uint64_t writes = 0;
    int points = 0;
    for (auto _ : state)
    {
        // Deleting the previous output can take long, so it is kept off the clock. Constructing
        // and configuring the exporter is timed.
        state.PauseTiming();
        const CString folder = FreshFolder(folderName);
        state.ResumeTiming();
        Exporter e(project);
        e.SetFolder(folder);
        e.SetFileName(L"all");
        e.SetSelection(project.selection.data(), project.count, project.count, project.count);
        e.SetFileOptions(false, true);
        // The counter is a static running total, so the difference gives this export's calls. The
        // value reported in the end is that of the last iteration.
        const std::uint64_t before = CExportFile::s_WriteCalls;
        const bool ok = oneFile ? e.ExportToOneFile() : e.Export();
        writes = CExportFile::s_WriteCalls - before;
        points = e.GetTotalPoints();
        // An export without points counts as failed, so that an empty run cannot pass for a very
        // fast one.
        if (!ok || points == 0)
            state.SkipWithError("export failed");
    }
    state.counters["points"] = points;
    state.counters["write_calls"] = static_cast<double>(writes);
}

void BM_ShapefilesGrouped(benchmark::State& state)
{
    RunExport<CShpExporter>(state, false, "shp");
}

void BM_TextOneFile(benchmark::State& state)
{
    RunExport<CTxtExporter>(state, true, "txt");
}

void Ogr2ogr(benchmark::State& state, const char* format, const char* target)
{
    Setup();
    // Asks the shell whether the converter is on the path, before the costly GeoJSON is written.
    if (std::system("command -v ogr2ogr > /dev/null 2>&1") != 0)
    {
        state.SkipWithError("ogr2ogr is not installed");
        return;
    }
    CBenchProject& project = Project(static_cast<int>(state.range(0)));
    const fs::path dir = fs::path(BenchDeviceRoot("export")) / "ogr";
    fs::create_directories(dir);
    // The size is part of the name, so a file already written for the same feature count is reused
    // and another count gets its own.
    const fs::path json = dir / ("in" + std::to_string(state.range(0)) + ".geojson");
    if (!fs::exists(json))
        project.WriteGeoJson(json);
    // RUSAGE_CHILDREN adds up all children waited for so far, including the probe above and
    // earlier conversions, so a starting value is needed. std::system waits for the shell, which
    // brings the converter's time into the total.
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    for (auto _ : state)
    {
        state.PauseTiming();
        fs::remove_all(dir / target);
        state.ResumeTiming();
        // The format name may contain a space and so needs its quotes. EPSG:32633 is UTM zone 33
        // north, whose central meridian of 15 degrees is where the features begin. The measured
        // time includes starting the shell and the converter.
        const std::string command = std::string("ogr2ogr -f \"") + format +
                                    "\" -s_srs EPSG:4326 -t_srs EPSG:32633 '" + (dir / target).string() +
                                    "' '" + json.string() + "' > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("ogr2ogr failed");
    }
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    // The converter's own processor time per run (the benchmark's CPU column is this process's).
    state.counters["child_cpu_ms"] = (seconds(after.ru_utime) + seconds(after.ru_stime) -
                                      seconds(before.ru_utime) - seconds(before.ru_stime)) *
                                     1000.0 / static_cast<double>(state.iterations());
    // Worked out from the ten points per feature, not read back from the converter's output.
    state.counters["points"] = static_cast<double>(project.count) * 10;
}

void BM_Ogr2ogrShapefile(benchmark::State& state)
{
    Ogr2ogr(state, "ESRI Shapefile", "out.shp");
}

void BM_Ogr2ogrCsv(benchmark::State& state)
{
    Ogr2ogr(state, "CSV", "out.csv");
}
} // namespace

// The second size is four times the first, so a linear cost shows as about four times the time.
BENCHMARK(BM_ShapefilesGrouped)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextOneFile)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();
// The work happens in a child process, so real time is the figure to compare; this process's own
// processor time would be close to nothing.
BENCHMARK(BM_Ogr2ogrShapefile)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Ogr2ogrCsv)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
