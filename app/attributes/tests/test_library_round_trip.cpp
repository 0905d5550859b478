// A feature library edited headless through the Add Attribute wizard (every attribute kind, a
// menu with sub-items and hidden values, a run-time menu file, an automatic attribute) is saved
// as a feature-code file, read back, and compares equal field by field with the working copy.
#include "PagesFixture.h"

#include "project/CFeatureFile.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// Walks both menu trees in step and recurses into sub-items. The label grows with the depth:
// sub-items of Poor report under "Condition/Poor". An ASSERT that fails in here ends this call
// only, so the caller carries on with its next check.
void ExpectSameTree(const CMenuItemTree& a, const CMenuItemTree& b, const std::string& where)
{
    // The item count and working index are set when items are read; the editor keeps neither.
    EXPECT_EQ(a.m_strSourceFile, b.m_strSourceFile) << where;
    EXPECT_EQ(a.m_nDefault, b.m_nDefault) << where;
    // Fatal because the loop indexes b with the size of a.
    ASSERT_EQ(a.m_Items.size(), b.m_Items.size()) << where;
    for (size_t i = 0; i < a.m_Items.size(); ++i)
    {
        EXPECT_EQ(a.m_Items[i]->m_strName, b.m_Items[i]->m_strName) << where;
        // One side having sub-items is enough to descend, so a submenu lost on the way fails the
        // size check one level down. Two leaves are not descended into.
        if (!a.m_Items[i]->m_SubItems.m_Items.empty() || !b.m_Items[i]->m_SubItems.m_Items.empty())
            ExpectSameTree(a.m_Items[i]->m_SubItems, b.m_Items[i]->m_SubItems,
                           where + "/" + DevicePath::WideToUtf8(a.m_Items[i]->m_strName.Str()));
    }
    ASSERT_EQ(a.m_Codes.size(), b.m_Codes.size()) << where;
    // The two trees hold separate link objects, so the links are compared by content and by
    // position, not by pointer.
    for (size_t i = 0; i < a.m_Codes.size(); ++i)
    {
        EXPECT_EQ(a.m_Codes[i]->m_strAttribute, b.m_Codes[i]->m_strAttribute) << where;
        EXPECT_EQ(a.m_Codes[i]->m_strItem, b.m_Codes[i]->m_strItem) << where;
        EXPECT_EQ(a.m_Codes[i]->m_strCode, b.m_Codes[i]->m_strCode) << where;
    }
}

// The kind of a picks the fields to compare. A different kind in b has already been reported above
// the switch and does not stop the comparison.
void ExpectSameAttribute(const CAttributeDef& a, const CAttributeDef& b)
{
    const std::string where = DevicePath::WideToUtf8(a.m_strName.Str());
    EXPECT_EQ(a.m_strName, b.m_strName);
    EXPECT_EQ(a.m_nKind, b.m_nKind) << where;
    EXPECT_EQ(a.m_bRequired, b.m_bRequired) << where;
    switch (a.m_nKind)
    {
    case ATTR_KIND_TEXT:
        EXPECT_EQ(a.m_nMaxLength, b.m_nMaxLength) << where;
        EXPECT_EQ(a.m_strDefault, b.m_strDefault) << where;
        break;
    case ATTR_KIND_NUMBER:
        EXPECT_EQ(a.m_nDecimals, b.m_nDecimals) << where;
        // Exact comparison of the numbers suits the values typed for Height: 0.5, 99.25, 1.5 and
        // 0.25 are all exact binary fractions.
        EXPECT_EQ(a.m_dMin, b.m_dMin) << where;
        EXPECT_EQ(a.m_dMax, b.m_dMax) << where;
        EXPECT_EQ(a.m_dDefault, b.m_dDefault) << where;
        EXPECT_EQ(a.m_dCurrent, b.m_dCurrent) << where;
        EXPECT_EQ(a.m_dIncrement, b.m_dIncrement) << where;
        EXPECT_EQ(a.m_nUnit, b.m_nUnit) << where;
        break;
    case ATTR_KIND_DATE:
        EXPECT_EQ(a.m_dDateMin, b.m_dDateMin) << where;
        EXPECT_EQ(a.m_dDateMax, b.m_dDateMax) << where;
        break;
    default:
        break;
    }
    // Runs for every kind, so a menu that turns up on a text, number or date attribute is noticed
    // too.
    ExpectSameTree(a.m_Items, b.m_Items, where);
}
} // namespace

TEST_F(PagesTest, LibraryEditedThroughTheWizardSurvivesTheFeatureFile)
{
    // The blank line must not become an item: Good, Fair and Poor from here plus Dead added by
    // hand make the four items expected below.
    attrtest::PutDeviceFile(std::wstring(kDataFolder) + L"\\conditions.txt", "Good\r\nFair\r\n\r\nPoor\r\n");
    attrtest::PutDeviceFile(std::wstring(kDataFolder) + L"\\stock.txt",
                            "Spruce\r\nFir, Old, Young, Old\r\nSpruce&#44; blue,,\r\n");
    // One list is shared by all wizard runs. A unit typed there that is not yet known is appended,
    // and attributes refer to units by their index in this list.
    std::vector<CString> units{L"m"};
    CFeatureTypeMap library;
    auto* tree = new CFeatureType;
    tree->m_strName = L"Tree";
    library[tree->m_strName] = tree;
    auto* road = new CFeatureType;
    road->m_strName = L"Road";
    road->m_nKind = 2;
    // The comma is the point of this value: the file separates its fields with commas, so the text
    // has to be protected to come back whole.
    road->m_strText2 = L"Gravel, paved";
    library[road->m_strName] = road;

    // Runs the wizard once and adds the result to the type. The ASSERT inside returns from the
    // lambda only: after a failed run the attribute is missing and the test goes on.
    auto add = [&](CFeatureType* type, const wchar_t* name, unsigned kind,
                   const std::function<void(CAddAttributeSheet*, CAttributePage*)>& page,
                   const char* shot = nullptr)
    {
        CAttributeDef made;
        ASSERT_EQ(RunWizard(
                      type, &units,
                      [&](CAddAttributeSheet* sheet, CAttributeGeneralPage* g)
                      {
                          Choose(g, name, kind);
                          if (shot)
                              Snapshot(sheet, "attributes_wizard_general.png");
                      },
                      [&](CAddAttributeSheet* sheet, CAttributePage* p)
                      {
                          // The fields are filled before the picture is taken, so that it shows
                          // the entered values.
                          page(sheet, p);
                          if (shot)
                              Snapshot(sheet, shot);
                          Press(sheet, 1109);
                      },
                      made),
                  IDOK)
            << DevicePath::WideToUtf8(name);
        // The type keeps a pointer while made ends with this call, hence the copy on the heap.
        auto* copy = new CAttributeDef;
        copy->CopyFrom(&made);
        type->AddAttribute(copy);
    };

    // The name is entered with blanks around it and looked up later as "Species", so the wizard
    // has to trim it.
    add(
        tree, L" Species ", ATTR_KIND_TEXT,
        [&](CAddAttributeSheet*, CAttributePage* p)
        {
            CTestDriver::SetText(p, IDC_ATTR_MAX_LENGTH, L"40");
            static_cast<CDialog*>(p)->CheckDlgButton(IDC_ATTR_REQUIRED, BST_CHECKED);
        },
        "attributes_wizard_text.png");
    add(
        tree, L"Height", ATTR_KIND_NUMBER,
        [&](CAddAttributeSheet*, CAttributePage* p)
        {
            for (auto [id, text] :
                 {std::pair{IDC_ATTR_DECIMALS, L"2"}, std::pair{IDC_ATTR_MINIMUM, L"0.5"},
                  std::pair{IDC_ATTR_MAXIMUM, L"99.25"}, std::pair{IDC_ATTR_DEFAULT, L"1.5"},
                  std::pair{IDC_ATTR_INCREMENT, L"0.25"}})
                CTestDriver::SetText(p, id, text);
            TypeUnits(p, L"ft");
        },
        "attributes_wizard_number.png");
    // An empty unit must give index -1 and leave the unit list as it is.
    add(tree, L"Count", ATTR_KIND_NUMBER, [&](CAddAttributeSheet*, CAttributePage* p) { TypeUnits(p, L""); });
    add(
        tree, L"Planted", ATTR_KIND_DATE,
        [&](CAddAttributeSheet*, CAttributePage* p)
        {
            // The third field of SYSTEMTIME is the day of the week, not the day: these are 3 May
            // 2001 at midnight and 31 December 2030 at 18:30:15.
            const SYSTEMTIME from{2001, 5, 0, 3, 0, 0, 0, 0}, to{2030, 12, 0, 31, 18, 30, 15, 0};
            p->SendDlgItemMessage(IDC_ATTR_MIN_DATE, DTM_SETSYSTEMTIME, GDT_VALID,
                                  reinterpret_cast<LPARAM>(&from));
            p->SendDlgItemMessage(IDC_ATTR_MAX_DATE, DTM_SETSYSTEMTIME, GDT_VALID,
                                  reinterpret_cast<LPARAM>(&to));
        },
        "attributes_wizard_date.png");
    add(
        tree, L"Condition", ATTR_KIND_MENU,
        [&](CAddAttributeSheet*, CAttributePage* base)
        {
            auto* page = static_cast<CMenuAttributePage*>(base);
            // Searches the top level and one level below it, and takes the first item with the
            // text. If there is none, the test is marked failed and the selection stays as it was.
            auto select = [&](const wchar_t* text)
            {
                for (HTREEITEM i = page->m_Tree.GetRootItem(); i; i = page->m_Tree.GetNextSiblingItem(i))
                {
                    if (page->m_Tree.GetItemText(i) == text)
                        return void(page->m_Tree.SelectItem(i));
                    for (HTREEITEM c = page->m_Tree.GetChildItem(i); c;
                         c = page->m_Tree.GetNextSiblingItem(c))
                        if (page->m_Tree.GetItemText(c) == text)
                            return void(page->m_Tree.SelectItem(c));
                }
                ADD_FAILURE() << "no item " << DevicePath::WideToUtf8(text);
            };
            auto addSingle = [&](int button, const wchar_t* text)
            {
                // The answer has to be registered before the button is pressed, because the press
                // is what brings up the dialog.
                CTestDriver::OnDialog(IDD_ADD_MENU_ITEMS,
                                      [&](CWnd* a)
                                      {
                                          CTestDriver::SetText(a, IDC_ADDITEMS_NAME, text);
                                          Press(a, IDC_ADDITEMS_ADD);
                                      });
                Press(page, button);
            };
            CTestDriver::OnDialog(IDD_ADD_MENU_ITEMS,
                                  [&](CWnd* a)
                                  {
                                      CTestDriver::SetText(a, IDC_ADDITEMS_FILE, L"\\fcp\\conditions.txt");
                                      Press(a, IDC_ADDITEMS_FROM_FILE);
                                  });
            Press(page, IDC_MENU_ADD_ITEM);
            select(L"Poor");
            addSingle(IDC_MENU_ADD_SUBITEM, L"Rot");
            select(L"Rot");
            // Rot is selected here, yet the new item is expected beside it and not below it: Poor
            // then holds Rot at 0 and "Broken, top" at 1.
            addSingle(IDC_MENU_ADD_SUBITEM, L"Broken, top");
            select(L"Broken, top");
            Press(page, IDC_MENU_SET_DEFAULT);
            select(L"Fair");
            // Each level keeps its own default, so choosing Fair leaves the one set among the
            // sub-items of Poor in place.
            Press(page, IDC_MENU_SET_DEFAULT);
            addSingle(IDC_MENU_ADD_ITEM, L"Dead");
        },
        "attributes_wizard_menu.png");
    add(tree, L"Stock", ATTR_KIND_MENU,
        [&](CAddAttributeSheet*, CAttributePage* p)
        {
            Press(p, IDC_MENU_FROM_FILE);
            CTestDriver::SetText(p, IDC_MENU_FILE, L"stock.txt");
        });
    // Nothing is entered on the page, so whatever it presets is what has to survive the file.
    add(road, L"FeatLngth", ATTR_KIND_NUMBER, [&](CAddAttributeSheet*, CAttributePage*) {});

    // Hidden values, laid out as the reader lays them out (no dialog of the editor makes them).
    CAttributeDef* condition = tree->FindAttribute(L"Condition");
    ASSERT_NE(condition, nullptr);
    for (auto [item, code] : {std::pair{L"Good", L"G1"}, std::pair{L"Poor", L"P, 9"}})
    {
        // One link object goes into five lists, the menu's own and those of its four top-level
        // items. Code that frees these lists must reckon with meeting the same pointer again.
        auto* link = new CHiddenValueLink(L"Condition", item, code);
        condition->m_Items.m_Codes.push_back(link);
        for (CMenuItemNode* node : condition->m_Items.m_Items)
            node->m_SubItems.m_Codes.push_back(link);
    }

    // What the editor made, before the file sees it.
    EXPECT_EQ(units, (std::vector<CString>{L"m", L"ft"}));
    EXPECT_EQ(tree->FindAttribute(L"Height")->m_nUnit, 1);
    EXPECT_EQ(tree->FindAttribute(L"Count")->m_nUnit, -1);
    EXPECT_EQ(tree->FindAttribute(L"Species")->m_nMaxLength, 40);
    EXPECT_EQ(condition->m_Items.m_nDefault, 1);
    EXPECT_EQ(condition->m_Items.m_Items.size(), 4u);
    // Index 2 is still Poor, so Dead, added while Fair was selected, has to come after it.
    EXPECT_EQ(condition->m_Items.m_Items[2]->m_SubItems.m_nDefault, 1);
    EXPECT_EQ(tree->FindAttribute(L"Stock")->m_Items.m_strSourceFile, CString(L"stock.txt"));
    // stock.txt has three lines but two top-level items are expected, so lines and items do not
    // match one to one.
    EXPECT_EQ(tree->FindAttribute(L"Stock")->m_Items.m_Items.size(), 2u);
    EXPECT_TRUE(tree->m_bHasIncrement);

    CFeatureFile out;
    out.SetFeatures(library);
    out.SetFeatureOrder({L"Tree", L"Road"});
    out.SetUnits(units);
    ASSERT_TRUE(out.Write(L"\\fcp\\library.fea"));
    // The raw text is checked as well, since a mistake shared by writer and reader would cancel
    // out in the round trip.
    const std::string text = attrtest::ReadBytes(attrtest::HostPath(L"\\fcp\\library.fea"));
    // Setting this variable prints the file for inspection and changes none of the checks.
    if (std::getenv("ORVA_PRINT_FEA"))
        std::printf("%s\n", text.c_str());
    // The run-time menu is stored by its file name, not by the items read from it lately.
    EXPECT_NE(text.find("3,Stock,0,0,stock.txt"), std::string::npos);
    // The code "P, 9" holds a comma, which is written as its character number 44 so that it does
    // not split the field.
    EXPECT_NE(text.find("5,Condition,Poor,P&#44; 9,"), std::string::npos);
    // A fresh object, so that nothing compared below can stem from the one that wrote the file.
    CFeatureFile in;
    ASSERT_TRUE(in.Read(L"\\fcp\\library.fea", false));
    EXPECT_TRUE(in.GetProblems().IsEmpty()) << DevicePath::WideToUtf8(in.GetProblems().Str());
    EXPECT_EQ(in.m_lstUnits, units);
    EXPECT_EQ(in.m_arrOrder, (std::vector<CString>{L"Tree", L"Road"}));
    // Together with the lookup of both names this shows that no type was lost and none was added.
    ASSERT_EQ(in.m_mapFeatures.GetCount(), 2);
    for (const CFeatureType* mine : {tree, road})
    {
        CFeatureType* read = nullptr;
        ASSERT_TRUE(in.m_mapFeatures.Lookup(mine->m_strName, read));
        EXPECT_EQ(read->m_strName, mine->m_strName);
        EXPECT_EQ(read->m_nKind, mine->m_nKind);
        EXPECT_EQ(read->m_strText2, mine->m_strText2);
        EXPECT_EQ(read->m_crColor, mine->m_crColor);
        EXPECT_EQ(read->m_bHasIncrement, mine->m_bHasIncrement);
        // Attributes are paired by index, so their order has to survive too, and equal sizes keep
        // the loop in range.
        ASSERT_EQ(read->m_Attributes.size(), mine->m_Attributes.size());
        for (size_t i = 0; i < mine->m_Attributes.size(); ++i)
            ExpectSameAttribute(*mine->m_Attributes[i], *read->m_Attributes[i]);
    }
    // Comes last because the map holds the plain pointers created above: tree, road and condition
    // must not be used after it.
    library.DeleteAll();
}
