// The MIF/MID reader and the MID table: files written by GDAL's MapInfo driver and a hand-written
// file with every object keyword and clause, compared with ogrinfo (vertices, values per column,
// the pen, brush and symbol of OGR's style strings); the token rules, the header order, the
// column types and the MID line index and value splitting, quoted values included.
#include "TestPaths.h"
#include "FmtTestUtil.h"

#include "basemap/CMidTable.h"
#include "basemap/CMifBasemapFile.h"

#include "foundation/MessageDialogs.h"
#include "res/FoundationRes.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <memory>

using namespace fmttest;

namespace
{
std::string Utf8(const CString& s)
{
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i)
    {
        const unsigned c = static_cast<unsigned>(s[i]);
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800)
        {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string HexColour(COLORREF c)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02x%02x%02x", static_cast<unsigned>(c & 0xFF),
                  static_cast<unsigned>(c >> 8 & 0xFF), static_cast<unsigned>(c >> 16 & 0xFF));
    return buf;
}

// The style strings ogrinfo prints, one per feature in order.
std::vector<std::string> OgrStyles(const std::wstring& path)
{
    std::vector<std::string> styles;
    const std::string text = bmtest::Run("ogrinfo -ro -al -q " + Quote(Host(path)));
    size_t at = 0;
    while ((at = text.find("OGRFeature(", at)) != std::string::npos)
    {
        const size_t next = text.find("OGRFeature(", at + 1);
        const size_t style = text.find("  Style = ", at);
        styles.push_back(style != std::string::npos && style < next
                             ? text.substr(style + 10, text.find('\n', style) - style - 10)
                             : std::string());
        at = at + 1;
    }
    return styles;
}

// The text of a style item such as "c:#ff0000" after its key, up to "," or ")".
std::string StyleItem(const std::string& style, const std::string& tool, const std::string& key)
{
    const size_t t = style.find(tool + "(");
    if (t == std::string::npos)
        return "";
    const size_t k = style.find(key, t);
    if (k == std::string::npos)
        return "";
    const size_t end = style.find_first_of(",)", k);
    return style.substr(k + key.size(), end - k - key.size());
}

// The geometry of every feature ogrinfo prints (texts may run over several lines, so only
// lines that start with a geometry keyword are parsed).
std::vector<OgrFeature> OgrGeometries(const std::wstring& path)
{
    std::vector<OgrFeature> out;
    std::istringstream lines(bmtest::Run("ogrinfo -ro -al -q " + Quote(Host(path))));
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.rfind("OGRFeature(", 0) == 0)
            out.emplace_back();
        else if (!out.empty())
            for (const char* kind :
                 {"  POINT", "  LINESTRING", "  MULTILINESTRING", "  POLYGON", "  MULTIPOLYGON"})
                if (line.rfind(std::string(kind) + " ", 0) == 0 && line.find(')') != std::string::npos)
                {
                    out.back().geometryType = kind + 2;
                    out.back().parts = ParseWktParts(line.substr(2));
                }
    }
    return out;
}

void ExpectSameParts(const CBasemapElement& e, const OgrFeature& f)
{
    const auto ours = ElementParts(e);
    ASSERT_EQ(ours.size(), f.parts.size());
    for (size_t i = 0; i < ours.size(); ++i)
    {
        ASSERT_EQ(ours[i].size(), f.parts[i].size());
        for (size_t k = 0; k < ours[i].size(); ++k)
        {
            EXPECT_NEAR(ours[i][k].first, f.parts[i][k].first, 1e-9 * std::fabs(f.parts[i][k].first) + 1e-12);
            EXPECT_NEAR(ours[i][k].second, f.parts[i][k].second,
                        1e-9 * std::fabs(f.parts[i][k].second) + 1e-12);
        }
    }
}

const char* const kHandMif = "Version 300\r\n"
                             "Charset \"WindowsLatin1\"\r\n"
                             "Delimiter \";\"\r\n"
                             "Unique 1\r\n"
                             "Index 1\r\n"
                             "CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\r\n"
                             "Columns 3\r\n"
                             "  id Integer\r\n"
                             "  label Char(20)\r\n"
                             "  amount Decimal(10,2)\r\n"
                             "Data\r\n"
                             "\r\n"
                             "NONE\r\n"
                             "point 10 20\r\n"
                             "    SYMBOL (34,16711680,9)\r\n"
                             "LINE 1 2 3 4\r\n"
                             "    PEN(3,5,255)\r\n"
                             "PLINE MULTIPLE 2\r\n"
                             "2\r\n"
                             "0 0\r\n"
                             "1 1\r\n"
                             "  2\r\n"
                             "2 2\r\n"
                             "3 3\r\n"
                             "    Pen (2,2,65280)\r\n"
                             "    Smooth\r\n"
                             "REGION 1\r\n"
                             "4\r\n"
                             "0 0\r\n"
                             "10 0\r\n"
                             "10 10\r\n"
                             "0 0\r\n"
                             "    PEN (1,2,0)\r\n"
                             "    BRUSH (2,16776960,0)\r\n"
                             "    CENTER 5 5\r\n"
                             "ARC 0 0 10 10\r\n"
                             "  0 90\r\n"
                             "    Pen (1,2,0)\r\n"
                             "TEXT\r\n"
                             "    \"Line1\\nLine2\"\r\n"
                             "    100 100 150 120\r\n"
                             "    Font (\"Arial\",0,0,255)\r\n"
                             "    Spacing 1.0\r\n"
                             "    Justify Center\r\n"
                             "    Angle 15\r\n"
                             "    Label Line Arrow 110 130\r\n"
                             "RECT 1 1 5 5\r\n"
                             "    Pen (1,2,0)\r\n"
                             "    Brush (1,0)\r\n"
                             "ROUNDRECT 2 2 6 6 0.5\r\n"
                             "ELLIPSE 3 3 7 8\r\n"
                             "    Brush (2,255,16777215)\r\n";
} // namespace

TEST(MifReader, GdalWrittenPairMatchesOgrinfo)
{
    REQUIRE_GDAL();
    ServicesScope scope;
    const std::wstring mif = Folder("mif1") + L"gdal.mif";
    int status = -1;
    // Written in a projected system in metres: the coordinates are read as they stand (a file
    // whose CoordSys is latitude/longitude is converted into the zone, as the shell's zone matrix
    // shows).
    bmtest::Run("ogr2ogr -f \"MapInfo File\" -dsco FORMAT=MIF -lco ENCODING=CP1252 -a_srs EPSG:32632 " +
                    Quote(Host(mif)) + " " + Quote(fs::path(ORVA_TEST_DATA) / "fmt_mif.geojson"),
                &status);
    ASSERT_EQ(status, 0);
    const std::vector<OgrFeature> gdal = OgrInfoFeatures(mif);
    ASSERT_EQ(gdal.size(), 5u);
    CVectorLayer layer;
    ASSERT_TRUE(LoadFile(layer, mif));
    const std::vector<CBasemapElement*> e = Elements(layer);
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0]->GetKind(), BM_KIND_STYLED_POINT);
    EXPECT_EQ(e[1]->GetKind(), BM_KIND_STYLED_LINE);
    EXPECT_EQ(e[2]->GetKind(), BM_KIND_STYLED_POLYLINE);
    EXPECT_EQ(e[3]->GetKind(), BM_KIND_STYLED_MULTIREGION);
    EXPECT_EQ(e[4]->GetKind(), BM_KIND_EMPTY);
    for (size_t i = 0; i < 4; ++i)
        ExpectSameParts(*e[i], gdal[i]);
    // Every value in its column, including the delimiter, the doubled quotes and the accents
    // inside quoted text.
    CBasemapAttrTable& table = *layer.m_AttrTable;
    for (size_t i = 0; i < gdal.size(); ++i)
        for (const auto& [name, value] : gdal[i].values)
        {
            CString ours;
            ASSERT_TRUE(table.FormatValue(ours, static_cast<uint32_t>(i + 1), CString(name.c_str()))) << name;
            std::string want = value, got = Utf8(ours);
            if (name == "day")
                want.erase(std::remove(want.begin(), want.end(), '/'), want.end());
            if (name == "ratio" || name == "count")
            {
                EXPECT_DOUBLE_EQ(std::stod(got), std::stod(want)) << name;
            }
            else
            {
                EXPECT_EQ(got, want) << name << " of " << i + 1;
            }
        }
    EXPECT_EQ(table.m_FieldTypes, (std::vector<int32_t>{BM_FIELD_TEXT, BM_FIELD_NUMERIC, BM_FIELD_NUMERIC,
                                                        BM_FIELD_DATE, BM_FIELD_TEXT}));
}

TEST(MifReader, EveryObjectAndClauseAgainstOgrStyles)
{
    REQUIRE_GDAL();
    ServicesScope scope;
    const std::wstring folder = Folder("mif2");
    const std::wstring mif = WriteFile(folder, "hand.mif", kHandMif);
    WriteFile(folder, "hand.mid",
              "0;\"none\";0\r\n1;\"pt\";1.5\r\n2;line;2\r\n3;\"p;l\";3\r\n4;reg;4\r\n5;arc;5\r\n6;text;"
              "6\r\n7;r;7\r\n"
              "8;rr;8\r\n9;\"e \"\"q\"\"\";9\r\n");
    const std::vector<OgrFeature> gdal = OgrGeometries(mif);
    const std::vector<std::string> styles = OgrStyles(mif);
    ASSERT_EQ(gdal.size(), 10u);
    // The arc is kept but not drawn: the layer says so once.
    CString shown;
    CTestDriver::OnDialog(IDD_MESSAGEBOX,
                          [&shown](CWnd* box)
                          {
                              shown = static_cast<CMessageBoxDlg*>(box)->m_strText;
                              CTestDriver::PressButton(box, IDCANCEL); // the box's OK button
                          });
    CVectorLayer layer;
    ASSERT_TRUE(LoadFile(layer, mif));
    EXPECT_EQ(shown, CString(L"1 features not loaded from layer hand.mif."));
    const std::vector<CBasemapElement*> e = Elements(layer);
    ASSERT_EQ(e.size(), 10u);
    const int32_t kinds[10] = {
        BM_KIND_EMPTY,         BM_KIND_STYLED_POINT,  BM_KIND_STYLED_LINE, BM_KIND_STYLED_POLYLINE,
        BM_KIND_STYLED_REGION, BM_KIND_ARC,           BM_KIND_TEXT,        BM_KIND_STYLED_RECT,
        BM_KIND_ROUNDRECT,     BM_KIND_STYLED_ELLIPSE};
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(e[i]->GetKind(), kinds[i]) << i;
    for (size_t i : {1, 2, 3, 4})
        ExpectSameParts(*e[i], gdal[i]);
    // Symbol: colour and size as OGR's style string gives them.
    EXPECT_EQ(HexColour(e[1]->GetSymbolColor()), StyleItem(styles[1], "SYMBOL", "c:#"));
    EXPECT_EQ(std::to_string(e[1]->GetSymbolSize()) + "pt", StyleItem(styles[1], "SYMBOL", "s:"));
    EXPECT_EQ(e[1]->GetSymbolCode(), 34);
    // Pens: colour and width; pattern 5 is dashed.
    for (size_t i : {2, 3, 4})
    {
        EXPECT_EQ(HexColour(e[i]->GetColor()), StyleItem(styles[i], "PEN", "c:#")) << i;
        EXPECT_EQ(std::to_string(e[i]->GetLineWidth()) + "px", StyleItem(styles[i], "PEN", "w:")) << i;
    }
    EXPECT_EQ(e[2]->GetLineStyle(), 1);
    EXPECT_EQ(e[3]->GetLineStyle(), 0);
    // Brushes: the foreground colour; pattern 1 leaves the area unfilled.
    EXPECT_EQ(HexColour(e[4]->GetFillColor()), StyleItem(styles[4], "BRUSH", "fc:#"));
    EXPECT_TRUE(e[4]->IsFilled());
    EXPECT_EQ(HexColour(e[9]->GetFillColor()), StyleItem(styles[9], "BRUSH", "fc:#"));
    EXPECT_FALSE(e[7]->IsFilled());
    // The arc is kept in its constructed state; the text has two lines, its font colour and
    // its label point.
    EXPECT_EQ(e[5]->GetPointCount(), 0u);
    auto* text = static_cast<CBasemapText*>(e[6]);
    EXPECT_EQ(text->m_strText, CString(L"Line1\nLine2"));
    EXPECT_EQ(text->GetColor(), 0xFF0000u);
    EXPECT_EQ(text->m_Anchor.m_Point.x, 110.0);
    EXPECT_EQ(static_cast<CBasemapEllipse*>(e[8])->m_dRadius, 0.5);
    CBoundingBox box;
    e[9]->GetExtents(box);
    EXPECT_EQ(box.MaxY(), 8.0);
    // MID values with the ";" delimiter, quoted ones included.
    CBasemapAttrTable& table = *layer.m_AttrTable;
    EXPECT_EQ(Value(table, 4, "label"), "p;l");
    EXPECT_EQ(Value(table, 10, "label"), "e \"q\"");
    EXPECT_EQ(Value(table, 3, "label"), "line");
    EXPECT_EQ(Value(table, 2, "amount"), "1.5");
}

TEST(MifReader, TokensHeadersClausesAndFailures)
{
    ServicesScope scope;
    const std::wstring folder = Folder("mif3");
    // Reads every element of a MIF text; answers false when a read fails.
    auto read =
        [&folder](const std::string& text, std::vector<std::unique_ptr<CBasemapElement>>& out, bool& opened)
    {
        static int n = 0;
        const std::wstring path = WriteFile(folder, "t" + std::to_string(n++) + ".mif", text);
        CMifBasemapFile driver;
        out.clear();
        opened = driver.Open(path.c_str());
        if (!opened)
            return false;
        for (;;)
        {
            CBasemapElement* e = driver.ReadNextElement();
            if (!e)
                return false;
            if (IsBasemapEndMarker(e))
                return true;
            out.emplace_back(e);
        }
    };
    const std::string head = "version 300\ncolumns 1\n  a char(4)\ndata\n";
    std::vector<std::unique_ptr<CBasemapElement>> e;
    bool opened = false;
    // A PEN list of two items is consumed and ignored; keywords in any case; PEN without a space.
    ASSERT_TRUE(read(head + "line 0 0 1 1 pen (1,2)\nPLINE 2 0 0 1 1\npEn(4,1,0)\n", e, opened));
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0]->GetKind(), BM_KIND_LINE);
    EXPECT_EQ(e[1]->GetLineWidth(), 4);
    EXPECT_EQ(e[1]->GetLineStyle(), 5);
    // Coordinates may share lines; a PEN keyword at the end of a line takes its list from the next.
    ASSERT_TRUE(read(head + "PLINE 3 0 0 1 1\n 2 2 PEN\n(2,2,65280)\n", e, opened));
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0]->GetPointCount(), 3u);
    EXPECT_EQ(e[0]->GetColor(), 0x00FF00u);
    // PLINE MULTIPLE 1 is a single line; REGION 0 a region without points; a symbol of six items a
    // plain point.
    ASSERT_TRUE(
        read(head + "PLINE MULTIPLE 1\n2\n0 0\n1 1\nREGION 0\nPOINT 1 2 Symbol (1,2,3,4,5,6)\n", e, opened));
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0]->GetKind(), BM_KIND_STYLED_LINE);
    EXPECT_EQ(e[1]->GetPointCount(), 0u);
    EXPECT_EQ(e[2]->GetKind(), BM_KIND_POINT);
    // A FONT of three items fails the object; an unknown object keyword fails; a point count cut
    // by the end of the file fails.
    EXPECT_FALSE(read(head + "TEXT \"a\" 0 0 1 1 FONT (\"x\",0,0)\n", e, opened));
    // Anything after the closing quote of a TEXT string is dropped.
    ASSERT_TRUE(read(head + "TEXT \"t\" dropped 7\n 0 0 1 1\n", e, opened));
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(static_cast<CBasemapText*>(e[0].get())->m_strText, CString(L"t"));
    EXPECT_FALSE(read(head + "MULTIPOINT 1 0 0\n", e, opened));
    EXPECT_FALSE(read(head + "PLINE 3\n0 0\n", e, opened));
    EXPECT_TRUE(opened);
    // Header order and content.
    struct
    {
        const char* text;
        bool opens;
    } headers[] = {
        {"VERSION 3\nTRANSFORM 1,1,0,0\nCOORDSYS NonEarth\nCOLUMNS 0\nDATA\n", false},
        {"VERSION x\nCOLUMNS 0\nDATA\n", false},
        {"VERSION 3\nDELIMITER \";;\"\nCOLUMNS 0\nDATA\n", false},
        {"VERSION 3\nCHARSET WindowsLatin1\nCOLUMNS 0\nDATA\n", false},
        {"VERSION 3\nCOLUMNS 1\n  When DateTime\nDATA\n", false},
        {"VERSION 3\nBOUNDS\nCOLUMNS 0\nDATA\n", false},
        {"VERSION 3\nCOLUMNS 1\n  v Decimal(10,2)\n", false},
        {"VERSION 3\nUNIQUE 7\nINDEX 1,2\nBOUNDS (0,0) (1,1)\nCOLUMNS 0\nDATA\nNONE\n", true},
    };
    for (const auto& h : headers)
    {
        read(h.text, e, opened);
        EXPECT_EQ(opened, h.opens) << h.text;
    }
    // Colours and pen patterns.
    EXPECT_EQ(CMifBasemapFile::MifColorToColorRef(16711680), 255u);
    EXPECT_EQ(CMifBasemapFile::MifColorToColorRef(255), 16711680u);
    const int patterns[6][2] = {{1, 5}, {2, 0}, {3, 1}, {25, 1}, {26, 0}, {0, 0}};
    for (const auto& p : patterns)
        EXPECT_EQ(CMifBasemapFile::PenPatternToLineStyle(p[0]), p[1]);
}

TEST(MidTable, LineIndexColumnTypesAndValueSplitting)
{
    ServicesScope scope;
    const std::wstring folder = Folder("mid");
    // Line ends of every kind; a last line without one is loadable but not counted.
    for (const char* ends : {"\r\n", "\n", "\r"})
    {
        const std::string e = ends;
        const std::wstring mid = WriteFile(folder, "a.mid", "1" + e + "2" + e + "3" + e + "4");
        CMidTable table;
        table.AddColumn(L"n", MID_INTEGER);
        table.m_nColumnCount = 1;
        ASSERT_TRUE(table.OpenAndIndex(mid.c_str()));
        EXPECT_EQ(table.GetRecordCountValue(), 3);
        EXPECT_TRUE(table.SetUpFields(CString()));
        EXPECT_EQ(Value(table, 3, "n"), "3");
        EXPECT_EQ(Value(table, 4, "n"), "4");
        EXPECT_FALSE(table.LoadRecord(6));
        EXPECT_FALSE(table.LoadRecord(0));
    }
    // Label values are kept under one stamp while the table lives; another table of the same file
    // (the layer loaded again) gives another.
    {
        const std::wstring mid = WriteFile(folder, "s.mid", "1\n2\n");
        CMidTable first, second;
        for (CMidTable* table : {&first, &second})
        {
            table->AddColumn(L"n", MID_INTEGER);
            table->m_nColumnCount = 1;
            ASSERT_TRUE(table->OpenAndIndex(mid.c_str()));
        }
        uint64_t a = 0, again = 0, other = 0;
        ASSERT_TRUE(first.GetLabelStamp(a));
        CString value;
        EXPECT_TRUE(first.ReadLabelValue(value, 2, L"n"));
        ASSERT_TRUE(first.GetLabelStamp(again));
        ASSERT_TRUE(second.GetLabelStamp(other));
        EXPECT_EQ(a, again);
        EXPECT_NE(a, other);
    }
    {
        const std::wstring mid = WriteFile(folder, "one.mid", "only");
        CMidTable table;
        table.m_nColumnCount = 1;
        ASSERT_TRUE(table.OpenAndIndex(mid.c_str()));
        EXPECT_EQ(table.GetRecordCountValue(), 0);
        EXPECT_FALSE(table.SetUpFields(CString()));
    }
    // Column types.
    EXPECT_EQ(CMidTable::ColumnTypeFromText(L"CHAR(20)"), MID_CHAR);
    EXPECT_EQ(CMidTable::ColumnTypeFromText(L"DECIMAL(10,2)"), MID_DECIMAL);
    EXPECT_EQ(CMidTable::ColumnTypeFromText(L"SMALLINT"), MID_SMALLINT);
    EXPECT_EQ(CMidTable::ColumnTypeFromText(L"LOGICAL"), MID_LOGICAL);
    EXPECT_EQ(CMidTable::ColumnTypeFromText(L"DATETIME"), -1);
    EXPECT_EQ(CMidTable::ColumnTypeFromText(L"TIME"), -1);
    // Splitting: quotes and blanks around values; empty values; too few values; a delimiter
    // inside quotes; a doubled quote; a quote without its end read as plain text.
    struct
    {
        const wchar_t* line;
        int count;
        bool ok;
        std::vector<std::string> values;
    } rows[] = {
        {L"a,,c", 3, true, {"a", "", "c"}},
        {L" \"x\" ,  y  ", 2, true, {"x", "y"}},
        {L"a,", 2, false, {"a"}},
        {L"a,,", 2, true, {"a", ""}},
        {L"a,b,c", 2, true, {"a", "b"}},
        {L"a", 2, false, {"a"}},
        {L"\"one, two\",3", 2, true, {"one, two", "3"}},
        {L"\"say \"\"hi\"\"\",\"\"", 2, true, {"say \"hi\"", ""}},
        {L"\"open,b", 2, true, {"open", "b"}},
    };
    for (const auto& r : rows)
    {
        std::vector<CString> out;
        EXPECT_EQ(CMidTable::SplitLine(r.line, L',', r.count, out), r.ok) << Narrow(r.line);
        std::vector<std::string> got;
        for (const CString& v : out)
            got.push_back(Narrow(v));
        EXPECT_EQ(got, r.values) << Narrow(r.line);
    }
    // A MIF with three columns and no MID beside it loads its objects without attributes; a
    // column count of 0 gives no table.
    const std::wstring lone = WriteFile(
        folder, "lone.mif", "Version 3\nColumns 3\n a Integer\n b Char(5)\n c Float\nData\nPoint 1 2\n");
    CVectorLayer layer;
    ASSERT_TRUE(LoadFile(layer, lone));
    EXPECT_EQ(Elements(layer).size(), 1u);
    EXPECT_EQ(layer.m_AttrTable, nullptr);
}
