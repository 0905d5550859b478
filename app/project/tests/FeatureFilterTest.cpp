// The feature filter: kinds, names, point conditions and the attribute value condition.
#include "project/CFeatureFilter.h"
#include "project/CUdfFeatureRecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
// Literal form of one point, so a test can list a feature's points inline; Feature turns each row
// into a point record.
struct PointRow
{
    const wchar_t* name;
    std::uint32_t time;
    double lon, lat;
};
// Literal form of one attribute value. Which members matter depends on the kind: the rows below
// give kinds 1 and 3 a text, kind 3 also a sub-item, and kind 2 a number, with the unused members
// left empty or zero.
struct ValueSpec
{
    const wchar_t* name;
    int kind;
    const wchar_t* text;
    const wchar_t* sub;
    double number;
};

// Builds a feature record with its points and values in the given order. The returned owner must
// outlive each bare pointer taken from it, as the case table below takes them with get().
CUdfOwner<CUdfFeatureRecord> Feature(int kind, const wchar_t* name, std::vector<PointRow> points,
                                     std::vector<ValueSpec> values)
{
    auto f = MakeUdfRecord<CUdfFeatureRecord>();
    f->m_nKind = kind;
    f->m_strName = name;
    for (const PointRow& p : points)
    {
        // The list stores a bare pointer and the feature frees its points itself, so the owner
        // must let go here; otherwise the record would be freed twice.
        auto* r = MakeUdfRecord<CUdfPointRecord>().release();
        r->m_strName = p.name;
        r->m_tTime = p.time;
        r->m_dLongitude = p.lon;
        r->m_dLatitude = p.lat;
        f->m_Points.AddTail(r);
    }
    for (const ValueSpec& v : values)
    {
        auto* r = new CUdfAttributeRecord;
        r->m_strName = v.name;
        r->m_nValueKind = v.kind;
        r->m_strValue = v.text;
        r->m_strSubValue = v.sub;
        r->m_dValue = v.number;
        f->m_Attributes.AddTail(r);
    }
    return f;
}

// Starting point for the cases: switched on with all kinds accepted, so a case that adds one
// condition is decided by that condition alone.
CFeatureFilter Enabled(std::uint32_t flags = CFeatureFilter::FILTER_ALL_KINDS)
{
    CFeatureFilter f;
    f.m_bEnabled = true;
    f.m_nFlags = flags;
    return f;
}
} // namespace

TEST(FeatureFilter, AcceptsByKindNamesPointsAndValues)
{
    // The three points differ in name, time and place, so a range can pick out a single one. "Post
    // 1" and "post 2" differ in case on purpose, and the three values cover text, number and menu.
    const auto line =
        Feature(2, L"Fence",
                {{L"Post 1", 1000, 0.10, 0.50}, {L"post 2", 2000, 0.20, 0.60}, {L"Gate", 3000, 0.30, 0.70}},
                {{L"Material", 1, L"Old barbed wire", L"", 0},
                 {L"Height", 2, L"", L"", 1.25},
                 {L"Condition", 3, L"Poor", L"Rusty", 0}});
    // Has neither points nor values, for the conditions that have nothing to test.
    const auto bare = Feature(2, L"Fence", {}, {});
    const auto point = Feature(1, L"Tree", {{L"T1", 1500, 0.15, 0.55}}, {{L"Species", 1, L"Oak", L"", 0}});
    const auto area = Feature(3, L"Field", {{L"A", 1, 5.0, 5.0}}, {});
    // Kind 7 has no flag of its own among the three kind bits.
    const auto other = Feature(7, L"Strange", {}, {});

    // One filter set-up and the verdict it must give. The feature pointer is borrowed from the
    // owners above, which live until the test ends.
    struct Case
    {
        const char* name;
        std::function<void(CFeatureFilter&)> setup;
        const CUdfFeatureRecord* feature;
        bool accepted;
    };
    const Case cases[] = {
        {"disabled passes anything",
         [](CFeatureFilter& f)
         {
             // Both conditions would reject the line: 0x01 does not admit kind 2, and no value
             // reads "nothing". The switch alone explains the pass.
             f.m_bEnabled = false;
             f.m_nFlags = 0x01;
             f.SetValueText(L"nothing");
         },
         line.get(), true},
        {"kind not accepted", [](CFeatureFilter& f) { f.m_nFlags = CFeatureFilter::FILTER_POINTS; },
         line.get(), false},
        {"kind accepted", [](CFeatureFilter& f) { f.m_nFlags = CFeatureFilter::FILTER_LINES; }, line.get(),
         true},
        {"areas need their flag", [](CFeatureFilter& f) { f.m_nFlags = 0x03; }, area.get(), false},
        {"other kinds pass the kind test", [](CFeatureFilter& f) { f.m_nFlags = 0x01; }, other.get(), true},
        {"name in the list", [](CFeatureFilter& f) { f.AddName(L"Fence"); }, line.get(), true},
        {"name not in the list", [](CFeatureFilter& f) { f.AddName(L"Road"); }, line.get(), false},
        {"names are exact even ignoring case",
         [](CFeatureFilter& f)
         {
             // The case flag is set and still "FENCE" does not find "Fence": the name list ignores
             // this flag, unlike point and attribute names.
             f.m_nFlags |= CFeatureFilter::FILTER_NO_CASE;
             f.AddName(L"FENCE");
         },
         line.get(), false},
        {"point name equal", [](CFeatureFilter& f) { f.m_strPointName = L"Gate"; }, line.get(), true},
        {"point name equality is case-sensitive", [](CFeatureFilter& f) { f.m_strPointName = L"gate"; },
         line.get(), false},
        {"point name ignoring case",
         [](CFeatureFilter& f)
         {
             f.m_strPointName = L"gate";
             f.m_nFlags |= CFeatureFilter::FILTER_NO_CASE;
         },
         line.get(), true},
        {"point name contained",
         [](CFeatureFilter& f)
         {
             // "ost" stands in the same case in both "Post 1" and "post 2", so no case folding is
             // needed.
             f.m_strPointName = L"ost";
             f.m_nFlags |= CFeatureFilter::FILTER_CONTAINS;
         },
         line.get(), true},
        {"point name not contained without case folding",
         [](CFeatureFilter& f)
         {
             // Matches neither "Post 1" nor "post 2" letter for letter, so containment alone is
             // not enough.
             f.m_strPointName = L"POST";
             f.m_nFlags |= CFeatureFilter::FILTER_CONTAINS;
         },
         line.get(), false},
        {"time range holds a point",
         [](CFeatureFilter& f)
         {
             f.m_nFlags |= CFeatureFilter::FILTER_TIME;
             // The range starts exactly at the second point's time, 2000, so the lower bound
             // counts as inside.
             f.SetTimeRange(2000, 2500);
         },
         line.get(), true},
        {"time range holds no point",
         [](CFeatureFilter& f)
         {
             f.m_nFlags |= CFeatureFilter::FILTER_TIME;
             // Starts one past the last point's time of 3000.
             f.SetTimeRange(3001, 4000);
         },
         line.get(), false},
        {"end time moved forward",
         [](CFeatureFilter& f)
         {
             f.m_nFlags |= CFeatureFilter::FILTER_TIME;
             // Ends one short of the first point's time of 1000. Moving the end to 1000 lets that
             // point in, so the upper bound is inclusive too.
             f.SetTimeRange(0, 999);
             f.SetEndTime(1000);
         },
         line.get(), true},
        {"name and time must hold for the same point",
         [](CFeatureFilter& f)
         {
             f.m_nFlags |= CFeatureFilter::FILTER_TIME;
             // Each condition is met by some point: "Post 1" at 1000 lies in the range, and "Gate"
             // has the name but lies at 3000. No single point meets both, so the feature fails.
             f.SetTimeRange(0, 1500);
             f.m_strPointName = L"Gate";
         },
         line.get(), false},
        {"area holds one point",
         [](CFeatureFilter& f)
         {
             f.m_nFlags |= CFeatureFilter::FILTER_AREA;
             // "Gate", at longitude 0.30 and latitude 0.70, is the one point inside. One point is
             // enough for the whole feature to pass.
             f.m_rcArea.Set(0.25, 0.35, 0.65, 0.75);
         },
         line.get(), true},
        {"area holds no point",
         [](CFeatureFilter& f)
         {
             f.m_nFlags |= CFeatureFilter::FILTER_AREA;
             // The points reach no further than 0.30 in longitude and 0.70 in latitude, so a box
             // starting at 1 misses them all.
             f.m_rcArea.Set(1, 2, 1, 2);
         },
         line.get(), false},
        {"area not tested without its flag", [](CFeatureFilter& f) { f.m_rcArea.Set(1, 2, 1, 2); },
         line.get(), true},
        {"a feature without points passes point tests",
         [](CFeatureFilter& f)
         {
             f.m_nFlags |= CFeatureFilter::FILTER_AREA;
             // The same box rejects the line above. Here no point exists to be tested, and that
             // counts as a pass, not a failure.
             f.m_rcArea.Set(1, 2, 1, 2);
         },
         bare.get(), true},
        {"number range on any value", [](CFeatureFilter& f) { f.SetValueRange(2, 1); }, line.get(), true},
        {"number range on a named attribute",
         [](CFeatureFilter& f)
         {
             f.SetValueRange(1, 2);
             // Narrows the value test to "Height", whose 1.25 lies within 1 to 2.
             f.SetAttributeName(L"Height");
         },
         line.get(), true},
        {"number outside the range",
         [](CFeatureFilter& f)
         {
             // 1.25 lies just below the lower bound of 1.3.
             f.SetValueRange(1.3, 5);
             f.SetAttributeName(L"Height");
         },
         line.get(), false},
        {"negated range",
         [](CFeatureFilter& f)
         {
             f.SetValueRange(1.3, 5);
             f.SetAttributeName(L"Height");
             // The range alone fails for 1.25, and negation turns that into a match.
             f.m_bNegate = true;
         },
         line.get(), true},
        {"attribute name ignoring case",
         [](CFeatureFilter& f)
         {
             f.SetValueRange(1, 2);
             // Attribute names do honour the case flag, so this finds "Height".
             f.SetAttributeName(L"HEIGHT");
             f.m_nFlags |= CFeatureFilter::FILTER_NO_CASE;
         },
         line.get(), true},
        {"attribute name case-sensitive",
         [](CFeatureFilter& f)
         {
             f.SetValueRange(1, 2);
             // Without the flag no attribute has this name. A feature that has values, but none
             // under the wanted name, fails; only one without values passes.
             f.SetAttributeName(L"HEIGHT");
         },
         line.get(), false},
        {"word contained ignoring case",
         [](CFeatureFilter& f)
         {
             // Needs both flags: the case flag to equate "BARBED" with "barbed", and containment
             // because the word is only part of "Old barbed wire".
             f.SetValueText(L"BARBED");
             f.m_nFlags |= CFeatureFilter::FILTER_NO_CASE | CFeatureFilter::FILTER_CONTAINS;
         },
         line.get(), true},
        {"negated containment fails the value and no other matches",
         [](CFeatureFilter& f)
         {
             f.SetValueText(L"BARBED");
             // Keeps the test to this one value. Its text contains the word, so negation makes it
             // fail, and the other values do not get a chance to match.
             f.SetAttributeName(L"Material");
             f.m_nFlags |= CFeatureFilter::FILTER_NO_CASE | CFeatureFilter::FILTER_CONTAINS;
             f.m_bNegate = true;
         },
         line.get(), false},
        {"text must be equal without containment", [](CFeatureFilter& f) { f.SetValueText(L"barbed"); },
         line.get(), false},
        {"menu sub-item matches", [](CFeatureFilter& f) { f.SetValueText(L"Rusty"); }, line.get(), true},
        {"menu item matches", [](CFeatureFilter& f) { f.SetValueText(L"Poor"); }, line.get(), true},
        {"a feature without values passes the value test", [](CFeatureFilter& f) { f.SetValueText(L"x"); },
         bare.get(), true},
        {"value and point conditions together",
         [](CFeatureFilter& f)
         {
             f.SetValueText(L"Oak");
             // Name list, point name and value text all hold for the tree, so the three conditions
             // are joined by "and".
             f.m_strPointName = L"T1";
             f.AddName(L"Tree");
         },
         point.get(), true},
    };
    for (const Case& c : cases)
    {
        // A fresh filter for each case keeps flags and conditions from leaking into the next one.
        CFeatureFilter filter = Enabled();
        c.setup(filter);
        EXPECT_EQ(filter.Accepts(*c.feature), c.accepted) << c.name;
    }
}

// Accepts can change the filter it is called on: an enabled filter with no kind flag gets all
// three filled in, while a disabled one is left as it was.
TEST(FeatureFilter, NoKindFlagMeansAllKindsOnceEnabled)
{
    // An area is the telling choice, since the case table shows flags 0x03 rejecting it; its flag
    // must have been added for it to pass.
    const auto area = Feature(3, L"Field", {}, {});
    CFeatureFilter enabled = Enabled(0);
    EXPECT_TRUE(enabled.Accepts(*area));
    // The three kind bits 0x01, 0x02 and 0x04 were written back by the call above.
    EXPECT_EQ(enabled.m_nFlags, 0x07u);
    CFeatureFilter disabled;
    disabled.m_nFlags = 0;
    EXPECT_TRUE(disabled.Accepts(*area));
    EXPECT_EQ(disabled.m_nFlags, 0u);
}

TEST(FeatureFilter, ValueMatching)
{
    CFeatureFilter f = Enabled();
    EXPECT_TRUE(f.MatchesText(L"anything")); // no value condition
    EXPECT_TRUE(f.MatchesNumber(1));
    // Bounds given the wrong way round are put in order, so 10 and 5 become a range from 5 to 10.
    f.SetValueRange(10, 5);
    EXPECT_EQ(f.m_dMin, 5.0);
    EXPECT_EQ(f.m_dMax, 10.0);
    EXPECT_TRUE(f.MatchesNumber(5));
    EXPECT_TRUE(f.MatchesNumber(10));
    // Both ends belong to the range: 5 and 10 pass, and the smallest step past the end does not.
    EXPECT_FALSE(f.MatchesNumber(10.0001));
    EXPECT_FALSE(f.MatchesText(L"7")); // a range does not match texts

    // The text condition replaces the range. An empty text is still a condition, not the absence
    // of one.
    f.SetValueText(L"");
    EXPECT_TRUE(f.MatchesText(L""));
    f.m_bNegate = true;
    EXPECT_TRUE(f.MatchesText(L"")); // both empty: a match that negation does not turn
    // 7 lies in the earlier range of 5 to 10, yet it fails: a text condition rejects numbers, and
    // negation does not turn this mismatch into a match.
    EXPECT_FALSE(f.MatchesNumber(7));

    CUdfAttributeRecord date;
    date.m_nValueKind = 4;
    // Day number 45658 reads as 01/01/2025, so a date is matched through its displayed text.
    date.m_dValue = 45658.0;
    CFeatureFilter d = Enabled();
    d.SetValueText(L"01/01/2025");
    EXPECT_TRUE(d.MatchesValue(&date));
    // A null value is answered with no match.
    EXPECT_FALSE(d.MatchesValue(nullptr));
    CUdfAttributeRecord number;
    number.m_nValueKind = 2;
    number.m_dValue = 1234567;
    number.m_nDecimals = 0;
    d.SetValueText(L"1234567");
    EXPECT_FALSE(d.MatchesValue(&number)); // numbers are compared as numbers
    CUdfAttributeRecord hidden;
    hidden.m_nValueKind = 5;
    // Kind 5 gives no match.
    EXPECT_FALSE(d.MatchesValue(&hidden));

    CFeatureFilter names = Enabled(CFeatureFilter::FILTER_NO_CASE);
    // Until an attribute name is set, each name is accepted.
    EXPECT_TRUE(names.MatchesAttributeName(L"whatever"));
    names.SetAttributeName(L"Height");
    EXPECT_TRUE(names.MatchesAttributeName(L"HEIGHT"));
    // Takes away case folding without touching the stored name, which shows that the flag is read
    // at the time of matching.
    names.m_nFlags = 0;
    EXPECT_FALSE(names.MatchesAttributeName(L"HEIGHT"));

    CFeatureFilter list;
    // A filter with no names and no list in force does not restrict names.
    EXPECT_TRUE(list.ContainsName(L"Any"));
    list.AddName(L"Oak");
    list.AddName(L"Pine");
    EXPECT_STREQ(list.GetName(1), L"Pine");
    // An index past the last name yields an empty string.
    EXPECT_STREQ(list.GetName(2), L"");
    EXPECT_FALSE(list.ContainsName(L"oak"));
    // Clearing lifts the restriction, so "oak", refused a moment ago, passes again.
    list.ClearNames();
    EXPECT_TRUE(list.ContainsName(L"oak"));
    // A list put in force hides every name it lacks, even when empty, and a feature really named
    // "BOGUS" is no exception; copies keep the state and clearing ends it.
    list.SetNamesInForce(true);
    EXPECT_TRUE(list.HasNameList());
    EXPECT_FALSE(list.ContainsName(L"BOGUS"));
    EXPECT_FALSE(list.ContainsName(L"Oak"));
    // The in-force state travels with the copy, so its empty list hides names as well.
    CFeatureFilter copy = list;
    EXPECT_FALSE(copy.ContainsName(L"Oak"));
    // Names can still be added while the list is in force, and they then match as usual.
    copy.AddName(L"BOGUS");
    EXPECT_TRUE(copy.ContainsName(L"BOGUS"));
    list.ClearNames();
    EXPECT_FALSE(list.HasNameList());
    EXPECT_TRUE(list.ContainsName(L"Oak"));
}
