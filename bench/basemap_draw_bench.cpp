// Drawing the basemap: a 100,000-polyline shapefile set (20 vertices each) drawn by the basemap's
// pass into a 240 x 320 off-screen picture, at the full extent and zoomed to 1 % of it, with labels
// off and on (kept labels, and the first pass after the table set up its fields again), and themed;
// load plus one full pass. Beside them, in the same run, the floor of
// reading every record with CShapefileObject alone, and gdal_rasterize of the same set to a raster
// of the same size and extent (the tool's whole run, as a user would start it).
#include "BenchRoot.h"

#include "basemap/tests/TestBasemapServices.h"
#include "basemap/CBasemap.h"
#include "basemap/CBasemapAttrTable.h"
#include "basemap/CVectorLayer.h"

#include "core/DevicePath.h"
#include "shape/CShapeCoordRecord.h"
#include "shape/CShapefileObject.h"
#include "ui/Gdi.h"
#include "ui/TestDriver.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
namespace fs = std::filesystem;

constexpr DWORD kLines = 100000;
constexpr int kLinePoints = 20;
constexpr int kWidth = 240;
constexpr int kHeight = 320;
const wchar_t kSet[] = L"\\bench\\draw.shp";

void WriteSet()
{
    CDbfFieldDescriptorEx id;
    id.m_strName = L"ID";
    id.m_nType = DBF_FIELD_NUMERIC;
    id.m_nLength = 8;
    CDbfFieldDescriptorEx* fields[] = {&id};
    CShapefileObject set;
    set.Create(kSet, SHAPE_POLYLINE, fields, 1);
    CStringArray values;
    values.SetSize(1);
    for (DWORD i = 0; i < kLines; ++i)
    {
        values[0].Format(L"%u", i);
        if (!set.AppendDBRecord(values))
            std::abort(); // the benchmark's data could not be made
        CShapeCoordRecord record(SHAPE_POLYLINE);
        CPolyline part;
        const double x0 = 500000.0 + (i % 400) * 250.0, y0 = 5400000.0 + (i / 400) * 400.0;
        for (int p = 0; p < kLinePoints; ++p)
            part.AddPoint(x0 + p * 10.0, y0 + (p % 2) * 10.0);
        record.AddPart(part);
        if (!set.AppendElement(record))
            std::abort(); // the benchmark's data could not be made
    }
    set.Close();
}

class CBenchServices : public CBasemapTestServices
{
public:
    CString GetStorageFolder() override { return L"\\Storage\\"; }
};

struct Scene
{
    CBenchServices services;
    CBasemap basemap;
    CVectorLayer* layer = nullptr;
    CDC dc;
    CBitmap bitmap;
    CBoundingBox extents;
    fs::path hostSet;

    Scene()
    {
        const fs::path root = BenchDeviceRoot("basemap_draw");
        fs::create_directories(root / "bench");
        fs::create_directories(root / "Storage");
        CTestDriver::Arm();
        SetBasemapServices(&services);
        WriteSet();
        DevicePath::ToHost(kSet, hostSet);
        basemap.m_AutoPreview = false;
        layer = basemap.NewLayer();
        layer->SetFullPath(kSet);
        layer->SetShown(true);
        layer->SetLabelField(L"ID");
        basemap.LoadLayers(layer);
        basemap.RefreshLayerState();
        extents = layer->GetExtents();
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
        dc.SelectObject(&bitmap);
    }
    CBasemap::PassView View(double fraction) const
    {
        CBasemap::PassView view;
        view.rect = CRect(0, 0, kWidth, kHeight);
        const CPoint2D c = extents.GetCenter();
        const double hw = extents.GetWidth() * fraction / 2, hh = extents.GetHeight() * fraction / 2;
        view.transformer = CTransformer(view.rect, c.x - hw, c.x + hw, c.y - hh, c.y + hh);
        view.valid = true;
        return view;
    }
};

Scene& GetScene()
{
    static Scene scene;
    return scene;
}

void Pass(benchmark::State& state, double fraction, bool labels, bool themed)
{
    Scene& s = GetScene();
    s.layer->SetShowLabel(labels);
    s.layer->EnableTheme(themed);
    const CBasemap::PassView view = s.View(fraction);
    for (auto _ : state)
        s.basemap.DrawPass(&s.dc, kWidth, kHeight, view, false);
    s.layer->SetShowLabel(false);
    s.layer->EnableTheme(false);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLines);
}

void BM_PassFull(benchmark::State& state)
{
    Pass(state, 1.0, false, false);
}
BENCHMARK(BM_PassFull)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PassFullLabels(benchmark::State& state)
{
    Pass(state, 1.0, true, false);
}
BENCHMARK(BM_PassFullLabels)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The first labelled pass after the table set up its fields again (as after a load): the label
// field is read in one pass over the table and every label's text measured again.
void BM_PassFullLabelsFirst(benchmark::State& state)
{
    Scene& s = GetScene();
    s.layer->SetShowLabel(true);
    const CBasemap::PassView view = s.View(1.0);
    for (auto _ : state)
    {
        s.layer->m_AttrTable->SetUpFields(CString());
        s.basemap.DrawPass(&s.dc, kWidth, kHeight, view, false);
    }
    s.layer->SetShowLabel(false);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLines);
}
BENCHMARK(BM_PassFullLabelsFirst)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PassFullThemed(benchmark::State& state)
{
    Pass(state, 1.0, false, true);
}
BENCHMARK(BM_PassFullThemed)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PassZoom1Percent(benchmark::State& state)
{
    Pass(state, 0.01, false, false);
}
BENCHMARK(BM_PassZoom1Percent)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PassZoom1PercentLabels(benchmark::State& state)
{
    Pass(state, 0.01, true, false);
}
BENCHMARK(BM_PassZoom1PercentLabels)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Load (driver, heap, blocks) and one full pass, as when the program opens a project.
void BM_LoadPlusPass(benchmark::State& state)
{
    Scene& s = GetScene();
    const CBasemap::PassView view = s.View(1.0);
    for (auto _ : state)
    {
        s.basemap.UnloadLayer(s.layer);
        s.basemap.LoadLayerAndCount(s.layer);
        s.basemap.DrawPass(&s.dc, kWidth, kHeight, view, false);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLines);
}
BENCHMARK(BM_LoadPlusPass)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The floor: every record through ReadElement.
void BM_FloorReadElement(benchmark::State& state)
{
    GetScene();
    for (auto _ : state)
    {
        CShapefileObject set;
        if (!set.Open(kSet, 0, SHAPE_NULL))
        {
            state.SkipWithError("the set did not open");
            return;
        }
        const DWORD count = set.GetNumElements();
        for (DWORD i = 0; i < count; ++i)
        {
            CShapeCoordRecord record;
            set.ReadElement(i, record);
            benchmark::DoNotOptimize(record);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLines);
}
BENCHMARK(BM_FloorReadElement)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// gdal_rasterize of the same set, size and extent.
void BM_GdalRasterize(benchmark::State& state)
{
    Scene& s = GetScene();
    const fs::path out = s.hostSet.parent_path() / "raster.tif";
    char command[2048];
    std::snprintf(command, sizeof command,
                  "gdal_rasterize -q -burn 0 -init 255 -ot Byte -ts %d %d -te %.6f %.6f %.6f %.6f '%s' '%s' "
                  ">/dev/null 2>&1",
                  kWidth, kHeight, s.extents.MinX(), s.extents.MinY(), s.extents.MaxX(), s.extents.MaxY(),
                  s.hostSet.c_str(), out.c_str());
    for (auto _ : state)
    {
        fs::remove(out);
        if (std::system(command) != 0)
        {
            state.SkipWithError("gdal_rasterize failed");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLines);
}
BENCHMARK(BM_GdalRasterize)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace

BENCHMARK_MAIN();
