// Layers and the stack: ids, selection, searches, the redlining file (round trip, damage, atomic
// replacement) and the system and legend layers.
#include "geometry/draw/CCADBlock.h"
#include "geometry/draw/CCADCircle.h"
#include "geometry/draw/CCADLayer.h"
#include "geometry/draw/CCADPoint.h"
#include "geometry/draw/CCADPolyline.h"
#include "geometry/draw/CCADRect.h"
#include "geometry/draw/CCADStack.h"
#include "geometry/draw/CCADText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace
{
// A device root of its own for each test, removed afterwards.
class RedliningFile : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/orva_cadlayer_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        setenv("ORVA_ROOT", pattern, 1);
        fs::create_directories(m_Root / "data");
    }
    void TearDown() override
    {
        unsetenv("ORVA_ROOT");
        std::error_code ec;
        fs::remove_all(m_Root, ec);
    }
    std::vector<unsigned char> ReadHost(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }
    void WriteHost(const fs::path& p, const std::vector<unsigned char>& bytes)
    {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    fs::path m_Root;
};

CCADPolyline* Line(double x0, double y0, double x1, double y1)
{
    auto* l = new CCADPolyline;
    l->AddPoint(x0, y0);
    l->AddPoint(x1, y1);
    return l;
}

// A layer with one element of most kinds, colours and attributes set.
void FillSample(CCADLayer& layer)
{
    layer.Add(0, Line(0, 0, 100, 50));
    auto* c = new CCADCircle(50, 50, 10);
    c->SetTransparent(false);
    c->SetBgColor(RGB(0, 255, 0));
    layer.Add(1, c);
    auto* note = new CCADText(L"Gate – open", CPoint2D(20, 80));
    note->SetAttribute(L"Author", L"JS");
    layer.Add(5, note);
    auto* block = new CCADBlock;
    block->AddObject(new CCADRect(0, 0, 5, 5));
    block->AddObject(new CCADPoint(3, 3));
    layer.Add(9, block);
}
} // namespace

TEST(CCADLayer, IdsAddReplaceDeleteAndClear)
{
    CCADLayer layer;
    EXPECT_EQ(layer.GetNextID(), 0);
    EXPECT_EQ(layer.AppendObject(Line(0, 0, 1, 1)), 0);
    EXPECT_EQ(layer.AppendObject(Line(0, 0, 2, 2)), 1);
    EXPECT_TRUE(layer.Add(7, new CCADPoint(1, 1), false));
    EXPECT_EQ(layer.GetNextID(), 8);
    EXPECT_EQ(layer.GetCount(), 3);
    // The same id again replaces (and deletes) the element kept there.
    EXPECT_TRUE(layer.Add(7, new CCADCircle(0, 0, 1)));
    EXPECT_EQ(layer.GetCount(), 3);
    EXPECT_EQ(layer.GetElement(7)->GetType(), CAD_CIRCLE);
    EXPECT_FALSE(layer.Add(3, nullptr));
    // The circle that replaced id 7 is the element added last.
    ASSERT_EQ(layer.GetLastAddedID(), 7);
    EXPECT_TRUE(layer.Delete(7));
    EXPECT_EQ(layer.GetElement(7), nullptr);
    EXPECT_FALSE(layer.Delete(7));
    EXPECT_EQ(layer.GetNextID(), 2);

    const int id = layer.AppendObject(CPolyline(), RGB(255, 51, 51), 4.0);
    ASSERT_EQ(id, 2);
    EXPECT_EQ(layer.GetElement(2)->GetFgColor(), RGB(255, 51, 51));
    EXPECT_EQ(layer.GetElement(2)->GetLineWidth(), 4.0);

    EXPECT_TRUE(layer.Clear());
    EXPECT_FALSE(layer.Clear());
    EXPECT_EQ(layer.GetCount(), 0);
}

// A holder keeps a mark by id and serial: the same id looked up again finds the mark while it is
// there, and nothing once it was deleted, replaced under its id, or the layer cleared or loaded.
// A layer that retires deletes keeps the elements readable until FreeRetired (the sanitizer build
// checks the reads).
TEST(CCADLayer, AMarkLookedUpAgainByItsSerialIsGoneOnceReplacedAndRetiredMarksStayReadable)
{
    CCADLayer layer;
    layer.SetRetireDeleted(true);
    ASSERT_EQ(layer.AppendObject(Line(0, 0, 1, 1)), 0);
    ASSERT_EQ(layer.AppendObject(Line(0, 0, 2, 2)), 1);
    const uint32_t first = layer.GetSerial(0), second = layer.GetSerial(1);
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(layer.GetSerial(5), 0u);
    CCADElement* held = layer.Lookup(0, first);
    ASSERT_EQ(held, layer.GetElement(0));
    EXPECT_EQ(layer.Lookup(0, second), nullptr);
    EXPECT_EQ(layer.Lookup(0, 0), nullptr);

    // Deleted and another mark added under the same id: the holder's mark is gone.
    EXPECT_TRUE(layer.Delete(0));
    EXPECT_TRUE(layer.Add(0, new CCADPoint(5, 5)));
    EXPECT_EQ(layer.Lookup(0, first), nullptr);
    EXPECT_NE(layer.Lookup(0, layer.GetSerial(0)), nullptr);
    // The retired mark is still readable by the holder that had it in hand.
    EXPECT_EQ(held->GetType(), CAD_POLYLINE);

    // Replaced under its id, and cleared: gone as well, readable until freed.
    CCADElement* replaced = layer.GetElement(1);
    EXPECT_TRUE(layer.Add(1, new CCADCircle(0, 0, 1)));
    EXPECT_EQ(layer.Lookup(1, second), nullptr);
    EXPECT_EQ(replaced->GetType(), CAD_POLYLINE);
    const uint32_t circle = layer.GetSerial(1);
    // Read again from its stored form: the same ids, other marks.
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(layer.SaveToBuffer(bytes));
    ASSERT_TRUE(layer.LoadFromBuffer(bytes.data(), bytes.size()));
    ASSERT_NE(layer.GetElement(1), nullptr);
    EXPECT_EQ(layer.Lookup(1, circle), nullptr);
    const uint32_t loaded = layer.GetSerial(1);
    EXPECT_TRUE(layer.Clear());
    EXPECT_EQ(layer.Lookup(1, loaded), nullptr);
    layer.FreeRetired();
    EXPECT_EQ(layer.GetCount(), 0);
}

TEST(CCADLayer, NextIdAfterTheHighestThenTheLowestFree)
{
    CCADLayer layer;
    layer.Add(65535, new CCADPoint(0, 0));
    EXPECT_EQ(layer.GetNextID(), 0);
    layer.Add(0, new CCADPoint(0, 0));
    layer.Add(1, new CCADPoint(0, 0));
    EXPECT_EQ(layer.GetNextID(), 2);
}

// Delete Last Mark takes the element added last, then the one added before it. Once the highest
// id is taken, new marks get the lowest free ids, and the id below the next free one is another
// mark (or none).
TEST(CCADLayer, TheElementAddedLastIsFoundByItsOwnIdWhenIdsAreReused)
{
    CCADLayer layer;
    EXPECT_EQ(layer.GetLastAddedID(), -1);
    layer.Add(65535, new CCADPoint(0, 0));
    ASSERT_EQ(layer.AppendObject(Line(0, 0, 1, 1)), 0);
    ASSERT_EQ(layer.AppendObject(Line(0, 0, 2, 2)), 1);
    ASSERT_TRUE(layer.Delete(0));
    ASSERT_EQ(layer.AppendObject(Line(0, 0, 3, 3)), 0); // the lowest free id again
    EXPECT_EQ(layer.GetNextID(), 2);
    EXPECT_EQ(layer.GetLastAddedID(), 0);
    ASSERT_TRUE(layer.Delete(0));
    EXPECT_EQ(layer.GetLastAddedID(), 1);
    // An element put at an id in use counts as added now.
    layer.Add(65535, new CCADPoint(1, 1));
    EXPECT_EQ(layer.GetLastAddedID(), 65535);
    // Detached or cleared elements leave the order.
    delete layer.Detach(65535);
    EXPECT_EQ(layer.GetLastAddedID(), 1);
    layer.Clear();
    EXPECT_EQ(layer.GetLastAddedID(), -1);

    // A layer read from its file counts its elements as added in the order of their ids.
    CCADLayer written;
    written.Add(9, new CCADPoint(0, 0));
    written.Add(4, new CCADPoint(1, 1));
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(written.SaveToBuffer(bytes));
    CCADLayer read;
    ASSERT_TRUE(read.LoadFromBuffer(bytes.data(), bytes.size()));
    EXPECT_EQ(read.GetLastAddedID(), 9);
}

TEST(CCADLayer, SelectionFollowsTheLayer)
{
    CCADLayer layer;
    layer.Add(3, Line(0, 0, 10, 0));
    layer.Add(4, Line(0, 0, 0, 10));
    EXPECT_EQ(layer.GetSelection(), -1);
    EXPECT_EQ(layer.SetSelection(4), 4);
    EXPECT_EQ(layer.GetSelectedElement(), layer.GetElement(4));
    EXPECT_EQ(layer.SetSelection(99), -1); // no such element: cleared
    EXPECT_EQ(layer.SetSelection(4), 4);
    EXPECT_EQ(layer.SetSelection(-1), -1);

    // Tapping: the topmost (highest id) element within the tolerance.
    EXPECT_TRUE(layer.SelectObject(CPoint2D(0.5, 0.5), 1.0));
    EXPECT_EQ(layer.GetSelection(), 4);
    EXPECT_TRUE(layer.SelectObject(CPoint2D(8, 0.5), 1.0));
    EXPECT_EQ(layer.GetSelection(), 3);
    // A miss leaves the selection.
    EXPECT_FALSE(layer.SelectObject(CPoint2D(8, 8), 1.0));
    EXPECT_EQ(layer.GetSelection(), 3);
    // Deleting the selected element clears the selection.
    layer.Delete(3);
    EXPECT_EQ(layer.GetSelection(), -1);
}

TEST(CCADLayer, FindExtentsAndSearchIndexUpdates)
{
    CCADLayer layer;
    layer.Add(1, Line(0, 0, 10, 10));
    layer.Add(2, new CCADCircle(100, 100, 5));
    layer.Add(3, new CCADPoint(50, 50), false);
    CUIntArray ids;
    EXPECT_TRUE(layer.Find(CRect2D(40, 120, 40, 120), ids));
    ASSERT_EQ(ids.GetSize(), 2);
    EXPECT_EQ(ids[0], 2u);
    EXPECT_EQ(ids[1], 3u);
    EXPECT_FALSE(layer.Find(CRect2D(20, 30, 20, 30), ids));
    EXPECT_EQ(ids.GetSize(), 0);
    // Corners in any order; touching counts.
    EXPECT_TRUE(layer.Find(CRect2D(10, -5, 20, 10), ids));
    EXPECT_EQ(ids.GetSize(), 1);

    CRect2D r;
    ASSERT_TRUE(layer.GetExtents(r));
    EXPECT_EQ(r, CRect2D(0, 105, 0, 105));

    // An element moved in place is found at its new place after SearchTreeUpdate.
    layer.GetElement(2)->Move(-100, -100);
    layer.SearchTreeUpdate(2);
    EXPECT_TRUE(layer.Find(CRect2D(-1, 1, -1, 1), ids));
    ASSERT_TRUE(layer.GetExtents(r));
    EXPECT_EQ(r, CRect2D(-5, 50, -5, 50));
    EXPECT_EQ(layer.HitTest(CPoint2D(5, 0), 0.1), 2);

    CCADLayer empty;
    CRect2D untouched(1, 2, 3, 4);
    EXPECT_FALSE(empty.GetExtents(untouched));
    EXPECT_EQ(untouched, CRect2D(1, 2, 3, 4));
}

TEST(CCADLayer, RedliningFileNameFollowsTheProject)
{
    struct Case
    {
        const wchar_t* name;
        const wchar_t* path;
    } cases[] = {
        {L"\\data\\site.udf", L"\\data\\site.red"},
        {L"\\data\\site.red", L"\\data\\site.red"},
        {L"\\data.d\\site", L"\\data.d\\site.red"},
        {L"site.UDF", L"site.red"},
        {L"\\data\\", L""},
        {L"", L""},
        {L"\\data\\.udf", L""},
    };
    CCADLayer layer;
    for (const Case& c : cases)
    {
        layer.SetRedliningFilename(c.name);
        EXPECT_EQ(layer.GetRedliningPath(), CString(c.path)) << CString(c.name).GetString();
    }
}

TEST_F(RedliningFile, SavesAndLoadsTheLayer)
{
    CCADLayer layer;
    FillSample(layer);
    layer.SetSelection(5);
    layer.SetVisible(false);
    layer.m_NoteTexts.Add(L"Broken fence");
    layer.m_NoteTexts.Add(L"");
    layer.m_NoteTexts.Add(L"Nest – keep away");
    layer.SetRedliningFilename(L"\\data\\site.udf");
    ASSERT_TRUE(layer.SaveRedliningLayer());
    ASSERT_TRUE(fs::exists(m_Root / "data" / "site.red"));
    EXPECT_FALSE(fs::exists(m_Root / "data" / "site.udf")); // the project file is never touched
    // Nothing but the file is left in the folder (no temporary files).
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Root / "data"), fs::directory_iterator()), 1);

    CCADLayer back;
    back.Add(40, new CCADPoint(0, 0)); // replaced by the file's content
    back.SetRedliningFilename(L"\\DATA\\SITE.UDF");
    ASSERT_TRUE(back.LoadRedliningLayer());
    CUIntArray ids;
    back.GetIDs(ids);
    ASSERT_EQ(ids.GetSize(), 4);
    EXPECT_EQ(ids[0], 0u);
    EXPECT_EQ(ids[3], 9u);
    EXPECT_EQ(back.GetSelection(), 5);
    EXPECT_FALSE(back.IsVisible());
    EXPECT_EQ(back.GetElement(5)->GetText(), CString(L"Gate – open"));
    EXPECT_EQ(back.GetElement(5)->GetAttribute(L"Author"), CString(L"JS"));
    EXPECT_EQ(back.GetElement(1)->GetBgColor(), RGB(0, 255, 0));
    EXPECT_EQ(static_cast<CCADBlock*>(back.GetElement(9))->GetObjectCount(), 2);
    ASSERT_EQ(back.m_NoteTexts.GetSize(), 3);
    EXPECT_EQ(back.m_NoteTexts[0], CString(L"Broken fence"));
    EXPECT_TRUE(back.m_NoteTexts[1].IsEmpty());
    EXPECT_EQ(back.m_NoteTexts[2], CString(L"Nest – keep away"));

    // The same content gives the same bytes.
    std::vector<unsigned char> a, b;
    ASSERT_TRUE(layer.SaveToBuffer(a));
    ASSERT_TRUE(back.SaveToBuffer(b));
    EXPECT_EQ(a, b);

    // An emptied layer saves as an empty file, so deleted marks stay deleted; the quick-pick
    // texts are not marks and stay.
    back.Clear();
    EXPECT_EQ(back.m_NoteTexts.GetSize(), 3);
    ASSERT_TRUE(back.SaveRedliningLayer());
    ASSERT_TRUE(layer.LoadRedliningLayer());
    EXPECT_EQ(layer.GetCount(), 0);
}

// The idle time's save writes the file only when the marks differ from it: not for a project
// without marks and without a file, not again for marks just read or written, and again after a
// change (a deletion of every mark included).
TEST_F(RedliningFile, SaveIfChangedWritesOnlyAChange)
{
    const fs::path file = m_Root / "data" / "site.red";
    CCADLayer layer;
    layer.SetRedliningFilename(L"\\data\\site.udf");
    EXPECT_TRUE(layer.SaveRedliningLayerIfChanged());
    EXPECT_FALSE(fs::exists(file)) << "a file for a project without marks";
    FillSample(layer);
    ASSERT_TRUE(layer.SaveRedliningLayerIfChanged());
    ASSERT_TRUE(fs::exists(file));
    // Unchanged: the file is not written again (a file put in its place stays).
    const std::vector<unsigned char> written = ReadHost(file);
    WriteHost(file, {'x'});
    EXPECT_TRUE(layer.SaveRedliningLayerIfChanged());
    EXPECT_EQ(ReadHost(file), std::vector<unsigned char>{'x'});
    WriteHost(file, written);
    CCADLayer back;
    back.SetRedliningFilename(L"\\data\\site.udf");
    ASSERT_TRUE(back.LoadRedliningLayer());
    WriteHost(file, {'y'});
    EXPECT_TRUE(back.SaveRedliningLayerIfChanged());
    EXPECT_EQ(ReadHost(file), std::vector<unsigned char>{'y'}) << "marks just read were written again";
    // Changed: written.
    ASSERT_TRUE(back.Delete(0));
    ASSERT_TRUE(back.SaveRedliningLayerIfChanged());
    CCADLayer third;
    third.SetRedliningFilename(L"\\data\\site.udf");
    ASSERT_TRUE(third.LoadRedliningLayer());
    EXPECT_EQ(third.GetCount(), back.GetCount());
    ASSERT_TRUE(back.Clear());
    ASSERT_TRUE(back.SaveRedliningLayerIfChanged());
    ASSERT_TRUE(third.LoadRedliningLayer());
    EXPECT_EQ(third.GetCount(), 0) << "the deletion of every mark was not written";
}

TEST_F(RedliningFile, NoNameOrNoFileLeavesTheLayer)
{
    CCADLayer layer;
    FillSample(layer);
    EXPECT_FALSE(layer.SaveRedliningLayer());
    EXPECT_FALSE(layer.LoadRedliningLayer());
    layer.SetRedliningFilename(L"\\data\\missing.udf");
    EXPECT_FALSE(layer.LoadRedliningLayer());
    EXPECT_EQ(layer.GetCount(), 4);
    // Paths that leave the device root are refused.
    layer.SetRedliningFilename(L"\\..\\..\\etc\\x.udf");
    EXPECT_FALSE(layer.SaveRedliningLayer());
}

TEST_F(RedliningFile, DamagedFilesAreRefusedWholeAndChangeNothing)
{
    CCADLayer layer;
    FillSample(layer);
    layer.SetRedliningFilename(L"\\data\\site.udf");
    ASSERT_TRUE(layer.SaveRedliningLayer());
    const fs::path file = m_Root / "data" / "site.red";
    const std::vector<unsigned char> good = ReadHost(file);

    CCADLayer target;
    target.Add(77, new CCADPoint(1, 1));
    target.SetRedliningFilename(L"\\data\\site.udf");
    auto expectRefused = [&](const std::vector<unsigned char>& bytes, const char* what)
    {
        WriteHost(file, bytes);
        EXPECT_FALSE(target.LoadRedliningLayer()) << what;
        EXPECT_EQ(target.GetCount(), 1) << what;
        EXPECT_NE(target.GetElement(77), nullptr) << what;
    };
    for (size_t n = 0; n < good.size(); n += (n < 64 ? 1 : 7))
    {
        std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<long>(n));
        expectRefused(cut, "truncated");
    }
    std::vector<unsigned char> bad = good;
    bad[0] = 'X';
    expectRefused(bad, "magic");
    bad = good;
    bad[8] = 2;
    expectRefused(bad, "version");
    bad = good;
    bad.push_back(0);
    expectRefused(bad, "trailing byte");
    bad = good;
    bad[12] = 0xFF, bad[13] = 0xFF, bad[14] = 0xFF, bad[15] = 0x7F; // element count
    expectRefused(bad, "count");
    // A record length pointing past the end: the first record's length field (after the 24-byte
    // head, the 2-byte id and the 4-byte type).
    bad = good;
    bad[30] = 0xFF, bad[31] = 0xFF, bad[32] = 0xFF, bad[33] = 0x7F;
    expectRefused(bad, "record length");
}

TEST_F(RedliningFile, UnknownKindsAreSkippedAndRegisteredKindsRead)
{
    // A kind of the program's own (type 20): a rectangle that says so.
    struct CNoteBox : public CCADRect
    {
        CCADElement* Copy() const override { return new CNoteBox(*this); }
        int GetType() const override { return 20; }
        CString GetName() const override { return L"NOTEBOX"; }
    };
    CCADElement::RegisterType(20, [] { return static_cast<CCADElement*>(new CNoteBox); });
    CCADLayer layer;
    layer.Add(1, new CNoteBox);
    layer.Add(2, new CCADPoint(4, 4));
    layer.SetRedliningFilename(L"\\data\\p.udf");
    ASSERT_TRUE(layer.SaveRedliningLayer());

    CCADLayer known;
    known.SetRedliningFilename(L"\\data\\p.udf");
    ASSERT_TRUE(known.LoadRedliningLayer());
    ASSERT_NE(known.GetElement(1), nullptr);
    EXPECT_EQ(known.GetElement(1)->GetName(), CString(L"NOTEBOX"));

    // A program without the kind keeps the rest of the file.
    CCADElement::RegisterType(20, nullptr);
    CCADLayer unknown;
    unknown.SetRedliningFilename(L"\\data\\p.udf");
    ASSERT_TRUE(unknown.LoadRedliningLayer());
    EXPECT_EQ(unknown.GetCount(), 1);
    EXPECT_NE(unknown.GetElement(2), nullptr);
}

TEST_F(RedliningFile, FailedSaveKeepsThePreviousFile)
{
    CCADLayer layer;
    FillSample(layer);
    layer.SetRedliningFilename(L"\\data\\site.udf");
    ASSERT_TRUE(layer.SaveRedliningLayer());
    const std::vector<unsigned char> before = ReadHost(m_Root / "data" / "site.red");

    // A folder in the file's place: the rename fails, nothing is left behind.
    layer.SetRedliningFilename(L"\\data\\blocked.udf");
    fs::create_directories(m_Root / "data" / "blocked.red" / "inner");
    EXPECT_FALSE(layer.SaveRedliningLayer());
    EXPECT_TRUE(fs::is_directory(m_Root / "data" / "blocked.red"));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Root / "data"), fs::directory_iterator()), 2);
    EXPECT_EQ(ReadHost(m_Root / "data" / "site.red"), before);
}

TEST(CCADStack, SystemAndLegendLayers)
{
    CCADStack stack;
    CRect2D r;
    EXPECT_FALSE(stack.GetExtents(r));
    CPolyline route;
    route.AddPoint(0, 0);
    route.AddPoint(1000, 1000);
    EXPECT_TRUE(stack.SystemLayerSetObject(3, route, RGB(255, 0, 0), 2));
    auto* start = new CCADPoint(5, 5);
    EXPECT_TRUE(stack.SystemLayerSetObject(0, start));
    EXPECT_TRUE(stack.SystemLayerSetObject(0, new CCADPoint(6, 6))); // replaces (deletes) the first
    EXPECT_EQ(stack.GetSystemLayer()->GetCount(), 2);
    EXPECT_FALSE(stack.SystemLayerSetObject(1, nullptr));
    // System markers do not count for the extents.
    EXPECT_FALSE(stack.GetExtents(r));
    stack.GetLegendLayer()->Add(0, new CCADRect(10, 10, 5, 5));
    auto* layer = new CCADLayer;
    layer->Add(0, new CCADCircle(0, 0, 2));
    EXPECT_EQ(stack.AddLayer(layer), 0);
    ASSERT_TRUE(stack.GetExtents(r));
    EXPECT_EQ(r, CRect2D(-2, 15, -2, 15));
    EXPECT_TRUE(stack.SystemLayerDeleteObject(3));
    EXPECT_FALSE(stack.SystemLayerDeleteObject(3));
    EXPECT_FALSE(stack.SystemLayerDeleteObject(-1));
    EXPECT_EQ(stack.GetLayer(0), layer);
    EXPECT_EQ(stack.GetLayer(1), nullptr);
    EXPECT_TRUE(stack.RemoveLayer(0));
    EXPECT_FALSE(stack.RemoveLayer(0));
}
