// Every record type in every version: a body put together by hand from the field offsets is read
// with the right values, and writing those values gives the same bytes again. Records written in
// a version older than their own keep that version's layout.
#include "ProjectTestUtil.h"
#include "gps/CGPSData.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfBlobRecord.h"
#include "project/CUdfBufferedFile.h"
#include "project/CUdfFeatureEndRecord.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfFile.h"
#include "project/CUdfPointRecord.h"
#include "project/CUdfProjectRecord.h"
#include "project/CUdfTextRecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace projtest;

namespace
{
// Reads the one record of a file made of the file header and this record.
std::unique_ptr<CUdfRecord> ReadOnly(std::uint32_t type, unsigned version,
                                     const std::vector<unsigned char>& body)
{
    // Goes through a real file on disk, so the file header and the record header are parsed as
    // well as the body. The name is reused: each call truncates what the last one wrote.
    std::vector<unsigned char> file = FileHeader();
    Append(file, Record(type, version, 0, body));
    WriteHostFile("layout.udf", file);
    CUdfFile udf;
    if (!udf.Open(HandheldPath("layout.udf")))
        return nullptr;
    // The caller of ReadNextRecord takes ownership here. The record outlives udf, which is
    // destroyed on return, so the field checks and the write back run after the file object is
    // gone.
    std::unique_ptr<CUdfRecord> record(udf.ReadNextRecord(true));
    // A non-fatal check, because the fatal ASSERT macros need a function that returns void. The
    // caller tests the pointer for null itself.
    EXPECT_EQ(udf.GetError(), 0) << udf.GetErrorText().GetString();
    return record;
}

std::vector<unsigned char> BodyOf(CUdfRecord& record, WORD version)
{
    CUdfMemFile mem;
    // Version 0 asks for the record's own version; another number asks for that layout. The record
    // is not const because Write may change it, as the level of a project record shows further
    // down.
    EXPECT_TRUE(record.Write(mem, 0, version));
    return mem.Data();
}

// One body serves twice: as the input that is read, and as the bytes expected when the record is
// written again. The check runs between the two, on the record that was read.
struct LayoutCase
{
    const char* name;
    std::uint32_t type;
    unsigned version;
    std::vector<unsigned char> body;
    std::function<void(const CUdfRecord&)> check;
};

// Both constants use the full precision of a double and are compared with EXPECT_EQ, not with a
// tolerance. A reader or writer that passed them through a float would fail.
const double kLat = 0.7853981633974483;
const double kLon = -2.1234567890123457;

std::vector<LayoutCase> Cases()
{
    std::vector<LayoutCase> cases;

    // The 34 bytes are the id (0 to 3), a 22-byte name slot (4 to 25), the kind, the colour and
    // the symbol. The id has four different bytes, so a swapped byte order shows. The name is
    // stored as one byte per character, and 0xE9 must come back as U+00E9.
    cases.push_back(
        {"feature v1", 1, 1,
         Bytes(34).u32(0, 0x01020304).ansi(4, "Caf\xE9 Oak").u16(26, 2).u32(28, 0x00112233).u16(32, 7).data(),
         [](const CUdfRecord& r)
         {
             const auto& f = static_cast<const CUdfFeatureRecord&>(r);
             EXPECT_EQ(f.m_nId, 0x01020304u);
             EXPECT_STREQ(f.m_strName, L"Caf\u00e9 Oak");
             EXPECT_EQ(f.m_nKind, 2);
             EXPECT_EQ(f.m_crColor, 0x00112233u);
             EXPECT_EQ(f.m_nIconSymbol, 7);
         }});
    // The layout is the one of version 1 except for the name, now UTF-16: 42 bytes from offset 4
    // to 45, room for 20 characters and a terminator. Every later field moves up by 20 bytes, so
    // the kind goes from 26 to 46.
    cases.push_back({"feature v2", 1, 2,
                     Bytes(54)
                         .u32(0, 77)
                         .utf16(4, L"Stra\u00dfe \u03a9")
                         .u16(46, 3)
                         .u32(48, 0x00FF00FF)
                         .u16(52, 34)
                         .data(),
                     [](const CUdfRecord& r)
                     {
                         const auto& f = static_cast<const CUdfFeatureRecord&>(r);
                         EXPECT_EQ(f.m_nId, 77u);
                         EXPECT_STREQ(f.m_strName, L"Stra\u00dfe \u03a9");
                         EXPECT_EQ(f.m_nKind, 3);
                         EXPECT_EQ(f.m_crColor, 0x00FF00FFu);
                         EXPECT_EQ(f.m_nIconSymbol, 34);
                     }});
    // The name slot grows to 512 bytes (4 to 515), which is 256 UTF-16 units. The 255 characters
    // here are the longest name that still leaves room for the terminator, so a reader that stops
    // one short, or runs on into the kind at 516, is caught.
    cases.push_back({"feature v3", 1, 3,
                     Bytes(524)
                         .u32(0, 9)
                         .utf16(4, std::wstring(255, L'x'))
                         .u16(516, 1)
                         .u32(518, 0x00ABCDEF)
                         .u16(522, 36)
                         .data(),
                     [](const CUdfRecord& r)
                     {
                         const auto& f = static_cast<const CUdfFeatureRecord&>(r);
                         EXPECT_EQ(f.m_nId, 9u);
                         EXPECT_EQ(f.m_strName.GetLength(), 255);
                         EXPECT_EQ(f.m_nKind, 1);
                         EXPECT_EQ(f.m_crColor, 0x00ABCDEFu);
                         EXPECT_EQ(f.m_nIconSymbol, 36);
                     }});
    // Two ids, a 22-byte name at 8, then the time at 30 and four doubles from 34 on. There is no
    // padding, so the doubles do not start on multiples of 8, and the body ends with the quality
    // at 66. Epochs and offset have no place in this version and must read as 0.
    cases.push_back({"point v1", 2, 1,
                     Bytes(68)
                         .u32(0, 5)
                         .u32(4, 42)
                         .ansi(8, "Pt\xE9")
                         .u32(30, 1700000000u)
                         .f64(34, kLat)
                         .f64(42, kLon)
                         .f64(50, 123.25)
                         .f64(58, 0.5)
                         .u16(66, 6)
                         .data(),
                     [](const CUdfRecord& r)
                     {
                         const auto& p = static_cast<const CUdfPointRecord&>(r);
                         EXPECT_EQ(p.m_nFeatureId, 5u);
                         EXPECT_EQ(p.m_nPointId, 42u);
                         EXPECT_STREQ(p.m_strName, L"Pt\u00e9");
                         EXPECT_EQ(p.m_tTime, 1700000000u);
                         EXPECT_EQ(p.m_dLatitude, kLat);
                         EXPECT_EQ(p.m_dLongitude, kLon);
                         EXPECT_EQ(p.m_dHeight, 123.25);
                         EXPECT_EQ(p.m_dStdDev, 0.5);
                         EXPECT_EQ(p.m_nQuality, 6);
                         EXPECT_EQ(p.m_nEpochs, 0);
                         EXPECT_EQ(p.m_nOffsetFlag, 0);
                     }});
    // The name takes 42 bytes (8 to 49), which moves the time from 30 to 50. After the quality at
    // 86 come the fields version 1 lacks: epochs at 88, offset flag at 90, bearing at 92 and
    // distance at 100, for 108 bytes in all.
    cases.push_back({"point v2", 2, 2,
                     Bytes(108)
                         .u32(0, 5)
                         .u32(4, 43)
                         .utf16(8, L"P\u00f8int-20-characters")
                         .u32(50, 1700000100u)
                         .f64(54, kLat)
                         .f64(62, kLon)
                         .f64(70, -12.5)
                         .f64(78, 0.125)
                         .u16(86, 12)
                         .u16(88, 30)
                         .u16(90, 1)
                         .f64(92, 1.5)
                         .f64(100, 20.0)
                         .data(),
                     [](const CUdfRecord& r)
                     {
                         const auto& p = static_cast<const CUdfPointRecord&>(r);
                         EXPECT_EQ(p.m_nPointId, 43u);
                         EXPECT_STREQ(p.m_strName, L"P\u00f8int-20-characters");
                         EXPECT_EQ(p.m_tTime, 1700000100u);
                         EXPECT_EQ(p.m_dLatitude, kLat);
                         EXPECT_EQ(p.m_dLongitude, kLon);
                         EXPECT_EQ(p.m_dHeight, -12.5);
                         EXPECT_EQ(p.m_dStdDev, 0.125);
                         EXPECT_EQ(p.m_nQuality, 12); // kept as stored in version 2
                         EXPECT_EQ(p.m_nEpochs, 30);
                         EXPECT_EQ(p.m_nOffsetFlag, 1);
                         EXPECT_EQ(p.m_dOffsetBearing, 1.5);
                         EXPECT_EQ(p.m_dOffsetDistance, 20.0);
                     }});
    // The value slot has 41 bytes (28 to 68), that is 40 characters and a terminator, so the sub
    // value starts at the odd offset 69 and has 21 bytes. The three doubles follow at 90, 98 and
    // 106 in the order value, minimum, maximum.
    cases.push_back({"attribute v1", 5, 1,
                     Bytes(138)
                         .u32(0, 8)
                         .ansi(4, "Species")
                         .u16(26, 3)
                         .ansi(28, "Conifer")
                         .ansi(69, "Pine")
                         .f64(90, 2.5)
                         .f64(98, -1.0)
                         .f64(106, 99.0)
                         .u16(114, 2)
                         .ansi(116, "PDOP")
                         .data(),
                     [](const CUdfRecord& r)
                     {
                         const auto& a = static_cast<const CUdfAttributeRecord&>(r);
                         EXPECT_EQ(a.m_nFeatureId, 8u);
                         EXPECT_STREQ(a.m_strName, L"Species");
                         EXPECT_EQ(a.m_nValueKind, 3);
                         EXPECT_STREQ(a.m_strValue, L"Conifer");
                         EXPECT_STREQ(a.m_strSubValue, L"Pine");
                         EXPECT_EQ(a.m_dValue, 2.5);
                         EXPECT_EQ(a.m_dMin, -1.0);
                         EXPECT_EQ(a.m_dMax, 99.0);
                         EXPECT_EQ(a.m_nDecimals, 2);
                         EXPECT_STREQ(a.m_strAutoSource, L"PDOP");
                     }});
    // The value is filled to its limit: 40 characters take 80 bytes from 48 to 127, the terminator
    // takes 128 and 129, and the sub value begins at 130. A slot that is one unit too short or too
    // long would shift everything behind it.
    cases.push_back({"attribute v2", 5, 2,
                     Bytes(240)
                         .u32(0, 8)
                         .utf16(4, L"H\u00f6he")
                         .u16(46, 2)
                         .utf16(48, std::wstring(40, L't'))
                         .utf16(130, L"sub")
                         .f64(172, 1234567.25)
                         .f64(180, 0.0)
                         .f64(188, 1e7)
                         .u16(196, 2)
                         .utf16(198, L"FeatArea")
                         .data(),
                     [](const CUdfRecord& r)
                     {
                         const auto& a = static_cast<const CUdfAttributeRecord&>(r);
                         EXPECT_STREQ(a.m_strName, L"H\u00f6he");
                         EXPECT_EQ(a.m_nValueKind, 2);
                         EXPECT_EQ(a.m_strValue.GetLength(), 40);
                         EXPECT_STREQ(a.m_strSubValue, L"sub");
                         EXPECT_EQ(a.m_dValue, 1234567.25);
                         EXPECT_EQ(a.m_dMax, 1e7);
                         EXPECT_EQ(a.m_nDecimals, 2);
                         EXPECT_STREQ(a.m_strAutoSource, L"FeatArea");
                     }});
    // Name, value and sub value have 512 bytes each (at 4, 518 and 1030), the automatic source 128
    // bytes at 1568. Value and source are filled to 255 and 63 characters, one unit short of their
    // slots. The two extra doubles at 1696 and 1704 exist in this version only and close the body
    // at 1712 bytes.
    cases.push_back({"attribute v3", 5, 3,
                     Bytes(1712)
                         .u32(0, 11)
                         .utf16(4, L"Notes")
                         .u16(516, 1)
                         .utf16(518, std::wstring(255, L'n'))
                         .utf16(1030, L"s")
                         .f64(1542, 3.0)
                         .f64(1550, 1.0)
                         .f64(1558, 5.0)
                         .u16(1566, 1)
                         .utf16(1568, std::wstring(63, L'a'))
                         .f64(1696, 6.5)
                         .f64(1704, -7.25)
                         .data(),
                     [](const CUdfRecord& r)
                     {
                         const auto& a = static_cast<const CUdfAttributeRecord&>(r);
                         EXPECT_EQ(a.m_nFeatureId, 11u);
                         EXPECT_STREQ(a.m_strName, L"Notes");
                         EXPECT_EQ(a.m_nValueKind, 1);
                         EXPECT_EQ(a.m_strValue.GetLength(), 255);
                         EXPECT_EQ(a.m_dValue, 3.0);
                         EXPECT_EQ(a.m_nDecimals, 1);
                         EXPECT_EQ(a.m_strAutoSource.GetLength(), 63);
                         EXPECT_EQ(a.m_dExtraA, 6.5);
                         EXPECT_EQ(a.m_dExtraB, -7.25);
                     }});
    // The user name has 21 bytes (10 to 30), so the three file names sit at odd offsets, 256 bytes
    // apart: 31, 287 and 543. The first four bytes are left at 0. This body holds neither a level
    // nor a basemap or map extent, so the last checks pin what those members get from a version 1
    // record: level 1, an empty text and zeros.
    cases.push_back({"project v1", 3, 1,
                     Bytes(928)
                         .u32(4, 1600000000u)
                         .u16(8, 0xBEEF)
                         .ansi(10, "Ren\xE9")
                         .ansi(31, "\\GeoData\\a.fea")
                         .ansi(287, "\\GeoData\\w.way")
                         .ansi(543, "\\z.zon")
                         .ansi(799, "1,2,3")
                         .data(),
                     [](const CUdfRecord& r)
                     {
                         const auto& p = static_cast<const CUdfProjectRecord&>(r);
                         EXPECT_EQ(p.m_tCreated, 1600000000u);
                         EXPECT_EQ(p.m_nHeaderValue, 0xBEEF);
                         EXPECT_STREQ(p.m_strUserName, L"Ren\u00e9");
                         EXPECT_STREQ(p.m_strFeatureFile, L"\\GeoData\\a.fea");
                         EXPECT_STREQ(p.m_strWaypointFile, L"\\GeoData\\w.way");
                         EXPECT_STREQ(p.m_strZoneFile, L"\\z.zon");
                         EXPECT_STREQ(p.m_strGeodeticParams, L"1,2,3");
                         EXPECT_EQ(p.m_nLevel, 1u);
                         EXPECT_TRUE(p.m_strBasemapConfig.IsEmpty());
                         EXPECT_EQ(p.m_dMapMinX, 0.0);
                         EXPECT_EQ(p.m_dMapMaxY, 0.0);
                     }});
    {
        // Texts are UTF-16 here: 42 bytes for the user name at 10, 512 for each file name and 256
        // for the geodetic parameters at 1588. Each field gets a value of its own, so two fields
        // read in the wrong order cannot pass unnoticed.
        Bytes b(4086);
        b.u32(0, 1)
            .u32(4, 1600000001u)
            .u16(8, 3)
            .utf16(10, L"User")
            .utf16(52, L"f.fea")
            .utf16(564, L"w.way")
            .utf16(1076, L"z.zon")
            .utf16(1588, L"9,8,7")
            .utf16(1844, L"base.bmc")
            .utf16(2356, L"extra1")
            .u32(2868, 2);
        // Eight doubles from 2872 to 2935 with the values 0.5, 1.0 and so on up to 4.0. The checks
        // below show the order of the first four: minimum X, maximum X, minimum Y, maximum Y, not
        // both minimums first. The other four are data values.
        for (int i = 0; i < 8; ++i)
            b.f64(2872 + 8 * i, 0.5 * (i + 1));
        // Counts, times and texts go on without a gap after the doubles. The two raw blocks at the
        // end are marked only in their first and last byte: 4034 and 4065 span 32 bytes, 4070 and
        // 4085 span 16. The marks thus prove both the start and the length of each block.
        b.u32(2936, 1000)
            .u32(2940, 20)
            .u32(2944, 3)
            .u32(2948, 1600000100u)
            .u32(2952, 1600000200u)
            .utf16(2956, L"Last")
            .u32(2998, 11)
            .utf16(3002, L"extra2")
            .u32(3514, 12)
            .utf16(3518, L"extra3")
            .u32(4030, 13)
            .u8(4034, 0xA1)
            .u8(4065, 0xA2)
            .u32(4066, 14)
            .u8(4070, 0xB1)
            .u8(4085, 0xB2);
        cases.push_back({"project v2", 3, 2, b.data(),
                         [](const CUdfRecord& r)
                         {
                             const auto& p = static_cast<const CUdfProjectRecord&>(r);
                             EXPECT_EQ(p.m_nFlags, 1u);
                             EXPECT_EQ(p.m_tCreated, 1600000001u);
                             EXPECT_EQ(p.m_nHeaderValue, 3);
                             EXPECT_STREQ(p.m_strUserName, L"User");
                             EXPECT_STREQ(p.m_strFeatureFile, L"f.fea");
                             EXPECT_STREQ(p.m_strWaypointFile, L"w.way");
                             EXPECT_STREQ(p.m_strZoneFile, L"z.zon");
                             EXPECT_STREQ(p.m_strGeodeticParams, L"9,8,7");
                             EXPECT_STREQ(p.m_strBasemapConfig, L"base.bmc");
                             EXPECT_STREQ(p.m_strExtraText1, L"extra1");
                             EXPECT_EQ(p.m_nLevel, 2u);
                             EXPECT_EQ(p.m_dMapMinX, 0.5);
                             EXPECT_EQ(p.m_dMapMaxX, 1.0);
                             EXPECT_EQ(p.m_dMapMinY, 1.5);
                             EXPECT_EQ(p.m_dMapMaxY, 2.0);
                             EXPECT_EQ(p.m_dData1, 2.5);
                             EXPECT_EQ(p.m_dData4, 4.0);
                             EXPECT_EQ(p.m_nPointCount, 1000u);
                             EXPECT_EQ(p.m_nFeatureCount, 20u);
                             EXPECT_EQ(p.m_nThirdCount, 3u);
                             EXPECT_EQ(p.m_tFirst, 1600000100u);
                             EXPECT_EQ(p.m_tLast, 1600000200u);
                             EXPECT_STREQ(p.m_strLastPoint, L"Last");
                             EXPECT_EQ(p.m_nValue1, 11u);
                             EXPECT_STREQ(p.m_strExtraText2, L"extra2");
                             EXPECT_EQ(p.m_nValue2, 12u);
                             EXPECT_STREQ(p.m_strExtraText3, L"extra3");
                             EXPECT_EQ(p.m_nValue3, 13u);
                             EXPECT_EQ(p.m_BlockA[0], 0xA1);
                             EXPECT_EQ(p.m_BlockA[31], 0xA2);
                             EXPECT_EQ(p.m_nValue4, 14u);
                             EXPECT_EQ(p.m_BlockB[0], 0xB1);
                             EXPECT_EQ(p.m_BlockB[15], 0xB2);
                         }});
    }
    // The id is the whole body, four bytes.
    cases.push_back({"feature end v1", 4, 1, Bytes(4).u32(0, 0xCAFE).data(), [](const CUdfRecord& r) {
                         EXPECT_EQ(static_cast<const CUdfFeatureEndRecord&>(r).m_nFeatureId, 0xCAFEu);
                     }});
    // The literal is split after \xDF because a hex escape takes in all hex digits that follow,
    // and the "e" is one of them. The body is a single 256-byte slot of one byte per character.
    cases.push_back({"text v1", 6, 1,
                     Bytes(256)
                         .ansi(0, "BMC:Stra\xDF"
                                  "e")
                         .data(),
                     [](const CUdfRecord& r)
                     { EXPECT_STREQ(static_cast<const CUdfTextRecord&>(r).m_strText, L"BMC:Stra\u00dfe"); }});
    // The slot still has 256 units but each takes two bytes, hence 512.
    cases.push_back({"text v2", 6, 2,
                     Bytes(512).utf16(0, L"ZOM:1.00000000,2.00000000,3.00000000,4.00000000").data(),
                     [](const CUdfRecord& r)
                     {
                         EXPECT_STREQ(static_cast<const CUdfTextRecord&>(r).m_strText,
                                      L"ZOM:1.00000000,2.00000000,3.00000000,4.00000000");
                     }});
    // Both versions use the same body; only the version in the record header differs. The size S
    // at offset 4 counts the bytes after itself: 4 for N, 8 for the name, 4 for the data length
    // and 16 of data make 32. With the kind and S in front the body has 40 bytes.
    for (unsigned version : {1u, 2u})
    {
        // Name "ab" takes N = 8, data 16 bytes: S = 32, body 40.
        cases.push_back({version == 1 ? "blob v1" : "blob v2", 9, version,
                         Bytes(40)
                             .u32(0, 7)
                             .u32(4, 32)
                             .u32(8, 8)
                             .utf16(12, L"ab")
                             .u32(20, 16)
                             .u32(24, 1)
                             .u32(28, 2)
                             .u32(32, 3)
                             .u32(36, 4)
                             .data(),
                         [](const CUdfRecord& r)
                         {
                             const auto& b = static_cast<const CUdfBlobRecord&>(r);
                             EXPECT_EQ(b.m_nKind, 7u);
                             EXPECT_EQ(b.m_nDataSize, 32u);
                             // The position counts from the start of the file: 50 bytes of file
                             // header, 14 of record header, then the kind and the size, which
                             // makes 72.
                             EXPECT_EQ(b.m_nDataPos, 50u + 14u + 8u);
                             CString name;
                             DWORD a = 0, bb = 0, c = 0, d = 0;
                             // A failing ASSERT leaves only this lambda, not the test, so the
                             // write back check of the same case still runs.
                             ASSERT_TRUE(b.GetKind7(name, a, bb, c, d));
                             EXPECT_STREQ(name, L"ab");
                             EXPECT_EQ(a, 1u);
                             EXPECT_EQ(bb, 2u);
                             EXPECT_EQ(c, 3u);
                             EXPECT_EQ(d, 4u);
                         }});
    }
    return cases;
}
} // namespace

TEST(RecordLayout, HandBuiltBodiesReadAndWriteBackByteForByte)
{
    for (const LayoutCase& c : Cases())
    {
        // Names the case in each failure message, since all cases share the same check lines.
        SCOPED_TRACE(c.name);
        std::unique_ptr<CUdfRecord> record = ReadOnly(c.type, c.version, c.body);
        // Fatal on purpose: the lines below dereference the record. It ends the whole test, so the
        // cases after a failed one do not run.
        ASSERT_TRUE(record);
        EXPECT_EQ(record->m_nType, c.type);
        EXPECT_EQ(record->m_nVersion, c.version);
        // Version 0 means the record's own version here too, as in Write.
        EXPECT_EQ(record->GetSize(0), c.body.size());
        c.check(*record);
        // Compares the whole body, so it also covers what the field checks leave out, such as the
        // zero bytes behind a short text or the sub value of the version 3 attribute.
        EXPECT_EQ(BodyOf(*record, 0), c.body);
    }
}

TEST(RecordLayout, OlderVersionsWrittenFromNewerRecordsKeepTheirLayout)
{
    // Longer than the 20 characters that the name slots of feature versions 1 and 2 hold. The name
    // is cut to "Twenty-five characte" without an error, unlike the attribute value further down,
    // which is refused.
    const std::wstring longName = L"Twenty-five characters!!!";
    {
        CUdfFeatureRecord f;
        f.m_nId = 4;
        f.m_strName = longName.c_str();
        f.m_nKind = 2;
        f.m_crColor = 0x00102030;
        f.m_nIconSymbol = 33;
        EXPECT_EQ(BodyOf(f, 1), Bytes(34)
                                    .u32(0, 4)
                                    .ansi(4, "Twenty-five characte")
                                    .u16(26, 2)
                                    .u32(28, 0x00102030)
                                    .u16(32, 33)
                                    .data());
        // Written from the same object after version 1. The name still has its 20 characters in
        // UTF-16, and the fields behind it sit at the offsets of version 2.
        EXPECT_EQ(BodyOf(f, 2), Bytes(54)
                                    .u32(0, 4)
                                    .utf16(4, L"Twenty-five characte")
                                    .u16(46, 2)
                                    .u32(48, 0x00102030)
                                    .u16(52, 33)
                                    .data());
    }
    {
        CUdfPointRecord p;
        p.m_nFeatureId = 1;
        p.m_nPointId = 2;
        p.m_strName = L"P1";
        p.m_tTime = 100;
        p.m_dLatitude = kLat;
        p.m_dLongitude = kLon;
        p.m_dHeight = 3.0;
        p.m_dStdDev = 0.25;
        p.m_nQuality = 2;
        p.m_nEpochs = 10;
        // The epochs and the offset are set so that there is something to lose: version 1 has no
        // place for them, and the expected 68 bytes end with the quality at 66.
        p.SetOffset(1.0, 2.0);
        EXPECT_EQ(BodyOf(p, 1), Bytes(68)
                                    .u32(0, 1)
                                    .u32(4, 2)
                                    .ansi(8, "P1")
                                    .u32(30, 100)
                                    .f64(34, kLat)
                                    .f64(42, kLon)
                                    .f64(50, 3.0)
                                    .f64(58, 0.25)
                                    .u16(66, 2)
                                    .data());
    }
    {
        CUdfAttributeRecord a;
        a.m_nFeatureId = 3;
        a.m_strName = L"Comment";
        a.m_nValueKind = 1;
        // Exactly the 40 characters that the value slots of versions 1 and 2 can hold, so both
        // writes succeed. The extra double set below has no field in either version and is dropped
        // without an error.
        a.m_strValue = CString(std::wstring(40, L'v'));
        a.m_strAutoSource = L"";
        a.m_dExtraA = 9.0;
        EXPECT_EQ(
            BodyOf(a, 2),
            Bytes(240).u32(0, 3).utf16(4, L"Comment").u16(46, 1).utf16(48, std::wstring(40, L'v')).data());
        EXPECT_EQ(BodyOf(a, 1),
                  Bytes(138).u32(0, 3).ansi(4, "Comment").u16(26, 1).ansi(28, std::string(40, 'v')).data());
        // A longer text does not fit the older layouts: refused, never cut to 40 characters. The
        // current layout keeps 255.
        a.m_strValue = CString(std::wstring(300, L'v'));
        for (WORD older : {1, 2})
        {
            // A new memory file for each try, so that one attempt cannot influence the next.
            CUdfMemFile refused;
            EXPECT_FALSE(a.Write(refused, 0, older)) << older;
        }
        const std::vector<unsigned char> v3 = BodyOf(a, 3);
        // Fatal because the slice below reaches up to offset 1030; on a shorter body its iterators
        // would run past the end.
        ASSERT_EQ(v3.size(), 1712u);
        // Cuts out the value slot, 518 to 1029. Of the 300 characters 255 remain: 510 bytes of
        // text, then two zero bytes for the terminator.
        EXPECT_EQ(std::vector<unsigned char>(v3.begin() + 518, v3.begin() + 1030),
                  Bytes(512).utf16(0, std::wstring(255, L'v')).data()); // 255 characters and the terminator
    }
    {
        CUdfProjectRecord p;
        p.m_tCreated = 1234;
        p.m_nHeaderValue = 5;
        p.m_strUserName = L"U";
        p.m_strBasemapConfig = L"dropped in version 1";
        // The basemap text is not among the expected bytes, because version 1 has no field for it;
        // it is left out and the write still succeeds.
        EXPECT_EQ(BodyOf(p, 1), Bytes(928).u32(4, 1234).u16(8, 5).ansi(10, "U").data());
        EXPECT_EQ(p.m_nLevel, 1u); // an explicit version becomes the level
    }
    {
        CUdfTextRecord t;
        t.m_strText = L"BMC:x";
        EXPECT_EQ(BodyOf(t, 1), Bytes(256).ansi(0, "BMC:x").data());
    }
    {
        CUdfFeatureEndRecord e;
        e.m_nFeatureId = 12;
        // This type has one layout: its own version (0), 1 and 2 give the same four bytes. Version
        // 2 is accepted here, although the records in the next test refuse a version above their
        // own.
        for (WORD v : {0, 1, 2})
            EXPECT_EQ(BodyOf(e, v), Bytes(4).u32(0, 12).data());
    }
}

TEST(RecordLayout, NoRecordWritesAVersionNewerThanItsOwnOrUnknown)
{
    // The versions are lowered by hand to stand for records read from older files. Such a record
    // may be written in its own version or an older one, but not raised to a newer layout.
    CUdfFeatureRecord f;
    f.m_nVersion = 1;
    CUdfPointRecord p;
    p.m_nVersion = 1;
    CUdfAttributeRecord a;
    a.m_nVersion = 2;
    CUdfTextRecord t;
    t.m_nVersion = 1;
    CUdfProjectRecord pr;
    pr.m_nVersion = 1;
    // The first five ask for one version above the record's own. The last two ask for numbers
    // beyond the highest layout of their type, which is 3 for features and attributes.
    const std::pair<CUdfRecord*, WORD> refused[] = {{&f, 2},  {&p, 2}, {&a, 3}, {&t, 2},
                                                    {&pr, 2}, {&f, 4}, {&a, 9}};
    for (auto [record, version] : refused)
    {
        CUdfMemFile mem;
        EXPECT_FALSE(record->Write(mem, 0, version)) << record->m_nType << " v" << version;
        // The refusal has to come before the first byte is written, so that a caller's file is not
        // left with part of a body.
        EXPECT_EQ(mem.GetLength(), 0u);
    }
    // New records with their default version, asked for the number after their last layout. A size
    // of 0 is the answer for an unknown version, so a caller must not take it for an empty body.
    EXPECT_EQ(CUdfFeatureRecord().GetSize(4), 0u);
    EXPECT_EQ(CUdfPointRecord().GetSize(3), 0u);
    EXPECT_EQ(CUdfAttributeRecord().GetSize(4), 0u);
}

TEST(RecordLayout, FieldChecksOnRead)
{
    struct Bad
    {
        const char* name;
        std::uint32_t type;
        unsigned version;
        std::vector<unsigned char> body;
        int error; // 0: read, with the value checked below
    };
    // Features accept kinds 1 to 3, and 0 and 4 are the values just outside: both fail with error
    // 5. A bad attribute kind is an error only in version 1 (12); versions 2 and 3 read the record
    // and replace the kind. A version 1 point with quality 12 is read as well, with the quality
    // replaced.
    const Bad cases[] = {
        {"feature kind 4", 1, 3, Bytes(524).u32(0, 1).u16(516, 4).data(), 5},
        {"feature kind 0", 1, 1, Bytes(34).u32(0, 1).u16(26, 0).data(), 5},
        {"attribute v1 kind 9", 5, 1, Bytes(138).u16(26, 9).data(), 12},
        {"attribute v2 kind 9", 5, 2, Bytes(240).u16(46, 9).data(), 0},
        {"attribute v3 kind 0", 5, 3, Bytes(1712).u16(516, 0).data(), 0},
        {"point v1 quality 12", 2, 1, Bytes(68).u16(66, 12).data(), 0},
    };
    for (const Bad& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> file = FileHeader();
        Append(file, Record(c.type, c.version, 0, c.body));
        WriteHostFile("bad.udf", file);
        CUdfFile udf;
        // Opening succeeds even for a file whose record is bad; the error appears only when the
        // record is read. ReadOnly cannot be used here because it expects error 0 itself.
        ASSERT_TRUE(udf.Open(HandheldPath("bad.udf")));
        std::unique_ptr<CUdfRecord> record(udf.ReadNextRecord(true));
        EXPECT_EQ(udf.GetError(), c.error);
        // The two results must agree: an error gives no record, and a record comes only without an
        // error.
        EXPECT_EQ(record != nullptr, c.error == 0);
        // The record has to be tested first, as the version 1 attribute case has type 5 but yields
        // none.
        if (record && c.type == 5)
        {
            EXPECT_EQ(static_cast<CUdfAttributeRecord&>(*record).m_nValueKind, 2); // read as a number
        }
        if (record && c.type == 2)
        {
            // Version 1 turns the unlisted code 12 into 10, the value of UDF_SIGNAL_UNKNOWN,
            // whereas the version 2 point in the layout cases keeps its 12 as stored.
            EXPECT_EQ(static_cast<CUdfPointRecord&>(*record).m_nQuality, 10);
        }
    }
}

TEST(RecordLayout, PointWrittenAsVersionOneKeepsItsPositionToTheLastBit)
{
    CUdfPointRecord p;
    // The sum is not the double nearest to 0.3 but differs from it in the last bits, so any
    // rounding on the way shows. The height of 1e-300 serves the same end: as a float it would
    // become 0.
    p.m_dLatitude = 0.1 + 0.2;
    p.m_dLongitude = -3.141592653589793;
    p.m_dHeight = 1e-300;
    p.m_nEpochs = 5;
    p.SetOffset(1, 2);
    CUdfMemFile mem;
    ASSERT_TRUE(p.Write(mem, 0, 1));
    CUdfPointRecord back;
    // The body does not carry its version, so Read takes the layout from this member. It must be
    // set before the call, or the 68 bytes would be read with the offsets of another version.
    back.m_nVersion = 1;
    // Writing leaves the position behind the last byte; without the step back Read would find
    // nothing.
    mem.Seek(0, CFile::begin);
    ASSERT_TRUE(back.Read(mem));
    EXPECT_EQ(back.m_dLatitude, p.m_dLatitude);
    EXPECT_EQ(back.m_dLongitude, p.m_dLongitude);
    EXPECT_EQ(back.m_dHeight, p.m_dHeight);
    // The 5 epochs and the offset of p have no field in version 1, so they are 0 in the copy,
    // while the position above is equal bit for bit.
    EXPECT_EQ(back.m_nEpochs, 0);
    EXPECT_EQ(back.m_nOffsetFlag, 0);
    EXPECT_EQ(back.m_dOffsetDistance, 0.0);
}

// A point record takes the quality code of the receiver's fix as it stands: both sides see the one
// list of codes (a file may include the fix records and the point records together).
TEST(RecordLayout, GpsQualityCodesAreOneListForFixesAndPoints)
{
    // The numbers are spelled out because point records store them in files as 16-bit values.
    // Inserting a code in the middle of the list would change the meaning of the later ones in
    // existing files; this test fails if one of these values moves.
    const std::pair<int, int> codes[] = {
        {UDF_SIGNAL_NONE, 0},       {UDF_SIGNAL_GPS, 1},       {UDF_SIGNAL_CORRECTED_GPS, 2},
        {UDF_SIGNAL_CALCULATED, 3}, {UDF_SIGNAL_MANUAL, 4},    {UDF_SIGNAL_RTK_CODE, 5},
        {UDF_SIGNAL_RTK_FIXED, 6},  {UDF_SIGNAL_RTK_FLOAT, 7}, {UDF_SIGNAL_POSTPROCESSED, 8},
        {UDF_SIGNAL_WAAS, 9},       {UDF_SIGNAL_UNKNOWN, 10}};
    for (const auto& [code, value] : codes)
        EXPECT_EQ(code, value);
}
