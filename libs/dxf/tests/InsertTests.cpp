// INSERT entities with their attributes and the attribute cursor.
#include "DxfTestUtil.h"
#include "dxf/CDxfAttrib.h"
#include "dxf/CDxfInsert.h"

#include <gtest/gtest.h>

#include <memory>

using namespace dxftest;

namespace
{
// Feeds hand-written group code and value lines to CDxfInsert and checks the fields it reads, the
// attributes it collects and where the file stands afterwards. Each body starts just after the
// INSERT keyword, because Read expects the caller to have consumed it. Read runs through the
// attributes and their SEQEND and takes the code 0 line that ends the sequence, leaving the next
// keyword for the caller. The cursor tests depend on that order: Read first, then GetFirstAttrib,
// then GetNextAttrib. The last test goes the other way and writes an INSERT out.
const std::string kInsertWithAttribs =
    Lines({"  8", "Trees", "  2", "TREE", " 66", "1",      " 10", "10",     " 20", "5",       " 41", "2",
           " 42", "3",     " 50", "90",   "  0", "ATTRIB", "  8", "Trees",  "  2", "SPECIES", "  1", "Oak",
           " 10", "11",    " 20", "6",    " 40", "1.5",    " 70", "0",      "  0", "ATTRIB",  "  2", "HEIGHT",
           "  1", "12",    " 70", "1",    " 72", "2",      "  0", "SEQEND", "  8", "Trees",   "  0", "LINE"});

// Declare it before the CDxfInsert that gets a pointer to its file, so that the file outlives the
// entity; the attribute cursor later reads without being passed a file.
struct OpenBody
{
    CTextFile file;
    explicit OpenBody(const std::string& body)
    {
        // The counter gives each body a file name of its own within the test program.
        static int n = 0;
        EXPECT_TRUE(OpenText(file, WriteFile("insert" + std::to_string(n++) + ".dxf", body)));
    }
    // Consumes the line it returns. The "<eof>" marker keeps the end of the file apart from an
    // empty line.
    std::string NextLine()
    {
        CString line;
        return file.ReadString(line) ? Narrow(line) : std::string("<eof>");
    }
};
} // namespace

TEST(DxfInsert, ReadsAttributesAndTheSeqend)
{
    OpenBody body(kInsertWithAttribs);
    CDxfInsert insert(&body.file);
    ASSERT_TRUE(insert.Read(body.file));
    EXPECT_EQ(insert.m_strBlockName, CString(L"TREE"));
    EXPECT_EQ(insert.m_ptInsert, CPoint2D(10, 5));
    EXPECT_EQ(insert.m_dXScale, 2);
    EXPECT_EQ(insert.m_dYScale, 3);
    EXPECT_EQ(insert.m_dRotation, 90);
    ASSERT_EQ(insert.GetNumAttributes(), 2);
    POSITION pos = insert.GetAttribList().GetHeadPosition();
    CDxfAttrib* first = insert.GetAttribList().GetNext(pos);
    CDxfAttrib* second = insert.GetAttribList().GetNext(pos);
    EXPECT_EQ(first->m_strTag, CString(L"SPECIES"));
    EXPECT_EQ(first->m_strValue, CString(L"Oak"));
    EXPECT_EQ(first->m_ptFirstAlign, CPoint2D(11, 6));
    EXPECT_EQ(second->m_nFlags, 1);
    EXPECT_EQ(second->m_nHorzJustify, 2);
    // HEIGHT has no group 8, so its layer is the default "0" and not the INSERT's "Trees".
    EXPECT_EQ(second->GetLayerName(), CString(L"0"));
    EXPECT_EQ(body.NextLine(), "LINE") << "the next entity's keyword is next";

    // The bookmark is the first ATTRIB's keyword line.
    ASSERT_TRUE(body.file.SeekToPosition(insert.GetAttribBookmark()));
    EXPECT_EQ(body.NextLine(), "ATTRIB");
}

TEST(DxfInsert, AttributeCursorRestoresThePosition)
{
    OpenBody body(kInsertWithAttribs);
    CDxfInsert insert(&body.file);
    ASSERT_TRUE(insert.Read(body.file));
    const DWORD here = body.file.GetCurrentPosition();
    // The cursor makes a new attribute on each successful call, apart from those in the list, and
    // the caller must delete it.
    std::unique_ptr<CDxfAttrib> a(insert.GetFirstAttrib(true));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->m_strTag, CString(L"SPECIES"));
    EXPECT_EQ(body.file.GetCurrentPosition(), here);
    std::unique_ptr<CDxfAttrib> b(insert.GetNextAttrib(true));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->m_strTag, CString(L"HEIGHT"));
    EXPECT_EQ(insert.GetNextAttrib(true), nullptr);
    // State 6 is reached when the cursor meets the SEQEND. It stays there, so further calls give
    // null until GetFirstAttrib starts again.
    EXPECT_EQ(insert.m_nAttribState, 6);
    EXPECT_EQ(insert.GetNextAttrib(true), nullptr);
    EXPECT_EQ(body.file.GetCurrentPosition(), here);
    std::unique_ptr<CDxfAttrib> again(insert.GetFirstAttrib(true));
    ASSERT_TRUE(again);
    EXPECT_EQ(insert.m_nAttribState, 2);
}

TEST(DxfInsert, AttributeSequenceEdgeCases)
{
    {
        // Attributes follow but the SEQEND comes at once.
        OpenBody body(Lines({"  2", "B", " 66", "1", "  0", "SEQEND", "  5", "AA", "  0", "CIRCLE"}));
        CDxfInsert insert(&body.file);
        ASSERT_TRUE(insert.Read(body.file));
        EXPECT_EQ(insert.GetNumAttributes(), 0);
        // The SEQEND's own groups, here the 5 with "AA", are skipped up to the next code 0.
        EXPECT_EQ(body.NextLine(), "CIRCLE");
    }
    {
        // No group 66: nothing after the code 0 is consumed and the cursor has nothing.
        OpenBody body(Lines({"  2", "B", "  0", "ATTRIB", "  2", "T", "  0"}));
        CDxfInsert insert(&body.file);
        ASSERT_TRUE(insert.Read(body.file));
        EXPECT_EQ(insert.GetNumAttributes(), 0);
        EXPECT_EQ(insert.GetFirstAttrib(true), nullptr);
        EXPECT_EQ(body.NextLine(), "ATTRIB");
    }
    {
        // Any keyword but "SEQEND" is read as an attribute, "seqend" included.
        OpenBody body(
            Lines({" 66", "1", "  0", "LINE", "  2", "TAG", "  0", "seqend", "  0", "SEQEND", "  0", "X"}));
        CDxfInsert insert(&body.file);
        ASSERT_TRUE(insert.Read(body.file));
        // LINE starts the attribute TAG, "seqend" starts a second one, and SEQEND ends the
        // sequence before X.
        ASSERT_EQ(insert.GetNumAttributes(), 2);
        EXPECT_EQ(insert.GetAttribList().GetHead()->m_strTag, CString(L"TAG"));
        EXPECT_EQ(insert.GetAttribList().GetTail()->m_strTag, CString(L"0")) << "an ATTRIB without group 2";
    }
    {
        // The file ends inside the SEQEND.
        OpenBody body(Lines({" 66", "1", "  0", "SEQEND", "  8"}));
        CDxfInsert insert(&body.file);
        EXPECT_FALSE(insert.Read(body.file));
    }
}

TEST(DxfInsert, WritesScaleAndRotation)
{
    CDxfInsert insert(CPoint2D(10, 5), CString(L"TREE"), true);
    insert.m_dXScale = 2;
    insert.m_dYScale = 3;
    insert.m_dRotation = 45;
    {
        // The scope closes the file, so the text is on disk before it is read back.
        CTextFile file;
        ASSERT_TRUE(file.Open(CString(L"\\insertwrite.dxf"), 0x1001, nullptr));
        EXPECT_TRUE(insert.Write(file));
    }
    EXPECT_EQ(ReadHostFile(HostPath("insertwrite.dxf")),
              " 0\nINSERT\n 8\n0\n 66\n1\n 2\nTREE\n 10\n10.00000000\n 20\n5.00000000\n 30\n0.00000000\n"
              " 41\n2.00000000\n 42\n3.00000000\n 50\n45.00000000\n");

    CDxfInsert copy(insert);
    EXPECT_EQ(copy.m_pFile, nullptr);
    EXPECT_EQ(copy.m_dXScale, 2);
    EXPECT_EQ(copy.GetLayerName(), CString(L""));

    CDxfAttribList list;
    list.AddTail(new CDxfAttrib);
    // RemovePointers has to cope with a null entry while it empties the list.
    list.AddTail(static_cast<CDxfAttrib*>(nullptr));
    list.RemovePointers();
    EXPECT_EQ(list.GetCount(), 0);
}
