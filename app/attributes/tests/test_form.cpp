// The attribute entry form: rows by kind in each log-target mode, sub-menus, titles, values typed
// and saved, refusals, the depth offset, stored-value rows, and values read back from the project.
#include "FormFixture.h"

#include "ui/Controls.h"

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <functional>
#include <utility>

using attrtest::FormFixture;
using attrtest::FormHost;

namespace
{
// Reads the caption from the label window of the attribute's entry, so the test checks what is on
// screen. An attribute without a labelled entry gives an empty string, which makes the caller's
// text comparison fail instead of crashing it.
CString LabelOf(const CAttributeForm& form, const CString& name)
{
    // Entries with no attribute name are skipped before the names are compared, so an empty name
    // matches nothing.
    for (const CAttrFormEntry* e : form.Entries())
        if (!e->attribute.IsEmpty() && e->attribute == name && e->label)
        {
            CString t;
            e->label->GetWindowText(t);
            return t;
        }
    return CString();
}
} // namespace

// Builds the form for a new feature of the fixture's point type and checks each kind of row
// against its definition: text, number, pick list with sub-items, date, automatic value. Nothing
// is saved here.
TEST_F(FormFixture, NewFeatureRowsByKind)
{
    options.askPointName = true;
    doc->m_PointNameDef.m_strCurrent = L"P-1";
    FormHost h;
    h.form.BuildControls(nullptr, true);
    CAttributeForm& f = h.form;
    // Point Name row, then one row per attribute (Material with its "Submenu:" row).
    ASSERT_EQ(f.Entries().size(), 2u * 8u);
    // A row takes two entries, the label first and the value second, so row r has its value
    // control at index 2r + 1. Point Name is row 0, hence index 1. Owner, Height and Material
    // follow, which puts the "Submenu:" row at row 4, index 9.
    EXPECT_EQ(Text(f.Entries()[1]->control), CString(L"P-1"));
    EXPECT_EQ(f.GetFeatureTitle(), CString(L"Pole")) << "a point type's title is its name";
    EXPECT_EQ(Text(f.FindControl(L"Owner")), CString(L"City"));
    EXPECT_EQ(LabelOf(f, L"Height"), CString(L"Height (m)"));
    EXPECT_EQ(Text(f.FindControl(L"Height")), CString(L"7.5"));
    EXPECT_EQ(Text(f.FindControl(L"Tag")), CString()) << "required every time: never pre-filled";
    CWnd* elev = f.FindControl(L"Elevation");
    // An automatic value has a disabled edit that shows a word instead of a number.
    // SaveValuesRefusals checks that this word is stored as 0 and not refused as text.
    EXPECT_EQ(Text(elev), CString(L"Auto"));
    EXPECT_FALSE(elev->IsWindowEnabled());
    EXPECT_EQ(f.GetQueryButton(), nullptr);
    auto* combo = dynamic_cast<CAttrComboBox*>(f.FindControl(L"Material"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetCount(), 2);
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_TRUE(combo->m_bHasSubmenus);
    // The "Submenu:" row follows, filled from Wood's sub-items with their default.
    auto* sub = dynamic_cast<CComboBox*>(f.Entries()[9]->control);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(Text(f.Entries()[9]->label), CString(L"Submenu:"));
    EXPECT_EQ(sub->GetCount(), 2);
    // Index 1 is Wood's default sub-item, Oak. Index 0 is Pine, so a list that merely selected its
    // first item would fail here.
    EXPECT_EQ(sub->GetCurSel(), 1);
    EXPECT_TRUE(sub->IsWindowEnabled());
    // Choosing Steel (no sub-items) disables the sub row.
    combo->SetCurSel(1);
    // SetCurSel sends no CBN_SELCHANGE to the parent, so the sub row has to be refreshed by hand
    // after a selection made in code.
    combo->UpdateSubmenu(false);
    EXPECT_FALSE(sub->IsWindowEnabled());
    EXPECT_EQ(sub->GetCount(), 0);
    // The date row shows today.
    auto* date = dynamic_cast<CDateTimeCtrl*>(f.FindControl(L"Installed"));
    ASSERT_NE(date, nullptr);
    SYSTEMTIME shown{}, now{};
    date->GetTime(&shown);
    ::GetLocalTime(&now);
    EXPECT_EQ(shown.wYear, now.wYear);
    EXPECT_EQ(shown.wDay, now.wDay);
}

// The title is worked out from the type and the log target at each call, so the test changes those
// between calls and needs no controls built. A line type gets a number after its name, mode 3
// gives "PT", and mode 2 counts on from the open feature's last point.
TEST_F(FormFixture, TitlesOfLinesAndOpenFeatures)
{
    FormHost h;
    type->m_nKind = 2;
    EXPECT_EQ(h.form.GetFeatureTitle(), CString(L"Pole#1"));
    doc->m_LogTarget.m_nMode = 3;
    EXPECT_EQ(h.form.GetFeatureTitle(), CString(L"PT"));
    CUdfFeatureRecord open;
    doc->m_LogTarget.m_nMode = 2;
    doc->m_LogTarget.m_pFeature = &open;
    EXPECT_EQ(h.form.GetFeatureTitle(), CString(L"Pole#1")) << "no points yet";
    // The raw pointer is kept so that each case below can rename the same last point, while the
    // list goes on holding it.
    auto* last = MakeUdfRecord<CUdfPointRecord>().release();
    open.m_Points.AddTail(last);
    // Digits after the last "#" are counted up as a number, so 9 becomes 10. With no "#", nothing
    // after it, or letters after it, the name has no number yet and the next point is number 2.
    // The twenty nines exceed even an unsigned 64-bit integer, and the title falls back to the
    // type's own first name.
    const struct
    {
        const wchar_t* last;
        const wchar_t* next;
    } cases[] = {{L"Tree#9", L"Tree#10"},
                 {L"Tree", L"Tree#2"},
                 {L"Tree#", L"Tree#2"},
                 {L"Tree#A", L"Tree#A#2"},
                 {L"Tree#99999999999999999999", L"Pole#1"}};
    for (const auto& c : cases)
    {
        last->m_strName = c.last;
        EXPECT_EQ(h.form.GetFeatureTitle(), CString(c.next)) << DevicePath::WideToUtf8(c.last);
    }
    // A title set explicitly wins over the one derived from the open feature, which is still in
    // place here.
    h.form.SetTitle(L"Preset");
    EXPECT_EQ(h.form.GetFeatureTitle(), CString(L"Preset"));
    // The open feature is a local of this test and the document outlives it, so the pointer is
    // cleared before the record goes out of scope.
    doc->m_LogTarget.m_pFeature = nullptr;
}

// A new feature's number offered with more decimals than the attribute shows (1.25 as "1.2"):
// left as shown it is saved as the number; typed over, as typed.
TEST_F(FormFixture, AnOfferedNumberLeftAsShownIsSavedAsTheNumber)
{
    // 1.25 is exact in binary, so the saved value can be compared without a tolerance. Reading the
    // shown text back would give 1.2 and fail.
    height->m_dDefault = 1.25;
    FormHost h;
    CAttributeForm& f = h.form;
    f.BuildControls(nullptr, true);
    EXPECT_EQ(Text(f.FindControl(L"Height")), CString(L"1.2"));
    CUdfFeatureRecord feature;
    // The checks are off because Tag is still empty and would otherwise be refused as a required
    // field.
    ASSERT_TRUE(f.SaveValues(&feature, false));
    ASSERT_NE(feature.FindAttribute(L"Height"), nullptr);
    EXPECT_EQ(feature.FindAttribute(L"Height")->m_dValue, 1.25);
    // Once the text differs from what the form put there, the typed text decides and the offered
    // 1.25 no longer counts.
    f.FindControl(L"Height")->SetWindowText(L"1.3");
    // A second, empty record makes sure the value found comes from this save and not from the
    // first.
    CUdfFeatureRecord typed;
    ASSERT_TRUE(f.SaveValues(&typed, false));
    EXPECT_EQ(typed.FindAttribute(L"Height")->m_dValue, 1.3);
}

// Runs one form through a table of inputs. A refused input must bring up its message and make
// SaveValues return false; an accepted one must be saved without a message. The later parts check
// what was stored, saving without checks, and saving while points are added to an open feature.
TEST_F(FormFixture, SaveValuesRefusals)
{
    FormHost h;
    CAttributeForm& f = h.form;
    f.BuildControls(nullptr, true);
    auto* combo = static_cast<CComboBox*>(f.FindControl(L"Material"));
    // There is no Point Name row here, so the "Submenu:" row is row 3 and its control is at index
    // 2 * 3 + 1 = 7.
    auto* sub = static_cast<CComboBox*>(f.Entries()[7]->control);
    struct Case
    {
        const char* what;
        const wchar_t* tagText;
        const wchar_t* heightText;
        int item, subItem;
        const wchar_t* message; // null: accepted
    };
    // Height runs from 0 to 50, both ends included. The limits apply to the number typed, not to
    // the one decimal shown: 50.01 would read 50.0 and pass if it were rounded first. Each refused
    // row has a single fault, so the message expected is that of the rule named.
    const Case cases[] = {
        {"required text empty", L"", L"5", 0, 0, L"The required field \"Tag\" has not been set properly."},
        {"number not a number", L"T1", L"abc", 0, 0, L"Please enter a number."},
        {"number empty, not required", L"T1", L"", 0, 0, L"Please enter a number."},
        {"number above the maximum", L"T1", L"50.5", 0, 0, L"Please enter a value between"},
        {"number below the minimum", L"T1", L"-0.1", 0, 0, L"Please enter a value between"},
        // A number followed by anything is no number, not the number it starts with.
        {"decimal comma", L"T1", L"7,5", 0, 0, L"Please enter a number."},
        {"letters after the digits", L"T1", L"12abc", 0, 0, L"Please enter a number."},
        {"hexadecimal", L"T1", L"0x10", 0, 0, L"Please enter a number."},
        {"a unit after the number", L"T1", L"5 m", 0, 0, L"Please enter a number."},
        {"blanks around the number", L"T1", L" 12 ", 0, 0, nullptr},
        // Height shows one decimal; a value in range is taken whatever its decimals.
        {"more decimals than shown", L"T1", L"1.25", 0, 0, nullptr},
        {"more decimals above the maximum", L"T1", L"50.01", 0, 0, L"Please enter a value between"},
        {"no menu item", L"T1", L"5", -1, 0, L"Please select a menu item."},
        {"no sub-item", L"T1", L"5", 0, -1, L"Please select a menu item."},
        {"maximum accepted", L"T1", L"50", 0, 0, nullptr},
        {"minimum accepted", L"T1", L"0", 1, -1, nullptr},
    };
    // The same record is used for all cases, so after the loop it holds the values of the last
    // accepted one.
    CUdfFeatureRecord feature;
    for (const Case& c : cases)
    {
        f.FindControl(L"Tag")->SetWindowText(c.tagText);
        f.FindControl(L"Height")->SetWindowText(c.heightText);
        combo->SetCurSel(c.item);
        static_cast<CAttrComboBox*>(combo)->UpdateSubmenu(false);
        // Steel has no sub-items and leaves the list empty, so there is nothing to select for it.
        if (sub->GetCount() > 0)
            sub->SetCurSel(c.subItem);
        // The answer is arranged before the save because the message box opens inside SaveValues
        // and has to be closed for the call to return.
        if (c.message)
            Answer(c.message, IDOK);
        EXPECT_EQ(f.SaveValues(&feature, true), c.message == nullptr) << c.what;
        CTestDriver::DispatchPending();
        if (c.message == nullptr && std::wstring(c.heightText) == L"1.25")
        {
            ASSERT_NE(feature.FindAttribute(L"Height"), nullptr);
            // The record keeps the full number together with the decimals to show, so 1.25 is
            // stored as it is even though Height displays one decimal.
            EXPECT_EQ(feature.FindAttribute(L"Height")->m_dValue, 1.25);
            EXPECT_EQ(feature.FindAttribute(L"Height")->m_nDecimals, 1);
        }
    }
    // The last case: Steel saved as its hidden value, the automatic value "Auto" as 0.
    ASSERT_NE(feature.FindAttribute(L"Material"), nullptr);
    // The list shows "Steel" but the record gets the item's hidden value, "ST".
    EXPECT_EQ(feature.FindAttribute(L"Material")->m_strValue, CString(L"ST"));
    EXPECT_EQ(feature.FindAttribute(L"Elevation")->m_dValue, 0.0);
    EXPECT_EQ(feature.FindAttribute(L"Height")->m_dValue, 0.0);
    EXPECT_EQ(feature.FindAttribute(L"Height")->m_strAutoSource, CString(L"m"));
    // A save also updates the definition, which remembers the last height entered.
    EXPECT_EQ(height->m_dLast, 0.0);
    // Without checks nothing is refused, and a menu without selection adds no record.
    combo->SetCurSel(-1);
    f.FindControl(L"Tag")->SetWindowText(L"");
    EXPECT_TRUE(f.SaveValues(&feature, false));
    EXPECT_EQ(feature.FindAttribute(L"Material"), nullptr);
    // Six attributes less Material make five. The record already held values from the loop, so the
    // count also shows that a save replaces them and does not append to them.
    EXPECT_EQ(feature.m_Attributes.GetCount(), 5);
    // Points being added to an open feature: its values are left alone.
    doc->m_LogTarget.m_nMode = 2;
    // The checks are on while Tag is empty and Material has no selection, yet the call succeeds:
    // in this mode the form neither checks nor writes the attributes.
    EXPECT_TRUE(f.SaveValues(&feature, true));
    EXPECT_EQ(feature.m_Attributes.GetCount(), 5);
}

// A resident script's handler may replace the feature library while the form is up (the Feature
// Codes editor saved, another project opened): the library's types are retired and new ones put in.
// The rows look their definitions up again by name at each tap and at OK. A library that holds the
// type again as it was serves the rows as it is now; a type that lost or gained an attribute, whose
// pick list changed or that is gone makes the form say so once, and nothing is saved.
TEST_F(FormFixture, RowsLookTheirDefinitionsUpAgainAfterTheLibraryIsReplaced)
{
    // Makes a change for the case table: a function that removes the named attribute from the type
    // it is given. The inner lambda returns nothing, as ASSERT_NE requires.
    auto without = [](const wchar_t* name)
    {
        return [name](CFeatureType& t)
        {
            auto it = std::find_if(t.m_Attributes.begin(), t.m_Attributes.end(),
                                   [name](const CAttributeDef* a) { return a->m_strName == name; });
            ASSERT_NE(it, t.m_Attributes.end());
            // The vector holds plain pointers, so erasing the element alone would leave the
            // definition allocated.
            delete *it;
            t.m_Attributes.erase(it);
        };
    };
    // The two flags tell when the form must complain. With current set it never does and the
    // values are saved. With pickGone set the message comes at the tap on Material; otherwise it
    // comes at OK.
    struct Case
    {
        const char* what;
        std::function<void(CFeatureType&)> change; // null: the type deleted
        bool current;
        bool pickGone; // the tap on the pick list finds its attribute gone
    };
    const Case cases[] = {
        {"the same type again", [](CFeatureType&) {}, true, false},
        {"an attribute of another row deleted", without(L"Owner"), false, false},
        {"an attribute added", [](CFeatureType& t) { attrtest::AddAttribute(t, L"Extra", ATTR_KIND_TEXT); }, false,
         false},
        {"the pick list's items changed",
         [](CFeatureType& t)
         {
             CMenuItemTree& items = t.FindAttribute(L"Material")->m_Items;
             // Drops the last item and leaves the attribute in place, so a lookup by name alone
             // would still succeed. The form has to notice that the items differ.
             delete items.m_Items.back();
             items.m_Items.pop_back();
         },
         false, true},
        {"the pick list deleted", without(L"Material"), false, true},
        {"the type deleted", nullptr, false, true},
    };
    const wchar_t kGone[] = L"The feature type \"Pole\" has been deleted or changed in the feature library.";
    CProjectApp& app = GetProjectApp();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CFeatureType* now = nullptr;
        {
            // The inner block ends the form before the fixture's library is put back below.
            FormHost h;
            CAttributeForm& f = h.form;
            f.BuildControls(nullptr, true);
            f.FindControl(L"Tag")->SetWindowText(L"T7");
            auto* combo = static_cast<CAttrComboBox*>(f.FindControl(L"Material"));
            auto* sub = static_cast<CComboBox*>(f.Entries()[7]->control);
            // Starting from Steel empties the sub list, so two sub-items later on can only come
            // from the tap being handled.
            combo->SetCurSel(1); // Steel: no sub-items
            combo->UpdateSubmenu(false);
            ASSERT_EQ(sub->GetCount(), 0);
            if (c.change)
            {
                // The copy is made while the original is still in the library, then altered, so
                // each case differs from the form's type in just one respect.
                now = new CFeatureType;
                ASSERT_TRUE(now->Copy(type));
                c.change(*now);
            }
            // Retired types move to m_RetiredTypes instead of being deleted at once, so the test
            // can still read the old definition through its pointer.
            app.RetireFeatureTypes();
            if (now)
                app.m_Features.SetAt(now->m_strName, now);
            EXPECT_EQ(f.RowsAreCurrent(), c.current);
            // A tap on Wood, whose sub-items the row below offers.
            if (c.pickGone)
                Answer(kGone, IDOK);
            combo->SetCurSel(0);
            // SetCurSel does not notify the parent, so the message a real tap would cause is sent
            // by hand.
            f.SendMessage(WM_COMMAND, MAKEWPARAM(combo->GetDlgCtrlID(), CBN_SELCHANGE),
                          reinterpret_cast<LPARAM>(combo->GetSafeHwnd()));
            CTestDriver::DispatchPending();
            // A current row offers Wood's two sub-items again. When Material is gone or changed
            // the list stays empty and the message appears now.
            EXPECT_EQ(sub->GetCount(), c.pickGone ? 0 : 2);
            EXPECT_EQ(messages.size(), c.pickGone ? 1u : 0u);
            // The cases that lost or gained another attribute got through the tap unnoticed, so
            // their message is due at the save. Where it was already shown at the tap, no further
            // answer is arranged, as none should be asked for.
            if (!c.current && !c.pickGone)
                Answer(kGone, IDOK);
            CUdfFeatureRecord feature;
            EXPECT_EQ(f.SaveValues(&feature, true), c.current);
            CTestDriver::DispatchPending();
            EXPECT_EQ(messages.size(), c.current ? 0u : 1u) << "said once";
            EXPECT_EQ(type->FindAttribute(L"Tag")->m_strCurrent, CString())
                << "a value went into a definition that left the library";
            if (c.current)
            {
                // The typed value is remembered in the new library's definition, found by name,
                // while the check above shows the retired one untouched.
                EXPECT_EQ(now->FindAttribute(L"Tag")->m_strCurrent, CString(L"T7"));
                ASSERT_NE(feature.FindAttribute(L"Material"), nullptr);
                // Nobody chose a sub-item after the tap, so this is Wood's default, selected when
                // the list was filled again.
                EXPECT_EQ(feature.FindAttribute(L"Material")->m_strSubValue, CString(L"Oak"));
            }
            else
                EXPECT_TRUE(feature.m_Attributes.IsEmpty());
        }
        // The fixture's library back.
        std::erase(app.m_RetiredTypes, type);
        app.m_Features.DeleteAll();
        app.m_Features.SetAt(type->m_strName, type);
        messages.clear();
    }
}

// The first and last day set on a date attribute's page bound the dates saved, both days
// included at any time of day; a definition without limits takes any date.
TEST_F(FormFixture, DateLimitsOfTheDatePageAreEnforced)
{
    // 1 March 2024 and 31 March 2024 at noon, as automation dates (days since 30 December 1899).
    installed->m_dDateMin = 45352.0;
    // The upper limit is at noon on purpose: 31 March at 23:59 is later than 45382.5 but must
    // still be accepted, so limits have to be compared by day.
    installed->m_dDateMax = 45382.5;
    FormHost h;
    CAttributeForm& f = h.form;
    f.BuildControls(nullptr, true);
    f.FindControl(L"Tag")->SetWindowText(L"T1");
    f.FindControl(L"Height")->SetWindowText(L"5");
    struct Case
    {
        WORD year, month, day, hour, minute;
        bool accepted;
    };
    // The times lie a minute either side of the allowed span: the last minute before 1 March, its
    // first, the last minute of 31 March, and the first of April.
    const Case cases[] = {{2024, 2, 29, 23, 59, false},
                          {2024, 3, 1, 0, 0, true},
                          {2024, 3, 31, 23, 59, true},
                          {2024, 4, 1, 0, 0, false}};
    CUdfFeatureRecord feature;
    for (const Case& c : cases)
    {
        SYSTEMTIME t{};
        t.wYear = c.year, t.wMonth = c.month, t.wDay = c.day, t.wHour = c.hour, t.wMinute = c.minute;
        // Sets date and time in the control directly, so the time of day reaches the check even
        // though the limits concern days.
        f.FindControl(L"Installed")->SendMessage(DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t));
        if (!c.accepted)
            Answer(L"Please enter a date between 2024-03-01 and 2024-03-31.", IDOK);
        EXPECT_EQ(f.SaveValues(&feature, true), c.accepted) << c.year << "-" << c.month << "-" << c.day;
        CTestDriver::DispatchPending();
    }
    // Without limits (the extremes a new definition holds) any date is taken.
    installed->m_dDateMin = -DBL_MAX;
    installed->m_dDateMax = DBL_MAX;
    SYSTEMTIME early{};
    early.wYear = 1901, early.wMonth = 1, early.wDay = 1;
    f.FindControl(L"Installed")->SendMessage(DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&early));
    EXPECT_TRUE(f.SaveValues(&feature, true));
    // One message for each of the two refused dates; the 1901 date added none.
    EXPECT_EQ(messages.size(), 2u);
}

// Only the depth offset row is built. The same edit takes each text in turn, and GetDepthOffset
// must turn it into metres in the document's definition or return false.
TEST_F(FormFixture, DepthOffsetUnitWords)
{
    options.askDepthOffset = true;
    options.askFeatureInfo = false;
    FormHost h;
    h.form.BuildControls(nullptr, true);
    ASSERT_EQ(h.form.Entries().size(), 2u);
    CWnd* edit = h.form.Entries()[1]->control;
    // Feet are US survey feet of 1200/3937 m: 2 ft is 2400/3937 = 0.6096012192 m, where the
    // international foot would give 0.6096. The tolerance of 1e-12 tells them apart. The unit word
    // may be in either case and needs no blank before it, and a bare number counts as metres.
    // Unknown words are refused without a message, a negative depth with one.
    const struct
    {
        const wchar_t* text;
        bool ok;
        double metres;
        const wchar_t* message;
    } cases[] = {
        {L"2 ft", true, 0.6096012192024385, nullptr},
        {L"2 FEET", true, 0.6096012192024385, nullptr},
        {L"2F", true, 0.6096012192024385, nullptr},
        {L"2 m", true, 2.0, nullptr},
        {L"2", true, 2.0, nullptr},
        {L"2 yd", false, 0, nullptr},
        {L"abc", false, 0, nullptr},
        {L"-1", false, 0, L"Choose a value greater than or equal"},
    };
    for (const auto& c : cases)
    {
        edit->SetWindowText(c.text);
        if (c.message)
            Answer(c.message, IDOK);
        // A value no case expects, so that an accepted text must have been written by this call
        // and not left over from the case before.
        doc->m_DepthOffsetDef.m_dCurrent = -99;
        EXPECT_EQ(h.form.GetDepthOffset(), c.ok) << DevicePath::WideToUtf8(c.text);
        if (c.ok)
        {
            EXPECT_NEAR(doc->m_DepthOffsetDef.m_dCurrent, c.metres, 1e-12) << DevicePath::WideToUtf8(c.text);
        }
    }
}

// With a feature open, the rows come from its stored records and not from the type's definitions.
// They follow the order of the records, and attributes without a record, such as Tag, get no row.
TEST_F(FormFixture, OpenFeatureShowsStoredValuesAsLabels)
{
    CUdfFeatureRecord open;
    auto add = [&](const wchar_t* name, int kind, const wchar_t* text, const wchar_t* sub, double value)
    {
        auto* r = new CUdfAttributeRecord;
        r->m_strName = name;
        r->m_nValueKind = kind;
        r->m_strValue = text;
        r->m_strSubValue = sub;
        r->m_dValue = value;
        r->m_nDecimals = 1;
        open.m_Attributes.AddTail(r);
    };
    // The kinds used here are 1 for text, 2 for a number and 3 for a pick list. A number is held
    // in the value field and its text stays empty.
    add(L"Owner", 1, L"Town", L"", 0);
    add(L"Material", 3, L"Wood", L"Oak", 0);
    add(L"Height", 2, L"", L"", 1234.5);
    doc->m_LogTarget.m_nMode = 2;
    doc->m_LogTarget.m_pFeature = &open;
    FormHost h;
    h.form.BuildControls(nullptr, true);
    std::vector<std::wstring> texts;
    for (const CAttrFormEntry* e : h.form.Entries())
    {
        EXPECT_TRUE(e->attribute.IsEmpty()) << "label pairs only";
        // In this mode the label and the value are both read through the control of their own
        // entry, so the texts alternate between name and value. Wood's stored sub-value adds a
        // "Submenu:" pair, and 1234.5 is shown with a thousands separator and its one decimal.
        texts.push_back(Text(e->control).Str());
    }
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"Owner", L"Town", L"Material", L"Wood", L"Submenu:", L"Oak",
                                                L"Height", L"1,234.5"}));
    EXPECT_EQ(h.form.GetQueryButton(), nullptr);
    // The record is a local of this test, so the document must let go of it before it is
    // destroyed.
    doc->m_LogTarget.m_pFeature = nullptr;
}

// Follows values the whole way: typed into the timed dialog, copied to a feature record, logged
// with a point, then read by a new document from the project file.
TEST_F(FormFixture, LoggedValuesAreReadBackFromTheProject)
{
    options.askPointName = true;
    CLogFeature feature(MakeUdfRecord<CUdfFeatureRecord>());
    feature->m_strName = L"Pole";
    feature->m_nKind = 1;
    // The handler is set up before AskFeatureAttributes, which opens the dialog and returns only
    // once it is closed.
    CTestDriver::OnDialog(IDD_ATTRIBUTES,
                          [](CWnd* dlg)
                          {
                              auto* timed = static_cast<CAttributesTimedDlg*>(dlg);
                              CAttributeForm& f = timed->m_Form;
                              f.FindControl(L"Tag")->SetWindowText(L"T-77");
                              f.FindControl(L"Owner")->SetWindowText(L"Utility");
                              f.FindControl(L"Height")->SetWindowText(L"12.5");
                              f.Entries()[1]->control->SetWindowText(L"Pole 1");
                              auto* combo = static_cast<CAttrComboBox*>(f.FindControl(L"Material"));
                              combo->SetCurSel(0);
                              combo->UpdateSubmenu(false);
                              // The Point Name row moves the "Submenu:" control to index 9. Pine
                              // is chosen instead of the default Oak, so the value read back
                              // proves that the choice was stored.
                              static_cast<CComboBox*>(f.Entries()[9]->control)->SetCurSel(0);
                              SYSTEMTIME t{};
                              t.wYear = 2024, t.wMonth = 5, t.wDay = 17, t.wHour = 12;
                              static_cast<CDateTimeCtrl*>(f.FindControl(L"Installed"))->SetTime(&t);
                              const std::filesystem::path dir =
                                  std::filesystem::temp_directory_path() / "orva_attributes_snapshots";
                              std::filesystem::create_directories(dir);
                              EXPECT_TRUE(CTestDriver::SaveSnapshot(
                                  dlg, (dir / "attributes_timed_dialog.png").string().c_str()));
                              // Closes the dialog as OK would, which saves the values and lets
                              // AskFeatureAttributes return.
                              timed->OnOK();
                          });
    CString pointName;
    ASSERT_TRUE(AskFeatureAttributes(feature.Get(), pointName));
    EXPECT_EQ(pointName, CString(L"Pole 1"));
    EXPECT_EQ(owner->m_strCurrent, CString(L"Utility")) << "remembered for the next feature";
    CUdfOwner<CUdfPointRecord> point = MakeUdfRecord<CUdfPointRecord>();
    point->m_strName = pointName;
    ASSERT_TRUE(doc->LogPosition(feature, std::move(point), true));
    // The id is kept as a plain number because it has to outlast the document and find the feature
    // in the next one.
    const std::uint32_t id = feature->GetId().Value();
    // The first document is destroyed so that nothing can be answered from memory; what follows
    // has to come from the file.
    delete doc;
    doc = new COrvaFieldDoc;
    ASSERT_TRUE(doc->OnOpenDocument(L"\\data\\formtest.udf"));
    CUdfFeatureRecord* read = doc->FindFeature(CFeatureId(id));
    ASSERT_NE(read, nullptr);
    // The records keep the order of the type's definitions. Dates use kind 4 and the numeric
    // field: 17 May 2024 at noon is 45352 (1 March) + 31 + 30 + 16 = 45429, plus 0.5 for the half
    // day. Elevation's "Auto" comes back as 0.
    const struct
    {
        const wchar_t* name;
        int kind;
        const wchar_t* text;
        const wchar_t* sub;
        double value;
    } expected[] = {{L"Owner", 1, L"Utility", L"", 0},     {L"Height", 2, L"", L"", 12.5},
                    {L"Material", 3, L"Wood", L"Pine", 0}, {L"Installed", 4, L"", L"", 45429.5},
                    {L"Elevation", 2, L"", L"", 0},        {L"Tag", 1, L"T-77", L"", 0}};
    // Has to hold before the walk below, as GetNext needs a valid position for each expected row.
    ASSERT_EQ(read->m_Attributes.GetCount(), 6);
    POSITION pos = read->m_Attributes.GetHeadPosition();
    for (const auto& e : expected)
    {
        const CUdfAttributeRecord* r = read->m_Attributes.GetNext(pos);
        EXPECT_EQ(r->m_strName, CString(e.name));
        EXPECT_EQ(r->m_nValueKind, e.kind) << DevicePath::WideToUtf8(e.name);
        EXPECT_EQ(r->m_strValue, CString(e.text)) << DevicePath::WideToUtf8(e.name);
        EXPECT_EQ(r->m_strSubValue, CString(e.sub)) << DevicePath::WideToUtf8(e.name);
        EXPECT_DOUBLE_EQ(r->m_dValue, e.value) << DevicePath::WideToUtf8(e.name);
    }
}
