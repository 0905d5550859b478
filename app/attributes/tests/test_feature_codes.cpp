// Edit Feature Codes driven headless: a library edited through the tree, Edit Feature and the
// modifier dialogs, saved to a feature-code file and read back field by field; a file that cannot
// be written leaving the application's library as it was; the lock; reordering with wrap-around;
// menu item deletion keeping the default; Save As into the data folder; a snapshot of the tree.
#include "FeatureCodesFixture.h"

#include "attributes/CAddAttributeSheet.h"
#include "attributes/CEditFeatureCodesDlg.h"
#include "attributes/CEditFeatureDlg.h"
#include "attributes/SettingsDialogs.h"
#include "project/CFeatureFile.h"
#include "res/AttributePagesRes.h"
#include "res/AttributesRes.h"

#include <sys/stat.h>

using fctest::AddDef;
using fctest::AddType;
using fctest::FeatureCodesFixture;

namespace
{
// Walks the root items in sibling order, so the result is the order shown on screen, which the
// tests compare with the order list and the saved file. An empty tree gives an empty vector.
std::vector<CString> TopLevelTexts(CEditFeatureCodesDlg& dlg)
{
    std::vector<CString> texts;
    for (HTREEITEM i = dlg.m_Tree.GetRootItem(); i; i = dlg.m_Tree.GetNextSiblingItem(i))
        texts.push_back(dlg.m_Tree.GetItemText(i));
    return texts;
}

// Looks at the direct children of the parent and takes the first whose text matches exactly, case
// included. A missing item gives null, and selecting null clears the selection, so a later failure
// may come from a text that no longer matches.
HTREEITEM FindItem(CTreeCtrl& tree, HTREEITEM parent, const CString& text)
{
    for (HTREEITEM i = tree.GetChildItem(parent); i; i = tree.GetNextSiblingItem(i))
        if (tree.GetItemText(i) == text)
            return i;
    return nullptr;
}

// Root-level counterpart of FindItem. Handles must be looked up again after a step that makes the
// items anew, such as moving a feature type or accepting the form editor; several tests call this
// a second time for that reason.
HTREEITEM FindTop(CTreeCtrl& tree, const CString& text)
{
    for (HTREEITEM i = tree.GetRootItem(); i; i = tree.GetNextSiblingItem(i))
        if (tree.GetItemText(i) == text)
            return i;
    return nullptr;
}

// A modeless Edit Feature Codes dialog on the application double.
class OpenDialog
{
public:
    // Creates the window modeless, so the test body keeps control and can press buttons and read
    // the tree between steps. The pending messages are dispatched here so that a test sees the
    // dialog after its opening work has run.
    explicit OpenDialog(IFeatureCodesApp& app) : dlg(nullptr, app)
    {
        dlg.Create(IDD_EDIT_FEATURE_CODES, nullptr);
        dlg.ShowWindow(SW_SHOW);
        CTestDriver::DispatchPending();
    }
    // Runs also when an ASSERT leaves the test early. A test may have closed the dialog itself by
    // then, so the window is destroyed only if the handle is still there.
    ~OpenDialog()
    {
        if (dlg.GetSafeHwnd())
            dlg.DestroyWindow();
    }
    // Public because the tests reach into the tree, the panels and the working library. The object
    // outlives its window, so its state can still be read after the dialog has closed.
    CEditFeatureCodesDlg dlg;
};

// A tap on a button as the worker gives it.
void Tap(CWnd* dlg, int id)
{
    // A failed ASSERT returns from Tap alone; the calling handler goes on with its next step. The
    // id is printed to tell which button was missing or could not be pressed.
    ASSERT_TRUE(CTestDriver::PressButton(dlg, id)) << id;
    CTestDriver::DispatchPending();
}

// SetCurSel changes the selection without notifying the parent, so the LBN_SELCHANGE command is
// sent by hand; without it the buttons would still show the state of the entry selected before.
// The cast is unchecked: the window passed in must be an Edit Feature dialog.
void SelectListEntry(CWnd* d, int index)
{
    auto* dlg = static_cast<CEditFeatureDlg*>(d);
    dlg->m_List.SetCurSel(index);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EF_LIST, LBN_SELCHANGE), 0);
}
} // namespace

// The wizard's result for the first three Adds: a number, a menu with a submenu and a hidden
// value, and a date definition.
class FeatureCodesRoundTrip : public FeatureCodesFixture
{
protected:
    void SetUp() override
    {
        FeatureCodesFixture::SetUp();
        // An attribute stores its unit as an index into this list, so the order counts: unit 1 is
        // "ft", which the number panel must show later.
        app.units = {L"m", L"ft"};
        CFeatureType* tree = AddType(app.library, L"Tree", 1);
        AddDef(*tree, L"Species", ATTR_KIND_TEXT);
        CFeatureType* well = AddType(app.library, L"Well", 3);
        AddDef(*well, L"Depth", ATTR_KIND_NUMBER);
        AddDef(*well, L"Owner", ATTR_KIND_TEXT);
        // Differs on purpose-relevant grounds from the alphabetical order Tree, Well: a dialog
        // that ignored the list and sorted at opening would fail the first check of the round
        // trip.
        app.order = {L"Well", L"Tree"};
        // Fills the caller's definition and returns true, as an accepted wizard does. The calls
        // are told apart by a counter, so the order of the Add presses decides which definition
        // comes out. The hook captures the fixture and must not be called after the fixture is
        // gone.
        FeatureCodesDialogs().addAttribute =
            [this](CFeatureType*, std::vector<CString>*, CWnd*, CAttributeDef* r)
        {
            switch (added++)
            {
            case 0:
                r->m_strName = L"Height";
                r->m_nKind = ATTR_KIND_NUMBER;
                // This and the other fractions here are exact in binary, and 40.125 fits the three
                // decimals set below, so the values can be compared for equality after a trip
                // through the file.
                r->m_dMin = -2.5;
                r->m_dMax = 40.125;
                r->m_dDefault = 3;
                r->m_dIncrement = 0.5;
                r->m_nDecimals = 3;
                r->m_nUnit = 1;
                break;
            case 1:
            {
                r->m_strName = L"Material";
                r->m_nKind = ATTR_KIND_MENU;
                auto* wood = new CMenuItemNode(L"Wood");
                wood->m_SubItems.m_Items = {new CMenuItemNode(L"Pine"), new CMenuItemNode(L"Oak")};
                // Index 1 is Oak. When Pine at index 0 is deleted later, this has to drop to 0 to
                // keep pointing at Oak.
                wood->m_SubItems.m_nDefault = 1;
                r->m_Items.m_Items = {wood, new CMenuItemNode(L"Steel"), new CMenuItemNode(L"Concrete")};
                // The hidden value refers to its menu item by name, not by index or pointer, so
                // moving items in the list does not disturb the link.
                r->m_Items.m_Codes = {new CMenuItemCode(L"Material", L"Steel", L"ST")};
                // Index 2 is Concrete. Deleting Steel at index 1 must turn it into 1; left at 2 it
                // would point past the end of the two remaining items.
                r->m_Items.m_nDefault = 2;
                break;
            }
            case 2:
                r->m_strName = L"Installed";
                r->m_nKind = ATTR_KIND_DATE;
                break;
            // From the fourth call on the hook answers like a cancelled wizard, so no further
            // attribute is added through it.
            default:
                return false;
            }
            return true;
        };
    }
    // Counts the calls of the hook. GoogleTest builds a new fixture for each test, so every test
    // starts again at the first definition.
    int added = 0;
};

// One long session in which each stage builds on the one before: create Pole, move it, delete menu
// items and a feature type, save, then read the file with a fresh reader. Inserting or dropping a
// step changes the orders, indexes and counts expected further down.
TEST_F(FeatureCodesRoundTrip, EditedLibrarySavedReadBackAndApplied)
{
    OpenDialog open(app);
    CEditFeatureCodesDlg& dlg = open.dlg;
    EXPECT_EQ(TopLevelTexts(dlg), (std::vector<CString>{L"Well", L"Tree"})) << "the order list decides";
    EXPECT_TRUE(dlg.GetDlgItem(IDC_FC_SAVE)->IsWindowEnabled()) << "unlocked: Save enabled at opening";

    // New...: a line feature type with a number, a menu, a date and a text attribute, whose text
    // attribute gets a data link, a hyperlink and serial input, and whose number attribute gets
    // embedded NMEA settings.
    CTestDriver::OnDialog(
        IDD_EDIT_FEATURE,
        [](CWnd* d)
        {
            // Nested dialogs work the same way throughout this handler: the script for the inner
            // dialog is registered first, then the button that opens it is pressed. In the other
            // order the inner dialog would open with no script to close it.
            auto* ef = static_cast<CEditFeatureDlg*>(d);
            CString caption;
            d->GetWindowText(caption);
            EXPECT_EQ(caption, CString(L"New Feature"));
            CTestDriver::SetText(d, IDC_EF_NAME, L"  Pole  ");
            // The box counts from 0 and the stored kind from 1: index 1 comes back from the file
            // as kind 2.
            ef->m_Kind.SetCurSel(1);
            // Uses up the three scripted definitions, which gives the list Height, Material,
            // Installed at indexes 0 to 2.
            for (int i = 0; i < 3; ++i)
                Press(d, IDC_EF_ADD);
            // The fourth through the Add Attribute wizard itself: a text attribute of 80 characters.
            FeatureCodesDialogs().addAttribute = nullptr;
            CTestDriver::OnDialog(IDD_ADD_ATTRIBUTE,
                                  [](CWnd* w)
                                  {
                                      auto* sheet = static_cast<CAddAttributeSheet*>(w);
                                      auto* general =
                                          dynamic_cast<CAttributeGeneralPage*>(sheet->GetCurrentPage());
                                      ASSERT_NE(general, nullptr);
                                      // Finds the text kind by its item data, so the test does not
                                      // depend on the position or wording of the entries.
                                      for (int i = 0; i < general->m_Kinds.GetCount(); ++i)
                                          if (general->m_Kinds.GetItemData(i) == ATTR_KIND_TEXT)
                                              general->m_Kinds.SetCurSel(i);
                                      // The trailing space is there to be trimmed; the name is
                                      // read back from the file as "Note".
                                      CTestDriver::SetText(general, IDC_ATTR_NAME, L"Note ");
                                      Press(sheet, IDC_WIZARD_NEXT);
                                      // Next has changed the page, so the current page is fetched
                                      // again; the pointer taken before still means the general
                                      // page.
                                      CWnd* page = sheet->GetCurrentPage();
                                      ASSERT_NE(page, nullptr);
                                      CTestDriver::SetText(page, IDC_ATTR_MAX_LENGTH, L"80");
                                      Press(sheet, IDC_WIZARD_FINISH);
                                  });
            Press(d, IDC_EF_ADD);
            // Guards the fixed indexes used below: 0 Height, 1 Material, 2 Installed, 3 Note.
            ASSERT_EQ(ef->m_List.GetCount(), 4);
            // Note: data link, hyperlink, serial input.
            SelectListEntry(d, 3);
            EXPECT_TRUE(ef->m_Link.IsWindowEnabled());
            EXPECT_TRUE(ef->m_Hyperlink.IsWindowEnabled());
            // The Key choice is what puts the mark in front of the list entry, and it is read back
            // from the file as link mode 1.
            CTestDriver::OnDialog(IDD_DATA_LINK,
                                  [](CWnd* l)
                                  {
                                      Tap(l, IDC_LINK_KEY);
                                      CTestDriver::SetText(l, IDC_LINK_FILE, L"\\fc\\poles.dbf");
                                      CTestDriver::SetText(l, IDC_LINK_FIELD, L"POLE_ID");
                                      Press(l, IDOK);
                                  });
            Press(d, IDC_EF_LINK);
            CString entry;
            ef->m_List.GetText(3, entry);
            EXPECT_EQ(entry, CString(L"* Note")) << "the Key Value mark leads the entry";
            // The file type is typed in lower case and read back as "JPG", so the round trip
            // covers the change of case too.
            CTestDriver::OnDialog(IDD_HYPERLINK,
                                  [](CWnd* h)
                                  {
                                      Tap(h, IDC_HLINK_ON);
                                      CTestDriver::SetText(h, IDC_HLINK_TYPE, L"jpg");
                                      CTestDriver::SetText(h, IDC_HLINK_FOLDER, L"\\Photos\\");
                                      Press(h, IDOK);
                                  });
            Press(d, IDC_EF_HYPERLINK);
            // Port 2 has its own start text: what is typed here must come back through the port 2
            // getter together with the port 2 flag.
            CTestDriver::OnDialog(IDD_SERIAL_PORT_INPUT,
                                  [](CWnd* s)
                                  {
                                      Tap(s, IDC_SERIN_ENABLED);
                                      CTestDriver::SetText(s, IDC_SERIN_START, L"$TAG");
                                      CTestDriver::SetText(s, IDC_SERIN_DELIMITERS, L";");
                                      CTestDriver::SetText(s, IDC_SERIN_FIELD, L"2");
                                      Tap(s, IDC_SERIN_PORT2);
                                      Press(s, IDOK);
                                  });
            Press(d, IDC_EF_SERIAL);
            // Selecting the same entry again sends the change notification once more, so the
            // button states are checked as worked out from the serial settings just accepted.
            SelectListEntry(d, 3);
            EXPECT_FALSE(ef->m_Nmea.IsWindowEnabled()) << "serial input on: no embedded NMEA";
            // Height: embedded NMEA.
            SelectListEntry(d, 0);
            EXPECT_TRUE(ef->m_Nmea.IsWindowEnabled());
            // The second mode is stored as handling 2, with 15 as its number of seconds; both are
            // checked on the definition read from the file.
            CTestDriver::OnDialog(IDD_EMBEDDED_NMEA,
                                  [](CWnd* n)
                                  {
                                      CTestDriver::SetText(n, IDC_NMEA_MNEMONIC, L"DPT");
                                      CTestDriver::SetText(n, IDC_NMEA_DELIMITER, L",");
                                      CTestDriver::SetText(n, IDC_NMEA_FIELD, L"3");
                                      Tap(n, IDC_NMEA_ENABLE);
                                      Tap(n, IDC_NMEA_MODE2);
                                      CTestDriver::SetText(n, IDC_NMEA_SECONDS, L"15");
                                      Press(n, IDOK);
                                  });
            Press(d, IDC_EF_NMEA);
            // Date: only edit and the kind combo apply.
            SelectListEntry(d, 2);
            EXPECT_FALSE(ef->m_Link.IsWindowEnabled());
            EXPECT_FALSE(ef->m_Hyperlink.IsWindowEnabled());
            EXPECT_FALSE(ef->m_Serial.IsWindowEnabled());
            EXPECT_TRUE(ef->m_Edit.IsWindowEnabled());
            // Moves the selection to Material, so that the snapshot shows a menu attribute and not
            // the date with its disabled buttons.
            SelectListEntry(d, 1);
            EXPECT_TRUE(CTestDriver::SaveSnapshot(d, SnapshotPath("edit_feature.png").c_str()));
            Press(d, IDOK);
        });
    // Opens the dialog and comes back after the handler above has ended it with OK, so the checks
    // below see the finished result. The list order Well, Tree of the opening gives way to the
    // sorted one.
    Press(&dlg, IDC_FC_NEW);
    EXPECT_EQ(TopLevelTexts(dlg), (std::vector<CString>{L"Pole", L"Tree", L"Well"})) << "sorted after New";
    EXPECT_TRUE(dlg.IsModified());

    // Reordering: Pole is first; up wraps it to the last place, down wraps it back.
    HTREEITEM pole = FindTop(dlg.m_Tree, L"Pole");
    ASSERT_NE(pole, nullptr);
    // An attribute is selected, not Pole itself: Up and Down move the whole feature type that
    // holds the selected item.
    dlg.m_Tree.SelectItem(FindItem(dlg.m_Tree, pole, L"Height"));
    Press(&dlg, IDC_FC_UP);
    // The wrap exchanges the first and the last place and does not shift the others: Pole, Tree,
    // Well becomes Well, Tree, Pole. A rotation would have given Tree, Well, Pole.
    EXPECT_EQ(TopLevelTexts(dlg), (std::vector<CString>{L"Well", L"Tree", L"Pole"}));
    Press(&dlg, IDC_FC_DOWN);
    EXPECT_EQ(TopLevelTexts(dlg), (std::vector<CString>{L"Pole", L"Tree", L"Well"}));
    Press(&dlg, IDC_FC_DOWN);
    // Away from the ends a move swaps neighbours: Pole at place 0 changes with Tree at place 1,
    // and Well stays.
    EXPECT_EQ(TopLevelTexts(dlg), (std::vector<CString>{L"Tree", L"Pole", L"Well"}));
    // The move put a new item into the tree, so the handle taken before it is no longer good; the
    // Material handle used from here on is taken below the new one.
    pole = FindTop(dlg.m_Tree, L"Pole");
    EXPECT_EQ(dlg.m_Tree.GetSelectedItem(), pole) << "the moved copy is selected";
    HTREEITEM material = FindItem(dlg.m_Tree, pole, L"Material");
    ASSERT_NE(material, nullptr) << "attributes moved with their feature type";

    // Menu items: the default (Concrete, third) stays the default when an item before it goes;
    // deleting the default makes the first item the default.
    dlg.m_Tree.SelectItem(FindItem(dlg.m_Tree, material, L"Steel"));
    Press(&dlg, IDC_FC_DELETE);
    CFeatureType* poleType = nullptr;
    ASSERT_TRUE(dlg.m_Library.Lookup(L"POLE", poleType));
    // Points into the dialog's working library, not the application's, so the deletions below can
    // be followed in the data as well as in the tree.
    CAttributeDef* mat = poleType->FindAttribute(L"Material");
    ASSERT_EQ(mat->m_Items.m_Items.size(), 2u);
    EXPECT_EQ(mat->m_Items.m_nDefault, 1);
    HTREEITEM concrete = FindItem(dlg.m_Tree, material, L"Concrete");
    // The default is also marked by the item's picture, which must agree with the index in the
    // data.
    EXPECT_EQ(dlg.ImageOf(concrete), CEditFeatureCodesDlg::ImageDefaultItem);
    // Deleting the only item of a top-level menu list and the only attribute are refused; the
    // only item of a submenu asks first.
    HTREEITEM wood = FindItem(dlg.m_Tree, material, L"Wood");
    dlg.m_Tree.SelectItem(FindItem(dlg.m_Tree, wood, L"Pine"));
    Press(&dlg, IDC_FC_DELETE);
    EXPECT_EQ(mat->m_Items.m_Items[0]->m_SubItems.m_nDefault, 0) << "Oak, the default, moved up to 0";
    dlg.m_Tree.SelectItem(FindItem(dlg.m_Tree, wood, L"Oak"));
    // The reply has to be registered before the press, because the question is asked and answered
    // while the press is being handled.
    Answer(L"Remove Submenu?", IDNO);
    Press(&dlg, IDC_FC_DELETE);
    EXPECT_EQ(mat->m_Items.m_Items[0]->m_SubItems.m_Items.size(), 1u) << "No keeps it";
    HTREEITEM tree = FindTop(dlg.m_Tree, L"Tree");
    dlg.m_Tree.SelectItem(FindItem(dlg.m_Tree, tree, L"Species"));
    // Species is the single attribute of Tree, so the press ends in this message. The application
    // gets both remaining feature types at Save, Tree included.
    Answer(L"Can not delete the only attribute of a feature.", IDOK);
    Press(&dlg, IDC_FC_DELETE);

    // A feature type added and deleted again leaves nothing behind.
    dlg.m_Tree.SelectItem(FindTop(dlg.m_Tree, L"Well"));
    Press(&dlg, IDC_FC_DELETE);
    EXPECT_EQ(TopLevelTexts(dlg), (std::vector<CString>{L"Tree", L"Pole"}));
    // The tree and the working library must shrink together; a type missing from the tree alone
    // would still be written by Save.
    EXPECT_EQ(dlg.m_Library.GetCount(), 2);

    // The tree and the number panel of the selected attribute.
    dlg.m_Tree.Expand(FindTop(dlg.m_Tree, L"Pole"), TVE_EXPAND);
    dlg.m_Tree.Expand(material, TVE_EXPAND);
    // The number panel formats with the attribute's own settings: unit index 1 of m, ft gives
    // "ft", and -2.5 with three decimals gives "-2.500".
    dlg.m_Tree.SelectItem(FindItem(dlg.m_Tree, FindTop(dlg.m_Tree, L"Pole"), L"Height"));
    EXPECT_EQ(CTestDriver::GetText(&dlg.m_NumberPanel, IDC_PANEL_UNITS), CString(L"ft"));
    EXPECT_EQ(CTestDriver::GetText(&dlg.m_NumberPanel, IDC_PANEL_MIN), CString(L"-2.500"));
    EXPECT_EQ(CTestDriver::GetText(&dlg.m_NumberPanel, IDC_PANEL_TYPE), CString(L"Number Attribute"));
    EXPECT_TRUE(dlg.m_NumberPanel.IsWindowVisible());
    EXPECT_FALSE(dlg.m_FeaturePanel.IsWindowVisible());
    EXPECT_TRUE(CTestDriver::SaveSnapshot(&dlg, SnapshotPath("feature_codes_tree.png").c_str()));

    // Save: the file first, then the application's library.
    Press(&dlg, IDC_FC_SAVE);
    EXPECT_FALSE(dlg.IsModified());
    EXPECT_TRUE(dlg.WasApplied());
    // Save hands over the order of the tree, so the moves made above end up in the application's
    // order list and, as checked below, in the file.
    EXPECT_EQ(app.order, (std::vector<CString>{L"Tree", L"Pole"}));
    // A fresh object that knows nothing of the dialog, so what it holds can come from the file
    // alone.
    CFeatureFile file;
    ASSERT_TRUE(file.Read(L"\\fc\\lib.fea", false));
    EXPECT_TRUE(file.GetProblems().IsEmpty()) << DevicePath::WideToUtf8(file.GetProblems().Str());
    std::vector<CString> order;
    file.GetFeatureOrder(order);
    EXPECT_EQ(order, (std::vector<CString>{L"Tree", L"Pole"}));
    // The order of the units is part of the data, because attributes refer to them by index;
    // swapped units would turn Height from feet into metres.
    EXPECT_EQ(file.m_lstUnits, (std::vector<CString>{L"m", L"ft"}));
    // Two comparisons against the working library: one proves the file, the other the copy given
    // to the application.
    fctest::ExpectSameLibrary(dlg.m_Library, file.m_mapFeatures);
    fctest::ExpectSameLibrary(dlg.m_Library, app.library);
    // The values the dialogs set, as typed.
    CFeatureType* readPole = nullptr;
    // Feature type names are found whatever their case: "pole" here, "POLE" in the working library
    // above. The name itself keeps the case it was typed in.
    ASSERT_TRUE(file.m_mapFeatures.Lookup(L"pole", readPole));
    EXPECT_EQ(readPole->m_strName, CString(L"Pole")) << "stored trimmed";
    EXPECT_EQ(readPole->m_nKind, 2);
    const CAttributeDef* note = readPole->FindAttribute(L"Note");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->m_strName, CString(L"Note")) << "the wizard stores the name trimmed";
    EXPECT_EQ(note->m_nMaxLength, 80);
    EXPECT_EQ(note->m_DataLink.GetMode(), 1);
    EXPECT_EQ(note->m_DataLink.GetFieldName(), CString(L"POLE_ID"));
    EXPECT_EQ(note->m_Hyperlink.GetLinkState(), 2);
    EXPECT_EQ(note->m_Hyperlink.GetFileType(), CString(L"JPG"));
    EXPECT_TRUE(note->m_SerialInput.m_bUsePort2);
    EXPECT_EQ(note->m_SerialInput.GetStartsWith2(), CString(L"$TAG"));
    const CAttributeDef* height = readPole->FindAttribute(L"Height");
    EXPECT_EQ(height->m_strNmeaMnemonic, CString(L"DPT"));
    EXPECT_EQ(height->m_nNmeaHandling, 2);
    EXPECT_EQ(height->m_nNmeaSeconds, 15);
    EXPECT_EQ(height->m_dMax, 40.125);
    const CAttributeDef* readMat = readPole->FindAttribute(L"Material");
    // The hidden value ST was made for Steel, and the item Steel was deleted above: deleting a
    // menu item leaves its hidden value in the definition, and it is written to the file.
    ASSERT_EQ(readMat->m_Items.m_Codes.size(), 1u);
    EXPECT_EQ(readMat->m_Items.m_Codes[0]->m_strCode, CString(L"ST"));
}

// Checks the order of work inside Save: as the file is written first, a failure there must leave
// the application's library and order list untouched and the dialog still marked as modified.
TEST_F(FeatureCodesRoundTrip, WriteFailureLeavesTheApplicationLibrary)
{
    OpenDialog open(app);
    CEditFeatureCodesDlg& dlg = open.dlg;
    dlg.m_Tree.SelectItem(FindTop(dlg.m_Tree, L"Well"));
    Press(&dlg, IDC_FC_DELETE);
    ASSERT_TRUE(dlg.IsModified());

    // A read-only data folder. Running as root ignores the mode bits, so a folder then stands
    // where the file would be written, which fails the same way.
    const std::filesystem::path folder = attrtest::HostPath(L"\\fc");
    std::filesystem::permissions(folder,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    {
        // Creating a file tells whether the mode bits are obeyed. If the stream opens, the process
        // can write regardless, and the test changes to the second way of making Save fail.
        std::ofstream probe(folder / "probe.tmp");
        if (probe.good())
        {
            probe.close();
            std::filesystem::remove(folder / "probe.tmp");
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
            // A directory under the file's own name cannot be opened for writing, whatever the
            // rights of the process. This needs the name to be free, as it is while no library has
            // been saved.
            std::filesystem::create_directories(folder / "lib.fea");
        }
    }
    Press(&dlg, IDC_FC_SAVE);
    // Restored before the first ASSERT, which would leave the test on failure and the folder
    // without write permission for whatever has to clean it up.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    ASSERT_EQ(projectMessages.size(), 1u);
    // Find gives the position of the text or -1, so 0 or more means that the message contains it.
    EXPECT_GE(projectMessages[0].Find(L"Unable to create the feature file"), 0);
    EXPECT_TRUE(dlg.IsModified()) << "still to be saved";
    EXPECT_FALSE(dlg.WasApplied());
    // The deletion of Well happened in the dialog's working copy; the application still has both
    // Well and Tree.
    EXPECT_EQ(app.library.GetCount(), 2) << "the running library keeps Well";
    CFeatureType* well = nullptr;
    EXPECT_TRUE(app.library.Lookup(L"WELL", well));
    EXPECT_EQ(app.order, (std::vector<CString>{L"Well", L"Tree"}));

    // Writable again: the same Save applies.
    std::filesystem::remove_all(folder / "lib.fea");
    Press(&dlg, IDC_FC_SAVE);
    EXPECT_TRUE(dlg.WasApplied());
    // Tree alone is left: the deletion kept in the dialog since the failed attempt is applied
    // without being made again.
    EXPECT_EQ(app.library.GetCount(), 1);
}

TEST_F(FeatureCodesRoundTrip, LockedDialogBrowsesOnly)
{
    // Set before the dialog is created, because the buttons are checked straight after opening.
    app.locked = true;
    bool opened = false;
    // Records whether editing was started at all; returning false stands for a cancelled edit, so
    // the library stays as it is.
    FeatureCodesDialogs().editAttribute = [&](CAttributeDef*, CFeatureType*, std::vector<CString>*, CWnd*)
    {
        opened = true;
        return false;
    };
    OpenDialog open(app);
    CEditFeatureCodesDlg& dlg = open.dlg;
    for (int id : {IDC_FC_NEW, IDC_FC_EDIT, IDC_FC_DELETE, IDC_FC_SAVE, IDC_FC_SAVE_AS, IDC_FC_FORM,
                   IDC_FC_UP, IDC_FC_DOWN})
        EXPECT_FALSE(dlg.GetDlgItem(id)->IsWindowEnabled()) << id;
    HTREEITEM well = FindTop(dlg.m_Tree, L"Well");
    dlg.m_Tree.Expand(well, TVE_EXPAND);
    HTREEITEM depth = FindItem(dlg.m_Tree, well, L"Depth");
    dlg.m_Tree.SelectItem(depth);
    EXPECT_TRUE(dlg.m_NumberPanel.IsWindowVisible()) << "properties still shown";
    RECT r;
    // TRUE asks for the rectangle of the text alone, so the middle of it lies on the label. The
    // parent was expanded before, since an item inside a collapsed parent has no rectangle on
    // screen.
    dlg.m_Tree.GetItemRect(depth, &r, TRUE);
    CTestDriver::DoubleTap(&dlg.m_Tree, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    CTestDriver::DispatchPending();
    EXPECT_FALSE(opened) << "a double tap edits nothing while locked";
    // The lock is lifted while the dialog stays open, and the same tap now edits: the double tap
    // asks for the lock when it happens and does not rely on the state at opening.
    app.locked = false;
    CTestDriver::DoubleTap(&dlg.m_Tree, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    CTestDriver::DispatchPending();
    EXPECT_TRUE(opened);
}

TEST_F(FeatureCodesRoundTrip, SaveAsOutsideTheDataFolderWritesIntoIt)
{
    OpenDialog open(app);
    CEditFeatureCodesDlg& dlg = open.dlg;
    // The other folder has to exist, so that the missing copy in it shows the redirection and not
    // just a failed write.
    std::filesystem::create_directories(attrtest::HostPath(L"\\other"));
    // Stands in for the file chooser: it receives the proposed name, replaces it with the chosen
    // path and returns true for accepted.
    dlg.m_chooseSavePath = [](CString& path)
    {
        EXPECT_EQ(path, CString(L"lib")) << "the title is proposed";
        path = L"\\other\\copy.fea";
        return true;
    };
    // Yes keeps the chosen file name but swaps the folder for the data folder: \other\copy.fea is
    // written as \fc\copy.fea.
    Answer(L"is not in the proper directory", IDYES);
    Press(&dlg, IDC_FC_SAVE_AS);
    EXPECT_TRUE(std::filesystem::exists(attrtest::HostPath(L"\\fc\\copy.fea")));
    EXPECT_FALSE(std::filesystem::exists(attrtest::HostPath(L"\\other\\copy.fea")));
    // The application keeps the bare file name, without the folder.
    EXPECT_EQ(app.file, CString(L"copy.fea"));
    // Save As gives the application a new file name, and the project header is updated once for
    // it.
    EXPECT_EQ(app.headers, 1);
    EXPECT_TRUE(dlg.WasApplied()) << "the library written is the application's";
    // The new file is the active one now: later edits and Save go to it and to the application's
    // library, which stays the library of its file.
    dlg.m_Tree.SelectItem(FindTop(dlg.m_Tree, L"Well"));
    Press(&dlg, IDC_FC_DELETE);
    Press(&dlg, IDC_FC_SAVE);
    EXPECT_EQ(app.library.GetCount(), 1);
    CFeatureFile file;
    // The later Save must have gone to the copy: with Well deleted after Save As, one feature type
    // is left in it.
    ASSERT_TRUE(file.Read(L"\\fc\\copy.fea", false));
    EXPECT_EQ(file.m_mapFeatures.GetCount(), 1);
}

// Runs the Edit Feature dialog once for each case on the feature type Tree. The expected result is
// the dialog's return value, and an accepted but unchanged name counts as Cancel, so the caller
// has nothing to update.
TEST_F(FeatureCodesRoundTrip, EditFeatureNameRules)
{
    CFeatureType* tree = nullptr;
    ASSERT_TRUE(app.library.Lookup(L"TREE", tree));
    struct Case
    {
        const wchar_t* name;
        const wchar_t* message; // null: accepted
        int result;
    } cases[] = {
        {L"Tree", nullptr, IDCANCEL}, // no change ends with Cancel
        {L"tree", nullptr, IDCANCEL}, // a change of case alone is none
        {L"   ", L"You must enter a feature name.", IDCANCEL},
        {L" Well ", L"This name is already used.", IDCANCEL},
        {L"WELL", L"This name is already used.", IDCANCEL},
        {L" Oak ", nullptr, IDOK},
    };
    // A rejected name passes through two endings: OK shows the message and leaves the dialog open,
    // then Cancel closes it. That is why those cases expect IDCANCEL although OK was pressed
    // first.
    for (const Case& c : cases)
    {
        CString stored;
        messages.clear();
        CTestDriver::OnDialog(IDD_EDIT_FEATURE,
                              [&](CWnd* d)
                              {
                                  CTestDriver::SetText(d, IDC_EF_NAME, c.name);
                                  if (c.message)
                                  {
                                      Answer(c.message, IDOK);
                                      Press(d, IDOK);
                                      // The rejected OK must not have closed the dialog; the name
                                      // can still be corrected.
                                      EXPECT_TRUE(d->GetSafeHwnd() && ::IsWindow(d->GetSafeHwnd()));
                                      EXPECT_EQ(messages.size(), 1u);
                                      // Cleared so that the question asked on Cancel is not
                                      // counted with the message about the name.
                                      messages.clear();
                                      // The name field differs from the stored name by now, so
                                      // Cancel asks first; No drops the change.
                                      Answer(L"Keep the changes to this feature?", IDNO);
                                      Press(d, IDCANCEL);
                                      return;
                                  }
                                  Press(d, IDOK);
                                  // Read inside the handler from the dialog's own feature type, to
                                  // see the name as OK stored it: " Oak " has become "Oak".
                                  stored = static_cast<CEditFeatureDlg*>(d)->m_Feature.m_strName;
                              });
        CEditFeatureDlg dlg(tree, nullptr, &app.units, &app.library);
        EXPECT_EQ(dlg.DoModal(), c.result) << DevicePath::WideToUtf8(c.name);
        if (c.result == IDOK)
        {
            EXPECT_EQ(stored, CString(L"Oak"));
        }
    }
}

TEST_F(FeatureCodesRoundTrip, RenameFreesTheNameHiddenValuesKeepItemNamesAndClosingAsks)
{
    CFeatureType* tree = nullptr;
    ASSERT_TRUE(app.library.Lookup(L"TREE", tree));
    // Added before the dialog is opened, because the dialog edits a working copy and would not see
    // later changes to the application's library. Ash is tied to a hidden value and Oak is not,
    // which gives one item for each rule.
    CAttributeDef* kind = AddDef(*tree, L"Kind", ATTR_KIND_MENU);
    kind->m_Items.m_Items = {new CMenuItemNode(L"Oak"), new CMenuItemNode(L"Ash")};
    kind->m_Items.m_Codes = {new CMenuItemCode(L"Kind", L"Ash", L"A")};
    int renames = 0;
    // Replaces the name prompt and counts its calls, so the test can tell a refused rename from
    // one that was offered and changed nothing.
    FeatureCodesDialogs().menuItemName = [&](CMenuItemTree*, CString& text, CWnd*)
    {
        ++renames;
        text = L"  Elm ";
        return true;
    };
    OpenDialog open(app);
    CEditFeatureCodesDlg& dlg = open.dlg;

    // Nothing selected: Form... asks for a feature type.
    dlg.m_Tree.SelectItem(nullptr);
    Answer(L"Please select a feature type to edit.", IDOK);
    Press(&dlg, IDC_FC_FORM);

    // Menu items: one named by a hidden value keeps its name; another is renamed, trimmed.
    HTREEITEM kindItem = FindItem(dlg.m_Tree, FindTop(dlg.m_Tree, L"Tree"), L"Kind");
    dlg.m_Tree.SelectItem(FindItem(dlg.m_Tree, kindItem, L"Ash"));
    Answer(L"Item is linked to hidden value. Name cannot be changed.", IDOK);
    Press(&dlg, IDC_FC_EDIT);
    // The refusal comes before the prompt: the name is not even asked for.
    EXPECT_EQ(renames, 0);
    dlg.m_Tree.SelectItem(FindItem(dlg.m_Tree, kindItem, L"Oak"));
    Press(&dlg, IDC_FC_EDIT);
    EXPECT_EQ(renames, 1);
    // Kept to prove further down that a rename moves this same object to another key and does not
    // replace it.
    CFeatureType* workingTree = nullptr;
    ASSERT_TRUE(dlg.m_Library.Lookup(L"TREE", workingTree));
    EXPECT_EQ(workingTree->FindAttribute(L"Kind")->m_Items.m_Items[0]->m_strName, CString(L"Elm"));
    EXPECT_NE(FindItem(dlg.m_Tree, kindItem, L"Elm"), nullptr);

    // Renaming Tree to Oak re-keys the working library and frees the name Tree at once.
    dlg.m_Tree.SelectItem(FindTop(dlg.m_Tree, L"Tree"));
    CTestDriver::OnDialog(IDD_EDIT_FEATURE,
                          [](CWnd* d)
                          {
                              CTestDriver::SetText(d, IDC_EF_NAME, L"Oak");
                              Press(d, IDOK);
                          });
    Press(&dlg, IDC_FC_EDIT);
    CFeatureType* found = nullptr;
    EXPECT_FALSE(dlg.m_Library.Lookup(L"TREE", found));
    ASSERT_TRUE(dlg.m_Library.Lookup(L"OAK", found));
    EXPECT_EQ(found, workingTree) << "the same object under its new key";
    // A rename keeps the place in the tree, unlike New, which sorts: Oak stays second, where Tree
    // was.
    EXPECT_EQ(TopLevelTexts(dlg), (std::vector<CString>{L"Well", L"Oak"})) << "in the place it had";
    CTestDriver::OnDialog(IDD_EDIT_FEATURE,
                          [](CWnd* d)
                          {
                              // The name is accepted only if the rename has already removed the
                              // old key from the working library; otherwise the dialog would
                              // report it as used.
                              CTestDriver::SetText(d, IDC_EF_NAME, L"Tree");
                              FeatureCodesDialogs().addAttribute =
                                  [](CFeatureType*, std::vector<CString>*, CWnd*, CAttributeDef* r)
                              {
                                  // Girth marks the new Tree. The original had no such attribute,
                                  // so finding it in the file proves which of the two was written.
                                  r->m_strName = L"Girth";
                                  r->m_nKind = ATTR_KIND_NUMBER;
                                  return true;
                              };
                              Press(d, IDC_EF_ADD);
                              Press(d, IDOK); // Tree is free again
                          });
    Press(&dlg, IDC_FC_NEW);
    dlg.m_Tree.SelectItem(FindTop(dlg.m_Tree, L"Oak"));
    Press(&dlg, IDC_FC_DELETE);
    EXPECT_EQ(TopLevelTexts(dlg), (std::vector<CString>{L"Tree", L"Well"}));

    // Closing with changes asks: Cancel stays, Yes saves and closes.
    Answer(L"Save the changes you made to the Feature Codes?", IDCANCEL);
    Press(&dlg, IDCANCEL);
    EXPECT_TRUE(::IsWindow(dlg.GetSafeHwnd()));
    EXPECT_TRUE(dlg.IsModified());
    Answer(L"Save the changes you made to the Feature Codes?", IDYES);
    dlg.OnCancel();
    EXPECT_FALSE(dlg.IsModified());
    CFeatureFile file;
    ASSERT_TRUE(file.Read(L"\\fc\\lib.fea", false));
    // Oak was renamed, then deleted, so neither its old nor its new key may bring it back: the
    // file holds the new Tree, and Well makes the second type.
    EXPECT_FALSE(file.m_mapFeatures.Lookup(L"OAK", found)) << "no feature type named Oak is written";
    ASSERT_TRUE(file.m_mapFeatures.Lookup(L"TREE", found));
    EXPECT_NE(found->FindAttribute(L"Girth"), nullptr);
    EXPECT_EQ(app.library.GetCount(), 2);
}

// The entry the shell's Feature Codes command calls, on the project application object: the lock
// that the script function sets, the library replaced on Save, and Save As writing "F.File".
TEST_F(FeatureCodesFixture, EntryOnTheApplicationObject)
{
    // This is the one object shared by the whole process, not the fixture's double, so the test
    // empties it first and puts it back at the end.
    CProjectApp& project = GetProjectApp();
    project.m_Features.DeleteAll();
    project.m_strDataFolder = L"\\fc";
    project.m_strFeatureFile = L"app.fea";
    project.m_Units = {L"m"};
    AddDef(*AddType(project.m_Features, L"Hydrant", 1), L"Colour", ATTR_KIND_TEXT);
    AddDef(*AddType(project.m_Features, L"Valve", 1), L"Size", ATTR_KIND_NUMBER);
    project.m_FeatureOrder = {L"Hydrant", L"Valve"};
    int headers = 0;
    // Captures a local variable by reference, so the hook has to be taken out again before the
    // test returns.
    ProjectFeatureCodesApp().updateProjectHeader = [&] { ++headers; };

    SetFeatureCodesLocked(true);
    // The entry function runs the dialog modally, so the script is registered before the call and
    // must close the dialog itself.
    CTestDriver::OnDialog(IDD_EDIT_FEATURE_CODES,
                          [](CWnd* d)
                          {
                              EXPECT_FALSE(d->GetDlgItem(IDC_FC_DELETE)->IsWindowEnabled());
                              Press(d, IDCANCEL);
                          });
    // Starts as true so that the change to false can be seen: the call writes this output even
    // when nothing was applied.
    bool themes = true;
    EXPECT_FALSE(ShowEditFeatureCodes(nullptr, ProjectFeatureCodesApp(), themes));
    EXPECT_FALSE(themes);
    // The lock belongs to the process and not to the dialog; left on, it would disable the buttons
    // in the second opening and in later tests.
    SetFeatureCodesLocked(false);

    CTestDriver::OnDialog(IDD_EDIT_FEATURE_CODES,
                          [](CWnd* d)
                          {
                              auto* dlg = static_cast<CEditFeatureCodesDlg*>(d);
                              // The active path is put together from the data folder and the bare
                              // file name of the project.
                              EXPECT_EQ(dlg->m_strActivePath, CString(L"\\fc\\app.fea"));
                              dlg->m_Tree.SelectItem(FindTop(dlg->m_Tree, L"Valve"));
                              Press(d, IDC_FC_DELETE);
                              Press(d, IDC_FC_SAVE);
                              dlg->m_chooseSavePath = [](CString& path)
                              {
                                  path = L"\\fc\\renamed.fea";
                                  return true;
                              };
                              Press(d, IDC_FC_SAVE_AS);
                              // No question is scripted here, because both saves are done and
                              // nothing is modified any more. The result is still true: it tells
                              // that a library was applied, not how the dialog was closed.
                              Press(d, IDCANCEL);
                          });
    EXPECT_TRUE(ShowEditFeatureCodes(nullptr, ProjectFeatureCodesApp(), themes));
    EXPECT_EQ(project.m_Features.GetCount(), 1);
    EXPECT_EQ(project.m_FeatureOrder, (std::vector<CString>{L"Hydrant"}));
    EXPECT_EQ(project.m_strFeatureFile, CString(L"renamed.fea"));
    // The new name is also stored in the profile, not just in the project object.
    EXPECT_EQ(AfxGetApp()->GetProfileString(L"Persist", L"F.File", L""), CString(L"renamed.fea"));
    // Save and Save As together update the header once.
    EXPECT_EQ(headers, 1);
    EXPECT_TRUE(std::filesystem::exists(attrtest::HostPath(L"\\fc\\app.fea")));
    EXPECT_TRUE(std::filesystem::exists(attrtest::HostPath(L"\\fc\\renamed.fea")));
    // Clean-up of the shared object. The checks above are EXPECTs, which carry on after a failure,
    // so these lines are reached even then. Left in place, the hook would refer to a counter that
    // no longer exists.
    ProjectFeatureCodesApp().updateProjectHeader = nullptr;
    project.m_Features.DeleteAll();
    project.m_FeatureOrder.clear();
    project.m_Units.clear();
    project.m_strFeatureFile.Empty();
    // A null value deletes the profile entry, so no later reader finds the name of this test's
    // file.
    AfxGetApp()->WriteProfileString(L"Persist", L"F.File", nullptr);
}

TEST_F(FeatureCodesRoundTrip, FormEditorOkRemakesTheFeatureItems)
{
    OpenDialog open(app);
    CEditFeatureCodesDlg& dlg = open.dlg;
    HTREEITEM well = FindTop(dlg.m_Tree, L"Well");
    dlg.m_Tree.Expand(well, TVE_EXPAND);
    dlg.m_Tree.SelectItem(well);
    CTestDriver::OnDialog(IDD_FORM_EDITOR,
                          [](CWnd* d)
                          {
                              // Reset gives the attributes a place on the form, and OK takes the
                              // layout over into the working library, where Owner is then marked
                              // as placed.
                              Press(d, IDC_FE_RESET);
                              Press(d, IDOK);
                          });
    Press(&dlg, IDC_FC_FORM);
    EXPECT_TRUE(dlg.IsModified());
    CFeatureType* type = nullptr;
    ASSERT_TRUE(dlg.m_Library.Lookup(L"WELL", type));
    EXPECT_TRUE(type->FindAttribute(L"Owner")->m_Layout1.m_bPlaced);
    EXPECT_EQ(TopLevelTexts(dlg), (std::vector<CString>{L"Well", L"Tree"}));
    // The attribute items hold the feature type's present definitions.
    well = FindTop(dlg.m_Tree, L"Well");
    HTREEITEM owner = FindItem(dlg.m_Tree, well, L"Owner");
    ASSERT_NE(owner, nullptr);
    // The tree keeps a bare pointer to the definition in its item data. If OK replaced the
    // definitions without remaking the items, this pointer would refer to an object no longer in
    // the library.
    EXPECT_EQ(reinterpret_cast<CAttributeDef*>(dlg.m_Tree.GetItemData(owner)), type->FindAttribute(L"Owner"));
    // Selecting the item makes the text panel read through that pointer, so the check covers its
    // use as well as its value.
    dlg.m_Tree.SelectItem(owner);
    EXPECT_EQ(CTestDriver::GetText(&dlg.m_TextPanel, IDC_PANEL_NAME), CString(L"Owner"));
}
