// The pages that edit an attribute definition, driven headless through the Edit Attribute dialog
// and the Add Attribute wizard: names and units as tables, number limits kept as typed, the
// refusals of each page, automatic names, and the menu page's commands.
#include "PagesFixture.h"

#include <cfloat>
#include <cstdlib>

namespace
{
// Checks the attribute editors from the outside: each test types into real pages, presses buttons
// and compares the definition that comes back. Library supplies a small feature type to test names
// against. RunEdit and RunWizard open a modal dialog and run the test's lambda inside it, so the
// lambda must end the dialog, and results are checked after the call returns. Refusals are found
// by remembering messages.size() before a step and passing it to Shown. Edits are made on copies,
// so the cases of a table do not affect each other.
struct Library
{
    CFeatureType tree;
    // Gives the type a number and two texts in a fixed order. The wizard test counts these three,
    // and the others look them up by name.
    Library()
    {
        tree.m_strName = L"Tree";
        for (auto [name, kind] : {std::pair{L"Height", ATTR_KIND_NUMBER},
                                  std::pair{L"Species", ATTR_KIND_TEXT}, std::pair{L"Notes", ATTR_KIND_TEXT}})
        {
            // Created with new and handed to the type; the constructor keeps no pointer of its
            // own.
            auto* a = new CAttributeDef;
            a->m_strName = name;
            a->m_nKind = kind;
            tree.AddAttribute(a);
        }
    }
};

// Converts the very text that was typed, so the expected value is the double nearest to it and can
// be compared exactly.
double Typed(const char* text)
{
    return std::strtod(text, nullptr);
}
} // namespace

// Each case edits a copy of Species while the original stays in the tree. A name must therefore
// differ from Height and Notes, but may equal the edited attribute's own name in another case.
TEST_F(PagesTest, AttributeNamesAreTrimmedAndUniqueIgnoringCase)
{
    Library lib;
    // One length on the limit and one just past it: 255 is stored whole, 256 is refused.
    const CString longest(L'a', 255), tooLong(L'b', 256);
    const struct
    {
        CString typed;
        const wchar_t* refusal; // null: stored as expected
        CString stored;
    } cases[] = {
        {L"height", L"already used", L""},   {L" Height ", L"already used", L""},
        {L"HEIGHT\t", L"already used", L""}, {L"   ", L"You must enter an attribute name.", L""},
        {L"SPECIES", nullptr, L"SPECIES"}, // its own name in another case
        {L" Kind ", nullptr, L"Kind"},       {L"Girth, cm", nullptr, L"Girth, cm"},
        {longest, nullptr, longest},         {tooLong, L"no more than 255", L""},
    };
    for (const auto& c : cases)
    {
        CAttributeDef def;
        def.CopyFrom(lib.tree.FindAttribute(L"Species"));
        // Marks where this case's messages begin, so a refusal recorded by an earlier case cannot
        // satisfy Shown.
        const size_t before = messages.size();
        const int r = RunEdit(def, &lib.tree, nullptr,
                              [&](CEditAttributeDlg* d, CAttributePage* page)
                              {
                                  // Inside a lambda a fatal check returns from the lambda only,
                                  // not from the test.
                                  ASSERT_NE(page, nullptr);
                                  CTestDriver::SetText(page, IDC_ATTR_NAME, c.typed);
                                  // An accepted name closes the dialog here. After a refusal it
                                  // stays open and has to be cancelled below, or DoModal would not
                                  // return.
                                  Ok(d);
                                  if (c.refusal)
                                  {
                                      EXPECT_TRUE(Shown(before, c.refusal))
                                          << DevicePath::WideToUtf8(c.typed.Str());
                                      Cancel(d);
                                  }
                              });
        if (c.refusal)
        {
            EXPECT_EQ(r, IDCANCEL);
            EXPECT_EQ(def.m_strName, CString(L"Species"));
        }
        else
        {
            EXPECT_EQ(r, IDOK);
            EXPECT_EQ(def.m_strName, c.stored);
            // Accepting a name must be silent as well as successful.
            EXPECT_EQ(messages.size(), before);
        }
    }
}

// The first lambda fills in the general page and RunWizard then presses Next. When the name is
// refused there is no kind page to go on with, so RunWizard cancels and the second lambda is not
// run; that is why those cases expect IDCANCEL.
TEST_F(PagesTest, WizardNamesAreTrimmedBeforeTheTest)
{
    Library lib;
    const struct
    {
        const wchar_t* typed;
        const wchar_t* refusal;
        const wchar_t* stored;
    } cases[] = {
        {L"Height ", L"already used", nullptr}, // a trailing blank no longer makes a second Height
        {L"  notes", L"already used", nullptr},
        {L"", L"You must enter an attribute name.", nullptr},
        {L"  Girth  ", nullptr, L"Girth"},
    };
    for (const auto& c : cases)
    {
        const size_t before = messages.size();
        CAttributeDef made;
        const int r = RunWizard(
            &lib.tree, nullptr,
            [&](CAddAttributeSheet*, CAttributeGeneralPage* g) { Choose(g, c.typed, ATTR_KIND_TEXT); },
            [&](CAddAttributeSheet* sheet, CAttributePage* page)
            {
                // Once past the general page the name is fixed; the kind page shows it disabled.
                EXPECT_FALSE(page->GetDlgItem(IDC_ATTR_NAME)->IsWindowEnabled());
                Press(sheet, 1109);
            },
            made);
        if (c.refusal)
        {
            EXPECT_TRUE(Shown(before, c.refusal)) << DevicePath::WideToUtf8(c.typed);
            EXPECT_EQ(r, IDCANCEL);
        }
        else
        {
            ASSERT_EQ(r, IDOK);
            EXPECT_EQ(made.m_strName, CString(c.stored));
            // Finish without changes: a new text attribute's settings.
            EXPECT_EQ(made.m_nKind, ATTR_KIND_TEXT);
            // The definition was not touched on the kind page, so these are the values a text
            // attribute starts with: the full length of 255 and not required.
            EXPECT_EQ(made.m_nMaxLength, 255);
            EXPECT_EQ(made.m_bRequired, 0);
        }
    }
    // The accepted Girth came back only in made. Adding it to the type is left to the caller, so
    // the count is still that of Library.
    EXPECT_EQ(lib.tree.m_Attributes.size(), 3u); // the wizard adds nothing itself
}

// The units box stores an index into the shared list, with -1 for no unit. Known units are found
// after trimming and without regard to case, and keep the spelling of the list: "FT" gives 1 and
// leaves "ft". Unknown ones are appended: " Chains " is trimmed and becomes entry 2 of a list that
// held two.
TEST_F(PagesTest, UnitsTextGivesTheIndexAndNewUnitsJoinTheList)
{
    Library lib;
    const struct
    {
        const wchar_t* typed;
        int index;
        std::vector<CString> list;
    } cases[] = {
        {L"", -1, {L"m", L"ft"}}, // empty text names no unit, not the next one added
        {L"   ", -1, {L"m", L"ft"}},
        {L"<none>", -1, {L"m", L"ft"}},
        {L"<None>", -1, {L"m", L"ft"}},
        {L"FT", 1, {L"m", L"ft"}},
        {L" m ", 0, {L"m", L"ft"}},
        {L"yd", 2, {L"m", L"ft", L"yd"}},
        {L" Chains ", 2, {L"m", L"ft", L"Chains"}},
    };
    for (const auto& c : cases)
    {
        // Built anew for each case because accepting an unknown unit extends it.
        std::vector<CString> units{L"m", L"ft"};
        CAttributeDef def;
        def.CopyFrom(lib.tree.FindAttribute(L"Height"));
        // Starts at ft, so a stored -1, 0 or 2 can only come from the typed text.
        def.m_nUnit = 1;
        const int r = RunEdit(def, &lib.tree, &units,
                              [&](CEditAttributeDlg* d, CAttributePage* page)
                              {
                                  EXPECT_EQ(CTestDriver::GetText(page, IDC_ATTR_UNITS), CString(L"ft"));
                                  // TypeUnits clears the list selection first, so that the typed
                                  // text counts and not the ft selected on opening.
                                  TypeUnits(page, c.typed);
                                  Ok(d);
                              });
        ASSERT_EQ(r, IDOK) << DevicePath::WideToUtf8(c.typed);
        EXPECT_EQ(def.m_nUnit, c.index) << DevicePath::WideToUtf8(c.typed);
        EXPECT_EQ(units, c.list) << DevicePath::WideToUtf8(c.typed);
    }
    // A unit typed once is found again, not added twice.
    std::vector<CString> units{L"m"};
    for (int round = 0; round < 2; ++round)
    {
        // A fresh copy each round, while units is kept. The second 1 is therefore found by looking
        // Acres up in the list, not left over in the definition.
        CAttributeDef def;
        def.CopyFrom(lib.tree.FindAttribute(L"Height"));
        RunEdit(def, &lib.tree, &units,
                [&](CEditAttributeDlg* d, CAttributePage* page)
                {
                    TypeUnits(page, L"Acres");
                    Ok(d);
                });
        EXPECT_EQ(def.m_nUnit, 1);
    }
    EXPECT_EQ(units, (std::vector<CString>{L"m", L"Acres"}));
}

// Limits and defaults must survive the page without losing digits, whatever number of decimals the
// attribute displays. The values are first typed and stored, then shown again and accepted
// unchanged, and last each refusal is tried alone.
TEST_F(PagesTest, NumberLimitsAreKeptAsTypedAndRangesRefused)
{
    Library lib;
    std::vector<CString> units;
    CAttributeDef def;
    def.CopyFrom(lib.tree.FindAttribute(L"Height"));
    // With two decimals the default would display as 0.30 and the increment as 0.00, so any
    // rounding to the display precision shows up in the exact comparisons below.
    const struct
    {
        int id;
        const char* text;
    } typed[] = {{IDC_ATTR_DECIMALS, "2"},
                 {IDC_ATTR_MINIMUM, "-0.1"},
                 {IDC_ATTR_MAXIMUM, "123456789.12345679"},
                 {IDC_ATTR_DEFAULT, "0.30000000000000004"},
                 {IDC_ATTR_INCREMENT, "1e-7"}};
    ASSERT_EQ(RunEdit(def, &lib.tree, &units,
                      [&](CEditAttributeDlg* d, CAttributePage* page)
                      {
                          for (const auto& t : typed)
                              CTestDriver::SetText(page, t.id, CString(t.text));
                          Ok(d);
                      }),
              IDOK);
    EXPECT_EQ(def.m_nDecimals, 2u);
    EXPECT_EQ(def.m_dMin, Typed("-0.1"));
    EXPECT_EQ(def.m_dMax, Typed("123456789.12345679"));
    EXPECT_EQ(def.m_dDefault, Typed("0.30000000000000004"));
    // Accepting the page also sets the current value to the new default.
    EXPECT_EQ(def.m_dCurrent, def.m_dDefault);
    EXPECT_EQ(def.m_dIncrement, Typed("1e-7"));

    // Opened again and accepted untouched, nothing is rounded by the display.
    CAttributeDef again;
    again.CopyFrom(&def);
    // Nothing is typed this time. The page has to keep the stored numbers rather than read back
    // its own formatted text.
    ASSERT_EQ(RunEdit(again, &lib.tree, &units, [&](CEditAttributeDlg* d, CAttributePage*) { Ok(d); }), IDOK);
    EXPECT_EQ(again.m_dMax, def.m_dMax);
    EXPECT_EQ(again.m_dDefault, def.m_dDefault);
    EXPECT_EQ(again.m_dIncrement, def.m_dIncrement);

    // Each row spoils one field of the settings stored above. A maximum of -0.1 equals the
    // minimum, and equality is not enough. A default of 7e8 lies above the maximum of about
    // 1.23e8. Eleven decimals is one more than allowed, and abc is no number at all.
    const struct
    {
        int id;
        const wchar_t* text;
        const wchar_t* refusal;
    } refused[] = {
        {IDC_ATTR_DECIMALS, L"11", L"between 0 and 10"},
        {IDC_ATTR_MAXIMUM, L"-0.1", L"greater than the minimum"},
        {IDC_ATTR_DEFAULT, L"7e8", L"between"},
        {IDC_ATTR_MINIMUM, L"abc", L"number"},
    };
    for (const auto& c : refused)
    {
        // Copied again for each row, so that only one field is wrong at a time.
        CAttributeDef copy;
        copy.CopyFrom(&def);
        const size_t before = messages.size();
        EXPECT_EQ(RunEdit(copy, &lib.tree, &units,
                          [&](CEditAttributeDlg* d, CAttributePage* page)
                          {
                              CTestDriver::SetText(page, c.id, c.text);
                              Ok(d);
                              EXPECT_TRUE(Shown(before, c.refusal)) << DevicePath::WideToUtf8(c.text);
                              Cancel(d); // no question: only the menu page reports changes
                          }),
                  IDCANCEL);
        // Exactly one new message: the refusal. A second one would mean that Cancel had asked a
        // question.
        EXPECT_EQ(messages.size(), before + 1);
        EXPECT_EQ(copy.m_dMax, def.m_dMax);
    }
}

// Text lengths are tried on both sides of each end of the range 1 to 255. Dates are then tried
// with both pickers set, with none set and with only one set.
TEST_F(PagesTest, TextAndDatePagesStoreTheirSettings)
{
    Library lib;
    const struct
    {
        const wchar_t* length;
        const wchar_t* refusal;
    } lengths[] = {
        {L"0", L"between 1 and 255"}, {L"256", L"between 1 and 255"}, {L"1", nullptr}, {L"255", nullptr}};
    for (const auto& c : lengths)
    {
        CAttributeDef def;
        def.CopyFrom(lib.tree.FindAttribute(L"Notes"));
        const size_t before = messages.size();
        const int r = RunEdit(def, &lib.tree, nullptr,
                              [&](CEditAttributeDlg* d, CAttributePage* page)
                              {
                                  CTestDriver::SetText(page, IDC_ATTR_MAX_LENGTH, c.length);
                                  // Ticked in every case; the refused ones end in Cancel, so only
                                  // the accepted ones go on to check the stored flag.
                                  static_cast<CDialog*>(page)->CheckDlgButton(IDC_ATTR_REQUIRED, BST_CHECKED);
                                  Ok(d);
                                  if (c.refusal)
                                  {
                                      EXPECT_TRUE(Shown(before, c.refusal));
                                      Cancel(d);
                                  }
                              });
        EXPECT_EQ(r, c.refusal ? IDCANCEL : IDOK);
        if (!c.refusal)
        {
            EXPECT_EQ(def.m_nMaxLength, _wtoi(c.length));
            EXPECT_EQ(def.m_bRequired, 1);
        }
    }

    // Dates: the pickers' dates become the limits (no check of their order); a new definition's
    // extremes leave the pickers at their own date.
    CAttributeDef date;
    date.m_nKind = ATTR_KIND_DATE;
    date.m_strName = L"Planted";
    // The fields run year, month, day of week, day; the day of week is left at 0. The first date
    // is the later one, so the minimum ends up after the maximum, and the page accepts that.
    const SYSTEMTIME first{2021, 3, 0, 5, 0, 0, 0, 0}, second{1999, 12, 0, 31, 0, 0, 0, 0};
    ASSERT_EQ(RunEdit(date, &lib.tree, nullptr,
                      [&](CEditAttributeDlg* d, CAttributePage* page)
                      {
                          SYSTEMTIME shown{};
                          // GDT_VALID says that the picker holds a date although the definition
                          // has no limit yet. Which date it shows is not checked.
                          EXPECT_EQ(page->SendDlgItemMessage(IDC_ATTR_MIN_DATE, DTM_GETSYSTEMTIME, 0,
                                                             reinterpret_cast<LPARAM>(&shown)),
                                    GDT_VALID);
                          page->SendDlgItemMessage(IDC_ATTR_MIN_DATE, DTM_SETSYSTEMTIME, GDT_VALID,
                                                   reinterpret_cast<LPARAM>(&first));
                          page->SendDlgItemMessage(IDC_ATTR_MAX_DATE, DTM_SETSYSTEMTIME, GDT_VALID,
                                                   reinterpret_cast<LPARAM>(&second));
                          Ok(d);
                      }),
              IDOK);
    // 5 March 2021 and 31 December 1999 as days since 30 December 1899.
    EXPECT_EQ(date.m_dDateMin, 44260.0);
    // Both results are whole numbers, as the times of day are zero. The minimum, 44260, is greater
    // than this maximum.
    EXPECT_EQ(date.m_dDateMax, 36525.0);

    // Saved dates are checked against the limits: a picker left at its own date sets no limit, or
    // a new date attribute would take no day but the one it was made on.
    CAttributeDef open;
    open.m_nKind = ATTR_KIND_DATE;
    open.m_strName = L"Visited";
    ASSERT_EQ(RunEdit(open, &lib.tree, nullptr, [&](CEditAttributeDlg* d, CAttributePage*) { Ok(d); }), IDOK);
    // These extremes stand for no limit. The pickers showed a date when the dialog was accepted,
    // yet that date was not stored.
    EXPECT_EQ(open.m_dDateMin, -DBL_MAX);
    EXPECT_EQ(open.m_dDateMax, DBL_MAX);
    // Edits the same definition a second time and moves only the minimum picker. The untouched
    // maximum must stay at DBL_MAX, so each picker is judged by itself.
    ASSERT_EQ(RunEdit(open, &lib.tree, nullptr,
                      [&](CEditAttributeDlg* d, CAttributePage* page)
                      {
                          page->SendDlgItemMessage(IDC_ATTR_MIN_DATE, DTM_SETSYSTEMTIME, GDT_VALID,
                                                   reinterpret_cast<LPARAM>(&first));
                          Ok(d);
                      }),
              IDOK);
    EXPECT_EQ(open.m_dDateMin, 44260.0);
    EXPECT_EQ(open.m_dDateMax, DBL_MAX);
}

// An automatic name can be picked from the list or typed by hand. Both ways lead to a kind page
// with fixed settings, but only the picked name sets m_bAutomaticFlag.
TEST_F(PagesTest, AutomaticNamesShowFixedSettings)
{
    CFeatureType line;
    line.m_strName = L"Road";
    line.m_nKind = 2;
    std::vector<CString> units{L"m"};
    // Chosen from the list: the kind follows the value type, the number page keeps only the
    // decimals editable and stores no unit.
    CAttributeDef made;
    ASSERT_EQ(RunWizard(
                  &line, &units,
                  [&](CAddAttributeSheet*, CAttributeGeneralPage* g)
                  {
                      // The automatic switch exchanges two controls: the list of names becomes
                      // available and the free name box is disabled.
                      EXPECT_FALSE(g->m_AutoNames.IsWindowEnabled());
                      Press(g, IDC_ATTR_AUTOMATIC);
                      EXPECT_TRUE(g->m_AutoNames.IsWindowEnabled());
                      EXPECT_FALSE(g->GetDlgItem(IDC_ATTR_NAME)->IsWindowEnabled());
                      // Lines offer the length names, not the area.
                      EXPECT_GE(g->m_AutoNames.FindStringExact(-1, L"FeatLngth"), 0);
                      EXPECT_LT(g->m_AutoNames.FindStringExact(-1, L"FeatArea"), 0);
                      g->m_AutoNames.SetCurSel(g->m_AutoNames.FindStringExact(-1, L"FeatLngth"));
                  },
                  [&](CAddAttributeSheet* sheet, CAttributePage* page)
                  {
                      // No kind was selected on the general page; the number page follows from
                      // FeatLngth alone.
                      EXPECT_EQ(page->GetTemplateId(), static_cast<UINT>(IDD_NUMBER_ATTRIBUTE_PAGE));
                      for (int id : {IDC_ATTR_REQUIRED, IDC_ATTR_UNITS, IDC_ATTR_INCREMENT, IDC_ATTR_DEFAULT,
                                     IDC_ATTR_MAXIMUM, IDC_ATTR_MINIMUM})
                          EXPECT_FALSE(page->GetDlgItem(id)->IsWindowEnabled()) << id;
                      EXPECT_TRUE(page->GetDlgItem(IDC_ATTR_DECIMALS)->IsWindowEnabled());
                      // The disabled boxes show fixed words instead of numbers. The stored values
                      // are still numeric and are checked after the wizard closes.
                      EXPECT_EQ(CTestDriver::GetText(page, IDC_ATTR_MINIMUM), CString(L"Orva Min. Value"));
                      EXPECT_EQ(CTestDriver::GetText(page, IDC_ATTR_DEFAULT), CString(L"N/A"));
                      Snapshot(sheet, "attributes_wizard_automatic_number.png");
                      // The one setting left open to the user; it is expected back as m_nDecimals.
                      CTestDriver::SetText(page, IDC_ATTR_DECIMALS, L"1");
                      Press(sheet, 1109);
                  },
                  made),
              IDOK);
    EXPECT_EQ(made.m_strName, CString(L"FeatLngth"));
    EXPECT_EQ(made.m_nKind, ATTR_KIND_NUMBER);
    EXPECT_EQ(made.m_bAutomaticFlag, 1);
    EXPECT_EQ(made.m_nDecimals, 1u);
    // The fixed limits are wide enough not to restrict a measured length, and they are what the
    // page stores in place of its "Orva Min. Value" wording.
    EXPECT_EQ(made.m_dMin, -1e120);
    EXPECT_EQ(made.m_dMax, 1e120);
    EXPECT_EQ(made.m_dDefault, 1.0);
    EXPECT_EQ(made.m_nUnit, -1);
    // The units box was disabled, so the list must come back without an addition.
    EXPECT_EQ(units, std::vector<CString>{L"m"});

    // Typed by hand: a warning on leaving the field, accepted at Next; a text automatic name
    // opens the text page with its fixed settings.
    const size_t before = messages.size();
    ASSERT_EQ(RunWizard(
                  &line, &units,
                  [&](CAddAttributeSheet*, CAttributeGeneralPage* g)
                  {
                      Choose(g, L"GPSTime", ATTR_KIND_TEXT);
                      // Setting the text through the driver does not move the focus, so the
                      // handler that gives the warning is called directly.
                      g->OnNameKillFocus();
                      EXPECT_TRUE(Shown(before, L"reserved for automatic attributes"));
                  },
                  [&](CAddAttributeSheet* sheet, CAttributePage* page)
                  {
                      // The text page opens with its length fixed at 255, as the disabled box
                      // shows.
                      EXPECT_EQ(CTestDriver::GetText(page, IDC_ATTR_MAX_LENGTH), CString(L"255"));
                      EXPECT_FALSE(page->GetDlgItem(IDC_ATTR_MAX_LENGTH)->IsWindowEnabled());
                      Press(sheet, 1109);
                  },
                  made),
              IDOK);
    EXPECT_EQ(made.m_strName, CString(L"GPSTime"));
    // made still held 1 from the first run, so the 0 comes from this one: a typed name is not
    // flagged as automatic.
    EXPECT_EQ(made.m_bAutomaticFlag, 0);
}

// The menu page's commands on a list of three items with a submenu.
TEST_F(PagesTest, MenuPageCommandsKeepDefaultsAndRefuseWhatTheyMust)
{
    // One long session in a single dialog: each command starts from the list the previous one
    // left, so the order of the steps matters. The list goes from Good, Fair, Poor to FAIR alone.
    Library lib;
    CAttributeDef menu;
    menu.m_nKind = ATTR_KIND_MENU;
    menu.m_strName = L"Condition";
    for (const wchar_t* t : {L"Good", L"Fair", L"Poor"})
        menu.m_Items.m_Items.push_back(new CMenuItemNode(t));
    // Poor is the default, which lets the deletions below try both an item before the default and
    // the default itself.
    menu.m_Items.m_nDefault = 2;
    menu.m_Items.m_Items[2]->m_SubItems.m_Items.push_back(new CMenuItemNode(L"Rot"));
    menu.m_Items.m_Codes.push_back(new CHiddenValueLink(L"Condition", L"Good", L"G"));
    // The sub-item lists name the same link object as the attribute's list. They do not own it, so
    // it must not be released through them.
    for (CMenuItemNode* item : menu.m_Items.m_Items)
        item->m_SubItems.m_Codes.push_back(menu.m_Items.m_Codes[0]);

    // Searches the top level and one level below it, selects the first item with exactly this text
    // and returns its handle. The commands under test act on the selected item.
    auto select = [](CMenuAttributePage* page, const wchar_t* text)
    {
        for (HTREEITEM i = page->m_Tree.GetRootItem(); i; i = page->m_Tree.GetNextSiblingItem(i))
        {
            if (page->m_Tree.GetItemText(i) == text)
                return page->m_Tree.SelectItem(i), i;
            for (HTREEITEM c = page->m_Tree.GetChildItem(i); c; c = page->m_Tree.GetNextSiblingItem(c))
                if (page->m_Tree.GetItemText(c) == text)
                    return page->m_Tree.SelectItem(c), c;
        }
        // The cast gives this return the same type as the others, which a lambda with a deduced
        // return type requires.
        return static_cast<HTREEITEM>(nullptr);
    };
    // Returns the ordinary image; the image for the selected state is fetched because the call
    // needs it and is then dropped.
    auto image = [](CMenuAttributePage* page, HTREEITEM item)
    {
        int image = -1, selected = -1;
        page->m_Tree.GetItemImage(item, image, selected);
        return image;
    };

    const int r = RunEdit(
        menu, &lib.tree, nullptr,
        [&](CEditAttributeDlg* d, CAttributePage* base)
        {
            auto* page = static_cast<CMenuAttributePage*>(base);
            EXPECT_FALSE(page->IsModified());
            // Renaming the linked item is refused; renaming Fair to "good" as well.
            select(page, L"Good");
            size_t before = messages.size();
            // No handler for the name dialog is queued, because the refusal comes before that
            // dialog would open.
            Press(page, IDC_MENU_RENAME);
            EXPECT_TRUE(Shown(before, L"linked to hidden value"));
            select(page, L"Fair");
            // Queued before the press, since the rename dialog is modal and Press does not return
            // until it has closed.
            CTestDriver::OnDialog(IDD_MENU_ITEM_NAME,
                                  [&](CWnd* n)
                                  {
                                      EXPECT_EQ(CTestDriver::GetText(n, IDC_ATTR_NAME), CString(L"Fair"));
                                      // Matches Good when case is ignored, so the dialog refuses
                                      // it and stays open for a second attempt.
                                      CTestDriver::SetText(n, IDC_ATTR_NAME, L"good");
                                      const size_t shown = messages.size();
                                      Ok(n);
                                      EXPECT_TRUE(Shown(shown, L"already used"));
                                      // Accepted although it matches Fair when case is ignored,
                                      // since that is the item's own name; the blanks are trimmed.
                                      CTestDriver::SetText(n, IDC_ATTR_NAME, L" FAIR ");
                                      Ok(n);
                                  });
            Press(page, IDC_MENU_RENAME);
            // The page works on its own m_Definition. The caller's menu still says Fair, which the
            // end of the test checks.
            EXPECT_EQ(page->m_Definition.m_Items.m_Items[1]->m_strName, CString(L"FAIR"));
            // A sub-item added to the selected sub-item's owner becomes a sibling; the first sub-item
            // stays the default.
            select(page, L"Rot");
            CTestDriver::OnDialog(IDD_ADD_MENU_ITEMS,
                                  [&](CWnd* a)
                                  {
                                      // Rot is selected, not Poor, yet the new name joins Poor's
                                      // list next to Rot, trimmed to Split.
                                      CTestDriver::SetText(a, IDC_ADDITEMS_NAME, L" Split ");
                                      Press(a, IDC_ADDITEMS_ADD);
                                  });
            Press(page, IDC_MENU_ADD_SUBITEM);
            // Refers into Poor's own item and must not be used once Poor is deleted further down.
            CMenuItemTree& poorSubs = page->m_Definition.m_Items.m_Items[2]->m_SubItems;
            ASSERT_EQ(poorSubs.m_Items.size(), 2u);
            EXPECT_EQ(poorSubs.m_Items[1]->m_strName, CString(L"Split"));
            EXPECT_EQ(poorSubs.m_nDefault, 0);
            // Deleting before the default keeps the same default item.
            select(page, L"Good");
            Press(page, IDC_MENU_DELETE);
            // The default was index 2 of three items. With index 0 gone the same item, Poor, is at
            // index 1, so the number has to move with it.
            EXPECT_EQ(page->m_Definition.m_Items.m_nDefault, 1);
            EXPECT_EQ(page->m_Definition.m_Items.m_Items[1]->m_strName, CString(L"Poor"));
            // Deleting the default makes the first item the default, shown so.
            HTREEITEM poor = select(page, L"Poor");
            // Image 7 goes with the default item: Poor has it here, and the first item has it once
            // Poor is gone.
            EXPECT_EQ(image(page, poor), 7);
            Press(page, IDC_MENU_DELETE);
            EXPECT_EQ(page->m_Definition.m_Items.m_nDefault, 0);
            // The root item is now FAIR. The tree has to be redrawn along with the stored index.
            EXPECT_EQ(image(page, page->m_Tree.GetRootItem()), 7);
            // The only item left cannot go.
            select(page, L"FAIR");
            before = messages.size();
            Press(page, IDC_MENU_DELETE);
            // Deleting the last item is refused with a message, and the list keeps its one entry.
            EXPECT_TRUE(Shown(before, L"Can not delete the only item"));
            EXPECT_EQ(page->m_Definition.m_Items.m_Items.size(), 1u);
            // The link stays with the attribute although its item went.
            EXPECT_EQ(page->m_Definition.m_Items.m_Codes.size(), 1u);
            EXPECT_TRUE(page->IsModified());
            Snapshot(d, "attributes_edit_menu_attribute.png");
            // Cancel asks first; No keeps the dialog, Yes closes it.
            answer = [](const CString&) { return false; };
            before = messages.size();
            Cancel(d);
            EXPECT_TRUE(Shown(before, L"close without applying"));
            // Without a policy the handler answers Yes, so the second Cancel closes the dialog and
            // lets RunEdit return.
            answer = nullptr;
            Cancel(d);
        });
    EXPECT_EQ(r, IDCANCEL);
    // The caller's definition is untouched after Cancel.
    ASSERT_EQ(menu.m_Items.m_Items.size(), 3u);
    EXPECT_EQ(menu.m_Items.m_Items[1]->m_strName, CString(L"Fair"));
}

TEST_F(PagesTest, MenuReadFromFileAtRunTime)
{
    Library lib;
    // The first line names the default item, and each further line gives an item, its default
    // sub-item and then its sub-items. Fir thus gets Young and Old with Old as the default. Larch
    // is not read, as it follows the line with the empty first field.
    attrtest::PutDeviceFile(std::wstring(kDataFolder) + L"\\stock.txt",
                            "Pine\r\nFir, Old, Young, Old\r\nPine&#44; red,,\r\n,ignored\r\nLarch\r\n");
    // A path that ends in a backslash names no file and is refused like an empty one. A file that
    // cannot be read now only gives a message, and the definition is accepted. For a path in
    // another folder only the last part counts, so stock.txt is found in the data folder.
    const struct
    {
        const wchar_t* file;
        const wchar_t* message;
        bool accepted;
    } cases[] = {
        {L"", L"A Menu Item file name must be specified.", false},
        {L"\\fcp\\", L"A Menu Item file name must be specified.", false},
        {L"missing.txt", L"Cannot currently read the menu attribute file", true},
        {L"\\elsewhere\\stock.txt", nullptr, true},
    };
    for (const auto& c : cases)
    {
        CAttributeDef menu;
        menu.m_nKind = ATTR_KIND_MENU;
        menu.m_strName = L"Stock";
        // An item that is in no file: after an accepted edit it must be gone, replaced by the
        // file's items or by an empty list.
        menu.m_Items.m_Items.push_back(new CMenuItemNode(L"Listed"));
        const size_t before = messages.size();
        const int r = RunEdit(menu, &lib.tree, nullptr,
                              [&](CEditAttributeDlg* d, CAttributePage* page)
                              {
                                  // Switching to a file disables the tree and opens the file box,
                                  // and counts as a change by itself. Cancelling after a refusal
                                  // therefore asks a question, which the handler answers with Yes.
                                  Press(page, IDC_MENU_FROM_FILE);
                                  EXPECT_FALSE(page->GetDlgItem(IDC_MENU_TREE)->IsWindowEnabled());
                                  EXPECT_TRUE(page->GetDlgItem(IDC_MENU_FILE)->IsWindowEnabled());
                                  EXPECT_TRUE(page->IsModified());
                                  CTestDriver::SetText(page, IDC_MENU_FILE, c.file);
                                  Ok(d);
                                  if (!c.accepted)
                                      Cancel(d);
                              });
        if (c.message)
            EXPECT_TRUE(Shown(before, c.message)) << DevicePath::WideToUtf8(c.file);
        else
            EXPECT_EQ(messages.size(), before);
        ASSERT_EQ(r, c.accepted ? IDOK : IDCANCEL);
        if (!c.accepted)
            continue;
        // Expects only the part after the last backslash: for \elsewhere\stock.txt it is at
        // position 10, so the text from 11 on, stock.txt, is kept. For missing.txt rfind gives
        // npos, and adding 1 wraps to 0, which keeps the whole name.
        EXPECT_EQ(menu.m_Items.m_strSourceFile,
                  CString(std::wstring(c.file).substr(std::wstring(c.file).rfind(L'\\') + 1).c_str()));
        if (c.message)
        {
            // The file could not be read, so the accepted definition has its name but no items.
            EXPECT_TRUE(menu.m_Items.m_Items.empty());
            continue;
        }
        // Items and sub-items from the file, "&#44;" read as a comma, reading stopped at the line
        // with an empty first field; the default is the item named on the first line.
        ASSERT_EQ(menu.m_Items.m_Items.size(), 2u);
        EXPECT_EQ(menu.m_Items.m_Items[0]->m_strName, CString(L"Fir"));
        EXPECT_EQ(menu.m_Items.m_Items[1]->m_strName, CString(L"Pine, red"));
        EXPECT_EQ(menu.m_Items.m_nDefault, 0); // "Pine" names no item exactly
        const CMenuItemTree& firSubs = menu.m_Items.m_Items[0]->m_SubItems;
        ASSERT_EQ(firSubs.m_Items.size(), 2u);
        EXPECT_EQ(firSubs.m_Items[1]->m_strName, CString(L"Old"));
        // Old is named as the default on Fir's line and stands second in its list, hence index 1.
        EXPECT_EQ(firSubs.m_nDefault, 1);
    }

    // A menu with no items and no file is refused.
    CAttributeDef empty;
    empty.m_nKind = ATTR_KIND_MENU;
    empty.m_strName = L"Empty";
    const size_t before = messages.size();
    EXPECT_EQ(RunEdit(empty, &lib.tree, nullptr,
                      [&](CEditAttributeDlg* d, CAttributePage*)
                      {
                          // Refused with a message, so the dialog is still open and Cancel has to
                          // end it.
                          Ok(d);
                          Cancel(d);
                      }),
              IDCANCEL);
    EXPECT_TRUE(Shown(before, L"at least one menu item"));
}

// Point names have no page in this dialog, so GetPage returns null and the lambda must not use
// page. The feature and the units may be null as well.
TEST_F(PagesTest, EditAttributeWithoutPageForOtherKinds)
{
    CAttributeDef odd;
    odd.m_nKind = ATTR_KIND_POINT_NAME;
    EXPECT_EQ(RunEdit(odd, nullptr, nullptr,
                      [&](CEditAttributeDlg* d, CAttributePage* page)
                      {
                          EXPECT_EQ(page, nullptr);
                          // If this closed the dialog the result would be IDOK; the IDCANCEL
                          // expected below shows that it stayed open.
                          Ok(d); // does nothing
                          Cancel(d);
                      }),
              IDCANCEL);
}
