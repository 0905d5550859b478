// Classifying a layer's attribute table: a 100,000-record point shapefile set whose dBASE table
// holds a number field, classified into 10 classes by natural breaks, quantiles and equal
// interval through the layer's attribute table (the path the Legend Editor takes), and the
// resulting theme applied to the layer's 100,000 elements. Beside them, in the same run, the
// floor: reading the same field of every record with CDbf. Items per second are records.
#include "BenchRoot.h"

#include "basemapui/CTheme.h"

#include "basemap/CVectorLayer.h"
#include "foundation/tests/TestFoundationServices.h"
#include "shape/CDbf.h"
#include "shape/CDbfFieldDescriptorEx.h"
#include "shape/CShapeCoordRecord.h"
#include "shape/CShapefileObject.h"
#include "ui/TestDriver.h"
#include "ui/WinApp.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <filesystem>
#include <memory>

namespace
{
namespace fs = std::filesystem;

constexpr DWORD kRecords = 100000;
const wchar_t kSet[] = L"\\bench\\points.shp";

void WriteSet()
{
    CDbfFieldDescriptorEx height;
    height.m_strName = L"HEIGHT";
    height.m_nType = DBF_FIELD_NUMERIC;
    height.m_nLength = 12;
    height.m_nDecimalCount = 3;
    CDbfFieldDescriptorEx* fields[] = {&height};
    CShapefileObject set;
    set.Create(kSet, SHAPE_POINT, fields, 1);
    CStringArray values;
    values.SetSize(1);
    unsigned seed = 12345;
    for (DWORD i = 0; i < kRecords; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        // Three groups of heights, so natural breaks has something to find.
        const double group = (seed >> 16) % 3 * 100.0;
        values[0].Format(L"%.3f", group + (seed >> 8) % 5000 / 100.0);
        if (!set.AppendDBRecord(values))
            std::abort(); // the benchmark's data could not be made
        if (!set.AppendElement(CPoint2D(500000.0 + (i % 400) * 25.0, 5400000.0 + (i / 400) * 25.0)))
            std::abort(); // the benchmark's data could not be made
    }
    set.Close();
}

CVectorLayer& Layer()
{
    static CVectorLayer* layer = []
    {
        const fs::path root = BenchDeviceRoot("basemapui");
        fs::create_directories(fs::path(root) / "bench");
        fs::create_directories(fs::path(root) / "Built-in Storage" / "ORVA");
        CTestDriver::Arm();
        static CTestFoundationServices services; // no dialogs, no documents
        SetFoundationServices(&services);
        WriteSet();
        auto* l = new CVectorLayer;
        l->SetFullPath(kSet);
        bool cancelled = false;
        if (!l->Load(cancelled) || !l->PrepareAttributeFields())
            std::abort();
        return l;
    }();
    return *layer;
}

void Classify(benchmark::State& state, int method)
{
    CVectorLayer& layer = Layer();
    CTheme theme;
    theme.SetFieldName(L"HEIGHT");
    theme.SetClassBreaks(10);
    for (auto _ : state)
    {
        theme.ComputeClasses(layer, method);
        if (theme.GetClassCount() == 0)
        {
            state.SkipWithError("no classes");
            return;
        }
        benchmark::DoNotOptimize(theme.GetClass(0));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
}

void BM_FloorDbfReadField(benchmark::State& state)
{
    Layer();
    for (auto _ : state)
    {
        CDbf table;
        if (!table.Open(kSet, RW_READ))
        {
            state.SkipWithError("the table did not open");
            return;
        }
        CString value;
        DWORD read = 0;
        for (DWORD r = 1; r <= table.GetNumRecords(); ++r)
            read += table.GetAttributeStr(value, r, 0) && !value.IsEmpty() ? 1 : 0;
        if (read != kRecords)
        {
            state.SkipWithError("not every record was read");
            return;
        }
        benchmark::DoNotOptimize(read);
        if (!table.Close())
            std::abort(); // the benchmark's data could not be made
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
}
BENCHMARK(BM_FloorDbfReadField)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ClassifyEqualInterval(benchmark::State& state)
{
    Classify(state, THEME_EQUAL_INTERVAL);
}
BENCHMARK(BM_ClassifyEqualInterval)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ClassifyQuantiles(benchmark::State& state)
{
    Classify(state, THEME_QUANTILES);
}
BENCHMARK(BM_ClassifyQuantiles)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ClassifyNaturalBreaks(benchmark::State& state)
{
    Classify(state, THEME_NATURAL_BREAKS);
}
BENCHMARK(BM_ClassifyNaturalBreaks)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ApplyThemeToElements(benchmark::State& state)
{
    CVectorLayer& layer = Layer();
    CTheme theme;
    theme.SetFieldName(L"HEIGHT");
    theme.SetClassBreaks(10);
    theme.ComputeClasses(layer, THEME_EQUAL_INTERVAL);
    theme.SetEnabled(true);
    for (auto _ : state)
    {
        if (!theme.ApplyToLayer(layer))
        {
            state.SkipWithError("the theme was not applied");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
}
BENCHMARK(BM_ApplyThemeToElements)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace

BENCHMARK_MAIN();
