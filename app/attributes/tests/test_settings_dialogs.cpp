// The dialogs that edit an attribute's embedded-NMEA settings, data link, hyperlink and serial
// port input, driven headless: what they show first, the values they store, the questions on
// Cancel and the range checks.
#include "attributes/SettingsDialogs.h"

#include "DeviceFiles.h"

#include "foundation/MessageDialogs.h"
#include "res/AttributesRes.h"
#include "res/FoundationRes.h"
#include "ui/ListCtrl.h"
#include "ui/TestDriver.h"
#include "ui/WinApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace
{
// The fixture shared by the tests. A test registers handlers with CTestDriver before it calls
// DoModal; they run while the dialog is open, do the typing and pressing, and copy what they see
// into locals or members. The checks after DoModal then look at those copies and at the stored
// settings.
class SettingsDialogTest : public ::testing::Test
{
protected:
    // The dialogs take their starting values from the profile, where the last confirmed ones are
    // kept. Each test therefore begins by deleting those entries; otherwise the "first time"
    // checks would depend on which test ran before.
    void SetUp() override
    {
        // The application object is made once and left alive for the tests that follow, which find
        // it through AfxGetApp.
        if (!AfxGetApp())
            new CWinApp(L"Orva Attributes Test");
        CWinApp* app = AfxGetApp();
        // The key has to be in place before the profile writes below, so that they go to the test
        // program's own entries.
        if (!app->m_pszRegistryKey)
            app->SetRegistryKey(L"OrvaAttributesTest");
        // A null value deletes the entry instead of storing an empty text, so the dialog falls
        // back on its built-in default.
        for (const wchar_t* key : {L"UEmbNMEAKey", L"UEmbNMEADelim", L"USerStart", L"USerDelim", L"HlnkExt",
                                   L"HlnkDir", L"HlnkApp"})
            app->WriteProfileString(L"Persist", key, nullptr);
        // These entries hold numbers and flags, but deleting works through the same string call
        // whatever the type of the value.
        for (const wchar_t* key : {L"UEmbNMEAField", L"UEmbNMEAsec", L"UEmbNMEAhandeling", L"USerField",
                                   L"HlnkViewer", L"HlnkShwBrs", L"HlnkShwOpen", L"HlnkOpen"})
            app->WriteProfileString(L"Persist", key, nullptr);
        CTestDriver::Reset();
        CTestDriver::Arm();
    }
    void TearDown() override
    {
        // A box that no handler answered fails the test even when the other checks passed. The
        // list is read before Reset, which clears the driver's state.
        for (const std::wstring& u : CTestDriver::Unanswered())
            ADD_FAILURE() << "unanswered: " << DevicePath::WideToUtf8(u);
        CTestDriver::Reset();
    }
    // Prepares the answer to the next message box and records its text in questions. Call it
    // before the action that raises the box, and once more for each further box. IDYES presses
    // Yes; any other value presses No.
    void AnswerClose(int button)
    {
        // The handler runs after AnswerClose has returned, so button is captured by value.
        CTestDriver::OnDialog(IDD_MESSAGEBOX,
                              [this, button](CWnd* box)
                              {
                                  questions.push_back(static_cast<CMessageBoxDlg*>(box)->m_strText);
                                  CTestDriver::PressButton(box, button == IDYES ? IDC_MSG_YES : IDC_MSG_NO);
                              });
    }
    // SendMessage returns only after the dialog has handled the command, so a refused OK or a
    // closing Cancel has taken effect in the dialog when the next line of a handler runs.
    static void Ok(CWnd* dlg) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }
    static void Cancel(CWnd* dlg) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }
    static bool Checked(CWnd* dlg, int id) { return dlg->IsDlgButtonChecked(id) == BST_CHECKED; }
    // A tap on a radio button, as the worker gives it.
    static void Click(CWnd* dlg, int id)
    {
        // ASSERT_TRUE leaves only this helper when it fails; the handler that called Click carries
        // on with its next line.
        ASSERT_TRUE(CTestDriver::PressButton(dlg, id));
        // Pending messages are handled first, so that the check below sees the state after the
        // click.
        CTestDriver::DispatchPending();
        EXPECT_TRUE(Checked(dlg, id)) << id;
    }
    // Saves a picture for a person to look at. The test checks only that saving worked and
    // compares the picture with nothing.
    static void Snapshot(CWnd* dlg, const char* name)
    {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / "orva_attributes_snapshots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(CTestDriver::SaveSnapshot(dlg, (dir / name).string().c_str()));
    }
    // Texts of the questions answered through AnswerClose, in order. Google Test builds a new
    // fixture object for each test, so this list and the counter below start afresh.
    std::vector<CString> questions;
    // Number of range-check boxes seen; their handlers count here and do not add to questions.
    int ranges = 0;
};
} // namespace

TEST_F(SettingsDialogTest, EmbeddedNmeaSettings)
{
    CAttributeDef def;
    CTestDriver::OnDialog(IDD_EMBEDDED_NMEA,
                          [this](CWnd* dlg)
                          {
                              // First time: empty texts, field 0, one second, mode 0, Enable clear; seconds
                              // only in mode 2.
                              EXPECT_EQ(CTestDriver::GetText(dlg, IDC_NMEA_FIELD), CString(L"0"));
                              EXPECT_EQ(CTestDriver::GetText(dlg, IDC_NMEA_SECONDS), CString(L"1"));
                              EXPECT_FALSE(Checked(dlg, IDC_NMEA_ENABLE));
                              EXPECT_TRUE(Checked(dlg, IDC_NMEA_MODE0));
                              EXPECT_FALSE(dlg->GetDlgItem(IDC_NMEA_SECONDS)->IsWindowEnabled());
                              // Choosing mode 2 is what enables the seconds box, so the click
                              // comes before the seconds are typed.
                              Click(dlg, IDC_NMEA_MODE2);
                              EXPECT_TRUE(dlg->GetDlgItem(IDC_NMEA_SECONDS)->IsWindowEnabled());
                              CTestDriver::SetText(dlg, IDC_NMEA_MNEMONIC, L"DPT");
                              CTestDriver::SetText(dlg, IDC_NMEA_DELIMITER, L",");
                              // One above the highest field allowed, 36, to provoke the range
                              // check.
                              CTestDriver::SetText(dlg, IDC_NMEA_FIELD, L"37");
                              CTestDriver::SetText(dlg, IDC_NMEA_SECONDS, L"5");
                              // Sets the box directly, without the click message that Click would
                              // cause.
                              static_cast<CDialog*>(dlg)->CheckDlgButton(IDC_NMEA_ENABLE, BST_CHECKED);
                              Snapshot(dlg, "attributes_embedded_nmea.png");
                              // Registered before OK is sent, because OK is what brings up the
                              // range message.
                              CTestDriver::OnText(L"between 0 and 36",
                                                  [this](CWnd* box)
                                                  {
                                                      ++ranges;
                                                      CTestDriver::PressButton(box, IDOK);
                                                  });
                              // This OK is refused because of field 37, and the dialog stays open
                              // for the correction.
                              Ok(dlg);
                              CTestDriver::DispatchPending();
                              // Field 2 lies within 0 to 36, so the second OK stores the values
                              // and ends DoModal with IDOK.
                              CTestDriver::SetText(dlg, IDC_NMEA_FIELD, L"2");
                              Ok(dlg);
                          });
    CEmbeddedNmeaDlg dlg(&def, nullptr);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Exactly one message: 37 raised it and 2 did not.
    EXPECT_EQ(ranges, 1);
    EXPECT_TRUE(def.m_bNmeaEnabled);
    EXPECT_EQ(def.m_strNmeaMnemonic, CString(L"DPT"));
    EXPECT_EQ(def.m_nNmeaField, 2);
    EXPECT_EQ(def.m_nNmeaHandling, 2);
    EXPECT_EQ(def.m_nNmeaSeconds, 5);

    // The next definition starts from the values confirmed last, with Enable clear; Cancel asks
    // because they differ from the definition's.
    CAttributeDef next;
    CString mnemonic;
    CTestDriver::OnDialog(IDD_EMBEDDED_NMEA,
                          [&](CWnd* d)
                          {
                              mnemonic = CTestDriver::GetText(d, IDC_NMEA_MNEMONIC);
                              EXPECT_FALSE(Checked(d, IDC_NMEA_ENABLE));
                              // The answer must be ready before Cancel, since the question appears
                              // while Cancel is being handled.
                              AnswerClose(IDYES);
                              Cancel(d);
                          });
    CEmbeddedNmeaDlg again(&next, nullptr);
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    EXPECT_EQ(mnemonic, CString(L"DPT"));
    EXPECT_EQ(questions.size(), 1u);
    // Yes to the question drops the edits, so the definition keeps its own values although the
    // dialog showed others.
    EXPECT_FALSE(next.m_bNmeaEnabled);
}

TEST_F(SettingsDialogTest, DataLinkSettings)
{
    // The link needs a real table on the device, because the dialog fills its field list from that
    // file.
    const CString path = attrtest::PutDeviceFile(L"\\data\\trees.dbf", attrtest::Fixture("trees.dbf"));
    CAttributeDef def;
    def.m_DataLink.SetDatabaseFile(path);
    int fields = 0;
    CString first;
    // Both start as the opposite of what is expected, so the test also fails if the handler never
    // runs.
    bool partialBefore = true, partialAfter = false;
    CTestDriver::OnDialog(IDD_DATA_LINK,
                          [&](CWnd* d)
                          {
                              auto* dlg = static_cast<CDataLinkDlg*>(d);
                              fields = dlg->m_Fields.GetCount();
                              dlg->m_Fields.GetLBText(0, first);
                              partialBefore = d->GetDlgItem(IDC_LINK_PARTIAL)->IsWindowEnabled();
                              Click(d, IDC_LINK_KEY);
                              partialAfter = d->GetDlgItem(IDC_LINK_PARTIAL)->IsWindowEnabled();
                              // Searching from -1 starts at the top of the list. Selecting alone
                              // does not take the field over; the button command on the next line
                              // does.
                              dlg->m_Fields.SelectString(-1, L"NOTE");
                              d->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LINK_USE_FIELD, BN_CLICKED), 0);
                              static_cast<CDialog*>(d)->CheckDlgButton(IDC_LINK_FIRST, BST_CHECKED);
                              Snapshot(d, "attributes_data_link.png");
                              Ok(d);
                          });
    CDataLinkDlg dlg(&def, nullptr);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(fields, 6);
    EXPECT_EQ(first, CString(L"ALIVE")) << "the list is sorted";
    EXPECT_FALSE(partialBefore);
    EXPECT_TRUE(partialAfter);
    // The dialog edits its own copy of the definition, and this reference points into that copy,
    // so it is valid only while dlg exists.
    const CDataLink& link = dlg.GetEditedAttribute()->m_DataLink;
    EXPECT_EQ(link.GetMode(), 1);
    EXPECT_EQ(link.GetFieldName(), CString(L"NOTE"));
    EXPECT_TRUE(link.GetFirstMatch());
    EXPECT_EQ(def.m_DataLink.GetMode(), 0) << "the caller's definition is untouched";

    // Cancel without a change closes; with one it asks.
    CTestDriver::OnDialog(IDD_DATA_LINK, [](CWnd* d) { Cancel(d); });
    CDataLinkDlg unchanged(&def, nullptr);
    EXPECT_EQ(unchanged.DoModal(), IDCANCEL);
    CTestDriver::OnDialog(IDD_DATA_LINK,
                          [this](CWnd* d)
                          {
                              Click(d, IDC_LINK_LINKED);
                              // No keeps the dialog open, which is why a second Cancel, answered
                              // with Yes, is needed to leave it.
                              AnswerClose(IDNO);
                              Cancel(d);
                              CTestDriver::DispatchPending();
                              AnswerClose(IDYES);
                              Cancel(d);
                          });
    CDataLinkDlg changed(&def, nullptr);
    EXPECT_EQ(changed.DoModal(), IDCANCEL);
    // One question for No and one for Yes; the unchanged dialog added none.
    EXPECT_EQ(questions.size(), 2u);
}

TEST_F(SettingsDialogTest, HyperlinkSettings)
{
    CAttributeDef def;
    CTestDriver::OnDialog(IDD_HYPERLINK,
                          [](CWnd* d)
                          {
                              EXPECT_TRUE(Checked(d, IDC_HLINK_NONE));
                              EXPECT_FALSE(d->GetDlgItem(IDC_HLINK_TYPE)->IsWindowEnabled());
                              EXPECT_FALSE(d->GetDlgItem(IDC_HLINK_SHOW_BROWSE)->IsWindowVisible())
                                  << "never shown";
                              // The controls open in steps: "On" enables the file type, and only
                              // "Other" enables the program button or text as well.
                              Click(d, IDC_HLINK_ON);
                              EXPECT_TRUE(d->GetDlgItem(IDC_HLINK_TYPE)->IsWindowEnabled());
                              EXPECT_FALSE(d->GetDlgItem(IDC_HLINK_PROGRAM)->IsWindowEnabled());
                              Click(d, IDC_HLINK_OTHER);
                              EXPECT_TRUE(d->GetDlgItem(IDC_HLINK_PROGRAM)->IsWindowEnabled());
                              Click(d, IDC_HLINK_DEFAULT);
                              // Untidy input on purpose: blanks and leading dots go and letters
                              // become capitals, so " ..jpg" is stored as "JPG". The folder below
                              // likewise loses its blanks and outer separators.
                              CTestDriver::SetText(d, IDC_HLINK_TYPE, L" ..jpg");
                              CTestDriver::SetText(d, IDC_HLINK_FOLDER, L" \\Photos\\ ");
                              Snapshot(d, "attributes_hyperlink.png");
                              Ok(d);
                          });
    CHyperlinkDlg dlg(&def, nullptr);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    const CHyperlinkSettings& s = dlg.GetAttribute()->m_Hyperlink;
    EXPECT_EQ(s.GetLinkState(), 2);
    EXPECT_EQ(s.GetFileType(), CString(L"JPG"));
    EXPECT_EQ(s.GetFolder(), CString(L"Photos"));

    // From "No Hyperlink" to "Link On", Cancel asks; the defaults now come from the profile.
    CString type;
    // The first dialog changed only its own copy, so def still says "No Hyperlink"; the "JPG" seen
    // here can come only from the profile.
    CTestDriver::OnDialog(IDD_HYPERLINK,
                          [&](CWnd* d)
                          {
                              type = CTestDriver::GetText(d, IDC_HLINK_TYPE);
                              Click(d, IDC_HLINK_ON);
                              AnswerClose(IDYES);
                              Cancel(d);
                          });
    CHyperlinkDlg again(&def, nullptr);
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    EXPECT_EQ(type, CString(L"JPG"));
    EXPECT_EQ(questions.size(), 1u);
}

// The program chooser of the "Other" viewer lists the programs of a folder, which on this system
// carry no ".exe"; the one picked becomes the viewer.
TEST_F(SettingsDialogTest, HyperlinkProgramChooserListsProgramsWithoutAnExtension)
{
    attrtest::PutDeviceFile(L"\\Programs\\viewer", "#!/bin/sh\n");
    attrtest::PutDeviceFile(L"\\Programs\\convert.exe", "MZ");
    CAttributeDef def;
    std::vector<CString> listed;
    CString program;
    CTestDriver::OnDialog(IDD_HYPERLINK,
                          [&](CWnd* d)
                          {
                              Click(d, IDC_HLINK_ON);
                              Click(d, IDC_HLINK_OTHER);
                              // The chooser opens inside the hyperlink dialog, so its handler is
                              // registered before the button that starts it is pressed.
                              CTestDriver::OnDialog(IDD_FILE_DIALOG,
                                                    [&](CWnd* f)
                                                    {
                                                        // The device's top folder, then its Programs folder.
                                                        CTestDriver::SetText(f, IDC_FILE_NAME, L"\\");
                                                        // OK on a folder name enters that folder and leaves
                                                        // the chooser open; only OK on a file name, as with
                                                        // "viewer" below, ends it.
                                                        CTestDriver::PressButton(f, IDC_FILE_OK);
                                                        CTestDriver::SetText(f, IDC_FILE_NAME, L"Programs");
                                                        CTestDriver::PressButton(f, IDC_FILE_OK);
                                                        auto* list = static_cast<CListCtrl*>(
                                                            f->GetDlgItem(IDC_FILE_LIST));
                                                        ASSERT_NE(list, nullptr);
                                                        for (int row = 0; row < list->GetItemCount(); ++row)
                                                            listed.push_back(list->GetItemText(row, 0));
                                                        CTestDriver::SetText(f, IDC_FILE_NAME, L"viewer");
                                                        CTestDriver::PressButton(f, IDC_FILE_OK);
                                                    });
                              CTestDriver::PressButton(d, IDC_HLINK_PROGRAM_SEL);
                              // Read straight after the press, which relies on the chooser having
                              // finished within that call.
                              program = CTestDriver::GetText(d, IDC_HLINK_PROGRAM);
                              Ok(d);
                          });
    CHyperlinkDlg dlg(&def, nullptr);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_NE(std::find(listed.begin(), listed.end(), CString(L"viewer")), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), CString(L"convert.exe")), listed.end());
    // Compared without regard to case, so only the path itself matters.
    EXPECT_EQ(program.CompareNoCase(L"\\Programs\\viewer"), 0);
    EXPECT_EQ(dlg.GetAttribute()->m_Hyperlink.GetOtherProgram().CompareNoCase(L"\\Programs\\viewer"), 0);
    EXPECT_EQ(dlg.GetAttribute()->m_Hyperlink.GetViewer(), CHyperlinkSettings::ViewerOther);
}

TEST_F(SettingsDialogTest, SerialPortInputSettings)
{
    // First time: "None" with empty start text, "," and field 2; Cancel closes without a question.
    CAttributeDef plain;
    CString start, delimiters, field;
    CTestDriver::OnDialog(IDD_SERIAL_PORT_INPUT,
                          [&](CWnd* d)
                          {
                              EXPECT_TRUE(Checked(d, IDC_SERIN_NONE));
                              EXPECT_FALSE(d->GetDlgItem(IDC_SERIN_START)->IsWindowEnabled());
                              start = CTestDriver::GetText(d, IDC_SERIN_START);
                              delimiters = CTestDriver::GetText(d, IDC_SERIN_DELIMITERS);
                              field = CTestDriver::GetText(d, IDC_SERIN_FIELD);
                              Cancel(d);
                          });
    CSerialPortInputDlg first(&plain, nullptr);
    EXPECT_EQ(first.DoModal(), IDCANCEL);
    EXPECT_EQ(start, CString());
    EXPECT_EQ(delimiters, CString(L","));
    EXPECT_EQ(field, CString(L"2"));
    EXPECT_TRUE(questions.empty());

    // A binding on port 1, changed to "Serial 2" and "Disabled": input is off on both ports and
    // the port-2 filter is kept.
    CAttributeDef def;
    // Port 1 in use with a "DPT" filter makes the dialog open on "Enabled" with that text.
    def.m_SerialInput.SetUsePort1(true);
    def.m_SerialInput.SetFilter1(L"DPT", L",", 2);
    CTestDriver::OnDialog(IDD_SERIAL_PORT_INPUT,
                          [this](CWnd* d)
                          {
                              EXPECT_TRUE(Checked(d, IDC_SERIN_ENABLED));
                              EXPECT_EQ(CTestDriver::GetText(d, IDC_SERIN_START), CString(L"DPT"));
                              Click(d, IDC_SERIN_DISABLED);
                              // The port is switched before typing, so "TMP" and the field number
                              // land in the port 2 filter rather than that of port 1.
                              Click(d, IDC_SERIN_PORT2);
                              CTestDriver::SetText(d, IDC_SERIN_START, L"TMP");
                              Snapshot(d, "attributes_serial_input.png");
                              // One above the limit of 10000; the first OK is refused and the
                              // second, with field 3, is accepted.
                              CTestDriver::SetText(d, IDC_SERIN_FIELD, L"10001");
                              CTestDriver::OnText(L"between 0 and 10000",
                                                  [this](CWnd* box)
                                                  {
                                                      ++ranges;
                                                      CTestDriver::PressButton(box, IDOK);
                                                  });
                              Ok(d);
                              CTestDriver::DispatchPending();
                              CTestDriver::SetText(d, IDC_SERIN_FIELD, L"3");
                              Ok(d);
                          });
    CSerialPortInputDlg dlg(&def, nullptr);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(ranges, 1);
    const CSerialInputBinding& b = dlg.GetAttribute()->m_SerialInput;
    EXPECT_FALSE(b.m_bUsePort1);
    EXPECT_FALSE(b.m_bUsePort2);
    EXPECT_EQ(b.GetStartText2(), CString(L"TMP"));
    EXPECT_EQ(b.GetFieldNumber2(), 3);
    // The caller's definition still holds the port 1 binding, so the edited copy must differ from
    // it.
    EXPECT_FALSE(b.IsEqual(def.m_SerialInput));
}
