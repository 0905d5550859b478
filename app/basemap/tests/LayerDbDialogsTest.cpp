// The layer database dialogs through the test driver: the Database page before and after Load,
// Add to List with its prompts (Cancel ends the run, a layer already listed carries the note), the
// browser on one record with Find and Add Layer, and their snapshots.
#include "BasemapObjectUtil.h"

#include "basemap/CLayerDbDialogs.h"
#include "basemap/CLayerInfoFile.h"

#include "foundation/MessageDialogs.h"
#include "res/BasemapRes.h"
#include "res/FoundationRes.h"

#include "ui/ListCtrl.h"
#include "ui/TestDriver.h"

using namespace bmtest;

namespace
{
// Answers message boxes in turn and records their texts.
struct Answers
{
    std::vector<std::string> texts;
    std::vector<int> answers;
    // The handler registered here keeps a pointer to this object, so the object has to stay in
    // scope, at the same address, until CTestDriver::Reset is called.
    explicit Answers(std::vector<int> a) : answers(std::move(a))
    {
        CTestDriver::OnDialog(
            IDD_MESSAGEBOX,
            [this](CWnd* box)
            {
                texts.push_back(Narrow(static_cast<CMessageBoxDlg*>(box)->m_strText));
                // The text is stored first, so the current box has index texts.size() - 1: with
                // answers {IDYES, IDCANCEL, IDOK} the second box finds size 2 and gets answers[1],
                // IDCANCEL. Boxes past the end of the list get IDOK, so an unexpected extra box
                // shows up in texts instead of reading out of range.
                const int answer = texts.size() <= answers.size() ? answers[texts.size() - 1] : IDOK;
                static_cast<CDialog*>(box)->EndDialog(answer);
            },
            0);
    }
};

// Gives each test a single information file, for roads.shp, and a search folder that holds that
// file. The scopes are declared before the basemap, so they are built before it and destroyed
// after it.
struct DlgFixture : ::testing::Test
{
    ServicesScope services;
    HostScope hostScope;
    CBasemap basemap;
    std::wstring folder;

    void SetUp() override
    {
        EnsureBasemapResources();
        TestMainWindow();
        // Information files left by other tests would be loaded as well and upset the counts of
        // exactly one record.
        fs::remove_all(Root() / "Storage" / "Bli");
        // Saving default options replaces a filter stored by an earlier test, which could hide the
        // record.
        CLayerFindOptions o;
        o.Save();
        folder = Folder("dbdialogs");
        WriteBytes(Host(folder) / "roads.shp", std::vector<unsigned char>(10, 0));
        CLayerInfoFile info((folder + L"roads.shp").c_str(), true);
        EXPECT_TRUE(info.WriteLinearUnits(7));
        EXPECT_TRUE(info.WriteString(BLI_FILE_NAME, (folder + L"roads.shp").c_str()));
        // An open information file is held exclusively, so it is closed before the database reads
        // it.
        info.Close();
        CFolderList folders;
        folders.Load(L"Lyr");
        CStringArray list;
        list.Add(folder.c_str());
        folders.SetFolders(list, folder.c_str(), false);
        folders.Save();
        CTestDriver::Reset();
    }
    void TearDown() override
    {
        // The handlers capture locals of the test body by reference. Resetting here also covers a
        // test that a failed ASSERT ended before its own Reset.
        CTestDriver::Reset();
        CTestDriver::Arm();
    }
};
} // namespace

TEST_F(DlgFixture, PageCountsLoadAndAddToList)
{
    // 40 matches no entry, so the combo falls back to Meters. SaveSettings at the end of the test
    // then stores 7 in place of the 40.
    basemap.m_DefaultUnits = 40;
    CLayerDbPage page(&TestMainWindow());
    page.m_Basemap = &basemap;
    ASSERT_TRUE(page.Create(IDD_BLI_PAGE, &TestMainWindow()));
    page.ShowWindow(SW_SHOW);
    EXPECT_EQ(Narrow(CTestDriver::GetText(&page, IDC_BLI_TOTAL)), "Records not loaded.");
    for (int id : {IDC_BLI_BROWSE, IDC_BLI_DELETE, IDC_BLI_ADD_TO_LIST, IDC_BLI_SET_UNITS, IDC_BLI_SET_COORDSYS})
        EXPECT_FALSE(page.GetDlgItem(id)->IsWindowEnabled()) << id;
    CString unit;
    page.m_UnitsCombo.GetLBText(page.m_UnitsCombo.GetCurSel(), unit);
    EXPECT_EQ(Narrow(unit), "Meters") << "a units setting outside the table";
    // Load reads the one information file from SetUp. The default options let it through, so both
    // counts are 1.
    CTestDriver::PressButton(&page, IDC_BLI_LOAD);
    EXPECT_EQ(Narrow(CTestDriver::GetText(&page, IDC_BLI_TOTAL)), "1 records");
    EXPECT_EQ(Narrow(CTestDriver::GetText(&page, IDC_BLI_FILTERED)), "1 filtered");
    EXPECT_TRUE(page.GetDlgItem(IDC_BLI_ADD_TO_LIST)->IsWindowEnabled());
    CTestDriver::SaveSnapshot(&page, SnapshotPath("basemap_layer_db_page.png").string().c_str());

    {
        // Continue, then Cancel at the first file: nothing added.
        Answers answers({IDYES, IDCANCEL, IDOK});
        CTestDriver::Arm();
        CTestDriver::PressButton(&page, IDC_BLI_ADD_TO_LIST);
        // Three boxes: the question that starts the run, the prompt naming the file, and the
        // summary. The summary appears even after Cancel. This has to be an ASSERT because the
        // texts are indexed below.
        ASSERT_EQ(answers.texts.size(), 3u);
        EXPECT_NE(answers.texts[1].find("roads.shp?"), std::string::npos);
        EXPECT_EQ(answers.texts[2], "\n0 layer(s) added to the current basemap configuration list.\n");
        EXPECT_TRUE(basemap.m_Layers.empty());
        CTestDriver::Reset();
    }
    {
        Answers answers({IDYES, IDYES, IDOK});
        CTestDriver::Arm();
        CTestDriver::PressButton(&page, IDC_BLI_ADD_TO_LIST);
        ASSERT_EQ(basemap.m_Layers.size(), 1u);
        EXPECT_TRUE(basemap.m_Layers[0]->m_Shown);
        EXPECT_EQ(answers.texts.back(), "\n1 layer(s) added to the current basemap configuration list.\n");
        CTestDriver::Reset();
    }
    {
        // Already in the list: the note, and it can be added again.
        Answers answers({IDYES, IDYES, IDOK});
        CTestDriver::Arm();
        CTestDriver::PressButton(&page, IDC_BLI_ADD_TO_LIST);
        ASSERT_GE(answers.texts.size(), 2u);
        EXPECT_NE(answers.texts[1].find("NOTE: This file is already in the layer list."), std::string::npos);
        // Adding does not merge duplicates: the layer from the previous block plus this one make
        // 2.
        EXPECT_EQ(basemap.m_Layers.size(), 2u);
        CTestDriver::Reset();
    }
    page.SaveSettings();
    EXPECT_EQ(basemap.m_DefaultUnits, 7);
    // The page was created modeless, so its window is destroyed explicitly while the page object
    // still exists.
    page.DestroyWindow();
}

TEST_F(DlgFixture, BrowserFindsAndAddsTheLayerFile)
{
    CLayerDatabase db;
    db.m_Basemap = &basemap;
    db.Load();
    bool added = false;
    // DoModal blocks until the browser closes, so the handlers for all three dialogs are
    // registered beforehand. They run nested: the browser's handler presses Add, the handler of
    // the add dialog picks the file and presses its own Add, and the message box handler records
    // the result.
    CTestDriver::OnDialog(IDD_BLI_ADD_LAYER,
                          [&](CWnd* dlg)
                          {
                              auto* list = static_cast<CListCtrl*>(dlg->GetDlgItem(IDC_BLI_ADD_LIST));
                              EXPECT_EQ(list->GetItemCount(), 1);
                              list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
                              CTestDriver::SaveSnapshot(dlg, SnapshotPath("basemap_add_layer.png").string().c_str());
                              // Both dialogs use the id IDC_BLI_ADD; the window passed in decides
                              // which button is pressed.
                              CTestDriver::PressButton(dlg, IDC_BLI_ADD);
                          });
    CTestDriver::OnDialog(IDD_MESSAGEBOX,
                          [&](CWnd* box)
                          {
                              // Assigned for each box, so a later box with another text would turn
                              // the flag back to false.
                              added = Narrow(static_cast<CMessageBoxDlg*>(box)->m_strText) == "The layer was added.";
                              static_cast<CDialog*>(box)->EndDialog(IDOK);
                          });
    CTestDriver::OnDialog(IDD_BLI_BROWSER,
                          [&](CWnd* dlg)
                          {
                              EXPECT_EQ(Narrow(CTestDriver::GetText(dlg, IDC_BLI_POSITION)), "1 of 1");
                              // With one record there is nowhere to move, and Add stays disabled
                              // until Find has found a file.
                              EXPECT_FALSE(dlg->GetDlgItem(IDC_BLI_NEXT)->IsWindowEnabled());
                              EXPECT_FALSE(dlg->GetDlgItem(IDC_BLI_PREV)->IsWindowEnabled());
                              EXPECT_FALSE(dlg->GetDlgItem(IDC_BLI_ADD)->IsWindowEnabled());
                              EXPECT_EQ(Narrow(CTestDriver::GetText(dlg, IDC_BLI_INFO_FILE)), "roads_SHP.bli");
                              // Find looks in the folder that SetUp saved under "Lyr", where
                              // roads.shp is the one match.
                              CTestDriver::PressButton(dlg, IDC_BLI_FIND);
                              EXPECT_EQ(Narrow(CTestDriver::GetText(dlg, IDC_BLI_FOUND)), "1 found");
                              EXPECT_TRUE(dlg->GetDlgItem(IDC_BLI_ADD)->IsWindowEnabled());
                              CTestDriver::SaveSnapshot(dlg, SnapshotPath("basemap_layer_db_browser.png").string().c_str());
                              CTestDriver::PressButton(dlg, IDC_BLI_ADD);
                              // Closes the browser; without it DoModal below would not return.
                              dlg->SendMessage(WM_COMMAND, IDCANCEL);
                          });
    CTestDriver::Arm();
    CLayerDbBrowserDlg browser(&db, &TestMainWindow());
    // The browser has its own basemap pointer, set separately from the one in the database.
    browser.m_Basemap = &basemap;
    browser.DoModal();
    EXPECT_TRUE(added);
    ASSERT_EQ(basemap.m_Layers.size(), 1u);
    EXPECT_EQ(Narrow(basemap.m_Layers[0]->GetFullPath()), Narrow((folder + L"roads.shp").c_str()));
    // A dialog that opened without a handler would be listed here.
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
