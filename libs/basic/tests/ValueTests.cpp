// Script values: items, conversions, arrays and variants.
#include "basic/COrvaBasic.h"

#include <gtest/gtest.h>

// A new value already counts one item, yet it is no array, and reading it gives empty text or zero
// instead of failing.
TEST(Values, NewValueIsOneUnsetItem)
{
    CBasicVariable v;
    EXPECT_EQ(v.GetType(), VAR_UNSET);
    EXPECT_EQ(v.GetNumItems(), 1);
    EXPECT_FALSE(v.IsArray());
    EXPECT_TRUE(v.GetStringValue().IsEmpty());
    EXPECT_EQ(v.GetNumberValue(), 0.0);
}

TEST(Values, Conversions)
{
    // One value and its three readings; a null text means that the text is not compared.
    struct Case
    {
        CBasicVariable value;
        const wchar_t* text;
        double number;
        long integer;
    };
    // A double prints six decimals, an integer none. Text converts by its leading digits, so
    // "12abc" gives 12 and "abc" gives 0. The long drops the fraction towards zero (-2.9 gives -2)
    // and stops at the 32-bit limit (1e300 gives 2147483647). The unsigned 4294967295 is taken as
    // a signed 32-bit number and reads -1 in all three forms.
    const Case cases[] = {
        {CBasicVariable(3.0), L"3.000000", 3.0, 3},
        {CBasicVariable(3), L"3", 3.0, 3},
        {CBasicVariable(true), L"True", 1.0, 1},
        {CBasicVariable(false), L"False", 0.0, 0},
        {CBasicVariable(L"12abc"), L"12abc", 12.0, 12},
        {CBasicVariable(L"abc"), L"abc", 0.0, 0},
        {CBasicVariable(2.9), L"2.900000", 2.9, 2},
        {CBasicVariable(-2.9), L"-2.900000", -2.9, -2},
        {CBasicVariable(1e300), nullptr, 1e300, 2147483647},
        {CBasicVariable(4294967295ul), L"-1", -1.0, -1},
    };
    for (const Case& c : cases)
    {
        if (c.text)
        {
            EXPECT_STREQ(static_cast<LPCTSTR>(c.value.GetStringValue()), c.text);
        }
        EXPECT_DOUBLE_EQ(c.value.GetNumberValue(), c.number);
        EXPECT_EQ(c.value.GetLongValue(), c.integer);
    }
}

TEST(Values, AddItemReplacesTheFirstUnsetItem)
{
    CBasicVariable v;
    // AddItem returns the index it used: 5 fills the unset item 0, and 6 then finds no unset item
    // there and is appended at 1.
    EXPECT_EQ(v.AddItem(5), 0);
    EXPECT_EQ(v.GetNumItems(), 1);
    EXPECT_EQ(v.AddItem(6), 1);
    EXPECT_EQ(v.GetNumItems(), 2);
    CBasicVariable w;
    // Without an argument an item is appended even though item 0 is still unset, so the index is 1
    // and not 0.
    EXPECT_EQ(w.AddItem(), 1);
    EXPECT_EQ(w.GetNumItems(), 2);
}

TEST(Values, IndexesRedimAndCopies)
{
    CBasicVariable v;
    v.Redim(3);
    v.SetCurIndex(2);
    // Assignment writes to the current item only, here index 2 of the three.
    v = 9;
    v.SetCurIndex(5); // out of range: unchanged
    EXPECT_EQ(v.GetCurIndex(), 2);
    v.Redim(16000); // outside the range: items kept, index reset
    EXPECT_EQ(v.GetNumItems(), 3);
    EXPECT_EQ(v.GetCurIndex(), 0);
    // The failed Redim moved the index to 0; it is set back so that the copy can show that it
    // takes over the index along with the items.
    v.SetCurIndex(2);
    CBasicVariable copy;
    copy.Set(v);
    EXPECT_EQ(copy.GetNumItems(), 3);
    EXPECT_EQ(copy.GetCurIndex(), 2);
    EXPECT_EQ(copy.GetLongValue(), 9);
    CBasicVariable one(1);
    one.SetValue(v); // only the current item
    EXPECT_EQ(one.GetNumItems(), 1);
    EXPECT_EQ(one.GetLongValue(), 9);
    // SetArraySize only grows: 3 items become 5, and the later request for 2 leaves all 5.
    v.SetArraySize(5);
    EXPECT_EQ(v.GetNumItems(), 5);
    v.SetArraySize(2);
    EXPECT_EQ(v.GetNumItems(), 5);
}

TEST(Values, IncrementOnlyNumbers)
{
    CBasicVariable n(1);
    EXPECT_TRUE(n.Increment());
    EXPECT_EQ(n.GetLongValue(), 2);
    CBasicVariable t(L"a");
    // The operator reports success like Increment does, and a refused increment leaves the text as
    // it was.
    EXPECT_FALSE(++t);
    EXPECT_STREQ(static_cast<LPCTSTR>(t.GetStringValue()), L"a");
}

TEST(Values, Variants)
{
    CBasicVariable v;
    VARIANT var;
    VariantInit(&var);
    var.vt = VT_UI1;
    var.bVal = 3;
    EXPECT_FALSE(v.SetValue(var));
    var.vt = VT_DATE;
    EXPECT_FALSE(v.SetValue(var));
    var.vt = VT_I4 | VT_ARRAY;
    EXPECT_FALSE(v.SetValue(var));
    // None of the three refused variants may have changed the value.
    EXPECT_EQ(v.GetType(), VAR_UNSET);
    var.vt = VT_R4;
    var.fltVal = 1.5f;
    EXPECT_TRUE(v.SetValue(var));
    EXPECT_EQ(v.GetNumberValue(), 1.5);
    var.vt = VT_UI2;
    // The largest unsigned 16-bit number; read as signed it would come out as -1.
    var.uiVal = 65535;
    EXPECT_TRUE(v.SetValue(var));
    EXPECT_STREQ(static_cast<LPCTSTR>(v.GetStringValue()), L"65535");
}

TEST(Values, FieldNamesAndStringBuffers)
{
    CBasicVariable v;
    v.AddItem(1);
    v.AddItem(2);
    // A field name belongs to the current item, so the index is set first. It then moves back to 0
    // to make the jump made by SetCurField visible; that search ignores case.
    v.SetCurIndex(1);
    v.SetFieldName(CString(L"Height"));
    v.SetCurIndex(0);
    EXPECT_TRUE(v.SetCurField(CString(L"height")));
    EXPECT_EQ(v.GetCurIndex(), 1);
    EXPECT_FALSE(v.SetCurField(CString(L"none")));
    // The buffer belongs to the current item, which is item 1 and held the integer 2. Writing
    // through it turns the item into a string once ReleaseStringBuffer has been called.
    wchar_t* buf = v.GetStringBuffer(10);
    wcscpy(buf, L"abc");
    v.ReleaseStringBuffer();
    EXPECT_EQ(v.GetType(), VAR_STRING);
    EXPECT_STREQ(static_cast<LPCTSTR>(v.GetStringValue()), L"abc");
    CBasicVariable copy(v);
    EXPECT_TRUE(copy.GetFieldName().IsEmpty()); // copies carry no field names
}

#include "core/Resources.h"
#include "ui/MessageBox.h"
#include "ui/TestDriver.h"

TEST(Strings, LoadModuleStringReadsTheCurrentModuleTable)
{
    HMODULE module = AfxRegisterModule(L"basic_tests_strings");
    const ORVA_STRING_ENTRY entries[] = {{7101, L"Receiver found"}};
    AfxRegisterStringTable(module, entries, 1);
    {
        // Makes the module current for this block, so that LoadModuleString looks up 7101 in the
        // table registered above.
        CResourceModuleScope scope(module);
        EXPECT_STREQ(static_cast<LPCTSTR>(LoadModuleString(7101)), L"Receiver found");
        int shown = 0;
        CTestDriver::Reset();
        // Has to be set before the failing lookup: the missing id 7199 brings up a message box,
        // and the handler counts it and presses OK so that the call can return.
        CTestDriver::OnText(
            L"Error loading resource string.",
            [&shown](CWnd* box)
            {
                ++shown;
                CTestDriver::PressButton(box, IDOK);
            },
            0);
        EXPECT_TRUE(LoadModuleString(7199).IsEmpty());
        EXPECT_EQ(shown, 1);
        // Drops the handler while the counter it refers to still exists.
        CTestDriver::Reset();
    }
}
