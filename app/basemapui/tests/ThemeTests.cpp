// The theme model: class order, matching and applying to logged features and basemap elements,
// the editing operations, copying and comparing, and the colour of a one-class ramp.
#include "BasemapUiTestUtil.h"

#include "basemap/CBasemapElement.h"
#include "project/CUdfFeatureRecord.h"

namespace
{
using namespace bmui;

// A class for a range of numbers, with its text left empty. It is allocated for a theme to take
// over; the tests never delete it.
CThemeClass* Range(double low, double high, COLORREF colour = 0)
{
    auto* c = new CThemeClass;
    c->m_dLow = low;
    c->m_dHigh = high;
    c->m_crColor = colour;
    return c;
}

// A class for a text. SetValue upper-cases it, so the tests expect C for c.
CThemeClass* Text(const wchar_t* value, COLORREF colour = 0)
{
    auto* c = new CThemeClass;
    c->SetValue(value);
    c->m_crColor = colour;
    return c;
}

// All low and high pairs in class order, so that one comparison covers the count, the order and
// the boundaries.
std::vector<std::pair<double, double>> Ranges(const CTheme& t)
{
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < t.GetClassCount(); ++i)
        out.emplace_back(t.GetClass(i)->m_dLow, t.GetClass(i)->m_dHigh);
    return out;
}

// The same for the class texts, narrowed so that a failed comparison prints readable strings.
std::vector<std::string> Values(const CTheme& t)
{
    std::vector<std::string> out;
    for (int i = 0; i < t.GetClassCount(); ++i)
        out.push_back(Narrow(t.GetClass(i)->m_strValue));
    return out;
}

TEST(ThemeModel, ClassesInsertInOrderOfTextOrLow)
{
    Root();
    CTheme t;
    // AddClass returns the index where the class went. The list grows as M, then C M, then C M X,
    // and the second M goes in at 1.
    EXPECT_EQ(t.AddClass(Text(L"m"), false), 0);
    EXPECT_EQ(t.AddClass(Text(L"c"), false), 0);
    EXPECT_EQ(t.AddClass(Text(L"x"), false), 2);
    EXPECT_EQ(t.AddClass(Text(L"M"), false), 1); // before the equal value
    EXPECT_EQ(Values(t), (std::vector<std::string>{"C", "M", "M", "X"}));
    // A null class is refused with -1, which no real index can be.
    EXPECT_EQ(t.AddClass(nullptr, false), -1);

    CTheme n;
    n.AddClass(Range(5, 6), false);
    n.AddClass(Range(1, 2), false);
    n.AddClass(Range(9, 10), true); // appended as it stands
    n.AddClass(Range(3, 4), false);
    EXPECT_EQ(Ranges(n), (std::vector<std::pair<double, double>>{{1, 2}, {3, 4}, {5, 6}, {9, 10}}));
    // The class is changed in place and is then out of order: 7 stands before 3, 5 and 9.
    // ResortClass takes it out and puts it back by its new low, between 5 and 9, which is index 2.
    // The object itself moves; no copy is made.
    CThemeClass* moved = n.GetClass(0);
    moved->m_dLow = 7;
    moved->m_dHigh = 8;
    EXPECT_EQ(n.ResortClass(moved), 2);
    EXPECT_EQ(n.GetClass(2), moved);
}

TEST(ThemeModel, EditingOperationsMoveTheBoundaries)
{
    Root();
    // Three ranges that share their boundaries. Each block below starts from a fresh set, and the
    // colours 1, 2 and 3 show which class survived an operation.
    auto three = []
    {
        auto t = std::make_unique<CTheme>();
        t->AddClass(Range(0, 10, 1), true);
        t->AddClass(Range(10, 20, 2), true);
        t->AddClass(Range(20, 40, 3), true);
        return t;
    };
    using R = std::vector<std::pair<double, double>>;
    {
        auto t = three();
        // The class takes in the next one: 0..10 and 10..20 become 0..20, and the colour of the
        // first stays.
        t->MergeClass(0);
        EXPECT_EQ(Ranges(*t), (R{{0, 20}, {20, 40}}));
        EXPECT_EQ(t->GetClass(0)->m_crColor, 1u);
        EXPECT_TRUE(t->m_bModified);
        t->MergeClass(1); // the last: merged into the one before
        EXPECT_EQ(Ranges(*t), (R{{0, 40}}));
        t->MergeClass(0); // a single class has no partner
        EXPECT_EQ(t->GetClassCount(), 1);
    }
    {
        auto t = three();
        // The range is cut at its middle, (20 + 40) / 2 = 30, and both halves keep the colour.
        t->SplitClass(2);
        EXPECT_EQ(Ranges(*t), (R{{0, 10}, {10, 20}, {20, 30}, {30, 40}}));
        EXPECT_EQ(t->GetClass(3)->m_crColor, 3u);
    }
    {
        auto t = three();
        // The low of the next class moves together with the high of this one, so no gap or overlap
        // appears between them.
        t->ExpandClass(0, 0.25); // 10 + 2.5
        EXPECT_EQ(Ranges(*t), (R{{0, 12.5}, {12.5, 20}, {20, 40}}));
        // The width is 40 - 20 = 20, a quarter of it is 5, and the high goes from 40 to 45. No
        // class follows that would have to give way.
        t->ExpandClass(2, 0.25); // the last grows by a quarter of its own width
        EXPECT_EQ(t->GetClass(2)->m_dHigh, 45.0);
        t->ExpandClass(0, 1.0); // outside 0 < f < 1
        EXPECT_EQ(t->GetClass(0)->m_dHigh, 12.5);
    }
    {
        auto t = three();
        // The next class takes over what this one gives up: its low falls from 20 to 17.5.
        t->ContractClass(1, 0.25); // 20 - 2.5
        EXPECT_EQ(Ranges(*t), (R{{0, 10}, {10, 17.5}, {17.5, 40}}));
        // The last class has no next one to give room to, so its low moves down instead and it
        // grows: 7.5 / 4 = 1.875, and 17.5 - 1.875 = 15.625.
        t->ContractClass(2, 0.25); // the last: the class before shrinks by 7.5 / 4
        EXPECT_EQ(Ranges(*t), (R{{0, 10}, {10, 15.625}, {15.625, 40}}));
    }
    {
        auto t = three();
        // The first and last colours change places, and with three classes the middle one keeps
        // its own.
        t->ReverseColors();
        EXPECT_EQ(t->GetClass(0)->m_crColor, 3u);
        EXPECT_EQ(t->GetClass(1)->m_crColor, 2u);
        EXPECT_EQ(t->GetClass(2)->m_crColor, 1u);
    }
}

TEST(ThemeModel, CopyAndCompare)
{
    Root();
    CTheme a;
    a.SetFieldName(L"NAME");
    a.AddClass(Text(L"oak", 0xFF), true);
    // Set before the copy, so that false in b shows it was left behind.
    a.m_bComputed = true;
    a.SetFeatureName(L"trees.shp");
    CTheme b;
    b.CopyFrom(&a);
    EXPECT_FALSE(b.m_bComputed); // not copied
    EXPECT_TRUE(a.IsEqual(&b));
    EXPECT_NE(a.GetClass(0), b.GetClass(0)); // deep copy
    b.SetFeatureName(L"other");
    // The feature name and the value kind now both differ from a, and the themes still count as
    // equal.
    b.m_nValueKind = 2;
    EXPECT_TRUE(a.IsEqual(&b)); // not compared
    b.GetClass(0)->m_strLabel = L"x";
    EXPECT_FALSE(a.IsEqual(&b));
    // The label is put back first, so that the field name is the one difference left for the next
    // check.
    b.GetClass(0)->m_strLabel.Empty();
    b.SetFieldName(L"OTHER");
    EXPECT_FALSE(a.IsEqual(&b));
    a.SetFieldNotListed(true); // the field name is then ignored
    EXPECT_TRUE(a.IsEqual(&b));
    EXPECT_FALSE(a.IsEqual(nullptr));

    b.SetEnabled(true);
    b.SetEnabled(false); // disabling resets
    EXPECT_EQ(b.GetClassCount(), 0);
    EXPECT_TRUE(b.GetFieldName().IsEmpty());
    // The number of breaks is held between 2 and 10, at both ends.
    b.SetClassBreaks(40);
    EXPECT_EQ(b.GetClassBreaks(), 10);
    b.SetClassBreaks(0);
    EXPECT_EQ(b.GetClassBreaks(), 2);

    CThemeClass c;
    // The value has 16 letters. A limit of 14 keeps 12 of them and adds three dots, 15 characters
    // in all, while a limit of 16 leaves it whole.
    c.SetValue(L"abcdefghijklmnop");
    EXPECT_EQ(Narrow(c.GetShortValue(14)), "ABCDEFGHIJKL...");
    EXPECT_EQ(Narrow(c.GetShortValue(16)), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(Narrow(CTheme().GetFeatureKindName()), "Unknown");
    CTheme k;
    k.SetValueKind(2);
    EXPECT_EQ(Narrow(k.GetValueKindName()), "Number");
    k.SetValueKind(7);
    EXPECT_TRUE(k.GetValueKindName().IsEmpty());
    // Kinds without a counterpart give 0. Among them is 4, the kind that attribute records use for
    // dates.
    EXPECT_EQ(GetThemeClassKind(0x10003), 1);
    EXPECT_EQ(GetThemeClassKind(2), 2);
    EXPECT_EQ(GetThemeClassKind(4), 0);
    EXPECT_EQ(GetThemeFeatureKind(4), 0);
    EXPECT_EQ(GetThemeFieldKind(3), 0);
}

// Adds an attribute to the record and returns it. The record keeps the same pointer, so a test can
// change the value later and apply the theme again.
CUdfAttributeRecord* AddValue(CUdfFeatureRecord& f, const wchar_t* name, int kind, const wchar_t* text, double number)
{
    auto* a = new CUdfAttributeRecord;
    a->m_strName = name;
    a->m_nValueKind = kind;
    a->m_strValue = text;
    a->m_dValue = number;
    f.m_Attributes.AddTail(a);
    return a;
}

TEST(ThemeModel, FeaturesTakeTheFirstMatchingClass)
{
    Root();
    CTheme t;
    t.SetEnabled(true);
    t.SetFieldName(L"Height");
    t.AddClass(Range(0, 10, 0x11), true);
    t.AddClass(Range(10, 20, 0x22), true);
    t.GetClass(0)->m_nSize = 4;
    t.GetClass(0)->m_nStyle = 34;

    CUdfFeatureRecord point;
    point.m_nKind = 1;
    CUdfAttributeRecord* value = AddValue(point, L"HEIGHT", 2, L"", 10.0); // looked up without case
    ASSERT_TRUE(t.ApplyToFeature(&point));
    EXPECT_EQ(point.m_crColor, 0x11u); // the boundary belongs to the first class
    EXPECT_EQ(point.m_nDisplayA, 4);
    EXPECT_EQ(point.m_nDisplayB, 34);
    // Beyond the last class. The result is still true, because the feature gets the default look;
    // false is left for a feature that cannot be classified at all.
    value->m_dValue = 25;
    ASSERT_TRUE(t.ApplyToFeature(&point)); // no class: the defaults
    EXPECT_EQ(point.m_crColor, 0u);
    EXPECT_EQ(point.m_nDisplayA, 3);
    EXPECT_EQ(point.m_nDisplayB, 32);
    value->m_nValueKind = 4; // a date: not classified
    EXPECT_FALSE(t.ApplyToFeature(&point));

    CTheme text;
    text.SetEnabled(true);
    text.SetFieldName(L"Kind");
    text.AddClass(Text(L"oak", 0x33), true);
    // The order matters: the class with the empty text matches everything while partial matching
    // is on, so it has to stand behind oak.
    text.AddClass(Text(L"", 0x44), true);
    CUdfFeatureRecord line;
    line.m_nKind = 2;
    CUdfAttributeRecord* kind = AddValue(line, L"kind", 3, L"  red oak ", 0);
    ASSERT_TRUE(text.ApplyToFeature(&line));
    EXPECT_EQ(line.m_crColor, 0x33u); // partial match after trimming and upper-casing
    kind->m_strValue = L"pine";
    ASSERT_TRUE(text.ApplyToFeature(&line));
    EXPECT_EQ(line.m_crColor, 0x44u); // the empty value matches everything while partial
    text.m_bPartialMatch = false;
    // PINE now has to equal a class text as a whole, and it is neither OAK nor empty, so the
    // defaults apply.
    ASSERT_TRUE(text.ApplyToFeature(&line));
    EXPECT_EQ(line.m_crColor, 0u);
    kind->m_strValue = L"";
    ASSERT_TRUE(text.ApplyToFeature(&line));
    EXPECT_EQ(line.m_crColor, 0x44u); // only the empty value without partial match

    // Without a field name there is no attribute to look up, so nothing is applied.
    text.SetFieldName(L"");
    EXPECT_FALSE(text.ApplyToFeature(&line));
    EXPECT_FALSE(t.ApplyToFeature(nullptr));
}

TEST(ThemeModel, ElementsTakeTheClassByKind)
{
    Root();
    CThemeClass c;
    c.m_crColor = 0x123456;
    c.m_nSize = 7;
    c.m_nStyle = 40;
    CBasemapStyledPoint point;
    CTheme::ApplyClassToElement(&point, &c);
    EXPECT_EQ(point.GetSymbolColor(), 0x123456u);
    EXPECT_EQ(point.GetSymbolSize(), 7);
    EXPECT_EQ(point.GetSymbolCode(), 40);
    // A null class means the defaults. For an element the default size is 6, whereas a logged
    // feature without a class gets 3.
    CTheme::ApplyClassToElement(&point, nullptr);
    EXPECT_EQ(point.GetSymbolColor(), 0u);
    EXPECT_EQ(point.GetSymbolSize(), 6);
    EXPECT_EQ(point.GetSymbolCode(), 32);
    CTheme::ApplyClassToElement(nullptr, &c); // nothing to do
}

TEST(ThemeModel, OneClassRampTakesTheStartColour)
{
    // The interpolation divides i by n - 1: with one class that is 0 / 0. One class gets the
    // start colour.
    COLORREF out[1] = {0xDEAD};
    // The array starts with an odd value, so an entry that was never written would be noticed.
    InterpolateColorRamp(out, 1, 0x102030, 0x405060, 0x708090);
    EXPECT_EQ(out[0], 0x102030u);
    CTheme t;
    t.m_bUseRamp = true;
    t.m_crStart = 0x0000FF;
    CStringArray none;
    // The low and the high are equal, so the interval has no width either. The text list stays
    // empty because the classes are numeric.
    t.BuildEqualIntervalClasses(5, 5, 1, THEME_VALUE_NUMBER, none);
    ASSERT_EQ(t.GetClassCount(), 1);
    EXPECT_EQ(t.GetClass(0)->m_crColor, 0x0000FFu);
    // Five ramp colours: start, the means with the middle, middle, end (channels truncated).
    COLORREF five[5];
    // Entry 1 lies halfway between the start and the middle: (0 + 128) / 2 = 64, which is 0x40 in
    // each channel.
    InterpolateColorRamp(five, 5, 0x000000, 0x808080, 0xFFFFFF);
    EXPECT_EQ(five[1], 0x404040u);
    EXPECT_EQ(five[3], 0xBFBFBFu); // (128 + 255) / 2 = 191.5
}
} // namespace
