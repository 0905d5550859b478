// The element base: factory and class types, complex lengths and components, saving, and the
// conversions between stored values and master units.
#include "DgnTestUtil.h"

#include "dgn/CDgnArc2d.h"
#include "dgn/CDgnBSplineCurve.h"
#include "dgn/CDgnBSplinePole.h"
#include "dgn/CDgnCell2d.h"
#include "dgn/CDgnComplexString2d.h"
#include "dgn/CDgnElementIterator.h"
#include "dgn/CDgnFile.h"
#include "dgn/CDgnFileDesign2d.h"
#include "dgn/CDgnLine2d.h"
#include "dgn/CDgnLineString2d.h"
#include "dgn/CDgnText2d.h"

#include <memory>

using namespace dgntest;

namespace
{
// Opens a design made of the given elements (followed by the end word).
void OpenDesign(CDgnFile& dgn, const std::string& name,
                std::initializer_list<std::vector<std::uint8_t>> parts, bool readWrite = false)
{
    // The parts are joined as they are, without an added control block. A test that depends on a
    // scale or origin must pass one as the first part; the others run with the file's defaults.
    auto bytes = Concat(parts);
    bytes.insert(bytes.end(), kEndOfDesign.begin(), kEndOfDesign.end());
    WriteBytes(name, bytes);
    ASSERT_TRUE(dgn.OpenFile(HandheldPath(name), readWrite));
}
} // namespace

// Type alone does not settle the class: type 5 is a colour table at level 1 but a generic element
// at level 2, and type 66 is a name table at level 6 but generic at level 1. Unknown types such as
// 8 fall back to the generic class.
TEST(DgnElement, FactoryMakesTheClassOfTypeAndLevel)
{
    CDgnFile dgn;
    struct Case
    {
        unsigned type, level;
        DGN_ELEMCLASSTYPE classType;
        bool display;
    };
    const Case cases[] = {
        {1, 0, DGN_ELEMCLASS_LIBRARYCELL2D, false},   {2, 3, DGN_ELEMCLASS_CELL2D, true},
        {3, 5, DGN_ELEMCLASS_LINE2D, true},           {4, 1, DGN_ELEMCLASS_LINESTRING2D, true},
        {6, 1, DGN_ELEMCLASS_LINESTRING2D, true},     {11, 1, DGN_ELEMCLASS_LINESTRING2D, true},
        {5, 1, DGN_ELEMCLASS_COLORTABLE, true},       {5, 2, DGN_ELEMCLASS_ELEMENT, false},
        {7, 1, DGN_ELEMCLASS_TEXTNODE2D, true},       {9, 8, DGN_ELEMCLASS_FILEDESIGN2D, false},
        {12, 1, DGN_ELEMCLASS_COMPLEXSTRING2D, true}, {14, 1, DGN_ELEMCLASS_COMPLEXSTRING2D, true},
        {15, 1, DGN_ELEMCLASS_ELLIPSE2D, true},       {16, 1, DGN_ELEMCLASS_ARC2D, true},
        {17, 1, DGN_ELEMCLASS_TEXT2D, true},          {21, 1, DGN_ELEMCLASS_BSPLINE, true},
        {26, 1, DGN_ELEMCLASS_BSPLINE, true},         {27, 1, DGN_ELEMCLASS_BSPLINE, true},
        {28, 1, DGN_ELEMCLASS_BSPLINE, true},         {66, 6, DGN_ELEMCLASS_MSNAMES, true},
        {66, 1, DGN_ELEMCLASS_ELEMENT, false},        {8, 0, DGN_ELEMCLASS_ELEMENT, false},
    };
    for (const auto& c : cases)
    {
        // Adds the type and level to any failure message, since all rows share the same checks.
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.level));
        std::unique_ptr<CDgnElement> e(CDgnElement::CreateNew(dgn, c.type, c.level));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->GetClassType(), c.classType);
        EXPECT_EQ(e->IsDisplayElement(), c.display);
        EXPECT_EQ(e->Type(), c.type);
        // A new element counts as modified and has the append position, so its first Save writes
        // it, and writes it at the end of the file.
        EXPECT_TRUE(e->WasModified());
        EXPECT_EQ(e->GetFilePos(), DGN_APPEND_POS);
        EXPECT_TRUE(e->IsClassTypeOf(DGN_ELEMCLASS_ELEMENT));
        // IsClassTypeOf answers for the base classes as well as the exact one, and its answer for
        // the display class must agree with IsDisplayElement in every row.
        EXPECT_EQ(e->IsClassTypeOf(DGN_ELEMCLASS_DISPLAY), c.display);
        EXPECT_TRUE(e->IsClassTypeOf(c.classType));
    }
    // A pole element is built on a line string but does not answer as one.
    CDgnBSplinePole pole(dgn, 21);
    EXPECT_FALSE(pole.IsClassTypeOf(DGN_ELEMCLASS_LINESTRING2D));
    CDgnFileDesign2d tcb(dgn);
    EXPECT_FALSE(tcb.IsClassTypeOf(DGN_ELEMCLASS_DISPLAY));
    CDgnText2d text(dgn);
    EXPECT_FALSE(text.IsClassTypeOf(DGN_ELEMCLASS_LINE2D));
}

TEST(DgnElement, NewElementsHaveTheirSizesAndEmptyComplexLengths)
{
    CDgnFile dgn;
    CDgnComplexString2d chain(dgn, true);
    // The words field counts what follows the first two words, so 22 means a header of 24 words.
    EXPECT_EQ(chain.EH()->words, 22);
    // The length of an empty chain is not 0 but the rest of its own header: 24 - 19 = 5.
    // Subtracting that rest again leaves 0 words of components.
    EXPECT_EQ(chain.GetComplexWTF(), 5u);
    EXPECT_EQ(chain.GetSubElemsSize(), 0u);
    EXPECT_TRUE(chain.ShouldAddSubElemsToDrawing());
    EXPECT_EQ(chain.GetSubElem(0), nullptr);
    CDgnBSplineCurve curve(dgn, 27);
    // A B-spline curve counts its length from word 20, not 19, so the same 24 header words give 4.
    // Code that works out component sizes has to use the right base for the class.
    EXPECT_EQ(curve.GetComplexWTF(), 24u - 20u);
    EXPECT_EQ(curve.GetSubElemsSize(), 0u);
    CDgnLine2d line(dgn);
    EXPECT_EQ(line.GetSize(), 26);
    // The attribute index is counted from word 16, so in a line of 26 words without attributes it
    // is 10 and points just past the end.
    EXPECT_EQ(line.DH()->attindx, 26 - 16);
    EXPECT_FALSE(line.ShouldAddSubElemsToDrawing());
    // A generic element made new has no size until its caller fills the header.
    std::unique_ptr<CDgnElement> generic(CDgnElement::CreateNew(dgn, 33, 0));
    // The size is the words field plus 2 in 16 bits, and 0xFFFE + 2 wraps round to 0.
    EXPECT_EQ(generic->EH()->words, 0xFFFE);
    EXPECT_EQ(generic->GetSize(), 0);
}

TEST(DgnElement, ComplexHeaderReadsTheComponentsItsLengthAnnounces)
{
    // Header of 24 words with complex length 30: 30 + 19 - 24 = 25 words of components.
    RawElement chain(12, 2, 48);
    chain.SetWord(36, 30);
    // The announced length describes components that follow in the file; setting it leaves the
    // header's own 48 bytes as they are.
    EXPECT_EQ(chain.Bytes().size(), 48u);
    RawElement shortOne(4, 2, 28); // 14 words, no vertices
    shortOne.MarkComponent();
    {
        // Two components of 14 words: the second starts inside the 25 words and is read; the
        // line after them is not a component.
        CDgnFile dgn;
        // The two components take 28 words although 25 are announced. What counts is where a
        // component starts: the second starts at 14, below 25, and is read whole. The next start
        // would be 28, so reading stops before the line.
        OpenDesign(dgn, "cx1.dgn",
                   {chain.Bytes(), shortOne.Bytes(), shortOne.Bytes(), Line(7, 0, 0, 1, 1).Bytes()});
        std::unique_ptr<CDgnElementIterator> it(dgn.AllocateElementIterator());
        std::unique_ptr<CDgnElement> e(it->GetNextElement());
        ASSERT_TRUE(e);
        // This is the size announced in the header, not the 28 words actually read.
        EXPECT_EQ(e->GetSubElemsSize(), 25u);
        EXPECT_EQ(e->GetNumSubElems(), 2u);
        // Loading components must not mark the header as changed, or simply reading a design and
        // saving it would rewrite the element.
        EXPECT_FALSE(e->WasModified());
        std::unique_ptr<CDgnElement> next(it->GetNextElement());
        ASSERT_TRUE(next);
        EXPECT_EQ(next->Level(), 7u);
    }
    {
        // A deleted element among the components (complex length 59: 14 + 26 + 14 words) is
        // passed over; the component after it is read at its true position and the iterator
        // goes on after that component, not into the deleted element.
        chain.SetWord(36, 59);
        // The announced 59 gives 59 + 19 - 24 = 54 words, which is 14 + 26 + 14, so the deleted
        // line uses up its share of the length without becoming a component.
        CDgnFile dgn;
        OpenDesign(dgn, "cx2.dgn",
                   {chain.Bytes(), shortOne.Bytes(),
                    Line(2, 0, 0, 1, 1).MarkComponent().MarkDeleted().Bytes(), shortOne.Bytes(),
                    Line(7, 0, 0, 1, 1).Bytes()});
        std::unique_ptr<CDgnElementIterator> it(dgn.AllocateElementIterator());
        std::unique_ptr<CDgnElement> e(it->GetNextElement());
        ASSERT_TRUE(e);
        ASSERT_EQ(e->GetNumSubElems(), 2u);
        EXPECT_EQ(e->GetSubElem(0)->GetFilePos(), 24u);
        EXPECT_EQ(e->GetSubElem(1)->GetFilePos(), 24u + 14u + 26u);
        // The full size adds up the elements held in memory, 52 words, while the group spans 78
        // words in the file. It can't be used to find the next element: that lies at 78, as
        // checked below.
        EXPECT_EQ(e->GetFullSize(), 24 + 14 + 14);
        std::unique_ptr<CDgnElement> next(it->GetNextElement());
        ASSERT_TRUE(next);
        EXPECT_EQ(next->Level(), 7u);
        EXPECT_EQ(next->GetFilePos(), 24u + 14u + 26u + 14u);
    }
}

TEST(DgnElement, MasterUnitConversions)
{
    // Scale 1000 (1 sub-unit of 1000 UORs), origin x 10 (10000 UORs), y 0.
    CDgnFile dgn;
    // One file covers both cases: x has an origin of 10 master units and y has none, so mixing up
    // the axes or dropping the origin shows up at once.
    OpenDesign(dgn, "units.dgn", {ControlBlock(1, 1000).SetBytes(1240, kVax10000).Bytes()});
    ASSERT_EQ(dgn.GetScale(), 1000.0);
    CDgnLine2d e(dgn);
    // The value 1000 as it lies in the file, high word first, loaded without conversion. The Get
    // and Put functions for coordinates work on this raw form, not on the plain number.
    const auto raw1000 =
        static_cast<std::int32_t>(DgnLoadRaw32(std::array<std::uint8_t, 4>{0, 0, 0xE8, 0x03}.data()));
    EXPECT_EQ(e.GetYCoord(raw1000), 1.0);
    // The raw value is 1.0 master unit, and taking off the x origin of 10 leaves -9.0.
    EXPECT_EQ(e.GetXCoord(raw1000), -9.0);
    EXPECT_EQ(e.PutYLong(1.0), raw1000);
    EXPECT_EQ(e.PutXLong(-9.0), raw1000);
    // Truncation toward zero: -0.0015 master units is -1.5 UORs, stored as -1.
    EXPECT_EQ(static_cast<std::int32_t>(DgnGetLong(static_cast<std::uint32_t>(e.PutYLong(-0.0015)))), -1);
    // Range longs are sign-inverted and read back unchanged.
    const std::uint32_t rev = e.PutRevYRange(-2.5);
    // The y axis has no origin, so -2.5 becomes -2500. The stored form adds 0x80000000, which
    // makes unsigned comparison of two stored range values agree with their signed order.
    EXPECT_EQ(DgnGetRangeLong(rev), -2500);
    EXPECT_EQ(DgnGetLong(rev), static_cast<std::uint32_t>(-2500) + 0x80000000u);
    EXPECT_EQ(e.GetRevYRange(rev), -2.5);
    EXPECT_EQ(e.GetRevXRange(e.PutRevXRange(-2.5)), -2.5);
    // D-float positions: (x + origin) x scale.
    EXPECT_EQ(DgnGetDouble(e.PutXDouble(0.5)), 10500.0);
    e.SetExtents(-1.0, -2.0, 3.0, 4.0);
    double x0, y0, x1, y1;
    e.GetExtents(x0, y0, x1, y1);
    EXPECT_EQ(x0, -1.0);
    EXPECT_EQ(y0, -2.0);
    EXPECT_EQ(x1, 3.0);
    EXPECT_EQ(y1, 4.0);
    // The header keeps range values with the origin added: (-1 + 10) x 1000 = 9000.
    EXPECT_EQ(DgnGetRangeLong(e.EH()->xlow), 9000);
}

TEST(DgnElement, SavingRewritesInPlaceOnlyWhatChangedAndMovesWhatGrew)
{
    CDgnFile dgn;
    // 38 + 16 bytes make 27 words with two vertices. It sits between two lines, so it has no room
    // to grow where it is.
    RawElement ls(4, 3, 38 + 16);
    ls.SetWord(36, 2).SetLong(38, 1000).SetLong(42, 2000).SetLong(46, 3000).SetLong(50, 4000);
    // Opened for reading and writing, as the test saves into the same file.
    OpenDesign(dgn, "save.dgn", {Line(1, 0, 0, 1000, 1000).Bytes(), ls.Bytes(), Line(2, 0, 0, 5, 5).Bytes()},
               true);
    std::unique_ptr<CDgnElementIterator> it(dgn.AllocateElementIterator());
    std::unique_ptr<CDgnElement> line(it->GetNextElement());
    std::unique_ptr<CDgnElement> str(it->GetNextElement());
    ASSERT_TRUE(line && str);
    // Unchanged: nothing written, so the platform file position does not move.
    const auto posBefore = dgn.GetFilePos();
    ASSERT_TRUE(line->Save());
    EXPECT_EQ(dgn.GetFilePos(), posBefore);
    // Changed in place.
    static_cast<CDgnLine2d*>(line.get())->SetEndX(7.0);
    ASSERT_TRUE(line->Save());
    EXPECT_EQ(line->GetFilePos(), 0u);
    EXPECT_FALSE(line->WasModified());
    // Grown: the old copy is marked deleted and the element moves to the end.
    auto* s = static_cast<CDgnLineString2d*>(str.get());
    // A third vertex adds 8 bytes and brings the element to 31 words, more than its old place of
    // 27 can take.
    s->SetVertexCount(3);
    s->SetVertexX(2, 9.0);
    EXPECT_TRUE(s->WasResized());
    ASSERT_TRUE(s->Save());
    // Positions count words: 26 + 27 + 26 = 79 is where the end word stood, so the moved element
    // takes its place.
    EXPECT_EQ(s->GetFilePos(), 26u + 27u + 26u);
    // The file is closed before its bytes are read back from disk, so the checks below see
    // everything that was written.
    ASSERT_TRUE(dgn.CloseFile());

    const auto bytes = ReadBytes("save.dgn");
    // Just the end x differs from the line first written: 7.0 is stored as 7000 and the other
    // fields keep their bytes.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 52),
              Line(1, 0, 0, 7000, 1000).Bytes());
    EXPECT_EQ(bytes[53], 0x80 | 4); // the old line string is deleted
    ASSERT_TRUE(dgn.OpenFile(HandheldPath("save.dgn"), false));
    std::unique_ptr<CDgnElementIterator> again(dgn.AllocateElementIterator());
    std::vector<unsigned> types;
    std::unique_ptr<CDgnElement> last;
    // The caller owns each element. Resetting last frees the previous one and leaves the final
    // element, the moved line string, alive for the checks after the loop.
    while (CDgnElement* e = again->GetNextElement())
    {
        types.push_back(e->Type());
        last.reset(e);
    }
    // The deleted copy is passed over, and the moved one comes after the second line: saving a
    // grown element changes its place in the order.
    EXPECT_EQ(types, (std::vector<unsigned>{3, 3, 4}));
    auto* moved = static_cast<CDgnLineString2d*>(last.get());
    ASSERT_EQ(moved->GetNumVertices(), 3);
    EXPECT_EQ(moved->GetVertexX(1), 3.0);
    EXPECT_EQ(moved->GetVertexX(2), 9.0);
    // The third vertex had no y set, so the space gained by growing must hold zero.
    EXPECT_EQ(moved->GetVertexY(2), 0.0);
}

TEST(DgnElement, ControlBlockFields)
{
    CDgnFile dgn;
    CDgnFileDesign2d block(dgn);
    EXPECT_EQ(block.Level(), 8u);
    EXPECT_EQ(block.GetSize(), 768);
    EXPECT_TRUE(block.Is2dFile());
    // The grid is UORs per master unit: 10 sub-units of 1000 UORs each by default. The offset
    // below divides by it, 5000 / 10000 = 0.5.
    EXPECT_EQ(block.GetGrid(), 10000.0);
    block.SetGOXUOR(5000.0);
    EXPECT_EQ(block.GetXOffset(), 0.5);
    // A value with the top bit set must be taken as unsigned; as a signed long the grid would come
    // out negative.
    block.SetEU_MU(0x80000000u);
    block.SetEU_UOR(1);
    EXPECT_EQ(block.GetGrid(), 2147483648.0);
    const unsigned char ft[2] = {'f', 't'};
    block.SetMU_CHR(ft);
    unsigned char back[2] = {};
    block.GetMU_CHR(back);
    EXPECT_EQ(back[0], 'f');
    EXPECT_EQ(back[1], 't');
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(block.GetData())[1122], 's'); // no terminator
    // Type 9 stays in the high byte and level 8 in the low one, with the bits 0xC0 added. Those
    // two bits mark a 3D file.
    block.GetData()[0] = 0xC8 | (9 << 8);
    EXPECT_FALSE(block.Is2dFile());

    // A design range of -1000 UORs in a file of scale 1000 is -1.0.
    RawElement tcb = ControlBlock(1, 1000);
    // These design limits are plain longs, not sign-inverted like an element's range. Bytes 1224
    // and 1236 are left out, so x and y sit in groups of three longs.
    tcb.SetLong(1216, -1000).SetLong(1220, 2000).SetLong(1228, 3000).SetLong(1232, 4500);
    CDgnFile file;
    OpenDesign(file, "range.dgn", {tcb.Bytes()});
    double x0, y0, x1, y1;
    ASSERT_TRUE(file.GetExtents(x0, y0, x1, y1));
    EXPECT_EQ(x0, -1.0);
    EXPECT_EQ(y0, 2.0);
    EXPECT_EQ(x1, 3.0);
    EXPECT_EQ(y1, 4.5);
}

TEST(DgnElement, NewControlBlockSavedAndReadBackKeepsEveryDefault)
{
    {
        // The inner scope destroys the block and then the file object before the file is opened
        // again, so the second half reads what is on disk and not what is in memory.
        CDgnFile dgn;
        ASSERT_TRUE(dgn.CreateFileW(HandheldPath("defaults.dgn"), nullptr));
        CDgnFileDesign2d block(dgn);
        ASSERT_TRUE(block.Save());
    }
    CDgnFile dgn;
    ASSERT_TRUE(dgn.OpenFile(HandheldPath("defaults.dgn"), false));
    const CDgnFileDesign2d* b = dgn.GetFileDesign();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetCONTRL(), 32);
    // The doubles pass through the VAX format on the way. Its fraction is longer than the IEEE one
    // and these values are in range, so exact comparison is right.
    EXPECT_EQ(b->GetRNDUNT(), 2000.0);
    EXPECT_EQ(b->GetU_G(), 1000u);
    EXPECT_EQ(b->GetG_RG(), 10);
    double m[2][2];
    b->GetSCLMAT(m);
    EXPECT_EQ(m[0][0], 2.0);
    EXPECT_EQ(m[0][1], 0.0);
    EXPECT_EQ(m[1][0], 0.0);
    EXPECT_EQ(m[1][1], 2.0);
    EXPECT_EQ(b->GetMU_DF(), 429496u);
    EXPECT_EQ(b->GetEU_MU(), 10u);
    EXPECT_EQ(b->GetEU_UOR(), 1000u);
    unsigned char mu[2], su[2];
    b->GetMU_CHR(mu);
    b->GetSU_CHR(su);
    // The two characters have no terminator, so the strings are built from a pointer range.
    EXPECT_EQ(std::string(mu, mu + 2), "mu");
    EXPECT_EQ(std::string(su, su + 2), "su");
    EXPECT_EQ(b->GetACTANG(), 0.0);
    for (double v : {b->GetRNDANG(), b->GetXAXSCL(), b->GetYAXSCL(), b->GetZAXSCL(), b->GetRNDSCL()})
        EXPECT_EQ(v, 2.0);
    EXPECT_EQ(b->GetCHHGT(), 10000);
    EXPECT_EQ(b->GetCHWID(), 10000);
    EXPECT_EQ(b->GetNODSPA(), 5000);
    EXPECT_EQ(b->GetNODLLN(), 255);
    EXPECT_EQ(b->GetTNJUST(), 7);
    EXPECT_EQ(b->GetCAFONT(), 3);
    EXPECT_EQ(b->GetANGFMT(), 0);
    EXPECT_EQ(b->GetGRAFIC(), 7);
    EXPECT_EQ(b->GetTXJUST(), 7);
    EXPECT_EQ(b->GetAZIANG(), 0.0);
    EXPECT_EQ(b->GetADPEFA(), 136);
    EXPECT_EQ(b->GetADPFMT(), 136);
    EXPECT_EQ(b->GetACTLEV(), 1);
    EXPECT_EQ(b->GetADPREF(), 56);
    EXPECT_EQ(b->GetFBFDCN(), 16);
    EXPECT_EQ(b->Getxhigh(), 0u);
    EXPECT_EQ(b->GetGOXUOR(), 0.0);
    EXPECT_EQ(b->GetADPSFO(), 102);
    EXPECT_EQ(b->GetADPOFO(), 102);
    EXPECT_EQ(b->GetADPCFO(), 102);
    EXPECT_EQ(b->GetADPDFO(), 102);
    EXPECT_EQ(b->GetADPTUP(), 0);
}
