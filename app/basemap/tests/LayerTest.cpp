// The vector layer: file types, the load loop (numbering, empty shapes, unsupported elements,
// latitude/longitude failures, the low-memory prompt, progress and the Cancel button), the spatial
// blocks and the round-robin box query, vertex searches, the attribute search and the settings.
#include "BasemapObjectUtil.h"
#include "BasemapTestUtil.h"
#include "FakeDriver.h"

#include "basemap/CBasemap.h"
#include "basemap/CBasemapAttrTable.h"
#include "basemap/CLayerHeap.h"
#include "basemap/CLayerFindResult.h"
#include "basemap/CShpBasemapFile.h"
#include "basemap/CVectorLayer.h"

#include "foundation/tests/TestFoundationServices.h"
#include "foundation/AppHelpers.h"
#include "foundation/MessageDialogs.h"
#include "project/CFeatureFilter.h"
#include "res/FoundationRes.h"

#include "ui/Controls.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace bmtest;

namespace
{
// Loads a layer of the fake driver's elements (installed as the waypoint driver).
struct FakeLayer
{
    FakeLayer(ServicesScope& scope, uint32_t count, std::function<CBasemapElement*(uint32_t)> make,
              std::function<void(CFakeDriver&)> setUp = nullptr)
    {
        scope.services.makeWaypoint = [=, this]
        {
            auto* d = new CFakeDriver(count, make);
            if (setUp)
                setUp(*d);
            driver = d;
            return d;
        };
        layer.SetFullPath(L"\\data\\layer.way");
    }
    bool Load()
    {
        ok = layer.Load(cancelled);
        return ok;
    }
    CVectorLayer layer;
    CFakeDriver* driver = nullptr;
    bool cancelled = false;
    bool ok = false;
};

CBasemapElement* Box(double x0, double y0, double x1, double y1)
{
    return MakeLine({{x0, y0}, {x1, y1}});
}

// Records the message boxes a test sees and answers them.
struct BoxMessages
{
    std::vector<std::string> texts;
    explicit BoxMessages(int answer = IDOK)
    {
        CTestDriver::Reset();
        CTestDriver::OnDialog(
            IDD_MESSAGEBOX,
            [this, answer](CWnd* box)
            {
                const CString& t = static_cast<CMessageBoxDlg*>(box)->m_strText;
                std::string s;
                for (int i = 0; i < t.GetLength(); ++i)
                    s += static_cast<char>(t[i]);
                texts.push_back(s);
                static_cast<CDialog*>(box)->EndDialog(answer);
            },
            0);
        CTestDriver::Arm();
    }
    ~BoxMessages()
    {
        CTestDriver::Reset();
        CTestDriver::Arm();
    }
};
} // namespace

TEST(Layer, FileTypesByExtension)
{
    const std::pair<const wchar_t*, int> cases[] = {
        {L"\\a\\roads.shp", 1}, {L"\\a\\roads.SHP", 1}, {L"roads.shp.bak", 7}, {L"", -1},
        {L"x.udf", 0},          {L"x.MIF", 2},          {L"x.dxf", 3},         {L"x.dgn", 4},
        {L"x.cr5", 5},          {L"x.way", 6},          {L"noextension", 7},
    };
    for (const auto& [path, type] : cases)
        EXPECT_EQ(GetBasemapFileType(path), type) << Narrow(path);
    CVectorLayer layer;
    EXPECT_TRUE(layer.IsUdfLayer());
    bool cancelled = true;
    EXPECT_TRUE(layer.Load(cancelled)); // no file: nothing to do
    EXPECT_FALSE(layer.GetAttributeTable());
    EXPECT_EQ(layer.GetFeatureKind(), 0);
    layer.SetFullPath(L"\\maps\\x.tif");
    EXPECT_EQ(layer.m_Folder, CString(L"\\maps\\"));
    EXPECT_FALSE(layer.Load(cancelled)); // no driver for the type
}

TEST(Layer, NumbersEveryElementEmptyOnesIncluded)
{
    ServicesScope scope;
    FakeLayer f(scope, 10,
                [](uint32_t i) -> CBasemapElement*
                {
                    if (i == 3)
                        return new CBasemapEmptyElement;
                    return Box(i, i, i + 1, i + 2);
                });
    ASSERT_TRUE(f.Load());
    ASSERT_TRUE(f.layer.m_Loaded);
    EXPECT_EQ(f.layer.m_ElementCount, 10);
    EXPECT_EQ(f.layer.m_PointCount, 18);
    EXPECT_EQ(f.layer.m_MaxPoints, 2);
    ASSERT_NE(f.layer.GetElement(4), nullptr);
    EXPECT_EQ(f.layer.GetElement(4)->GetKind(), BM_KIND_EMPTY);
    EXPECT_EQ(f.layer.GetElement(11), nullptr);
    EXPECT_EQ(f.layer.GetElement(0), nullptr);
    EXPECT_EQ(f.layer.m_TypeName, CString(L"Test"));
    EXPECT_EQ(f.layer.m_Extents, CBoundingBox(0, 10, 0, 11));

    // Only empty shapes: numbered, not counted, the layer ends not loaded and Load is true.
    FakeLayer empties(scope, 3, [](uint32_t) { return new CBasemapEmptyElement; });
    ASSERT_TRUE(empties.Load());
    EXPECT_FALSE(empties.layer.m_Loaded);
    // A read error unloads and fails.
    FakeLayer broken(scope, 5, [](uint32_t i) { return i == 2 ? nullptr : Box(0, 0, 1, 1); });
    EXPECT_FALSE(broken.Load());
    EXPECT_FALSE(broken.layer.m_Loaded);
    EXPECT_EQ(CLayerHeap::GetCurrent(), nullptr);
}

TEST(Layer, UnitsScaleAndLatLonFailures)
{
    ServicesScope scope;
    FakeLayer scaled(
        scope, 2, [](uint32_t i) { return Box(i, 0, i + 1, 10); },
        [](CFakeDriver& d)
        {
            d.unitsFactor = 0.3048;
            d.extents = CBoundingBox(-100, 100, -100, 100);
        });
    ASSERT_TRUE(scaled.Load());
    // The union of the scaled elements, not the driver's box.
    EXPECT_NEAR(scaled.layer.m_Extents.MaxX(), 2 * 0.3048, 1e-12);
    EXPECT_NEAR(scaled.layer.m_Extents.MaxY(), 10 * 0.3048, 1e-12);

    {
        BoxMessages messages;
        FakeLayer arcs(scope, 3,
                       [](uint32_t i) -> CBasemapElement*
                       { return i == 1 ? static_cast<CBasemapElement*>(new CBasemapArc) : Box(0, 0, 1, 1); });
        ASSERT_TRUE(arcs.Load()); // unsupported elements: counted, reported, kept
        EXPECT_EQ(arcs.layer.m_UnsupportedCount, 1);
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_EQ(messages.texts[0], "1 features not loaded from layer layer.way.");
    }
    {
        BoxMessages messages;
        FakeLayer latLon(
            scope, 3,
            [](uint32_t i) -> CBasemapElement*
            { return i == 1 ? static_cast<CBasemapElement*>(new CBasemapArc) : Box(10, 50, 10.1, 50.1); },
            [](CFakeDriver& d) { d.latLon = true; });
        EXPECT_FALSE(latLon.Load());
        EXPECT_FALSE(latLon.layer.m_Loaded);
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_EQ(messages.texts[0],
                  "Conversion from decimal Lat-Lon failed for basemap layer file:\nlayer.way\n");
    }
}

// Free memory falls below the program's limit part way through a load: the load itself asks
// nothing (a box runs the message loop, where a paint, a timer or a script would meet the layer
// half loaded) and stops with nothing of the layer kept; the basemap then asks, with the figure and
// the layer's name. No leaves the layer unloaded; Yes loads it whole without asking again; a layer
// taken off the basemap while the question is up (another project opened by a script) is not
// touched again. Not below the limit, nothing is asked.
TEST(Layer, LowMemoryQuestionComesWithNothingHalfLoaded)
{
    ServicesScope scope;
    HostScope hostScope;
    CBasemap basemap;
    basemap.m_AutoPreview = false;
    scope.services.makeWaypoint = []
    { return new CFakeDriver(20, [](uint32_t i) { return Box(i, 0, i + 1, 1); }); };
    struct Case
    {
        const char* name;
        DWORD freeKB;
        int answer;
        bool removedMeanwhile;
        size_t questions;
        bool loaded;
    };
    const Case cases[] = {
        {"No", 350, IDNO, false, 1, false},
        {"Yes", 350, IDYES, false, 1, true},
        {"Yes after the layer went", 350, IDYES, true, 1, false},
        {"enough memory", LowMemoryWarningKB(), IDYES, false, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scope.services.freeKB = c.freeKB;
        CVectorLayer* layer = basemap.NewLayer();
        layer->SetFullPath(L"\\data\\layer.way");
        std::vector<std::string> texts;
        bool halfLoaded = false;
        CTestDriver::Reset();
        CTestDriver::OnDialog(
            IDD_MESSAGEBOX,
            [&](CWnd* box)
            {
                texts.push_back(Narrow(static_cast<CMessageBoxDlg*>(box)->m_strText));
                halfLoaded =
                    halfLoaded || layer->m_Loaded || layer->m_PointCount != 0 || layer->m_ElementCount != 0;
                if (c.removedMeanwhile)
                    basemap.RemoveLayer(layer);
                static_cast<CDialog*>(box)->EndDialog(c.answer);
            },
            0);
        CTestDriver::Arm();
        basemap.LoadLayers(layer);
        CTestDriver::Reset();
        CTestDriver::Arm();
        ASSERT_EQ(texts.size(), c.questions);
        if (c.questions > 0)
            EXPECT_EQ(texts[0], "Low program memory: 350 KBytes available.\nDo you want to try to load layer "
                                "layer.way anyway?");
        EXPECT_FALSE(halfLoaded);
        if (c.removedMeanwhile)
        {
            EXPECT_TRUE(basemap.GetLayers().empty());
            continue;
        }
        EXPECT_EQ(layer->m_Loaded, c.loaded);
        EXPECT_EQ(layer->m_ElementCount, c.loaded ? 20 : 0);
        basemap.RemoveLayer(layer);
    }
}

namespace
{
// A window the Cancel button floats over, as the top dialog.
class TopDialogServices : public CTestFoundationServices
{
public:
    CWnd* GetTopDialog() override { return parent; }
    CWnd* parent = nullptr;
};

// A layer file large enough for progress (more than 350,000 bytes).
void MakeLargeFile(const std::wstring& path, size_t size)
{
    fs::create_directories(Host(path).parent_path());
    std::ofstream out(Host(path), std::ios::binary | std::ios::trunc);
    std::string block(size, 'x');
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
}
} // namespace

TEST(Layer, ProgressStepsAndATapOnCancel)
{
    ServicesScope scope;
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"Map", WS_VISIBLE, CRect(0, 0, 240, 320), nullptr, 0));
    TopDialogServices top;
    top.parent = &parent;
    SetFoundationServices(&top);
    MakeLargeFile(L"\\data\\layer.way", 360000);

    // Percentages 0, 0, 2, 3, 5, 6, 11: the text changes at 5 and at 11 only.
    std::vector<std::string> seen;
    auto buttonText = [&parent]
    {
        CWnd* button = parent.GetDlgItem(49999);
        CString text;
        if (button)
            button->GetWindowText(text);
        std::string s;
        for (int i = 0; i < text.GetLength(); ++i)
            s += static_cast<char>(text[i]);
        return s;
    };
    {
        FakeLayer f(
            scope, 7, [](uint32_t i) { return Box(i, 0, i + 1, 1); },
            [&](CFakeDriver& d)
            {
                d.progress = {0, 0, 2, 3, 5, 6, 11};
                d.onRead = [&](uint32_t) { seen.push_back(buttonText()); };
            });
        ASSERT_TRUE(f.Load());
        EXPECT_TRUE(f.layer.m_Loaded);
        const std::vector<std::string> expected = {
            "Loading layer.way (0%)", "Loading layer.way (0%)", "Loading layer.way (0%)",
            "Loading layer.way (0%)", "Loading layer.way (0%)", "Loading layer.way (5%)",
            "Loading layer.way (5%)",
        };
        EXPECT_EQ(seen, expected);
    }
    // A tap on the button while the layer loads cancels it.
    {
        FakeLayer f(
            scope, 50, [](uint32_t i) { return Box(i, 0, i + 1, 1); },
            [&](CFakeDriver& d)
            {
                d.onRead = [&](uint32_t i)
                {
                    if (i == 10)
                    {
                        CRect r;
                        parent.GetClientRect(&r);
                        CTestDriver::Tap(&parent, r.CenterPoint());
                    }
                };
            });
        ASSERT_TRUE(f.Load());
        EXPECT_TRUE(f.cancelled);
        EXPECT_FALSE(f.layer.m_Loaded);
        EXPECT_EQ(parent.GetDlgItem(49999), nullptr); // the button went with the load
    }
    // Below the size threshold there is no button and taps change nothing.
    MakeLargeFile(L"\\data\\layer.way", 1000);
    {
        FakeLayer f(
            scope, 5, [](uint32_t i) { return Box(i, 0, i + 1, 1); },
            [&](CFakeDriver& d) { d.onRead = [&](uint32_t) { seen.push_back(buttonText()); }; });
        seen.clear();
        ASSERT_TRUE(f.Load());
        EXPECT_TRUE(f.layer.m_Loaded);
        EXPECT_EQ(seen, std::vector<std::string>(5, ""));
    }
    SetFoundationServices(&TestFoundationDefaults());
    parent.DestroyWindow();
    fs::remove(Host(L"\\data\\layer.way"));
}

TEST(Layer, BlockCountsByElementCount)
{
    ServicesScope scope;
    for (const auto& [count, blocks] : {std::pair<uint32_t, size_t>{199, 1}, {200, 5}, {799, 5}, {800, 21}})
    {
        FakeLayer f(scope, count,
                    [](uint32_t i) { return Box(i % 100, i / 100, i % 100 + 0.5, i / 100 + 0.5); });
        ASSERT_TRUE(f.Load());
        ASSERT_TRUE(f.layer.BuildBlocks());
        EXPECT_EQ(f.layer.GetBlockCount(), blocks) << count;
        // The last block of the list covers the whole extents.
        EXPECT_EQ(f.layer.GetBlock(blocks - 1)->m_Box, f.layer.m_Extents);
    }
    // In a layer of 800: a line across the middle is in the level-0 block, a small element in
    // its sixteenth's block.
    FakeLayer f(scope, 800,
                [](uint32_t i) -> CBasemapElement*
                {
                    if (i == 0)
                        return Box(0, 0, 160, 160);
                    if (i == 1)
                        return Box(10, 40, 30,
                                   60); // across the middle: x 0..80 | 80..160? no: y 40..60 in row 1
                    if (i == 2)
                        return Box(79, 79, 81, 81); // across the centre
                    return Box(150, 150, 151, 151); // top-right sixteenth
                });
    ASSERT_TRUE(f.Load());
    ASSERT_TRUE(f.layer.BuildBlocks());
    ASSERT_EQ(f.layer.GetBlockCount(), 21u);
    auto blockOf = [&](uint32_t number) -> int
    {
        for (size_t b = 0; b < f.layer.GetBlockCount(); ++b)
        {
            const CBasemapBlock* block = f.layer.GetBlock(b);
            for (uint32_t k = 0; k < block->m_Count; ++k)
                if (block->m_Data[k] == number)
                    return static_cast<int>(b);
        }
        return -1;
    };
    EXPECT_EQ(blockOf(3), 20); // the centre: only the whole extents hold it
    EXPECT_EQ(blockOf(1), 20);
    // Cells of 40 x 40: the line 10..30 x 40..60 crosses y = 40 only at its edge (edges count as
    // inside), so it lies in the sixteenth at column 0, row 1 (j = 4; list position 15 - 4).
    EXPECT_EQ(blockOf(2), 11);
    EXPECT_EQ(blockOf(4), 0); // column 3, row 3: the last sixteenth, first in the list
}

TEST(Layer, QueryReadsTheBlocksInTurn)
{
    ServicesScope scope;
    // Extents 0..100: elements 1, 2 in the block of the quadrant x 50..100, y 0..50 and 3, 4 in
    // the quadrant x 0..50, y 0..50; the fillers lie in the top-right quadrant, and the two points
    // that stretch the extents in the top-left one.
    FakeLayer f(scope, 204,
                [](uint32_t i) -> CBasemapElement*
                {
                    switch (i)
                    {
                    case 0:
                        return Box(60, 10, 61, 11);
                    case 1:
                        return Box(70, 10, 71, 11);
                    case 2:
                        return Box(10, 10, 11, 11);
                    case 3:
                        return Box(20, 10, 21, 11);
                    case 4:
                    {
                        auto* p = new CBasemapPoint;
                        p->AddPoint(0, 100);
                        return p;
                    }
                    case 5:
                    {
                        auto* p = new CBasemapPoint;
                        p->AddPoint(100, 100);
                        return p;
                    }
                    case 6:
                        return Box(0, 0, 0.5, 0.5);
                    default:
                        return Box(60 + i % 30, 60 + i % 30, 61 + i % 30, 61 + i % 30);
                    }
                });
    ASSERT_TRUE(f.Load());
    ASSERT_TRUE(f.layer.BuildBlocks());
    ASSERT_EQ(f.layer.GetBlockCount(), 5u);
    f.layer.BeginQuery(CBoundingBox(5, 95, 5, 40));
    std::vector<uint32_t> order;
    while (CBasemapElement* e = f.layer.GetNextQueryElement())
        order.push_back(e->GetNumber());
    // The x 50..100 quadrant comes first in the list (j = 1, after j = 3 and j = 2).
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 3, 2, 4}));
    // Points are tested by their position.
    f.layer.BeginQuery(CBoundingBox(99, 101, 99, 101));
    CBasemapElement* p = f.layer.GetNextQueryElement();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetNumber(), 6u);
    EXPECT_EQ(f.layer.GetNextQueryElement(), nullptr);

    // An edited element is in the edit block too: a query over both places returns it twice.
    CBasemapElement* moved = f.layer.GetElement(1);
    moved->Move(0, 30);
    f.layer.IndexEditedElement(moved);
    f.layer.BeginQuery(CBoundingBox(55, 65, 5, 45));
    int seen = 0;
    while (CBasemapElement* e = f.layer.GetNextQueryElement())
        seen += e == moved;
    EXPECT_EQ(seen, 2);
    // The edit block grows past 10 entries and keeps each one.
    for (uint32_t n = 7; n <= 30; ++n)
        f.layer.IndexEditedElement(f.layer.GetElement(n));
    EXPECT_EQ(f.layer.m_EditBlock.m_Count, 25u);
    EXPECT_GE(f.layer.m_EditBlock.m_Capacity, 25u);
    EXPECT_EQ(f.layer.m_EditBlock.m_Data[0], 1u);
    EXPECT_EQ(f.layer.m_EditBlock.m_Data[24], 30u);
}

TEST(Layer, VertexSearches)
{
    ServicesScope scope;
    FakeLayer f(scope, 3,
                [](uint32_t i) -> CBasemapElement*
                {
                    if (i == 0)
                        return MakeLine({{0, 0}, {5, 5}});
                    if (i == 1)
                        return MakeLine({{5, 5}, {10, 0}});
                    return MakeLine({{20, 20}, {30, 30}});
                });
    ASSERT_TRUE(f.Load());
    ASSERT_TRUE(f.layer.BuildBlocks());
    CHitList hits;
    ASSERT_TRUE(f.layer.FindElementsNearPoint(hits, 5.05, 4.95, 0.1));
    ASSERT_EQ(hits.GetSize(), 2);
    EXPECT_EQ(hits.GetAt(0).element->GetNumber(), 1u);
    EXPECT_EQ(hits.GetAt(0).vertex, 1u);
    EXPECT_EQ(hits.GetAt(1).vertex, 0u);
    // The vertices that share a position with one, that one left out.
    CHitList shared;
    ASSERT_TRUE(f.layer.FindElementsAtVertex(shared, hits.GetAt(0), 0.01));
    ASSERT_EQ(shared.GetSize(), 1);
    EXPECT_EQ(shared.GetAt(0).element->GetNumber(), 2u);
    CHit lonely{f.layer.GetElement(3), 1};
    EXPECT_FALSE(f.layer.FindElementsAtVertex(shared, lonely, 0.01));
    EXPECT_EQ(shared.GetSize(), 0);
    EXPECT_FALSE(f.layer.FindElementsNearPoint(hits, 50, 50, 1));
    EXPECT_EQ(hits.GetSize(), 0);
}

TEST(Layer, SettingsResetAndCopy)
{
    CVectorLayer a;
    a.SetLineStyle(3);
    a.SetLabelCenter(true);
    a.SetLineWidth(4);
    a.SetColor(0x00FF00);
    a.SetSymbolStyle(40);
    a.SetUseMaxZoom(true);
    a.SetDefaultLabelFont(false);
    a.ResetDisplaySettings();
    EXPECT_EQ(a.m_LineStyle, 3);
    EXPECT_TRUE(a.m_LabelCenter);
    EXPECT_EQ(a.m_LineWidth, 1);
    EXPECT_EQ(a.m_Color, 0u);
    EXPECT_EQ(a.m_SymbolStyle, 32);
    EXPECT_FALSE(a.m_UseMaxZoom);
    EXPECT_TRUE(a.m_DefaultLabelFont);
    CVectorLayer b;
    b.SetShown(true);
    b.SetLabelField(L"NAME");
    b.SetMaxLabels(250.0);
    b.EnableTheme(true);
    b.m_FeatureKind = 2;
    a.CopySettings(b);
    EXPECT_TRUE(a.m_Shown);
    EXPECT_EQ(a.m_LabelField, CString(L"NAME"));
    EXPECT_EQ(a.m_MaxLabels, 250.0);
    EXPECT_TRUE(a.IsThemeEnabled());
    EXPECT_EQ(a.m_FeatureKind, 2);
}

TEST(Layer, FindRecordsByAttribute)
{
    REQUIRE_GDAL();
    ServicesScope scope;
    const std::wstring shp = Folder("find") + L"p.shp";
    ASSERT_TRUE(MakeShapefile(shp, "bm_polygons.geojson"));
    CVectorLayer layer;
    layer.SetFullPath(shp.c_str());
    bool cancelled = false;
    ASSERT_TRUE(layer.Load(cancelled));
    ASSERT_TRUE(layer.PrepareAttributeFields());
    EXPECT_EQ(layer.m_LabelField, CString(L"NAME"));
    CLayerFindResult result;
    CFeatureFilter filter;
    filter.m_bEnabled = true;
    filter.m_nFlags |= CFeatureFilter::FILTER_CONTAINS; // dBASE text keeps its padding
    filter.SetValueText(L"two");
    EXPECT_FALSE(layer.FindRecords(filter, result)); // not shown
    layer.SetShown(true);
    ASSERT_TRUE(layer.FindRecords(filter, result));
    EXPECT_EQ(result.m_Records, std::vector<uint32_t>{4});
    // A numeric field by name, by range.
    CFeatureFilter range;
    range.m_bEnabled = true;
    range.SetAttributeName(L"VAL");
    range.SetValueRange(0, 10);
    ASSERT_TRUE(layer.FindRecords(range, result));
    EXPECT_EQ(result.m_Records, (std::vector<uint32_t>{1, 3, 5}));
    // Another layer's name in the filter: nothing.
    filter.AddName(L"other.shp");
    EXPECT_FALSE(layer.FindRecords(filter, result));
    EXPECT_TRUE(result.m_Records.empty());
}

TEST(Layer, AttributeTableOnDemandAndFeatureKind)
{
    REQUIRE_GDAL();
    ServicesScope scope;
    const std::wstring shp = Folder("table") + L"l.shp";
    ASSERT_TRUE(MakeShapefile(shp, "bm_lines.geojson"));
    CVectorLayer layer;
    layer.SetFullPath(shp.c_str());
    // The temporary driver frees the table nobody took (ASan would report it).
    EXPECT_EQ(layer.GetFeatureKind(), BM_FEATURES_LINES);
    EXPECT_EQ(layer.m_AttrTable, nullptr);
    ASSERT_TRUE(layer.GetAttributeTable());
    ASSERT_NE(layer.m_AttrTable, nullptr);
    EXPECT_TRUE(layer.HasAttributeTable());
    EXPECT_EQ(layer.m_AttrTable->m_FieldNames.GetSize(), 1);
    CShpBasemapFile driver(false);
    EXPECT_FALSE(driver.Open(L"\\table\\missing.shp"));
    EXPECT_EQ(driver.ReadNextElement(), nullptr);
    EXPECT_EQ(driver.GetProgress(), 0);
}

TEST(Layer, LabelReadsWhileTheInterfaceLoadsRecords)
{
    REQUIRE_GDAL();
    ServicesScope scope;
    const std::wstring shp = Folder("labels") + L"p.shp";
    ASSERT_TRUE(MakeShapefile(shp, "bm_polygons.geojson"));
    CVectorLayer layer;
    layer.SetFullPath(shp.c_str());
    bool cancelled = false;
    ASSERT_TRUE(layer.Load(cancelled));
    ASSERT_TRUE(layer.PrepareAttributeFields());
    CBasemapAttrTable* table = layer.m_AttrTable;
    const char* names[] = {"square", "holed", "nothing", "two", "after"};
    std::atomic<bool> stop{false};
    std::atomic<bool> loading{false};
    std::atomic<int> wrong{0};
    // The drawing thread reads labels while the user-interface thread loads records. It starts
    // reading only once the loads have begun, so that the two overlap however the threads are
    // scheduled on a loaded machine.
    std::thread drawing(
        [&]
        {
            while (!loading)
                std::this_thread::yield();
            for (int round = 0; round < 400; ++round)
                for (uint32_t r = 1; r <= 5; ++r)
                {
                    CString value;
                    if (!table->ReadLabelValue(value, r, L"NAME"))
                        ++wrong;
                    value.TrimRight();
                    if (Narrow(value) != names[r - 1])
                        ++wrong;
                }
            stop = true;
        });
    int loads = 0;
    while (!stop)
    {
        loading = true;
        const uint32_t r = static_cast<uint32_t>(loads % 5) + 1;
        std::lock_guard<std::recursive_mutex> lock(table->GetLock());
        if (table->LoadRecord(r))
        {
            CString mine = table->m_CurrentRecord[0]->m_strValue;
            mine.TrimRight();
            if (Narrow(mine) != names[r - 1])
                ++wrong;
        }
        ++loads;
    }
    drawing.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(loads, 0);
}

TEST(AttrTable, BaseDefaults)
{
    CFakeAttrTable table;
    EXPECT_EQ(table.GetFieldIndex(L"X"), -1);
    EXPECT_EQ(table.GetFieldType(L"X"), 0);
    EXPECT_EQ(table.GetFieldWidth(L"X"), 0);
    EXPECT_FALSE(table.IsEditable());
    EXPECT_FALSE(table.HasTable());
    EXPECT_FALSE(table.SetValue(1, L"X", L"y"));
    int32_t count = 42;
    EXPECT_FALSE(table.GetRecordCount(count));
    EXPECT_EQ(count, 42);
    CString out = L"old";
    EXPECT_FALSE(table.FormatValue(out, 1, L"")); // empty name: no record loaded
    EXPECT_TRUE(out.IsEmpty());
    CFakeDriver driver(0, [](uint32_t) { return nullptr; });
    EXPECT_FALSE(driver.CanEditAttributes());
    EXPECT_TRUE(IsBasemapEndMarker(driver.ReadNextElement()));
    EXPECT_FALSE(IsBasemapEndMarker(nullptr));
}

TEST(Layer, EveryElementInTheFirstBlockThatEnclosesIt)
{
    ServicesScope scope;
    // Elements of many sizes, some on cell borders (multiples of 12.5 in a 0..100 layer).
    FakeLayer f(scope, 1000,
                [](uint32_t i) -> CBasemapElement*
                {
                    if (i == 0)
                        return Box(0, 0, 100, 100);
                    const double x = (i * 37) % 97;
                    const double y = (i * 53) % 89;
                    const double w = (i % 7 == 0) ? 12.5 : (i % 5) * 1.5;
                    const double sx = (i % 11 == 0) ? 12.5 * (i % 8) : x;
                    return Box(sx, y, std::min(100.0, sx + w), std::min(100.0, y + w * 0.5));
                });
    ASSERT_TRUE(f.Load());
    ASSERT_TRUE(f.layer.BuildBlocks());
    ASSERT_EQ(f.layer.GetBlockCount(), 21u);
    std::vector<int> placed(1001, -1);
    for (size_t b = 0; b < f.layer.GetBlockCount(); ++b)
    {
        const CBasemapBlock* block = f.layer.GetBlock(b);
        for (uint32_t k = 0; k < block->m_Count; ++k)
            placed[block->m_Data[k]] = static_cast<int>(b);
    }
    for (uint32_t n = 1; n <= 1000; ++n)
    {
        CBoundingBox box;
        f.layer.GetElement(n)->GetExtents(box);
        int first = -1;
        for (size_t b = 0; b < f.layer.GetBlockCount() && first < 0; ++b)
            if (f.layer.GetBlock(b)->m_Box.Encloses(box))
                first = static_cast<int>(b);
        EXPECT_EQ(placed[n], first) << "element " << n;
    }
}

// Unloading a layer gives its element storage back: the element array, the block index and the
// layer heap's chunks hold no memory afterwards, and the layer loads again as before.
TEST(Layer, UnloadGivesTheElementStorageBack)
{
    ServicesScope scope;
    FakeLayer f(scope, 20000, [](uint32_t i) { return Box(i % 100, i / 100, i % 100 + 0.5, i / 100 + 0.5); });
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_TRUE(f.Load());
        ASSERT_TRUE(f.layer.BuildBlocks());
        ASSERT_NE(f.layer.m_Heap, nullptr);
        const CLayerHeap* heap = CLayerHeap::FromHandle(f.layer.m_Heap);
        EXPECT_GT(heap->GetReservedBytes(), 20000u * 32u); // a box's two corners at least
        EXPECT_GE(f.layer.m_Elements.GetCapacity(), 20000u);
        CBoundingBox last;
        ASSERT_NE(f.layer.GetElement(20000), nullptr);
        EXPECT_EQ(f.layer.GetElement(20000)->GetExtents(last), CBoundingBox(99, 99.5, 199, 199.5));

        f.layer.Unload();
        EXPECT_FALSE(f.layer.m_Loaded);
        EXPECT_EQ(heap->GetReservedBytes(), 0u);
        EXPECT_EQ(heap->GetLiveBlocks(), 0u);
        EXPECT_EQ(f.layer.m_Elements.GetCapacity(), 0u);
        EXPECT_EQ(f.layer.m_Blocks.capacity(), 0u);
        EXPECT_EQ(f.layer.m_RecordMap.capacity(), 0u);
        EXPECT_EQ(f.layer.GetElement(1), nullptr);
    }
}
