// The dBASE reader on a table written by ogr2ogr (character, numeric, float, logical and date
// fields, a deleted record, Latin-1 text): values equal what ogrinfo reads, key searches, values
// written and read back by ogrinfo, and headers that lie about the file.
#include "attributes/CDbfTable.h"

#include "DeviceFiles.h"

#include "core/CodePage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

using attrtest::Fixture;
using attrtest::PutDeviceFile;

namespace
{
// ogrinfo's listing: record number (feature id + 1) to field name to value (UTF-8).
std::map<int, std::map<std::string, std::string>> ParseOgrinfo(const std::string& text)
{
    // Lines before the first OGRFeature heading find current still at -1 and are dropped, so layer
    // text never becomes a record. A field line such as "  HEIGHT (Integer) = 7" gives its name
    // from column 2 up to the next blank and its value after ") = ".
    std::map<int, std::map<std::string, std::string>> records;
    std::istringstream in(text);
    std::string line;
    int current = -1;
    while (std::getline(in, line))
    {
        if (line.rfind("OGRFeature(", 0) == 0)
        {
            // "OGRFeature(trees):1" leaves 1 after "):" and is stored as record 2, because ogrinfo
            // counts features from 0 and CDbfTable counts records from 1. A deleted record keeps
            // its number, so the map has a gap at 4 and later records still line up.
            current = std::stoi(line.substr(line.find("):") + 2)) + 1;
            continue;
        }
        const auto eq = line.find(") = ");
        if (current < 0 || line.size() < 3 || line[0] != ' ' || eq == std::string::npos)
            continue;
        const std::string name = line.substr(2, line.find(' ', 2) - 2);
        records[current][name] = line.substr(eq + 4);
    }
    return records;
}

std::string RunCommand(const std::string& command)
{
    // The result stays empty both when the command cannot be started and when it prints nothing.
    // The exit status is not passed on, so a caller can only judge by the text.
    std::string out;
    if (FILE* p = popen(command.c_str(), "r"))
    {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::wstring Trimmed(const CString& s)
{
    // Trim changes the string in place, so it works on a copy of the const argument.
    CString t = s;
    t.Trim();
    return t.Str();
}

class DbfTableTest : public ::testing::Test
{
protected:
    // Runs before each test and puts the fixture's bytes back, so values written by one test do
    // not show up in another.
    void SetUp() override { path = PutDeviceFile(L"\\Data\\trees.dbf", Fixture("trees.dbf")); }
    CString path;
};
} // namespace

TEST_F(DbfTableTest, EveryFieldReadsAsOgrinfoReadsIt)
{
    CDbfTable table;
    ASSERT_TRUE(table.Open(path));
    EXPECT_TRUE(table.IsEditable());
    ASSERT_EQ(table.GetFieldCount(), 6);
    EXPECT_EQ(table.GetNumRecords(), 6u);
    const auto expected = ParseOgrinfo(Fixture("trees.ogrinfo.txt"));
    ASSERT_EQ(expected.size(), 5u) << "ogrinfo leaves the deleted record out";
    for (const auto& [record, fields] : expected)
        for (const auto& [name, value] : fields)
        {
            CString got;
            ASSERT_TRUE(table.GetValue(got, static_cast<uint32_t>(record), CString(name.c_str())));
            // The listing is UTF-8 and the table returns wide text, so the expected value is
            // widened before the two are compared.
            std::wstring want = CodePage::Utf8ToWide(value);
            if (name == "PLANTED") // ogrinfo writes the stored YYYYMMDD as YYYY/MM/DD
                want.erase(std::remove(want.begin(), want.end(), L'/'), want.end());
            EXPECT_EQ(Trimmed(got), want) << name << " of record " << record;
        }
    // Kinds, table types, widths and decimals of the descriptors.
    const int kinds[] = {DBF_KIND_CHARACTER, DBF_KIND_NUMERIC, DBF_KIND_FLOAT,
                         DBF_KIND_LOGICAL,   DBF_KIND_DATE,    DBF_KIND_CHARACTER};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(table.GetFieldDescriptor(i)->m_nKind, kinds[i]) << i;
    // Valid indexes are 0 to 5; one past the end and a negative one must both give null rather
    // than a stray descriptor.
    EXPECT_EQ(table.GetFieldDescriptor(6), nullptr);
    EXPECT_EQ(table.GetFieldDescriptor(-1), nullptr);
    EXPECT_EQ(table.GetFieldWidth(L"DIAM"), 8);
    EXPECT_EQ(table.GetFieldDecimals(L"DIAM"), 3);
    EXPECT_EQ(table.GetFieldType(L"DIAM"), BM_FIELD_NUMERIC);
    EXPECT_EQ(table.GetFieldType(L"ALIVE"), BM_FIELD_LOGICAL);
    EXPECT_EQ(table.GetFieldType(L"alive"), 0) << "names are compared with case";
    // Numbers keep the blanks of the file; a whole record loads into name/value pairs.
    CString height;
    ASSERT_TRUE(table.GetValue(height, 2, L"HEIGHT"));
    EXPECT_EQ(height, CString(L"   7"));
    ASSERT_TRUE(table.LoadRecord(5));
    ASSERT_EQ(table.m_CurrentRecord.size(), 6u);
    EXPECT_EQ(table.m_CurrentRecord[0]->m_strValue, CString(L"Maple tree  "));
    // The ten letters and ten blanks make up the full width of 20. Latin-1 stores each accented
    // letter in one byte, so the width in bytes is also the width in characters.
    EXPECT_EQ(table.m_CurrentRecord[5]->m_strValue.Str(), std::wstring(L"na\u00efve caf\u00e9          "));
    // Records run from 1 to 6, so the numbers just outside both ends are refused.
    EXPECT_FALSE(table.LoadRecord(0));
    EXPECT_FALSE(table.LoadRecord(7));
}

TEST_F(DbfTableTest, FindRecordExactPartialBothWaysSkippingDeleted)
{
    CDbfTable table;
    ASSERT_TRUE(table.Open(path));
    struct Case
    {
        const wchar_t* field;
        const wchar_t* key;
        bool partial;
        uint32_t start;
        bool forwards;
        uint32_t record;
        const wchar_t* keyAfter;
    };
    // The start record is itself examined, in either direction. "oak" from 2 forwards passes 2 to
    // 5 and stops at 6, from 6 backwards it stops at once on 6, and from 5 backwards it goes down
    // to 1. A result of 0 means nothing was found, which is possible because no record has that
    // number.
    const Case cases[] = {
        {L"NAME", L" birch ", false, 1, true, 2, L"Birch"}, // case and blanks ignored
        {L"NAME", L"irc", true, 1, true, 2, L"Birch"},      // three inner letters
        {L"NAME", L"oak", true, 1, true, 1, L"OAK-1"},      // first of two
        {L"NAME", L"oak", true, 2, true, 6, L"OAK-2"},      // the next forwards
        {L"NAME", L"oak", true, 6, false, 6, L"OAK-2"},     // backwards from the last
        {L"NAME", L"oak", true, 5, false, 1, L"OAK-1"},     // backwards past the others
        {L"NAME", L"elm", false, 1, true, 0, L"elm"},       // deleted record passed over
        {L"NAME", L"OAK", false, 1, true, 0, L"OAK"},       // exact needs the whole value
        {L"NAME", L"", true, 1, true, 1, L"OAK-1"},         // empty partial key: first record
        {L"HEIGHT", L"25", false, 1, true, 3, L"25"},       // numbers compared trimmed
        {L"ALIVE", L"f", false, 1, true, 2, L"F"},          // logical field
        {L"NAME", L"oak", true, 7, true, 0, L"oak"},        // start past the end
        {L"Name", L"oak", true, 1, true, 0, L"oak"},        // field name with case
        // Latin-1 letters fold as everywhere in the program.
        {L"NOTE", L"B\u00c4UME", false, 1, true, 2, L"B\u00e4ume"},
        {L"NOTE", L"NA\u00cfVE CAF\u00c9", false, 1, true, 5, L"na\u00efve caf\u00e9"},
        {L"NOTE", L"\u00e1rbol", true, 1, true, 1, L"\u00c1rbol grande"},
    };
    for (const Case& c : cases)
    {
        // FindRecord replaces the key with the value it found, without the padding, so each case
        // needs its own copy.
        CString key = c.key;
        EXPECT_EQ(table.FindRecord(c.field, key, c.partial, c.start, c.forwards), c.record)
            << CodePage::WideToUtf8(c.key) << " from " << c.start;
        if (c.record)
        {
            EXPECT_EQ(key, CString(c.keyAfter));
        }
    }
    // Being deleted only hides a record from the searches above; its number stays in use and it
    // can be loaded directly.
    EXPECT_TRUE(table.IsDeleted(4));
    EXPECT_TRUE(table.LoadRecord(4)) << "a deleted record can still be shown";
}

TEST_F(DbfTableTest, WrittenValuesArePaddedAndOgrinfoReadsThem)
{
    {
        // The inner block ends the table's life before ogrinfo opens the same file, so the listing
        // is not taken while the table still holds it.
        CDbfTable table;
        ASSERT_TRUE(table.Open(path));
        EXPECT_TRUE(table.SetValue(3, L"NAME", L"Ash"));
        EXPECT_TRUE(table.SetValue(3, L"HEIGHT", L"9"));
        // Numbers wider than their field are refused, not cut into other numbers.
        EXPECT_FALSE(table.SetValue(3, L"HEIGHT", L"12345"));
        EXPECT_FALSE(table.SetValue(3, L"DIAM", L"123456.789"));
        // The text has 28 characters for a width of 20. NOTE is the last field, so without the cut
        // the other eight would run into the start of record 4.
        EXPECT_TRUE(table.SetValue(3, L"NOTE", L"a very long note that is cut"));
        EXPECT_FALSE(table.SetValue(3, L"MISSING", L"1"));
        EXPECT_FALSE(table.SetValue(0, L"NAME", L"x"));
        CString v;
        ASSERT_TRUE(table.GetValue(v, 3, L"NAME"));
        EXPECT_EQ(v, CString(L"Ash         ")) << "text is padded with blanks, not zero bytes";
        // This also shows that the refused "12345" left the earlier 9 in place, as the field is
        // four characters wide.
        ASSERT_TRUE(table.GetValue(v, 3, L"HEIGHT"));
        EXPECT_EQ(v, CString(L"   9")) << "numbers are right-aligned";
    }
    const std::string host = attrtest::HostPath(L"\\Data\\trees.dbf").string();
    // Error output is thrown away, so an absent ogrinfo leaves an empty listing and the rest of
    // the test is skipped.
    const std::string listing = RunCommand("ogrinfo -q -al '" + host + "' 2>/dev/null");
    if (listing.empty())
        GTEST_SKIP() << "ogrinfo is not installed";
    const auto records = ParseOgrinfo(listing);
    // Checked with ASSERT because the at() calls below throw when the record is not in the map.
    ASSERT_TRUE(records.count(3));
    EXPECT_EQ(records.at(3).at("NAME"), "Ash");
    EXPECT_EQ(records.at(3).at("HEIGHT"), "9");
    EXPECT_EQ(records.at(3).at("DIAM"), "1.125");
    EXPECT_EQ(records.at(3).at("NOTE"), "a very long note tha");
    EXPECT_EQ(records.at(3).at("PLANTED"), "2010/01/15") << "neighbouring fields untouched";
}

TEST(DbfTableBadInput, HeadersThatLieAreRefusedOrCut)
{
    const std::string good = Fixture("trees.dbf");
    // Returns a changed copy and leaves good intact, so each case differs from the valid table in
    // one place only. The bytes are overwritten, not inserted, so the file keeps its size.
    auto patch = [&](size_t at, std::initializer_list<unsigned char> bytes)
    {
        std::string b = good;
        size_t i = at;
        for (unsigned char c : bytes)
            b[i++] = static_cast<char>(c);
        return b;
    };
    struct Case
    {
        const char* what;
        std::string bytes;
        bool opens;
        uint32_t records;
    };
    // The first field descriptor starts at byte 32, after the fixed part of the header. With all
    // 11 name bytes used there is no closing zero, so the reader has to stop by count.
    std::string longName = good;
    for (int i = 0; i < 11; ++i)
        longName[32 + i] = 'X'; // a name filling all 11 bytes
    // Header numbers are little-endian: the count at 4, header length at 8, record length at 10.
    // The bytes 40 42 0F 00 claim 1,000,000 records, which is cut to the 6 present. The header
    // takes 32 + 6 * 32 + 1 = 225 bytes and a record 1 + 12 + 4 + 8 + 1 + 8 + 20 = 54, so the
    // truncated file holds two whole records and 10 bytes of a third, which is not counted.
    const Case cases[] = {
        {"empty file", std::string(), false, 0},
        {"short header", good.substr(0, 20), false, 0},
        {"header length 0", patch(8, {0, 0}), false, 0},
        {"header length 32", patch(8, {32, 0}), false, 0},
        {"header length past the file", patch(8, {0xFF, 0xFF}), false, 0},
        {"record length 0", patch(10, {0, 0}), false, 0},
        {"record shorter than its fields", patch(10, {20, 0}), false, 0},
        {"record count past the file", patch(4, {0x40, 0x42, 0x0F, 0}), true, 6},
        {"truncated records", good.substr(0, 225 + 54 * 2 + 10), true, 2},
        {"eleven-byte name", longName, true, 6},
    };
    for (const Case& c : cases)
    {
        const CString p = PutDeviceFile(L"\\Data\\bad.dbf", c.bytes);
        CDbfTable table;
        EXPECT_EQ(table.Open(p), c.opens) << c.what;
        if (!c.opens)
            continue;
        EXPECT_EQ(table.GetNumRecords(), c.records) << c.what;
        CString key = L"zzz";
        // A key that matches nothing makes the search go through all the records the table claims
        // to have, so a count that is too high would show here. The field name comes from the
        // descriptor because one case changes it.
        EXPECT_EQ(table.FindRecord(table.GetFieldDescriptor(0)->m_strName, key, true, 1, true), 0u) << c.what;
        EXPECT_LE(table.GetFieldDescriptor(0)->m_strName.GetLength(), 11) << c.what;
        EXPECT_FALSE(table.LoadRecord(c.records + 1)) << c.what;
    }
    CDbfTable none;
    EXPECT_FALSE(none.Open(L""));
    EXPECT_FALSE(none.Open(L"\\Data\\missing.dbf"));
    CString v;
    // After the failed opens there is no file behind the table, and reading a value must report
    // failure.
    EXPECT_FALSE(none.GetValue(v, 1, L"NAME"));
}
