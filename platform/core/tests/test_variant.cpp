// BSTR allocation and VARIANT copy, clear and conversion.
#include "core/Variant.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Checks who owns the memory behind BSTR and VARIANT values and what type conversion yields or
// refuses. Strings are compared through their stored length, so embedded zeros count and a null
// BSTR reads as empty. Tests build a VARIANT by setting its type tag and then the matching member,
// and clear those that hold a string. Object references are followed with counting hooks, which
// are global and are removed again after use.
std::wstring Text(BSTR b)
{
    return b ? std::wstring(b, SysStringLen(b)) : std::wstring();
}

// Sets the tag alone; the caller must fill the member that belongs to vt before the value is
// copied, converted or cleared.
VARIANT Make(VARTYPE vt)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}

int g_refs = 0;
void AddRef(IUnknown*)
{
    ++g_refs;
}
void Release(IUnknown*)
{
    --g_refs;
}
} // namespace

TEST(BstrTest, LengthPrefixAndEmbeddedZeros)
{
    BSTR b = SysAllocStringLen(L"a\0b", 3);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(3u, SysStringLen(b));
    EXPECT_EQ(3u * sizeof(wchar_t), SysStringByteLen(b));
    EXPECT_EQ(std::wstring(L"a\0b", 3), Text(b));
    EXPECT_EQ(L'\0', b[3]); // always terminated
    // Takes the address of b because the new text may need a new block; the old pointer must not
    // be used afterwards.
    EXPECT_TRUE(SysReAllocString(&b, L"longer text"));
    EXPECT_EQ(L"longer text", Text(b));
    SysFreeString(b);

    EXPECT_EQ(nullptr, SysAllocString(nullptr));
    EXPECT_EQ(0u, SysStringLen(nullptr));
    SysFreeString(nullptr);
    // A null source with a length gives a string of that many zero characters, unlike
    // SysAllocString, which gives null for null.
    BSTR zeros = SysAllocStringLen(nullptr, 4);
    EXPECT_EQ(std::wstring(4, L'\0'), Text(zeros));
    SysFreeString(zeros);
}

TEST(VariantTest, CopyAndClearOwnTheirValues)
{
    VARIANT s = Make(VT_BSTR);
    s.bstrVal = SysAllocString(L"path.shp");
    VARIANT c;
    VariantInit(&c);
    ASSERT_EQ(S_OK, VariantCopy(&c, &s));
    EXPECT_NE(s.bstrVal, c.bstrVal); // a deep copy: both can be cleared
    EXPECT_EQ(L"path.shp", Text(c.bstrVal));
    EXPECT_EQ(S_OK, VariantClear(&s));
    EXPECT_EQ(VT_EMPTY, s.vt);
    EXPECT_EQ(L"path.shp", Text(c.bstrVal));
    VariantClear(&c);

    OrvaSetUnknownHooks({AddRef, Release});
    // Starts at 1 for the reference that o holds. The copy raises it to 2, and the two clears
    // bring it to 0.
    g_refs = 1;
    VARIANT o = Make(VT_DISPATCH);
    o.pdispVal = reinterpret_cast<IDispatch*>(&g_refs);
    VARIANT o2;
    VariantInit(&o2);
    VariantCopy(&o2, &o);
    EXPECT_EQ(2, g_refs);
    VariantClear(&o2);
    VariantClear(&o);
    EXPECT_EQ(0, g_refs);
    // The hooks apply to the whole process, so they are removed before other tests handle object
    // variants.
    OrvaSetUnknownHooks({nullptr, nullptr});

    // A by-reference variant does not own what it points to.
    BSTR owned = SysAllocString(L"x");
    VARIANT r = Make(VT_BSTR | VT_BYREF);
    r.pbstrVal = &owned;
    VariantClear(&r);
    EXPECT_EQ(L"x", Text(owned));
    SysFreeString(owned);
}

TEST(VariantTest, ChangeTypeToText)
{
    struct Row
    {
        VARIANT v;
        WORD flags;
        const wchar_t* text;
    };
    VARIANT i2 = Make(VT_I2), ui4 = Make(VT_UI4), r8 = Make(VT_R8), r8b = Make(VT_R8), r4 = Make(VT_R4),
            bt = Make(VT_BOOL), cy = Make(VT_CY), empty = Make(VT_EMPTY), date = Make(VT_DATE),
            datetime = Make(VT_DATE), time = Make(VT_DATE), i8 = Make(VT_I8);
    i2.iVal = -5;
    ui4.ulVal = 4000000000u;
    r8.dblVal = 0.1;
    r8b.dblVal = 1e20;
    // 1.1f widened to double is about 1.10000002, so the expected text 1.1 needs rounding to float
    // precision.
    r4.fltVal = 1.1f;
    bt.boolVal = VARIANT_TRUE;
    cy.cyVal.int64 = 15000; // 1.5
    date.date = 36526.0;    // 1 January 2000 (Python: datetime(1899,12,30) + 36526 days)
    datetime.date = 36526.5;
    // A quarter of a day is 6:00. With a whole part of 0 the text shows the time alone, just as a
    // whole number shows the date alone.
    time.date = 0.25;
    // This is one beyond 2 to the power 53 in magnitude, so passing through a double would change
    // the last digit.
    i8.llVal = -9007199254740993LL;
    const Row rows[] = {
        {i2, 0, L"-5"},
        {ui4, 0, L"4000000000"},
        {r8, 0, L"0.1"},
        {r8b, 0, L"1E+20"},
        {r4, 0, L"1.1"},
        {bt, 0, L"-1"},
        {bt, VARIANT_ALPHABOOL, L"True"},
        {cy, 0, L"1.5"},
        {empty, 0, L""},
        {date, 0, L"1/1/2000"},
        {datetime, 0, L"1/1/2000 12:00:00 PM"},
        {time, 0, L"6:00:00 AM"},
        {i8, 0, L"-9007199254740993"},
    };
    for (const Row& row : rows)
    {
        VARIANT out;
        VariantInit(&out);
        ASSERT_EQ(S_OK, VariantChangeType(&out, &row.v, row.flags, VT_BSTR)) << row.text;
        EXPECT_EQ(VT_BSTR, out.vt);
        EXPECT_EQ(std::wstring(row.text), Text(out.bstrVal));
        VariantClear(&out);
    }
}

TEST(VariantTest, ChangeTypeNumbersAndFailures)
{
    VARIANT s = Make(VT_BSTR);
    s.bstrVal = SysAllocString(L"  42.5 ");
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(S_OK, VariantChangeType(&out, &s, 0, VT_R8));
    EXPECT_EQ(42.5, out.dblVal);
    ASSERT_EQ(S_OK, VariantChangeType(&out, &s, 0, VT_I4));
    EXPECT_EQ(42, out.lVal); // half to even
    // In place: the source's string is freed and replaced by the number.
    ASSERT_EQ(S_OK, VariantChangeType(&s, &s, 0, VT_I2));
    EXPECT_EQ(VT_I2, s.vt);
    EXPECT_EQ(42, s.iVal);

    // 70000 is above 32767, the largest VT_I2 value. The target keeps its old type and value, so a
    // caller can go on using it.
    VARIANT big = Make(VT_R8);
    big.dblVal = 70000.0;
    VARIANT keep = Make(VT_I4);
    keep.lVal = 7;
    EXPECT_EQ(DISP_E_OVERFLOW, VariantChangeType(&keep, &big, 0, VT_I2));
    EXPECT_EQ(VT_I4, keep.vt); // unchanged on failure
    EXPECT_EQ(7, keep.lVal);
    // 2.5 lies halfway and goes to the even neighbour 2, not to 3.
    big.dblVal = 2.5;
    ASSERT_EQ(S_OK, VariantChangeType(&keep, &big, 0, VT_UI1));
    EXPECT_EQ(2, keep.bVal);

    VARIANT bad = Make(VT_BSTR);
    bad.bstrVal = SysAllocString(L"12abc");
    EXPECT_EQ(DISP_E_TYPEMISMATCH, VariantChangeType(&out, &bad, 0, VT_R8));
    // Hexadecimal notation is not taken as a number, so this is a type mismatch like trailing
    // letters.
    SysReAllocString(&bad.bstrVal, L"0x10");
    EXPECT_EQ(DISP_E_TYPEMISMATCH, VariantChangeType(&out, &bad, 0, VT_I4));
    // The text is a well-formed number but too large for a double, which is reported as overflow
    // and not as a mismatch.
    SysReAllocString(&bad.bstrVal, L"1e999");
    EXPECT_EQ(DISP_E_OVERFLOW, VariantChangeType(&out, &bad, 0, VT_R8));
    SysReAllocString(&bad.bstrVal, L"True");
    ASSERT_EQ(S_OK, VariantChangeType(&out, &bad, 0, VT_BOOL));
    EXPECT_EQ(VARIANT_TRUE, out.boolVal);
    VariantClear(&bad);

    // VT_NULL is refused, whereas VT_EMPTY converts to an empty string.
    VARIANT null = Make(VT_NULL);
    EXPECT_EQ(DISP_E_TYPEMISMATCH, VariantChangeType(&out, &null, 0, VT_BSTR));
    // A negative number must not wrap round to 4294967295.
    VARIANT neg = Make(VT_I4);
    neg.lVal = -1;
    EXPECT_EQ(DISP_E_OVERFLOW, VariantChangeType(&out, &neg, 0, VT_UI4));
    VariantClear(&out);
}
