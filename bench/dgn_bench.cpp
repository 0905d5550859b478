// Reading a design of 60,000 elements (lines, line strings, shapes and texts with database
// linkages, written by this library from its own seed): walked element by element here, and read
// feature by feature through GDAL's C API in the same run.
#include "BenchRoot.h"

#include "core/DevicePath.h"
#include "dgn/CDgnElementIterator.h"
#include "dgn/CDgnFile.h"
#include "dgn/CDgnLine2d.h"
#include "dgn/CDgnLineString2d.h"
#include "dgn/CDgnLinkage.h"
#include "dgn/CDgnText2d.h"

#include <benchmark/benchmark.h>

#ifdef ORVA_HAVE_GDAL
#include <gdal.h>
#include <ogr_api.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
constexpr int kElements = 60000;

void Symbology(CDgnDisplayElement& e, unsigned level, unsigned color)
{
    e.EH()->level = static_cast<std::uint8_t>(level);
    e.DH()->symb = static_cast<std::uint16_t>(color << 8 | 1 << 3);
}

// Writes the design once per process into a private device root; answers its host path.
const std::string& Design()
{
    static const std::string path = []
    {
        BenchDeviceRoot("dgn");
        CDgnFile dgn;
        if (!dgn.CreateFileW(L"\\bench.dgn", DGN_BUILTIN_SEED))
            return std::string();
        for (int i = 0; i < kElements; ++i)
        {
            const double x = (i % 1000) * 10.0, y = (i / 1000) * 10.0;
            std::unique_ptr<CDgnDisplayElement> e;
            switch (i % 4)
            {
            case 0:
            {
                auto* line = new CDgnLine2d(dgn);
                line->SetStartX(x);
                line->SetStartY(y);
                line->SetEndX(x + 5);
                line->SetEndY(y + 5);
                e.reset(line);
                break;
            }
            case 1:
            case 2:
            {
                auto* ls = new CDgnLineString2d(dgn, i % 4 == 1 ? 4 : 6);
                ls->SetVertexCount(5);
                const double dx[5] = {0, 4, 4, 0, 0}, dy[5] = {0, 0, 4, 4, i % 4 == 2 ? 0.0 : 2.0};
                for (short v = 0; v < 5; ++v)
                {
                    ls->SetVertexX(v, x + dx[v]);
                    ls->SetVertexY(v, y + dy[v]);
                }
                e.reset(ls);
                break;
            }
            default:
            {
                auto* text = new CDgnText2d(dgn);
                text->SetText("Site label");
                text->SetHeight(2.0);
                text->SetWidth(2.0);
                text->SetOriginX(x);
                text->SetOriginY(y);
                e.reset(text);
                break;
            }
            }
            Symbology(*e, 1 + i % 60, i % 255);
            e->SetExtents(x, y, x + 5, y + 5);
            CDgnDatabaseLinkage::AddLinkageToElem(e.get(), 0x1971, 0, 1, static_cast<std::uint32_t>(i));
            e->Save();
        }
        dgn.SetExtents(0, 0, 10000, 600);
        dgn.CloseFile();
        return (DevicePath::Root() / "bench.dgn").string();
    }();
    return path;
}

// What the program's basemap driver does with every element: symbology, coordinates, text.
void BM_OrvaDgnReadDesign(benchmark::State& state)
{
    if (Design().empty())
    {
        state.SkipWithError("design not written");
        return;
    }
    std::int64_t elements = 0;
    double sum = 0;
    for (auto _ : state)
    {
        CDgnFile dgn;
        dgn.OpenFile(L"\\bench.dgn", false);
        std::unique_ptr<CDgnElementIterator> it(dgn.AllocateElementIterator());
        while (CDgnElement* e = it->GetNextElement())
        {
            switch (e->Type())
            {
            case 3:
            {
                auto* l = static_cast<CDgnLine2d*>(e);
                sum += l->GetStartX() + l->GetStartY() + l->GetEndX() + l->GetEndY() + l->GetColor();
                break;
            }
            case 4:
            case 6:
            {
                auto* ls = static_cast<CDgnLineString2d*>(e);
                for (short v = 0; v < ls->GetNumVertices(); ++v)
                    sum += ls->GetVertexX(v) + ls->GetVertexY(v);
                sum += ls->GetColor();
                break;
            }
            case 17:
            {
                auto* t = static_cast<CDgnText2d*>(e);
                sum += t->GetOriginX() + t->GetOriginY() + t->GetHeight() + t->GetRotation() +
                       t->GetText().GetLength();
                break;
            }
            default:
                delete e;
                continue; // the control block is no feature
            }
            delete e;
            ++elements;
        }
        dgn.CloseFile();
    }
    if (elements != kElements * static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("not every element was read");
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(elements);
    state.counters["elements/s"] =
        benchmark::Counter(static_cast<double>(elements), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OrvaDgnReadDesign)->Unit(benchmark::kMillisecond);

#ifdef ORVA_HAVE_GDAL
// GDAL's DGN driver on the same file: every feature with its geometry's points and its fields.
void BM_GdalDgnReadDesign(benchmark::State& state)
{
    if (Design().empty())
    {
        state.SkipWithError("design not written");
        return;
    }
    GDALAllRegister();
    std::int64_t elements = 0;
    double sum = 0;
    for (auto _ : state)
    {
        GDALDatasetH ds =
            GDALOpenEx(Design().c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        if (!ds)
        {
            state.SkipWithError("GDAL cannot open the design");
            return;
        }
        OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
        OGR_L_ResetReading(layer);
        while (OGRFeatureH f = OGR_L_GetNextFeature(layer))
        {
            if (OGRGeometryH g = OGR_F_GetGeometryRef(f))
            {
                const int n = OGR_G_GetPointCount(g);
                for (int v = 0; v < n; ++v)
                    sum += OGR_G_GetX(g, v) + OGR_G_GetY(g, v);
                OGRGeometryH ring = OGR_G_GetGeometryCount(g) > 0 ? OGR_G_GetGeometryRef(g, 0) : nullptr;
                const int rn = ring ? OGR_G_GetPointCount(ring) : 0;
                for (int v = 0; v < rn; ++v)
                    sum += OGR_G_GetX(ring, v) + OGR_G_GetY(ring, v);
            }
            sum += OGR_F_GetFieldAsInteger(f, 3);
            OGR_F_Destroy(f);
            ++elements;
        }
        GDALClose(ds);
    }
    if (elements != kElements * static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("GDAL did not read every element");
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(elements);
    state.counters["elements/s"] =
        benchmark::Counter(static_cast<double>(elements), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GdalDgnReadDesign)->Unit(benchmark::kMillisecond);
#endif
} // namespace

BENCHMARK_MAIN();
