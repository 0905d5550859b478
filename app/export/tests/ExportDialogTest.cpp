// The export dialogs headless through the test driver: File Export end to end (format, options,
// Select Features with sorting and 20,000 rows, summary, projection files, the application's
// settings used as they are), the option dialogs and the Export File Name prompt.
#include "ExportTestUtil.h"
#include "SurveyProject.h"

#include "export/CExportDialogs.h"
#include "export/CFileExportDlg.h"
#include "export/CFormatExporters.h"
#include "export/CSelectFeaturesDlg.h"
#include "geometry/CTextFile.h"
#include "res/ExportRes.h"
#include "ui/TestDriver.h"
#include "ui/WinApp.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace exptest;

namespace
{
// Expands to an unbraced if around GTEST_SKIP, which returns from the enclosing function, so it
// belongs directly in a test body, ahead of the work that needs the tool. The argument must be a
// string literal, because it is joined to the message text at compile time.
#define NEED_TOOL(tool)                                                                                      \
    if (!HaveTool(tool))                                                                                     \
    GTEST_SKIP() << tool " is not installed: the read-back through GDAL is not checked"

// Writing a null value deletes the key, so the next reader falls back to its default. The list
// names the keys one by one: an option stored under a key that is not in it would carry over from
// one test to the next.
void ClearProfile()
{
    CWinApp* app = AfxGetApp();
    for (const wchar_t* key : {L"ExpFmt",
                               L"Op_FileExportUser",
                               L"CoordSys_FileExport",
                               L"Units_FileExport",
                               L"AreaUnits_FileExport",
                               L"BearingStyle_FileExport",
                               L"Use Zone File_FileExport",
                               L"Z.File_FileExport",
                               L"ZoneMethod_FileExport",
                               L"ZoneSys3D_FileExport",
                               L"ZoneSysNAD_FileExport",
                               L"ZoneHDatum3D_FileExport",
                               L"ZoneHDatumNAD_FileExport",
                               L"Zone3D_FileExport",
                               L"ZoneNAD_FileExport",
                               L"ZoneHem_FileExport",
                               L"AscDelim",
                               L"AscFtNames",
                               L"AscFtNums",
                               L"AscPtNames",
                               L"AscPtNums",
                               L"AscGps",
                               L"AscAttr",
                               L"AscHead",
                               L"AscFoot",
                               L"DxfAttributes",
                               L"DxfElevations",
                               L"DxfAnot",
                               L"DxfPnezd",
                               L"DxfAnHt",
                               L"ShpSENames",
                               L"ShpPtNames",
                               L"ShpPtNums",
                               L"ShpFtNums",
                               L"Shp3D",
                               L"ShpTime",
                               L"ShpStat",
                               L"ShpSpaces",
                               L"ShpCoords"})
        app->WriteProfileString(L"Persist", key, nullptr);
}

// Each test gets a fresh shell, survey project and message recorder. A test registers its dialog
// handlers first and then runs the dialog; the handler plays the user and has to end the dialog,
// or DoModal would not return.
class ExportDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shell.projectPath = survey.project.path;
        // The shell holds only a pointer to the document. Tests that need other features point it
        // at a local project, which must then outlive the dialogs that use it.
        shell.doc = &survey.project.doc;
        ClearProfile();
        // These three are static and outlive a dialog, so without emptying them a test would open
        // with the folder, file name or project title left by the test before it, and the
        // first-visit defaults could not be checked.
        CFileExportDlg::s_ExportFolder.Empty();
        CFileExportDlg::s_OneFileName.Empty();
        CFileExportDlg::s_LastProjectTitle.Empty();
        // Files left by another test would bring up overwrite questions and be counted as results.
        // The folder itself goes too, so that a test can see the dialog create it.
        fs::remove_all(Host(L"\\data\\Export"));
    }
    void TearDown() override
    {
        // Read before the reset, while the driver still describes the test that has just run.
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
        CTestDriver::Reset();
    }
    CTestShell shell;
    CSurvey survey;
    CMessageAnswers answers; // resets the driver; dialog handlers are registered after it
};

// An unchecked cast: valid only for the window that a handler registered for IDD_FILE_EXPORT
// receives.
CFileExportDlg* AsExport(CWnd* w)
{
    return static_cast<CFileExportDlg*>(w);
}

// SetCurSel by itself sends no CBN_SELCHANGE, so the notification is sent by hand, with control id
// and code in wParam and the combo's window in lParam, as Windows does for a user's choice.
// Without it the dialog would not follow the new format. The format is the row in the combo: 0
// text, 1 CR5, 2 DXF, 3 shapefile, 4 PDR.
void ChooseFormat(CWnd* w, int format)
{
    AsExport(w)->m_FormatCombo.SetCurSel(format);
    AsExport(w)->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FE_FORMAT, CBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(AsExport(w)->m_FormatCombo.m_hWnd));
}

// The id must exist in the dialog, since the result of GetDlgItem is used without a null check.
bool Enabled(CWnd* w, int id)
{
    return w->GetDlgItem(id)->IsWindowEnabled() != FALSE;
}

TEST_F(ExportDialog, FirstVisitFormatsAndShapefileExportWithProjectionFiles)
{
    NEED_TOOL("gdalsrsinfo");
    // The expectations sit in a handler that runs only if the dialog opens. The flag, asserted
    // after DoModal, keeps the test from passing when the handler was not run or stopped early.
    bool checked = false;
    CTestDriver::OnDialog(IDD_FILE_EXPORT,
                          [&](CWnd* w)
                          {
                              CFileExportDlg* d = AsExport(w);
                              // The folder Export inside the data folder, created, and the project's title.
                              EXPECT_EQ(d->m_Folder, CString(L"\\data\\Export\\"));
                              EXPECT_TRUE(fs::is_directory(Host(L"\\data\\Export")));
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_FE_FILE_NAME), CString(L"survey"));
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_FE_TOTAL), CString(L"8"));
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_FE_SELECTED), CString(L"8"));
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_FE_COORD_FORMAT),
                                        CString(L"Northing-Easting"));
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_FE_UNIT), CString(L"Meters"));
                              // Text: grouping, file name greyed, prompt usable.
                              EXPECT_EQ(d->m_FileMode, 0);
                              EXPECT_FALSE(Enabled(w, IDC_FE_FILE_NAME));
                              EXPECT_TRUE(Enabled(w, IDC_FE_PROMPT));
                              // The order of the formats matters: DXF forces one file, CR5 leaves
                              // that mode but frees both radios, and the shapefile format has to
                              // bring grouping back by itself. The last choice is also the one
                              // exported below.
                              ChooseFormat(w, 2); // DXF: one file, grouping greyed
                              EXPECT_EQ(d->m_FileMode, 1);
                              EXPECT_FALSE(Enabled(w, IDC_FE_GROUP));
                              EXPECT_TRUE(Enabled(w, IDC_FE_FILE_NAME));
                              EXPECT_FALSE(Enabled(w, IDC_FE_PROMPT));
                              ChooseFormat(w, 1); // CR5: one file, both radios usable, no options
                              EXPECT_TRUE(Enabled(w, IDC_FE_GROUP) && Enabled(w, IDC_FE_ONE_FILE));
                              EXPECT_FALSE(Enabled(w, IDC_FE_OPTIONS));
                              ChooseFormat(w, 3); // SHP: grouping, one-file greyed
                              EXPECT_EQ(d->m_FileMode, 0);
                              EXPECT_FALSE(Enabled(w, IDC_FE_ONE_FILE));
                              // The choice is stored as soon as the combo changes, not when the
                              // dialog closes. The default of -1 cannot be mistaken for a stored
                              // format.
                              EXPECT_EQ(AfxGetApp()->GetProfileInt(L"Persist", L"ExpFmt", -1), 3u);
                              CTestDriver::SaveSnapshot(w, SnapshotPath("export_file_export.png").c_str());
                              CTestDriver::PressButton(w, IDC_FE_EXPORT);
                              checked = true;
                              d->EndDialog(IDCANCEL);
                          });
    CFileExportDlg dlg(nullptr, shell);
    dlg.DoModal();
    ASSERT_TRUE(checked);
    EXPECT_TRUE(answers.Shown(L"Wrote 16 point(s) in 7 file(s) to directory \\data\\Export\\"));
    // A projection file beside every shapefile, read by GDAL as UTM zone 33 north on WGS 84.
    int prjCount = 0;
    for (const auto& entry : fs::directory_iterator(Host(L"\\data\\Export")))
    {
        // The comparison is case-sensitive and the exporter writes its extensions in capitals, so
        // the other files of a shapefile set are passed over and each set is counted once. The
        // final count of 7 matches the file count in the summary message.
        if (entry.path().extension() != ".SHP")
            continue;
        fs::path prj = entry.path();
        prj.replace_extension(".PRJ");
        ASSERT_TRUE(fs::exists(prj)) << prj;
        ++prjCount;
        bool ok = false;
        const std::string epsg = exptest::Run("gdalsrsinfo -e -o epsg '" + prj.string() + "'", &ok);
        EXPECT_TRUE(ok);
        // The code is searched for within the tool's output, which holds more than the code. EPSG
        // numbers the northern WGS 84 UTM zones 32600 plus the zone, so zone 33 gives 32633.
        EXPECT_NE(epsg.find("EPSG:32633"), std::string::npos) << epsg;
    }
    EXPECT_EQ(prjCount, 7);
}

// Follows the unit through one visit: the project has 2 and the stored export set 1, so the dialog
// shows 1; the handler changes it to 5; on closing, 5 goes to the export key and the shell has 2
// again. The coordinate format takes the same path, from 1 to 0 and back to 1.
TEST_F(ExportDialog, TheExportSettingsStandInForTheProjectsWhileTheDialogIsOpen)
{
    // The export set of an earlier visit: feet (US) and latitude/longitude; the project works in
    // international feet and northing/easting.
    AfxGetApp()->WriteProfileInt(L"Persist", L"Units_FileExport", 1);
    AfxGetApp()->WriteProfileInt(L"Persist", L"CoordSys_FileExport", 0);
    AfxGetApp()->WriteProfileInt(L"Persist", L"ExpFmt", 4);
    shell.distanceUnit = 2;
    shell.coordFormat = 1;
    shell.userName = L"Project user";
    // Starts at a value that is no unit, so a handler that did not run cannot pass for one that
    // saw the export set.
    int unitDuringVisit = -1;
    CTestDriver::OnDialog(IDD_FILE_EXPORT,
                          [&](CWnd* w)
                          {
                              // The group "Project Settings Used" and the application show the export set.
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_FE_UNIT), CString(L"Feet(US)"));
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_FE_COORD_FORMAT), CString(L"Lat / Long"));
                              unitDuringVisit = shell.distanceUnit;
                              // An export into a folder that cannot be written: the error is shown, then the
                              // summary.
                              CTestDriver::SetText(w, IDC_FE_FOLDER, L"\\data\\no\\such\\folder\\");
                              CTestDriver::PressButton(w, IDC_FE_EXPORT);
                              // The unit changed during the visit (as "Projections..." changes it).
                              shell.distanceUnit = 5;
                              AsExport(w)->EndDialog(IDCANCEL);
                          });
    {
        // The inner block ends the dialog's life before the checks, so they see the state after
        // closing and destruction together.
        CFileExportDlg dlg(nullptr, shell);
        dlg.DoModal();
    }
    EXPECT_TRUE(answers.Shown(L"Unable to create the export file"));
    EXPECT_TRUE(answers.Shown(L"Wrote 0 point(s) in 0 file(s)"));
    EXPECT_EQ(unitDuringVisit, 1);
    // Closed with Cancel: the export set as it was left is stored, the project's settings are
    // back (also in their own keys) and the project hears of it.
    EXPECT_EQ(AfxGetApp()->GetProfileInt(L"Persist", L"Units_FileExport", 9), 5u);
    EXPECT_EQ(AfxGetApp()->GetProfileInt(L"Persist", L"CoordSys_FileExport", 9), 0u);
    EXPECT_EQ(AfxGetApp()->GetProfileString(L"Persist", kExportUserNameKey, L"?"), CString(L"Project user"));
    EXPECT_EQ(shell.distanceUnit, 2);
    EXPECT_EQ(shell.coordFormat, 1);
    // Exactly one set is written to the application's own keys, and it carries the project's unit
    // 2. A second entry would mean that the export set had been stored there as well.
    ASSERT_EQ(shell.stored.size(), 1u);
    EXPECT_EQ(shell.stored[0].settings.nUnits, 2);
    EXPECT_EQ(shell.settingsChanged, 1);

    // Without stored export keys the first visit starts from the project's settings.
    ClearProfile();
    // The first visit left its export set in the profile, so the keys are cleared again before
    // this one. The shell still has unit 2, which the dialog must now show as international feet
    // and, on closing, store as the new export unit.
    CString unit;
    CTestDriver::OnDialog(IDD_FILE_EXPORT,
                          [&](CWnd* w)
                          {
                              unit = CTestDriver::GetText(w, IDC_FE_UNIT);
                              // Writing to the selection directly goes round the dialog's own
                              // counting, so the flags and the count have to be changed together.
                              std::fill(AsExport(w)->m_Selection.begin(), AsExport(w)->m_Selection.end(), 0);
                              AsExport(w)->m_SelectedCount = 0;
                              // Nothing selected: the export refuses.
                              CTestDriver::PressButton(w, IDC_FE_EXPORT);
                              AsExport(w)->EndDialog(IDCANCEL);
                          });
    {
        CFileExportDlg dlg(nullptr, shell);
        dlg.DoModal();
    }
    EXPECT_EQ(unit, CString(L"Feet(International)"));
    EXPECT_TRUE(answers.Shown(L"No features selected for export"));
    EXPECT_EQ(shell.distanceUnit, 2);
    EXPECT_EQ(AfxGetApp()->GetProfileInt(L"Persist", L"Units_FileExport", 9), 2u);
}

// Drives both lists through sorting and all four move buttons at a size where slow or
// position-based handling would show. The dialog works straight on the caller's selection bytes,
// so each move can be checked in the vector while the dialog is still open.
TEST_F(ExportDialog, SelectFeaturesMovesAndSortsTwentyThousandRows)
{
    // 20,000 features loaded into the document's model (the lists read only the model).
    CTestProject big(L"big");
    for (std::uint32_t id = 1; id <= 20000; ++id)
    {
        auto* f = MakeUdfRecord<CUdfFeatureRecord>().release();
        // 7919 has no common factor with 20000, so the remainders run through 0 to 19999 without a
        // repeat and each name is unique, yet out of step with the ids: id 1 becomes F07919, id 2
        // F15838 and id 3 F03757. The five padded digits make text order equal to number order.
        f->m_strName.Format(L"F%05d", static_cast<int>((id * 7919) % 20000));
        f->m_nKind = 1 + static_cast<int>(id % 3);
        f->SetId(CFeatureId(id));
        big.doc.m_Features[CFeatureId(id)] = f;
    }
    big.doc.m_nNextFeatureId = 20001;
    shell.doc = &big.doc;
    // Indexed by feature id, so it needs one more entry than the highest id; entry 0 belongs to no
    // feature. Ids 1 to 10000 start as selected and 10001 to 20000 as available, which gives the
    // two lists 10,000 rows each.
    std::vector<BYTE> selection(20001, 0);
    for (size_t id = 1; id <= 10000; ++id)
        selection[id] = 1;
    CTestDriver::OnDialog(
        IDD_SELECT_FEATURES,
        [&](CWnd* w)
        {
            auto* d = static_cast<CSelectFeaturesDlg*>(w);
            EXPECT_EQ(d->m_SelectedList.GetItemCount(), 10000);
            EXPECT_EQ(d->m_AvailableList.GetItemCount(), 10000);
            EXPECT_EQ(d->m_SelectedList.GetItemText(0, 1), CString(L"1"));
            // Name ascending, then descending; a third click on ID sorts ids ascending.
            d->m_AvailableList.SetItemState(5, LVIS_SELECTED, LVIS_SELECTED);
            // The id is kept because the row number loses its meaning with the first sort. After
            // two sorts the highlight must still be on this feature, not on whatever has moved
            // into row 5.
            const std::uint32_t picked = d->m_AvailableList.GetFeatureId(5);
            d->m_AvailableList.SortByColumn(0);
            EXPECT_EQ(d->m_AvailableList.GetItemText(0, 0) <= d->m_AvailableList.GetItemText(1, 0), true);
            d->m_AvailableList.SortByColumn(0);
            // Row 9999 is the last of the 10,000 available rows, so first and last are compared
            // across the full range.
            EXPECT_GT(d->m_AvailableList.GetItemText(0, 0), d->m_AvailableList.GetItemText(9999, 0));
            const auto still = d->m_AvailableList.GetSelectedIds();
            ASSERT_EQ(still.size(), 1u);
            EXPECT_EQ(still[0], picked); // selected at its new place
            d->m_AvailableList.SortByColumn(1);
            EXPECT_EQ(d->m_AvailableList.GetFeatureId(0), 10001u);
            CTestDriver::SaveSnapshot(w, SnapshotPath("export_select_features.png").c_str());
            CTestDriver::PressButton(w, IDC_SF_ADD);
            EXPECT_EQ(selection[picked], 1);
            EXPECT_EQ(d->m_SelectedList.GetItemCount(), 10001);
            // Row 0 of the selected list is still feature 1 after the addition, which is why entry
            // 1 of the selection is the one expected to clear.
            d->m_SelectedList.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
            CTestDriver::PressButton(w, IDC_SF_REMOVE);
            EXPECT_EQ(selection[1], 0);
            CTestDriver::PressButton(w, IDC_SF_ADD_ALL);
            EXPECT_EQ(d->m_AvailableList.GetItemCount(), 0);
            EXPECT_EQ(d->m_SelectedList.GetItemCount(), 20000);
            CTestDriver::PressButton(w, IDC_SF_REMOVE_ALL);
            EXPECT_EQ(d->m_SelectedList.GetItemCount(), 0);
            CTestDriver::PressButton(w, IDC_SF_ADD_ALL);
            d->EndDialog(IDCANCEL); // the moves stay
        });
    CSelectFeaturesDlg dlg(nullptr, shell.doc);
    // The dialog borrows the vector's buffer, so the vector must not be resized while the dialog
    // is open. This is also why closing with Cancel undoes nothing: the moves were written here as
    // they were made.
    dlg.m_pSelection = selection.data();
    dlg.m_nSelectionSize = selection.size();
    dlg.DoModal();
    EXPECT_EQ(selection[0], 1); // "Add All" also sets ids without a feature
    EXPECT_EQ(selection[20000], 1);
}

// A project whose feature ids go beyond what a selection can index (a feature of id 2^31 from
// another program's file): the dialog says it cannot export for lack of memory and opens with no
// feature selected; Select Features then lists the features, and neither it nor Export reads or
// writes a selection that is not there.
TEST_F(ExportDialog, ASelectionThatCannotBeBuiltLeavesNothingSelected)
{
    // One ordinary feature beside the far one shows that the lists still work from the model when
    // there is no selection: both features appear as available and none as selected.
    CTestProject odd(L"odd");
    odd.Log(L"Tree", 1, {exptest::kTree1}, {}, false, {L"T1"});
    auto* far = MakeUdfRecord<CUdfFeatureRecord>().release();
    far->m_strName = L"Far";
    far->m_nKind = 1;
    far->SetId(CFeatureId(0x80000000u));
    odd.doc.m_Features[CFeatureId(0x80000000u)] = far;
    odd.doc.m_nNextFeatureId = 0; // counted again from the features
    shell.doc = &odd.doc;
    bool listed = false, checked = false;
    CTestDriver::OnDialog(IDD_SELECT_FEATURES,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CSelectFeaturesDlg*>(w);
                              EXPECT_EQ(d->m_SelectedList.GetItemCount(), 0);
                              EXPECT_EQ(d->m_AvailableList.GetItemCount(), 2);
                              // Both ways of adding are tried without a selection to write to. The
                              // count read afterwards in the export dialog must still be 0, even
                              // though this dialog closes with OK.
                              CTestDriver::PressButton(w, IDC_SF_ADD_ALL);
                              d->m_AvailableList.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
                              CTestDriver::PressButton(w, IDC_SF_ADD);
                              listed = true;
                              d->EndDialog(IDOK);
                          });
    CTestDriver::OnDialog(IDD_FILE_EXPORT,
                          [&](CWnd* w)
                          {
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_FE_SELECTED), CString(L"0"));
                              CTestDriver::PressButton(w, IDC_FE_SELECT_FEATURES);
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_FE_SELECTED), CString(L"0"));
                              CTestDriver::PressButton(w, IDC_FE_EXPORT);
                              checked = true;
                              AsExport(w)->EndDialog(IDCANCEL);
                          });
    {
        CFileExportDlg dlg(nullptr, shell);
        // The message is already there before DoModal, so it comes from the constructor, where the
        // selection is built.
        EXPECT_EQ(answers.shown, std::vector<std::wstring>{L"Cannot export.  Low memory?"});
        dlg.DoModal();
    }
    EXPECT_TRUE(listed);
    EXPECT_TRUE(checked);
    // The whole list is compared, not just searched, so a summary or a repeated memory message
    // would fail the test too.
    EXPECT_EQ(answers.shown, (std::vector<std::wstring>{L"Cannot export.  Low memory?",
                                                        L"No features selected for export"}));
    // is_empty throws for a missing path, so this also relies on the export dialog having created
    // the folder.
    EXPECT_TRUE(fs::is_empty(Host(L"\\data\\Export"))) << "nothing was exported";
}

TEST_F(ExportDialog, OptionDialogsStoreTheirOptions)
{
    // Defaults of the readers without profile values.
    bool b[9];
    CString delimiter;
    // GetOptions is called on a dialog that is not shown: it reads the stored options, or the
    // defaults after the fixture has cleared the keys. The same array takes the results of all
    // three dialogs, so each check must come before the next call.
    CTextExportOptionsDlg(nullptr).GetOptions(b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], delimiter);
    EXPECT_TRUE(b[0] && b[1] && b[2] && b[3] && b[4] && b[5] && b[6] && b[7]);
    EXPECT_EQ(delimiter, CString(L","));
    double height = 0;
    CDxfExportOptionsDlg(nullptr).GetOptions(b[0], b[1], b[2], b[3], height);
    EXPECT_TRUE(b[0] && b[1] && !b[2] && !b[3]);
    EXPECT_EQ(height, 1.0);
    CShpExportOptionsDlg(nullptr).GetOptions(b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8]);
    EXPECT_TRUE(b[0] && b[1] && b[2] && b[3] && !b[4] && !b[5] && !b[6] && !b[7] && !b[8]);

    // <TAB> stores a real tab and shows as <TAB> again.
    CTestDriver::OnDialog(IDD_TEXT_EXPORT_OPTIONS,
                          [](CWnd* w)
                          {
                              CTestDriver::SaveSnapshot(w, SnapshotPath("export_text_options.png").c_str());
                              CTestDriver::SetText(w, IDC_TXT_DELIMITER, L"<TAB>");
                              // OnOK takes the storing way out, while EndDialog with IDCANCEL,
                              // used further down, closes without storing. The two are used on
                              // purpose to tell the cases apart.
                              static_cast<CStackDialog*>(w)->OnOK();
                          });
    CTextExportOptionsDlg(nullptr).DoModal();
    EXPECT_EQ(AfxGetApp()->GetProfileString(L"Persist", L"AscDelim", L""), CString(L"\t"));
    CString shown;
    CTestDriver::OnDialog(IDD_TEXT_EXPORT_OPTIONS,
                          [&](CWnd* w)
                          {
                              shown = CTestDriver::GetText(w, IDC_TXT_DELIMITER);
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    CTextExportOptionsDlg(nullptr).DoModal();
    EXPECT_EQ(shown, CString(L"<TAB>"));

    // DXF: annotation greys the height and the radios; PNEZD is stored.
    CTestDriver::OnDialog(IDD_DXF_EXPORT_OPTIONS,
                          [](CWnd* w)
                          {
                              EXPECT_FALSE(Enabled(w, IDC_DXF_TEXT_HEIGHT));
                              EXPECT_FALSE(Enabled(w, IDC_DXF_PNEZD));
                              // Annotation has to be switched on first: until then the PNEZD radio
                              // and the height are disabled.
                              CTestDriver::PressButton(w, IDC_DXF_ANNOTATION);
                              EXPECT_TRUE(Enabled(w, IDC_DXF_TEXT_HEIGHT));
                              CTestDriver::PressButton(w, IDC_DXF_PNEZD);
                              CTestDriver::SetText(w, IDC_DXF_TEXT_HEIGHT, L"2.5");
                              CTestDriver::SaveSnapshot(w, SnapshotPath("export_dxf_options.png").c_str());
                              static_cast<CStackDialog*>(w)->OnOK();
                          });
    CDxfExportOptionsDlg(nullptr).DoModal();
    // A new object reads the options back, so the values must have come through the profile and
    // not from members of the dialog just closed.
    CDxfExportOptionsDlg(nullptr).GetOptions(b[0], b[1], b[2], b[3], height);
    EXPECT_TRUE(b[2] && b[3]);
    EXPECT_EQ(height, 2.5);
    // The height is kept as text with eight decimals, so 2.5 is stored as 2.50000000.
    EXPECT_EQ(AfxGetApp()->GetProfileString(L"Persist", L"DxfAnHt", L""), CString(L"2.50000000"));

    CTestDriver::OnDialog(IDD_SHP_EXPORT_OPTIONS,
                          [](CWnd* w)
                          {
                              CTestDriver::SaveSnapshot(w, SnapshotPath("export_shp_options.png").c_str());
                              CTestDriver::PressButton(w, IDC_SHP_3D);
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL); // nothing saved
                          });
    CShpExportOptionsDlg(nullptr).DoModal();
    CShpExportOptionsDlg(nullptr).GetOptions(b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8]);
    // The fifth result is the 3D option. It was switched on in the dialog but must still read as
    // off, because the dialog was cancelled.
    EXPECT_FALSE(b[4]);
}

// Runs the text exporter without the File Export dialog, so that the prompt is tested alone. The
// first file is renamed and the second prompt stops the rest.
TEST_F(ExportDialog, ExportFileNamePromptRenamesOrCancelsTheExport)
{
    const CString folder = L"\\data\\prompted\\";
    fs::remove_all(Host(folder));
    fs::create_directories(Host(folder));
    std::vector<BYTE> selection = survey.project.SelectAll();
    CTestDriver::OnDialog(IDD_EXPORT_FILE_NAME,
                          [](CWnd* w)
                          {
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_EFN_FILE_NAME),
                                        CString(L"survey_Tree000"));
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_EFN_FEATURE_TYPE), CString(L"Point"));
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_EFN_SUFFIX), CString(L".txt"));
                              CTestDriver::SaveSnapshot(w, SnapshotPath("export_file_name.png").c_str());
                              CTestDriver::SetText(w, IDC_EFN_FILE_NAME, L"trees");
                              static_cast<CStackDialog*>(w)->OnOK();
                          });
    // Handlers for the same dialog are used up in the order they were registered: the first
    // answers the prompt for the trees, this one the prompt for the road.
    CTestDriver::OnDialog(IDD_EXPORT_FILE_NAME,
                          [](CWnd* w)
                          {
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_EFN_LAST_POINT), CString(L"R3"));
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_EFN_POINT_COUNT), CString(L"3"));
                              CTestDriver::PressButton(w, IDC_EFN_CANCEL_EXPORT);
                          });
    CTxtExporter txt(shell);
    txt.SetFolder(folder);
    txt.SetSelection(selection.data(), 0, 0, survey.project.LastId());
    txt.SetFileOptions(true, true);
    // Cancelling at a prompt is not a failure: the result is still true, the file written before
    // it stays on disk and in m_Files, and the road file is not created.
    EXPECT_TRUE(txt.Export());
    ASSERT_EQ(txt.m_Files.size(), 1u);
    EXPECT_EQ(txt.m_Files[0], folder + L"trees.txt");
    EXPECT_TRUE(fs::exists(Host(folder + L"trees.txt")));
    EXPECT_FALSE(fs::exists(Host(folder + L"survey_Road000.txt")));
}
} // namespace

namespace
{
TEST_F(ExportDialog, NoToOverwriteKeepsTheOldFileAndItsProjectionFile)
{
    fs::create_directories(Host(L"\\data\\Export"));
    // The temporary stream is closed at the end of the statement, so the old text is on disk
    // before the export looks for the file.
    std::ofstream(Host(L"\\data\\Export\\survey_Road000.txt")) << "old road";
    std::ofstream(Host(L"\\data\\Export\\survey_Road000.PRJ")) << "old prj";
    AfxGetApp()->WriteProfileInt(L"Persist", L"ExpFmt", 0);
    // One No is enough, since the road file is the only export file that exists beforehand.
    answers.answers = {IDNO};
    CTestDriver::OnDialog(IDD_FILE_EXPORT,
                          [](CWnd* w)
                          {
                              CTestDriver::PressButton(w, IDC_FE_EXPORT);
                              AsExport(w)->EndDialog(IDCANCEL);
                          });
    RunFileExportCommand(nullptr, shell);
    EXPECT_EQ(ReadText(Host(L"\\data\\Export\\survey_Road000.txt")), "old road");
    EXPECT_EQ(ReadText(Host(L"\\data\\Export\\survey_Road000.PRJ")), "old prj");
    // Another type's projection file proves that projection files were being written in this run,
    // so the untouched one of the road is due to the No. The summary below counts only what was
    // written.
    EXPECT_TRUE(fs::exists(Host(L"\\data\\Export\\survey_Stand000.PRJ")));
    EXPECT_TRUE(answers.Shown(L"Wrote 12 point(s) in 6 file(s)"));
}

// The projection file names the system the exported coordinates are in: latitudes and
// longitudes (the Lat / Long format, and PDR files always) are WGS 84 degrees, and grid values
// under the automatic UTM setting are in the zone of the exported positions (the survey lies at
// 15.2 degrees east: zone 33).
TEST_F(ExportDialog, ProjectionFilesNameTheSystemOfTheExportedCoordinates)
{
    NEED_TOOL("gdalsrsinfo");
    // The first three rows set zone 33 but expect plain degrees, so a projection file that merely
    // followed the zone setting would fail. The last two use 0, the automatic setting, where the
    // zone comes from the longitude: 15.2 plus 180 is 195.2, divided by 6 is 32.5, which lies in
    // the 33rd zone.
    const struct
    {
        int format, coordFormat, zone;
        const char* epsg;
    } cases[] = {
        {4, 1, 33, "EPSG:4326"}, // PDR
        {0, 0, 33, "EPSG:4326"}, // text in Lat / Long
        {3, 0, 33, "EPSG:4326"}, // shapefiles in Lat / Long
        {3, 1, 0, "EPSG:32633"}, // shapefiles, automatic UTM zone
        {2, 1, 0, "EPSG:32633"}, // DXF, automatic UTM zone
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.format) + "/" + std::to_string(c.coordFormat) + "/" +
                     std::to_string(c.zone));
        // Each visit stores its export set on closing, and a stored set takes precedence over the
        // shell's. Without this, the northing/easting format left by the PDR case would replace
        // the Lat / Long format of the text case. The files go as well, or a case would count the
        // projection files of the one before.
        ClearProfile();
        CFileExportDlg::s_ExportFolder.Empty();
        fs::remove_all(Host(L"\\data\\Export"));
        shell.coordFormat = c.coordFormat;
        UseUtmZone(c.zone, false);
        CTestDriver::OnDialog(IDD_FILE_EXPORT,
                              [&](CWnd* w)
                              {
                                  ChooseFormat(w, c.format);
                                  CTestDriver::PressButton(w, IDC_FE_EXPORT);
                                  AsExport(w)->EndDialog(IDCANCEL);
                              });
        CFileExportDlg dlg(nullptr, shell);
        dlg.DoModal();
        EXPECT_FALSE(answers.Shown(L"Could not generate PRJ file"));
        int prjCount = 0;
        for (const auto& entry : fs::directory_iterator(Host(L"\\data\\Export")))
        {
            if (entry.path().extension() != ".PRJ")
                continue;
            ++prjCount;
            bool ok = false;
            const std::string epsg =
                exptest::Run("gdalsrsinfo -e -o epsg '" + entry.path().string() + "'", &ok);
            EXPECT_TRUE(ok);
            EXPECT_NE(epsg.find(c.epsg), std::string::npos) << entry.path() << ": " << epsg;
        }
        // Without this, a case that wrote no projection file would pass, because the loop would
        // have checked nothing.
        EXPECT_GT(prjCount, 0);
    }
    UseUtmZone(33, false);
    // Southern positions under the automatic setting: the zone's southern system.
    CExportSettings s = shell.GetSettings();
    s.nZone3D = 0;
    fs::create_directories(Host(L"\\data\\prj"));
    // The text file does not exist; only its name is used, with the extension replaced by PRJ. The
    // last argument is the zone for the automatic setting, negative in the south: -56 gives 32700
    // plus 56, EPSG:32756. The result is the number of files written.
    EXPECT_EQ(WriteProjectionFiles({L"\\data\\prj\\south.txt"}, s, false, -56), 1);
    bool ok = false;
    const std::string epsg =
        exptest::Run("gdalsrsinfo -e -o epsg '" + Host(L"\\data\\prj\\south.PRJ").string() + "'", &ok);
    EXPECT_NE(epsg.find("EPSG:32756"), std::string::npos) << epsg;
}

TEST_F(ExportDialog, ProjectionFilesAreEightBitAndLeaveTheTextModeAlone)
{
    fs::create_directories(Host(L"\\data\\prj"));
    std::ofstream(Host(L"\\data\\prj\\a.txt")) << "x";
    // The text mode is a static default shared by the whole program. Unicode is set so that a
    // writer simply following it would produce the wrong file, and the check after the call shows
    // that the mode was left or put back as it was.
    CTextFile::SetUNICODE();
    CExportSettings s = shell.GetSettings();
    EXPECT_EQ(WriteProjectionFiles({L"\\data\\prj\\a.txt"}, s, false, 0), 1);
    EXPECT_TRUE(CTextFile::IsUNICODEDefault());
    // Ends the Unicode mode, which would otherwise stay on for the tests that follow.
    CTextFile::SetASCII();
    const std::string text = ReadText(Host(L"\\data\\prj\\a.PRJ"));
    ASSERT_FALSE(text.empty());
    // A search limited to position 0 is a starts-with test: a byte-order mark or two-byte
    // characters would keep the plain text from matching there.
    EXPECT_EQ(text.rfind("PROJCS[", 0), 0u) << "no byte-order mark, 8-bit text";
    // An if instead of NEED_TOOL, because the checks before and after it need no tool and should
    // run on a machine without GDAL.
    if (HaveTool("gdalsrsinfo"))
    {
        bool ok = false;
        const std::string wkt =
            exptest::Run("gdalsrsinfo -o wkt1 '" + Host(L"\\data\\prj\\a.PRJ").string() + "'", &ok);
        EXPECT_TRUE(ok);
        EXPECT_NE(wkt.find("UTM zone 33N"), std::string::npos) << wkt;
    }
    // A system without projection text writes nothing and says so.
    s.nZoneSys3D = 99;
    EXPECT_EQ(WriteProjectionFiles({L"\\data\\prj\\b.txt"}, s, false, 0), 0);
    EXPECT_TRUE(answers.Shown(L"Could not generate PRJ file for this projection."));
    EXPECT_FALSE(fs::exists(Host(L"\\data\\prj\\b.PRJ")));
}
} // namespace
