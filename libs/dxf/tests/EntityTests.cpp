// Entity classes: reading their pairs, writing them, copying, colours and the entity heap.
#include "DxfTestUtil.h"
#include "dxf/CDxfArc.h"
#include "dxf/CDxfAttrib.h"
#include "dxf/CDxfCircle.h"
#include "dxf/CDxfEllipse.h"
#include "dxf/CDxfFile.h"
#include "dxf/CDxfLine.h"
#include "dxf/CDxfMText.h"
#include "dxf/CDxfPoint.h"
#include "dxf/CDxfSolid.h"
#include "dxf/CDxfText.h"
#include "dxf/CDxfTrace.h"
#include "dxf/CDxfUnknownEntity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace dxftest;

namespace
{
// Gives each call of Written its own file, written0.dxf, then written1.dxf and so on, so that a
// call cannot read back text left by an earlier one.
int g_fileNumber = 0;

// The text an entity writes.
std::string Written(CDxfEntity& entity, BOOL* result = nullptr)
{
    // The name is built outside the inner scope because it serves twice: with a leading backslash
    // as the device path for writing, and through HostPath for reading the same file back.
    const std::string name = "written" + std::to_string(g_fileNumber++) + ".dxf";
    {
        CTextFile file;
        EXPECT_TRUE(file.Open(CString(("\\" + name).c_str()), 0x1001, nullptr));
        // The result is handed back instead of being asserted, since some types refuse to write:
        // MTEXT and ELLIPSE return FALSE and the text read back is empty.
        const BOOL ok = entity.Write(file);
        if (result)
            *result = ok;
        // The file is closed before ReadHostFile opens it by its host path, so the text read back
        // is the finished one.
        file.Close();
    }
    return ReadHostFile(HostPath(name));
}
} // namespace

TEST(DxfEntity, PaletteMapsIndicesToColorrefs)
{
    // The colours are COLORREFs, 0x00BBGGRR: index 1 (red) is 0x0000FF and index 5 (blue) is
    // 0xFF0000. Index 30 gives 0x0080FF, which is red 255, green 128, blue 0. The sign is ignored
    // for -1, and the indices outside the palette, such as 256, 1000 and -300, come back as 0.
    struct Case
    {
        int index;
        DWORD color;
    } cases[] = {{1, 0x0000FF}, {-1, 0x0000FF}, {2, 0x00FFFF},  {3, 0x00FF00},   {5, 0xFF0000},
                 {7, 0},        {8, 0x808080},  {30, 0x0080FF}, {250, 0x545454}, {254, 0xDDDDDD},
                 {255, 0},      {256, 0},       {1000, 0},      {-300, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CDxfEntity::IndexToColor(c.index), c.color) << c.index;
    // SetColor takes a palette index while GetColor returns the COLORREF, so 1 goes in and 255
    // (0x0000FF) comes out.
    CDxfLine line;
    line.SetColor(1);
    EXPECT_EQ(line.GetColor(), 255u);
}

TEST(DxfEntity, PrivateHeapLivesWhileEntitiesOrFilesDo)
{
    // The heap and both counters are static and shared by the whole test program. The checks below
    // hold only if no drawing is alive and no heap is left from an earlier test.
    ASSERT_EQ(CDxfFile::m_sObjCounter, 0);
    CDxfEntity::FreeHeap();
    {
        // Held by pointer so that the drawing can be destroyed at a chosen moment, after the three
        // entities are gone.
        auto file = std::make_unique<CDxfFile>();
        CDxfEntity* a = new CDxfLine;
        CDxfEntity* b = new CDxfPoint(1, 2);
        CDxfEntity* c = new CDxfCircle;
        EXPECT_NE(CDxfEntity::m_hHeap, nullptr);
        EXPECT_EQ(CDxfEntity::m_dwCounter, 3u);
        delete a;
        delete b;
        delete c;
        file.reset();
        EXPECT_EQ(CDxfEntity::m_hHeap, nullptr) << "the last file releases an empty heap";
    }
    // This entity outlives the drawing made in the next scope. The drawing's destructor finds it
    // still counted and has to leave the heap alone; otherwise the delete below would reach into
    // released memory.
    CDxfEntity* d = new CDxfArc;
    EXPECT_NE(CDxfEntity::m_hHeap, nullptr) << "a new entity gets a new heap";
    {
        CDxfFile file;
    }
    EXPECT_NE(CDxfEntity::m_hHeap, nullptr) << "a live entity keeps the heap";
    delete d;
    // No drawing is destroyed after this delete, so the test asks for the release itself before it
    // expects a null handle.
    CDxfEntity::FreeHeap();
    EXPECT_EQ(CDxfEntity::m_hHeap, nullptr);
}

// Drawings load on the basemap's drawing thread while the user-interface thread makes and drops
// entities of its own: the live count comes back to 0 and the heap goes when the last one does,
// whatever the interleaving, also with a thread releasing the heap meanwhile.
TEST(DxfEntity, EntitiesMadeOnSeveralThreadsAreCountedExactly)
{
    CDxfEntity::FreeHeap();
    ASSERT_EQ(CDxfEntity::m_dwCounter, 0u);
    std::atomic<bool> done{false};
    // Calls FreeHeap without a pause, so that attempts to release fall before, between and during
    // the allocations of the makers.
    std::thread releaser(
        [&]
        {
            while (!done)
                CDxfEntity::FreeHeap();
        });
    std::vector<std::thread> makers;
    std::atomic<int> failed{0};
    // Two makers run 60000 rounds each, 120000 pairs of new and delete. Each holds at most one
    // entity, so the live count keeps returning towards 0, where a release may really happen.
    for (int t = 0; t < 2; ++t)
        makers.emplace_back(
            [&]
            {
                for (int i = 0; i < 60000; ++i)
                {
                    CDxfEntity* a = new CDxfPoint(i, i);
                    // A failed allocation is only counted here; the atomic counter is checked on
                    // the main thread after the joins.
                    if (!a)
                        ++failed;
                    delete a;
                }
            });
    for (std::thread& maker : makers)
        maker.join();
    // Set after the makers have ended, so the releaser runs through all of their work, and before
    // its join, which would otherwise wait forever.
    done = true;
    releaser.join();
    EXPECT_EQ(failed, 0);
    // One lost increment or decrement among the 120000 rounds would leave a count other than 0
    // here.
    EXPECT_EQ(CDxfEntity::m_dwCounter, 0u);
    CDxfEntity::FreeHeap();
    EXPECT_EQ(CDxfEntity::m_hHeap, nullptr);
}

TEST(DxfEntity, LinesCirclesArcsAndEllipsesReadTheirGroups)
{
    // Starts with non-zero points so that the checks can tell a value that was read or reset from
    // one that was left alone: the end (6, 6) has to become (0, 0).
    CDxfLine line(5, 5, 6, 6);
    // The stray "abc" stands where a code is due and is passed over alone, without taking a value
    // line. The next line " 20" is therefore still a code and gives Y 2.5. Had "abc" taken a
    // value, the pairs after it would have shifted by one line.
    ASSERT_TRUE(ReadBody(line, Lines({"  5", "1F", "  8", "Roads", " 62", "3", "370", "25", " 39", "2.5",
                                      " 10", "1.5", "abc", " 20", "2.5", " 30", "9", "  0", "LINE"})));
    EXPECT_EQ(line.m_ptStart, CPoint2D(1.5, 2.5));
    EXPECT_EQ(line.m_ptEnd, CPoint2D(0, 0)) << "missing 11/21 give (0, 0)";
    EXPECT_EQ(line.m_strHandle, CString(L"1F"));
    EXPECT_EQ(line.GetLayerName(), CString(L"Roads"));
    EXPECT_EQ(line.GetColorIndex(), 3);
    EXPECT_EQ(line.m_nLineWeight, 25);
    EXPECT_EQ(line.m_dThickness, 2.5);

    CDxfArc arc;
    ASSERT_TRUE(ReadBody(
        arc, Lines({" 10", "1", " 20", "2", " 40", "3", " 50", "10", " 51", "80", "370", "9", "  0"})));
    EXPECT_EQ(arc.m_ptCenter, CPoint2D(1, 2));
    EXPECT_EQ(arc.m_dRadius, 3);
    EXPECT_EQ(arc.m_dStartAngle, 10);
    EXPECT_EQ(arc.m_dEndAngle, 80);
    EXPECT_EQ(arc.m_nLineWeight, 0) << "arcs drop group 370";

    CDxfCircle circle;
    // A circle without group 40 still reads and has radius 0.
    ASSERT_TRUE(ReadBody(circle, Lines({" 10", "4", " 20", "-4", "  0"})));
    EXPECT_EQ(circle.m_ptCenter, CPoint2D(4, -4));
    EXPECT_EQ(circle.m_dRadius, 0);

    CDxfEllipse ellipse;
    ASSERT_TRUE(ReadBody(ellipse, Lines({" 10", "1", " 20", "1", " 11", "2", " 21", "0", " 40", "0.5", " 41",
                                         "0", " 42", "3.14", " 39", "7", "  0"})));
    EXPECT_EQ(ellipse.m_ptMajorAxis, CPoint2D(2, 0));
    EXPECT_EQ(ellipse.m_dRatio, 0.5);
    EXPECT_EQ(ellipse.m_dEndParam, 3.14);
    EXPECT_EQ(ellipse.m_dThickness, 0) << "ellipses drop group 39";

    // The end of the file before the closing code 0 fails the read.
    CDxfLine cut;
    EXPECT_FALSE(ReadBody(cut, Lines({" 10", "1", " 20"})));
}

TEST(DxfEntity, PointsSolidsAndTracesReadCorners)
{
    // Y is missing from the body, and the result is (3, 0), not (3, 7): a coordinate that is not
    // given is reset, not kept from the constructor.
    CDxfPoint point(7, 7);
    ASSERT_TRUE(ReadBody(point, Lines({" 10", "3", "  0"})));
    EXPECT_EQ(point.m_ptPoint, CPoint2D(3, 0));

    // The line between a corner's X and Y values is not examined.
    CDxfSolid solid;
    // The pairs 10/20 to 13/23 fill the corners 0 to 3. The first corner has 99 in the place of 20
    // and still gets Y 2.
    ASSERT_TRUE(ReadBody(solid, Lines({" 10", "1.0", "99", "2.0", " 11", "3", " 21", "4", " 12", "5", " 22",
                                       "6", " 13", "7", " 23", "8", "  0"})));
    EXPECT_EQ(solid.m_ptCorners[0], CPoint2D(1, 2));
    EXPECT_EQ(solid.m_ptCorners[3], CPoint2D(7, 8));

    CDxfTrace trace;
    // One corner out of four is enough for a successful read.
    ASSERT_TRUE(ReadBody(trace, Lines({" 10", "1", " 20", "1", "  0"})));
    EXPECT_NE(Written(trace).find(" 6\nCONTINUOUS\n"), std::string::npos);
    EXPECT_FALSE(ReadBody(trace, Lines({" 10", "1", " 20"})));
}

TEST(DxfEntity, TextStripsBracesAndKeepsJustification)
{
    // Braces go only as an outer pair: "{a}b}" loses its first and last characters and keeps the
    // inner brace. A lone "{" has no partner and stays, while "{}" leaves an empty text.
    struct Case
    {
        const char* value;
        const wchar_t* text;
    } cases[] = {{"{abc}", L"abc"}, {"{", L"{"}, {"{}", L""}, {"{a}b}", L"a}b"}, {"plain", L"plain"}};
    for (const Case& c : cases)
    {
        CDxfText text;
        ASSERT_TRUE(ReadBody(text, Lines({"  1", c.value, "  0"})));
        EXPECT_EQ(text.GetText(), CString(c.text)) << c.value;
    }
    CDxfText text;
    ASSERT_TRUE(ReadBody(text, Lines({"  1", "Hi", " 10", "2", " 20", "3", " 40", "2.5", " 41", "0.8", " 50",
                                      "45", " 72", "1", " 73", "2", "  0"})));
    EXPECT_EQ(text.m_ptFirstAlign, CPoint2D(2, 3));
    EXPECT_EQ(text.GetHeight(), 2.5);
    EXPECT_EQ(text.m_dXScale, 0.8);
    EXPECT_EQ(text.GetRotationAngle(), 45);
    EXPECT_EQ(text.m_nHorzJustify, 1);
    EXPECT_EQ(text.m_nVertJustify, 2);
    // A failed read keeps the justifications it had.
    EXPECT_FALSE(ReadBody(text, Lines({" 72", "4"})));
    EXPECT_EQ(text.m_nHorzJustify, 1);
}

TEST(DxfEntity, MTextCollectsChunksAndDerivesRotation)
{
    CDxfMText m;
    // The group 3 piece comes first and the group 1 piece last. The outer braces are stripped
    // although they sit in different pieces, the opening one in the first and the closing one in
    // the last. The direction (0, 1) of groups 11/21 points straight up, hence 90 degrees.
    ASSERT_TRUE(ReadBody(m, Lines({"  3", "{Hello ", "  1", "world}", " 11", "0", " 21", "1", "  0"})));
    ASSERT_EQ(m.m_astrText.GetSize(), 2);
    EXPECT_EQ(m.m_astrText[0], CString(L"Hello "));
    EXPECT_EQ(m.m_astrText[1], CString(L"world"));
    EXPECT_DOUBLE_EQ(m.m_dRotation, 90.0);
    EXPECT_EQ(m.GetLayerName(), CString(L"")) << "MTEXT has no default layer";
    EXPECT_EQ(m.GetColorIndex(), 0);

    CDxfMText explicitRotation;
    // The direction vector alone would give 90; the explicit group 50 wins, although 11/21 follow
    // it.
    ASSERT_TRUE(ReadBody(explicitRotation, Lines({" 50", "30", " 11", "0", " 21", "1", "  0"})));
    EXPECT_EQ(explicitRotation.m_dRotation, 30);
    CDxfMText onlyY;
    // With 11 missing the direction is incomplete and the rotation stays 0.
    ASSERT_TRUE(ReadBody(onlyY, Lines({" 21", "1", "  0"})));
    EXPECT_EQ(onlyY.m_dRotation, 0);

    BOOL result = TRUE;
    EXPECT_EQ(Written(m, &result), "");
    EXPECT_FALSE(result);
}

TEST(DxfEntity, WritesPairsInTheFixedFormat)
{
    CDxfPoint point(1.5, 2);
    // The codes are written with one leading space and the coordinates with eight decimals. An
    // unset layer comes out as "0", and a Z of 0 is added to the flat point.
    EXPECT_EQ(Written(point), " 0\nPOINT\n 8\n0\n 10\n1.50000000\n 20\n2.00000000\n 30\n0.00000000\n");

    CDxfArc arc(CPoint2D(1, 2), 3, 0, 90);
    EXPECT_EQ(Written(arc), " 0\nARC\n 8\n0\n 40\n3.00000000\n 50\n0.00000000\n 51\n90.00000000\n"
                            " 10\n1.00000000\n 20\n2.00000000\n 30\n0.00000000\n");

    CDxfCircle circle(CPoint2D(0, 0), 1);
    circle.SetColor(1);
    // rfind with start 0 tests for a prefix: the colour pair has to stand between the layer and
    // the radius.
    EXPECT_EQ(Written(circle).rfind(" 0\nCIRCLE\n 8\n0\n 62\n1\n 40\n", 0), 0u);

    CDxfText text(CPoint2D(1, 1), CString(L"A"), 2);
    // A text whose colour was not set writes no group 62, yet a colour explicitly set to 0 is
    // written. An unset colour must therefore stay distinguishable from 0.
    EXPECT_EQ(Written(text).find(" 62"), std::string::npos);
    text.SetColor(0);
    EXPECT_NE(Written(text).find(" 62\n0\n"), std::string::npos);

    CDxfAttdef attdef(CPoint2D(0, 0), 1, CString(L"T"), CString(L"D"), CString(L"P"));
    // The constructor takes tag, default and prompt, but the file has the prompt (3) first, then
    // the tag (2) and the default (1).
    EXPECT_NE(Written(attdef).find(" 40\n1.00000000\n 70\n0\n 3\nP\n 2\nT\n 1\nD\n"), std::string::npos);

    BOOL result = TRUE;
    CDxfEllipse ellipse;
    EXPECT_EQ(Written(ellipse, &result), "");
    EXPECT_FALSE(result);
}

TEST(DxfEntity, CopiesFollowTheCopyRule)
{
    CDxfText source(CPoint2D(1, 2), CString(L"abc"), 3);
    source.SetLayer(CString(L"Names"));
    source.SetColor(5);
    source.m_strStyle = L"Bold";
    CDxfText copy(source);
    EXPECT_EQ(copy.GetLayerName(), CString(L"")) << "copies do not take the layer";
    EXPECT_EQ(copy.GetColorIndex(), 5);
    EXPECT_EQ(copy.GetText(), CString(L"abc"));
    EXPECT_EQ(copy.m_strStyle, CString(L"")) << "TEXT copies leave the style";

    CDxfText target;
    // The layer is set before the assignment to show that the target keeps its own, neither taking
    // "Names" nor losing "Keep".
    target.SetLayer(CString(L"Keep"));
    target = source;
    EXPECT_EQ(target.GetLayerName(), CString(L"Keep"));

    CDxfPoint point(1, 1);
    point.SetLayer(CString(L"P"));
    // The copied point falls back to layer "0", whereas the copied text above has an empty layer
    // name.
    CDxfPoint pointCopy(point);
    EXPECT_EQ(pointCopy.GetLayerName(), CString(L"0"));

    CString chunks[] = {CString(L"a"), CString(L"b")};
    // The second argument is the number of chunks taken: m holds "a" and "b", other holds "a". The
    // assignment appends, which gives "a", "a", "b".
    CDxfMText m(chunks, 2, CPoint2D(0, 0), CPoint2D(1, 0), 1, 0);
    CDxfMText other(chunks, 1, CPoint2D(0, 0), CPoint2D(1, 0), 1, 0);
    other = m;
    ASSERT_EQ(other.m_astrText.GetSize(), 3) << "assignment appends the chunks";
    EXPECT_EQ(other.m_astrText[0], CString(L"a"));
    EXPECT_EQ(other.m_astrText[2], CString(L"b"));
}

TEST(DxfEntity, UnknownEntitiesAreConsumedUpToTheirCodeZero)
{
    CDxfUnknownEntity unknown;
    std::string rest;
    // A first line that is not a number counts as a non-zero code.
    ASSERT_TRUE(ReadBody(unknown, Lines({"junk", "x", " 10", "1", "  0", "LINE"}), &rest));
    // The reader takes the closing code 0 but leaves the keyword after it, so that whoever reads
    // on can tell the type of the next entity.
    EXPECT_EQ(rest, "LINE|");
    EXPECT_FALSE(ReadBody(unknown, Lines({" 10", "1", " 20"})));
}
