// Attribute linkages: classification, walking, adding and removing, and regions resized in front
// of them.
#include "DgnTestUtil.h"

#include "dgn/CDgnComplexString2d.h"
#include "dgn/CDgnDisplayElement.h"
#include "dgn/CDgnFile.h"
#include "dgn/CDgnLineString2d.h"
#include "dgn/CDgnLinkage.h"
#include "dgn/CDgnText2d.h"

#include <memory>
#include <type_traits>

using namespace dgntest;

// Linkage objects are handed out as CDgnLinkage pointers and deleted through them (the
// unique_ptrs below): without a virtual destructor that would be undefined behaviour.
static_assert(std::has_virtual_destructor_v<CDgnLinkage>);

namespace
{
// The element's words as bytes.
unsigned char* ByteView(CDgnElement& e)
{
    return reinterpret_cast<unsigned char*>(e.GetData());
}

// Appends a raw linkage of the given words to the element.
void AddRaw(CDgnDisplayElement& e, std::vector<unsigned short> words)
{
    e.AddLinkage(words.data(), static_cast<unsigned>(words.size()));
}
} // namespace

TEST(DgnLinkage, DatabaseLinkageAddedAndWalked)
{
    CDgnFile dgn;
    CDgnDisplayElement e(dgn, 3, 80);
    EXPECT_EQ(e.GetSize(), 40);
    EXPECT_EQ(e.EH()->words, 38);
    EXPECT_EQ(e.DH()->attindx, 24);
    EXPECT_FALSE(e.HasAttributeData());
    EXPECT_EQ(e.GetFirstLinkage(), nullptr);

    CDgnDatabaseLinkage::AddLinkageToElem(&e, 0x1971, 0, 5, 1234);
    EXPECT_EQ(e.GetSize(), 48);
    EXPECT_TRUE(e.HasAttributeData());
    EXPECT_TRUE(e.WasResized());
    EXPECT_TRUE(e.WasModified());
    // Stored as: 7 words to follow, user-data flag, the three IDs and the key little-endian.
    const unsigned char* l = ByteView(e) + 80;
    EXPECT_EQ(std::vector<unsigned char>(l, l + 12),
              (std::vector<unsigned char>{7, 0x10, 0x71, 0x19, 0, 0, 5, 0, 0xD2, 0x04, 0, 0}));
    std::unique_ptr<CDgnLinkage> first(e.GetFirstLinkage());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->IsDatabaseLinkage());
    EXPECT_TRUE(first->IsUserLinkage());
    EXPECT_FALSE(first->IsDMRSLinkage());
    EXPECT_EQ(first->GetOffset(), 40);
    EXPECT_EQ(first->GetLinkageSize(), 8);
    auto* db = static_cast<CDgnDatabaseLinkage*>(first.get());
    EXPECT_EQ(db->GetPrimaryID(), 0x1971);
    EXPECT_EQ(db->GetEntityNumber(), 5);
    EXPECT_EQ(db->GetMSLinkKey(), 1234u);
    EXPECT_EQ(first->GetNextLinkage(), nullptr);

    db->SetMSLinkKey(0x00012345);
    db->SetEntityNumber(9);
    EXPECT_EQ(db->GetMSLinkKey(), 0x00012345u);
    EXPECT_EQ(l[8], 0x45);
    EXPECT_EQ(l[10], 0x01);
    EXPECT_EQ(db->GetEntityNumber(), 9);
}

TEST(DgnLinkage, ClassificationByFlagsAndId)
{
    CDgnFile dgn;
    CDgnDisplayElement e(dgn, 4, 40);
    AddRaw(e, {0x1001, 0x0020});                                // user linkage, ID 0x20, 2 words
    AddRaw(e, {0x3003, 0x1971, 0, 0});                          // flags 0x30: DMRS whatever its ID, 4 words
    AddRaw(e, {0x0003, 0, 0, 0});                               // no user-data flag: DMRS
    CDgnDatabaseLinkage::AddLinkageToElem(&e, 0x0042, 1, 2, 3); // not a database ID: user linkage
    CDgnDatabaseLinkage::AddLinkageToElem(&e, 0x6091, 1, 2, 3);
    struct Expect
    {
        bool user, database, dmrs;
        unsigned short size;
    };
    const Expect expected[] = {
        {true, false, false, 2}, {false, false, true, 4}, {false, false, true, 4},
        {true, false, false, 8}, {true, true, false, 8},
    };
    std::unique_ptr<CDgnLinkage> l(e.GetFirstLinkage());
    for (const auto& x : expected)
    {
        ASSERT_TRUE(l);
        EXPECT_EQ(l->IsUserLinkage(), x.user);
        EXPECT_EQ(l->IsDatabaseLinkage(), x.database);
        EXPECT_EQ(l->IsDMRSLinkage(), x.dmrs);
        EXPECT_EQ(l->GetLinkageSize(), x.size);
        l.reset(l->GetNextLinkage());
    }
    EXPECT_FALSE(l);

    std::unique_ptr<CDgnLinkage> user(e.GetFirstLinkage());
    EXPECT_EQ(static_cast<CDgnUserLinkage*>(user.get())->GetID(), 0x20);
    std::unique_ptr<CDgnDatabaseLinkage> db(e.GetFirstDatabaseLinkage());
    ASSERT_TRUE(db);
    EXPECT_EQ(db->GetPrimaryID(), 0x6091);
    EXPECT_EQ(db->GetNextDatabaseLinkage(), nullptr);
}

TEST(DgnLinkage, RemovingAndRefusingLinkages)
{
    CDgnFile dgn;
    CDgnDisplayElement e(dgn, 4, 40);
    CDgnDatabaseLinkage::AddLinkageToElem(&e, 0x1971, 1, 1, 11);
    CDgnDatabaseLinkage::AddLinkageToElem(&e, 0x1971, 2, 2, 22);
    EXPECT_EQ(e.GetSize(), 20 + 16);
    {
        std::unique_ptr<CDgnLinkage> first(e.GetFirstLinkage());
        std::unique_ptr<CDgnLinkage> second(first->GetNextLinkage());
        e.RemoveLinkage(second.get());
    }
    EXPECT_EQ(e.GetSize(), 28);
    EXPECT_TRUE(e.HasAttributeData());
    {
        std::unique_ptr<CDgnDatabaseLinkage> first(e.GetFirstDatabaseLinkage());
        ASSERT_TRUE(first);
        EXPECT_EQ(first->GetMSLinkKey(), 11u);
        e.RemoveLinkage(first.get());
    }
    EXPECT_EQ(e.GetSize(), 20);
    EXPECT_FALSE(e.HasAttributeData());
    EXPECT_EQ(e.GetFirstLinkage(), nullptr);

    // A linkage that would make the element longer than 768 words leaves it unchanged.
    CDgnDisplayElement big(dgn, 4, 760 * 2);
    std::vector<unsigned short> ten(10, 0x1009);
    big.AddLinkage(ten.data(), 10);
    EXPECT_EQ(big.GetSize(), 760);
    EXPECT_FALSE(big.HasAttributeData());
    EXPECT_FALSE(big.WasResized());
}

TEST(DgnLinkage, ComplexHeaderLengthFollowsItsLinkages)
{
    CDgnFile dgn;
    CDgnComplexString2d chain(dgn, true);
    CDgnDatabaseLinkage::AddLinkageToElem(&chain, 0x1971, 0, 1, 2);
    EXPECT_EQ(chain.GetComplexWTF(), 5u + 8u);
    EXPECT_EQ(chain.GetSubElemsSize(), 0u);
    std::unique_ptr<CDgnLinkage> l(chain.GetFirstLinkage());
    chain.RemoveLinkage(l.get());
    EXPECT_EQ(chain.GetComplexWTF(), 5u);
}

TEST(DgnLinkage, ShrinkingAndGrowingVerticesMovesTheLinkage)
{
    CDgnFile dgn;
    CDgnLineString2d ls(dgn, 4);
    ls.SetVertexCount(5);
    for (short i = 0; i < 5; ++i)
        ls.SetVertexX(i, i + 1.0);
    CDgnDatabaseLinkage::AddLinkageToElem(&ls, 0x1971, 0, 7, 77);
    ls.SetVertexCount(3);
    EXPECT_EQ(ls.GetNumVertices(), 3);
    EXPECT_EQ(ls.GetSize(), (38 + 24) / 2 + 8);
    EXPECT_EQ(ls.DH()->attindx, (38 + 24) / 2 - 16);
    std::unique_ptr<CDgnDatabaseLinkage> db(ls.GetFirstDatabaseLinkage());
    ASSERT_TRUE(db);
    EXPECT_EQ(db->GetOffset(), (38 + 24) / 2);
    EXPECT_EQ(db->GetMSLinkKey(), 77u);
    EXPECT_EQ(ls.GetVertexX(2), 3.0);

    ls.SetVertexCount(6);
    EXPECT_EQ(ls.GetNumVertices(), 6);
    for (short i = 3; i < 6; ++i)
    {
        EXPECT_EQ(ls.GetVertexX(i), 0.0);
        EXPECT_EQ(ls.GetVertexY(i), 0.0);
    }
    db.reset(ls.GetFirstDatabaseLinkage());
    ASSERT_TRUE(db);
    EXPECT_EQ(db->GetOffset(), (38 + 48) / 2);
    EXPECT_EQ(db->GetEntityNumber(), 7);
}

TEST(DgnLinkage, OddTextRegionsPadToWholeWords)
{
    CDgnFile dgn;
    CDgnText2d text(dgn);
    text.SetText("abcde");
    // 60 + 5 characters padded to 66 bytes: 33 words, attribute index 17.
    EXPECT_EQ(text.GetSize(), 33);
    EXPECT_EQ(text.DH()->attindx, 17);
    CDgnDatabaseLinkage::AddLinkageToElem(&text, 0x1971, 0, 3, 33);

    text.SetText("abcdef"); // data bytes 33, 5 -> 6 characters: still 3 words, nothing moves
    EXPECT_EQ(text.GetSize(), 33 + 8);
    std::unique_ptr<CDgnDatabaseLinkage> db(text.GetFirstDatabaseLinkage());
    ASSERT_TRUE(db);
    EXPECT_EQ(db->GetOffset(), 33);
    text.SetText("abcdefg"); // one word more: the linkage moves one word on
    EXPECT_EQ(text.GetSize(), 34 + 8);
    EXPECT_EQ(text.DH()->attindx, 18);
    db.reset(text.GetFirstDatabaseLinkage());
    ASSERT_TRUE(db);
    EXPECT_EQ(db->GetOffset(), 34);
    EXPECT_EQ(db->GetMSLinkKey(), 33u);
    EXPECT_EQ(CString(text.GetText()), CString("abcdefg"));
    text.SetText("ab"); // shrinking moves it back
    db.reset(text.GetFirstDatabaseLinkage());
    ASSERT_TRUE(db);
    EXPECT_EQ(db->GetOffset(), 31);
    EXPECT_EQ(db->GetEntityNumber(), 3);
    EXPECT_EQ(CString(text.GetText()), CString("ab"));
}

TEST(DgnLinkage, EnterDataFieldsCountInTheOldTextRegion)
{
    CDgnFile dgn;
    CDgnText2d text(dgn);
    text.SetText("abcdefg"); // a 7-byte region: 5 characters and 2 bytes of enter-data fields
    ByteView(text)[58] = 5;
    ByteView(text)[59] = 2;
    CDgnDatabaseLinkage::AddLinkageToElem(&text, 0x1971, 0, 4, 44);
    text.SetText("vwxyz"); // same count: characters replaced, enter-data kept
    EXPECT_EQ(ByteView(text)[59], 2);
    EXPECT_EQ(CString(text.GetText()), CString("vwxyz"));
    text.SetText("xy"); // another count: the whole 7-byte region is replaced
    EXPECT_EQ(ByteView(text)[59], 0);
    EXPECT_EQ(text.GetSize(), 31 + 8);
    std::unique_ptr<CDgnDatabaseLinkage> db(text.GetFirstDatabaseLinkage());
    ASSERT_TRUE(db);
    EXPECT_EQ(db->GetOffset(), 31);
    EXPECT_EQ(db->GetMSLinkKey(), 44u);
}
