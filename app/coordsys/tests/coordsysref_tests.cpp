// The coordinate-system value: comparison, stored form and description.
#include "coordsys/CCoordSysRef.h"
#include "geodetic/Geodetic.h"

#include <gtest/gtest.h>

namespace
{
// The stored order is lat-lon flag, method, system, datum, zone. The name is set last because
// SetValues clears it. SetName in turn clears the lat-lon flag, so a name combined with latLon
// gives a named system.
CCoordSysRef Make(int method, int sys, int datum, int zone, const wchar_t* name = nullptr,
                  bool latLon = false)
{
    CCoordSysRef r;
    int32_t v[5] = {latLon ? 1 : 0, method, sys, datum, zone};
    r.SetValues(5, v);
    if (name)
        r.SetName(name);
    return r;
}
} // namespace

TEST(CoordSysRef, EqualityRules)
{
    CCoordSysRef invalid;
    // A value that was not set equals nothing, not even itself.
    EXPECT_FALSE(invalid.IsEqual(invalid));
    // Between two lat-lon values the indices are ignored, but a lat-lon value differs from a grid
    // one with the same indices.
    EXPECT_TRUE(Make(0, 1, 2, 3, nullptr, true).IsEqual(Make(1, 4, 0, 9, nullptr, true)));
    EXPECT_FALSE(Make(0, 1, 2, 3, nullptr, true).IsEqual(Make(0, 1, 2, 3)));
    struct
    {
        CCoordSysRef a, b;
        bool equal;
        const char* what;
    } rows[] = {
        {Make(1, 1, 1, 33), Make(1, 1, 1, 33), true, "same indices"},
        {Make(1, 1, 1, 33), Make(1, 1, 1, 34), false, "other zone"},
        {Make(1, 1, 1, 33, L"Site.prj"), Make(0, 2, 0, 5, L"SITE.PRJ"), true, "names differ in case only"},
        // Stale indices must not make two different named systems equal, from either side.
        {Make(1, 1, 1, 33, L"North.prj"), Make(1, 1, 1, 33, L"South.prj"), false, "different names"},
        {Make(1, 1, 1, 33), Make(1, 1, 1, 33, L"South.prj"), false, "name only on the right"},
        {Make(1, 1, 1, 33, L"South.prj"), Make(1, 1, 1, 33), false, "name only on the left"},
    };
    for (auto& r : rows)
    {
        // IsDifferent must be the exact opposite of IsEqual for these valid values, so both are
        // checked on each row.
        EXPECT_EQ(r.a.IsEqual(r.b), r.equal) << r.what;
        EXPECT_EQ(r.a.IsDifferent(r.b), !r.equal) << r.what;
    }
}

TEST(CoordSysRef, StoredFormAndCopy)
{
    CCoordSysRef r = Make(1, 3, 2, 7);
    // Filled with 9 so that values GetValues fails to write would show.
    int32_t v[5] = {9, 9, 9, 9, 9};
    ASSERT_TRUE(r.GetValues(5, v));
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[2], 3);
    EXPECT_EQ(v[4], 7);
    EXPECT_FALSE(r.GetValues(4, v));
    r.SetValues(4, v); // wrong count: only the valid flag goes
    EXPECT_FALSE(r.m_bValid);
    EXPECT_EQ(r.m_nCoordSys, 3);
    for (int32_t& x : v)
        x = 9;
    // After the wrong count r is invalid, so reading it fails and also zeroes the array, though
    // the indices are still held inside.
    EXPECT_FALSE(r.GetValues(5, v));
    for (int32_t x : v)
        EXPECT_EQ(x, 0);
    CCoordSysRef copy;
    // Copy takes the indices but not the cleared flag: r is invalid here, and the copy comes out
    // valid with zone 7.
    copy.Copy(r);
    EXPECT_TRUE(copy.m_bValid);
    EXPECT_EQ(copy.m_nZone, 7);
    CCoordSysRef named = Make(1, 1, 1, 1, nullptr, true);
    named.SetName(L"x.prj");
    EXPECT_FALSE(named.m_bLatLon);
    EXPECT_EQ(named.m_nMethod, 1);
    int32_t w[5] = {1, 0, 0, 0, 0};
    // Storing values replaces a name, just as SetName above switched off lat-lon while keeping the
    // method.
    named.SetValues(5, w);
    EXPECT_TRUE(named.m_strName.IsEmpty());
    EXPECT_TRUE(named.m_bLatLon);
}

TEST(CoordSysRef, DescriptionAndPartNames)
{
    // The cases are tried from special to general: unset, lat-lon, named, and finally the four
    // part names joined by commas.
    CCoordSysRef none;
    EXPECT_EQ(none.GetDescription(), CString(L"No Zone Set"));
    EXPECT_EQ(Make(0, 0, 0, 0, nullptr, true).GetDescription(), CString(L"Decimal Lat-Lon"));
    EXPECT_EQ(Make(1, 1, 1, 1, L"Local.prj").GetDescription(), CString(L"Local.prj"));
    // The system index is looked up for method 1, so the test does not depend on its place in the
    // table.
    CCoordSysRef utm = Make(1, GetUTMIndex(1, true), 1, 33);
    CString m, s, d, z;
    ASSERT_TRUE(utm.GetPartNames(m, s, d, z));
    EXPECT_EQ(m, GetMethodString(1, false));
    EXPECT_EQ(s, GetCoordSystemString(1, 1, true, true));
    EXPECT_EQ(d, GetHDatumString(1, 1, 1, false, false));
    EXPECT_EQ(z, GetZoneString(1, 1, 33, true, false, false));
    EXPECT_EQ(utm.GetDescription(), m + L", " + s + L", " + d + L", " + z);
    // A custom system asks for the method name with the flag true, where the UTM case above uses
    // false.
    CCoordSysRef custom = Make(1, GetCustomIndex(1, true), 1, -1);
    ASSERT_TRUE(custom.GetPartNames(m, s, d, z));
    EXPECT_EQ(m, GetMethodString(1, true));
    // Given a value first, so that the check below proves a failed call clears the text.
    m = L"x";
    EXPECT_FALSE(Make(0, 0, 0, 0, nullptr, true).GetPartNames(m, s, d, z));
    EXPECT_TRUE(m.IsEmpty());
}
