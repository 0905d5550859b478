// The file-filter loader: entities turned into drawing elements, blocks placed by their INSERTs,
// and the exported file-filter functions.
#include "DxfTestUtil.h"
#include "TestSink.h"
#include "dxf/CDxfFileLoader.h"
#include "dxf/FileFilter.h"
#include "geometry/CStringSet.h"
#include "geometry/draw/CCADBlock.h"
#include "geometry/draw/CCADCircle.h"
#include "geometry/draw/CCADPoint.h"
#include "geometry/draw/CCADPolyline.h"
#include "geometry/draw/CCADText.h"
#include "ui/MsgMap.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace dxftest;

namespace
{
// Writes small DXF files, loads them and checks the elements that come out, either as recorded by
// a TestSink or as real CCAD elements through the exported FF_ functions. In both cases a file is
// opened once and then read one element at a time until a null result marks the end. The caller
// owns each element returned, and a block element carries its nested elements with it. The tests
// lean on file order, since results are matched to entities by position. Entities that draw
// nothing are passed over within a read and do not end the loop.
std::vector<std::unique_ptr<TestElement>> ReadAll(CDxfFileLoader& loader, TestSink& sink)
{
    std::vector<std::unique_ptr<TestElement>> elements;
    while (DXF_ELEMENT e = loader.ReadFeature(sink))
        elements.emplace_back(TestSink::E(e));
    return elements;
}

// The layers argument must be whole LAYER records ending in a newline, since the ENDTAB is
// appended directly. The section goes ahead of the entities that refer to its layers.
std::string Tables(const std::string& layers)
{
    return "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n" + layers + "  0\nENDTAB\n  0\nENDSEC\n";
}
} // namespace

TEST(DxfLoader, MakesOneElementPerDrawableEntityWithLayerColours)
{
    const std::string text =
        Tables(Lines({"  0", "LAYER", "  2", "Red", " 62", "1"})) +
        EntitiesFile(
            Lines({"  0", "TRACE", "  8", "Red",    " 10", "0",      " 20", "0",       "  0", "TEXT",
                   "  1", "",      "  0", "LINE",   "  8", "Red",    " 10", "0",       " 20", "0",
                   " 11", "1",     " 21", "1",      "  0", "LINE",   "  8", "Nowhere", " 10", "0",
                   " 20", "0",     " 11", "1",      " 21", "1",      "  0", "POINT",   "  8", "Red",
                   " 62", "5",     " 10", "3",      " 20", "4",      "  0", "SOLID",   " 62", "3",
                   " 10", "0",     " 20", "0",      " 11", "4",      " 21", "0",       " 12", "0",
                   " 22", "3",     " 13", "4",      " 23", "3",      "  0", "MTEXT",   "  3", "ab",
                   "  1", "cd",    " 10", "1",      " 20", "2",      " 40", "3",       "  0", "POLYLINE",
                   " 70", "1",     "  0", "VERTEX", " 10", "0",      " 20", "0",       "  0", "VERTEX",
                   " 10", "1",     " 20", "0",      "  0", "VERTEX", " 10", "1",       " 20", "1",
                   "  0", "SEQEND"}));
    CDxfFileLoader loader;
    ASSERT_TRUE(loader.Open(WriteFile("loader1.dxf", text)));
    TestSink sink;
    auto elements = ReadAll(loader, sink);
    // Eight entities go in: TRACE and the empty TEXT drop out, which leaves two LINEs, the POINT,
    // the SOLID, the MTEXT and the POLYLINE at indexes 0 to 5.
    ASSERT_EQ(elements.size(), 6u) << "the TRACE and the empty TEXT make nothing";
    EXPECT_EQ(elements[0]->fg, 255u) << "colour by layer takes the layer's colour";
    EXPECT_EQ(elements[0]->bg, 255u);
    EXPECT_EQ(elements[1]->fg, 0u) << "a layer missing from the table gives black";
    EXPECT_EQ(elements[2]->kind, TestElement::Point);
    // The POINT's own colour 5 wins over its layer Red. Colours are held as 0xBBGGRR, so this
    // value is blue and 255 is red.
    EXPECT_EQ(elements[2]->fg, 0xFF0000u);
    // The SOLID outline runs 1, 2, 4, 3 and is closed, filled in its own colour.
    const TestElement& solid = *elements[3];
    // Four corners plus the first one repeated to close the outline.
    ASSERT_EQ(solid.points.GetNumPoints(), 5);
    // DXF stores the corners of a SOLID in zigzag order. Taken as stored, (0, 0), (4, 0), (0, 3),
    // (4, 3) would cross itself like a bow tie, so the last two are swapped.
    EXPECT_EQ(solid.points.GetPoint(2), CPoint2D(4, 3));
    EXPECT_EQ(solid.points.GetPoint(3), CPoint2D(0, 3));
    EXPECT_EQ(solid.bg, 0x00FF00u);
    // The group 3 chunk comes before the closing group 1 text, and the two are joined without a
    // separator.
    EXPECT_EQ(elements[4]->text, CString(L"abcd"));
    EXPECT_EQ(elements[4]->height, 3);
    // Group 70 with value 1 closes the outline, but closing alone does not give it a fill.
    EXPECT_TRUE(elements[5]->closed);
    EXPECT_TRUE(elements[5]->transparent);
    // Counts calls to ReadFeature and not entities: six gave an element and the seventh found the
    // end. The skipped TRACE and TEXT add nothing.
    EXPECT_EQ(loader.m_nFeatureCount, 7);
    EXPECT_EQ(loader.GetLoadProgress(),
              100 * loader.m_Drawing.GetCurrentEntityPosition() / loader.m_dwFileLength);
    // The equality above would also hold if both sides were 0; this bound shows that the position
    // really moved through the file.
    EXPECT_GE(loader.GetLoadProgress(), 90);
}

TEST(DxfLoader, InsertPlacesItsBlockAndShowsVisibleAttributes)
{
    const std::string text =
        "  0\nSECTION\n  2\nBLOCKS\n" +
        Lines({"  0", "BLOCK", "  2", "DOT", " 10", "0",   " 20", "0",   "  0",    "CIRCLE", " 62",
               "4",   " 10",   "1",   " 20", "0",   " 40", "1",   "  0", "ENDBLK", "  0",    "ENDSEC"}) +
        EntitiesFile(
            Lines({"  0", "INSERT", "  2", "DOT",    " 66", "1",       " 10", "10",     " 20", "5",
                   " 41", "2",      " 42", "2",      " 50", "90",      "  0", "ATTRIB", "  2", "HIDDEN",
                   "  1", "x",      " 70", "1",      "  0", "ATTRIB",  "  2", "SHOWN",  "  1", "Label",
                   " 10", "3",      " 20", "4",      " 40", "2",       " 41", "0.5",    " 62", "1",
                   "  0", "SEQEND", "  0", "INSERT", "  2", "MISSING", " 10", "1",      " 20", "1"}));
    CDxfFileLoader loader;
    ASSERT_TRUE(loader.Open(WriteFile("loader2.dxf", text)));
    TestSink sink;
    auto elements = ReadAll(loader, sink);
    ASSERT_EQ(elements.size(), 1u) << "an INSERT of a missing block makes nothing";
    const TestElement& block = *elements[0];
    ASSERT_EQ(block.kind, TestElement::Block);
    // HIDDEN has group 70 set to 1, which makes it invisible, so only SHOWN becomes a text.
    ASSERT_EQ(block.children.size(), 2u) << "the circle and the one visible attribute";
    // Moved by (10, 5), then scaled by 2 and turned by 90 degrees about (10, 5).
    const TestElement& circle = *block.children[0];
    // The centre (1, 0) moves to (11, 5), is scaled to (12, 5) and turned to (10, 7). The
    // tolerance is there because the sine and cosine of 90 degrees are not exact in floating
    // point.
    EXPECT_NEAR(circle.points.GetPoint(0).x, 10, 1e-9);
    EXPECT_NEAR(circle.points.GetPoint(0).y, 7, 1e-9);
    EXPECT_EQ(circle.radius, 2);
    EXPECT_EQ(circle.fg, 0xFFFF00u);
    // The attribute text stays where it was read.
    const TestElement& label = *block.children[1];
    EXPECT_EQ(label.text, CString(L"Label"));
    EXPECT_EQ(label.points.GetPoint(0), CPoint2D(3, 4));
    // Group 40 times group 41 gives 2 * 0.5 = 1. The INSERT's scale of 2 does not enter into it.
    EXPECT_EQ(label.height, 1);
    EXPECT_EQ(label.fg, 255u);
}

// A block that is already being drawn is skipped when it is inserted again below itself, whether
// directly or by way of another block. The INSERT is dropped and the rest of the block is still
// drawn.
TEST(DxfLoader, SelfInsertingBlocksAreBounded)
{
    // A inserts itself twice and B; B inserts A: without a bound this never ends.
    const std::string text =
        "  0\nSECTION\n  2\nBLOCKS\n" +
        Lines({"  0",    "BLOCK", "  2",    "A",      "  0",   "LINE",   " 11",    "1",     "  0",
               "INSERT", "  2",   "A",      " 10",    "1",     "  0",    "INSERT", "  2",   "A",
               " 10",    "2",     "  0",    "INSERT", "  2",   "B",      "  0",    "LINE",  " 11",
               "2",      "  0",   "ENDBLK", "  0",    "BLOCK", "  2",    "B",      "  0",   "INSERT",
               "  2",    "A",     "  0",    "POINT",  "  0",   "ENDBLK", "  0",    "ENDSEC"}) +
        EntitiesFile(
            Lines({"  0", "INSERT", "  2", "A", "  0", "INSERT", "  2", "B", "  0", "LINE", "  5", "END"}));
    CDxfFileLoader loader;
    ASSERT_TRUE(loader.Open(WriteFile("selfinsert.dxf", text)));
    TestSink sink;
    const auto t0 = std::chrono::steady_clock::now();
    auto elements = ReadAll(loader, sink);
    // A limit on depth alone would not pass here: A inserts itself twice, so the work would at
    // least double with each level. The time bound catches that case.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    ASSERT_EQ(elements.size(), 3u);
    // A holds its two lines and B; B holds its point only (A is already being drawn).
    const TestElement& a = *elements[0];
    ASSERT_EQ(a.children.size(), 3u) << "each level keeps its own place in the block";
    EXPECT_EQ(a.children[0]->kind, TestElement::Polyline);
    EXPECT_EQ(a.children[1]->kind, TestElement::Block);
    // This line comes after INSERT B in A, so reading must resume in A where it stopped once B is
    // finished.
    EXPECT_EQ(a.children[2]->kind, TestElement::Polyline);
    ASSERT_EQ(a.children[1]->children.size(), 1u);
    EXPECT_EQ(a.children[1]->children[0]->kind, TestElement::Point);
    // B at the top holds A, which holds its lines but neither itself nor B again.
    const TestElement& b = *elements[1];
    ASSERT_EQ(b.children.size(), 2u);
    // Inside this A all three INSERTs are dropped, as both A and B are open, and its two lines
    // remain.
    EXPECT_EQ(b.children[0]->children.size(), 2u);
    EXPECT_EQ(elements[2]->kind, TestElement::Polyline);
}

// The block named by the top-level INSERT counts as level one, so a chain from B0 draws B0 to B31.
// No block repeats here, so it is the depth limit that stops the chain and not the check for
// blocks already being drawn.
TEST(DxfLoader, LongChainsOfNestedBlocksStopAtThirtyTwoLevels)
{
    // Forty distinct blocks B0 ... B39: Bk holds a POINT at (k, 0) and, but for the last, an INSERT
    // of B(k+1) at (0, 1), so each level sits one unit higher than the one holding it.
    const int kBlocks = 40;
    std::string blocks = "  0\nSECTION\n  2\nBLOCKS\n";
    for (int k = 0; k < kBlocks; ++k)
    {
        const std::string name = "B" + std::to_string(k), x = std::to_string(k);
        blocks += Lines({"  0", "BLOCK", "  2", name.c_str(), " 10", "0", " 20", "0", "  0", "POINT", " 10",
                         x.c_str(), " 20", "0"});
        // B39 inserts nothing, so a chain that gets that far ends by itself.
        if (k + 1 < kBlocks)
        {
            const std::string next = "B" + std::to_string(k + 1);
            blocks += Lines({"  0", "INSERT", "  2", next.c_str(), " 10", "0", " 20", "1"});
        }
        blocks += Lines({"  0", "ENDBLK"});
    }
    blocks += Lines({"  0", "ENDSEC"});

    // The expected levels are the smaller of 32 and 40 - first. Starting at B7 asks for 33 and
    // gets 32, while B20 asks for 20 and gets them all.
    struct
    {
        int first;  // block the top-level INSERT names
        int levels; // nested block elements made
    } cases[] = {
        {0, 32},  // 40 levels asked for: B32 and below are left out
        {7, 32},  // 33: one too many, B39 is left out
        {8, 32},  // 32: exactly the limit, drawn whole
        {20, 20}, // a shorter chain is drawn whole
    };
    std::string body;
    // One top-level INSERT per case, in the order in which the loop below reads them back. Each is
    // placed at (0, 1), so the first level already sits one unit up.
    for (const auto& c : cases)
    {
        const std::string name = "B" + std::to_string(c.first);
        body += Lines({"  0", "INSERT", "  2", name.c_str(), " 10", "0", " 20", "1"});
    }
    // An ordinary entity behind the chains shows whether the loader carries on after cutting one
    // off.
    body += Lines({"  0", "LINE", " 10", "0", " 20", "0", " 11", "5", " 21", "5"});

    CDxfFileLoader loader;
    ASSERT_TRUE(loader.Open(WriteFile("blockchain.dxf", blocks + EntitiesFile(body))));
    TestSink sink;
    for (const auto& c : cases)
    {
        SCOPED_TRACE("chain from B" + std::to_string(c.first));
        std::unique_ptr<TestElement> top(TestSink::E(loader.ReadFeature(sink)));
        ASSERT_TRUE(top);
        EXPECT_EQ(loader.m_Drawing.GetStatus(), DXF_STATUS_NO_ERROR) << "a cut-off chain is no read error";
        // The depth must be back at 0 between features, or a later chain would be cut off too
        // early.
        EXPECT_EQ(loader.m_nInsertDepth, 0);
        EXPECT_EQ(top->Depth(), c.levels);
        // For 32 levels this makes 64 elements. An empty block left behind for the INSERT past the
        // limit would make it 65.
        EXPECT_EQ(top->CountAll(), 2 * c.levels) << "a block and a point on every level";
        // Walk down: level i is block B(first + i), its point moved up by i + 1.
        const TestElement* level = top.get();
        for (int i = 0; i < c.levels; ++i)
        {
            SCOPED_TRACE("level " + std::to_string(i));
            ASSERT_EQ(level->kind, TestElement::Block);
            // The innermost level made keeps its point; its INSERT, if any, is past the limit.
            const bool innermost = i + 1 == c.levels;
            ASSERT_EQ(level->children.size(), innermost ? 1u : 2u);
            const TestElement& point = *level->children[0];
            ASSERT_EQ(point.kind, TestElement::Point);
            // In the chain from B7, level i = 2 is B9: its point (9, 0) is raised by one for each
            // of the three INSERTs above it and lands at (9, 3).
            EXPECT_EQ(point.points.GetPoint(0), CPoint2D(c.first + i, i + 1));
            if (!innermost)
                level = level->children[1].get();
        }
    }
    std::unique_ptr<TestElement> line(TestSink::E(loader.ReadFeature(sink)));
    ASSERT_TRUE(line) << "the entities after the chains are still read";
    EXPECT_EQ(line->kind, TestElement::Polyline);
    EXPECT_EQ(loader.ReadFeature(sink), nullptr);
    EXPECT_EQ(loader.m_Drawing.GetStatus(), DXF_STATUS_END_OF_ENTITIES) << "the file ends as usual";
    // Five elements, namely four chains and the LINE, plus the call that found the end.
    EXPECT_EQ(loader.m_nFeatureCount, 1 + 5);
}

TEST(DxfLoader, FileFilterExports)
{
    const CString path = WriteFile("ff.dxf", EntitiesFile(Lines({"  0", "POINT", " 10", "1", " 20", "2"})));
    VARIANT number;
    VariantInit(&number);
    // A VARIANT that is not a string is refused with -1. It owns no memory, so it needs no
    // VariantClear.
    number.vt = VT_I4;
    EXPECT_EQ(FF_FileOpen(number), -1);
    VARIANT empty;
    VariantInit(&empty);
    empty.vt = VT_BSTR;
    empty.bstrVal = SysAllocString(L"");
    EXPECT_EQ(FF_FileOpen(empty), -1);
    VariantClear(&empty);

    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    // The same string serves three opens, so it is freed only after the last of them.
    name.bstrVal = SysAllocString(static_cast<LPCTSTR>(path));
    const LONG first = FF_FileOpen(name);
    const LONG second = FF_FileOpen(name);
    ASSERT_GE(first, 0);
    // Compared with first and not with fixed numbers, because slots are not reused and other tests
    // in the same process may have taken some.
    EXPECT_EQ(second, first + 1);
    EXPECT_FALSE(AfxIsWaitCursorShown()) << "the wait cursor goes away after opening";
    const CStringSet noNames;
    std::unique_ptr<CCADElement> point(FF_ReadFeature(static_cast<DWORD>(first), true, noNames));
    ASSERT_TRUE(point);
    // The static_cast below relies on this check, hence ASSERT and not EXPECT.
    ASSERT_EQ(point->GetType(), CAD_POINT);
    EXPECT_EQ(static_cast<CCADPoint&>(*point).m_Point, CPoint2D(1, 2));
    EXPECT_EQ(FF_ReadFeature(static_cast<DWORD>(first), true, noNames), nullptr) << "the end";
    FF_FileClose(static_cast<DWORD>(first));
    // Closed handles and handles that were never given out both read as null, which a caller
    // cannot tell from the end of a file.
    EXPECT_EQ(FF_ReadFeature(static_cast<DWORD>(first), false, noNames), nullptr) << "a closed handle";
    EXPECT_EQ(FF_ReadFeature(999999, false, noNames), nullptr);
    // The second handle still gives the POINT although the first has read the same file to its end
    // and been closed.
    std::unique_ptr<CCADElement> other(FF_ReadFeature(static_cast<DWORD>(second), false, noNames));
    EXPECT_TRUE(other && other->GetType() == CAD_POINT) << "each handle reads on its own";
    // This third handle is not kept in a variable; it is closed below as second + 1.
    EXPECT_EQ(FF_FileOpen(name), second + 1) << "slots are not reused";
    EXPECT_EQ(FF_GetLoadProgress(static_cast<DWORD>(first)), 0) << "a closed handle";
    EXPECT_EQ(FF_GetLoadProgress(999999), 0);
    // Closing an unknown handle has no result to check; it just has to return.
    FF_FileClose(999999);
    FF_FileClose(static_cast<DWORD>(second));
    FF_FileClose(static_cast<DWORD>(second + 1));
    VariantClear(&name);

    VARIANT bad;
    VariantInit(&bad);
    bad.vt = VT_BSTR;
    bad.bstrVal = SysAllocString(L"\\missing-file.dxf");
    EXPECT_EQ(FF_FileOpen(bad), -1);
    EXPECT_FALSE(AfxIsWaitCursorShown()) << "nor after a failed open";
    VariantClear(&bad);

    EXPECT_FALSE(FF_HasRandomAccess());
    VARIANT filter = FF_FileFilter();
    EXPECT_EQ(filter.vt, VT_BSTR);
    EXPECT_EQ(CString(filter.bstrVal), CString(L"AutoCAD DXF Files (*.dxf)|*.dxf|"));
    // The returned string belongs to the caller, who must clear it.
    VariantClear(&filter);
}

// An INSERT through the exports: a CCADBlock holding the nested block's circle and the outer
// block's line, moved by the insertion point, scaled by 2 and turned by 90 degrees about it, plus
// the visible attribute as a text where it was read.
TEST(DxfLoader, FileFilterBlocksHoldPlacedElements)
{
    // INNER has to be defined, but needs no place of its own in the drawing: it is reached only
    // through the INSERT in OUTER at (1, 0).
    const std::string text =
        "  0\nSECTION\n  2\nBLOCKS\n" +
        Lines({"  0", "BLOCK", "  2", "INNER", " 10",  "0",      " 20", "0",      "  0",    "CIRCLE", " 62",
               "4",   " 10",   "1",   " 20",   "0",    " 40",    "1",   "  0",    "ENDBLK", "  0",    "BLOCK",
               "  2", "OUTER", " 10", "0",     " 20",  "0",      "  0", "INSERT", "  2",    "INNER",  " 10",
               "1",   " 20",   "0",   "  0",   "LINE", " 62",    "3",   " 10",    "0",      " 20",    "0",
               " 11", "1",     " 21", "0",     "  0",  "ENDBLK", "  0", "ENDSEC"}) +
        EntitiesFile(
            Lines({"  0", "INSERT", "  2", "OUTER", " 66", "1",      " 10", "10",     " 20", "5", " 41", "2",
                   " 42", "2",      " 50", "90",    "  0", "ATTRIB", "  2", "HIDDEN", "  1", "x", " 70", "1",
                   "  0", "ATTRIB", "  2", "SHOWN", "  1", "Label",  " 10", "3",      " 20", "4", " 40", "2",
                   " 41", "0.5",    " 62", "1",     "  0", "SEQEND"}));
    const CString path = WriteFile("ffblocks.dxf", text);
    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(static_cast<LPCTSTR>(path));
    const LONG handle = FF_FileOpen(name);
    // The path string can go as soon as the file is open, since reading needs only the handle.
    VariantClear(&name);
    ASSERT_GE(handle, 0);
    const CStringSet noNames;
    std::unique_ptr<CCADElement> element(FF_ReadFeature(static_cast<DWORD>(handle), false, noNames));
    EXPECT_EQ(FF_ReadFeature(static_cast<DWORD>(handle), false, noNames), nullptr);
    // Closed before the checks, so a failed ASSERT leaves no handle open. It also means the
    // element must stay valid without its loader.
    FF_FileClose(static_cast<DWORD>(handle));

    ASSERT_TRUE(element);
    ASSERT_EQ(element->GetType(), CAD_BLOCK);
    // References into the block stay usable as long as element is alive.
    const auto& outer = static_cast<const CCADBlock&>(*element);
    ASSERT_EQ(outer.GetObjectCount(), 3) << "the inner block, the line and one attribute text";

    ASSERT_EQ(outer.GetObject(0)->GetType(), CAD_BLOCK);
    const auto& inner = static_cast<const CCADBlock&>(*outer.GetObject(0));
    ASSERT_EQ(inner.GetObjectCount(), 1);
    ASSERT_EQ(inner.GetObject(0)->GetType(), CAD_CIRCLE);
    // (1, 0) in INNER, (2, 0) in OUTER, (12, 5) placed, (14, 5) scaled, (10, 9) turned.
    const auto& circle = static_cast<const CCADCircle&>(*inner.GetObject(0));
    EXPECT_NEAR(circle.m_Center.x, 10, 1e-9);
    EXPECT_NEAR(circle.m_Center.y, 9, 1e-9);
    // Only the outer INSERT scales: INNER is inserted without groups 41 and 42, which leaves its
    // size as it is.
    EXPECT_NEAR(circle.m_dRadius, 2, 1e-9);
    EXPECT_EQ(circle.GetFgColor(), RGB(0, 255, 255)) << "colour 4 is cyan";

    ASSERT_EQ(outer.GetObject(1)->GetType(), CAD_POLYLINE);
    const auto& line = static_cast<const CCADPolyline&>(*outer.GetObject(1));
    ASSERT_EQ(line.m_Polyline.GetNumPoints(), 2);
    // The start (0, 0) moves onto the insertion point (10, 5), the fixed point of both scaling and
    // turning, so it stays there.
    EXPECT_NEAR(line.m_Polyline.GetPoint(0).x, 10, 1e-9);
    EXPECT_NEAR(line.m_Polyline.GetPoint(0).y, 5, 1e-9);
    // The end (1, 0) goes to (11, 5), then (12, 5), then (10, 7): a line along x becomes one along
    // y, twice as long.
    EXPECT_NEAR(line.m_Polyline.GetPoint(1).x, 10, 1e-9);
    EXPECT_NEAR(line.m_Polyline.GetPoint(1).y, 7, 1e-9);
    EXPECT_EQ(line.GetFgColor(), RGB(0, 255, 0));

    ASSERT_EQ(outer.GetObject(2)->GetType(), CAD_TEXTEXT);
    const auto& label = static_cast<const CCADTextExt&>(*outer.GetObject(2));
    EXPECT_EQ(label.m_strText, CString(L"Label"));
    EXPECT_EQ(label.m_Position, CPoint2D(3, 4)) << "attribute texts are not moved with the block";
    EXPECT_EQ(label.m_dHeight, 1);
    // The INSERT's 90 degrees do not reach the attribute text either.
    EXPECT_EQ(label.m_dAngle, 0);
    EXPECT_EQ(label.GetFgColor(), RGB(255, 0, 0));
}
