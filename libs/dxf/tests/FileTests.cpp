// The drawing file: opening with header, layers and blocks, entity iteration with its status
// codes, bookmarks, the section writers, and damaged input.
#include "DxfTestUtil.h"
#include "dxf/CDxfAttrib.h"
#include "dxf/CDxfBlock.h"
#include "dxf/CDxfCircle.h"
#include "dxf/CDxfFile.h"
#include "dxf/CDxfHeader.h"
#include "dxf/CDxfInsert.h"
#include "dxf/CDxfLayer.h"
#include "dxf/CDxfLine.h"
#include "dxf/CDxfPoint.h"
#include "core/Resources.h"
#include "geometry/CBoundingBox.h"
#include "ui/MessageBox.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <memory>

using namespace dxftest;

namespace
{
// A small drawing: header, two layers, a block with an ATTDEF and a CIRCLE, and entities with an
// unsupported 3DFACE between two lines and an INSERT with one attribute.
std::string Drawing(bool crlf)
{
    // The tests below repeat the numbers of this drawing, so a change here has to be carried over
    // to them. Layer Roads has flags 5, that is 1 (frozen) plus 4 (locked). Block TREE has three
    // members, two ATTDEFs and a CIRCLE, and block EMPTY has none. The INSERT announces its
    // attributes with 66 = 1, and they run up to SEQEND. The entities to be found carry the
    // handles A1 to A4; the 3DFACE has none.
    return Lines(
        {"  0", "SECTION",  "  2", "HEADER", "  9", "$ACADVER",  "  1", "AC1015",  "  9", "$EXTMIN",
         " 10", "-1",       " 20", "-2",     " 30", "0",         "  9", "$EXTMAX", " 10", "100",
         " 20", "200",      " 30", "0",      "  9", "$HANDLING", " 70", "1",       "  0", "ENDSEC",
         "  0", "SECTION",  "  2", "TABLES", "  0", "TABLE",     "  2", "LAYER",   " 70", "2",
         "  0", "LAYER",    "  2", "Roads",  " 70", "5",         " 62", "1",       "  6", "DASHED",
         "  0", "LAYER",    "  2", "Trees",  " 70", "0",         " 62", "3",       "  6", "CONTINUOUS",
         "  0", "ENDTAB",   "  0", "ENDSEC", "  0", "SECTION",   "  2", "BLOCKS",  "  0", "BLOCK",
         "  8", "0",        "  2", "TREE",   " 70", "2",         " 10", "1",       " 20", "1",
         "  0", "ATTDEF",   "  2", "HEIGHT", "  0", "ATTDEF",    "  2", "SPECIES", "  3", "Species?",
         "  0", "CIRCLE",   " 10", "1",      " 20", "1",         " 40", "0.5",     "  0", "ENDBLK",
         "  0", "BLOCK",    "  2", "EMPTY",  "  0", "ENDBLK",    "  0", "ENDSEC",  "  0", "SECTION",
         "  2", "ENTITIES", "  0", "LINE",   "  5", "A1",        "  8", "Roads",   " 10", "0",
         " 20", "0",        " 11", "10",     " 21", "0",         "  0", "3DFACE",  "  8", "Roads",
         " 10", "0",        " 20", "0",      "  0", "LINE",      "  5", "A2",      "  8", "Roads",
         " 10", "1",        " 20", "1",      " 11", "2",         " 21", "2",       "  0", "INSERT",
         "  5", "A3",       "  8", "Trees",  "  2", "TREE",      " 66", "1",       " 10", "50",
         " 20", "60",       "  0", "ATTRIB", "  2", "SPECIES",   "  1", "Oak",     "  0", "SEQEND",
         "  0", "POINT",    "  5", "A4",     " 10", "7",         " 20", "8",       "  0", "ENDSEC",
         "  0", "EOF"},
        crlf);
}

// Walks the entities from the first one to the null that ends the iteration. The file hands each
// entity over to the caller, so the unique_ptr deletes it. The next entity is read before the
// previous one is deleted, which means two can be alive for a moment.
std::vector<std::string> Handles(CDxfFile& file)
{
    std::vector<std::string> handles;
    for (std::unique_ptr<CDxfEntity> e(file.GetFirstEntity()); e; e.reset(file.GetNextEntity()))
        handles.push_back(Narrow(e->m_strHandle));
    return handles;
}
} // namespace

TEST(DxfFile, OpensHeaderLayersAndBlocksAndIteratesEntities)
{
    CDxfFile file;
    ASSERT_TRUE(file.Open(WriteFile("drawing.dxf", Drawing(false)), DXF_FILE_READ, true));
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(file.GetStatus(), DXF_STATUS_NO_ERROR);
    EXPECT_EQ(file.GetHeader()->m_strVersion, CString(L"AC1015"));
    EXPECT_TRUE(file.GetHeader()->m_bHandlesOn);
    EXPECT_TRUE(file.HasExtents());
    // $EXTMIN (-1, -2) and $EXTMAX (100, 200) make the box; one value is checked from each of the
    // two corners.
    EXPECT_EQ(file.GetExtents().MinX(), -1);
    EXPECT_EQ(file.GetExtents().MaxY(), 200);
    EXPECT_EQ(file.GetLimits().MaxX(), 0) << "limits not in the header count as (0, 0)";

    ASSERT_EQ(file.GetNumberOfLayers(), 2);
    CDxfLayer* roads = file.GetLayerRef(CString(L"Roads"));
    ASSERT_TRUE(roads);
    // Flags 5 set both properties. Unlocking takes out the 4 and leaves 1, so the layer is still
    // frozen; unfreezing takes out the 1 and leaves 0.
    EXPECT_TRUE(roads->m_bFrozen);
    EXPECT_TRUE(roads->m_bLocked);
    EXPECT_EQ(roads->m_strLineType, CString(L"DASHED"));
    // Layers keep the order of the file, so index 1 is Trees, whose colour index 3 is green,
    // 0x00FF00.
    EXPECT_EQ(file.GetLayerRef(1)->GetColor(), 0x00FF00u);
    roads->UnLockLayer();
    EXPECT_EQ(roads->m_nFlags, 1);
    EXPECT_TRUE(roads->m_bFrozen);
    roads->UnFreezeLayer();
    EXPECT_EQ(roads->m_nFlags, 0);

    ASSERT_EQ(file.GetNumberOfBlocks(), 2);
    // The valid indices are 0 and 1; one past the end gives null.
    EXPECT_EQ(file.GetBlockRef(2), nullptr);
    CDxfBlock* tree = file.GetBlockRef(CString(L"TREE"));
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->m_ptBase, CPoint2D(1, 1));
    // The ATTDEFs count as entities of the block: two of them and the CIRCLE make 3.
    EXPECT_EQ(tree->GetNumberOfEntities(), 3);
    CDxfBlock* empty = file.GetBlockRef(CString(L"EMPTY"));
    // A block whose ENDBLK follows at once is still kept as a block. It records the end status in
    // itself, and its iteration starts with null.
    EXPECT_EQ(empty->m_nStatus, DXF_STATUS_END_OF_BLOCKS);
    EXPECT_EQ(empty->GetFirstEntity(), nullptr);

    // The ATTDEF of an attribute is found without disturbing an iteration of the block.
    ASSERT_TRUE(tree->GetFirstEntity());
    CDxfAttrib species;
    species.m_strTag = L"SPECIES";
    CDxfAttdef* def = tree->GetAttributeDefinition(&species);
    ASSERT_TRUE(def);
    EXPECT_EQ(def->m_strPrompt, CString(L"Species?"));
    int rest = 0;
    // These results are not deleted, unlike those of the file's own iteration: the block keeps its
    // entities.
    while (tree->GetNextEntity())
        ++rest;
    EXPECT_EQ(rest, 2);

    // The 3DFACE is passed over; the INSERT carries its attribute.
    EXPECT_EQ(Handles(file), (std::vector<std::string>{"A1", "A2", "A3", "A4"}));
    EXPECT_EQ(file.GetStatus(), DXF_STATUS_END_OF_ENTITIES);
    // Asking again after the end gives null once more and leaves the status in place for the
    // message.
    EXPECT_EQ(file.GetNextEntity(), nullptr);
    // GetErrorMessage gives the text of the current status and then resets it to
    // DXF_STATUS_NO_ERROR. Code that needs the status itself has to call GetStatus first.
    EXPECT_EQ(file.GetErrorMessage(), CString(L"End of entities section reached"));
    EXPECT_EQ(file.GetStatus(), DXF_STATUS_NO_ERROR);
    EXPECT_EQ(Handles(file).size(), 4u) << "GetFirstEntity restarts the iteration";
}

TEST(DxfFile, OpensWithoutHeaderFlagOrHeaderSection)
{
    const CString path =
        WriteFile("noheader.dxf", EntitiesFile(Lines({"  0", "POINT", " 10", "1", " 20", "2"})));
    // Open has to succeed with and without the header asked for, since the file has nothing but an
    // ENTITIES section. In both cases the layers and blocks are empty and the entities can be
    // read.
    for (bool header : {false, true})
    {
        CDxfFile file;
        ASSERT_TRUE(file.Open(path, DXF_FILE_READ, header));
        EXPECT_FALSE(file.HasExtents()) << "the header's default box is no extents";
        EXPECT_EQ(file.GetNumberOfLayers(), 0);
        EXPECT_EQ(file.GetNumberOfBlocks(), 0);
        std::unique_ptr<CDxfEntity> e(file.GetFirstEntity());
        ASSERT_TRUE(e);
        // The cast relies on the fixture, whose single entity is a POINT.
        EXPECT_EQ(static_cast<CDxfPoint*>(e.get())->m_ptPoint, CPoint2D(1, 2));
    }
    CDxfFile missing;
    EXPECT_FALSE(missing.Open(CString(L"\\nothing-here.dxf"), DXF_FILE_READ, true));
    EXPECT_EQ(missing.GetErrorMessage(), CString(L"Cannot open Dxf file"));
    EXPECT_EQ(missing.GetStatus(), DXF_STATUS_NO_ERROR);
    // A path that leaves the device root is not opened.
    CDxfFile outside;
    EXPECT_FALSE(outside.Open(CString(L"\\..\\..\\etc\\passwd"), DXF_FILE_READ, false));
}

TEST(DxfFile, BookmarksReturnToTheSamePairInCrlfAndLfFiles)
{
    // A CRLF line is one byte longer than an LF line. A position worked out from the lengths of
    // the lines read, without the real line ends, would land in the wrong place in one of the two
    // files.
    for (bool crlf : {false, true})
    {
        CDxfFile file;
        ASSERT_TRUE(file.Open(WriteFile(crlf ? "crlf.dxf" : "lf.dxf", Drawing(crlf)), DXF_FILE_READ, true));
        std::unique_ptr<CDxfEntity> first(file.GetFirstEntity());
        ASSERT_TRUE(first);
        // Taken after the first entity has been read, so it stands for the place from which the
        // second LINE is found.
        const DWORD mark = file.GetCurrentEntityPosition();
        std::unique_ptr<CDxfEntity> second(file.GetNextEntity());
        // The third entity handed out is the INSERT, since the 3DFACE between the two lines is
        // passed over.
        std::unique_ptr<CDxfEntity> insert(file.GetNextEntity());
        ASSERT_TRUE(insert && insert->GetType() == DXF_INSERT) << crlf;
        const DWORD bookmark = static_cast<CDxfInsert*>(insert.get())->GetAttribBookmark();

        // Reading the attributes at the bookmark does not disturb the iteration.
        std::unique_ptr<CDxfAttribList> attribs(file.GetAttribFromBookmark(bookmark));
        ASSERT_TRUE(attribs);
        ASSERT_EQ(attribs->GetCount(), 1);
        EXPECT_EQ(attribs->GetHead()->m_strValue, CString(L"Oak"));
        // Reading at the bookmark moves the file position, which has to be put back: the next
        // entity must be the POINT behind the attributes, not something inside the INSERT.
        std::unique_ptr<CDxfEntity> point(file.GetNextEntity());
        ASSERT_TRUE(point);
        EXPECT_EQ(point->m_strHandle, CString(L"A4")) << crlf;

        // Back to the position after the first entity: the same second LINE again.
        ASSERT_TRUE(file.SeekToEntity(mark));
        std::unique_ptr<CDxfEntity> again(file.GetNextEntity());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->m_strHandle, CString(L"A2")) << crlf;
        EXPECT_EQ(static_cast<CDxfLine*>(again.get())->m_ptEnd, CPoint2D(2, 2));
        // A bookmark far beyond the end of the file gives null, not an empty list.
        EXPECT_EQ(file.GetAttribFromBookmark(0xFFFFFFF0ul), nullptr);
    }
}

TEST(DxfFile, SectionWritersMakeAFileThatReadsBack)
{
    {
        // The inner scope matters: out is not closed explicitly, so its destructor has to finish
        // the file before it is opened for reading below.
        CDxfFile out;
        ASSERT_TRUE(out.Open(CString(L"\\written.dxf"), DXF_FILE_WRITE, false));
        // The arguments are the X range and then the Y range, which is why MaxY reads back as 20.
        // They are set before WriteHeader because the header carries them.
        EXPECT_TRUE(out.SetExtents(0, 10, 0, 20));
        EXPECT_TRUE(out.WriteHeader());
        // The sections follow in the order layers, blocks, entities, each closed before the next
        // begins. The writers put their text out as they are called, so the order of the calls is
        // the order of the file.
        EXPECT_TRUE(out.WriteBeginLayerSection());
        EXPECT_TRUE(out.WriteDefaultLayer());
        CDxfLayer water(CString(L"Water"), 5);
        EXPECT_TRUE(out.WriteLayer(&water));
        EXPECT_TRUE(out.WriteEndLayerSection());
        EXPECT_TRUE(out.WriteBeginBlocksSection());
        // The base point (1, 2) and the name belong to the block's opening and are checked after
        // reading back; the members follow one by one through WriteBlockEntity.
        CDxfBlock block(CPoint2D(1, 2), CString(L"MARK"), CString(L""), ATTRIB_FOLLOW_NO);
        EXPECT_TRUE(out.WriteBeginBlock(&block));
        CDxfLine inBlock(0, 0, 1, 1);
        EXPECT_TRUE(out.WriteBlockEntity(&inBlock));
        EXPECT_TRUE(out.WriteEndBlock());
        EXPECT_TRUE(out.WriteEndBlocksSection());
        EXPECT_TRUE(out.WriteBeginEntities());
        CDxfLine line(3, 4, 5, 6);
        line.SetLayer(CString(L"Water"));
        EXPECT_TRUE(out.WriteEntity(&line));
        // The last argument announces attributes. WriteInsertAttrib and then WriteEndInsert have
        // to follow, as a reader goes on collecting attributes until the closing SEQEND.
        CDxfInsert insert(CPoint2D(7, 8), CString(L"MARK"), true);
        EXPECT_TRUE(out.WriteInsertEntity(&insert));
        CDxfAttrib attrib(CPoint2D(7, 9), 1, CString(L"ID"), CString(L"42"));
        EXPECT_TRUE(out.WriteInsertAttrib(&attrib));
        EXPECT_TRUE(out.WriteEndInsert());
        EXPECT_TRUE(out.WriteEndEntities());
        EXPECT_TRUE(out.WriteEndFile());
    }
    CDxfFile in;
    ASSERT_TRUE(in.Open(CString(L"\\written.dxf"), DXF_FILE_READ, true));
    EXPECT_EQ(in.GetHeader()->m_strVersion, CString(L"AC1009"));
    EXPECT_EQ(in.GetExtents().MaxY(), 20);
    ASSERT_EQ(in.GetNumberOfLayers(), 2);
    // WriteDefaultLayer made this one: name "0", colour 7, ahead of the layer written after it.
    EXPECT_EQ(in.GetLayerRef(0)->GetName(), CString(L"0"));
    EXPECT_EQ(in.GetLayerRef(0)->m_nColorIndex, 7);
    EXPECT_EQ(in.GetLayerRef(1)->GetName(), CString(L"Water"));
    EXPECT_EQ(in.GetLayerRef(1)->m_nColorIndex, 5);
    ASSERT_EQ(in.GetNumberOfBlocks(), 1);
    EXPECT_EQ(in.GetBlockRef(0)->GetName(), CString(L"MARK"));
    EXPECT_EQ(in.GetBlockRef(0)->m_ptBase, CPoint2D(1, 2));
    ASSERT_EQ(in.GetBlockRef(0)->GetNumberOfEntities(), 1);
    EXPECT_EQ(static_cast<CDxfLine*>(in.GetBlockRef(0)->GetEntityAt(0))->m_ptEnd, CPoint2D(1, 1));
    std::unique_ptr<CDxfEntity> first(in.GetFirstEntity());
    ASSERT_TRUE(first && first->GetType() == DXF_LINE);
    EXPECT_EQ(static_cast<CDxfLine*>(first.get())->m_ptStart, CPoint2D(3, 4));
    EXPECT_EQ(first->GetLayerName(), CString(L"Water"));
    std::unique_ptr<CDxfEntity> second(in.GetNextEntity());
    ASSERT_TRUE(second && second->GetType() == DXF_INSERT);
    // The attribute comes back inside its INSERT and not as an entity of its own, so the next call
    // already finds the end of the section.
    EXPECT_EQ(static_cast<CDxfInsert*>(second.get())->GetAttribList().GetHead()->m_strValue, CString(L"42"));
    EXPECT_EQ(in.GetNextEntity(), nullptr);
    EXPECT_EQ(in.GetStatus(), DXF_STATUS_END_OF_ENTITIES);
}

TEST(DxfFile, HeaderValuesAreTakenByPosition)
{
    // $EXTMAX has the codes 77 and 88 in place of 10 and 20. Its values 5 and 6 are still taken as
    // X and Y, because they are the first and second pair after the variable's name.
    const CString path = WriteFile(
        "header.dxf", Lines({"  0", "SECTION", "  2", "HEADER",   "  9", "$EXTMAX", " 77", "5",
                             " 88", "6",       "  9", "$LIMMIN",  " 10", "1",       " 20", "2",
                             "  9", "$LIMMAX", " 10", "30",       " 20", "40",      "  9", "$HANDLING",
                             " 70", "x",       "  9", "$CECOLOR", " 62", "3",       "  0", "ENDSEC"}) +
                          EntitiesFile(""));
    CDxfFile file;
    ASSERT_TRUE(file.Open(path, DXF_FILE_READ, true));
    // $EXTMIN is not in the file, so the minimum counts as 0.
    EXPECT_EQ(file.GetExtents().MinX(), 0);
    EXPECT_EQ(file.GetExtents().MaxX(), 5);
    EXPECT_EQ(file.GetExtents().MaxY(), 6);
    EXPECT_EQ(file.GetLimits().MinY(), 2);
    EXPECT_EQ(file.GetLimits().MaxX(), 30);
    EXPECT_TRUE(file.GetHeader()->m_bHandlesOn) << "an unreadable $HANDLING counts as on";
    EXPECT_EQ(file.GetHeader()->m_nCurrentColor, 3);
    EXPECT_FALSE(file.HasExtents()) << "$EXTMAX alone";

    // The pair a drawing program writes for an empty drawing spans no box.
    CDxfFile empty;
    // The minimum 1e20 lies above the maximum -1e20, so the box is inverted. HasExtents has to say
    // no although both variables are present.
    ASSERT_TRUE(empty.Open(
        WriteFile("emptyextents.dxf",
                  Lines({"  0", "SECTION", "  2", "HEADER", "  9", "$EXTMIN", " 10", "1e20", " 20", "1e20",
                         "  9", "$EXTMAX", " 10", "-1e20", " 20", "-1e20", "  0", "ENDSEC"}) +
                      EntitiesFile("")),
        DXF_FILE_READ, true));
    EXPECT_FALSE(empty.HasExtents());

    // The file ends inside the header section.
    CDxfFile cut;
    // A header that breaks off makes Open itself fail. This differs from damage in the layers,
    // blocks or entities, where Open succeeds and the status tells.
    EXPECT_FALSE(
        cut.Open(WriteFile("cutheader.dxf", Lines({"  0", "SECTION", "  2", "HEADER", "  9", "$EXTMIN"})),
                 DXF_FILE_READ, true));
    EXPECT_EQ(cut.GetErrorMessage(), CString(L"Dxf file has a corrupted header"));
}

TEST(DxfFile, DamagedEntitiesArePassedOverAndTruncationIsReported)
{
    // An LWPOLYLINE whose vertex lacks its Y, a POLYLINE without vertices, and a POLYLINE whose
    // SEQEND is missing sit between readable entities.
    const std::string body = Lines(
        {"  0", "LINE",   "  5", "L1", "  0", "LWPOLYLINE", "  5", "BAD1",     " 10", "1",  " 40", "2",
         "  0", "LINE",   "  5", "L2", "  0", "POLYLINE",   "  5", "BAD2",     " 70", "0",  "  0", "SEQEND",
         "  0", "CIRCLE", "  5", "C1", " 40", "1",          "  0", "POLYLINE", "  5", "P1", "  0", "VERTEX",
         " 10", "1",      " 20", "1",  "  0", "LINE",       "  5", "L3"});
    CDxfFile file;
    ASSERT_TRUE(file.Open(WriteFile("damaged.dxf", EntitiesFile(body)), DXF_FILE_READ, true));
    // The POLYLINE without SEQEND swallows L3 as a vertex and then the end of the section: it
    // cannot be read, and its own pairs are passed over, as are the vertex and L3 after it.
    EXPECT_EQ(Handles(file), (std::vector<std::string>{"L1", "L2", "C1", "L3"}));
    // The three are BAD1, BAD2 and P1. The stray VERTEX behind P1 is not counted.
    EXPECT_EQ(file.GetDamagedEntityCount(), 3);
    // Damaged entities do not end the iteration or change its final status; the separate count is
    // how a caller learns of them.
    EXPECT_EQ(file.GetStatus(), DXF_STATUS_END_OF_ENTITIES);

    // A file cut inside an entity: the entities before it, then status 1.
    CDxfFile cut;
    ASSERT_TRUE(cut.Open(
        WriteFile("cut.dxf", "  0\nSECTION\n  2\nENTITIES\n" +
                                 Lines({"  0", "POINT", "  5", "P1", "  0", "LINE", "  5", "L1", " 10"})),
        DXF_FILE_READ, true));
    // Open has succeeded, and the cut shows up only when the iteration reaches it: P1 is
    // delivered, L1 is not, and the status is DXF_STATUS_CORRUPT instead of the normal end.
    EXPECT_EQ(Handles(cut), (std::vector<std::string>{"P1"}));
    EXPECT_EQ(cut.GetStatus(), DXF_STATUS_CORRUPT);
    EXPECT_EQ(cut.GetErrorMessage(), CString(L"Corrupt DXF file"));
}

TEST(DxfFile, LayerOrBlockThatFailsToLoadIsReported)
{
    // The block's CIRCLE ends the file; the layer before it stays loaded.
    const std::string text =
        Lines({"  0", "SECTION", "  2", "TABLES", "  0", "TABLE",  "  2", "LAYER",  "  0", "LAYER",
               "  2", "A",       " 62", "1",      "  0", "ENDTAB", "  0", "ENDSEC", "  0", "SECTION",
               "  2", "BLOCKS",  "  0", "BLOCK",  "  2", "B",      "  0", "CIRCLE", " 40"});
    CDxfFile file;
    ASSERT_TRUE(file.Open(WriteFile("badblock.dxf", text), DXF_FILE_READ, true));
    EXPECT_EQ(file.GetNumberOfLayers(), 1);
    EXPECT_EQ(file.GetNumberOfBlocks(), 0);
    EXPECT_EQ(file.GetStatus(), DXF_STATUS_CORRUPT);

    CDxfFile layers;
    // The two LAYER entries stand without a TABLES section around them and are still found. The
    // second breaks off before its name, so one layer remains and the status reports the damage.
    ASSERT_TRUE(
        layers.Open(WriteFile("badlayer.dxf", Lines({"  0", "LAYER", "  2", "A", "  0", "LAYER", "  2"})),
                    DXF_FILE_READ, true));
    EXPECT_EQ(layers.GetNumberOfLayers(), 1);
    EXPECT_EQ(layers.GetStatus(), DXF_STATUS_CORRUPT);
}

// A status text missing from the library's string table is reported in a message box and the
// text stays empty.
TEST(DxfFile, MissingStatusTextIsReportedInAMessageBox)
{
    // This object is used for three failing opens. Each message text is fetched before the next
    // attempt, which also clears the status.
    CDxfFile missing;
    EXPECT_FALSE(missing.Open(CString(L"\\nothing-here.dxf"), DXF_FILE_READ, true));
    EXPECT_EQ(missing.GetErrorMessage(), CString(L"Cannot open Dxf file")) << "the table is registered";

    std::vector<std::wstring> shown;
    // The handler is registered between Reset, which drops earlier handlers, and Arm, which puts
    // the driver to work. It has to be in place before the open that makes the box appear.
    CTestDriver::Reset();
    CTestDriver::OnText(
        L"Error loading resource string.",
        [&](CWnd* box)
        {
            shown.push_back(CTestDriver::GetText(box, AFX_IDC_MSGBOX_TEXT).Str());
            // The box waits for an answer, so the handler has to press a button or the test would
            // hang inside GetErrorMessage.
            CTestDriver::PressButton(box, IDOK);
        },
        0);
    CTestDriver::Arm();
    const HMODULE module = GetModuleHandle(L"orvadxf");
    ASSERT_TRUE(module);
    // The id of a status text is the base plus the status code. Registering an entry with the same
    // id and an empty text replaces the one the library registered.
    const ORVA_STRING_ENTRY blank = {DXF_IDS_STATUS_BASE + DXF_STATUS_CANNOT_OPEN, L""};
    AfxRegisterStringTable(module, &blank, 1);

    EXPECT_FALSE(missing.Open(CString(L"\\nothing-here.dxf"), DXF_FILE_READ, true));
    EXPECT_EQ(missing.GetErrorMessage(), CString());
    // Exactly one box was shown, although the status had already been set by the failed open
    // before the text was asked for.
    EXPECT_EQ(shown, std::vector<std::wstring>{L"Error loading resource string."});
    EXPECT_TRUE(CTestDriver::Unanswered().empty());

    // The string table belongs to the whole test program, so the real text has to be put back for
    // the tests that run after this one.
    const ORVA_STRING_ENTRY restored = {DXF_IDS_STATUS_BASE + DXF_STATUS_CANNOT_OPEN,
                                        L"Cannot open Dxf file"};
    AfxRegisterStringTable(module, &restored, 1);
    // Cleared so that the last check sees only boxes shown after the text was restored.
    shown.clear();
    EXPECT_FALSE(missing.Open(CString(L"\\nothing-here.dxf"), DXF_FILE_READ, true));
    EXPECT_EQ(missing.GetErrorMessage(), CString(L"Cannot open Dxf file"));
    EXPECT_TRUE(shown.empty());
    // The handler refers to the local vector of shown texts, so it has to be dropped before the
    // test returns. The driver is then armed again without it.
    CTestDriver::Reset();
    CTestDriver::Arm();
}
