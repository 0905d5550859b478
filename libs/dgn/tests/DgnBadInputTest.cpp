// Damaged and hostile designs: cut short, lying lengths and counts, endless nesting. Every case
// must end with the documented refusal or a clean end of the walk, never a crash or a hang.
#include "DgnTestUtil.h"

#include "dgn/CDgnBSplineCurve.h"
#include "dgn/CDgnBSplineKnot.h"
#include "dgn/CDgnBSplinePole.h"
#include "dgn/CDgnCell2d.h"
#include "dgn/CDgnElementIterator.h"
#include "dgn/CDgnFile.h"
#include "dgn/CDgnLine2d.h"
#include "dgn/CDgnLineString2d.h"
#include "dgn/CDgnLinkage.h"
#include "dgn/CDgnMSNames.h"
#include "dgn/CDgnText2d.h"

#include <functional>
#include <memory>

using namespace dgntest;

namespace
{
// Opens the bytes as a design and hands every element read to the visitor; answers how many.
int ReadAll(const std::vector<std::uint8_t>& bytes, const std::function<void(CDgnElement*)>& visit = {})
{
    WriteBytes("bad.dgn", bytes);
    CDgnFile dgn;
    if (!dgn.OpenFile(HandheldPath("bad.dgn"), false))
        return -1;
    std::unique_ptr<CDgnElementIterator> it(dgn.AllocateElementIterator());
    int n = 0;
    while (std::unique_ptr<CDgnElement> e{it->GetNextElement()})
    {
        if (visit)
            visit(e.get());
        ++n;
    }
    return n;
}

int CountAll(const CDgnElement* e)
{
    int n = 1;
    for (unsigned i = 0; i < e->GetNumSubElems(); ++i)
        n += CountAll(e->GetSubElem(i));
    return n;
}

int Depth(const CDgnElement* e)
{
    int deepest = 0;
    for (unsigned i = 0; i < e->GetNumSubElems(); ++i)
        deepest = std::max(deepest, Depth(e->GetSubElem(i)));
    return deepest + 1;
}

RawElement LineString(unsigned level, short storedCount, unsigned realVertices)
{
    RawElement ls(4, level, 38 + 8 * realVertices);
    ls.SetWord(36, static_cast<std::uint16_t>(storedCount));
    for (unsigned i = 0; i < realVertices; ++i)
        ls.SetLong(38 + 8 * i, 1000 * static_cast<std::int32_t>(i + 1)).SetLong(42 + 8 * i, 500);
    return ls;
}
} // namespace

TEST(DgnBadInput, DesignsCutShortAnywhereEndTheWalkCleanly)
{
    RawElement chain(12, 2, 48);
    chain.SetWord(36, 24 + 26 - 19 + 27).SetWord(38, 2);
    RawElement text(17, 4, 66);
    text.SetByte(58, 5).SetBytes(60, {'h', 'e', 'l', 'l', 'o'});
    const auto full = Concat({ControlBlock(10, 1000).Bytes(), Line(1, 0, 0, 1000, 1000).Bytes(),
                              chain.Bytes(), Line(2, 5, 5, 6, 6).MarkComponent().Bytes(),
                              LineString(2, 3, 3).MarkComponent().Bytes(), text.Bytes(), kEndOfDesign});
    ASSERT_EQ(ReadAll(full), 4);
    for (std::size_t cut = 0; cut < full.size(); ++cut)
    {
        const std::vector<std::uint8_t> part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        const int n = ReadAll(part,
                              [](CDgnElement* e)
                              {
                                  if (e->Type() == 4)
                                  {
                                      auto* ls = static_cast<CDgnLineString2d*>(e);
                                      for (short i = 0; i < ls->GetNumVertices(); ++i)
                                          ls->GetVertexX(i);
                                  }
                                  if (e->Type() == 17)
                                      static_cast<CDgnText2d*>(e)->GetText();
                              });
        ASSERT_GE(n, 0) << cut;
        ASSERT_LE(n, 4) << cut;
    }
}

TEST(DgnBadInput, ElementsThatDoNotFitAreSkipped)
{
    // Words to follow of 800 (longer than 768 words): passed over, the line after it is read.
    // Words to follow of 5 (shorter than a header): the walk ends there.
    RawElement huge(3, 3, 1604);
    huge.SetWordsToFollow(800);
    RawElement tiny(3, 3, 14);
    tiny.SetWordsToFollow(5);
    std::vector<unsigned> levels;
    const int n = ReadAll(Concat({Line(1, 0, 0, 1, 1).Bytes(), huge.Bytes(), Line(2, 0, 0, 1, 1).Bytes(),
                                  tiny.Bytes(), Line(4, 0, 0, 1, 1).Bytes(), kEndOfDesign}),
                          [&](CDgnElement* e) { levels.push_back(e->Level()); });
    EXPECT_EQ(n, 2);
    EXPECT_EQ(levels, (std::vector<unsigned>{1, 2}));

    // Words to follow running past the end of the file: the walk ends there, and an element
    // appended afterwards lands at the end of the file, not where the lie pointed.
    RawElement liar(3, 5, 52);
    liar.SetWordsToFollow(700);
    EXPECT_EQ(ReadAll(Concat({Line(1, 0, 0, 1, 1).Bytes(), liar.Bytes()})), 1);
    RawElement far(12, 5, 48);
    far.SetWord(36, 60000);
    for (const auto& bad : {liar.MarkDeleted().Bytes(), far.Bytes()})
    {
        WriteBytes("lie.dgn", Concat({Line(1, 0, 0, 1, 1).Bytes(), bad}));
        {
            CDgnFile dgn;
            ASSERT_TRUE(dgn.OpenFile(HandheldPath("lie.dgn"), true));
            EXPECT_LE(dgn.GetEndOfDesignPos(), dgn.GetFileSize());
            CDgnLine2d line(dgn);
            ASSERT_TRUE(line.Save());
            EXPECT_LE(line.GetFilePos(), 26u + bad.size() / 2);
        }
        EXPECT_LE(ReadBytes("lie.dgn").size(), 52 + bad.size() + 52 + 2);
    }

    // An oversized element cannot be created from the file directly either.
    WriteBytes("huge.dgn", Concat({huge.Bytes(), kEndOfDesign}));
    CDgnFile dgn;
    ASSERT_TRUE(dgn.OpenFile(HandheldPath("huge.dgn"), false));
    EXPECT_EQ(CDgnElement::CreateFromFile(dgn, 0, true), nullptr);
}

TEST(DgnBadInput, ComplexLengthsThatWrapDoNotRestartTheWalk)
{
    // A B-spline curve header whose 32-bit complex length would wrap the position to where it
    // started, and a deleted element whose length runs past every position.
    RawElement curve(27, 1, 48);
    curve.SetLong(36, -20);
    EXPECT_EQ(ReadAll(Concat({Line(1, 0, 0, 1, 1).Bytes(), curve.Bytes(), kEndOfDesign})), 2);
    RawElement gone(3, 1, 52);
    gone.MarkDeleted().SetWordsToFollow(0xFFFF);
    EXPECT_EQ(ReadAll(Concat({gone.Bytes(), Line(2, 0, 0, 1, 1).Bytes(), kEndOfDesign})), 0);
}

TEST(DgnBadInput, DeepNestingIsBounded)
{
    // 300 cell headers, each announcing every word after it as its components.
    const int count = 300;
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < count; ++i)
    {
        RawElement cell(2, 1, 92);
        cell.SetWord(36, static_cast<std::uint16_t>((count - i) * 46 + 26 - 19));
        if (i > 0)
            cell.MarkComponent();
        bytes.insert(bytes.end(), cell.Bytes().begin(), cell.Bytes().end());
    }
    const auto line = Line(9, 0, 0, 1, 1).MarkComponent().Bytes();
    bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.insert(bytes.end(), kEndOfDesign.begin(), kEndOfDesign.end());
    // Below the deepest level the rest are read as components of the last header that may still
    // hold some: nothing is lost and nothing nests further.
    int deepest = 0, objects = 0;
    ReadAll(bytes,
            [&](CDgnElement* e)
            {
                deepest = std::max(deepest, Depth(e));
                objects += CountAll(e);
            });
    EXPECT_EQ(deepest, CDgnElement::kMaxNesting + 1);
    EXPECT_EQ(objects, count + 1);
}

TEST(DgnBadInput, FullSizesBeyondSixteenBitsStillMoveTheIteratorOn)
{
    // A cell whose components add up to exactly 65536 words with the header: its 16-bit full size
    // is 0. The iterator must still go on to the line after it.
    const std::uint32_t total = 65536;
    RawElement cell(2, 1, 92);
    cell.SetWord(36, static_cast<std::uint16_t>(total - 19 > 65535 ? 65535 : total - 19));
    std::vector<std::uint8_t> bytes = cell.Bytes();
    std::uint32_t words = 46;
    while (words < total)
    {
        const std::uint32_t size = std::min<std::uint32_t>(768, total - words);
        RawElement part(4, 1, 2 * size);
        part.MarkComponent();
        bytes.insert(bytes.end(), part.Bytes().begin(), part.Bytes().end());
        words += size;
    }
    const auto line = Line(9, 0, 0, 1, 1).Bytes();
    bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.insert(bytes.end(), kEndOfDesign.begin(), kEndOfDesign.end());
    std::vector<unsigned> levels;
    ReadAll(bytes,
            [&](CDgnElement* e)
            {
                levels.push_back(e->Level());
                if (e->Type() == 2)
                {
                    EXPECT_EQ(e->GetFullSize(), 0);
                }
            });
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.back(), 9u);
}

TEST(DgnBadInput, VertexCountsAreCheckedAgainstTheElementsWords)
{
    struct Case
    {
        short stored;
        unsigned real;
        short answered;
    };
    const Case cases[] = {{5000, 2, 2}, {-3, 2, 0}, {2, 2, 2}, {1, 3, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        ReadAll(Concat({LineString(1, c.stored, c.real).Bytes(), kEndOfDesign}),
                [&](CDgnElement* e)
                {
                    auto* ls = static_cast<CDgnLineString2d*>(e);
                    EXPECT_EQ(ls->GetNumVertices(), c.answered);
                    EXPECT_EQ(ls->GetVertexX(static_cast<short>(c.real)), 0.0);
                    EXPECT_EQ(ls->GetVertexX(-1), 0.0);
                    if (c.answered > 0)
                    {
                        EXPECT_EQ(ls->GetVertexX(0), 1.0);
                    }
                    // A count that does not match the words cannot be used to resize the vertex list.
                    if (c.stored > static_cast<short>(c.real) || c.stored < 0)
                    {
                        const auto size = ls->GetSize();
                        ls->SetVertexCount(1);
                        EXPECT_EQ(ls->GetSize(), size);
                    }
                });
    }
    // A curve needs four extra points: fewer stored give no vertices.
    RawElement curve(11, 1, 38 + 24);
    curve.SetWord(36, 3);
    ReadAll(Concat({curve.Bytes(), kEndOfDesign}),
            [](CDgnElement* e) { EXPECT_EQ(static_cast<CDgnLineString2d*>(e)->GetNumVertices(), 0); });
}

// The knot vector a curve stores: the interior knots of an open quadratic curve over five poles
// (two of them, fractions of 0x7FFFFFFF) with the three end knots at each end implied; anything
// that cannot be that gives no stored vector, and the caller draws its own.
TEST(DgnBadInput, StoredKnotsMakeTheVectorOnlyWhenTheyFitTheCurve)
{
    const long M = 0x7FFFFFFF;
    struct Case
    {
        const char* what;
        std::uint8_t flags;               // byte 40: order - 2, display and closed bits
        std::uint16_t announced;          // the header's knot count
        std::vector<std::int32_t> stored; // the knot component's values (none: no component)
        std::vector<long> vector;
    } cases[] = {
        {"interior knots", 0x11, 2, {M / 4, M / 2}, {0, 0, 0, M / 4, M / 2, M, M, M}},
        {"equal knots", 0x11, 2, {M / 2, M / 2}, {0, 0, 0, M / 2, M / 2, M, M, M}},
        {"none announced", 0x11, 0, {M / 4, M / 2}, {}},
        {"no knot component", 0x11, 2, {}, {}},
        {"another count", 0x11, 3, {1, 2, 3}, {}},
        {"out of order", 0x11, 2, {M / 2, M / 4}, {}},
        {"below the range", 0x11, 2, {-5, M / 2}, {}},
        {"closed curve", 0x91, 2, {M / 4, M / 2}, {}},
    };
    for (const Case& c : cases)
    {
        RawElement poles(21, 1, 38 + 5 * 8);
        poles.SetWord(36, 5).MarkComponent();
        for (int i = 0; i < 5; ++i)
            poles.SetLong(38 + 8 * i, 1000 * i).SetLong(42 + 8 * i, 1000 * (i % 2));
        RawElement knots(26, 1, static_cast<unsigned>(36 + 4 * c.stored.size()));
        for (size_t i = 0; i < c.stored.size(); ++i)
            knots.SetLong(static_cast<unsigned>(36 + 4 * i), c.stored[i]);
        knots.MarkComponent();
        const size_t knotBytes = c.stored.empty() ? 0 : knots.Bytes().size();
        RawElement header(27, 1, 48);
        header.SetLong(36, static_cast<std::int32_t>((48 + poles.Bytes().size() + knotBytes) / 2 - 20))
            .SetByte(40, c.flags)
            .SetWord(44, 5)
            .SetWord(46, c.announced);
        const auto bytes = c.stored.empty()
                               ? Concat({header.Bytes(), poles.Bytes(), kEndOfDesign})
                               : Concat({header.Bytes(), poles.Bytes(), knots.Bytes(), kEndOfDesign});
        int curves = 0;
        ReadAll(bytes,
                [&](CDgnElement* e)
                {
                    ASSERT_EQ(e->Type(), 27u) << c.what;
                    ++curves;
                    EXPECT_EQ(static_cast<CDgnBSplineCurve*>(e)->GetStoredKnotVector(3), c.vector) << c.what;
                });
        EXPECT_EQ(curves, 1) << c.what;
    }
}

TEST(DgnBadInput, PoleAndKnotCountsAreCheckedAgainstTheComponents)
{
    // Curve header announcing 50 poles and 40 knots; the pole element holds 3 points, the knot
    // element 4 values.
    RawElement poles(21, 1, 38 + 24);
    poles.SetWord(36, 3).MarkComponent();
    RawElement knots(26, 1, 36 + 16);
    knots.SetLong(36, 0).SetLong(40, 1).SetLong(44, 2).SetLong(48, 3).MarkComponent();
    RawElement header(27, 1, 48);
    header.SetLong(36, 24 + 31 + 26 - 20).SetByte(40, 0x11).SetWord(44, 50).SetWord(46, 40);
    ReadAll(Concat({header.Bytes(), poles.Bytes(), knots.Bytes(), kEndOfDesign}),
            [](CDgnElement* e)
            {
                ASSERT_EQ(e->Type(), 27u);
                auto* curve = static_cast<CDgnBSplineCurve*>(e);
                ASSERT_EQ(curve->GetNumSubElems(), 2u);
                EXPECT_EQ(curve->GetOrder(), 3);
                EXPECT_EQ(curve->GetNum_poles(), 3);
                EXPECT_EQ(curve->GetNum_knots(), 4);
                auto* k = static_cast<CDgnBSplineKnot*>(curve->GetSubElem(1));
                EXPECT_EQ(k->GetKnot(3), 3);
                EXPECT_EQ(k->GetKnot(4), 0);
                EXPECT_EQ(k->GetKnot(1000), 0);
                auto* p = static_cast<CDgnBSplinePole*>(curve->GetSubElem(0));
                EXPECT_EQ(p->GetVertexY(3), 0.0);
            });
    // Without components the counts are only kept from going negative.
    header.SetLong(36, 28).SetWord(44, static_cast<std::uint16_t>(-7));
    ReadAll(Concat({header.Bytes(), kEndOfDesign}),
            [](CDgnElement* e) { EXPECT_EQ(static_cast<CDgnBSplineCurve*>(e)->GetNum_poles(), 0); });
}

TEST(DgnBadInput, CountsAndOffsetsInsideElementsStayInsideThem)
{
    // A text claiming 255 characters in 4 bytes, a level-name table claiming 1000 names, and a
    // line string whose attribute index points anywhere with attribute data flagged.
    RawElement text(17, 1, 64);
    text.SetByte(58, 255).SetBytes(60, {'a', 'b', 'c', 'd'});
    RawElement names(66, 6, 42 + 104 + 20);
    names.SetWord(40, 1000);
    RawElement ls = LineString(1, 1, 1);
    ls.SetWord(32, 0x0800).SetWord(30, 0xFFF0);
    RawElement ls2 = LineString(1, 1, 1);
    ls2.SetWord(32, 0x0800).SetWord(30, 10); // linkage at word 26: the last word of the element
    int seen = 0;
    ReadAll(Concat({text.Bytes(), names.Bytes(), ls.Bytes(), ls2.Bytes(), kEndOfDesign}),
            [&](CDgnElement* e)
            {
                ++seen;
                if (e->Type() == 17)
                    EXPECT_EQ(CString(static_cast<CDgnText2d*>(e)->GetText()), CString("abcd"));
                else if (e->Type() == 66)
                {
                    auto* n = static_cast<CDgnMSNames*>(e);
                    EXPECT_NE(n->GetLevelName(0), nullptr);
                    EXPECT_EQ(n->GetLevelName(1), nullptr);
                    EXPECT_EQ(n->GetLevelName(999), nullptr);
                }
                else if (e->Type() == 4)
                {
                    auto* d = static_cast<CDgnLineString2d*>(e);
                    std::unique_ptr<CDgnLinkage> l(d->GetFirstLinkage());
                    int walked = 0;
                    while (l && walked < 1000)
                    {
                        l.reset(l->GetNextLinkage());
                        ++walked;
                    }
                    EXPECT_LT(walked, 1000);
                    d->SetVertexCount(3); // the resize must refuse a region the element does not hold
                    std::unique_ptr<CDgnDatabaseLinkage> db(d->GetFirstDatabaseLinkage());
                }
            });
    EXPECT_EQ(seen, 4);
}

// Where a walk ends tells a whole design from one cut short or damaged: the end-of-design mark,
// the end of the file without it, or an element that cannot be read (here one shorter than its own
// header), which the walk can pass over by the length its header gives.
TEST(DgnBadInput, TheWalkTellsWhyItEnded)
{
    const auto a = Line(1, 0, 0, 10, 10).Bytes(), b = Line(1, 20, 20, 30, 30).Bytes();
    const auto damaged = RawElement(3, 1, 24).Bytes();
    const struct
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::vector<CDgnElementIterator::End> ends; // each time the walk stops, with a pass over after
        int elements;
    } cases[] = {
        {"whole", Concat({a, b, kEndOfDesign}), {CDgnElementIterator::End::Design}, 2},
        {"cut short", Concat({a, b}), {CDgnElementIterator::End::FileEnd}, 2},
        {"cut inside an element",
         Concat({a, std::vector<std::uint8_t>(b.begin(), b.begin() + 20)}),
         {CDgnElementIterator::End::FileEnd},
         1},
        {"damaged element",
         Concat({a, damaged, b, kEndOfDesign}),
         {CDgnElementIterator::End::Damaged, CDgnElementIterator::End::Design},
         2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteBytes("ends.dgn", c.bytes);
        CDgnFile dgn;
        ASSERT_TRUE(dgn.OpenFile(HandheldPath("ends.dgn"), false));
        std::unique_ptr<CDgnElementIterator> it(dgn.AllocateElementIterator());
        int read = 0;
        for (const CDgnElementIterator::End expected : c.ends)
        {
            while (std::unique_ptr<CDgnElement> e{it->GetNextElement()})
                ++read;
            EXPECT_EQ(it->HowItEnded(), expected);
            if (expected == CDgnElementIterator::End::Damaged)
                ASSERT_TRUE(it->SkipElement());
        }
        EXPECT_EQ(read, c.elements);
    }
}
