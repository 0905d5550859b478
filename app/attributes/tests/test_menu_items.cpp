// Menu item trees and feature libraries: ownership of shared hidden-value links over copy, clear
// and delete (run under AddressSanitizer, so a leak or a double free fails the case), keys of the
// feature-type map, item names as a table, and Add Menu Item(s) from a comma-separated file, a
// folder and bad input; attributes made from a dBASE table written by ogr2ogr.
#include "PagesFixture.h"

#include "foundation/CChooseDirectoryDlg.h"
#include "project/CFeatureFile.h"

#include <cstring>

#include <string>

namespace
{
// A menu attribute laid out as the feature-file reader leaves it: every link in the attribute's
// list and, as the same object, in the sub-item list of every top-level item.
CAttributeDef* MenuWithLinks(const wchar_t* name, int items, int links)
{
    auto* def = new CAttributeDef;
    def->m_nKind = ATTR_KIND_MENU;
    def->m_strName = name;
    for (int i = 0; i < items; ++i)
    {
        CString text;
        text.Format(L"Item %d", i);
        auto* node = new CMenuItemNode(text);
        node->m_SubItems.m_Items.push_back(new CMenuItemNode(L"Sub " + text));
        def->m_Items.m_Items.push_back(node);
    }
    for (int i = 0; i < links; ++i)
    {
        CString code;
        code.Format(L"%d", i);
        auto* link =
            new CHiddenValueLink(name, def->m_Items.m_Items[static_cast<size_t>(i % items)]->m_strName, code);
        def->m_Items.m_Codes.push_back(link);
        for (CMenuItemNode* item : def->m_Items.m_Items)
            item->m_SubItems.m_Codes.push_back(link);
    }
    return def;
}

std::vector<CString> Texts(const CMenuItemTree& tree)
{
    std::vector<CString> out;
    for (const CMenuItemNode* n : tree.m_Items)
        out.push_back(n->m_strName);
    return out;
}
} // namespace

TEST(MenuItemOwnership, SharedLinksAreFreedOnceOverCopyClearAndDelete)
{
    CAttributeDef* source = MenuWithLinks(L"Cover", 3, 2);
    {
        // A copy owns new link objects, shared by its sub-item lists the same way.
        CAttributeDef copy;
        copy.CopyFrom(source);
        ASSERT_EQ(copy.m_Items.m_Codes.size(), 2u);
        EXPECT_NE(copy.m_Items.m_Codes[0], source->m_Items.m_Codes[0]);
        EXPECT_EQ(copy.m_Items.m_Codes[1]->m_strCode, CString(L"1"));
        for (const CMenuItemNode* item : copy.m_Items.m_Items)
            EXPECT_EQ(item->m_SubItems.m_Codes, copy.m_Items.m_Codes);
        // Copying over a filled tree, and onto itself.
        copy.CopyFrom(source);
        copy.m_Items.CopyFrom(&copy.m_Items);
        // Deleting an item (as the menu page does) leaves the links with the attribute.
        delete copy.m_Items.m_Items[0];
        copy.m_Items.m_Items.erase(copy.m_Items.m_Items.begin());
        EXPECT_EQ(copy.m_Items.m_Codes.size(), 2u);
        copy.m_Items.Clear();
        EXPECT_TRUE(copy.m_Items.m_Codes.empty());
        EXPECT_EQ(copy.m_Items.m_nDefault, 0);
    }
    // A library of such definitions: deep copies, clears and destruction.
    CFeatureTypeMap a, b;
    for (const wchar_t* name : {L"Stand", L"Plot"})
    {
        auto* type = new CFeatureType;
        type->m_strName = name;
        type->AddAttribute(MenuWithLinks(L"Cover", 4, 3));
        type->AddAttribute(MenuWithLinks(L"Use", 2, 1));
        a[type->m_strName] = type;
    }
    a[L"EMPTY SLOT"] = nullptr; // skipped by copies and clears
    ASSERT_TRUE(b.CopyFrom(a));
    EXPECT_EQ(b.GetCount(), 2);
    ASSERT_TRUE(b.CopyFrom(a)); // replaces, freeing what b held
    CFeatureType* stand = nullptr;
    ASSERT_TRUE(b.Lookup(L"stand", stand));
    CFeatureType* original = nullptr;
    ASSERT_TRUE(a.Lookup(L"STAND", original));
    EXPECT_NE(stand, original);
    stand->RemoveAllAttributes();
    EXPECT_TRUE(stand->m_Attributes.empty());
    EXPECT_EQ(original->m_Attributes.size(), 2u);
    a.DeleteAll();
    b.DeleteAll();
    delete source;
}

TEST(FeatureTypeMap, KeysFollowTheUpperCasedCurrentName)
{
    CFeatureTypeMap map;
    auto* tree = new CFeatureType;
    tree->m_strName = L"Tree";
    map[tree->m_strName] = tree;
    for (const wchar_t* name : {L"TREE", L"tree", L"Tree"})
    {
        CFeatureType* found = nullptr;
        EXPECT_TRUE(map.Lookup(name, found)) << DevicePath::WideToUtf8(name);
        EXPECT_EQ(found, tree);
    }
    auto* pole = new CFeatureType;
    pole->m_strName = L"Pole";
    map[pole->m_strName] = pole;

    // Renaming re-keys; a name another type holds is refused.
    EXPECT_FALSE(map.Rename(tree, L"POLE"));
    EXPECT_EQ(tree->m_strName, CString(L"Tree"));
    EXPECT_TRUE(map.Rename(tree, L"Oak"));
    CFeatureType* found = nullptr;
    EXPECT_FALSE(map.Lookup(L"TREE", found));
    EXPECT_TRUE(map.Lookup(L"OAK", found));
    EXPECT_EQ(found, tree);
    EXPECT_TRUE(map.Rename(tree, L"OAK")); // its own name in another case
    EXPECT_EQ(map.GetCount(), 2);

    // A stale key (the name changed behind the map's back) is repaired by a copy.
    pole->m_strName = L"Mast";
    CFeatureTypeMap copy;
    copy.CopyFrom(map);
    EXPECT_TRUE(copy.Lookup(L"MAST", found));
    EXPECT_FALSE(copy.Lookup(L"POLE", found));
    // Changes to one library leave the other alone.
    EXPECT_TRUE(copy.Rename(found, L"Tower"));
    EXPECT_EQ(pole->m_strName, CString(L"Mast"));
    copy.DeleteAll();
    map.DeleteAll();
    EXPECT_TRUE(map.IsEmpty());
}

TEST_F(PagesTest, MenuItemNamesCheckedTrimmedUniqueAndShortEnough)
{
    CMenuItemTree target;
    target.m_Items.push_back(new CMenuItemNode(L"Oak"));
    const struct
    {
        CString typed;
        bool passes;
        CString result;
        const wchar_t* error;
    } cases[] = {
        {L" Pine ", true, L"Pine", L""},
        {L"oak", false, L"oak", L"already used"},
        {L"  OAK\t", false, L"OAK", L"already used"},
        {L"", false, L"", L"You must enter a name."},
        {L"   ", false, L"", L"You must enter a name."},
        {L"Pine, red", true, L"Pine, red", L""},
        {CString(L'x', 255), true, CString(L'x', 255), L""},
        {CString(L'y', 256), false, CString(L'y', 256), L"The item is too long.  Limit is 255 characters."},
    };
    for (const auto& c : cases)
    {
        CString text = c.typed, error = L"stale";
        EXPECT_EQ(CheckMenuItemName(text, &target, error), c.passes);
        EXPECT_EQ(text, c.result);
        EXPECT_GE(error.Find(c.error), 0) << DevicePath::WideToUtf8(error.Str());
        if (c.passes)
        {
            EXPECT_TRUE(error.IsEmpty());
        }
    }
    CString text = L"oak", error;
    EXPECT_TRUE(CheckMenuItemName(text, nullptr, error)); // no target, no uniqueness
}

// Items read from a file meet the list's items ignoring case in every letter the program folds,
// Latin-1 letters included, as a typed item does.
TEST_F(PagesTest, ItemsFromAFileMeetTheListIgnoringLatin1Case)
{
    CMenuItemTree target;
    target.m_Items.push_back(new CMenuItemNode(L"\u00e4pfel"));  // äpfel
    target.m_Items.push_back(new CMenuItemNode(L"\u00d6lbaum")); // Ölbaum
    MenuItemSelection selection;
    SelectMenuItemCandidates({L"\u00c4PFEL", L"\u00f6lbaum", L"Birne"}, &target, selection);
    EXPECT_EQ(selection.accepted, std::vector<CString>{L"Birne"});
    EXPECT_EQ(selection.rejected, 2);
    CString typed = L"\u00c4PFEL", error;
    EXPECT_FALSE(CheckMenuItemName(typed, &target, error));
}

// "Add From File..." with field N: blank lines skipped, rejections reported, the question asked.
TEST_F(PagesTest, AddMenuItemsFromACommaSeparatedFile)
{
    std::string wide = "f1";
    for (int i = 2; i <= 19; ++i)
        wide += ",f" + std::to_string(i);
    const CString path =
        attrtest::PutDeviceFile(std::wstring(kDataFolder) + L"\\items.txt",
                                "Oak, 1 ,x\r\n\r\n   \r\n  Pine , 2,x\r\nOak,3,x\r\nbirch,4,x\r\n"
                                ",5,x\r\n");
    const CString wideFile =
        attrtest::PutDeviceFile(std::wstring(kDataFolder) + L"\\wide.txt", wide + "\n" + wide + "X\n");
    CMenuItemTree target;
    target.m_Items.push_back(new CMenuItemNode(L"BIRCH"));
    const struct
    {
        CString file;
        int field;
        std::vector<CString> added; // empty: nothing offered
        int rejected;
        bool readProblem;
    } cases[] = {
        {path, 1, {L"Oak", L"Pine"}, 3, false}, // Oak twice (not unique), birch (target), empty
        {path, 2, {L"1", L"2", L"3", L"4", L"5"}, 0, false},
        {path, 3, {L"x"}, 4, false},
        {path, 4, {}, 0, true}, // a line without the field spoils the file
        {wideFile, 19, {L"f19", L"f19X"}, 0, false},
        {L"\\fcp\\none.txt", 1, {}, 0, true},
    };
    for (const auto& c : cases)
    {
        const size_t before = messages.size(), noticesBefore = notices.size();
        CString question;
        CTestDriver::OnDialog(IDD_ADD_MENU_ITEMS,
                              [&](CWnd* w)
                              {
                                  auto* d = static_cast<CAddMenuItemsDlg*>(w);
                                  EXPECT_EQ(d->m_Fields.GetCount(), 19);
                                  CTestDriver::SetText(d, IDC_ADDITEMS_FILE, c.file);
                                  EXPECT_TRUE(d->GetDlgItem(IDC_ADDITEMS_FROM_FILE)->IsWindowEnabled());
                                  d->m_Fields.SetCurSel(c.field - 1);
                                  Press(d, IDC_ADDITEMS_FROM_FILE);
                                  if (c.readProblem || c.added.empty())
                                      Cancel(d);
                              });
        CAddMenuItemsDlg dlg(&target, nullptr);
        const int r = static_cast<int>(dlg.DoModal());
        if (c.readProblem)
        {
            EXPECT_EQ(r, IDCANCEL);
            EXPECT_TRUE(Shown(before, L"A problem occurred while reading the file."));
            continue;
        }
        ASSERT_EQ(r, IDOK) << c.field;
        EXPECT_EQ(dlg.GetResult(), c.added) << c.field;
        CString expected;
        expected.Format(L"%d items can be added to the list.\n", static_cast<int>(c.added.size()));
        EXPECT_TRUE(Shown(before, expected));
        if (c.rejected)
        {
            ASSERT_EQ(notices.size(), noticesBefore + 1);
            expected.Format(L"%d items can not be added because of errors.", c.rejected);
            EXPECT_TRUE(Shown(before, expected));
        }
        else
            EXPECT_EQ(notices.size(), noticesBefore);
    }
    // The report of field 1 names each rejection and its value.
    EXPECT_GE(notices[0].Find(L"Item dropped because it is not unique in input list.\r\n   Value: Oak\r\n"),
              0);
    EXPECT_GE(notices[0].Find(L"This name is already used. Please enter a new one.\r\n   Value: birch\r\n"),
              0);
    EXPECT_GE(notices[0].Find(L"You must enter a name.\r\n   Value: \r\n"), 0);
    // The file and field are remembered for the next time.
    EXPECT_EQ(AfxGetApp()->GetProfileString(L"Persist", L"MnuFname", L""), CString(L"\\fcp\\none.txt"));
    EXPECT_EQ(AfxGetApp()->GetProfileInt(L"Persist", L"MnuField", 0), 1u);

    // No to the question keeps the dialog; the command bar's OK then hands the items over.
    answer = [](const CString& text) { return text.Find(L"Do you want to add") < 0; };
    CTestDriver::OnDialog(IDD_ADD_MENU_ITEMS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CAddMenuItemsDlg*>(w);
                              EXPECT_EQ(CTestDriver::GetText(d, IDC_ADDITEMS_FILE),
                                        CString(L"\\fcp\\none.txt"));
                              CTestDriver::SetText(d, IDC_ADDITEMS_FILE, path);
                              d->m_Fields.SetCurSel(1);
                              Press(d, IDC_ADDITEMS_FROM_FILE);
                              Snapshot(d, "attributes_add_menu_items.png");
                              Ok(d);
                          });
    CAddMenuItemsDlg dlg(&target, nullptr);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetResult().size(), 5u);

    // "View..." shows the file's lines; a file that cannot be read is reported.
    answer = nullptr;
    const size_t noticesBefore = notices.size(), before = messages.size();
    CTestDriver::OnDialog(IDD_ADD_MENU_ITEMS,
                          [&](CWnd* d)
                          {
                              Press(d, IDC_ADDITEMS_VIEW);
                              CTestDriver::SetText(d, IDC_ADDITEMS_FILE, L"\\fcp\\gone.txt");
                              Press(d, IDC_ADDITEMS_VIEW);
                              CTestDriver::SetText(d, IDC_ADDITEMS_FILE, L"");
                              EXPECT_FALSE(d->GetDlgItem(IDC_ADDITEMS_VIEW)->IsWindowEnabled());
                              Cancel(d);
                          });
    CAddMenuItemsDlg viewer(&target, nullptr);
    EXPECT_EQ(viewer.DoModal(), IDCANCEL);
    ASSERT_EQ(notices.size(), noticesBefore + 1);
    EXPECT_EQ(notices.back().Left(18), CString(L"Oak, 1 ,x\r\n\r\n   \r\n"));
    EXPECT_TRUE(Shown(before, L"A problem occurred while reading the file."));
}

TEST_F(PagesTest, AddMenuItemsFromAFoldersFileNames)
{
    const std::wstring folder = std::wstring(kDataFolder) + L"\\photos";
    for (const wchar_t* name : {L"\\b.txt", L"\\A.dat", L"\\c", L"\\sub\\d.txt", L"\\a.txt"})
        attrtest::PutDeviceFile(folder + name, "x");
    CMenuItemTree target;
    CTestDriver::OnDialog(IDD_ADD_MENU_ITEMS, [&](CWnd* d) { Press(d, IDC_ADDITEMS_FROM_FOLDER); });
    CTestDriver::OnDialog(IDD_CHOOSE_DIRECTORY,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CChooseDirectoryDlg*>(w);
                              EXPECT_TRUE(d->m_Tree.SetPath(CString(folder.c_str())));
                              Ok(d);
                          });
    const size_t before = messages.size();
    CAddMenuItemsDlg dlg(&target, nullptr);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // Sorted ignoring case, names without folder and extension; "a" twice ("A.dat", "a.txt")
    // differ in case only and both count as unique; the sub-folder is not searched.
    const std::vector<CString>& got = dlg.GetResult();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].CompareNoCase(L"a"), 0);
    EXPECT_EQ(got[1].CompareNoCase(L"a"), 0);
    EXPECT_EQ(got[2], CString(L"b"));
    EXPECT_EQ(got[3], CString(L"c"));
    EXPECT_TRUE(Shown(before, L"4 items can be added"));
}

// Files no one should write: endless lines, binary bytes, thousands of fields. The reader keeps
// its rules and nothing crashes.
TEST_F(PagesTest, BadItemFilesAndRunTimeMenuFiles)
{
    std::string big(1 << 20, 'a');
    std::string binary;
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 37) & 0xFF);
    std::string manyFields;
    for (int i = 0; i < 10000; ++i)
        manyFields += "v" + std::to_string(i) + ",";
    const struct
    {
        const char* name;
        std::string bytes;
    } files[] = {
        {"big.txt", big + "," + big + "\n" + big},
        {"binary.txt", binary},
        {"fields.txt", manyFields + "\n" + manyFields},
        {"escapes.txt", "&#44;\n&#44;a&#44;,&#44;,b&#44;\n&#44;&#44;,x,&#44;\n&#44\n"},
    };
    for (const auto& f : files)
    {
        const std::wstring name(f.name, f.name + std::strlen(f.name));
        const CString path = attrtest::PutDeviceFile(std::wstring(kDataFolder) + L"\\" + name, f.bytes);
        for (int field : {1, 2, 19})
        {
            std::vector<CString> candidates;
            if (ReadMenuItemFile(path, field, candidates))
            {
                MenuItemSelection selection;
                SelectMenuItemCandidates(candidates, nullptr, selection);
                for (const CString& c : selection.accepted)
                    EXPECT_LE(c.GetLength(), 255);
            }
        }
        CAttributeDef def;
        def.m_nKind = ATTR_KIND_MENU;
        EXPECT_TRUE(def.LoadMenuFile(CString(name.c_str())));
        CAttributeDef copy;
        copy.CopyFrom(&def);
    }
    // The field counts of the generated files, worked out by hand.
    std::vector<CString> candidates;
    EXPECT_TRUE(ReadMenuItemFile(L"\\fcp\\fields.txt", 19, candidates));
    EXPECT_EQ(candidates, (std::vector<CString>{L"v18", L"v18"}));
    EXPECT_FALSE(ReadMenuItemFile(L"\\fcp\\big.txt", 2, candidates)); // the last line has one field
    // Escapes at the ends of fields become commas.
    CAttributeDef escapes;
    ASSERT_TRUE(escapes.LoadMenuFile(L"escapes.txt"));
    ASSERT_EQ(Texts(escapes.m_Items), (std::vector<CString>{L",a,", L",,", L"&#44"}));
    EXPECT_EQ(Texts(escapes.m_Items.m_Items[0]->m_SubItems), std::vector<CString>{L"b,"});
    EXPECT_EQ(escapes.m_Items.m_nDefault, 0);
    EXPECT_EQ(Texts(escapes.m_Items.m_Items[1]->m_SubItems), std::vector<CString>{L","});
    EXPECT_EQ(escapes.m_Items.m_Items[1]->m_SubItems.m_nDefault, 0); // "x" names no sub-item
}

// "From Table": one attribute per field of a table that GDAL's ogr2ogr wrote; names and kinds as
// ogrinfo reports the fields (tests/data/stands.ogrinfo.txt).
TEST_F(PagesTest, AttributesFromATableWrittenByOgr2ogr)
{
    const CString table =
        attrtest::PutDeviceFile(std::wstring(kDataFolder) + L"\\stands.dbf", attrtest::Fixture("stands.dbf"));
    CFeatureType stand;
    stand.m_strName = L"Stand";
    auto* existing = new CAttributeDef;
    existing->m_strName = L"Species";
    stand.AddAttribute(existing);
    ASSERT_TRUE(stand.CreateFromDbfTable(3, table, false, true));
    const struct
    {
        const wchar_t* name;
        unsigned kind;
        int maxLength;     // text
        unsigned decimals; // number
    } expected[] = {
        {L"Species", ATTR_KIND_TEXT, 255, 0}, // kept
        {L"SPECIES2", ATTR_KIND_TEXT, 16, 0}, // SPECIES: String (16.0), made unique
        {L"HEIGHT", ATTR_KIND_NUMBER, 0, 0},  // HEIGHT: Integer (4.0)
        {L"DIAM", ATTR_KIND_NUMBER, 0, 3},    // DIAM: Real (8.3)
        {L"PLANTED", ATTR_KIND_TEXT, 32, 0},  // PLANTED: Date (10.0)
        {L"ALIVE", ATTR_KIND_NUMBER, 0, 0},   // ALIVE: Integer (1.0)
        {L"NOTE", ATTR_KIND_TEXT, 60, 0},     // NOTE: String (60.0)
    };
    ASSERT_EQ(stand.m_Attributes.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const CAttributeDef* a = stand.m_Attributes[i];
        EXPECT_EQ(a->m_strName, CString(expected[i].name));
        EXPECT_EQ(a->m_nKind, expected[i].kind) << i;
        if (expected[i].kind == ATTR_KIND_TEXT)
            EXPECT_EQ(a->m_nMaxLength, expected[i].maxLength) << i;
        else
        {
            EXPECT_EQ(a->m_nDecimals, expected[i].decimals) << i;
            EXPECT_EQ(a->m_dMin, -1e10);
            EXPECT_EQ(a->m_dMax, 1e10);
        }
        if (i > 0)
        {
            EXPECT_EQ(a->m_DataLink.GetMode(), 2);
            EXPECT_EQ(a->m_DataLink.GetFieldName().CompareNoCase(CString(expected[i].name).Left(7)), 0);
        }
    }
    EXPECT_EQ(stand.m_nKind, 3);
}
