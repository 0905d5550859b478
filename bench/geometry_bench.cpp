// Line reading through CTextFile, the way the DXF reader walks files of 100 MB, beside the C++
// library's std::getline on the same file; and field splitting with CParser.
#include "BenchRoot.h"

#include "geometry/CParser.h"
#include "geometry/CTextFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// A DXF-like file of group-code and value lines (CR LF), about 24 MB, in a private device root.
const std::filesystem::path& SampleFile()
{
    static const std::filesystem::path path = []
    {
        std::filesystem::path file = std::filesystem::path(BenchDeviceRoot("geometry")) / "sample.dxf";
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 1000000; ++i)
            out << "  10\r\n"
                << 1234567.125 + i << "\r\n"
                << "  8\r\nLAYER_" << (i % 97) << "\r\n";
        return file;
    }();
    return path;
}

void BM_TextFileReadString(benchmark::State& state)
{
    const auto bytes = static_cast<int64_t>(std::filesystem::file_size(SampleFile()));
    for (auto _ : state)
    {
        CTextFile file;
        if (!file.Open(L"\\sample.dxf", 0x4000))
            state.SkipWithError("cannot open the sample");
        CString line;
        int64_t lines = 0;
        while (file.ReadString(line))
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_TextFileReadString)->Unit(benchmark::kMillisecond);

// Independent figure: the standard library's line reading of the same bytes (narrow, no
// conversion to wide text).
void BM_StdGetline(benchmark::State& state)
{
    const auto bytes = static_cast<int64_t>(std::filesystem::file_size(SampleFile()));
    for (auto _ : state)
    {
        std::ifstream in(SampleFile(), std::ios::binary);
        std::string line;
        int64_t lines = 0;
        while (std::getline(in, line))
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_StdGetline)->Unit(benchmark::kMillisecond);

void BM_ParserGga(benchmark::State& state)
{
    const wchar_t* gga = L"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    CParser parser(L"", L",*", false);
    for (auto _ : state)
    {
        parser.SetString(gga);
        CString field;
        double d = 0;
        int n = 0;
        parser.GetNextString(field);
        parser.GetDouble(d);
        parser.GetDouble(d);
        parser.GetNextString(field);
        parser.GetDouble(d);
        parser.GetNextString(field);
        parser.GetInt(n);
        parser.GetInt(n);
        parser.GetDouble(d);
        parser.GetDouble(d);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_ParserGga);
} // namespace

BENCHMARK_MAIN();
