// Reading a large DXF drawing: this library (open with header, layers and blocks, then every
// entity) against GDAL's DXF driver through its C API, on the same file made here. Besides the
// time, each reader's peak memory is measured in a child process (the resident-set growth while
// reading), so the two figures do not mix.
#include "BenchRoot.h"

#include "dxf/CDxfEntity.h"
#include "dxf/CDxfFile.h"

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
const char* kFileName = "bench.dxf";
// This is a lower limit, not an exact length: MakeDrawing ends with the first buffer flush that
// brings the total to 104,857,600 bytes or more.
const std::size_t kTargetBytes = 100u * 1024u * 1024u;

// The benchmark's device root, removed (with the drawing) at exit.
std::string Root()
{
    return BenchDeviceRoot("dxf");
}

std::string HostFile()
{
    return Root() + "/" + kFileName;
}

// A drawing of about 100 MB in the release-2000 style: header, 8 layers, one block, and a mix
// of lines, lightweight polylines, circles, arcs, points, texts and inserts with handles.
void MakeDrawing()
{
    // Both benchmarks call this, so whichever runs first writes the file and the other reuses it.
    // The size test can stand for "complete" because the entity loop below does not end before
    // kTargetBytes have been passed to the stream.
    if (std::filesystem::exists(HostFile()) && std::filesystem::file_size(HostFile()) >= kTargetBytes)
        return;
    std::ofstream out(HostFile(), std::ios::binary);
    std::string buffer;
    buffer.reserve(1 << 20);
    // Appends one DXF group: the code right-aligned in three columns on its own line, then the
    // value on the next. All output goes through the buffer, so its size also counts the header
    // and tables.
    auto pair = [&](int code, const std::string& value)
    {
        char line[16];
        std::snprintf(line, sizeof(line), "%3d\n", code);
        buffer += line;
        buffer += value;
        buffer += '\n';
    };
    auto real = [](double v)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%.6f", v);
        return std::string(text);
    };
    pair(0, "SECTION");
    pair(2, "HEADER");
    pair(9, "$ACADVER");
    pair(1, "AC1015");
    pair(9, "$EXTMIN");
    pair(10, "0.0");
    pair(20, "0.0");
    pair(9, "$EXTMAX");
    pair(10, "100000.0");
    pair(20, "100000.0");
    pair(0, "ENDSEC");
    pair(0, "SECTION");
    pair(2, "TABLES");
    pair(0, "TABLE");
    pair(2, "LAYER");
    // The count has to agree with the loop below. Entities later choose their layer with i % 8, so
    // Layer0 to Layer7 cover every name they use.
    pair(70, "8");
    for (int i = 0; i < 8; ++i)
    {
        pair(0, "LAYER");
        pair(2, "Layer" + std::to_string(i));
        pair(70, "0");
        pair(62, std::to_string(i + 1));
        pair(6, "CONTINUOUS");
    }
    pair(0, "ENDTAB");
    pair(0, "ENDSEC");
    pair(0, "SECTION");
    pair(2, "BLOCKS");
    pair(0, "BLOCK");
    pair(8, "0");
    // The INSERT entities refer to the block by this name, so the two strings must stay equal.
    pair(2, "MARK");
    pair(70, "0");
    pair(10, "0.0");
    pair(20, "0.0");
    pair(0, "LINE");
    pair(8, "0");
    pair(10, "-1.0");
    pair(20, "0.0");
    pair(11, "1.0");
    pair(21, "0.0");
    pair(0, "ENDBLK");
    pair(0, "ENDSEC");
    pair(0, "SECTION");
    pair(2, "ENTITIES");
    unsigned handle = 0x100;
    std::size_t written = 0;
    for (long i = 0; written < kTargetBytes; ++i)
    {
        // The multipliers and the remainder scatter neighbouring entities over the extent: i =
        // 3000 gives x = 11000.125 and y = 73000.5.
        const double x = (i * 37 % 100000) + 0.125, y = (i * 91 % 100000) + 0.5;
        const std::string layer = "Layer" + std::to_string(i % 8);
        char h[16];
        std::snprintf(h, sizeof(h), "%X", handle++);
        auto start = [&](const char* keyword, const char* subclass)
        {
            pair(0, keyword);
            pair(5, h);
            pair(100, "AcDbEntity");
            pair(8, layer);
            pair(100, subclass);
        };
        // Sixteen entities in a row make 4 lines, 4 polylines, 2 circles, 2 arcs, 1 text, 1 point
        // and 2 inserts. The layer follows the same i % 8, so Layer0 holds lines and Layer7 holds
        // inserts.
        switch (i % 8)
        {
        case 0:
        case 1:
            start("LINE", "AcDbLine");
            pair(10, real(x));
            pair(20, real(y));
            pair(30, "0.0");
            pair(11, real(x + 10));
            pair(21, real(y + 5));
            pair(31, "0.0");
            break;
        case 2:
        case 3:
            start("LWPOLYLINE", "AcDbPolyline");
            pair(90, "6");
            // Flag 1 closes the polyline. Of i = 2, 3, 10 and 11 only 2 passes the test, so one
            // polyline in four is closed. The 90 group above must equal the number of vertices
            // written below.
            pair(70, i % 16 == 2 ? "1" : "0");
            for (int v = 0; v < 6; ++v)
            {
                pair(10, real(x + v * 3));
                pair(20, real(y + (v % 2) * 4));
            }
            break;
        case 4:
            start("CIRCLE", "AcDbCircle");
            pair(10, real(x));
            pair(20, real(y));
            pair(30, "0.0");
            pair(40, "2.5");
            break;
        case 5:
            start("ARC", "AcDbCircle");
            pair(10, real(x));
            pair(20, real(y));
            pair(30, "0.0");
            pair(40, "4.0");
            // An arc carries two subclass markers: centre and radius belong to the circle part,
            // the two angles in degrees to the arc part.
            pair(100, "AcDbArc");
            pair(50, "15.0");
            pair(51, "200.0");
            break;
        case 6:
            if (i % 16 == 6)
            {
                start("TEXT", "AcDbText");
                pair(10, real(x));
                pair(20, real(y));
                pair(30, "0.0");
                pair(40, "1.5");
                pair(1, "Station " + std::to_string(i));
            }
            else
            {
                start("POINT", "AcDbPoint");
                pair(10, real(x));
                pair(20, real(y));
                pair(30, "0.0");
            }
            break;
        default:
            start("INSERT", "AcDbBlockReference");
            pair(2, "MARK");
            pair(10, real(x));
            pair(20, real(y));
            pair(30, "0.0");
            pair(50, "45.0");
            break;
        }
        // Flushing 4096 bytes before the reserved megabyte is full leaves room for one more
        // entity, which is far shorter than that, so the string does not have to reallocate.
        if (buffer.size() > (1 << 20) - 4096)
        {
            out << buffer;
            written += buffer.size();
            buffer.clear();
        }
    }
    // The loop can end only just after a flush, so the buffer is empty here and the last write
    // holds nothing but these two closing records.
    pair(0, "ENDSEC");
    pair(0, "EOF");
    out << buffer;
}

// Opens the drawing by its device path, while HostFile names the same file on the host. Returns -1
// if it cannot be opened, which keeps failure apart from an empty drawing's 0.
long ReadOurs()
{
    CDxfFile file;
    if (!file.Open(CString(L"\\bench.dxf"), DXF_FILE_READ, true))
        return -1;
    long count = 0;
    for (CDxfEntity* e = file.GetFirstEntity(); e; e = file.GetNextEntity())
    {
        ++count;
        // The caller owns each entity; deleting it before asking for the next keeps the whole
        // drawing from piling up in the peak-memory figure.
        delete e;
    }
    return count;
}

long ReadGdal()
{
    GDALDatasetH ds =
        GDALOpenEx(HostFile().c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!ds)
        return -1;
    // GDAL's DXF driver puts the entities in its first layer. The layer handle belongs to the
    // dataset and is gone after GDALClose, whereas each feature must be destroyed here.
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    long count = 0;
    OGR_L_ResetReading(layer);
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer))
    {
        ++count;
        OGR_F_Destroy(f);
    }
    GDALClose(ds);
    return count;
}

// The second field of statm is the resident size in pages; with 4096-byte pages, 2500 pages give
// 10000 KB. The result is 0 if the file cannot be read.
long ResidentKb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Peak resident-set growth (MB) of one read, measured in a child process.
double PeakGrowthMb(long (*reader)())
{
    int pipeFd[2];
    if (pipe(pipeFd) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0)
    {
        close(pipeFd[0]);
        // The child starts with a copy of the parent's memory, so its size before the read is
        // subtracted from the peak. On Linux ru_maxrss is in kilobytes too.
        const long before = ResidentKb();
        reader();
        struct rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        const long growth = usage.ru_maxrss - before;
        if (write(pipeFd[1], &growth, sizeof(growth)) != sizeof(growth))
            _exit(1);
        // _exit skips the exit handlers inherited from the parent, so the child neither runs its
        // exit-time cleanup nor flushes its copied stdio buffers.
        _exit(0);
    }
    // The parent must drop its own write end: otherwise, if the child died without writing, the
    // read below would wait forever instead of seeing end of file.
    close(pipeFd[1]);
    long growth = -1;
    if (read(pipeFd[0], &growth, sizeof(growth)) != sizeof(growth))
        growth = -1;
    close(pipeFd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return growth / 1024.0;
}

void Report(benchmark::State& state, long entities, double peakMb)
{
    // The library divides these totals by the measured time, so one read's entities and bytes are
    // multiplied by the number of iterations.
    state.SetItemsProcessed(static_cast<int64_t>(entities) * state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(std::filesystem::file_size(HostFile())) *
                            state.iterations());
    state.counters["entities"] = static_cast<double>(entities);
    state.counters["peak_MB"] = peakMb;
}

void BM_DxfRead_Orva(benchmark::State& state)
{
    MakeDrawing();
    long entities = 0;
    for (auto _ : state)
        entities = ReadOurs();
    // The peak is measured after the timed loop, so the extra read in the child does not enter the
    // reported time.
    Report(state, entities, PeakGrowthMb(&ReadOurs));
}

void BM_DxfRead_Gdal(benchmark::State& state)
{
    MakeDrawing();
    // Drivers must be registered before GDALOpenEx can find one. Doing it ahead of the fork also
    // puts that memory in the child's starting size, not in the growth.
    GDALAllRegister();
    long entities = 0;
    for (auto _ : state)
        entities = ReadGdal();
    Report(state, entities, PeakGrowthMb(&ReadGdal));
}
} // namespace

// Real time is reported so that waiting for the disk counts as well as processor time.
BENCHMARK(BM_DxfRead_Orva)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DxfRead_Gdal)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
