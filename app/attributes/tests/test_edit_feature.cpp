// Edit Feature driven headless: a kind change reported once and the old name then refused, the
// last definition deleted and OK refused, reordering, attributes from a dBASE table written by
// GDAL, and the property panels' texts.
#include "FeatureCodesFixture.h"

#include "attributes/CAttrPropsPanel.h"
#include "attributes/CEditFeatureDlg.h"

using fctest::AddDef;
using fctest::AddType;
using fctest::FeatureCodesFixture;

namespace
{
// SetCurSel called from code sends no LBN_SELCHANGE, so the notification is sent by hand; without
// it the dialog would not react to the new selection. SendMessage returns after the handler has
// run, so its effects can be checked at once.
void Select(CWnd* d, int index)
{
    auto* dlg = static_cast<CEditFeatureDlg*>(d);
    dlg->m_List.SetCurSel(index);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EF_LIST, LBN_SELCHANGE), 0);
}

// Keeps the order of the definitions, which lets the tests compare reordering as well as content.
std::vector<CString> Names(const CFeatureType& type)
{
    std::vector<CString> names;
    for (const CAttributeDef* def : type.m_Attributes)
        names.push_back(def->m_strName);
    return names;
}

class EditFeatureTest : public FeatureCodesFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the types below are added to its app.library. The
        // order of the definitions gives the list indexes used later: Depth 0, Owner 1, HDOP 2.
        FeatureCodesFixture::SetUp();
        well = AddType(app.library, L"Well", 1);
        AddDef(*well, L"Depth", ATTR_KIND_NUMBER);
        AddDef(*well, L"Owner", ATTR_KIND_TEXT);
        AddDef(*well, L"HDOP", ATTR_KIND_NUMBER);
        AddType(app.library, L"Tree", 1);
    }
    CFeatureType* well = nullptr;
};
} // namespace

TEST_F(EditFeatureTest, KindChangeAsksForANewName)
{
    std::vector<unsigned> kinds;
    // Replaces the attribute editor, and returning true accepts the edit. The lambda holds a
    // reference to the local kinds, so it may only be called while this test runs.
    FeatureCodesDialogs().editAttribute = [&](CAttributeDef* def, CFeatureType*, std::vector<CString>*, CWnd*)
    {
        kinds.push_back(def->m_nKind); // the copy has the chosen kind
        return true;
    };
    // The callback has to be registered before DoModal, which does not return until the dialog is
    // closed.
    CTestDriver::OnDialog(IDD_EDIT_FEATURE,
                          [this](CWnd* d)
                          {
                              auto* dlg = static_cast<CEditFeatureDlg*>(d);
                              Select(d, 2);
                              EXPECT_FALSE(dlg->m_AttrKind.IsWindowEnabled()) << "automatic name";
                              Select(d, 1);
                              EXPECT_TRUE(dlg->m_AttrKind.IsWindowEnabled());
                              // A message box blocks its caller, so the answer is prepared before
                              // the step that brings the box up.
                              Answer(L"Feature structure has been changed.", IDOK);
                              dlg->m_AttrKind.SetCurSel(1);
                              d->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EF_ATTR_KIND, CBN_SELCHANGE), 0);
                              CTestDriver::DispatchPending();
                              // A second change asks nothing.
                              dlg->m_AttrKind.SetCurSel(0);
                              d->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EF_ATTR_KIND, CBN_SELCHANGE), 0);
                              dlg->m_AttrKind.SetCurSel(1);
                              d->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EF_ATTR_KIND, CBN_SELCHANGE), 0);
                              CTestDriver::DispatchPending();
                              Answer(L"This name is already used.", IDOK);
                              Press(d, IDOK);
                              // The dialog must still be open, as the next steps use its window.
                              // ASSERT leaves only this callback, not the whole test.
                              ASSERT_TRUE(::IsWindow(d->GetSafeHwnd())) << "the old name is refused";
                              CTestDriver::SetText(d, IDC_EF_NAME, L"Well 2");
                              Press(d, IDOK);
                          });
    CEditFeatureDlg dlg(well, nullptr, &app.units, &app.library);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Owner starts as text. Combo entry 1 is number and entry 0 is text, so the choices 1, 0, 1
    // reach the editor as number, text, number.
    EXPECT_EQ(kinds, (std::vector<unsigned>{ATTR_KIND_NUMBER, ATTR_KIND_TEXT, ATTR_KIND_NUMBER}));
    // One message reports the changed structure and one refuses the name. A third would mean that
    // a later kind change had been reported again.
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(dlg.m_Feature.m_strName, CString(L"Well 2"));
    EXPECT_EQ(dlg.m_Feature.FindAttribute(L"Owner")->m_nKind, ATTR_KIND_NUMBER);
    EXPECT_EQ(well->FindAttribute(L"Owner")->m_nKind, ATTR_KIND_TEXT) << "the caller's type is untouched";
}

TEST_F(EditFeatureTest, DeleteLastAndReorder)
{
    CTestDriver::OnDialog(
        IDD_EDIT_FEATURE,
        [this](CWnd* d)
        {
            auto* dlg = static_cast<CEditFeatureDlg*>(d);
            Select(d, 0);
            EXPECT_FALSE(dlg->m_Up.IsWindowEnabled());
            // Depth moves from 0 to 1 and Owner takes its place; the selection follows the moved
            // entry, not the position.
            Press(d, IDC_EF_DOWN);
            EXPECT_EQ(Names(dlg->m_Feature), (std::vector<CString>{L"Owner", L"Depth", L"HDOP"}));
            EXPECT_EQ(dlg->m_List.GetCurSel(), 1) << "the moved entry stays selected";
            for (int i = 0; i < 3; ++i)
            {
                // The entries move up after each deletion, so index 0 is picked afresh each time
                // and removes Owner, Depth and HDOP in turn.
                Select(d, 0);
                Press(d, IDC_EF_DEL);
            }
            EXPECT_TRUE(dlg->m_Feature.m_Attributes.empty());
            // With no definitions left, OK must give this message and keep the dialog open.
            Answer(L"A feature must have at least one attribute", IDOK);
            Press(d, IDOK);
            ASSERT_TRUE(::IsWindow(d->GetSafeHwnd()));
            // Cancelling after changes asks first; answering No drops them, and the caller's type
            // keeps its three attributes.
            Answer(L"Keep the changes to this feature?", IDNO);
            Press(d, IDCANCEL);
        });
    CEditFeatureDlg dlg(well, nullptr, &app.units, &app.library);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(well->m_Attributes.size(), 3u);
}

TEST_F(EditFeatureTest, AttributesFromTable)
{
    const CString table = attrtest::PutDeviceFile(L"\\fc\\trees.dbf", attrtest::Fixture("trees.dbf"));
    CTestDriver::OnDialog(IDD_EDIT_FEATURE,
                          [this, table](CWnd* d)
                          {
                              auto* dlg = static_cast<CEditFeatureDlg*>(d);
                              // Supplies the path in place of a file chooser. The path is captured
                              // by value, so the callback does not depend on the local variable
                              // outside.
                              dlg->m_chooseTable = [table](CString& path)
                              {
                                  path = table;
                                  return true;
                              };
                              // Both answers are prepared before the button is pressed, since its
                              // handler asks both questions before it returns.
                              Answer(L"Do you want to remove existing attributes?", IDYES);
                              Answer(L"Do you want database links automatically created", IDNO);
                              Press(d, IDC_EF_FROM_TABLE);
                              // The table's six fields alone: had the three old attributes been
                              // kept, there would be nine.
                              EXPECT_EQ(dlg->m_List.GetCount(), 6);
                              CTestDriver::SetText(d, IDC_EF_NAME, L"Trees");
                              Press(d, IDOK);
                          });
    CEditFeatureDlg dlg(well, nullptr, &app.units, &app.library);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // As ogrinfo reports the table: NAME String, HEIGHT Integer, DIAM Real with 3 decimals,
    // ALIVE String, PLANTED Date, NOTE String.
    EXPECT_EQ(Names(dlg.m_Feature),
              (std::vector<CString>{L"NAME", L"HEIGHT", L"DIAM", L"ALIVE", L"PLANTED", L"NOTE"}));
    const unsigned kinds[] = {ATTR_KIND_TEXT, ATTR_KIND_NUMBER, ATTR_KIND_NUMBER,
                              ATTR_KIND_TEXT, ATTR_KIND_TEXT,   ATTR_KIND_TEXT};
    // The numeric and float fields become numbers; character, logical and date fields all become
    // text.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(dlg.m_Feature.m_Attributes[i]->m_nKind, kinds[i]) << i;
    EXPECT_EQ(dlg.m_Feature.FindAttribute(L"DIAM")->m_nDecimals, 3u);
    // Follows from answering No to the database links.
    for (const CAttributeDef* def : dlg.m_Feature.m_Attributes)
        EXPECT_FALSE(def->HasDataLink());
}

TEST_F(EditFeatureTest, PropertyPanelTexts)
{
    CDialog host;
    // The host is a plain CDialog, so it only serves as the parent window of the panels and none
    // of the feature dialog's own code runs.
    host.Create(IDD_EDIT_FEATURE, nullptr);
    CNumberAttrPropsPanel number;
    ASSERT_TRUE(number.CreatePanel(&host));
    CAttributeDef automatic;
    automatic.m_strName = L"HDOP";
    automatic.m_nKind = ATTR_KIND_NUMBER;
    automatic.m_nDecimals = 2;
    // Shown with two decimals and a thousands separator, so 1234.5 reads "1,234.50".
    automatic.m_dIncrement = 1234.5;
    std::vector<CString> units{L"m"};
    number.Fill(&automatic, &units);
    EXPECT_EQ(CTestDriver::GetText(&number, IDC_PANEL_MIN), CString(L"Orva Min. Value"));
    EXPECT_EQ(CTestDriver::GetText(&number, IDC_PANEL_MAX), CString(L"Orva Max. Value"));
    EXPECT_EQ(CTestDriver::GetText(&number, IDC_PANEL_DEFAULT), CString(L"N/A"));
    EXPECT_EQ(CTestDriver::GetText(&number, IDC_PANEL_INCREMENT), CString(L"1,234.50"));
    EXPECT_EQ(CTestDriver::GetText(&number, IDC_PANEL_UNITS), CString(L"<None>")) << "index -1";
    // The list holds one unit, so index 0 is the only valid one. Index 1 must not be looked up and
    // shows the same text as no unit.
    automatic.m_nUnit = 1;
    number.Fill(&automatic, &units);
    EXPECT_EQ(CTestDriver::GetText(&number, IDC_PANEL_UNITS), CString(L"<None>")) << "past the end";

    CTextAttrPropsPanel text;
    ASSERT_TRUE(text.CreatePanel(&host));
    CAttributeDef linked;
    linked.m_strName = L"Stand";
    linked.m_nMaxLength = 40;
    linked.m_DataLink.SetMode(CDataLink::ModeLinkedValue);
    // The panel shows only the file name, without its folder, followed by a colon and the field
    // name.
    linked.m_DataLink.SetDatabaseFile(L"\\fc\\stands.dbf");
    linked.m_DataLink.SetFieldName(L"SPECIES");
    text.Fill(&linked);
    EXPECT_EQ(CTestDriver::GetText(&text, IDC_PANEL_MAX_LENGTH), CString(L"40"));
    EXPECT_EQ(CTestDriver::GetText(&text, IDC_PANEL_LINK), CString(L"@ stands.dbf:SPECIES"));

    CMenuItemPropsPanel item;
    ASSERT_TRUE(item.CreatePanel(&host));
    CMenuItemNode node(L"Oak");
    item.Fill(&node, true);
    EXPECT_EQ(CTestDriver::GetText(&item, IDC_PANEL_DEFAULT_SEL), CString(L"Yes"));
    EXPECT_EQ(CTestDriver::GetText(&item, IDC_PANEL_TYPE), CString(L"Menu Item"));

    CFeaturePropsPanel feature;
    ASSERT_TRUE(feature.CreatePanel(&host));
    // SetUp builds this type anew for each test, so changing its kind here does not affect the
    // others. Kind 3 is the one shown as an area.
    well->m_nKind = 3;
    feature.Fill(well);
    EXPECT_EQ(CTestDriver::GetText(&feature, IDC_PANEL_TYPE), CString(L"Area Feature"));
    // Destroying the host takes its child windows with it, while the panel objects are still
    // alive.
    host.DestroyWindow();
}
