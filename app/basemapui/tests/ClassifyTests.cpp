// Classification worked out by hand: quantile and natural breaks, equal intervals, distinct texts
// with the 250-value limit, the colours of new classes, values read from a dBASE table that GDAL
// wrote, and logged features of the project.
#include "BasemapUiTestUtil.h"

#include "basemap/BasemapServices.h"
#include "basemap/CVectorLayer.h"
#include "project/CUdfFeatureRecord.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace
{
using namespace bmui;
using Breaks = std::vector<double>;

Breaks Quantiles(std::vector<double> values, int n)
{
    CValueStatistics s;
    for (double v : values)
        s.Add(v);
    Breaks b;
    EXPECT_TRUE(ComputeQuantileBreaks(s, n, b));
    return b;
}

Breaks Natural(std::vector<double> values, int n)
{
    CValueStatistics s;
    for (double v : values)
        s.Add(v);
    Breaks b;
    EXPECT_TRUE(ComputeNaturalBreaks(s, n, b));
    return b;
}

TEST(Classify, QuantileBreaksByHand)
{
    // 1..10 in 3: take 1, skip 10/3 = 3 to 4, skip 7/2 = 3 to 7, then the last value.
    EXPECT_EQ(Quantiles({10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 3), (Breaks{1, 4, 7, 10}));
    // Ties: 5 is taken, its repeats skipped; 8 is taken with a step of 1/2 = 0, repeats itself
    // and ends the list: two classes where three were asked.
    EXPECT_EQ(Quantiles({5, 5, 8, 5, 5}, 3), (Breaks{5, 8, 8}));
    // One value: one class from it to itself.
    EXPECT_EQ(Quantiles({7}, 5), (Breaks{7, 7}));
    // Negative values: -10, then 6/2 = 3 further to 5, and the last.
    EXPECT_EQ(Quantiles({15, -5, 0, -10, 10, 5}, 2), (Breaks{-10, 5, 15}));
    // Long lists sort by a different route than short ones: -500..499 (1000 values) in 4 quarters,
    // given in a scrambled order with negative values, fractions and both zeros.
    std::vector<double> many;
    for (int i = 0; i < 1000; ++i)
        many.push_back((i * 389) % 1000 - 500);
    EXPECT_EQ(Quantiles(many, 4), (Breaks{-500, -250, 0, 250, 499}));
    for (double& v : many)
        v = v / 8.0 + (v == 0 ? -0.0 : 0.0);
    EXPECT_EQ(Quantiles(many, 4), (Breaks{-62.5, -31.25, 0, 31.25, 62.375}));
    // Values of every sign and magnitude, so that each digit of the long route's keys varies: they
    // come back in the order the standard sort gives.
    CValueStatistics wide;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int i = 0; i < 5000; ++i)
        wide.Add(std::ldexp(unit(random), static_cast<int>(random() % 400) - 200));
    std::vector<double> sorted = wide.m_Values;
    std::sort(sorted.begin(), sorted.end());
    Breaks wideBreaks;
    ASSERT_TRUE(ComputeQuantileBreaks(wide, 7, wideBreaks));
    EXPECT_EQ(wide.m_Values, sorted);
    CValueStatistics none;
    Breaks b{1};
    EXPECT_FALSE(ComputeQuantileBreaks(none, 3, b));
    EXPECT_TRUE(b.empty());
    EXPECT_FALSE(ComputeNaturalBreaks(none, 3, b));
}

TEST(Classify, NaturalBreaksFindTheGroups)
{
    // Seeds 1, 10, 12 give centres 5.5 and 11; 1-3 join the first, 10-12 the second; the means
    // 2 and 11 do not move again; the break lies halfway at 6.5.
    EXPECT_EQ(Natural({1, 2, 3, 10, 11, 12}, 2), (Breaks{1, 6.5, 12}));
    // Three groups around 0, 50 and 100.
    EXPECT_EQ(Natural({0, 1, 2, 49, 50, 51, 99, 100, 101}, 3), (Breaks{0, 25.5, 75, 101}));
    // One value.
    EXPECT_EQ(Natural({4}, 3), (Breaks{4, 4}));
    // As many distinct values as classes: each value is a class of its own, halfway between its
    // neighbours, whether the quantile seeds leave a centre without values (1, 2, 3 seed the
    // centres 1.5, 2.5 and 3, where 2 goes to the first) or give fewer centres than classes
    // (repeated ones seed only 1 and 2).
    EXPECT_EQ(Natural({1, 2, 3}, 3), (Breaks{1, 1.5, 2.5, 3}));
    EXPECT_EQ(Natural({3, 1, 2, 4}, 4), (Breaks{1, 1.5, 2.5, 3.5, 4}));
    EXPECT_EQ(Natural({1, 1, 1, 1, 1, 1, 2, 3}, 3), (Breaks{1, 1.5, 2.5, 3}));
    // Fewer distinct values than classes: the classes stay as the seeds make them.
    EXPECT_EQ(Natural({5, 5, 8, 5, 5}, 3), (Breaks{5, 6.5, 8}));
}

TEST(Classify, NumberFieldsByEachMethod)
{
    Root();
    CTableSource table(2, {L"0", L"10", L"abc", L"2", L"4", L" 6 "});
    CTheme t;
    t.SetFieldName(L"F");
    t.SetClassBreaks(5);
    t.ComputeClasses(table, THEME_EQUAL_INTERVAL);
    // 0 to 10 in five steps of 2; the text that is no number is skipped.
    using R = std::vector<std::pair<double, double>>;
    R ranges;
    for (int i = 0; i < t.GetClassCount(); ++i)
        ranges.emplace_back(t.GetClass(i)->m_dLow, t.GetClass(i)->m_dHigh);
    EXPECT_EQ(ranges, (R{{0, 2}, {2, 4}, {4, 6}, {6, 8}, {8, 10}}));
    EXPECT_EQ(t.GetFeatureName(), CString(L"table.shp"));
    EXPECT_EQ(t.GetValueKind(), 2);
    EXPECT_TRUE(t.m_bComputed);
    EXPECT_FALSE(t.m_bPartialMatch);
    // Distinct colours: red, green, blue, yellow, magenta.
    EXPECT_EQ(t.GetClass(0)->m_crColor, 0x0000FFu);
    EXPECT_EQ(t.GetClass(2)->m_crColor, 0xFF0000u);
    EXPECT_EQ(t.GetClass(4)->m_crColor, 0xFF00FFu);

    t.SetClassBreaks(2);
    t.ComputeClasses(table, THEME_QUANTILES); // 0 2 4 6 10: 0, then 5/2 = 2 on to 4, then 10
    ASSERT_EQ(t.GetClassCount(), 2);
    EXPECT_EQ(t.GetClass(0)->m_dLow, 0);
    EXPECT_EQ(t.GetClass(0)->m_dHigh, 4);
    EXPECT_EQ(t.GetClass(1)->m_dHigh, 10);

    // Manual range: the classes span minimum to maximum even for an empty table.
    CTableSource empty(2, {});
    t.m_bManualRange = true;
    t.m_dMin = 100;
    t.m_dMax = 200;
    t.SetClassBreaks(4);
    t.ComputeEqualIntervalClasses(empty);
    ASSERT_EQ(t.GetClassCount(), 4);
    EXPECT_EQ(t.GetClass(3)->m_dLow, 175);
    EXPECT_EQ(empty.m_nReads, 0);
}

TEST(Classify, SizesAndRampOfNewClasses)
{
    Root();
    CTableSource table(2, {L"1", L"2", L"3", L"4"});
    CTheme t;
    t.SetFieldName(L"F");
    t.SetClassBreaks(3);
    t.SetRamp(0x000000, 0x808080, 0xFFFFFF, true);
    t.SetSizes(2, 8, true);
    t.SetStyle(34);
    t.ComputeClasses(table, THEME_EQUAL_INTERVAL);
    ASSERT_EQ(t.GetClassCount(), 3);
    // Three ramp colours are start, middle, end; sizes step by (8 - 2) / 3 = 2.
    EXPECT_EQ(t.GetClass(0)->m_crColor, 0x000000u);
    EXPECT_EQ(t.GetClass(1)->m_crColor, 0x808080u);
    EXPECT_EQ(t.GetClass(2)->m_crColor, 0xFFFFFFu);
    EXPECT_EQ(t.GetClass(1)->m_nSize, 4);
    EXPECT_EQ(t.GetClass(2)->m_nSize, 6);
    EXPECT_EQ(t.GetClass(2)->m_nStyle, 34);
}

TEST(Classify, NoNumbersGiveNoClassesAndAMessage)
{
    Root();
    for (int method : {THEME_NATURAL_BREAKS, THEME_QUANTILES})
    {
        CTableSource table(2, {L"x", L"", L"y"});
        CTheme t;
        t.SetFieldName(L"F");
        t.AddClass(new CThemeClass, true);
        CMessages messages;
        t.ComputeClasses(table, method);
        EXPECT_EQ(messages.shown, (std::vector<std::string>{"No numeric values found.  No classes computed."}));
        EXPECT_EQ(t.GetClassCount(), 0) << method;
    }
    // Equal interval over no number: no classes either, without dividing an empty range.
    CTableSource table(2, {L"x"});
    CTheme t;
    t.SetFieldName(L"F");
    t.ComputeClasses(table, THEME_EQUAL_INTERVAL);
    EXPECT_EQ(t.GetClassCount(), 0);
}

TEST(Classify, TablesThatCannotBeRead)
{
    Root();
    CTableSource table(2, {L"1"});
    table.m_bHasTable = false;
    CTheme t;
    t.SetFieldName(L"F");
    t.AddClass(new CThemeClass, true);
    CMessages messages;
    t.ComputeEqualIntervalClasses(table);
    EXPECT_EQ(t.GetClassCount(), 1); // equal interval keeps the classes on this end
    table.m_bHasTable = true;
    t.SetFieldName(L"MISSING");
    t.ComputeClasses(table, THEME_QUANTILES);
    EXPECT_EQ(t.GetClassCount(), 0); // quantiles removed them first
    t.SetFieldName(L"");
    t.ComputeClasses(table, THEME_QUANTILES); // an empty field name ends at once
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"Cannot open layer database file.  Cannot compute classes.",
                                                        "Error reading layer database file.  Cannot compute classes."}));
}

TEST(Classify, DistinctTextsUpToTwoHundredFifty)
{
    Root();
    std::vector<std::wstring> values;
    for (int i = 0; i < 250; ++i)
        values.push_back(L"v" + std::to_wstring(1000 + i));
    values.push_back(L"V1000"); // repeats differ in case only
    values.push_back(L" v1001 ");
    CTableSource table(1, values);
    CTheme t;
    t.SetFieldName(L"F");
    CMessages messages;
    t.ComputeClasses(table, THEME_NATURAL_BREAKS); // text fields ignore the method
    EXPECT_TRUE(messages.shown.empty());
    ASSERT_EQ(t.GetClassCount(), 250);
    EXPECT_EQ(Narrow(t.GetClass(0)->m_strValue), "V1000");
    EXPECT_EQ(Narrow(t.GetClass(249)->m_strValue), "V1249");
    // The 31st class without a ramp: hue 0 at intensity 191.
    EXPECT_EQ(t.GetClass(30)->m_crColor, 0x0000BFu);
    EXPECT_EQ(t.GetClass(59)->m_crColor, 0xBF5F00u); // hue 29 (0, 0.5, 1) at 191: 0, 95, 191
    EXPECT_EQ(t.GetClass(60)->m_crColor, 0x00009Fu); // pass 2: intensity 159

    table.m_Values.push_back(L"new"); // the 251st distinct text stops the scan
    table.m_Values.push_back(L"other");
    table.m_nReads = 0;
    t.ComputeEqualIntervalClasses(table);
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"More than 250 unique values found.  Stopping database scan."}));
    EXPECT_EQ(t.GetClassCount(), 250);
    EXPECT_EQ(table.m_nReads, 253); // stopped at "new"

    CTableSource cases(1, {L"abc", L"ABC", L"", L"b"});
    t.ComputeEqualIntervalClasses(cases);
    ASSERT_EQ(t.GetClassCount(), 2);
    EXPECT_EQ(Narrow(t.GetClass(0)->m_strValue), "ABC");
}

TEST(Classify, DistinctColourPasses)
{
    const std::vector<COLORREF> c = CTheme::MakeDistinctColors(30 + 30 + 30 + 60 + 5);
    EXPECT_EQ(c[6], 0x00BFFFu);     // hue 6 (1, 0.75, 0) at 255: 191 green
    EXPECT_EQ(c[90], 0x00008Fu);    // pass 3 starts at 127 + 16 = 143
    EXPECT_EQ(c[120], 0x0000AFu);   // then 175
    EXPECT_EQ(c[150], 0x000087u);   // pass 4: 135
    EXPECT_EQ(c.size(), 155u);
}

// Values of a dBASE table that ogr2ogr wrote from a CSV text: the table is not ours.
TEST(Classify, LayerTableWrittenByGdal)
{
    REQUIRE_OGR();
    const std::wstring shp = Folder("gdal") + L"trees.shp";
    ASSERT_TRUE(MakeShapefileFromCsv(shp, "x,y,KIND,HEIGHT\n"
                                          "1,1,oak,1\n"
                                          "2,1,pine,2\n"
                                          "3,1,Oak,3\n"
                                          "4,1,birch,10\n"
                                          "5,1,pine,11\n"
                                          "6,1,oak,12\n"));
    CVectorLayer layer;
    layer.SetFullPath(shp.c_str());
    bool cancelled = false;
    ASSERT_TRUE(layer.Load(cancelled));
    CTheme t;
    t.SetFieldName(L"HEIGHT");
    t.SetClassBreaks(2);
    t.ComputeClasses(layer, THEME_NATURAL_BREAKS);
    ASSERT_EQ(t.GetClassCount(), 2);
    EXPECT_EQ(t.GetClass(0)->m_dLow, 1);
    EXPECT_EQ(t.GetClass(0)->m_dHigh, 6.5);
    EXPECT_EQ(t.GetClass(1)->m_dHigh, 12);
    EXPECT_EQ(t.GetFeatureName(), CString(L"trees.shp"));

    t.SetFieldName(L"KIND");
    t.ComputeClasses(layer, THEME_QUANTILES);
    std::vector<std::string> kinds;
    for (int i = 0; i < t.GetClassCount(); ++i)
        kinds.push_back(Narrow(t.GetClass(i)->m_strValue));
    EXPECT_EQ(kinds, (std::vector<std::string>{"BIRCH", "OAK", "PINE"}));

    // Applied to the layer: every record delivers a value; one element alone can be themed.
    t.SetEnabled(true);
    t.SetModified(true);
    EXPECT_TRUE(t.ApplyToLayer(layer));
    EXPECT_FALSE(t.m_bModified);
    EXPECT_TRUE(t.ApplyToLayer(layer, 4));
    t.SetFieldName(L"NOSUCH");
    EXPECT_FALSE(t.ApplyToLayer(layer));
}

// A record deleted from the table (GDAL marks it and leaves its bytes, as an editor's delete
// does) counts for no class: without the outlier 1000 every method ends at 12.
TEST(Classify, DeletedRecordsCountForNoClass)
{
    REQUIRE_OGR();
    const std::wstring shp = Folder("deleted") + L"poles.shp";
    ASSERT_TRUE(
        MakeShapefileFromCsv(shp, "x,y,HEIGHT\n1,1,1\n2,1,2\n3,1,3\n4,1,1000\n5,1,10\n6,1,11\n7,1,12\n"));
    // GDAL's Python bindings (gdal-bin depends on them) delete feature 3, the outlier.
    int rc = -1;
    const std::string out =
        bmui::Run("/usr/bin/python3 -c \"from osgeo import gdal; "
                  "d = gdal.OpenEx('" +
                      Host(shp).string() +
                      "', gdal.OF_VECTOR | gdal.OF_UPDATE, open_options=['AUTO_REPACK=NO']); "
                      "assert d.GetLayer(0).DeleteFeature(3) == 0\" 2>&1",
                  &rc);
    ASSERT_EQ(rc, 0) << out;
    CVectorLayer layer;
    layer.SetFullPath(shp.c_str());
    bool cancelled = false;
    ASSERT_TRUE(layer.Load(cancelled));
    CTheme t;
    t.SetFieldName(L"HEIGHT");
    t.SetClassBreaks(2);
    // Quantiles of 1 2 3 10 11 12 in 2: 1, then 6/2 = 3 further to 10, then the last, 12.
    const struct
    {
        int method;
        double middle;
    } cases[] = {{THEME_EQUAL_INTERVAL, 6.5}, {THEME_QUANTILES, 10}, {THEME_NATURAL_BREAKS, 6.5}};
    for (const auto& c : cases)
    {
        t.ComputeClasses(layer, c.method);
        ASSERT_EQ(t.GetClassCount(), 2) << c.method;
        EXPECT_EQ(t.GetClass(0)->m_dLow, 1) << c.method;
        EXPECT_EQ(t.GetClass(0)->m_dHigh, c.middle) << c.method;
        EXPECT_EQ(t.GetClass(1)->m_dHigh, 12) << c.method;
    }
}

TEST(Classify, LoggedFeaturesOfTheProject)
{
    Root();
    std::vector<CUdfOwner<CUdfFeatureRecord>> owned;
    CThemeFeatureData data;
    data.features = [&]
    {
        std::vector<const CUdfFeatureRecord*> features;
        for (const auto& f : owned)
            features.push_back(f.get());
        return features;
    };
    data.nAttributeType = 3;
    data.menuItems.Add(L"gravel");
    data.menuItems.Add(L"");
    auto add = [&](const wchar_t* name, const wchar_t* value)
    {
        auto f = MakeUdfRecord<CUdfFeatureRecord>();
        f->m_strName = name;
        auto* a = new CUdfAttributeRecord;
        a->m_strName = L"Surface";
        a->m_nValueKind = 3;
        a->m_strValue = value;
        f->m_Attributes.AddTail(a);
        owned.push_back(std::move(f));
    };
    add(L"ROAD", L" asphalt ");
    add(L"road", L"Gravel");
    add(L"Trail", L"dirt"); // another feature name
    CTheme t;
    t.SetFeatureName(L"Road");
    t.SetFieldName(L"surface");
    t.SetValueKind(1);
    t.ComputeClassesFromFeatures(data);
    std::vector<std::string> values;
    for (int i = 0; i < t.GetClassCount(); ++i)
        values.push_back(Narrow(t.GetClass(i)->m_strValue));
    EXPECT_EQ(values, (std::vector<std::string>{"ASPHALT", "GRAVEL"}));
}
} // namespace

namespace
{
using namespace bmui;

// Numbers as tables give them: blanks around, leading zeros, signs, exponents and long mantissas
// read as wcstod reads them; anything else is no number.
TEST(Classify, NumbersAsTablesWriteThem)
{
    Root();
    struct Row
    {
        const wchar_t* text;
        double low, high; // the range of the one value with another fixed value 0
    };
    const Row rows[] = {
        {L"   12.345", 0, 12.345},
        {L"-0.3 ", -0.3, 0},
        {L"007.50", 0, 7.5},
        {L"+2", 0, 2},
        {L"1e3", 0, 1000},
        {L"1234567890.123456789", 0, 1234567890.123456789},
        {L"0.1", 0, 0.1},
    };
    for (const Row& row : rows)
    {
        CTableSource table(2, {L"0", row.text, L"12abc", L".", L"-", L""});
        CTheme t;
        t.SetFieldName(L"F");
        t.SetClassBreaks(2);
        t.ComputeEqualIntervalClasses(table);
        ASSERT_EQ(t.GetClassCount(), 2);
        EXPECT_EQ(t.GetClass(0)->m_dLow, row.low) << Narrow(row.text);
        EXPECT_EQ(t.GetClass(1)->m_dHigh, row.high) << Narrow(row.text);
    }
}
} // namespace

namespace
{
using namespace bmui;

// The basemap configuration file's view of a theme: every setting and class back as it was; a
// layer loading with recompute set gets new equal-interval classes.
TEST(Classify, ConfigurationDataAndLoading)
{
    REQUIRE_OGR();
    CTheme t;
    t.SetEnabled(true);
    t.SetFieldName(L"HEIGHT");
    t.m_bRecompute = true;
    t.m_bUseRamp = true;
    t.SetRamp(0x000000, 0x808080, 0xFFFFFF, true);
    t.SetClassBreaks(3);
    t.m_bPartialMatch = false;
    auto* c = new CThemeClass;
    c->m_dLow = 1;
    c->m_dHigh = 2;
    c->m_crColor = 0x123456;
    t.AddClass(c, true);
    CLayerThemeData data;
    t.GetConfigData(data);
    CTheme back;
    back.SetEnabled(true);
    back.SetConfigData(data);
    EXPECT_TRUE(back.IsEqual(&t));

    const std::wstring shp = Folder("atload") + L"heights.shp";
    ASSERT_TRUE(MakeShapefileFromCsv(shp, "x,y,HEIGHT\n1,1,0\n2,2,30\n3,3,12\n"));
    CVectorLayer layer;
    layer.SetFullPath(shp.c_str());
    bool cancelled = false;
    ASSERT_TRUE(layer.Load(cancelled));
    back.ApplyAtLoad(layer);
    EXPECT_EQ(back.GetFeatureName(), CString(L"heights.shp"));
    ASSERT_EQ(back.GetClassCount(), 3); // 0-10, 10-20, 20-30
    EXPECT_EQ(back.GetClass(1)->m_dLow, 10);
    EXPECT_FALSE(back.m_bModified); // applied over the whole layer
    back.ReapplyIfFlagged(layer);   // nothing edited since
}
} // namespace
