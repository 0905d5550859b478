// Reading designs of 60,000 and 600,000 elements (lines, line strings, shapes and texts with
// database linkages, written by this library from its own seed): walked element by element here,
// beside GDAL's own element reader (DGNOpen/DGNReadElement, which libgdal exports without a header
// of its own, so the few declarations it needs are made here and looked up when the program
// runs), both summing the same coordinates and colours; and read feature by feature through
// GDAL's vector API in the same run.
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

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace
{

// Packs the colour into the high byte of symb and sets bit 3 in the low byte: colour 5 gives 5 *
// 256 + 8 = 1288. The colour must stay below 256 and the level must fit in 8 bits, or the casts
// drop the upper bits.
void Symbology(CDgnDisplayElement& e, unsigned level, unsigned color)
{
    e.EH()->level = static_cast<std::uint8_t>(level);
    e.DH()->symb = static_cast<std::uint16_t>(color << 8 | 1 << 3);
}

std::wstring DesignName(int elements)
{
    // The size is part of the name, so 60000 gives \bench60000.dgn and the two designs can lie
    // side by side. Writer and walk both use this device path.
    return L"\\bench" + std::to_wstring(elements) + L".dgn";
}

// Writes the design of that many elements once per process into a private device root; answers
// its host path.
const std::string& Design(int kElements)
{
    // A std::map keeps its entries in place when others are added, so references returned for one
    // size stay valid after another size is built.
    static std::map<int, std::string> paths;
    auto found = paths.find(kElements);
    if (found != paths.end())
        return found->second;
    // A failed build is stored as an empty string and is not tried again in this process; callers
    // test for empty() and skip their benchmark.
    const std::string& path = paths[kElements] = [kElements]
    {
        BenchDeviceRoot("dgn");
        CDgnFile dgn;
        if (!dgn.CreateFileW(DesignName(kElements).c_str(), DGN_BUILTIN_SEED))
            return std::string();
        for (int i = 0; i < kElements; ++i)
        {
            // A grid of 1000 columns, 10 units apart both ways: element 12345 lands at x = 345 *
            // 10 = 3450, y = 12 * 10 = 120.
            const double x = (i % 1000) * 10.0, y = (i / 1000) * 10.0;
            std::unique_ptr<CDgnDisplayElement> e;
            // The four remainders give equal shares of lines, line strings, shapes and texts, so a
            // design of 60,000 holds 15,000 of each.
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
                // The constructor takes 4 or 6, the same numbers the readers below switch on as
                // element types.
                auto* ls = new CDgnLineString2d(dgn, i % 4 == 1 ? 4 : 6);
                ls->SetVertexCount(5);
                // With remainder 2 the fifth vertex falls back on the first and closes the square;
                // with remainder 1 it stops at (0, 2) and leaves the line open.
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
            // Levels run from 1 to 60 and colours from 0 to 254, so both fit their bytes. Element
            // 125 gets level 6 and colour 125.
            Symbology(*e, 1 + i % 60, i % 255);
            e->SetExtents(x, y, x + 5, y + 5);
            // The last argument is the element's own index, so the linkages differ from element to
            // element.
            CDgnDatabaseLinkage::AddLinkageToElem(e.get(), 0x1971, 0, 1, static_cast<std::uint32_t>(i));
            e->Save();
        }
        // 1000 columns of 10 units make the width 10000; kElements / 1000 rows of 10 units make
        // the height kElements / 100, which is 600 for 60,000 elements.
        dgn.SetExtents(0, 0, 10000, kElements / 100.0);
        dgn.CloseFile();
        // The host path of the file that DesignName names on the device. GDAL knows nothing of
        // device paths and needs this form, so the two names must be kept in step.
        return (DevicePath::Root() / ("bench" + std::to_string(kElements) + ".dgn")).string();
    }();
    return path;
}

// The benchmark library may call a benchmark function several times while it settles the iteration
// count, so the first sum for each reader and size is printed and later ones are dropped. Equal
// checksums from two readers show that they read the same values.
void PrintChecksum(const char* reader, int elements, double sum)
{
    static std::map<std::string, double> printed;
    const std::string key = std::string(reader) + std::to_string(elements);
    if (printed.count(key))
        return;
    printed[key] = sum;
    std::fprintf(stderr, "%s, %d elements: checksum %.6f\n", reader, elements, sum);
}

// What the program's basemap driver does with every element: symbology, coordinates, text.
void BM_OrvaDgnReadDesign(benchmark::State& state)
{
    const int kElements = static_cast<int>(state.range(0));
    // The first call writes the design, so this check also keeps the writing outside the timed
    // loop.
    if (Design(kElements).empty())
    {
        state.SkipWithError("design not written");
        return;
    }
    std::int64_t elements = 0;
    double sum = 0;
    for (auto _ : state)
    {
        CDgnFile dgn;
        dgn.OpenFile(DesignName(kElements).c_str(), false);
        std::unique_ptr<CDgnElementIterator> it(dgn.AllocateElementIterator());
        // The loop deletes each element it is handed, so every way through the body has to reach a
        // delete.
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
                // One class serves both types; they differ here only in the number they were
                // created with.
                auto* ls = static_cast<CDgnLineString2d*>(e);
                for (short v = 0; v < ls->GetNumVertices(); ++v)
                    sum += ls->GetVertexX(v) + ls->GetVertexY(v);
                sum += ls->GetColor();
                break;
            }
            case 17:
            {
                auto* t = static_cast<CDgnText2d*>(e);
                // The text adds its length, 10 for "Site label", which matches the strlen in the
                // GDAL reader.
                sum += t->GetOriginX() + t->GetOriginY() + t->GetColor() + t->GetText().GetLength();
                break;
            }
            default:
                // The continue skips the shared delete and the count below, so the element is
                // freed here and left out of the total.
                delete e;
                continue; // the control block is no feature
            }
            delete e;
            ++elements;
        }
        dgn.CloseFile();
    }
    // The count runs over all iterations, so 3 passes over 60,000 must give 180,000. The product
    // is taken in 64 bits because 600,000 elements overflow an int after some 3,500 iterations.
    if (elements != kElements * static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("not every element was read");
    // Dividing by the iterations gives the sum of one pass, which does not depend on how many
    // passes were run.
    PrintChecksum("CDgnFile walk", kElements, sum / static_cast<double>(state.iterations()));
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(elements);
    state.counters["elements/s"] =
        benchmark::Counter(static_cast<double>(elements), benchmark::Counter::kIsRate);
}

#ifdef ORVA_HAVE_GDAL
// GDAL's element reader: the element structures of its DGN library, as far as they are used here.
struct GdalDgnPoint
{
    double x, y, z;
};
// The library fills this memory, so field order and types must match its own layout. Only type and
// color are read, but the others hold them at their offsets: color is the eleventh int, at byte 40
// with 4-byte ints.
struct GdalDgnElemCore
{
    int offset, size, element_id, stype, level, type, complex, deleted, graphic_group, properties, color,
        weight, style, attr_bytes;
    unsigned char* attr_data;
    int raw_bytes;
    unsigned char* raw_data;
};
struct GdalDgnElemMultiPoint
{
    // The core must come first, since a pointer to it is cast to the whole structure.
    GdalDgnElemCore core;
    int num_vertices;
    // A trailing array declared with length one; the library's block runs on past it, and
    // num_vertices gives the real length.
    GdalDgnPoint vertices[1];
};
struct GdalDgnElemText
{
    GdalDgnElemCore core;
    int font_id, justification;
    double length_mult, height_mult, rotation;
    GdalDgnPoint origin;
    // Also a trailing array, read up to its terminating zero.
    char string[1];
};
using DgnOpenFn = void* (*)(const char*, int);
using DgnReadElementFn = GdalDgnElemCore* (*)(void*);
using DgnFreeElementFn = void (*)(void*, GdalDgnElemCore*);
using DgnCloseFn = void (*)(void*);

// Each element with its coordinates, colour and text, as the walk above reads them.
void BM_GdalDgnReadElements(benchmark::State& state)
{
    const int kElements = static_cast<int>(state.range(0));
    // RTLD_DEFAULT searches the libraries already loaded into the program and gives null for a
    // name that is not exported. All four functions are checked before any is called.
    const auto open = reinterpret_cast<DgnOpenFn>(dlsym(RTLD_DEFAULT, "DGNOpen"));
    const auto read = reinterpret_cast<DgnReadElementFn>(dlsym(RTLD_DEFAULT, "DGNReadElement"));
    const auto release = reinterpret_cast<DgnFreeElementFn>(dlsym(RTLD_DEFAULT, "DGNFreeElement"));
    const auto close = reinterpret_cast<DgnCloseFn>(dlsym(RTLD_DEFAULT, "DGNClose"));
    if (!open || !read || !release || !close)
    {
        state.SkipWithError("libgdal does not export its DGN element reader");
        return;
    }
    if (Design(kElements).empty())
    {
        state.SkipWithError("design not written");
        return;
    }
    std::int64_t elements = 0;
    double sum = 0;
    for (auto _ : state)
    {
        void* dgn = open(Design(kElements).c_str(), 0);
        if (!dgn)
        {
            state.SkipWithError("GDAL cannot open the design");
            return;
        }
        while (GdalDgnElemCore* e = read(dgn))
        {
            switch (e->type)
            {
            // GDAL delivers a line as a multi-point element as well, so type 3 shares this branch,
            // where the walk above needs a class of its own for it.
            case 3:
            case 4:
            case 6:
            {
                auto* m = reinterpret_cast<GdalDgnElemMultiPoint*>(e);
                for (int v = 0; v < m->num_vertices; ++v)
                    sum += m->vertices[v].x + m->vertices[v].y;
                sum += e->color;
                ++elements;
                break;
            }
            case 17:
            {
                auto* t = reinterpret_cast<GdalDgnElemText*>(e);
                sum += t->origin.x + t->origin.y + e->color + static_cast<double>(std::strlen(t->string));
                ++elements;
                break;
            }
            default:
                break; // the control block is no feature
            }
            // Reached for uncounted elements too. The library allocated the element, so its own
            // function must free it, and only while the file is still open.
            release(dgn, e);
        }
        close(dgn);
    }
    if (elements != kElements * static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("GDAL did not read every element");
    PrintChecksum("GDAL element reader", kElements, sum / static_cast<double>(state.iterations()));
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(elements);
    state.counters["elements/s"] =
        benchmark::Counter(static_cast<double>(elements), benchmark::Counter::kIsRate);
}
#endif

// Registration order is run order, so the two element readers run next to each other at each size.
BENCHMARK(BM_OrvaDgnReadDesign)->Arg(60000)->Unit(benchmark::kMillisecond);
#ifdef ORVA_HAVE_GDAL
BENCHMARK(BM_GdalDgnReadElements)->Arg(60000)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_OrvaDgnReadDesign)->Arg(600000)->Unit(benchmark::kMillisecond);
#ifdef ORVA_HAVE_GDAL
BENCHMARK(BM_GdalDgnReadElements)->Arg(600000)->Unit(benchmark::kMillisecond);
#endif

#ifdef ORVA_HAVE_GDAL
// GDAL's DGN driver on the same file: every feature with its geometry's points and its fields.
void BM_GdalDgnReadDesign(benchmark::State& state)
{
    const int kElements = static_cast<int>(state.range(0));
    if (Design(kElements).empty())
    {
        state.SkipWithError("design not written");
        return;
    }
    // The drivers must be registered before GDALOpenEx can recognise the file. This stands outside
    // the timed loop.
    GDALAllRegister();
    std::int64_t elements = 0;
    double sum = 0;
    for (auto _ : state)
    {
        GDALDatasetH ds =
            GDALOpenEx(Design(kElements).c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        if (!ds)
        {
            state.SkipWithError("GDAL cannot open the design");
            return;
        }
        OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
        OGR_L_ResetReading(layer);
        while (OGRFeatureH f = OGR_L_GetNextFeature(layer))
        {
            // The geometry still belongs to the feature, so it is not freed here and must not be
            // used after OGR_F_Destroy.
            if (OGRGeometryH g = OGR_F_GetGeometryRef(f))
            {
                const int n = OGR_G_GetPointCount(g);
                for (int v = 0; v < n; ++v)
                    sum += OGR_G_GetX(g, v) + OGR_G_GetY(g, v);
                // A polygon reports no points of its own, so a shape's vertices come from its
                // first ring. Lines and points have no sub-geometries and are covered by the loop
                // above.
                OGRGeometryH ring = OGR_G_GetGeometryCount(g) > 0 ? OGR_G_GetGeometryRef(g, 0) : nullptr;
                const int rn = ring ? OGR_G_GetPointCount(ring) : 0;
                for (int v = 0; v < rn; ++v)
                    sum += OGR_G_GetX(ring, v) + OGR_G_GetY(ring, v);
            }
            sum += OGR_F_GetFieldAsInteger(f, 3);
            // Features from OGR_L_GetNextFeature belong to the caller and would pile up without
            // this.
            OGR_F_Destroy(f);
            ++elements;
        }
        GDALClose(ds);
    }
    if (elements != kElements * static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("GDAL did not read every element");
    // This sum leaves out the text lengths, so it is not printed beside the other two; it only
    // keeps the reads from being optimised away.
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(elements);
    state.counters["elements/s"] =
        benchmark::Counter(static_cast<double>(elements), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GdalDgnReadDesign)->Arg(60000)->Unit(benchmark::kMillisecond);
#endif
} // namespace

BENCHMARK_MAIN();
