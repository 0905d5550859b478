// The design file: opening and walking, word positions, appending, delete marks, closing with the
// end-of-design word, creation from seeds.
#include "DgnTestUtil.h"

#include "dgn/CDgnColorTable.h"
#include "dgn/CDgnElement.h"
#include "dgn/CDgnElementIterator.h"
#include "dgn/CDgnFile.h"
#include "dgn/CDgnFileDesign2d.h"
#include "dgn/CDgnLine2d.h"
#include "dgn/DgnMessage.h"

#include <memory>

using namespace dgntest;

namespace
{
// Builds small designs byte by byte, lets CDgnFile open, walk, append to, delete from or create
// them, and checks both what the objects report and the bytes left on disk. File positions are
// counted in 16-bit words, so a 52-byte line element spans 26 positions, while offsets into raw
// elements are in bytes. Byte comparisons wait until the file is closed, by CloseFile or by the
// end of a scope. The message list is shared state, filled by a handler that a test installs for a
// while.
std::vector<std::wstring> g_messages;
// The handler receives just the text, so the message goes into a global where the test can look at
// it afterwards.
void RecordMessage(LPCTSTR message)
{
    g_messages.emplace_back(message);
}

// Counts the elements the iterator hands out.
int CountElements(CDgnFile& file)
{
    // The iterator and the elements it returns belong to the caller, hence the unique_ptr here and
    // the delete in the loop. A null element ends the walk.
    std::unique_ptr<CDgnElementIterator> it(file.AllocateElementIterator());
    int n = 0;
    while (CDgnElement* e = it->GetNextElement())
    {
        delete e;
        ++n;
    }
    return n;
}
} // namespace

TEST(DgnFile, EmptyAndEndOnlyFilesOpenWithNothingInThem)
{
    struct Case
    {
        std::vector<std::uint8_t> bytes;
        std::uint32_t size;
        double progress;
    };
    // Sizes are in whole words: no bytes give 0, the two bytes of the end word give 1, and three
    // bytes give 3 / 2 = 1 with the odd byte left out.
    const Case cases[] = {{{}, 0, 1.0}, {kEndOfDesign, 1, 1.0}, {{0xFF, 0xFF, 0x00}, 1, 1.0}};
    for (const auto& c : cases)
    {
        WriteBytes("empty.dgn", c.bytes);
        CDgnFile dgn;
        ASSERT_TRUE(dgn.OpenFile(HandheldPath("empty.dgn"), false));
        EXPECT_TRUE(dgn.m_bReady);
        EXPECT_EQ(dgn.GetFileSize(), c.size);
        EXPECT_EQ(dgn.GetEndOfDesignPos(), 0u);
        EXPECT_EQ(dgn.GetFileDesign(), nullptr);
        // With no control block to read units from, the scale falls back to 1000 and the origin to
        // 0.
        EXPECT_EQ(dgn.GetScale(), 1000.0);
        EXPECT_EQ(dgn.GetOriginX(), 0.0);
        // The value 7 is a marker: x0 still holding it afterwards shows that a refused GetExtents
        // did not write to it.
        double x0 = 7, y0 = 7, x1 = 7, y1 = 7;
        EXPECT_FALSE(dgn.GetExtents(x0, y0, x1, y1));
        EXPECT_EQ(x0, 7.0);
        std::unique_ptr<CDgnElementIterator> it(dgn.AllocateElementIterator());
        EXPECT_EQ(it->GetNextElement(), nullptr);
        // In a file of size 0, position over size would be 0 / 0; the progress expected there is
        // 1.0, a finished walk.
        if (c.size == 0)
        {
            EXPECT_EQ(it->GetFilePosPercentage(), c.progress);
        }
    }
}

TEST(DgnFile, MissingFileIsReportedAndRefused)
{
    g_messages.clear();
    DgnMessageHandler old = DgnSetMessageHandler(RecordMessage);
    CDgnFile dgn;
    EXPECT_FALSE(dgn.OpenFile(HandheldPath("no such file.dgn"), false));
    EXPECT_FALSE(dgn.IsOpen());
    // The old handler goes back before the ASSERT below, which leaves the function at once on
    // failure and would otherwise keep the recorder installed for later tests.
    DgnSetMessageHandler(old);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], L"Unable to open file");
}

TEST(DgnFile, OpenKeepsControlBlockPastDeletedElementsAndOnlyOnLevelEight)
{
    // A deleted line first, then a control block on level 9 (not kept), then the real one.
    auto wrongLevel = ControlBlock(1, 1);
    // Byte 0 of an element holds its level. If this block were taken by mistake, the scale would
    // be 1 * 1 = 1 and not 10 * 1000 = 10000.
    wrongLevel.SetByte(0, 9);
    const auto tcb = ControlBlock(10, 1000).SetBytes(1240, kVax5000); // origin 5000 UOR = 0.5
    WriteBytes("tcb.dgn", Concat({Line(1, 0, 0, 1, 1).MarkDeleted().Bytes(), wrongLevel.Bytes(), tcb.Bytes(),
                                  Line(2, 10000, 20000, 0, 0).Bytes(), kEndOfDesign}));
    CDgnFile dgn;
    ASSERT_TRUE(dgn.OpenFile(HandheldPath("tcb.dgn"), false));
    ASSERT_NE(dgn.GetFileDesign(), nullptr);
    EXPECT_EQ(dgn.GetScale(), 10000.0);
    EXPECT_EQ(dgn.GetOriginX(), 0.5);
    // The deleted line fills words 0 to 25 and the level 9 block 26 to 793, so the real block
    // starts at 794. The second line follows it, which puts the end word at 1588.
    EXPECT_EQ(dgn.GetFileDesign()->GetFilePos(), 26u + 768u);
    EXPECT_EQ(dgn.GetEndOfDesignPos(), 26u + 768u * 2 + 26u);

    std::unique_ptr<CDgnElementIterator> it(dgn.AllocateElementIterator());
    std::unique_ptr<CDgnElement> first(it->GetNextElement()); // the deleted line is passed over
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Type(), 9u);
    EXPECT_EQ(first->Level(), 9u);
    EXPECT_EQ(first->GetFilePos(), 26u);
    // The iterator now stands at the real control block; stepping over it makes the next call
    // return the line.
    it->SkipElement();
    std::unique_ptr<CDgnElement> line(it->GetNextElement());
    ASSERT_TRUE(line && line->Type() == 3);
    // 10000 / 10000 gives 1.0, less the origin 0.5. The Y origin is 0, so 20000 / 10000 stays 2.0.
    EXPECT_EQ(static_cast<CDgnLine2d*>(line.get())->GetStartX(), 1.0 - 0.5);
    EXPECT_EQ(static_cast<CDgnLine2d*>(line.get())->GetStartY(), 2.0);
    EXPECT_EQ(it->GetNextElement(), nullptr);
}

TEST(DgnFile, SecondFileWithoutControlBlockDoesNotInheritTheFirstOnesUnits)
{
    WriteBytes("units.dgn", Concat({ControlBlock(10, 1000).SetBytes(1240, kVax5000).Bytes(), kEndOfDesign}));
    WriteBytes("plain.dgn", Concat({Line(1, 1000, 2000, 0, 0).Bytes(), kEndOfDesign}));
    CDgnFile dgn;
    ASSERT_TRUE(dgn.OpenFile(HandheldPath("units.dgn"), false));
    EXPECT_EQ(dgn.GetScale(), 10000.0);
    ASSERT_TRUE(dgn.CloseFile());
    // The same object is reused on purpose: units are per design and must be reset on opening.
    // With the first file's values left over, the line's start X would be 1000 / 10000 - 0.5 =
    // -0.4 instead of 1.0.
    ASSERT_TRUE(dgn.OpenFile(HandheldPath("plain.dgn"), false));
    EXPECT_EQ(dgn.GetScale(), 1000.0);
    EXPECT_EQ(dgn.GetOriginX(), 0.0);
    EXPECT_EQ(dgn.GetFileDesign(), nullptr);
    double x0, y0, x1, y1;
    EXPECT_FALSE(dgn.GetExtents(x0, y0, x1, y1));
    std::unique_ptr<CDgnElementIterator> it(dgn.AllocateElementIterator());
    std::unique_ptr<CDgnElement> line(it->GetNextElement());
    ASSERT_TRUE(line);
    EXPECT_EQ(static_cast<CDgnLine2d*>(line.get())->GetStartX(), 1.0);
}

TEST(DgnFile, OpeningAndClosingWithoutWritesChangesNothing)
{
    // A design whose end-of-design word is followed by other bytes: they stay.
    const auto bytes = Concat({Line(1, 0, 0, 5, 5).Bytes(), kEndOfDesign, {1, 2, 3, 4}});
    for (bool readWrite : {false, true})
    {
        // Written afresh for each mode, so the read-write pass does not start from what the
        // read-only pass left.
        WriteBytes("untouched.dgn", bytes);
        {
            CDgnFile dgn;
            ASSERT_TRUE(dgn.OpenFile(HandheldPath("untouched.dgn"), readWrite));
            EXPECT_EQ(CountElements(dgn), 1);
            EXPECT_TRUE(dgn.CloseFile());
            // Closing a file that is already closed must succeed too.
            EXPECT_TRUE(dgn.CloseFile());
        }
        EXPECT_EQ(ReadBytes("untouched.dgn"), bytes);
    }
}

TEST(DgnFile, AppendedElementsReplaceTheEndWordAndTheFileIsCutAfterTheNewOne)
{
    const auto first = Line(1, 0, 0, 5, 5);
    WriteBytes("append.dgn", Concat({first.Bytes(), kEndOfDesign, {9, 9, 9, 9, 9, 9}}));
    {
        CDgnFile dgn;
        ASSERT_TRUE(dgn.OpenFile(HandheldPath("append.dgn"), true));
        // Declared after dgn, the two lines are destroyed before the file they were built on.
        CDgnLine2d a(dgn), b(dgn);
        a.SetEndX(1.0);
        b.SetEndX(2.0);
        // Save on an element that is not yet in the file appends it, just as Add does.
        ASSERT_TRUE(a.Save());
        ASSERT_TRUE(b.Add());
        // The first line fills words 0 to 25, so the first new element takes the place of the end
        // word at 26, and the second one starts 26 words later. The stray nines at bytes 54 to 59
        // are overwritten by the first.
        EXPECT_EQ(a.GetFilePos(), 26u);
        EXPECT_EQ(b.GetFilePos(), 52u);
    }
    // Coordinates are stored as value times scale: with the default 1000, an end X of 1.0 becomes
    // 1000.
    const auto a = Line(0, 0, 0, 1000, 0).Bytes();
    const auto b = Line(0, 0, 0, 2000, 0).Bytes();
    EXPECT_EQ(ReadBytes("append.dgn"), Concat({first.Bytes(), a, b, kEndOfDesign}));
}

TEST(DgnFile, AppendingAfterAnOddTrailingByteStaysOnWordBoundaries)
{
    // No end-of-design word, one stray byte: the walk stops at the stray byte, and the element
    // appended there must start on the word boundary, not one byte after it.
    WriteBytes("odd.dgn", Concat({Line(1, 0, 0, 5, 5).Bytes(), {0x00}}));
    {
        CDgnFile dgn;
        ASSERT_TRUE(dgn.OpenFile(HandheldPath("odd.dgn"), true));
        // 53 bytes hold 26 whole words, so the append position is word 26, which is byte 52, where
        // the stray byte lies.
        EXPECT_EQ(dgn.GetFileSize(), 26u);
        EXPECT_EQ(dgn.GetEndOfDesignPos(), 26u);
        CDgnLine2d line(dgn);
        line.SetEndY(3.0);
        ASSERT_TRUE(line.Save());
    }
    EXPECT_EQ(ReadBytes("odd.dgn"),
              Concat({Line(1, 0, 0, 5, 5).Bytes(), Line(0, 0, 0, 0, 3000).Bytes(), kEndOfDesign}));
}

TEST(DgnFile, DeletedComplexHeaderSpansItsComponents)
{
    // A chain header (type 12, 24 words) whose complex length 40 announces 40 + 19 - 24 = 35
    // words of components: a line (26 words) and a 9-word tail of another element.
    RawElement chain(12, 3, 48);
    // The offsets are in bytes: the complex length at 36 and the number of components at 38.
    chain.SetWord(36, 40).SetWord(38, 2);
    RawElement tail(4, 3, 18); // a short element filling the rest
    tail.SetWordsToFollow(7).MarkComponent();
    WriteBytes("chain.dgn", Concat({chain.Bytes(), Line(3, 0, 0, 1, 1).MarkComponent().Bytes(), tail.Bytes(),
                                    Line(4, 7000, 8000, 0, 0).Bytes(), kEndOfDesign}));
    CDgnFile dgn;
    ASSERT_TRUE(dgn.OpenFile(HandheldPath("chain.dgn"), true));
    // The argument is the element's word position, here the start of the file.
    ASSERT_TRUE(dgn.DeleteElement(0));
    ASSERT_TRUE(dgn.CloseFile());
    const auto bytes = ReadBytes("chain.dgn");
    EXPECT_EQ(bytes[1], 0x80 | 12);
    // Words to follow leave out the first two words of an element, so 57 makes the deleted header
    // cover 57 + 2 = 59 words, the header and its 35 words of components. A walk that steps over
    // it then cannot land on a component.
    EXPECT_EQ(bytes[2] | (bytes[3] << 8), 57); // 40 + 17
    ASSERT_TRUE(dgn.OpenFile(HandheldPath("chain.dgn"), false));
    std::unique_ptr<CDgnElementIterator> it(dgn.AllocateElementIterator());
    std::unique_ptr<CDgnElement> next(it->GetNextElement());
    ASSERT_TRUE(next);
    // The chain and its components are on level 3, so level 4 identifies the line behind them.
    EXPECT_EQ(next->Level(), 4u);
    EXPECT_EQ(next->GetFilePos(), 24u + 26u + 9u);
}

TEST(DgnFile, CreateWithoutSeedLeavesOnlyTheEndWord)
{
    // The file exists beforehand with other content, so the test also shows that creation discards
    // it.
    WriteBytes("fresh.dgn", {1, 2, 3, 4, 5, 6});
    CDgnFile dgn;
    ASSERT_TRUE(dgn.CreateFileW(HandheldPath("fresh.dgn"), nullptr));
    EXPECT_TRUE(dgn.IsOpen());
    EXPECT_EQ(CountElements(dgn), 0);
    ASSERT_TRUE(dgn.CloseFile());
    EXPECT_EQ(ReadBytes("fresh.dgn"), kEndOfDesign);
}

TEST(DgnFile, CreateFromSeedCopiesItsLeadingControlElements)
{
    RawElement type8(8, 0, 40), type10(10, 0, 60);
    // The second type 8 element stands behind the line and must not be copied: copying stops at
    // the first other element and does not pick out types from the whole seed.
    WriteBytes("myseed.dgn",
               Concat({ControlBlock(1, 1000).SetBytes(1240, kVax1500).Bytes(), type8.Bytes(), type10.Bytes(),
                       Line(5, 0, 0, 1, 1).Bytes(), type8.Bytes(), kEndOfDesign}));
    CDgnFile dgn;
    ASSERT_TRUE(dgn.CreateFileW(HandheldPath("fromseed.dgn"), "\\myseed.dgn"));
    ASSERT_NE(dgn.GetFileDesign(), nullptr);
    EXPECT_EQ(dgn.GetScale(), 1000.0);
    // The origin of 1500 units is divided by the seed's scale of 1 * 1000.
    EXPECT_EQ(dgn.GetOriginX(), 1.5);
    ASSERT_TRUE(dgn.CloseFile());
    // The control block, the type 8 and type 10 elements; the line ends the copy.
    const auto seed = ReadBytes("myseed.dgn");
    // These are byte counts; with the two bytes of the end word the new file is 1638 bytes long.
    const std::size_t copied = 1536 + 40 + 60;
    auto expected = std::vector<std::uint8_t>(seed.begin(), seed.begin() + copied);
    expected.insert(expected.end(), kEndOfDesign.begin(), kEndOfDesign.end());
    EXPECT_EQ(ReadBytes("fromseed.dgn"), expected);
}

TEST(DgnFile, BuiltInSeedHoldsADefaultTwoDimensionalControlBlock)
{
    CDgnFile dgn;
    ASSERT_TRUE(dgn.CreateFileW(HandheldPath("builtin.dgn"), DGN_BUILTIN_SEED));
    EXPECT_EQ(dgn.GetScale(), 10000.0);
    ASSERT_TRUE(dgn.CloseFile());
    const auto bytes = ReadBytes("builtin.dgn");
    ASSERT_EQ(bytes.size(), 1536u + 2);
    // Header: level 8, not complex (2D); type 9; 766 words to follow.
    EXPECT_EQ(bytes[0], 0x08);
    EXPECT_EQ(bytes[1], 0x09);
    // 766 words plus the two they leave out are 768 words, the 1536 bytes of the block.
    EXPECT_EQ(bytes[2] | (bytes[3] << 8), 766);
    // Sub-units per master unit 10 and UORs per sub-unit 1000, middle-endian.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 1112, bytes.begin() + 1120),
              (std::vector<std::uint8_t>{0, 0, 10, 0, 0, 0, 0xE8, 0x03}));
    EXPECT_EQ(bytes[1120], 'm');
    EXPECT_EQ(bytes[1123], 'u');
    EXPECT_EQ(bytes[1534], 136);
    EXPECT_EQ(bytes[1536], 0xFF);
    EXPECT_EQ(bytes[1537], 0xFF);
}

TEST(DgnFile, OpenKeepsTheLastColourTableOnLevelOne)
{
    // 1062 bytes are 531 words per table. The level 2 table comes last in the file, so taking
    // simply the last table would give the wrong colours.
    RawElement table(5, 1, 1062), other(5, 2, 1062), later(5, 1, 1062);
    table.SetBytes(38 + 4 * 7, {10, 20, 30, 0});
    other.SetBytes(38 + 4 * 7, {1, 1, 1, 0});
    later.SetBytes(38 + 4 * 7, {40, 50, 60, 0});
    WriteBytes("colours.dgn", Concat({table.Bytes(), Line(1, 0, 0, 1, 1).Bytes(), later.Bytes(),
                                      other.Bytes(), kEndOfDesign}));
    CDgnFile dgn;
    ASSERT_TRUE(dgn.OpenFile(HandheldPath("colours.dgn"), false));
    ASSERT_NE(dgn.GetColorTable(), nullptr);
    // Red is in the lowest byte, then green, then blue.
    EXPECT_EQ(dgn.GetColorTable()->GetRGB(7), 40u + 50u * 256 + 60u * 65536);
    EXPECT_EQ(dgn.GetColorTable()->GetFilePos(), 531u + 26u);
    EXPECT_EQ(dgn.GetEndOfDesignPos(), 531u * 3 + 26u);
}

TEST(DgnFile, IteratorPeeksSkipsAndJumps)
{
    WriteBytes("walk.dgn", Concat({Line(1, 0, 0, 1, 1).Bytes(), Line(2, 0, 0, 1, 1).MarkDeleted().Bytes(),
                                   Line(3, 0, 0, 1, 1).Bytes(), Line(4, 0, 0, 1, 1).Bytes(), kEndOfDesign}));
    CDgnFile dgn;
    ASSERT_TRUE(dgn.OpenFile(HandheldPath("walk.dgn"), false));
    // Four lines of 26 words and the end word: 4 * 26 + 1 = 105.
    EXPECT_EQ(dgn.GetFileSize(), 105u);
    std::unique_ptr<CDgnElementIterator> it(dgn.AllocateElementIterator());
    Elm_hdr header;
    ASSERT_TRUE(it->PeekAtNextElement(header));
    EXPECT_EQ(header.level, 1);
    // A peek at an element that is not deleted leaves the position where it was.
    EXPECT_EQ(it->GetCurrentPos(), 0u);
    ASSERT_TRUE(it->SkipElement());
    // The peek passes over the deleted line and stays on the next one.
    ASSERT_TRUE(it->PeekAtNextElement(header));
    EXPECT_EQ(header.level, 3);
    EXPECT_EQ(it->GetCurrentPos(), 52u);
    std::unique_ptr<CDgnElement> e(it->GetNextElement());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Level(), 3u);
    EXPECT_EQ(it->GetCurrentPos(), 78u);
    EXPECT_DOUBLE_EQ(it->GetFilePosPercentage(), 78.0 / 105.0);
    e.reset(it->GetElemAtPos(0));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Level(), 1u);
    // Reading at a position also moves the walk there: it goes on behind the element just read, at
    // word 26 and not at 78.
    EXPECT_EQ(it->GetCurrentPos(), 26u);
    e.reset(it->GetElemAtPos(78));
    EXPECT_EQ(e->Level(), 4u);
    // The line at 78 ends at 104, where the end word stands, so both reading and skipping report
    // that nothing is left.
    EXPECT_EQ(it->GetNextElement(), nullptr);
    EXPECT_FALSE(it->SkipElement());
}
