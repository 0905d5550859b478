// Field logging against its floors. Interval logging of 10,000 points into one line feature
// whose length (the automatic FeatLngth value) follows every point as the program keeps it (the
// automatic values' catalogue, rewriting the stored value in the project file): the time of the
// 10,000th point beside one grid conversion of the feature's 10,000 points (goal within 2x:
// nothing scans the file or converts all points per point); the same point with another 10,000
// points logged in the project before the line. Every point is flushed to the storage (a point
// and its rewritten values, two flushes): on a disk their wait outweighs the rest, so the
// program's own work shows with TMPDIR on a memory file system (/dev/shm). Filling
// the feature list with 100,000 logged points and sorting it by name beside std::sort of the same
// names compared without regard to case (goal within 3x). The navigator tile window's paint over
// 20,000 tiles, every one of them tinted, beside one full-window BitBlt of the same size (goal
// within 20x).
#include "BenchRoot.h"

#include "attributes/CAutoAttributeCatalog.h"

#include "logging/CFeatureListCtrl.h"
#include "logging/CLogByIntervalDlg.h"
#include "logging/CNavigatorWnd.h"
#include "logging/LoggingApp.h"
#include "logging/tests/TestLoggingApp.h"

#include "project/CLogFeature.h"
#include "project/COrvaFieldDoc.h"
#include "project/CFeatureType.h"
#include "project/CUdfAttributeRecord.h"
#include "project/ProjectApp.h"

#include "ui/WinApp.h"
#include "ui/Wnd.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <cwchar>
#include <vector>

namespace
{
// The automatic values read the open project's file, where they rewrite their stored copies.
class BenchAutoSources : public IAutoAttributeSources
{
public:
    CUdfFile* GetProjectFile() override { return doc && doc->m_UdfFile.IsOpen() ? &doc->m_UdfFile : nullptr; }
    COrvaFieldDoc* doc = nullptr;
};

// The application: logs through the document and recomputes the feature's automatic values as the
// program does after every point.
class BenchApp : public CTestLoggingApp
{
public:
    COrvaFieldDoc* GetDoc() override { return doc; }
    CLoggingSettings GetSettings() override { return {}; }
    bool CreateFeatureAttributes(CUdfFeatureRecord*, CUdfFeatureRecord*, CFeatureType*) override
    {
        return true;
    }
    CUdfPointRecord* LogPointToFeature(CLogFeature& feature, double lat, double lon, double height,
                                       double time, const CString& name, double stdDev, int epochs,
                                       int quality, bool, bool flush, double, double) override
    {
        CUdfOwner<CUdfPointRecord> made = MakeUdfRecord<CUdfPointRecord>();
        CUdfPointRecord* point = made.get();
        point->m_strName = name;
        point->m_tTime = static_cast<std::uint32_t>(time);
        point->m_dLatitude = lat;
        point->m_dLongitude = lon;
        point->m_dHeight = height;
        point->m_dStdDev = stdDev;
        point->m_nEpochs = epochs;
        point->m_nQuality = quality;
        CUdfFeatureRecord* target = feature.Get();
        if (!doc->LogPosition(feature, std::move(made), flush))
            return nullptr;
        catalog.UpdateFeatureValues(target, point);
        return point;
    }
    COrvaFieldDoc* doc = nullptr;
    BenchAutoSources sources;
    CAutoAttributeCatalog catalog{&sources};
};

struct Project
{
    BenchApp app;
    std::unique_ptr<COrvaFieldDoc> doc;
    explicit Project(const wchar_t* name)
    {
        const std::string root = BenchDeviceRoot("logging");
        std::filesystem::create_directories(std::filesystem::path(root) / "data");
        CProjectApp& p = GetProjectApp();
        p.m_strDataFolder = L"\\data";
        p.m_strBackupFolder = L"\\data";
        p.messageBox = [](const CString&, UINT) { return IDNO; };
        const std::wstring path = std::wstring(L"\\data\\") + name + L".udf";
        p.chooseNewProjectFile = [path](const CString&, const CString&, CString& chosen)
        {
            chosen = path.c_str();
            return true;
        };
        doc = std::make_unique<COrvaFieldDoc>();
        if (!doc->OnNewDocument())
            std::abort();
        app.doc = app.sources.doc = doc.get();
        SetLoggingApp(&app);
    }
    ~Project() { SetLoggingApp(nullptr); }
};

constexpr int kIntervalPoints = 10000;

// The dialog's engine on its own: active, a valid fix that moves 1 m north a point. Without the
// length attribute it shows what a point costs apart from the length. With points logged before,
// the line's records lie behind theirs in the project file.
struct IntervalRun
{
    Project project{L"interval"};
    CUdfFeatureRecord* feature = nullptr;
    std::unique_ptr<CLogByIntervalDlg> dlg;
    int logged = 0;
    explicit IntervalRun(bool withLength = true, int pointsBefore = 0)
    {
        COrvaFieldDoc* doc = project.doc.get();
        if (pointsBefore > 0)
        {
            CLogFeature before(MakeUdfRecord<CUdfFeatureRecord>());
            before->m_strName = L"Before";
            before->m_nKind = UDF_KIND_LINE;
            before->SetId(doc->GetNextFeatureId());
            doc->m_LogTarget.m_nMode = 0;
            for (int i = 0; i < pointsBefore; ++i)
            {
                if (!project.app.LogPointToFeature(before, 0.69, 0.3 + i / 6371000.0, 0, 1700000000, L"B", 0,
                                                   1, 1, false, false, 0, 0))
                    std::abort();
                doc->m_LogTarget.m_nMode = 2;
                doc->m_LogTarget.m_pFeature = before.Get();
            }
            doc->m_LogTarget.Reset();
        }
        const wchar_t* attribute = withLength ? L"FeatLngth" : L"Other";
        auto* type = new CFeatureType;
        type->m_strName = L"Track";
        type->m_nKind = UDF_KIND_LINE;
        auto* def = new CAttributeDef;
        def->m_strName = attribute;
        def->m_nKind = ATTR_KIND_NUMBER;
        type->AddAttribute(def);
        GetProjectApp().m_Features.DeleteAll();
        GetProjectApp().m_Features.SetAt(type->m_strName, type);
        CLogFeature made(MakeUdfRecord<CUdfFeatureRecord>());
        feature = made.Get();
        feature->m_strName = L"Track";
        feature->m_nKind = UDF_KIND_LINE;
        feature->SetId(project.doc->GetNextFeatureId());
        auto* length = MakeUdfRecord<CUdfAttributeRecord>().release();
        length->m_strName = attribute;
        length->m_nValueKind = UDF_VALUE_NUMBER;
        feature->m_Attributes.AddTail(length);
        project.doc->m_LogTarget.m_nMode = 0;
        project.doc->m_LogTarget.m_pFeatureType = type;
        dlg = std::make_unique<CLogByIntervalDlg>(std::move(made), L"P");
        dlg->m_bActive = 1;
        dlg->m_bGpsValid = 1;
        dlg->m_nFixQuality = 2;
        dlg->m_dHdop = dlg->m_dPdop = 1.0;
    }
    bool Next()
    {
        dlg->m_CurLat = 0.7 + logged / 6371000.0;
        dlg->m_CurLon = 0.3;
        dlg->m_FixTime = 1700000000 + logged;
        ++logged;
        return dlg->LogPoint(false);
    }
};

void TimeTenThousandthPoint(benchmark::State& state, bool withLength, int pointsBefore = 0)
{
    IntervalRun run(withLength, pointsBefore);
    for (int i = 0; i < kIntervalPoints - 1; ++i)
        if (!run.Next())
            state.SkipWithError("a point was not logged");
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = run.Next(); // the 10,000th point (and a few after it)
        const auto end = std::chrono::steady_clock::now();
        if (!ok)
            state.SkipWithError("a point was not logged");
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["points"] = static_cast<double>(run.feature->m_Points.GetCount());
}

void BM_IntervalPoint10000(benchmark::State& state)
{
    TimeTenThousandthPoint(state, true);
}
BENCHMARK(BM_IntervalPoint10000)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);

void BM_IntervalPoint10000After10000Others(benchmark::State& state)
{
    TimeTenThousandthPoint(state, true, kIntervalPoints);
}
BENCHMARK(BM_IntervalPoint10000After10000Others)
    ->UseManualTime()
    ->Iterations(50)
    ->Unit(benchmark::kMicrosecond);

void BM_IntervalPoint10000WithoutLength(benchmark::State& state)
{
    TimeTenThousandthPoint(state, false);
}
BENCHMARK(BM_IntervalPoint10000WithoutLength)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);

void BM_GridConversionOf10000Points(benchmark::State& state)
{
    IntervalRun run;
    for (int i = 0; i < kIntervalPoints; ++i)
        run.Next();
    for (auto _ : state)
        benchmark::DoNotOptimize(run.feature->GetLength(false));
}
BENCHMARK(BM_GridConversionOf10000Points)->Unit(benchmark::kMicrosecond);

constexpr int kListPoints = 100000;

// 100,000 points in 100 point features... as 100 lines of 1000 points, with names in mixed case.
struct ListRun
{
    Project project{L"list"};
    CWnd main;
    std::vector<CString> names;
    ListRun()
    {
        if (!AfxGetApp())
            new CWinApp(L"Orva Field");
        main.CreateEx(0, nullptr, L"Main", WS_POPUP, 0, 0, 240, 320, nullptr, nullptr);
        COrvaFieldDoc* doc = project.doc.get();
        std::uint32_t seed = 12345;
        for (int f = 0; f < 100; ++f)
        {
            doc->m_LogTarget.m_nMode = 0;
            CLogFeature feature(MakeUdfRecord<CUdfFeatureRecord>());
            feature->m_strName = L"Line";
            feature->m_nKind = UDF_KIND_LINE;
            feature->SetId(doc->GetNextFeatureId());
            for (int p = 0; p < kListPoints / 100; ++p)
            {
                seed = seed * 1103515245u + 12345u;
                CString name;
                name.Format(p % 2 ? L"pt%06u" : L"PT%06u", (seed >> 8) % 1000000u);
                names.push_back(name);
                if (!project.app.LogPointToFeature(feature, 0.7, 0.3, 0, 1700000000, name, 0, 1, 1, false,
                                                   false, 0, 0))
                    std::abort();
                doc->m_LogTarget.m_nMode = 2;
                doc->m_LogTarget.m_pFeature = feature.Get();
            }
        }
        doc->m_LogTarget.Reset();
    }
};

ListRun& Lists()
{
    static ListRun run;
    return run;
}

void BM_FeatureListFillAndSort100000(benchmark::State& state)
{
    ListRun& run = Lists();
    for (auto _ : state)
    {
        CFeatureListCtrl list;
        list.Create(WS_CHILD | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL, CRect(0, 0, 240, 300), &run.main,
                    1110);
        list.m_nKind = FLK_POINTS;
        list.Initialize();
        list.SortByColumn(0);
        if (list.GetItemCount() != kListPoints)
            state.SkipWithError("the list does not hold every point");
        list.DestroyWindow();
    }
}
BENCHMARK(BM_FeatureListFillAndSort100000)->Unit(benchmark::kMillisecond);

void BM_StdSortOf100000Names(benchmark::State& state)
{
    ListRun& run = Lists();
    for (auto _ : state)
    {
        std::vector<CString> names = run.names;
        std::sort(names.begin(), names.end(),
                  [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
        benchmark::DoNotOptimize(names.data());
    }
}
BENCHMARK(BM_StdSortOf100000Names)->Unit(benchmark::kMillisecond);
} // namespace

// The navigator window (240 x 300 pixels) over 20,000 1 m tiles in 200 columns and 100 rows,
// fitted to the window, a third each displayed and present, displayed and missing, present.
struct NavigatorRun
{
    struct Sources : CNavigatorSources
    {
        bool GetMapFullExtents(CRect2D& rect) override
        {
            rect = CRect2D(0.0, 200.0 * 200, 0.0, 200.0 * 100);
            return true;
        }
    } sources;
    CWnd parent;
    std::unique_ptr<CNavigatorWnd> wnd;
    NavigatorRun()
    {
        BenchDeviceRoot("logging");
        static CWinApp* app = AfxGetApp() ? AfxGetApp() : new CWinApp(L"Orva Field");
        (void)app;
        parent.CreateEx(0, nullptr, L"Main", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr);
        wnd = std::make_unique<CNavigatorWnd>(&sources);
        for (int c = 0; c < 200; ++c)
            for (int r = 0; r < 100; ++r)
            {
                ORVA_NAV_TILE tile{};
                const int kind = (c * 100 + r) % 3;
                tile.bMark = kind != 2;
                tile.bParsed = kind != 1;
                tile.nKind = 1;
                tile.fScale = 1.0f;
                tile.nLeft = 200 * c;
                tile.nTop = 200 * (r + 1);
                wchar_t key[96];
                std::swprintf(key, 96, L"\\Application Data\\ORVA Navigator\\1\\Scale1m\\0\\%d\\%d.jpg", c,
                              r);
                wnd->AddTile(key, tile);
            }
        wnd->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 240, 300), &parent, 1);
    }
};

void BM_NavigatorPaint20000Tiles(benchmark::State& state)
{
    NavigatorRun run;
    CDC* dc = run.wnd->GetDC();
    for (auto _ : state)
        run.wnd->Draw(dc);
    run.wnd->ReleaseDC(dc);
}
BENCHMARK(BM_NavigatorPaint20000Tiles)->Unit(benchmark::kMicrosecond);

void BM_FullWindowBitBlt(benchmark::State& state)
{
    NavigatorRun run;
    CDC* dc = run.wnd->GetDC();
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(dc, 240, 300);
    CGdiObject* old = memory.SelectObject(&bitmap);
    for (auto _ : state)
        dc->BitBlt(0, 0, 240, 300, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
    run.wnd->ReleaseDC(dc);
}
BENCHMARK(BM_FullWindowBitBlt)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// Area transects: a 1 km square at 1 m spacing (1,000 transects). The Area page rebuilds them on
// every keystroke in its spacing field (the question about the amount of data answered Yes),
// timed beside one BuildLinearGrid call of the same grid.
#include "logging/CNavigateDlg.h"

#include "foundation/CStackDialog.h"
#include "geometry/LinearGrid.h"
#include "geometry/draw/CCADStack.h"
#include "mapcontrol/MapApp.h"
#include "res/FoundationRes.h"
#include "res/NavigationRes.h"
#include "ui/TestDriver.h"

namespace
{
CPolyline SquareKm()
{
    CPolyline square;
    for (CPoint2D p :
         {CPoint2D(0, 0), CPoint2D(1000, 0), CPoint2D(1000, 1000), CPoint2D(0, 1000), CPoint2D(0, 0)})
        square.AddPoint(p);
    return square;
}
} // namespace

void BM_BuildLinearGrid1Km2At1m(benchmark::State& state)
{
    const CPolyline square = SquareKm();
    CPolyline grid;
    for (auto _ : state)
    {
        BuildLinearGrid(CPoint2D(0, 0.5), CPoint2D(1000, 0.5), square, grid, -1.0);
        benchmark::DoNotOptimize(grid.GetNumPoints());
    }
    state.counters["vertices"] = grid.GetNumPoints();
}
BENCHMARK(BM_BuildLinearGrid1Km2At1m)->Unit(benchmark::kMicrosecond);

void BM_AreaPageRebuildPerKeystroke1Km2At1m(benchmark::State& state)
{
    BenchDeviceRoot("logging");
    static CWinApp* app = AfxGetApp() ? AfxGetApp() : new CWinApp(L"Orva Field");
    (void)app;
    CCADStack stack;
    GetMapApp().m_pCadStack = &stack;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX, [](CWnd* box) { CTestDriver::PressButton(box, IDC_MSG_YES); }, 0);
    CNavigateDlg dlg;
    dlg.Create(IDD_NAVIGATE, nullptr);
    dlg.m_TypeTabs.SelectPage(4);
    CNavAreaPage& page = dlg.m_AreaPage;
    page.m_Area = SquareKm();
    page.m_Start = CPoint2D(0, 0.5);
    page.m_End = CPoint2D(1000, 0.5);
    page.m_bStartSet = page.m_bEndSet = page.m_bAreaSet = true;
    page.CheckRadioButton(IDC_AREA_LEFT, IDC_AREA_RIGHT, IDC_AREA_LEFT);
    for (auto _ : state)
        CTestDriver::SetText(&page, IDC_AREA_SPACING, L"1");
    state.counters["nodes"] = page.m_Route.GetNodeCount();
    dlg.DestroyWindow();
    CTestDriver::Reset();
    GetMapApp().m_pCadStack = nullptr;
}
BENCHMARK(BM_AreaPageRebuildPerKeystroke1Km2At1m)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
