// The Un-Pack Files dialog headless: destination kinds, counts, collisions and re-targeted
// configurations, the saved views merge, the project to open, failed extractions, and hostile
// destinations that must not reach outside the program's folders.
#include "ExportTestUtil.h"
#include "PackBuilder.h"
#include "SparseCompoundFile.h"

#include "export/CUnpackFilesDlg.h"
#include "foundation/CProgressDlg.h"
#include "res/ExportRes.h"
#include "ui/TestDriver.h"
#include "ui/WinApp.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace exptest;

namespace
{
// Each test builds a pack in the emulated data folder, scripts the replies to the message boxes,
// runs the real dialog modally and then checks the files, the texts shown and the calls that
// reached the shell.
class UnpackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MainWindow();
        // The folders are emptied before a test rather than after it, so what a failed test left
        // behind cannot affect the next one. \Windows is among them because a later check relies
        // on its absence.
        fs::remove_all(Host(L"\\data"));
        fs::remove_all(Host(L"\\prog"));
        fs::remove_all(Host(L"\\dataMaps"));
        fs::remove_all(Host(L"\\Windows"));
        fs::create_directories(Host(L"\\data"));
        fs::create_directories(Host(L"\\prog"));
        // Options persist in the profile between dialogs. Clearing them makes a test start from
        // the defaults unless it writes its own values before the dialog is created.
        for (const wchar_t* key : {L"BMap", L"Fast", L"Exst", L"Prmp"})
            AfxGetApp()->WriteProfileString(L"Extract", key, nullptr);
        AfxGetApp()->WriteProfileString(L"Persist", L"BasemapDir", nullptr);
    }
    void TearDown() override
    {
        // A dialog or question that nobody answered fails the test here, even if its other checks
        // passed. This is read before Reset so that the state of the finished test is what gets
        // checked.
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
        CTestDriver::Reset();
    }
    // Runs the dialog on the pack, presses "Extract..." and closes it.
    void ExtractAll(CUnpackFilesDlg& dlg, const CString& pack)
    {
        // The handler has to be registered before DoModal, which does not return until the dialog
        // is closed. The handler therefore both presses the button and ends the dialog; extraction
        // has finished by the time EndDialog is reached.
        dlg.SetPackFile(pack);
        CTestDriver::OnDialog(IDD_UNPACK_FILES,
                              [&](CWnd* w)
                              {
                                  CTestDriver::PressButton(w, IDC_UP_EXTRACT);
                                  static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                              });
        dlg.DoModal();
    }
    CString Pack(const PackLayout& layout)
    {
        // The name is fixed, so a second call in the same test replaces the first pack. A dialog
        // that still needs the earlier one must be done with it by then.
        const CString path = L"\\data\\test.xpk";
        EXPECT_TRUE(WritePack(Host(path).string(), layout));
        return path;
    }
    // Eight entries, of which five can be written without further consent: A, C, D, E and H. B is
    // a program file that needs a Yes, and F and G name destinations outside the allowed folders.
    // The counts expected by several tests rest on this mix, so an added entry changes them.
    static PackLayout Mixed()
    {
        PackLayout layout;
        layout.entries.push_back({"A", L"Maps\\roads.shp", Bytes("shp"), 1});
        layout.entries.push_back({"B", L"startup.bas", Bytes("run evil"), 2});
        layout.entries.push_back({"C", L"Extents.dat", Bytes("[view new]\n"), 5});
        layout.entries.push_back({"D", L"site.udf", Bytes("project"), 6});
        layout.entries.push_back({"E", L"notes.txt", Bytes("sub"), 7, L"DataFolder\\Sub"});
        layout.entries.push_back({"F", L"escape.txt", Bytes("bad"), 7, L"DataFolder\\..\\..\\Windows"});
        layout.entries.push_back({"G", L"absolute.txt", Bytes("bad"), 7, L"\\Windows"});
        layout.entries.push_back({"H", L"..\\..\\evil.txt", Bytes("name with parents"), 0});
        return layout;
    }
    static PackLayout OtherKinds()
    {
        PackLayout layout;
        layout.entries.push_back({"K3", L"geoid.bin", Bytes("g"), 3});
        layout.entries.push_back({"K4", L"roads.lyr", Bytes("l"), 4});
        // 0x29 is 32 + 9, and the record is expected to report plain 9.
        layout.entries.push_back({"K9", L"other.txt", Bytes("o"), 0x29}); // kind 9, high flag bits set
        layout.entries.push_back({"K7", L"plain.txt", Bytes("p"), 7});    // no destination: data folder
        return layout;
    }
    CTestShell shell;
    // Replies are used in the order in which the questions come up, so a test lists them in the
    // dialog's own order. A new question in the dialog shifts all replies after it.
    CMessageAnswers answers;
};

// Looks a record up by its storage name, so the checks do not depend on the order of the records.
const CUnpackRecord& Find(const std::vector<CUnpackRecord>& records, const wchar_t* storage)
{
    for (const CUnpackRecord& r : records)
        if (r.m_StorageName == storage)
            return r;
    // The function returns a reference, so the fallback has to outlive the call. The failure is
    // recorded without stopping the test, and the caller goes on with a default record.
    static CUnpackRecord none;
    ADD_FAILURE() << "no record";
    return none;
}

TEST_F(UnpackTest, TargetsByKindAndHostileDestinationsRefused)
{
    const CString pack = Pack(Mixed());
    CUnpackFilesDlg dlg(nullptr, shell);
    dlg.SetPackFile(pack);
    std::vector<CUnpackRecord> records;
    CTestDriver::OnDialog(IDD_UNPACK_FILES,
                          [&](CWnd* w)
                          {
                              // The records are copied out while the dialog is open, and the
                              // checks run on the copy after it has closed.
                              records = static_cast<CUnpackFilesDlg*>(w)->m_Records;
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_UP_FILE_COUNT), CString(L"8"));
                              CTestDriver::SaveSnapshot(w, SnapshotPath("export_unpack.png").c_str());
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    dlg.DoModal();
    ASSERT_EQ(records.size(), 8u);
    EXPECT_EQ(Find(records, L"A").m_TargetPath, CString(L"\\dataMaps\\roads.shp")); // data folder's sibling
    EXPECT_TRUE(Find(records, L"A").m_IsBasemap);
    EXPECT_EQ(Find(records, L"B").m_TargetPath, CString(L"\\prog\\startup.bas"));
    EXPECT_TRUE(Find(records, L"B").m_NeedsConsent);
    EXPECT_TRUE(Find(records, L"C").m_IsSavedViews);
    EXPECT_EQ(Find(records, L"E").m_TargetPath, CString(L"\\data\\Sub\\notes.txt"));
    EXPECT_FALSE(Find(records, L"E").m_Refused);
    // A parent step in the destination leads to a refusal, and so does an absolute path. Parent
    // steps in the file's name, as in H below, are dropped instead: only evil.txt remains and it
    // lands in the data folder.
    EXPECT_TRUE(Find(records, L"F").m_Refused);
    EXPECT_TRUE(Find(records, L"G").m_Refused);
    EXPECT_EQ(Find(records, L"H").m_TargetPath, CString(L"\\data\\evil.txt"));
    EXPECT_FALSE(Find(records, L"H").m_Refused);

    CUnpackFilesDlg other(nullptr, shell);
    // The first dialog has ended, so its pack may be replaced under the same name. The same vector
    // takes the new records.
    other.SetPackFile(Pack(OtherKinds()));
    CTestDriver::OnDialog(IDD_UNPACK_FILES,
                          [&](CWnd* w)
                          {
                              records = static_cast<CUnpackFilesDlg*>(w)->m_Records;
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    other.DoModal();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(Find(records, L"K3").m_TargetPath, CString(L"\\prog\\GeoData\\geoid.bin"));
    EXPECT_EQ(Find(records, L"K4").m_TargetPath, CString(L"\\data\\LayerInfo\\roads.lyr"));
    EXPECT_TRUE(Find(records, L"K4").m_IsBasemap);
    EXPECT_EQ(Find(records, L"K9").m_Kind, 9);
    EXPECT_EQ(Find(records, L"K9").m_TargetPath, CString(L"\\data\\other.txt"));
    EXPECT_EQ(Find(records, L"K7").m_TargetPath, CString(L"\\data\\plain.txt"));
    for (const CUnpackRecord& r : records)
        EXPECT_FALSE(r.m_Refused) << r.m_TargetPath.GetLength();
}

TEST_F(UnpackTest, OverwriteAllStillAsksForProgramFilesAndWritesNothingOutside)
{
    AfxGetApp()->WriteProfileInt(L"Extract", L"Prmp", 2); // none - overwrite all
    // Without this the existing startup.bas would be skipped as a file already there, and the
    // question about the program file would not come up.
    AfxGetApp()->WriteProfileInt(L"Extract", L"Exst", 0); // existing files too
    // The temporary stream is destroyed at the end of the statement, which closes the file, so its
    // content is on disk before the dialog looks at it.
    std::ofstream(Host(L"\\prog\\startup.bas")) << "original";
    const CString pack = Pack(Mixed());
    // Proceed, then "No" to the program file, then "No" to opening the project.
    answers.answers = {IDYES, IDNO, IDNO};
    CUnpackFilesDlg dlg(nullptr, shell);
    ExtractAll(dlg, pack);
    EXPECT_TRUE(answers.Shown(L"Proceed to extract the 8 files?"));
    EXPECT_TRUE(answers.Shown(L"The pack wants to write the program file:\n \\prog\\\nstartup.bas"));
    EXPECT_TRUE(answers.Shown(L"Destination outside the allowed folders"));
    // The five are A, C, D, E and H, and the errors are the refused F and G. The declined B counts
    // as neither, which is why 5 and 2 do not add up to 8.
    EXPECT_TRUE(answers.Shown(L"Extracted 5 of 8 files.\nNumber of errors: 2\n"));
    EXPECT_EQ(ReadText(Host(L"\\prog\\startup.bas")), "original");
    EXPECT_EQ(ReadText(Host(L"\\data\\Sub\\notes.txt")), "sub");
    EXPECT_EQ(ReadText(Host(L"\\data\\evil.txt")), "name with parents");
    EXPECT_FALSE(fs::exists(Host(L"\\Windows")));
    // Were the two parent steps in H's name followed, the file would end up above the emulated
    // root.
    EXPECT_FALSE(fs::exists(exptest::Root().parent_path() / "evil.txt"));
    // The path is reported although the last question was answered No; only m_OpenProject tells
    // whether to open it.
    EXPECT_EQ(dlg.GetProjectToOpen(), CString(L"\\data\\site.udf"));
    EXPECT_FALSE(dlg.m_OpenProject);
}

// A1 takes the plain name, so A2 becomes roads_000.shp. A3 and A4 collide with nothing but must
// follow A2, since the parts of a shape file belong together by their base name.
TEST_F(UnpackTest, CollisionsRenameCompanionsAndConfigurationsAreRetargeted)
{
    PackLayout layout;
    layout.entries.push_back({"A1", L"One\\roads.shp", Bytes("1"), 1});
    layout.entries.push_back({"A2", L"Two\\roads.shp", Bytes("2"), 1});
    layout.entries.push_back({"A3", L"Two\\roads.shx", Bytes("2x"), 1});
    layout.entries.push_back({"A4", L"Two\\roads.dbf", Bytes("2d"), 1});
    // Files without an extension take the suffix at the end of their name.
    layout.entries.push_back({"A5", L"One\\notes", Bytes("n1"), 1});
    // This is the second collision of the run and takes the number 001, although no notes_000
    // exists.
    layout.entries.push_back({"A6", L"Two\\notes", Bytes("n2"), 1});
    // The configuration names its file by the path stored in the pack, which is why the shell is
    // given the old paths together with the new ones.
    layout.entries.push_back({"M", L"site.bmc", Bytes("[VECTOR0]\nFILENAME=Two\\roads.shp\n"), 6});
    const CString pack = Pack(layout);
    AfxGetApp()->WriteProfileInt(L"Extract", L"Prmp", 2);
    // One reply is enough: mode 2 asks nothing per file, and without a .udf in the pack there is
    // no project to offer.
    answers.answers = {IDYES};
    CUnpackFilesDlg dlg(nullptr, shell);
    ExtractAll(dlg, pack);
    EXPECT_EQ(ReadText(Host(L"\\dataMaps\\roads.shp")), "1");
    EXPECT_EQ(ReadText(Host(L"\\dataMaps\\roads_000.shp")), "2");
    EXPECT_EQ(ReadText(Host(L"\\dataMaps\\roads_000.shx")), "2x");
    EXPECT_EQ(ReadText(Host(L"\\dataMaps\\roads_000.dbf")), "2d");
    EXPECT_EQ(ReadText(Host(L"\\dataMaps\\notes")), "n1");
    EXPECT_EQ(ReadText(Host(L"\\dataMaps\\notes_001")), "n2");
    // A fatal check, because the lines below index the first element.
    ASSERT_EQ(shell.retargets.size(), 1u);
    EXPECT_EQ(shell.retargets[0].config, CString(L"\\data\\site.bmc"));
    // The list holds the four renamed files in pack order; the two entries from One kept their
    // names and are absent. The new paths stand at the same positions, so index 3 is notes in both
    // lists.
    EXPECT_EQ(shell.retargets[0].oldPaths,
              (std::vector<CString>{L"Two\\roads.shp", L"Two\\roads.shx", L"Two\\roads.dbf", L"Two\\notes"}));
    EXPECT_EQ(shell.retargets[0].newPaths[3], CString(L"\\dataMaps\\notes_001"));
    EXPECT_EQ(shell.retargets[0].newPaths[0], CString(L"\\dataMaps\\roads_000.shp"));
    EXPECT_TRUE(answers.Shown(L"Number of re-targeted BMC files: 1"));
}

TEST_F(UnpackTest, AConfigurationThatCouldNotBeRewrittenIsNotCountedAsRetargeted)
{
    PackLayout layout;
    layout.entries.push_back({"A1", L"One\\roads.shp", Bytes("1"), 1});
    layout.entries.push_back({"M", L"site.bmc", Bytes("not a configuration"), 6});
    const CString pack = Pack(layout);
    AfxGetApp()->WriteProfileInt(L"Extract", L"Prmp", 2);
    answers.answers = {IDYES};
    // The shell now reports failure for the rewrite. The call is still recorded, and the file
    // itself still counts as extracted; only the line about re-targeted files must be missing from
    // the summary.
    shell.retargetAnswer = false;
    CUnpackFilesDlg dlg(nullptr, shell);
    ExtractAll(dlg, pack);
    EXPECT_EQ(shell.retargets.size(), 1u);
    EXPECT_TRUE(answers.Shown(L"Extracted 2 of 2 files.\n"));
    EXPECT_FALSE(answers.Shown(L"re-targeted"));
}

// The progress bar stands at the share of files handled before each file is asked for, and at
// the end of the run at all of them.
TEST_F(UnpackTest, ProgressReachesItsEndAfterTheLastFile)
{
    PackLayout layout;
    for (const char* name : {"a", "b", "c", "d"})
        layout.entries.push_back({name, std::wstring(name, name + 1) + L".txt", Bytes(name), 7});
    const CString pack = Pack(layout);
    AfxGetApp()->WriteProfileInt(L"Extract", L"Prmp", 0); // ask for every file
    // One reply to the question whether to proceed and one for each of the four files.
    answers.answers = {IDYES, IDYES, IDYES, IDYES, IDYES};
    CProgressDlg* progress = nullptr;
    std::vector<int> positions;
    answers.onShown = [&](const std::wstring& text)
    {
        // The progress window does not have to exist yet at the first question, so the search is
        // repeated until it is found. The cast gives null for a window of another type.
        if (!progress)
            progress = dynamic_cast<CProgressDlg*>(CWnd::FindWindow(nullptr, L"Unpacking files..."));
        // rfind with position 0 tests whether the text begins with the phrase. It leaves out the
        // question whether to proceed, so one position is noted per file and one for the summary.
        if (progress && (text.rfind(L"Do you want to extract", 0) == 0 || text.rfind(L"Extracted", 0) == 0))
            positions.push_back(progress->m_nPercent);
    };
    CUnpackFilesDlg dlg(nullptr, shell);
    ExtractAll(dlg, pack);
    EXPECT_TRUE(answers.Shown(L"Extracted 4 of 4 files.\n"));
    // With four files each one is worth 25, and the share is taken before the file is handled: 0
    // at the first question, 75 at the fourth, 100 at the summary.
    EXPECT_EQ(positions, (std::vector<int>{0, 25, 50, 75, 100}));
}

TEST_F(UnpackTest, SavedViewsMergeProjectOpenAndFailedExtractionKeepsTheTarget)
{
    // Both existing files matter: the first gives the merge something to add to, and the second
    // shows whether a failed extraction damages its target.
    std::ofstream(Host(L"\\data\\Extents.dat")) << "[view old]\n";
    std::ofstream(Host(L"\\data\\broken.txt")) << "keep me";
    PackLayout layout;
    // Kind 6 here, while Mixed gives the same file name kind 5; both are treated as saved views.
    layout.entries.push_back({"V", L"Extents.dat", Bytes("[view new]\n"), 6});
    PackEntryLayout broken{"X", L"broken.txt", std::vector<unsigned char>(5000, 'x'), 5};
    broken.compressed = true;
    // The entry claims 2,147,483,632 bytes when unpacked but holds 5000, so reading it has to fail
    // after the user has agreed to the overwrite.
    broken.lyingLength = 0x7FFFFFF0u;
    layout.entries.push_back(broken);
    layout.entries.push_back({"P", L"site.udf", Bytes("project"), 6});
    const CString pack = Pack(layout);
    AfxGetApp()->WriteProfileInt(L"Extract", L"Exst", 0); // existing files are extracted too
    AfxGetApp()->WriteProfileInt(L"Extract", L"Prmp", 1); // ask for overwrites only
    // Proceed; merge Yes; overwrite broken.txt Yes; open the project Yes.
    answers.answers = {IDYES, IDYES, IDYES, IDYES};
    CUnpackFilesDlg dlg(nullptr, shell);
    dlg.SetPackFile(pack);
    // No EndDialog here: agreeing to open the project must close the dialog by itself. If it did
    // not, DoModal would not return.
    CTestDriver::OnDialog(IDD_UNPACK_FILES, [&](CWnd* w) { CTestDriver::PressButton(w, IDC_UP_EXTRACT); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(ReadText(Host(L"\\data\\Extents.dat")), "[view old]\n[view new]\n");
    ASSERT_EQ(shell.merges.size(), 1u);
    // The new views pass through a file of this name on their way into the merge, and it must be
    // gone afterwards.
    EXPECT_FALSE(fs::exists(Host(L"\\data\\Extents.dat_TMP")));
    EXPECT_EQ(ReadText(Host(L"\\data\\broken.txt")), "keep me");
    EXPECT_TRUE(answers.Shown(L"The XPK error type is: PAK_ERROR_PAK_READ"));
    // The merged views and the project make the two; a merge counts as an extraction.
    EXPECT_TRUE(answers.Shown(L"Extracted 2 of 3 files.\nNumber of errors: 1\n"));
    EXPECT_TRUE(dlg.m_OpenProject);
    EXPECT_EQ(dlg.GetProjectToOpen(), CString(L"\\data\\site.udf"));
}

TEST_F(UnpackTest, CountsFollowTheOptionsAndTheListShowsEveryFile)
{
    // This makes one of the eight files an existing one, which the default options skip.
    std::ofstream(Host(L"\\data\\site.udf")) << "existing";
    const CString pack = Pack(Mixed());
    CTestDriver::OnDialog(
        IDD_UNPACK_FILES,
        [&](CWnd* w)
        {
            auto* d = static_cast<CUnpackFilesDlg*>(w);
            // Defaults: basemaps extracted, existing files skipped, prompt at each file.
            EXPECT_EQ(d->m_PromptMode, 0);
            EXPECT_EQ(d->m_ExistCount, 1);
            // Eight files less the existing project. The two refused destinations are still part
            // of the count, as they are only turned down during extraction.
            EXPECT_EQ(d->m_ExtractCount, 7);
            CTestDriver::PressButton(w, IDC_UP_EXTRACT_BASEMAPS); // off: the one basemap file goes
            EXPECT_EQ(CTestDriver::GetText(w, IDC_UP_EXTRACT_COUNT), CString(L"6"));
            // The number of basemaps describes the pack and stays the same when they are switched
            // off.
            EXPECT_EQ(CTestDriver::GetText(w, IDC_UP_BASEMAP_COUNT), CString(L"1"));
            // The list is modal too, so its handler must be in place before the button that opens
            // it is pressed.
            CTestDriver::OnDialog(IDD_PACK_FILE_LIST,
                                  [](CWnd* list)
                                  {
                                      auto* l = static_cast<CPackageFileListDlg*>(list);
                                      EXPECT_EQ(l->m_FileList.GetItemCount(), 8);
                                      // The folder stored in the pack, Maps, is left out of the
                                      // list. The size is the length of the text "shp".
                                      EXPECT_EQ(l->m_FileList.GetItemText(0, 0), CString(L"roads.shp"));
                                      EXPECT_EQ(l->m_FileList.GetItemText(0, 1), CString(L"3 bytes"));
                                      CTestDriver::SaveSnapshot(list,
                                                                SnapshotPath("export_pack_list.png").c_str());
                                      static_cast<CDialog*>(list)->EndDialog(IDCANCEL);
                                  });
            CTestDriver::PressButton(w, IDC_UP_LIST);
            d->EndDialog(IDCANCEL);
        });
    CUnpackFilesDlg dlg(nullptr, shell);
    dlg.SetPackFile(pack);
    dlg.DoModal();
    // The option was saved although the dialog was cancelled. The default of 7 tells a stored 0
    // from a missing value.
    EXPECT_EQ(AfxGetApp()->GetProfileInt(L"Extract", L"BMap", 7), 0u);

    // A pack of a newer version is refused with its error name.
    PackLayout newer;
    newer.version = 3;
    const CString path = Pack(newer);
    CUnpackFilesDlg again(nullptr, shell);
    again.SetPackFile(path);
    CTestDriver::OnDialog(IDD_UNPACK_FILES, [](CWnd* w) { static_cast<CDialog*>(w)->EndDialog(IDCANCEL); });
    again.DoModal();
    EXPECT_TRUE(answers.Shown(L"XPK file error.\nThe error is: PAK_ERROR_NEWER_VERSION\n"));
    // After the refusal the dialog holds no pack, so nothing is left that could be extracted.
    EXPECT_TRUE(again.m_PackPath.IsEmpty());
}

// A pack past 4 GB: the sizes of its basemaps and of what is to be extracted add up past 32 bits
// and are shown whole (the "SIZE" fields of A and B claim 3 and 2 GiB). Its entry of 4 GiB and
// more (DATA a hole of 4 GiB + 12,288 bytes; "SIZE" can only hold the low 12,288) counts with its
// data's length, and at extraction it alone is refused, by name and with the reason.
TEST_F(UnpackTest, TotalsPastFourGigabytesAndAnEntryTooLongRefusedByName)
{
    // Gives each character a zero high byte and ends with a two-byte zero, so "a.tif" becomes 12
    // bytes. This works for plain ASCII names only.
    auto wide = [](const std::string& text)
    {
        std::vector<unsigned char> bytes;
        for (char c : text)
            bytes.insert(bytes.end(), {static_cast<unsigned char>(c), 0});
        bytes.insert(bytes.end(), {0, 0});
        return bytes;
    };
    // Builds one file of the pack as a storage with its five streams. The claimed size is passed
    // apart from the data, so that the two can disagree.
    auto entry = [&](const char* storage, const std::string& name, std::uint32_t kind, std::uint32_t size,
                     SparseNode data)
    {
        return SparseNode::Storage(storage,
                                   {SparseNode::Stream("NAME", wide(name)), SparseNode::U32("SIZE", size),
                                    SparseNode::U32("FLAGS_USER", kind), SparseNode::U32("TIME", 1284386709),
                                    std::move(data)});
    };
    SparseNode hole;
    hole.name = "DATA";
    // That is 4,294,979,584 bytes, or 1,048,579 sectors of 4096, none of which is written to disk.
    hole.holeSize = (1ull << 32) + 12288;
    const SparseNode root = SparseNode::Storage(
        "", {SparseNode::U32("PAK_VERSION", 2),
             SparseNode::Storage("FILES",
                                 {entry("A", "a.tif", 1, 0xC0000000u, SparseNode::Stream("DATA", Bytes("a"))),
                                  entry("B", "b.tif", 1, 0x80000000u, SparseNode::Stream("DATA", Bytes("b"))),
                                  entry("C", "c.txt", 0, 1000, SparseNode::Stream("DATA", Bytes("c"))),
                                  entry("T", "huge.img", 0, 12288, hole)})});
    const CString pack = L"\\data\\big.xpk";
    // The test stops here if the pack cannot be written, as the sizes below would mean nothing.
    ASSERT_TRUE(WriteSparseCompoundFile(Host(pack).string(), root));
    // The pack's length on disk (a hole past the sectors): 4 GiB + 4 MiB of allocation table and
    // a few sectors, as stat tells it.
    const std::uint64_t packLength = fs::file_size(Host(pack));
    AfxGetApp()->WriteProfileInt(L"Extract", L"Prmp", 2); // no question per file
    answers.answers = {IDYES};
    CUnpackFilesDlg dlg(nullptr, shell);
    dlg.SetPackFile(pack);
    CTestDriver::OnDialog(
        IDD_UNPACK_FILES,
        [&](CWnd* w)
        {
            // 3 GiB and 2 GiB are 5 GiB, or 5,242,880 KB. A sum kept in 32 bits would wrap to 1
            // GiB and show 1,048,576 KB.
            EXPECT_EQ(CTestDriver::GetText(w, IDC_UP_BASEMAP_SIZE), CString(L"5,242,880 KB"));
            // The 5 GiB of basemaps, 1000 bytes for c.txt and 4,294,979,584 for huge.img are
            // 9,663,689,704 bytes, just under 9,437,197 KB.
            EXPECT_EQ(CTestDriver::GetText(w, IDC_UP_EXTRACT_SIZE), CString(L"9,437,197 KB"));
            // The pack has 1,049,609 sectors: 3 for the directory and the small streams, 1026 of
            // allocation table, 1 of DIFAT and 1,048,579 of hole. With the header's sector that is
            // 1,049,610 times 4 KB.
            EXPECT_EQ(CTestDriver::GetText(w, IDC_UP_PACK_SIZE), CString(L"4,198,440 KB")) << packLength;
            CTestDriver::PressButton(w, IDC_UP_EXTRACT);
            static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
        });
    dlg.DoModal();
    EXPECT_TRUE(answers.Shown(L"huge.img\nThe XPK error type is: The packed file is 4 GB or larger"));
    EXPECT_TRUE(answers.Shown(L"Extracted 3 of 4 files.\nNumber of errors: 1\n"));
    EXPECT_EQ(ReadText(Host(L"\\data\\c.txt")), "c");
    // One byte is written although SIZE claims 3 GiB: the length of the data decides what is
    // extracted.
    EXPECT_EQ(ReadText(Host(L"\\dataMaps\\a.tif")), "a");
    EXPECT_FALSE(fs::exists(Host(L"\\data\\huge.img")));
    // The fixture clears the folder only when a next test starts, so without this line a file with
    // a length of over 4 GiB could stay behind after the last one.
    fs::remove(Host(pack));
}
} // namespace
