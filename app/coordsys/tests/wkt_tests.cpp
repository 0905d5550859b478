// The well-known-text reader, node classes and writer.
#include "coordsys/WktNodes.h"

#include "core/DevicePath.h"
#include "foundation/CTokenizer.h"
#include "geometry/CTextFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
// The tests below rely on this text's layout: five PARAMETER elements with Central_Meridian third,
// and a metre factor of 1.0. Changing the order or the count means changing the checks in
// ProjectedSystemTree too.
const char kUtm17[] =
    "PROJCS[\"NAD_1983_UTM_Zone_17N\",GEOGCS[\"GCS_North_American_1983\",DATUM[\"D_North_American_1983\","
    "SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\","
    "0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],"
    "PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",-81.0],PARAMETER[\"Scale_Factor\","
    "0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]";

// Parses text with a root of the kind it starts with; the caller deletes the result.
CWktBase* ParseAny(const CString& text, int& result)
{
    // The node is created while the tokenizer is still empty, because its kind comes from the raw
    // text. The tokenizer gets the text only just before Parse, and it is gone once this function
    // returns, while callers go on using the node.
    CTokenizer tokenizer;
    CWktBase* root = WktCreateNode(WktReadLeadKey(text), tokenizer);
    // Set before the null check, so a text with an unknown lead key also reports WKT_FAILED. A
    // parse that fails still hands back the root, because the callers read m_strError and m_nType
    // from it.
    result = WKT_FAILED;
    if (!root)
        return nullptr;
    tokenizer.SetText(text);
    result = root->Parse(tokenizer);
    return root;
}

// Writes a node with its virtual Write into a fresh file and returns the file's text.
class WriteRoot
{
public:
    // Points ORVA_ROOT at a folder of its own, so that a path such as \out.prj opened through
    // CTextFile lands there and can be read back with the standard library. The process id in the
    // name keeps test processes running at the same time apart.
    WriteRoot()
    {
        m_root = fs::temp_directory_path() / ("coordsys_wkt_" + std::to_string(::getpid()));
        fs::create_directories(m_root);
        ::setenv("ORVA_ROOT", m_root.c_str(), 1);
    }
    ~WriteRoot() { fs::remove_all(m_root); }
    // Returns the exact text that node writes, or an empty string when it writes nothing. The
    // result of Write goes to ok only if the caller passes a pointer.
    std::string Write(CWktBase& node, bool* ok = nullptr)
    {
        // Removes the text of the previous call, so it cannot be mistaken for this node's output
        // if the open below fails; that failure is recorded but does not stop the function.
        fs::remove(m_root / "out.prj");
        CTextFile file;
        EXPECT_TRUE(file.Open(L"\\out.prj", CFile::modeCreate | CFile::modeWrite));
        bool r = node.Write(file);
        if (ok)
            *ok = r;
        // The file must be closed before it is read back, or buffered output could be missing from
        // the returned text.
        file.Close();
        std::ifstream in(m_root / "out.prj", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    fs::path m_root;
};
} // namespace

TEST(WktLeadKey, Kinds)
{
    // The key must start at the first character and in capitals. A text needs its closing quote,
    // so a lone quote fails while an empty pair passes. A number needs only a numeric start, as in
    // 12abc], but 1e999 is beyond the range of a double and fails.
    struct
    {
        const wchar_t* text;
        int kind;
    } rows[] = {{L"PROJCS[\"x\"]", WKT_PROJCS},
                {L"PROJCS", WKT_PROJCS},
                {L"PASSTHROUGH_MT[", WKT_PASSTHROUGH_MT},
                {L" PROJCS[", WKT_FAILED},
                {L"projcs[", WKT_FAILED},
                {L"\"\"", WKT_TEXT},
                {L"\"name\",1", WKT_TEXT},
                {L"\"", WKT_FAILED},
                {L"12abc]", WKT_NUMBER},
                {L"-0.5,", WKT_NUMBER},
                {L"1e999", WKT_FAILED},
                {L"", WKT_FAILED},
                {L"[", WKT_FAILED}};
    for (auto& r : rows)
        EXPECT_EQ(WktReadLeadKey(r.text), r.kind) << DevicePath::WideToUtf8(r.text);
    CTokenizer t;
    // Kinds without a node class give null, not a default node, so a caller has to check before it
    // parses.
    EXPECT_EQ(WktCreateNode(WKT_FAILED, t), nullptr);
    EXPECT_EQ(WktCreateNode(22, t), nullptr);
    EXPECT_EQ(WktCreateNode(34, t), nullptr);
}

TEST(WktParse, ProjectedSystemTree)
{
    int result = 0;
    CWktBase* root = ParseAny(CString(kUtm17), result);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(result, WKT_PROJCS);
    // The cast is unchecked; it is valid only because the result was asserted to be WKT_PROJCS
    // just before.
    auto* pcs = static_cast<CWktProjCs*>(root);
    EXPECT_EQ(pcs->m_pName->m_strValue, CString(L"NAD_1983_UTM_Zone_17N"));
    EXPECT_EQ(pcs->m_pParameters->GetCount(), 5);
    EXPECT_EQ(pcs->m_pUnit->m_pFactor->m_dValue, 1.0);
    // These pointers belong to the parsed tree. The test deletes the root alone, so they must not
    // be used after that.
    CWktSpheroid* sph = pcs->m_pGeogCs->m_pDatum->m_pSpheroid;
    // Compared exactly, not within a tolerance: the reader has to arrive at the same double as the
    // compiler does for the same digits.
    EXPECT_EQ(sph->m_pSemiMajorAxis->m_dValue, 6378137.0);
    EXPECT_EQ(sph->m_pInverseFlattening->m_dValue, 298.257222101);
    // Plain values count as children as well: the name, the semi-major axis and the inverse
    // flattening make three.
    EXPECT_EQ(sph->m_children.GetCount(), 3);
    // The list holds untyped pointers, hence the cast. FindIndex counts from 0, so 2 is the third
    // PARAMETER of the text, which shows that the order of the text is kept.
    EXPECT_EQ(static_cast<CWktParameter*>(pcs->m_pParameters->GetAt(pcs->m_pParameters->FindIndex(2)))
                  ->m_pValue->m_dValue,
              -81.0);
    EXPECT_TRUE(root->Validate());
    delete root;

    // Parentheses read like brackets; text after the root and missing closing brackets at the
    // end go unnoticed; a PROJCS without parameters is fine.
    const wchar_t* accepted[] = {
        L"SPHEROID(\"WGS_1984\",6378137.0,298.257223563)",
        L"PROJCS[\"a\",GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2]],PRIMEM[\"p\",0],UNIT[\"u\",1]],"
        L"PROJECTION[\"p\"],UNIT[\"m\",1]]trailing,junk",
        L"PROJCS[\"a\",GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2]],PRIMEM[\"p\",0],UNIT[\"u\",1]],"
        L"PROJECTION[\"p\"],UNIT[\"m\",1",
        L"AXIS[\"Easting\",EAST]",
        L"AXIS[\"Up\",SIDEWAYS]",
        L"AUTHORITY[\"\",\"\"]",
        L"GEOCCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2]],PRIMEM[\"p\",0],UNIT[\"u\",1],AXIS[\"X\",OTHER],"
        L"AXIS[\"Y\",EAST],AXIS[\"Z\",NORTH]]",
        L"COMPD_CS[\"c\",GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2]],PRIMEM[\"p\",0],UNIT[\"u\",1]],"
        L"VERT_CS[\"v\",VERT_DATUM[\"vd\",2005],UNIT[\"m\",1]]]",
        L"CONCAT_MT[PARAM_MT[\"a\",PARAMETER[\"x\",1]],INVERSE_MT[PARAM_MT[\"b\"]]]",
        L"FITTED_CS[\"f\",PARAM_MT[\"a\"],LOCAL_CS[\"l\",LOCAL_DATUM[\"ld\",0],UNIT[\"m\",1],AXIS[\"a\",UP],"
        L"AXIS[\"b\",DOWN]]]",
        L"DATUM[\"d\",SPHEROID[\"s\",1,2],TOWGS84[1,2,3,4,5,6,7]]",
    };
    for (const wchar_t* text : accepted)
    {
        CWktBase* node = ParseAny(text, result);
        ASSERT_NE(node, nullptr);
        // On failure the message shows the input together with the node's own error, since the
        // loop gives no other hint which text was refused.
        EXPECT_NE(result, WKT_FAILED)
            << DevicePath::WideToUtf8(text) << " " << DevicePath::WideToUtf8(node->m_strError.GetString());
        delete node;
    }
    CWktBase* axis = ParseAny(L"AXIS[\"Easting\",EAST]", result);
    EXPECT_EQ(static_cast<CWktAxis*>(axis)->m_eDirection, 2);
    EXPECT_TRUE(axis->Validate());
    delete axis;
    // An unknown direction word is not a parse error: the axis is read, gets direction 7, and only
    // Validate refuses it. Code that needs a usable axis must therefore call Validate after a
    // successful parse.
    axis = ParseAny(L"AXIS[\"Up\",SIDEWAYS]", result);
    EXPECT_EQ(result, WKT_AXIS);
    EXPECT_EQ(static_cast<CWktAxis*>(axis)->m_eDirection, 7);
    EXPECT_FALSE(axis->Validate());
    delete axis;
    // An empty quoted text is a success with an empty value, so emptiness must not be taken as a
    // sign of failure.
    CWktBase* text = ParseAny(L"\"\"", result);
    EXPECT_EQ(result, WKT_TEXT);
    EXPECT_TRUE(static_cast<CWktText*>(text)->m_strValue.IsEmpty());
    delete text;
}

TEST(WktParse, FailuresAndTheirMessages)
{
    // Left without its closing bracket on purpose: the first row adds the bracket straight away,
    // the second puts a single AXIS in front of it.
    const CString geog = L"GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2]],PRIMEM[\"p\",0],UNIT[\"u\",1]";
    struct
    {
        CString text;
        // Compared as a whole, including the line feed that some messages end with and others
        // lack.
        const wchar_t* message;
    } rows[] = {
        {L"PROJCS[\"a\"," + geog + L"],PROJECTION[\"p\"]]",
         L"Parse failed in CWktProjCs::Parse un-recognized lead key UNIT\n"},
        {geog + L",AXIS[\"Lat\",NORTH]]", L"Found only one axis in twin axis pair, in CWktGeographicCs"},
        {L"GEOCCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2]],PRIMEM[\"p\",0],UNIT[\"u\",1],AXIS[\"X\",OTHER],"
         L"AXIS[\"Y\",EAST]]",
         L"Found only two axis in 3 axis set, in CWktGeocentricCs"},
        {L"DATUM[\"d\",SPHEROID[\"s\",1,2],TOWGS84[1,2,3,4,5,6]]",
         L"CWktWgs84::Parse failed in CWktDatum::Parse\n"},
        {L"CONCAT_MT[PASSTHROUGH_MT[1,PARAM_MT[\"a\"]]]",
         L"CWktInverseMt::Parse failed in CWktConcatMt::Parse\n"},
        {L"PASSTHROUGH_MT[1]", L"Can't Find INVERSE_MT in CWktInverseMt::Parse\n"},
        {L"SPHEROID[\"a(b)\",1,2]", L"Parse failed in CWktSpheroid::Parse un-recognized lead key text\n"},
        {L"SPHEROID[\"s\",x,2]", L"Parse failed in CWktSpheroid::Parse un-recognized lead key number\n"},
        // An unknown element after the last place of a nested element: its parent meets the rest.
        {L"PROJCS[\"a\",GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2]],PRIMEM[\"p\",0],UNIT[\"u\",1,FOO[\"x\"]"
         L"]],"
         L"PROJECTION[\"p\"],UNIT[\"m\",1]]",
         L"Parse failed in CWktProjCs::Parse un-recognized lead key PROJECTION\n"},
    };
    for (auto& r : rows)
    {
        int result = 0;
        CWktBase* node = ParseAny(r.text, result);
        ASSERT_NE(node, nullptr) << DevicePath::WideToUtf8(r.text.GetString());
        EXPECT_EQ(result, WKT_FAILED);
        // Failure shows in two places, the value Parse returns and the node's own type, and both
        // have to agree.
        EXPECT_EQ(node->m_nType, WKT_FAILED);
        EXPECT_EQ(node->m_strError, CString(r.message))
            << DevicePath::WideToUtf8(node->m_strError.GetString());
        delete node;
    }
    // The failed child is gone and its member is null; earlier children stay.
    int result = 0;
    // The spheroid lacks its third value and fails, which makes the datum fail. Of the datum's two
    // elements only the name is left, so the child count is 1.
    CWktBase* d = ParseAny(L"DATUM[\"d\",SPHEROID[\"s\",1]]", result);
    EXPECT_EQ(static_cast<CWktDatum*>(d)->m_pSpheroid, nullptr);
    EXPECT_EQ(d->m_children.GetCount(), 1);
    delete d;
    // WktParseText is told which kind to expect. Here it gets a GEOGCS where a PROJCS is wanted
    // and returns null, not a failed node carrying a message as ParseAny does.
    EXPECT_EQ(WktParseText(L"GEOGCS[\"g\"]", WKT_PROJCS), nullptr);
}

TEST(WktParse, DeepNestingIsBounded)
{
    // Nested math transforms and compound systems stop at the depth limit instead of exhausting the
    // stack; a moderate nesting still parses.
    for (int depth : {5, 100000})
    {
        std::wstring text;
        for (int i = 0; i < depth; ++i)
            text += L"INVERSE_MT[";
        text += L"PARAM_MT[\"a\"]";
        // One closing bracket for each opened INVERSE_MT, so the text is well formed at both
        // depths and only the nesting can make it fail.
        text += std::wstring(static_cast<size_t>(depth), L']');
        int result = 0;
        CWktBase* node = ParseAny(text.c_str(), result);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(result, depth < WKT_MAX_DEPTH ? WKT_INVERSE_MT : WKT_FAILED) << depth;
        // Deleting the node is part of the test, since a tree cut off at the limit must also be
        // released without trouble.
        delete node;
    }
    std::wstring compd;
    for (int i = 0; i < 2000; ++i)
        compd += L"COMPD_CS[\"c\",";
    int result = 0;
    CWktBase* node = ParseAny(compd.c_str(), result);
    EXPECT_EQ(result, WKT_FAILED);
    delete node;
}

TEST(WktWrite, NumbersTextsAndTrees)
{
    // Whole values end in .0, and a fraction gets one extra zero: 0.1 rounds to
    // 0.10000000000000001 and is written 0.100000000000000010. 1.5e-19 already fills 20 decimals
    // and gets no extra zero, and 1e-22 is too small to show and becomes 0.0. For 1e25 the 17th
    // digit rounds up to 1, and zeros fill the rest.
    struct
    {
        double value;
        const char* text;
    } numbers[] = {{1, "1.0"},
                   {0, "0.0"},
                   {0.5, "0.50"},
                   {298.25, "298.250"},
                   {6378137, "6378137.0"},
                   {-117, "-117.0"},
                   {0.1, "0.100000000000000010"},
                   {298.257223563, "298.257223563000030"},
                   {1e25, "10000000000000001000000000.0"},
                   {1.5e-19, "0.00000000000000000015"},
                   {1e-22, "0.0"},
                   {0.0174532925199433, "0.0174532925199432990"}};
    // Expected: at most 17 significant digits (as Python's "%.16e" rounds them), then zeros.
    for (auto& n : numbers)
        EXPECT_EQ(DevicePath::WideToUtf8(WktFormatNumber(n.value).GetString()), n.text) << n.value;

    WriteRoot root;
    // The parts are created with new and nothing here deletes them: the node on the stack takes
    // them over.
    CWktGeographicCs g(
        new CWktText(L"GCS_WGS_1984"),
        new CWktDatum(new CWktText(L"D_WGS_1984"), new CWktSpheroid(L"WGS_1984", 6378137, 298.25)),
        new CWktPrimeMeridian(L"Greenwich", 0), new CWktUnit(L"Degree", 0.5));
    EXPECT_EQ(root.Write(g),
              "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.250]],"
              "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.50]]");
    EXPECT_TRUE(g.Validate());

    // A parsed tree writes back to the same text.
    int result = 0;
    CWktBase* utm = ParseAny(CString(kUtm17), result);
    // The first output is compared with a second one, not with kUtm17, because numbers change
    // their spelling: 0.0174532925199433 is written as 0.0174532925199432990. After one pass the
    // text has to stay the same.
    std::string written = root.Write(*utm);
    delete utm;
    CWktBase* again = ParseAny(CString(written.c_str()), result);
    ASSERT_EQ(result, WKT_PROJCS);
    EXPECT_EQ(root.Write(*again), written);
    delete again;

    // A failed node writes nothing; its parent still writes the commas around it.
    CWktDatum bad(nullptr, nullptr);
    // A constructor given null for a required part does not throw; it leaves a failed node with a
    // message, so the type has to be checked after construction.
    EXPECT_EQ(bad.m_nType, WKT_FAILED);
    EXPECT_EQ(bad.m_strError, CString(L"Required Pointer in constructor was NULL in CWktDatum"));
    // Starts as true so that the check below proves Write itself returned false.
    bool ok = true;
    EXPECT_EQ(root.Write(bad, &ok), "");
    EXPECT_FALSE(ok);
    CWktProjection empty(L"p");
    CWktAxis axis;
    // The type is set by hand because this axis was built without any parts. Write then puts out
    // the keyword, the brackets and the comma even though name and direction are missing.
    axis.m_nType = WKT_AXIS;
    EXPECT_EQ(root.Write(axis), "AXIS[,]");
    // A quote inside a text is written as it stands, neither doubled nor escaped.
    CWktText quoted(L"a\"b");
    EXPECT_EQ(root.Write(quoted), "\"a\"b\"");

    // The 10 is the list's allocation block size, not a count of entries; the list holds the one
    // parameter added next. The list is handed to the projected system and not deleted here.
    auto* params = new CPtrList(10);
    params->AddTail(new CWktParameter(new CWktText(L"False_Easting"), new CWktNum(500000)));
    auto* a1 = new CWktAxis;
    CWktProjCs pcs(new CWktText(L"x"),
                   new CWktGeographicCs(new CWktText(L"g"),
                                        new CWktDatum(new CWktText(L"d"), new CWktSpheroid(L"s", 1, 0)),
                                        new CWktPrimeMeridian(L"p", 0), new CWktUnit(L"u", 1)),
                   new CWktProjection(L"Transverse_Mercator"), params, new CWktUnit(L"Meter", 1), a1,
                   nullptr);
    EXPECT_EQ(pcs.m_pAxis1, a1);
    // Name, geographic system, projection, one parameter, unit and the first axis make six; the
    // null second axis adds nothing.
    EXPECT_EQ(pcs.m_children.GetCount(), 6);
    // The geographic system takes axes only in pairs.
    auto* lone = new CWktAxis;
    CWktGeographicCs g2(new CWktText(L"g"), new CWktDatum(new CWktText(L"d"), new CWktSpheroid(L"s", 1, 0)),
                        new CWktPrimeMeridian(L"p", 0), new CWktUnit(L"u", 1), lone, nullptr);
    // With its partner null the axis is not taken, so the children are just name, datum, prime
    // meridian and unit. The axis still belongs to the test, which deletes it, unlike a1 above.
    EXPECT_EQ(g2.m_pAxis1, nullptr);
    EXPECT_EQ(g2.m_children.GetCount(), 4);
    delete lone;
}

// Large transform texts: many nested chains side by side. Looking ahead at the next element
// once copied the whole rest of the text, so reading took time quadratic in the length (a 13 KB
// text took most of a second, a 130 KB one over a minute); now ten times the text takes about ten
// times as long. The limit is far above the linear time even in a sanitizer build on a loaded
// machine and far below the quadratic one.
TEST(Wkt, LargeNestedTransformTextsAreReadInLinearTime)
{
    // Builds a CONCAT_MT whose members are copies of one chain, twenty wrappers deep. That depth
    // must stay under WKT_MAX_DEPTH, or the reading would fail instead of being timed.
    auto makeText = [](size_t size)
    {
        std::string chain = "PARAM_MT[\"p\",PARAMETER[\"x\",1.5]]";
        for (int i = 0; i < 20; ++i)
            chain = (i % 2 ? "INVERSE_MT[" : "CONCAT_MT[") + chain + "]";
        std::string text = "CONCAT_MT[" + chain;
        // The 2 stands for the comma and the final bracket, so the result stays below size. A
        // chain is 262 characters long, which gives 50 chains for 13 KB.
        while (text.size() + chain.size() + 2 < size)
            text += "," + chain;
        return text + "]";
    };
    for (size_t size : {13u * 1024u, 130u * 1024u})
    {
        const std::string text = makeText(size);
        // A steady clock is used because a change of the system time must not distort the
        // measurement. The time covers the conversion to CString and the parse, but not the
        // deletion of the tree.
        const auto start = std::chrono::steady_clock::now();
        int result = WKT_FAILED;
        std::unique_ptr<CWktBase> root(ParseAny(CString(text.c_str()), result));
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("nested transform text of %zu bytes read in %.1f ms\n", text.size(), ms);
        // Must come before the type check below, which dereferences the root.
        ASSERT_TRUE(root);
        EXPECT_NE(result, WKT_FAILED);
        EXPECT_EQ(root->m_nType, WKT_CONCAT_MT);
        EXPECT_LT(ms, 5000.0) << text.size() << " bytes";
    }
    // Nesting past the depth limit is refused, without reading on.
    std::string deep;
    // No bracket is closed and no inner transform follows, so all the text consists of is
    // openings, far more than the limit allows.
    for (int i = 0; i < 20000; ++i)
        deep += "INVERSE_MT[";
    int result = 0;
    std::unique_ptr<CWktBase> root(ParseAny(CString(deep.c_str()), result));
    EXPECT_EQ(result, WKT_FAILED);
}
