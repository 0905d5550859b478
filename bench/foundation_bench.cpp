// INI-style files: reading and writing back one section of N keys, and the theme file of N
// classes (six keys a class) written and read back, for N over a factor of eight, so that the
// fitted complexity shows how the time grows with the keys (linear: the time per key stays flat).
// Items per second are keys.
#include "BenchRoot.h"

#include "basemapui/CTheme.h"
#include "core/DevicePath.h"
#include "foundation/CIniFile.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace
{
std::filesystem::path Host(const CString& path)
{
    std::filesystem::path host;
    DevicePath::ToHost(path, host);
    return host;
}

void IniReadWrite(benchmark::State& state)
{
    BenchDeviceRoot("foundation");
    const int keys = static_cast<int>(state.range(0));
    const CString path = L"\\bench.ini";
    {
        std::ofstream out(Host(path), std::ios::binary);
        out << "[S]\r\n";
        for (int i = 0; i < keys; ++i)
            out << "KEY_" << i << '=' << i * 3 << "\r\n";
    }
    for (auto _ : state)
    {
        CIniFile ini(path, false);
        ini.Read();
        ini.SetString(L"S", L"KEY_0", L"changed", false);
        if (!ini.Write())
        {
            state.SkipWithError("cannot write the settings file");
            return;
        }
        benchmark::DoNotOptimize(ini.GetSectionCount());
    }
    state.SetItemsProcessed(state.iterations() * keys);
    state.SetComplexityN(keys);
}
BENCHMARK(IniReadWrite)
    ->RangeMultiplier(2)
    ->Range(12500, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void ThemeWriteRead(benchmark::State& state)
{
    BenchDeviceRoot("foundation");
    const int classes = static_cast<int>(state.range(0));
    CTheme theme;
    for (int i = 0; i < classes; ++i)
    {
        auto* c = new CThemeClass;
        c->m_dLow = i;
        c->m_dHigh = i + 1;
        theme.AddClass(c, true);
    }
    for (auto _ : state)
    {
        theme.WriteThmFile(L"\\bench.thm");
        CTheme back;
        back.ReadThmFile(L"\\bench.thm");
        benchmark::DoNotOptimize(back.GetClassCount());
    }
    state.SetItemsProcessed(state.iterations() * classes * 6);
    state.SetComplexityN(classes);
}
BENCHMARK(ThemeWriteRead)
    ->RangeMultiplier(2)
    ->Range(1250, 10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
} // namespace

BENCHMARK_MAIN();
