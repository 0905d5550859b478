// Lightweight polylines and POLYLINE/VERTEX/SEQEND sequences.
#include "DxfTestUtil.h"
#include "dxf/CDxfLWPolyline.h"
#include "dxf/CDxfPolyline.h"
#include "dxf/CDxfVertex.h"

#include <gtest/gtest.h>

using namespace dxftest;

// Feeds hand-written group-code/value lines to the two polyline entities and checks the points,
// widths, bulges and closed state they hold afterwards. ReadBody hands the text to an entity's
// reader and can return the unread remainder, which shows where reading stopped. Bodies normally
// end with the code line "  0", because a reader has to consume the code that starts the next
// entity before it knows its own data is over. The lightweight tests come first, followed by the
// vertex sequences of CDxfPolyline and then its writing, copying and vertex ownership.
TEST(DxfLWPolyline, ReadsVerticesWithWidthsAndBulges)
{
    CDxfLWPolyline p;
    ASSERT_TRUE(ReadBody(
        p, Lines({" 90", "3",   " 70", "0",   " 10", "0",   " 20", "0",   " 10",  "1",   " 20", "0",  " 40",
                  "1",   " 41", "2",   " 10", "1",   " 20", "1",   " 42", "-2.7", " 43", "0.5", "  0"})));
    // An ASSERT rather than an EXPECT, since the checks below index up to vertex 2.
    ASSERT_EQ(p.GetNumPoints(), 3);
    EXPECT_EQ(p.GetPoint(2), CPoint2D(1, 1));
    EXPECT_EQ(p.GetVertexWidth(0), CPoint2D(0, 0));
    // Codes 40 and 41 belong to the vertex they follow, here the second one, and become the x and
    // y of its width pair. Vertex 0 has neither code and reads back as (0, 0).
    EXPECT_EQ(p.GetVertexWidth(1), CPoint2D(1, 2));
    EXPECT_EQ(p.GetVertexBulge(2), -2) << "bulges are truncated toward zero";
    EXPECT_EQ(p.m_dConstWidth, 0.5) << "the code after a vertex is handled at the top level";
    EXPECT_EQ(p.GetLayerName(), CString(L""));
    EXPECT_FALSE(p.IsClosed());

    CDxfLWPolyline closed;
    ASSERT_TRUE(
        ReadBody(closed, Lines({" 90", "4",   " 70", "1",   " 10", "0",   " 20", "0",   " 10", "4",  " 20",
                                "0",   " 10", "4",   " 20", "3",   " 10", "0",   " 20", "3",   "  0"})));
    EXPECT_TRUE(closed.IsClosed());
    // Four corners are given and the declared count is 4, but flag 70 = 1 makes the reader store a
    // closing point as well, giving five.
    EXPECT_EQ(closed.GetNumPoints(), 5);

    CDxfLWPolyline bulgeLast;
    std::string rest;
    // A bulge as the very last item of a vertex: the reader must still recognise the "  0" after
    // it as the end of the entity. The remainder then starts at the value LINE, not at its code.
    // The bulge 0.5 truncates to 0.
    ASSERT_TRUE(ReadBody(bulgeLast, Lines({" 10", "0", " 20", "0", " 42", "0.5", "  0", "LINE"}), &rest));
    EXPECT_EQ(bulgeLast.GetVertexBulge(0), 0);
    EXPECT_EQ(rest, "LINE|");
}

TEST(DxfLWPolyline, BrokenVertexGroupsFailTheRead)
{
    // The three bodies break a vertex in different places: an x (10) without its y (20), a start
    // width (40) without the matching 41, and a code 20 with no value line after it. Each must
    // fail the whole read.
    for (const std::string& body :
         {Lines({" 10", "0", " 40", "1", "  0"}),
          Lines({" 10", "0", " 20", "0", " 40", "1", " 42", "1", "  0"}), Lines({" 10", "0", " 20"})})
    {
        CDxfLWPolyline p;
        EXPECT_FALSE(ReadBody(p, body)) << body;
    }
}

TEST(DxfLWPolyline, DeclaredCountNeitherAllocatesNorDropsVertices)
{
    // A count of two billion must not be taken as an allocation size.
    CDxfLWPolyline huge;
    ASSERT_TRUE(ReadBody(huge, Lines({" 90", "2000000000", " 10", "1", " 20", "2", "  0"})));
    EXPECT_EQ(huge.GetNumPoints(), 1);
    // The width list stays in step with the point list even though no width codes were given.
    EXPECT_EQ(huge.GetNumWidths(), 1);
    // More vertices than declared are all kept, with their widths and bulges.
    CDxfLWPolyline more;
    // The count says 1 but two vertices follow. The bulge sits on the undeclared second vertex, so
    // a list sized from the count would lose it.
    ASSERT_TRUE(ReadBody(
        more, Lines({" 90", "1", " 10", "1", " 20", "1", " 10", "2", " 20", "2", " 42", "1", "  0"})));
    ASSERT_EQ(more.GetNumPoints(), 2);
    EXPECT_EQ(more.GetPoint(1), CPoint2D(2, 2));
    EXPECT_EQ(more.GetVertexBulge(1), 1);
    // Without a count the vertices are still stored.
    CDxfLWPolyline none;
    ASSERT_TRUE(ReadBody(none, Lines({" 10", "1", " 20", "1", "  0"})));
    EXPECT_EQ(none.GetNumPoints(), 1);
}

TEST(DxfLWPolyline, ConstructionAndAssignment)
{
    const CPoint2D pts[] = {CPoint2D(0, 0), CPoint2D(1, 0), CPoint2D(1, 1)};
    // Building from a bare point array also fills the width and bulge lists, one zero entry per
    // point.
    CDxfLWPolyline three(pts, 3);
    EXPECT_EQ(three.GetNumPoints(), 3);
    EXPECT_EQ(three.GetVertexWidth(2), CPoint2D(0, 0));
    EXPECT_EQ(three.GetVertexBulge(2), 0);

    CDxfLWPolyline grown;
    // Setting a bulge past the end grows the list to index + 1. Index 5 on an empty polyline gives
    // 6 entries, and the skipped ones, such as entry 4, are zero.
    EXPECT_TRUE(grown.SetVertexBulge(5, 1));
    EXPECT_EQ(grown.GetNumBulges(), 6);
    EXPECT_EQ(grown.GetVertexBulge(4), 0);
    EXPECT_EQ(grown.GetVertexBulge(5), 1);

    const CPoint2D five[] = {CPoint2D(0, 0), CPoint2D(1, 0), CPoint2D(2, 0), CPoint2D(3, 0), CPoint2D(4, 0)};
    CDxfLWPolyline target(five, 5);
    target.SetColor(3);
    CDxfLWPolyline two(pts, 2);
    // Assignment has to shrink all three lists from 5 entries to 2. The colour 3 set on the target
    // survives, so assignment carries over the polyline data but not the entity's colour.
    target = two;
    EXPECT_EQ(target.GetNumPoints(), 2);
    EXPECT_EQ(target.GetNumWidths(), 2);
    EXPECT_EQ(target.GetNumBulges(), 2);
    EXPECT_EQ(target.GetColorIndex(), 3);

    // Deleting through the polyline base destroys the whole entity on the entity heap.
    CPolyline* asPolyline = new CDxfLWPolyline(pts, 3);
    // Correct only while CPolyline has a virtual destructor; without one, this delete would be
    // undefined behaviour.
    delete asPolyline;
}

// Each row gives the flags value, the vertices, and the point count and closed state expected
// after reading. With flag 1, three distinct points gain a copy of the first (3 becomes 4), a ring
// that already repeats its start stays at 4, and two points are too few to close. With flag 0
// nothing is added, yet coincident ends still count as closed. The last row ends 1e-14 away from
// its start and stays open, so the ends are compared without a tolerance that wide.
TEST(DxfPolyline, ReadsVerticesUpToSeqendAndClosesRings)
{
    struct Case
    {
        const char* flags;
        std::vector<std::pair<const char*, const char*>> vertices;
        int count;
        bool closed;
    } cases[] = {
        {"1", {{"0", "0"}, {"1", "0"}, {"1", "1"}}, 4, true},
        {"1", {{"0", "0"}, {"1", "0"}, {"1", "1"}, {"0", "0"}}, 4, true},
        {"1", {{"0", "0"}, {"1", "0"}}, 2, false},
        {"0", {{"0", "0"}, {"1", "0"}, {"0", "0"}}, 3, true},
        {"0", {{"0", "0"}, {"1", "0"}, {"0", "0.00000000000001"}}, 3, false},
    };
    for (const Case& c : cases)
    {
        // The header ends with the code "  0" and so does each vertex appended below, so the next
        // keyword, VERTEX or SEQEND, always arrives as the value of a code already written.
        std::string body = Lines({" 66", "1", " 70", c.flags, "  0"});
        for (const auto& v : c.vertices)
            body += Lines({"VERTEX", "  8", "A", " 10", v.first, " 20", v.second, "  0"});
        body += Lines({"SEQEND", "  8", "A", "  0", "LINE"});
        CDxfPolyline p;
        std::string rest;
        ASSERT_TRUE(ReadBody(p, body, &rest));
        // SEQEND has its own layer pair, which the polyline must consume along with the following
        // "  0", leaving the next entity's name unread.
        EXPECT_EQ(rest, "LINE|");
        EXPECT_EQ(p.GetNumPoints(), c.count) << c.flags << " " << c.vertices.size();
        EXPECT_EQ(p.IsClosed(), c.closed) << c.flags << " " << c.vertices.size();
        // Only the two closed rings with flag 1 expect four points. In both, the last point must
        // equal the first, whether the reader added it or the data supplied it.
        if (c.count == 4)
        {
            EXPECT_EQ(p[3], CPoint2D(0, 0));
        }
    }
}

TEST(DxfPolyline, MalformedSequences)
{
    // The last row breaks off inside SEQEND, after a code 8 without a value, so even a complete
    // vertex list is rejected when its terminator is cut short.
    struct Case
    {
        std::string body;
        bool ok;
    } cases[] = {
        {Lines({" 70", "0", "  0", "SEQEND", "  0"}), false},              // no vertex at all
        {Lines({" 70", "0", "  0", "VERTEX ", " 10", "1", "  0"}), false}, // the keyword is not trimmed
        {Lines({" 70", "0", "  0", "VERTEX", " 10", "1"}), false},         // ends inside a vertex
        {Lines({" 70", "0", "  0", "VERTEX", " 10", "1", "  0", "SEQEND", "  8"}), false},
    };
    for (const Case& c : cases)
    {
        CDxfPolyline p;
        EXPECT_EQ(ReadBody(p, c.body), c.ok) << c.body;
    }
    // A missing SEQEND: the following LINE is read as one more vertex.
    CDxfPolyline p;
    ASSERT_TRUE(ReadBody(p, Lines({" 70", "0", "  0", "VERTEX", " 10", "1", " 20", "1", "  0", "LINE", " 10",
                                   "5", " 20", "6", "  0", "SEQEND", "  0"})));
    ASSERT_EQ(p.GetNumPoints(), 2);
    EXPECT_EQ(p[1], CPoint2D(5, 6));
}

TEST(DxfPolyline, WritingEditingAndCopying)
{
    CPolyline source;
    source.AddPoint(0, 0);
    source.AddPoint(1, 0);
    source.AddPoint(0, 0);
    CDxfPolyline p(source);
    EXPECT_EQ(p.GetNumPoints(), 3);
    // A value that does not match the geometry, to show that Write replaces it. The source starts
    // and ends at (0, 0), so 1 is written and also left in the member.
    p.m_nFlags = 8;
    const std::string name = "polywrite.dxf";
    {
        // The inner scope destroys the file object before the text is read back from disk.
        CTextFile file;
        ASSERT_TRUE(file.Open(CString(L"\\polywrite.dxf"), 0x1001, nullptr));
        EXPECT_TRUE(p.Write(file));
    }
    EXPECT_EQ(p.m_nFlags, 1) << "the closed test decides the written flags";
    const std::string text = ReadHostFile(HostPath(name));
    // rfind with position 0 can match only at the very start, so this is a "starts with" test on
    // the header.
    EXPECT_EQ(text.rfind(" 0\nPOLYLINE\n 8\n0\n 66\n1\n 70\n1\n", 0), 0u) << text;
    // The second vertex: layer 0, then x = 1 printed with eight decimals.
    EXPECT_NE(text.find(" 0\nVERTEX\n 8\n0\n 10\n1.00000000\n"), std::string::npos);
    // The expected tail is exactly 10 characters, line breaks included, so nothing may follow
    // SEQEND.
    EXPECT_EQ(text.substr(text.size() - 10), " 0\nSEQEND\n");

    // Index 3 is one past the last of the three vertices. Reading there yields 0, and the colour
    // change on the next line must be tolerated too.
    EXPECT_EQ(p.GetVertexBulge(3), 0.0);
    p.SetVertexColor(3, 5);
    p.SetVertexBulge(1, 0.5);
    // Unlike the lightweight polyline, this entity keeps fractional bulges.
    EXPECT_EQ(p.GetVertexBulge(1), 0.5);

    CDxfPolyline copy(p);
    p.SetVertexBulge(1, 0.25);
    EXPECT_EQ(copy.GetVertexBulge(1), 0.5) << "copies own their vertices";

    // The pointer is saved first because DeleteVertexAt only takes the vertex out of the list. The
    // caller then owns it and must delete it, as done below.
    CDxfVertex* removed = p.m_Vertices[0];
    p.DeleteVertexAt(0);
    EXPECT_EQ(p.GetNumPoints(), 2);
    EXPECT_EQ(removed->m_ptLocation, CPoint2D(0, 0)) << "the removed vertex stays alive";
    delete removed;

    CPolyline out;
    copy.DxfPolyline_To_Polyline(out);
    // The copy still has all three points, although one was removed from the original after
    // copying.
    EXPECT_EQ(out.GetNumPoints(), 3);
}
