// dBASE tables: layout of created tables, reading and writing values, formatting, the
// attribute filter, tables written by GDAL, and broken headers.
#include "ShapeTestUtil.h"

#include "shape/CDbf.h"

#include <ctime>

using namespace shapetest;

namespace
{
// Describes one field for BuildDbf, which writes the numbers as given. A test can therefore ask
// for widths that CDbf::Create would change, such as a numeric field of 5.
struct FieldDef
{
    const char* name;
    char type;
    int length;
    int decimals;
};

// A dBASE III table built byte by byte, as another program would write it.
std::vector<unsigned char> BuildDbf(const std::vector<FieldDef>& fields,
                                    const std::vector<std::string>& records, unsigned extraHeader = 0)
{
    // The 1 is the deletion flag in front of the fields: widths 10 and 1 give records of 12 bytes.
    unsigned recordLength = 1;
    for (const auto& f : fields)
        recordLength += f.length;
    // 32 bytes of main header, 32 for each field and 1 for the terminator. One field with 64 extra
    // bytes gives 32 + 33 + 64 = 129.
    const unsigned headerLength = 32 * unsigned(fields.size()) + 33 + extraHeader;
    std::vector<unsigned char> b(headerLength, 0);
    b[0] = 3;
    // The date is stored as years since 1900, month and day: 2 January 2024.
    b[1] = 124;
    b[2] = 1;
    b[3] = 2;
    // Only the low byte of the four-byte count is filled, so a table built here can state at most
    // 255 records.
    b[4] = static_cast<unsigned char>(records.size());
    // Both lengths are 16-bit values with the low byte first.
    b[8] = headerLength & 0xff;
    b[9] = headerLength >> 8;
    b[10] = recordLength & 0xff;
    b[11] = recordLength >> 8;
    for (size_t i = 0; i < fields.size(); ++i)
    {
        unsigned char* d = b.data() + 32 + 32 * i;
        // The bytes are zero already, so a name of up to 10 characters ends in a zero before the
        // type letter at offset 11.
        std::memcpy(d, fields[i].name, std::strlen(fields[i].name));
        d[11] = static_cast<unsigned char>(fields[i].type);
        d[16] = static_cast<unsigned char>(fields[i].length);
        d[17] = static_cast<unsigned char>(fields[i].decimals);
    }
    // The terminator follows the last real descriptor, and any extra header bytes after it stay
    // zero.
    b[32 + 32 * fields.size()] = 0x0D;
    for (const auto& r : records)
    {
        // Each text must bring its own flag character, a blank or an asterisk, and fill every
        // field to its width. Otherwise all later records would start at the wrong offset.
        EXPECT_EQ(r.size(), recordLength);
        b.insert(b.end(), r.begin(), r.end());
    }
    b.push_back(0x1A);
    return b;
}

// A string array made in place from a list of texts.
struct Values
{
    CStringArray array;
    Values(std::initializer_list<const wchar_t*> values)
    {
        for (auto v : values)
            array.Add(CString(v));
    }
    // Lets a temporary Values be passed where a CStringArray is expected. The temporary lives
    // until the end of the full expression, so the reference holds for the whole call.
    operator const CStringArray&() const { return array; }
};

// Works on a copy because TrimRight changes its string in place. Leading blanks stay, so a wrongly
// aligned value still shows.
std::wstring Trimmed(const CString& s)
{
    CString t(s);
    t.TrimRight();
    return t.Str();
}
} // namespace

TEST(Dbf, CreatedTableHasTheDocumentedLayout)
{
    const std::wstring dir = Folder("dbf-layout");
    // The three widths are deliberately unfit: Create is expected to cut 300 to 253, raise the
    // numeric 5 to 18 and reduce the logical 9 to 1.
    CDbfFieldDescriptorEx name = Field(L"NAME", DBF_FIELD_CHARACTER, 300);
    CDbfFieldDescriptorEx count = Field(L"COUNT", DBF_FIELD_NUMERIC, 5);
    CDbfFieldDescriptorEx ok = Field(L"OK", DBF_FIELD_LOGICAL, 9);
    CDbfFieldDescriptorEx* fields[] = {&name, &count, &ok};

    CDbf table;
    ASSERT_TRUE(table.Create((dir + L"\\t.SHP").c_str(), fields, 3));
    // Offsets are running sums that leave out the deletion flag: 0, then 253, then 253 + 18 = 271.
    const LONG lengths[] = {253, 18, 1}, offsets[] = {0, 253, 271};
    for (DWORD i = 0; i < 3; ++i)
    {
        EXPECT_EQ(table.GetFieldDescriptor(i)->m_nLength, lengths[i]);
        EXPECT_EQ(table.GetFieldDescriptor(i)->m_nOffset, offsets[i]);
    }
    EXPECT_EQ(name.m_nLength, 300) << "the caller's descriptors stay as they were";
    ASSERT_TRUE(table.Close());

    // The path rule gives t.dbf; an empty table is its 129-byte header and the end byte.
    auto bytes = ReadBytes(Host(dir + L"\\t.dbf"));
    ASSERT_EQ(bytes.size(), 130u);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[1], now.wYear - 1900) << "dBASE counts the year from 1900";
    EXPECT_EQ(bytes[29], 0) << "a new table states no code page";
    EXPECT_EQ(LE32(bytes, 4), 0u);
    EXPECT_EQ(LE16(bytes, 8), 129u);
    // 273 is the flag byte plus the widths: 1 + 253 + 18 + 1.
    EXPECT_EQ(LE16(bytes, 10), 273u);
    EXPECT_EQ(bytes[128], 0x0D);
    EXPECT_EQ(bytes[129], 0x1A);
    // Descriptors start at 32, 64 and 96, and the type letter lies 11 bytes into each.
    EXPECT_EQ(bytes[32 + 11], 'C');
    EXPECT_EQ(bytes[64 + 11], 'N');
    EXPECT_EQ(bytes[96 + 11], 'L');
}

TEST(Dbf, AppendDeleteLastAndCloseKeepHeaderAndEndByteCurrent)
{
    REQUIRE_GDAL();
    const std::wstring dir = Folder("dbf-append");
    CDbfFieldDescriptorEx name = Field(L"NAME", DBF_FIELD_CHARACTER, 10);
    // A numeric width of 0 is replaced by 18, so only the 2 decimals given here count.
    CDbfFieldDescriptorEx num = Field(L"NUM", DBF_FIELD_NUMERIC, 0, 2);
    CDbfFieldDescriptorEx* fields[] = {&name, &num};
    const std::wstring path = dir + L"\\a.dbf";
    {
        CDbf table;
        ASSERT_TRUE(table.Create(path.c_str(), fields, 2));
        EXPECT_TRUE(table.AppendRecord(Values({L"abc", L"1.5"}), true));
        EXPECT_TRUE(table.AppendRecord(Values({L"\u00e9t\u00e9", L"-2"}), true));
        EXPECT_TRUE(table.AppendRecord(Values({L"xyz", L"3.14159"}), true));
        EXPECT_EQ(table.GetNumRecords(), 3u);
        ASSERT_TRUE(table.Close());
    }
    auto bytes = ReadBytes(Host(path));
    // The header is 32 + 2 * 32 + 1 = 97 bytes and a record is 1 + 10 + 18 = 29, which makes the
    // file 97 + 87 + 1 = 185 bytes long.
    const unsigned header = 97, record = 29;
    ASSERT_EQ(bytes.size(), header + 3 * record + 1);
    EXPECT_EQ(LE32(bytes, 4), 3u);
    EXPECT_EQ(bytes.back(), 0x1A);
    // A blank flag marks a record as not deleted.
    for (unsigned n = 0; n < 3; ++n)
        EXPECT_EQ(bytes[header + n * record], ' ');
    std::string info = OgrInfo(Host(path));
    EXPECT_NE(info.find("NAME (String) = abc"), std::string::npos) << info;
    // Without a code page mark GDAL shows the stored Windows-1252 bytes as they are.
    EXPECT_NE(info.find("NAME (String) = \xe9t\xe9"), std::string::npos) << info;
    // Formatting fits the value to 2 decimals both ways: 1.5 is padded to 1.50 and 3.14159 is cut
    // to 3.14.
    EXPECT_NE(info.find("NUM (Real) = 1.50"), std::string::npos) << info;
    EXPECT_NE(info.find("NUM (Real) = 3.14"), std::string::npos) << info;

    {
        CDbf table;
        ASSERT_TRUE(table.Open(path.c_str(), RW_READWRITE, nullptr));
        // The argument is a number of records to remove, not an index. Neither 0 nor more than the
        // 3 present may change the table.
        EXPECT_FALSE(table.DeleteLastRecord(0));
        EXPECT_FALSE(table.DeleteLastRecord(4)) << "more records than the table holds";
        EXPECT_TRUE(table.DeleteLastRecord(1));
        EXPECT_EQ(table.GetNumRecords(), 2u);
        ASSERT_TRUE(table.Close());
    }
    bytes = ReadBytes(Host(path));
    // The file itself must shrink, to 97 + 58 + 1 = 156 bytes. Lowering the count alone would
    // leave the old record's bytes behind the new end byte.
    ASSERT_EQ(bytes.size(), header + 2 * record + 1);
    EXPECT_EQ(LE32(bytes, 4), 2u);
    EXPECT_EQ(bytes.back(), 0x1A);
    info = OgrInfo(Host(path));
    EXPECT_EQ(info.find("xyz"), std::string::npos) << info;
}

TEST(Dbf, ValuesReadAsStoredByRecordAndByField)
{
    const std::wstring dir = Folder("dbf-read");
    // The first character of each record is its deletion flag, so the second record is a deleted
    // one. Each text is 1 + 10 + 1 = 12 characters long.
    WriteBytes(Host(dir + L"\\r.dbf"),
               BuildDbf({{"NAME", 'C', 10, 0}, {"OK", 'L', 1, 0}}, {" abc       T", "*deleted   F"}));
    CDbf table;
    ASSERT_TRUE(table.Open((dir + L"\\r.dbf").c_str(), RW_READ, nullptr));
    ASSERT_EQ(table.GetNumFields(), 2u);
    DBF_FIELD_TYPE type;
    ASSERT_TRUE(table.GetFieldType(1, type));
    EXPECT_EQ(type, DBF_FIELD_LOGICAL);
    EXPECT_FALSE(table.GetFieldType(2, type));

    CString value;
    // GetAttributeStr counts records from 1 but fields from 0, while ReadRecord further down
    // counts records from 0. Both calls here reach the same first record.
    ASSERT_TRUE(table.GetAttributeStr(value, 1, 0));
    EXPECT_EQ(value.Str(), L"abc       ") << "trailing blanks stay";
    EXPECT_FALSE(table.GetAttributeStr(value, 0, 0)) << "attribute record numbers count from 1";
    EXPECT_FALSE(table.GetAttributeStr(value, 1, 2));

    CStringArray values;
    ASSERT_TRUE(table.ReadRecord(0, values));
    EXPECT_EQ(values[0].Str(), L"abc       ");
    EXPECT_EQ(values[1].Str(), L"T");
    EXPECT_FALSE(table.IsRecordDeleted());

    EXPECT_TRUE(table.IsValidRecord(0));
    // Record 1 exists but is flagged as deleted, which is enough to make it not valid.
    EXPECT_FALSE(table.IsValidRecord(1));
    ASSERT_TRUE(table.ReadRecord(1, values)) << "a deleted record still reads";
    EXPECT_TRUE(table.IsRecordDeleted());
    EXPECT_EQ(values[0].Str(), L"deleted   ");
    // With two records, index 2 is the first one past the end.
    EXPECT_FALSE(table.ReadRecord(2, values));

    // Sequential reading starts again at the first record after a rewind.
    ASSERT_TRUE(table.Rewind());
    // Without arguments ReadRecord takes the next record in sequence, and GetRecordFields then
    // splits that current record into its values.
    ASSERT_TRUE(table.ReadRecord());
    table.GetRecordFields(values);
    EXPECT_EQ(values[0].Str(), L"abc       ");
}

// Each case is written as one record and read back after reopening, so the expected texts are what
// the file holds, apart from trailing blanks.
TEST(Dbf, FormattingOnWrite)
{
    const std::wstring dir = Folder("dbf-format");
    CDbfFieldDescriptorEx flag = Field(L"FLAG", DBF_FIELD_LOGICAL, 1);
    // Width 0 asks for the type's own width, 18 for numeric and 20 for float, so no value in these
    // cases is refused as too wide.
    CDbfFieldDescriptorEx n0 = Field(L"N0", DBF_FIELD_NUMERIC, 0, 0);
    CDbfFieldDescriptorEx n2 = Field(L"N2", DBF_FIELD_NUMERIC, 0, 2);
    CDbfFieldDescriptorEx f3 = Field(L"F3", DBF_FIELD_FLOAT, 0, 3);
    CDbfFieldDescriptorEx* fields[] = {&flag, &n0, &n2, &f3};
    CDbf table;
    ASSERT_TRUE(table.Create((dir + L"\\f").c_str(), fields, 4));

    struct Case
    {
        const wchar_t* in[4];
        bool format;
        const wchar_t* out[4];
    } cases[] = {
        {{L"yes", L"12.5", L"3.14159", L"2.5"}, true, {L"y", L"12.", L"3.14", L"2.500"}},
        {{L"X", L"7", L".5", L"1.23456"}, true, {L"?", L"7", L".5", L"1.234"}},
        {{L"", L"-0.0", L"12.5", L"0"}, true, {L"?", L"-0.", L"12.50", L"0"}},
        {{L"yes", L"12.5", L"3.14159", L"abc"}, false, {L"y", L"12.5", L"3.14159", L"abc"}},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(table.AppendRecord(Values({c.in[0], c.in[1], c.in[2], c.in[3]}), c.format));
    ASSERT_TRUE(table.Close());

    ASSERT_TRUE(table.Open((dir + L"\\f.dbf").c_str(), RW_READ, nullptr));
    for (DWORD r = 0; r < std::size(cases); ++r)
    {
        CStringArray values;
        ASSERT_TRUE(table.ReadRecord(r, values));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Trimmed(values[i]), cases[r].out[i]) << "record " << r << " field " << i;
    }
}

TEST(Dbf, NumberWiderThanItsFieldIsRefusedNotCut)
{
    REQUIRE_GDAL();
    const std::wstring dir = Folder("dbf-overflow");
    const std::wstring path = dir + L"\\n.dbf";
    // The table is built by hand because Create would widen the numeric field to 18, and a
    // six-character number would then fit.
    WriteBytes(Host(path), BuildDbf({{"N5", 'N', 5, 0}, {"C3", 'C', 3, 0}}, {"     1abc"}));
    CDbf table;
    ASSERT_TRUE(table.Open(path.c_str(), RW_READWRITE, nullptr));
    EXPECT_FALSE(table.AppendRecord(Values({L"123456", L"x"}), true));
    // A refused append must not leave a counted record behind.
    EXPECT_EQ(table.GetNumRecords(), 1u);
    // The sign takes a place too, so -12345 needs 6 characters. The refusal must also leave record
    // 0 as it was, which the search for "= 1" below confirms.
    EXPECT_FALSE(table.WriteRecord(0, Values({L"-12345", L"y"}), false));
    EXPECT_TRUE(table.AppendRecord(Values({L"12345", L"long text"}), true)) << "text is cut, as documented";
    EXPECT_TRUE(table.AppendRecord(Values({L"   42   ", L""}), false))
        << "blanks around a number are dropped";
    ASSERT_TRUE(table.Close());

    const std::string info = OgrInfo(Host(path));
    // The line break keeps this search from being satisfied by 12345.
    EXPECT_NE(info.find("N5 (Integer) = 1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("N5 (Integer) = 12345"), std::string::npos) << info;
    EXPECT_NE(info.find("C3 (String) = lon\n"), std::string::npos) << info;
    EXPECT_NE(info.find("N5 (Integer) = 42"), std::string::npos) << info;
    // Cutting -12345 to five characters would have stored -1234, and this looks for the end of
    // such a line.
    EXPECT_EQ(info.find("1234\n"), std::string::npos) << info;
}

TEST(Dbf, HeaderLongerThanItsDescriptorsIsKeptOnRewrite)
{
    REQUIRE_GDAL();
    const std::wstring dir = Folder("dbf-longheader");
    const std::wstring path = dir + L"\\h.dbf";
    // The 64 extra bytes make the header 129 bytes long, with the records directly after it.
    WriteBytes(Host(path), BuildDbf({{"NAME", 'C', 4, 0}}, {" abcd", " efgh"}, 64));
    CDbf table;
    ASSERT_TRUE(table.Open(path.c_str(), RW_READWRITE, nullptr));
    // (header length - 33) / 32 descriptors are read; records are found by the header length.
    EXPECT_EQ(table.GetNumFields(), 3u);
    CString value;
    // Finding "efgh" shows that the second record is looked for at 129 + 5. A start computed from
    // the one real descriptor would be 97 and land in the padding.
    ASSERT_TRUE(table.GetAttributeStr(value, 2, 0));
    EXPECT_EQ(value.Str(), L"efgh");
    CStringArray values;
    ASSERT_TRUE(table.ReadRecord(1, values));
    EXPECT_EQ(values[0].Str(), L"efgh");
    // A change to one record makes the table write its header again, which is the step that could
    // shorten it.
    EXPECT_TRUE(table.MarkRecordAsDeleted(0));
    ASSERT_TRUE(table.Close());

    auto bytes = ReadBytes(Host(path));
    EXPECT_EQ(LE16(bytes, 8), 32u + 33 + 64) << "the header keeps its length";
    const std::string info = OgrInfo(Host(path));
    EXPECT_NE(info.find("NAME (String) = efgh"), std::string::npos) << info;
}

TEST(Dbf, BrokenFilesAreRefused)
{
    const std::wstring dir = Folder("dbf-broken");
    // The complete file has 97 header bytes, one record of 8 and the end byte, 106 in all. Every
    // broken variant below is made from it.
    const auto good = BuildDbf({{"NAME", 'C', 4, 0}, {"N", 'N', 3, 0}}, {" abcd  1"});
    // Cut inside the main header, inside a descriptor, before the terminator.
    for (size_t cut : {size_t(0), size_t(5), size_t(31), size_t(40), size_t(96)})
    {
        std::vector<unsigned char> bytes(good.begin(), good.begin() + static_cast<long>(cut));
        WriteBytes(Host(dir + L"\\b.dbf"), bytes);
        CDbf table;
        EXPECT_FALSE(table.Open((dir + L"\\b.dbf").c_str(), RW_READ, nullptr)) << "cut at " << cut;
        EXPECT_FALSE(table.IsOpen());
    }
    // A header that claims more descriptors than the file has, and records beyond the end.
    auto lying = good;
    // Together the two bytes state a header length of 0x7FFF, 32767 bytes, in a file of 106.
    lying[8] = 0xFF;
    lying[9] = 0x7F;
    WriteBytes(Host(dir + L"\\b.dbf"), lying);
    // One object serves the remaining cases, so a refused Open has to leave it in a state from
    // which the last, successful Open can start.
    CDbf table;
    EXPECT_FALSE(table.Open((dir + L"\\b.dbf").c_str(), RW_READ, nullptr));

    auto noLength = good;
    // Positions and record counts are worked out from the record length, so zero cannot be
    // accepted.
    noLength[10] = noLength[11] = 0;
    WriteBytes(Host(dir + L"\\b.dbf"), noLength);
    EXPECT_FALSE(table.Open((dir + L"\\b.dbf").c_str(), RW_READ, nullptr)) << "records without length";

    auto many = good;
    // The count now reads 0xFFFF, 65535. Unlike the damage above, this is repairable: the table
    // opens with the one record that the file holds.
    many[4] = 0xFF;
    many[5] = 0xFF;
    WriteBytes(Host(dir + L"\\b.dbf"), many);
    ASSERT_TRUE(table.Open((dir + L"\\b.dbf").c_str(), RW_READ, nullptr));
    EXPECT_EQ(table.GetNumRecords(), 1u);
    EXPECT_TRUE(table.IsRecordCountDamaged());
    CStringArray values;
    EXPECT_TRUE(table.ReadRecord(0, values));
    EXPECT_FALSE(table.ReadRecord(1, values));
    // 60000 lies below the stated count but beyond the records present, so the limit must come
    // from the file's size.
    EXPECT_FALSE(table.ReadRecord(60000, values));
    CString value;
    EXPECT_FALSE(table.GetAttributeStr(value, 60000, 1));
}

// Type words are accepted as single letters or whole words and in either case. Unknown and empty
// words give DBF_FIELD_UNKNOWN.
TEST(Dbf, TypeWordsAndFieldLengths)
{
    struct
    {
        const wchar_t* word;
        DBF_FIELD_TYPE type;
    } words[] = {
        {L"L", DBF_FIELD_LOGICAL},      {L"bool", DBF_FIELD_LOGICAL},    {L"c", DBF_FIELD_CHARACTER},
        {L"CHAR", DBF_FIELD_CHARACTER}, {L"integer", DBF_FIELD_NUMERIC}, {L"Numeric", DBF_FIELD_NUMERIC},
        {L"N", DBF_FIELD_NUMERIC},      {L"date", DBF_FIELD_DATE},       {L"F", DBF_FIELD_FLOAT},
        {L"float", DBF_FIELD_FLOAT},    {L"M", DBF_FIELD_UNKNOWN},       {L"", DBF_FIELD_UNKNOWN}};
    for (const auto& w : words)
    {
        // The variable starts with a known type, so the rows expecting DBF_FIELD_UNKNOWN fail if
        // the function leaves its output untouched.
        DBF_FIELD_TYPE type = DBF_FIELD_LOGICAL;
        CDbf::StringToDBFFieldType(CString(w.word), type);
        EXPECT_EQ(type, w.type);
    }
    struct
    {
        DBF_FIELD_TYPE type;
        // Logical, numeric, date and float fields have one fixed width whatever is asked for.
        // Character widths are held between 1 and 253, and an unknown type keeps its width, even
        // 300.
        LONG in, out;
    } lengths[] = {{DBF_FIELD_LOGICAL, 9, 1},       {DBF_FIELD_CHARACTER, 0, 1},
                   {DBF_FIELD_CHARACTER, 254, 253}, {DBF_FIELD_CHARACTER, 80, 80},
                   {DBF_FIELD_NUMERIC, 5, 18},      {DBF_FIELD_DATE, 3, 8},
                   {DBF_FIELD_FLOAT, 1, 20},        {DBF_FIELD_UNKNOWN, 300, 300}};
    for (const auto& l : lengths)
    {
        // No row expects -1, so an output that was never written shows.
        LONG out = -1;
        CDbf::VerifyFieldLength(l.in, l.type, out);
        EXPECT_EQ(out, l.out);
    }
}

TEST(Dbf, CreateRefusesWidthsTheFileCannotHold)
{
    const std::wstring dir = Folder("dbf-create");
    // The unknown type is not brought to a valid width, so 300 gets as far as Create. A descriptor
    // stores the width in one byte, which ends at 255.
    CDbfFieldDescriptorEx wide = Field(L"MEMO", DBF_FIELD_UNKNOWN, 300);
    CDbfFieldDescriptorEx* fields[] = {&wide};
    CDbf table;
    EXPECT_FALSE(table.Create((dir + L"\\w").c_str(), fields, 1));

    // A long name is written with its first 10 characters.
    CDbfFieldDescriptorEx longName = Field(L"ABCDEFGHIJKL", DBF_FIELD_CHARACTER, 5);
    fields[0] = &longName;
    ASSERT_TRUE(table.Create((dir + L"\\n").c_str(), fields, 1));
    EXPECT_FALSE(table.Rewind()) << "no rewind while writing";
    ASSERT_TRUE(table.Close());
    // Reopening reads the name from the file and not from the descriptor that the caller passed.
    ASSERT_TRUE(table.Open((dir + L"\\n.dbf").c_str(), RW_READ, nullptr));
    CString name;
    ASSERT_TRUE(table.GetFieldName(0, name));
    EXPECT_EQ(name.Str(), L"ABCDEFGHIJ");
}

// Only a dot in the last part of the path starts an extension. The one in "my.data" belongs to a
// folder and is left alone, and of the two dots in "roads.v2.shp" the last one counts.
TEST(Dbf, PathRule)
{
    struct
    {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {{L"\\data\\roads.SHP", L"\\data\\roads.dbf"},
                 {L"\\data\\roads", L"\\data\\roads.dbf"},
                 {L"\\my.data\\roads", L"\\my.data\\roads.dbf"},
                 {L"roads.v2.shp", L"roads.v2.dbf"},
                 {L"/a/b.c/d", L"/a/b.c/d.dbf"}};
    for (const auto& c : cases)
        EXPECT_EQ(DbfPathFor(CString(c.in)).Str(), c.out);
}

TEST(Dbf, TemplateAndFilterCopyTheChosenFields)
{
    const std::wstring dir = Folder("dbf-template");
    // The record is the flag, "abc", " 1.5" and "xy", 1 + 3 + 4 + 2 = 10 bytes.
    WriteBytes(Host(dir + L"\\src.dbf"),
               BuildDbf({{"A", 'C', 3, 0}, {"B", 'N', 4, 1}, {"C", 'C', 2, 0}}, {" abc 1.5xy"}));
    CDbf source;
    ASSERT_TRUE(source.Open((dir + L"\\src.dbf").c_str(), RW_READ, nullptr));
    // Makes record 0 the source's current record, which CopyRecord takes over later.
    ASSERT_TRUE(source.ReadRecord(0));
    // The filter has one entry for each field in order, and TRUE keeps the field. Here B is left
    // out.
    CDbfFieldFilter filter;
    filter.Add(TRUE);
    filter.Add(FALSE);
    filter.Add(TRUE);
    source.SetAttributeFilter(filter);
    // 3 + 2 for A and C. The deletion flag is not part of this size.
    EXPECT_EQ(source.FilteredRecordSize(), 5u);

    CDbf copy;
    // The filter is set before Open, because Open builds the new table's fields from the template
    // and must already know which ones to leave out.
    copy.SetAttributeFilter(filter);
    ASSERT_TRUE(copy.Open((dir + L"\\dst").c_str(), RW_WRITE, &source));
    ASSERT_EQ(copy.GetNumFields(), 2u);
    // Offsets are worked out anew for the fields kept: C moves from 7 in the source to 3, directly
    // behind A.
    EXPECT_EQ(copy.GetFieldDescriptor(1)->m_nOffset, 3);
    copy.CopyRecord(&source);
    ASSERT_TRUE(copy.AppendRecord(false));
    ASSERT_TRUE(copy.Close());

    auto bytes = ReadBytes(Host(dir + L"\\dst.dbf"));
    // The header is 97 bytes for two fields, followed by one record of 1 + 3 + 2 = 6 bytes and the
    // end byte.
    ASSERT_EQ(bytes.size(), 32u * 2 + 33 + 6 + 1);
    EXPECT_EQ(std::string(bytes.begin() + 97, bytes.begin() + 103), " abcxy");
}

namespace
{
// Today's local date as ogrinfo prints a table's last update, and the dates of the moments just
// before and after a step (a test running over midnight accepts either).
std::string LocalDate()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char text[32];
    // Zero padding matters because the result is compared as text with dates such as 1999-01-02.
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", unsigned(now.wYear), unsigned(now.wMonth),
                  unsigned(now.wDay));
    return std::string(text);
}

// One metadata line of what ogrinfo reports of a table's layer ("" when it has none).
std::string TableMetadata(const fs::path& dbf, const std::string& key)
{
    // The summary option leaves out the features, so a field value cannot be mistaken for a
    // metadata line.
    const std::string info = Run("ogrinfo -ro -so -al -mdd all " + Quote(dbf));
    const size_t at = info.find(key + "=");
    if (at == std::string::npos)
        return "";
    // The value runs from behind the equals sign to the end of its line. If no line break follows,
    // the count becomes larger than the text left, and substr stops at the end.
    return info.substr(at + key.size() + 1, info.find('\n', at) - at - key.size() - 1);
}
} // namespace

// A table written by GDAL states its code page (language driver 0x57) and its date. Whatever
// rewrites its header (a change in place, a copy through it as template, as compaction makes)
// dates it today as dBASE readers count years and keeps the code page they decode the text with.
TEST(Dbf, RewrittenHeadersAreDatedTodayAndKeepTheCodePage)
{
    REQUIRE_GDAL();
    enum Rewrite
    {
        InPlace,
        ThroughTemplate
    };
    for (Rewrite rewrite : {InPlace, ThroughTemplate})
    {
        // Each way gets its own folder, so the second run does not meet tables left by the first.
        const std::wstring dir = Folder(rewrite == InPlace ? "dbf-date-inplace" : "dbf-date-template");
        ASSERT_TRUE(MakeShapefile(Host(dir) / "points.shp", "points.geojson"));
        const fs::path original = Host(dir) / "points.dbf";
        // Read before anything is changed, as the value that the rewritten table has to match.
        const std::string encoding = TableMetadata(original, "ENCODING_FROM_LDID");
        ASSERT_FALSE(encoding.empty()) << "GDAL states the code page of the tables it writes";
        // An old date in the file, so that a header left unwritten shows.
        auto bytes = ReadBytes(original);
        // Year 99, month 1 and day 2. The check below makes sure ogrinfo sees this date before the
        // rewrite is tested.
        bytes[1] = 99;
        bytes[2] = 1;
        bytes[3] = 2;
        WriteBytes(original, bytes);
        ASSERT_EQ(TableMetadata(original, "DBF_DATE_LAST_UPDATE"), "1999-01-02");

        fs::path written = original;
        // Taken before the table is opened and again after it is closed, so the header is written
        // between the two moments.
        const std::string before = LocalDate();
        CDbf source;
        ASSERT_TRUE(source.Open((dir + L"\\points.dbf").c_str(), rewrite == InPlace ? RW_READWRITE : RW_READ,
                                nullptr));
        if (rewrite == InPlace)
            ASSERT_TRUE(source.MarkRecordAsDeleted(1));
        else
        {
            CDbf copy;
            // The source acts as template for the fields and the code page. It stays open until
            // the copy is closed, because a record is still read from it.
            ASSERT_TRUE(copy.Open((dir + L"\\copy.dbf").c_str(), RW_WRITE, &source));
            CStringArray values;
            ASSERT_TRUE(source.ReadRecord(0, values));
            ASSERT_TRUE(copy.AppendRecord(values, false));
            ASSERT_TRUE(copy.Close());
            written = Host(dir) / "copy.dbf";
        }
        ASSERT_TRUE(source.Close());
        const std::string after = LocalDate();

        const std::string date = TableMetadata(written, "DBF_DATE_LAST_UPDATE");
        EXPECT_TRUE(date == before || date == after) << date << " written " << rewrite;
        EXPECT_EQ(TableMetadata(written, "ENCODING_FROM_LDID"), encoding) << rewrite;
        // Checks the stored byte itself as well, since ogrinfo reports only its own reading of it.
        EXPECT_EQ(ReadBytes(written).at(29), 0x57) << rewrite;
    }
}

TEST(Dbf, ReadsATableWrittenByGdal)
{
    REQUIRE_GDAL();
    const std::wstring dir = Folder("dbf-gdal");
    ASSERT_TRUE(
        MakeShapefile(Host(dir) / "points.shp", "points.geojson", "-lco ENCODING=CP1252 -lco RESIZE=YES"));
    // GDAL writes booleans and reals as C and N fields: two of them are turned into L and F fields.
    auto bytes = ReadBytes(Host(dir) / "points.dbf");
    // The header length without its fixed 33 bytes, divided by the 32 bytes of a descriptor, gives
    // the number of fields.
    const unsigned fields = (LE16(bytes, 8) - 33) / 32;
    for (unsigned i = 0; i < fields; ++i)
    {
        // A descriptor begins with its zero-terminated name, so the string ends there and does not
        // run on into the type.
        std::string name(reinterpret_cast<const char*>(&bytes[32 + 32 * i]));
        if (name == "FLAG")
            bytes[32 + 32 * i + 11] = 'L';
        if (name == "RATE")
            bytes[32 + 32 * i + 11] = 'F';
    }
    WriteBytes(Host(dir) / "points.dbf", bytes);

    CDbf table;
    ASSERT_TRUE(table.Open((dir + L"\\points.dbf").c_str(), RW_READ, nullptr));
    ASSERT_EQ(table.GetNumRecords(), 3u);
    CStringArray names;
    table.GetAttributes(names);
    ASSERT_EQ(names.GetSize(), 6);
    const wchar_t* expectedNames[] = {L"NAME", L"CNT", L"VAL", L"FLAG", L"DAY", L"RATE"};
    const DBF_FIELD_TYPE expectedTypes[] = {DBF_FIELD_CHARACTER, DBF_FIELD_NUMERIC, DBF_FIELD_NUMERIC,
                                            DBF_FIELD_LOGICAL,   DBF_FIELD_DATE,    DBF_FIELD_FLOAT};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(names[i].Str(), expectedNames[i]);
        EXPECT_EQ(table.GetFieldDescriptor(i)->m_nType, expectedTypes[i]);
    }
    // GDAL's width of 254 is kept when reading, although CDbf limits character fields to 253 in
    // tables it creates.
    EXPECT_EQ(table.GetFieldDescriptor(0)->m_nLength, 254);

    std::wstring lorem;
    for (int i = 0; i < 5; ++i)
        lorem += L"The quick brown fox jumps over the lazy dog 0123456789. ";
    // Five repeats of 56 characters give 280. Cutting to 253 and adding the mark makes exactly
    // 254, the width of the field, so losing even the last character would show.
    lorem = lorem.substr(0, 253) + L"!";
    // The values ogrinfo shows for the three features (dates as stored, YYYYMMDD).
    const std::wstring expected[3][6] = {
        {L"Z\u00fcrich Stra\u00dfe \u20ac", L"12", L"-3.250000000000000", L"T", L"20240305",
         L"0.125000000000000"},
        {L"", L"", L"", L"", L"", L""},
        {lorem.substr(0, 254), L"-7", L"1000000.000000000000000", L"F", L"19991231", L"2.500000000000000"}};
    CStringArray values;
    for (DWORD r = 0; r < 3; ++r)
    {
        ASSERT_TRUE(table.ReadRecord(r, values));
        for (int i = 0; i < 6; ++i)
        {
            CString v(values[i]);
            // Trims both sides, because text is padded behind the value and numbers in front of
            // it.
            v.Trim();
            if (r == 1)
            {
                // Null values: blanks, or the overflow and empty-date forms GDAL writes.
                EXPECT_TRUE(v.IsEmpty() || v.SpanIncluding(L"*").GetLength() == v.GetLength() ||
                            v.Str() == L"00000000" || v.Str() == L"?")
                    << "field " << i;
                // The second feature has nothing but null values, so the exact comparison below
                // does not apply to it.
                continue;
            }
            EXPECT_EQ(v.Str(), expected[r][i]) << "record " << r << " field " << i;
        }
    }
}

TEST(Dbf, ARecordCountBeyondTheFileIsCutToTheRecordsPresent)
{
    const std::wstring dir = Folder("dbf-count");
    std::vector<std::string> records;
    for (int i = 0; i < 12; ++i)
    {
        std::string name = "row" + std::to_string(i);
        name.resize(32, ' ');
        // One flag, a 32-character name and 367 dots make 400 bytes. The dots fill two fields, 255
        // + 112, because a single width cannot go beyond 255.
        records.push_back(" " + name + std::string(400 - 33, '.'));
    }
    auto bytes = BuildDbf({{"NAME", 'C', 32, 0}, {"PAD", 'C', 255, 0}, {"MORE", 'C', 112, 0}}, records);
    // The file has 129 + 12 * 400 + 1 = 4930 bytes, far too few for the count set next.
    ASSERT_LT(bytes.size(), 5200u);
    // The count 4,278,190,092 (0xFF00000C) for a file of about 5 KB.
    bytes[7] = 0xFF;
    WriteBytes(Host(dir + L"\\t.dbf"), bytes);
    CDbf table;
    ASSERT_TRUE(table.Open((dir + L"\\t.dbf").c_str(), RW_READ, nullptr));
    EXPECT_EQ(table.GetNumRecords(), 12u);
    EXPECT_TRUE(table.IsRecordCountDamaged());
    // A caller looping to the count reads every record and stops at the end.
    CStringArray values;
    // The limit is the corrected count. With the stated one, the assertion inside would fail at r
    // = 12.
    for (DWORD r = 0; r < table.GetNumRecords(); ++r)
    {
        ASSERT_TRUE(table.ReadRecord(r, values)) << r;
        EXPECT_EQ(Trimmed(values[0]), L"row" + std::to_wstring(r));
    }
    EXPECT_TRUE(table.Close());

    // A true count is no damage, and a count below the records present is kept as it is.
    bytes[7] = 0;
    // The count is now 10 while 12 records are present. The two surplus records stay out of reach,
    // and the table is not reported as damaged.
    bytes[4] = 10;
    WriteBytes(Host(dir + L"\\t.dbf"), bytes);
    ASSERT_TRUE(table.Open((dir + L"\\t.dbf").c_str(), RW_READ, nullptr));
    EXPECT_EQ(table.GetNumRecords(), 10u);
    EXPECT_FALSE(table.IsRecordCountDamaged());
}
