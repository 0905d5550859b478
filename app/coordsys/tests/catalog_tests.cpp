// The coordinate-system catalogue tables and the projected-systems file.
#include "TestPaths.h"
#include "coordsys/CCoordSysCatalog.h"

#include "core/FileApi.h"
#include "core/DevicePath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// A device root of this test with the given file as the program folder's ProjCsBD.BIN.
class CatalogRoot
{
public:
    // Leaves the folder ready for a catalogue, which opens the file in its constructor, so the
    // root must be declared before the CCoordSysCatalog. With both arguments null the folder
    // exists but holds no ProjCsBD.BIN. With both given, the copied file replaces the written
    // bytes.
    explicit CatalogRoot(const std::vector<unsigned char>* bytes, const char* copyFrom = nullptr)
    {
        // The process id keeps test programs running side by side apart. Two roots alive at once
        // in one process would share the folder, and the second would wipe the first, so each test
        // holds one. Clearing it first removes what an aborted run with the same id left behind.
        m_root = fs::temp_directory_path() / ("coordsys_catalog_" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        ::setenv("ORVA_ROOT", m_root.c_str(), 1);
        wchar_t path[260] = {};
        GetModuleFileName(nullptr, path, 260);
        std::wstring dev(path);
        // Swaps the program's file name for the data file's: C:\dir\prog.exe becomes
        // C:\dir\ProjCsBD.BIN. This is still a device path, and the streams and copies below need
        // the host path from ToHost.
        dev = dev.substr(0, dev.rfind(L'\\')) + L"\\ProjCsBD.BIN";
        fs::path host;
        DevicePath::ToHost(dev.c_str(), host);
        fs::create_directories(host.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a catalogue can open the file.
        if (bytes)
            std::ofstream(host, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes->data()),
                       static_cast<std::streamsize>(bytes->size()));
        if (copyFrom)
            fs::copy_file(copyFrom, host, fs::copy_options::overwrite_existing);
    }
    // Locals are destroyed in reverse order, so a catalogue declared after the root is gone before
    // its folder is removed.
    ~CatalogRoot() { fs::remove_all(m_root); }

private:
    fs::path m_root;
};

// One record in readable form, which Build turns into 328 bytes.
struct Rec
{
    std::string name, geog, projection;
    // Pairs of parameter bit and value. Their order is the slot order in the file, and the
    // parameter search compares slot by slot. At most ten fit: 160 + 10 * 16 = 320 is already the
    // unit byte.
    std::vector<std::pair<uint32_t, double>> params;
    signed char unit;
};

// Writes records in the file layout by hand: names at 0, 64 and 106, slots at 160, unit at 320.
std::vector<unsigned char> Build(const std::vector<Rec>& recs, size_t trailing = 0)
{
    // Records follow one another without a header, so record n starts at 328 * n. The trailing
    // bytes imitate a file that ends in the middle of a record.
    std::vector<unsigned char> out;
    for (const Rec& r : recs)
    {
        // Zeroing the buffer terminates names shorter than their field and leaves unused slots at
        // bit 0 and value 0, which the parameter search relies on. A name that fills its field
        // would have no terminator.
        unsigned char b[328] = {};
        std::memcpy(b, r.name.data(), std::min<size_t>(r.name.size(), 64));
        std::memcpy(b + 64, r.geog.data(), std::min<size_t>(r.geog.size(), 42));
        std::memcpy(b + 106, r.projection.data(), std::min<size_t>(r.projection.size(), 54));
        for (size_t i = 0; i < r.params.size(); ++i)
        {
            uint32_t bit = r.params[i].first;
            // A slot holds the bit in its first 4 bytes and the double from byte 8; the 4 bytes
            // between stay zero. The third parameter (i = 2) has its bit at 192 and its value at
            // 200.
            std::memcpy(b + 160 + 16 * i, &bit, 4);
            std::memcpy(b + 160 + 16 * i + 8, &r.params[i].second, 8);
        }
        b[320] = static_cast<unsigned char>(r.unit);
        out.insert(out.end(), b, b + 328);
    }
    out.insert(out.end(), trailing, 0x41);
    return out;
}

// Collects the names in list order, so tests can check order as well as content. The list keeps
// its records, and freeing them stays with the caller.
std::vector<CString> Names(CPtrList& list)
{
    std::vector<CString> names;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        names.push_back(static_cast<CProjCsRecord*>(list.GetNext(pos))->GetName());
    return names;
}

// Chosen so that each filter has a near miss: two StatePlane names of which one is HARN, one
// projection name that begins with another, and one unit of 70 among three of 122. The second and
// third records have equal parameters, so a parameter search must return both.
const std::vector<Rec> kSample = {
    {"NAD_1927_StatePlane_Texas_North_FIPS_4201",
     "GCS_North_American_1927",
     "Lambert_Conformal_Conic",
     {{0x10000, 2000000}, {0x20000, 0}, {0x1, -101.5}, {0x20, 34.65}, {0x40, 36.18333333333333}, {0x10, 34}},
     70},
    {"NAD_1983_UTM_Zone_17N",
     "GCS_North_American_1983",
     "Transverse_Mercator",
     {{0x10000, 500000}, {0x20000, 0}, {0x1, -81}, {0x100, 0.9996}, {0x10, 0}},
     122},
    {"Custom_TM_Complex",
     "GCS_WGS_1984",
     "Transverse_Mercator_Complex",
     {{0x10000, 500000}, {0x20000, 0}, {0x1, -81}, {0x100, 0.9996}, {0x10, 0}},
     122},
    {"NAD_1983_HARN_StatePlane_Texas_North_FIPS_4201",
     "GCS_North_American_1983_HARN",
     "Lambert_Conformal_Conic",
     {{0x10000, 200000}},
     122}};
} // namespace

TEST(CatalogTables, Lookups)
{
    CatalogRoot root(nullptr);
    CCoordSysCatalog cat;
    // No file was installed, so the counts and lookups below show that the tables do not depend on
    // it.
    EXPECT_FALSE(cat.IsFileOpen());
    EXPECT_EQ(cat.GetPrimeMeridianCount(), 13);
    EXPECT_EQ(cat.GetSpheroidCount(), 197);
    EXPECT_EQ(cat.GetParameterCount(), 22);
    EXPECT_EQ(cat.GetGeogCsCount(), 389);
    EXPECT_EQ(cat.GetGeogCsDatumCount(), 389);

    CPrimeMeridianDef pm;
    ASSERT_TRUE(cat.GetPrimeMeridian(8901, pm));
    EXPECT_STREQ(pm.m_szName, L"Greenwich");
    EXPECT_EQ(pm.m_dLongitude, 0.0);
    ASSERT_TRUE(cat.GetPrimeMeridian(8903, pm));
    EXPECT_STREQ(pm.m_szName, L"Paris");
    EXPECT_EQ(pm.m_dLongitude, 2.337229166666667);
    // A failed lookup must leave the output alone: pm still holds Paris, code 8903, from the call
    // before.
    EXPECT_FALSE(cat.GetPrimeMeridian(9000, pm));
    EXPECT_EQ(pm.m_nCode, 8903);

    // Column f is the inverse flattening, with 0 standing for a true sphere. The values are
    // compared exactly, so a table entry rounded in its last digit fails.
    struct
    {
        int code;
        const wchar_t* name;
        double a, f;
    } sph[] = {{7030, L"WGS_1984", 6378137.0, 298.257223563},
               {107180, L"Sphere", 6371000.0, 0},
               {7009, L"Clarke_1866_Michigan", 6378693.704, 294.978684677},
               {107038, L"S_GRS_1980_Adj_MN_Anoka", 6378418.941, 298.2572221008827},
               {107125, L"GRS_1980_Adj_WI_BU", 6378380.991, 298.268631713702},
               {107184, L"Everest_1830_Modified", 6377304.063, 300.8017}};
    for (auto& s : sph)
    {
        CSpheroidDef d;
        ASSERT_TRUE(cat.GetSpheroid(s.code, d)) << s.code;
        EXPECT_STREQ(d.m_szName, s.name);
        EXPECT_EQ(d.m_dSemiMajorAxis, s.a);
        EXPECT_EQ(d.m_dInverseFlattening, s.f);
    }
    CSpheroidDef longName;
    ASSERT_TRUE(cat.GetSpheroid(107121, longName)); // 33 characters: fits the 36 copied
    EXPECT_STREQ(longName.m_szName, L"S_GRS_1980_Adj_MN_Yellow_Medicine");

    CString name = L"unchanged";
    // With several bits set the lowest one decides: 0x30111 contains 0x1, 0x10, 0x100, 0x10000 and
    // 0x20000, and the name is that of 0x1.
    ASSERT_TRUE(cat.GetParameterName(0x30111, name));
    EXPECT_EQ(name, CString(L"Central_Meridian"));
    ASSERT_TRUE(cat.GetParameterName(0x20000, name));
    EXPECT_EQ(name, CString(L"False_Northing"));
    // No bit at all, and the first bit past the highest known one (0x200000), are both refused,
    // and name keeps its last value.
    EXPECT_FALSE(cat.GetParameterName(0, name));
    EXPECT_FALSE(cat.GetParameterName(0x400000, name));
    EXPECT_EQ(name, CString(L"False_Northing"));

    int32_t code = -1;
    // The code returned is that of the spheroid, here 7030 as in the list above, not one of the
    // geographic system. The match is exact: other case or a trailing space fails and leaves code
    // at -1.
    ASSERT_TRUE(cat.FindGeogCs(L"GCS_WGS_1984", code));
    EXPECT_EQ(code, 7030);
    code = -1;
    EXPECT_FALSE(cat.FindGeogCs(L"gcs_wgs_1984", code));
    EXPECT_FALSE(cat.FindGeogCs(L"GCS_WGS_1984 ", code));
    EXPECT_EQ(code, -1);

    // Includes systems that share a datum and differ elsewhere: the Carthage pair in the angular
    // unit (68 against 71), the RT38 pair in the prime meridian (8901 against 8911). A lookup by
    // datum name could not tell them apart.
    struct
    {
        const wchar_t* geog;
        const wchar_t* datum;
        int pm, unit, spheroid;
    } datums[] = {
        {L"GCS_NTF_Paris", L"D_NTF", 8903, 71, 7011},
        {L"GCS_Carthage_Degree", L"D_Carthage", 8901, 68, 7011},
        {L"GCS_Carthage", L"D_Carthage", 8901, 71, 7011},
        {L"GCS_RT38", L"D_Stockholm_1938", 8901, 68, 7004},
        {L"GCS_RT38_Stockholm", L"D_Stockholm_1938", 8911, 68, 7004},
        {L"GCS_North_American_1927", L"D_North_American_1927", 8901, 68, 7008},
        {L"GCS_NAD_1983_HARN_Adj_WI_Adams", L"D_NAD_1983_HARN_Adj_WI_AD_JN", 8901, 68, 107122},
        {L"GCS_NAD_1983_HARN_Adj_WI_Winnebago", L"D_NAD_1983_HARN_Adj_WI_CL_FL_OG_WN", 8901, 68, 107126},
        {L"GCS_NAD_1983_HARN_Adj_MN_Yellow_Medicine", L"D_NAD_1983_HARN_Adj_MN_Yellow_Medicine", 8901, 68,
         107121}};
    for (auto& d : datums)
    {
        CGeogCsDatumDef def;
        ASSERT_TRUE(cat.FindGeogCsDatum(d.geog, def)) << DevicePath::WideToUtf8(d.geog);
        EXPECT_STREQ(def.m_szDatumName, d.datum);
        EXPECT_EQ(def.m_nPrimeMeridianCode, d.pm);
        EXPECT_EQ(def.m_nAngularUnit, d.unit);
        ASSERT_TRUE(cat.FindGeogCs(d.geog, code));
        EXPECT_EQ(code, d.spheroid);
    }
    // Every geographic system names a known spheroid, every datum a known prime meridian, with
    // unique keys and the same names in the same order in both tables.
    for (int i = 0; i < cat.GetGeogCsCount(); ++i)
    {
        CSpheroidDef s;
        EXPECT_TRUE(cat.GetSpheroid(cat.GetGeogCsAt(i)->m_nSpheroidCode, s)) << i;
        EXPECT_STREQ(cat.GetGeogCsAt(i)->m_szName, cat.GetGeogCsDatumAt(i)->m_szGeogCsName);
        CPrimeMeridianDef p;
        EXPECT_TRUE(cat.GetPrimeMeridian(cat.GetGeogCsDatumAt(i)->m_nPrimeMeridianCode, p)) << i;
        // Comparing with the earlier rows covers each pair once, 389 * 388 / 2 = 75466
        // comparisons. The assertion stops at the first duplicate.
        for (int k = 0; k < i; ++k)
            ASSERT_STRNE(cat.GetGeogCsAt(k)->m_szName, cat.GetGeogCsAt(i)->m_szName);
    }
    // Parameter bits ascend.
    uint32_t previous = 0;
    // Doubling from 1 to 0x200000 visits 22 single bits, the number GetParameterCount gave, so a
    // gap in the table shows up here.
    for (uint32_t bit = 1; bit <= 0x200000; bit <<= 1)
    {
        ASSERT_TRUE(cat.GetParameterName(bit, name));
        EXPECT_GT(bit, previous);
        previous = bit;
    }
}

TEST(ProjCsFile, SearchesAndFilters)
{
    std::vector<unsigned char> bytes = Build(kSample, 100); // three records and a trailing piece
    // Four records and 100 filler bytes make 1412 bytes. Only 1412 / 328 = 4 whole records may be
    // loaded; the rest must not become a fifth.
    CatalogRoot root(&bytes);
    CCoordSysCatalog cat;
    ASSERT_TRUE(cat.IsFileOpen());
    CPtrList all;
    // An empty search text matches every record, which gives the filters below the whole file as
    // their source.
    ASSERT_TRUE(cat.LoadProjCsRecords(L"", &all));
    std::vector<CString> names = Names(all);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names.front(), CString(L"NAD_1983_HARN_StatePlane_Texas_North_FIPS_4201")); // last record first
    EXPECT_EQ(names.back(), CString(L"NAD_1927_StatePlane_Texas_North_FIPS_4201"));
    CPtrList none;
    // A load that matches nothing returns false, unlike the parameter search below, which returns
    // true with an empty list.
    EXPECT_FALSE(cat.LoadProjCsRecords(L"nad_", &none)); // case-sensitive
    EXPECT_FALSE(cat.LoadProjCsRecords(L"x", nullptr));

    CPtrList out;
    ASSERT_TRUE(cat.FilterByName(L"StatePlane", &all, &out));
    EXPECT_EQ(out.GetCount(), 2);
    // Just empties the list and frees no records. The filter results are treated as borrowed from
    // all, which is freed once at the end of the test.
    out.RemoveAll();
    // The empty text is contained in every name, so filtering out by it drops all four records,
    // while FilterByName further down keeps all four.
    ASSERT_TRUE(cat.FilterOutByName(L"", &all, &out));
    EXPECT_EQ(out.GetCount(), 0);
    ASSERT_TRUE(cat.FilterOutByName(L"HARN", &all, &out));
    EXPECT_EQ(out.GetCount(), 3);
    out.RemoveAll();
    ASSERT_TRUE(cat.FilterByName(L"", &all, &out));
    EXPECT_EQ(out.GetCount(), 4);
    out.RemoveAll();
    // The projection must match as a whole: Transverse_Mercator_Complex begins with the same text
    // and is left out.
    ASSERT_TRUE(cat.FilterByProjection(L"Transverse_Mercator", &all, &out));
    ASSERT_EQ(out.GetCount(), 1);
    EXPECT_EQ(Names(out)[0], CString(L"NAD_1983_UTM_Zone_17N"));
    out.RemoveAll();
    ASSERT_TRUE(cat.FilterByGeogCsName(L"GCS_North_American_1927", &all, &out));
    EXPECT_EQ(out.GetCount(), 1);
    out.RemoveAll();
    ASSERT_TRUE(cat.FilterByKind(70, &all, &out));
    EXPECT_EQ(out.GetCount(), 1);
    // Using one list as both source and target is refused, and the source keeps its four records.
    EXPECT_FALSE(cat.FilterByKind(70, &all, &all));
    EXPECT_EQ(all.GetCount(), 4);
    EXPECT_FALSE(cat.FilterByName(L"", nullptr, &out));
    out.RemoveAll();

    // Parameter search: strictly within 1e-8 in every one of the ten slots.
    double p[10] = {500000, 0, -81, 0.9996, 0, 0, 0, 0, 0, 0};
    CPtrList found;
    // The values stand in slot order, as in kSample. Both matching records fill five slots, and
    // the zeros in their other five match the zeros in p.
    ASSERT_TRUE(cat.FindProjCsByParams(p, &found));
    // Matches come in file order here, whereas LoadProjCsRecords puts the last record first.
    EXPECT_EQ(Names(found), (std::vector<CString>{L"NAD_1983_UTM_Zone_17N", L"Custom_TM_Complex"}));
    CCoordSysCatalog::FreeProjCsRecords(found);
    // Shifts all ten values by half the tolerance, the unused slots included, and both records
    // must still match.
    for (double& v : p)
        v += 0.5e-8;
    ASSERT_TRUE(cat.FindProjCsByParams(p, &found));
    EXPECT_EQ(found.GetCount(), 2);
    CCoordSysCatalog::FreeProjCsRecords(found);
    // The last slot is off by exactly 1e-8 from the stored 0. The comparison is strict, so that
    // one slot rules out both records, and the search still succeeds with nothing found.
    double q[10] = {500000, 0, -81, 0.9996, 0, 0, 0, 0, 0, 1e-8};
    ASSERT_TRUE(cat.FindProjCsByParams(q, &found));
    EXPECT_EQ(found.GetCount(), 0);
    EXPECT_FALSE(cat.FindProjCsByParams(q, nullptr));
    CCoordSysCatalog::FreeProjCsRecords(all);
}

TEST(ProjCsFile, MissingFileFindsNothing)
{
    CatalogRoot root(nullptr);
    CCoordSysCatalog cat;
    CPtrList list;
    double p[10] = {};
    // Without a file the search itself fails, which differs from the true with an empty list that
    // an open file without matches gives.
    EXPECT_FALSE(cat.FindProjCsByParams(p, &list));
    EXPECT_FALSE(cat.LoadProjCsRecords(L"", &list));
    // Tables are still built.
    int32_t code = 0;
    EXPECT_TRUE(cat.FindGeogCs(L"GCS_WGS_1984", code));
}

#ifdef ORVA_PROJCSBD
// The file the build writes from PROJ's database: 328-byte records, read back by hand.
TEST(ProjCsFile, GeneratedFileLayout)
{
    std::ifstream in(ORVA_PROJCSBD, std::ios::binary);
    ASSERT_TRUE(in) << ORVA_PROJCSBD;
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size() % 328, 0u);
    ASSERT_GT(bytes.size() / 328, 1000u);
    bool sawUtm = false, sawSp = false;
    for (size_t off = 0; off < bytes.size(); off += 328)
    {
        const unsigned char* r = bytes.data() + off;
        // Each name field must contain a terminator. The assertions come before the fields are
        // read as C strings, which would otherwise run on into the next field.
        ASSERT_NE(std::memchr(r, 0, 64), nullptr);
        ASSERT_NE(std::memchr(r + 64, 0, 42), nullptr);
        ASSERT_NE(std::memchr(r + 106, 0, 54), nullptr);
        std::string name(reinterpret_cast<const char*>(r));
        signed char unit = static_cast<signed char>(r[320]);
        ASSERT_TRUE(unit >= 65 && unit <= 122) << name;
        if (name == "NAD_1983_UTM_Zone_17N")
        {
            sawUtm = true;
            EXPECT_STREQ(reinterpret_cast<const char*>(r + 64), "GCS_North_American_1983");
            EXPECT_STREQ(reinterpret_cast<const char*>(r + 106), "Transverse_Mercator");
            uint32_t bit;
            double value;
            // Copied with memcpy because the bytes carry no alignment guarantee for wider types.
            // The first slot has its bit at 160 and its value at 168.
            std::memcpy(&bit, r + 160, 4);
            std::memcpy(&value, r + 168, 8);
            EXPECT_EQ(bit, 0x10000u); // False_Easting first
            EXPECT_EQ(value, 500000.0);
            std::memcpy(&value, r + 160 + 2 * 16 + 8, 8);
            EXPECT_EQ(value, -81.0); // Central_Meridian third
            EXPECT_EQ(unit, 122);
        }
        if (name == "NAD_1983_StatePlane_California_III_FIPS_0403_Feet")
        {
            sawSp = true;
            EXPECT_EQ(unit, 70);
        }
    }
    // The checks on the two systems sit inside conditions in the loop. Without these flags a file
    // lacking them would pass.
    EXPECT_TRUE(sawUtm);
    EXPECT_TRUE(sawSp);

    CatalogRoot root(nullptr, ORVA_PROJCSBD);
    CCoordSysCatalog cat;
    CPtrList found;
    // The geographic system is not among the ten parameters, so one search must return zone 17N on
    // both NAD 1983 and WGS 1984. The names are looked up without regard to order, as the file may
    // hold further matches.
    ASSERT_TRUE(cat.FindProjCsByParams(500000, 0, -81, 0.9996, 0, 0, 0, 0, 0, 0, &found));
    std::vector<CString> names = Names(found);
    EXPECT_NE(std::find(names.begin(), names.end(), CString(L"NAD_1983_UTM_Zone_17N")), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), CString(L"WGS_1984_UTM_Zone_17N")), names.end());
    CCoordSysCatalog::FreeProjCsRecords(found);
}
#endif
