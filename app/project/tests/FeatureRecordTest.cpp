// The feature record: measures, copies, attribute look-up; the attribute value's display text;
// the small records' identities and the blob layouts with feature links.
#include "ProjectTestUtil.h"
#include "geometry/CRect2D.h"
#include "project/CFeatureChange.h"
#include "project/CUdfBlobRecord.h"
#include "project/CUdfBufferedFile.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfFile.h"
#include "project/CUdfProjectRecord.h"
#include "project/CUdfTextRecord.h"
#include "project/ProjectServices.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>

using namespace projtest;

namespace
{
// Puts the service hooks back when a test ends, also when a failed ASSERT leaves it early, so a
// replaced hook cannot reach later tests.
struct HookGuard
{
    // Taken when the guard is created, so the guard must be declared before a hook is replaced.
    ProjectServices saved = GetProjectServices();
    ~HookGuard() { GetProjectServices() = saved; }
};

// Points whose grid position is (longitude, latitude) scaled by 1000, so the expected measures
// are plain plane geometry.
void UseScaledGrid()
{
    // The hook takes latitude first, while x comes from longitude; mixing them up would mirror the
    // shapes. It reports success for each vertex.
    GetProjectServices().latLonToGrid = [](double lat, double lon, double h, double& x, double& y, double& z)
    {
        x = lon * 1000.0;
        y = lat * 1000.0;
        z = h;
        return true;
    };
}

// Adds a point given in grid units. Dividing by 1000 undoes the scaling of the grid hook: x = 3 is
// stored as 0.003 and comes back as 3.
void AddPoint(CUdfFeatureRecord& f, double x, double y, double height = 0.0)
{
    auto* p = MakeUdfRecord<CUdfPointRecord>().release();
    p->m_dLongitude = x / 1000.0;
    p->m_dLatitude = y / 1000.0;
    p->m_dHeight = height;
    p->m_nFeatureId = f.m_nId;
    // Ids count from 1 in list order, because the count is read before the point is added.
    p->m_nPointId = CPointId(static_cast<std::uint32_t>(f.m_Points.GetCount() + 1));
    f.m_Points.AddTail(p);
}

// The feature owns the value; the returned pointer lets the caller fill in more and is good as
// long as the feature keeps it.
CUdfAttributeRecord* AddValue(CUdfFeatureRecord& f, const wchar_t* name, int kind)
{
    auto* a = new CUdfAttributeRecord;
    a->m_strName = name;
    a->m_nValueKind = kind;
    a->m_nFeatureId = f.m_nId;
    f.m_Attributes.AddTail(a);
    return a;
}
} // namespace

TEST(FeatureRecord, Measures)
{
    HookGuard guard;
    UseScaledGrid();
    // The expected figures: length of the open line, length with the edge back to the start,
    // enclosed area, and total climb and descent of the open line.
    struct Case
    {
        const char* name;
        std::vector<std::array<double, 3>> points;
        double open, closed, area, vertical;
    };
    // The triangle has 3 + 4 = 7 open, plus the closing 5 for 12, and an area of 3 * 4 / 2 = 6.
    // Two points closed are measured there and back, 10. The square has the same area in both
    // directions, so the sign of the winding is dropped. The heights add up 0.6 twice.
    const Case cases[] = {
        {"one point", {{5, 5, 1}}, 0, 0, 0, 0},
        {"two points", {{0, 0, 0}, {3, 4, 0}}, 5, 10, 0, 0},
        {"right triangle 3-4-5", {{0, 0, 0}, {3, 0, 0}, {3, 4, 0}}, 7, 12, 6, 0},
        {"unit square counter-clockwise", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 3, 4, 1, 0},
        {"unit square clockwise", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, 3, 4, 1, 0},
        {"heights", {{0, 0, 100.0}, {0, 0, 100.6}, {0, 0, 101.2}}, 0, 0, 0, 1.2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CUdfFeatureRecord f;
        for (const auto& p : c.points)
            AddPoint(f, p[0], p[1], p[2]);
        EXPECT_NEAR(f.GetLength(false), c.open, 1e-9);
        EXPECT_NEAR(f.GetLength(true), c.closed, 1e-9);
        EXPECT_NEAR(f.GetArea(), c.area, 1e-9);
        EXPECT_NEAR(f.GetVerticalLength(false), c.vertical, 1e-9);
    }
    // 3D length combines the totals: sqrt(V^2 + L^2), not a sum of 3D segments.
    CUdfFeatureRecord f;
    // The height goes up 4 and down 4, so the vertical length is 8 and not the net difference of
    // 0.
    AddPoint(f, 0, 0, 0);
    AddPoint(f, 3, 0, 4);
    AddPoint(f, 6, 0, 0);
    EXPECT_NEAR(f.GetVerticalLength(false), 8.0, 1e-12);
    // The plan length is 6, so sqrt(64 + 36) = 10. Two slanted segments of 5 would give the same
    // sum; it is the closed figure below that tells the two methods apart.
    EXPECT_NEAR(f.Get3DLength(false), 10.0, 1e-12);
    EXPECT_NEAR(f.GetVerticalLength(true), 8.0, 1e-12);
    // Closing adds a level edge of 6, so the plan length is 12 and the result about 14.42. Adding
    // up 3D segments would give 5 + 5 + 6 = 16.
    EXPECT_NEAR(f.Get3DLength(true), std::sqrt(64.0 + 144.0), 1e-12);

    CRect2D rect;
    // Filled with other figures first, to show that GetExtent replaces the rectangle instead of
    // enlarging it.
    rect.Set(1, 2, 3, 4);
    EXPECT_TRUE(f.GetExtent(rect));
    EXPECT_EQ(rect.m_dMinX, 0.0);
    EXPECT_EQ(rect.m_dMaxX, 0.006); // stored radians, not projected
    EXPECT_EQ(rect.m_dMinY, 0.0);
    EXPECT_EQ(rect.m_dMaxY, 0.0);
    CUdfFeatureRecord empty;
    // The rectangle still holds the extent from above; without points it is set to null and the
    // call returns false.
    EXPECT_FALSE(empty.GetExtent(rect));
    EXPECT_TRUE(rect.IsRectNull());
}

// A vertex the coordinate system cannot convert (here: any point east of x = 100) is left out of
// the measures instead of counting at the grid origin; the figures are those of the vertices that
// remain.
TEST(FeatureRecord, MeasuresLeaveOutVerticesThatDoNotConvert)
{
    HookGuard guard;
    // Fills in the coordinates even when it reports failure, so the measures have to go by the
    // return value and cannot tell from the figures.
    GetProjectServices().latLonToGrid = [](double lat, double lon, double h, double& x, double& y, double& z)
    {
        x = lon * 1000.0;
        y = lat * 1000.0;
        z = h;
        return x <= 100.0;
    };
    struct Case
    {
        const char* name;
        std::vector<std::array<double, 2>> points;
        double open, closed, area;
    };
    // Without the stray vertex the first case is a 4 by 3 rectangle: 4 + 3 + 4 = 11 open, 14
    // closed, area 12. When the first vertex drops out, the closing edge runs to the first one
    // that is left, giving the 3-4-5 triangle. Two remaining vertices 10 apart give 10 and 20, and
    // fewer give zero.
    const Case cases[] = {
        {"square with a stray vertex", {{0, 0}, {4, 0}, {500, 500}, {4, 3}, {0, 3}}, 11, 14, 12},
        {"stray first vertex", {{900, 0}, {0, 0}, {3, 0}, {3, 4}}, 7, 12, 6},
        {"one vertex left", {{0, 0}, {900, 900}}, 0, 0, 0},
        {"two vertices left", {{0, 0}, {900, 900}, {6, 8}, {901, 0}}, 10, 20, 0},
        {"none left", {{200, 0}, {300, 0}, {400, 0}}, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CUdfFeatureRecord f;
        for (const auto& p : c.points)
            AddPoint(f, p[0], p[1]);
        EXPECT_NEAR(f.GetLength(false), c.open, 1e-9);
        EXPECT_NEAR(f.GetLength(true), c.closed, 1e-9);
        EXPECT_NEAR(f.GetArea(), c.area, 1e-9);
    }
}

// A copy owns its own values, points and end record: deleting either feature leaves the other
// whole (the sanitizers see any shared object freed twice).
TEST(FeatureRecord, CopyIsDeep)
{
    // Held by an owner so that it can be destroyed before the copy.
    auto original = MakeUdfRecord<CUdfFeatureRecord>();
    original->m_nId = CFeatureId(5);
    original->m_strName = L"Fence";
    original->m_nKind = 2;
    original->m_strLabel = L"label";
    original->m_nStatus = 0x202;
    AddPoint(*original, 1, 2);
    AddValue(*original, L"Height", 2)->m_dValue = 3.5;
    // The end record is a bare pointer that the feature takes over, so copying the pointer alone
    // would leave two owners.
    original->m_pEndRecord = new CUdfFeatureEndRecord;
    original->m_pEndRecord->m_nFeatureId = CFeatureId(5);

    auto copy = MakeUdfRecord<CUdfFeatureRecord>(*original);
    ASSERT_NE(copy->m_pEndRecord, nullptr);
    // Different addresses here and for the points and values below show that new objects were
    // made, not shared.
    EXPECT_NE(copy->m_pEndRecord, original->m_pEndRecord);
    EXPECT_EQ(copy->m_pEndRecord->m_nFeatureId.Value(), 5u);
    EXPECT_NE(copy->m_Points.GetHead(), original->m_Points.GetHead());
    EXPECT_NE(copy->m_Attributes.GetHead(), original->m_Attributes.GetHead());
    EXPECT_EQ(copy->m_Attributes.GetHead()->m_dValue, 3.5);
    EXPECT_STREQ(copy->m_strLabel, L"label");
    EXPECT_EQ(copy->m_nStatus, 0x202u);
    EXPECT_TRUE(copy->Equals(*original));
    // From here on any object still shared with the original would be freed memory to the copy.
    original.reset();
    EXPECT_EQ(copy->m_pEndRecord->m_nFeatureId.Value(), 5u);
    // AddPoint stored y = 2 as 0.002.
    EXPECT_EQ(copy->m_Points.GetHead()->m_dLatitude, 0.002);
}

// The point at each index, found through the list's index of positions, is the one a walk from
// the head finds, after every kind of change to the list (the index is made at the first look-up
// and kept or dropped by each change).
TEST(FeatureRecord, PointsByIndexFollowEveryChangeOfTheList)
{
    // The list holds pointers to these and does not copy them, so they are declared outside the
    // loop. The first five fill the list, and the other three are there to be added by the
    // changes.
    CUdfPointRecord records[8];
    for (int i = 0; i < 8; ++i)
        records[i].m_nPointId = CPointId(static_cast<std::uint32_t>(i + 1));
    using Change = std::function<void(CUdfPointList&)>;
    // Covers changes at the head, at the tail and in between, by value and by position, since an
    // index may be kept after one kind and must be dropped after another.
    const std::pair<const char*, Change> changes[] = {
        {"append", [&](CUdfPointList& l) { l.AddTail(&records[5]); }},
        {"insert after the tail", [&](CUdfPointList& l) { l.InsertAfter(l.GetTailPosition(), &records[6]); }},
        {"insert after the head", [&](CUdfPointList& l) { l.InsertAfter(l.GetHeadPosition(), &records[6]); }},
        {"insert before the tail", [&](CUdfPointList& l) { l.InsertBefore(l.GetTailPosition(), &records[6]); }},
        {"add at the head", [&](CUdfPointList& l) { l.AddHead(&records[7]); }},
        {"remove the tail", [&](CUdfPointList& l) { l.RemoveTail(); }},
        {"remove the tail by position", [&](CUdfPointList& l) { l.RemoveAt(l.GetTailPosition()); }},
        {"remove the second", [&](CUdfPointList& l) { l.RemoveAt(l.FindIndex(1)); }},
        {"remove the head", [&](CUdfPointList& l) { l.RemoveHead(); }},
        {"swap two", [&](CUdfPointList& l)
         {
             // Swaps the records and not the nodes: the positions keep their order, so the index
             // of positions stays correct.
             const POSITION a = l.FindIndex(0), b = l.FindIndex(2);
             CUdfPointRecord* first = l.GetAt(a);
             l.SetAt(a, l.GetAt(b));
             l.SetAt(b, first);
         }},
        {"empty and refill", [&](CUdfPointList& l)
         {
             // Two records replace five, so an index left over from before would point to removed
             // nodes and have too many entries.
             l.RemoveAll();
             l.AddTail(&records[3]);
             l.AddTail(&records[1]);
         }},
    };
    for (const auto& [what, change] : changes)
    {
        SCOPED_TRACE(what);
        // Each change starts from the same five records.
        CUdfPointList list;
        for (int i = 0; i < 5; ++i)
            list.AddTail(&records[i]);
        // This look-up matters: with no index made yet, the change would have nothing to keep up
        // to date and the case would prove nothing.
        EXPECT_EQ(list.FindIndex(4), list.GetTailPosition()); // the index is made here
        change(list);
        std::vector<POSITION> walked;
        // Follows the links from node to node and does not use the index, which makes it an
        // independent measure. GetNext moves p on; the record it returns is not needed.
        for (POSITION p = list.GetHeadPosition(); p; list.GetNext(p))
            walked.push_back(p);
        // Stops here on a mismatch, because the loop below reads walked up to the list's count.
        ASSERT_EQ(static_cast<int>(walked.size()), list.GetCount());
        for (int i = 0; i < list.GetCount(); ++i)
            EXPECT_EQ(list.FindIndex(i), walked[static_cast<size_t>(i)]) << "index " << i;
        // An index below zero or equal to the count gives a null position.
        EXPECT_EQ(list.FindIndex(-1), nullptr);
        EXPECT_EQ(list.FindIndex(list.GetCount()), nullptr);
        list.RemoveAll(); // the records are the test's
    }
}

TEST(FeatureRecord, HeaderNamesAndAttributes)
{
    CUdfFeatureRecord a;
    a.m_nId = CFeatureId(1);
    AddValue(a, L"Species", 3);
    AddValue(a, L"Height", 2);
    // The look-up by name ignores case.
    EXPECT_EQ(a.FindAttribute(L"HEIGHT"), a.m_Attributes.GetTail());
    EXPECT_EQ(a.FindAttribute(L"Width"), nullptr);

    CUdfFeatureRecord b;
    b.m_nId = CFeatureId(2);
    AddValue(b, L"Species", 3);
    AddValue(b, L"Height", 2);
    // The two features have different ids, so only names and kinds of the attributes are compared
    // here.
    EXPECT_TRUE(a.HasSameAttributes(&b));
    b.m_Attributes.GetTail()->m_nValueKind = 1;
    EXPECT_FALSE(a.HasSameAttributes(&b));
    b.m_Attributes.GetTail()->m_nValueKind = 2;
    // Case counts in this comparison, although FindAttribute would take the two names as the same.
    b.m_Attributes.GetTail()->m_strName = L"HEIGHT";
    EXPECT_FALSE(a.HasSameAttributes(&b));
    EXPECT_TRUE(a.HasSameAttributes(&a));
    EXPECT_FALSE(a.HasSameAttributes(nullptr));

    b.m_strName = L"Road";
    b.m_nKind = 3;
    b.m_crColor = 0x123456;
    b.m_nIconSymbol = 9;
    b.m_nDisplayA = 4;
    b.m_nDisplayB = 5;
    b.m_strLabel = L"R1";
    // Takes over name, kind, colour, symbol, display values and label. The id and the attributes
    // stay those of the target.
    ASSERT_TRUE(a.CopyHeader(&b));
    EXPECT_STREQ(a.m_strName, L"Road");
    EXPECT_EQ(a.m_nKind, 3);
    EXPECT_EQ(a.m_crColor, 0x123456u);
    EXPECT_EQ(a.m_nIconSymbol, 9);
    EXPECT_EQ(a.m_nDisplayA, 4);
    EXPECT_EQ(a.m_nDisplayB, 5);
    EXPECT_STREQ(a.m_strLabel, L"R1");
    EXPECT_EQ(a.m_nId.Value(), 1u);
    // Two and not four: the source's attributes were not appended.
    EXPECT_EQ(a.m_Attributes.GetCount(), 2);
    EXPECT_FALSE(a.CopyHeader(nullptr));

    // A kind outside 1 to 3 gives an empty name.
    const std::pair<int, const wchar_t*> kinds[] = {
        {1, L"Point"}, {2, L"Line"}, {3, L"Area"}, {4, L""}, {0, L""}};
    for (auto [kind, name] : kinds)
    {
        a.m_nKind = kind;
        EXPECT_STREQ(a.GetKindName(), name);
    }
}

TEST(FeatureRecord, VersionsAndLevels)
{
    // What a record type promises about versions: the version it writes for levels 1 to 3, and the
    // level each readable version stands for.
    struct Case
    {
        CUdfOwner<CUdfRecord> record;
        std::vector<int> levelVersions; // level 1, 2, 3
        std::vector<std::pair<int, int>> versionLevels;
    };
    Case cases[] = {
        {MakeUdfRecord<CUdfFeatureRecord>(), {1, 3, 3}, {{1, 1}, {2, 2}, {3, 2}}},
        {MakeUdfRecord<CUdfPointRecord>(), {1, 2, 2}, {{1, 1}, {2, 2}}},
        {MakeUdfRecord<CUdfProjectRecord>(), {1, 2, 2}, {{1, 1}, {2, 2}}},
        {MakeUdfRecord<CUdfFeatureEndRecord>(), {1, 1, 1}, {{1, 1}}},
        {MakeUdfRecord<CUdfAttributeRecord>(), {1, 2, 3}, {{1, 1}, {2, 2}, {3, 3}}},
        {MakeUdfRecord<CUdfTextRecord>(), {1, 2, 2}, {{1, 1}, {2, 2}}},
        {MakeUdfRecord<CUdfBlobRecord>(), {1, 2, 2}, {{1, 1}, {2, 2}}},
    };
    for (const Case& c : cases)
    {
        // The type number tells which record failed, as the cases have no names.
        SCOPED_TRACE(c.record->m_nType);
        for (int level = 1; level <= 3; ++level)
            EXPECT_EQ(c.record->GetVersionForLevel(level), c.levelVersions[static_cast<size_t>(level - 1)]);
        for (auto [version, level] : c.versionLevels)
        {
            int got = 0;
            EXPECT_TRUE(c.record->IsSupportedVersion(static_cast<WORD>(version), got));
            // The level comes back through the second argument. A feature record of version 2
            // reads as level 2 although that level is now written as version 3.
            EXPECT_EQ(got, level);
        }
        int ignored = 0;
        // The versions listed run from 1 without a gap, so the count plus one is the first unknown
        // number, 4 for the feature and 2 for the end record. It must be refused.
        EXPECT_FALSE(c.record->IsSupportedVersion(static_cast<WORD>(c.versionLevels.size() + 1), ignored));
    }
}

TEST(AttributeValue, DisplayText)
{
    CUdfAttributeRecord v;
    struct Case
    {
        int kind;
        const wchar_t* value;
        const wchar_t* sub;
        double number;
        WORD decimals;
        bool noGrouping;
        const wchar_t* expected;
    };
    // An item and its sub-item are joined by a slash, which is left out when there is no sub-item.
    // Numbers are rounded to the given decimals and grouped in thousands unless that is turned
    // off. A date of zero shows as "null", and the fraction .75, a time of day, is not shown. Kind
    // 5 shows nothing, whatever it holds.
    const Case cases[] = {
        {1, L"Oak", L"", 0, 0, false, L"Oak"},
        {3, L"A", L"B", 0, 0, false, L"A/B"},
        {3, L"A", L"", 0, 0, false, L"A"},
        {2, L"", L"", 1234567.891, 2, false, L"1,234,567.89"},
        {2, L"", L"", 1234567.891, 2, true, L"1234567.89"},
        {2, L"", L"", -123000, 0, false, L"-123,000"},
        {4, L"", L"", 0.0, 0, false, L"null"},
        {4, L"", L"", 45658.75, 0, false, L"01/01/2025"}, // the automation date of 1 January 2025
        {4, L"", L"", 36585.0, 0, false, L"02/29/2000"},
        {5, L"x", L"y", 7, 0, false, L""},
    };
    for (const Case& c : cases)
    {
        // The same record serves all cases, so each field a case uses is set again in each round.
        v.m_nValueKind = c.kind;
        v.m_strValue = c.value;
        v.m_strSubValue = c.sub;
        v.m_dValue = c.number;
        v.m_nDecimals = c.decimals;
        EXPECT_STREQ(v.GetValueText(c.noGrouping), c.expected) << c.kind << " " << c.number;
    }

    // Copies the state the last case left behind: kind 5 with "x" and "y".
    CUdfAttributeRecord w(v);
    EXPECT_TRUE(w.HasSameValue(v));
    // Differs from "y" only in case, so the comparison covers the sub-item and is case-sensitive.
    w.m_strSubValue = L"Y";
    EXPECT_FALSE(w.HasSameValue(v));
}

TEST(AttributeValue, WriteMergesFlagsOnlyFromVersionTwo)
{
    // The last argument of Write stays 1 throughout, so the record's own version is what decides
    // whether the flags are merged.
    for (WORD own : {1, 2, 3})
    {
        CUdfAttributeRecord a;
        a.m_nVersion = own;
        CUdfMemFile mem;
        ASSERT_TRUE(a.Write(mem, 0x820, 1));
        // Version 1 leaves the status at zero; from version 2 on, Write changes the record itself
        // as well as the file.
        EXPECT_EQ(a.m_nStatus, own == 1 ? 0u : 0x820u) << own;
    }
}

TEST(PointRecord, QualityNamesAndIdentity)
{
    HookGuard guard;
    // With no text from the hook, the built-in names are used; a code outside their range,
    // negative ones included, gives "Unknown".
    EXPECT_STREQ(CUdfPointRecord::GetSignalQualityName(6), L"RTK-Fixed");
    EXPECT_STREQ(CUdfPointRecord::GetSignalQualityName(0), L"No Signal");
    EXPECT_STREQ(CUdfPointRecord::GetSignalQualityName(9), L"WAAS");
    EXPECT_STREQ(CUdfPointRecord::GetSignalQualityName(12), L"Unknown");
    EXPECT_STREQ(CUdfPointRecord::GetSignalQualityName(-1), L"Unknown");
    // Answers for code 6 alone. Returning false for the others makes the caller fall back on the
    // built-in name, as code 5 shows.
    GetProjectServices().gpsStatusText = [](int code, CString& text)
    {
        if (code != 6)
            return false;
        text = L"Fixed RTK";
        return true;
    };
    EXPECT_STREQ(CUdfPointRecord::GetSignalQualityName(6), L"Fixed RTK");
    EXPECT_STREQ(CUdfPointRecord::GetSignalQualityName(5), L"RTK-Code");

    CUdfPointRecord a, b;
    // A point id is unique only within its feature: equal point ids in features 1 and 2 are
    // different points.
    a.m_nPointId = b.m_nPointId = CPointId(3);
    a.m_nFeatureId = CFeatureId(1);
    b.m_nFeatureId = CFeatureId(2);
    EXPECT_FALSE(a.Equals(b));
    b.m_nFeatureId = CFeatureId(1);
    EXPECT_TRUE(a.Equals(b));
    CUdfFeatureEndRecord end;
    end.m_nFeatureId = CFeatureId(1);
    // Both records carry feature id 1, but a record of another type is not equal.
    EXPECT_FALSE(end.Equals(a));
}

TEST(ProjectRecord, NeverEqualAndLevels)
{
    CUdfProjectRecord p;
    // Not even equal to itself, so a search by equality will not find a project record.
    EXPECT_FALSE(p.Equals(p));
    EXPECT_EQ(p.m_nLevel, 2u);
    // An unusual value, to show that Reset leaves the level alone while it clears the user name.
    p.m_nLevel = 7;
    p.m_strUserName = L"x";
    p.Reset();
    EXPECT_EQ(p.m_nLevel, 7u);
    EXPECT_TRUE(p.m_strUserName.IsEmpty());
    // A lower bound is enough, as the exact time depends on the clock.
    EXPECT_GT(p.m_tCreated, 1600000000u);
    p.SetClosedFlag(true);
    // The closed flag is the lowest bit; clearing it brings the flags back to zero.
    EXPECT_EQ(p.m_nFlags, 1u);
    p.SetClosedFlag(false);
    EXPECT_EQ(p.m_nFlags, 0u);

    // A short version-2 header is a bad application header, a short version-1 one an EOF error.
    for (WORD version : {1, 2})
    {
        CUdfProjectRecord r;
        r.m_nVersion = version;
        CUdfMemFile mem;
        // 100 bytes are too few for the header of either version, so the read fails both times and
        // just the error code differs: 10 for version 2 and 2 for version 1.
        mem.Assign(std::vector<unsigned char>(100, 0).data(), 100);
        EXPECT_FALSE(r.Read(mem));
        EXPECT_EQ(r.GetError(), version == 2 ? 10 : 2);
    }
}

TEST(TextRecord, FoundByItsFirstFourCharacters)
{
    CUdfTextRecord a, b, c;
    // Shares "BMC:" with the next text and differs after it, so the first four characters decide.
    // The third text shows that their case counts.
    a.m_strText = L"BMC:first";
    b.m_strText = L"BMC:second";
    c.m_strText = L"bmc:first";
    EXPECT_TRUE(a.Equals(b));
    EXPECT_FALSE(a.Equals(c));
    CUdfTextRecord zoom;
    zoom.m_strText = L"ZOM:1";
    EXPECT_FALSE(a.Equals(zoom));
}

TEST(BlobRecord, BlockLayout)
{
    CUdfBlobRecord blob;
    EXPECT_EQ(blob.GetSize(), 16u); // a new blob: size 8, no data yet
    const unsigned char data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Kind 7, a name and 16 bytes of data. The data size is 32: two length fields of 4 bytes, 8
    // for the name area and 16 for the data.
    ASSERT_TRUE(blob.SetData(7, L"ab", data, sizeof data));
    EXPECT_EQ(blob.m_nDataSize, 32u);
    EXPECT_EQ(blob.GetSize(), 40u);
    CUdfMemFile mem;
    ASSERT_TRUE(blob.Write(mem, 0, 0));
    std::vector<unsigned char> payload(data, data + 16);
    // Kind and data size come first, 8 bytes that the data size does not count. Then follow the
    // length of the name area, the name, the data length at 20 and the data at 24, which ends the
    // block at 40.
    EXPECT_EQ(mem.Data(),
              Bytes(40).u32(0, 7).u32(4, 32).u32(8, 8).utf16(12, L"ab").u32(20, 16).raw(24, payload).data());

    CUdfBlobRecord empty;
    ASSERT_TRUE(empty.SetData(12, L"", data, 4));
    EXPECT_EQ(empty.m_nDataSize, 4u + 8u + 4u); // an empty name takes 4 bytes
    CString name;
    std::vector<unsigned char> out;
    ASSERT_TRUE(empty.GetData(name, out));
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(out, std::vector<unsigned char>(data, data + 4));
    // Storing no data succeeds, but reading it back then returns false and empties out, which
    // still held the four bytes from above.
    ASSERT_TRUE(empty.SetData(12, L"n", nullptr, 0));
    EXPECT_FALSE(empty.GetData(name, out));
    EXPECT_TRUE(out.empty());

    // A block whose lengths run past its end gives nothing.
    CUdfBlobRecord damaged;
    damaged.m_nKind = 9;
    damaged.m_nDataSize = 12;
    // The name area of 4 bytes puts the data length at offset 8, the last field in the 12-byte
    // block; the 1000 bytes it announces are not there.
    damaged.m_Data = Bytes(12).u32(0, 4).u32(8, 1000).data();
    EXPECT_FALSE(damaged.GetData(name, out));
    // A name length this close to the top of the range can wrap when offsets are added in 32 bits:
    // 0xFFFFFFF0 + 16 gives 0. It has to be refused all the same.
    damaged.m_Data = Bytes(12).u32(0, 0xFFFFFFF0u).data();
    EXPECT_FALSE(damaged.GetData(name, out));
}

TEST(BlobRecord, KindsRoundTrip)
{
    CUdfBlobRecord b;
    // The point id is stored as a float, so 2^24 + 1 loses its last digit.
    b.SetKind9(CPointId((1u << 24) + 1), 1.5f, 2.5f, 3.5f, 4.5f);
    CPointId id;
    float v1, v2, v3, v4;
    int value = 0;
    ASSERT_TRUE(b.GetKind9(id, v1, v2, v3, v4));
    EXPECT_EQ(id.Value(), 1u << 24); // a float holds integers exactly only up to 2^24
    EXPECT_EQ(v1, 1.5f);
    EXPECT_EQ(v4, 4.5f);
    // Reading as another kind fails, here and in the opposite direction below, so a caller can try
    // the kinds in turn.
    EXPECT_FALSE(b.GetKind11(id, v1, v2, v3, v4, value));

    // Reuses the blob: each setter replaces the kind and the block of the one before.
    b.SetKind11(CPointId(77), 1, 2, 3, 4, -5);
    EXPECT_FALSE(b.GetKind9(id, v1, v2, v3, v4));
    ASSERT_TRUE(b.GetKind11(id, v1, v2, v3, v4, value));
    EXPECT_EQ(id.Value(), 77u);
    // This value keeps its sign, being read back as a whole number.
    EXPECT_EQ(value, -5);

    b.SetKind12(CPointId(78), 0.25f, 0.5f, 0.75f);
    ASSERT_TRUE(b.GetKind12(id, v1, v2, v3));
    EXPECT_EQ(id.Value(), 78u);
    EXPECT_EQ(v2, 0.5f);
    b.SetKind7(L"RawLog", 1, 2, 3, 4);
    // Set to something other than zero, so that the clearing on failure can be seen.
    v1 = v2 = v3 = 9.0f;
    EXPECT_FALSE(b.GetKind12(id, v1, v2, v3));
    EXPECT_EQ(v1 + v2 + v3, 0.0f); // cleared first
    CString name;
    DWORD a, bb, c, d;
    ASSERT_TRUE(b.GetKind7(name, a, bb, c, d));
    EXPECT_STREQ(name, L"RawLog");
    EXPECT_EQ(d, 4u);

    CUdfBlobRecord flags;
    // Two 32-bit words, low byte first: 5, and the bytes 0x20, 0x08 that make 0x820.
    const unsigned char words[8] = {5, 0, 0, 0, 0x20, 0x08, 0, 0};
    flags.SetData(13, L"FeatureChanges", words, 8);
    DWORD feature = 0, status = 0;
    ASSERT_TRUE(flags.GetKind13(feature, status, name));
    EXPECT_EQ(feature, 5u);
    EXPECT_EQ(status, 0x820u);
    EXPECT_STREQ(name, L"FeatureChanges");

    // A damaged float id comes back held at the limits rather than undefined.
    CUdfBlobRecord odd;
    // Gives a valid block of kind 9, whose id bytes are then overwritten in place so that the
    // lengths stay correct.
    odd.SetKind9(CPointId(0), 0, 0, 0, 0);
    odd.m_Data[12] = 0x00; // the id float follows the 4-byte name area and the data length
    odd.m_Data[13] = 0x00;
    odd.m_Data[14] = 0xC0;
    odd.m_Data[15] = 0xFF; // NaN
    // Preset to 1, so the zero below must have been written by the call.
    id = CPointId(1);
    ASSERT_TRUE(odd.GetKind9(id, v1, v2, v3, v4));
    EXPECT_EQ(id.Value(), 0u);
    odd.m_Data[15] = 0xCF; // -2^32
    ASSERT_TRUE(odd.GetKind9(id, v1, v2, v3, v4));
    EXPECT_EQ(id.Value(), 0u);
    // With the next byte this makes 0x4F800000, exactly 2^32. That is one more than an id can
    // hold, so it comes back as the largest id.
    odd.m_Data[14] = 0x80;
    odd.m_Data[15] = 0x4F; // 2^32
    ASSERT_TRUE(odd.GetKind9(id, v1, v2, v3, v4));
    EXPECT_EQ(id.Value(), 0xFFFFFFFFu);
}

TEST(FeatureLinks, StoredAsKindTenAndReadBackWithTheirPosition)
{
    CFeatureChange change;
    change.m_nFirstId = CFeatureId(1);
    change.m_nFirstValue = CPointId(10);
    change.m_nSecondId = CFeatureId(2);
    change.m_nSecondValue = CPointId(20);
    change.m_nFlags = 0x440;
    change.m_nValue = 6;

    CUdfFile udf;
    ASSERT_TRUE(udf.Create(HandheldPath("links.udf")));
    // A record in front of the link, so that the link's position is not that of the first record.
    CUdfFeatureEndRecord end;
    ASSERT_TRUE(udf.AppendRecord(&end, 2));
    CUdfBlobRecord blob;
    blob.SetKind10(change);
    ASSERT_TRUE(udf.AppendRecord(&blob, 2));
    // Appending has moved on to the end of the file, so reading starts again from the first
    // record.
    ASSERT_TRUE(udf.SeekFirstRecord());
    // ReadNextRecord hands over a new record, and the owner frees it.
    CUdfOwner<CUdfRecord> first(udf.ReadNextRecord(true));
    CUdfOwner<CUdfRecord> second(udf.ReadNextRecord(true));
    ASSERT_TRUE(second);
    // The cast below is valid only for a blob record, so the test stops if the type is another
    // one.
    ASSERT_EQ(second->m_nType, 9u);
    const auto& stored = static_cast<const CUdfBlobRecord&>(*second);
    // The record starts at 68 and its data 22 bytes further on, at 90. The final 8 are the blob's
    // kind and data size.
    EXPECT_EQ(stored.m_nDataPos, 68u + 14u + 8u);
    CFeatureChange back;
    ASSERT_TRUE(stored.GetKind10(back));
    CFeatureChange expected = change;
    // The position is filled in on reading, from where the record stands in the file; the rest
    // must come back as it was stored.
    expected.m_nPosition = 68;
    EXPECT_EQ(back, expected);
    // Blobs are equal exactly when their data positions agree, whichever way that turns out here.
    EXPECT_TRUE(blob.Equals(stored) == (blob.m_nDataPos == stored.m_nDataPos));

    // Three links: 1 to 2, 2 to 1, and 1 to 3. The removal takes both directions between 1 and 2
    // and leaves the one that shares only feature 1.
    CFeatureChange ab = change, ba = change, other = change;
    ba.m_nFirstId = CFeatureId(2);
    ba.m_nSecondId = CFeatureId(1);
    other.m_nSecondId = CFeatureId(3);
    CFeatureChangeList list;
    // The list holds the addresses of local objects, so removing an entry must unlink it without
    // deleting.
    list.AddTail(&ab);
    list.AddTail(&other);
    list.AddTail(&ba);
    RemoveFeatureChangesBetween(list, CFeatureId(1), CFeatureId(2));
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetHead(), &other);
    EXPECT_EQ(ab.m_nFirstId.Value(), 1u); // the links themselves stay
}
